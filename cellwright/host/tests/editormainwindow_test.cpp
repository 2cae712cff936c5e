// The main window in a temporary tools folder: new, open and save with their
// messages, the autosave and its files, the editor clock, the cursor stack
// and the folders taken from the working directory.
#include "cellwright/host/editormainwindow.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/cqfile.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/tests/gamefolder.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

// The test's host services with the main window's part answered by the real
// window, as the entry object will answer it.
class WindowServices final : public IEditorHostServices
{
public:
    // The initialiser list fetches the current services before the body installs this object.
    // Fetched after that, m_Inner would refer to this object and each forwarded call would call
    // itself without end.
    explicit WindowServices(CQJqEditorMainWindow& window) : m_Inner(*GetEditorHostServices()), m_Window(window)
    {
        SetEditorHostServices(this);
    }
    // Puts the earlier services back, so the object they belong to must still exist here, and
    // services installed later must already have been taken out again.
    ~WindowServices() override { SetEditorHostServices(&m_Inner); }

    // From here to FindKeyBindingAction the calls go on unchanged to the earlier services, except
    // AreUIAnimationsEnabled, which reads the global switch itself.
    CImmDrawState& GetDrawState() override { return m_Inner.GetDrawState(); }
    IHostMaterial* GetTextureMaterial(int index) const override { return m_Inner.GetTextureMaterial(index); }
    void RenderModel(int model, bool wireframe, int sequence, float cycle) override
    {
        m_Inner.RenderModel(model, wireframe, sequence, cycle);
    }
    void GetModelSequenceInfo(int model, int sequence, float& rate, bool& looping) override
    {
        m_Inner.GetModelSequenceInfo(model, sequence, rate, looping);
    }
    void PlaySoundByName(const char* name) override { m_Inner.PlaySoundByName(name); }
    void ReadSoundScript() override { m_Inner.ReadSoundScript(); }
    int AddTexture(const char* name) override { return m_Inner.AddTexture(name); }
    int AddModel(const char* name) override { return m_Inner.AddModel(name); }
    EditorCursorHandle LoadSurfaceCursor(const char* path) override { return m_Inner.LoadSurfaceCursor(path); }
    void SetCursorShape(EditorCursorHandle cursor) override { m_Inner.SetCursorShape(cursor); }
    void GetSurfaceTextSize(int font, const wchar_t* text, int* width, int* height) const override
    {
        m_Inner.GetSurfaceTextSize(font, text, width, height);
    }
    const wchar_t* FindLocalizedText(const char* token) const override { return m_Inner.FindLocalizedText(token); }
    bool IsCleanScreenshotPending() const override { return m_Inner.IsCleanScreenshotPending(); }
    bool UpdateDefault() override { return m_Inner.UpdateDefault(); }
    CUtlText GetKeyBindingText(int actionId) const override { return m_Inner.GetKeyBindingText(actionId); }
    bool AreUIAnimationsEnabled() const override { return g_bUIAnimations; }
    void ExecuteEngineCommand(const char* command) override { m_Inner.ExecuteEngineCommand(command); }
    void SaveFromGame(int newName) override { m_Inner.SaveFromGame(newName); }
    bool SaveScreenshotJpeg(const CUtlText& path) override { return m_Inner.SaveScreenshotJpeg(path); }
    int FindKeyBindingAction(int key, int modifiers) const override
    {
        return m_Inner.FindKeyBindingAction(key, modifiers);
    }
    void DeleteAutosave() override { m_Window.DeleteAutosave(); }

    // From here on the earlier services are bypassed: the answers come from m_Window, from the
    // console switch functions or from the global cursor stack that the tests inspect.
    bool HasMainWindow() const override { return true; }
    void closeEvent(QEvent* event) override { m_Window.closeEvent(event); }
    PuzzleInfo& GetPuzzleInfo() override { return m_Window.GetPuzzleInfo(); }
    void MarkModified() override { m_Window.MarkModified(); }
    void UpdateWindowTitle() override { m_Window.UpdateWindowTitle(); }
    bool ArePlaySoundsEnabled() const override { return CellwrightPlaySoundsEnabled(); }
    bool IsBudgetBarEnabled() const override { return CellwrightBudgetBarEnabled(); }
    bool AreBudgetNumbersShown() const override { return CellwrightShowBudgetNumbers(); }
    void PushOverrideCursor(int kind) override { PushBusyCursor(kind); }
    // The leading :: is needed. Without it the name would find this member first, and the call
    // would recurse instead of popping the global stack.
    void PopBusyCursor() override { ::PopBusyCursor(); }

private:
    // Both references are borrowed: the fixture owns the window and must destroy this object
    // before it.
    IEditorHostServices& m_Inner;
    CQJqEditorMainWindow& m_Window;
};

// Gives each test a real main window whose working directory is a fresh temporary folder. The
// quindle2 folder below it serves as the game folder, and the clock moves only when a test
// advances it.
class MainWindowTest : public EditorWorldTest
{
protected:
    // The order matters. The window takes its folders from the working directory, so chdir comes
    // before its construction, and WindowServices needs a finished window to refer to.
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // The window reads the item definitions, builds the key bindings and
        // keeps its cursor stack for the process, as the plug-in does.
        SkipBalanceCheck();
        ASSERT_NE(getcwd(m_PreviousFolder, sizeof(m_PreviousFolder)), nullptr);
        ASSERT_EQ(chdir(m_Folder.Root().c_str()), 0);
        keeltest::UseManualClock(100.0);
        m_pWindow = std::make_unique<CQJqEditorMainWindow>();
        m_pServices = std::make_unique<WindowServices>(*m_pWindow);
        // The entry object gets a plain pointer while the fixture keeps ownership, so TearDown has
        // to clear it before the window goes.
        g_pCellwright->m_pMainWindow = m_pWindow.get();
        // Relative chamber paths resolve below the game folder, as in the game.
        m_Folder.Files().AddSearchPath(GameFolderPath(), "MOD");
    }

    void TearDown() override
    {
        g_pCellwright->m_pMainWindow = nullptr;
        g_pCellwright->m_bScreenshotPending = false;
        // The services go first, because they hold a reference to the window. From here to the end
        // of TearDown the test's original services answer again.
        m_pServices.reset();
        m_pWindow.reset();
        keeltest::UseRealClock();
        // Leaves the temporary folder while it still exists, as m_Folder is destroyed only after
        // TearDown. The saved path is absolute, so this works even when a test has removed its own
        // working directory.
        EXPECT_EQ(chdir(m_PreviousFolder), 0);
        EditorWorldTest::TearDown();
    }

    std::string GameFolderPath() const { return m_Folder.Root() + "/quindle2"; }
    // Ends with a slash, unlike GameFolderPath, so that callers can append a file name directly.
    std::string PuzzlesFolderPath() const { return GameFolderPath() + "/puzzles/"; }

    // A titled chamber whose next normal save writes to name in the puzzles folder.
    void StartTitledChamber(const char* title, const std::string& name)
    {
        // A failed ASSERT in a helper returns from the helper only. The calling test would go on
        // with the title and the save path unset.
        ASSERT_TRUE(Window().NewChamber(false));
        Info().title = title;
        Info().savePath = (PuzzlesFolderPath() + name).c_str();
    }

    CQJqEditorMainWindow& Window() { return *m_pWindow; }
    PuzzleInfo& Info() { return m_pWindow->GetPuzzleInfo(); }
    // Absence is recognised by the text ReadWholeFile answers for a missing file, so an empty file
    // still counts as existing.
    bool Exists(const std::string& path) const { return GameFolder::ReadWholeFile(path) != "(missing)"; }

    GameFolder m_Folder;
    char m_PreviousFolder[1024] = {};
    std::unique_ptr<CQJqEditorMainWindow> m_pWindow;
    // Declared after the window so that it is also destroyed before it if TearDown did not get as
    // far as resetting them.
    std::unique_ptr<WindowServices> m_pServices;
};

TEST_F(MainWindowTest, FoldersComeFromTheWorkingDirectory)
{
    char current[1024];
    // Asks the system for the folder instead of using m_Folder.Root(), because getcwd answers a
    // path with symbolic links resolved, which may be spelled differently from the root.
    ASSERT_NE(getcwd(current, sizeof(current)), nullptr);
    const std::string tools = std::string(current) + "/";
    EXPECT_STREQ(g_ToolsDir.Text(), tools.c_str());
    EXPECT_STREQ(g_GameDir.Text(), (tools + "quindle2/").c_str());
    EXPECT_STREQ(Window().GetMapSourcePath().Text(), (tools + "sdk_content/maps/preview.kmx").c_str());
    EXPECT_EQ(Window().GetAutosaveInterval(), 60);
}

TEST_F(MainWindowTest, AnUnreadableWorkingDirectoryGivesAnEmptyToolsFolderAndAWarning)
{
    // A working directory removed under the process cannot be read back.
    const std::string gone = m_Folder.Root() + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    // An empty folder can be removed while it is the working directory. The process stays in it,
    // but getcwd fails from then on.
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    keeltest::ClearLog();

    // The window was built in a readable folder during SetUp, so the settings are loaded again
    // here to meet the failure.
    Window().LoadSettings();

    EXPECT_STREQ(g_ToolsDir.Text(), "");
    // The game folder is the tools folder with quindle2/ appended, so an empty tools folder leaves
    // a relative path.
    EXPECT_STREQ(g_GameDir.Text(), "quindle2/");
    EXPECT_EQ(LogCountContaining("The working directory could not be read"), 1u);
}

TEST_F(MainWindowTest, SavedChamberOpensWithItsRecordUnmodified)
{
    StartTitledChamber("Lab", "lab.jqc");
    Info().description = "Two cubes";
    Info().coop = true;
    Info().createdTime = 1700000000;
    // Both marks are set first, the chamber's and the window's, so that finding them false after
    // Save shows that Save cleared them.
    g_VoxelTestChamber.SetModified(true);
    Window().MarkModified();
    ASSERT_TRUE(Window().Save());
    EXPECT_FALSE(g_VoxelTestChamber.IsModified());
    EXPECT_FALSE(Window().IsWindowModified());
    EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle:"), 1u);
    // Kept for the comparison after reopening, which shows that the time came back from the file.
    const int64_t saveStamp = Info().modifiedTime;
    // The extension changes and a backslash joins the name to the folder: lab.jqc gives
    // puzzles\lab.jpg below g_GameDir.
    EXPECT_GT(saveStamp, 0);
    // The thumbnail is named after the chamber and shows no selection.
    EXPECT_STREQ(Info().screenshotPath.Text(), (std::string(g_GameDir.Text()) + "puzzles\\lab.jpg").c_str());
    EXPECT_TRUE(g_pCellwright->IsCleanScreenshotPending());

    // Empties the record, so that the values checked after OpenFile can only have come from the
    // file.
    ASSERT_TRUE(Window().NewChamber(true));
    EXPECT_STREQ(Info().title.Text(), "");
    Window().OpenFile((PuzzlesFolderPath() + "lab.jqc").c_str());
    EXPECT_STREQ(Info().title.Text(), "Lab");
    EXPECT_STREQ(Info().description.Text(), "Two cubes");
    EXPECT_TRUE(Info().coop);
    EXPECT_EQ(Info().createdTime, 1700000000);
    EXPECT_EQ(Info().modifiedTime, saveStamp);
    EXPECT_FALSE(g_VoxelTestChamber.IsModified());
    EXPECT_FALSE(Window().IsWindowModified());
    EXPECT_EQ(keeltest::LogCountContaining("Loaded puzzle"), 1u);
}

TEST_F(MainWindowTest, NormalSaveNeedsPathAndTitleWhileAutosaveKeepsTheSavePath)
{
    ASSERT_TRUE(Window().NewChamber(false));
    // The title is empty here as well, yet the message expected is the one about the path.
    EXPECT_FALSE(Window().Save()) << "no save path";
    EXPECT_EQ(keeltest::LogCountContaining("Cannot save if the save file name is empty"), 1u);

    Info().savePath = (PuzzlesFolderPath() + "untitled.jqc").c_str();
    keeltest::ClearLog();
    EXPECT_FALSE(Window().Save()) << "no title";
    EXPECT_EQ(keeltest::LogCountContaining("(Quindle2 Trialsmith) ( Unable to save file.\t )"), 1u);
    EXPECT_FALSE(Exists(PuzzlesFolderPath() + "untitled.jqc"));

    g_VoxelTestChamber.SetModified(true);
    // The title is still empty, so this also shows that an autosave does not need one, although
    // the normal save just failed for lack of it.
    EXPECT_TRUE(Window().Autosave());
    EXPECT_TRUE(Exists(PuzzlesFolderPath() + "autosave.jqc"));
    EXPECT_STREQ(Info().savePath.Text(), (PuzzlesFolderPath() + "untitled.jqc").c_str());
    EXPECT_TRUE(g_VoxelTestChamber.IsModified()) << "an autosave is not the user's save";
    EXPECT_STREQ(Info().screenshotPath.Text(), (std::string(g_GameDir.Text()) + "puzzles\\autosave.jpg").c_str());
    EXPECT_TRUE(g_pCellwright->m_bScreenshotPending);
    // A screenshot is pending, but not a clean one. After a normal save IsCleanScreenshotPending
    // answers true instead.
    EXPECT_FALSE(g_pCellwright->IsCleanScreenshotPending());
}

TEST_F(MainWindowTest, NoAutosaveWhileAnItemIsBeingPlaced)
{
    ASSERT_TRUE(Window().NewChamber(false));
    CEditorItemBase* item = editorworld::AddItem(editorworld::ItemSpec());
    ASSERT_NE(item, nullptr);
    // The item is made unplaced and then selected, which is the state of an item still in the
    // user's hand.
    item->SetPlaced(false);
    g_EditorItemFactory.SelectItem(item);
    keeltest::ClearLog();
    EXPECT_FALSE(Window().Autosave());
    EXPECT_FALSE(Exists(PuzzlesFolderPath() + "autosave.jqc"));
    // The refusal is silent: Autosave answers false without logging a message.
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

// The autosave is the file, however a path names it.
TEST_F(MainWindowTest, AutosaveOpenedByAnyPathStaysUnsaved)
{
    StartTitledChamber("Lab", "lab.jqc");
    Info().createdTime = 1234;
    // Puts lab.jqc on disk for the third case. The autosave that follows carries lab.jqc as the
    // path to save to.
    ASSERT_TRUE(Window().SaveFile(false));
    ASSERT_TRUE(Window().Autosave());

    struct Case
    {
        const char* name;
        std::string path;
        bool isAutosave;
    };
    const Case cases[] = {
        {"relative autosave path", "puzzles\\autosave.jqc", true},
        {"full path of the same file", PuzzlesFolderPath() + "autosave.jqc", true},
        {"another chamber", PuzzlesFolderPath() + "lab.jqc", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set afresh for each case to show whether the open touches it: an autosave replaces it
        // with lab.jqc, while another chamber leaves kept.jqc in place.
        Info().savePath = "kept.jqc";
        Window().OpenFile(c.path.c_str());
        // The second case leaves the chamber modified, so the third also shows that opening an
        // ordinary chamber clears the mark.
        EXPECT_EQ(g_VoxelTestChamber.IsModified(), c.isAutosave);
        EXPECT_EQ(Window().IsWindowModified(), c.isAutosave);
        // Restored, the work is saved where it was being saved to.
        EXPECT_STREQ(Info().savePath.Text(), c.isAutosave ? (PuzzlesFolderPath() + "lab.jqc").c_str() : "kept.jqc");
    }
}

TEST_F(MainWindowTest, PreviousRunsAutosaveRestoredAtStartStaysUnsaved)
{
    StartTitledChamber("Lab", "lab.jqc");
    Info().createdTime = 1234;
    ASSERT_TRUE(Window().Autosave());
    // Clears the title, so that finding Lab again after the restore proves it was read from the
    // autosave.
    ASSERT_TRUE(Window().NewChamber(true));

    keeltest::ClearLog();
    Window().RestoreAutosave();
    EXPECT_EQ(keeltest::LogCountContaining("(Quindle2 Trialsmith) (Autosave found and loaded.)"), 1u);
    EXPECT_STREQ(Info().title.Text(), "Lab");
    EXPECT_TRUE(g_VoxelTestChamber.IsModified());
    EXPECT_TRUE(Window().IsWindowModified());
    EXPECT_STREQ(Info().savePath.Text(), (PuzzlesFolderPath() + "lab.jqc").c_str());
}

TEST_F(MainWindowTest, MissingAutosaveOpensNothing)
{
    ASSERT_TRUE(Window().NewChamber(true));
    keeltest::ClearLog();
    Window().RestoreAutosave();
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

TEST_F(MainWindowTest, DeleteAutosaveRemovesBothFilesOnce)
{
    StartTitledChamber("Lab", "lab.jqc");
    ASSERT_TRUE(Window().Autosave());
    // After Autosave the screenshot is still only pending, so the test writes a thumbnail itself
    // for DeleteAutosave to remove.
    m_Folder.WriteFile("quindle2/puzzles/autosave.jpg", "thumbnail");
    m_Folder.WriteFile("quindle2/puzzles/lab.jqc", "kept");

    Window().DeleteAutosave();
    EXPECT_FALSE(Exists(PuzzlesFolderPath() + "autosave.jqc"));
    EXPECT_FALSE(Exists(PuzzlesFolderPath() + "autosave.jpg"));
    // With both files already gone, a second call must do no harm, and lab.jqc beside them must
    // survive.
    Window().DeleteAutosave();
    EXPECT_TRUE(Exists(PuzzlesFolderPath() + "lab.jqc"));
}

TEST_F(MainWindowTest, DeleteAutosaveLeavesFilesOfAFolderTooLongToName)
{
    // Cut to fit, this folder would name the autosave of the chamber folder
    // that is a prefix of it.
    const std::string longFolder = std::string(300, 'a') + "/";
    // With a g_GameDir of 30 characters, puzzles/ makes 38, so the cut keeps 221 of the 300
    // letters and drops the final slash. The autosave name then follows the letters directly,
    // giving a file in the puzzles folder itself.
    const std::string cutFolder = (g_GameDir.Text() + std::string("puzzles/") + longFolder).substr(0, 259);
    // Strips the root and its slash, since WriteFile takes paths relative to the root. This relies
    // on g_GameDir beginning with the root spelled the same way.
    const std::string victim = cutFolder.substr(m_Folder.Root().size() + 1) + "autosave.jqc";
    m_Folder.WriteFile(victim, "another chamber");
    Info().folder = longFolder.c_str();
    Window().DeleteAutosave();
    EXPECT_EQ(m_Folder.ReadFile(victim), "another chamber");
}

TEST_F(MainWindowTest, UnsavedChangesAreWarnedAboutAndDiscarded)
{
    StartTitledChamber("Lab", "lab.jqc");
    // Only the chamber's own mark is set, without MarkModified, so that mark alone is enough to
    // bring the warning.
    g_VoxelTestChamber.SetModified(true);
    keeltest::ClearLog();
    // The call succeeds in spite of the unsaved work: the warning is logged and the old chamber is
    // dropped without waiting for an answer.
    ASSERT_TRUE(Window().NewChamber(false));
    EXPECT_EQ(keeltest::LogCountContaining("[QUINDLE2 CELLWRIGHT] (Save Changes) (  Puzzle  \"Lab\"  has unsaved "
                                           "changes.\t )"),
              1u);
    EXPECT_EQ(keeltest::LogCountContaining("[QUINDLE2 CELLWRIGHT]  Discarding existing puzzle Lab"), 1u);
    EXPECT_FALSE(g_VoxelTestChamber.IsModified());
    EXPECT_TRUE(g_VoxelTestChamber.IsPreviewDirty());
}

TEST_F(MainWindowTest, LongFrameGapMovesTheClockByATenthOnly)
{
    // The clock is a global that may not start at zero, so the test measures differences from
    // here.
    const double start = g_flEditorTime;
    keeltest::AdvanceClock(5.0);
    Window().UpdateMainTimer();
    EXPECT_DOUBLE_EQ(g_flEditorFrameDelta, 0.1);
    EXPECT_DOUBLE_EQ(g_flEditorTime - start, 0.1);
    // A step below the limit passes whole, making 0.1 + 0.025 = 0.125. The 4.9 seconds cut from
    // the first gap are not made up later.
    keeltest::AdvanceClock(0.025);
    Window().UpdateMainTimer();
    EXPECT_NEAR(g_flEditorTime - start, 0.125, 1e-9);

    // The widgets' and the view's names read the same clock and step.
    EXPECT_EQ(&g_EditorTime, &g_flEditorTime);
    EXPECT_EQ(&g_EditorFrameTime, &g_flEditorFrameDelta);
    EXPECT_NEAR(g_EditorTime - start, 0.125, 1e-9);
    EXPECT_NEAR(g_EditorFrameTime, 0.025, 1e-9);
}

TEST_F(MainWindowTest, ExtraPopsLeaveTheNormalCursor)
{
    PushBusyCursor(kBusyCursorKind);
    PopBusyCursor();
    // The pop too many: the stack went from one entry to two and back to one, and this call must
    // leave that last entry alone.
    PopBusyCursor();
    // Fatal on failure, because calling back() on an empty list is undefined.
    ASSERT_FALSE(editorworld::CursorShapesShown().empty());
    EXPECT_EQ(editorworld::CursorShapesShown().back(), 0);
    ASSERT_EQ(BusyCursorStack().Count(), 1) << "the normal cursor stays at the bottom";
    EXPECT_EQ(BusyCursorStack()[0], 0);
    PushBusyCursor(kBusyCursorKind);
    EXPECT_EQ(editorworld::CursorShapesShown().back(), kBusyCursorKind);
    EXPECT_EQ(BusyCursorStack().Count(), 2);
    EXPECT_EQ(BusyCursorStack()[1], kBusyCursorKind);
    PopBusyCursor();
    EXPECT_EQ(editorworld::CursorShapesShown().back(), 0);
    EXPECT_EQ(BusyCursorStack().Count(), 1);
}

TEST_F(MainWindowTest, ConsoleSwitchTheHostLacksReadsOff)
{
    // The test gives the switch no value beforehand, so this checks the answer without one.
    EXPECT_FALSE(CellwrightShowBudgetNumbers());
}

// Uses a bare GameFolder without the window fixture, as CQFile is exercised here on full paths
// alone.
TEST(CQFileTest, ExistenceIgnoresOneTrailingSeparator)
{
    GameFolder folder;
    folder.WriteFile("sub/file.txt", "x");
    EXPECT_TRUE(CQFile::Exists((folder.Root() + "/sub/").c_str()));
    // A backslash counts as a separator too, even on a system where it could be part of a file
    // name.
    EXPECT_TRUE(CQFile::Exists((folder.Root() + "/sub\\").c_str()));
    EXPECT_FALSE(CQFile::Exists((folder.Root() + "/nothing/").c_str()));

    CQFile written(CUtlText((folder.Root() + "/sub/out.txt").c_str()));
    written.OpenForWriting();
    written.Content().WriteFormatted("%s", "whole");
    EXPECT_TRUE(written.Close());
    // A second object, opened only after Close succeeded, reads the text back from the disk and
    // not from the writer's own buffer.
    CQFile read(CUtlText((folder.Root() + "/sub/out.txt").c_str()));
    ASSERT_TRUE(read.OpenForReading());
    EXPECT_STREQ(read.Content().String(), "whole");
}

}  // namespace
