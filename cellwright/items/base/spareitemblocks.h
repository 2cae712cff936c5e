// The blocks of plain items that a map export destroyed, kept for the next
// export's temporary items: the budget bar's counting pass creates and
// destroys hundreds of them on every tick. Reading a chamber file keeps
// those of the items it replaces for the plain items it reads.
#pragma once

class CEditorItemBase;

// A freshly constructed plain item in a kept block; null when none is kept.
CEditorItemBase* NewPlainItemInSpareBlock();
// Destroys a plain item and keeps its block; false, doing nothing, for an
// item of any derived class.
bool DestroyIntoSpareBlock(CEditorItemBase* item);
// Makes room to keep that many more blocks at once, so that keeping them
// allocates no more than once.
void ReserveSpareItemBlocks(int count);
// Frees every kept block.
void ReleaseSpareItemBlocks();
