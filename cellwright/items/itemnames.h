// The name a message gives an item, as the player reads it in the editor.
#pragma once

#include "foundation/utltext.h"

class CEditorItemBase;

// The name of the item's variant, as the item's menu lists it, translated
// when the game has a text for it; else its palette tooltip, likewise; else
// its type made readable ("ITEM_EXIT_DOOR" reads "Exit door"). A token the
// game cannot translate is never shown: it reads no better than the type.
CUtlText ReadableItemName(const CEditorItemBase* item);

// The readable name and the voxel the item stands in, so that two items of
// one kind are told apart: "Exit Door at (6, 11, 0)".
CUtlText ReadableItemNameAndPlace(const CEditorItemBase* item);
