/*
 * Calls the menu callbacks directly with a widget and blank arguments, then checks what they leave
 * behind: commands in the test view, item properties, radio marks, sounds, heart animations and
 * undo steps. Item callbacks act on the factory's current item and read their subject from the
 * entry, either from its value (a property number) or from its place in the submenu. So a test
 * first selects an item, then builds a submenu, then fires the callback. Changes collect in an
 * open batch of the shared action manager, which must be flushed before an undo or a check of the
 * undo count.
 */
#include "cellwright/ui/editoruiactions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorcommands.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/editoruitimeritem.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "foundation/utlbuffer.h"

namespace {

using Strings = std::vector<std::string>;

// A const object without an initialiser compiles only while its type supplies its own defaults, so
// a plain field added to the arguments without a default would break this line.
const UIWidgetCallbackArgs kNoArgs;

CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

// Closes the open batch, so that undo takes back what was recorded so far.
void Commit() { Actions().FlushBatches(); }

// The heart icon maps animation n to sequence 100 + n, so the queue shows
// which animations were asked for.
constexpr int kHeartSequenceBase = 100;
// With the base of 100 taken off, the queue strings read 3 for show, 4 for idle, 5 for hide, 6 for
// break and 8 for the happy idle. These numbers and kHeartSequenceBase have to change together.
const char* const kHeartRenderable = R"(ItemData
{
    Renderables
    {
        Item
        {
            Type ConnectionHeartSolid
            Model "heart.mdl"
            Animations
            {
                ANIM_ICON_SHOW 103 ANIM_ICON_IDLE 104 ANIM_ICON_HIDE 105 ANIM_ICON_HEART_BREAK 106
                ANIM_ICON_HEART_HAPPY_IDLE 108
            }
        }
    }
})";

// The animations waiting on the item's heart, as animation numbers, with a
// "!" after one that hides the heart when it ends.
Strings HeartQueue(CEditorItemBase* item)
{
    Strings queue;
    // The animation now playing is not part of this queue: right after a show, the show is current
    // and only the idle waits, which reads as "4".
    const CUtlDynArray<AnimationEntry_t>& entries = item->GetConnectionHeart().GetQueue();
    for (int i = 0; i < entries.Count(); ++i)
        queue.push_back(std::to_string(entries[i].sequence - kHeartSequenceBase) + (entries[i].handler ? "!" : ""));
    return queue;
}

// Returning a std::string makes the checks compare characters rather than pointers, and keeps the
// result valid after the property changes.
std::string Value(const CEditorItemBase* item, int property) { return item->GetPropertyValue(property).Text(); }

// Supplies the two things a callback needs, a current item and an entry inside a submenu of an
// active menu. The helpers may be called repeatedly in one test; each call adds a new item or menu
// beside the earlier ones.
class UIActionsTest : public uitest::MenuUITest
{
protected:
    // A selected item that has each of the properties with its value.
    CEditorItemBase* SelectItemWith(const std::vector<std::pair<int, std::string>>& properties)
    {
        editorworld::ItemSpec spec;
        spec.properties = properties;
        CEditorItemBase* item = editorworld::AddItem(spec);
        // Selection is a separate step from making the item, so a test that needs an unselected
        // item calls AddItem alone.
        g_EditorItemFactory.SetCurrentItem(item);
        return item;
    }

    // A submenu of that many entries, each carrying the value, in a new open
    // menu, which owns it.
    CEditorUISubMenu* AddSubMenu(int entryCount, int value)
    {
        CEditorUISubMenu* submenu = new CEditorUISubMenu("#Item");
        for (int i = 0; i < entryCount; ++i)
        {
            CEditorUISubMenuItem* entry = new CEditorUISubMenuItem("#Entry", submenu);
            // Property callbacks take this value as the number of the property to change. Tests
            // whose callback goes by the entry's position pass 0.
            entry->SetValue(value);
            submenu->AddEntry(entry);
        }
        // Replaces the pointer to any earlier menu, so checks for a close request look at the
        // newest menu only.
        m_pMenu = Manager().CreateMenu();
        m_pMenu->AddSubMenu(submenu);
        m_pMenu->SetActive(true);
        return submenu;
    }

    // There is no range check; the index must be below the number of entries added.
    static CEditorUISubMenuItem* Entry(CEditorUISubMenu* submenu, int index) { return submenu->GetEntries()[index]; }

    static std::vector<bool> RadioMarks(const CEditorUISubMenu* submenu)
    {
        // One flag per entry, so a single comparison proves both that the chosen entry is marked
        // and that its neighbours are not.
        std::vector<bool> marks;
        for (int i = 0; i < submenu->GetEntries().Count(); ++i)
            marks.push_back(submenu->GetEntries()[i]->IsRadioSelected());
        return marks;
    }

    // Null until AddSubMenu runs; afterwards the menu made last.
    CEditorUIMenu* m_pMenu = nullptr;
};

TEST_F(UIActionsTest, EveryCommandCallbackRunsItsCommandWhateverWidgetFiredIt)
{
    // Two callbacks may share a command: compile-and-preview and rebuild both expect
    // EDITOR_COMMAND_EXPORT_PREVIEW.
    const struct
    {
        UIWidgetCallback callback;
        int command;
    } cases[] = {
        {UIActionSave, EDITOR_COMMAND_FILE_SAVE},
        {UIActionSaveAs, EDITOR_COMMAND_FILE_SAVE_AS},
        {UIActionOpenChamber, EDITOR_COMMAND_FILE_OPEN},
        {UIActionNewChamber, EDITOR_COMMAND_FILE_NEW},
        {UIActionCompileAndPreview, EDITOR_COMMAND_EXPORT_PREVIEW},
        {UIActionRebuild, EDITOR_COMMAND_EXPORT_PREVIEW},
        {UIActionExportAgain, EDITOR_COMMAND_EXPORT_AGAIN},
        {UIActionQuit, EDITOR_COMMAND_QUIT},
        {UIActionUndo, EDITOR_COMMAND_UNDO},
        {UIActionRedo, EDITOR_COMMAND_REDO},
        {UIActionSelectAll, EDITOR_COMMAND_SELECT_ALL},
        {UIActionGameView, EDITOR_COMMAND_SWITCH_TO_GAME_VIEW},
        {UIActionMakeSolid, EDITOR_COMMAND_MAKE_SOLID},
        {UIActionMakeVoid, EDITOR_COMMAND_MAKE_VOID},
        {UIActionToggleQuindleable, EDITOR_COMMAND_QUINDLEABLE_TOGGLE},
        {UIActionDeleteSelected, EDITOR_COMMAND_DELETE_SELECTED_ITEMS},
        {UIActionConnectSelected, EDITOR_COMMAND_CONNECT_SELECTED_TO},
    };
    CEditorUIPanel button;
    for (const auto& c : cases)
    {
        // The view keeps adding to this list, so without the clear each case would also see the
        // commands of the cases before it.
        m_View.m_Commands.clear();
        c.callback(&button, kNoArgs);
        c.callback(nullptr, kNoArgs);
        // The command appears twice, once for the call with a plain panel and once for the call
        // with null, so neither call may depend on the widget.
        EXPECT_EQ(m_View.m_Commands, std::vector<int>({c.command, c.command})) << c.command;
    }
    EXPECT_EQ(m_View.m_nPublishRequests, 0);
}

TEST_F(UIActionsTest, MenuBarHelpAndPublishCallbacksReachTheManagerHostAndView)
{
    Manager().Init(kScreenWidth, kScreenHeight);
    // Nothing closes a drop-down between the steps, so opening the next one must also replace the
    // one that is active: 0, then 1, then 2.
    for (const auto& [open, index] : {std::pair{&UIActionOpenFileMenu, 0}, std::pair{&UIActionOpenEditMenu, 1},
                                      std::pair{&UIActionOpenHelpMenu, 2}})
    {
        open(nullptr, kNoArgs);
        EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), index);
    }

    UIActionHelpHome(nullptr, kNoArgs);
    UIActionHelpHints(nullptr, kNoArgs);
    UIActionHelpKeys(nullptr, kNoArgs);
    UIActionHelpWiki(nullptr, kNoArgs);
    EXPECT_EQ(editorworld::EngineCommands(),
              Strings({"cellwright_show_overlay_web_page home", "cellwright_show_overlay_web_page hints",
                       "cellwright_show_overlay_web_page keys", "cellwright_show_overlay_web_page wiki"}));

    // Publishing goes to the view as a request of its own and not as a command. The empty command
    // list below also covers the menu and help callbacks above.
    UIActionPublish(nullptr, kNoArgs);
    EXPECT_EQ(m_View.m_nPublishRequests, 1);
    EXPECT_TRUE(m_View.m_Commands.empty());
}

TEST_F(UIActionsTest, TractorBeamEntriesPickTheTypeMarkTheEntryAndCommit)
{
    editorworld::ItemSpec spec = editorworld::ConnectableSpec(true, false);
    CEditorItemBase* sender = editorworld::AddItem(spec);
    spec = editorworld::ConnectableSpec(false, true);
    spec.voxel = IntVector3D(3, 1, 0);
    CEditorItemBase* receiver = editorworld::AddItem(spec);
    // Makes the connection pending; the type callbacks then change only the pending type, and no
    // connection is looked for until the commit.
    Manager().ShowTractorBeamConnectionMenu(sender, receiver);

    CEditorUISubMenu* submenu = AddSubMenu(2, 0);
    // Polarity is picked first and standard second, so the committed type shows that the last
    // choice counts.
    UIActionPendingPolarityConnection(Entry(submenu, 1), kNoArgs);
    EXPECT_EQ(RadioMarks(submenu), std::vector<bool>({false, true}));
    EXPECT_EQ(Manager().GetPendingConnectionType(), CONNECTION_TBEAM_POLARITY);
    UIActionPendingStandardConnection(Entry(submenu, 0), kNoArgs);
    EXPECT_EQ(RadioMarks(submenu), std::vector<bool>({true, false}));
    EXPECT_EQ(Manager().GetPendingConnectionType(), CONNECTION_STANDARD);

    UIActionCommitPendingConnection(Entry(submenu, 0), kNoArgs);
    EXPECT_FALSE(Manager().IsConnectionPending());
    const CEditorItemConnection* made = g_EditorItemFactory.FindConnection(sender, receiver);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), CONNECTION_STANDARD);

    // The commit has already ended the pending connection, so this shows that marking an entry
    // needs none.
    UIActionMarkRadio(Entry(submenu, 1), kNoArgs);
    EXPECT_EQ(RadioMarks(submenu), std::vector<bool>({false, true}));
}

TEST_F(UIActionsTest, ToggleGivesZeroOnlyFromOneOrTheOtherWayRound)
{
    // The plain toggle turns "1" into "0" and other values into "1"; with zeroIsOff, "0" becomes
    // "1" and other values become "0". The value "2" tells them apart: it gives "1" the first way
    // and "0" the second.
    const struct
    {
        const char* before;
        bool zeroIsOff;
        const char* after;
    } cases[] = {
        {"1", false, "0"}, {"0", false, "1"}, {"2", false, "1"}, {"", false, "1"},
        {"0", true, "1"},  {"1", true, "0"},  {"2", true, "0"},
    };
    for (const auto& c : cases)
    {
        CEditorItemBase* item = SelectItemWith({{ITEM_PROPERTY_START_ENABLED, c.before}});
        CEditorUISubMenu* submenu = AddSubMenu(1, ITEM_PROPERTY_START_ENABLED);
        if (c.zeroIsOff)
            ToggleSelectedItemProperty(Entry(submenu, 0), true);
        else
            UIActionToggleProperty(Entry(submenu, 0), kNoArgs);
        EXPECT_EQ(Value(item, ITEM_PROPERTY_START_ENABLED), c.after) << c.before << " " << c.zeroIsOff;
        // The change still sits in the open batch; flushing makes it a step that Undo can take
        // back.
        Commit();
        Actions().Undo();
        EXPECT_EQ(Value(item, ITEM_PROPERTY_START_ENABLED), c.before) << "an undoable change";
    }
}

TEST_F(UIActionsTest, ItemCallbacksWithoutASelectedItemChangeNothing)
{
    // The item has the very property the entries name, so if nothing changes, the reason is the
    // lack of a selection and not the lack of a property.
    editorworld::ItemSpec spec;
    spec.properties = {{ITEM_PROPERTY_START_ENABLED, "1"}};
    editorworld::AddItem(spec);
    CEditorUISubMenu* submenu = AddSubMenu(3, ITEM_PROPERTY_START_ENABLED);
    const UIWidgetCallback callbacks[] = {UIActionToggleProperty, UIActionToggleWithDependants,
                                          UIActionChooseProperty, UIActionSetConnectionVisibility,
                                          UIActionRemoveConnection};
    for (UIWidgetCallback callback : callbacks)
        callback(Entry(submenu, 1), kNoArgs);
    // Flushed before counting, so that a change waiting in the open batch would show up in the
    // count.
    Commit();
    EXPECT_EQ(Actions().GetUndoCount(), 0);
    EXPECT_TRUE(editorworld::SoundsPlayed().empty());
    EXPECT_FALSE(m_pMenu->IsCloseRequested());
    EXPECT_FALSE(Entry(submenu, 2)->IsDisabled());
}

TEST_F(UIActionsTest, ToggleWithDependantsDisablesTheLaterEntriesButTheLast)
{
    CEditorItemBase* item = SelectItemWith({{ITEM_PROPERTY_DROPPER_ENABLED, "1"}});
    // Before, the toggle, two dependants, delete.
    CEditorUISubMenu* submenu = AddSubMenu(5, ITEM_PROPERTY_DROPPER_ENABLED);
    // Reads the live entries at each call, so the same lambda serves before and after the second
    // toggle.
    auto disabled = [&] {
        std::vector<bool> flags;
        for (int i = 0; i < 5; ++i)
            flags.push_back(Entry(submenu, i)->IsDisabled());
        return flags;
    };

    // Goes from "1" to "0" at index 1, which disables indexes 2 and 3. Index 4 is the last entry
    // and stays usable.
    UIActionToggleWithDependants(Entry(submenu, 1), kNoArgs);
    EXPECT_EQ(Value(item, ITEM_PROPERTY_DROPPER_ENABLED), "0");
    EXPECT_EQ(disabled(), std::vector<bool>({false, false, true, true, false}));

    // Disabled by hand so that the toggle back on can be seen to enable only the entries after it;
    // index 0 has to stay disabled.
    Entry(submenu, 0)->SetDisabled(true);
    UIActionToggleWithDependants(Entry(submenu, 1), kNoArgs);
    EXPECT_EQ(Value(item, ITEM_PROPERTY_DROPPER_ENABLED), "1");
    EXPECT_EQ(disabled(), std::vector<bool>({true, false, false, false, false})) << "entries before are untouched";
}

TEST_F(UIActionsTest, ChoosingAValueSetsItsIndexWithTheSoundOfItsKind)
{
    // Button types play the focus sound even when the choice equals the current value. For angled
    // panels the direction decides: 1 to 3 lowers, 3 to 0 raises, and "02" to 2 is no move and
    // makes no sound.
    const struct
    {
        int property;
        const char* before;
        int choice;
        Strings sounds;
    } cases[] = {
        {ITEM_PROPERTY_BUTTON_TYPE, "0", 2, {"JqEditor.MenuFocus"}},
        {ITEM_PROPERTY_BUTTON_TYPE, "2", 2, {"JqEditor.MenuFocus"}},
        {ITEM_PROPERTY_ANGLED_PANEL_TYPE, "1", 3, {"JqEditor.LowerPanel"}},
        {ITEM_PROPERTY_ANGLED_PANEL_TYPE, "3", 0, {"JqEditor.RaisePanel"}},
        // The current value read as a number: silent, yet written anew.
        {ITEM_PROPERTY_ANGLED_PANEL_TYPE, "02", 2, {}},
    };
    for (const auto& c : cases)
    {
        CEditorItemBase* item = SelectItemWith({{c.property, "0"}});
        // The false keeps this write out of the undo history. Were it recorded, the single Undo
        // below would go back past c.before to the "0" the item was made with.
        item->SetPropertyValue(c.property, c.before, false);
        CEditorUISubMenu* flyout = AddSubMenu(4, c.property);
        // Sounds pile up over all the cases, so only those played after this point belong to the
        // current one.
        const size_t soundsBefore = editorworld::SoundsPlayed().size();
        UIActionChooseProperty(Entry(flyout, c.choice), kNoArgs);
        const Strings sounds(editorworld::SoundsPlayed().begin() + soundsBefore, editorworld::SoundsPlayed().end());
        EXPECT_EQ(sounds, c.sounds) << c.property << " " << c.before;
        // The index is written as plain text, so "02" with choice 2 becomes "2", and the undo
        // below must bring back "02" exactly.
        EXPECT_EQ(Value(item, c.property), std::to_string(c.choice));
        EXPECT_TRUE(Entry(flyout, c.choice)->IsRadioSelected());
        Commit();
        Actions().Undo();
        EXPECT_EQ(Value(item, c.property), c.before) << "an undoable change";
    }
}

TEST_F(UIActionsTest, LeavingAChoiceFlyoutPutsBackTheValueItOpenedWith)
{
    CEditorItemBase* item = SelectItemWith({{ITEM_PROPERTY_CUBE_TYPE, "1"}});
    CEditorUISubMenu* flyout = AddSubMenu(3, ITEM_PROPERTY_CUBE_TYPE);
    for (int i = 0; i < 3; ++i)
        Entry(flyout, i)->SetCallback(UI_CALLBACK_ENTERED, UIActionChooseProperty);
    flyout->SetCallback(UI_CALLBACK_EXITED, UIActionRefireSelectedEntry);
    // Must match the item's starting "1", because leaving the flyout fires the selected entry
    // again. Hovering does not move this index, which is how the first value survives the
    // previews.
    flyout->SetSelectedIndex(1);

    Entry(flyout, 2)->FireEnteredCallback();
    EXPECT_EQ(Value(item, ITEM_PROPERTY_CUBE_TYPE), "2") << "hovering previews the value";
    Entry(flyout, 0)->FireEnteredCallback();
    EXPECT_EQ(Value(item, ITEM_PROPERTY_CUBE_TYPE), "0");

    // The value has gone from 1 to 2 to 0; firing entry 1 again writes 1 and moves the radio mark
    // back with it.
    flyout->FireCallback(UI_CALLBACK_EXITED);
    EXPECT_EQ(Value(item, ITEM_PROPERTY_CUBE_TYPE), "1");
    EXPECT_EQ(RadioMarks(flyout), std::vector<bool>({false, true, false}));
}

TEST_F(UIActionsTest, TimerAndVisibilityEntriesSetTheirValues)
{
    CEditorItemBase* item = SelectItemWith({{ITEM_PROPERTY_TIMER_DELAY, "3"}});
    CEditorUISubMenu* submenu = AddSubMenu(3, 0);
    CEditorUITimerItem* timer = new CEditorUITimerItem("#Timer", submenu);
    // Makes the timer the fourth entry, which is why four radio marks are expected below.
    submenu->AddEntry(timer);
    // Here the entry's value is the delay itself and not a property number.
    timer->SetValue(12);
    UIActionSetTimerDelay(timer, kNoArgs);
    EXPECT_EQ(Value(item, ITEM_PROPERTY_TIMER_DELAY), "12");

    // The three plain entries all carry the value 0, so it is position 2 that selects
    // kConnectionShowNothing.
    UIActionSetConnectionVisibility(Entry(submenu, 2), kNoArgs);
    EXPECT_EQ(item->GetConnectionVisibility(), kConnectionShowNothing);
    EXPECT_EQ(editorworld::SoundsPlayed(), Strings({"JqEditor.MenuFocus"}));
    EXPECT_EQ(RadioMarks(submenu), std::vector<bool>({false, false, true, false}));

    // One flush after both callbacks puts them in the same batch, so a single Undo has to restore
    // the visibility and the delay together.
    Commit();
    Actions().Undo();
    EXPECT_EQ(item->GetConnectionVisibility(), kConnectionShowAntline);
    EXPECT_EQ(Value(item, ITEM_PROPERTY_TIMER_DELAY), "3") << "both changes were one undo step";
}

// A selected item with two listed inputs (standard from first, polarity from
// third), an unlisted input between them and a standard output.
class ConnectionMenuTest : public UIActionsTest
{
protected:
    void SetUp() override
    {
        UIActionsTest::SetUp();
        CUtlBuffer buffer;
        // strlen leaves out the terminating null, so only the text itself reaches the parser.
        buffer.WriteBytes(kHeartRenderable, int(strlen(kHeartRenderable)));
        g_EditorItemFactory.ReadItemDefinitions(buffer);
        m_pItem = SelectItemWith({});
        for (CEditorItemBase*& other : m_Others)
            other = editorworld::AddItem({});
        // The order of these calls is the order of the menu's list. The catapult link goes in
        // between to show that skipping it leaves no gap: the polarity input gets index 1.
        m_Listed[0] = editorworld::Connect(m_Others[0], m_pItem, CONNECTION_STANDARD);
        editorworld::Connect(m_Others[1], m_pItem, CONNECTION_CATAPULT_TARGET);
        m_Listed[1] = editorworld::Connect(m_Others[2], m_pItem, CONNECTION_TBEAM_POLARITY);
        m_pOutput = editorworld::Connect(m_pItem, m_Others[3], CONNECTION_STANDARD);
        // One entry for each listed input, so an entry's index is also its connection's index in
        // m_Listed.
        m_pFlyout = AddSubMenu(2, 0);
    }

    static bool IsHighlighted(CEditorItemConnection* connection)
    {
        // The cast is unchecked and holds only for connections that really are antlines; the tests
        // pass just the standard and polarity ones from m_Listed.
        return static_cast<CEditorItemConnectionAntLine*>(connection)->IsHighlighted();
    }

    CEditorItemBase* m_pItem = nullptr;
    // By index: 0 sends the standard input, 1 the catapult link, 2 the polarity input, and 3
    // receives the item's output.
    CEditorItemBase* m_Others[4] = {};
    CEditorItemConnection* m_Listed[2] = {};
    CEditorItemConnection* m_pOutput = nullptr;
    CEditorUISubMenu* m_pFlyout = nullptr;
};

TEST_F(ConnectionMenuTest, ListsStandardAndPolarityInputsElseOutputs)
{
    CUtlDynArray<CEditorItemConnection*> listed;
    CollectMenuConnections(*m_pItem, listed);
    ASSERT_EQ(listed.Count(), 2);
    EXPECT_EQ(listed[0], m_Listed[0]);
    EXPECT_EQ(listed[1], m_Listed[1]);
    // Valid indexes are 0 and 1; one past the end gives null instead of failing.
    EXPECT_EQ(FindMenuConnection(*m_pItem, 2), nullptr);

    CUtlDynArray<CEditorItemConnection*> outputs;
    CollectMenuConnections(*m_Others[1], outputs);
    EXPECT_EQ(outputs.Count(), 0) << "a pair link is never listed";
    // This item has no inputs, so the list falls back to its outputs, where the only one is the
    // connection to m_pItem.
    CollectMenuConnections(*m_Others[0], outputs);
    ASSERT_EQ(outputs.Count(), 1);
    EXPECT_EQ(outputs[0], m_Listed[0]) << "without listed inputs, the outputs";
}

TEST_F(ConnectionMenuTest, HeartsShowHighlightAndHideWithTheFlyout)
{
    UIActionShowConnectionHearts(m_pFlyout, kNoArgs);
    for (CEditorItemBase* other : {m_Others[0], m_Others[2]})
    {
        EXPECT_EQ(other->GetConnectionHeart().GetCurrentAnimation(), ANIM_ICON_SHOW);
        EXPECT_EQ(HeartQueue(other), Strings({"4"}));
    }
    EXPECT_NE(m_Others[1]->GetConnectionHeart().GetCurrentAnimation(), ANIM_ICON_SHOW) << "not listed";
    EXPECT_NE(m_Others[3]->GetConnectionHeart().GetCurrentAnimation(), ANIM_ICON_SHOW) << "not listed";

    // No time passes in this test, so queued animations are never used up and the queue reads as a
    // history: the idle 4 from the show, then the happy idle 8.
    UIActionHighlightConnection(Entry(m_pFlyout, 1), kNoArgs);
    EXPECT_TRUE(IsHighlighted(m_Listed[1]));
    EXPECT_FALSE(IsHighlighted(m_Listed[0]));
    EXPECT_EQ(HeartQueue(m_Others[2]), Strings({"4", "8"}));
    UIActionUnhighlightConnection(Entry(m_pFlyout, 1), kNoArgs);
    EXPECT_FALSE(IsHighlighted(m_Listed[1]));
    EXPECT_EQ(HeartQueue(m_Others[2]), Strings({"4", "8", "4"}));

    // Left highlighted on purpose, so that hiding the hearts has a highlight to clear.
    UIActionHighlightConnection(Entry(m_pFlyout, 0), kNoArgs);
    UIActionHideConnectionHearts(m_pFlyout, kNoArgs);
    EXPECT_FALSE(IsHighlighted(m_Listed[0]));
    EXPECT_EQ(HeartQueue(m_Others[0]), Strings({"4", "8", "5!"})) << "the hide hides the heart when done";
    EXPECT_EQ(HeartQueue(m_Others[2]), Strings({"4", "8", "4", "5!"}));
}

TEST_F(ConnectionMenuTest, RemovingAnEntryBreaksItsHeartAndRemovesItUndoably)
{
    // The hearts were never shown here, so the queue starts with 8 and not with an idle 4; the
    // removal then adds the break as 6.
    UIActionHighlightConnection(Entry(m_pFlyout, 0), kNoArgs);
    UIActionRemoveConnection(Entry(m_pFlyout, 0), kNoArgs);
    // The list closes up after a removal: the polarity input moves from index 1 to 0, so an index
    // taken earlier now means another connection.
    EXPECT_EQ(FindMenuConnection(*m_pItem, 0), m_Listed[1]);
    // The removed connection is only flagged and its object lives on, so the pointer stays usable
    // and the undo revives the same object.
    EXPECT_TRUE(m_Listed[0]->IsRemoved());
    EXPECT_FALSE(IsHighlighted(m_Listed[0]));
    EXPECT_EQ(HeartQueue(m_Others[0]), Strings({"8", "6"}));
    EXPECT_EQ(editorworld::SoundsPlayed(), Strings({"JqEditor.DisconnectItems"}));
    EXPECT_TRUE(m_pMenu->IsCloseRequested());

    Commit();
    Actions().Undo();
    EXPECT_FALSE(m_Listed[0]->IsRemoved());
    EXPECT_EQ(FindMenuConnection(*m_pItem, 1), m_Listed[0]) << "back, after the inputs that stayed";
}

TEST_F(ConnectionMenuTest, AStaleEntryOnlyClosesTheMenu)
{
    // Entry 3 lies beyond the item's two listed connections, so it finds none. The call also
    // points m_pMenu at the new menu, the one expected to close.
    CEditorUISubMenu* longer = AddSubMenu(4, 0);
    UIActionRemoveConnection(Entry(longer, 3), kNoArgs);
    EXPECT_TRUE(m_pMenu->IsCloseRequested());
    EXPECT_FALSE(m_Listed[0]->IsRemoved());
    EXPECT_FALSE(m_Listed[1]->IsRemoved());
    EXPECT_TRUE(editorworld::SoundsPlayed().empty());
    Commit();
    EXPECT_EQ(Actions().GetUndoCount(), 0);
}

TEST_F(UIActionsTest, ClosingAnItemMenuWindsItsItemDown)
{
    CEditorItemBase* item = editorworld::AddItem({});
    CEditorUISubMenu* submenu = AddSubMenu(1, 0);
    UIActionItemMenuClosed(submenu, kNoArgs);
    EXPECT_TRUE(item->GetAnimationQueue().IsEmpty()) << "a submenu without an item";

    // The item is taken from the submenu and not from the selection, which is why this test never
    // selects one.
    submenu->SetErrorItem(item);
    UIActionItemMenuClosed(submenu, kNoArgs);
    ASSERT_EQ(item->GetAnimationQueue().Count(), 1) << "no selected item needed";
    EXPECT_EQ(item->GetAnimationQueue()[0].sequence, item->GetAnimationSequence(ANIM_EDITING_DEACTIVATE));
}

// Two entrance doors (the last one counts), one exit door and a cooperative
// pair, each with its coop flag property.
class CoopToggleTest : public UIActionsTest
{
protected:
    void SetUp() override
    {
        UIActionsTest::SetUp();
        // The order of making decides which door counts as the last of its type, so m_pEntry has
        // to come after m_pFirstEntry.
        m_pFirstEntry = AddDoor("ITEM_ENTRY_DOOR", "0");
        m_pEntry = AddDoor("ITEM_ENTRY_DOOR", "0");
        m_pExit = AddDoor("ITEM_EXIT_DOOR", "0");
        m_pCoopEntry = AddDoor("ITEM_COOP_ENTRY_DOOR", "1");
        m_pCoopExit = AddDoor("ITEM_COOP_EXIT_DOOR", "1");
        // Starts each test in single-player mode, so the first toggle goes towards coop.
        Info().coop = false;
    }

    static CEditorItemBase* AddDoor(const char* type, const char* coop)
    {
        editorworld::ItemSpec spec;
        spec.type = type;
        spec.properties = {{ITEM_PROPERTY_DOOR_IS_COOP, coop}};
        return editorworld::AddItem(spec);
    }

    static PuzzleInfo& Info() { return FindEditorMainWindow()->GetPuzzleInfo(); }

    // The coop flag property of the five doors, in order of making.
    Strings Flags() const
    {
        Strings flags;
        for (const CEditorItemBase* door : {m_pFirstEntry, m_pEntry, m_pExit, m_pCoopEntry, m_pCoopExit})
            flags.push_back(Value(door, ITEM_PROPERTY_DOOR_IS_COOP));
        return flags;
    }

    CEditorItemBase* m_pFirstEntry = nullptr;
    CEditorItemBase* m_pEntry = nullptr;
    CEditorItemBase* m_pExit = nullptr;
    CEditorItemBase* m_pCoopEntry = nullptr;
    CEditorItemBase* m_pCoopExit = nullptr;
};

TEST_F(CoopToggleTest, TheMenuToggleIsRecordedAndUndoAndRedoEachToggleAgain)
{
    // Any widget will do; passing one instead of null is what makes the toggle go through the
    // history and be recorded.
    CEditorUIPanel entry;
    UIActionToggleCoop(&entry, kNoArgs);
    EXPECT_TRUE(Info().coop);
    EXPECT_EQ(Flags(), Strings({"0", "1", "1", "1", "1"})) << "the last door of each single-player type";
    Commit();
    EXPECT_EQ(Actions().GetUndoCount(), 1);

    // Undo runs the same toggle: now from coop, the cooperative doors.
    Actions().Undo();
    EXPECT_FALSE(Info().coop);
    // The undo does not restore the old flags. It toggles from coop, so the cooperative pair goes
    // from 1 to 0 while the single-player doors keep the 1 they got before.
    EXPECT_EQ(Flags(), Strings({"0", "1", "1", "0", "0"}));

    // Both doors still hold the 1 from the first toggle; back at 0, they let the redo's change to
    // 1 be seen.
    m_pEntry->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, "0", false);
    m_pExit->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, "0", false);
    Actions().Redo();
    EXPECT_TRUE(Info().coop);
    EXPECT_EQ(Flags(), Strings({"0", "1", "1", "0", "0"}));
}

TEST_F(CoopToggleTest, WithoutAWidgetItTogglesAtOnce)
{
    // A null widget means the call comes from the history itself, so recording it again would add
    // a step for each undo or redo.
    UIActionToggleCoop(nullptr, kNoArgs);
    EXPECT_TRUE(Info().coop);
    EXPECT_EQ(Flags(), Strings({"0", "1", "1", "1", "1"}));
    Commit();
    EXPECT_EQ(Actions().GetUndoCount(), 0) << "the history's own call records nothing";
}

TEST_F(UIActionsTest, WithoutDoorsTheCoopToggleOnlyFlipsTheFlag)
{
    PuzzleInfo& info = FindEditorMainWindow()->GetPuzzleInfo();
    info.coop = true;
    // Called twice, so the flag is seen to flip both ways, true to false to true, with no door to
    // update.
    UIActionToggleCoopFromHistory(0);
    EXPECT_FALSE(info.coop);
    UIActionToggleCoopFromHistory(0);
    EXPECT_TRUE(info.coop);
}

}  // namespace
