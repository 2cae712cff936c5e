// The "Voxels" block of a chamber file read straight from the file's text,
// where it stands in the form the writer gives it: the tree-text reader would
// otherwise make a key of each of the thousands of rows, only for the rows to
// be turned into bits and the keys thrown away again.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cellwright/core/chamberfile.h"

// The rows of the four flag blocks as the file gives them: per flag block its
// Z blocks in file order, per Z block its rows "Y<count - 1>" down to "Y0".
struct WrittenVoxelBlock
{
    // Bit x of bits[z][y][flag] for a "1" as cell x of the row.
    uint32_t bits[kMaxChamberSize + 1][kMaxChamberSize + 1][kVoxelFlagBlockCount];
    int zBlockCount[kVoxelFlagBlockCount];
    int rowCount[kVoxelFlagBlockCount][kMaxChamberSize + 1];

    // The bits of the row of cells 0 to lastX that a lookup of the row
    // "Y<y>" in the z-th block of the flag's block would give: clear for a
    // row or block the file does not have.
    uint32_t RowBits(int z, int y, int flag, int lastX) const
    {
        if (z >= zBlockCount[flag] || y >= rowCount[flag][z])
            return 0;
        return bits[z][y][flag] & ((uint32_t(2) << lastX) - 1);
    }
};

// Reads the root's "Voxels" block from the text of a chamber file when the
// file is the current version and everything up to the end of that block is
// quoted names and values without escapes, braces and blanks, laid out as the
// writer lays it out. The block's contents are then cut from the text, which
// gets its new length, so that the tree-text reader makes an empty "Voxels"
// block of it and the rest of the tree as it would have. False, with the text
// untouched, for any other file.
bool TakeWrittenVoxelBlock(char* text, size_t& length, WrittenVoxelBlock& block);
