// Tool runs in the main window's slots: the command line handed to the host,
// failed starts, the console report, the frame poll's two passes with the
// steps that follow a finished tool (the compile chain's own), a real child
// read across frames, and runs ended before they finish.
#include "cellwright/host/toolprocess.h"

#include <gmock/gmock.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "foundation/convar.h"
#include "standin/game/headlessgame.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"
#include "tests/support/toolsfolder.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A tool's arguments as the editor hands them over.
class Texts
{
public:
    Texts(const std::vector<std::string>& pieces)
    {
        for (const std::string& piece : pieces)
            m_Texts.AddToTail(CUtlText(piece.c_str()));
    }
    // Lets a temporary Texts be passed straight into a start call. The reference points into this
    // object, so it is good only until the end of that call's full expression.
    operator const CUtlDynArray<CUtlText>&() const { return m_Texts; }

private:
    CUtlDynArray<CUtlText> m_Texts;
};

// Tests queue a script for each tool, start it in a slot of a real main window and then call the
// frame poll by hand, one call per frame. The poll finds the window through g_pCellwright, which
// is why SetUp publishes it there.
class ToolRunTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // The window keeps its key bindings and item definitions for the process.
        SkipBalanceCheck();
        m_Game.Bind();
        // Tools are played from queued scripts instead of real children, so a test decides at
        // which poll a tool ends.
        Processes().UseScripts(true);
        SetDeveloper(0);
        m_pWindow = std::make_unique<CQJqEditorMainWindow>();
        g_pCellwright->m_pMainWindow = m_pWindow.get();
        // Drops whatever setting up the window logged, as the tests compare the complete list of
        // warnings.
        keeltest::ClearLog();
    }

    void TearDown() override
    {
        // The order matters: the global pointer goes first, then the window, which takes its runs
        // with it. Only then can the live count be expected to be 0, and it is read while the game
        // is still bound.
        g_pCellwright->m_pMainWindow = nullptr;
        m_pWindow.reset();
        EXPECT_EQ(Processes().LiveProcessCount(), 0) << "a process object was never released";
        m_Game.Unbind();
        EditorWorldTest::TearDown();
    }

    standin::Processes& Processes() { return m_Game.ProcessUtilities(); }
    void SetDeveloper(int value) { m_Game.Vars().FindVar("developer")->AssignInt(value); }
    CQJqEditorMainWindow& Window() { return *m_pWindow; }

    // pollsRunning is how many polls still find the tool running: 0 ends it at the first poll, 1
    // at the second. Starts take the scripts in the order they were queued, so each script must be
    // queued before its tool starts.
    void QueueScript(int pollsRunning, int exitCode)
    {
        standin::ProcessScript script;
        script.pollsRunning = pollsRunning;
        script.exitCode = exitCode;
        Processes().QueueScript(script);
    }

    void Start(ToolSlot slot, const char* program = "tool", const char* workingDirectory = "")
    {
        // The same step text is passed for every slot, yet a finished geometry tool leads to
        // sightcomp and a publishing tool to its own message, so these tests rely on the slot to
        // choose the step.
        Window().StartToolProcess(slot, program, Texts({"-a"}), workingDirectory, "1NextStep(int)");
    }

    standin::HeadlessGame m_Game;
    std::unique_ptr<CQJqEditorMainWindow> m_pWindow;
};

TEST_F(ToolRunTest, CommandLineQuotesOnlyPiecesWithABlankAndNoQuote)
{
    struct Case
    {
        const char* what;
        const char* program;
        std::vector<std::string> arguments;
        const char* commandLine;
    };
    // Pieces are joined by one blank each, and an empty piece adds nothing but its blank: "a", "",
    // "b", "" gives two blanks between a and b and one at the end. A piece that already holds a
    // quote passes through unchanged, blank or not.
    const Case cases[] = {
        {"a blank without a quote", "/g/bin/brushcomp_linux", {"-game", "/g/quindle2/", "/my maps/preview.kmx"},
         "/g/bin/brushcomp_linux -game /g/quindle2/ \"/my maps/preview.kmx\""},
        {"a program in a folder with a blank", "/t dir/bin/tool", {"-final"}, "\"/t dir/bin/tool\" -final"},
        {"a blank with a quote", "tool", {"say\"hi there"}, "tool say\"hi there"},
        {"empty arguments keep their blanks", "tool", {"a", "", "b", ""}, "tool a  b "},
        {"no arguments", "tool", {}, "tool"},
    };
    for (const Case& c : cases)
    {
        // The run ends with each turn of the loop and has to release its process object by then,
        // or the count in TearDown is not 0.
        CToolProcess run;
        run.Start(c.program, Texts(c.arguments));
        EXPECT_STREQ(run.m_CommandLine.Text(), c.commandLine) << c.what;
        EXPECT_EQ(Processes().Starts().back().commandLine, c.commandLine) << c.what;
    }

    const standin::ProcessStart& start = Processes().Starts().back();
    EXPECT_EQ(start.flags, 0x11u);
    EXPECT_FALSE(start.workingDirectoryNull) << "no working directory reaches the host as \"\"";
    EXPECT_EQ(start.workingDirectory, "");
    Start(TOOL_SLOT_GEOMETRY, "tool", "/g/bin/");
    EXPECT_EQ(Processes().Starts().back().workingDirectory, "/g/bin/");
}

TEST_F(ToolRunTest, AFailedStartIsReportedAtItsNextStepWithItsOneLine)
{
    standin::ProcessScript failing;
    failing.failStart = true;
    Processes().QueueScript(failing);
    Start(TOOL_SLOT_GEOMETRY, "/g/bin/brushcomp_linux", "/g/bin/");

    // A failed start still leaves a run in the slot, with exit code -1 and the reason stored as
    // its error output. The ordinary report can then print it like any other tool's output.
    const CToolProcess* run = Window().GetToolProcess(TOOL_SLOT_GEOMETRY);
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(run->HasProcess());
    EXPECT_EQ(run->m_nExitCode, -1);
    EXPECT_STREQ(run->m_StdOut.Text(), "");
    EXPECT_STREQ(run->m_StdErr.Text(), "Failed to start process (/g/bin/brushcomp_linux -a) with working dir (/g/bin/)");
    EXPECT_THAT(Warnings(), IsEmpty()) << "nothing is printed at the start";
    EXPECT_TRUE(Window().IsCompileRunning()) << "the slot stays occupied until its step";

    EXPECT_FALSE(g_pCellwright->PollToolProcesses());
    // The stored reason has no line end; the report adds it. The heading's name comes from the
    // slot, not from the program: other tests start "tool" in this slot and also get BRUSHCOMP.
    EXPECT_THAT(Warnings(), ElementsAre("\nBRUSHCOMP failed.\n\n",
                                        "Failed to start process (/g/bin/brushcomp_linux -a) with working dir (/g/bin/)\n",
                                        "\n\n"));
    EXPECT_EQ(Window().GetToolProcess(TOOL_SLOT_GEOMETRY), nullptr);
    EXPECT_FALSE(Window().IsCompileRunning());
    EXPECT_TRUE(Window().HasCompileFailed());
    EXPECT_EQ(Window().GetFailedExitCode(), -1);
    EXPECT_STREQ(Window().GetFailedToolName().Text(), "BRUSHCOMP");
    EXPECT_EQ(Window().GetCompileStep(), 0);
}

TEST_F(ToolRunTest, TheReportShowsFailuresAlwaysAndSuccessesToDevelopers)
{
    struct Case
    {
        int developer;
        int exitCode;
        std::vector<std::string> warnings;
    };
    // One warning is expected per line, with all of the standard output before the error output.
    const std::vector<std::string> lines = {"line one\n", "line two\n", "warn\n"};
    // Any exit code other than 0 counts as a failure, negative ones included, and is shown at
    // every developer level. A success is shown only from level 1.
    const Case cases[] = {
        {0, 0, {}},
        {0, 2, {"\nPublishToNimbrel failed.\n\n", lines[0], lines[1], lines[2], "\n\n"}},
        {1, 0, {"\nPublishToNimbrel succeeded.\n\n", lines[0], lines[1], lines[2], "\n\n"}},
        {2, -3, {"\nPublishToNimbrel failed.\n\n", lines[0], lines[1], lines[2], "\n\n"}},
    };
    for (const Case& c : cases)
    {
        SetDeveloper(c.developer);
        standin::ProcessScript script;
        script.stdoutChunks = {"line one\n\n", "line two\n"};  // the empty line is dropped
        script.stderrChunks = {"warn\n"};
        script.exitCode = c.exitCode;
        Processes().QueueScript(script);
        Start(TOOL_SLOT_PUBLISHING);
        keeltest::ClearLog();

        g_pCellwright->PollToolProcesses();
        EXPECT_EQ(Warnings(), c.warnings) << "developer " << c.developer << ", exit code " << c.exitCode;
        // The rows share one window, so a successful row makes no claim about a code left by an
        // earlier failure.
        if (c.exitCode != 0)
        {
            EXPECT_EQ(Window().GetFailedExitCode(), c.exitCode);
        }
        EXPECT_EQ(Window().GetToolProcess(TOOL_SLOT_PUBLISHING), nullptr);
    }
    EXPECT_FALSE(Window().IsCompileRunning()) << "the publishing tool is no compile";
}

TEST_F(ToolRunTest, SlotsEndingInOneFrameMoveOnGeometryFirst)
{
    // Started as visibility, geometry, publishing but reported as geometry, visibility,
    // publishing, so the order comes from the slots and not from the starts. The three exit codes
    // differ to show whose failure is kept.
    QueueScript(0, 3);
    Start(TOOL_SLOT_VISIBILITY);
    QueueScript(0, 2);
    Start(TOOL_SLOT_GEOMETRY);
    QueueScript(0, 5);
    Start(TOOL_SLOT_PUBLISHING);

    EXPECT_FALSE(g_pCellwright->PollToolProcesses());
    EXPECT_THAT(Warnings(), ElementsAre("\nBRUSHCOMP failed.\n\n", "\n\n", "\nSIGHTCOMP failed.\n\n", "\n\n",
                                        "\nPublishToNimbrel failed.\n\n", "\n\n"));
    EXPECT_STREQ(Window().GetFailedToolName().Text(), "PublishToNimbrel") << "the last failure is kept";
    EXPECT_EQ(Window().GetFailedExitCode(), 5);
}

TEST_F(ToolRunTest, AToolEndingAfterTheFirstPassMovesOnOneFrameLaterOnce)
{
    QueueScript(1, 4);
    Start(TOOL_SLOT_LIGHTING);
    QueueScript(3, 0);
    Start(TOOL_SLOT_PUBLISHING);

    // Each call polls a live tool twice, with the steps in between. Lighting is running at poll 1
    // and ended at poll 2, too late for this frame's steps. Publishing uses polls 1 and 2 here,
    // then 3 and 4 in the next call, where it ends.
    EXPECT_TRUE(g_pCellwright->PollToolProcesses()) << "the publishing tool still runs";
    EXPECT_THAT(Warnings(), IsEmpty()) << "no step ran";
    const CToolProcess* lighting = Window().GetToolProcess(TOOL_SLOT_LIGHTING);
    ASSERT_NE(lighting, nullptr);
    EXPECT_FALSE(lighting->HasProcess()) << "the second pass released it";
    EXPECT_EQ(lighting->m_nExitCode, 4);
    EXPECT_EQ(Processes().Trace(0).polls, 2);
    EXPECT_TRUE(Processes().Trace(0).released);
    EXPECT_FALSE(Processes().Trace(0).endedByHost);

    const char* const kPublishDone = "PublishToNimbrelFinished - Publish process complete";
    // The result tells whether a process is still alive, not whether a slot is occupied:
    // publishing has ended, but its run waits in the slot for the next call.
    EXPECT_FALSE(g_pCellwright->PollToolProcesses()) << "the publishing tool ended in the second pass";
    EXPECT_THAT(Warnings(), ElementsAre("\nLIGHTCOMP failed.\n\n", "\n\n"));
    EXPECT_EQ(Window().GetToolProcess(TOOL_SLOT_LIGHTING), nullptr);
    EXPECT_NE(Window().GetToolProcess(TOOL_SLOT_PUBLISHING), nullptr);
    EXPECT_EQ(LogCountContaining(kPublishDone), 0u);
    EXPECT_FALSE(g_pCellwright->PollToolProcesses());
    // One call more than needed, to show that a step which has run does not run again.
    EXPECT_FALSE(g_pCellwright->PollToolProcesses());
    EXPECT_EQ(Window().GetToolProcess(TOOL_SLOT_PUBLISHING), nullptr);
    EXPECT_EQ(LogCountContaining(kPublishDone), 1u);
    EXPECT_THAT(Warnings(), ElementsAre("\nLIGHTCOMP failed.\n\n", "\n\n")) << "each step ran once";
}

TEST_F(ToolRunTest, AToolAStepStartsIsPolledInTheSamePass)
{
    // Brushcomp's step starts sightcomp, which cannot be started, so its
    // step follows in the same frame.
    QueueScript(0, 0);
    // The second script goes to the tool that the step starts, not to one the test starts itself.
    standin::ProcessScript failing;
    failing.failStart = true;
    Processes().QueueScript(failing);
    Start(TOOL_SLOT_GEOMETRY);

    EXPECT_FALSE(g_pCellwright->PollToolProcesses());
    ASSERT_EQ(Processes().Starts().size(), 2u);
    EXPECT_NE(Processes().Starts()[1].commandLine.find("sightcomp_linux"), std::string::npos);
    ASSERT_FALSE(Warnings().empty());
    // Brushcomp's success prints nothing at developer level 0, so sightcomp's heading is the first
    // warning.
    EXPECT_EQ(Warnings()[0], "\nSIGHTCOMP failed.\n\n");
    EXPECT_FALSE(Window().IsCompileRunning());
}

TEST_F(ToolRunTest, ToolsStillRunningAreEndedWhenTheirRunIsDropped)
{
    // At this level successes are printed as well, so the empty list at the end shows that no
    // report was made, not that one was hidden.
    SetDeveloper(1);
    // One script for each of the four starts. The test never polls, so no tool can end by itself.
    // Traces are numbered by start: 0 and 1 are geometry, 2 visibility, 3 publishing.
    for (int i = 0; i < 4; ++i)
        QueueScript(1000, 0);
    Start(TOOL_SLOT_GEOMETRY);
    Start(TOOL_SLOT_GEOMETRY);  // replaces the first run, ending its tool
    Start(TOOL_SLOT_VISIBILITY);
    Start(TOOL_SLOT_PUBLISHING);
    EXPECT_TRUE(Processes().Trace(0).endedByHost);
    EXPECT_EQ(Processes().LiveProcessCount(), 3);

    // As a cancel finishes a slot: no failure, the tool ended.
    Window().FinishToolProcess(TOOL_SLOT_VISIBILITY, "", 0);
    EXPECT_TRUE(Processes().Trace(2).endedByHost);
    EXPECT_FALSE(Window().HasCompileFailed());
    // The heading starts with the tool's name, which was passed as empty, so only the blank after
    // it remains.
    EXPECT_THAT(Warnings(), ElementsAre("\n succeeded.\n\n", "\n\n"));

    // Unloading the editor takes the window and its runs with it.
    keeltest::ClearLog();
    // Done here in TearDown's order so the result can be checked; TearDown then finds both
    // pointers already null.
    g_pCellwright->m_pMainWindow = nullptr;
    m_pWindow.reset();
    EXPECT_EQ(Processes().LiveProcessCount(), 0);
    EXPECT_TRUE(Processes().Trace(1).endedByHost);
    EXPECT_TRUE(Processes().Trace(3).endedByHost);
    EXPECT_THAT(Warnings(), IsEmpty()) << "runs ended at unload are not reported";
}

// The monotonic clock does not jump when the system time is set, so a deadline built on it holds.
double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Long enough for a 32-bit child under an emulator on a loaded machine.
constexpr double kChildDeadlineSeconds = 60.0;

TEST_F(ToolRunTest, ARealChildIsReadAcrossFrames)
{
    Processes().UseScripts(false);
    ToolsFolder tools;
    // Each number is the byte count of the text after it, with \n as one byte: "first" and its
    // line end make 6. The wait for the go file holds the child between its two outputs, so the
    // first must be read while it still runs.
    tools.WriteControl("brushcomp stdout 6 first\\n\n"
                       "brushcomp wait-for go\n"
                       "brushcomp stdout 7 second\\n\n"
                       "brushcomp stderr 5 warn\\n\n"
                       "brushcomp exit 3\n"
                       "brushcomp write none\n");
    Window().StartToolProcess(TOOL_SLOT_GEOMETRY, (tools.BinFolder() + "brushcomp_linux").c_str(),
                              Texts({"-game", "a b"}), tools.BinFolder().c_str(), "1CompileMapVis(int)");
    const CToolProcess* run = Window().GetToolProcess(TOOL_SLOT_GEOMETRY);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->HasProcess());

    // One deadline covers both loops. A child that hangs makes the checks after them fail instead
    // of blocking the test.
    const double deadline = Seconds() + kChildDeadlineSeconds;
    while (run->m_StdOut.CharCount() == 0 && Seconds() < deadline)
    {
        EXPECT_TRUE(g_pCellwright->PollToolProcesses()) << "it waits for the go file";
        usleep(5000);
    }
    EXPECT_STREQ(run->m_StdOut.Text(), "first\n");
    EXPECT_THAT(Warnings(), IsEmpty());

    tools.WriteFile("bin/go", "");
    // Asks the window for the slot each time instead of using run, which must not be touched once
    // the finished slot has dropped it. Before the go file existed the child could not finish, so
    // run was still good above.
    while (Window().GetToolProcess(TOOL_SLOT_GEOMETRY) && Seconds() < deadline)
    {
        g_pCellwright->PollToolProcesses();
        usleep(5000);
    }
    EXPECT_EQ(Window().GetFailedExitCode(), 3);
    // "first" was read many frames earlier and is printed only now: output gathers in the run
    // until the step reports it.
    EXPECT_THAT(Warnings(), ElementsAre("\nBRUSHCOMP failed.\n\n", "first\n", "second\n", "warn\n", "\n\n"));
    ASSERT_FALSE(tools.Runs().empty());
    // The argument with a blank was quoted in the command line and must reach the child as one
    // piece, without the quotes.
    EXPECT_THAT(tools.Runs()[0].arguments, ElementsAre("-game", "a b"));
    // BinFolder ends in a slash, as the program path above needs; the folder the child records
    // does not.
    EXPECT_EQ(tools.Runs()[0].workingDirectory + "/", tools.BinFolder());
}

}  // namespace
