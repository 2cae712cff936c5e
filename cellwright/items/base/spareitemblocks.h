// The blocks of plain items that a map export destroyed, kept for the next
// export's temporary items: the budget bar's counting pass creates and
// destroys hundreds of them on every tick.
#pragma once

class CEditorItemBase;

// A freshly constructed plain item in a kept block; null when none is kept.
CEditorItemBase* NewPlainItemInSpareBlock();
// Destroys a plain item and keeps its block; false, doing nothing, for an
// item of any derived class.
bool DestroyIntoSpareBlock(CEditorItemBase* item);
// Frees every kept block.
void ReleaseSpareItemBlocks();
