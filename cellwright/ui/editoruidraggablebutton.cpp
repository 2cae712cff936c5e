/*
 * Gives a palette slot two ways to hand over its item. A left press stores where it went down;
 * moving past the threshold while armed starts a drag, while a completed click reaches Activate
 * and starts placement. Both ways clear the selection, pass the two item indices to the view and
 * then collapse the palette. The palette also decides whether pointer input counts, and its slide
 * sets how much Paint shows.
 */
#include "cellwright/ui/editoruidraggablebutton.h"

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

// A hovered image shows its middle nine tenths, so it looks 10 percent larger.
constexpr float kHoverInset = 0.05f;

void CollapsePaletteAndReleaseCapture()
{
    if (g_pEditorUIManager)
        g_pEditorUIManager->CollapsePaletteAndReleaseCapture();
}

}  // namespace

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

// A button without a palette ignores the pointer too, so the handlers below can use m_pPalette
// unchecked once this returns false.
bool CEditorUIDraggableButton::IsIgnoringInput() const { return !m_pPalette || m_pPalette->IsNotFullyOpen(); }

void CEditorUIDraggableButton::SetActive(bool active)
{
    CEditorUIPushButton::SetActive(active);
    m_bHovered = false;
}

void CEditorUIDraggableButton::OnCursorEntered(const UIMouseState& /*state*/)
{
    if (IsIgnoringInput())
        return;
    m_pPalette->SetHoveredButton(this);
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_FOCUS);
    m_bHovered = true;
}

// Not held back by IsIgnoringInput, so the hovered look also goes when the pointer leaves during a
// slide.
void CEditorUIDraggableButton::OnCursorExited(const UIMouseState& /*state*/) { m_bHovered = false; }

void CEditorUIDraggableButton::OnMousePressed(int x, int y, int button)
{
    if (IsIgnoringInput())
        return;
    if (button == UI_MOUSE_LEFT)
    {
        m_nPressX = x;
        m_nPressY = y;
    }
    CEditorUIPushButton::OnMousePressed(x, y, button);
}

void CEditorUIDraggableButton::OnCursorMoved(const UIMouseState& state)
{
    if (IsIgnoringInput() || GetPressState() != kPushButtonArmed || !state.buttons[UI_MOUSE_LEFT])
        return;
    const float dx = float(state.x - m_nPressX), dy = float(state.y - m_nPressY);
    // Both sides are squared, which spares a root: 8 pixels straight across gives 64 and stays a
    // click, 6 across and 6 down gives 72 and drags.
    if (dx * dx + dy * dy <= float(kPaletteDragThresholdSquared))
        return;
    Disarm();
    IEditorUIViewServices* view = GetUIViewServices();
    if (HoldsItem() && view)
    {
        view->ClearSelection();
        view->BeginPaletteDrag(state.x, state.y, m_nTypeIndex, m_nSubtypeIndex);
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_SELECT);
    }
    // An empty slot starts no drag and keeps the selection, but the palette still collapses.
    CollapsePaletteAndReleaseCapture();
}

void CEditorUIDraggableButton::Activate()
{
    if (IsIgnoringInput())
        return;
    IEditorUIViewServices* view = GetUIViewServices();
    if (HoldsItem() && view)
    {
        view->ClearSelection();
        view->BeginPlacingPaletteItem(m_nTypeIndex, m_nSubtypeIndex);
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_SELECT);
    }
    CollapsePaletteAndReleaseCapture();
}

void CEditorUIDraggableButton::Paint()
{
    const IEditorUIViewServices* view = GetUIViewServices();
    if (!IsVisible() || !IsActive() || !view || !m_pPalette)
        return;
    // The drawer hides the W - S pixels at its right: the button shows
    // shifted left by them and cut off at the body's left edge.
    const float slide = m_pPalette->GetSlide();
    const int left = m_pPalette->GetLeft(), width = m_pPalette->GetWidth();
    const int x = GetX(), w = GetWidth();
    if (!(slide > float(left + width - (x + w))))
        return;
    // With left 0, width 200, slide 120 and a button at x 60, w 64, the shift is 80: x1 becomes
    // 44, and x0, which would be -20, stops at 0.
    const int x0 = float(left + width - x) > slide ? left : int(slide - float(width - x));
    const int x1 = int(slide - float(width - (x + w)));
    // The cut falls on the image's left side: 44 of 64 pixels showing gives u0 = 0.3125.
    float u0 = 1.0f - float(x1 - x0) / float(w), v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (m_bHovered)
    {
        u0 = v0 = kHoverInset;
        u1 = v1 = 1.0f - kHoverInset;
    }
    view->DrawTexturedRectPart2D(x0, GetY(), x1 - x0, GetHeight(), GetImage(), GetColor(GetColorState()), u0, v0, u1,
                                 v1);
}
