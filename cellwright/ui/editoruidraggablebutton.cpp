#include "cellwright/ui/editoruidraggablebutton.h"

CEditorUIDraggableButton::CEditorUIDraggableButton(CEditorUIPalette* palette) : m_pPalette(palette) {}

void CEditorUIDraggableButton::SetPaletteItem(int typeIndex, int subtypeIndex)
{
    m_nTypeIndex = typeIndex;
    m_nSubtypeIndex = subtypeIndex;
}

void CEditorUIDraggableButton::GetPaletteItem(int* typeIndex, int* subtypeIndex) const
{
    *typeIndex = m_nTypeIndex;
    *subtypeIndex = m_nSubtypeIndex;
}
