// The chamber file: one tree-text file under the root "quindle2_puzzle"
// holding the header keys, the chamber size, the voxel flag blocks and the
// items part. Shared by the file's writer and reader and by the upgrade of
// older versions, which rebuilds the voxel block the way the writer does.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelchamber.h"
#include "foundation/keyvalues.h"

class KeyValuesTextWriter;

constexpr const char* kChamberFileRootKey = "quindle2_puzzle";
constexpr int kChamberFileVersion = 14;
// The product's application identifier: written into every chamber file and
// required equal when one is opened.
constexpr int kChamberFileAppID = 4107;
// Quoted texts of a chamber file use escapes, written and read.
constexpr bool kChamberFileEscapes = true;
// The chamber's compile time when a file does not give one, in seconds.
constexpr float kDefaultChamberCompileTime = 15.0f;
// The longest compile time a file may give, in seconds: its milliseconds
// still fit an int.
constexpr float kMaxChamberCompileTime = 2147483.0f;

// Opens every row text, so that no row reads as a number.
extern const char g_VoxelRowPrefix[];

// The four flag blocks of "Voxels", in file order: the cell's solid flag,
// then the quindle flags of its low-x, low-y and low-z walls.
constexpr int kVoxelFlagBlockCount = 4;
extern const char* const g_VoxelFlagBlockNames[kVoxelFlagBlockCount];

// The largest row: the prefix, one digit per x from 0 to 25, the terminator.
constexpr int kVoxelRowTextSize = 1 + 26 + 1;

// Links key as the last child of block, after last (null while the block is
// empty), and makes it the new last.
void AppendVoxelBlockKey(KeyValues* block, KeyValues*& last, KeyValues* key);

// The flags of the cells from 0 to a size of at most 25 per axis, bit x of
// bits[z][y][flag] for the cell (x, y, z), gathered from flagOf(voxel, flag)
// in one sweep with z innermost: the order of a grid indexed [x][y][z],
// where a sweep along x for each row would jump across the whole grid.
struct VoxelFlagBits
{
    uint32_t bits[kMaxChamberSize + 1][kMaxChamberSize + 1][kVoxelFlagBlockCount];

    template <class FlagOf>
    void Gather(const IntVector3D& size, const FlagOf& flagOf)
    {
        memset(bits, 0, sizeof(bits));
        for (int x = 0; x <= size.x; ++x)
            for (int y = 0; y <= size.y; ++y)
                for (int z = 0; z <= size.z; ++z)
                {
                    uint32_t* cell = bits[z][y];
                    for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
                        cell[flag] |= uint32_t(flagOf(IntVector3D(x, y, z), flag) ? 1 : 0) << x;
                }
    }
    // The same from the cells of a chamber's grid, indexed [x][y][z].
    void GatherCells(const IntVector3D& size,
                     const VoxelCell_t (&grid)[kVoxelGridCells][kVoxelGridCells][kVoxelGridCells]);
};

// A key of text written last in a chamber file's root, after the items part.
struct ChamberTrailingKey
{
    const char* name;
    const char* value;
};

// Keys an autosave carries last: the chamber file its work is saved to, as
// the editor names it, and the digest of that file as the editor last read
// or wrote it (none when it never did). Readers of the chamber pass them by.
constexpr const char* kAutosaveOfKey = "AutosaveOf";
constexpr const char* kAutosaveOfDigestKey = "AutosaveOfDigest";
// The digest is MurmurHash64B of the file's bytes with this seed, written
// as sixteen upper-case hexadecimal digits.
constexpr unsigned kAutosaveOfDigestSeed = 0x6a71u;

// The text value of a key of the root, as the writer puts it, with its
// escapes undone; false when the text has no such key.
bool ChamberTextRootValue(const char* text, size_t length, const char* name, CUtlText& value);

// Whether two chamber file texts hold the same chamber and puzzle record.
// When the chamber was created, last written and compiled, whether its
// compiled preview was current, and the file an autosave came from, are no
// part of the player's work and are not compared; both texts are taken as
// the chamber writer puts its lines.
bool ChamberTextsHoldSameWork(const char* a, size_t aLength, const char* b, size_t bLength);
// The creation time a chamber file's text gives; 0 when it gives none.
int64_t ChamberTextCreationTime(const char* text, size_t length);

// An open keeps the memory it read its file into for the next open; a new
// or reset chamber, and the chamber's destructor, give it back. The one
// place that frees it; safe to call again, also from a destructor at unload.
void ReleaseKeptChamberFileText();

// Appends the four flag blocks to the "Voxels" block: per z from 0 to size.z
// a block "Z<z>", in it per y from size.y down to 0 a row "Y<y>" of the
// prefix and one "1" or "0" per x from 0 to size.x. Components are at most 25.
void AppendVoxelFlagBlocks(KeyValues* voxels, const IntVector3D& size, const VoxelFlagBits& flags);

// The same block as text, as the tree above is written under a chamber
// root at depth 0, without building the tree.
void WriteVoxelBlock(KeyValuesTextWriter& out, const IntVector3D& size, const VoxelFlagBits& flags);

// The same, flagOf(voxel, flag) giving flag 0..3 of a cell.
template <class FlagOf>
void AppendVoxelFlagBlocks(KeyValues* voxels, const IntVector3D& size, const FlagOf& flagOf)
{
    VoxelFlagBits flags;
    flags.Gather(size, flagOf);
    AppendVoxelFlagBlocks(voxels, size, flags);
}
