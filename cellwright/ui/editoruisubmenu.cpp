/*
 * Arranges menu entries in two columns, opens the list with a growing outline and paints it with
 * title, separators and error box. ComputeSize takes the widest need of each column from the
 * entries, and Open hands the widths back while placing them, so size and position must be settled
 * before Open runs. Until the open-done flag is set, Think grows the outline by the editor clock
 * and Paint draws nothing else; FinishOpening sets it and shows title and entries. Entries can own
 * flyouts of this type, so deletion, hit tests and closing run through a chain of submenus.
 */
#include "cellwright/ui/editoruisubmenu.h"

#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/uiviewservices.h"
#include "foundation/utltext.h"

namespace {

constexpr int kTitleFont = 3;
constexpr int kErrorLineFont = 3;
constexpr ColorRGBA kTitleColour = {228, 228, 228, 255};
constexpr ColorRGBA kTitleBarColour = {0, 0, 0, 196};
constexpr ColorRGBA kIconColumnColour = {200, 200, 200, 240};
constexpr ColorRGBA kEdgeColour = {0, 0, 0, 196};  // separator line, outlines
constexpr ColorRGBA kSeparatorHighlight = {255, 255, 255, 255};
constexpr ColorRGBA kShadowColour = {0, 0, 0, 128};
constexpr ColorRGBA kErrorBoxColour = {255, 216, 0, 185};
constexpr ColorRGBA kErrorBoxOutline = {165, 158, 0, 255};
constexpr ColorRGBA kErrorLineColour = {0, 0, 0, 255};

// The title bar is this much taller than its text.
constexpr int kTitleBarPadding = 6;
constexpr int kTitleRightMargin = 3;
// Entries sit this far inside the submenu's edges.
constexpr int kEntryMargin = 5;
constexpr int kSeparatorGap = 10;
constexpr int kIconColumnWidth = 40;
constexpr int kSeparatorInset = 5;
constexpr int kShadowWidth = 4;
constexpr int kShadowOffset = 3;
constexpr int kErrorIconSide = 40;
constexpr int kErrorBoxMargin = 5;
constexpr int kErrorLineSpacing = 5;
constexpr int kErrorTextIndent = 50;

}  // namespace

CEditorUISubMenu::CEditorUISubMenu(const CUtlText& title)
{
    m_pTitleLabel = new CEditorUILabel;
    m_pTitleLabel->SetText(title, true);
    m_pTitleLabel->SetFont(kTitleFont);
    m_pTitleLabel->SetColor(kTitleColour);
    m_pTitleLabel->SetVisible(false);
    int titleWidth, titleHeight;
    m_pTitleLabel->GetSize(&titleWidth, &titleHeight);
    // The bar height follows the measured title, which is why text and font are set first; a title
    // 16 pixels high gives a bar of 22.
    m_nTitleBarHeight = titleHeight + kTitleBarPadding;
    ComputeSize();
}

// Each entry deletes its own flyout, so this takes down the whole tree below. The error item is
// only pointed to and is left alone.
CEditorUISubMenu::~CEditorUISubMenu()
{
    delete m_pTitleLabel;
    for (int i = 0; i < m_Entries.Count(); ++i)
        delete m_Entries[i];
    m_Entries.Purge();
    DeleteErrorLines();
    m_ErrorLines.Purge();
    m_Separators.Purge();
}

void CEditorUISubMenu::Paint()
{
    if (!IsVisible() || !IsActive())
        return;
    if (!m_bOpenDone)
    {
        PaintOpeningOutline();
        return;
    }
    if (!m_bFlyout)
    {
        if (IEditorUIViewServices* view = GetUIViewServices())
            view->DrawFilledRect2D(GetX(), GetY(), GetWidth(), m_nTitleBarHeight, kTitleBarColour);
        PaintErrorPanel();
    }
    PaintBody();
    m_pTitleLabel->Paint();
    for (int i = 0; i < m_Entries.Count(); ++i)
        m_Entries[i]->Paint();
}

void CEditorUISubMenu::PaintOpeningOutline() const
{
    IEditorUIViewServices* view = GetUIViewServices();
    if (!view)
        return;
    const int width = int(m_flAnimatedWidth);
    const int height = int(m_flAnimatedHeight);
    // The outline grows out of the corner the submenu opens from.
    const int left = m_nDirectionX == -1 ? GetX() + GetWidth() - width : GetX();
    // The edge that growth starts from stays put: opening upwards at y 100 with height 200, an
    // outline grown to 50 has its top at 250 and its bottom at 300.
    const int top = m_nDirectionY == -1 ? GetY() + GetHeight() - height : GetY();
    view->DrawRectOutline2D(left, top, width, height, kEdgeColour);
}

void CEditorUISubMenu::PaintBody() const
{
    IEditorUIViewServices* view = GetUIViewServices();
    if (!view)
        return;
    const int x = GetX(), y = GetY(), w = GetWidth(), h = GetHeight();
    const int t = m_nTitleBarHeight;
    view->DrawFilledRect2D(x, y + t, kIconColumnWidth, h - t, kIconColumnColour);
    view->DrawFilledRect2D(x + kIconColumnWidth, y + t, w - kIconColumnWidth, h - t, kSubMenuBodyColour);
    for (int i = 0; i < m_Separators.Count(); ++i)
    {
        // GetEntryOffset includes this separator's gap but not the margin above the first entry,
        // which puts the line in the middle of the gap. With 28-pixel entries and a separator
        // after the first, the offset is 38, while the first entry ends at 33 and the second
        // begins at 43.
        const int s = y + t + GetEntryOffset(m_Separators[i]);
        const int left = x + kIconColumnWidth + kSeparatorInset;
        const int right = x + w - kSeparatorInset;
        view->DrawLine2D(left, s, right, s, kEdgeColour);
        view->DrawLine2D(left, s + 1, right, s + 1, kSeparatorHighlight);
    }
    view->DrawRectOutline2D(x, y + t, w - 1, h - t, kEdgeColour);
    // The shadow lies outside the panel's rectangle. Its two strips meet at the lower left corner
    // without overlapping, as a translucent colour darkens where it is drawn twice.
    view->DrawFilledRect2D(x - kShadowWidth, y + kShadowOffset, kShadowWidth, h, kShadowColour);
    view->DrawFilledRect2D(x, y + h, w - kShadowWidth, kShadowOffset, kShadowColour);
}

void CEditorUISubMenu::PaintErrorPanel()
{
    IEditorUIViewServices* view = GetUIViewServices();
    if (!view || m_ErrorLines.IsEmpty())
        return;
    int linesHeight = 0;
    for (int i = 0; i < m_ErrorLines.Count(); ++i)
    {
        int width, height;
        m_ErrorLines[i]->GetSize(&width, &height);
        linesHeight += height;
    }
    // Spacing goes between lines only; the early return guarantees at least one. Two lines of 16
    // pixels make 37, less than the icon's 40, so the box is 50 high; three make 58 and a box of
    // 68.
    linesHeight += kErrorLineSpacing * (m_ErrorLines.Count() - 1);
    const int boxHeight = (linesHeight > kErrorIconSide ? linesHeight : kErrorIconSide) + 2 * kErrorBoxMargin;
    const int x = GetX(), top = GetY() - boxHeight;

    view->DrawFilledRect2D(x, top, GetWidth(), boxHeight, kErrorBoxColour);
    view->DrawRectOutline2D(x, top, GetWidth(), boxHeight, kErrorBoxOutline);
    view->DrawTexturedRect2D(x + kErrorBoxMargin, top + boxHeight / 2 - kErrorIconSide / 2, kErrorIconSide,
                             kErrorIconSide, m_nErrorIcon, kWhite);
    int lineY = top + kErrorBoxMargin;
    for (int i = 0; i < m_ErrorLines.Count(); ++i)
    {
        CEditorUILabel* line = m_ErrorLines[i];
        line->SetPos(x + kErrorTextIndent, lineY);
        line->Paint();
        int width, height;
        line->GetSize(&width, &height);
        lineY += height + kErrorLineSpacing;
    }
}

// Right-aligning the title uses the current width, so the width has to be set before this call.
// Entries are not moved here; Open places them.
void CEditorUISubMenu::SetPos(int x, int y)
{
    CEditorUIPanel::SetPos(x, y);
    int titleWidth, titleHeight;
    m_pTitleLabel->GetSize(&titleWidth, &titleHeight);
    m_pTitleLabel->SetPos(x + GetWidth() - titleWidth - kTitleRightMargin,
                          y + m_nTitleBarHeight / 2 - titleHeight / 2);
}

void CEditorUISubMenu::Layout(int screenWidth, int screenHeight)
{
    m_pTitleLabel->Measure();
    for (int i = 0; i < m_Entries.Count(); ++i)
        m_Entries[i]->Layout(screenWidth, screenHeight);
}

void CEditorUISubMenu::SetVisible(bool visible)
{
    CEditorUIPanel::SetVisible(visible);
    for (int i = 0; i < m_Entries.Count(); ++i)
        m_Entries[i]->SetVisible(visible);
}

void CEditorUISubMenu::SetActive(bool active)
{
    CEditorUIPanel::SetActive(active);
    m_pTitleLabel->SetVisible(active && !m_bFlyout);
    SetEntriesActive(active);
}

void CEditorUISubMenu::HandleMouse(const UIMouseState& state)
{
    CEditorUIPanel::HandleMouse(state);
    for (int i = 0; i < m_Entries.Count(); ++i)
        m_Entries[i]->HandleMouse(state);
}

// The search recurses through open flyouts, so a pointer in a nested flyout still counts as inside
// each submenu it hangs from.
bool CEditorUISubMenu::IsPointInside(int px, int py) const
{
    if (CEditorUIPanel::IsPointInside(px, py))
        return true;
    for (int i = 0; i < m_Entries.Count(); ++i)
    {
        const CEditorUISubMenu* flyout = m_Entries[i]->GetFlyout();
        if (flyout && flyout->IsActive() && flyout->IsPointInside(px, py))
            return true;
    }
    return false;
}

void CEditorUISubMenu::Think()
{
    for (int i = 0; i < m_Entries.Count(); ++i)
        if (m_Entries[i]->IsActive())
            m_Entries[i]->Think();
    if (IsActive() && !m_bOpenDone)
    {
        if (m_nDirectionX != 0)
            m_flAnimatedWidth += m_flWidthSpeed * g_EditorFrameTime;
        if (m_nDirectionY != 0)
            m_flAnimatedHeight += m_flHeightSpeed * g_EditorFrameTime;
        int mouseX = 0, mouseY = 0;
        if (g_pEditorUIManager)
            g_pEditorUIManager->GetMousePosition(&mouseX, &mouseY);
        // A pointer inside the final rectangle ends the animation early, so the entries under it
        // need no further wait. Otherwise a submenu opened at 10.0 seconds finishes at the first
        // Think from 10.15 on.
        if (g_EditorTime >= m_flAnimationEndTime || IsPointInside(mouseX, mouseY))
            FinishOpening();
    }
    // Rebuilding the labels with each Think picks up error flags of the item that changed since
    // the last one.
    RefreshErrorLines();
}

void CEditorUISubMenu::AddEntry(CEditorUISubMenuItem* entry)
{
    if (!entry)
        return;
    // The index is read before the append, so it equals the entry's place in the list. Add an
    // entry once only, because the destructor deletes each element.
    entry->SetIndex(m_Entries.Count());
    entry->SetActive(false);
    m_Entries.AddToTail(entry);
    m_bLayoutDirty = true;
}

void CEditorUISubMenu::AddSeparator()
{
    if (m_Entries.IsEmpty())
        return;
    m_Separators.AddToTail(m_Entries.Count());
    m_bLayoutDirty = true;
}

void CEditorUISubMenu::ComputeSize()
{
    if (!m_bLayoutDirty)
        return;
    m_bLayoutDirty = false;
    if (m_bFlyout)
        m_nTitleBarHeight = 0;
    int column1Width = 0, column2Width = 0, entriesHeight = 0;
    for (int i = 0; i < m_Entries.Count(); ++i)
    {
        int entryColumn1, entryHeight, entryColumn2;
        m_Entries[i]->GetColumnWidths(&entryColumn1, &entryHeight, &entryColumn2);
        if (entryColumn1 > column1Width)
            column1Width = entryColumn1;
        if (entryColumn2 > column2Width)
            column2Width = entryColumn2;
        entriesHeight += entryHeight;
    }
    m_nColumn1Width = column1Width;
    m_nColumn2Width = column2Width;
    // The widest columns may come from different entries: needs of 120 and 16 beside 90 and 60
    // give 120 + 60 + 10 = 190 wide. Three 28-pixel entries, one separator and a 22-pixel bar give
    // 84 + 10 + 22 + 10 = 126 high.
    SetSize(column1Width + column2Width + 2 * kEntryMargin,
            entriesHeight + kSeparatorGap * m_Separators.Count() + m_nTitleBarHeight + 2 * kEntryMargin);
}

void CEditorUISubMenu::GetLayout(int* width, int* height, int* column1Width, int* column2Width)
{
    ComputeSize();
    GetSize(width, height);
    *column1Width = m_nColumn1Width;
    *column2Width = m_nColumn2Width;
}

void CEditorUISubMenu::SetColumnWidths(int column1Width, int column2Width)
{
    m_nColumn1Width = column1Width;
    m_nColumn2Width = column2Width;
    SetWidth(column1Width + column2Width + 2 * kEntryMargin);
}

int CEditorUISubMenu::GetEntryOffset(int n) const
{
    int offset = 0;
    for (int i = 0; i < n && i < m_Entries.Count(); ++i)
        offset += m_Entries[i]->GetHeight();
    for (int k = 1; k <= n; ++k)
        if (IsSeparatorAfter(k))
            offset += kSeparatorGap;
    return offset;
}

bool CEditorUISubMenu::IsSeparatorAfter(int entryCount) const
{
    for (int i = 0; i < m_Separators.Count(); ++i)
        if (m_Separators[i] == entryCount)
            return true;
    return false;
}

void CEditorUISubMenu::Open(int x, int y, int directionX, int directionY)
{
    // Placing uses the column widths as they stand and the speeds below use the panel's size, so
    // the caller sizes and positions the submenu first, as an entry's OpenFlyout does.
    PlaceEntries(x, y);
    m_nDirectionX = directionX;
    m_nDirectionY = directionY;
    // The submenu's own flag only: title and entries wait for the animation.
    CEditorUIPanel::SetActive(true);
    FireCallback(UI_CALLBACK_SUBMENU_OPENED);

    const IEditorHostServices* host = GetEditorHostServices();
    if (host && !host->AreUIAnimationsEnabled())
    {
        FinishOpening();
        return;
    }
    m_bOpenDone = false;
    m_flAnimationEndTime = g_EditorTime + kSubMenuOpenSeconds;
    // Each axis covers its full length in the set time: 240 pixels in 0.15 seconds is 1600 pixels
    // a second.
    m_flWidthSpeed = GetWidth() / kSubMenuOpenSeconds;
    m_flHeightSpeed = GetHeight() / kSubMenuOpenSeconds;
    m_flAnimatedWidth = directionX != 0 ? 0.0 : GetWidth();
    m_flAnimatedHeight = directionY != 0 ? 0.0 : GetHeight();
    m_pTitleLabel->SetVisible(false);
    SetEntriesActive(false);
}

// This walk has to agree with GetEntryOffset, from which the separators are drawn: entry i starts
// at the bar's bottom plus the margin plus GetEntryOffset(i).
void CEditorUISubMenu::PlaceEntries(int x, int y)
{
    int entryY = y + m_nTitleBarHeight + kEntryMargin;
    for (int i = 0; i < m_Entries.Count(); ++i)
    {
        CEditorUISubMenuItem* entry = m_Entries[i];
        entry->SetBounds(x + kEntryMargin, entryY, m_nColumn1Width, m_nColumn2Width);
        entryY += entry->GetHeight();
        if (IsSeparatorAfter(i + 1))
            entryY += kSeparatorGap;
    }
}

void CEditorUISubMenu::FinishOpening()
{
    m_bOpenDone = true;
    m_pTitleLabel->SetVisible(!m_bFlyout);
    SetEntriesActive(true);
}

void CEditorUISubMenu::SetEntriesActive(bool active)
{
    for (int i = 0; i < m_Entries.Count(); ++i)
        m_Entries[i]->SetActive(active);
}

// The submenu keeps a bare pointer and asks the item for its flags on each refresh, so the item
// must outlive that use or be replaced with null, which empties the list.
void CEditorUISubMenu::SetErrorItem(CEditorItemBase* item)
{
    m_pErrorItem = item;
    m_nErrorIcon = GetUITextureId("palette/item_error_icon.png");
}

void CEditorUISubMenu::RefreshErrorLines()
{
    DeleteErrorLines();
    if (!m_pErrorItem || !g_pEditorUIManager)
        return;
    for (int bit = 0; bit < kItemErrorBitCount; ++bit)
    {
        if (!m_pErrorItem->HasErrorFlag(bit))
            continue;
        CEditorUILabel* line = new CEditorUILabel;
        line->SetText(g_pEditorUIManager->GetErrorText(bit), true);
        line->SetFont(kErrorLineFont);
        line->SetColor(kErrorLineColour);
        line->SetVisible(true);
        m_ErrorLines.AddToTail(line);
    }
}

void CEditorUISubMenu::DeleteErrorLines()
{
    for (int i = 0; i < m_ErrorLines.Count(); ++i)
        delete m_ErrorLines[i];
    m_ErrorLines.RemoveAll();
}

// The index is kept even when no entry has it. SetRadioSelection alone moves the mark and leaves
// the stored index as it was.
void CEditorUISubMenu::SetSelectedIndex(int index)
{
    m_nSelectedIndex = index;
    SetRadioSelection(index);
}

void CEditorUISubMenu::SetRadioSelection(int index)
{
    for (int i = 0; i < m_Entries.Count(); ++i)
        m_Entries[i]->SetRadioSelected(i == index);
}

void CEditorUISubMenu::FireSelectedEntered()
{
    // The index may come from a property value read from a chamber file.
    if (m_Entries.IsValidIndex(m_nSelectedIndex))
        m_Entries[m_nSelectedIndex]->FireEnteredCallback();
}

// A hidden submenu stays silent, so callers must fire this before they hide it.
void CEditorUISubMenu::FireCloseCallback()
{
    if (IsVisible())
        FireCallback(UI_CALLBACK_SUBMENU_CLOSING);
}

void CEditorUISubMenu::CloseRootMenu()
{
    // Climbs from a flyout to the submenu holding its entry until one has no parent entry. Only
    // that root's owner menu is asked, so a choice two levels down closes the whole menu.
    CEditorUISubMenu* root = this;
    while (root->m_pParentEntry && root->m_pParentEntry->GetParentSubMenu())
        root = root->m_pParentEntry->GetParentSubMenu();
    if (root->m_pOwnerMenu)
        root->m_pOwnerMenu->Close();
}

void CEditorUISubMenu::PaintFlyouts()
{
    // Paint leaves flyouts out, so this separate pass lets them be drawn over the entries; closed
    // ones return early from their own Paint.
    for (int i = 0; i < m_Entries.Count(); ++i)
        if (CEditorUISubMenu* flyout = m_Entries[i]->GetFlyout())
            flyout->Paint();
}

void CEditorUISubMenu::SetParentEntry(CEditorUISubMenuItem* entry)
{
    m_pParentEntry = entry;
    m_bFlyout = entry != nullptr;
    // A flyout loses its title bar at the next sizing.
    m_bLayoutDirty = true;
}
