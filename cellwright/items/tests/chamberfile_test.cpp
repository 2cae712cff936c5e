// Chamber files: the writer's exact form, reading back what was written, the
// files the reader refuses without touching the open chamber, and the
// upgrade of older versions from hand-written files of those versions.
#include "cellwright/core/chamberfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/chamberupgrade.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/keyvalues.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

PuzzleInfo& Record() { return GetEditorHostServices()->GetPuzzleInfo(); }

std::string FixturePath(const std::string& name)
{
    return std::string(CW_SOURCE_ROOT) + "/tests/fixtures/chambers/" + name;
}

std::string ReadFixture(const std::string& name)
{
    const std::string bytes = GameFolder::ReadWholeFile(FixturePath(name));
    EXPECT_NE(bytes, "(missing)") << name;
    return bytes;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool Flag(const IntVector3D& voxel, int flag)
{
    const VoxelCell_t& cell = Chamber().CellAt(voxel);
    return flag == 0 ? cell.solid : cell.quindleable[flag - 1];
}

void SetFlag(const IntVector3D& voxel, int flag, bool value)
{
    VoxelCell_t& cell = Chamber().CellAt(voxel);
    (flag == 0 ? cell.solid : cell.quindleable[flag - 1]) = value;
}

struct TreeOwner
{
    explicit TreeOwner(const std::string& text) : root(new KeyValues(kChamberFileRootKey))
    {
        root->LoadFromText("tree.jqc", text.c_str());
    }
    ~TreeOwner() { KeyValues::Destroy(root); }
    KeyValues* root;
};

// What a chamber file's text holds of items: the "Type" of each child of
// "Items" (and of those named exactly "Item", the only ones read as items) and
// the sender and receiver of each connection, in file order.
struct FileItemsPart
{
    std::vector<std::string> itemTypes;
    std::vector<std::string> itemBlockTypes;
    std::vector<std::pair<int, int>> connections;
};

FileItemsPart ItemsPartOfFile(const std::string& text)
{
    const TreeOwner tree(text);
    FileItemsPart part;
    KeyValues* items = tree.root->LookupPath("Items");
    for (KeyValues* item = items ? items->FirstChild() : nullptr; item; item = item->NextSibling())
    {
        part.itemTypes.push_back(item->ReadString("Type", ""));
        if (std::string(item->KeyName()) == "Item")
            part.itemBlockTypes.push_back(item->ReadString("Type", ""));
    }
    KeyValues* connections = tree.root->LookupPath("Connections");
    for (KeyValues* c = connections ? connections->FirstChild() : nullptr; c; c = c->NextSibling())
        part.connections.emplace_back(c->ReadInt("Sender", 0), c->ReadInt("Receiver", 0));
    return part;
}

// The item types the chamber files of these tests use, so that reading them
// makes items.
void UseItemTypes()
{
    editorworld::SetItemDefinitions({"ITEM_UNSAVED", "ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR", "ITEM_CUBE",
                                     "ITEM_BARRIER", "ITEM_CUBE_SPHERE", "ITEM_BUTTON_CUBE", "ITEM_PAINT_WATER",
                                     "ITEM_COOP_ENTRY_DOOR", "ITEM_COOP_EXIT_DOOR"});
}

// The console warnings logged since the log was last cleared.
size_t WarningCount()
{
    size_t count = 0;
    for (size_t i = 0; i < keeltest::LogCount(); ++i)
        count += keeltest::LogAt(i).level == keeltest::LogLevel::Warning ? 1 : 0;
    return count;
}

std::vector<std::string> LiveItemTypes()
{
    std::vector<std::string> types;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        types.push_back(g_EditorItemFactory.GetItem(i)->GetTypeName().Text());
    return types;
}

// Everything of the open chamber a file could change.
struct ChamberState
{
    std::vector<bool> flags;
    IntVector3D size;
    float compileTime = 0;
    bool modified = false, previewDirty = false, publishPending = false;
    std::string title, description;
    uint64_t fileID = 0;
    int64_t created = 0, modifiedTime = 0;
    int coop = 0;
    std::vector<const CEditorItemBase*> items;

    static ChamberState Take()
    {
        ChamberState state;
        for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
            state.items.push_back(g_EditorItemFactory.GetItem(i));
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z)
                    for (int flag = 0; flag < 4; ++flag)
                        state.flags.push_back(Flag(IntVector3D(x, y, z), flag));
        state.size = Chamber().ChamberSize();
        state.compileTime = Chamber().GetCompileTime();
        state.modified = Chamber().IsModified();
        state.previewDirty = Chamber().IsPreviewDirty();
        state.publishPending = Chamber().IsPublishPending();
        state.title = Record().title.Text();
        state.description = Record().description.Text();
        state.fileID = Record().fileID;
        state.created = Record().createdTime;
        state.modifiedTime = Record().modifiedTime;
        state.coop = Record().coop;
        return state;
    }

    static size_t FlagIndex(int x, int y, int z, int flag)
    {
        return size_t(((x * kVoxelGridCells + y) * kVoxelGridCells + z) * 4 + flag);
    }

    // The same chamber as far as a file holds it: the cells from 0 to the
    // size and everything else but the unsaved-work flags.
    bool SameFileContent(const ChamberState& o) const
    {
        for (int x = 0; x <= size.x; ++x)
            for (int y = 0; y <= size.y; ++y)
                for (int z = 0; z <= size.z; ++z)
                    for (int flag = 0; flag < 4; ++flag)
                        if (flags[FlagIndex(x, y, z, flag)] != o.flags[FlagIndex(x, y, z, flag)])
                            return false;
        return size == o.size && compileTime == o.compileTime && previewDirty == o.previewDirty &&
               title == o.title && description == o.description && fileID == o.fileID && created == o.created &&
               modifiedTime == o.modifiedTime && coop == o.coop;
    }

    bool operator==(const ChamberState& o) const
    {
        return flags == o.flags && size == o.size && compileTime == o.compileTime && modified == o.modified &&
               previewDirty == o.previewDirty && publishPending == o.publishPending && title == o.title &&
               description == o.description && fileID == o.fileID && created == o.created &&
               modifiedTime == o.modifiedTime && coop == o.coop && items == o.items;
    }
};

class ChamberFile : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        m_Folder.Files().AddSearchPath(m_Folder.Root(), "MOD");
        EditorWorldTest::SetUp();
        UseItemTypes();
    }

    // Random flags on every cell of the grid, so that a read that skips a
    // cell shows.
    void ScrambleGrid(unsigned seed)
    {
        std::mt19937 random(seed);
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z)
                    for (int flag = 0; flag < 4; ++flag)
                        SetFlag(IntVector3D(x, y, z), flag, random() & 1);
    }

    // Random bytes in every cell's wall variations and cached shading, which
    // lie beside the flags and which opening a file keeps; returns them.
    static std::vector<uint8_t> ScrambleKeptCellBytes(unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<uint8_t> bytes;
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z)
                {
                    VoxelCell_t& cell = Chamber().CellAt(IntVector3D(x, y, z));
                    for (uint8_t& byte : cell.wallVariationFlags)
                        bytes.push_back(byte = uint8_t(random()));
                    for (int8_t& variant : cell.wallVariationVariants)
                        bytes.push_back(uint8_t(variant = int8_t(random() % 3)));
                    bytes.push_back(cell.faceBits = uint8_t(random()));
                    for (uint8_t& code : cell.edgeCodes)
                        bytes.push_back(code = uint8_t(random()));
                }
        return bytes;
    }

    static std::vector<uint8_t> KeptCellBytes()
    {
        std::vector<uint8_t> bytes;
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z)
                {
                    const VoxelCell_t& cell = Chamber().CellAt(IntVector3D(x, y, z));
                    bytes.insert(bytes.end(), cell.wallVariationFlags, cell.wallVariationFlags + 3);
                    for (int8_t variant : cell.wallVariationVariants)
                        bytes.push_back(uint8_t(variant));
                    bytes.push_back(cell.faceBits);
                    bytes.insert(bytes.end(), cell.edgeCodes, cell.edgeCodes + 6);
                }
        return bytes;
    }

    // Unsaved work with a record and an item of its own, to see what a
    // refused file touches.
    void MakeUnsavedWork()
    {
        g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_UNSAVED"), IntVector3D(1, 2, 0), IntVector3D());
        ScrambleGrid(7);
        Chamber().SetChamberSize(IntVector3D(5, 4, 3));
        Chamber().SetCompileTime(9.0f);
        Chamber().SetModified(true);
        Chamber().SetPreviewDirty(true);
        Chamber().SetPublishPending(true);
        Record().title = "Unsaved";
        Record().description = "Work in progress";
        Record().fileID = 77;
        Record().createdTime = 1000;
        Record().modifiedTime = 2000;
        Record().coop = 1;
    }

    bool Write(const std::string& name) { return Chamber().WriteFile(CUtlText(Path(name).c_str())); }
    bool Read(const std::string& name) { return Chamber().ReadFile(CUtlText(Path(name).c_str())); }
    std::string Path(const std::string& name) const { return m_Folder.Root() + "/" + name; }

    GameFolder m_Folder;
};

// ---- Writing ------------------------------------------------------------------------------

TEST_F(ChamberFile, WritesTheHeaderKeysInOrderAndOneRowPerYFromTheTopDown)
{
    Chamber().SetChamberSize(IntVector3D(1, 1, 1));
    ScrambleGrid(1);
    for (int x = 0; x <= 1; ++x)
        for (int y = 0; y <= 1; ++y)
            for (int z = 0; z <= 1; ++z)
                for (int flag = 0; flag < 4; ++flag)
                    SetFlag(IntVector3D(x, y, z), flag, false);
    SetFlag(IntVector3D(1, 0, 0), 0, true);   // solid row Z0 Y0
    SetFlag(IntVector3D(0, 1, 1), 3, true);   // Quindle2 row Z1 Y1
    Chamber().SetCompileTime(12.5f);
    Chamber().SetPreviewDirty(true);
    Record().fileID = 0x123456789ABCDEF0ull;
    Record().createdTime = 5;
    Record().modifiedTime = 6;
    Record().coop = 1;
    Record().title = "Tiny";

    ASSERT_TRUE(Write("tiny.jqc"));

    const std::string block = "\t\t\t\"Z0\"\n\t\t\t{\n\t\t\t\t\"Y1\"\t\t\"f00\"\n\t\t\t\t\"Y0\"\t\t\"f%s\"\n\t\t\t}\n"
                              "\t\t\t\"Z1\"\n\t\t\t{\n\t\t\t\t\"Y1\"\t\t\"f%s\"\n\t\t\t\t\"Y0\"\t\t\"f00\"\n\t\t\t}\n";
    auto flagBlock = [&](const char* name, const char* z0y0, const char* z1y1) {
        std::string body = Replace(Replace(block, "f%s\"\n\t\t\t}\n\t\t\t\"Z1\"", std::string("f") + z0y0 +
                                                                                        "\"\n\t\t\t}\n\t\t\t\"Z1\""),
                                   "f%s", std::string("f") + z1y1);
        return std::string("\t\t\"") + name + "\"\n\t\t{\n" + body + "\t\t}\n";
    };
    const std::string expected = std::string("\"quindle2_puzzle\"\n{\n") +
                                 "\t\"AppID\"\t\t\"" + std::to_string(kChamberFileAppID) + "\"\n" +
                                 "\t\"Version\"\t\t\"14\"\n"
                                 "\t\"FileID\"\t\t\"0x123456789ABCDEF0\"\n"
                                 "\t\"Timestamp_Created\"\t\t\"0x0000000000000005\"\n"
                                 "\t\"Timestamp_Modified\"\t\t\"0x0000000000000006\"\n"
                                 "\t\"CompileTime\"\t\t\"12.500000\"\n"
                                 "\t\"Coop\"\t\t\"1\"\n"
                                 "\t\"Title\"\t\t\"Tiny\"\n"
                                 "\t\"PreviewDirty\"\t\t\"1\"\n"
                                 "\t\"ChamberSize\"\t\t\"1 1 1\"\n"
                                 "\t\"Voxels\"\n\t{\n" +
                                 flagBlock("Solid", "01", "00") + flagBlock("Quindle0", "00", "00") +
                                 flagBlock("Quindle1", "00", "00") + flagBlock("Quindle2", "00", "10") +
                                 "\t}\n}\n";
    EXPECT_EQ(m_Folder.ReadFile("tiny.jqc"), expected);
    EXPECT_EQ(editorworld::CursorStack(), std::vector<int>({0}));
}

TEST_F(ChamberFile, AFailedSaveLeavesThePreviousFileByteForByte)
{
    Chamber().SetChamberSize(IntVector3D(3, 2, 2));
    ASSERT_TRUE(Write("full.jqc"));
    const std::string previous = m_Folder.ReadFile("full.jqc");
    Chamber().SetChamberSize(IntVector3D(8, 6, 4));
    ASSERT_TRUE(Write("measure.jqc"));
    const long total = long(m_Folder.ReadFile("measure.jqc").size());
    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
    {
        SCOPED_TRACE(standin::FileSystem::Describe(failure));
        m_Folder.Files().InjectWriteFailure(failure, total);
        EXPECT_FALSE(Write("full.jqc"));
        m_Folder.Files().ClearWriteFailures();
        EXPECT_EQ(m_Folder.ReadFile("full.jqc"), previous);
        EXPECT_EQ(m_Folder.ReadFile("full.jqc.tmp"), "(missing)");
    }
    EXPECT_FALSE(Chamber().WriteFile(CUtlText("/no/such/folder/x.jqc")));
    EXPECT_EQ(editorworld::CursorStack(), std::vector<int>({0}));
}

// ---- Reading back -----------------------------------------------------------------------

TEST_F(ChamberFile, WhatIsWrittenReadsBackCellForCellWithItsRecord)
{
    for (const IntVector3D size : {IntVector3D(8, 6, 4), IntVector3D(25, 25, 25), IntVector3D(1, 3, 2)})
    {
        SCOPED_TRACE(size.x);
        ScrambleGrid(unsigned(size.x * 31 + size.y));
        Chamber().SetChamberSize(size);
        Chamber().SetCompileTime(21.25f);
        Chamber().SetPreviewDirty(false);
        Record().title = "Round \"trip\"\n";
        Record().description = "Both\tways";
        Record().fileID = 0xFFFFFFFF00000001ull;
        Record().createdTime = 1700000000;
        Record().modifiedTime = 1700000500;
        Record().coop = 1;
        g_EditorItemFactory.Clear();
        g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_CUBE"), IntVector3D(1, 1, 0), IntVector3D());
        const ChamberState written = ChamberState::Take();
        ASSERT_TRUE(Write("round.jqc"));

        MakeUnsavedWork();
        ASSERT_TRUE(Read("round.jqc"));
        const ChamberState read = ChamberState::Take();
        EXPECT_TRUE(read.SameFileContent(written));
        EXPECT_EQ(read.size, size);
        EXPECT_EQ(read.title, "Round \"trip\"\n");
        EXPECT_EQ(read.fileID, 0xFFFFFFFF00000001ull);
        EXPECT_FALSE(read.modified);
        EXPECT_FALSE(read.publishPending);
        // The unsaved item is gone and the written one is back.
        EXPECT_EQ(LiveItemTypes(), std::vector<std::string>({"ITEM_CUBE"}));
        EXPECT_EQ(g_EditorItemFactory.GetItem(0)->GetVoxelPosition(), IntVector3D(1, 1, 0));
    }
    EXPECT_GE(editorworld::WindowTitleUpdateCount(), 3);
    EXPECT_EQ(editorworld::CursorStack(), std::vector<int>({0}));
}

// The file is, byte for byte, the text of the tree the chamber and its items
// make: header keys, the four flag blocks and the items part.
std::string TextOfChamberTree(const IntVector3D& size)
{
    KeyValues* root = new KeyValues(kChamberFileRootKey);
    root->EnableEscapes(true);
    root->WriteInt("AppID", kChamberFileAppID);
    root->WriteInt("Version", kChamberFileVersion);
    root->WriteUint64("FileID", Record().fileID);
    root->WriteUint64("Timestamp_Created", uint64_t(Record().createdTime));
    root->WriteUint64("Timestamp_Modified", uint64_t(Record().modifiedTime));
    root->WriteFloat("CompileTime", Chamber().GetCompileTime());
    root->WriteInt("Coop", Record().coop ? 1 : 0);
    root->WriteString("Title", Record().title);
    root->WriteString("Description", Record().description);
    root->WriteInt("PreviewDirty", Chamber().IsPreviewDirty() ? 1 : 0);
    root->WriteString("ChamberSize", (std::to_string(size.x) + " " + std::to_string(size.y) + " " +
                                      std::to_string(size.z)).c_str());
    KeyValues* voxels = root->CreateChild("Voxels");
    AppendVoxelFlagBlocks(voxels, size, [](const IntVector3D& voxel, int flag) { return Flag(voxel, flag); });
    g_EditorItemFactory.WriteItems(root);
    CUtlBuffer text;
    EXPECT_TRUE(root->RecursiveSaveToBuffer(text));
    KeyValues::Destroy(root);
    return std::string(static_cast<const char*>(text.Base()), size_t(text.TellPut()));
}

TEST_F(ChamberFile, TheFileIsTheTextOfTheChambersTree)
{
    struct Case
    {
        IntVector3D size;
        const char* title;
        const char* description;
        float compileTime;
        int items;
    } const cases[] = {
        {IntVector3D(8, 6, 4), "Plain", "", 15.0f, 0},
        {IntVector3D(25, 25, 25), "Say \"hi\" \\ back\n", "Tabs\tand \\\"", 0.1f, 3},
        {IntVector3D(1, 3, 2), "", "Only a description", 1e-9f, 1},
        {IntVector3D(1, 1, 1), "", "", -2.5f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        ScrambleGrid(unsigned(c.size.x * 7 + c.items));
        Chamber().SetChamberSize(c.size);
        Chamber().SetCompileTime(c.compileTime);
        Chamber().SetPreviewDirty(c.items % 2 == 0);
        Record().title = c.title;
        Record().description = c.description;
        Record().fileID = 0xFEDCBA9876543210ull;
        Record().createdTime = 1700000000;
        Record().modifiedTime = 0;
        Record().coop = c.items % 2;
        g_EditorItemFactory.Clear();
        for (int i = 0; i < c.items; ++i)
            g_EditorItemFactory.CreateItemByType(CUtlText(i % 2 ? "ITEM_BARRIER" : "ITEM_CUBE"),
                                                 IntVector3D(i, 1, 0), IntVector3D());
        if (c.items >= 2)
            g_EditorItemFactory.CreateConnection(g_EditorItemFactory.GetItem(0), g_EditorItemFactory.GetItem(1),
                                                 CONNECTION_STANDARD, false, false);
        ASSERT_TRUE(Write("tree.jqc"));
        EXPECT_EQ(m_Folder.ReadFile("tree.jqc"), TextOfChamberTree(Chamber().ChamberSize()));
    }
}

// Opening a file resets the grid as ResetGrid does (cells below 25 open and
// drained, their route surfaces released, wall flags kept; the far layer
// untouched) and then gives the file's cells their flags, with or without
// route surfaces in the grid, and with or without a "Voxels" block. The wall
// variations and shading beside the flags stay.
TEST_F(ChamberFile, OpeningResetsTheGridAroundTheFilesCells)
{
    const IntVector3D size(5, 4, 3);
    ScrambleGrid(3);
    Chamber().SetChamberSize(size);
    const ChamberState written = ChamberState::Take();
    ASSERT_TRUE(Write("small.jqc"));
    m_Folder.WriteFile("novoxels.jqc", Replace(m_Folder.ReadFile("small.jqc"), "\"Voxels\"", "\"Other\""));

    const struct
    {
        const char* file;
        bool surfaces;
    } cases[] = {{"small.jqc", false}, {"small.jqc", true}, {"novoxels.jqc", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + (c.surfaces ? " with surfaces" : ""));
        ScrambleGrid(5);
        const std::vector<IntVector3D> gooCells = {IntVector3D(3, 3, 3), IntVector3D(24, 24, 24),
                                                   IntVector3D(25, 1, 1)};
        for (const IntVector3D& voxel : gooCells)
            Chamber().CellAt(voxel).gooState = 1;
        if (c.surfaces)
        {
            for (const IntVector3D& voxel : {IntVector3D(2, 2, 2), IntVector3D(20, 20, 20), IntVector3D(24, 0, 0)})
            {
                CVoxelFaceSurface* surface = new CVoxelFaceSurface();
                surface->rows.SetCount(8);
                Chamber().CellAt(voxel).surfaces[voxel.x % 6] = surface;
            }
        }
        const ChamberState before = ChamberState::Take();
        const std::vector<uint8_t> kept = ScrambleKeptCellBytes(11);
        const bool voxels = std::string(c.file) == "small.jqc";

        ASSERT_TRUE(Read(c.file));
        EXPECT_EQ(Chamber().ChamberSize(), size);
        EXPECT_EQ(CVoxelFaceSurface::LiveCount(), 0);
        EXPECT_TRUE(KeptCellBytes() == kept);
        const ChamberState after = ChamberState::Take();
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z)
                {
                    const bool inFile = voxels && x <= size.x && y <= size.y && z <= size.z;
                    const bool reset = x < kMaxChamberSize && y < kMaxChamberSize && z < kMaxChamberSize;
                    const VoxelCell_t& cell = Chamber().CellAt(IntVector3D(x, y, z));
                    for (int flag = 0; flag < 4; ++flag)
                    {
                        const size_t at = ChamberState::FlagIndex(x, y, z, flag);
                        const bool expected =
                            inFile ? bool(written.flags[at]) : (flag == 0 && reset) ? false : bool(before.flags[at]);
                        ASSERT_EQ(bool(after.flags[at]), expected) << x << " " << y << " " << z << " flag " << flag;
                    }
                    for (const CVoxelFaceSurface* surface : cell.surfaces)
                        ASSERT_EQ(surface, nullptr) << x << " " << y << " " << z;
                }
        EXPECT_EQ(Chamber().CellAt(IntVector3D(3, 3, 3)).gooState, 0);
        EXPECT_EQ(Chamber().CellAt(IntVector3D(24, 24, 24)).gooState, 0);
        EXPECT_EQ(Chamber().CellAt(IntVector3D(25, 1, 1)).gooState, 1);
        Chamber().CellAt(IntVector3D(25, 1, 1)).gooState = 0;
    }
}

TEST_F(ChamberFile, AFileIDAboveThirtyTwoBitsSurvivesAReadAndAWrite)
{
    const std::string text = "\"quindle2_puzzle\"\n{\n\"AppID\" \"" + std::to_string(kChamberFileAppID) +
                             "\"\n\"Version\" \"14\"\n\"FileID\" \"0x0000000500000007\"\n"
                             "\"ChamberSize\" \"1 1 1\"\n}\n";
    m_Folder.WriteFile("id.jqc", text);
    ASSERT_TRUE(Read("id.jqc"));
    EXPECT_EQ(Record().fileID, 0x0000000500000007ull);
    ASSERT_TRUE(Write("id2.jqc"));
    EXPECT_NE(m_Folder.ReadFile("id2.jqc").find("\"FileID\"\t\t\"0x0000000500000007\""), std::string::npos);
}

TEST_F(ChamberFile, CarriageReturnLineEndsReadLikeLineFeeds)
{
    ScrambleGrid(3);
    Record().title = "Lines";
    Record().createdTime = Record().modifiedTime = 1234;  // not replaced by the file's time
    ASSERT_TRUE(Write("lf.jqc"));
    const ChamberState written = ChamberState::Take();
    const std::string lf = m_Folder.ReadFile("lf.jqc");
    m_Folder.WriteFile("crlf.jqc", Replace(lf, "\n", "\r\n"));
    m_Folder.WriteFile("cr.jqc", Replace(lf, "\n", "\r"));
    for (const char* name : {"lf.jqc", "crlf.jqc", "cr.jqc"})
    {
        SCOPED_TRACE(name);
        MakeUnsavedWork();
        ASSERT_TRUE(Read(name));
        EXPECT_TRUE(ChamberState::Take().SameFileContent(written));
    }
}

// The keys a file leaves out, and rows and blocks that are short or missing.
TEST_F(ChamberFile, MissingKeysTakeTheirDefaultsAndMissingCellsReadClear)
{
    const std::string text = "\"quindle2_puzzle\"\n{\n\"AppID\" \"" + std::to_string(kChamberFileAppID) +
                             "\"\n\"Version\" \"14\"\n\"ChamberSize\" \"2 1 1\"\n"
                             "\"Voxels\"\n{\n"
                             "\"Solid\" { \"Z5\" { \"Y1\" \"f1\" \"Y0\" \"f111111111\" } \"Z6\" { \"Y0\" \"f001\" } }\n"
                             "\"Quindle0\" { \"Z0\" { } }\n"
                             "\"Quindle2\" { \"Z0\" { \"Y1\" \"\" \"Y0\" \"f\" } }\n"
                             "}\n}\n";
    m_Folder.WriteFile("sparse.jqc", text);
    const long fileTime = m_Folder.Files().GetFileTime("sparse.jqc", "MOD");
    ASSERT_GT(fileTime, 0);
    MakeUnsavedWork();

    ASSERT_TRUE(Read("sparse.jqc"));
    EXPECT_EQ(Chamber().GetCompileTime(), 15.0f);
    EXPECT_TRUE(Chamber().IsPreviewDirty());
    EXPECT_EQ(Record().title.Text(), std::string());
    EXPECT_EQ(Record().description.Text(), std::string());
    EXPECT_EQ(Record().fileID, 0u);
    EXPECT_EQ(Record().coop, 0);
    EXPECT_EQ(Record().createdTime, uint64_t(fileTime));
    EXPECT_EQ(Record().modifiedTime, uint64_t(fileTime));
    EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(2, 1, 1));

    std::vector<IntVector3D> solid;
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 1; ++y)
            for (int z = 0; z <= 1; ++z)
            {
                if (Flag(IntVector3D(x, y, z), 0))
                    solid.push_back(IntVector3D(x, y, z));
                for (int flag = 1; flag < 4; ++flag)
                    EXPECT_FALSE(Flag(IntVector3D(x, y, z), flag)) << x << y << z << flag;
            }
    // Z5 and Z6 are the first and second Z blocks; "f1" sets only x = 0 and
    // the long row is cut at x = 2.
    EXPECT_EQ(solid, std::vector<IntVector3D>({IntVector3D(0, 0, 0), IntVector3D(0, 1, 0), IntVector3D(1, 0, 0),
                                               IntVector3D(2, 0, 0), IntVector3D(2, 0, 1)}));
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 0);
}

// A compile time the editor cannot count in milliseconds is held to the
// longest it can; one that is no number takes the default.
TEST_F(ChamberFile, ACompileTimeIsHeldToWhatItsMillisecondsCanCount)
{
    const struct
    {
        const char* value;
        float seconds;
    } cases[] = {
        {"12.5", 12.5f},
        {"3000000", kMaxChamberCompileTime},
        {"1e30", kMaxChamberCompileTime},
        {"inf", kMaxChamberCompileTime},
        {"-4", 0.0f},
        {"nan", kDefaultChamberCompileTime},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::string text = "\"quindle2_puzzle\"\n{\n\"AppID\" \"" + std::to_string(kChamberFileAppID) +
                                 "\"\n\"Version\" \"14\"\n\"CompileTime\" \"" + c.value +
                                 "\"\n\"ChamberSize\" \"2 1 1\"\n}\n";
        m_Folder.WriteFile("timed.jqc", text);
        ASSERT_TRUE(Read("timed.jqc"));
        EXPECT_EQ(Chamber().GetCompileTime(), c.seconds);
        EXPECT_EQ(Chamber().GetCompileTimeMs(), int(c.seconds * 1000.0f));
    }
}

// Rows of every length from empty to longer than the grid, in chambers
// narrower and wider than sixteen cells: a cell is set only by a "1" of its
// own inside both the row and the chamber.
TEST_F(ChamberFile, RowsOfEveryLengthSetOnlyTheirOwnCellsInsideTheChamber)
{
    const char kCellChars[] = "1101x12!0";
    auto rowCell = [&](int x, int y, int z) { return kCellChars[(x * 5 + y * 3 + z) % (sizeof(kCellChars) - 1)]; };
    auto rowLength = [](int y, int z) { return (y + 26 * z) % 31; };
    for (const int width : {14, 15, 16, 17, 25})
    {
        SCOPED_TRACE(width);
        std::string text = "\"quindle2_puzzle\"\n{\n\"AppID\" \"" + std::to_string(kChamberFileAppID) +
                           "\"\n\"Version\" \"14\"\n\"ChamberSize\" \"" + std::to_string(width) +
                           " 25 1\"\n\"Voxels\"\n{\n\"Solid\"\n{\n";
        for (int z = 0; z <= 1; ++z)
        {
            text += "\"Z" + std::to_string(z) + "\" {\n";
            for (int y = 25; y >= 0; --y)
            {
                std::string row = "f";
                for (int x = 0; x < rowLength(y, z); ++x)
                    row += rowCell(x, y, z);
                text += "\"Y" + std::to_string(y) + "\" \"" + row + "\"\n";
            }
            text += "}\n";
        }
        text += "}\n}\n}\n";
        m_Folder.WriteFile("lengths.jqc", text);
        ScrambleGrid(11);
        ASSERT_TRUE(Read("lengths.jqc"));
        // Past the chamber's width the cells are only reset, short of the far layers.
        for (int x = 0; x <= std::max(width, kMaxChamberSize - 1); ++x)
            for (int y = 0; y < (x <= width ? kVoxelGridCells : kMaxChamberSize); ++y)
                for (int z = 0; z <= 1; ++z)
                {
                    const bool expected = x <= width && x < rowLength(y, z) && rowCell(x, y, z) == '1';
                    ASSERT_EQ(Flag(IntVector3D(x, y, z), 0), expected) << x << " " << y << " " << z;
                }
    }
}

// A row is the first key of its name in its Z block, letter case ignored,
// wherever it stands among other keys; a row that is a block reads clear and
// one typed as a number reads as its text.
TEST_F(ChamberFile, RowsAreTheFirstKeyOfTheirNameInTheirBlock)
{
    const std::string text = "\"quindle2_puzzle\"\n{\n\"AppID\" \"" + std::to_string(kChamberFileAppID) +
                             "\"\n\"Version\" \"14\"\n\"ChamberSize\" \"3 2 1\"\n"
                             "\"Voxels\"\n{\n"
                             "\"Solid\" { \"Z0\" { \"Y10\" \"f1111\" \"y1\" \"f1000\" \"Y1\" \"f0100\" \"Y2\" { \"Y2\" \"f1111\" }"
                             " \"Y0\" \"f0011\" \"Y0\" \"f1111\" } }\n"
                             "\"Quindle0\" { \"Z0\" { } \"Z1\" { \"Y2\" \"1101\" } }\n"
                             "}\n}\n";
    m_Folder.WriteFile("rows.jqc", text);
    ASSERT_TRUE(Read("rows.jqc"));

    std::vector<std::pair<IntVector3D, int>> set;
    for (int x = 0; x <= 3; ++x)
        for (int y = 0; y <= 2; ++y)
            for (int z = 0; z <= 1; ++z)
                for (int flag = 0; flag < 4; ++flag)
                {
                    if (Flag(IntVector3D(x, y, z), flag))
                        set.emplace_back(IntVector3D(x, y, z), flag);
                }
    EXPECT_EQ(set, (std::vector<std::pair<IntVector3D, int>>{{IntVector3D(0, 1, 0), 0},
                                                             {IntVector3D(0, 2, 1), 1},
                                                             {IntVector3D(2, 0, 0), 0},
                                                             {IntVector3D(2, 2, 1), 1},
                                                             {IntVector3D(3, 0, 0), 0}}));
}

// A file in the writer's form has its voxel rows read straight from its
// text; a comment in its voxel block sends the same file through the tree.
// Both reads must leave the same grid, whatever the header says of the rows
// and wherever the text leaves the writer's form.
TEST_F(ChamberFile, RowsReadFromTheWritersFormMatchTheTreesReading)
{
    ScrambleGrid(5);
    Chamber().SetChamberSize(IntVector3D(17, 6, 4));
    ASSERT_TRUE(Write("written.jqc"));
    const std::string written = m_Folder.ReadFile("written.jqc");
    const std::string firstRow = "\"Y6\"\t\t\"f";
    const size_t rowAt = written.find(firstRow);
    ASSERT_NE(rowAt, std::string::npos);
    std::string shortRow = written;
    shortRow.erase(rowAt + firstRow.size() + 2, 16);
    std::string longerRow = written;
    longerRow.insert(rowAt + firstRow.size(), "11111111");
    std::string longestRow = written;
    longestRow.insert(rowAt + firstRow.size(), "1111111111111111");
    // Rows after the first of a block are read expecting its length.
    const std::string lowerRow = "\"Y3\"\t\t\"f";
    std::string shortLowerRow = written;
    shortLowerRow.erase(shortLowerRow.find(lowerRow) + lowerRow.size() + 2, 9);
    std::string longerLowerRow = written;
    longerLowerRow.insert(longerLowerRow.find(lowerRow) + lowerRow.size(), "101");
    const std::pair<const char*, std::string> cases[] = {
        {"as written", written},
        {"a larger size than the rows", Replace(written, "\"17 6 4\"", "\"25 25 25\"")},
        {"a smaller size than the rows", Replace(written, "\"17 6 4\"", "\"3 2 1\"")},
        {"a short row", shortRow},
        {"a short row below the first", shortLowerRow},
        {"a longer row below the first", longerLowerRow},
        {"a row longer than the chamber", longerRow},
        {"a row longer than the grid", longestRow},
        {"an older version", Replace(written, "\"Version\"\t\t\"14\"", "\"Version\"\t\t\"13\"")},
        {"a number in another form", Replace(written, "\"Y5\"", "\"Y05\"")},
        {"a later voxel block", Replace(written, "\"AppID\"", "\"voxels\" { } \"AppID\"")},
        {"a Z block named otherwise", Replace(written, "\"Z1\"", "\"z7\"")},
        {"an unquoted row", Replace(written, "\"Y2\"", "Y2")},
    };
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE(name);
        m_Folder.WriteFile("text.jqc", text);
        m_Folder.WriteFile("tree.jqc", Replace(text, "\"Voxels\"\n\t{", "\"Voxels\"\n\t{\n// read as a tree\n"));
        ASSERT_NE(m_Folder.ReadFile("tree.jqc"), text);
        ScrambleGrid(9);
        const bool readFromText = Read("text.jqc");
        const ChamberState fromText = ChamberState::Take();
        ScrambleGrid(9);
        EXPECT_EQ(Read("tree.jqc"), readFromText);
        const ChamberState fromTree = ChamberState::Take();
        EXPECT_EQ(fromText.size, fromTree.size);
        EXPECT_TRUE(fromText.flags == fromTree.flags);
    }
}

// ---- Refused files ----------------------------------------------------------------------

std::string HeaderOnlyFile(const std::string& version, const std::string& appID, const std::string& size)
{
    std::string text = "\"quindle2_puzzle\"\n{\n\"AppID\" \"" + appID + "\"\n\"Version\" \"" + version +
                       "\"\n\"Title\" \"Intruder\"\n\"CompileTime\" \"3.0\"\n\"PreviewDirty\" \"0\"\n";
    if (!size.empty())
        text += "\"ChamberSize\" \"" + size + "\"\n";
    return text + "\"Voxels\" { \"Solid\" { \"Z0\" { \"Y0\" \"f1111\" } } }\n}\n";
}

TEST_F(ChamberFile, ARefusedFileLeavesTheChamberItsRecordAndItsUnsavedWorkAlone)
{
    const std::string app = std::to_string(kChamberFileAppID);
    struct Case
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"version 15", HeaderOnlyFile("15", app, "2 2 2")},
        {"version 8", HeaderOnlyFile("8", app, "2 2 2")},
        {"no version", HeaderOnlyFile("", app, "2 2 2")},
        {"another application", HeaderOnlyFile("14", std::to_string(kChamberFileAppID + 1), "2 2 2")},
        {"size above the grid", HeaderOnlyFile("14", app, "26 2 2")},
        {"size of zero", HeaderOnlyFile("14", app, "2 0 2")},
        {"negative size", HeaderOnlyFile("14", app, "2 2 -3")},
        {"size as one number", HeaderOnlyFile("14", app, "8")},
        {"no size", HeaderOnlyFile("14", app, "")},
        {"not tree text", "this is { not \" a chamber"},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Folder.WriteFile("refused.jqc", c.text);
        MakeUnsavedWork();
        const ChamberState before = ChamberState::Take();
        EXPECT_FALSE(Read("refused.jqc"));
        EXPECT_TRUE(ChamberState::Take() == before);
        // Opening never rewrites a file that no upgrade changed.
        EXPECT_EQ(m_Folder.ReadFile("refused.jqc"), c.text);
        EXPECT_EQ(m_Folder.ReadFile("refused.jqc_15"), "(missing)");
        EXPECT_EQ(m_Folder.ReadFile("refused.jqc_8"), "(missing)");
    }
    MakeUnsavedWork();
    const ChamberState before = ChamberState::Take();
    EXPECT_FALSE(Read("missing.jqc"));
    EXPECT_TRUE(ChamberState::Take() == before);
    EXPECT_EQ(editorworld::CursorStack(), std::vector<int>({0}));
}

// A file that ends before its chamber does (a copy or a write cut short, a
// tail of zero bytes) opens with what was read of it whole: the part it
// stopped in is read up to its last whole item or connection, and nothing
// after it. One line says what the cut took, in place of the tree-text
// reader's reports; the work counts as unsaved, and nothing is written back
// over the file, an older version's upgrade included. Cut in its header,
// nothing of its chamber was read and it is refused as a whole.
TEST_F(ChamberFile, AFileCutShortOpensWhatWasReadWholeWithOneLine)
{
    // Random voxels, four items and three wires.
    editorworld::Clear();
    ScrambleGrid(11);
    Chamber().SetChamberSize(IntVector3D(8, 6, 4));
    auto item = [](const char* type, bool sends, IntVector3D voxel) {
        editorworld::ItemSpec spec = editorworld::ConnectableSpec(sends, !sends);
        spec.type = type;
        spec.voxel = voxel;
        return editorworld::AddItem(spec);
    };
    CEditorItemBase* pedestal = item("ITEM_PEDESTAL", true, IntVector3D(1, 1, 1));
    CEditorItemBase* plate = item("ITEM_PLATE", true, IntVector3D(2, 1, 1));
    CEditorItemBase* gate = item("ITEM_GATE", false, IntVector3D(4, 2, 1));
    CEditorItemBase* lamp = item("ITEM_LAMP", false, IntVector3D(5, 3, 1));
    editorworld::Connect(pedestal, gate, 0);
    editorworld::Connect(plate, gate, 0);
    editorworld::Connect(pedestal, lamp, 0);
    Record().title = "Floating";
    ASSERT_TRUE(Write("whole.jqc"));
    const std::string whole = m_Folder.ReadFile("whole.jqc");
    const std::string older = ReadFixture("v9.jqc");
    ASSERT_TRUE(Read("whole.jqc"));
    const ChamberState wholeState = ChamberState::Take();
    const std::vector<std::string> allItems = LiveItemTypes();
    ASSERT_EQ(allItems, std::vector<std::string>({"ITEM_PEDESTAL", "ITEM_PLATE", "ITEM_GATE", "ITEM_LAMP"}));
    const std::vector<std::string> firstThree(allItems.begin(), allItems.begin() + 3);
    ASSERT_EQ(g_EditorItemFactory.GetConnectionCount(), 3);

    auto cutAt = [](const std::string& text, size_t at) {
        EXPECT_NE(at, std::string::npos);
        return text.substr(0, at);
    };
    std::string zeroedTail = whole;
    zeroedTail.replace(zeroedTail.size() - 40, 40, 40, '\0');
    const size_t secondConnection = whole.find("\t\t\"Connection\"", whole.find("\t\t\"Connection\"") + 1);
    const std::string withoutItems =
        "cut short: opened with no items and no wires: the rest of its items and all its wires were not read;";
    const std::string threeItems =
        "cut short: opened with 3 items and no wires: the rest of its items and all its wires were not read;";
    const std::string noVoxelBlock =
        whole.substr(0, whole.find("\t\"Voxels\"")) + whole.substr(whole.find("\t\"Items\""));
    m_Folder.WriteFile("novoxels.jqc", noVoxelBlock);
    MakeUnsavedWork();
    ASSERT_TRUE(Read("novoxels.jqc")) << "its whole form opens";
    const ChamberState noVoxelState = ChamberState::Take();
    enum class Opens { No, VoxelsInPart, Whole, WithoutVoxels };
    const struct Case
    {
        const char* where;
        std::string text;
        const char* name;
        Opens opens;
        std::string line;
        std::vector<std::string> items;
        int connections;
    } cases[] = {
        {"in the header", cutAt(whole, whole.find("\"ChamberSize\"") + 5), "cut.jqc", Opens::No,
         "was cut short in its header and is not opened", {}, 0},
        {"in the voxel rows", cutAt(whole, whole.find("\"Quindle1\"") + 40), "cut.jqc", Opens::VoxelsInPart,
         "opened without part of its voxels, and all its items and wires;", {}, 0},
        {"before the items", cutAt(whole, whole.find("\t\"Items\"") + 4), "cut.jqc", Opens::Whole, withoutItems, {}, 0},
        {"inside the first item", cutAt(whole, whole.find("ITEM_PEDESTAL")), "cut.jqc", Opens::Whole, withoutItems,
         {}, 0},
        {"inside an item's value", cutAt(whole, whole.find("ITEM_LAMP") + 4), "cut.jqc", Opens::Whole, threeItems,
         firstThree, 0},
        {"between two items", cutAt(whole, whole.rfind("\t\t\"Item\"")), "cut.jqc", Opens::Whole, threeItems,
         firstThree, 0},
        {"between two items of a file without voxels", cutAt(noVoxelBlock, noVoxelBlock.rfind("\t\t\"Item\"")),
         "cut.jqc", Opens::WithoutVoxels, threeItems, firstThree, 0},
        {"before the connections", cutAt(whole, whole.find("\t\"Connections\"")), "cut.jqc", Opens::Whole,
         "cut short: opened with its 4 items and no wires: the rest of its wires were not read;", allItems, 0},
        {"inside a connection", cutAt(whole, secondConnection + 30), "cut.jqc", Opens::Whole,
         "cut short: opened with its 4 items and 1 wire: the rest of its wires were not read;", allItems, 1},
        {"a tail of zero bytes", zeroedTail, "cut.jqc", Opens::Whole,
         "cut short: opened with its 4 items and 2 wires: the rest of its wires were not read;", allItems, 2},
        {"before the last brace", cutAt(whole, whole.rfind('}')), "cut.jqc", Opens::Whole,
         "was cut short after its chamber: opened with all of it;", allItems, 3},
        {"an older version", cutAt(older, older.find("\t\"Connections\"")), "cut9.jqc", Opens::Whole,
         "items and no wires: the rest of its wires were not read;", {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        m_Folder.WriteFile(c.name, c.text);
        MakeUnsavedWork();
        const ChamberState before = ChamberState::Take();
        keeltest::ClearLog();
        EXPECT_EQ(Read(c.name), c.opens != Opens::No);
        EXPECT_TRUE(Chamber().WasLastFileCutShort());
        // One line, the editor's own, and no other warning.
        const std::string head = "[QUINDLE2 CELLWRIGHT] Chamber file \"" + Path(c.name) + "\" was cut short";
        EXPECT_EQ(keeltest::LogCountContaining(head.c_str()), 1u);
        EXPECT_EQ(keeltest::LogCountContaining(c.line.c_str()), 1u);
        EXPECT_EQ(WarningCount(), 1u);
        EXPECT_EQ(m_Folder.ReadFile(c.name), c.text) << "nothing is written over a cut file";
        EXPECT_EQ(m_Folder.ReadFile(std::string(c.name) + "_9"), "(missing)") << "no upgrade of a cut file is stored";
        if (c.opens == Opens::No)
        {
            EXPECT_TRUE(ChamberState::Take() == before);
            continue;
        }
        EXPECT_TRUE(Chamber().IsModified()) << "what was read of a cut file is unsaved work";
        if (c.connections < 0)
            continue;  // what the older version holds is its upgrade tests' to check
        const ChamberState state = ChamberState::Take();
        EXPECT_EQ(state.title, "Floating");
        EXPECT_EQ(state.size, wholeState.size);
        EXPECT_EQ(LiveItemTypes(), c.items);
        EXPECT_EQ(g_EditorItemFactory.GetConnectionCount(), c.connections);
        // The voxels read whole give their cells the file's flags; the rows
        // the cut took leave theirs clear.
        bool allAsWhole = true, solidAsWhole = true, lastFlagClear = true, allAsNoVoxels = true;
        for (int x = 0; x <= state.size.x; ++x)
            for (int y = 0; y <= state.size.y; ++y)
                for (int z = 0; z <= state.size.z; ++z)
                    for (int flag = 0; flag < 4; ++flag)
                    {
                        const size_t at = ChamberState::FlagIndex(x, y, z, flag);
                        const bool asWhole = state.flags[at] == wholeState.flags[at];
                        allAsWhole = allAsWhole && asWhole;
                        solidAsWhole = solidAsWhole && (flag != 0 || asWhole);
                        lastFlagClear = lastFlagClear && (flag != 3 || !state.flags[at]);
                        allAsNoVoxels = allAsNoVoxels && state.flags[at] == noVoxelState.flags[at];
                    }
        if (c.opens == Opens::Whole)
            EXPECT_TRUE(allAsWhole);
        else if (c.opens == Opens::WithoutVoxels)
            EXPECT_TRUE(allAsNoVoxels);
        else
            EXPECT_TRUE(solidAsWhole && lastFlagClear);
    }

    // A whole file says nothing of a cut and is no unsaved work; a file cut
    // short that is no chamber at all is neither opened nor called one, and
    // the reader says what it met there, as for any such file.
    keeltest::ClearLog();
    EXPECT_TRUE(Read("whole.jqc"));
    EXPECT_FALSE(Chamber().WasLastFileCutShort());
    EXPECT_FALSE(Chamber().IsModified());
    EXPECT_EQ(keeltest::LogCountContaining("cut short"), 0u);
    m_Folder.WriteFile("notes.jqc", "\"shopping\"\n{\n\t\"milk\"\t\t\"2\"\n\t\"eggs\"\t");
    keeltest::ClearLog();
    EXPECT_FALSE(Read("notes.jqc"));
    EXPECT_FALSE(Chamber().WasLastFileCutShort());
    EXPECT_EQ(keeltest::LogCountContaining("cut short"), 0u);
    EXPECT_EQ(keeltest::LogCountContaining("KeyValues Error: RecursiveLoadFromBuffer:  got NULL key"), 1u);
}

// A read that refuses files cut short, as the start-up's restore of an
// autosave does, touches nothing and says nothing: its caller says what
// became of the file.
TEST_F(ChamberFile, AReadThatRefusesCutFilesLeavesTheOpenChamberQuietly)
{
    const std::string whole = ReadFixture("floating_button.jqc");
    const std::string cut = whole.substr(0, whole.find("\t\"Connections\""));
    m_Folder.WriteFile("cut.jqc", cut);
    MakeUnsavedWork();
    const ChamberState before = ChamberState::Take();
    keeltest::ClearLog();
    EXPECT_FALSE(Chamber().ReadFile(CUtlText(Path("cut.jqc").c_str()), CVoxelTestChamber::CutFile::Refuse));
    EXPECT_TRUE(Chamber().WasLastFileCutShort());
    EXPECT_TRUE(ChamberState::Take() == before);
    EXPECT_EQ(WarningCount(), 0u);
    EXPECT_EQ(m_Folder.ReadFile("cut.jqc"), cut);
}

// ---- Older versions ---------------------------------------------------------------------

struct SetFlagSpec
{
    IntVector3D voxel;
    int flag;
};

struct UpgradeCase
{
    const char* file;
    int version;
    IntVector3D size;
    std::vector<SetFlagSpec> setFlags;
    std::vector<std::string> itemTypes;
    std::vector<std::pair<int, int>> connections;
    uint64_t fileID;
    const char* title;
};

TEST_F(ChamberFile, OlderVersionsLoadAsTheCurrentOneAndLeaveABackupPerStep)
{
    const UpgradeCase cases[] = {
        {"v9.jqc", 9, IntVector3D(2, 1, 1),
         {{IntVector3D(0, 0, 0), 0}, {IntVector3D(0, 0, 0), 2}, {IntVector3D(2, 1, 1), 3}},
         {"ITEM_ENTRY_DOOR", "ITEM_CUBE", "ITEM_BARRIER", "ITEM_EXIT_DOOR", "ITEM_CUBE_SPHERE",
          "ITEM_COOP_ENTRY_DOOR", "ITEM_COOP_EXIT_DOOR"},
         {{0, 7}, {0, 8}, {7, 9}},
         0x0000000100000002ull,
         "Old chamber"},
        {"v10.jqc", 10, IntVector3D(1, 1, 1),
         {{IntVector3D(1, 0, 1), 0}},
         {"ITEM_BUTTON_CUBE", "ITEM_COOP_ENTRY_DOOR", "ITEM_COOP_EXIT_DOOR"},
         {{-1, 3}, {-1, 4}},
         0x42,
         "Version ten"},
        {"v11.jqc", 11, IntVector3D(1, 1, 1),
         {{IntVector3D(0, 1, 0), 1}},
         {"ITEM_BARRIER", "ITEM_PAINT_WATER", "ITEM_COOP_ENTRY_DOOR", "ITEM_COOP_EXIT_DOOR"},
         {{-1, 5}, {-1, 6}},
         0x11,
         "Version eleven"},
        {"v12.jqc", 12, IntVector3D(1, 1, 1), {{IntVector3D(1, 1, 0), 3}}, {}, {{-1, -1}, {-1, -1}}, 0x12,
         "Version twelve"},
        {"v13.jqc", 13, IntVector3D(1, 1, 1),
         {{IntVector3D(0, 0, 0), 0}, {IntVector3D(1, 1, 1), 0}, {IntVector3D(0, 1, 1), 3}},
         {"ITEM_CUBE", "ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR", "ITEM_COOP_ENTRY_DOOR", "ITEM_COOP_EXIT_DOOR"},
         {{3, 8}, {7, 9}},
         0x13,
         "Version thirteen"},
    };
    for (const UpgradeCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string original = ReadFixture(c.file);
        m_Folder.WriteFile(c.file, original);
        editorworld::Clear();
        UseItemTypes();
        keeltest::ClearLog();
        MakeUnsavedWork();

        ASSERT_TRUE(Read(c.file));
        EXPECT_EQ(Chamber().ChamberSize(), c.size);
        for (int x = 0; x <= c.size.x; ++x)
            for (int y = 0; y <= c.size.y; ++y)
                for (int z = 0; z <= c.size.z; ++z)
                    for (int flag = 0; flag < 4; ++flag)
                    {
                        const IntVector3D v(x, y, z);
                        const bool expected = std::any_of(c.setFlags.begin(), c.setFlags.end(), [&](const SetFlagSpec& s) {
                            return s.voxel == v && s.flag == flag;
                        });
                        EXPECT_EQ(Flag(v, flag), expected) << x << y << z << " flag " << flag;
                    }
        EXPECT_EQ(Record().fileID, c.fileID);
        EXPECT_EQ(Record().createdTime, 0x50000000u);
        EXPECT_EQ(Record().title.Text(), std::string(c.title));

        // A backup per step, each holding the tree as it was before that step.
        for (int version = 9; version < 14; ++version)
        {
            const std::string backup = m_Folder.ReadFile(std::string(c.file) + "_" + std::to_string(version));
            if (version < c.version)
                EXPECT_EQ(backup, "(missing)") << version;
            else
                EXPECT_NE(backup.find("\"Version\"\t\t\"" + std::to_string(version) + "\""), std::string::npos)
                    << version;
        }
        const std::string rewritten = m_Folder.ReadFile(c.file);
        const FileItemsPart part = ItemsPartOfFile(rewritten);
        EXPECT_EQ(part.itemTypes, c.itemTypes);
        EXPECT_EQ(part.connections, c.connections);
        EXPECT_EQ(LiveItemTypes(), part.itemBlockTypes);
        EXPECT_NE(rewritten.find("\"Version\"\t\t\"14\""), std::string::npos);
        EXPECT_NE(rewritten.find("\"Quindle2\""), std::string::npos);
        EXPECT_EQ(rewritten.find("\"Position\""), std::string::npos);

        // The rewritten file opens again as it is, without another upgrade.
        m_Folder.WriteFile(std::string(c.file) + "_13", "stale");
        ASSERT_TRUE(Read(c.file));
        EXPECT_EQ(m_Folder.ReadFile(std::string(c.file) + "_13"), "stale");
        EXPECT_EQ(m_Folder.ReadFile(c.file), rewritten);
    }
}

TEST_F(ChamberFile, AnUpgradeThatCannotBeWrittenLoadsAndLeavesTheFileAsItWas)
{
    const std::string original = ReadFixture("v9.jqc");
    // Everything a clean upgrade writes: the five backups and the file.
    m_Folder.WriteFile("measure.jqc", original);
    ASSERT_TRUE(Read("measure.jqc"));
    long total = 0;
    for (const char* suffix : {"", "_9", "_10", "_11", "_12", "_13"})
        total += long(m_Folder.ReadFile(std::string("measure.jqc") + suffix).size());

    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
    {
        SCOPED_TRACE(standin::FileSystem::Describe(failure));
        m_Folder.WriteFile("v9.jqc", original);
        keeltest::ClearLog();
        editorworld::Clear();
        UseItemTypes();
        MakeUnsavedWork();
        m_Folder.Files().InjectWriteFailure(failure, total);
        EXPECT_TRUE(Read("v9.jqc"));
        m_Folder.Files().ClearWriteFailures();

        EXPECT_EQ(m_Folder.ReadFile("v9.jqc"), original);
        EXPECT_EQ(m_Folder.ReadFile("v9.jqc.tmp"), "(missing)");
        EXPECT_EQ(keeltest::LogCountContaining("was upgraded to version 14 but could not be written"), 1u);
        EXPECT_TRUE(Chamber().IsModified()) << "the next save must write the upgrade";
        EXPECT_EQ(Chamber().ChamberSize(), IntVector3D(2, 1, 1));
        // Its lower-case "item" block is not read as an item.
        EXPECT_EQ(LiveItemTypes().size(), 6u);

        // The next save stores the upgraded chamber.
        ASSERT_TRUE(Write("v9.jqc"));
        EXPECT_NE(m_Folder.ReadFile("v9.jqc").find("\"Version\"\t\t\"14\""), std::string::npos);
    }
}

TEST_F(ChamberFile, ItemIndicesThatLeaveNoRoomForTheCoopDoorsRefuseTheFile)
{
    const std::string app = std::to_string(kChamberFileAppID);
    struct Case
    {
        const char* index;
        bool loads;
    } cases[] = {
        {"2147483645", true},
        {"2147483646", false},
        {"2147483647", false},
        {"-2147483648", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        const std::string text = "\"quindle2_puzzle\" { \"AppID\" \"" + app +
                                 "\" \"Version\" \"13\" \"ChamberSize\" \"1 1 1\" \"Items\" { \"Item\" { \"Index\" \"" +
                                 c.index + "\" \"Type\" \"ITEM_EXIT_DOOR\" } } }";
        m_Folder.WriteFile("big.jqc", text);
        keeltest::ClearLog();
        editorworld::Clear();
        UseItemTypes();
        EXPECT_EQ(Read("big.jqc"), c.loads);
        EXPECT_EQ(keeltest::LogCountContaining("leaves no room for the cooperative doors"), c.loads ? 0u : 1u);
        if (c.loads)
        {
            const FileItemsPart part = ItemsPartOfFile(m_Folder.ReadFile("big.jqc"));
            ASSERT_EQ(part.connections.size(), 2u);
            EXPECT_EQ(part.connections[1].first, atoi(c.index));
            EXPECT_EQ(part.connections[1].second, c.index[0] == '-' ? 2 : 2147483647);
        }
        else
        {
            EXPECT_EQ(m_Folder.ReadFile("big.jqc"), text) << "a refused file is not rewritten";
        }
    }
}

TEST_F(ChamberFile, TheVersionTwelveStepDropsVoxelsOutsideTheGridWithAWarning)
{
    m_Folder.WriteFile("v12.jqc", ReadFixture("v12.jqc"));
    keeltest::ClearLog();
    ASSERT_TRUE(Read("v12.jqc"));
    EXPECT_EQ(keeltest::LogCountContaining("Voxel at (30, 0, 0) lies outside the chamber grid and is dropped"), 1u);
}

// ---- The upgrade steps on trees -----------------------------------------------------------

std::string TreeText(KeyValues* root)
{
    CUtlBuffer out(0, 0, CUtlBuffer::TEXT_BUFFER);
    root->RecursiveSaveToBuffer(out);
    return std::string(out.String(), size_t(out.TellPut()));
}

TEST_F(ChamberFile, TheCurrentVersionIsNotWrittenAnywhere)
{
    TreeOwner tree("\"quindle2_puzzle\" { \"Version\" \"14\" }");
    UpgradeChamberKeyValues(tree.root, CUtlText(Path("current.jqc").c_str()));
    EXPECT_EQ(m_Folder.ReadFile("current.jqc"), "(missing)");
    EXPECT_EQ(m_Folder.ReadFile("current.jqc_14"), "(missing)");
}

TEST_F(ChamberFile, AFailedBackupDoesNotStopTheUpgrade)
{
    TreeOwner tree("\"quindle2_puzzle\" { \"Version\" \"13\" }");
    UpgradeChamberKeyValues(tree.root, CUtlText("/no/such/folder/x.jqc"));
    EXPECT_EQ(tree.root->ReadInt("Version"), 14);
}

TEST_F(ChamberFile, VersionThirteenGetsTheCoopDoorsAndTheirLinks)
{
    struct Case
    {
        const char* items;
        std::string expectedTail;
    } cases[] = {
        // An empty block: the doors get 1 and 2 and link from -1.
        {"\"Items\" { }",
         "\t\"Items\"\n\t{\n"
         "\t\t\"Item\"\n\t\t{\n\t\t\t\"Index\"\t\t\"1\"\n\t\t\t\"Type\"\t\t\"ITEM_COOP_ENTRY_DOOR\"\n"
         "\t\t\t\"Deletable\"\t\t\"0\"\n\t\t\t\"VoxelPos\"\t\t\"0 0 0\"\n\t\t\t\"LocalPos\"\t\t\"0 0 0\"\n"
         "\t\t\t\"Angles\"\t\t\"0 0 0\"\n\t\t\t\"ITEM_PROPERTY_CONNECTION_COUNT\"\t\t\"0\"\n"
         "\t\t\t\"ITEM_PROPERTY_START_OPEN\"\t\t\"1\"\n\t\t\t\"Facing\"\t\t\"0 0 0\"\n"
         "\t\t\t\"DoorInstanceID\"\t\t\"0\"\n\t\t\t\"Enabled\"\t\t\"0\"\n\t\t}\n"
         "\t\t\"Item\"\n\t\t{\n\t\t\t\"Index\"\t\t\"2\"\n\t\t\t\"Type\"\t\t\"ITEM_COOP_EXIT_DOOR\"\n"
         "\t\t\t\"Deletable\"\t\t\"0\"\n\t\t\t\"VoxelPos\"\t\t\"0 0 0\"\n\t\t\t\"LocalPos\"\t\t\"0 0 0\"\n"
         "\t\t\t\"Angles\"\t\t\"0 0 0\"\n\t\t\t\"ITEM_PROPERTY_CONNECTION_COUNT\"\t\t\"0\"\n"
         "\t\t\t\"ITEM_PROPERTY_START_OPEN\"\t\t\"1\"\n\t\t\t\"Facing\"\t\t\"0 0 0\"\n"
         "\t\t\t\"DoorInstanceID\"\t\t\"0\"\n\t\t\t\"Enabled\"\t\t\"0\"\n\t\t}\n\t}\n"
         "\t\"Connections\"\n\t{\n"
         "\t\t\"Connection\"\n\t\t{\n\t\t\t\"Sender\"\t\t\"-1\"\n\t\t\t\"Receiver\"\t\t\"1\"\n"
         "\t\t\t\"Type\"\t\t\"CONNECTION_BARRIER_ANCHOR_TO_EXTENT\"\n\t\t}\n"
         "\t\t\"Connection\"\n\t\t{\n\t\t\t\"Sender\"\t\t\"-1\"\n\t\t\t\"Receiver\"\t\t\"2\"\n"
         "\t\t\t\"Type\"\t\t\"CONNECTION_BARRIER_ANCHOR_TO_EXTENT\"\n\t\t}\n\t}\n}\n"},
        // No block: no doors, and the links join -1 to -1.
        {"",
         "\t\"Connections\"\n\t{\n"
         "\t\t\"Connection\"\n\t\t{\n\t\t\t\"Sender\"\t\t\"-1\"\n\t\t\t\"Receiver\"\t\t\"-1\"\n"
         "\t\t\t\"Type\"\t\t\"CONNECTION_BARRIER_ANCHOR_TO_EXTENT\"\n\t\t}\n"
         "\t\t\"Connection\"\n\t\t{\n\t\t\t\"Sender\"\t\t\"-1\"\n\t\t\t\"Receiver\"\t\t\"-1\"\n"
         "\t\t\t\"Type\"\t\t\"CONNECTION_BARRIER_ANCHOR_TO_EXTENT\"\n\t\t}\n\t}\n}\n"},
    };
    for (const Case& c : cases)
    {
        TreeOwner tree(std::string("\"quindle2_puzzle\" { \"Version\" \"13\" ") + c.items + " }");
        UpgradeChamberV13ToV14(tree.root);
        const std::string text = TreeText(tree.root);
        EXPECT_EQ(tree.root->ReadInt("Version"), 14);
        ASSERT_GE(text.size(), c.expectedTail.size());
        EXPECT_EQ(text.substr(text.size() - c.expectedTail.size()), c.expectedTail) << text;
    }
}

TEST_F(ChamberFile, TheVersionTwelveStepKeepsOtherChildrenAndCutsTheSizeToTheGrid)
{
    TreeOwner tree("\"quindle2_puzzle\" { \"Version\" \"12\" \"ChamberSize\" \"30 0 0\" \"Voxels\" { "
                   "\"Voxel\" { \"Position\" \"25 0 0\" \"Solid\" \"7\" } \"Note\" \"kept\" } }");
    UpgradeChamberV12ToV13(tree.root);
    KeyValues* voxels = tree.root->LookupPath("Voxels");
    std::vector<std::string> names;
    for (KeyValues* child = voxels->FirstChild(); child; child = child->NextSibling())
        names.push_back(child->KeyName());
    EXPECT_EQ(names, std::vector<std::string>({"Note", "Solid", "Quindle0", "Quindle1", "Quindle2"}));
    EXPECT_EQ(std::string(voxels->ReadString("Solid/Z0/Y0")), "f" + std::string(25, '0') + "1");
    EXPECT_EQ(keeltest::LogCountContaining("Chamber size x of 30 is larger than the grid"), 1u);
}

}  // namespace
