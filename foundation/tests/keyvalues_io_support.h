// Shared pieces of the tree-text reader, writer and binary-form tests: a
// fixture that checks node memory, a tree owner, parsing from a string and a
// printable description of a tree for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "foundation/keyvalues.h"
#include "foundation/keynodememory.h"
#include "foundation/utlbuffer.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/runtimefixture.h"

namespace kvtest {

// Owns a tree (with its following siblings) for the length of a test.
struct Tree
{
    explicit Tree(const char* name = "root") : root(new KeyValues(name)) {}
    explicit Tree(KeyValues* node) : root(node) {}
    ~Tree() { KeyValues::Destroy(root); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    KeyValues* operator->() const { return root; }
    KeyValues* root;
};

// Parses text into tree's root as a file named resourceName.
inline void Parse(Tree& tree, const std::string& text, bool escapes = false, const char* resourceName = "test.txt")
{
    tree->EnableEscapes(escapes);
    CUtlBuffer buf(const_cast<char*>(text.data()), int(text.size()),
                   CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
    EXPECT_TRUE(tree->LoadFromBuffer(resourceName, buf));
}

inline std::string EscapeForDescription(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// One line per node: depth, name, type and value, children after their
// parent, then the following siblings.
inline void DescribeNode(KeyValues* node, int depth, std::string& out)
{
    for (; node; node = node->NextSibling())
    {
        out += std::string(size_t(depth) * 2, ' ') + node->KeyName() + " ";
        char value[64];
        switch (node->GetValueType())
        {
        case KeyValues::TYPE_NONE: out += "{}"; break;
        case KeyValues::TYPE_STRING:
            out += "s:" + EscapeForDescription(node->ReadString(nullptr, "")) + "|";
            break;
        case KeyValues::TYPE_INT: out += "i:" + std::to_string(node->ReadInt()); break;
        case KeyValues::TYPE_FLOAT:
        {
            float f = node->ReadFloat();
            unsigned bits;
            memcpy(&bits, &f, sizeof(bits));
            snprintf(value, sizeof(value), "f:%g(%08x)", double(f), bits);
            out += value;
            break;
        }
        case KeyValues::TYPE_UINT64:
            snprintf(value, sizeof(value), "u:%llx", static_cast<unsigned long long>(node->ReadUint64()));
            out += value;
            break;
        case KeyValues::TYPE_WIDESTRING:
        {
            out += "w:";
            for (const wchar_t* w = node->ReadWideString(nullptr, L""); *w; ++w)
                out += std::to_string(int(*w)) + ",";
            break;
        }
        case KeyValues::TYPE_COLOR:
        {
            Color32_t c = node->ReadColor();
            snprintf(value, sizeof(value), "c:%d,%d,%d,%d", c.r, c.g, c.b, c.a);
            out += value;
            break;
        }
        default: out += "t:" + std::to_string(int(node->GetValueType())); break;
        }
        out += "\n";
        DescribeNode(node->FirstChild(), depth + 1, out);
    }
}

inline std::string Describe(KeyValues* node)
{
    std::string out;
    DescribeNode(node, 0, out);
    return out;
}

// Checks that every node taken from the host's key-values system went back.
class KeyValuesIoTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Empty blocks kept for the next load are not nodes left behind.
        keynodememory::ReleaseSpareBlocks();
        m_StartNodes = keeltest::GetKeyValuesNodeMemoryCount();
    }
    void TearDown() override
    {
        keynodememory::ReleaseSpareBlocks();
        EXPECT_EQ(keeltest::GetKeyValuesNodeMemoryCount() - m_StartNodes, 0) << "node memory left";
        RuntimeTest::TearDown();
    }

private:
    int64_t m_StartNodes = 0;
};

// The same, with a headless game whose "GAME" path is a fresh folder.
class KeyValuesFileTest : public KeyValuesIoTest
{
protected:
    void WriteFile(const std::string& name, const std::string& text) { m_Folder.WriteFile(name, text); }
    std::string ReadFileText(const std::string& name) const { return m_Folder.ReadFile(name); }
    IHostFileSystem* Files() { return &m_Folder.Files(); }

    GameFolder m_Folder;
};

}  // namespace kvtest
