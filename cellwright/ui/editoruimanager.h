// The editor widgets' manager: the root of the widget tree, which owns every
// widget, menu and label, dispatches the mouse to them and keeps the single
// pointer capture, the font handles and the text rows the host draws after
// the UI pass. The view embeds it and reaches it, as every widget does,
// through g_pEditorUIManager.
#pragma once

#include <wchar.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/ui/editoruipanel.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CEditorItemBase;
class CEditorUIBorderControls;
class CEditorUIBudgetBar;
class CEditorUICheckBox;
class CEditorUIConnectionView;
class CEditorUIDraggableButton;
class CEditorUILabel;
class CEditorUIMainMenu;
class CEditorUIMenu;
class CEditorUIPalette;
class CEditorUIPushButton;
class CEditorUISubMenu;
class CEditorUISubMenuItem;
class CEditorUIToolbar;
class IEditorUIViewServices;

// The host draws texts with 4-byte characters, and queued rows point at
// labels' texts as they are.
static_assert(sizeof(wchar_t) == 4, "label texts are 4-byte wide strings");

// One text row the host draws after the UI pass. The text is the label's
// own buffer, not a copy: it lives until the next paint of the widgets.
struct UITextDrawCommand
{
    const wchar_t* text = nullptr;
    int x = 0;
    int y = 0;
    ColorRGBA colour = {255, 255, 255, 255};
    int fontIndex = 0;
};

// Screen regions of the chrome, as GetRegionAtPoint answers; the view's
// camera operations start from the strips and the bar.
constexpr int UI_REGION_NONE = 0;
constexpr int UI_REGION_ORBIT_STRIP = 1;
constexpr int UI_REGION_PAN_STRIP = 2;
constexpr int UI_REGION_ZOOM_BAR = 3;
constexpr int UI_REGION_TOP = 4;  // the top strip or the toolbar
constexpr int UI_REGION_PALETTE = 5;
constexpr int UI_REGION_MAIN_MENU = 6;

// The drop-down menus of the main menu bar: File, Edit, Help.
constexpr int kDropDownMenuCount = 3;
// Seconds the chrome takes to fade in or out.
constexpr float kUIFadeSeconds = 0.2f;

// Host font handles the labels choose from by index.
constexpr int kUIFontCount = 8;
// Images every widget may use, loaded once by name, by index.
constexpr int UI_IMAGE_UNDO_ARROW = 0;
constexpr int UI_IMAGE_REDO_ARROW = 1;
constexpr int UI_IMAGE_CHECKBOX_CHECKED = 2;
constexpr int UI_IMAGE_CHECKBOX_UNCHECKED = 3;
constexpr int UI_IMAGE_CHECKBOX_PARTIAL = 4;
constexpr int UI_IMAGE_MENU_CHECKMARK = 5;
constexpr int UI_IMAGE_EXTRUDE_ICON = 6;
constexpr int UI_IMAGE_CARVE_ICON = 7;
constexpr int kUIImageCount = 8;
// Localisation tokens of the connection visibility values, one per value.
constexpr int kConnectionVisibilityCount = kConnectionShowNothing + 1;

// How a property appears in an item's context menu.
enum EPropertyEntryKind
{
    PROPERTY_ENTRY_NONE = 0,
    PROPERTY_ENTRY_CHECK,   // a check box
    PROPERTY_ENTRY_CHOICE,  // a flyout of values
    PROPERTY_ENTRY_TIMER,   // the timer's display and arrows
};

class CEditorUIManager
{
public:
    // Widgets draw through the view, which the view hands in as it
    // constructs its manager; without one nothing is drawn. The tables of
    // the item menus are filled here.
    explicit CEditorUIManager(IEditorUIViewServices* view = nullptr);
    // Deletes every widget, menu and label it holds, each once: the main
    // menu, the palette and the menus first, then the other widgets, then
    // the labels.
    ~CEditorUIManager();
    CEditorUIManager(const CEditorUIManager&) = delete;
    CEditorUIManager& operator=(const CEditorUIManager&) = delete;

    IEditorUIViewServices* GetViewServices() const { return m_pView; }

    // Builds the widget tree for a screen of that size: the six top-level
    // widgets (main menu bar, palette, toolbar, connection view, border
    // controls, budget bar), the context-menu root and the File, Edit and
    // Help menus, the shared images; then every widget's Init, widgets that
    // an Init creates included, and the layout. Called once, while this is
    // g_pEditorUIManager, through which the widgets make their parts.
    void Init(int width, int height);

    // ---- Screen and mouse ----

    void GetScreenSize(int* width, int* height) const;
    // Stores the pointer position only: nothing is dispatched and no hover
    // test becomes due. For moves during a drag the widgets did not take.
    void SetMousePosition(int x, int y);
    void GetMousePosition(int* x, int* y) const;

    // ---- Mouse dispatch: each answers whether a widget holds the capture
    // afterwards, which for a press means the widgets took it ----

    // A hover test becomes due when the position changed.
    bool OnMouseMoved(const UIMouseState& state);
    // Also for double clicks. Closes the menus the press lies outside of
    // and the palette when it lies off the palette, then dispatches, so a
    // press outside an open menu reaches the widgets under it at once.
    bool OnMousePressed(const UIMouseState& state);
    bool OnMouseReleased(const UIMouseState& state);
    // The first active menu alone gets the state, as an open menu is modal;
    // with none, every top-level widget gets it, in creation order.
    bool DispatchMouseState(const UIMouseState& state);

    // ---- The pointer capture: at most one widget holds it ----

    // Clears the previous holder's flag before the new holder's is set.
    void SetCapturedWidget(CEditorUIPanel* widget);
    CEditorUIPanel* GetCapturedWidget() const { return m_pCapturedWidget; }

    // ---- Text and fonts ----

    // Queues one text row; the colour is copied, the text is not.
    void QueueText(const wchar_t* text, int x, int y, int fontIndex, const ColorRGBA& colour);
    const CUtlDynArray<UITextDrawCommand>& GetTextDrawQueue() const { return m_TextQueue; }
    // The slot of font index 0..7; null for any other index.
    int* GetFontHandle(int index);
    // Stores *handle in the slot of font index 0..7; other indices are ignored.
    void SetFontHandle(int index, const int* handle);
    // A new wide string for a label, which the caller frees with delete[]:
    // the host's translation of the whole text when localise is set and the
    // host has one, else the text itself, converted by the current locale
    // (empty when it does not convert).
    static void LocalizeText(const CUtlText& text, wchar_t** out, bool localise);

    // ---- Factories: the manager owns what they return ----

    // A free-standing label, painted after every widget.
    CEditorUILabel* CreateLabel();
    // Top-level widgets, which take part in dispatch after those made before.
    CEditorUIPanel* CreatePanel();
    CEditorUIPushButton* CreatePushButton();
    // An item button of the palette, a top-level widget like the two above.
    CEditorUIDraggableButton* CreateDraggableButton();
    // A pop-up menu, empty and inactive, that takes part in dispatch after
    // the menus made before it.
    CEditorUIMenu* CreateMenu();

    // ---- Frame ----

    // Lays the widget tree out again for a screen of that size in pixels,
    // the hidden menus included; every label is measured again first.
    void SetScreenSize(int width, int height);
    // The widgets' per-tick step: the hover test once the pointer has moved,
    // the active widgets' and menus' steps, then the chrome's fade.
    void Think();
    // The widgets, then the menus over them, then every label's text row.
    void Paint();
    // The chrome's fade, 0 faded out to 1 shown; 1 while a drop-down menu
    // is open, whatever the fade.
    void SetFade(float fade) { m_flFade = fade; }
    float GetFade() const;
    bool IsAnyDropDownMenuActive() const;
    // Runs the chrome's fade after the camera zone the pointer is in: 0 at
    // once while the editor is hidden, else in or out over kUIFadeSeconds
    // as the pointer enters or leaves the camera zones.
    void UpdateFade();

    // ---- What the view asks of the widgets about the pointer ----

    // The screen region a point lies in: UI_REGION_ values, the border
    // strips first, then the toolbar, the main menu bar and the palette.
    int GetRegionAtPoint(int x, int y) const;
    // Whether the pointer was over a widget at the last hover test.
    bool IsMouseOverUI() const { return m_bMouseOverUI; }
    // Asks every menu to close at its next step and makes a pending
    // tractor-beam connection; true when a menu was open.
    bool CloseAllMenus();
    // Closes the palette at once and gives up a capture that a hidden
    // widget holds.
    void CollapsePaletteAndReleaseCapture();
    // Whether the chamber is over its budget, as the budget bar shows it.
    bool IsOverBudget() const;

    // ---- The connection view, during connection mode ----

    // Shows the band from the selected item, with no target yet.
    void ShowConnectionView();
    void SetConnectionViewTarget(CEditorItemBase* target);
    void HideConnectionView();
    // Told of every item the item manager removes or destroys, so that no
    // widget keeps pointing at it.
    void OnItemRemoved(const CEditorItemBase* item);

    // ---- The widgets ----

    CEditorUIMainMenu* GetMainMenu() const { return m_pMainMenu; }
    CEditorUIPalette* GetPalette() const { return m_pPalette; }
    CEditorUIToolbar* GetToolbar() const { return m_pToolbar; }
    CEditorUIBorderControls* GetBorderControls() const { return m_pBorderControls; }
    CEditorUIConnectionView* GetConnectionView() const { return m_pConnectionView; }
    CEditorUIBudgetBar* GetBudgetBar() const { return m_pBudgetBar; }
    CEditorUIMenu* GetContextMenu() const { return m_pContextMenu; }
    // File 0, Edit 1, Help 2; null for any other index.
    CEditorUIMenu* GetDropDownMenu(int index) const;
    // Fills the drop-down menu of that index afresh and opens it, closing
    // the other two; nothing when it is open already.
    void OpenDropDownMenu(int index);
    // Each fills its drop-down menu and opens it under its button of the
    // main menu bar.
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildHelpMenu();
    // One of the texture ids of the shared images (undo and redo arrows,
    // check boxes, check mark, extrude and carve icons); 0 for another index.
    int GetImage(int index) const;

    // ---- Context menus ----

    // Opens the context menu at the pointer: of the item (or of the items
    // in the selection box when none is given) with the selection's menu
    // below, or of the chamber alone. Nothing opens over an open drop-down
    // menu or the open palette.
    void OpenContextMenu(CEditorItemBase* item, bool chamberOnly);
    // Empties the context-menu root and makes a pending tractor-beam
    // connection.
    void CloseContextMenu();
    // Makes the tractor-beam connection that waits for the user's choice,
    // undoably, while both items are still there and may be linked; either
    // way nothing waits afterwards.
    void CommitPendingConnection();
    // The connection type (standard or polarity) the waiting tractor-beam
    // connection is to be made with.
    void SetPendingConnectionType(int type);
    bool IsConnectionPending() const { return m_bConnectionPending; }
    CEditorItemBase* GetPendingSender() const { return m_pPendingSender; }
    CEditorItemBase* GetPendingReceiver() const { return m_pPendingReceiver; }
    int GetPendingConnectionType() const { return m_nPendingConnectionType; }
    // The localisation token of an item error bit 0..4; empty for any other.
    CUtlText GetErrorText(int bit) const;

    // Opens the context menu that asks which kind of connection into the
    // tractor beam to make; the connection waits until the menu closes, by
    // whatever route, and is then made with the kind entered last.
    void ShowTractorBeamConnectionMenu(CEditorItemBase* sender, CEditorItemBase* receiver);
    // The same for the manager behind context, as the item framework's
    // tractor-beam menu callback.
    static void ShowTractorBeamConnectionMenuOf(void* context, CEditorItemBase* sender, CEditorItemBase* receiver);

    // ---- The context menus' parts: each returns a new submenu or entry
    // that the caller adds ----

    // Fills the property, error and visibility tables; the constructor's.
    void BuildPropertyMenuTables();
    // Undo, redo and select all.
    CEditorUISubMenu* BuildChamberMenu();
    // Of a surface (quindleable, extrude, carve) or a volume (quindleable,
    // fill, void).
    CEditorUISubMenu* BuildSelectionMenu();
    CEditorUISubMenuItem* BuildQuindleableEntry(CEditorUISubMenu* submenu);
    // Of one item (given) or of itemCount items in the selection box.
    CEditorUISubMenu* BuildItemMenu(int itemCount, CEditorItemBase* item);
    CEditorUISubMenuItem* BuildConnectionVisibilityEntry(CEditorItemBase* item, CEditorUISubMenu* submenu);
    // Null when the item has no standard or polarity connection.
    CEditorUISubMenuItem* BuildConnectionsEntry(CEditorItemBase* item, CEditorUISubMenu* submenu);
    // The entry of the property's kind, disabled by the property's rule;
    // null for a property without an entry.
    CEditorUISubMenuItem* BuildPropertyEntry(CEditorItemBase* item, CEditorUISubMenu* submenu, int property);
    CEditorUISubMenuItem* BuildCheckEntry(CEditorItemBase* item, CEditorUISubMenu* submenu, int property);
    // Null for a property without value tokens.
    CEditorUISubMenuItem* BuildChoiceEntry(CEditorItemBase* item, CEditorUISubMenu* submenu, int property);
    CEditorUISubMenuItem* BuildTimerEntry(CEditorItemBase* item, CEditorUISubMenu* submenu);

    // The property's entry kind; none outside 0..ITEM_PROPERTY_COUNT - 1.
    int GetPropertyEntryKind(int property) const;

private:
    // A menu entry with its token, the key of a command (0: none) and its
    // activation callback.
    static CEditorUISubMenuItem* MakeEntry(CEditorUISubMenu* submenu, const char* token, int shortcut,
                                           UIWidgetCallback callback);
    // Attaches a check box in that check state made with the shared images.
    void AttachCheckBox(CEditorUISubMenuItem* entry, int checkState) const;
    // A button showing a shared image in the menu buttons' colours, which
    // runs callback.
    CEditorUIPushButton* MakeImageButton(int image, UIWidgetCallback callback) const;
    // Attaches the undo or redo arrow, which runs callback too.
    void AttachArrowButton(CEditorUISubMenuItem* entry, int image, UIWidgetCallback callback) const;
    // Attaches the extrude or carve icon, which runs callback too.
    void AttachIconButton(CEditorUISubMenuItem* entry, int image, UIWidgetCallback callback) const;
    // Starts a drop-down menu's build: the menu emptied, a submenu with that
    // title; ShowDropDownMenu adds it and opens the menu under its button.
    CEditorUISubMenu* BeginDropDownMenu(int index, const char* title);
    void ShowDropDownMenu(int index, CEditorUISubMenu* submenu);
    // One row of the property menu table.
    void SetPropertyRow(int property, const char* title, int kind, UIWidgetCallback handler,
                        const char* const* valueTokens, int valueCount, int disabledBy);
    // Whether the property's entry is greyed for the item's current values.
    bool IsPropertyEntryDisabled(const CEditorItemBase& item, int property) const;
    // Creates a top-level widget of that class and appends it to the
    // widget list.
    template <class Widget>
    Widget* AddTopLevelWidget();
    // The hover test: whether the stored pointer position lies on a widget
    // that takes presses or on an open menu.
    bool IsPointerOnWidgets() const;
    // The first menu of the menu list that is active, or null.
    CEditorUIPanel* FindActiveMenu() const;

    // The pop-up menus in dispatch order: the context-menu root, then File,
    // Edit and Help.
    CUtlDynArray<CEditorUIPanel*> m_Menus;
    CEditorUIMenu* m_pContextMenu = nullptr;

    // What the context menus show of items: localisation tokens of the
    // error states, of each property's title and choice values and of the
    // connection visibility values, and each property's entry callback (none:
    // the property gets no entry). The value-token lists are owned.
    CUtlText m_ErrorTokens[kItemErrorBitCount];
    CUtlText m_PropertyTitles[ITEM_PROPERTY_COUNT];
    UIWidgetCallback m_PropertyHandlers[ITEM_PROPERTY_COUNT] = {};
    CUtlDynArray<CUtlText>* m_PropertyValueTokens[ITEM_PROPERTY_COUNT] = {};
    int m_PropertyEntryKinds[ITEM_PROPERTY_COUNT] = {};
    // The property whose value "0" greys the entry; -1 for none.
    int m_PropertyDisabledBy[ITEM_PROPERTY_COUNT] = {};
    CUtlText m_ConnectionVisibilityTokens[kConnectionVisibilityCount];

    // Undo and redo arrows, check box checked, unchecked and partial, menu
    // check mark, extrude and carve icons.
    int m_Images[kUIImageCount] = {};

    UIMouseState m_LastMouseState = {};
    int m_nMouseX = 0;
    int m_nMouseY = 0;
    bool m_bMouseOverUI = false;
    bool m_bHoverTestDue = false;

    // Top-level widgets in creation order, owned.
    CUtlDynArray<CEditorUIPanel*> m_Widgets;
    CEditorUIPanel* m_pCapturedWidget = nullptr;
    // Free-standing labels in creation order, owned.
    CUtlDynArray<CEditorUILabel*> m_Labels;
    CUtlDynArray<UITextDrawCommand> m_TextQueue;
    int m_Fonts[kUIFontCount] = {};

    // The six top-level widgets and the drop-down menus (0 File, 1 Edit,
    // 2 Help); each also sits in the widget or menu list, which owns it.
    CEditorUIMainMenu* m_pMainMenu = nullptr;
    CEditorUIMenu* m_pDropDownMenus[kDropDownMenuCount] = {};
    CEditorUIPalette* m_pPalette = nullptr;
    CEditorUIConnectionView* m_pConnectionView = nullptr;
    CEditorUIBorderControls* m_pBorderControls = nullptr;
    CEditorUIToolbar* m_pToolbar = nullptr;

    // The chrome's fade, 0 faded out to 1 shown, and its running change.
    float m_flFade = 0.0f;
    float m_flFadeEndTime = 0.0f;  // seconds of editor time
    bool m_bFadingIn = false;
    int m_nLastCameraZone = 0;

    CEditorUIBudgetBar* m_pBudgetBar = nullptr;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;

    // A tractor-beam connection waiting for the user's choice in the
    // context menu.
    int m_nPendingConnectionType = 0;
    bool m_bConnectionPending = false;
    CEditorItemBase* m_pPendingSender = nullptr;
    CEditorItemBase* m_pPendingReceiver = nullptr;

    IEditorUIViewServices* m_pView = nullptr;
};

// The viewport's UI manager, set once the viewport has its drawing context;
// null before, and again once that manager is destroyed.
extern CEditorUIManager* g_pEditorUIManager;

// The view the widgets draw in, through the UI manager; null while either is
// missing.
IEditorUIViewServices* GetUIViewServices();
// The view's texture id of an image by file name; 0 (no image) without a view.
int GetUITextureId(const char* fileName);
