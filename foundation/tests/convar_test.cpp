/*
 * Checks how a ConVar keeps its text, float and int in step through construction and assignment,
 * when it reports a change, and how entries join and leave the registration list. The tests build
 * local variables, assign to them and compare the three forms through ExpectValue. RecordChange
 * copies its calls into g_Calls, which SetUp clears before each test. SetUp does not bind the
 * headless game, so a test that needs a host calls Bind itself; until then assignments take effect
 * without one.
 */
#include "foundation/convar.h"

#include <float.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <string>
#include <vector>

#include "standin/game/headlessgame.h"
#include "tests/support/runtimefixture.h"

namespace {

// Every change callback call, in order.
struct CallbackCall
{
    IConVar* view;
    std::string oldText;
    float oldFloat;
};
std::vector<CallbackCall> g_Calls;

void RecordChange(IConVar* view, const char* oldText, float oldFloat)
{
    // The old text is copied because the pointer need not stay valid once the callback has
    // returned.
    g_Calls.push_back({view, oldText ? oldText : "(null)", oldFloat});
}

// Does nothing; it only provides a second, different callback address for the install and remove
// test.
void OtherCallback(IConVar*, const char*, float) {}

class ConVarTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        g_Calls.clear();
    }

    standin::HeadlessGame m_Game;
};

// Floats are compared exactly. NaN is not equal to itself and needs its own check. A null text
// leaves the text unchecked.
void ExpectValue(const ConVar& var, float f, int i, const char* text, const std::string& what)
{
    if (isnan(f))
    {
        EXPECT_TRUE(isnan(var.GetFloat())) << what;
    }
    else
    {
        EXPECT_EQ(var.GetFloat(), f) << what;
    }
    EXPECT_EQ(var.GetInt(), i) << what;
    if (text)
    {
        EXPECT_STREQ(var.GetString(), text) << what;
    }
}

// ---- Construction ------------------------------------------------------------------------

TEST_F(ConVarTest, DefaultTextGivesAllThreeForms)
{
    struct Case
    {
        const char* defaultText;
        float f;
        int i;
        const char* text;
    };
    // The text is kept as given, and the int is the float cut toward zero: -2.7 gives -2. A colour
    // without a fourth number gets 255 in the high byte, so 255 0 0 is 0xFF0000FF, which is
    // -16776961 as an int. In 1 2 3 4 the 4 goes there instead, giving 0x04030201.
    const Case cases[] = {
        {"1.0", 1.0f, 1, "1.0"},
        {"0.9", 0.9f, 0, "0.9"},
        {"-2.7", -2.7f, -2, "-2.7"},
        {"abc", 0.0f, 0, "abc"},
        {"12abc", 12.0f, 12, "12abc"},  // the leading number counts
        {nullptr, 0.0f, 0, ""},
        // Colours: three or four integers in 0..255, red in the low byte.
        {"255 0 0", -16776961.0f, -16776961, "255 0 0"},
        {"1 2 3 4", float(0x04030201), 0x04030201, "1 2 3 4"},
        {"0x10 0x20 0x30 0x40", float(0x40302010), 0x40302010, "0x10 0x20 0x30 0x40"},
        {"010 0 0", -16777208.0f, -16777208, "010 0 0"},  // octal 8
        {"256 0 0", 256.0f, 256, "256 0 0"},              // out of range: a number
        {"1 2", 1.0f, 1, "1 2"},                          // two integers: a number
        // Out of the int range: the int saturates.
        {"1e30", 1e30f, INT_MAX, "1e30"},
        {"-1e30", -1e30f, INT_MIN, "-1e30"},
    };
    for (const Case& c : cases)
    {
        ConVar var("test_var", c.defaultText, 0, "help");
        ExpectValue(var, c.f, c.i, c.text, c.defaultText ? c.defaultText : "(null)");
        EXPECT_STREQ(var.GetDefault(), c.defaultText ? c.defaultText : "");
    }
    // 1e30 overflows the int but is a finite float, so it must not set off the warning.
    EXPECT_EQ(LogCountContaining("infinite"), 0u);
}

TEST_F(ConVarTest, VariableWithoutHelpIsBuiltInPlace)
{
    ConCommandBase* const before = ConCommandBase::ListHead();
    {
        // The registration list holds the entry's address, so an object built elsewhere and copied
        // here would leave the list naming the wrong one. The result has to be constructed
        // directly in var.
        ConVar var = ConVar::ConVarWithoutHelp("test_without_help", "0.9", FCVAR_ARCHIVE);
        ExpectValue(var, 0.9f, 0, "0.9", "without help");
        EXPECT_STREQ(var.Name(), "test_without_help");
        EXPECT_STREQ(var.HelpText(), "");
        EXPECT_EQ(var.FlagBits(), FCVAR_ARCHIVE);
        EXPECT_EQ(ConCommandBase::ListHead(), &var) << "listed from its own address, not a temporary's";
        EXPECT_EQ(var.Next(), before);
        var.AssignInt(4);
        ExpectValue(var, 4.0f, 4, "4", "its own parent");
    }
    EXPECT_EQ(ConCommandBase::ListHead(), before);
    // The library's own variable without help text.
    EXPECT_STREQ(s_EmptyConVar.HelpText(), "");
}

TEST_F(ConVarTest, InfiniteDefaultWarnsAndClamps)
{
    for (const char* text : {"inf", "-inf", "nan"})
    {
        keeltest::ClearLog();
        ConVar var("test_inf", text, 0);
        // Even -inf becomes the largest positive float, and the int follows as INT_MAX; the text
        // stays as written.
        ExpectValue(var, FLT_MAX, INT_MAX, text, text);
        const std::string warning = std::string("ConVar(test_inf) defined with infinite float value (") + text + ")";
        EXPECT_EQ(LogCountContaining(warning.c_str()), 1u) << text;
    }
}

TEST_F(ConVarTest, DefaultIsNotComparedWithTheBounds)
{
    // Bounds act on assignments only: the default of 50 stays although the maximum is 10.
    ConVar var("test_bounded", "50", 0, "", true, 0.0f, true, 10.0f);
    ExpectValue(var, 50.0f, 50, "50", "default");
    float bound = 0.0f;
    EXPECT_TRUE(var.GetMin(bound));
    EXPECT_EQ(bound, 0.0f);
    EXPECT_TRUE(var.GetMax(bound));
    EXPECT_EQ(bound, 10.0f);
}

// ---- Setting values ----------------------------------------------------------------------

TEST_F(ConVarTest, TextAssignments)
{
    struct Case
    {
        bool bounded;  // 0 to 10
        const char* value;
        float f;
        int i;
        const char* text;
        bool warns;
    };
    // A clamped value gets new text made from the float, so 12 becomes 10.000000, while 2.5xyz
    // lies within the bounds and keeps its text. The colour 255 255 255 packs to 0xFFFFFFFF, which
    // is -1 as an int and stays below the minimum of 0. The cases past the int range matter
    // because 4294967296 would wrap to 0 in 32 bits and 0x100000001 to 1, both of which look like
    // valid components.
    const Case cases[] = {
        {true, "5", 5.0f, 5, "5", false},
        {true, "12", 10.0f, 10, "10.000000", false},
        {true, "-3", 0.0f, 0, "0.000000", false},
        {true, "2.5xyz", 2.5f, 2, "2.5xyz", false},
        {true, "255 255 255", -1.0f, -1, "255 255 255", false},  // colours skip the bounds
        {false, nullptr, 0.0f, 0, "", false},
        {false, "inf", FLT_MAX, INT_MAX, "inf", true},
        {false, "nan", FLT_MAX, INT_MAX, "nan", true},
        {true, "inf", 10.0f, 10, "10.000000", true},
        {true, "-inf", 10.0f, 10, "10.000000", true},  // clamped to the largest float first
        {false, "1e30", 1e30f, INT_MAX, "1e30", false},
        // Numbers past the int range are no colour components, however they
        // would wrap: the text reads as a number.
        {false, "4294967296 0 0", 4294967296.0f, INT_MAX, "4294967296 0 0", false},
        {false, "-4294967295 0 0", -4294967295.0f, INT_MIN, "-4294967295 0 0", false},
        {false, "1 2 3 0x100000001", 1.0f, 1, "1 2 3 0x100000001", false},
    };
    for (const Case& c : cases)
    {
        keeltest::ClearLog();
        ConVar var("test_text", "1", 0, "", c.bounded, 0.0f, c.bounded, 10.0f);
        var.AssignText(c.value);
        const std::string what = std::string(c.value ? c.value : "(null)") + (c.bounded ? " bounded" : "");
        ExpectValue(var, c.f, c.i, c.text, what);
        const std::string warning = std::string("Warning:  test_text = '") + (c.value ? c.value : "") +
                                    "' is infinite, clamping value.";
        EXPECT_EQ(LogCountContaining(warning.c_str()), c.warns ? 1u : 0u) << what;
    }
}

TEST_F(ConVarTest, FloatAndIntAssignments)
{
    ConVar unit("test_unit", "0", 0, "", true, 0.0f, true, 1.0f);
    unit.AssignFloat(2.5f);
    ExpectValue(unit, 1.0f, 1, "1.000000", "float above the maximum");
    unit.AssignFloat(0.25f);
    ExpectValue(unit, 0.25f, 0, "0.250000", "float within the bounds");
    unit.AssignFloat(-1.0f);
    ExpectValue(unit, 0.0f, 0, "0.000000", "float below the minimum");

    ConVar atLeastTen("test_min", "20", 0, "", true, 10.0f, false, 0.0f);
    atLeastTen.AssignInt(7);
    // An int assignment writes its text from the int, so the clamped value reads 10 and not
    // 10.000000.
    ExpectValue(atLeastTen, 10.0f, 10, "10", "int below the minimum");
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
    // applied only afterwards.
    atLeastTen.AssignInt(-2147483647 - 1);
    ExpectValue(atLeastTen, 10.0f, 10, "10", "smallest int");

    // Huge bounds and unbounded huge floats keep a saturated int and a whole text.
    ConVar huge("test_huge", "0", 0, "", false, 0.0f, true, FLT_MAX);
    // The maximum of FLT_MAX brings infinity down to a finite value, whose 46 characters of text
    // must not be cut short.
    huge.AssignFloat(INFINITY);
    ExpectValue(huge, FLT_MAX, INT_MAX, "340282346638528859811704183484516925440.000000", "infinite float");
    huge.AssignFloat(-1e20f);
    // The float nearest to -1e20 prints with other digits than the literal, so the text is left
    // unchecked.
    ExpectValue(huge, -1e20f, INT_MIN, nullptr, "huge negative float");
    huge.AssignInt(5);
    ExpectValue(huge, 5.0f, 5, "5", "int");

    ConVar unbounded("test_nan", "0", 0);
    unbounded.AssignFloat(NAN);
    ExpectValue(unbounded, NAN, 0, nullptr, "not-a-number passes the bounds");

    ConVar colour("test_colour", "0", 0);
    // The components pack into 0x04030201, which is 67305985. The nearest float is 67305984, so
    // the text has to come from the int.
    colour.AssignColor(Color(1, 2, 3, 4));
    ExpectValue(colour, float(0x04030201), 0x04030201, "67305985", "colour");
}

TEST_F(ConVarTest, CallbacksOnlyOnARealChange)
{
    m_Game.Bind();
    ConVar var("test_callback", "1", 0, "", RecordChange);
    IConVar* view = &var;

    var.AssignFloat(1.0f);
    var.AssignInt(1);
    EXPECT_TRUE(g_Calls.empty()) << "storing the current float or int again";

    // These four assignments give three calls. Color(3, 0, 0, 0) packs to 3, which is already the
    // value, so it counts as no change; a text assignment is reported without that comparison.
    var.AssignFloat(2.5f);
    var.AssignInt(3);
    var.AssignText("3");  // the same text again still counts
    var.AssignColor(Color(3, 0, 0, 0));
    ASSERT_EQ(g_Calls.size(), 3u);
    EXPECT_EQ(g_Calls[0].view, view);
    EXPECT_EQ(g_Calls[0].oldText, "1");
    EXPECT_EQ(g_Calls[0].oldFloat, 1.0f);
    EXPECT_EQ(g_Calls[1].oldText, "2.500000");
    EXPECT_EQ(g_Calls[1].oldFloat, 2.5f);
    EXPECT_EQ(g_Calls[2].oldText, "3");
    EXPECT_EQ(g_Calls[2].oldFloat, 3.0f);

    const auto& notices = m_Game.Vars().ChangeNotices();
    ASSERT_EQ(notices.size(), 3u) << "the host hears of every replacement";
    EXPECT_EQ(notices[2].var, &var);
    EXPECT_EQ(notices[2].oldValue, "3");

    // A text longer than the storage grows it; the old text is still whole.
    var.AssignText("a much longer value than before");
    EXPECT_STREQ(var.GetString(), "a much longer value than before");
    EXPECT_EQ(g_Calls.back().oldText, "3");
}

TEST_F(ConVarTest, NeverAsStringKeepsItsText)
{
    ConVar var("test_never", "7", FCVAR_NEVER_AS_STRING, "", RecordChange);
    // With this flag the numbers follow each assignment while the text stays 7, and the change
    // callback does not run although the value differs.
    var.AssignFloat(2.5f);
    ExpectValue(var, 2.5f, 2, "7", "float");
    var.AssignInt(9);
    ExpectValue(var, 9.0f, 9, "7", "int");
    var.AssignText("4.5");
    ExpectValue(var, 4.5f, 4, "7", "text");
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ConVarTest, MaterialThreadChangesGoToTheHostQueueWhenItAsks)
{
    // The flag given here is what sets this variable apart from plain further down, whose changes
    // are not queued.
    ConVar var("test_material", "1", 0x100000, "", RecordChange);

    // No host: applied at once.
    var.AssignInt(2);
    EXPECT_EQ(var.GetInt(), 2);

    m_Game.Bind();
    standin::ConsoleVars& host = m_Game.Vars();
    var.AssignInt(3);
    EXPECT_EQ(var.GetInt(), 3) << "direct changes allowed";

    host.SetMaterialThreadSetAllowed(false);
    // Held-back changes are queued in call order with their kind, and the value stays 3. The
    // comparison with the current value waits until they are applied, so the repeated 6.5 is
    // queued too.
    var.AssignText("4");
    var.AssignInt(5);
    var.AssignFloat(6.5f);
    var.AssignFloat(6.5f);
    EXPECT_EQ(var.GetInt(), 3);
    EXPECT_EQ(host.QueuedMaterialThreadSets(),
              (std::vector<std::string>{"text 4", "int 5", "float 6.5", "float 6.5"}));

    ConVar plain("test_plain", "1", 0);
    plain.AssignInt(8);
    EXPECT_EQ(plain.GetInt(), 8) << "other variables change directly";

    const size_t callsBefore = g_Calls.size();
    // Applied in order, 3 to 4, 4 to 5 and 5 to 6.5 are changes, and the second 6.5 is not.
    host.ApplyQueuedMaterialThreadSets();
    EXPECT_EQ(var.GetFloat(), 6.5f);
    EXPECT_STREQ(var.GetString(), "6.500000");
    EXPECT_EQ(g_Calls.size(), callsBefore + 3) << "the repeated float is no change";
}

TEST_F(ConVarTest, InstallingAndRemovingCallbacks)
{
    ConVar var("test_install", "4", 0);
    var.InstallChangeCallback(nullptr);
    EXPECT_EQ(LogCountContaining("InstallChangeCallback called with NULL callback, ignoring!!!"), 1u);

    // Nothing has changed at this point, so the immediate call passes the current value as the old
    // one.
    var.InstallChangeCallback(RecordChange, true);
    ASSERT_EQ(g_Calls.size(), 1u) << "invoked at once";
    EXPECT_EQ(g_Calls[0].oldText, "4");
    EXPECT_EQ(g_Calls[0].oldFloat, 4.0f);

    var.InstallChangeCallback(RecordChange, false);
    EXPECT_EQ(LogCountContaining("InstallChangeCallback ignoring duplicate change callback!!!"), 1u);
    var.InstallChangeCallback(OtherCallback, false);
    // The null and the duplicate were not added: RecordChange and OtherCallback make 2.
    EXPECT_EQ(var.ChangeCallbackCount(), 2);

    var.RemoveChangeCallback(RecordChange);
    EXPECT_EQ(var.ChangeCallbackCount(), 1);
    var.AssignInt(5);
    // Still the one call from installing, since the callback was removed before the value changed.
    EXPECT_EQ(g_Calls.size(), 1u);

    var.SetDefault(nullptr);
    EXPECT_STREQ(var.GetDefault(), "");
    var.SetDefault("9");
    // Revert assigns the default, taking the value from 5 to 9.
    var.Revert();
    EXPECT_EQ(var.GetInt(), 9);
}

// ---- The empty variable ------------------------------------------------------------------

TEST_F(ConVarTest, EmptyVariableIgnoresEveryAssignment)
{
    // Going through the interface tests what callers holding an IConVar pointer reach. The object
    // is shared by the whole process, so a value that stuck would show up in later reads
    // elsewhere.
    IConVar* view = &s_EmptyConVar;
    view->AssignText("5");
    view->AssignFloat(6.0f);
    view->AssignInt(7);
    view->AssignColor(Color(1, 2, 3, 4));
    ExpectValue(s_EmptyConVar, 0.0f, 0, "0", "after every kind of assignment");
    EXPECT_STREQ(view->Name(), "");
    EXPECT_FALSE(view->HasFlag(~0));
    EXPECT_FALSE(s_EmptyConVar.IsCommandEntry());
}

// ---- Entries and the registration list -----------------------------------------------------

TEST_F(ConVarTest, EntriesListThemselvesInReverseConstructionOrder)
{
    ConCommandBase* const before = ConCommandBase::ListHead();
    {
        // New entries go to the front of the list. The flag on hidden keeps it out, so command is
        // followed by first.
        ConVar first("test_first", "1", 0);
        ConVar hidden("test_hidden", "1", FCVAR_UNREGISTERED);
        ConCommandBase command("test_command", nullptr, FCVAR_CHEAT);
        EXPECT_EQ(ConCommandBase::ListHead(), &command);
        EXPECT_EQ(command.Next(), &first);
        EXPECT_EQ(first.Next(), before);
        EXPECT_EQ(hidden.Next(), nullptr);

        EXPECT_STREQ(command.HelpText(), "");
        EXPECT_TRUE(command.IsCommandEntry());
        // Only FCVAR_CHEAT is set; one matching bit of the mask is enough.
        EXPECT_TRUE(command.HasFlag(FCVAR_CHEAT | FCVAR_ARCHIVE));
        command.SetFlagBits(FCVAR_ARCHIVE);
        command.ClearFlagBits(FCVAR_CHEAT);
        EXPECT_EQ(command.FlagBits(), FCVAR_ARCHIVE);
        EXPECT_FALSE(command.IsRegisteredWithHost());
        EXPECT_EQ(command.OwnerToken(), -1);
    }
    EXPECT_EQ(ConCommandBase::ListHead(), before) << "destroyed entries leave the list";
}

TEST_F(ConVarTest, CopyString)
{
    for (const char* text : {"abc", "", static_cast<const char*>(nullptr)})
    {
        // The copy belongs to the caller, who frees it with delete[]. Null gives an allocated
        // empty string rather than null.
        char* copy = ConCommandBase::CopyString(text);
        EXPECT_STREQ(copy, text ? text : "");
        delete[] copy;
    }
}

TEST_F(ConVarTest, SplitScreenVariableNamesItsBase)
{
    ConVar base("test_base", "3", 0, "base help");
    // PlainName gives the name of base, Name the variable's own. The constructor is passed no
    // value, so the 3 read below comes from base.
    CSplitScreenAddedConVar added(1, "test_base2", &base, "added help");
    IConVar* view = &added;
    EXPECT_STREQ(view->PlainName(), "test_base");
    EXPECT_STREQ(view->Name(), "test_base2");
    EXPECT_EQ(view->PlayerSlot(), 1);
    EXPECT_EQ(static_cast<IConVar*>(&base)->PlayerSlot(), 0);
    EXPECT_EQ(added.GetInt(), 3);
}

}  // namespace
