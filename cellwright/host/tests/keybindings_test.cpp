// The key-binding table: lookups by key and modifiers, key texts, lookups by
// name, and the shape of the default rows.
#include "cellwright/host/keybindings.h"

#include <gmock/gmock.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/qevents.h"
#include "tests/support/runtimefixture.h"

namespace {

constexpr int SHIFT = Qt::ShiftModifier;
constexpr int CTRL = Qt::ControlModifier;
constexpr int ALT = Qt::AltModifier;
// Not a Qt modifier: the space bar counts as one through the program's own flag, which can be
// combined with the Qt ones.
constexpr int SPACE = KEY_MODIFIER_SPACE;
// Qt numbers the function keys consecutively, so F(3) is Qt::Key_F1 + 2, which is Qt::Key_F3.
constexpr int F(int number) { return Qt::Key_F1 + number - 1; }

// The table as the main window's constructor leaves it.
class KeyBindingTableTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        BuildKeyBindingTable();
    }

    // The table is global, so it has to be emptied after each test. It goes before the base class
    // tears down the runtime it was built in.
    void TearDown() override
    {
        FreeKeyBindingTable();
        RuntimeTest::TearDown();
    }
};

// Uses the plain runtime fixture so that the table is not built. Since the table is global, this
// also relies on tests that did fill it having freed it again.
TEST_F(RuntimeTest, BeforeTheTableIsFilledNothingIsBound)
{
    EXPECT_EQ(g_KeyBindings.Count(), 0);
    EXPECT_EQ(FindKeyBindingAction(Qt::Key_Tab, 0), 0);
    EXPECT_EQ(FindKeyBindingAction('S', CTRL), 0);
    EXPECT_EQ(FindKeyBindingByName("file_save"), 0);
    EXPECT_STREQ(GetKeyBindingText(1).Text(), "key");
}

TEST_F(KeyBindingTableTest, KeysWithModifiersFindTheirActions)
{
    // Ctrl+Shift+S has a row of its own and gives 2. Ctrl+Alt+S has none, so the plain S row
    // answers with 30. F3 has a row with Shift but no plain one, so Ctrl+F3 finds nothing and
    // gives 0. Letters are looked up by their capital, which is why 'a' is not found.
    const struct
    {
        int key;
        int modifiers;
        int action;
    } cases[] = {
        // A row with modifiers answers only its exact mask ...
        {'S', CTRL | SHIFT, 2},
        {'S', CTRL, 1},
        {'Z', CTRL, 8},
        {'Z', CTRL | SHIFT, 9},
        {'-', SHIFT, 15},
        {'8', SHIFT, 21},
        {'D', CTRL, 47},
        {F(3), SHIFT, 54},
        {F(9), SHIFT, 49},
        {F(12), SHIFT, 55},
        // ... otherwise the key's row without modifiers answers, whatever is held.
        {'S', 0, 30},
        {'S', SHIFT, 30},
        {'S', ALT, 30},
        {'S', CTRL | ALT, 30},
        {'S', SPACE, 30},
        {'8', 0, 45},
        {'8', CTRL, 45},
        {'D', 0, 32},
        {F(9), 0, 5},
        {F(9), CTRL, 5},
        {Qt::Key_Tab, 0, KEY_ACTION_SWITCH_TO_GAME_VIEW},
        {Qt::Key_Tab, SHIFT, KEY_ACTION_SWITCH_TO_GAME_VIEW},
        {Qt::Key_Enter, 0, 14},
        {Qt::Key_Backspace, 0, 20},
        {'_', 0, 15},
        {'*', 0, 21},
        // Keys with no row at all, or only rows with other modifiers.
        {'X', 0, 0},
        {'X', CTRL, 0},
        {'X', CTRL | SHIFT | ALT | SPACE, 0},
        {F(3), 0, 0},
        {F(3), CTRL, 0},
        {F(1), 0, 0},
        {'a', 0, 0},
        {Qt::Key_Shift, SHIFT, 0},
        {0, 0, 0},
        {-1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindKeyBindingAction(c.key, c.modifiers), c.action)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers;
}

TEST_F(KeyBindingTableTest, EveryActionShowsTheKeyOfItsFirstRow)
{
    // Indexed by action number, so the first entry is a filler for 0, which is no action. Action
    // 21 can be reached by K, * and Shift+8 but shows K, whose row comes first in the table.
    const char* const expected[] = {
        nullptr,        "Ctrl+S",     "Ctrl+Shift+S", "Ctrl+O",     "Ctrl+N",     "F9",       "F11",
        "Ctrl+Q",       "Ctrl+Z",     "Ctrl+Shift+Z", "Ctrl+A",     "Escape",     "Tab",      "Menu",
        "+",            "-",          "P",            "O",          "[",          "]",        "Delete",
        "K",            "Left",       "Right",        "Up",         "Down",       "PageUp",   "PageDown",
        "Home",         "W",          "S",            "A",          "D",          "R",        "F",
        "Q",            "E",          "0",            "1",          "2",          "3",        "4",
        "5",            "6",          "7",          "8",        "9",          "Ctrl+D",   "Shift+F6",
        "Shift+F9",     "Shift+F8",   "Shift+F4",     "Shift+F5",   "Shift+F7",   "Shift+F3", "Shift+F12",
    };
    for (int action = 1; action <= 55; ++action)
        EXPECT_STREQ(GetKeyBindingText(action).Text(), expected[action]) << "action " << action;
    // The numbers just outside 1 to 55 and a negative one give the fallback text and are not used
    // as an index.
    for (int unbound : {0, 56, -1})
        EXPECT_STREQ(GetKeyBindingText(unbound).Text(), "key") << "action " << unbound;
}

TEST_F(KeyBindingTableTest, RowsCarryTheTextsOfTheirKeysInTableOrder)
{
    // The order is part of what is tested, because the first row of an action supplies the text
    // shown for it. Moving a row can change that text even when the same keys stay bound.
    const std::vector<std::string> expected = {
        "Ctrl+Shift+S", "Ctrl+S", "Ctrl+O", "Ctrl+N", "F9",       "F11",     "Ctrl+Q",    "Ctrl+Z",
        "Ctrl+Shift+Z", "Ctrl+A", "Escape", "Tab",    "Menu",     "+",       "=",         "Enter",
        "-",            "Shift+-", "_",     "P",      "O",        "[",       "]",         "Delete",
        "Backspace",    "K",      "*",      "Shift+8", "Left",    "Right",   "Up",        "Down",
        "PageUp",       "PageDown", "Home", "H",      "W",        "S",       "A",         "D",
        "R",            "F",      "Q",      "E",      "0",        "1",       "2",         "3",
        "4",            "5",      "6",      "7",      "8",        "9",       "Ctrl+D",    "C",
        "Shift+F3",     "Shift+F4", "Shift+F5", "Shift+F6", "Shift+F7", "Shift+F8", "Shift+F9", "Shift+F12",
    };
    std::vector<std::string> texts;
    for (int i = 0; i < g_KeyBindings.Count(); ++i)
    {
        const CUtlText& text = g_KeyBindings[i].m_KeyText;
        // Terminated where the size says.
        EXPECT_EQ(text.Size(), int(strlen(text.Text())) + 1) << "row " << i;
        texts.push_back(text.Text());
    }
    EXPECT_EQ(texts, expected);
}

TEST_F(KeyBindingTableTest, DefaultRowsAreWellFormedAndEachReachable)
{
    ASSERT_EQ(g_KeyBindings.Count(), KEY_BINDING_DEFAULT_COUNT);
    constexpr int kAllModifiers = SHIFT | CTRL | ALT | SPACE;
    std::set<int> actions;
    std::map<std::string, int> actionOfName;
    std::set<std::pair<int, int>> keyMasks;
    // Holds what a key without modifiers is expected to find. A later row for the same key would
    // overwrite an earlier one, but the uniqueness check in the loop already fails on such a pair.
    std::map<int, int> lastUnmodifiedAction;
    for (int i = 0; i < g_KeyBindings.Count(); ++i)
    {
        const KeyBinding& row = g_KeyBindings[i];
        EXPECT_GE(row.m_nActionId, 1) << "row " << i;
        EXPECT_LE(row.m_nActionId, 55) << "row " << i;
        EXPECT_EQ(row.m_nModifiers & ~kAllModifiers, 0) << "row " << i;
        // Character keys run from the space to the underscore, which covers capitals but not small
        // letters. Qt's codes for keys without a character start at 0x01000000, so a code between
        // the two ranges would be a mistake in the table.
        const bool printable = row.m_nKey >= 32 && row.m_nKey <= 95;
        EXPECT_TRUE(printable || row.m_nKey >= 0x01000000) << "row " << i;
        // Rows of one name share its action.
        const auto named = actionOfName.emplace(row.m_pszActionName, row.m_nActionId);
        // When the name is already in the map, emplace keeps the old entry and returns it, so this
        // compares the row with the first one of that name.
        EXPECT_EQ(named.first->second, row.m_nActionId) << row.m_pszActionName;
        actions.insert(row.m_nActionId);
        // No row hides behind an earlier one with the same key and mask.
        EXPECT_TRUE(keyMasks.emplace(row.m_nKey, row.m_nModifiers).second) << "row " << i;
        if (row.m_nModifiers == 0)
            lastUnmodifiedAction[row.m_nKey] = row.m_nActionId;
    }
    // Every action 1 to 55 has rows, under a name of its own.
    EXPECT_EQ(actions.size(), 55u);
    // All action numbers lie between 1 and 55, so 55 different ones mean that none is missing. As
    // each name has one action, 55 names then leave exactly one name for each.
    EXPECT_EQ(actionOfName.size(), 55u);

    // Pressing a row's key with its mask finds it.
    for (int i = 0; i < g_KeyBindings.Count(); ++i)
    {
        const KeyBinding& row = g_KeyBindings[i];
        const int expected = row.m_nModifiers ? row.m_nActionId : lastUnmodifiedAction[row.m_nKey];
        EXPECT_EQ(FindKeyBindingAction(row.m_nKey, row.m_nModifiers), expected) << "row " << i;
    }
}

TEST_F(KeyBindingTableTest, NamesAreMatchedIgnoringCase)
{
    EXPECT_EQ(FindKeyBindingByName("FILE_SAVE"), 1);
    EXPECT_EQ(FindKeyBindingByName("file_save_as"), 2);
    EXPECT_EQ(FindKeyBindingByName("Make_Solid"), 14);
    EXPECT_EQ(FindKeyBindingByName("toggle_visible_selection"), 55);
    // A name has to match in full: a beginning such as this one finds nothing. Empty and null
    // names also give 0, the value for no action.
    EXPECT_EQ(FindKeyBindingByName("file_sav"), 0);
    EXPECT_EQ(FindKeyBindingByName(""), 0);
    EXPECT_EQ(FindKeyBindingByName(nullptr), 0);
}

TEST_F(KeyBindingTableTest, FillingAgainKeepsOneCopyOfTheRows)
{
    // SetUp has already filled the table, so this is the second time. The rows have to replace the
    // earlier ones; appending them would double the count.
    BuildKeyBindingTable();
    EXPECT_EQ(g_KeyBindings.Count(), KEY_BINDING_DEFAULT_COUNT);
    EXPECT_STREQ(GetKeyBindingText(2).Text(), "Ctrl+Shift+S");
    EXPECT_EQ(FindKeyBindingAction('S', CTRL), 1);
}

TEST_F(RuntimeTest, KeyTextsNameModifiersInAFixedOrderThenTheKey)
{
    // The modifiers come out as Ctrl, Alt, Shift, Space whatever order they are combined in. 31
    // and 96 lie just outside the character range and get the fallback "key". Modifiers are still
    // written in front of a code without a name, so -1 with Space gives "Space+key".
    const struct
    {
        int key;
        int modifiers;
        const char* text;
    } cases[] = {
        {' ', 0, " "},
        {'A', SPACE | SHIFT | ALT | CTRL, "Ctrl+Alt+Shift+Space+A"},
        {'_', ALT, "Alt+_"},
        {Qt::Key_Escape, 0, "Escape"},
        {Qt::Key_Insert, 0, "Insert"},
        {Qt::Key_Pause, 0, "Pause"},
        {0x01000009, 0, "Print"},
        {Qt::Key_End, 0, "End"},
        {Qt::Key_Shift, SHIFT, "Shift+Shift"},
        {Qt::Key_Control, 0, "Control"},
        {Qt::Key_Alt, 0, "Alt"},
        {F(1), 0, "F1"},
        {F(10), CTRL, "Ctrl+F10"},
        // Codes without a name.
        {31, 0, "key"},
        {96, 0, "key"},
        {'a', 0, "key"},
        {0x01000002, 0, "key"},
        {0x0100003C, 0, "key"},
        {0x01000056, 0, "key"},
        {-1, SPACE, "Space+key"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatKeyBindingText(c.key, c.modifiers).Text(), c.text) << std::hex << c.key;
}

}  // namespace
