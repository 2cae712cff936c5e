/*
 * Draws and runs a drawer at the left screen edge that slides out a grid of item buttons when the
 * pointer touches its handle. Layout derives the geometry from the screen height and stores it in
 * members that hit tests and painting both read. Expand and Collapse start a slide, Think advances
 * it from the editor clock, and the two finishing methods settle the state. The slide width counts
 * uncovered pixels of the body, and the paint methods place whatever moves by it. Init has to
 * create the buttons before any slot can be laid out or looked up.
 */
#include "cellwright/ui/editoruipalette.h"

#include "cellwright/core/hostservices.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruidraggablebutton.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/uiviewservices.h"
#include "foundation/utltext.h"
#include "keel/dbg.h"

namespace {

constexpr ColorRGBA kPaletteOutline = {0, 0, 0, 200};
constexpr ColorRGBA kPaletteBody = {255, 255, 255, 196};
constexpr ColorRGBA kHandleCollapsed = {0, 0, 0, 52};
constexpr ColorRGBA kHandleExpanded = {0, 0, 0, 88};
constexpr ColorRGBA kGripLine = {255, 255, 255, 255};
constexpr ColorRGBA kBodyShadow = {0, 0, 0, 81};
constexpr ColorRGBA kGridSeparator = {0, 0, 0, 56};
constexpr ColorRGBA kTabFill = {255, 255, 255, 196};

constexpr int kHoverNameFont = 3;
constexpr int kTabTitleFont = 7;
const char kItemsTabToken[] = "#QUINDLE2_Trialsmith_Palette_tab_items";
// Stays on each slot that no item subtype claims.
const char kBlankSlotImage[] = "palette/_blank.png";

// The handle's tips slant at 15 degrees: a tip is the thickness over cos 15.
constexpr float kCos15 = 0.9659258f;
// Shared by the tab's layout, hit zone and painting, so that they agree on its height.
constexpr int kTabHeight = 26;
// Pixels between the body's edge and the grid, and between buttons.
constexpr int kGridInset = 5;
constexpr int kButtonGap = 1;
// Below this screen height the handle block keeps a fixed width.
constexpr int kNarrowScreenHeight = 880;
constexpr int kNarrowBlockWidth = 10;
// The grip on the handle block: lines 3 pixels apart, 30 pixels long.
constexpr int kGripSpacing = 3;
constexpr int kGripHalfLength = 15;

// Truncates, so the tip is longer than the thickness only from 29 pixels up: 28 gives 28, 29 gives
// 30.
int TipOf(int thickness) { return int(float(thickness) / kCos15); }

bool AreUIAnimationsOn()
{
    // Without host services animations count as on.
    const IEditorHostServices* host = GetEditorHostServices();
    return !host || host->AreUIAnimationsEnabled();
}

// The right and bottom edges are outside: a width of 10 from x 0 covers 0 to 9.
bool IsPointInRect(int px, int py, int x, int y, int w, int h) { return px >= x && px < x + w && py >= y && py < y + h; }

// Cubic ease-out of the share of the slide run so far.
float EaseOut(float progress)
{
    // Clamped because the clock can run past the end of a slide before Think sees it. In between
    // the curve starts fast and slows down: a progress of 0.5 gives 1 - 0.125 = 0.875.
    if (progress < 0.0f)
        return 0.0f;
    if (progress > 1.0f)
        return 1.0f;
    const float remaining = progress - 1.0f;
    return 1.0f + remaining * remaining * remaining;
}

}  // namespace

CEditorUIPalette::CEditorUIPalette()
{
    SetColor(UI_COLOR_OUTLINE, kPaletteOutline);
    SetColor(UI_COLOR_IDLE, kPaletteBody);
    if (g_pEditorUIManager)
    {
        m_pTabPanel = g_pEditorUIManager->CreatePanel();
        m_pTabPanel->SetActive(false);
        // Shown with the tab only, once the drawer is open.
        m_pTabPanel->SetVisible(false);
    }
    SetTabTitle(0, CUtlText(kItemsTabToken));
    CreateLabels();
    SetCapturesOnPress(false);
}

void CEditorUIPalette::SetTabTitle(int tab, const CUtlText& token)
{
    // The palette has one tab.
    if (tab != 0 || !g_pEditorUIManager)
        return;
    // Created on the first call and reused later, so a new title replaces the text. LayoutTab
    // centres the label by its size, so a title of another width is centred at the next Layout.
    if (!m_pTabTitleLabel)
        m_pTabTitleLabel = g_pEditorUIManager->CreateLabel();
    m_pTabTitleLabel->SetText(token, true);
    m_pTabTitleLabel->SetFont(kTabTitleFont);
}

void CEditorUIPalette::CreateLabels()
{
    // The second test keeps a repeated call from creating another label.
    if (!g_pEditorUIManager || m_pHoverNameLabel)
        return;
    m_pHoverNameLabel = g_pEditorUIManager->CreateLabel();
    m_pHoverNameLabel->SetText(CUtlText(), false);
    m_pHoverNameLabel->SetFont(kHoverNameFont);
    m_pHoverNameLabel->SetVisible(false);
}

// ---- Building ---------------------------------------------------------------------------------

void CEditorUIPalette::Init()
{
    // Runs once: a filled button list makes later calls return here.
    if (!g_pEditorUIManager || !m_Buttons.IsEmpty())
        return;
    const int blankImage = GetUITextureId(kBlankSlotImage);
    for (int slot = 0; slot < kPaletteSlotCount; ++slot)
    {
        // Each slot gets a button, with or without an item, so a button's index in the list is its
        // slot number. Layout, GetSlotButton and PlaceSubTypesOnSlots rely on that.
        CEditorUIDraggableButton* button = g_pEditorUIManager->CreateDraggableButton();
        button->SetImage(blankImage);
        button->SetVisible(false);
        m_Buttons.AddToTail(button);
    }
    // Needs the complete button list, since it indexes it by slot.
    PlaceSubTypesOnSlots();

    m_pBlockerPanel = g_pEditorUIManager->CreatePanel();
    m_pBlockerPanel->SetVisible(false);
    m_pBlockerPanel->SetActive(false);
    Collapse(false);
}

void CEditorUIPalette::PlaceSubTypesOnSlots()
{
    // Later subtypes overwrite earlier ones on a shared slot.
    for (int type = 0; type < g_EditorItemFactory.GetItemDefinitionCount(); ++type)
    {
        const EditorItemDef_t* definition = g_EditorItemFactory.GetItemDefinition(type);
        for (int subtype = 0; subtype < definition->subTypes.Count(); ++subtype)
        {
            const EditorItemSubType_t& entry = definition->subTypes[subtype];
            // A subtype without an image is kept off the palette.
            if (entry.image.CharCount() == 0)
                continue;
            const IntVector3D& cell = entry.position;
            // Cell (1, 2, 0) is slot 1 + 2 * kPaletteColumns. The z part is added as it stands, so
            // (1, 2, 3) lies three slots further on. Only the sum is range-checked below, so an x
            // past the last column wraps into the next row.
            const int slot = cell.x + kPaletteColumns * cell.y + cell.z;
            // The position comes from the item definition file.
            if (slot < 0 || slot >= kPaletteSlotCount)
            {
                Warning("Palette position %d %d %d of item %s subtype %d lies outside the palette's %d slots; the "
                        "subtype is left off the palette\n",
                        cell.x, cell.y, cell.z, definition->type.Text(), subtype, kPaletteSlotCount);
                continue;
            }
            CEditorUIDraggableButton* button = m_Buttons[slot];
            button->SetImage(GetUITextureId(entry.image.Text()));
            // Stored as indices into the factory's definitions; SetHoveredButton reads them back
            // to find the tooltip.
            button->SetPaletteItem(type, subtype);
            button->SetVisible(false);
        }
    }
}

CEditorUIDraggableButton* CEditorUIPalette::GetSlotButton(int slot) const
{
    // Null for a slot out of range, and for every slot before Init.
    return slot >= 0 && slot < m_Buttons.Count() ? m_Buttons[slot] : nullptr;
}

// ---- Layout -----------------------------------------------------------------------------------

void CEditorUIPalette::Layout(int /*screenWidth*/, int screenHeight)
{
    // The screen width plays no part. A height of 1080 gives buttons of 90 and a strip and block
    // of 13 each, so the body starts at x 26. A height of 720 gives 60, 9 and the fixed 10, so it
    // starts at 19.
    const int h = screenHeight;
    const int s = h / 12;
    const int e = h / 80;
    const int k = h < kNarrowScreenHeight ? kNarrowBlockWidth : h / 80;
    m_nButtonSize = s;
    SetPos(0, 0);

    // Read before the body is sized, because the hovered item's name takes a line of its own below
    // the grid.
    int nameWidth = 0, nameHeight = 0;
    if (m_pHoverNameLabel)
        m_pHoverNameLabel->GetSize(&nameWidth, &nameHeight);
    const int pitch = s + kButtonGap;
    m_nBodyLeft = e + k;
    m_nBodyHeight = kPaletteRows * pitch + nameHeight + kGridInset;
    m_nBodyTop = h / 2 - m_nBodyHeight / 2;
    m_nBodyWidth = kPaletteColumns * pitch + 2 * kGridInset;
    const int left = m_nBodyLeft, top = m_nBodyTop, bodyHeight = m_nBodyHeight;

    for (int slot = 0; slot < m_Buttons.Count(); ++slot)
    {
        // Undoes the slot formula of PlaceSubTypesOnSlots. With a body left of 26 and a pitch of
        // 91, column 2 starts at 26 + 6 + 182 = 214. Buttons are placed for the open drawer and
        // are not moved by the slide.
        const int row = slot / kPaletteColumns, column = slot % kPaletteColumns;
        m_Buttons[slot]->SetSize(s, s);
        m_Buttons[slot]->SetPos(left + kGridInset + 1 + column * pitch, top + kGridInset + row * pitch);
    }
    if (m_pHoverNameLabel)
        m_pHoverNameLabel->SetPos(left + 10, top + bodyHeight - nameHeight - 3);

    // The strip is longer than the body by one block tip at each end, and its own tips come on
    // top. A body from 200 to 800 with tips of 13 gives a strip from 187 to 813 and a handle from
    // 174 to 826.
    const int stripTip = TipOf(e), blockTip = TipOf(k);
    m_nStripX = 0;
    m_nStripY = top - blockTip;
    m_nStripWidth = e;
    m_nStripHeight = bodyHeight + 2 * blockTip;
    m_nStripTip = stripTip;
    m_nBlockX = e;
    m_nBlockY = top;
    m_nBlockWidth = k;
    m_nBlockHeight = bodyHeight;
    m_nBlockTip = blockTip;

    if (m_pBlockerPanel)
    {
        m_pBlockerPanel->SetPos(0, top - blockTip);
        m_pBlockerPanel->SetSize(e + m_nBodyWidth, bodyHeight);
    }
    // The open body ends at e + k + m_nBodyWidth, and the block rides beyond it, within the extra
    // 30 pixels as long as k is at most 30. IsPointOverPalette takes its width from here.
    SetSize(m_nBodyWidth + k + e + 30, h);
    // Last, since it reads the button size and the body's corner set above.
    LayoutTab();
}

void CEditorUIPalette::LayoutTab()
{
    const int s = m_nButtonSize;
    if (m_pTabTitleLabel)
    {
        int textWidth = 0, textHeight = 0;
        m_pTabTitleLabel->GetSize(&textWidth, &textHeight);
        // Centred over one button's width, with the middle of the text 13 pixels above the body,
        // half of kTabHeight.
        m_pTabTitleLabel->SetPos(m_nBodyLeft + s / 2 - textWidth / 2, m_nBodyTop - textHeight / 2 - 13);
    }
    if (m_pTabPanel)
    {
        m_pTabPanel->SetPos(m_nBodyLeft, m_nBodyTop - kTabHeight);
        m_pTabPanel->SetSize(s + kGridInset, kTabHeight);
    }
}

// ---- Geometry queries -------------------------------------------------------------------------

int CEditorUIPalette::GetHandleTop() const { return m_nStripY - m_nStripTip; }

int CEditorUIPalette::GetHandleBottom() const { return m_nStripY + m_nStripHeight + m_nStripTip; }

bool CEditorUIPalette::IsPointInHandle(int x, int y) const
{
    // The bounding box of the handle at rest, so the empty corners beside the slanted tips count
    // too. It stays at the screen edge even while the block is drawn further right on an open
    // drawer.
    return IsPointInRect(x, y, 0, m_nStripY - m_nStripTip, m_nStripWidth + m_nBlockWidth,
                         m_nStripHeight + 2 * m_nStripTip);
}

bool CEditorUIPalette::IsPointInBody(int x, int y) const
{
    // Tests the fully open body whatever the slide has uncovered, and unlike IsPointInRect it
    // includes the right and bottom edges.
    return x >= m_nBodyLeft && x <= m_nBodyLeft + m_nBodyWidth && y >= m_nBodyTop && y <= m_nBodyTop + m_nBodyHeight;
}

bool CEditorUIPalette::IsPointOverPalette(int x, int y) const
{
    if (!m_bExpanded)
        return IsPointInHandle(x, y);
    // An open drawer counts over the body's height only; the strip's ends above and below it are
    // left out.
    return IsPointInRect(x, y, 0, m_nBodyTop, CEditorUIPanel::GetWidth(), m_nBodyHeight);
}

bool CEditorUIPalette::IsPointInTabZone(int x, int y) const
{
    return y >= m_nBodyTop - kTabHeight && y <= m_nBodyTop && x >= m_nBodyLeft &&
           x <= m_nBodyLeft + m_nButtonSize + kGridInset + 1;
}

// An exact comparison works here because a finished slide is stored as this same conversion of the
// width.
bool CEditorUIPalette::IsNotFullyOpen() const { return m_flSlide != float(m_nBodyWidth); }

// ---- Opening and closing ----------------------------------------------------------------------

void CEditorUIPalette::Expand()
{
    // A drawer sliding shut shows its buttons and blocker again, though the
    // slide runs on to its end.
    if (m_bExpanded && m_nSlideState != kPaletteSlideCollapsing)
        return;
    SetButtonsVisible(true);
    if (m_pBlockerPanel)
        m_pBlockerPanel->SetVisible(true);
    // With no hovered button UpdateHoverLabel keeps the name hidden, so a button from an earlier
    // opening cannot bring it back.
    m_pHoveredButton = nullptr;
    if (!AreUIAnimationsOn())
    {
        // The same end state as FinishExpanding, reached without a slide; a slide still closing is
        // dropped.
        m_nSlideState = kPaletteSlideIdle;
        m_flSlide = float(m_nBodyWidth);
        SetTabVisible(true);
    }
    else if (m_nSlideState == kPaletteSlideIdle)
    {
        m_nSlideState = kPaletteSlideExpanding;
        m_flSlideDuration = kPaletteSlideSeconds;
        // The end is stored rather than the start, and UpdateSlide works out progress from the
        // time left. The duration has to be set along with it, as it is the divisor there.
        m_flSlideEndTime = float(g_EditorTime + kPaletteSlideSeconds);
        m_flSlide = 0.0f;
    }
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_FOCUS);
    // Set when the slide starts, not when it ends, so that painting and hit tests treat the moving
    // drawer as open.
    m_bExpanded = true;
}

void CEditorUIPalette::Collapse(bool animate)
{
    if (!m_bExpanded)
        return;
    if (m_pBlockerPanel)
        m_pBlockerPanel->SetVisible(false);
    m_pHoveredButton = nullptr;
    SetTabVisible(false);
    if (m_pHoverNameLabel)
        m_pHoverNameLabel->SetVisible(false);
    if (animate && AreUIAnimationsOn())
    {
        // A running slide carries on to its own end.
        if (m_nSlideState != kPaletteSlideIdle)
            return;
        // The expanded flag stays set until FinishCollapsing, because Paint draws the body only
        // while it is.
        m_nSlideState = kPaletteSlideCollapsing;
        m_flSlideDuration = kPaletteSlideSeconds;
        m_flSlideEndTime = float(g_EditorTime + kPaletteSlideSeconds);
        // The buttons stay visible while the drawer slides shut.
        m_flSlide = float(m_nBodyWidth);
        return;
    }
    FinishCollapsing();
}

void CEditorUIPalette::UpdateSlide()
{
    // With a quarter of the time left, progress is 0.75 and the eased share 1 - 0.25 cubed, about
    // 0.984. For a body 400 wide, an opening slide then stands at 394.25 and a closing one at
    // 5.75.
    const float progress = float(1.0 - (double(m_flSlideEndTime) - g_EditorTime) / double(m_flSlideDuration));
    const float eased = EaseOut(progress);
    const float width = float(m_nBodyWidth);
    if (m_nSlideState == kPaletteSlideExpanding)
        m_flSlide = width * eased + 0.5f;
    else
        m_flSlide = width - width * eased - 0.5f;
    // The half pixel added or taken above overshoots at the end, to the width plus 0.5 or to -0.5,
    // so both ends are clamped.
    if (m_flSlide < 0.0f)
        m_flSlide = 0.0f;
    else if (m_flSlide > width)
        m_flSlide = width;
}

void CEditorUIPalette::FinishExpanding()
{
    m_nSlideState = kPaletteSlideIdle;
    // Think may finish the slide early, so the width is set outright; IsNotFullyOpen depends on
    // the exact value.
    m_flSlide = float(m_nBodyWidth);
    SetTabVisible(true);
}

void CEditorUIPalette::FinishCollapsing()
{
    // Also ends a slide still opening, and hides a blocker that an Expand
    // during the slide shut showed again: a closed drawer blocks nothing.
    m_bExpanded = false;
    m_nSlideState = kPaletteSlideIdle;
    m_flSlide = 0.0f;
    SetButtonsVisible(false);
    if (m_pBlockerPanel)
        m_pBlockerPanel->SetVisible(false);
}

void CEditorUIPalette::Think()
{
    const double now = g_EditorTime;
    if (m_nSlideState != kPaletteSlideIdle)
        UpdateSlide();
    if (m_nSlideState == kPaletteSlideExpanding)
    {
        // Without a manager the pointer stays at (0, 0), left of the body once Layout has run, so
        // only the clock ends the slide.
        int mouseX = 0, mouseY = 0;
        if (g_pEditorUIManager)
            g_pEditorUIManager->GetMousePosition(&mouseX, &mouseY);
        // A pointer already inside the drawer need not wait for the slide.
        if (now >= m_flSlideEndTime || IsPointInBody(mouseX, mouseY))
            FinishExpanding();
    }
    else if (m_nSlideState == kPaletteSlideCollapsing && now >= m_flSlideEndTime)
    {
        FinishCollapsing();
    }

    // Zero means that nothing is scheduled. The time is cleared after use, so one exit of the
    // pointer asks for one collapse.
    if (m_flScheduledCollapseTime != 0.0f && now > m_flScheduledCollapseTime)
    {
        Collapse(true);
        m_flScheduledCollapseTime = 0.0f;
    }
}

void CEditorUIPalette::SetButtonsVisible(bool visible)
{
    // Blank slots are shown and hidden along with the filled ones.
    for (int slot = 0; slot < m_Buttons.Count(); ++slot)
        m_Buttons[slot]->SetVisible(visible);
}

void CEditorUIPalette::SetTabVisible(bool visible)
{
    if (m_pTabTitleLabel)
        m_pTabTitleLabel->SetVisible(visible);
    if (m_pTabPanel)
        m_pTabPanel->SetVisible(visible);
}

// ---- The pointer ------------------------------------------------------------------------------

void CEditorUIPalette::OnCursorEntered(const UIMouseState& state)
{
    // Takes back the collapse that OnCursorExited scheduled, so a pointer that slips out and
    // returns before the next Think leaves the drawer open.
    m_flScheduledCollapseTime = 0.0f;
    CEditorUIPanel::OnCursorEntered(state);
}

void CEditorUIPalette::OnCursorExited(const UIMouseState& state)
{
    // Due at once, but carried out by Think when the clock has moved past this time, which leaves
    // room for a re-entry to cancel it.
    m_flScheduledCollapseTime = float(g_EditorTime);
    CEditorUIPanel::OnCursorExited(state);
}

void CEditorUIPalette::OnCursorMoved(const UIMouseState& state)
{
    CEditorUIPanel::OnCursorMoved(state);
    // During a copy drag or a placement, passing over the handle must not open the drawer, and the
    // name label is left as it is.
    if (g_InteractionState == INTERACTION_COPY_DRAG || g_InteractionState == INTERACTION_PLACING)
        return;
    // Hovering is enough to open. Expand runs on every move inside the handle, which is harmless
    // because it returns early for a drawer that is open and not closing.
    if (IsPointInHandle(state.x, state.y))
        Expand();
    else
        UpdateHoverLabel(state.x, state.y);
}

void CEditorUIPalette::OnMousePressed(int x, int y, int /*button*/)
{
    if (IsPointInHandle(x, y) || IsPointInBody(x, y) || IsPointInTabZone(x, y))
        return;
    // A press elsewhere shuts the drawer without a slide.
    Collapse(false);
}

void CEditorUIPalette::SetHoveredButton(CEditorUIDraggableButton* button)
{
    // Sets the name's text only; UpdateHoverLabel decides whether it shows. Null leaves the old
    // text in place, since the label is then hidden at the next update.
    m_pHoveredButton = button;
    if (!button || !m_pHoverNameLabel)
        return;
    int type = -1, subtype = -1;
    button->GetPaletteItem(&type, &subtype);
    const EditorItemDef_t* definition = type >= 0 ? g_EditorItemFactory.GetItemDefinition(type) : nullptr;
    // The indices are checked before use, and a button without a valid item empties the label
    // instead of keeping the previous button's name.
    if (!definition || subtype < 0 || subtype >= definition->subTypes.Count())
    {
        m_pHoverNameLabel->SetText(CUtlText(), false);
        return;
    }
    m_pHoverNameLabel->SetText(definition->subTypes[subtype].tooltip, true);
}

void CEditorUIPalette::UpdateHoverLabel(int x, int y)
{
    if (!m_pHoverNameLabel)
        return;
    // The pointer is tested against the button again, so a button it has already left shows no
    // name even while it is still recorded as hovered.
    m_pHoverNameLabel->SetVisible(m_pHoveredButton && m_pHoveredButton->IsPointInside(x, y) && m_bExpanded);
}

// ---- Painting ---------------------------------------------------------------------------------

void CEditorUIPalette::Paint()
{
    // The paint helpers below use the view services without a check of their own and depend on
    // this one.
    if (!IsActive() || !GetUIViewServices())
        return;
    // The handle takes its closed colour as soon as the drawer starts to shut.
    const bool handleExpanded = m_bExpanded && m_nSlideState != kPaletteSlideCollapsing;
    const ColorRGBA& handle = handleExpanded ? kHandleExpanded : kHandleCollapsed;
    PaintHandle(handle);
    if (!m_bExpanded)
        return;
    // PaintHandle draws the block at the body's moving edge; this fills its resting place beside
    // the strip as well.
    GetUIViewServices()->DrawFilledRect2D(m_nBlockX, m_nBlockY, m_nBlockWidth, m_nBlockHeight, handle);
    PaintBody();
    PaintSeparators();
    PaintTab();
}

void CEditorUIPalette::PaintHandle(const ColorRGBA& colour) const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const int e = m_nStripWidth, k = m_nBlockWidth, top = m_nBodyTop, height = m_nBodyHeight;
    const int stripBottom = m_nStripY + m_nStripHeight;
    view->DrawFilledRect2D(0, m_nStripY, e, m_nStripHeight, colour);
    view->DrawTriangle2D(0, m_nStripY - m_nStripTip, 0, m_nStripY, e, m_nStripY, colour);
    view->DrawTriangle2D(0, stripBottom, 0, stripBottom + m_nStripTip, e, stripBottom, colour);
    view->DrawTriangle2D(e, top - m_nBlockTip, e, top, e + k, top, colour);
    view->DrawTriangle2D(e, top + height, e, top + height + m_nBlockTip, e + k, top + height, colour);

    // The block rides on the open body's right edge.
    const int blockX = m_bExpanded ? k + int(float(e) + m_flSlide) : int(float(e) + m_flSlide);
    // Closed, the slide is 0 and the block sits at e, next to the strip. With e and k both 13 and
    // a slide of 400 it starts at 426, the same right edge that PaintBody uses.
    view->DrawFilledRect2D(blockX, top, k, height, colour);
    // One line fewer than this count is drawn: a block 13 wide gives 4, hence three lines, 2, 5
    // and 8 pixels into the block.
    const int gripLines = k / kGripSpacing;
    if (gripLines <= 1)
        return;
    const int firstX = blockX + k / 2 - (kGripSpacing * gripLines - kGripSpacing) / 2;
    for (int line = 0; line < gripLines - 1; ++line)
    {
        const int x = firstX + line * kGripSpacing;
        view->DrawLine2D(x, top + height / 2 - kGripHalfLength, x, top + height / 2 + kGripHalfLength, kGripLine);
    }
}

void CEditorUIPalette::PaintBody() const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const int left = m_nBodyLeft, top = m_nBodyTop, height = m_nBodyHeight;
    const int right = int(float(left) + m_flSlide);
    view->DrawFilledRect2D(left, top, int(m_flSlide), height, kPaletteBody);
    view->DrawFilledRect2D(left, top + height, int(m_flSlide - 3.0f), 4, kBodyShadow);
    view->DrawLine2D(left, top + height, right, top + height, kPaletteOutline);
    // Only the bottom and right edges are outlined here; the left and top ones depend on the tab
    // and belong to PaintTab.
    view->DrawLine2D(right, top + height, right, top, kPaletteOutline);
}

void CEditorUIPalette::PaintSeparators() const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const int left = m_nBodyLeft, top = m_nBodyTop, width = m_nBodyWidth;
    const int pitch = m_nButtonSize + kButtonGap;
    const int gridBottom = top + kGridInset + kPaletteRows * pitch;
    // A column's separator shows once the slide has uncovered it.
    for (int column = 1; column < kPaletteColumns; ++column)
    {
        // The separator's distance from the body's right edge, which stays fixed while the drawer
        // moves. At a distance of 200, a slide of 250 draws it 50 pixels from the body's left, so
        // the lines travel with the moving edge.
        const int hidden = width - (column * pitch + kGridInset);
        if (m_flSlide > float(hidden))
        {
            const int x = int(float(left) + m_flSlide - float(hidden));
            view->DrawLine2D(x, top + kGridInset, x, gridBottom, kGridSeparator);
        }
    }
    if (m_flSlide <= float(kGridInset))
        return;
    // While sliding, the row lines start at the body's left edge; fully open, they are indented to
    // the grid.
    const int x0 = IsNotFullyOpen() ? left : left + kGridInset;
    const int x1 = x0 + int(m_flSlide - 2.0f * kGridInset);
    for (int row = 0; row < kPaletteRows - 1; ++row)
    {
        const int y = top + m_nButtonSize + kGridInset + 1 + row * pitch;
        view->DrawLine2D(x0, y, x1, y, kGridSeparator);
    }
}

void CEditorUIPalette::PaintTab() const
{
    const IEditorUIViewServices* view = GetUIViewServices();
    const int left = m_nBodyLeft, top = m_nBodyTop, s = m_nButtonSize;
    const int tabTop = top - kTabHeight;
    // The tab exists only on a fully open drawer; until then the body gets a plain top edge as
    // long as the slide.
    if (IsNotFullyOpen())
    {
        view->DrawLine2D(left, top, int(float(left) + m_flSlide), top, kPaletteOutline);
        return;
    }
    // The two fills together span the s + kGridInset that LayoutTab gives the tab panel.
    view->DrawFilledRect2D(left, tabTop, kGridInset, kTabHeight, kTabFill);
    view->DrawFilledRect2D(left + kGridInset, tabTop, s, kTabHeight, kTabFill);
    view->DrawLine2D(left, tabTop, left, top + m_nBodyHeight, kPaletteOutline);
    view->DrawLine2D(left, tabTop, left + kGridInset, tabTop, kPaletteOutline);
    view->DrawLine2D(left + kGridInset - 1, tabTop, left + kGridInset + s, tabTop, kPaletteOutline);
    view->DrawLine2D(left + kGridInset + s, tabTop, left + kGridInset + s, top, kPaletteOutline);
    // The top edge starts at the tab's right side, so no line separates the tab from the body
    // beneath it.
    view->DrawLine2D(left + kGridInset + s, top, left + m_nBodyWidth, top, kPaletteOutline);
}
