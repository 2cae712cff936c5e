/*
 * Runs one row of a submenu: text, shortcut, radio mark or check widget, and the flyout it may
 * own. A left press arms the entry and a left release inside it activates it; without a flyout,
 * the entry then asks the root menu to close. Flyouts open and close by two deadlines in editor
 * seconds, negative when none is pending; mouse events and Think set them, and Think acts on them.
 * ComputeSize works out the widths the row needs, while SetBounds receives the widths shared by
 * the whole submenu and places the labels by them.
 */
#include "cellwright/ui/editoruisubmenuitem.h"

#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruichrome.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/uiviewservices.h"
#include "foundation/utltext.h"

namespace {

constexpr int kTextFont = 7;
constexpr int kShortcutFont = 4;
constexpr ColorRGBA kBlack = {0, 0, 0, 255};
constexpr ColorRGBA kDisabledIconTint = {128, 128, 128, 128};

// The text starts right of the icon column, where the check widget or the
// radio mark sits.
constexpr int kTextIndent = 47;
constexpr int kMarkInset = 3;
constexpr int kMarkSide = 24;
constexpr int kFlyoutIconSide = 15;
constexpr int kFlyoutIconFromRight = 25;
// The icon column and the margin after the text make up column 1 besides the
// text; the second column keeps a margin of its own.
constexpr int kColumn1Margin = 71;
// Also kept when there is no shortcut. Of the 71 pixels above, 47 lie left of the text and 24
// right of it.
constexpr int kColumn2Margin = 16;
// Entries are at least this high; taller texts get this much padding.
constexpr int kMinEntryHeight = 28;
// The two rules meet here without a jump: a text of 17 pixels gives 28 by the minimum, and one of
// 18 gives 18 + 10 = 28.
constexpr int kTallTextFrom = 18;
constexpr int kTallTextPadding = 10;

// Where the pointer was at the last mouse event the UI manager saw.
void LastMousePosition(int* x, int* y)
{
    *x = 0;
    *y = 0;
    if (g_pEditorUIManager)
        g_pEditorUIManager->GetMousePosition(x, y);
}

void LabelSize(const CEditorUILabel* label, int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (label)
        label->GetSize(width, height);
}

}  // namespace

// The entry keeps its parent but does not join it; AddEntry on the submenu gives it its index and
// its owner.
CEditorUISubMenuItem::CEditorUISubMenuItem(const CUtlText& text, CEditorUISubMenu* parent) : m_pParent(parent)
{
    SetText(text);
    SetColor(UI_COLOR_HOVERED, kHighlightFill);
    SetColor(UI_COLOR_PRESSED, {142, 229, 223, 128});
    SetColor(UI_COLOR_IDLE, {0, 0, 0, 0});
    SetColorState(UI_COLOR_IDLE);
    m_nCheckmarkImage = GetUITextureId("palette/menu_item_checkmark.png");
    m_nRadioImage = GetUITextureId("palette/menu_item_radiobutton_unselected.png");
    m_nFlyoutIcon = GetUITextureId("palette/flyout_menu_icon.png");
}

CEditorUISubMenuItem::~CEditorUISubMenuItem()
{
    delete m_pCheckWidget;
    if (m_pFlyout)
    {
        m_pFlyout->FireCloseCallback();
        delete m_pFlyout;
    }
    delete m_pTextLabel;
    delete m_pShortcutLabel;
}

void CEditorUISubMenuItem::Paint()
{
    if (!IsVisible() || !IsActive())
        return;
    IEditorUIViewServices* view = GetUIViewServices();
    const int x = GetX(), y = GetY(), w = GetWidth(), h = GetHeight();
    if (view)
    {
        // IsHighlighted also sets the hovered state, which GetColor then reads. That keeps the row
        // filled while the pointer is in its open flyout, after OnCursorExited had made it
        // transparent.
        if (IsHighlighted() && !IsDisabled())
        {
            view->DrawFilledRect2D(x, y, w, h, GetColor(GetColorState()));
            view->DrawRectOutline2D(x, y, w, h, kBlack);
        }
        if (m_bRadio)
            view->DrawTexturedRect2D(x + kMarkInset, y + h / 2 - kMarkSide / 2, kMarkSide, kMarkSide,
                                     m_bRadioSelected ? m_nCheckmarkImage : m_nRadioImage, kWhite);
        if (m_pFlyout)
            view->DrawTexturedRect2D(x + w - kFlyoutIconFromRight, y + h / 2 - kFlyoutIconSide / 2, kFlyoutIconSide,
                                     kFlyoutIconSide, m_nFlyoutIcon, IsDisabled() ? kDisabledIconTint : kBlack);
    }
    if (m_pTextLabel)
        m_pTextLabel->Paint();
    if (m_pShortcutLabel)
        m_pShortcutLabel->Paint();
    if (m_pCheckWidget)
        m_pCheckWidget->Paint();
}

void CEditorUISubMenuItem::Layout(int screenWidth, int screenHeight)
{
    if (m_pTextLabel)
        m_pTextLabel->Measure();
    if (m_pShortcutLabel)
        m_pShortcutLabel->Measure();
    ComputeSize();
    if (m_pCheckWidget)
        m_pCheckWidget->Layout(screenWidth, screenHeight);
    if (m_pFlyout)
        m_pFlyout->Layout(screenWidth, screenHeight);
}

void CEditorUISubMenuItem::SetVisible(bool visible)
{
    CEditorUIPanel::SetVisible(visible);
    if (m_pCheckWidget)
        m_pCheckWidget->SetVisible(visible);
    if (m_pFlyout)
        m_pFlyout->SetVisible(visible);
}

void CEditorUISubMenuItem::SetDisabled(bool disabled)
{
    CEditorUIPanel::SetDisabled(disabled);
    if (m_pCheckWidget)
        m_pCheckWidget->SetDisabled(disabled);
    UpdateTextColour();
}

void CEditorUISubMenuItem::SetActive(bool active)
{
    CEditorUIPanel::SetActive(active);
    if (m_pTextLabel)
        m_pTextLabel->SetVisible(active);
    if (m_pShortcutLabel)
        m_pShortcutLabel->SetVisible(active);
    if (m_pCheckWidget)
        m_pCheckWidget->SetActive(active);
    if (active)
        return;
    // A press from before the entry was switched off must not turn a later release into a click.
    m_bArmed = false;
    if (m_pFlyout)
        m_pFlyout->SetActive(false);
}

void CEditorUISubMenuItem::HandleMouse(const UIMouseState& state)
{
    CEditorUIPanel::HandleMouse(state);
    if (m_pCheckWidget)
        m_pCheckWidget->HandleMouse(state);
    if (m_pFlyout)
        m_pFlyout->HandleMouse(state);
}

void CEditorUISubMenuItem::Think()
{
    if (m_pFlyout && !m_pFlyout->IsActive())
    {
        if (m_flFlyoutOpenTime >= 0.0 && g_EditorTime >= m_flFlyoutOpenTime)
        {
            OpenFlyout();
            m_flFlyoutOpenTime = -1.0;
        }
    }
    else if (m_pFlyout)
    {
        ThinkOpenFlyout();
    }
    if (m_pCheckWidget && m_pCheckWidget->IsActive())
        m_pCheckWidget->Think();
    if (m_pFlyout && m_pFlyout->IsActive())
        m_pFlyout->Think();
}

void CEditorUISubMenuItem::ThinkOpenFlyout()
{
    if (!ShouldCloseFlyout())
    {
        m_flFlyoutCloseTime = -1.0;
        return;
    }
    // The deadline is set once and not moved by later steps, or it would never come. The branch
    // above clears it when closing is no longer wanted, so the pointer must stay away for the
    // whole delay.
    if (m_flFlyoutCloseTime < 0.0)
        m_flFlyoutCloseTime = g_EditorTime + kFlyoutDelaySeconds;
    if (g_EditorTime >= m_flFlyoutCloseTime)
    {
        CloseFlyout();
        m_flFlyoutCloseTime = -1.0;
    }
}

void CEditorUISubMenuItem::OnCursorEntered(const UIMouseState& state)
{
    m_bHovered = true;
    if (m_pFlyout && !m_pFlyout->IsActive())
        m_flFlyoutOpenTime = g_EditorTime + kFlyoutDelaySeconds;
    if (m_pParent && !m_pParent->IsFlyout())
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_FOCUS);
    CEditorUIPanel::OnCursorEntered(state);
}

void CEditorUISubMenuItem::OnCursorExited(const UIMouseState& state)
{
    SetColorState(UI_COLOR_IDLE);
    m_bHovered = false;
    // Leaving before the delay is up cancels the opening. An open flyout is left to Think, since
    // the pointer may just have moved into it.
    if (m_pFlyout && !m_pFlyout->IsActive())
        m_flFlyoutOpenTime = -1.0;
    CEditorUIPanel::OnCursorExited(state);
}

void CEditorUISubMenuItem::OnCursorMoved(const UIMouseState& state)
{
    ShowMoveColour(state, IsOnCheckWidget(state.x, state.y));
    CEditorUIPanel::OnCursorMoved(state);
}

void CEditorUISubMenuItem::ShowMoveColour(const UIMouseState& state, bool onChildButton)
{
    // IsHighlighted turns a highlighted entry to hovered by itself, so pressed has to be set after
    // it. A press on the check widget does not count as one on the row.
    if (IsHighlighted() && state.buttons[UI_MOUSE_LEFT] && !onChildButton)
        SetColorState(UI_COLOR_PRESSED);
    else if (!g_pEditorUIManager || !g_pEditorUIManager->GetCapturedWidget())
        SetColorState(UI_COLOR_HOVERED);
}

void CEditorUISubMenuItem::OnMousePressed(int x, int y, int button)
{
    // A press on the check widget is not the row's. Elsewhere it arms the entry and sets a closed
    // flyout's deadline to now, so the next Think opens it without the usual delay.
    if (button == UI_MOUSE_LEFT && !IsOnCheckWidget(x, y))
    {
        SetColorState(UI_COLOR_PRESSED);
        m_bArmed = true;
        // Only a closed flyout: a time left pending while the flyout is open
        // would open it again as soon as the pointer had closed it.
        if (m_pFlyout && !m_pFlyout->IsActive())
            m_flFlyoutOpenTime = g_EditorTime;
    }
    CEditorUIPanel::OnMousePressed(x, y, button);
}

void CEditorUISubMenuItem::OnMouseReleased(int x, int y, int button)
{
    CEditorUIPanel::OnMouseReleased(x, y, button);
    if (button != UI_MOUSE_LEFT)
        return;
    // Decided before disarming, and disarmed wherever the release lands, so that one press gives
    // at most one activation.
    const bool activates = m_bArmed && IsPointInside(x, y) && !IsOnCheckWidget(x, y);
    m_bArmed = false;
    if (!activates)
        return;
    SetColorState(UI_COLOR_HOVERED);
    ActivateEntry();
    // The menu is cleared at its next Think, so this entry outlives its own
    // release.
    if (!m_pFlyout && m_pParent)
        m_pParent->CloseRootMenu();
}

// The widths passed in are shared by the submenu and are not stored, so the entry's own needs stay
// intact for the next sizing. The height comes from ComputeSize, which must have run.
void CEditorUISubMenuItem::SetBounds(int x, int y, int column1Width, int column2Width)
{
    CEditorUIPanel::SetPos(x, y);
    const int h = GetHeight();
    int textWidth, textHeight;
    LabelSize(m_pTextLabel, &textWidth, &textHeight);
    if (m_pTextLabel)
        m_pTextLabel->SetPos(x + kTextIndent, y + h / 2 - textHeight / 2);
    if (m_pCheckWidget)
    {
        m_pCheckWidget->SetSize(kMarkSide, kMarkSide);
        m_pCheckWidget->SetPos(x + kMarkInset, y + h / 2 - kMarkSide / 2);
    }
    CEditorUIPanel::SetWidth(column1Width + column2Width);
    int shortcutWidth, shortcutHeight;
    LabelSize(m_pShortcutLabel, &shortcutWidth, &shortcutHeight);
    // Starting at the end of the shared first column lines the shortcuts up from row to row,
    // however long the texts are.
    if (m_pShortcutLabel)
        m_pShortcutLabel->SetPos(x + column1Width, y + h / 2 - shortcutHeight / 2);
}

// A click reported by a child fires the same callback and sound as the row, but does not ask the
// menu to close; that request is made in OnMouseReleased.
void CEditorUISubMenuItem::OnChildActivated(CEditorUIPanel* /*child*/) { ActivateEntry(); }

void CEditorUISubMenuItem::ComputeSize()
{
    int textWidth, textHeight, shortcutWidth, shortcutHeight;
    LabelSize(m_pTextLabel, &textWidth, &textHeight);
    LabelSize(m_pShortcutLabel, &shortcutWidth, &shortcutHeight);
    m_nColumn2Width = m_pShortcutLabel ? shortcutWidth + kColumn2Margin : kColumn2Margin;
    m_nColumn1Width = textWidth + kColumn1Margin;
    const int tallest = textHeight > shortcutHeight ? textHeight : shortcutHeight;
    // A text of 100 by 16 with a shortcut of 30 by 12 needs 171 + 46 = 217 pixels across and gets
    // the 28-pixel height.
    SetSize(m_nColumn1Width + m_nColumn2Width, tallest < kTallTextFrom ? kMinEntryHeight : tallest + kTallTextPadding);
}

void CEditorUISubMenuItem::SetText(const CUtlText& text)
{
    if (!m_pTextLabel)
    {
        m_pTextLabel = new CEditorUILabel;
        m_pTextLabel->SetFont(kTextFont);
        m_pTextLabel->SetVisible(IsActive());
        UpdateTextColour();
    }
    m_pTextLabel->SetText(text, true);
    ComputeSize();
}

void CEditorUISubMenuItem::SetShortcutText(int actionId, const CUtlText& text)
{
    if (!m_pShortcutLabel)
    {
        m_pShortcutLabel = new CEditorUILabel;
        m_pShortcutLabel->SetFont(kShortcutFont);
        m_pShortcutLabel->SetColor(kSubMenuShortcutColour);
        m_pShortcutLabel->SetVisible(IsActive());
    }
    const IEditorHostServices* host = GetEditorHostServices();
    // A non-zero action shows its key binding and ignores the text; action 0, or no host, falls
    // back to the text.
    if (actionId != 0 && host)
        m_pShortcutLabel->SetText(host->GetKeyBindingText(actionId), true);
    else
        m_pShortcutLabel->SetText(text, true);
    ComputeSize();
}

void CEditorUISubMenuItem::SetFlyout(CEditorUISubMenu* flyout)
{
    // Without this check, setting the same flyout again would delete the one being kept.
    if (flyout == m_pFlyout)
        return;
    delete m_pFlyout;
    m_pFlyout = flyout;
    m_flFlyoutOpenTime = -1.0;
    m_flFlyoutCloseTime = -1.0;
    if (!flyout)
        return;
    flyout->SetParentEntry(this);
    flyout->SetActive(false);
    flyout->SetVisible(false);
}

void CEditorUISubMenuItem::AttachCheckBox(CEditorUICheckBox* checkBox)
{
    if (checkBox)
        checkBox->SetOwnerEntry(this);
    SetCheckWidget(checkBox);
}

void CEditorUISubMenuItem::SetCheckWidget(CEditorUIPanel* widget)
{
    if (widget == m_pCheckWidget)
        return;
    delete m_pCheckWidget;
    m_pCheckWidget = widget;
}

void CEditorUISubMenuItem::ActivateEntry()
{
    FireCallback(UI_CALLBACK_ACTIVATED);
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_SELECT);
}

void CEditorUISubMenuItem::OpenFlyout()
{
    if (!m_pFlyout)
        return;
    int flyoutWidth, flyoutHeight, column1Width, column2Width;
    m_pFlyout->GetLayout(&flyoutWidth, &flyoutHeight, &column1Width, &column2Width);
    int screenWidth = 0, screenHeight = 0;
    if (g_pEditorUIManager)
        g_pEditorUIManager->GetScreenSize(&screenWidth, &screenHeight);

    const int right = GetX() + GetWidth();
    // On a screen 1920 wide, an entry ending at 1800 has 120 pixels to its right; a flyout of 150
    // goes to the left instead and grows leftwards from the entry.
    const bool roomOnTheRight = screenWidth - right >= flyoutWidth;
    const int x = roomOnTheRight ? right : GetX() - flyoutWidth;
    const int directionX = roomOnTheRight ? 1 : -1;
    // With a screen 1080 high, an entry at y 1000 and a flyout 126 high, 80 pixels are left, so
    // the flyout starts at 874 and ends at the entry's top.
    const int y = screenHeight - GetY() < flyoutHeight ? GetY() - flyoutHeight : GetY();

    // Width, then position, then opening: SetPos aligns by the width, and Open measures its growth
    // by the size.
    m_pFlyout->SetColumnWidths(column1Width, column2Width);
    m_pFlyout->SetPos(x, y);
    // A flyout grows sideways only.
    m_pFlyout->Open(x, y, directionX, 0);
    m_pFlyout->SetVisible(true);
}

void CEditorUISubMenuItem::CloseFlyout()
{
    if (!m_pFlyout)
        return;
    m_pFlyout->FireCloseCallback();
    m_pFlyout->SetVisible(false);
    m_pFlyout->SetActive(false);
}

// The flyout goes only when the pointer is on the menu but off both this entry and the flyout. A
// pointer that left the menu altogether keeps it open, as does a parent without an owner menu.
bool CEditorUISubMenuItem::ShouldCloseFlyout() const
{
    if (m_bHovered)
        return false;
    const CEditorUIMenu* menu = m_pParent ? m_pParent->GetOwnerMenu() : nullptr;
    int x, y;
    LastMousePosition(&x, &y);
    return menu && menu->IsPointInside(x, y) && !(m_pFlyout && m_pFlyout->IsPointInside(x, y));
}

// Not a plain question: a yes also sets the hovered colour state. An entry with an open flyout
// stays highlighted while the pointer is in the flyout or outside the menu, places where
// ShouldCloseFlyout lets it stay.
bool CEditorUISubMenuItem::IsHighlighted()
{
    int x, y;
    LastMousePosition(&x, &y);
    bool highlighted = IsPointInside(x, y);
    if (!highlighted && m_pFlyout && m_pFlyout->IsActive())
    {
        const CEditorUIMenu* menu = m_pParent ? m_pParent->GetOwnerMenu() : nullptr;
        highlighted = m_pFlyout->IsPointInside(x, y) || (menu && !menu->IsPointInside(x, y));
    }
    if (highlighted)
        SetColorState(UI_COLOR_HOVERED);
    return highlighted;
}

void CEditorUISubMenuItem::FireEnteredCallback() { FireCallback(UI_CALLBACK_ENTERED); }

// These are the widths the entry needs, not those SetBounds gave it, so the submenu can find the
// widest.
void CEditorUISubMenuItem::GetColumnWidths(int* column1Width, int* height, int* column2Width) const
{
    *column1Width = m_nColumn1Width;
    *height = GetHeight();
    *column2Width = m_nColumn2Width;
}

bool CEditorUISubMenuItem::IsOnCheckWidget(int x, int y) const
{
    return m_pCheckWidget && m_pCheckWidget->IsPointInside(x, y);
}

void CEditorUISubMenuItem::SetColumnWidths(int column1Width, int column2Width)
{
    m_nColumn1Width = column1Width;
    m_nColumn2Width = column2Width;
}

void CEditorUISubMenuItem::UpdateTextColour()
{
    if (m_pTextLabel)
        m_pTextLabel->SetColor(IsDisabled() ? kSubMenuGreyedTextColour : kSubMenuEntryTextColour);
}
