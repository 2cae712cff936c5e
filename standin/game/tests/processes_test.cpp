// The process utilities' command-line split and their scripted mode. Real
// programs are started in standin/tools/tests, with the stand-in compiler.
#include <gmock/gmock.h>

#include <signal.h>

#include <string>
#include <vector>

#include "foundation/utltext.h"
#include "standin/game/process_standin.h"

namespace {

using testing::ElementsAre;

// A blank ends a piece, and each further blank adds an empty one. A quote counts as quoting only
// at the start of a piece, and only if a later quote stands before a blank or the end of the line;
// otherwise it is an ordinary character.
TEST(SplitCommandLineTest, UndoesTheToolQuoting)
{
    struct Case
    {
        const char* what;
        const char* line;
        std::vector<std::string> pieces;
    };
    // In the case of the quote that closes only before a blank, the second quote is followed by b
    // and so stays a character, while the third ends the line and closes. The piece is a"b c,
    // blank included.
    const Case cases[] = {
        {"plain pieces", "/g/bin/tool -game /g/quindle2/", {"/g/bin/tool", "-game", "/g/quindle2/"}},
        {"a quoted piece keeps its blanks", "tool \"/my maps/preview.kmx\"", {"tool", "/my maps/preview.kmx"}},
        {"a quoted program", "\"/t dir/bin/tool\" -final", {"/t dir/bin/tool", "-final"}},
        {"two blanks enclose an empty piece", "tool a  b", {"tool", "a", "", "b"}},
        {"a trailing blank ends in an empty piece", "tool a ", {"tool", "a", ""}},
        {"quotes inside a piece are characters", "tool say\"hi", {"tool", "say\"hi"}},
        // Such a piece reaches the host unquoted, so its blank separates.
        {"a piece with a blank and a quote", "tool say\"hi there", {"tool", "say\"hi", "there"}},
        {"a quote closes only before a blank", "tool \"a\"b c\"", {"tool", "a\"b c"}},
        {"an unclosed quote is a character", "tool \"abc", {"tool", "\"abc"}},
        {"an empty quoted piece", "tool \"\"", {"tool", ""}},
        {"an empty line", "", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(standin::SplitCommandLine(c.line), c.pieces) << c.what;
}

// Reads both pipes as the editor does each frame, appending what came.
struct Collected
{
    std::string out, err;
};

// A pipe may be null and is then skipped. The size asked for is the largest 32-bit int, so one
// read takes whatever is there.
void Collect(IHostProcess& process, Collected& collected)
{
    // One text serves both pipes, since a read replaces what it held. The text is appended only
    // when the read returned more than 0.
    CUtlText text;
    if (IHostPipe* pipe = process.GetStdoutPipe(); pipe && pipe->Read(&text, 2147483647) > 0)
        collected.out += text.Text();
    if (IHostPipe* pipe = process.GetStderrPipe(); pipe && pipe->Read(&text, 2147483647) > 0)
        collected.err += text.Text();
}

constexpr unsigned kToolFlags = HOST_PROCESS_PIPE_OUTPUT | HOST_PROCESS_NO_INPUT;
// The tests spell the flags by name; this stops the build if the names no longer add up to the
// expected word.
static_assert(kToolFlags == 0x11, "the flag word the editor passes");

class ScriptedProcessesTest : public testing::Test
{
protected:
    // In scripted mode StartProcess plays the queued scripts and runs no program.
    void SetUp() override { m_Processes.UseScripts(true); }

    standin::Processes m_Processes;
};

// A call of IsComplete is a poll. Chunk n can be read after n polls, and once the process is
// complete all the chunks left can be.
TEST_F(ScriptedProcessesTest, CompletesAfterItsPollsAndHandsOverAChunkPerPoll)
{
    standin::ProcessScript script;
    // Two polls answer false and the third true.
    script.pollsRunning = 2;
    script.stdoutChunks = {"one ", "two ", "three ", "four"};
    // The two empty chunks hold stderr back, so its text first shows after the second poll, along
    // with the third piece of stdout.
    script.stderrChunks = {"", "", "warn"};
    script.exitCode = 3;
    m_Processes.QueueScript(script);

    IHostProcess* process = m_Processes.StartProcess("tool -a", kToolFlags, "");
    ASSERT_NE(process, nullptr);
    Collected collected;
    Collect(*process, collected);
    EXPECT_EQ(collected.out, "one ") << "chunk 0 is there at once";
    EXPECT_FALSE(process->IsComplete());
    EXPECT_EQ(process->GetExitCode(), -1) << "not known while it runs";
    Collect(*process, collected);
    EXPECT_EQ(collected.out, "one two ");
    EXPECT_EQ(collected.err, "");
    EXPECT_FALSE(process->IsComplete());
    Collect(*process, collected);
    EXPECT_EQ(collected.out, "one two three ");
    EXPECT_EQ(collected.err, "warn");
    EXPECT_TRUE(process->IsComplete()) << "the third poll";
    Collect(*process, collected);
    EXPECT_EQ(collected.out, "one two three four") << "everything once complete";
    EXPECT_EQ(process->GetExitCode(), 3);
    EXPECT_TRUE(process->IsComplete()) << "stays complete";

    process->Close();
    process->Release();
    // Four calls of IsComplete were made: false, false, true, true. Reading the pipes or the exit
    // code is no poll.
    EXPECT_EQ(m_Processes.Trace(0).polls, 4);
    // The trace belongs to m_Processes and is looked up by start number, so it can still be read
    // after the process was released.
    EXPECT_TRUE(m_Processes.Trace(0).closed);
    EXPECT_TRUE(m_Processes.Trace(0).released);
    // The script had run to its end before Close, so the host ended nothing.
    EXPECT_FALSE(m_Processes.Trace(0).endedByHost);
    EXPECT_EQ(m_Processes.LiveProcessCount(), 0);
}

TEST_F(ScriptedProcessesTest, ReadsStopAtTheGreatestSizeAndGoOnNextTime)
{
    standin::ProcessScript script;
    script.stdoutChunks = {"abcdef"};
    m_Processes.QueueScript(script);
    IHostProcess* process = m_Processes.StartProcess("tool", kToolFlags, "");
    ASSERT_NE(process, nullptr);
    CUtlText text;
    // Six bytes read at most four at a time come as 4, 2 and 0. What a read leaves behind stays in
    // the pipe for the next.
    EXPECT_EQ(process->GetStdoutPipe()->Read(&text, 4), 4);
    EXPECT_STREQ(text.Text(), "abcd");
    EXPECT_EQ(process->GetStdoutPipe()->Read(&text, 4), 2);
    EXPECT_STREQ(text.Text(), "ef");
    EXPECT_EQ(process->GetStdoutPipe()->Read(&text, 4), 0);
    EXPECT_STREQ(text.Text(), "") << "an empty read empties the text";
    process->Release();
}

TEST_F(ScriptedProcessesTest, RecordsEveryStartAsMade)
{
    standin::ProcessScript failing;
    // The first start uses this script up. The two after it find the queue empty and get the
    // default script.
    failing.failStart = true;
    m_Processes.QueueScript(failing);

    EXPECT_EQ(m_Processes.StartProcess("tool -x", kToolFlags, "/w/bin/"), nullptr) << "the scripted failure";
    IHostProcess* defaulted = m_Processes.StartProcess("\"/a b/tool\"  x", kToolFlags, "");
    IHostProcess* noFolder = m_Processes.StartProcess("tool", 0, nullptr);
    ASSERT_NE(defaulted, nullptr);
    ASSERT_NE(noFolder, nullptr);

    const std::vector<standin::ProcessStart>& starts = m_Processes.Starts();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].commandLine, "tool -x");
    EXPECT_EQ(starts[0].workingDirectory, "/w/bin/");
    EXPECT_FALSE(starts[0].started);
    // The line is kept as it was passed, with its quotes and both blanks, not as the pieces it
    // splits into.
    EXPECT_EQ(starts[1].commandLine, "\"/a b/tool\"  x");
    EXPECT_EQ(starts[1].flags, 0x11u);
    // A null folder and an empty one both have no text to show, so a flag of its own tells them
    // apart.
    EXPECT_FALSE(starts[1].workingDirectoryNull) << "an empty text is not null";
    EXPECT_EQ(starts[1].workingDirectory, "");
    EXPECT_TRUE(starts[1].started);
    EXPECT_TRUE(starts[2].workingDirectoryNull);
    // Three starts are recorded, but the failed one made no process, so two are alive.
    EXPECT_EQ(m_Processes.LiveProcessCount(), 2);

    EXPECT_TRUE(defaulted->IsComplete()) << "the default script ends at the first poll";
    EXPECT_EQ(defaulted->GetExitCode(), 0);
    EXPECT_EQ(noFolder->GetStdoutPipe(), nullptr) << "no pipes without the pipe flag";
    EXPECT_EQ(noFolder->GetStderrPipe(), nullptr);
    defaulted->Release();
    noFolder->Release();
    EXPECT_EQ(m_Processes.LiveProcessCount(), 0);
}

TEST_F(ScriptedProcessesTest, AScriptCanLeaveAPipeOut)
{
    standin::ProcessScript script;
    // The flags still ask for output pipes, yet this one comes back null. Callers have to check
    // each pipe by itself, as Collect does.
    script.stderrPipe = false;
    m_Processes.QueueScript(script);
    IHostProcess* process = m_Processes.StartProcess("tool", kToolFlags, "");
    ASSERT_NE(process, nullptr);
    EXPECT_NE(process->GetStdoutPipe(), nullptr);
    EXPECT_EQ(process->GetStderrPipe(), nullptr);
    process->Release();
}

TEST_F(ScriptedProcessesTest, CloseAndReleaseEndARunningProgram)
{
    standin::ProcessScript longRunning;
    // Far more polls than the test makes, so both programs are still running when they are closed
    // or released.
    longRunning.pollsRunning = 1000;
    // Each start takes one script from the queue, so two starts need it queued twice.
    m_Processes.QueueScript(longRunning);
    m_Processes.QueueScript(longRunning);

    IHostProcess* closed = m_Processes.StartProcess("tool", kToolFlags, "");
    IHostProcess* released = m_Processes.StartProcess("tool", kToolFlags, "");
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(released, nullptr);
    EXPECT_FALSE(closed->IsComplete());
    closed->Close();
    EXPECT_TRUE(closed->IsComplete());
    // SIGKILL is 9, which makes 137, the code a shell reports for a program killed that way.
    EXPECT_EQ(closed->GetExitCode(), 128 + SIGKILL) << "as a program the host killed";
    closed->Release();
    released->Release();

    EXPECT_TRUE(m_Processes.Trace(0).endedByHost);
    EXPECT_TRUE(m_Processes.Trace(1).endedByHost) << "a release without a close ends it too";
    EXPECT_FALSE(m_Processes.Trace(1).closed);
}

}  // namespace
