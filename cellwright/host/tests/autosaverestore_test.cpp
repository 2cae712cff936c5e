// The autosave at start-up: a run that ended without deactivating the editor
// comes back with its last autosave, wherever that run wrote it; an autosave
// that cannot be read is said so, kept aside under a name that says so and
// never written over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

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

    // A run killed after its autosave of "Older" into the host's chamber
    // folder and, a minute later, of "Newer" into the record's empty folder,
    // started again; the older file as it was written.
    std::string RestartAfterTwoAutosaves()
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

// The newer autosave restored, the older one stays where it is, unread,
// until an autosave would take its place: then it is kept aside. No save
// removes it before.
TEST_F(AutosaveRestoreTest, AnOlderAutosaveNotLoadedIsKeptAsideBeforeAnAutosaveTakesItsPlace)
{
    const std::string older = RestartAfterTwoAutosaves();
    ASSERT_STREQ(Info().title.Text(), "Newer");
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), older) << "left in place";

    // A new chamber goes to the host's folder, where the older one lies: a
    // save there leaves it alone.
    Entry().SetActive(true);
    Entry().NewPuzzle(true);
    Info().title = "Fresh";
    Entry().SaveFromGame(false);
    ASSERT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\user42\\"), 1u);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), older) << "not removed by the save";

    ASSERT_TRUE(Entry().Autosave());
    EXPECT_EQ(keeltest::LogCountContaining("An older autosave found at start-up was not loaded; it is kept as "), 1u);
    EXPECT_EQ(Puzzles("user42/autosave.jqc.older"), older);
    EXPECT_NE(Puzzles("user42/autosave.jqc").find("\"Fresh\""), std::string::npos);
    Entry().SetActive(false);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)") << "the session's own autosave goes";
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

// The newer autosave restored and a new chamber started in the folder of the
// older, unread one: deactivation takes the restored one along, as the
// session's own, and leaves the unread one where it is.
TEST_F(AutosaveRestoreTest, DeactivationLeavesAnOlderAutosaveNotLoadedInPlace)
{
    const std::string older = RestartAfterTwoAutosaves();
    ASSERT_STREQ(Info().title.Text(), "Newer");
    Entry().SetActive(true);
    Entry().NewPuzzle(true);
    ASSERT_STREQ(Info().folder.Text(), "user42\\");
    Entry().SetActive(false);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), older);
    EXPECT_EQ(Puzzles("autosave.jqc"), "(missing)") << "the restored one";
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

}  // namespace
