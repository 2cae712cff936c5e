// The chamber's operations on the items in it, which the item framework
// carries out on the chamber's behalf.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utltext.h"

class CEditorItemBase;
class CVoxelTestChamber;

// What opens the menu that asks which kind of link into a tractor beam to
// make between the two items; the widgets above set it at start-up.
typedef void (*TractorBeamMenuCallback)(void* context, CEditorItemBase* sender, CEditorItemBase* receiver);
// Null takes the menu away: links into a tractor beam are then not made.
void SetTractorBeamMenuCallback(TractorBeamMenuCallback callback, void* context);
// The context the callback was set with.
void* GetTractorBeamMenuContext();

// Links the two items, the one that can send as the sender; a link into a
// tractor beam is left to the menu that asks for its kind. Nothing happens
// for an item with itself or a pair that cannot be linked.
void ConnectItems(CVoxelTestChamber& chamber, CEditorItemBase* a, CEditorItemBase* b, int type);
// A new item of that type at the selection's start voxel, recorded as added;
// null (and nothing recorded) when the type cannot be created.
CEditorItemBase* AddItemAtSelection(CVoxelTestChamber& chamber, const CUtlText& typeName);
// Adds, selects and places one item of a built-in choice: n 0 the next
// definition in turn, 1..9 a fixed type, above 9 the definition of index n.
// Nothing is added (and a warning is logged) when there is no such
// definition.
void AddStockItem(CVoxelTestChamber& chamber, int n);
// Moves the item unless it already stands there; records nothing. Always
// answers false.
bool MoveItem(CVoxelTestChamber& chamber, CEditorItemBase* item, const IntVector3D& voxel, const QVector3D& offset,
              const IntVector3D& up);
// Records the change of the item's handle position; a null item does nothing.
void SetItemConfigWithUndo(CVoxelTestChamber& chamber, CEditorItemBase* item, int config);
// Deletes the item found at the voxel, if any.
void DeleteItemAt(CVoxelTestChamber& chamber, const IntVector3D& voxel);
