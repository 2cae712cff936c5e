// What the chamber's operations on the items in it (voxelchamber.h, defined
// by the item framework) need from the widgets above.
#pragma once

class CEditorItemBase;

// What opens the menu that asks which kind of link into a tractor beam to
// make between the two items; the widgets above set it at start-up.
typedef void (*TractorBeamMenuCallback)(void* context, CEditorItemBase* sender, CEditorItemBase* receiver);
// Null takes the menu away: links into a tractor beam are then not made.
void SetTractorBeamMenuCallback(TractorBeamMenuCallback callback, void* context);
// The context the callback was set with.
void* GetTractorBeamMenuContext();
