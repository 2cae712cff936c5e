// Host input to Qt-style events: the key and button tables and the modifier
// query.
#include "cellwright/core/qevents.h"

#include <gmock/gmock.h>

#include <vector>

#include "standin/game/headlessgame.h"
#include "tests/support/runtimefixture.h"

namespace {

TEST(HostKeyTable, MapsEveryRunAndSpecialKey)
{
    // Runs are sampled mostly at their ends, since codes inside a run follow by offset: F1 is 92
    // and 0x01000030 in Qt, so 97 must give 0x01000035.
    const struct
    {
        int hostCode;
        int key;
    } cases[] = {
        {1, '0'}, {10, '9'}, {11, 'A'}, {36, 'Z'}, {37, '0'}, {46, '9'},  // digits, letters, keypad digits
        {47, '/'}, {48, '*'}, {49, '-'}, {50, '+'}, {51, Qt::Key_Enter},
        {53, '['}, {54, ']'}, {55, ';'}, {56, '\''}, {60, '/'}, {61, '\\'}, {62, '-'}, {63, '='},
        {64, Qt::Key_Enter}, {65, ' '}, {66, Qt::Key_Backspace}, {67, Qt::Key_Tab}, {70, Qt::Key_Escape},
        {72, Qt::Key_Insert}, {73, Qt::Key_Delete}, {74, Qt::Key_Home}, {75, Qt::Key_End},
        {76, Qt::Key_PageUp}, {77, Qt::Key_PageDown}, {78, Qt::Key_Pause},
        {79, Qt::Key_Shift}, {80, Qt::Key_Shift}, {81, Qt::Key_Alt}, {82, Qt::Key_Alt},
        {83, Qt::Key_Control}, {86, Qt::Key_Control}, {87, Qt::Key_Menu},
        {88, Qt::Key_Up}, {89, Qt::Key_Left}, {90, Qt::Key_Down}, {91, Qt::Key_Right},
        {92, Qt::Key_F1}, {97, 0x01000035}, {103, Qt::Key_F12},
    };
    for (const auto& c : cases)
    {
        int key = -1;
        EXPECT_TRUE(HostCodeToQtKey(c.hostCode, &key)) << c.hostCode;
        EXPECT_EQ(key, c.key) << "host code " << c.hostCode;
    }

    // These are gaps between the runs and codes just outside the table. 107 is the left mouse
    // button, which is no key, and a failed lookup must leave the output alone.
    for (int unlisted : {0, 52, 57, 58, 59, 68, 69, 71, 104, 107, -1})
    {
        int key = -1;
        EXPECT_FALSE(HostCodeToQtKey(unlisted, &key)) << unlisted;
        EXPECT_EQ(key, -1) << unlisted;
    }
}

TEST(HostButtonTable, MapsTheThreeButtonsAndNone)
{
    // Code 0 succeeds here and yields NoButton, although the key table rejects it.
    const int cases[][2] = {{0, Qt::NoButton}, {107, Qt::LeftButton}, {108, Qt::RightButton}, {109, Qt::MidButton}};
    for (const auto& c : cases)
    {
        int button = -1;
        EXPECT_TRUE(HostButtonToQtButton(c[0], &button));
        EXPECT_EQ(button, c[1]) << c[0];
    }
    int button = -1;
    EXPECT_FALSE(HostButtonToQtButton(110, &button));
    // Code 1 is the digit key 0, so key codes must not pass as buttons.
    EXPECT_FALSE(HostButtonToQtButton(1, &button));
}

class ModifierQueryTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Binding comes after the base set-up and makes this game's input state the one the
        // modifier query reads.
        m_Game.Bind();
    }

    standin::HeadlessGame m_Game;
};

TEST_F(ModifierQueryTest, EitherKeyOfAPairSetsItsBit)
{
    // Codes 85 and 86 count as Control just like 83 and 84. The last case holds the letter A and
    // the left button, which must add no modifier.
    const struct
    {
        std::vector<int> held;
        int modifiers;
    } cases[] = {
        {{}, 0},
        {{79}, Qt::ShiftModifier},
        {{80}, Qt::ShiftModifier},
        {{83}, Qt::ControlModifier},
        {{84}, Qt::ControlModifier},
        {{81}, Qt::AltModifier},
        {{82}, Qt::AltModifier},
        {{85}, Qt::ControlModifier},
        {{86}, Qt::ControlModifier},
        {{80, 84, 82}, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier},
        {{11, 107}, 0},
    };
    for (const auto& c : cases)
    {
        for (int code : c.held)
            m_Game.InputState().Press(code);
        EXPECT_EQ(QueryKeyboardModifiers(), c.modifiers) << testing::PrintToString(c.held);
        // Key state lives in the shared m_Game, so a key left down would leak into the next case.
        for (int code : c.held)
            m_Game.InputState().Release(code);
    }
}

}  // namespace
