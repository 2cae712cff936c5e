// The chamber file: one tree-text file under the root "quindle2_puzzle"
// holding the header keys, the chamber size, the voxel flag blocks and the
// items part. Shared by the file's writer and reader and by the upgrade of
// older versions, which rebuilds the voxel block the way the writer does.
#pragma once

#include <stdio.h>

#include "cellwright/core/editorvector.h"
#include "foundation/keyvalues.h"

constexpr const char* kChamberFileRootKey = "quindle2_puzzle";
constexpr int kChamberFileVersion = 14;
// The product's application identifier: written into every chamber file and
// required equal when one is opened.
constexpr int kChamberFileAppID = 4107;
// The chamber's compile time when a file does not give one, in seconds.
constexpr float kDefaultChamberCompileTime = 15.0f;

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

// Appends the four flag blocks to the "Voxels" block: per z from 0 to size.z
// a block "Z<z>", in it per y from size.y down to 0 a row "Y<y>" of the
// prefix and one "1" or "0" per x from 0 to size.x. flagOf(voxel, flag)
// gives flag 0..3 of a cell. Components are at most 25.
template <class FlagOf>
void AppendVoxelFlagBlocks(KeyValues* voxels, const IntVector3D& size, const FlagOf& flagOf)
{
    KeyValues* flagBlocks[kVoxelFlagBlockCount];
    for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
    {
        flagBlocks[flag] = new KeyValues(g_VoxelFlagBlockNames[flag]);
        voxels->AppendChild(flagBlocks[flag]);
    }
    // Every block and row is new and named once, so each is linked after
    // the last one made rather than looked up by name in its block.
    KeyValues* lastZBlocks[kVoxelFlagBlockCount] = {};
    char name[16];
    char rows[kVoxelFlagBlockCount][kVoxelRowTextSize];
    for (int z = 0; z <= size.z; ++z)
    {
        KeyValues* zBlocks[kVoxelFlagBlockCount];
        KeyValues* lastRows[kVoxelFlagBlockCount] = {};
        snprintf(name, sizeof(name), "Z%d", z);
        for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
        {
            zBlocks[flag] = new KeyValues(name);
            AppendVoxelBlockKey(flagBlocks[flag], lastZBlocks[flag], zBlocks[flag]);
        }
        for (int y = size.y; y >= 0; --y)
        {
            for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
            {
                char* row = rows[flag];
                row[0] = g_VoxelRowPrefix[0];
                for (int x = 0; x <= size.x; ++x)
                    row[1 + x] = flagOf(IntVector3D(x, y, z), flag) ? '1' : '0';
                row[size.x >= 0 ? size.x + 2 : 1] = '\0';
            }
            snprintf(name, sizeof(name), "Y%d", y);
            for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
            {
                KeyValues* rowKey = new KeyValues(name);
                rowKey->SetStringValue(rows[flag]);
                AppendVoxelBlockKey(zBlocks[flag], lastRows[flag], rowKey);
            }
        }
    }
}
