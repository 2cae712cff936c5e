#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "foundation/utltext.h"
#include "tests/support/editorworld.h"

// Export ids and extra face ids start afresh for every test; the extra ids a
// test draws are released before the base fixture checks its allocations.
template <class Base>
class FreshExportIdsTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        g_VoxelTestChamber.ClearExtraFaceIDs();
        g_VoxelTestChamber.ResetExportIDs();
    }
    void TearDown() override
    {
        g_VoxelTestChamber.ClearExtraFaceIDs();
        Base::TearDown();
    }
};

// Runs an export's first run once per test program, from a cleared editor
// world, and clears the world again: the texts and tables the writers make
// on first use live until unload, so they are made before any test counts
// its allocations. Once per call site: each passes its own lambda.
template <class Fn>
void WarmUpExportOnce(Fn firstRun)
{
    static bool warm = false;
    if (warm)
        return;
    warm = true;
    editorworld::Clear();
    firstRun();
    editorworld::Clear();
    g_ExportStats.itemTypes.Purge();
    g_ExportStats.unknownTypes.Purge();
    g_VoxelTestChamber.ClearExtraFaceIDs();
}

// Runs an export once counting and once writing, each from fresh export
// ids, as an export does; both must add the same counts. Returns the text.
template <class Fn>
std::string ExportBothWays(Fn exportSolid, CExportCounts* added = nullptr)
{
    CExportCounts counted{};
    exportSolid(counted, nullptr);
    g_VoxelTestChamber.ClearExtraFaceIDs();
    g_VoxelTestChamber.ResetExportIDs();
    CExportCounts written{};
    CUtlText output;
    exportSolid(written, &output);
    EXPECT_EQ(counted.entities, written.entities);
    EXPECT_EQ(counted.brushes, written.brushes);
    EXPECT_EQ(counted.brushSides, written.brushSides);
    EXPECT_EQ(counted.overlays, written.overlays);
    if (added)
        *added = written;
    return output.Text();
}

// The value of the first "key" "value" line of the text, "(missing)" when
// there is none.
inline std::string ValueOf(const std::string& text, const std::string& key)
{
    const std::string start = "\t\"" + key + "\" \"";
    const size_t at = text.find(start);
    if (at == std::string::npos)
        return "(missing)";
    const size_t from = at + start.size();
    return text.substr(from, text.find('"', from) - from);
}

inline size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// The value of a side text's "material" line, "(no material)" when it has
// none.
inline std::string MaterialOf(const CUtlText& side)
{
    const std::string text = side.Text();
    const std::string key = "\"material\" \"";
    const size_t start = text.find(key);
    if (start == std::string::npos)
        return "(no material)";
    const size_t from = start + key.size();
    return text.substr(from, text.find('"', from) - from);
}
