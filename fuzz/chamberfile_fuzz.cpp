// Chamber files through the host file system, upgrades of older versions
// included. A file that is refused leaves the open chamber, its record, its
// items and its unsaved-work flags exactly as they were; a file that loads
// leaves only whole items on the item grid, with safe property values and
// connections between live items. A file whose voxel rows are read straight
// from its text leaves the grid the tree-text reading of it leaves. A file
// cut short is left as it was, with nothing written beside it. Any text
// holds the same work as itself, compared either way round with another.
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelblocktext.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "fuzz/hostfolder.h"
#include "tests/support/editorworld.h"

namespace {

void AppendBytes(std::string& out, const void* data, size_t size)
{
    out.append(static_cast<const char*>(data), size);
}

// Everything of the open chamber that a file can change, as bytes.
std::string ChamberSnapshot()
{
    std::string out;
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
            {
                const VoxelCell_t& cell = g_VoxelTestChamber.CellAt(IntVector3D(x, y, z));
                out += char(cell.solid);
                AppendBytes(out, cell.quindleable, sizeof(cell.quindleable));
            }
    const IntVector3D size = g_VoxelTestChamber.ChamberSize();
    AppendBytes(out, &size, sizeof(size));
    const float compileTime = g_VoxelTestChamber.GetCompileTime();
    AppendBytes(out, &compileTime, sizeof(compileTime));
    out += char(g_VoxelTestChamber.IsModified());
    out += char(g_VoxelTestChamber.IsPreviewDirty());
    out += char(g_VoxelTestChamber.IsPublishPending());
    const PuzzleInfo& info = GetEditorHostServices()->GetPuzzleInfo();
    out += std::string(info.title.Text()) + '\0' + info.description.Text() + '\0';
    AppendBytes(out, &info.createdTime, sizeof(info.createdTime));
    AppendBytes(out, &info.modifiedTime, sizeof(info.modifiedTime));
    AppendBytes(out, &info.fileID, sizeof(info.fileID));
    out += char(info.coop);
    return out;
}

// Unsaved work of its own, so that anything a refused file touches shows.
void MakeUnsavedWork()
{
    g_VoxelTestChamber.SetChamberSize(IntVector3D(5, 4, 3));
    g_VoxelTestChamber.CellAt(IntVector3D(1, 2, 3)).solid = true;
    g_VoxelTestChamber.CellAt(IntVector3D(3, 2, 1)).quindleable[1] = true;
    g_VoxelTestChamber.SetCompileTime(9.0f);
    g_VoxelTestChamber.SetModified(true);
    g_VoxelTestChamber.SetPublishPending(true);
    PuzzleInfo& info = GetEditorHostServices()->GetPuzzleInfo();
    info.title = "Unsaved";
    info.description = "Work in progress";
    info.fileID = 77;
    info.createdTime = 1000;
    info.modifiedTime = 2000;
    info.coop = 1;
}

// The item types of the seed files, each with properties, so that reading
// makes items. The items they leave behind are the unsaved work's.
void AddKnownItems()
{
    for (const char* type : {"ITEM_BUTTON", "ITEM_DOOR", "ITEM_CUBE", "ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR",
                             "ITEM_COOP_ENTRY_DOOR", "ITEM_COOP_EXIT_DOOR"})
    {
        editorworld::ItemSpec item;
        item.type = type;
        item.properties = {{ITEM_PROPERTY_TIMER_DELAY, "3"}, {ITEM_PROPERTY_START_ENABLED, "1"}};
        editorworld::AddItem(item);
    }
}

std::vector<const CEditorItemBase*> LiveItems()
{
    std::vector<const CEditorItemBase*> items;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        items.push_back(g_EditorItemFactory.GetItem(i));
    return items;
}

bool IsSafeValue(const char* value)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(value); *c; ++c)
        if (*c == '"' || *c < 0x20 || *c == 0x7F)
            return false;
    return true;
}

void CheckLoadedItems()
{
    const IntVector3D low = IntVector3D(0, 0, 0) - g_SmallGridOffset;
    const IntVector3D high = IntVector3D(kSmallGridCells, kSmallGridCells, kSmallGridCells) - g_SmallGridOffset;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
    {
        CEditorItemBase* item = g_EditorItemFactory.GetItem(i);
        FUZZ_CHECK(item->GetVoxelPosition() >= low && item->GetVoxelPosition() < high);
        for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
            FUZZ_CHECK(IsSafeValue(item->GetPropertyValue(property).Text()));
    }
    for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
    {
        const CEditorItemConnection* connection = g_EditorItemFactory.GetConnection(i);
        FUZZ_CHECK(g_EditorItemFactory.IndexOfItem(connection->GetSender()) >= 0);
        FUZZ_CHECK(g_EditorItemFactory.IndexOfItem(connection->GetReceiver()) >= 0);
    }
}

// The cells' flags and the chamber size alone: what the voxel rows give.
std::string GridSnapshot()
{
    std::string out;
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
            {
                const VoxelCell_t& cell = g_VoxelTestChamber.CellAt(IntVector3D(x, y, z));
                out += char(cell.solid);
                AppendBytes(out, cell.quindleable, sizeof(cell.quindleable));
            }
    const IntVector3D size = g_VoxelTestChamber.ChamberSize();
    AppendBytes(out, &size, sizeof(size));
    return out;
}

// The input with a comment just inside its voxel block, which sends the
// block through the tree-text reader; empty when the rows of the input are
// not read from its text. The text left by cutting the block first differs
// from the input at the block's contents, right after its "{".
std::string WithVoxelBlockForTheTree(const uint8_t* data, size_t size)
{
    std::string cut(reinterpret_cast<const char*>(data), size);
    size_t length = cut.size();
    VoxelFlagBits rows;
    char* left = cut.empty() ? nullptr : &cut[0];
    if (!left || !TakeWrittenVoxelBlock(left, length, rows))
        return std::string();
    size_t contents = 0;
    while (contents < length && left[contents] == char(data[contents]))
        ++contents;
    return std::string(reinterpret_cast<const char*>(data), contents) + "\n// through the tree\n" +
           std::string(reinterpret_cast<const char*>(data) + contents, size - contents);
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// Nothing of a file cut short is written back over it: neither the part
// read, nor an upgrade of it, nor the upgrade's backups beside it.
void CheckCutFileUntouched(const std::string& path, const uint8_t* data, size_t size)
{
    if (!g_VoxelTestChamber.WasLastFileCutShort())
        return;
    FUZZ_CHECK(FileBytes(path) == std::string(reinterpret_cast<const char*>(data), size));
    for (int version = 0; version < kChamberFileVersion; ++version)
        FUZZ_CHECK(!FileExists(path + "_" + std::to_string(version)));
}

// Reads the file over fresh unsaved work: whether it loaded, and the grid.
std::pair<bool, std::string> ReadOverUnsavedWork(const std::string& path)
{
    editorworld::Clear();
    AddKnownItems();
    MakeUnsavedWork();
    const bool loaded = g_VoxelTestChamber.ReadFile(CUtlText(path.c_str()));
    return {loaded, GridSnapshot()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::HostFolder& folder = fuzz::HostFolder::Get();
    folder.Clear();
    folder.WriteFile("fuzz.jqc", data, size);
    editorworld::Clear();
    AddKnownItems();
    MakeUnsavedWork();
    const std::string before = ChamberSnapshot();
    const std::vector<const CEditorItemBase*> itemsBefore = LiveItems();
    const bool loaded = g_VoxelTestChamber.ReadFile(CUtlText(folder.Path("fuzz.jqc").c_str()));
    CheckCutFileUntouched(folder.Path("fuzz.jqc"), data, size);
    if (!loaded)
    {
        FUZZ_CHECK(ChamberSnapshot() == before);
        FUZZ_CHECK(LiveItems() == itemsBefore);
    }
    else
    {
        const IntVector3D loaded = g_VoxelTestChamber.ChamberSize();
        FUZZ_CHECK(loaded.x >= 1 && loaded.y >= 1 && loaded.z >= 1);
        FUZZ_CHECK(loaded.x <= kMaxChamberSize && loaded.y <= kMaxChamberSize && loaded.z <= kMaxChamberSize);
        CheckLoadedItems();
    }
    const std::string forTheTree = WithVoxelBlockForTheTree(data, size);
    if (!forTheTree.empty())
    {
        folder.WriteFile("fuzz.jqc", data, size);
        const std::pair<bool, std::string> fromText = ReadOverUnsavedWork(folder.Path("fuzz.jqc"));
        folder.WriteFile("tree.jqc", reinterpret_cast<const uint8_t*>(forTheTree.data()), forTheTree.size());
        FUZZ_CHECK(ReadOverUnsavedWork(folder.Path("tree.jqc")) == fromText);
    }
    // The start-up check of an autosave compares its text with the chamber's
    // and with a saved file's, and reads its creation time.
    const char* text = reinterpret_cast<const char*>(data);
    CUtlBuffer written;
    FUZZ_CHECK(g_VoxelTestChamber.WriteText(written));
    const size_t writtenSize = size_t(written.TellMaxPut());
    FUZZ_CHECK(ChamberTextsHoldSameWork(text, size, text, size));
    FUZZ_CHECK(ChamberTextsHoldSameWork(text, size, written.String(), writtenSize) ==
               ChamberTextsHoldSameWork(written.String(), writtenSize, text, size));
    ChamberTextCreationTime(text, size);
    return 0;
}
