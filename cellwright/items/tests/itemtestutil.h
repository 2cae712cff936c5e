// Shared helpers of the item library's tests: the console lines printed so
// far, and definition text or fixture files fed through the reader.
#pragma once

#include <string>
#include <vector>

#include "cellwright/items/editoritemfactory.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/runtimefixture.h"

// Every console line since the last ClearLog, without its line break.
inline std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < keeltest::LogCount(); ++i)
    {
        std::string line = keeltest::LogAt(i).text;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> Lines(std::initializer_list<std::string> lines) { return lines; }

// The bytes of a file of the source tree, or "(missing)".
inline std::string ReadSourceFile(const std::string& relativePath)
{
    return GameFolder::ReadWholeFile(std::string(CW_SOURCE_ROOT) + "/" + relativePath);
}

// Builds the factory's tables and reads the text as the definition file.
inline void ReadDefinitionText(CEditorItemFactory& factory, const std::string& text)
{
    factory.BuildPropertyTable();
    factory.BuildConnectionTypeTable();
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    factory.ReadItemDefinitions(buffer);
}

// The project's own item definitions, with the log emptied of what reading
// them printed.
inline void ReadProjectDefinitions(CEditorItemFactory& factory)
{
    ReadDefinitionText(factory, ReadSourceFile("content/editoritems.txt"));
    keeltest::ClearLog();
}

// A fresh item manager per test, gone again before the memory check.
class ItemFactoryTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_pFactory = new CEditorItemFactory;
    }
    void TearDown() override
    {
        delete m_pFactory;
        RuntimeTest::TearDown();
    }
    CEditorItemFactory& Factory() { return *m_pFactory; }

private:
    CEditorItemFactory* m_pFactory = nullptr;
};
