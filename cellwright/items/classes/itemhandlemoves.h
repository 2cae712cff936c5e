// Moves and selections shared by the handles that slide along an axis away
// from the item owning them (hazard far ends, lift and rail handles).
#pragma once

class CEditorItemBase;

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
