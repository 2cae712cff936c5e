/*
 * Checks how CCommand splits a console line into arguments, how it rebuilds a line from given
 * arguments, and how ConCommand hands such a record to its callbacks. The limits are tested at
 * their edges: 510 characters in a line, 64 arguments, 512 bytes of stored argument text. A record
 * that breaks the line or storage limit ends up empty, while surplus arguments are only cut off.
 * The callbacks near the end write to g_Runs, which the test that reads it clears first.
 */
#include "foundation/command.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/convar.h"
#include "foundation/utltext.h"
#include "tests/support/runtimefixture.h"

namespace {

using CommandTest = RuntimeTest;

std::vector<std::string> Arguments(const CCommand& command)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < command.ArgC(); ++i)
        arguments.push_back(command[i]);
    return arguments;
}

using Args = std::vector<std::string>;

const char kLineOverflow[] = "CCommand::Tokenize: Encountered command which overflows the tokenizer buffer.. Skipping!";
const char kArgumentOverflow[] = "CCommand::Tokenize: Encountered command which overflows the argument buffer.. Clamped!";

// ---- Tokenizing ------------------------------------------------------------------------------

TEST_F(CommandTest, ConsoleTokenRules)
{
    struct Case
    {
        const char* line;
        Args arguments;
    };
    // Break characters become arguments of their own, even without blanks around them. A quote
    // ends the word before it, and an unclosed one runs to the end of the line. An empty pair of
    // quotes still makes an argument. Two slashes start a comment only where a new argument would
    // begin, which is why c//d stays whole.
    const Case cases[] = {
        {"bind x{y}", {"bind", "x", "{", "y", "}"}},
        {"echo 'a':(b)", {"echo", "'", "a", "'", ":", "(", "b", ")"}},
        {"say \"hello world\" now", {"say", "hello world", "now"}},
        {"say \"unterminated rest", {"say", "unterminated rest"}},
        {"say \"\"", {"say", ""}},
        {"cmd // a comment \"x\"", {"cmd"}},
        {"  // only a comment", {}},
        {"a/b / c//d", {"a/b", "/", "c//d"}},
        {"tab\tand\nnewline", {"tab", "and", "newline"}},
        {"quote\"inside", {"quote", "inside"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
    {
        CCommand command;
        EXPECT_TRUE(command.Tokenize(c.line)) << c.line;
        EXPECT_EQ(Arguments(command), c.arguments) << c.line;
        // The record keeps the line as it was given, comments and quotes included.
        EXPECT_STREQ(command.GetCommandString(), c.line);
    }

    characterset_t equals;
    MakeCharacterSet(&equals, "=");
    CCommand command;
    EXPECT_TRUE(command.Tokenize("a=b {c}", &equals));
    EXPECT_EQ(Arguments(command), (Args{"a", "=", "b", "{c}"})) << "a given break set replaces the standard one";
}

TEST_F(CommandTest, LineLengthLimit)
{
    CCommand command;
    const std::string longest(510, 'x');
    EXPECT_TRUE(command.Tokenize(longest.c_str()));
    EXPECT_EQ(Arguments(command), Args{longest});
    EXPECT_EQ(LogCountContaining(kLineOverflow), 0u);

    const std::string tooLong(511, 'x');
    // The record still holds the 510-character line from above, so the empty results below show
    // that a failed call clears it.
    EXPECT_FALSE(command.Tokenize(tooLong.c_str()));
    EXPECT_EQ(command.ArgC(), 0);
    EXPECT_STREQ(command.GetCommandString(), "");
    EXPECT_EQ(LogCountContaining(kLineOverflow), 1u);

    EXPECT_FALSE(command.Tokenize(nullptr));
}

TEST_F(CommandTest, ArgumentCountLimit)
{
    struct Case
    {
        int words;
        int kept;
        bool warns;
    };
    // The warning appears once all 64 slots are filled, so 64 words, each followed by a blank,
    // warn although none is lost. With 65 words the last one, w64, is dropped and Tokenize still
    // returns true.
    for (const Case& c : {Case{63, 63, false}, Case{64, 64, true}, Case{65, 64, true}})
    {
        keeltest::ClearLog();
        std::string line;
        for (int i = 0; i < c.words; ++i)
            line += "w" + std::to_string(i) + " ";
        CCommand command;
        EXPECT_TRUE(command.Tokenize(line.c_str())) << c.words;
        EXPECT_EQ(command.ArgC(), c.kept) << c.words;
        EXPECT_STREQ(command[c.kept - 1], ("w" + std::to_string(c.kept - 1)).c_str());
        EXPECT_EQ(LogCountContaining(kArgumentOverflow), c.warns ? 1u : 0u) << c.words;
    }
}

TEST_F(CommandTest, ArgumentsThatDoNotFitEmptyTheRecord)
{
    // Break characters make arguments without using line bytes for separators,
    // so 510 characters can need more than the 512 bytes of argument storage.
    const std::string fitsExactly = std::string(254, 'a') + "{" + std::string(254, 'b');  // 512 bytes stored
    // Each argument is stored with its terminator: 250 + 1, 1 + 1 and 259 + 1 make 513 bytes. The
    // line has 510 characters and passes the line limit, so it is the storage check that refuses
    // it.
    const std::string oneTooMany = std::string(250, 'a') + "{" + std::string(259, 'b');
    // Three arguments use up all 512 bytes here, and the second brace finds no room at all.
    const std::string fullThenMore = std::string(254, 'a') + "{" + std::string(254, 'b') + "{";
    ASSERT_EQ(oneTooMany.size(), 510u);
    ASSERT_EQ(fullThenMore.size(), 510u);

    CCommand command;
    EXPECT_TRUE(command.Tokenize(fitsExactly.c_str()));
    EXPECT_EQ(command.ArgC(), 3);

    for (const std::string& line : {oneTooMany, fullThenMore})
    {
        EXPECT_FALSE(command.Tokenize(line.c_str())) << "no argument is dropped silently";
        EXPECT_EQ(command.ArgC(), 0);
        EXPECT_STREQ(command.GetCommandString(), "");
    }
    EXPECT_EQ(keeltest::LogCount(), 0u) << "no message";
}

TEST_F(CommandTest, TextAfterTheCommandName)
{
    struct Case
    {
        const char* line;
        const char* after;
    };
    // ArgS returns the rest of the line as typed, so quotes remain, even an unclosed one. Blanks
    // after the name are skipped, but a break character right behind it belongs to the rest. For a
    // quoted name the rest starts after the closing quote, not at the blank inside.
    const Case cases[] = {
        {"cmd \"quoted arg\" x", "\"quoted arg\" x"},
        {"cmd   word rest", "word rest"},
        {"cmd \"open", "\"open"},
        {"cmd \"\"", "\"\""},
        {"cmd{x}", "{x}"},
        {"\"my cmd\" \"two\"", "\"two\""},
        {"cmd", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        CCommand command;
        ASSERT_TRUE(command.Tokenize(c.line));
        EXPECT_STREQ(command.ArgS(), c.after) << c.line;
    }
}

TEST_F(CommandTest, ArgumentAfterAName)
{
    CCommand command;
    ASSERT_TRUE(command.Tokenize("-w cmd -W 640 -name value -last"));
    EXPECT_STREQ(command.ArgumentAfter("-name"), "value");
    EXPECT_STREQ(command.ArgumentAfter("-NAME"), "value");
    // A name in last place has nothing after it and gives an empty string; null means that the
    // name was not found.
    EXPECT_STREQ(command.ArgumentAfter("-last"), "");
    EXPECT_EQ(command.ArgumentAfter("-missing"), nullptr);
    // The line starts with -w, but the search begins at index 1 and matches -W regardless of case,
    // so the answer is 640 and not cmd.
    EXPECT_EQ(command.IntArgumentAfter("-w", 5), 640) << "index 0 is never searched";
    EXPECT_EQ(command.IntArgumentAfter("-missing", 5), 5);
    // The name is found, so the fallback of 5 is not used; its follower has no leading number and
    // reads as 0.
    EXPECT_EQ(command.IntArgumentAfter("-name", 5), 0);
    EXPECT_STREQ(command.Arg(-1), "");
    EXPECT_STREQ(command.Arg(7), "");
}

// ---- Records from given arguments ------------------------------------------------------------

TEST_F(CommandTest, RecordFromArguments)
{
    const char* argv[] = {"cmd", "a b", "c"};
    CCommand command(3, argv);
    EXPECT_EQ(Arguments(command), (Args{"cmd", "a b", "c"}));
    EXPECT_STREQ(command.GetCommandString(), "cmd \"a b\" c");
    // The offset points at the blank after cmd. A record built from arguments does not skip that
    // blank, so ArgS below starts with one, unlike after Tokenize.
    EXPECT_EQ(command.ArgumentOffset(), 3);

    const char* quotedName[] = {"my cmd", "x"};
    CCommand quoted(2, quotedName);
    EXPECT_STREQ(quoted.GetCommandString(), "\"my cmd\" x");
    EXPECT_STREQ(quoted.ArgS(), " x") << "the name's quotes are counted";

    CCommand none(0, nullptr);
    EXPECT_EQ(none.ArgC(), 0);
    EXPECT_STREQ(none.GetCommandString(), "");
}

TEST_F(CommandTest, RecordFromArgumentsKeepsTheLimits)
{
    std::vector<std::string> words;
    for (int i = 0; i < 70; ++i)
        words.push_back("w" + std::to_string(i));
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    CCommand many(int(argv.size()), argv.data());
    EXPECT_EQ(many.ArgC(), 64);
    EXPECT_STREQ(many[63], "w63");
    EXPECT_EQ(LogCountContaining("overflows the argument buffer.. Clamped!"), 1u);

    // 254 + 1 blank + 255 makes 510 characters. With the 256 of third the line comes to 511, and
    // the whole record is emptied instead of clamped.
    const std::string first(254, 'a'), second(255, 'b');
    const char* longest[] = {first.c_str(), second.c_str()};
    CCommand full(2, longest);
    EXPECT_EQ(full.ArgC(), 2) << "a 510-character line fits";
    EXPECT_EQ(std::string(full.GetCommandString()), first + " " + second);

    const std::string third(256, 'c');
    const char* tooLong[] = {first.c_str(), third.c_str()};
    CCommand overlong(2, tooLong);
    EXPECT_EQ(overlong.ArgC(), 0);
    EXPECT_STREQ(overlong.GetCommandString(), "");
    EXPECT_EQ(LogCountContaining("overflows the tokenizer buffer.. Skipping!"), 1u);

    // Quotes count toward the line.
    const std::string spaced = std::string(253, 'a') + " ";
    // The blank inside the first argument calls for quotes: 256 + 1 + 255 makes 512. Without them
    // the line would have 510 characters and fit.
    const char* quotedTooLong[] = {spaced.c_str(), second.c_str()};
    CCommand quoted(2, quotedTooLong);
    EXPECT_EQ(quoted.ArgC(), 0);
}

TEST_F(CommandTest, CharacterSets)
{
    characterset_t set;
    MakeCharacterSet(&set, "a\xff");
    EXPECT_TRUE(set.set['a']);
    // This byte is negative where char is signed, so the set has to be indexed by the unsigned
    // value.
    EXPECT_TRUE(set.set[0xff]);
    EXPECT_FALSE(set.set['b']);
    MakeCharacterSet(&set, nullptr);
    EXPECT_TRUE(set.set['a']) << "a null member list changes nothing";
    MakeCharacterSet(nullptr, "a");

    const characterset_t* standard = CCommand::StandardBreakSet();
    for (unsigned char c : std::string("{}()':"))
        EXPECT_TRUE(standard->set[c]) << c;
    EXPECT_FALSE(standard->set['"']);
}

// ---- Console commands -------------------------------------------------------------------------

std::vector<std::string> g_Runs;

void RunWithoutArguments() { g_Runs.push_back("plain"); }
void RunWithArguments(const CCommand& command) { g_Runs.push_back(std::string("args ") + command.ArgS()); }

int CompleteTwo(const char* partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
    snprintf(commands[0], COMMAND_COMPLETION_ITEM_LENGTH, "%s_one", partial);
    snprintf(commands[1], COMMAND_COMPLETION_ITEM_LENGTH, "%s_two", partial);
    return 2;
}

// Fills each row to its last byte without a terminator and claims 1000 rows, so the caller has to
// limit both the count and the row length itself.
int CompleteTooMany(const char*, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
    for (int i = 0; i < COMMAND_COMPLETION_MAXITEMS; ++i)
        memset(commands[i], 'z', COMMAND_COMPLETION_ITEM_LENGTH);
    return 1000;
}

// Serves one ConCommand as command callback and completion callback. It appends to the caller's
// array directly, whereas the function form writes into a fixed table.
class RecordingCallback final : public ICommandCallback, public ICommandCompletionCallback
{
public:
    void CommandCallback(const CCommand& command) override { g_Runs.push_back(std::string("object ") + command[0]); }
    int CommandCompletionCallback(const char* partial, CUtlDynArray<CUtlText>& commands) override
    {
        commands.AddToTail(CUtlText(partial));
        return 1;
    }
};

TEST_F(CommandTest, ConsoleCommandsRunTheirKindOfCallback)
{
    g_Runs.clear();
    CCommand line;
    ASSERT_TRUE(line.Tokenize("go \"far away\""));

    RecordingCallback object;
    ConCommand plain("test_plain", RunWithoutArguments, "help");
    ConCommand withArguments("test_args", RunWithArguments, nullptr, 0, CompleteTwo);
    ConCommand withObject("test_object", &object, nullptr, 0, &object);
    // The cast picks the constructor for a function without arguments; a bare nullptr would match
    // several.
    ConCommand empty("test_empty", static_cast<FnCommandCallbackVoid_t>(nullptr));
    // Callbacks get the tokenized line, not the entry's own name, so test_object records go. The
    // entry with a null callback runs without effect.
    for (ConCommand* command : {&plain, &withArguments, &withObject, &empty})
        command->RunCallback(line);
    EXPECT_EQ(g_Runs, (std::vector<std::string>{"plain", "args \"far away\"", "object go"}));

    EXPECT_FALSE(plain.HasCompletion());
    EXPECT_TRUE(withArguments.HasCompletion());
    EXPECT_TRUE(withObject.HasCompletion());
    EXPECT_TRUE(plain.IsCommandEntry());

    CUtlDynArray<CUtlText> out;
    // CollectCompletions appends to out and returns how many entries it added, so these calls
    // leave 0 + 2 + 1 entries.
    EXPECT_EQ(plain.CollectCompletions("p", out), 0);
    EXPECT_EQ(withArguments.CollectCompletions("p", out), 2);
    EXPECT_EQ(withObject.CollectCompletions("q", out), 1);
    ASSERT_EQ(out.Count(), 3);
    EXPECT_STREQ(out[0].Text(), "p_one");
    EXPECT_STREQ(out[1].Text(), "p_two");
    EXPECT_STREQ(out[2].Text(), "q");

    ConCommand greedy("test_greedy", RunWithoutArguments, nullptr, 0, CompleteTooMany);
    out.Purge();
    EXPECT_EQ(greedy.CollectCompletions("", out), COMMAND_COMPLETION_MAXITEMS) << "never past the table";
    // The last byte of the unterminated row gives way to the terminator.
    EXPECT_EQ(out[0].CharCount(), COMMAND_COMPLETION_ITEM_LENGTH - 1);
}

}  // namespace
