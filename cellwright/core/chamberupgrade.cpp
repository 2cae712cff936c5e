// The version upgrades of chamber files. They work on the file's tree alone
// and know nothing of the chamber or the items in memory.
#include "cellwright/core/chamberupgrade.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelchamber.h"
#include "foundation/keyvalues.h"
#include "host/hostinterfaces.h"
#include "keel/dbg.h"

namespace {

// It is also the base of the step table: the step for version v sits at entry v - 9, so version 12
// uses entry 3. Change it only together with s_UpgradeSteps.
constexpr int kOldestUpgradableVersion = 9;
// The version 14 step numbers its two doors after the highest item index.
constexpr int kCoopDoorCount = 2;

// Calls fn(block) for every child of the root's "Items" block named exactly
// "Item"; blocks named otherwise are not items of the file.
template <class Fn>
void ForEachItemBlock(KeyValues* root, const Fn& fn)
{
    KeyValues* items = root->LookupPath("Items");
    // The next sibling is read after fn returns, so fn may change a block's values but must not
    // take the block out of the tree. Without an "Items" block the loop does not run.
    for (KeyValues* child = items ? items->FirstChild() : nullptr; child; child = child->NextSibling())
    {
        if (strcmp(child->KeyName(), "Item") == 0)
            fn(child);
    }
}

// Types are compared whole and case-sensitively. An item without a "Type" reads as the empty
// string, which matches none of the names passed here.
void RetypeItems(KeyValues* root, const char* const* oldTypes, int oldTypeCount, const char* newType)
{
    ForEachItemBlock(root, [&](KeyValues* item) {
        const char* type = item->ReadString("Type", "");
        for (int i = 0; i < oldTypeCount; ++i)
        {
            if (strcmp(type, oldTypes[i]) == 0)
            {
                item->WriteString("Type", newType);
                // Ends the lambda for this block only; the walk goes on with the next item. The
                // type text is not read again after the write above.
                return;
            }
        }
    });
}

// Takes the count from the array itself, so a table of old names can grow without a number to keep
// in step.
template <int N>
void RetypeItems(KeyValues* root, const char* const (&oldTypes)[N], const char* newType)
{
    RetypeItems(root, oldTypes, N, newType);
}

// The node is renamed where it stands rather than written anew; a tree without the key is left
// alone.
void RenameRootKey(KeyValues* root, const char* oldName, const char* newName)
{
    if (KeyValues* key = root->LookupPath(oldName))
        key->Rename(newName);
}

// A missing key gives a default-constructed vector and no error, so a caller cannot tell it from a
// value that was read.
IntVector3D ReadVector(KeyValues* block, const char* key)
{
    KeyValues* value = block->LookupPath(key);
    return value ? ParseIntVector3D(value->ReadString()) : IntVector3D();
}

// The four flags of every cell of a version 12 voxel list, positions 0..25.
class CScratchVoxelGrid
{
public:
    static constexpr int kCells = kVoxelGridCells;

    // Must be asked before Flag, which indexes the array unchecked. A component of 25 passes; -1
    // and 26 do not.
    static bool Holds(const IntVector3D& p)
    {
        return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < kCells && p.y < kCells && p.z < kCells;
    }
    bool& Flag(const IntVector3D& p, int flag) { return m_Flags[p.x][p.y][p.z][flag]; }
    bool Flag(const IntVector3D& p, int flag) const { return m_Flags[p.x][p.y][p.z][flag]; }

private:
    // Starts all false, so a cell the voxel list does not mention ends up with every flag off.
    // With 26 cells a side this is 17,576 cells, each with its set of flags.
    bool m_Flags[kCells][kCells][kCells][kVoxelFlagBlockCount] = {};
};

// Limits from above only; a component up to kMaxChamberSize comes back unchanged. The axis index,
// 0 to 2, merely picks the letter for the warning.
int ClampToGrid(int component, int axisIndex)
{
    if (component <= kMaxChamberSize)
        return component;
    static const char axes[] = "xyz";
    Warning("Chamber size %c of %d is larger than the grid; only %d voxels are kept\n", axes[axisIndex], component,
            kMaxChamberSize);
    return kMaxChamberSize;
}

// The caller picks an index that no other item has. The block is linked into the tree first and
// filled afterwards; from then on it belongs to the tree and is not deleted here.
void AppendCoopDoor(KeyValues* items, int index, const char* type)
{
    KeyValues* door = new KeyValues("Item");
    items->AppendChild(door);
    door->WriteInt("Index", index);
    door->WriteString("Type", type);
    door->WriteInt("Deletable", 0);
    CUtlText origin;
    // One text, "0 0 0", serves both positions, the angles and the facing.
    origin.AssignFormatted("%d %d %d", 0, 0, 0);
    door->WriteString("VoxelPos", origin);
    door->WriteString("LocalPos", origin);
    door->WriteString("Angles", origin);
    door->WriteInt("ITEM_PROPERTY_CONNECTION_COUNT", 0);
    door->WriteInt("ITEM_PROPERTY_START_OPEN", 1);
    door->WriteString("Facing", origin);
    door->WriteInt("DoorInstanceID", 0);
    door->WriteInt("Enabled", 0);
}

// Sender and receiver are "Index" values of items, not positions in the "Items" block.
void AppendConnection(KeyValues* connections, int sender, int receiver)
{
    KeyValues* connection = new KeyValues("Connection");
    connections->AppendChild(connection);
    connection->WriteInt("Sender", sender);
    connection->WriteInt("Receiver", receiver);
    connection->WriteString("Type", "CONNECTION_BARRIER_ANCHOR_TO_EXTENT");
}

typedef void (*UpgradeStep_t)(KeyValues* root);

// Entry i upgrades version 9 + i, and RunUpgradeSteps indexes without a bounds check. The entries
// must therefore stay in version order, with one for every version below kChamberFileVersion.
const UpgradeStep_t s_UpgradeSteps[] = {UpgradeChamberV9ToV10, UpgradeChamberV10ToV11, UpgradeChamberV11ToV12,
                                         UpgradeChamberV12ToV13, UpgradeChamberV13ToV14};

}  // namespace

namespace {

// Runs the steps on the tree; with a path, each backup and the upgraded tree
// are written as UpgradeChamberKeyValues says. Whether the file was replaced
// (or needed nothing).
bool RunUpgradeSteps(KeyValues* root, const CUtlText* path)
{
    // A tree without a "Version" key reads as 0 and so falls under the versions that are left
    // alone.
    int version = root->ReadInt("Version", 0);
    // The current version needs nothing; a version without a step is left
    // as it is, in memory and on disk, and the reader refuses it.
    if (version < kOldestUpgradableVersion || version >= kChamberFileVersion)
        return true;
    // The file is only replaced while every backup before it was stored, so
    // a full disk never costs the one copy of the chamber.
    bool stored = path != nullptr;
    // A version 12 file, for example, is saved as "<path>_12", goes through entry 3, is saved as
    // "<path>_13", goes through entry 4 and only then replaces the file.
    while (version >= kOldestUpgradableVersion && version < kChamberFileVersion)
    {
        // Once a backup fails, stored stays false: the later backups are skipped too, but the
        // steps still run so that the tree in memory gets upgraded.
        if (stored)
        {
            CUtlText backupPath;
            backupPath.AssignFormatted("%s_%d", path->Text(), version);
            // Saved before the step runs, so the backup holds the tree as it was at the version in
            // its name.
            stored = root->SaveToFile(g_pHostFiles, backupPath, nullptr);
        }
        s_UpgradeSteps[version - kOldestUpgradableVersion](root);
        // The "Version" key is a step's only report of success. A new step must write it, and only
        // once its work is done.
        const int reached = root->ReadInt("Version", 0);
        // A step that refused the tree leaves its version; the reader then
        // refuses the file, which stays as it is.
        if (reached == version)
            return true;
        version = reached;
    }
    if (stored)
        stored = root->SaveToFile(g_pHostFiles, *path, nullptr);
    if (!stored && path)
    {
        Warning("Chamber file \"%s\" was upgraded to version %d but could not be written; the file is left as it "
                "was until the chamber is saved\n",
                path->Text(), version);
    }
    // Without a path stored was false from the start, so a completed upgrade in memory returns
    // false, with no warning.
    return stored;
}

}  // namespace

bool UpgradeChamberKeyValues(KeyValues* root, const CUtlText& path) { return RunUpgradeSteps(root, &path); }

bool UpgradeChamberTreeOnly(KeyValues* root) { return RunUpgradeSteps(root, nullptr); }

// Only the "Type" text of the matching items changes; their other keys stay as they are.
void UpgradeChamberV9ToV10(KeyValues* root)
{
    static const char* const buttons[] = {"ITEM_BUTTON_WEIGHTED", "ITEM_BUTTON_CUBE", "ITEM_BUTTON_SPHERE"};
    static const char* const cubes[] = {"ITEM_CUBE_WEIGHTED", "ITEM_CUBE_COMPANION", "ITEM_CUBE_SPHERE",
                                        "ITEM_CUBE_REFLECTOR"};
    static const char* const paints[] = {"ITEM_PAINT_BOUNCE", "ITEM_PAINT_SPEED", "ITEM_PAINT_QUINDLE",
                                         "ITEM_PAINT_WATER"};
    RetypeItems(root, buttons, "ITEM_BUTTON_FLOOR");
    RetypeItems(root, cubes, "ITEM_CUBE");
    RetypeItems(root, paints, "ITEM_PAINT_SPLAT");
    root->WriteInt("Version", 10);
}

void UpgradeChamberV10ToV11(KeyValues* root)
{
    RenameRootKey(root, "TimeStamp", "Timestamp_Created");
    RenameRootKey(root, "UGCHandle", "FileID");
    root->WriteInt("Version", 11);
}

void UpgradeChamberV11ToV12(KeyValues* root)
{
    static const char* const glass[] = {"ITEM_GLASS"};
    RetypeItems(root, glass, "ITEM_BARRIER");
    root->WriteInt("Version", 12);
}

// Replaces the list of "Voxel" blocks by one block per flag. The list may come in any order, so it
// is gathered in a grid first and the new blocks are written from that. A tree without "Voxels"
// just gets the new version number.
void UpgradeChamberV12ToV13(KeyValues* root)
{
    IntVector3D size = ReadVector(root, "ChamberSize");
    KeyValues* voxels = root->LookupPath("Voxels");
    if (!voxels)
    {
        root->WriteInt("Version", 13);
        return;
    }

    // Large: off the stack.
    CScratchVoxelGrid* grid = new CScratchVoxelGrid();
    for (KeyValues* child = voxels->FirstChild(); child;)
    {
        // Taken before the child is destroyed below, after which its sibling link is gone.
        KeyValues* next = child->NextSibling();
        if (strcmp(child->KeyName(), "Voxel") == 0)
        {
            const IntVector3D position = ReadVector(child, "Position");
            if (CScratchVoxelGrid::Holds(position))
            {
                // A flag the block lacks counts as off and any nonzero value as on. If two blocks
                // name the same position, the later one sets all its flags again and wins.
                for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
                    grid->Flag(position, flag) = child->ReadInt(g_VoxelFlagBlockNames[flag], 0) != 0;
            }
            else
            {
                Warning("Voxel at (%d, %d, %d) lies outside the chamber grid and is dropped\n", position.x,
                        position.y, position.z);
            }
            // Detached before it is destroyed, so the parent keeps no link to it. Blocks outside
            // the grid go as well; children with other names stay.
            voxels->DetachChild(child);
            KeyValues::Destroy(child);
        }
        child = next;
    }

    size = IntVector3D(ClampToGrid(size.x, 0), ClampToGrid(size.y, 1), ClampToGrid(size.z, 2));
    const CScratchVoxelGrid& flags = *grid;
    // The callback reads the grid, so the blocks have to be written before the grid is deleted.
    // Going through the const reference selects the overload of Flag that returns a value.
    AppendVoxelFlagBlocks(voxels, size,
                          [&flags](const IntVector3D& voxel, int flag) { return flags.Flag(voxel, flag); });
    delete grid;
    root->WriteInt("Version", 13);
}

// Adds a cooperative entry and exit door and connects the existing doors to them. The existing
// doors are found in the same walk that finds the highest item index.
void UpgradeChamberV13ToV14(KeyValues* root)
{
    int entryDoor = -1;
    int exitDoor = -1;
    int coopEntryDoor = -1;
    int coopExitDoor = -1;
    if (KeyValues* items = root->LookupPath("Items"))
    {
        // Starting at 0 means that an empty "Items" block gets doors 1 and 2; with a highest index
        // of 7 they become 8 and 9.
        int highestIndex = 0;
        ForEachItemBlock(root, [&](KeyValues* item) {
            const char* type = item->ReadString("Type", "");
            if (strcmp(type, "ITEM_ENTRY_DOOR") == 0)
                entryDoor = item->ReadInt("Index", -1);
            else if (strcmp(type, "ITEM_EXIT_DOOR") == 0)
                exitDoor = item->ReadInt("Index", -1);
            const int index = item->ReadInt("Index", 0);
            if (index >= highestIndex)
                highestIndex = index;
        });
        // Added in 64 bits so that the test itself cannot overflow; 2147483645 is the highest
        // index that still passes. The return comes before any change to the tree, so the version
        // stays and RunUpgradeSteps stops.
        if (int64_t(highestIndex) + kCoopDoorCount > int64_t(INT32_MAX))
        {
            Warning("Item index %d leaves no room for the cooperative doors; the chamber cannot be upgraded\n",
                    highestIndex);
            return;
        }
        coopEntryDoor = highestIndex + 1;
        coopExitDoor = highestIndex + 2;
        // Appended after the walk has ended, so the new doors are not visited as items of the
        // file.
        AppendCoopDoor(items, coopEntryDoor, "ITEM_COOP_ENTRY_DOOR");
        AppendCoopDoor(items, coopExitDoor, "ITEM_COOP_EXIT_DOOR");
    }
    KeyValues* connections = root->LookupPath("Connections");
    if (!connections)
    {
        connections = new KeyValues("Connections");
        root->AppendChild(connections);
    }
    // The existing door is the sender and its cooperative counterpart the receiver.
    AppendConnection(connections, entryDoor, coopEntryDoor);
    AppendConnection(connections, exitDoor, coopExitDoor);
    root->WriteInt("Version", 14);
}
