// What the editor's buttons and menu entries do: the functions kept in their
// callback slots. They keep no state of their own: each reads the widget that
// fired it (an entry's index, value and submenu), the selected item and the
// open chamber's record, and runs a view command, asks the UI manager or the
// host, or changes the selected item through the undo history.
#pragma once

#include "cellwright/core/editorcommands.h"
#include "cellwright/ui/editoruipanel.h"
#include "foundation/utldynarray.h"

class CEditorItemBase;
class CEditorItemConnection;
class CEditorUISubMenuItem;

// Editor sounds of the item menus, by the item manager's sound numbers.
constexpr int EDITOR_SOUND_DISCONNECT_ITEMS = 2;
constexpr int EDITOR_SOUND_RAISE_PANEL = 10;
constexpr int EDITOR_SOUND_LOWER_PANEL = 11;

// A callback as a function, so that the actions below can name one.
using UIWidgetCallbackFunction = void(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);

// ---- View commands: each runs its command number and ignores the widget ----

void RunUIViewCommand(int command);

template <int Command>
void UIActionViewCommand(CEditorUIPanel*, const UIWidgetCallbackArgs&)
{
    RunUIViewCommand(Command);
}

inline constexpr UIWidgetCallbackFunction& UIActionSave = UIActionViewCommand<EDITOR_COMMAND_FILE_SAVE>;
inline constexpr UIWidgetCallbackFunction& UIActionSaveAs = UIActionViewCommand<EDITOR_COMMAND_FILE_SAVE_AS>;
inline constexpr UIWidgetCallbackFunction& UIActionOpenChamber = UIActionViewCommand<EDITOR_COMMAND_FILE_OPEN>;
inline constexpr UIWidgetCallbackFunction& UIActionNewChamber = UIActionViewCommand<EDITOR_COMMAND_FILE_NEW>;
inline constexpr UIWidgetCallbackFunction& UIActionCompileAndPreview =
    UIActionViewCommand<EDITOR_COMMAND_EXPORT_PREVIEW>;
inline constexpr UIWidgetCallbackFunction& UIActionRebuild = UIActionViewCommand<EDITOR_COMMAND_EXPORT_PREVIEW>;
inline constexpr UIWidgetCallbackFunction& UIActionExportAgain = UIActionViewCommand<EDITOR_COMMAND_EXPORT_AGAIN>;
inline constexpr UIWidgetCallbackFunction& UIActionQuit = UIActionViewCommand<EDITOR_COMMAND_QUIT>;
inline constexpr UIWidgetCallbackFunction& UIActionUndo = UIActionViewCommand<EDITOR_COMMAND_UNDO>;
inline constexpr UIWidgetCallbackFunction& UIActionRedo = UIActionViewCommand<EDITOR_COMMAND_REDO>;
inline constexpr UIWidgetCallbackFunction& UIActionSelectAll = UIActionViewCommand<EDITOR_COMMAND_SELECT_ALL>;
inline constexpr UIWidgetCallbackFunction& UIActionGameView =
    UIActionViewCommand<EDITOR_COMMAND_SWITCH_TO_GAME_VIEW>;
inline constexpr UIWidgetCallbackFunction& UIActionMakeSolid = UIActionViewCommand<EDITOR_COMMAND_MAKE_SOLID>;
inline constexpr UIWidgetCallbackFunction& UIActionMakeVoid = UIActionViewCommand<EDITOR_COMMAND_MAKE_VOID>;
inline constexpr UIWidgetCallbackFunction& UIActionToggleQuindleable =
    UIActionViewCommand<EDITOR_COMMAND_QUINDLEABLE_TOGGLE>;
inline constexpr UIWidgetCallbackFunction& UIActionDeleteSelected =
    UIActionViewCommand<EDITOR_COMMAND_DELETE_SELECTED_ITEMS>;
inline constexpr UIWidgetCallbackFunction& UIActionConnectSelected =
    UIActionViewCommand<EDITOR_COMMAND_CONNECT_SELECTED_TO>;

// ---- Forwarding to the UI manager, the view and the host ----

// The main menu bar's buttons: the File, Edit and Help drop-down menus, by
// their index.
void OpenUIDropDownMenu(int index);

template <int Menu>
void UIActionOpenDropDownMenu(CEditorUIPanel*, const UIWidgetCallbackArgs&)
{
    OpenUIDropDownMenu(Menu);
}

inline constexpr UIWidgetCallbackFunction& UIActionOpenFileMenu = UIActionOpenDropDownMenu<0>;
inline constexpr UIWidgetCallbackFunction& UIActionOpenEditMenu = UIActionOpenDropDownMenu<1>;
inline constexpr UIWidgetCallbackFunction& UIActionOpenHelpMenu = UIActionOpenDropDownMenu<2>;

// Cancels whatever the pointer is doing, then asks the host to compile and
// publish.
void UIActionPublish(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);

// The host's overlay web pages, by their index in the help menu.
enum UIHelpPage
{
    UI_HELP_PAGE_HOME,
    UI_HELP_PAGE_HINTS,
    UI_HELP_PAGE_KEYS,
    UI_HELP_PAGE_WIKI,
};
void ShowUIHelpPage(UIHelpPage page);

template <UIHelpPage Page>
void UIActionShowHelpPage(CEditorUIPanel*, const UIWidgetCallbackArgs&)
{
    ShowUIHelpPage(Page);
}

inline constexpr UIWidgetCallbackFunction& UIActionHelpHome = UIActionShowHelpPage<UI_HELP_PAGE_HOME>;
inline constexpr UIWidgetCallbackFunction& UIActionHelpHints = UIActionShowHelpPage<UI_HELP_PAGE_HINTS>;
inline constexpr UIWidgetCallbackFunction& UIActionHelpKeys = UIActionShowHelpPage<UI_HELP_PAGE_KEYS>;
inline constexpr UIWidgetCallbackFunction& UIActionHelpWiki = UIActionShowHelpPage<UI_HELP_PAGE_WIKI>;
// The tractor-beam connection menu: hovering an entry picks the kind of
// connection and marks the entry; activating one makes the connection.
void UIActionPendingStandardConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
void UIActionPendingPolarityConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
void UIActionCommitPendingConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// Leaving a choice flyout: the entered callback of its selected entry runs
// again, which puts back the value the menu opened with.
void UIActionRefireSelectedEntry(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// Moves the submenu's radio mark to the firing entry.
void UIActionMarkRadio(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);

// ---- Editing the selected item; without one these do nothing ----

// A flag property (the entry's value is its number) set to "0" from "1"
// and to "1" from anything else.
void UIActionToggleProperty(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// The same, then the entries after this one in its submenu, short of the
// last (the delete entry), are disabled while the flag is "0".
void UIActionToggleWithDependants(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// Hovering a value entry of a choice flyout: the property becomes the
// entry's index, with a sound, and the radio mark moves to it.
void UIActionChooseProperty(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// The timer entry's value as the timer delay.
void UIActionSetTimerDelay(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// The entry's index as how the item's connections are shown.
void UIActionSetConnectionVisibility(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// The connections flyout: its opening shows the heart of every listed
// connection's other item, hovering an entry highlights its connection,
// activating one removes it, closing hides the hearts again.
void UIActionShowConnectionHearts(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
void UIActionHideConnectionHearts(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
void UIActionHighlightConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
void UIActionUnhighlightConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// Removes the entry's connection undoably when the list still has one at
// its index; closes the whole menu either way.
void UIActionRemoveConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// An item's context submenu closing: the item it was opened on winds its
// editing animation and sound down. Needs no selected item.
void UIActionItemMenuClosed(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);

// ---- The chamber's single-player or cooperative doors ----

// From the menu (a widget): records the toggle, which the history runs
// again on undo and redo. With no widget: switches the door setup and flips
// the chamber's coop flag.
void UIActionToggleCoop(CEditorUIPanel* widget, const UIWidgetCallbackArgs& args);
// The toggle in the form the history keeps (called with 0).
void UIActionToggleCoopFromHistory(int);

// ---- Shared routines ----

// Toggles the property named by the entry's value on the selected item;
// zeroIsOff turns the rule round ("1" from "0", else "0").
void ToggleSelectedItemProperty(CEditorUISubMenuItem* entry, bool zeroIsOff);
// Marks the last live item of the type as a cooperative door or not,
// directly and with the change notice; nothing when there is none.
void SetLastItemOfTypeCoop(const char* typeName, bool coop);
// The connections an item's connections flyout lists, in entry order: its
// standard and polarity inputs when it has any, else those outputs.
void CollectMenuConnections(const CEditorItemBase& item, CUtlDynArray<CEditorItemConnection*>& listed);
// The connection a flyout entry stands for, or null when the list has
// none at that index.
CEditorItemConnection* FindMenuConnection(const CEditorItemBase& item, int index);
