// The stand-in compiler run as a real child through the headless game's
// process utilities, in a tools folder laid out by the test support: how a
// command line reaches the program, its working directory and environment,
// reading its output across polls, failed starts, ending a running program,
// and the control file's knobs.
#include <gmock/gmock.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/utltext.h"
#include "standin/game/process_standin.h"
#include "standin/tools/toolfiles.h"
#include "tests/support/toolsfolder.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Every start passes these same flags, the ones expected to fail too, so a null answer there comes
// from the command line or the folder and not from the flags.
constexpr unsigned kToolFlags = HOST_PROCESS_PIPE_OUTPUT | HOST_PROCESS_NO_INPUT;
constexpr double kCompletionDeadlineSeconds = 60.0;

// Monotonic time, so a change of the wall clock can neither shorten nor stretch a deadline. Only
// the difference of two calls means anything.
double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// 5 ms between polls, which keeps the waiting loops from spinning without a pause.
void SleepBriefly()
{
    usleep(5000);
}

// Poll appends to both texts and never clears them, so one Output gathers a program's output over
// many polls.
struct Output
{
    std::string out, err;
};

// One poll as the editor makes it: both pipes, then the completion query.
bool Poll(IHostProcess& process, Output& output)
{
    CUtlText text;
    // The limit is the largest 32-bit int, so the caller sets no real bound on a read. A null pipe
    // is skipped, and so is a result of 0 or less.
    if (IHostPipe* pipe = process.GetStdoutPipe(); pipe && pipe->Read(&text, 2147483647) > 0)
        output.out.append(text.Text(), size_t(text.CharCount()));
    if (IHostPipe* pipe = process.GetStderrPipe(); pipe && pipe->Read(&text, 2147483647) > 0)
        output.err.append(text.Text(), size_t(text.CharCount()));
    // Asked after both reads, so true does not promise that all output has been taken: the program
    // may print and end between the reads and this query.
    return process.IsComplete();
}

// The launcher variable as the test found it, put back afterwards.
class LauncherVariable
{
public:
    // Copies the value, because the pointer from getenv may no longer hold it after a later setenv
    // or unsetenv.
    LauncherVariable()
    {
        const char* value = getenv(standin_tools::kLauncherVariable);
        m_WasSet = value != nullptr;
        m_Value = value ? value : "";
    }
    // Runs as well when a failed ASSERT leaves the test early, so the change does not reach later
    // tests in the same process.
    ~LauncherVariable()
    {
        if (m_WasSet)
            setenv(standin_tools::kLauncherVariable, m_Value.c_str(), 1);
        else
            unsetenv(standin_tools::kLauncherVariable);
    }

private:
    // Tells a variable that was unset from one set to an empty text; m_Value is empty in both
    // cases.
    bool m_WasSet;
    std::string m_Value;
};

class CompilerStandinTest : public testing::Test
{
protected:
    // The flag is passed on to the tools folder; QuotedToolsFolderTest sets it to get a root whose
    // path has a blank.
    explicit CompilerStandinTest(bool blankInPath = false) : m_Tools(blankInPath) {}

    // Escapes nothing, so the piece must not hold a double quote itself.
    std::string Quoted(const std::string& piece) const { return "\"" + piece + "\""; }
    // The path comes back unquoted. Where the folder's path has a blank, the caller must wrap it
    // in Quoted, or the command line splits inside it.
    std::string Tool(const char* fileName) const { return m_Tools.BinFolder() + fileName; }

    // Records a failed start and still returns the null, which Finish accepts. It uses EXPECT
    // because gtest's ASSERT macros only work in functions returning void.
    IHostProcess* Start(const std::string& commandLine, const char* workingDirectory = "")
    {
        IHostProcess* process = m_Processes.StartProcess(commandLine.c_str(), kToolFlags, workingDirectory);
        EXPECT_NE(process, nullptr) << commandLine;
        return process;
    }

    // Polls until the program ends; its output, and its exit code in exitCode.
    Output Finish(IHostProcess* process, int& exitCode)
    {
        Output output;
        // A null process leaves exitCode untouched, so the -2 the tests start it with stays and
        // matches none of the codes they expect.
        if (!process)
            return output;
        const double deadline = Seconds() + kCompletionDeadlineSeconds;
        // Poll comes first in the condition, so the pipes are read at least once whatever the
        // clock says.
        while (!Poll(*process, output) && Seconds() < deadline)
            SleepBriefly();
        EXPECT_TRUE(process->IsComplete()) << "still running after the deadline";
        // One more read after the end, for text that arrived between the last poll's reads and its
        // completion query. Without it the tail of the output could be lost.
        Poll(*process, output);
        exitCode = process->GetExitCode();
        // Finish gives the process up here, after taking the exit code; callers must not use the
        // pointer again. A program still running at the deadline is ended by this Close.
        process->Close();
        process->Release();
        return output;
    }

    Output Run(const std::string& commandLine, int& exitCode, const char* workingDirectory = "")
    {
        return Finish(Start(commandLine, workingDirectory), exitCode);
    }

    // Members are destroyed in reverse order, so the processes go before the folder their programs
    // run in.
    ToolsFolder m_Tools;
    standin::Processes m_Processes;
};

TEST_F(CompilerStandinTest, OutputIsReadAcrossPollsWhileTheProgramRuns)
{
    // In these literals \\n is the escape the control file itself reads and the \n after it ends
    // the line. The counts include the newline printed: "first" and a newline make 6 bytes. Both
    // early texts stand before wait-for, so they must be readable while the program is held.
    m_Tools.WriteControl("brushcomp stdout 6 first\\n\n"
                         "brushcomp stderr 5 warn\\n\n"
                         "brushcomp wait-for go\n"
                         "brushcomp stdout 7 second\\n\n"
                         "brushcomp write none\n");
    IHostProcess* process = Start(Tool("brushcomp_linux"));
    ASSERT_NE(process, nullptr);

    Output output;
    const double deadline = Seconds() + kCompletionDeadlineSeconds;
    bool complete = false;
    // Each stream may arrive in a different poll, so the loop goes on until both have given
    // something. It also stops at completion or at the deadline, to fail below rather than hang.
    while ((output.out.empty() || output.err.empty()) && !complete && Seconds() < deadline)
    {
        complete = Poll(*process, output);
        SleepBriefly();
    }
    EXPECT_FALSE(complete) << "it waits for the go file";
    EXPECT_EQ(output.out, "first\n");
    EXPECT_EQ(output.err, "warn\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Poll(*process, output)) << "a poll never waits for the program";

    // Lets the program go on: wait-for takes its path relative to the control file's folder, which
    // is bin/.
    m_Tools.WriteFile("bin/go", "");
    int exitCode = -2;
    const Output rest = Finish(process, exitCode);
    // Finish fills an Output of its own, so the whole text is the part read before the go file
    // plus the rest.
    EXPECT_EQ(output.out + rest.out, "first\nsecond\n");
    EXPECT_EQ(exitCode, 0);
}

// The command lines as the editor quotes them: a piece with a blank and no
// double quote is enclosed in quotes, anything else passes as it is.
class QuotedToolsFolderTest : public CompilerStandinTest
{
protected:
    QuotedToolsFolderTest() : CompilerStandinTest(true) {}
};

TEST_F(QuotedToolsFolderTest, EachPieceReachesTheProgramAsOneArgument)
{
    m_Tools.WriteControl("brushcomp write none\n");
    const std::string program = Quoted(Tool("brushcomp_linux"));
    struct Case
    {
        const char* what;
        std::string line;
        std::vector<std::string> arguments;
    };
    // Each blank outside quotes ends an argument, and runs of blanks are not merged. In " -a  -b"
    // the first blank ends the program, the second ends -a and the third ends an empty argument,
    // giving -a, "", -b. A quote in the middle of a piece is an ordinary character, so say"hi
    // still ends at its blank.
    const Case cases[] = {
        {"plain arguments", program + " -entity_limit 1750", {"-entity_limit", "1750"}},
        {"a blank without a quote, quoted", program + " -game " + Quoted("/my maps/preview.kmx"),
         {"-game", "/my maps/preview.kmx"}},
        {"a blank with a quote passes unquoted and splits", program + " say\"hi there", {"say\"hi", "there"}},
        {"an empty argument keeps its blank", program + " -a  -b", {"-a", "", "-b"}},
        {"an empty last argument", program + " -a ", {"-a", ""}},
    };
    for (const Case& c : cases)
    {
        int exitCode = -2;
        Run(c.line, exitCode);
        EXPECT_EQ(exitCode, 0) << c.what;
        const auto runs = m_Tools.Runs();
        // The log grows with each run, so the newest is the last one. back() on an empty list
        // would be undefined, hence ASSERT.
        ASSERT_FALSE(runs.empty()) << c.what;
        EXPECT_EQ(runs.back().tool, "brushcomp") << c.what;
        EXPECT_EQ(runs.back().arguments, c.arguments) << c.what;
    }
    // Guards the premise of the test: without a blank in the path, quoting the program would prove
    // nothing.
    EXPECT_NE(m_Tools.Root().find(' '), std::string::npos) << "the folder's path has a blank";
}

TEST_F(CompilerStandinTest, RunsInTheWorkingDirectoryGivenOrTheGamesOwn)
{
    // Makes the temporary root this process's own working directory, which is what the empty
    // folder below has to resolve to.
    m_Tools.MakeWorkingDirectory();
    int exitCode = -2;
    Run(Tool("sightcomp_linux"), exitCode, "");
    Run(Tool("lightcomp_linux"), exitCode, m_Tools.BinFolder().c_str());
    const auto runs = m_Tools.Runs();
    ASSERT_EQ(runs.size(), 2u);
    // The logged folder has no slash at its end while Root() and BinFolder() do, so one is added
    // before comparing.
    EXPECT_EQ(runs[0].workingDirectory + "/", m_Tools.Root()) << "an empty folder: the game's working directory";
    EXPECT_EQ(runs[1].workingDirectory + "/", m_Tools.BinFolder());
    EXPECT_EQ(runs[1].tool, "lightcomp");
    EXPECT_FALSE(m_Processes.Starts()[0].workingDirectoryNull);
}

TEST_F(CompilerStandinTest, TheGamesEnvironmentReachesTheProgram)
{
    // Must stand before the first unsetenv, since it saves the value it finds when constructed.
    LauncherVariable restore;
    int exitCode = -2;
    unsetenv(standin_tools::kLauncherVariable);
    Run(Tool("brushcomp_linux"), exitCode);
    setenv(standin_tools::kLauncherVariable, "1", 1);
    Run(Tool("brushcomp_linux"), exitCode);
    const auto runs = m_Tools.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].launcherVariableSet);
    EXPECT_TRUE(runs[1].launcherVariableSet);
    EXPECT_EQ(runs[1].launcherVariable, "1");
}

TEST_F(CompilerStandinTest, AStartThatCannotHappenAnswersNull)
{
    // Calls StartProcess directly, because the fixture's Start would report the expected null as a
    // failure.
    EXPECT_EQ(m_Processes.StartProcess((m_Tools.BinFolder() + "nosuchcomp_linux").c_str(), kToolFlags, ""), nullptr)
        << "no such program";
    EXPECT_EQ(m_Processes.StartProcess(Tool("brushcomp_linux").c_str(), kToolFlags,
                                       (m_Tools.Root() + "no/such/folder").c_str()),
              nullptr)
        << "no such working directory";
    EXPECT_EQ(m_Processes.StartProcess((m_Tools.Root() + "sdk_content").c_str(), kToolFlags, ""), nullptr)
        << "a folder is no program";
    EXPECT_EQ(m_Processes.StartProcess("", kToolFlags, ""), nullptr) << "an empty command line";
    // Refused starts are recorded too, one for each of the four calls above.
    ASSERT_EQ(m_Processes.Starts().size(), 4u);
    for (const standin::ProcessStart& start : m_Processes.Starts())
        EXPECT_FALSE(start.started) << start.commandLine;
    EXPECT_TRUE(m_Tools.Runs().empty()) << "nothing ran";
    EXPECT_EQ(m_Processes.LiveProcessCount(), 0);
}

TEST_F(CompilerStandinTest, CloseAndReleaseEndARunningProgram)
{
    // A full minute, well past the 30 seconds allowed below, so a host that waited for the program
    // would fail the time check.
    m_Tools.WriteControl("lightcomp sleep 60000\n");
    IHostProcess* closed = Start(Tool("lightcomp_linux"));
    IHostProcess* released = Start(Tool("lightcomp_linux"));
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(released, nullptr);
    // Traces are numbered in the order of the starts. They are read again after both Release
    // calls, so they outlast the process objects.
    const pid_t closedId = m_Processes.Trace(0).systemId;
    const pid_t releasedId = m_Processes.Trace(1).systemId;
    EXPECT_GT(closedId, 0);
    EXPECT_EQ(closed->GetExitCode(), -1);

    const double started = Seconds();
    closed->Close();
    EXPECT_TRUE(closed->IsComplete());
    // A program ended by a signal reports 128 plus its number; SIGKILL is 9, so 137.
    EXPECT_EQ(closed->GetExitCode(), 128 + SIGKILL);
    closed->Release();
    // Released with no Close before it: Release alone has to end the program.
    released->Release();
    EXPECT_LT(Seconds() - started, 30.0) << "ended rather than waited for";

    EXPECT_TRUE(m_Processes.Trace(0).endedByHost);
    EXPECT_TRUE(m_Processes.Trace(1).endedByHost);
    for (pid_t id : {closedId, releasedId})
    {
        errno = 0;
        // Signal 0 sends nothing and only asks whether the process exists. A child that has ended
        // but was not waited for still exists, so ESRCH also shows that it was reaped.
        EXPECT_NE(kill(id, 0), 0) << "process " << id << " is gone";
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST_F(CompilerStandinTest, PrintsExitsAndWritesAsTheControlFileSays)
{
    m_Tools.MakeWorkingDirectory();
    m_Tools.WriteControl("# the geometry compiler fails after much output\n"
                         "\n"
                         "brushcomp stdout 1300 x\n"
                         "brushcomp stderr 9 err\\t\n"
                         "brushcomp exit 3\n"
                         "sightcomp stdout 4 ok\\n\n");
    const std::string map = m_Tools.Path("sdk_content/maps/preview");
    int exitCode = -2;
    const Output brush = Run(Tool("brushcomp_linux") + " -game " + m_Tools.Root() + "quindle2/ " + map + ".kmx",
                             exitCode);
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(brush.out, std::string(1300, 'x'));
    // The text is err and a tab, 4 bytes; 9 bytes hold it twice and then its first letter. The map
    // below is written although the run exits with 3.
    EXPECT_EQ(brush.err, "err\terr\te");
    EXPECT_EQ(m_Tools.ReadFile("sdk_content/maps/preview.bsp"), "brushcomp\n") << "the map base + .bsp by default";

    const Output sight = Run(Tool("sightcomp_linux") + " -game x " + map + ".bsp", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(sight.out, "ok\no") << "cut to the byte count";
    EXPECT_EQ(sight.err, "");
    EXPECT_EQ(m_Tools.ReadFile("sdk_content/maps/preview.bsp"), "brushcomp\nsightcomp\n") << "added to the map";

    // The file holds two lines by now. Given the .kmx source, the tool starts it over, so one line
    // remains.
    Run(Tool("brushcomp_linux") + " " + map + ".kmx", exitCode);
    EXPECT_EQ(m_Tools.ReadFile("sdk_content/maps/preview.bsp"), "brushcomp\n") << "made anew from the source";

    // The last argument ends in .jpg, so there is no map base and no default write, and that is no
    // failure: the exit code stays 0.
    Run(Tool("jqmap_publish.exe") + " -map " + map + ".bsp -preview shot.jpg", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(m_Tools.Exists("shot.bsp")) << "the publishing tool's last argument names no map";
    EXPECT_EQ(m_Tools.Runs().back().tool, "jqmap_publish");
}

TEST_F(CompilerStandinTest, WritesWhatItIsToldInOrder)
{
    m_Tools.WriteControl("lightcomp write {base}.log\n"
                         "lightcomp write extra/../other.txt\n"
                         "sightcomp write none\n");
    m_Tools.WriteFile("sdk_content/maps/m.bsp", "before\n");
    const std::string map = m_Tools.Path("sdk_content/maps/m.bsp");
    int exitCode = -2;
    Run(Tool("sightcomp_linux") + " " + map, exitCode);
    EXPECT_EQ(m_Tools.ReadFile("sdk_content/maps/m.bsp"), "before\n") << "write none";

    // Run from bin/, so the second path goes through bin/extra. The .. does not cancel a folder
    // that is missing: the system has to enter it first. {base} is the map's path without .bsp,
    // which gives m.log beside the map.
    Run(Tool("lightcomp_linux") + " " + map, exitCode, m_Tools.BinFolder().c_str());
    EXPECT_EQ(exitCode, standin_tools::kWriteFailedExit) << "bin/extra/ does not exist";
    EXPECT_EQ(m_Tools.ReadFile("sdk_content/maps/m.log"), "lightcomp\n") << "the first write happened";
    EXPECT_EQ(m_Tools.ReadFile("sdk_content/maps/m.bsp"), "before\n") << "explicit writes replace the default";
}

TEST_F(CompilerStandinTest, CanRequireTheLauncherVariable)
{
    LauncherVariable restore;
    m_Tools.WriteControl("brushcomp require-env\n");
    int exitCode = -2;

    unsetenv(standin_tools::kLauncherVariable);
    Output output = Run(Tool("brushcomp_linux") + " " + m_Tools.Path("sdk_content/maps/a.kmx"), exitCode);
    EXPECT_EQ(exitCode, standin_tools::kMissingLauncherVariableExit);
    EXPECT_THAT(output.err, HasSubstr(std::string(standin_tools::kLauncherVariable) + " is not 1"));
    // The variable is checked before any step or default write, so a refused run leaves no map.
    EXPECT_FALSE(m_Tools.Exists("sdk_content/maps/a.bsp")) << "nothing written";

    setenv(standin_tools::kLauncherVariable, "0", 1);
    Run(Tool("brushcomp_linux"), exitCode);
    EXPECT_EQ(exitCode, standin_tools::kMissingLauncherVariableExit) << "only \"1\" will do";

    setenv(standin_tools::kLauncherVariable, "1", 1);
    Run(Tool("brushcomp_linux") + " " + m_Tools.Path("sdk_content/maps/a.kmx"), exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(m_Tools.Exists("sdk_content/maps/a.bsp"));

    setenv(standin_tools::kLauncherVariable, "0", 1);
    Run(Tool("sightcomp_linux"), exitCode);
    EXPECT_EQ(exitCode, 0) << "another tool's requirement";
}

TEST_F(CompilerStandinTest, RunsOnForItsSleep)
{
    m_Tools.WriteControl("sightcomp sleep 400\n");
    // Taken before the start, so the measured time covers the whole 400 ms sleep. Only a lower
    // bound is checked, as a busy machine may take longer.
    const double started = Seconds();
    IHostProcess* process = Start(Tool("sightcomp_linux"));
    ASSERT_NE(process, nullptr);
    int exitCode = -2;
    Finish(process, exitCode);
    EXPECT_GE(Seconds() - started, 0.4);
    EXPECT_EQ(exitCode, 0);
}

TEST_F(CompilerStandinTest, ABadControlLineIsNamedAndFailsTheRun)
{
    struct Case
    {
        const char* line;
        const char* complaint;
    };
    // The sightcomp line is refused although brushcomp is what runs: the whole file is checked,
    // not just the lines of the running tool.
    const Case cases[] = {
        {"brushcomp", "expected \"<tool> <knob> [values]\""},
        {"brushcomp exit three", "exit needs an integer code"},
        {"sightcomp stdout -1 x", "stdout needs a byte count of 0 or more and a text"},
        {"brushcomp stderr 4", "stderr needs a byte count of 0 or more and a text"},
        {"brushcomp stdout 4 bad\\q", "bad escape in the text"},
        {"brushcomp sleep soon", "sleep needs milliseconds, 0 or more"},
        {"brushcomp write", "write needs a path"},
        {"brushcomp require-env yes", "require-env takes no values"},
        {"brushcomp louder 3", "unknown knob \"louder\""},
    };
    for (const Case& c : cases)
    {
        m_Tools.WriteControl("brushcomp exit 0\n" + std::string(c.line) + "\n");
        int exitCode = -2;
        const Output output = Run(Tool("brushcomp_linux"), exitCode);
        EXPECT_EQ(exitCode, standin_tools::kBadControlFileExit) << c.line;
        EXPECT_THAT(output.err, HasSubstr(std::string(standin_tools::kControlFileName) + ":2: " + c.complaint))
            << c.line;
    }
    m_Tools.WriteControl("brushcomp exit 1\nbrushcomp exit 2\n");
    int exitCode = -2;
    const Output output = Run(Tool("brushcomp_linux"), exitCode);
    EXPECT_EQ(exitCode, standin_tools::kBadControlFileExit);
    EXPECT_THAT(output.err, HasSubstr(":2: a second exit line for brushcomp"));
    // Nine cases and the run with two exit lines make ten log blocks, so a bad control file does
    // not keep a run out of the log.
    EXPECT_EQ(m_Tools.Runs().size(), std::size(cases) + 1) << "every run is logged first";
}

}  // namespace
