// An item button of the palette: pressing and releasing it places its item,
// pressing and moving away drags the item out.
#pragma once

#include "cellwright/ui/editoruipushbutton.h"

class CEditorUIPalette;

class CEditorUIDraggableButton : public CEditorUIPushButton
{
public:
    // An empty slot of that palette.
    explicit CEditorUIDraggableButton(CEditorUIPalette* palette);

    void SetPaletteItem(int typeIndex, int subtypeIndex);
    void GetPaletteItem(int* typeIndex, int* subtypeIndex) const;
    CEditorUIPalette* GetPalette() const { return m_pPalette; }

private:
    int m_nTypeIndex = -1;  // -1: an empty slot
    int m_nSubtypeIndex = -1;
    CEditorUIPalette* m_pPalette = nullptr;
};
