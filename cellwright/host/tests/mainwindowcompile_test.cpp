// The compile-and-play chain in a temporary tools folder with the stand-in
// compilers: the three command lines, the map copied into the game and the
// command that plays or publishes it, failures, cancelling and refusals, the
// progress estimate, the map source exported on its own and the publishing
// tool.
#include <gmock/gmock.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/convar.h"
#include "standin/game/headlessgame.h"
#include "standin/keel/testcontrol.h"
#include "standin/tools/toolfiles.h"
#include "tests/support/editorworld.h"
#include "tests/support/shippedchambers.h"
#include "tests/support/toolsfolder.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Reads the monotonic clock, which does not jump when the system time is set, so the deadlines
// built on it stay right. The value has meaning only as a difference between two calls.
double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Long enough for 32-bit children under an emulator on a loaded machine.
constexpr double kChainDeadlineSeconds = 120.0;

// Fixture that runs the compile chain with real child processes in a temporary folder, or with
// scripted ones where a test asks for them. It owns the tools folder, the headless game and the
// window, and the global host object holds a plain pointer to that window, so setting up and
// taking down have to follow an order.
class CompileChainTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // The window keeps its key bindings and item definitions for the process.
        SkipBalanceCheck();
        // Removed from the test's own environment, so a compiler that sees the variable can have
        // got it from the game alone.
        unsetenv(standin_tools::kLauncherVariable);
        m_Game.Bind();
        m_Game.Vars().FindVar("developer")->AssignInt(0);
    }

    void TearDown() override
    {
        // The global pointer is cleared before the window is destroyed, so nothing can reach the
        // window through it afterwards.
        g_pCellwright->m_pMainWindow = nullptr;
        m_pWindow.reset();
        // Counted after the window is gone and while the game is still bound, so a process object
        // the window held counts as a leak only if its destruction did not release it.
        EXPECT_EQ(m_Game.ProcessUtilities().LiveProcessCount(), 0) << "a process object was never released";
        m_Game.Unbind();
        m_pTools.reset();
        // A global that a publish or a lone export sets to false; put back so the next test starts
        // with a preview compile.
        g_bPreviewCompile = true;
        EditorWorldTest::TearDown();
    }

    // The tools folder becomes the working directory before the window takes
    // its folders from it, as at start-up.
    void OpenWindow(bool blankInPath = false)
    {
        // Calling this again in one test replaces the folder and window of the earlier call.
        m_pTools = std::make_unique<ToolsFolder>(blankInPath);
        m_pTools->MakeWorkingDirectory();
        // Relative chamber paths resolve below the game folder, as in the game.
        m_Game.Files().AddSearchPath(Tools().Path("quindle2"), "MOD");
        m_pWindow = std::make_unique<CQJqEditorMainWindow>();
        g_pCellwright->m_pMainWindow = m_pWindow.get();
        // Last, so the messages of the window's own start do not count among the warnings a test
        // compares.
        keeltest::ClearLog();
    }

    ToolsFolder& Tools() { return *m_pTools; }
    void MakeFolder(const std::string& relative)
    {
        // With an error code the call reports failure without throwing, and the test names the
        // folder that could not be made.
        std::error_code error;
        std::filesystem::create_directories(Tools().Path(relative), error);
        EXPECT_FALSE(error) << relative;
    }
    CQJqEditorMainWindow& Window() { return *m_pWindow; }
    PuzzleInfo& Info() { return Window().GetPuzzleInfo(); }
    standin::Processes& Processes() { return m_Game.ProcessUtilities(); }

    // Frames until no compiler runs.
    void PollUntilIdle()
    {
        const double deadline = Seconds() + kChainDeadlineSeconds;
        while (Window().IsCompileRunning() && Seconds() < deadline)
        {
            // The chain moves on only when it is polled: a poll notices that a compiler has ended
            // and starts the next. Sleeping alone would wait out the deadline.
            g_pCellwright->PollToolProcesses();
            usleep(2000);
        }
        // The loop also ends at the deadline, so this tells a finished chain from one that hangs.
        EXPECT_FALSE(Window().IsCompileRunning()) << "the chain did not end in time";
    }

    std::vector<std::string> Commands() { return m_Game.Engine().Commands(); }

    int ShownCursor() const
    {
        // Returns 0 both when no cursor was ever shown and when the normal one was shown last.
        // Tests that need the first case look at CursorShapesShown directly.
        const std::vector<EditorCursorHandle>& shown = editorworld::CursorShapesShown();
        return shown.empty() ? 0 : shown.back();
    }

    std::unique_ptr<ToolsFolder> m_pTools;
    standin::HeadlessGame m_Game;
    std::unique_ptr<CQJqEditorMainWindow> m_pWindow;
};

// Follows one compile from its command line to the map being played, twice: once with plain paths
// and once with a blank in the tools folder, where the paths must be quoted on the command line
// and still arrive as single arguments.
TEST_F(CompileChainTest, APreviewCompileRunsTheCompilersAndPlaysTheMap)
{
    for (const bool blankInPath : {false, true})
    {
        SCOPED_TRACE(blankInPath ? "tools folder with a blank" : "tools folder without a blank");
        OpenWindow(blankInPath);
        const std::string root = Tools().Root();
        const std::string base = root + "sdk_content/maps/preview";
        // Each compiler fails unless the game set the variable they inherit.
        Tools().WriteControl("brushcomp require-env\nsightcomp require-env\nlightcomp require-env\n");

        // The process record is kept across both rounds, so the second round has to look for its
        // first compiler behind the three of the first.
        const size_t start = Processes().Starts().size();
        g_pCellwright->Compile();
        // The chamber is saved here before the compilers start and stays while they run, so it is
        // still there if one of them fails.
        EXPECT_TRUE(Tools().Exists("quindle2/puzzles/error.jqc"));
        EXPECT_TRUE(Tools().Exists("sdk_content/maps/preview.kmx"));
        EXPECT_TRUE(g_bPreviewCompile);
        EXPECT_EQ(Info().compiledMapPath.Text(), base + ".bsp");
        EXPECT_EQ(ShownCursor(), kBusyCursorKind);
        EXPECT_TRUE(g_pCellwright->IsCompiling());
        const auto quoted = [blankInPath](const std::string& path) {
            return blankInPath ? "\"" + path + "\"" : path;
        };
        // Compile starts brushcomp alone; the other two are started later by polling.
        ASSERT_EQ(Processes().Starts().size(), start + 1);
        EXPECT_EQ(Processes().Starts()[start].commandLine,
                  quoted(root + "bin/brushcomp_linux") + " -entity_limit 1750 -game " + quoted(root + "quindle2/") +
                      " " + quoted(base + ".kmx"));
        EXPECT_EQ(Processes().Starts()[start].workingDirectory, root + "bin/");

        PollUntilIdle();
        const std::vector<ToolsFolder::ToolRun> runs = Tools().Runs();
        ASSERT_EQ(runs.size(), 3u);
        // Brushcomp gets the game folder with a trailing slash and the .kmx source, the two after
        // it get the folder without a slash and the .bsp. The quotes of the command line are gone
        // by now, in both rounds.
        EXPECT_THAT(runs[0].arguments, ElementsAre("-entity_limit", "1750", "-game", root + "quindle2/", base + ".kmx"));
        EXPECT_THAT(runs[1].arguments, ElementsAre("-game", root + "quindle2", base + ".bsp"));
        EXPECT_THAT(runs[2].arguments, ElementsAre("-final", "-staticproppolys", "-staticproplighting",
                                                   "-textureshadows", "-hdr", "-game", root + "quindle2", base + ".bsp"));
        for (const ToolsFolder::ToolRun& run : runs)
        {
            // The run record leaves out the trailing slash of the folder, so it is added before
            // comparing.
            EXPECT_EQ(run.workingDirectory + "/", root + "bin/") << run.tool;
            EXPECT_EQ(run.launcherVariable, "1") << run.tool;
        }
        EXPECT_EQ(Tools().ReadFile("quindle2/maps/cellwright/preview.bsp"), "brushcomp\nsightcomp\nlightcomp\n");
        EXPECT_FALSE(Tools().Exists("quindle2/puzzles/error.jqc")) << "only a complete compile removes it";
        EXPECT_THAT(Commands(), ElementsAre("cellwright_show 0; changelevel cellwright/preview"));
        EXPECT_TRUE(g_VoxelTestChamber.IsPublishPending());
        EXPECT_FALSE(g_VoxelTestChamber.IsPreviewDirty());
        EXPECT_EQ(Window().GetCompileStep(), kCompileStepIdle);
        EXPECT_EQ(ShownCursor(), 0);
        EXPECT_THAT(Warnings(), IsEmpty());
        for (const char* label : {"Compilation time (after export):", "Compilation time (after BRUSHCOMP):",
                                  "Compilation time (after SIGHTCOMP):", "Compilation time (after LIGHTCOMP):"})
        {
            EXPECT_EQ(LogCountContaining((std::string("[QUINDLE2 CELLWRIGHT]  ") + label).c_str()), 1u) << label;
        }
        EXPECT_EQ(LogCountContaining("Compilation time (complete):"), 1u);
        EXPECT_EQ(LogCountContaining("(ms) ...launching map!\n"), 1u);
        // Seconds in the chamber, whose milliseconds may come back one short
        // through the float, and milliseconds in the window.
        EXPECT_NEAR(g_VoxelTestChamber.GetCompileTimeMs(), Window().GetCompileTimeMs(), 1);

        // The second round again expects a single command, so those of the first are removed.
        m_Game.Messages().Clear();
        // The window goes before the next OpenWindow builds another, in the same order as in
        // TearDown.
        g_pCellwright->m_pMainWindow = nullptr;
        m_pWindow.reset();
    }
}

// The map is played with a plain changelevel when the running game already fits it: one player for
// a single-player chamber, two for coop. In the two mixed cases the host has to switch its
// session, to mp or sp as the chamber needs.
TEST_F(CompileChainTest, ThePlayCommandFollowsCoopAndTheHostsGame)
{
    struct Case
    {
        bool coop;
        int players;
        const char* command;
    };
    const Case cases[] = {
        {false, 1, "cellwright_show 0; changelevel cellwright/preview"},
        {true, 2, "cellwright_show 0; changelevel cellwright/preview"},
        {true, 1, "cellwright_show 0; cellwright_switch_session cellwright/preview mp"},
        {false, 2, "cellwright_show 0; cellwright_switch_session cellwright/preview sp"},
    };
    OpenWindow();
    for (const Case& c : cases)
    {
        Info().coop = c.coop;
        m_Game.Engine().SetPlayerCount(c.players);
        m_Game.Messages().Clear();
        // Goes straight to the last step of the chain with no compiler run; the timing is begun
        // first, as at the start of a real compile.
        Window().BeginCompileTiming();
        Window().LaunchCompiledMap();
        EXPECT_THAT(Commands(), ElementsAre(c.command)) << "coop " << c.coop << ", players " << c.players;
    }
    m_Game.Engine().SetPlayerCount(1);
}

// A publish differs from a preview in three ways checked here: the chamber is saved to its own
// path first, the map is named after the chamber and goes into its author folder, and the last
// command asks to publish and does not change the level.
TEST_F(CompileChainTest, APublishNamesTheMapAfterTheChamberAndAsksTheHostToPublish)
{
    OpenWindow();
    Info().title = "Published";
    // The folder ends in a backslash, yet the map must land in quindle2/maps/cellwright/user42/
    // with ordinary slashes.
    Info().folder = "user42\\";
    Info().createdTime = 1700000042;
    Info().savePath = (Tools().Root() + "quindle2/puzzles/user42/1700000042.jqc").c_str();
    MakeFolder("quindle2/puzzles/user42");
    // The target folder for the map is made beforehand, so the copy at the end of the chain has
    // somewhere to go.
    MakeFolder("quindle2/maps/cellwright/user42");

    g_pCellwright->Publish();
    EXPECT_FALSE(g_bPreviewCompile);
    EXPECT_TRUE(Tools().Exists("quindle2/puzzles/user42/1700000042.jqc")) << "saved before the compile";
    EXPECT_TRUE(Tools().Exists("sdk_content/maps/1700000042.kmx"));
    PollUntilIdle();
    EXPECT_EQ(Tools().ReadFile("quindle2/maps/cellwright/user42/1700000042.bsp"), "brushcomp\nsightcomp\nlightcomp\n");
    EXPECT_FALSE(Tools().Exists("quindle2/maps/cellwright/1700000042.bsp"));
    EXPECT_THAT(Commands(), ElementsAre("cellwright_request_publish"));
    EXPECT_EQ(LogCountContaining("(ms) ...publishing map!\n"), 1u);
}

// Sightcomp, the second of three, ends with code 3. The first has run by then, the third must not
// start, and the result has to name the one that failed.
TEST_F(CompileChainTest, AFailingCompilerStopsTheChainAndIsReported)
{
    OpenWindow();
    Tools().WriteControl("sightcomp exit 3\nsightcomp stdout 6 broken\n");
    g_pCellwright->Compile();
    PollUntilIdle();

    int exitCode = 0, step = -1;
    CUtlText tool("before");
    // A result of -1 stands for a failed compile. The values given to the three variables before
    // differ from the expected ones, so each must really have been written.
    EXPECT_EQ(g_pCellwright->GetCompileResult(&exitCode, tool, &step), -1.0f);
    EXPECT_EQ(exitCode, 3);
    EXPECT_STREQ(tool.Text(), "SIGHTCOMP");
    // The chain is idle again after a failure, so the tool's name has to come from the text and
    // not from the step.
    EXPECT_EQ(step, kCompileStepIdle);
    EXPECT_EQ(Tools().Runs().size(), 2u) << "lightcomp never ran";
    // The chamber saved before the compile is kept after a failure, and no map is copied.
    EXPECT_TRUE(Tools().Exists("quindle2/puzzles/error.jqc"));
    EXPECT_FALSE(Tools().Exists("quindle2/maps/cellwright/preview.bsp"));
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_THAT(Warnings(), ElementsAre("\nSIGHTCOMP failed.\n\n", "broken\n", "\n\n"));
    EXPECT_EQ(ShownCursor(), 0);

    // The next compile that passes its checks forgets the failure.
    Tools().WriteControl("");
    g_pCellwright->Compile();
    // The failure's -1 is gone at once: the new compile stands at 0 in its first step.
    EXPECT_EQ(g_pCellwright->GetCompileResult(&exitCode, tool, &step), 0.0f);
    EXPECT_EQ(step, kCompileStepBrushcomp);
    PollUntilIdle();
}

// Uses a compiler that would never end by itself, so the end of the process can come from the
// cancel alone. Cancelling is not a failure: the chain goes back to idle without an error.
TEST_F(CompileChainTest, CancelEndsTheRunningCompilerAndNothingIsPlayed)
{
    OpenWindow();
    Tools().WriteControl("brushcomp wait-for never\n");
    g_pCellwright->Compile();
    ASSERT_TRUE(g_pCellwright->IsCompiling());
    // Once the stand-in has logged its run it is surely running.
    const double deadline = Seconds() + kChainDeadlineSeconds;
    // Cancelling before the child had really started would test something else, so the test waits
    // for its entry in the run record.
    while (Tools().Runs().empty() && Seconds() < deadline)
        usleep(2000);
    // The poll returns true while a tool is running; after the cancel it returns false.
    EXPECT_TRUE(g_pCellwright->PollToolProcesses());

    g_pCellwright->CancelCompile();
    EXPECT_FALSE(g_pCellwright->IsCompiling());
    EXPECT_TRUE(Processes().Trace(0).endedByHost);
    EXPECT_TRUE(Window().IsCompileCanceled());
    EXPECT_EQ(Window().GetCompileStep(), kCompileStepIdle);
    EXPECT_FALSE(Window().HasCompileFailed());
    EXPECT_EQ(ShownCursor(), 0);
    EXPECT_TRUE(Tools().Exists("quindle2/puzzles/error.jqc"));

    // Cancelling again while idle logs and pops, but the normal cursor stays.
    g_pCellwright->CancelCompile();
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  Compilation canceled\n"), 2u);
    EXPECT_EQ(ShownCursor(), 0);
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_FALSE(g_pCellwright->PollToolProcesses());
    EXPECT_EQ(Tools().Runs().size(), 1u);

    // A canceled compile that ends its last step anyway plays nothing.
    Window().BeginCompileTiming();
    EXPECT_FALSE(Window().IsCompileCanceled()) << "the next compile clears it";
    // Puts the window in the state of a compile cancelled too late, when the chain still reaches
    // its last step. The canceled flag has to stop the play command there.
    Window().CancelCompile();
    Window().LaunchCompiledMap();
    EXPECT_THAT(Commands(), IsEmpty());
    // Reaching the last step removes the kept chamber even though nothing is played, unlike the
    // cancel in the middle above, which left it.
    EXPECT_FALSE(Tools().Exists("quindle2/puzzles/error.jqc"));
}

// While brushcomp hangs, neither call may start a process, save a file, end the running compiler
// or turn the preview into a publish.
TEST_F(CompileChainTest, ASecondCompileOrAPublishWhileCompilingIsRefused)
{
    OpenWindow();
    Tools().WriteControl("brushcomp wait-for never\n");
    Info().title = "Titled";
    // Gives the chamber a title and a path, so the publish has all it needs and is refused for the
    // running compile alone.
    Info().savePath = (Tools().Root() + "quindle2/puzzles/titled.jqc").c_str();
    g_pCellwright->Compile();
    g_pCellwright->Compile();
    g_pCellwright->Publish();
    EXPECT_EQ(Processes().Starts().size(), 1u);
    EXPECT_FALSE(Tools().Exists("quindle2/puzzles/titled.jqc")) << "the refused publish saved nothing";
    EXPECT_TRUE(g_bPreviewCompile);
    EXPECT_FALSE(Processes().Trace(0).endedByHost);
    // The compiler would wait for ever, so it is ended before TearDown counts the live processes.
    g_pCellwright->CancelCompile();
}

// Both checks come before anything is saved, started or shown: items in an invalid state, and a
// missing folder for the map source.
TEST_F(CompileChainTest, RefusedCompilesWriteNothing)
{
    OpenWindow();
    // An invalid item.
    CEditorItemBase* item = editorworld::AddItem(editorworld::ItemSpec());
    item->SetErrorFlag(0, true);
    g_pCellwright->Compile();
    EXPECT_THAT(Warnings(), ElementsAre("[QUINDLE2 CELLWRIGHT] (Quindle2 Trialsmith) ( Cannot compile.  One or more "
                                        "items are in an invalid state. )\n"));
    g_pCellwright->Publish();
    EXPECT_THAT(Warnings()[1], HasSubstr("Cannot publish to Nimbrel.  One or more items are in an invalid state."));
    // The item is made valid again, so the next refusal can only come from the missing folder.
    item->SetErrorFlag(0, false);

    // No tools folder.
    keeltest::ClearLog();
    // rmdir takes away an empty folder only, which it is as long as the two refused calls above
    // wrote nothing into it.
    rmdir(Tools().Path("sdk_content/maps").c_str());
    g_pCellwright->Compile();
    EXPECT_EQ(LogCountContaining((" Can't export. Needs: " + Tools().Root() + "sdk_content\\maps\\\n").c_str()), 1u);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_THAT(Warnings()[0], HasSubstr("Quindle2 Forgekit could not be found."));

    EXPECT_FALSE(Tools().Exists("quindle2/puzzles/error.jqc"));
    EXPECT_THAT(Processes().Starts(), IsEmpty());
    // Looks at the list and not at ShownCursor, as a busy cursor shown and taken back would also
    // end at 0.
    EXPECT_THAT(editorworld::CursorShapesShown(), IsEmpty());
    EXPECT_EQ(Window().GetCompileStep(), kCompileStepIdle);
}

TEST_F(CompileChainTest, AMapSourceThatCannotBeWrittenStopsTheCompile)
{
    OpenWindow();
    // A folder where the map source would go.
    MakeFolder("sdk_content/maps/preview.kmx");
    g_pCellwright->Compile();
    EXPECT_THAT(Warnings(), ElementsAre("[QUINDLE2 CELLWRIGHT] (Simulation Failed) (KMX Export failed.)\n"));
    // The chamber is saved before the export, so it exists although no compiler was started.
    EXPECT_TRUE(Tools().Exists("quindle2/puzzles/error.jqc"));
    EXPECT_THAT(Processes().Starts(), IsEmpty());
    EXPECT_EQ(ShownCursor(), 0);
}

// The three compilers succeed but write no map, so the failure comes at the copy. It must be
// warned about, and the game must not be sent to a map that is not there.
TEST_F(CompileChainTest, ACompiledMapThatCannotBeCopiedIsWarnedAbout)
{
    OpenWindow();
    Tools().WriteControl("lightcomp write none\nbrushcomp write none\nsightcomp write none\n");
    g_pCellwright->Compile();
    PollUntilIdle();
    const std::string base = Tools().Root() + "sdk_content/maps/preview";
    EXPECT_THAT(Warnings(), ElementsAre("[QUINDLE2 CELLWRIGHT] (Simulation Failed) (CQJqEditorMainWindow::CopyToGameMaps "
                                        "- could not copy (" + base + ".bsp) to (" + Tools().Root() +
                                        "quindle2/maps/cellwright/preview.bsp))\n"));
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_EQ(ShownCursor(), 0);
    // A failed copy does not count as a complete compile, so the saved chamber stays.
    EXPECT_TRUE(Tools().Exists("quindle2/puzzles/error.jqc"));
}

// Progress is estimated from how much a compiler has printed. The expected values follow r / (r +
// 0.2), with r the printed length over 1300 for brushcomp, 650 for sightcomp and 7100 for
// lightcomp: 28400 characters give r = 4 and 4 / 4.2, about 0.95. The estimate comes near 1 but
// does not reach it.
TEST_F(CompileChainTest, ProgressFollowsTheRunningCompilersOutput)
{
    struct Case
    {
        int step;
        std::string stdoutText, stderrText;
        float progress;
    };
    const Case cases[] = {
        {kCompileStepBrushcomp, "", "", 0.0f},
        {kCompileStepBrushcomp, std::string(1300, 'b'), "", 1.0f / 1.2f},
        {kCompileStepSightcomp, std::string(600, 's'), std::string(50, 'e'), 1.0f / 1.2f},
        {kCompileStepLightcomp, std::string(7100, 'l'), "", 1.0f / 1.2f},
        {kCompileStepLightcomp, std::string(28400, 'l'), "", 4.0f / 4.2f},
    };
    OpenWindow();
    // Scripted processes replace the real children, so the amount of output and the time of ending
    // are exact.
    Processes().UseScripts(true);
    for (const Case& c : cases)
    {
        // The compilers before the case's step end at once.
        for (int step = kCompileStepBrushcomp; step < c.step; ++step)
            Processes().QueueScript(standin::ProcessScript());
        standin::ProcessScript running;
        // Far more polls than the test makes, so this process is still running when the result is
        // read.
        running.pollsRunning = 1000;
        // Both streams count: 600 characters here and 50 on the error stream make the 650 of the
        // sightcomp case.
        running.stdoutChunks = {c.stdoutText};
        running.stderrChunks = {c.stderrText};
        Processes().QueueScript(running);
        g_pCellwright->Compile();
        // One poll is enough to pass the compilers that have already ended and to read the output
        // of the one still running.
        g_pCellwright->PollToolProcesses();

        int exitCode = 7, step = 0;
        CUtlText text("kept");
        EXPECT_FLOAT_EQ(g_pCellwright->GetCompileResult(&exitCode, text, &step), c.progress)
            << c.step << ": " << c.stdoutText.size() << " + " << c.stderrText.size();
        EXPECT_EQ(step, c.step);
        // While a compile runs the exit code is left as it was, but the tool name is emptied, so a
        // caller must not take the code for a result.
        EXPECT_EQ(exitCode, 7);
        EXPECT_STREQ(text.Text(), "");
        // Ends the long-running script, or the next case's compile would be refused.
        g_pCellwright->CancelCompile();
    }
}

// The given name goes into the path alone and the chamber keeps its own title. The dot in it shows
// that .kmx is added at the end and does not replace what looks like an extension.
TEST_F(CompileChainTest, AMapSourceExportedOnItsOwnIsNamedAfterTheGivenName)
{
    OpenWindow();
    Info().title = "Kept Title";
    g_pCellwright->ExportToPath("Other.Name");
    EXPECT_TRUE(Tools().Exists("sdk_content/maps/Other.Name.kmx"));
    EXPECT_STREQ(Info().title.Text(), "Kept Title");
    EXPECT_EQ(Window().GetMapSourcePath().Text(), Tools().Root() + "sdk_content/maps/Other.Name.kmx");
    EXPECT_FALSE(g_bPreviewCompile) << "the doors of a map not played at once keep no player start";
    EXPECT_THAT(Warnings(), IsEmpty());

    MakeFolder("sdk_content/maps/Blocked.kmx");
    g_pCellwright->ExportToPath("Blocked");
    EXPECT_THAT(Warnings(), ElementsAre("[QUINDLE2 CELLWRIGHT] (Quindle 2 Trialforge) (Couldn't save file. )\n"));
    // The path names the map source that was tried even though the export failed.
    EXPECT_EQ(Window().GetMapSourcePath().Text(), Tools().Root() + "sdk_content/maps/Blocked.kmx");
}

// Right after an open or an edit the wires have still to find their routes
// over the coming frames: an export, a compile and a save settle them first,
// in a frame without time for any of it, so that what they write does not
// hang on when they run. A counting pass that ran before the routes were
// found left the pedestal button without the timer sound its wire to the
// exit door gives it; every file written, the chamber a compile keeps while
// it runs among them, has it from the wire.
TEST_F(CompileChainTest, ExportCompileAndSaveSettleTheWiresFirst)
{
    // The property line as it stands in a saved chamber, tabs included. The exported map source
    // carries the same fact in another form, so its row has a text of its own.
    const std::string timerSound = "\"ITEM_PROPERTY_TIMER_SOUND\"\t\t\"1\"";
    const struct
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing and get the
        // window as their argument.
        void (*run)(CQJqEditorMainWindow& window);
        const char* file;
        std::string text;
    } cases[] = {
        {"export", [](CQJqEditorMainWindow& window) { window.ExportMapSource(); }, "sdk_content/maps/Wired.kmx",
         "\"replace02\" \"$timer_sound 1\""},
        {"compile", [](CQJqEditorMainWindow& window) { window.Compile(); }, "quindle2/puzzles/error.jqc", timerSound},
        {"save", [](CQJqEditorMainWindow& window) { EXPECT_TRUE(window.Save()); }, "quindle2/puzzles/wired.jqc",
         timerSound},
    };
    for (const auto& c : cases)
    {
        // A fresh folder and window for each way, so no file from the round before can satisfy the
        // search.
        OpenWindow();
        ASSERT_TRUE(shippedchambers::ReadShippedItemDefinitions());
        shippedchambers::BuildDefaultSessionChamber();
        Info().title = "Wired";
        Info().savePath = Tools().Path("quindle2/puzzles/wired.jqc").c_str();
        g_VoxelTestChamber.MarkGeometryChanged();
        g_VoxelTestChamber.ComputeBudgetTotals();
        // The clock steps on by a whole second at a time, so a time budget within the frame is
        // used up at once; the routes can then be found only if the call settles them regardless
        // of it.
        keeltest::UseSteppingClock(100.0, 1.0);
        g_flEditorTime += 0.1;
        c.run(Window());
        keeltest::UseRealClock();
        // The compile takes its chamber away again once it ends.
        EXPECT_NE(Tools().ReadFile(c.file).find(c.text), std::string::npos) << c.what << ": " << c.file;
        // Returns at once for the export and the save; for the compile it lets the compilers end
        // before the wires are looked at.
        PollUntilIdle();
        int wires = 0;
        for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
            if (auto* wire = dynamic_cast<CEditorItemConnectionAntLine*>(g_EditorItemFactory.GetConnection(i)))
            {
                ++wires;
                EXPECT_TRUE(wire->IsRouteDone()) << c.what << ", wire " << i;
                EXPECT_GT(wire->GetSegments().Count(), 1) << c.what << ", wire " << i;
            }
        // The checks in the loop would pass if there were no wires at all, so their number is
        // checked as well.
        EXPECT_EQ(wires, 2) << c.what;
    }
    // Items and definitions are global and outlive the window, so they are removed for the tests
    // that follow.
    g_EditorItemFactory.Clear();
    g_EditorItemFactory.ClearItemDefinitions();
}

// The publishing tool runs in a slot of its own, so it shows no busy cursor and does not count as
// a compile. The title with a blank must reach it inside single arguments, for the map as for the
// picture.
TEST_F(CompileChainTest, ThePublishingToolGetsTheMapAndTheScreenshot)
{
    OpenWindow();
    Info().title = "My Chamber";
    Window().TakeScreenshotAndPublish();
    const std::string screenshot = Tools().Root() + "quindle2_dlc2/screenshots/My Chamber.jpg";
    EXPECT_THAT(editorworld::ScreenshotsSaved(), ElementsAre(screenshot));
    EXPECT_EQ(LogCountContaining(("Took screenshot:  " + screenshot + "\n").c_str()), 1u);
    EXPECT_FALSE(Window().IsCompileRunning()) << "the publishing tool is no compile";
    EXPECT_THAT(editorworld::CursorShapesShown(), IsEmpty());

    const double deadline = Seconds() + kChainDeadlineSeconds;
    // Waits for the slot to become empty; PollUntilIdle would return at once here, as no compile
    // is running.
    while (Window().GetToolProcess(TOOL_SLOT_PUBLISHING) && Seconds() < deadline)
    {
        g_pCellwright->PollToolProcesses();
        usleep(2000);
    }
    const std::vector<ToolsFolder::ToolRun> runs = Tools().Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].tool, "jqmap_publish");
    EXPECT_EQ(runs[0].workingDirectory + "/", Tools().BinFolder());
    // The map path is built from the title and points below quindle2/maps, not into the cellwright
    // folder that compiled maps are copied to.
    EXPECT_THAT(runs[0].arguments,
                ElementsAre("-map", Tools().Root() + "quindle2/maps/My Chamber.bsp", "-preview", screenshot));
    EXPECT_EQ(LogCountContaining("CQJqEditorMainWindow::PublishToNimbrelFinished - Publish process complete"), 1u);
}

}  // namespace
