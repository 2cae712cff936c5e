// The "Voxels" block of a chamber file read straight from the file's text,
// where it stands in the form the writer gives it: the tree-text reader would
// otherwise make a key of each of the thousands of rows, only for the rows to
// be turned into bits and the keys thrown away again.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cellwright/core/chamberfile.h"

// Reads the root's "Voxels" block from the text of a chamber file when the
// file is the current version and everything up to the end of that block is
// quoted names and values without escapes, braces and blanks, laid out as the
// writer lays it out. bits[z][y][flag] then holds the row "Y<y>" of the z-th
// block of the flag's block, clear for a row or block the file does not
// have, and bits past a row's own cells clear too; a row longer than a
// chamber sets bits past its size. The block's contents are then cut from
// the text, which gets its new start and length (what came before the
// contents moves up to the block's end), so that the tree-text reader makes
// an empty "Voxels" block of it and the rest of the tree as it would have.
// False, with the text untouched, for any other file.
bool TakeWrittenVoxelBlock(char*& text, size_t& length, VoxelFlagBits& rows);
