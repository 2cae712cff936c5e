// The tags a chamber is listed under when it is published: who plays it,
// then every kind of puzzle item it holds, each once.
#pragma once

#include "foundation/utldynarray.h"

// Appends "Cooperative" or "Singleplayer", then the display name of each
// kind of live item in the order the items first name it. Every appended
// pointer is static text.
void BuildPuzzleTags(CUtlDynArray<const char*>& tags);

// Appends tag unless the list already holds the same text.
void AddPuzzleTag(CUtlDynArray<const char*>& tags, const char* tag);
