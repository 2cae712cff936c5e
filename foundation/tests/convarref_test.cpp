/*
 * Checks references that find a host variable by name, and the text that describes a variable.
 * SetUp binds the headless game before each test, so lookups have a host to search, and tests add
 * variables through Host(). A failed lookup logs a warning unless told to ignore it, and the
 * reference then reads the empty variable's values. The split-screen form looks up a second
 * variable for slot 1, under the same name with a 2 added.
 */
#include "foundation/convarref.h"

#include <gtest/gtest.h>

#include <string>

#include "standin/game/headlessgame.h"
#include "tests/support/runtimefixture.h"

namespace {

const char kMissingWarning[] = "doesn't point to an existing ConVar";

class ConVarRefTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
    }

    standin::ConsoleVars& Host() { return m_Game.Vars(); }

    standin::HeadlessGame m_Game;
};

TEST_F(ConVarRefTest, ReadsAndSetsTheHostVariable)
{
    ConVar& developer = Host().AddVar("developer", "2");
    ConVarRef ref("developer");
    EXPECT_TRUE(ref.IsBound());
    EXPECT_EQ(ref.Variable(), &developer);
    EXPECT_EQ(ref.View(), static_cast<IConVar*>(&developer));
    EXPECT_EQ(ref.GetInt(), 2);
    EXPECT_EQ(ref.GetFloat(), 2.0f);
    EXPECT_STREQ(ref.GetString(), "2");

    ref.SetValue("0.5");
    EXPECT_EQ(developer.GetFloat(), 0.5f);
    ref.SetValue(3);
    EXPECT_EQ(developer.GetInt(), 3);
    ref.SetValue(true);
    EXPECT_EQ(developer.GetInt(), 1);
    ref.SetValue(Color(0, 1, 0, 0));
    EXPECT_EQ(ref.GetInt(), 256);
    // Each of the four assignments changed the value: 2 to 0.5, then 3, 1 and 256. The 256 is the
    // second colour component, 1, placed in the second-lowest byte.
    EXPECT_EQ(Host().ChangeCallbackCount(), 4);
    EXPECT_EQ(LogCountContaining(kMissingWarning), 0u);

    const ConVarRef byName = ConVarRef::ConVarRefByName("developer");
    EXPECT_EQ(byName.Variable(), &developer);
    EXPECT_EQ(byName.View(), ref.View());

    ConVarRef fromView(ref.View());
    EXPECT_EQ(fromView.Variable(), &developer);
    // The cast selects the constructor that takes a view; a bare nullptr would fit the one taking
    // a name as well.
    ConVarRef fromNull(static_cast<IConVar*>(nullptr));
    EXPECT_FALSE(fromNull.IsBound());
}

TEST_F(ConVarRefTest, MissingVariableWarnsEveryTimeWithAHost)
{
    for (int i = 0; i < 2; ++i)
    {
        ConVarRef ref("no_such_var");
        EXPECT_FALSE(ref.IsBound());
    }
    EXPECT_EQ(LogCountContaining("ConVarRef no_such_var doesn't point to an existing ConVar"), 2u);
    EXPECT_FALSE(ConVarRef::ConVarRefByName("no_such_var").IsBound());
    EXPECT_EQ(LogCountContaining("ConVarRef no_such_var doesn't point to an existing ConVar"), 3u)
        << "by name never ignores a missing variable";

    ConVarRef quiet("no_such_var", true);
    EXPECT_FALSE(quiet.IsBound());
    EXPECT_EQ(LogCountContaining(kMissingWarning), 3u) << "ignoreMissing stays silent";

    // Reads give the empty variable's values; writes of every kind are lost.
    quiet.SetValue("5");
    quiet.SetValue(6.0f);
    quiet.SetValue(7);
    quiet.SetValue(Color(1, 2, 3, 4));
    // Reading through a second reference shows that the writes above did not reach values shared
    // by unbound references.
    ConVarRef other("other_missing", true);
    EXPECT_EQ(other.GetInt(), 0);
    EXPECT_EQ(other.GetFloat(), 0.0f);
    EXPECT_STREQ(other.GetString(), "0");
}

TEST_F(ConVarRefTest, FindsRegisteredLibraryVariables)
{
    // A module's registered variable is found like the host's own.
    ConVar own("test_registered", "11", FCVAR_UNREGISTERED);
    Host().RegisterConCommand(&own);
    ConVarRef ref("test_registered");
    EXPECT_EQ(ref.Variable(), &own);
    // The variable is a local, so the host has to let go of it before the test ends.
    Host().UnregisterConCommand(&own);
}

TEST_F(ConVarRefTest, SplitScreenSlots)
{
    ConVar& first = Host().AddVar("in_forceuser", "1");
    SplitScreenConVarRef onlyFirst("in_forceuser");
    EXPECT_TRUE(onlyFirst.IsValid());
    EXPECT_EQ(onlyFirst.Variable(0), &first);
    EXPECT_EQ(onlyFirst.Variable(1), &first) << "a missing second slot takes the first variable";

    ConVar& second = Host().AddVar("in_forceuser2", "5");
    // A new reference is built now that the second variable exists; the test does not rely on
    // onlyFirst noticing it.
    SplitScreenConVarRef both("in_forceuser");
    EXPECT_EQ(both.Variable(1), &second);
    EXPECT_EQ(both.GetInt(1), 5);
    both.SetValue(1, 6);
    EXPECT_EQ(second.GetInt(), 6);
    EXPECT_EQ(first.GetInt(), 1);

    SplitScreenConVarRef missing("no_such_split");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(LogCountContaining("ConVarRef no_such_split doesn't point to an existing ConVar"), 1u);
    EXPECT_EQ(LogCountContaining("no_such_split2"), 0u) << "only the first slot warns";
}

// ---- Description ---------------------------------------------------------------------

std::string LastLogLine()
{
    const size_t count = keeltest::LogCount();
    return count ? keeltest::LogAt(count - 1).text : "";
}

// Pads a line to 80 columns, after which the help text follows. Longer lines stay as they are,
// such as the 89 characters of the first case below, while the line for test_default gets 58
// blanks.
std::string Padded(const std::string& line)
{
    return line.size() < 80 ? line + std::string(80 - line.size(), ' ') : line;
}

TEST_F(ConVarRefTest, DescriptionLines)
{
    ConVar bounded("test_describe", "0.5", FCVAR_ARCHIVE | FCVAR_CHEAT | FCVAR_SS_ADDED, "What it does",
                   true, 0.0f, true, 2.0f);
    bounded.AssignText("1.5");
    DescribeConVar(&bounded);
    EXPECT_EQ(LastLogLine(), Padded("\"test_describe\" = \"1.5\" ( def. \"0.5\" ) min. 0.000000 max. 2.000000 "
                                    "archive cheat ss_added") +
                                 " - What it does\n");

    ConVar atDefault("test_default", "ABC", 0);
    atDefault.AssignText("abc");
    DescribeConVar(&atDefault);
    EXPECT_EQ(LastLogLine(), Padded("\"test_default\" = \"abc\"") + "\n") << "the default compares case-insensitively";

    ConVar numeric("test_numeric", "7", FCVAR_NEVER_AS_STRING);
    // The stored text stays 7 under this flag, so the description has to print the number instead.
    // Once the value is 7 again, the default is left out.
    numeric.AssignFloat(2.5f);
    DescribeConVar(&numeric);
    EXPECT_EQ(LastLogLine(), Padded("\"test_numeric\" = \"2.500000\" ( def. \"7\" )") + "\n");
    numeric.AssignInt(7);
    DescribeConVar(&numeric);
    EXPECT_EQ(LastLogLine(), Padded("\"test_numeric\" = \"7\"") + "\n");

    ConCommandBase command("test_cmd", "Runs it", FCVAR_GAMEDLL | FCVAR_CLIENTCMD_CAN_EXECUTE);
    DescribeConVar(&command);
    EXPECT_EQ(LastLogLine(), Padded("\"test_cmd\"  game clientcmd_can_execute") + " - Runs it\n");

    char flags[12] = "x";
    // The buffer holds 12 bytes: x, archive and the first letter of cheat take 11 with their
    // blanks, and the terminator takes the last.
    AppendConVarFlagNames(&bounded, flags, sizeof(flags));
    EXPECT_STREQ(flags, "x archive c") << "bounded by the buffer";
}

}  // namespace
