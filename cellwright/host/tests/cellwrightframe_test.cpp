// The entry object's frame in a headless game: the show and hide transitions
// with what each edge sends the host, one update per host frame, the tools'
// poll in hidden frames, the just-saved expiry, the autosave tick, input
// drained into the view, activation and the escape and close questions.
#include "cellwright/host/cellwright.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/editormainwindow.h"
#include "foundation/convar.h"
#include "foundation/tests/gamefolder.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A frame of 0.1 s moves the transition a quarter of the way.
constexpr float kFrameSeconds = 0.1f;

// Runs a real entry object and main window against a headless game in a temporary folder. Time
// moves when a test asks for a frame, so each expected value can be worked out from the number of
// frames times 0.1 s. The tests set and read the entry object's fields directly to reach states
// between the edges.
class EntryFrameTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // The window keeps its key bindings and item definitions for the process.
        SkipBalanceCheck();
        // The working directory belongs to the whole process, so the old one is stored before the
        // switch and TearDown goes back to it.
        ASSERT_NE(getcwd(m_PreviousFolder, sizeof(m_PreviousFolder)), nullptr);
        ASSERT_EQ(chdir(m_Folder.Root().c_str()), 0);
        // Far below the times of the test that autosaves first, so that the
        // other tests' autosaves leave its first one due.
        keeltest::UseManualClock(-1.0e6);
        Game().ProcessUtilities().UseScripts(true);
        // The global is swapped for the fixture's own object and put back in TearDown, so no later
        // test finds a pointer to a freed one.
        m_pPreviousEntry = g_pCellwright;
        MakeEntry();
        // Starting from -1 makes both later changes visible: showing forces 0 and hiding has to
        // bring back -1.
        Var("mat_queue_mode").AssignInt(-1);
    }

    void TearDown() override
    {
        // The entry object goes first, while the game, the folder and the manual clock it was
        // built on are still in place.
        m_pEntry.reset();
        g_pCellwright = m_pPreviousEntry;
        keeltest::UseRealClock();
        EXPECT_EQ(chdir(m_PreviousFolder), 0);
        EditorWorldTest::TearDown();
    }

    // A fresh entry object with its main window, as Init leaves it.
    void MakeEntry()
    {
        // The old object is freed before the new one is built. Assigning the result of make_unique
        // alone would build the second while the first still existed.
        m_pEntry.reset();
        m_pEntry = std::make_unique<CCellwright>();
        // Set before the window is built, so that anything reading the global during its
        // construction finds the new object.
        g_pCellwright = m_pEntry.get();
        Entry().m_pHostPanel = &Game().Panel();
        Entry().m_pMainWindow = new CQJqEditorMainWindow();  // the entry object frees it
    }

    standin::HeadlessGame& Game() { return m_Folder.Game(); }
    CCellwright& Entry() { return *m_pEntry; }
    CQJqEditorMainWindow& Window() { return *Entry().GetMainWindow(); }
    ConVar& Var(const char* name) { return *Game().Vars().FindVar(name); }

    // Marks the editor initialised as the ready operation does, without the
    // first frame it runs.
    void Initialise() { Entry().m_bInitialised = true; }

    // The next host frame and the host's one update of it.
    bool Frame(float seconds = kFrameSeconds)
    {
        // The host frame has to advance first: the entry object ignores a second update within one
        // frame, so without this call the transition would stand still.
        Game().Frame().NextFrame(seconds);
        return Entry().UpdateDefault();
    }
    // Shown or hidden at once.
    void SwitchInstantly(bool showing)
    {
        // This only states the wanted direction. The forced update then runs the transition to its
        // end, so the start and end edges both fall in one frame.
        Entry().SetShowing(showing);
        Game().Frame().NextFrame(kFrameSeconds);
        Entry().Update(true);
    }

    // A run of a tool without arguments in the slot.
    void StartTool(ToolSlot slot)
    {
        const CUtlDynArray<CUtlText> noArguments;
        // The leading 1 is what Qt's SLOT macro puts before a slot's signature; the string is
        // written out as that macro would produce it.
        Window().StartToolProcess(slot, "tool", noArguments, "", "1NextStep(int)");
    }

    // Whether an input event waits in the entry object's queue.
    bool HasQueuedEvents()
    {
        // Looking means popping, so a found event is pushed back and the next frame still has
        // something to drain.
        IQEvent* event = nullptr;
        if (!Entry().m_EventQueue.Pop(&event))
            return false;
        Entry().m_EventQueue.Push(event);
        return true;
    }

    // What the host was told since the last call.
    std::vector<std::string> TakeMessages()
    {
        // Copied before the clear, so each check covers just the stretch since the previous call.
        // Tests also call this to drop messages from their preparation.
        std::vector<std::string> messages = Game().Messages().Described();
        Game().Messages().Clear();
        return messages;
    }

    // Declared before the entry object and therefore destroyed after it, so the game outlives its
    // user even without the reset in TearDown.
    GameFolder m_Folder;
    char m_PreviousFolder[1024] = {};
    CCellwright* m_pPreviousEntry = nullptr;
    std::unique_ptr<CCellwright> m_pEntry;
};

// Follows one full cycle: 0.25, 0.5, 0.75, 1 on the way in and the same steps back to 0. Pausing
// and the queue mode change on the first frame in and are undone on the last frame out, not when
// hiding is requested.
TEST_F(EntryFrameTest, ShowingTakesFourFramesAndHidingRestoresAtZero)
{
    Initialise();
    Entry().SetShowing(true);
    EXPECT_TRUE(Frame());
    EXPECT_FLOAT_EQ(Entry().m_flTransition, 0.25f);
    EXPECT_THAT(TakeMessages(), ElementsAre("console setpause nomsg"));
    EXPECT_EQ(Var("mat_queue_mode").GetInt(), 0);
    EXPECT_EQ(Entry().m_nSavedQueueMode, -1);
    EXPECT_TRUE(Entry().m_bFreezeFramePending);
    EXPECT_TRUE(Entry().ShouldDrawWorld()) << "the host draws until the freeze frame is taken";

    // A second update in the same frame changes nothing.
    Entry().m_bFreezeFramePending = false;
    // The host frame has not advanced, so the transition stays at 0.25 instead of going to 0.5.
    // Clearing the pending flag by hand stands for the freeze frame having been taken, after which
    // the world is no longer drawn.
    EXPECT_TRUE(Entry().Update(false));
    EXPECT_FLOAT_EQ(Entry().m_flTransition, 0.25f);
    EXPECT_FALSE(Entry().ShouldDrawWorld());

    // These two frames reach 0.5 and 0.75; input has to stay off until the value is exactly full.
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Entry().m_bInputEnabled);
    EXPECT_THAT(Game().Panel().Cursors(), ElementsAre(1, 1, 1)) << "the plain pointer while fading";
    EXPECT_TRUE(Frame());
    EXPECT_FLOAT_EQ(Entry().m_flTransition, 1.0f);
    // The eased value ends at 2 where the plain one ends at 1, so the two can't be used in place
    // of each other.
    EXPECT_FLOAT_EQ(Entry().m_flEasedTransition, 2.0f);
    EXPECT_TRUE(Entry().m_bInputEnabled) << "input from the fourth frame";
    EXPECT_THAT(Game().Panel().Cursors(), ElementsAre(1, 1, 1, 2));
    EXPECT_THAT(TakeMessages(), IsEmpty());

    Entry().SetShowing(false);
    // No frame has run since the hide request, yet the exit sound is there: SetShowing plays the
    // sounds, not the update.
    EXPECT_THAT(Game().Panel().Sounds(), ElementsAre("JqEditor.OnEditorStartup", "JqEditor.OnEditorExit"));
    // Down to 0.75. Leaving full view asks for a new freeze frame, just as entering did.
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Entry().m_bInputEnabled) << "input off as soon as the editor leaves full view";
    EXPECT_TRUE(Entry().m_bFreezeFramePending);
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Var("mat_queue_mode").GetInt(), 0);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_TRUE(Entry().IsVisible());

    // Taken before the frame that reaches 0, so the exact comparison below shows that neither that
    // frame nor the hidden one after it advanced the editor clock.
    const double editorTime = g_flEditorTime;
    EXPECT_FALSE(Frame()) << "the frame reaching 0";
    EXPECT_THAT(TakeMessages(), ElementsAre("console unpause nomsg"));
    EXPECT_EQ(Var("mat_queue_mode").GetInt(), -1);
    EXPECT_EQ(Entry().m_nSavedQueueMode, CCellwright::kNoSavedQueueMode);
    EXPECT_FALSE(Entry().IsVisible());

    // Hidden, the editor's own frame stops but the tools are still polled.
    StartTool(TOOL_SLOT_PUBLISHING);
    // The single poll in this frame is enough to finish the scripted run and empty its slot.
    EXPECT_FALSE(Frame());
    EXPECT_EQ(g_flEditorTime, editorTime);
    EXPECT_EQ(Window().GetToolProcess(TOOL_SLOT_PUBLISHING), nullptr) << "its step finished the run";
    EXPECT_EQ(LogCountContaining("PublishToNimbrelFinished - Publish process complete"), 1u);
}

TEST_F(EntryFrameTest, UpdateBeforeTheEditorIsReadyDoesNothing)
{
    Entry().SetShowing(true);
    StartTool(TOOL_SLOT_GEOMETRY);
    EXPECT_FALSE(Frame());
    // Still the starting value: the update gives up before it even records the frame, so the first
    // frame after initialising counts as new.
    EXPECT_EQ(Entry().m_nLastFrameCount, -1);
    EXPECT_EQ(Entry().m_flTransition, 0.0f);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    // In the test above one hidden frame finished such a run. Here it still has its process, which
    // shows that polling too waits for the editor to be ready.
    const CToolProcess* run = Window().GetToolProcess(TOOL_SLOT_GEOMETRY);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->HasProcess()) << "never polled";
    EXPECT_TRUE(Entry().ShouldDrawWorld());
    EXPECT_FALSE(Entry().IsVisible());
}

// Each case shows, hides and shows again, because the first show differs from later ones: an
// active editor sends the start_editing command only on a show that follows a hide. The
// cellwright_showing and cellwright_fully_hidden events need both activation and more than one
// player.
TEST_F(EntryFrameTest, ShowAndHideTellTheHostByActivationAndGame)
{
    struct Case
    {
        bool active;
        int players;
        std::vector<std::string> show, hide, showAgain;
        int forceUserAfterHide;
    };
    const Case cases[] = {
        {false, 2, {"console setpause nomsg"}, {"console unpause nomsg"}, {"console setpause nomsg"}, 0},
        {true,
         1,
         {"console setpause nomsg"},
         {"console unpause nomsg", "client cl_cellwright_start_previewing"},
         {"console setpause nomsg", "client cl_cellwright_start_editing"},
         0},
        {true,
         2,
         {"console setpause nomsg", "event cellwright_showing"},
         {"console unpause nomsg", "event cellwright_fully_hidden", "client cl_cellwright_start_previewing"},
         {"console setpause nomsg", "event cellwright_showing", "client cl_cellwright_start_editing"},
         7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.active ? "active" : "inactive") + ", players " + std::to_string(c.players));
        // A fresh entry object has no earlier hide behind it and no values saved by the case
        // before, so each case starts with a true first show.
        MakeEntry();
        Initialise();
        Game().Engine().SetPlayerCount(c.players);
        Entry().SetActive(c.active);
        // Drops what activation itself sent, leaving the show messages alone in the next check.
        TakeMessages();
        // Any value but 0 would do: showing saves it and sets 0, so a 7 after hiding can only have
        // been restored.
        Var("in_forceuser").AssignInt(7);

        SwitchInstantly(true);
        EXPECT_EQ(TakeMessages(), c.show);
        EXPECT_TRUE(Entry().m_bInputEnabled) << "start and full in one frame";
        EXPECT_EQ(Entry().m_nSavedForceUser, 7);
        EXPECT_EQ(Var("in_forceuser").GetInt(), 0);
        SwitchInstantly(false);
        EXPECT_EQ(TakeMessages(), c.hide);
        EXPECT_EQ(Var("in_forceuser").GetInt(), c.forceUserAfterHide) << "restored only for an active multiplayer editor";
        SwitchInstantly(true);
        EXPECT_EQ(TakeMessages(), c.showAgain);
    }
    EXPECT_EQ(Game().Events().UnfiredCount(), 0);
}

TEST_F(EntryFrameTest, ActivationSwitchesOnlyOnAChange)
{
    // Writes a real autosave file, and the assertion below confirms it; otherwise finding it
    // missing after deactivation would prove nothing.
    Window().Autosave();
    const std::string autosave = m_Folder.Root() + "/quindle2/puzzles/autosave.jqc";
    ASSERT_NE(GameFolder::ReadWholeFile(autosave), "(missing)");
    Var("in_forceuser").AssignInt(3);

    Entry().SetActive(true);
    EXPECT_TRUE(Entry().IsActive());
    EXPECT_EQ(Var("cellwright_active").GetInt(), 1);
    EXPECT_THAT(TakeMessages(), ElementsAre("client cl_cellwright_activate"));

    Entry().SetActive(false);
    EXPECT_FALSE(Entry().IsActive());
    EXPECT_EQ(Var("cellwright_active").GetInt(), 0);
    EXPECT_EQ(Var("in_forceuser").GetInt(), 0);
    EXPECT_THAT(TakeMessages(), ElementsAre("event cellwright_showing", "client cl_cellwright_deactivate"))
        << "the showing event also outside a multiplayer game";
    EXPECT_EQ(GameFolder::ReadWholeFile(autosave), "(missing)");

    // Puts the file and the variable back as they were before the first deactivation. Both survive
    // this second one, because the editor is already inactive and the call has nothing to switch.
    Window().Autosave();
    Var("in_forceuser").AssignInt(3);
    Entry().SetActive(false);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_NE(GameFolder::ReadWholeFile(autosave), "(missing)") << "the autosave files stay";
    EXPECT_EQ(Var("in_forceuser").GetInt(), 3);
}

TEST_F(EntryFrameTest, JustSavedLastsTwoSecondsOfVisibleEditorTime)
{
    Initialise();
    Entry().SetActive(true);
    Entry().m_bJustSaved = true;
    // The editor clock is a global that other tests have moved, so the stamp is taken from its
    // present value rather than from 0.
    Entry().m_flJustSavedTime = float(g_flEditorTime);
    // Three seconds of host time, more than the limit, but all of it hidden.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_TRUE(Entry().WasJustSaved()) << "hidden, the editor clock stands still";

    SwitchInstantly(true);
    // With the switching frame this makes at most 2.0 s of visible time. The three frames further
    // down bring it to 2.2 s or more, so neither check sits on a rounding error.
    for (int i = 0; i < 19; ++i)
        Frame();
    EXPECT_TRUE(Entry().WasJustSaved());
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(Entry().WasJustSaved());

    // Hiding and deactivation end it at once.
    Entry().m_bJustSaved = true;
    Entry().m_flJustSavedTime = float(g_flEditorTime);
    // No frame follows before the check, so the request to hide clears the state itself rather
    // than leaving it to the next update.
    Entry().SetShowing(false);
    EXPECT_FALSE(Entry().WasJustSaved());
    Entry().m_bJustSaved = true;
    Entry().SetActive(false);
    Frame();
    EXPECT_FALSE(Entry().WasJustSaved());
}

TEST_F(EntryFrameTest, TheFirstVisibleFrameAutosavesThenEveryInterval)
{
    // Jumps far ahead of the fixture's clock, so the last autosave of this process, whenever
    // another test made it, is long overdue.
    keeltest::UseManualClock(0.0);
    Initialise();
    Entry().SetShowing(true);
    keeltest::ClearLog();
    Frame();
    EXPECT_EQ(keeltest::LogCountContaining("autosave.jqc"), 1u);
    // The frames add up to 59 s here and to 61 s after the next loop, which puts the interval of
    // about a minute between the two checks.
    for (int i = 0; i < 590; ++i)
        Frame();
    EXPECT_EQ(keeltest::LogCountContaining("autosave.jqc"), 1u) << "59 s later";
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(keeltest::LogCountContaining("autosave.jqc"), 2u);

    // Hidden frames never autosave.
    Entry().SetShowing(false);
    // Seventy seconds, longer than the interval. The first three frames are still visible during
    // the fade, but the second autosave is then only a second or two old, so none is due.
    for (int i = 0; i < 700; ++i)
        Frame();
    EXPECT_EQ(keeltest::LogCountContaining("autosave.jqc"), 2u);
}

TEST_F(EntryFrameTest, OnlyVisibleFramesDrainTheInputQueue)
{
    Initialise();
    Entry().SetInputEnabled(false);  // queues a leave event
    Frame();
    EXPECT_TRUE(HasQueuedEvents()) << "hidden";
    Entry().SetShowing(true);
    // The transition is at 0.25 and input is not on yet; being visible at all is enough for the
    // queue to be drained.
    Frame();
    EXPECT_FALSE(HasQueuedEvents());
}

TEST_F(EntryFrameTest, EscapeAndClosingDependOnUnsavedChangesAndTheLevel)
{
    Game().Engine().SetInGame(true);
    Entry().SetActive(true);
    TakeMessages();

    // With unsaved changes escape doesn't leave: it returns false, stays active and has the host
    // run the quit command with the same number it was given.
    g_VoxelTestChamber.SetModified(true);
    EXPECT_FALSE(Entry().CanClose());
    EXPECT_FALSE(Entry().HandleEscape(5));
    EXPECT_TRUE(Entry().IsActive());
    EXPECT_THAT(TakeMessages(), ElementsAre("console cellwright_quit 5"));

    // With nothing to lose the same key deactivates at once and returns true, and no question is
    // sent.
    g_VoxelTestChamber.SetModified(false);
    EXPECT_TRUE(Entry().HandleEscape(5));
    EXPECT_FALSE(Entry().IsActive());
    EXPECT_THAT(TakeMessages(), ElementsAre("event cellwright_showing", "client cl_cellwright_deactivate"));
    EXPECT_TRUE(Entry().CanClose()) << "inactive";
    EXPECT_TRUE(Entry().HandleEscape(5));
    EXPECT_THAT(TakeMessages(), IsEmpty());

    // Active again, so that being inactive can't be the reason closing is allowed in the next
    // check.
    Entry().SetActive(true);
    Game().Engine().SetInGame(false);
    EXPECT_TRUE(Entry().CanClose()) << "no level in progress";
    Game().Engine().SetInGame(true);
    TakeMessages();
    // Deactivation comes before the host's quit command, so the game side hears of it while the
    // game still runs.
    Entry().Quit();
    EXPECT_THAT(TakeMessages(), ElementsAre("event cellwright_showing", "client cl_cellwright_deactivate",
                                            "console quit"));
    Entry().SetActive(true);
    EXPECT_TRUE(Entry().CanClose()) << "quitting";
}

TEST_F(EntryFrameTest, ViewportActivityIsCancelledOnlyWhileActiveAndShowing)
{
    // A selection, which cancelling clears.
    const auto selectionShown = [] {
        // Clearing leaves the selection's end outside the chamber, so a bounds test tells whether
        // one is set.
        return g_VoxelTestChamber.IsInBounds(g_VoxelTestChamber.GetSelection().GetEnd().voxel);
    };
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(1, 1, 1), 0, IntVector3D(2, 2, 1), 0);
    ASSERT_TRUE(selectionShown());
    Entry().SetShowing(true);
    // True means there was nothing to cancel and false that something was cancelled, so a caller
    // can pass the key on in the first case.
    EXPECT_TRUE(Entry().CancelViewportActivity()) << "inactive";
    Entry().SetActive(true);
    Entry().SetShowing(false);
    EXPECT_TRUE(Entry().CancelViewportActivity()) << "not showing";
    EXPECT_TRUE(selectionShown());
    // No frame runs and the editor isn't marked initialised, so the condition follows the
    // requested state, not the transition.
    Entry().SetShowing(true);
    EXPECT_FALSE(Entry().CancelViewportActivity()) << "the selection was cleared";
    EXPECT_FALSE(selectionShown());
}

TEST_F(EntryFrameTest, ASecondCancelInTheSameFrameFindsNothingAndKeepsTheSelectionCleared)
{
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(1, 1, 1), 0, IntVector3D(2, 2, 1), 0);
    CEditorActionManager::GetInstance()->FlushBatches();
    // Cleared after the selection is set and its batch flushed, so a modified flag at the end
    // could only come from the cancelling.
    g_VoxelTestChamber.SetModified(false);
    Entry().SetActive(true);
    Entry().SetShowing(true);
    EXPECT_FALSE(Entry().CancelViewportActivity()) << "the selection was cleared";
    for (int again = 0; again < 2; ++again)
    {
        EXPECT_TRUE(Entry().CancelViewportActivity()) << "nothing is left to cancel";
        EXPECT_FALSE(g_VoxelTestChamber.GetSelection().IsSet());
        EXPECT_FALSE(g_VoxelTestChamber.IsModified());
    }
}

TEST_F(EntryFrameTest, SoundsFollowTheSwitchAndTheState)
{
    Entry().SetShowing(true);
    Entry().PlayStartupSound();
    EXPECT_THAT(Game().Panel().Sounds(), IsEmpty()) << "not initialised";
    Initialise();
    Entry().SetActive(true);
    Var("cellwright_play_sounds").AssignInt(0);
    Entry().SetShowing(true);
    EXPECT_THAT(Game().Panel().Sounds(), IsEmpty());
    Var("cellwright_play_sounds").AssignInt(1);
    // The editor is already showing, yet the startup sound plays again: SetShowing doesn't check
    // for a change. This gives the first of the two startup sounds below, the direct call the
    // second.
    Entry().SetShowing(true);
    Entry().PlayStartupSound();
    Entry().PlayExitSound();
    EXPECT_THAT(Game().Panel().Sounds(),
                ElementsAre("JqEditor.OnEditorStartup", "JqEditor.OnEditorStartup", "JqEditor.OnEditorExit"));
}

TEST_F(EntryFrameTest, UnloadingEndsARunningTool)
{
    standin::ProcessScript longRunning;
    longRunning.pollsRunning = 1000;
    // Queued before the tool starts, because the run picks up its script then. A thousand polls
    // keep it alive through the one frame below.
    Game().ProcessUtilities().QueueScript(longRunning);
    StartTool(TOOL_SLOT_LIGHTING);
    Initialise();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(Game().ProcessUtilities().LiveProcessCount(), 1);

    // Freeing the entry object frees its window, and with it the process. TearDown's own reset
    // then finds nothing to free.
    m_pEntry.reset();
    g_pCellwright = m_pPreviousEntry;
    EXPECT_EQ(Game().ProcessUtilities().LiveProcessCount(), 0);
    EXPECT_TRUE(Game().ProcessUtilities().Trace(0).endedByHost);
}

// Last in the file: its clock runs far beyond the other tests', and the time
// of the last autosave stays with the process.
TEST_F(EntryFrameTest, AFailingAutosaveWaitsTheIntervalAndWarnsOnceUntilOneSucceeds)
{
    // Later than the clock of the tests above, so the first visible frame autosaves and leaves the
    // good file that the failures must not damage.
    keeltest::UseManualClock(1.0e6);
    Initialise();
    Entry().SetShowing(true);
    Frame();
    const std::string autosave = m_Folder.Root() + "/quindle2/puzzles/autosave.jqc";
    const std::string written = GameFolder::ReadWholeFile(autosave);
    ASSERT_NE(written, "(missing)");
    g_VoxelTestChamber.SetModified(true);

    keeltest::ClearLog();
    m_Folder.Files().FailRenames(true);
    // Tries fall due at about 60 and 120 s. Both fail, but the second is silent about being unable
    // to save, since no success came between them.
    for (int i = 0; i < 1300; ++i)  // 130 s
        Frame();
    EXPECT_EQ(keeltest::LogCountContaining("couldn't write all of file"), 2u) << "one try an interval";
    EXPECT_EQ(keeltest::LogCountContaining("Unable to save file."), 1u);
    EXPECT_EQ(GameFolder::ReadWholeFile(autosave), written) << "the last good autosave stays";

    m_Folder.Files().FailRenames(false);
    // From 130 to 190 s, which crosses the try at about 180 s. Its success arms the warning again.
    for (int i = 0; i < 600; ++i)
        Frame();
    EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle:"), 1u);

    // A new run of failures is reported again.
    m_Folder.Files().FailRenames(true);
    // On to 250 s, crossing the try at about 240 s. The log hasn't been cleared since the first
    // failure, so the count of 2 is one warning for each run of failures.
    for (int i = 0; i < 600; ++i)
        Frame();
    m_Folder.Files().FailRenames(false);
    EXPECT_EQ(keeltest::LogCountContaining("Unable to save file."), 2u);
}

}  // namespace
