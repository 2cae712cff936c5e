// What the map export's temporary items and connections leave behind, kept
// for the next export's: the budget bar's counting pass creates and destroys
// dozens of them on every tick. A plain item is kept whole, with the memory
// of its property values and lists; an ant line only as its block. Reading
// a chamber file keeps the plain items and ant lines it replaces for the
// ones it reads.
#pragma once

class CEditorItemBase;
class CEditorItemConnection;
class CEditorItemConnectionAntLine;
struct EditorItemDef_t;

// A plain item as newly constructed, in a kept one's memory, preferably one
// whose last life had that definition; null when none is kept. Its property
// map may hold an earlier life's values until Setup.
CEditorItemBase* NewPlainItemInSpareBlock(const EditorItemDef_t* definition);
// Ends a plain item's life and keeps its memory; false, doing nothing, for
// an item of any derived class. Its connection lists are emptied, the
// connections left alone.
bool DestroyIntoSpareBlock(CEditorItemBase* item);
// A freshly constructed ant line in a kept block; null when none is kept.
CEditorItemConnectionAntLine* NewAntLineInSpareBlock();
// Destroys an ant line and keeps its block; false, doing nothing, for a
// connection of any other class.
bool DestroyIntoSpareBlock(CEditorItemConnection* connection);
// Makes room to keep that many more items and ant lines at once, so that
// keeping them allocates no more than once per list.
void ReserveSpareItemBlocks(int items, int antLines);
// Frees every kept item and block.
void ReleaseSpareItemBlocks();
