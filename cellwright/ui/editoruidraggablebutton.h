// An item button of the palette: pressing and releasing it places its item,
// pressing and moving away drags the item out. While the drawer slides it
// ignores the pointer and shows only the part of its image already uncovered.
#pragma once

#include "cellwright/ui/editoruipushbutton.h"

class CEditorUIPalette;

// A press becomes a drag once the pointer has moved more than 8 pixels from
// where it went down: squared, more than this.
constexpr int kPaletteDragThresholdSquared = 64;

class CEditorUIDraggableButton : public CEditorUIPushButton
{
public:
    // An empty slot of that palette.
    explicit CEditorUIDraggableButton(CEditorUIPalette* palette);

    // The part of the image the drawer has uncovered, enlarged while hovered.
    void Paint() override;
    // Leaves the hovered look behind either way.
    void SetActive(bool active) override;
    void OnCursorEntered(const UIMouseState& state) override;
    void OnCursorExited(const UIMouseState& state) override;
    // Moving the held button far enough drags its item out of the palette.
    void OnCursorMoved(const UIMouseState& state) override;
    void OnMousePressed(int x, int y, int button) override;
    // A click: the item follows the pointer until it is put down.
    void Activate() override;

    void SetPaletteItem(int typeIndex, int subtypeIndex);
    void GetPaletteItem(int* typeIndex, int* subtypeIndex) const;
    CEditorUIPalette* GetPalette() const { return m_pPalette; }
    bool HoldsItem() const { return m_nTypeIndex != -1; }
    bool IsHovered() const { return m_bHovered; }

private:
    // While the drawer slides, the pointer is not the buttons'.
    bool IsIgnoringInput() const;

    int m_nPressX = 0;
    int m_nPressY = 0;
    bool m_bHovered = false;
    int m_nTypeIndex = -1;  // -1: an empty slot
    int m_nSubtypeIndex = -1;
    CEditorUIPalette* m_pPalette = nullptr;
};
