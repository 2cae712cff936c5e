// The right-click menus: what an item, the selection box or the chamber
// offers, the tables that decide which property gets which kind of entry,
// and the choice of connection kind into a tractor beam, which waits in the
// context menu until it closes.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorcommands.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/ui/editoruiactions.h"
#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/editoruitimeritem.h"
#include "foundation/strtools.h"

namespace {

// ContextToken and SetPropertyRow take bare words and add this; MakeEntry takes tokens already
// spelled out in full.
constexpr const char* kTokenPrefix = "#QUINDLE2_Trialsmith_ContextMenu_";

// The full localisation token of a context-menu word.
CUtlText ContextToken(const char* word) { return CUtlText(kTokenPrefix).Concat(word); }

// In this and the following value lists a word's position is the number the property stores.
// BuildChoiceEntry parses the property and marks the entry at that index, so reordering a list
// would mark the wrong choice.
const char* const kButtonTypes[] = {"button_type_weighted", "button_type_cube", "button_type_sphere"};
const char* const kAngledPanelTypes[] = {"angled_panel_type_90", "angled_panel_type_60", "angled_panel_type_45",
                                         "angled_panel_type_30"};
const char* const kPaintTypes[] = {"paint_type_bounce", "paint_type_speed", "paint_type_conversion",
                                   "paint_type_water"};
const char* const kHazardTypes[] = {"hazard_type_fizzler", "hazard_type_laserfield"};
// The last is the cube that carries a turret.
const char* const kCubeTypes[] = {"cube_type_standard", "cube_type_companion", "cube_type_reflective",
                                  "cube_type_sphere", "cube_type_turret"};
const char* const kPaintFlowTypes[] = {"paint_flow_type_light", "paint_flow_type_medium", "paint_flow_type_heavy",
                                       "paint_flow_type_drip", "paint_flow_type_bomb"};
const char* const kBarrierTypes[] = {"barrier_type_glass", "barrier_type_grating"};

// Takes the array by reference so that its length is deduced at compile time; a plain pointer
// would not compile.
template <int N>
constexpr int CountOf(const char* const (&)[N])
{
    return N;
}

// Index = the item's error bit; bit 1 has no line of its own.
const char* const kErrorTokens[kItemErrorBitCount] = {
    "#QUINDLE2_Trialsmith_ContextMenu_error_invalid_position",
    "",
    "#QUINDLE2_Trialsmith_ContextMenu_error_submerged_in_goo",
    "#QUINDLE2_Trialsmith_ContextMenu_error_item_not_aligned",
    "#QUINDLE2_Trialsmith_ContextMenu_error_no_connections",
};

// Index = the item's connection visibility; the tokens are spelled so.
const char* const kConnectionVisibilityTokens[kConnectionVisibilityCount] = {
    "#QUINDLE2_Trialsmith_ContextMenu_connection_visibilty_antline",
    "#QUINDLE2_Trialsmith_ContextMenu_connection_visibilty_signage",
    "#QUINDLE2_Trialsmith_ContextMenu_connection_visibilty_none",
};

constexpr ColorRGBA kButtonNormal = {210, 210, 210, 255};
constexpr ColorRGBA kButtonHovered = {230, 230, 230, 255};
constexpr ColorRGBA kButtonPressed = {255, 255, 255, 255};
constexpr ColorRGBA kIconOutline = {0, 0, 0, 128};

bool IsTextZero(const CUtlText& text) { return text.IsEqual(CUtlText("0")); }

// The pending connection keeps plain pointers across a deletion, so a pointer that isn't null
// proves nothing; the item must still be in the factory's list.
bool IsItemLive(const CEditorItemBase* item) { return item && g_EditorItemFactory.IndexOfItem(item) >= 0; }

// Whether the item's type names a command for standard connections among
// its inputs, or failing that its outputs.
bool HasStandardConnectionCommand(const CEditorItemBase& item)
{
    const EditorItemDef_t* definition = item.GetDefinition();
    if (!definition)
        return false;
    return definition->inputs[CONNECTION_STANDARD].activate.CharCount() > 0 ||
           definition->outputs[CONNECTION_STANDARD].activate.CharCount() > 0;
}

// The name token of the item's current subtype; empty when it has none.
CUtlText SubTypeNameOf(const CEditorItemBase* item)
{
    const EditorItemDef_t* definition = item ? item->GetDefinition() : nullptr;
    // A null item arrives here with a null definition, so it gets the empty text too. The index
    // check covers items whose subtype number has no entry in the definition.
    if (!definition || !definition->subTypes.IsValidIndex(item->GetSubType()))
        return CUtlText();
    return definition->subTypes[item->GetSubType()].name;
}

// Gives the entry its flyout of values with the current one marked; leaving
// the flyout puts back the value the menu opened with.
void AttachChoiceFlyout(CEditorUISubMenuItem* entry, CEditorUISubMenu* flyout, int current)
{
    flyout->SetCallback(UI_CALLBACK_EXITED, &UIActionRefireSelectedEntry);
    // Both callers add the values before this call, so the index refers to entries that are
    // already in the flyout.
    flyout->SetSelectedIndex(current);
    entry->SetFlyout(flyout);
}

// An empty list gives false, which greys the delete entry.
bool IsAnyDeletable(const CUtlDynArray<CEditorItemBase*>& items)
{
    for (int i = 0; i < items.Count(); ++i)
        if (items[i]->IsDeletable())
            return true;
    return false;
}

// The properties whose entry opens a flyout of values, one of which is chosen.
struct ChoiceRow
{
    int property;
    // A bare word, which SetPropertyRow turns into the full token.
    const char* title;
    const char* const* values;
    int valueCount;
    // The property whose value "0" greys this entry, or -1 when nothing does.
    int disabledBy;
};
// The order of the rows doesn't show in the menu, since BuildItemMenu walks the properties by
// number.
const ChoiceRow kChoiceRows[] = {
    {ITEM_PROPERTY_BUTTON_TYPE, "button_type", kButtonTypes, CountOf(kButtonTypes), -1},
    {ITEM_PROPERTY_ANGLED_PANEL_TYPE, "angled_panel_type", kAngledPanelTypes, CountOf(kAngledPanelTypes), -1},
    {ITEM_PROPERTY_PAINT_TYPE, "paint_type", kPaintTypes, CountOf(kPaintTypes), -1},
    {ITEM_PROPERTY_BARRIER_HAZARD_TYPE, "barrier_hazard_type", kHazardTypes, CountOf(kHazardTypes), -1},
    {ITEM_PROPERTY_CUBE_TYPE, "cube_type", kCubeTypes, CountOf(kCubeTypes), -1},
    {ITEM_PROPERTY_PAINT_FLOW_TYPE, "paint_flow_type", kPaintFlowTypes, CountOf(kPaintFlowTypes),
     ITEM_PROPERTY_DROPPER_ENABLED},
    {ITEM_PROPERTY_BARRIER_TYPE, "barrier_type", kBarrierTypes, CountOf(kBarrierTypes),
     ITEM_PROPERTY_DROPPER_ENABLED},
};

// The flag properties, whose entry is a check mark.
struct CheckRow
{
    int property;
    const char* title;
    UIWidgetCallback handler;
    int disabledBy;
};
// Exactly the rows that others name in disabledBy, dropper_enabled and rail_oscillate, use
// UIActionToggleWithDependants. A new row that greys others belongs with them, while the rest use
// UIActionToggleProperty.
const CheckRow kCheckRows[] = {
    {ITEM_PROPERTY_DROPPER_ENABLED, "dropper_enabled", &UIActionToggleWithDependants, -1},
    {ITEM_PROPERTY_ALLOW_STREAK_PAINT, "allow_streak_paint", &UIActionToggleProperty,
     ITEM_PROPERTY_DROPPER_ENABLED},
    {ITEM_PROPERTY_START_ENABLED, "start_enabled", &UIActionToggleProperty, ITEM_PROPERTY_DROPPER_ENABLED},
    {ITEM_PROPERTY_START_DEPLOYED, "start_deployed", &UIActionToggleProperty, -1},
    {ITEM_PROPERTY_START_OPEN, "start_open", &UIActionToggleProperty, -1},
    {ITEM_PROPERTY_START_REVERSED, "start_reversed", &UIActionToggleProperty, -1},
    {ITEM_PROPERTY_AUTO_DROP_CUBE, "auto_drop_cube", &UIActionToggleProperty, ITEM_PROPERTY_DROPPER_ENABLED},
    {ITEM_PROPERTY_AUTO_RESPAWN_CUBE, "auto_respawn_cube", &UIActionToggleProperty,
     ITEM_PROPERTY_DROPPER_ENABLED},
    {ITEM_PROPERTY_RAIL_OSCILLATE, "rail_oscillate", &UIActionToggleWithDependants, -1},
    {ITEM_PROPERTY_RAIL_START_ACTIVE, "rail_start_active", &UIActionToggleProperty, ITEM_PROPERTY_RAIL_OSCILLATE},
    {ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "coop_exit_starts_locked", &UIActionToggleProperty, -1},
};

// Check state of the share of quindleable walls: none, some or all.
int QuindleableCheckState(float fraction)
{
    // The comparisons are exact, so any share strictly between 0 and 1, such as 0.25 or 0.999,
    // shows as partial.
    if (fraction == 0.0f)
        return kCheckBoxUnchecked;
    return fraction == 1.0f ? kCheckBoxChecked : kCheckBoxPartial;
}

}  // namespace

// ---- The tables ------------------------------------------------------------------------------

void CEditorUIManager::SetPropertyRow(int property, const char* title, int kind, UIWidgetCallback handler,
                                      const char* const* valueTokens, int valueCount, int disabledBy)
{
    m_PropertyTitles[property] = ContextToken(title);
    m_PropertyEntryKinds[property] = kind;
    m_PropertyHandlers[property] = handler;
    m_PropertyDisabledBy[property] = disabledBy;
    // Rows without values leave the array pointer null, as the reset in BuildPropertyMenuTables
    // set it.
    if (valueCount == 0)
        return;
    // The manager owns this array. The old pointer is overwritten without a delete, so each
    // property with values may be set just once after a reset.
    m_PropertyValueTokens[property] = new CUtlDynArray<CUtlText>;
    for (int i = 0; i < valueCount; ++i)
        m_PropertyValueTokens[property]->AddToTail(ContextToken(valueTokens[i]));
}

// Resets every property before filling in the rows, so it can run again without leaking the value
// arrays. A property that no row names keeps PROPERTY_ENTRY_NONE and gets no menu entry.
void CEditorUIManager::BuildPropertyMenuTables()
{
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
    {
        m_PropertyTitles[property] = CUtlText();
        m_PropertyEntryKinds[property] = PROPERTY_ENTRY_NONE;
        m_PropertyHandlers[property] = nullptr;
        m_PropertyDisabledBy[property] = -1;
        // Deleting null does nothing, so properties without values need no test; the pointers only
        // have to start out null.
        delete m_PropertyValueTokens[property];
        m_PropertyValueTokens[property] = nullptr;
    }

    for (const ChoiceRow& choice : kChoiceRows)
        SetPropertyRow(choice.property, choice.title, PROPERTY_ENTRY_CHOICE, &UIActionChooseProperty, choice.values,
                       choice.valueCount, choice.disabledBy);

    for (const CheckRow& check : kCheckRows)
        SetPropertyRow(check.property, check.title, PROPERTY_ENTRY_CHECK, check.handler, nullptr, 0,
                       check.disabledBy);

    SetPropertyRow(ITEM_PROPERTY_TIMER_DELAY, "timer_delay", PROPERTY_ENTRY_TIMER, &UIActionSetTimerDelay, nullptr, 0,
                   -1);

    // These tokens are complete already and are copied without the prefix.
    for (int bit = 0; bit < kItemErrorBitCount; ++bit)
        m_ErrorTokens[bit] = kErrorTokens[bit];
    for (int i = 0; i < kConnectionVisibilityCount; ++i)
        m_ConnectionVisibilityTokens[i] = kConnectionVisibilityTokens[i];
}

int CEditorUIManager::GetPropertyEntryKind(int property) const
{
    // The range check lets BuildPropertyEntry turn away an unknown property before anything else
    // indexes the tables with it.
    return property >= 0 && property < ITEM_PROPERTY_COUNT ? m_PropertyEntryKinds[property] : PROPERTY_ENTRY_NONE;
}

// ---- Shared parts of entries -----------------------------------------------------------------

CEditorUISubMenuItem* CEditorUIManager::MakeEntry(CEditorUISubMenu* submenu, const char* token, int shortcut,
                                                  UIWidgetCallback callback)
{
    // The entry is returned without being added, so the caller can still attach a button or grey
    // it, and then has to pass it to AddEntry.
    CEditorUISubMenuItem* entry = new CEditorUISubMenuItem(CUtlText(token), submenu);
    // Zero means no shortcut, as for the two tractor-beam entries.
    if (shortcut != 0)
        entry->SetShortcutText(shortcut, CUtlText());
    entry->SetCallback(UI_CALLBACK_ACTIVATED, callback);
    return entry;
}

void CEditorUIManager::AttachCheckBox(CEditorUISubMenuItem* entry, int checkState) const
{
    // The images go in the constructor's order: checked, partial, unchecked.
    CEditorUICheckBox* checkBox = new CEditorUICheckBox(
        GetImage(UI_IMAGE_CHECKBOX_CHECKED), GetImage(UI_IMAGE_CHECKBOX_PARTIAL), GetImage(UI_IMAGE_CHECKBOX_UNCHECKED));
    checkBox->SetCheckState(checkState);
    entry->AttachCheckBox(checkBox);
}

CEditorUIPushButton* CEditorUIManager::MakeImageButton(int image, UIWidgetCallback callback) const
{
    CEditorUIPushButton* button = new CEditorUIPushButton;
    button->SetImage(GetImage(image));
    button->SetCallback(UI_CALLBACK_ACTIVATED, callback);
    button->SetColor(UI_COLOR_NORMAL, kButtonNormal);
    button->SetColor(UI_COLOR_HOVERED, kButtonHovered);
    button->SetColor(UI_COLOR_PRESSED, kButtonPressed);
    return button;
}

// Callers pass the entry's own callback, so a click on the arrow does the same as a click on the
// text. Unlike the icon button, this one plays the select sound and sets no outline colour.
void CEditorUIManager::AttachArrowButton(CEditorUISubMenuItem* entry, int image, UIWidgetCallback callback) const
{
    CEditorUIPushButton* button = MakeImageButton(image, callback);
    button->SetPlaysSelectSound(true);
    entry->SetCheckWidget(button);
}

void CEditorUIManager::AttachIconButton(CEditorUISubMenuItem* entry, int image, UIWidgetCallback callback) const
{
    CEditorUIPushButton* button = MakeImageButton(image, callback);
    button->SetColor(UI_COLOR_OUTLINE, kIconOutline);
    entry->SetCheckWidget(button);
}

// ---- Opening and closing ---------------------------------------------------------------------

void CEditorUIManager::OpenContextMenu(CEditorItemBase* item, bool chamberOnly)
{
    if (!m_pContextMenu)
        return;
    // A right click inside an open drop-down menu is ignored. The palette is tested only while no
    // drop-down is active, so with one open a click on the palette body still opens the context
    // menu.
    if (IsAnyDropDownMenuActive())
    {
        for (const CEditorUIMenu* menu : m_pDropDownMenus)
            if (menu->IsActive() && menu->IsPointInside(m_nMouseX, m_nMouseY))
                return;
    }
    else if (m_pPalette && m_pPalette->IsExpanded() && m_pPalette->IsPointInBody(m_nMouseX, m_nMouseY))
    {
        return;
    }

    // The early returns above come before this, so an ignored click leaves the present menu
    // content as it was.
    m_pContextMenu->Clear();
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    const bool selectionValid = g_VoxelTestChamber.IsRangeInBounds(selection.GetMins(), selection.GetMaxs());
    // A given item counts as one whatever the selection holds; otherwise the items inside the
    // selection decide.
    const int itemCount = item ? 1 : g_VoxelTestChamber.CountItemsInSelection();
    // The chamber menu appears when asked for, or when the selection is out of bounds and no item
    // is involved. In the other cases the selection menu appears, with an item menu before it if
    // there are items.
    if (chamberOnly || (!selectionValid && itemCount == 0))
    {
        m_pContextMenu->AddSubMenu(BuildChamberMenu());
    }
    else
    {
        CEditorUISubMenu* itemMenu = nullptr;
        if (item)
        {
            // Only an item passed in gets the animation and the sound; items found through the
            // selection don't.
            item->PlayAnimation(ANIM_EDITING_ACTIVATE);
            item->PlaySubTypeSound(SOUND_EDITING_ACTIVATE);
            itemMenu = BuildItemMenu(1, item);
        }
        else if (itemCount != 0)
        {
            // The count can be 1 here as well. The menu is then titled for a single item but
            // offers only the delete entry, since BuildItemMenu gets no item to read properties
            // from.
            itemMenu = BuildItemMenu(itemCount, nullptr);
        }
        if (itemMenu)
        {
            // Set on the item menu alone; the selection and chamber menus close without this
            // callback.
            itemMenu->SetCallback(UI_CALLBACK_SUBMENU_CLOSING, &UIActionItemMenuClosed);
            m_pContextMenu->AddSubMenu(itemMenu);
        }
        m_pContextMenu->AddSubMenu(BuildSelectionMenu());
    }
    m_pContextMenu->ShowAt(m_nMouseX, m_nMouseY, m_nScreenWidth, m_nScreenHeight);
}

// Closing is also what makes a connection into a tractor beam. Leaving that menu without a click
// still commits the pending pair, with the kind that was last set.
void CEditorUIManager::CloseContextMenu()
{
    if (m_pContextMenu)
        m_pContextMenu->Clear();
    if (m_bConnectionPending)
        CommitPendingConnection();
}

// ---- The chamber and the selection -----------------------------------------------------------

CEditorUISubMenu* CEditorUIManager::BuildChamberMenu()
{
    CEditorUISubMenu* submenu = new CEditorUISubMenu(ContextToken("chamber"));
    CEditorUISubMenuItem* undo = MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_undo", EDITOR_COMMAND_UNDO,
                                           &UIActionUndo);
    // The arrow and the entry share one callback, so either can be clicked.
    AttachArrowButton(undo, UI_IMAGE_UNDO_ARROW, &UIActionUndo);
    submenu->AddEntry(undo);
    CEditorUISubMenuItem* redo = MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_redo", EDITOR_COMMAND_REDO,
                                           &UIActionRedo);
    AttachArrowButton(redo, UI_IMAGE_REDO_ARROW, &UIActionRedo);
    submenu->AddEntry(redo);
    submenu->AddSeparator();
    submenu->AddEntry(MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_select_all", EDITOR_COMMAND_SELECT_ALL,
                                &UIActionSelectAll));
    return submenu;
}

CEditorUISubMenu* CEditorUIManager::BuildSelectionMenu()
{
    // A surface and a volume selection get the same two commands under different words: extrude
    // and carve for a surface, fill and void for a volume. Only the surface entries carry icon
    // buttons.
    const bool surface = g_VoxelTestChamber.GetSelection().IsSurface();
    CEditorUISubMenu* submenu = new CEditorUISubMenu(ContextToken(surface ? "surface" : "volume"));
    submenu->AddEntry(BuildQuindleableEntry(submenu));
    submenu->AddSeparator();

    CEditorUISubMenuItem* solid =
        MakeEntry(submenu, surface ? "#QUINDLE2_Trialsmith_ContextMenu_extrude" : "#QUINDLE2_Trialsmith_ContextMenu_fill",
                  EDITOR_COMMAND_MAKE_SOLID, &UIActionMakeSolid);
    if (surface)
        AttachIconButton(solid, UI_IMAGE_EXTRUDE_ICON, &UIActionMakeSolid);
    // The rule depends on the kind of selection: a surface greys the entry when it can't be
    // pulled, a volume when it covers the whole chamber.
    if (surface ? !g_VoxelTestChamber.CanPullSelection() : g_VoxelTestChamber.IsWholeChamberSelected())
        solid->SetDisabled(true);
    submenu->AddEntry(solid);

    CEditorUISubMenuItem* carve =
        MakeEntry(submenu, surface ? "#QUINDLE2_Trialsmith_ContextMenu_carve" : "#QUINDLE2_Trialsmith_ContextMenu_void",
                  EDITOR_COMMAND_MAKE_VOID, &UIActionMakeVoid);
    if (surface)
        AttachIconButton(carve, UI_IMAGE_CARVE_ICON, &UIActionMakeVoid);
    submenu->AddEntry(carve);
    return submenu;
}

CEditorUISubMenuItem* CEditorUIManager::BuildQuindleableEntry(CEditorUISubMenu* submenu)
{
    CEditorUISubMenuItem* entry = MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_quindleable",
                                            EDITOR_COMMAND_QUINDLEABLE_TOGGLE, &UIActionToggleQuindleable);
    // The mark is read once, while the menu is being built.
    AttachCheckBox(entry, QuindleableCheckState(g_VoxelTestChamber.GetSelectionQuindleableFraction(false)));
    return entry;
}

// ---- Items -----------------------------------------------------------------------------------

CEditorUISubMenu* CEditorUIManager::BuildItemMenu(int itemCount, CEditorItemBase* item)
{
    // The title and the delete entry follow the count, while the connection and property entries
    // need the item itself. Several items, or one found only through the selection, therefore get
    // nothing but the delete entry.
    const bool single = itemCount == 1;
    CEditorUISubMenu* submenu = nullptr;
    if (single)
    {
        submenu = new CEditorUISubMenu(ContextToken("item"));
    }
    else
    {
        CUtlText count;
        // The number and its blank are set as plain text, and the localised word is appended after
        // them, which gives a title such as "3 items".
        count.AssignFormatted("%d ", itemCount);
        submenu = new CEditorUISubMenu(count);
        submenu->GetTitleLabel()->AppendText(ContextToken("items"), true);
    }

    if (item && single)
    {
        submenu->SetErrorItem(item);
        // Types without a standard connection command get no connect entry at all; types that have
        // one but can't take another connection now get it greyed.
        if (HasStandardConnectionCommand(*item))
        {
            CEditorUISubMenuItem* connect = MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_connect_to",
                                                      EDITOR_COMMAND_CONNECT_SELECTED_TO, &UIActionConnectSelected);
            connect->SetDisabled(!item->CanTakeNewConnection());
            submenu->AddEntry(connect);
        }
        submenu->AddEntry(BuildConnectionVisibilityEntry(item, submenu));
        submenu->AddEntry(BuildConnectionsEntry(item, submenu));
        submenu->AddSeparator();
        bool anyProperty = false;
        for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
        {
            // Only properties present in the item's own map are offered, in the order of their
            // numbers.
            if (!item->GetPropertyMap().Find(property))
                continue;
            // Null means that the property has no kind of entry, or is a choice without values,
            // and it is left out.
            if (CEditorUISubMenuItem* entry = BuildPropertyEntry(item, submenu, property))
            {
                submenu->AddEntry(entry);
                anyProperty = true;
            }
        }
        // Without this test an item with no property entries would show two separators in a row.
        if (anyProperty)
            submenu->AddSeparator();
    }

    CEditorUISubMenuItem* remove =
        MakeEntry(submenu, single ? "#QUINDLE2_Trialsmith_ContextMenu_delete_item" : "#QUINDLE2_Trialsmith_ContextMenu_delete_items",
                  EDITOR_COMMAND_DELETE_SELECTED_ITEMS, &UIActionDeleteSelected);
    if (item)
    {
        remove->SetDisabled(!item->IsDeletable());
    }
    else
    {
        // With no single item given, the items in the selection box are collected anew, and one
        // deletable item among them is enough to keep the entry usable.
        const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
        CUtlDynArray<CEditorItemBase*> items;
        g_EditorItemFactory.CollectItemsInBox(selection.GetMins(), selection.GetMaxs(), items);
        remove->SetDisabled(!IsAnyDeletable(items));
    }
    submenu->AddEntry(remove);
    return submenu;
}

CEditorUISubMenuItem* CEditorUIManager::BuildConnectionVisibilityEntry(CEditorItemBase* item,
                                                                       CEditorUISubMenu* submenu)
{
    const char* token = "#QUINDLE2_Trialsmith_ContextMenu_connection_visibility";
    CEditorUISubMenuItem* entry = new CEditorUISubMenuItem(CUtlText(token), submenu);
    CEditorUISubMenu* flyout = new CEditorUISubMenu(CUtlText(token));
    const int current = item->GetConnectionVisibility();
    for (int i = 0; i < kConnectionVisibilityCount; ++i)
    {
        CEditorUISubMenuItem* value = new CEditorUISubMenuItem(m_ConnectionVisibilityTokens[i], flyout);
        // Pointing at a value only marks it, and the visibility is set on activation. This differs
        // from BuildChoiceEntry, whose values run the property's handler as soon as the pointer
        // enters them.
        value->SetCallback(UI_CALLBACK_ENTERED, &UIActionMarkRadio);
        value->SetCallback(UI_CALLBACK_ACTIVATED, &UIActionSetConnectionVisibility);
        value->SetRadio(true);
        if (i == current)
            value->SetRadioSelected(true);
        flyout->AddEntry(value);
    }
    AttachChoiceFlyout(entry, flyout, current);
    return entry;
}

CEditorUISubMenuItem* CEditorUIManager::BuildConnectionsEntry(CEditorItemBase* item, CEditorUISubMenu* submenu)
{
    CUtlDynArray<CEditorItemConnection*> listed;
    CollectMenuConnections(*item, listed);
    // Only standard and polarity connections are listed, so the list is
    // empty exactly when the item has neither kind.
    if (listed.IsEmpty())
        return nullptr;

    CEditorUISubMenuItem* entry =
        new CEditorUISubMenuItem(CUtlText("#QUINDLE2_Trialsmith_ContextMenu_remove_connections"), submenu);
    CEditorUISubMenu* flyout = new CEditorUISubMenu(ContextToken("connections"));
    // The hearts are tied to the flyout, appearing when it opens and going when it closes, and not
    // to the entry that leads to it.
    flyout->SetCallback(UI_CALLBACK_SUBMENU_OPENED, &UIActionShowConnectionHearts);
    flyout->SetCallback(UI_CALLBACK_SUBMENU_CLOSING, &UIActionHideConnectionHearts);
    for (int i = 0; i < listed.Count(); ++i)
    {
        const CEditorItemConnection& connection = *listed[i];
        // The entry names the far end. If the item is the sender that is the receiver, otherwise
        // the sender, so links in both directions read the same way.
        const CEditorItemBase* other =
            connection.GetSender() == item ? connection.GetReceiver() : connection.GetSender();
        CEditorUISubMenuItem* value = new CEditorUISubMenuItem(SubTypeNameOf(other), flyout);
        // An item can be linked to a beam by both kinds of connection. The suffix, as in "name,
        // polarity", tells the two entries apart.
        if (connection.GetType() == CONNECTION_TBEAM_POLARITY)
        {
            value->GetTextLabel()->AppendText(CUtlText(", "), false);
            value->GetTextLabel()->AppendText(ContextToken("polarity"), true);
            // The text grew after the entry was made, so its size has to be worked out again.
            value->ComputeSize();
        }
        value->SetCallback(UI_CALLBACK_ENTERED, &UIActionHighlightConnection);
        value->SetCallback(UI_CALLBACK_EXITED, &UIActionUnhighlightConnection);
        value->SetCallback(UI_CALLBACK_ACTIVATED, &UIActionRemoveConnection);
        flyout->AddEntry(value);
    }
    entry->SetFlyout(flyout);
    return entry;
}

// ---- Properties ------------------------------------------------------------------------------

bool CEditorUIManager::IsPropertyEntryDisabled(const CEditorItemBase& item, int property) const
{
    // For example, auto_drop_cube names dropper_enabled as its rule, so it is greyed while that
    // property reads "0". The property indexes the table unchecked; BuildPropertyEntry has already
    // dropped those out of range.
    const int rule = m_PropertyDisabledBy[property];
    // A property the item lacks reads as the empty text, which never greys.
    return rule >= 0 && IsTextZero(item.GetPropertyValue(rule));
}

CEditorUISubMenuItem* CEditorUIManager::BuildPropertyEntry(CEditorItemBase* item, CEditorUISubMenu* submenu,
                                                           int property)
{
    CEditorUISubMenuItem* entry = nullptr;
    switch (GetPropertyEntryKind(property))
    {
    case PROPERTY_ENTRY_CHOICE: entry = BuildChoiceEntry(item, submenu, property); break;
    case PROPERTY_ENTRY_CHECK: entry = BuildCheckEntry(item, submenu, property); break;
    case PROPERTY_ENTRY_TIMER: entry = BuildTimerEntry(item, submenu); break;
    default: return nullptr;
    }
    // BuildChoiceEntry can return null, so the entry is tested before it is greyed.
    if (entry && IsPropertyEntryDisabled(*item, property))
        entry->SetDisabled(true);
    return entry;
}

CEditorUISubMenuItem* CEditorUIManager::BuildCheckEntry(CEditorItemBase* item, CEditorUISubMenu* submenu,
                                                        int property)
{
    CEditorUISubMenuItem* entry = new CEditorUISubMenuItem(m_PropertyTitles[property], submenu);
    entry->SetCallback(UI_CALLBACK_ACTIVATED, m_PropertyHandlers[property]);
    // The check handlers are shared by many properties, so the entry carries the number of the
    // property it stands for.
    entry->SetValue(property);
    // Only the exact text "1" counts as on; "0", an empty value or anything else shows unchecked.
    const bool on = item->GetPropertyValue(property).IsEqual(CUtlText("1"));
    AttachCheckBox(entry, on ? kCheckBoxChecked : kCheckBoxUnchecked);
    return entry;
}

CEditorUISubMenuItem* CEditorUIManager::BuildChoiceEntry(CEditorItemBase* item, CEditorUISubMenu* submenu,
                                                         int property)
{
    const CUtlDynArray<CUtlText>* values = m_PropertyValueTokens[property];
    if (!values)
        return nullptr;
    CEditorUISubMenuItem* entry = new CEditorUISubMenuItem(m_PropertyTitles[property], submenu);
    CEditorUISubMenu* flyout = new CEditorUISubMenu(m_PropertyTitles[property]);
    const int current = int(V_ParseInt64(item->GetPropertyValue(property).Text()));
    for (int i = 0; i < values->Count(); ++i)
    {
        CEditorUISubMenuItem* value = new CEditorUISubMenuItem((*values)[i], flyout);
        // The handler runs when the pointer enters a value, so the item changes while the user is
        // still browsing. Leaving the flyout refires the entry marked as selected, which undoes a
        // mere look.
        value->SetCallback(UI_CALLBACK_ENTERED, m_PropertyHandlers[property]);
        // This is the property and not the choice: all the values of one flyout carry the same
        // number, and only their position sets them apart.
        value->SetValue(property);
        value->SetRadio(true);
        flyout->AddEntry(value);
    }
    AttachChoiceFlyout(entry, flyout, current);
    return entry;
}

CEditorUISubMenuItem* CEditorUIManager::BuildTimerEntry(CEditorItemBase* item, CEditorUISubMenu* submenu)
{
    CEditorUITimerItem* entry = new CEditorUITimerItem(m_PropertyTitles[ITEM_PROPERTY_TIMER_DELAY], submenu);
    // Here the value is the delay itself, unlike in the check and choice entries, where it is the
    // property. The handler serves only ITEM_PROPERTY_TIMER_DELAY and needs no number to find it.
    entry->SetValue(int(V_ParseInt64(item->GetPropertyValue(ITEM_PROPERTY_TIMER_DELAY).Text())));
    entry->SetCallback(UI_CALLBACK_ACTIVATED, m_PropertyHandlers[ITEM_PROPERTY_TIMER_DELAY]);
    return entry;
}

// ---- The tractor-beam connection -------------------------------------------------------------

void CEditorUIManager::ShowTractorBeamConnectionMenu(CEditorItemBase* sender, CEditorItemBase* receiver)
{
    // A connection still waiting from an earlier menu is made first, so
    // that no connection into a tractor beam is lost.
    if (m_bConnectionPending)
        CommitPendingConnection();
    // The old menu goes before the new pair is stored, so nothing that runs while it is being
    // cleared can find that pair pending.
    if (m_pContextMenu)
        m_pContextMenu->Clear();
    m_bConnectionPending = true;
    m_pPendingSender = sender;
    m_pPendingReceiver = receiver;
    // Without a context menu the pair simply stays pending, until CloseContextMenu or the next
    // call of this method commits it.
    if (!m_pContextMenu)
        return;

    CEditorUISubMenu* submenu = new CEditorUISubMenu(ContextToken("Tbeam_connection"));
    CEditorUISubMenuItem* activate =
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_tbeam_activate", 0, &UIActionCommitPendingConnection);
    // Pointing at an entry sets the kind of connection and clicking it commits. The kind is
    // therefore already chosen if the menu closes without a click.
    activate->SetCallback(UI_CALLBACK_ENTERED, &UIActionPendingStandardConnection);
    // Marked from the start because it matches CONNECTION_STANDARD, the kind that each commit puts
    // back.
    activate->SetRadioSelected(true);
    submenu->AddEntry(activate);
    CEditorUISubMenuItem* polarity =
        MakeEntry(submenu, "#QUINDLE2_Trialsmith_ContextMenu_tbeam_polarity", 0, &UIActionCommitPendingConnection);
    polarity->SetCallback(UI_CALLBACK_ENTERED, &UIActionPendingPolarityConnection);
    submenu->AddEntry(polarity);
    m_pContextMenu->AddSubMenu(submenu);
    m_pContextMenu->ShowAt(m_nMouseX, m_nMouseY, m_nScreenWidth, m_nScreenHeight);
}

void CEditorUIManager::SetPendingConnectionType(int type) { m_nPendingConnectionType = type; }

void CEditorUIManager::CommitPendingConnection()
{
    // The pair is copied and the members are reset before any work is done. A second call, such as
    // a click followed by the closing of the menu, then finds nothing pending and can't make the
    // connection twice.
    CEditorItemBase* sender = m_pPendingSender;
    CEditorItemBase* receiver = m_pPendingReceiver;
    const bool pending = m_bConnectionPending;
    const int type = m_nPendingConnectionType;
    m_bConnectionPending = false;
    m_pPendingSender = nullptr;
    m_pPendingReceiver = nullptr;
    // Reset even when the commit is dropped below, so a polarity choice doesn't carry over to the
    // next pair.
    m_nPendingConnectionType = CONNECTION_STANDARD;

    // Menus stay open through a deletion: either item may be gone, or the
    // pair linked meanwhile, and a connection to a deleted item would be
    // written into the chamber file.
    if (!pending || !IsItemLive(sender) || !IsItemLive(receiver) || !sender->CanConnectWith(receiver, true))
        return;
    CEditorItemConnection* connection = g_EditorItemFactory.CreateConnection(sender, receiver, type, false, true);
    // Only a connection that was really made is recorded as an action; a null result leaves the
    // history untouched.
    if (connection)
        CEditorActionManager::GetInstance()->RecordAction(new CPlaceConnection(connection, true));
}
