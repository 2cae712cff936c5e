// Pieces of the map source text: tab-indented block names, braces and
// key-value lines, and the number forms every writer uses.
#pragma once

#include "foundation/utltext.h"

// Map units along the edge of one voxel.
constexpr int kVoxelUnits = 128;

// tabs tab characters, the text and a line feed.
void AppendKMXLine(CUtlText& out, int tabs, const char* text);
// tabs tab characters, then "key" "value" and a line feed.
void AppendKMXKeyValue(CUtlText& out, int tabs, const char* key, const char* value);
// The "editor" sub-block that closes a brush, drawn in the editor colour
// given ("r g b").
void AppendKMXSolidEditorBlock(CUtlText& out, const char* colour);
// "%g", except that zero of either sign prints as 0.
void AppendKMXFloat(CUtlText& out, float value);
