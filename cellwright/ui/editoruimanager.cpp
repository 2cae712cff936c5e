/*
 * Owns the editor's widgets, menus and free-standing labels and drives them through input, steps
 * and painting. Init builds the lists, initialises the widgets and lays everything out; their
 * order then decides who gets a mouse state, steps and paints first. A mouse state goes to the
 * first active menu alone, or to all widgets when no menu is active, and the shared capture
 * pointer tells the caller whether a widget took it. Think updates the hover result and the fade,
 * and Paint refills the text queue that the host reads afterwards. Widgets reach the manager
 * through g_pEditorUIManager, so that has to be set before Init.
 */
#include "cellwright/ui/editoruimanager.h"

#include <stdlib.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruibordercontrols.h"
#include "cellwright/ui/editoruibudgetbar.h"
#include "cellwright/ui/editoruiconnectionview.h"
#include "cellwright/ui/editoruidraggablebutton.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimainmenu.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruitimeritem.h"
#include "cellwright/ui/editoruitoolbar.h"
#include "cellwright/ui/uiviewservices.h"

CEditorUIManager* g_pEditorUIManager = nullptr;

namespace {

bool IsValidFontIndex(int index) { return index >= 0 && index < kUIFontCount; }

// The images every widget may use, kept by index, in the order they load.
const char* const kSharedImages[kUIImageCount] = {
    "palette/undo_arrow.png",         "palette/redo_arrow.png",        "palette/checkbox_checked.png",
    "palette/checkbox_unchecked.png", "palette/checkbox_partial.png",  "palette/menu_item_checkmark.png",
    "palette/extrude_icon.png",       "palette/carve_icon.png",
};

// Images widgets ask for by name later; loaded here so the view has them.
const char* const kPreloadedImages[] = {
    "palette/timer_button_up.png",
    "palette/timer_button_down.png",
    "palette/flyout_menu_icon.png",
    "palette/menu_item_radiobutton_unselected.png",
    "palette/item_error_icon.png",
    "palette/lcd_start.png",
    "palette/lcdnoreset.png",
    "palette/lcdtimer.png",
    "palette/lcd_null.png",
};

// A new copy of a wide string, terminator included.
wchar_t* CopyWideText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* copy = new wchar_t[length + 1];
    wmemcpy(copy, text, length + 1);
    return copy;
}

// The text converted by the current locale into a new wide string; empty
// when it does not convert.
wchar_t* WidenText(const CUtlText& text)
{
    // No multibyte text has more characters than bytes.
    const size_t capacity = size_t(text.CharCount()) + 1;
    // The extra element guarantees room for the terminator: a CharCount of 5 gives 6 elements.
    // After a failed conversion the buffer may be partly written, hence the explicit empty string.
    wchar_t* wide = new wchar_t[capacity];
    if (mbstowcs(wide, text.Text(), capacity) == size_t(-1))
        wide[0] = L'\0';
    return wide;
}

template <class T>
void DeleteAll(CUtlDynArray<T*>& objects)
{
    for (int i = 0; i < objects.Count(); ++i)
        delete objects[i];
    objects.Purge();
}

}  // namespace

// Null without a manager as well as without a view, so callers have one pointer to test before
// drawing.
IEditorUIViewServices* GetUIViewServices() { return g_pEditorUIManager ? g_pEditorUIManager->GetViewServices() : nullptr; }

int GetUITextureId(const char* fileName)
{
    IEditorUIViewServices* view = GetUIViewServices();
    return view ? view->GetTextureId(fileName) : 0;
}

CEditorUIManager::CEditorUIManager(IEditorUIViewServices* view) : m_pView(view) { BuildPropertyMenuTables(); }

CEditorUIManager::~CEditorUIManager()
{
    // The main menu and the palette go first, while the widgets they made
    // still exist; the list walk below skips them, as it owns them too.
    delete m_pMainMenu;
    delete m_pPalette;
    for (int i = 0; i < m_Menus.Count(); ++i)
    {
        // The list stores panels, but CreateMenu fills it with CEditorUIMenu objects, which makes
        // this cast valid.
        CEditorUIMenu* menu = static_cast<CEditorUIMenu*>(m_Menus[i]);
        menu->Clear();
        delete menu;
    }
    m_Menus.Purge();
    for (int i = 0; i < m_Widgets.Count(); ++i)
        if (m_Widgets[i] != m_pMainMenu && m_Widgets[i] != m_pPalette)
            delete m_Widgets[i];
    m_Widgets.Purge();
    // Cleared only after the widget walk, which compares list entries with these two pointers to
    // avoid deleting them twice.
    m_pMainMenu = nullptr;
    m_pPalette = nullptr;
    m_pContextMenu = nullptr;
    m_pToolbar = nullptr;
    m_pConnectionView = nullptr;
    m_pBorderControls = nullptr;
    m_pBudgetBar = nullptr;
    for (CEditorUIMenu*& menu : m_pDropDownMenus)
        menu = nullptr;
    DeleteAll(m_Labels);
    for (CUtlDynArray<CUtlText>*& tokens : m_PropertyValueTokens)
    {
        delete tokens;
        tokens = nullptr;
    }
    // Cleared last, so that destructors run above can still reach the manager; the test leaves the
    // pointer alone when it names another manager.
    if (g_pEditorUIManager == this)
        g_pEditorUIManager = nullptr;
}

template <class Widget>
Widget* CEditorUIManager::AddTopLevelWidget()
{
    Widget* widget = new Widget;
    m_Widgets.AddToTail(widget);
    return widget;
}

// The size is stored first so that a widget's Init can already ask for it. All top-level pointers
// and menus are set before the first widget Init runs, since an Init may call the factories, and
// CreateDraggableButton hands on m_pPalette.
void CEditorUIManager::Init(int width, int height)
{
    m_nScreenWidth = width;
    m_nScreenHeight = height;

    m_pMainMenu = AddTopLevelWidget<CEditorUIMainMenu>();
    m_pPalette = AddTopLevelWidget<CEditorUIPalette>();
    m_pToolbar = AddTopLevelWidget<CEditorUIToolbar>();
    m_pConnectionView = AddTopLevelWidget<CEditorUIConnectionView>();
    m_pBorderControls = AddTopLevelWidget<CEditorUIBorderControls>();
    m_pBudgetBar = AddTopLevelWidget<CEditorUIBudgetBar>();

    // Created before the drop-down menus, so FindActiveMenu finds it first should several menus be
    // active.
    m_pContextMenu = CreateMenu();
    m_pContextMenu->SetActive(false);
    for (CEditorUIMenu*& menu : m_pDropDownMenus)
    {
        menu = CreateMenu();
        menu->SetActive(false);
    }

    for (int i = 0; i < kUIImageCount; ++i)
        m_Images[i] = GetUITextureId(kSharedImages[i]);
    // Only the loading matters here: the returned id is dropped, and widgets ask again by name.
    for (const char* image : kPreloadedImages)
        GetUITextureId(image);
    for (int digit = 0; digit < kLcdDigitCount; ++digit)
    {
        char name[32];
        FormatLcdDigitImageName(digit, name, sizeof(name));
        GetUITextureId(name);
    }

    // An Init may create widgets through the factories; they are appended
    // and initialised in this same walk.
    for (int i = 0; i < m_Widgets.Count(); ++i)
        m_Widgets[i]->Init();

    // Runs last, so the widgets added during the walk above are laid out too.
    SetScreenSize(width, height);
}

void CEditorUIManager::SetScreenSize(int width, int height)
{
    m_nScreenWidth = width;
    m_nScreenHeight = height;
    // A font the scheme changed takes effect in the layout below.
    for (int i = 0; i < m_Labels.Count(); ++i)
        m_Labels[i]->Measure();
    // Runs in creation order, so the main menu is laid out before the widgets made after it, its
    // own buttons included.
    for (int i = 0; i < m_Widgets.Count(); ++i)
        m_Widgets[i]->Layout(width, height);
    for (int i = 0; i < m_Menus.Count(); ++i)
        m_Menus[i]->Layout(width, height);
}

void CEditorUIManager::GetScreenSize(int* width, int* height) const
{
    *width = m_nScreenWidth;
    *height = m_nScreenHeight;
}

void CEditorUIManager::SetMousePosition(int x, int y)
{
    m_nMouseX = x;
    m_nMouseY = y;
}

void CEditorUIManager::GetMousePosition(int* x, int* y) const
{
    *x = m_nMouseX;
    *y = m_nMouseY;
}

bool CEditorUIManager::OnMouseMoved(const UIMouseState& state)
{
    // Compared before SetMousePosition overwrites the old position.
    if (state.x != m_nMouseX || state.y != m_nMouseY)
        m_bHoverTestDue = true;
    SetMousePosition(state.x, state.y);
    return DispatchMouseState(state);
}

bool CEditorUIManager::OnMousePressed(const UIMouseState& state)
{
    for (int i = 0; i < m_Menus.Count(); ++i)
    {
        CEditorUIPanel* menu = m_Menus[i];
        if (!menu->IsActive() || menu->IsPointInside(state.x, state.y))
            continue;
        menu->SetActive(false);
        // The context menu needs more than deactivation: CloseContextMenu also empties it and
        // makes a waiting tractor-beam connection. A menu that contains the press stays active and
        // is then the one DispatchMouseState serves.
        if (menu == m_pContextMenu)
            CloseContextMenu();
    }
    if (m_pPalette && !m_pPalette->IsPointOverPalette(state.x, state.y))
        m_pPalette->Collapse(true);
    return DispatchMouseState(state);
}

bool CEditorUIManager::OnMouseReleased(const UIMouseState& state) { return DispatchMouseState(state); }

bool CEditorUIManager::DispatchMouseState(const UIMouseState& state)
{
    // Chosen once per state: if the handler closes the menu, the widgets still do not see this
    // state. Even the capture holder gets nothing while a menu is active.
    if (CEditorUIPanel* menu = FindActiveMenu())
    {
        menu->HandleMouse(state);
    }
    else
    {
        // Widgets a handler creates join in at the end of this walk.
        for (int i = 0; i < m_Widgets.Count(); ++i)
            m_Widgets[i]->HandleMouse(state);
    }
    m_LastMouseState = state;
    return m_pCapturedWidget != nullptr;
}

CEditorUIPanel* CEditorUIManager::FindActiveMenu() const
{
    for (int i = 0; i < m_Menus.Count(); ++i)
        if (m_Menus[i]->IsActive())
            return m_Menus[i];
    return nullptr;
}

void CEditorUIManager::SetCapturedWidget(CEditorUIPanel* widget)
{
    // Clearing comes first so that a widget capturing again ends with its flag set; the other
    // order would leave it cleared. Null just releases the capture.
    if (m_pCapturedWidget)
        m_pCapturedWidget->SetCaptured(false);
    m_pCapturedWidget = widget;
    if (widget)
        widget->SetCaptured(true);
}

void CEditorUIManager::QueueText(const wchar_t* text, int x, int y, int fontIndex, const ColorRGBA& colour)
{
    UITextDrawCommand row;
    row.text = text;
    row.x = x;
    row.y = y;
    row.colour = colour;
    row.fontIndex = fontIndex;
    m_TextQueue.AddToTail(row);
}

// Points at the live slot, so a write through it changes the font handle for every user of that
// index.
int* CEditorUIManager::GetFontHandle(int index) { return IsValidFontIndex(index) ? &m_Fonts[index] : nullptr; }

void CEditorUIManager::SetFontHandle(int index, const int* handle)
{
    if (IsValidFontIndex(index) && handle)
        m_Fonts[index] = *handle;
}

void CEditorUIManager::LocalizeText(const CUtlText& text, wchar_t** out, bool localise)
{
    const IEditorHostServices* host = GetEditorHostServices();
    // Without a host or a translation the token itself is shown, so an untranslated
    // "QUINDLE2_Trialsmith_MainMenu_File" appears as written. Both branches below allocate with
    // new[], so the caller frees either result alike.
    const wchar_t* translation = localise && host ? host->FindLocalizedText(text.Text()) : nullptr;
    *out = translation ? CopyWideText(translation) : WidenText(text);
}

CEditorUILabel* CEditorUIManager::CreateLabel()
{
    // A new label starts invisible and without text, so the caller has to set both before it
    // shows.
    CEditorUILabel* label = new CEditorUILabel;
    m_Labels.AddToTail(label);
    return label;
}

CEditorUIPanel* CEditorUIManager::CreatePanel()
{
    CEditorUIPanel* panel = new CEditorUIPanel;
    m_Widgets.AddToTail(panel);
    return panel;
}

CEditorUIPushButton* CEditorUIManager::CreatePushButton()
{
    CEditorUIPushButton* button = new CEditorUIPushButton;
    m_Widgets.AddToTail(button);
    return button;
}

CEditorUIDraggableButton* CEditorUIManager::CreateDraggableButton()
{
    // The palette pointer is null until Init has made the palette, so item buttons are to be
    // created after that.
    CEditorUIDraggableButton* button = new CEditorUIDraggableButton(m_pPalette);
    m_Widgets.AddToTail(button);
    return button;
}

CEditorUIMenu* CEditorUIManager::CreateMenu()
{
    CEditorUIMenu* menu = new CEditorUIMenu;
    menu->Clear();
    m_Menus.AddToTail(menu);
    return menu;
}

CUtlText CEditorUIManager::GetErrorText(int bit) const
{
    return bit >= 0 && bit < kItemErrorBitCount ? m_ErrorTokens[bit] : CUtlText();
}

void CEditorUIManager::Think()
{
    if (m_bHoverTestDue)
        m_bMouseOverUI = IsPointerOnWidgets();
    // A widget's step may create widgets; they step from the next tick on.
    const int widgetCount = m_Widgets.Count();
    for (int i = 0; i < widgetCount; ++i)
        if (m_Widgets[i]->IsActive())
            m_Widgets[i]->Think();
    // Menus step after the widgets, so a menu that a widget's step has just opened steps in the
    // same tick.
    for (int i = 0; i < m_Menus.Count(); ++i)
        if (m_Menus[i]->IsActive())
            m_Menus[i]->Think();
    UpdateFade();
}

bool CEditorUIManager::IsPointerOnWidgets() const
{
    for (int i = 0; i < m_Widgets.Count(); ++i)
    {
        const CEditorUIPanel* widget = m_Widgets[i];
        // A widget that takes no press does not block the view under it, which is how the main
        // menu's logo area stays out of the result.
        if (widget->IsVisible() && widget->CapturesOnPress() && widget->IsPointInside(m_nMouseX, m_nMouseY))
            return true;
    }
    for (int i = 0; i < m_Menus.Count(); ++i)
        if (m_Menus[i]->IsActive() && m_Menus[i]->IsPointInside(m_nMouseX, m_nMouseY))
            return true;
    return false;
}

void CEditorUIManager::UpdateFade()
{
    IEditorHostServices* host = GetEditorHostServices();
    // Returns before the last zone is updated. If the pointer was in a zone before and is in one
    // afterwards, no new fade starts and the chrome returns at full once any old end time has
    // passed.
    if (!host || !host->UpdateDefault())
    {
        m_flFade = 0.0f;
        return;
    }
    const int zone = m_pView ? m_pView->GetCameraZone() : 0;
    const double now = g_EditorTime;
    // Only the step between zero and non-zero starts a fade; moving from one camera zone to
    // another does not. A missing view counts as zone 0.
    if (zone != 0 && m_nLastCameraZone == 0)
    {
        m_bFadingIn = true;
        m_flFadeEndTime = float(now + kUIFadeSeconds);
    }
    else if (zone == 0 && m_nLastCameraZone != 0)
    {
        m_bFadingIn = false;
        m_flFadeEndTime = float(now + kUIFadeSeconds);
    }

    if (m_flFadeEndTime > now)
    {
        // The share of the fade still to run; a reversal starts from the
        // far end.
        const float remaining = float((m_flFadeEndTime - now) / kUIFadeSeconds);
        // Entering a zone at 10.0 sets the end to 10.2; at 10.05 the remaining share is 0.15 / 0.2
        // = 0.75, so the fade is 0.25. Leaving at that moment restarts at 1 and runs down.
        m_flFade = m_bFadingIn ? 1.0f - remaining : remaining;
    }
    else if (zone != 0 && m_bFadingIn)
    {
        m_flFade = 1.0f;
    }
    else if (zone == 0 && !m_bFadingIn)
    {
        // Settles at exactly 0, which the main menu's Paint compares with to skip the bar.
        // m_bFadingIn follows the zone, so one of these two end branches applies once the time is
        // up.
        m_flFade = 0.0f;
    }
    m_nLastCameraZone = zone;
}

// The stored fade is not changed by an open menu, so it applies again as soon as the menu closes.
float CEditorUIManager::GetFade() const { return IsAnyDropDownMenuActive() ? 1.0f : m_flFade; }

bool CEditorUIManager::IsAnyDropDownMenuActive() const
{
    for (const CEditorUIMenu* menu : m_pDropDownMenus)
        if (menu && menu->IsActive())
            return true;
    return false;
}

void CEditorUIManager::Paint()
{
    // The rows of the last paint point into labels that may have changed.
    m_TextQueue.Purge();
    // Labels inside widgets queue their text rows during these calls, ahead of those of the
    // free-standing labels.
    for (int i = 0; i < m_Widgets.Count(); ++i)
        m_Widgets[i]->Paint();
    for (int i = 0; i < m_Menus.Count(); ++i)
        m_Menus[i]->Paint();
    for (int i = 0; i < m_Labels.Count(); ++i)
        m_Labels[i]->Paint();
}

int CEditorUIManager::GetRegionAtPoint(int x, int y) const
{
    if (m_pBorderControls)
    {
        // The answer is passed on unchanged, so the border controls' zones have to use the
        // UI_REGION_ numbers. Where areas overlap, the first test that matches wins.
        const int zone = m_pBorderControls->GetZoneAtPoint(x, y);
        if (zone != UI_REGION_NONE)
            return zone;
    }
    if (m_pToolbar && m_pToolbar->IsPointInside(x, y))
        return UI_REGION_TOP;
    if (m_pMainMenu && m_pMainMenu->IsPointOver(x, y))
        return UI_REGION_MAIN_MENU;
    if (m_pPalette && m_pPalette->IsPointOverPalette(x, y))
        return UI_REGION_PALETTE;
    return UI_REGION_NONE;
}

bool CEditorUIManager::CloseAllMenus()
{
    bool anyWasActive = false;
    for (int i = 0; i < m_Menus.Count(); ++i)
    {
        CEditorUIMenu* menu = static_cast<CEditorUIMenu*>(m_Menus[i]);
        // Read before Close, so the answer describes the state the caller found. Close is called
        // on inactive menus as well.
        anyWasActive = anyWasActive || menu->IsActive();
        menu->Close();
    }
    if (m_bConnectionPending)
        CommitPendingConnection();
    return anyWasActive;
}

void CEditorUIManager::CollapsePaletteAndReleaseCapture()
{
    if (m_pPalette)
        m_pPalette->Collapse(false);
    // Tested after the collapse, so a holder that the collapse has hidden is released too; a
    // visible holder keeps its capture.
    if (m_pCapturedWidget && !m_pCapturedWidget->IsVisible())
        SetCapturedWidget(nullptr);
}

bool CEditorUIManager::IsOverBudget() const { return m_pBudgetBar && m_pBudgetBar->IsOverBudget(); }

void CEditorUIManager::ShowConnectionView()
{
    if (!m_pConnectionView)
        return;
    m_pConnectionView->SetVisible(true);
    m_pConnectionView->SetActive(true);
    // The selection is read once, at this call; a later change of selection does not move the
    // source.
    m_pConnectionView->SetSource(g_EditorItemFactory.GetSelectedItem());
    m_pConnectionView->SetTarget(nullptr);
}

void CEditorUIManager::SetConnectionViewTarget(CEditorItemBase* target)
{
    if (m_pConnectionView)
        m_pConnectionView->SetTarget(target);
}

void CEditorUIManager::HideConnectionView()
{
    if (!m_pConnectionView)
        return;
    m_pConnectionView->SetVisible(false);
    m_pConnectionView->SetActive(false);
    // No item pointer is kept while the view is hidden.
    m_pConnectionView->SetSource(nullptr);
    m_pConnectionView->SetTarget(nullptr);
}

// The item is only compared by address here, not read.
void CEditorUIManager::OnItemRemoved(const CEditorItemBase* item)
{
    if (m_pConnectionView)
        m_pConnectionView->OnItemRemoved(item);
    // Deleting does not close menus: an open item menu stops reading the
    // item's errors, and a waiting tractor-beam connection is dropped.
    if (m_pContextMenu)
    {
        const CUtlDynArray<CEditorUISubMenu*>& subMenus = m_pContextMenu->GetSubMenus();
        for (int i = 0; i < subMenus.Count(); ++i)
            if (subMenus[i]->GetErrorItem() == item)
                subMenus[i]->SetErrorItem(nullptr);
    }
    if (m_bConnectionPending && (item == m_pPendingSender || item == m_pPendingReceiver))
    {
        // Losing either end drops the whole connection; otherwise a later CommitPendingConnection
        // would work with a pointer to a removed item. The type returns to standard so that the
        // next connection does not inherit this choice.
        m_bConnectionPending = false;
        m_pPendingSender = nullptr;
        m_pPendingReceiver = nullptr;
        m_nPendingConnectionType = CONNECTION_STANDARD;
    }
}

CEditorUIMenu* CEditorUIManager::GetDropDownMenu(int index) const
{
    return index >= 0 && index < kDropDownMenuCount ? m_pDropDownMenus[index] : nullptr;
}

// An index out of range gives 0, the same answer as an image asked for without a view.
int CEditorUIManager::GetImage(int index) const { return index >= 0 && index < kUIImageCount ? m_Images[index] : 0; }

void CEditorUIManager::ShowTractorBeamConnectionMenuOf(void* context, CEditorItemBase* sender,
                                                       CEditorItemBase* receiver)
{
    // The context has to be a CEditorUIManager pointer, as the cast cannot check it.
    static_cast<CEditorUIManager*>(context)->ShowTractorBeamConnectionMenu(sender, receiver);
}
