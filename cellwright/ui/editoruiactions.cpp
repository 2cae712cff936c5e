/*
 * Turns what the editor's menus and buttons report into changes to the selected item, its
 * connections and the co-op door setup. A callback casts its widget to the class it needs, looks
 * up the current selection, and then acts through the item factory, the action history, or the
 * view and host services; where one of these is absent, that step is skipped. Menu entries carry
 * two numbers: the value names a property, while the index is a choice or a position in the list
 * of connections. That list is gathered anew for each lookup by CollectMenuConnections, so its
 * order and filter must match what the menu shows.
 */
#include "cellwright/ui/editoruiactions.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorcommands.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/editoruitimeritem.h"
#include "cellwright/ui/uiviewservices.h"
#include "foundation/strtools.h"

namespace {

// Callbacks are stored per slot without the widget's class; one put on the
// wrong kind of widget does nothing rather than misread it.
CEditorUISubMenuItem* AsEntry(CEditorUIPanel* widget) { return dynamic_cast<CEditorUISubMenuItem*>(widget); }
// A null widget also casts to null, so callers need only one check for a missing widget and one of
// the wrong class.
CEditorUISubMenu* AsSubMenu(CEditorUIPanel* widget) { return dynamic_cast<CEditorUISubMenu*>(widget); }

// Asked for at the moment of use and never kept here, since the selection can change between two
// callbacks. It can be null, and callers check for that.
CEditorItemBase* SelectedItem() { return g_EditorItemFactory.GetSelectedItem(); }

// An entry that stands in no submenu has no radio group, and nothing is marked.
void MarkRadioOfParent(const CEditorUISubMenuItem& entry, int index)
{
    if (CEditorUISubMenu* parent = entry.GetParentSubMenu())
        parent->SetRadioSelection(index);
}

CUtlText IntText(int value)
{
    CUtlText text;
    text.AssignFormatted("%d", value);
    return text;
}

bool IsTextEqual(const CUtlText& text, const char* value) { return text.IsEqual(CUtlText(value)); }

// Decides which side of an item its menu lists. An item with both inputs and outputs counts as one
// with inputs, so its outputs are not listed.
bool HasListedInputs(const CEditorItemBase& item)
{
    return item.CountInputsOfType(CONNECTION_STANDARD) > 0 || item.CountInputsOfType(CONNECTION_TBEAM_POLARITY) > 0;
}

// The item must be one of the two ends: for a stranger this returns the sender. A connection from
// an item to itself gives that same item back.
CEditorItemBase* OtherItemOf(const CEditorItemConnection& connection, const CEditorItemBase* item)
{
    return connection.GetSender() == item ? connection.GetReceiver() : connection.GetSender();
}

// Only antlines show a highlight; the listed types are antlines.
void SetConnectionHighlighted(CEditorItemConnection* connection, bool highlighted)
{
    if (CEditorItemConnectionAntLine* antLine = dynamic_cast<CEditorItemConnectionAntLine*>(connection))
        antLine->SetHighlighted(highlighted);
}

// The selected item's connection at the firing entry's index and the item at
// its other end; false when there is no selected item or no such connection.
bool FindEntryConnection(CEditorUIPanel* widget, CEditorItemConnection*& connection, CEditorItemBase*& other)
{
    const CEditorUISubMenuItem* entry = AsEntry(widget);
    const CEditorItemBase* item = SelectedItem();
    if (!entry || !item)
        return false;
    connection = FindMenuConnection(*item, entry->GetIndex());
    if (!connection)
        return false;
    // Success means only that the connection was found. The other item is passed on unchecked, so
    // callers test it for null before they animate it.
    other = OtherItemOf(*connection, item);
    return true;
}

void ToggleCoopSetup()
{
    // Without a main window there is no puzzle info to update, so the doors are left alone too and
    // the two cannot drift apart.
    IEditorHostServices* window = FindEditorMainWindow();
    if (!window)
        return;
    PuzzleInfo& info = window->GetPuzzleInfo();
    // The doors turn themselves and their partners over on the change
    // notice, so marking one door of each kind switches the whole setup.
    if (info.coop)
    {
        // The type names differ by direction, because a door is looked up under the type it has
        // before the switch: the co-op type on the way back, the single-player type on the way in.
        SetLastItemOfTypeCoop("ITEM_COOP_ENTRY_DOOR", false);
        SetLastItemOfTypeCoop("ITEM_COOP_EXIT_DOOR", false);
    }
    else
    {
        SetLastItemOfTypeCoop("ITEM_ENTRY_DOOR", true);
        SetLastItemOfTypeCoop("ITEM_EXIT_DOOR", true);
    }
    // The flag is written through a reference into the window's own info, and only after the
    // branch above has read it. Running the function twice brings the flag back to where it was.
    info.coop = !info.coop;
}

}  // namespace

// ---- View commands and forwarding ------------------------------------------------------------

void RunUIViewCommand(int command)
{
    if (IEditorUIViewServices* view = GetUIViewServices())
        view->ExecuteCommand(command);
}

void OpenUIDropDownMenu(int index)
{
    if (g_pEditorUIManager)
        g_pEditorUIManager->OpenDropDownMenu(index);
}

void UIActionPublish(CEditorUIPanel*, const UIWidgetCallbackArgs&)
{
    if (IEditorUIViewServices* view = GetUIViewServices())
        view->CompileAndPublish();
}

void ShowUIHelpPage(UIHelpPage page)
{
    // The page's number is the index into this table, so the lines must stay in the order of the
    // UIHelpPage enumeration, and a new page needs its command at the matching place.
    static const char* const kPageCommands[] = {
        "cellwright_show_overlay_web_page home",
        "cellwright_show_overlay_web_page hints",
        "cellwright_show_overlay_web_page keys",
        "cellwright_show_overlay_web_page wiki",
    };
    // A page number from outside the enumeration (a cast int) sends nothing.
    const int index = static_cast<int>(page);
    IEditorHostServices* host = GetEditorHostServices();
    // The bound comes from the table itself: with four commands, 0 to 3 pass, while -1 and 4 are
    // refused. It grows along with the table.
    if (host && index >= 0 && index < int(sizeof(kPageCommands) / sizeof(kPageCommands[0])))
        host->ExecuteEngineCommand(kPageCommands[index]);
}

namespace {

void PickPendingConnectionType(CEditorUIPanel* widget, int type)
{
    // The two steps do not depend on each other: the type is set even if the widget is no menu
    // entry, and the radio mark moves even if there is no manager.
    if (g_pEditorUIManager)
        g_pEditorUIManager->SetPendingConnectionType(type);
    if (const CEditorUISubMenuItem* entry = AsEntry(widget))
        MarkRadioOfParent(*entry, entry->GetIndex());
}

}  // namespace

void UIActionPendingStandardConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    PickPendingConnectionType(widget, CONNECTION_STANDARD);
}

void UIActionPendingPolarityConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    PickPendingConnectionType(widget, CONNECTION_TBEAM_POLARITY);
}

void UIActionCommitPendingConnection(CEditorUIPanel*, const UIWidgetCallbackArgs&)
{
    if (g_pEditorUIManager)
        g_pEditorUIManager->CommitPendingConnection();
}

void UIActionRefireSelectedEntry(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    // Here the widget is the submenu itself and not one of its entries, hence the other cast.
    if (CEditorUISubMenu* submenu = AsSubMenu(widget))
        submenu->FireSelectedEntered();
}

void UIActionMarkRadio(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    if (const CEditorUISubMenuItem* entry = AsEntry(widget))
        MarkRadioOfParent(*entry, entry->GetIndex());
}

// ---- Editing the selected item ---------------------------------------------------------------

void ToggleSelectedItemProperty(CEditorUISubMenuItem* entry, bool zeroIsOff)
{
    CEditorItemBase* item = SelectedItem();
    if (!entry || !item)
        return;
    // The entry's value is the number of the property to flip; its index plays no part here.
    const int property = entry->GetValue();
    const CUtlText value = item->GetPropertyValue(property);
    // The two modes agree on "0" and "1" and differ on other texts, such as an empty one. With
    // zeroIsOff anything but "0" counts as on, so an empty value becomes "0"; without it only "1"
    // counts as on, and an empty value becomes "1".
    const char* toggled = zeroIsOff ? (IsTextEqual(value, "0") ? "1" : "0") : (IsTextEqual(value, "1") ? "0" : "1");
    g_EditorItemFactory.SetItemProperty(item, property, CUtlText(toggled));
}

void UIActionToggleProperty(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    ToggleSelectedItemProperty(AsEntry(widget), false);
}

void UIActionToggleWithDependants(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    CEditorUISubMenuItem* entry = AsEntry(widget);
    // The toggle comes first and copes with a null entry by itself, so the checks for the
    // dependants can follow it.
    ToggleSelectedItemProperty(entry, false);
    const CEditorItemBase* item = SelectedItem();
    CEditorUISubMenu* parent = entry ? entry->GetParentSubMenu() : nullptr;
    if (!item || !parent)
        return;
    // The value is read back from the item instead of being worked out from the toggle, so the
    // dependants follow what the item now holds.
    const bool off = IsTextEqual(item->GetPropertyValue(entry->GetValue()), "0");
    const CUtlDynArray<CEditorUISubMenuItem*>& entries = parent->GetEntries();
    // Only entries after the flag depend on it. With five entries and the flag at position 1,
    // positions 2 and 3 are switched, while 0 and the last one, 4, are left as they are.
    const int position = entries.Find(entry);
    if (position < 0)
        return;
    // The last entry (delete) stays usable whatever the flag.
    for (int i = position + 1; i < entries.Count() - 1; ++i)
        entries[i]->SetDisabled(off);
}

void UIActionChooseProperty(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    const CEditorUISubMenuItem* entry = AsEntry(widget);
    const CEditorItemBase* item = SelectedItem();
    if (!entry || !item)
        return;
    const int property = entry->GetValue();
    const int choice = entry->GetIndex();
    if (property == ITEM_PROPERTY_ANGLED_PANEL_TYPE)
    {
        // The old type has to be read before the property is set below, or the two would always
        // match. With type 1 current, choosing 2 plays the lowering sound, 0 the raising one, and
        // 1 again neither.
        const int64_t current = V_ParseInt64(item->GetPropertyValue(property).Text());
        if (choice > current)
            g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_LOWER_PANEL);
        else if (choice < current)
            g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_RAISE_PANEL);
    }
    else
    {
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_FOCUS);
    }
    // The choice is stored as decimal text, since properties hold text. This runs for an unchanged
    // choice as well.
    g_EditorItemFactory.SetSelectedItemProperty(property, IntText(choice));
    MarkRadioOfParent(*entry, choice);
}

void UIActionSetTimerDelay(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    const CEditorUITimerItem* timer = dynamic_cast<CEditorUITimerItem*>(widget);
    if (!timer || !SelectedItem())
        return;
    // The delay is the timer widget's own value, not an index as with the radio entries.
    g_EditorItemFactory.SetSelectedItemProperty(ITEM_PROPERTY_TIMER_DELAY, IntText(timer->GetValue()));
}

void UIActionSetConnectionVisibility(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    const CEditorUISubMenuItem* entry = AsEntry(widget);
    CEditorItemBase* item = SelectedItem();
    if (!entry || !item)
        return;
    const int visibility = entry->GetIndex();
    // The change goes through the action history instead of straight to the item. The new action
    // is handed over there and not touched again here.
    EditorActions().RecordAction(new CSetConnectionVisibility(item, visibility));
    g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_MENU_FOCUS);
    MarkRadioOfParent(*entry, visibility);
}

// ---- The connections flyout ------------------------------------------------------------------

void CollectMenuConnections(const CEditorItemBase& item, CUtlDynArray<CEditorItemConnection*>& listed)
{
    // Only one side of the item is gathered, never a mix. Results are appended without emptying
    // the array first, so callers start with a fresh one.
    const CUtlDynArray<CEditorItemConnection*>& connections =
        HasListedInputs(item) ? item.GetInputConnections() : item.GetOutputConnections();
    for (int i = 0; i < connections.Count(); ++i)
        // The menu lists the wires the player draws, as antlines show them.
        if (IsAntLineType(connections[i]->GetType()))
            listed.AddToTail(connections[i]);
}

CEditorItemConnection* FindMenuConnection(const CEditorItemBase& item, int index)
{
    // The index counts listed connections, not the item's own. If the first and third of three
    // connections are antlines, index 1 gives the third and index 2 gives null.
    CUtlDynArray<CEditorItemConnection*> listed;
    CollectMenuConnections(item, listed);
    return listed.IsValidIndex(index) ? listed[index] : nullptr;
}

namespace {

// Calls fn(connection, item at its other end) for every connection the
// selected item's menu lists; nothing without a selection.
template <class Fn>
void ForEachSelectedMenuConnection(Fn fn)
{
    const CEditorItemBase* item = SelectedItem();
    if (!item)
        return;
    CUtlDynArray<CEditorItemConnection*> listed;
    // The list is gathered in full before fn first runs, so the loop walks its own array and not
    // the one inside the item.
    CollectMenuConnections(*item, listed);
    for (int i = 0; i < listed.Count(); ++i)
        fn(listed[i], OtherItemOf(*listed[i], item));
}

}  // namespace

void UIActionShowConnectionHearts(CEditorUIPanel*, const UIWidgetCallbackArgs&)
{
    ForEachSelectedMenuConnection([](CEditorItemConnection*, CEditorItemBase* other) {
        if (!other)
            return;
        // The order matters: the icon is shown first, and the idle animation is queued to come
        // after it.
        other->PlayHeartAnimation(ANIM_ICON_SHOW, false);
        other->QueueHeartAnimation(ANIM_ICON_IDLE, false);
    });
}

void UIActionHideConnectionHearts(CEditorUIPanel*, const UIWidgetCallbackArgs&)
{
    ForEachSelectedMenuConnection([](CEditorItemConnection* connection, CEditorItemBase* other) {
        // The highlight is dropped even if the other item is null, so a wire lit from its menu
        // entry does not stay lit once the hearts are hidden.
        SetConnectionHighlighted(connection, false);
        if (other)
            other->QueueHeartAnimation(ANIM_ICON_HIDE, true);
    });
}

namespace {

// The highlight of the entry's connection, and the heart animation its other
// item queues with it.
void HighlightEntryConnection(CEditorUIPanel* widget, bool highlighted, int heartAnimation)
{
    // Highlighting and unhighlighting share this lookup by index, so for an unchanged list the
    // same entry reaches the same connection both times.
    CEditorItemConnection* connection = nullptr;
    CEditorItemBase* other = nullptr;
    if (!FindEntryConnection(widget, connection, other))
        return;
    SetConnectionHighlighted(connection, highlighted);
    if (other)
        other->QueueHeartAnimation(heartAnimation, false);
}

}  // namespace

void UIActionHighlightConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    HighlightEntryConnection(widget, true, ANIM_ICON_HEART_HAPPY_IDLE);
}

void UIActionUnhighlightConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    HighlightEntryConnection(widget, false, ANIM_ICON_IDLE);
}

void UIActionRemoveConnection(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    CEditorUISubMenuItem* entry = AsEntry(widget);
    if (!entry || !SelectedItem())
        return;
    CEditorItemConnection* connection = nullptr;
    CEditorItemBase* other = nullptr;
    if (FindEntryConnection(widget, connection, other))
    {
        // The heart and the highlight are dealt with while the connection is still in place. Once
        // the removal is recorded, the pointer is not used again.
        if (other)
            other->QueueHeartAnimation(ANIM_ICON_HEART_BREAK, false);
        SetConnectionHighlighted(connection, false);
        // The same action class serves for placing and removing; false asks for the connection to
        // be taken out.
        EditorActions().RecordAction(new CPlaceConnection(connection, false));
        g_EditorItemFactory.PlayEditorSound(EDITOR_SOUND_DISCONNECT_ITEMS);
    }
    // The list may have changed while the menu stayed open; the menu
    // closes whether or not the entry still named a connection.
    if (CEditorUISubMenu* parent = entry->GetParentSubMenu())
        parent->CloseRootMenu();
}

void UIActionItemMenuClosed(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    // The item comes from the submenu and not from the selection, which may already be another
    // item or none when the menu closes.
    const CEditorUISubMenu* submenu = AsSubMenu(widget);
    CEditorItemBase* item = submenu ? submenu->GetErrorItem() : nullptr;
    if (!item)
        return;
    item->QueueAnimation(ANIM_EDITING_DEACTIVATE);
    item->PlaySubTypeSound(SOUND_EDITING_DEACTIVATE);
}

// ---- The door setup --------------------------------------------------------------------------

void UIActionToggleCoop(CEditorUIPanel* widget, const UIWidgetCallbackArgs&)
{
    // A call with a widget is a user's click and only records an action that carries the callback
    // below. A call without one switches the setup directly and leaves no action behind.
    if (widget)
        EditorActions().RecordAction(new CToggleUIItem(&UIActionToggleCoopFromHistory));
    else
        ToggleCoopSetup();
}

// Goes straight to the switch, because calling UIActionToggleCoop with a widget from here would
// record a further action. The number is ignored, since undoing a toggle is the same toggle again.
void UIActionToggleCoopFromHistory(int) { ToggleCoopSetup(); }

void SetLastItemOfTypeCoop(const char* typeName, bool coop)
{
    CUtlDynArray<CEditorItemBase*> items;
    g_EditorItemFactory.CollectItemsOfType(CUtlText(typeName), items);
    // Without an item of the type there is nothing to mark, and Tail needs at least one element.
    // If there are several, only the last one collected is changed.
    if (items.IsEmpty())
        return;
    items.Tail()->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, CUtlText(coop ? "1" : "0"), true);
}
