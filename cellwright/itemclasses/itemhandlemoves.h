// Moves and selections shared by the handles that slide along an axis away
// from the item owning them (hazard far ends, lift and rail handles).
#pragma once

#include "cellwright/core/editorvector.h"

class CEditorItemBase;

// Where a handle comes to rest sliding from base straight towards target, one
// voxel at a time: target itself, or the last voxel before the first one it
// refuses (refuses(voxel) is true); base when target is base. The target lies
// on one axis line through base.
template <class Refuses>
IntVector3D SlideTowards(const IntVector3D& base, const IntVector3D& target, Refuses refuses)
{
    IntVector3D step = target - base;
    step.SignInPlace();
    IntVector3D reached = base;
    while (reached != target && !refuses(reached + step))
        reached = reached + step;
    return reached;
}

// Slides the handle back to where its surface lets it stand, as one recorded
// move. Nothing is recorded while undo or redo replays: those put handles back
// through their own recorded moves.
void RecordHandleReslide(CEditorItemBase& handle);

// Puts the chamber's selection, as one undoable change, on the face the item
// stands on.
void SelectFaceUnderItem(const CEditorItemBase& item);

// Letting go of a handle leaves its owner selected, with the chamber's
// selection on the owner's face. A handle without an owner does nothing.
void SelectHandleOwner(CEditorItemBase* owner);
