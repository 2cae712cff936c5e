// The autosave at start-up: a run that ended without deactivating the editor
// comes back with its last autosave, wherever that run wrote it, when that
// autosave holds work the run left unsaved; an autosave that cannot be read
// is said so, kept aside under a name that says so and never written over.
// A user's save and the session's end take the session's autosaves along.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/entryobjecttest.h"
#include "foundation/hash.h"
#include "foundation/tests/fifowatch.h"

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

    // The run ends as a crash ends it, and the next case starts from an
    // empty puzzles folder.
    void EndRunAndClearThePuzzles()
    {
        delete Entry().m_pMainWindow;
        Entry().m_pMainWindow = nullptr;
        std::filesystem::remove_all(m_Folder.Root() + "/quindle2/puzzles");
    }

    // A path of a table, "@" standing for the test's root folder.
    std::string WithRoot(const std::string& path) const
    {
        return path[0] == '@' ? m_Folder.Root() + path.substr(1) : path;
    }

    // Where in the log the first line holding the fragment is; the log's
    // count when none holds it.
    static size_t LogIndexOf(const char* fragment)
    {
        for (size_t i = 0; i < keeltest::LogCount(); ++i)
            if (strstr(keeltest::LogAt(i).text, fragment))
                return i;
        return keeltest::LogCount();
    }

    // A path as the autosave's lines show it, with '/' throughout.
    static std::string Shown(std::string path)
    {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    // The digest of a file's bytes as an autosave records it.
    static std::string DigestOf(const std::string& bytes)
    {
        char text[17];
        snprintf(text, sizeof(text), "%016llX",
                 static_cast<unsigned long long>(MurmurHash64B(bytes.data(), int(bytes.size()), kAutosaveOfDigestSeed)));
        return text;
    }

    // A chamber with work in it, in the host's chamber folder.
    void MakeWork(const char* title)
    {
        Entry().NewPuzzle(true);
        Info().title = title;
        editorworld::SetSolid(IntVector3D(3, 3, 2), true);
        g_VoxelTestChamber.MarkModified();
    }

    // The autosave of unsaved work a run left in the player's folder, saying
    // its work is saved to the file named, as anyone could have written it:
    // with the digest given (none when empty). Then the next start.
    void CrashWithAutosaveOf(const std::string& named, const std::string& digest)
    {
        Start();
        MakeWork("Planted");
        std::filesystem::create_directories(m_Folder.Root() + "/quindle2/puzzles/user42");
        const ChamberTrailingKey keys[] = {{kAutosaveOfKey, named.c_str()}, {kAutosaveOfDigestKey, digest.c_str()}};
        const std::string autosave = m_Folder.Root() + "/quindle2/puzzles/user42/autosave.jqc";
        ASSERT_TRUE(g_VoxelTestChamber.WriteFile(CUtlText(autosave.c_str()), keys, 2));
        KillAndStartAgain();
    }

    // The chamber file (below the root) and the player's folder's autosave
    // written at these nanoseconds of one and the same second.
    void SetTimesInOneSecond(const std::string& file, long fileNanoseconds, long autosaveNanoseconds) const
    {
        const time_t second = time(nullptr) - 10;
        const std::pair<std::string, long> stamps[] = {
            {m_Folder.Root() + "/" + file, fileNanoseconds},
            {m_Folder.Root() + "/quindle2/puzzles/user42/autosave.jqc", autosaveNanoseconds}};
        for (const auto& stamp : stamps)
        {
            const timespec times[2] = {{second, stamp.second}, {second, stamp.second}};
            ASSERT_EQ(utimensat(AT_FDCWD, stamp.first.c_str(), times, 0), 0) << stamp.first;
        }
    }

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

// An autosave cut short, as a write the disk did not finish leaves it, holds
// only part of the work: it is not restored, and is kept aside in one line
// that names where, with none of the reader's lines or an open's failure.
TEST_F(AutosaveRestoreTest, AnAutosaveCutShortIsKeptAsideWithOneLine)
{
    Start();
    Entry().NewPuzzle(true);
    Info().title = "Lab";
    ASSERT_TRUE(Entry().Autosave());
    const std::string written = Puzzles("user42/autosave.jqc");
    const size_t lastFlags = written.find("\"Quindle2\"");
    ASSERT_NE(lastFlags, std::string::npos);
    const std::string cut = written.substr(0, lastFlags + 40);
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", cut);

    KillAndStartAgain();

    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 0u);
    EXPECT_EQ(keeltest::LogCountContaining(kNotLoaded), 1u);
    EXPECT_EQ(keeltest::LogCountContaining("autosave.jqc.unreadable"), 1u) << "the line names where it is";
    for (const char* other : {"cut short", "KeyValues Error", "(Open Fail)"})
        EXPECT_EQ(keeltest::LogCountContaining(other), 0u) << other;
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), cut);
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)");
    EXPECT_STREQ(Info().title.Text(), "") << "nothing of the autosave was taken";
    EXPECT_FALSE(Entry().IsModified());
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

// An autosave that is no file, a FIFO above all, is never opened: the start
// would wait on it for ever. It is kept aside as one that cannot be read.
TEST_F(AutosaveRestoreTest, AnAutosaveThatIsNoFileIsKeptAsideUnopened)
{
    std::filesystem::create_directories(m_Folder.Root() + "/quindle2/puzzles/user42");
    const std::string fifo = m_Folder.Root() + "/quindle2/puzzles/user42/autosave.jqc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const FifoReadWatch watch({fifo, fifo + ".unreadable"});
    keeltest::ClearLog();
    Start();

    EXPECT_FALSE(watch.WasOpenedToRead()) << "a read would have waited for ever";
    EXPECT_EQ(keeltest::LogCountContaining(kNotLoaded), 1u);
    EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 0u);
    struct stat info;
    ASSERT_EQ(lstat((fifo + ".unreadable").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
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
// an autosave if and only if a crash left unsaved work in one, no thumbnail
// lies without its chamber, and a save writes the file the work came from
// (a new one for work that had none) and no other.
class AutosaveSequenceTest : public AutosaveRestoreTest, public ::testing::WithParamInterface<const char*>
{
protected:
    // What an autosave on disk holds: nothing beyond what the editor starts
    // with or a saved file holds; work that only it holds; work older than
    // what its file was saved with since (a save whose removal of it failed);
    // or part of a chamber, cut short.
    enum class Holds { NoWork, Work, OlderWork, Cut };

    struct Autosave
    {
        Holds holds = Holds::NoWork;
        std::string file;  // the chamber file its work was saved to; empty for none
        int edits = 0;     // the edits it holds
    };

    // The files and the editor as they must be.
    struct Expected
    {
        std::map<std::string, Autosave> autosaves;  // by chamber folder, as the record names it
        std::map<std::string, std::string> files;   // chamber files below the puzzles folder, with their bytes
        std::string file;                           // the one the session's next save writes; empty: a new one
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
        else if (step == "copy")
            CopySavedFileTo("user42/variant.jqc");
        else if (step == "open-copy")
            OpenChamber("puzzles\\user42\\variant.jqc", "user42/variant.jqc");
        // A chamber in the start-up folder, the puzzles folder itself.
        else if (step == "copy-start")
            CopySavedFileTo("base.jqc");
        else if (step == "open-start")
            OpenChamber("puzzles\\base.jqc", "base.jqc");
        else if (step == "open-full")
            OpenChamber(FullPath("user42/variant.jqc"), "user42/variant.jqc");
        // A chamber named like the autosave, in a folder the editor does not
        // autosave to.
        else if (step == "copy-aside")
            CopySavedFileTo("kept/autosave.jqc");
        else if (step == "open-aside")
            OpenChamber(FullPath("kept/autosave.jqc"), "kept/autosave.jqc");
        else if (step == "plant")
            PlantSavedFileAsAutosave();
        else if (step == "open-autosave")
            OpenAutosaveByItsFullPath();
        else if (step == "stuck")
            m_bRemovalsFail = true;
        else if (step == "cut")
            CutAutosave();
        else
            ADD_FAILURE() << "no step " << step;
    }

    void StartRun()
    {
        ASSERT_FALSE(m_Expected.running);
        bool workLeft = false;
        for (const auto& autosave : m_Expected.autosaves)
            workLeft = workLeft || autosave.second.holds == Holds::Work;
        keeltest::ClearLog();
        Start();
        Entry().SetActive(true);
        m_Expected.running = true;
        EXPECT_EQ(keeltest::LogCountContaining(kLoaded), workLeft ? 1u : 0u);
        const bool restored = keeltest::LogCountContaining(kLoaded) > 0;
        // The restored autosave stays, the session's own now; the others
        // held nothing or were kept aside under other names.
        const Autosave loaded = restored ? m_Expected.autosaves[Info().folder.Text()] : Autosave();
        EXPECT_TRUE(!restored || loaded.holds == Holds::Work) << "restored: " << Info().folder.Text();
        m_Expected.autosaves.clear();
        m_Expected.folder = restored ? Info().folder.Text() : "";
        m_Expected.unsaved = restored;
        m_Expected.file = FileOfRestoredWork(loaded, m_Expected.folder);
        if (restored)
            m_Expected.autosaves[m_Expected.folder] = loaded;
        // The first visible frame autosaves at once.
        AutosaveWithThumbnail();
    }

    void NewChamber()
    {
        Entry().NewPuzzle(true);
        m_Expected.folder = "user42\\";
        m_Expected.file.clear();
        m_Expected.unsaved = false;
    }

    // The chamber's file as last saved.
    std::string SavedBytes() const
    {
        EXPECT_FALSE(m_Expected.file.empty()) << "a copy in a row follows a save";
        return m_Folder.ReadFile("quindle2/puzzles/" + m_Expected.file);
    }

    // The player copies the chamber's file under another name, below the
    // puzzles folder, as the game's chamber list does.
    void CopySavedFileTo(const std::string& name)
    {
        const std::string bytes = SavedBytes();
        m_Folder.WriteFile("quindle2/puzzles/" + name, bytes);
        m_Expected.files[name] = bytes;
    }

    // Opens the chamber file, below the puzzles folder, by the path given.
    void OpenChamber(const std::string& path, const std::string& file)
    {
        Entry().OpenPuzzle(path.c_str());
        ASSERT_EQ(keeltest::LogCountContaining(("Loaded puzzle " + path).c_str()), 1u);
        m_Expected.folder = "user42\\";
        m_Expected.file = file;
        m_Expected.unsaved = false;
    }

    std::string FullPath(const std::string& name) const { return m_Folder.Root() + "/quindle2/puzzles/" + name; }

    // The chamber's file copied over the folder's autosave, as the host
    // places a file it opens: the autosave holds what a saved file holds,
    // and names no file of its own.
    void PlantSavedFileAsAutosave()
    {
        m_Folder.WriteFile(FolderPath(m_Expected.folder) + "autosave.jqc", SavedBytes());
        m_Expected.autosaves[m_Expected.folder] = {Holds::NoWork, "", m_nEdits};
    }

    // The folder's autosave opened by another spelling than the editor's:
    // it is the autosave restored, unsaved work saved to the file it names.
    void OpenAutosaveByItsFullPath()
    {
        const auto autosave = m_Expected.autosaves.find(m_Expected.folder);
        ASSERT_TRUE(autosave != m_Expected.autosaves.end()) << "an open of the autosave follows one";
        const std::string path = m_Folder.Root() + "/" + FolderPath(m_Expected.folder) + "autosave.jqc";
        Entry().OpenPuzzle(path.c_str());
        ASSERT_EQ(keeltest::LogCountContaining(("Loaded puzzle " + path).c_str()), 1u);
        m_Expected.file = FileOfRestoredWork(autosave->second, m_Expected.folder);
        m_Expected.unsaved = true;
    }

    // Restored work goes on only in a file directly in the autosave's own
    // folder or in one the editor itself opens and autosaves in: the
    // start-up folder and the player's.
    static std::string FileOfRestoredWork(const Autosave& autosave, const std::string& folder)
    {
        const std::string& file = autosave.file;
        for (const std::string& candidate : {folder, std::string(), std::string("user42\\")})
        {
            const std::string prefix = FolderPath(candidate).substr(std::string("quindle2/puzzles/").size());
            if (file.compare(0, prefix.size(), prefix) == 0 && file.find('/', prefix.size()) == std::string::npos)
                return file;
        }
        return std::string();
    }

    // The autosave of the chamber's folder cut short, as a write the disk
    // did not finish leaves it.
    void CutAutosave()
    {
        const std::string path = FolderPath(m_Expected.folder) + "autosave.jqc";
        const std::string bytes = m_Folder.ReadFile(path);
        m_Folder.WriteFile(path, bytes.substr(0, bytes.size() * 2 / 3));
        m_Expected.autosaves[m_Expected.folder].holds = Holds::Cut;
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
        m_Expected.autosaves[m_Expected.folder] = {m_Expected.unsaved ? Holds::Work : Holds::NoWork, m_Expected.file,
                                                   m_nEdits};
    }

    // A save writes exactly one chamber file: the one the work came from,
    // or for work that had none, a new one. A "stuck" step before it makes
    // the removal of the session's autosaves fail.
    void SaveChamber()
    {
        ASSERT_GT(Info().title.CharCount(), 0) << "a save in a row follows an edit";
        const std::map<std::string, std::string> before = ChamberFiles();
        keeltest::ClearLog();
        m_Folder.Files().FailRemoves(m_bRemovalsFail);
        Entry().SaveFromGame(false);
        m_Folder.Files().FailRemoves(false);
        ASSERT_EQ(keeltest::LogCountContaining("Saved puzzle:"), 1u);
        std::vector<std::string> written;
        for (const auto& file : ChamberFiles())
        {
            const auto was = before.find(file.first);
            if (was == before.end() || was->second != file.second)
                written.push_back(file.first);
        }
        ASSERT_EQ(written.size(), 1u);
        if (m_Expected.file.empty())
            EXPECT_EQ(before.count(written[0]), 0u) << "work without a file goes to a new one, not " << written[0];
        else
            EXPECT_EQ(written[0], m_Expected.file) << "the work's own file";
        m_Expected.file = written[0];
        m_Expected.files[written[0]] = m_Folder.ReadFile("quindle2/puzzles/" + written[0]);
        if (m_bRemovalsFail)
            KeepAutosavesAfterStuckSave();
        else
            m_Expected.autosaves.clear();
        m_bRemovalsFail = false;
        m_Expected.unsaved = false;
    }

    // The session's autosaves stay where the save could not remove them:
    // work the file was just saved with over it is older than the file; the
    // editor cannot tell the file of work that had none.
    void KeepAutosavesAfterStuckSave()
    {
        for (auto& entry : m_Expected.autosaves)
        {
            Autosave& autosave = entry.second;
            if (autosave.holds != Holds::Work)
                continue;
            ASSERT_NE(autosave.edits, m_nEdits) << "in a row, an edit comes between an autosave and a stuck save";
            if (autosave.file == m_Expected.file)
                autosave.holds = Holds::OlderWork;
        }
    }

    // The chamber files below the puzzles folder, autosaves left out, by
    // their path below it.
    std::map<std::string, std::string> ChamberFiles() const
    {
        std::map<std::string, std::string> files;
        const std::filesystem::path root = m_Folder.Root() + "/quindle2/puzzles";
        if (!std::filesystem::exists(root))
            return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        {
            // Only the folders the session autosaves to hold autosaves.
            const std::string name = std::filesystem::relative(entry.path(), root).string();
            const bool autosave = name == "autosave.jqc" || name == "user42/autosave.jqc";
            if (entry.is_regular_file() && entry.path().extension() == ".jqc" && !autosave)
                files[name] = m_Folder.ReadFile(std::filesystem::relative(entry.path(), m_Folder.Root()).string());
        }
        return files;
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
        const std::map<std::string, std::string> files = ChamberFiles();
        for (const auto& file : m_Expected.files)
        {
            const auto found = files.find(file.first);
            EXPECT_TRUE(found != files.end() && found->second == file.second) << file.first << " written over";
        }
    }

    static std::string FolderPath(const std::string& folder)
    {
        return "quindle2/puzzles/" + (folder.empty() ? std::string() : folder.substr(0, folder.size() - 1) + "/");
    }

    Expected m_Expected;
    int m_nEdits = 0;
    bool m_bRemovalsFail = false;
};

// Each row runs in a fresh folder and reports on its own: a fatal failure
// ends its row only.
const char* const kSequenceRows[] = {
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
    // Restored work is saved to the file it came from: a copy opened
    // under another name, a file saved before, none for work never saved.
    "start new edit save copy open-copy edit autosave crash start save",
    "start new edit save copy open-copy edit autosave crash start edit autosave crash start save",
    "start new edit save edit autosave crash start save",
    "start new edit autosave crash start save",
    // A chamber opened from the start-up folder autosaves into the
    // player's folder and goes on in its own file.
    "start new edit save copy-start open-start edit save edit autosave crash start save",
    "start new edit save copy-start open-start edit autosave crash start edit autosave crash start save",
    // A save whose removal of the autosave failed: work older than the
    // file is not restored over it; work autosaved before the file was
    // first saved comes back, saved to a new file; an autosave after the
    // save replaces the older one.
    "start new edit save edit autosave edit stuck save crash start",
    "start new edit autosave edit stuck save crash start save",
    "start new edit save edit autosave edit stuck save edit autosave crash start save",
    // An autosave cut short is not restored over the saved file.
    "start new edit save edit autosave cut crash start",
    // Files opened by other spellings than the editor's own: the copy by
    // its full path; the session's own autosave, which stays the
    // autosave, also where the host placed a chamber file over it; a
    // chamber named like the autosave in a folder of its own, which is
    // a chamber file like any other, save for restored work, which goes
    // on only in a file of the autosave's folder.
    "start new edit save copy open-full edit autosave crash start save",
    "start new edit autosave open-autosave edit autosave crash start save",
    "start new edit save edit autosave open-autosave edit save crash start",
    "start new edit autosave open-autosave crash start edit autosave crash start save end start",
    "start new edit save plant open-autosave edit save crash start",
    "start new edit save plant open-autosave edit autosave crash start save",
    "start new edit save copy-aside open-aside edit save crash start",
    "start new edit save copy-aside open-aside edit autosave crash start save",
    "start new edit save copy-aside open-aside edit autosave crash start edit autosave crash start save",
};

TEST_P(AutosaveSequenceTest, AStartRestoresExactlyTheUnsavedWorkACrashLeft)
{
    SCOPED_TRACE(GetParam());
    Play(GetParam());
    if (m_Expected.running)
        EndRun(true);
}

INSTANTIATE_TEST_SUITE_P(Rows, AutosaveSequenceTest, ::testing::ValuesIn(kSequenceRows));

// Restored work is saved to the file it came from while that file is as the
// crashed session left it (or gone), and to a file named after its creation
// when it had none and that name is free; where neither holds, it has no save
// path and its first save names a new file. A file another program wrote
// before the autosave leaves the newer work restored without a save path; one
// written after it leaves the autosave kept aside under a line that names
// both files.
TEST_F(AutosaveRestoreTest, RestoredWorkIsSavedOnlyToTheFileItCameFrom)
{
    enum class Before
    {
        Nothing,
        RemoveFile,
        WriteFileOver,
        WriteFileOverEarlier,
        WriteFileOverEarlierInItsSecond,
        WriteFileOverAtItsTime,
        TakeCreationName
    };
    const struct Case
    {
        const char* what;
        bool saved;
        Before before;
        bool restored;
        const char* savePath;  // "=" for the file it was saved to
        const char* line;      // a line the start says, when one
    } cases[] = {
        {"its file as the session left it", true, Before::Nothing, true, "=", nullptr},
        {"its file removed since", true, Before::RemoveFile, true, "=", nullptr},
        {"its file written by another program after the autosave", true, Before::WriteFileOver, false, "",
         "An autosave found at start-up was not loaded: its chamber file puzzles/user42/"},
        {"its file written by another program before the autosave", true, Before::WriteFileOverEarlier, true, "",
         "Restored work is not saved to puzzles/user42/"},
        {"its file written by another program before the autosave, in the same second",
         true, Before::WriteFileOverEarlierInItsSecond, true, "", "Restored work is not saved to puzzles/user42/"},
        {"its file written by another program at the autosave's very time", true, Before::WriteFileOverAtItsTime,
         false, "", "was written at the same time as it, so which holds the newer work is not known; the work is "
                    "kept as "},
        {"never saved", false, Before::Nothing, true, "puzzles\\user42\\1234.jqc", nullptr},
        {"never saved, its creation name another chamber's", false, Before::TakeCreationName, true, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EndRunAndClearThePuzzles();
        Start();
        Entry().NewPuzzle(true);
        Info().title = "Lab";
        Info().createdTime = 1234;
        if (c.saved)
            Entry().SaveFromGame(false);
        const std::string file = Info().savePath.Text();
        const std::string fileOnDisk = "quindle2/" + std::string(Info().savePath.WithCharReplaced('\\', '/').Text());
        editorworld::SetSolid(IntVector3D(3, 3, 2), true);
        g_VoxelTestChamber.MarkModified();
        ASSERT_TRUE(Entry().Autosave());
        if (c.before == Before::RemoveFile)
            std::filesystem::remove(m_Folder.Root() + "/" + fileOnDisk);
        if (c.before != Before::Nothing && c.before != Before::RemoveFile && c.before != Before::TakeCreationName)
            m_Folder.WriteFile(fileOnDisk, m_Folder.ReadFile(fileOnDisk) + "// kept by another program\n");
        if (c.before == Before::WriteFileOverEarlier)
            MakeOlder(fileOnDisk.substr(std::string("quindle2/puzzles/").size()), 60);
        // Within one second, only the finer part of the times tells them.
        if (c.before == Before::WriteFileOverEarlierInItsSecond)
            SetTimesInOneSecond(fileOnDisk, 200000000, 700000000);
        if (c.before == Before::WriteFileOverAtItsTime)
            SetTimesInOneSecond(fileOnDisk, 500000000, 500000000);
        if (c.before == Before::TakeCreationName)
            m_Folder.WriteFile("quindle2/puzzles/user42/1234.jqc", "another chamber");
        const std::string fileBytes = m_Folder.ReadFile(fileOnDisk);

        KillAndStartAgain();

        EXPECT_EQ(keeltest::LogCountContaining(kLoaded), c.restored ? 1u : 0u);
        if (c.line)
        {
            EXPECT_EQ(keeltest::LogCountContaining(c.line), 1u) << c.line;
        }
        if (!c.restored)
        {
            const std::string kept =
                "; the work is kept as " + std::string(g_GameDir.Text()) + "puzzles/user42/autosave.jqc.older";
            EXPECT_EQ(keeltest::LogCountContaining(kept.c_str()), 1u) << kept;
            EXPECT_NE(Puzzles("user42/autosave.jqc.older"), "(missing)");
            EXPECT_EQ(m_Folder.ReadFile(fileOnDisk), fileBytes);
            continue;
        }
        EXPECT_STREQ(Info().savePath.Text(), std::string(c.savePath) == "=" ? file.c_str() : c.savePath);
        Entry().SaveFromGame(false);
        if (c.before == Before::TakeCreationName)
        {
            EXPECT_EQ(Puzzles("user42/1234.jqc"), "another chamber");
        }
        if (c.before == Before::WriteFileOverEarlier)
        {
            EXPECT_EQ(m_Folder.ReadFile(fileOnDisk), fileBytes) << "another program's file stays";
        }
        EXPECT_FALSE(Entry().IsModified());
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

// The file an autosave names for its work comes from a file anyone may write
// or copy. Anything but a chamber file directly in the autosave's own folder,
// a regular one or none, is never saved to, opened or read, whatever digest
// the autosave gives: the work is restored without a save path, a line says
// why, and the first save names a new file in the player's folder.
TEST_F(AutosaveRestoreTest, AnAutosaveNamingAnythingButAChamberFileOfItsFolderRestoresWithoutASavePath)
{
    enum class Make { File, Folder, Fifo, Device, LinkToOutside, Nothing };
    const struct Case
    {
        const char* what;
        const char* named;   // "@" stands for the test's root folder
        Make make;
        const char* target;  // what the name leads to, below the root
        bool withDigest;
    } cases[] = {
        {"a full path outside the game folder", "@/outside.jqc", Make::File, "outside.jqc", true},
        {"a path that climbs out with ..", "puzzles\\user42\\..\\..\\..\\escaped.jqc", Make::File, "escaped.jqc",
         true},
        {"a file that is no chamber", "puzzles\\user42\\notes.txt", Make::File, "quindle2/puzzles/user42/notes.txt",
         true},
        {"another folder's chamber", "puzzles\\other\\theirs.jqc", Make::File, "quindle2/puzzles/other/theirs.jqc",
         true},
        {"a link in the folder to a file outside", "puzzles\\user42\\linked.jqc", Make::LinkToOutside,
         "outside.jqc", true},
        {"a folder", "puzzles\\user42\\folder.jqc", Make::Folder, "quindle2/puzzles/user42/folder.jqc", true},
        {"a FIFO, which a read would wait on for ever", "puzzles\\user42\\pipe.jqc", Make::Fifo,
         "quindle2/puzzles/user42/pipe.jqc", true},
        {"a device node", "puzzles\\user42\\device.jqc", Make::Device, "quindle2/puzzles/user42/device.jqc", true},
        {"the autosave itself", "puzzles\\user42\\autosave.jqc", Make::Nothing, "", false},
        {"the autosave itself, spelled otherwise", "@/quindle2/puzzles/user42/./autosave.jqc", Make::Nothing, "",
         false},
    };
    const std::string theirs = "\"quindle2_puzzle\" { \"Title\" \"Theirs\" }\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EndRunAndClearThePuzzles();
        std::filesystem::remove(m_Folder.Root() + "/outside.jqc");
        std::filesystem::remove(m_Folder.Root() + "/escaped.jqc");
        const std::string target = m_Folder.Root() + "/" + c.target;
        const std::string link = m_Folder.Root() + "/quindle2/puzzles/user42/linked.jqc";
        std::filesystem::create_directories(m_Folder.Root() + "/quindle2/puzzles/user42");
        if (c.make == Make::File || c.make == Make::LinkToOutside)
            m_Folder.WriteFile(c.target, theirs);
        if (c.make == Make::LinkToOutside)
        {
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        }
        if (c.make == Make::Folder)
            std::filesystem::create_directories(target);
        if (c.make == Make::Fifo)
        {
            ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        }
        // A device node of the kind of the system's null device, made here:
        // only a player with the right to make one has it.
        if (c.make == Make::Device && mknod(target.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)
        {
            std::cout << "[  SKIPPED ] " << c.what << ": no right to make a device node\n";
            continue;
        }
        const std::string named = WithRoot(c.named);
        // What a read of a device or a FIFO would give: nothing.
        const std::string bytes = c.make == Make::File || c.make == Make::LinkToOutside ? theirs : "";
        const FifoReadWatch watch({target});
        CrashWithAutosaveOf(named, c.withDigest ? DigestOf(bytes) : "");

        EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 1u);
        EXPECT_STREQ(Info().title.Text(), "Planted");
        EXPECT_STREQ(Info().savePath.Text(), "");
        const std::string line = "Restored work is not saved to " + Shown(named) + ": ";
        EXPECT_EQ(keeltest::LogCountContaining(line.c_str()), 1u) << line;
        if (c.make == Make::LinkToOutside)
        {
            EXPECT_EQ(keeltest::LogCountContaining((line + "it is a link;").c_str()), 1u) << "said to be a link";
        }
        keeltest::ClearLog();
        Entry().SaveFromGame(false);
        EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\user42\\"), 1u);
        EXPECT_FALSE(watch.WasOpenedToRead()) << "a read of the FIFO would have waited for ever";
        if (c.make == Make::Nothing)
            continue;
        struct stat info;
        ASSERT_EQ(lstat((c.make == Make::LinkToOutside ? link : target).c_str(), &info), 0);
        // Never read here either: a FIFO would keep the test waiting.
        if (c.make == Make::File || c.make == Make::LinkToOutside)
        {
            EXPECT_EQ(m_Folder.ReadFile(c.target), theirs) << "written over";
        }
        const bool sameKind = c.make == Make::LinkToOutside ? S_ISLNK(info.st_mode)
                              : c.make == Make::Fifo        ? S_ISFIFO(info.st_mode)
                              : c.make == Make::Device      ? S_ISCHR(info.st_mode)
                              : c.make == Make::Folder      ? S_ISDIR(info.st_mode)
                                                            : true;
        EXPECT_TRUE(sameKind) << c.target << " replaced";
    }
}

// Spelled otherwise, a chamber file of the autosave's own folder is that
// file: the work goes on in it.
TEST_F(AutosaveRestoreTest, AnAutosaveNamingAChamberOfItsFolderBySomeOtherSpellingGoesOnInIt)
{
    const struct Case
    {
        const char* what;
        const char* named;  // "@" stands for the test's root folder
        bool there;
    } cases[] = {
        {"'/' separators", "puzzles/user42/mine.jqc", true},
        {"a full path", "@/quindle2/puzzles/user42/mine.jqc", true},
        {"out and back in", "puzzles\\other\\..\\user42\\.\\mine.jqc", true},
        {"not there any more", "puzzles/user42/mine.jqc", false},
    };
    const std::string mine = "\"quindle2_puzzle\" { \"Title\" \"Mine\" }\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EndRunAndClearThePuzzles();
        std::filesystem::create_directories(m_Folder.Root() + "/quindle2/puzzles/other");
        if (c.there)
            m_Folder.WriteFile("quindle2/puzzles/user42/mine.jqc", mine);
        const std::string named = WithRoot(c.named);
        CrashWithAutosaveOf(named, c.there ? DigestOf(mine) : "");

        EXPECT_EQ(keeltest::LogCountContaining(kLoaded), 1u);
        EXPECT_EQ(keeltest::LogCountContaining("Restored work is not saved to"), 0u);
        EXPECT_STREQ(Info().savePath.Text(), named.c_str());
        Entry().SaveFromGame(false);
        EXPECT_NE(Puzzles("user42/mine.jqc").find("\"Planted\""), std::string::npos);
    }
}

// A player's folder copied, autosave and all, into another player's folder:
// the copy's autosave names the first player's chamber, which the second
// player's first save must not write over.
TEST_F(AutosaveRestoreTest, AFolderCopiedWithItsAutosaveLeavesTheFirstPlayersChamberAlone)
{
    Start();
    MakeWork("Alice's");
    Info().folder = "alice\\";
    Info().savePath = "puzzles\\alice\\77.jqc";
    Entry().SaveFromGame(false);
    ASSERT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\alice\\77.jqc"), 1u);
    editorworld::SetSolid(IntVector3D(4, 3, 2), true);
    g_VoxelTestChamber.MarkModified();
    ASSERT_TRUE(Entry().Autosave());
    const std::string alices = Puzzles("alice/77.jqc");
    delete Entry().m_pMainWindow;
    Entry().m_pMainWindow = nullptr;
    std::filesystem::copy(m_Folder.Root() + "/quindle2/puzzles/alice", m_Folder.Root() + "/quindle2/puzzles/user42");
    std::filesystem::rename(m_Folder.Root() + "/quindle2/puzzles/alice/autosave.jqc",
                            m_Folder.Root() + "/quindle2/puzzles/alice/autosave.jqc.kept");

    keeltest::ClearLog();
    Start();
    ASSERT_EQ(keeltest::LogCountContaining(kLoaded), 1u);
    EXPECT_STREQ(Info().folder.Text(), "user42\\");
    EXPECT_STREQ(Info().savePath.Text(), "");
    EXPECT_EQ(keeltest::LogCountContaining("Restored work is not saved to puzzles/alice/77.jqc: "), 1u);
    EXPECT_LT(LogIndexOf(kLoaded), LogIndexOf("Restored work is not saved to")) << "said of the work restored";
    Entry().SaveFromGame(false);
    EXPECT_EQ(Puzzles("alice/77.jqc"), alices);
    EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\user42\\"), 1u);
}

// The session's autosave is the same file however a path spells it: opened
// so, it is the autosave restored (unsaved work, saved to the file it came
// from), and no save writes over it, where the save's removal of the
// session's autosaves would take the work along.
TEST_F(AutosaveRestoreTest, TheSessionsAutosaveOpenedByAnySpellingIsTheAutosave)
{
    const char* const spellings[] = {
        "puzzles\\user42\\autosave.jqc",          "puzzles/user42/autosave.jqc",
        "@/quindle2/puzzles/user42/autosave.jqc", "puzzles/./other/../user42/autosave.jqc",
        "puzzles/linked/autosave.jqc",
    };
    for (const char* spelling : spellings)
    {
        SCOPED_TRACE(spelling);
        EndRunAndClearThePuzzles();
        std::filesystem::create_directories(m_Folder.Root() + "/quindle2/puzzles/other");
        std::filesystem::create_directories(m_Folder.Root() + "/quindle2/puzzles/user42");
        std::filesystem::create_directory_symlink(m_Folder.Root() + "/quindle2/puzzles/user42",
                                                  m_Folder.Root() + "/quindle2/puzzles/linked");
        const std::string path = WithRoot(spelling);
        Start();
        MakeWork("Lab");
        Info().createdTime = 1234;
        ASSERT_TRUE(Entry().Autosave());
        const std::string work = Puzzles("user42/autosave.jqc");

        // A save to it is refused, with the editor's reason.
        Info().savePath = path.c_str();
        keeltest::ClearLog();
        Entry().SaveFromGame(false);
        EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle:"), 0u);
        const std::string refused = "Cannot save over the autosave file " + path;
        EXPECT_EQ(keeltest::LogCountContaining(refused.c_str()), 1u) << refused;
        EXPECT_EQ(keeltest::LogCountContaining("Unable to save file."), 1u);
        EXPECT_EQ(Puzzles("user42/autosave.jqc"), work);

        Entry().OpenPuzzle(path.c_str());
        EXPECT_TRUE(Entry().IsModified()) << "restored work is unsaved work";
        EXPECT_STREQ(Info().savePath.Text(), "puzzles\\user42\\1234.jqc");
        EXPECT_STREQ(Info().folder.Text(), "user42\\");
        keeltest::ClearLog();
        Entry().SaveFromGame(false);
        EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\user42\\1234.jqc"), 1u);
        EXPECT_NE(Puzzles("user42/1234.jqc").find("\"Lab\""), std::string::npos);
        EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)") << "the work is in its file now";
    }
}

// An autosave opened by its path is judged as the start judges the same
// file: it is of the folder it lies in, not of the record's, and its work
// gets the save path the start would give it, also once it has been opened.
TEST_F(AutosaveRestoreTest, AnAutosaveOpenedByItsPathGetsWhatTheStartWouldGiveIt)
{
    const char* const spellings[] = {"@/quindle2/puzzles/autosave.jqc", "puzzles/autosave.jqc"};
    for (const char* spelling : spellings)
    {
        SCOPED_TRACE(spelling);
        EndRunAndClearThePuzzles();
        // Work never saved, autosaved in the start-up folder before the
        // host made a chamber in the player's folder.
        Start();
        Info().title = "Lab";
        Info().createdTime = 1234;
        editorworld::SetSolid(IntVector3D(3, 3, 2), true);
        g_VoxelTestChamber.MarkModified();
        ASSERT_TRUE(Entry().Autosave());
        Entry().NewPuzzle(true);
        ASSERT_STREQ(Info().folder.Text(), "user42\\");

        Entry().OpenPuzzle(WithRoot(spelling).c_str());
        EXPECT_TRUE(Entry().IsModified());
        EXPECT_STREQ(Info().folder.Text(), "");
        EXPECT_STREQ(Info().savePath.Text(), "puzzles\\1234.jqc");
        const std::string opened = Info().savePath.Text();

        KillAndStartAgain();
        ASSERT_EQ(keeltest::LogCountContaining(kLoaded), 1u);
        EXPECT_STREQ(Info().folder.Text(), "");
        EXPECT_EQ(Info().savePath.Text(), opened) << "the start and the open agree";
    }
}

// An autosave cut short, opened by its path, is not opened: what was read
// would be autosaved over it. It is kept aside as at start-up, and the
// session's next autosave leaves it as it was.
TEST_F(AutosaveRestoreTest, AnAutosaveCutShortOpenedByItsPathIsNeverWrittenOver)
{
    Start();
    MakeWork("Lab");
    ASSERT_TRUE(Entry().Autosave());
    const std::string written = Puzzles("user42/autosave.jqc");
    const std::string cut = written.substr(0, written.size() * 2 / 3);
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", cut);

    keeltest::ClearLog();
    Entry().OpenPuzzle((m_Folder.Root() + "/quindle2/puzzles/user42/autosave.jqc").c_str());
    EXPECT_EQ(keeltest::LogCountContaining("Loaded puzzle"), 0u);
    EXPECT_EQ(keeltest::LogCountContaining(kNotLoaded), 1u);
    EXPECT_STREQ(Info().title.Text(), "Lab") << "the chamber shown stays";
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), cut);

    ASSERT_TRUE(Entry().Autosave());
    EXPECT_EQ(Puzzles("user42/autosave.jqc.unreadable"), cut);
    EXPECT_NE(Puzzles("user42/autosave.jqc").find("\"Lab\""), std::string::npos);
}

// An autosave kept aside holds work no chamber file holds: opened, it is
// unsaved work with no file, whose first save names a chamber rather than
// write the kept file over.
TEST_F(AutosaveRestoreTest, AKeptAsideAutosaveOpenedIsUnsavedWorkWithNoFile)
{
    for (const std::string name : {"autosave.jqc.older", "autosave.jqc.older2", "autosave.jqc.unreadable"})
    {
        SCOPED_TRACE(name);
        EndRunAndClearThePuzzles();
        Start();
        MakeWork("Kept");
        ASSERT_TRUE(Entry().Autosave());
        const std::string kept = Puzzles("user42/autosave.jqc");
        m_Folder.WriteFile("quindle2/puzzles/user42/" + name, kept);
        Entry().NewPuzzle(true);

        Entry().OpenPuzzle((m_Folder.Root() + "/quindle2/puzzles/user42/" + name).c_str());
        EXPECT_STREQ(Info().title.Text(), "Kept");
        EXPECT_TRUE(Entry().IsModified());
        EXPECT_STREQ(Info().savePath.Text(), "");
        keeltest::ClearLog();
        Entry().SaveFromGame(false);
        EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle: puzzles\\user42\\"), 1u);
        EXPECT_EQ(Puzzles("user42/" + name), kept) << "the kept file stays as it was";
    }
}

// A chamber merely named like the autosave, in a folder the editor does not
// autosave to, is a chamber file as any other: saved to, and never removed.
TEST_F(AutosaveRestoreTest, AChamberNamedLikeTheAutosaveElsewhereIsAnOrdinaryChamber)
{
    Start();
    MakeWork("Kept");
    Entry().SaveFromGame(false);
    const std::string saved = Info().savePath.WithCharReplaced('\\', '/').Text();
    m_Folder.WriteFile("kept/autosave.jqc", m_Folder.ReadFile("quindle2/" + saved));
    const std::string path = m_Folder.Root() + "/kept/autosave.jqc";

    Entry().SetActive(true);
    Entry().OpenPuzzle(path.c_str());
    EXPECT_FALSE(Entry().IsModified());
    EXPECT_STREQ(Info().savePath.Text(), path.c_str());
    editorworld::SetSolid(IntVector3D(5, 3, 2), true);
    g_VoxelTestChamber.MarkModified();
    ASSERT_TRUE(Entry().Autosave());
    keeltest::ClearLog();
    Entry().SaveFromGame(false);
    EXPECT_EQ(keeltest::LogCountContaining(("Saved puzzle: " + path).c_str()), 1u);
    const std::string edited = m_Folder.ReadFile("kept/autosave.jqc");
    EXPECT_NE(edited, m_Folder.ReadFile("quindle2/" + saved)) << "holds the edit";
    EXPECT_EQ(Puzzles("user42/autosave.jqc"), "(missing)") << "the session's own autosave goes";
    Entry().SetActive(false);
    EXPECT_EQ(m_Folder.ReadFile("kept/autosave.jqc"), edited);
}

}  // namespace
