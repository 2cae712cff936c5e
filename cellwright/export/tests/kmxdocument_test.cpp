// The chamber's map source document: its blocks in order, the world block
// with the voxel shell and the goo volumes, the counting pass, and writing
// it to a file.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/tests/documenttestutil.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/export/voxelsolid.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/tests/gamefolder.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

using namespace documenttest;

// Builds small chambers in the shared g_VoxelTestChamber, exports them as text, and compares that
// text, the solids parsed from it and the totals in g_ExportStats with expected values. A test
// sets voxels, goo and items first and then calls Document(), which runs a full pass and refills
// the statistics. The file tests compare what ExportFile leaves on disk with that same text. The
// chamber, the item factory and the statistics are globals, so the fixture tidies up between
// tests, and loops inside a test clear the items themselves.
CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }

// Runs a whole pass with text, so g_ExportStats describes this document afterwards. Calling it
// twice on an unchanged chamber gives equal text, ids included, which lets tests call it freely
// inside an expectation.
std::string Document()
{
    CUtlText text;
    Chamber().GetKMXExportString(&text);
    return text.Text();
}

// Compared byte for byte, tabs and newlines included. Its length is also the offset at which the
// world block must begin.
const char* const kHeader =
    "versioninfo\n{\n\t\"editorversion\" \"400\"\n\t\"editorbuild\" \"5304\"\n\t\"mapversion\" \"1\"\n"
    "\t\"formatversion\" \"100\"\n\t\"prefab\" \"0\"\n}\nvisgroups\n{\n}\nviewsettings\n{\n"
    "\t\"bSnapToGrid\" \"1\"\n\t\"bShowGrid\" \"1\"\n\t\"bShowLogicalGrid\" \"0\"\n\t\"nGridSpacing\" \"16\"\n"
    "\t\"bShow3DGrid\" \"0\"\n}\n";
const char* const kFooter = "cameras\n{\n\t\"activecamera\" \"-1\"\n}\ncordons\n{\n\t\"active\" \"0\"\n}\n";

// Text from the start of the world block up to the paint flag, with paint being "0" or "1". The
// block is left open because the solids follow. The fixed id matches only while the world takes
// the first id of a pass.
std::string WorldOpening(const char* paint)
{
    return std::string("world\n{\n\t\"id\" \"59054\"\n\t\"mapversion\" \"1\"\n\t\"classname\" \"worldspawn\"\n"
                       "\t\"detailmaterial\" \"detail/detailsprites\"\n\t\"detailbrushcomp\" \"detail.brushcomp\"\n"
                       "\t\"maxblobcount\" \"250\"\n\t\"maxpropscreenwidth\" \"-1\"\n"
                       "\t\"skyname\" \"sky_black_nofog\"\n\t\"paintinmap\" \"") +
           paint + "\"\n";
}

// Writes the cell directly and adds no item, so a test can have goo in the voxels without a goo
// item, or the reverse.
void SetGoo(const IntVector3D& voxel, int state) { Chamber().CellAt(voxel).gooState = state; }

// Adds the item alone. The goo in the voxels has to be set separately with SetGoo.
CEditorItemBase* AddGooItem(const IntVector3D& voxel)
{
    editorworld::ItemSpec spec;
    spec.type = "ITEM_GOO";
    spec.voxel = voxel;
    return editorworld::AddItem(spec);
}

class KMXDocument : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    // The header, footer and separator texts live until unload.
    void SetUp() override
    {
        // These run before the base SetUp so that the texts already exist when it starts, and no
        // test is the one that first builds them.
        CVoxelTestChamber::KMXHeader();
        CVoxelTestChamber::KMXFooter();
        GetConnectionFieldSeparator();
        FreshExportIdsTest<EditorWorldTest>::SetUp();
    }
    void TearDown() override
    {
        // The passes leave their per-type vectors in a global. Purge frees that memory before the
        // base TearDown runs, and also lets a later test see from an empty vector that no pass
        // took place.
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        CollectSmallGridItems(Chamber());
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }
};

TEST_F(KMXDocument, AChamberWithoutItemsIsHeaderWorldAndFooter)
{
    // A single open voxel has six neighbouring sides, which is where the six solids expected below
    // come from.
    editorworld::ResetChamber(IntVector3D(1, 1, 1));
    const std::string text = Document();
    ASSERT_EQ(text.compare(0, strlen(kHeader), kHeader), 0) << text;
    EXPECT_EQ(text.compare(strlen(kHeader), WorldOpening("0").size(), WorldOpening("0")), 0) << text;
    const std::string tail = std::string("\t}\n}\n") + kFooter;
    // Compared from the end, since the solids in between vary in length. The tail closes the last
    // solid, then the world, and leaves nothing but the footer.
    EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0) << text;
    EXPECT_EQ(CountOf(text, "\tsolid\n"), 6u) << "the shell of the one open voxel";
    EXPECT_EQ(CountOf(text, "\r"), 0u);
    EXPECT_EQ(CountOf(text, "entity\n"), 0u);

    const std::vector<std::string> ids = Ids(text);
    EXPECT_EQ(ids.front(), "59054") << "the world takes the first id of the pass";
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "every id once";
    // Every pass starts again from the same ids.
    EXPECT_EQ(Document(), text);

    // The blocks on their own are the document's pieces.
    EXPECT_STREQ(CVoxelTestChamber::KMXHeader().Text(), kHeader);
    EXPECT_STREQ(CVoxelTestChamber::KMXFooter().Text(), kFooter);
    // The passes above have already taken ids. Without this reset the world block built on its own
    // would not open with the same id as in the document, and the comparison below would fail.
    Chamber().ResetExportIDs();
    CUtlText world;
    Chamber().KMXWorld(&world);
    // What remains after cutting the header off the front and the footer off the back must be
    // exactly the world block.
    EXPECT_EQ(world.Text(), text.substr(strlen(kHeader), text.size() - strlen(kHeader) - strlen(kFooter)));
}

TEST_F(KMXDocument, PaintInMapFollowsLivePaintSplats)
{
    // The flag is checked three times on one chamber: with just a cube, with a splat added, and
    // with the splat removed. It has to go 0, 1, 0, so a value kept from an earlier pass would
    // show up.
    editorworld::ResetChamber(IntVector3D(2, 2, 1));
    editorworld::ItemSpec other;
    other.type = "ITEM_CUBE";
    editorworld::AddItem(other);
    EXPECT_NE(Document().find(WorldOpening("0")), std::string::npos);

    editorworld::ItemSpec splat;
    splat.type = "ITEM_PAINT_SPLAT";
    splat.voxel = IntVector3D(1, 0, 0);
    CEditorItemBase* item = editorworld::AddItem(splat);
    EXPECT_NE(Document().find(WorldOpening("1")), std::string::npos);

    g_EditorItemFactory.RemoveItem(item);
    EXPECT_NE(Document().find(WorldOpening("0")), std::string::npos) << "a removed splat paints nothing";
}

TEST_F(KMXDocument, GooVolumesNeedAGooItemAndReachDownToTheFloor)
{
    // A pit: (1, 1) open from the floor, its neighbour (2, 1) raised by one.
    editorworld::ResetChamber(IntVector3D(4, 3, 3));
    // Raises the bottom of column (2, 1) to z = 1, so the two goo columns get different depths
    // under the same surface height.
    editorworld::SetSolid(IntVector3D(2, 1, 0), true);
    // Three goo voxels but only two solids are expected: the state 1 voxel lies under the state 2
    // voxel of its column and is covered by that column's volume.
    SetGoo(IntVector3D(1, 1, 0), 1);
    SetGoo(IntVector3D(1, 1, 1), 2);
    SetGoo(IntVector3D(2, 1, 1), 2);
    EXPECT_TRUE(SolidsWith(Document(), "TOXICSLIME").empty()) << "goo without a goo item";

    CEditorItemBase* goo = AddGooItem(IntVector3D(1, 1, 1));
    const std::vector<Bounds> solids = SolidsWith(Document(), "NATURE/TOXICSLIME_A2_BRIDGE_INTRO");
    ASSERT_EQ(solids.size(), 2u);
    // x outermost: the deep column first, down to the floor; then the one
    // standing on the raised voxel, whose bottom is itself.
    EXPECT_EQ(solids[0].mins[2], 0);
    // The surface voxel is at z = 1, so its top is at 2 * 128 = 256. The volume stops 32 units
    // below that, at 224.
    EXPECT_EQ(solids[0].maxs[2], 2 * 128 - 32);
    // Column x = 1 starts at 1 * 128 = 128 and the second column at 2 * 128 = 256, which also pins
    // the order of the two solids.
    EXPECT_EQ(solids[0].mins[0], 128);
    EXPECT_EQ(solids[1].mins[2], 128);
    EXPECT_EQ(solids[1].maxs[2], 2 * 128 - 32);
    EXPECT_EQ(solids[1].mins[0], 256);
    // The goo record also holds the two trigger boxes of each of the two
    // one-voxel runs the item export writes.
    const CExportCounts& gooCounts = *g_ExportStats.CountsAt(goo->GetDefinition()->index);
    // Two goo volumes and four trigger boxes make six brushes on the goo record. At six sides for
    // each box that gives the 36 sides checked next.
    EXPECT_EQ(gooCounts.brushes, 2 + 4);
    EXPECT_EQ(gooCounts.brushSides, 6 * (2 + 4));
}

TEST_F(KMXDocument, GooItemsAtTwoHeightsGiveEveryGooSurfaceTheMixedMaterial)
{
    editorworld::ResetChamber(IntVector3D(4, 3, 3));
    // Lifts the middle column, so the goo surfaces lie in voxel rows z = 0, 1 and 0 for x = 1, 2
    // and 3.
    editorworld::SetSolid(IntVector3D(2, 1, 0), true);
    SetGoo(IntVector3D(1, 1, 0), 2);
    SetGoo(IntVector3D(2, 1, 1), 2);
    SetGoo(IntVector3D(3, 1, 0), 2);
    struct Case
    {
        std::vector<IntVector3D> items;
        bool mixed;
    };
    // In the first case both items sit at z = 0, so there is one height. In the second they sit at
    // z = 0 and z = 1, which is mixed. The item at (0, 0, 2) stands on no goo, so its own height
    // must not count, even when it comes first in the list.
    const Case cases[] = {
        {{IntVector3D(1, 1, 0), IntVector3D(3, 1, 0)}, false},
        {{IntVector3D(1, 1, 0), IntVector3D(2, 1, 1)}, true},
        // Only items on a goo surface take part.
        {{IntVector3D(1, 1, 0), IntVector3D(0, 0, 2)}, false},
        {{IntVector3D(0, 0, 2), IntVector3D(3, 1, 0), IntVector3D(1, 1, 0), IntVector3D(2, 1, 1)}, true},
    };
    for (const Case& c : cases)
    {
        // Only the items change between cases. The solid voxel and the three goo surfaces set
        // above stay in place, which is why three solids are expected each time.
        g_EditorItemFactory.Clear();
        for (const IntVector3D& voxel : c.items)
            AddGooItem(voxel);
        const std::string text = Document();
        // The material is chosen for the whole chamber: all three surfaces take the mixed one or
        // none does, whichever columns hold the items.
        EXPECT_EQ(SolidsWith(text, "nature/toxicslime_cellwright_cheap").size(), c.mixed ? 3u : 0u);
        EXPECT_EQ(SolidsWith(text, "NATURE/TOXICSLIME_A2_BRIDGE_INTRO").size(), c.mixed ? 0u : 3u);
    }
}

// The budget bar reads the counting pass: it must count what the document
// holds, chamber by chamber.
TEST_F(KMXDocument, TheCountingPassCountsWhatTheDocumentHolds)
{
    // A fixed seed repeats the same draws on every run, so a failing round, named by the trace,
    // can be reproduced.
    std::mt19937 random(3201);
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        g_EditorItemFactory.Clear();
        // Sizes run from 2 to 7 in x and y and from 2 to 5 in z.
        const IntVector3D size(2 + int(random() % 6), 2 + int(random() % 6), 2 + int(random() % 4));
        editorworld::ResetChamber(size);
        for (int x = 0; x < size.x; ++x)
            for (int y = 0; y < size.y; ++y)
                for (int z = 0; z < size.z; ++z)
                {
                    const IntVector3D voxel(x, y, z);
                    // About a quarter of the voxels become solid, and a fifth of the others, 15
                    // percent of the total, get goo. The else keeps a voxel from being both.
                    if (random() % 4 == 0)
                        editorworld::SetSolid(voxel, true);
                    else if (random() % 5 == 0)
                        SetGoo(voxel, 2);
                }
        // Even rounds place a goo item at a random voxel, which may be solid or hold no goo. Odd
        // rounds leave the goo without an item, so both paths are counted.
        if (round % 2 == 0)
            AddGooItem(IntVector3D(int(random() % size.x), int(random() % size.y), int(random() % size.z)));

        // A null output asks for the counting pass. Its totals have to be copied before Document()
        // runs, because that pass fills the same global statistics.
        Chamber().GetKMXExportString(nullptr);
        const std::vector<int> counted = StatsSnapshot();
        const std::string text = Document();
        // Equality also shows that a pass starts its totals afresh: if the second pass added to
        // the first, the numbers would double.
        EXPECT_EQ(StatsSnapshot(), counted);
        // Brushes are booked either on the world or on an item type, so the number of solids in
        // the text matches only the sum of both.
        int brushes = g_ExportStats.world.brushes;
        for (int i = 0; i < g_ExportStats.itemTypes.Count(); ++i)
            brushes += g_ExportStats.itemTypes[i].brushes;
        EXPECT_EQ(CountOf(text, "\tsolid\n"), size_t(brushes));
    }
}

class KMXExportFile : public KMXDocument
{
protected:
    // Being a member, the folder exists before SetUp and outlasts TearDown, and each test gets its
    // own because gtest builds a new fixture object per test.
    GameFolder m_Folder;
};

TEST_F(KMXExportFile, TheDocumentIsWrittenWithTwoMessages)
{
    editorworld::ResetChamber(IntVector3D(1, 2, 1));
    EXPECT_TRUE(Chamber().ExportFile("preview.kmx"));
    EXPECT_EQ(m_Folder.ReadFile("preview.kmx"), Document());
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  CVoxelTestChamber::Export KMX preview.kmx ...\n"),
              1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  CVoxelTestChamber::Export KMX success, chamber size: "
                                 "(1,2,1)\n"),
              1u);
}

TEST_F(KMXExportFile, AFileThatCannotBeCreatedBuildsNoDocument)
{
    // This makes maps/preview.kmx a plain file, so a path that goes through it as a folder cannot
    // be created.
    m_Folder.WriteFile("maps/preview.kmx", "old");
    // A folder where the file's folder should be.
    EXPECT_FALSE(Chamber().ExportFile("maps/preview.kmx/inner.kmx"));
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  Can't write filemaps/preview.kmx/inner.kmx\n"), 1u);
    EXPECT_EQ(LogCountContaining("success"), 0u);
    EXPECT_EQ(m_Folder.ReadFile("maps/preview.kmx"), "old");
    // The fixture purges this vector after each test and nothing here calls Document(), so a count
    // of zero means the export gave up before building anything.
    EXPECT_EQ(g_ExportStats.itemTypes.Count(), 0) << "no pass ran";
}

TEST_F(KMXExportFile, AFailingFinalWriteIsAFailureAndLeavesTheOldFile)
{
    editorworld::ResetChamber(IntVector3D(1, 2, 1));
    // InjectWriteFailure below needs the length of the document. The chamber stays unchanged after
    // this, so every export in the loops produces a text of the same size.
    const long total = long(Document().size());
    for (const bool oldFileExists : {true, false})
        for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
        {
            SCOPED_TRACE(std::string(standin::FileSystem::Describe(failure)) +
                         (oldFileExists ? ", over an old file" : ", no old file"));
            // Both states have to be set up by hand. A failed export keeps the old file, so
            // without the remove the rounds meant to have no old file would find the one from the
            // round before.
            if (oldFileExists)
                m_Folder.WriteFile("preview.kmx", "old map");
            else
                remove((m_Folder.Root() + "/preview.kmx").c_str());
            // Each round expects exactly one failure message, so the messages of earlier rounds
            // must go.
            keeltest::ClearLog();
            m_Folder.Files().InjectWriteFailure(failure, total);
            EXPECT_FALSE(Chamber().ExportFile("preview.kmx"));
            // Lifted before the folder is read, so the injected failure reaches neither the checks
            // below nor the next round.
            m_Folder.Files().ClearWriteFailures();
            EXPECT_EQ(LogCountContaining("Can't write filepreview.kmx"), 1u);
            EXPECT_EQ(m_Folder.ReadFile("preview.kmx"), oldFileExists ? "old map" : "(missing)");
            // Whatever stage failed, no partial file may stay behind under the temporary name.
            EXPECT_EQ(m_Folder.ReadFile("preview.kmx.tmp"), "(missing)");
        }
}

// The file gets the document a chunk at a time as it is built: all of it,
// in order, and a write that fails in any chunk still costs no old file.
TEST_F(KMXExportFile, ADocumentOfManyChunksReachesTheFileWholeOrNotAtAll)
{
    editorworld::ResetChamber(IntVector3D(8, 8, 8));
    const std::string document = Document();
    // Guards the purpose of the test: if the text no longer filled more than four chunks, the rest
    // would pass without covering many separate writes, so it stops here.
    ASSERT_GT(document.size(), size_t(4 * kKMXStreamChunk));
    EXPECT_TRUE(Chamber().ExportFile("preview.kmx"));
    EXPECT_EQ(m_Folder.ReadFile("preview.kmx"), document);

    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
    {
        SCOPED_TRACE(standin::FileSystem::Describe(failure));
        // Put back for every failure kind, because the successful export above replaced the file
        // with the real document.
        m_Folder.WriteFile("preview.kmx", "old map");
        keeltest::ClearLog();
        m_Folder.Files().InjectWriteFailure(failure, long(document.size()));
        EXPECT_FALSE(Chamber().ExportFile("preview.kmx"));
        m_Folder.Files().ClearWriteFailures();
        EXPECT_EQ(LogCountContaining("Can't write filepreview.kmx"), 1u);
        EXPECT_EQ(m_Folder.ReadFile("preview.kmx"), "old map");
        EXPECT_EQ(m_Folder.ReadFile("preview.kmx.tmp"), "(missing)");
    }
}

}  // namespace
