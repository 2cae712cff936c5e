// The drawer at the left edge of the editor screen from which the player
// takes puzzle items: collapsed to a handle, it slides out when the pointer
// touches the handle and shows a grid of item buttons with the hovered
// item's name under it and a titled tab above it.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/ui/editoruipanel.h"

class CEditorUILabel;
class CUtlText;

class CEditorUIPalette : public CEditorUIPanel
{
public:
    // Collapsed and empty; makes its tab and its labels through the UI
    // manager. Presses on the palette take no capture, so the palette itself
    // does not count as the pointer being over the widgets.
    CEditorUIPalette();

    // Opens the drawer.
    void Expand() CW_LINK_SEAM;
    // Closes the drawer, sliding when animate is set and animations are on.
    void Collapse(bool animate) CW_LINK_SEAM;
    // Over the open drawer, or over the handle of the closed one.
    bool IsPointOverPalette(int x, int y) const CW_LINK_SEAM;
    // The width of the drawer's body, which the budget bar under it takes.
    int GetWidth() const CW_LINK_SEAM;
    // The topmost and one past the lowest pixel row of the handle; the left
    // border strip stops and resumes there.
    int GetHandleTop() const CW_LINK_SEAM;
    int GetHandleBottom() const CW_LINK_SEAM;

    // The title of tab 0, localised.
    void SetTabTitle(int tab, const CUtlText& token);
    // The hover-name label: empty, hidden, in font 3.
    void CreateLabels();

private:
    CEditorUILabel* m_pHoverNameLabel = nullptr;
    CEditorUILabel* m_pTabTitleLabel = nullptr;
    CEditorUIPanel* m_pTabPanel = nullptr;
};
