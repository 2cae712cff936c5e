// The drawer at the left edge of the editor screen from which the player
// takes puzzle items: collapsed to a handle, it slides out when the pointer
// touches the handle and shows a grid of item buttons with the hovered
// item's name under it and a titled tab above it.
#pragma once

#include "cellwright/ui/editoruipanel.h"
#include "foundation/utldynarray.h"

class CEditorUIDraggableButton;
class CEditorUILabel;
class CUtlText;

// The button grid: 4 columns by 8 rows, slot = column + 4 * row.
constexpr int kPaletteColumns = 4;
constexpr int kPaletteRows = 8;
constexpr int kPaletteSlotCount = kPaletteColumns * kPaletteRows;

// Which way the drawer is sliding.
constexpr int kPaletteSlideIdle = 0;
constexpr int kPaletteSlideExpanding = 1;
constexpr int kPaletteSlideCollapsing = -1;

// Seconds the drawer takes to slide open or shut.
constexpr float kPaletteSlideSeconds = 0.15f;

class CEditorUIPalette : public CEditorUIPanel
{
public:
    // Collapsed and empty; makes its tab and its labels through the UI
    // manager. Presses on the palette take no capture, so the palette itself
    // does not count as the pointer being over the widgets.
    CEditorUIPalette();

    // Makes the 32 slot buttons and puts every item subtype that has a
    // palette image on the slot its position names; then collapses.
    void Init() override;
    void Paint() override;
    // All of the geometry follows the screen height.
    void Layout(int screenWidth, int screenHeight) override;
    // Runs the slide and the collapse scheduled when the pointer left.
    void Think() override;
    void OnCursorEntered(const UIMouseState& state) override;
    void OnCursorExited(const UIMouseState& state) override;
    // Over the handle the drawer opens, unless an item is being placed or
    // copied; elsewhere the hover name follows the pointer.
    void OnCursorMoved(const UIMouseState& state) override;
    // A press off the handle, the body and the tab closes the drawer at once.
    void OnMousePressed(int x, int y, int button) override;

    // Opens the drawer, sliding while animations are on.
    void Expand();
    // Closes the drawer, sliding when animate is set and animations are on.
    void Collapse(bool animate);
    bool IsExpanded() const { return m_bExpanded; }
    // True unless the whole body shows: the buttons ignore the pointer then.
    bool IsNotFullyOpen() const;

    int GetLeft() const { return m_nBodyLeft; }
    int GetTop() const { return m_nBodyTop; }
    int GetWidth() const { return m_nBodyWidth; }
    int GetBodyHeight() const { return m_nBodyHeight; }
    int GetButtonSize() const { return m_nButtonSize; }
    // How many pixels of the body show, 0 to the body width.
    float GetSlide() const { return m_flSlide; }
    int GetSlideState() const { return m_nSlideState; }
    // The topmost and the bottom pixel row of the handle; the border
    // controls' left strip stops at them.
    int GetHandleTop() const;
    int GetHandleBottom() const;

    bool IsPointInHandle(int x, int y) const;
    // Edges included.
    bool IsPointInBody(int x, int y) const;
    // Over the open drawer, or over the handle of the closed one.
    bool IsPointOverPalette(int x, int y) const;

    // The button the pointer entered, or null; the hover name becomes its
    // item's tooltip.
    void SetHoveredButton(CEditorUIDraggableButton* button);
    // The hover name shows while the point lies on the hovered button of the
    // open drawer.
    void UpdateHoverLabel(int x, int y);

    // The title of tab 0, localised.
    void SetTabTitle(int tab, const CUtlText& token);
    // The hover-name label: empty, hidden, in font 3.
    void CreateLabels();

    // The slot's button; null outside 0..31 or before Init.
    CEditorUIDraggableButton* GetSlotButton(int slot) const;
    CEditorUILabel* GetHoverNameLabel() const { return m_pHoverNameLabel; }
    CEditorUILabel* GetTabTitleLabel() const { return m_pTabTitleLabel; }
    CEditorUIPanel* GetTabPanel() const { return m_pTabPanel; }
    CEditorUIPanel* GetBlockerPanel() const { return m_pBlockerPanel; }

private:
    // One run of the easing while a slide is running.
    void UpdateSlide();
    void FinishExpanding();
    void FinishCollapsing();
    void SetButtonsVisible(bool visible);
    void SetTabVisible(bool visible);
    void LayoutTab();
    void PlaceSubTypesOnSlots();
    bool IsPointInTabZone(int x, int y) const;

    void PaintHandle(const ColorRGBA& colour) const;
    void PaintBody() const;
    void PaintSeparators() const;
    void PaintTab() const;

    // The strip is the thin part of the handle at the screen edge, the
    // block the wider part beside it.
    int m_nStripX = 0;
    int m_nStripY = 0;
    int m_nStripWidth = 0;
    int m_nStripHeight = 0;
    int m_nStripTip = 0;
    int m_nBlockX = 0;
    int m_nBlockY = 0;
    int m_nBlockWidth = 0;
    int m_nBlockHeight = 0;
    int m_nBlockTip = 0;
    // The drawer's rectangle when fully open.
    int m_nBodyLeft = 0;
    int m_nBodyTop = 0;
    int m_nBodyWidth = 0;
    int m_nBodyHeight = 0;
    int m_nSlideState = kPaletteSlideIdle;
    float m_flSlideDuration = 0.0f;
    float m_flSlideEndTime = 0.0f;  // on the editor clock
    float m_flSlide = 0.0f;
    float m_flScheduledCollapseTime = 0.0f;  // editor clock; 0 is none
    CEditorUILabel* m_pHoverNameLabel = nullptr;
    // The 32 slot buttons in slot order; the UI manager owns them.
    CUtlDynArray<CEditorUIDraggableButton*> m_Buttons;
    CEditorUIDraggableButton* m_pHoveredButton = nullptr;
    int m_nButtonSize = 0;
    bool m_bExpanded = false;
    CEditorUILabel* m_pTabTitleLabel = nullptr;
    // Never painted: they only make the pointer over the tab and over the
    // open drawer count as over the widgets.
    CEditorUIPanel* m_pTabPanel = nullptr;
    CEditorUIPanel* m_pBlockerPanel = nullptr;
};
