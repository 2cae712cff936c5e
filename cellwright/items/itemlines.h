// Lines drawn from and between items, and the ray an item faces along.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"

class CEditorItemBase;

// From the centre of the face the item stands on to the target: a faint
// dashed line under a solid one.
void DrawItemGuideLine(const CEditorItemBase* item, const QVector3D& target);
// One width-3 segment between the mounting points of two items.
void DrawLineBetweenItems(const CEditorItemBase* itemA, const CEditorItemBase* itemB, const ColorRGBA& colour);
// Alpha of an extent item's handle: dimmer in the ghost phase of a pass,
// brighter when the item is selected.
int GetExtentHandleAlpha(const CEditorItemBase* item);
// Whether the voxel lies on the ray from the item's voxel along its up
// vector while direction points back at the item (direction = -up).
bool IsOnItemFacingRay(const IntVector3D& voxel, const IntVector3D& direction, const CEditorItemBase* item);
