// The autosave at start-up: a run that ended without deactivating the editor
// comes back with its last autosave, wherever that run wrote it, when that
// autosave holds work the run left unsaved; an autosave that cannot be read
// is said so, kept aside under a name that says so and never written over.
// A user's save and the session's end take the session's autosaves along.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/entryobjecttest.h"

namespace {

constexpr const char* kLoaded = "(Quindle2 Trialsmith) (Autosave found and loaded.)";
constexpr const char* kNotLoaded = "Autosave found but it could not be read; it was not loaded";

class AutosaveRestoreTest : public EntryObjectTest
{
protected:
    void SetUp() override
    {
        EntryObjectTest::SetUp();
        standin::FileSystem& files = m_Folder.Files();
        files.ClearSearchPaths();
        files.AddSearchPath(m_Folder.Root() + "/quindle2", "GAME");
        files.AddSearchPath(m_Folder.Root() + "/quindle2", "MOD");
        Game().Engine().SetDirectory("/data/user42/");
    }

    static CQJqEditorMainWindow& Window() { return *Entry().GetMainWindow(); }
    static PuzzleInfo& Info() { return Window().GetPuzzleInfo(); }

    // The game ends without deactivating the editor (a crash, a kill): the
    // window goes, its autosave files stay; then the game starts it again.
    void KillAndStartAgain()
    {
        delete Entry().m_pMainWindow;
        Entry().m_pMainWindow = nullptr;
        keeltest::ClearLog();
        Start();
    }

    // A run that autosaved "Older" into the host's chamber folder and, a
    // minute later, "Newer" into the record's empty folder; the older file
    // as it was written.
    std::string AutosaveTwice()
    {
        Start();
        Entry().NewPuzzle(true);
        Info().title = "Older";
        EXPECT_TRUE(Entry().Autosave());
        const std::string older = Puzzles("user42/autosave.jqc");
        MakeOlder("user42/autosave.jqc", 60);
        Info().folder = "";
        Info().title = "Newer";
        EXPECT_TRUE(Entry().Autosave());
        return older;
    }

    // That run killed and started again.
    std::string RestartAfterTwoAutosaves()
    {
        const std::string older = AutosaveTwice();
        KillAndStartAgain();
        return older;
    }

    std::string Puzzles(const std::string& name) const { return m_Folder.ReadFile("quindle2/puzzles/" + name); }

    void MakeOlder(const std::string& name, int seconds) const
    {
        const std::string path = m_Folder.Root() + "/quindle2/puzzles/" + name;
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        const utimbuf times = {info.st_atime - seconds, info.st_mtime - seconds};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
};

TEST_F(AutosaveRestoreTest, ARunKilledAfterItsAutosaveComesBackWithIt)
{
    // The first visible frame autosaves before the host makes a chamber, into
    // the record's empty folder; later ones go to the host's chamber folder.
    Start();
    ASSERT_TRUE(Entry().Autosave());
    ASSERT_NE(Puzzles("autosave.jqc"), "(missing)");
    MakeOlder("autosave.jqc", 60);
    Entry().NewPuzzle(true);
    Info().title = "Lab";
    Info().createdTime = 1234;
    ASSERT_TRUE(Entry().Autosave());
    const std::string work = Puzzles("user42/autosave.jqc");
    ASSERT_NE(work.find("\"Lab\""), std::string::npos);

    KillAndStartAgain();

    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 1u);
    EXPECT_STREQ(Info().title.Text(), "Lab");
    EXPECT_STREQ(Info().folder.Text(), "user42\\");
    EXPECT_STREQ(Info().savePath.Text(), "puzzles\\user42\\1234.jqc");
    EXPECT_TRUE(Entry().IsModified()) << "restored work is unsaved work";
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), work);

    // The next autosave keeps the restored chamber where it came from.
    ASSERT_TRUE(Entry().Autosave());
    EXPECT_NE(Puzzles("user42/autosave.jqc").find("\"Lab\""), std::string::npos);
}

TEST_F(AutosaveRestoreTest, TheNewerOfTheTwoPlacesIsRestored)
{
    RestartAfterTwoAutosaves();

    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 1u);
    EXPECT_STREQ(Info().title.Text(), "Newer");
    EXPECT_STREQ(Info().folder.Text(), "");
}

TEST_F(AutosaveRestoreTest, AnUnreadableAutosaveIsKeptAsideAndSurvivesAWholeSession)
{
    const char bytes[] = "\x01\x02 \"quindle2_puzzle\" { \"Version\" \"99\" \xff\x00 }";
    const std::string unreadable(bytes, sizeof(bytes) - 1);
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", unreadable);
    keeltest::ClearLog();
    Start();

    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 0u);
    EXPECT_EQ(keeltest::LogCountContaining(kNotLoaded), 1u);
    EXPECT_EQ(keeltest::LogCountContaining("autosave.jqc.unreadable"), 1u) << "the message names where it is";
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), unreadable);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)");
    EXPECT_STREQ(Info().title.Text(), "");
    EXPECT_STREQ(Info().folder.Text(), "") << "nothing of the file was taken";

    // A whole session: a chamber, its autosaves, deactivation.
    Entry().SetActive(true);
    Entry().NewPuzzle(true);
    Info().title = "Lab";
    ASSERT_TRUE(Entry().Autosave());
    ASSERT_NE(Puzzles("user42/autosave.jqc"), "(missing)");
    Entry().SetActive(false);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)");
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), unreadable);

    // Another unreadable autosave later takes a name of its own.
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", "second");
    KillAndStartAgain();
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), unreadable);
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable2"), "second");
}

// Two places with an autosave each, the newer unreadable: the older is
// tried and restored, the newer kept aside; with both unreadable, both are
// kept, byte for byte, however many autosaves follow.
TEST_F(AutosaveRestoreTest, WhenTheNewerCannotBeReadTheOlderIsTriedAndNeitherIsWrittenOverUnread)
{
    Start();
    Info().title = "Older work";
    ASSERT_TRUE(Entry().Autosave());
    MakeOlder("autosave.jqc", 120);
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", "newer, damaged");

    KillAndStartAgain();

    EXPECT_EQ(keeltest::LogCountContaining(kNotLoaded), 1u);
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), "newer, damaged");
    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 1u);
    EXPECT_STREQ(Info().title.Text(), "Older work") << "the older one restored";
    EXPECT_STREQ(Info().folder.Text(), "");

    // Both unreadable: the autosaves of the session that follows take their
    // places, and both stay as they were under their new names.
    const std::string olderBytes("\x01 older \xff", 9), newerBytes("newer {", 7);
    m_Folder.WriteFile("quindle2/puzzles/autosave.jqc", olderBytes);
    MakeOlder("autosave.jqc", 120);
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", newerBytes);
    KillAndStartAgain();

    EXPECT_EQ(keeltest::LogCountContaining(kNotLoaded), 2u);
    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 0u);
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable2"), newerBytes);
    EXPECT_EQ(Puzzles("autosave.jqc.unreadable"), olderBytes);
    ASSERT_TRUE(Entry().Autosave()) << "into the record's folder";
    Entry().NewPuzzle(true);
    ASSERT_TRUE(Entry().Autosave()) << "into the host's chamber folder";
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable2"), newerBytes);
    EXPECT_EQ(Puzzles("autosave.jqc.unreadable"), olderBytes);
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), "newer, damaged");
}

// The newer autosave restored, the older one is kept aside at once, and
// its thumbnail goes with it: a session that then ends as a player ends it
// leaves nothing for the next start to restore.
TEST_F(AutosaveRestoreTest, AnOlderAutosaveNotLoadedIsKeptAsideAtOnce)
{
    const std::string older = AutosaveTwice();
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jpg", "older thumbnail");
    KillAndStartAgain();

    ASSERT_STREQ(Info().title.Text(), "Newer");
    EXPECT_EQ(keeltest::LogCountContaining("An older autosave found at start-up was not loaded; it is kept as "), 1u);
    EXPECT_EQ(Puzzles("user42/autosave.jqc.older"), older);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)");
    EXPECT_EQ(Puzzles("user42/autosave.jpg"), "(missing)") << "no thumbnail without its chamber";

    Entry().SetActive(true);
    Entry().NewPuzzle(true);
    Info().title = "Fresh";
    ASSERT_TRUE(Entry().Autosave());
    Entry().SetActive(false);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)");
    EXPECT_EQ(Puzzles("autosave.jqc"), "(missing)") << "the restored one, the session's own";
    EXPECT_EQ(Puzzles("user42/autosave.jqc.older"), older);

    KillAndStartAgain();
    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 0u);
}

// When the older one cannot be renamed at start-up, it stays where it is,
// unread: no save and no deactivation removes it, and an autosave into its
// folder first tries again to keep it aside.
TEST_F(AutosaveRestoreTest, AnOlderAutosaveThatCannotBeRenamedStaysUntilAnAutosaveWouldTakeItsPlace)
{
    const std::string older = AutosaveTwice();
    delete Entry().m_pMainWindow;
    Entry().m_pMainWindow = nullptr;
    m_Folder.Files().FailRenames(true);
    Start();
    m_Folder.Files().FailRenames(false);
    ASSERT_STREQ(Info().title.Text(), "Newer");
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), older);

    Entry().SetActive(true);
    Entry().NewPuzzle(true);
    Info().title = "Fresh";
    Entry().SaveFromGame(false);
    ASSERT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\user42\\"), 1u);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), older) << "not removed by the save";

    ASSERT_TRUE(Entry().Autosave());
    EXPECT_EQ(Puzzles("user42/autosave.jqc.older"), older);
    EXPECT_NE(Puzzles("user42/autosave.jqc").find("\"Fresh\""), std::string::npos);
    Entry().SetActive(false);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)");
    EXPECT_EQ(Puzzles("user42/autosave.jqc.older"), older);
}

// Deactivation ends the session as the player meant it: its autosaves go
// from every folder it wrote one to, though new moved the chamber to another
// folder since, so the next start finds none.
TEST_F(AutosaveRestoreTest, ADeactivatedSessionLeavesNoAutosaveOfItsOwn)
{
    Start();
    Entry().SetActive(true);
    ASSERT_TRUE(Entry().Autosave()) << "the first frame's, into the record's empty folder";
    Entry().NewPuzzle(true);
    Info().title = "Lab";
    ASSERT_TRUE(Entry().Autosave()) << "into the host's chamber folder";
    ASSERT_NE(Puzzles("autosave.jqc"), "(missing)");
    ASSERT_NE(Puzzles("user42/autosave.jqc"), "(missing)");
    Entry().SetActive(false);
    EXPECT_EQ(Puzzles("autosave.jqc"), "(missing)");
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)");

    KillAndStartAgain();
    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 0u);
    EXPECT_FALSE(Entry().IsModified());
    EXPECT_STREQ(Info().title.Text(), "");
}

TEST_F(AutosaveRestoreTest, AnUnreadableAutosaveThatCannotBeMovedStopsTheAutosaves)
{
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", "not a chamber");
    m_Folder.Files().FailRenames(true);
    Start();
    m_Folder.Files().FailRenames(false);

    EXPECT_EQ(keeltest::LogCountContaining(kNotLoaded), 1u);
    Entry().SetActive(true);
    Entry().NewPuzzle(true);
    EXPECT_FALSE(Entry().Autosave());
    Entry().SetActive(false);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "not a chamber");
}

// Sequences of what a player and a crash do, each row checked after every
// step against what the files must be: after each start the editor restores
// an autosave if and only if a crash left unsaved work in one, and no
// thumbnail lies without its chamber.
class AutosaveSequenceTest : public AutosaveRestoreTest
{
protected:
    // What an autosave on disk holds: nothing beyond what the editor starts
    // with or a saved file holds, or work that only it holds.
    enum class Holds { NoWork, Work };

    // The files and the editor as they must be.
    struct Expected
    {
        std::map<std::string, Holds> autosaves;  // by chamber folder, as the record names it
        std::string folder;
        bool unsaved = false;
        bool running = false;
    };

    void Play(const std::string& row)
    {
        std::istringstream steps(row);
        for (std::string step; steps >> step;)
        {
            SCOPED_TRACE("after " + step);
            Do(step);
            if (HasFatalFailure())
                return;
            Check();
        }
    }

    void Do(const std::string& step)
    {
        if (step == "start")
            StartRun();
        else if (step == "new")
            NewChamber();
        else if (step == "edit")
            Edit();
        else if (step == "autosave")
            AutosaveWithThumbnail();
        else if (step == "save")
            SaveChamber();
        else if (step == "crash")
            EndRun(false);
        else if (step == "end")
            EndRun(true);
        else
            ADD_FAILURE() << "no step " << step;
    }

    void StartRun()
    {
        ASSERT_FALSE(m_Expected.running);
        bool workLeft = false;
        for (const auto& autosave : m_Expected.autosaves)
            workLeft = workLeft || autosave.second == Holds::Work;
        keeltest::ClearLog();
        Start();
        Entry().SetActive(true);
        m_Expected.running = true;
        EXPECT_EQ(keeltest::LogCountContaining(kLoaded), workLeft ? 1u : 0u);
        const bool restored = keeltest::LogCountContaining(kLoaded) > 0;
        // The restored autosave stays, the session's own now; the others
        // held nothing or were kept aside under other names.
        m_Expected.autosaves.clear();
        m_Expected.folder = restored ? Info().folder.Text() : "";
        m_Expected.unsaved = restored;
        if (restored)
            m_Expected.autosaves[m_Expected.folder] = Holds::Work;
        // The first visible frame autosaves at once.
        AutosaveWithThumbnail();
    }

    void NewChamber()
    {
        Entry().NewPuzzle(true);
        m_Expected.folder = "user42\\";
        m_Expected.unsaved = false;
    }

    void Edit()
    {
        if (Info().title.CharCount() == 0)
            Info().title = "Lab";
        editorworld::SetSolid(IntVector3D(m_nEdits % 8, 2 + m_nEdits / 8 % 4, 2), true);
        g_VoxelTestChamber.MarkModified();
        ++m_nEdits;
        m_Expected.unsaved = true;
    }

    // The autosave tick, and the thumbnail its screenshot writes.
    void AutosaveWithThumbnail()
    {
        ASSERT_TRUE(Entry().Autosave());
        m_Folder.WriteFile(FolderPath(m_Expected.folder) + "autosave.jpg", "thumbnail");
        m_Expected.autosaves[m_Expected.folder] = m_Expected.unsaved ? Holds::Work : Holds::NoWork;
    }

    void SaveChamber()
    {
        ASSERT_GT(Info().title.CharCount(), 0) << "a save in a row follows an edit";
        keeltest::ClearLog();
        Entry().SaveFromGame(false);
        ASSERT_EQ(keeltest::LogCountContaining("Saved puzzle:"), 1u);
        m_Expected.autosaves.clear();
        m_Expected.unsaved = false;
    }

    // A crash leaves every file as it is; a clean end deactivates first.
    void EndRun(bool clean)
    {
        ASSERT_TRUE(m_Expected.running);
        if (clean)
        {
            Entry().SetActive(false);
            m_Expected.autosaves.clear();
        }
        delete Entry().m_pMainWindow;
        Entry().m_pMainWindow = nullptr;
        Entry().m_bActive = false;
        m_Expected.running = false;
    }

    void Check()
    {
        for (const char* folder : {"", "user42\\"})
        {
            SCOPED_TRACE(std::string("in the folder \"") + folder + "\"");
            const std::string path = FolderPath(folder);
            const bool chamber = m_Folder.ReadFile(path + "autosave.jqc") != "(missing)";
            EXPECT_EQ(chamber, m_Expected.autosaves.count(folder) > 0);
            const bool thumbnail = m_Folder.ReadFile(path + "autosave.jpg") != "(missing)";
            EXPECT_TRUE(chamber || !thumbnail) << "a thumbnail without its chamber";
        }
        if (m_Expected.running)
        {
            EXPECT_EQ(Entry().IsModified(), m_Expected.unsaved);
        }
    }

    static std::string FolderPath(const std::string& folder)
    {
        return "quindle2/puzzles/" + (folder.empty() ? std::string() : folder.substr(0, folder.size() - 1) + "/");
    }

    Expected m_Expected;
    int m_nEdits = 0;
};

TEST_F(AutosaveSequenceTest, AStartRestoresExactlyTheUnsavedWorkACrashLeft)
{
    const char* const rows[] = {
        // Crashes that leave work: it comes back once, and after a clean
        // end never again.
        "start new edit autosave crash start end start",
        "start new edit save edit autosave crash start end start",
        "start new edit autosave crash start crash start end start",
        "start new edit autosave crash start edit autosave crash start end start",
        "start edit autosave new edit autosave crash start end start",
        // Crashes that leave none: the chamber every start shows, a new one,
        // one saved since, work never autosaved, or work a new chamber
        // discarded and an autosave replaced.
        "start crash start",
        "start new autosave crash start",
        "start new edit autosave save crash start",
        "start new edit save autosave crash start",
        "start new edit autosave crash start save crash start",
        "start new edit crash start",
        "start new edit autosave new autosave crash start",
        "start new edit autosave end start",
    };
    for (const char* row : rows)
    {
        SCOPED_TRACE(row);
        Play(row);
        if (m_Expected.running)
            EndRun(true);
        m_Expected = Expected();
        // The next row starts from empty folders.
        std::filesystem::remove_all(m_Folder.Root() + "/quindle2/puzzles");
    }
}

// A user's save leaves no autosave of the session anywhere, chamber or
// thumbnail: not in the chamber's folder, not in the folder the first frames
// autosaved to.
TEST_F(AutosaveRestoreTest, AUsersSaveRemovesTheSessionsAutosavesInEveryFolder)
{
    Start();
    Entry().SetActive(true);
    ASSERT_TRUE(Entry().Autosave()) << "the first frame's, into the record's empty folder";
    m_Folder.WriteFile("quindle2/puzzles/autosave.jpg", "start-up thumbnail");
    Entry().NewPuzzle(true);
    Info().title = "Lab";
    ASSERT_TRUE(Entry().Autosave());
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jpg", "thumbnail");
    m_Folder.WriteFile("quindle2/puzzles/elsewhere/autosave.jqc", "another player's");

    Entry().SaveFromGame(false);
    ASSERT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\user42\\"), 1u);
    for (const char* name : {"autosave.jqc", "autosave.jpg", "user42/autosave.jqc", "user42/autosave.jpg"})
        EXPECT_EQ(Puzzles(name), "(missing)") << name;
    EXPECT_EQ(Puzzles("elsewhere/autosave.jqc"), "another player's") << "not this session's";
}

// The session's autosave in a folder the player may no longer write: the
// removal fails at the save, at the next save and at the end, and says so
// in one line.
TEST_F(AutosaveRestoreTest, AnAutosaveThatCannotBeRemovedIsSaidOnce)
{
    Start();
    Entry().SetActive(true);
    Entry().NewPuzzle(true);
    Info().folder = "locked\\";
    Info().title = "Lab";
    ASSERT_TRUE(Entry().Autosave());
    m_Folder.WriteFile("quindle2/puzzles/locked/autosave.jpg", "thumbnail");
    m_Folder.Files().RefuseWritesBelow(m_Folder.Root() + "/quindle2/puzzles/locked");
    Info().folder = "user42\\";

    keeltest::ClearLog();
    Entry().SaveFromGame(false);
    Entry().SaveFromGame(false);
    Entry().SetActive(false);
    const char* const failed = "Could not remove the autosave file ";
    EXPECT_EQ(keeltest::LogCountContaining(failed), 2u) << "the chamber and its thumbnail, each once";
    const std::string chamber = std::string(failed) + g_GameDir.Text() + "puzzles/locked/autosave.jqc";
    EXPECT_EQ(keeltest::LogCountContaining(chamber.c_str()), 1u);
    EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle:"), 2u);
    EXPECT_NE(Puzzles("locked/autosave.jqc"), "(missing)");
}

}  // namespace
