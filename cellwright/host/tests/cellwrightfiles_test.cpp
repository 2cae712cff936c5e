// The entry object's chamber files and puzzle record in a temporary game
// folder: new and open with the host's chamber sub-folder, the sample
// chambers, the save-file naming, the record the host writes back and the
// screenshot requests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/tests/entryobjecttest.h"
#include "foundation/keyvalues.h"

namespace {

class EntryFilesTest : public EntryObjectTest
{
protected:
    void SetUp() override
    {
        EntryObjectTest::SetUp();
        // Relative chamber paths resolve below the game folder, as in the game.
        standin::FileSystem& files = m_Folder.Files();
        files.ClearSearchPaths();
        files.AddSearchPath(GamePath(""), "GAME");
        files.AddSearchPath(GamePath(""), "MOD");
        files.AddSearchPath(m_Folder.Root(), "GAME");
        Game().Engine().SetDirectory("/data/user42/");
        Start();
    }

    std::string GamePath(const std::string& relative) const { return m_Folder.Root() + "/quindle2/" + relative; }
    std::string SamplePath(const std::string& name) const { return m_Folder.Root() + "/sdk_content/puzzles/" + name; }

    static CQJqEditorMainWindow& Window() { return *Entry().GetMainWindow(); }
    static PuzzleInfo& Info() { return Window().GetPuzzleInfo(); }

    // A titled chamber saved at the full path.
    void SaveChamber(const char* title, const std::string& path)
    {
        Entry().NewPuzzle(false);
        Info().title = title;
        Info().description = "saved";
        Info().fileID = 77;
        Info().savePath = path.c_str();
        ASSERT_TRUE(Window().Save());
    }

    void MakeSampleFolder() const
    {
        ASSERT_EQ(system(("mkdir -p '" + SamplePath("") + "'").c_str()), 0);
    }
};

TEST_F(EntryFilesTest, SaveFileNamesGetTheChamberExtensionUnlessTheyNameIt)
{
    const struct
    {
        const char* path;
        const char* saved;
    } cases[] = {
        {"chamber", "chamber.jqc"},
        {"Chamber.JQC.bak", "Chamber.JQC.bak"},
        {"puzzles\\lab.jqc", "puzzles\\lab.jqc"},
        {"lab.jq", "lab.jq.jqc"},
    };
    for (const auto& c : cases)
    {
        Entry().SetSaveFileName(c.path);
        EXPECT_STREQ(Info().savePath.Text(), c.saved) << c.path;
    }
}

TEST_F(EntryFilesTest, TheChamberSubfolderIsTheLastComponentOfTheHostDirectory)
{
    // The host's path ends in a separator, which is never copied; a path
    // longer than the host's buffer is cut to its first 259 characters.
    const std::string longName(300, 'a');
    const struct
    {
        std::string directory;
        std::string folder;
    } cases[] = {
        {"/data/user42/", "user42\\"},
        {"\\data\\user42\\", "user42\\"},
        {"C:\\games/mixed\\", "mixed\\"},
        {"user42", ""},
        {"", ""},
        {"/", ""},
        {"/" + longName + "/", std::string(258, 'a') + "\\"},
    };
    for (const auto& c : cases)
    {
        Game().Engine().SetDirectory(c.directory);
        EXPECT_STREQ(Entry().GetChamberSubfolder().Text(), c.folder.c_str()) << c.directory;
    }
}

TEST_F(EntryFilesTest, ANewChamberTakesTheHostFolderAndEndsTheJustSavedMark)
{
    Info().title = "Old";
    Entry().m_bJustSaved = true;
    Game().Engine().SetDirectory("/data/user7/");

    Entry().NewPuzzle(true);

    EXPECT_STREQ(Info().title.Text(), "");
    EXPECT_STREQ(Info().folder.Text(), "user7\\");
    EXPECT_FALSE(Entry().m_bJustSaved);
    EXPECT_FALSE(g_VoxelTestChamber.IsPreviewDirty()) << "kept clean as asked";
}

TEST_F(EntryFilesTest, AnOpenedChamberBringsItsRecordAndBecomesTheSavePath)
{
    const std::string path = GamePath("puzzles/lab.jqc");
    SaveChamber("Lab", path);
    Entry().NewPuzzle(false);
    Info().compiledMapPath = "left over";
    Entry().m_bJustSaved = true;

    Entry().OpenPuzzle(path.c_str());

    EXPECT_STREQ(Info().title.Text(), "Lab");
    EXPECT_EQ(Info().fileID, 77u);
    EXPECT_STREQ(Info().savePath.Text(), path.c_str()) << "the path as given";
    EXPECT_STREQ(Info().folder.Text(), "user42\\");
    EXPECT_STREQ(Info().compiledMapPath.Text(), "") << "the record starts afresh";
    EXPECT_FALSE(Entry().m_bJustSaved);
}

TEST_F(EntryFilesTest, AFileThatCannotBeReadLeavesTheRecordAsItWas)
{
    const std::string path = GamePath("puzzles/lab.jqc");
    SaveChamber("Lab", path);
    Info().folder = "mine\\";
    Info().fileID = (uint64_t(1) << 40) + 3;
    m_Folder.WriteFile("quindle2/puzzles/broken.jqc", "not a chamber {");
    keeltest::ClearLog();

    for (const char* unreadable : {"/no/such/file.jqc", "puzzles\\broken.jqc"})
    {
        Entry().m_bJustSaved = true;
        Entry().OpenPuzzle(unreadable);

        EXPECT_STREQ(Info().title.Text(), "Lab") << unreadable;
        EXPECT_STREQ(Info().description.Text(), "saved");
        EXPECT_EQ(Info().fileID, (uint64_t(1) << 40) + 3);
        EXPECT_STREQ(Info().savePath.Text(), path.c_str());
        EXPECT_STREQ(Info().folder.Text(), "mine\\");
        EXPECT_FALSE(Entry().m_bJustSaved);
    }
    EXPECT_EQ(LogCountContaining("(Open Fail)"), 2u);
}

TEST_F(EntryFilesTest, ASampleChamberOpensByName)
{
    MakeSampleFolder();
    SaveChamber("Sample", SamplePath("intro.jqc"));
    Entry().NewPuzzle(false);

    Entry().OpenFromPuzzlesFolder("intro");

    EXPECT_STREQ(Info().title.Text(), "Sample");
    EXPECT_STREQ(Info().savePath.Text(), "..\\sdk_content\\puzzles\\intro.jqc");

    // A name without a file opens nothing and keeps the open chamber's path.
    Entry().OpenFromPuzzlesFolder("missing");
    EXPECT_STREQ(Info().title.Text(), "Sample");
    EXPECT_STREQ(Info().savePath.Text(), "..\\sdk_content\\puzzles\\intro.jqc");
}

TEST_F(EntryFilesTest, SavingIntoTheSampleFolderKeepsTheSavePath)
{
    MakeSampleFolder();
    for (const char* savePath : {"puzzles\\user42\\1700000000.jqc", ""})
    {
        Entry().NewPuzzle(false);
        Info().title = "Shared";
        Info().savePath = savePath;
        const std::string sample = std::string("sample") + (*savePath ? "1" : "2");

        Entry().SaveToPuzzlesFolder(sample.c_str());

        EXPECT_STREQ(Info().savePath.Text(), savePath);
        EXPECT_NE(GameFolder::ReadWholeFile(SamplePath(sample + ".jqc")).find("\"Shared\""), std::string::npos)
            << sample;
    }
}

TEST_F(EntryFilesTest, SetPuzzleInfoCopiesEveryFieldIntoItsOwnPlace)
{
    PuzzleInfo record;
    record.title = "Title";
    record.description = "Description";
    record.compiledMapPath = "maps/compiled.bsp";
    record.screenshotPath = "shot.jpg";
    record.savePath = "puzzles\\saved.jqc";
    record.folder = "folder\\";
    record.createdTime = (int64_t(1) << 33) + 1;
    record.modifiedTime = (int64_t(1) << 34) + 2;
    // Chamber files keep the published id whole.
    record.fileID = (uint64_t(1) << 32) + 5;
    record.coop = true;
    // A text ends at its first zero byte, whatever size the host gave it.
    const char withZero[] = "Desc\0ription";
    record.description = CUtlText(CUtlText(withZero, int(sizeof(withZero))), CUtlText::BYTE_COPY);

    Entry().SetPuzzleInfo(&record);

    const PuzzleInfo& info = Info();
    EXPECT_STREQ(info.title.Text(), "Title");
    EXPECT_EQ(info.description.Size(), 5);
    EXPECT_STREQ(info.description.Text(), "Desc");
    EXPECT_STREQ(info.compiledMapPath.Text(), "maps/compiled.bsp");
    EXPECT_STREQ(info.screenshotPath.Text(), "shot.jpg");
    EXPECT_STREQ(info.savePath.Text(), "puzzles\\saved.jqc");
    EXPECT_STREQ(info.folder.Text(), "folder\\");
    EXPECT_EQ(info.createdTime, (int64_t(1) << 33) + 1);
    EXPECT_EQ(info.modifiedTime, (int64_t(1) << 34) + 2);
    EXPECT_EQ(info.fileID, (uint64_t(1) << 32) + 5);
    EXPECT_TRUE(info.coop);

    // The host may hand back the record it was given.
    Entry().SetPuzzleInfo(Entry().GetPuzzleInfo());
    EXPECT_STREQ(Info().title.Text(), "Title");
    EXPECT_STREQ(Info().folder.Text(), "folder\\");
    EXPECT_EQ(Entry().GetPuzzleInfo(), &Info());
}

TEST_F(EntryFilesTest, AScreenshotIsNamedAfterTheChamberOnlyWhenAskedAndSaved)
{
    Info().folder = "user42\\";
    const std::string puzzles = std::string(g_GameDir.Text()) + "puzzles\\user42\\";
    const struct
    {
        const char* savePath;
        bool nameAfterChamber;
        bool keepHighlights;
        std::string screenshot;
        bool clean;
    } cases[] = {
        {"puzzles\\user42\\1700000000.jqc", true, false, puzzles + "1700000000.jpg", true},
        {"puzzles\\user42\\1700000000.jqc", false, true, puzzles + "untitled.jpg", false},
        {"", true, false, puzzles + "untitled.jpg", true},
    };
    for (const auto& c : cases)
    {
        Entry().m_bScreenshotPending = false;
        EXPECT_FALSE(Entry().IsCleanScreenshotPending()) << "nothing pending";
        Info().savePath = c.savePath;

        Entry().RequestScreenshot(nullptr, c.nameAfterChamber, c.keepHighlights);

        EXPECT_TRUE(Entry().m_bScreenshotPending);
        EXPECT_STREQ(Info().screenshotPath.Text(), c.screenshot.c_str());
        EXPECT_EQ(Entry().IsCleanScreenshotPending(), c.clean) << c.savePath << " " << c.keepHighlights;
    }
}

TEST_F(EntryFilesTest, AnOlderChamberTreeIsUpgradedBesideItsPath)
{
    KeyValues* tree = new KeyValues("quindle2_puzzle");
    tree->WriteInt("Version", 13);
    const std::string path = m_Folder.Root() + "/old.jqc";

    Entry().LoadFromKeyValues(tree, path.c_str());

    EXPECT_EQ(tree->ReadInt("Version", 0), 14);
    EXPECT_NE(GameFolder::ReadWholeFile(path + "_13"), "(missing)") << "the backup of the old version";
    KeyValues::Destroy(tree);
}

// What a save from the game leaves in the game folder: the chamber named
// after its creation, the compiled preview and the thumbnail beside it, and
// no autosave.
// A chamber file cut short opens with what was read of it, in one line, as
// unsaved work with no save path: a save with no file named fails with the
// editor's reason, the game's save names a new file, and the cut file stays
// as it was.
TEST_F(EntryFilesTest, AChamberFileCutShortOpensAsUnsavedWorkWithoutASavePath)
{
    SaveChamber("Lab", GamePath("puzzles/user42/lab.jqc"));
    const std::string whole = m_Folder.ReadFile("quindle2/puzzles/user42/lab.jqc");
    const size_t lastFlags = whole.find("\"Quindle2\"");
    ASSERT_NE(lastFlags, std::string::npos);
    const std::string cut = whole.substr(0, lastFlags + 40);
    m_Folder.WriteFile("quindle2/puzzles/user42/lab.jqc", cut);
    Entry().NewPuzzle(false);
    keeltest::ClearLog();

    Entry().OpenPuzzle("puzzles\\user42\\lab.jqc");

    EXPECT_EQ(LogCountContaining("Loaded puzzle puzzles\\user42\\lab.jqc"), 1u);
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT] Chamber file \"puzzles\\user42\\lab.jqc\" was cut short: "
                                 "opened without part of its voxels"),
              1u);
    EXPECT_EQ(LogCountContaining("(Open Fail)"), 0u);
    EXPECT_STREQ(Info().title.Text(), "Lab");
    EXPECT_STREQ(Info().savePath.Text(), "") << "never saved over the cut file";
    EXPECT_TRUE(Entry().IsModified());
    EXPECT_TRUE(Window().IsWindowModified());

    keeltest::ClearLog();
    EXPECT_FALSE(Window().Save());
    EXPECT_EQ(LogCountContaining("Cannot save if the save file name is empty"), 1u);
    EXPECT_EQ(LogCountContaining("Unable to save file."), 1u);
    EXPECT_EQ(m_Folder.ReadFile("quindle2/puzzles/user42/lab.jqc"), cut);
    EXPECT_TRUE(Entry().IsModified());

    Entry().SaveFromGame(false);
    const std::string saved = Info().savePath.Text();
    EXPECT_EQ(saved.rfind("puzzles\\user42\\", 0), 0u) << saved;
    EXPECT_NE(saved, "puzzles\\user42\\lab.jqc");
    EXPECT_FALSE(Entry().IsModified());
    EXPECT_EQ(m_Folder.ReadFile("quindle2/puzzles/user42/lab.jqc"), cut);
}

class SaveFromGameTest : public EntryFilesTest
{
protected:
    void SetUp() override
    {
        EntryFilesTest::SetUp();
        Entry().NewPuzzle(true);
        Info().title = "Lab";
        Info().fileID = 99;
        m_Folder.WriteFile("sdk_content/maps/preview.bsp", "compiled preview");
        m_Folder.WriteFile("quindle2/puzzles/user42/untitled.jpg", "untitled thumbnail");
        m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", "autosave");
        m_Folder.WriteFile("quindle2/maps/cellwright/user42/.keep", "");
    }

    // The stamp a new chamber's file is named after, from its save path.
    static long long SavedStamp()
    {
        const std::string path = Info().savePath.Text();
        const std::string prefix = "puzzles\\user42\\";
        EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 4), ".jqc") << path;
        return std::stoll(path.substr(prefix.size(), path.size() - prefix.size() - 4));
    }

    std::string PuzzleFile(const std::string& name) const { return m_Folder.ReadFile("quindle2/puzzles/user42/" + name); }

    // The files in a folder below the temporary root.
    int FilesIn(const std::string& folder) const
    {
        const std::filesystem::directory_iterator listing(m_Folder.Root() + "/" + folder);
        return int(std::distance(std::filesystem::begin(listing), std::filesystem::end(listing)));
    }
};

TEST_F(SaveFromGameTest, AChamberWithoutAFileIsNamedAfterTheSecondItIsCreated)
{
    g_VoxelTestChamber.SetPublishPending(true);
    const long long before = time(nullptr);

    Entry().SaveFromGame(false);

    const long long stamp = SavedStamp();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, (long long)time(nullptr));
    EXPECT_EQ(Info().createdTime, stamp);
    EXPECT_EQ(Info().fileID, 0u) << "a new file is not the published one";
    EXPECT_TRUE(Entry().m_bJustSaved);
    const std::string name = std::to_string(stamp);
    EXPECT_NE(PuzzleFile(name + ".jqc").find("\"Lab\""), std::string::npos);
    EXPECT_EQ(PuzzleFile(name + ".jpg"), "untitled thumbnail");
    EXPECT_EQ(m_Folder.ReadFile("quindle2/maps/cellwright/user42/" + name + ".bsp"), "compiled preview");
    EXPECT_EQ(PuzzleFile("autosave.jqc"), "(missing)");
    g_VoxelTestChamber.SetPublishPending(false);
}

TEST_F(SaveFromGameTest, AChamberWithAFileKeepsItsNameUnlessANewOneIsAsked)
{
    Info().savePath = "puzzles\\user42\\1600000000.jqc";
    Info().createdTime = 1600000000;

    Entry().SaveFromGame(false);

    EXPECT_STREQ(Info().savePath.Text(), "puzzles\\user42\\1600000000.jqc");
    EXPECT_EQ(Info().createdTime, 1600000000);
    EXPECT_EQ(Info().fileID, 99u);
    EXPECT_NE(PuzzleFile("1600000000.jqc"), "(missing)");
    EXPECT_EQ(PuzzleFile("1600000000.jpg"), "untitled thumbnail");
    EXPECT_EQ(m_Folder.ReadFile("quindle2/maps/cellwright/user42/1600000000.bsp"), "(missing)")
        << "no publishing waits for the preview";

    Entry().SaveFromGame(true);

    EXPECT_GT(SavedStamp(), 1600000000);
    EXPECT_EQ(Info().fileID, 0u);
    EXPECT_NE(PuzzleFile("1600000000.jqc"), "(missing)") << "the old file stays";
}

// A chamber's thumbnail lies beside it, also when the chamber is not in the
// record's folder: one saved in the start-up folder before a new or open,
// and opened again once the record names the host's chamber folder.
TEST_F(SaveFromGameTest, TheThumbnailGoesBesideItsChamberWhateverFolderTheRecordNames)
{
    m_Folder.WriteFile("quindle2/puzzles/other/.keep", "");
    const struct
    {
        const char* name;
        const char* savePath;
        std::string chamberFolder;  // below the game folder
    } cases[] = {
        {"the record's folder", "puzzles\\user42\\1600000000.jqc", "puzzles/user42/"},
        {"the start-up folder", "puzzles\\1600000000.jqc", "puzzles/"},
        {"another folder", "puzzles\\other\\1600000000.jqc", "puzzles/other/"},
        {"a full path", nullptr, "puzzles/other/"},
    };
    for (const auto& c : cases)
    {
        Entry().NewPuzzle(true);
        ASSERT_STREQ(Info().folder.Text(), "user42\\");
        Info().title = "Lab";
        Info().savePath = c.savePath ? c.savePath : GamePath(c.chamberFolder + "1600000000.jqc").c_str();
        Info().createdTime = 1600000000;
        const std::string thumbnail = "quindle2/" + c.chamberFolder + "1600000000.jpg";
        std::filesystem::remove(m_Folder.Root() + "/" + thumbnail);
        std::filesystem::remove(GamePath("puzzles/user42/1600000000.jpg"));

        Entry().SaveFromGame(false);

        ASSERT_NE(m_Folder.ReadFile("quindle2/" + c.chamberFolder + "1600000000.jqc"), "(missing)") << c.name;
        EXPECT_EQ(m_Folder.ReadFile(thumbnail), "untitled thumbnail") << c.name;
        std::string screenshot = Info().screenshotPath.Text();
        std::replace(screenshot.begin(), screenshot.end(), '\\', '/');
        std::error_code unused;
        EXPECT_TRUE(std::filesystem::equivalent(screenshot, m_Folder.Root() + "/" + thumbnail, unused))
            << c.name << ": " << screenshot;
        if (c.chamberFolder != "puzzles/user42/")
        {
            EXPECT_EQ(PuzzleFile("1600000000.jpg"), "(missing)") << c.name << ": none in the record's folder";
        }
    }
    // Where the record's folder holds the chamber, the path keeps the game
    // folder's spelling.
    Info().savePath = "puzzles\\user42\\1600000000.jqc";
    Entry().RequestScreenshot(nullptr, true, false);
    EXPECT_STREQ(Info().screenshotPath.Text(), (std::string(g_GameDir.Text()) + "puzzles\\user42\\1600000000.jpg").c_str());
}

TEST_F(SaveFromGameTest, NewChambersWithinOneSecondGetFilesOfTheirOwn)
{
    // Chambers already saved in this second and the next few.
    const long long now = time(nullptr);
    for (long long taken = now; taken < now + 4; ++taken)
        m_Folder.WriteFile("quindle2/puzzles/user42/" + std::to_string(taken) + ".jqc", "taken");

    Entry().SaveFromGame(true);
    const long long first = SavedStamp();
    Entry().SaveFromGame(true);
    const long long second = SavedStamp();

    EXPECT_GE(first, now + 4);
    EXPECT_GT(second, first);
    for (long long taken = now; taken < now + 4; ++taken)
        EXPECT_EQ(PuzzleFile(std::to_string(taken) + ".jqc"), "taken");
    EXPECT_NE(PuzzleFile(std::to_string(first) + ".jqc"), "(missing)");
}

TEST_F(SaveFromGameTest, AnUntitledChamberIsLeftToTheHost)
{
    Info().title = "";
    Entry().SaveFromGame(true);

    EXPECT_EQ(Game().Engine().Commands().back(), "cellwright_save_chamber");
    EXPECT_STREQ(Info().savePath.Text(), "");
    EXPECT_EQ(Info().fileID, 99u);
    EXPECT_FALSE(Entry().m_bJustSaved);
    EXPECT_EQ(PuzzleFile("autosave.jqc"), "autosave");
}

TEST_F(SaveFromGameTest, AFailedSaveCopiesAndRemovesNothing)
{
    g_VoxelTestChamber.SetPublishPending(true);
    Info().savePath = "/no/such/folder/1600000000.jqc";
    Info().createdTime = 1600000000;

    Entry().SaveFromGame(false);

    EXPECT_FALSE(Entry().WasJustSaved()) << "nothing was saved";
    EXPECT_EQ(PuzzleFile("1600000000.jpg"), "(missing)");
    EXPECT_EQ(m_Folder.ReadFile("quindle2/maps/cellwright/user42/1600000000.bsp"), "(missing)");
    EXPECT_EQ(PuzzleFile("autosave.jqc"), "autosave");
    g_VoxelTestChamber.SetPublishPending(false);
}

// Whatever step of the write fails, under the chamber's own name or a new
// one, the file on the disk stays as it was and the record on it: no new
// name, creation time or file id, no just-saved mark, no success logged.
TEST_F(SaveFromGameTest, AFailedWriteKeepsTheFileAndTheRecordAndClaimsNothing)
{
    Info().savePath = "puzzles\\user42\\1600000000.jqc";
    Info().createdTime = 1600000000;
    Entry().SaveFromGame(false);
    const std::string saved = PuzzleFile("1600000000.jqc");
    ASSERT_NE(saved, "(missing)");
    Entry().m_bJustSaved = false;
    m_Folder.WriteFile("quindle2/puzzles/user42/autosave.jqc", "autosave");
    Info().description = "changed since";
    const int64_t modified = Info().modifiedTime;
    const int files = FilesIn("quindle2/puzzles/user42");

    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
        for (const bool newName : {false, true})
        {
            SCOPED_TRACE(std::string(standin::FileSystem::Describe(failure)) + (newName ? ", new name" : ""));
            m_Folder.Files().InjectWriteFailure(failure, long(saved.size()));
            keeltest::ClearLog();
            Entry().SaveFromGame(newName);
            m_Folder.Files().ClearWriteFailures();

            EXPECT_EQ(PuzzleFile("1600000000.jqc"), saved);
            EXPECT_EQ(FilesIn("quindle2/puzzles/user42"), files) << "no file under a new name, none left half-made";
            EXPECT_FALSE(Entry().WasJustSaved());
            EXPECT_STREQ(Info().savePath.Text(), "puzzles\\user42\\1600000000.jqc");
            EXPECT_EQ(Info().createdTime, 1600000000);
            EXPECT_EQ(Info().fileID, 99u);
            EXPECT_EQ(Info().modifiedTime, modified);
            EXPECT_EQ(keeltest::LogCountContaining("Unable to save file."), 1u);
            EXPECT_EQ(keeltest::LogCountContaining("Saved puzzle:"), 0u);
            EXPECT_EQ(PuzzleFile("autosave.jqc"), "autosave") << "the autosave stays for a save that failed";
        }
}

bool IsLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// What another program does to a name the editor writes: a link to a file
// of its choosing put in the name's place.
void PutLinkInPlaceOf(const std::string& name, const std::string& target)
{
    std::filesystem::remove(name);
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0) << name;
}

// A save writes through a link at its file's name only while that is the
// link found there when the chamber was opened or the file last saved: one
// another program put there since may lead anywhere, outside the game folder
// too. It gives way to the saved file, and what it led to stays as it was.
TEST_F(SaveFromGameTest, ASaveWritesThroughALinkOnlyWhenItWasThereAtTheOpenOrLastSave)
{
    const struct Case
    {
        const char* what;
        bool linkedAtOpen;   // the file opened is a link into the player's library
        bool savedBefore;    // saved once before the name is swapped
        bool swapped;        // then a link to a file outside takes the name's place
    } cases[] = {
        {"a file swapped for a link after the open", false, false, true},
        {"a file swapped for a link after a save", false, true, true},
        {"a link there at the open, saved through twice", true, true, false},
        {"a link there at the open, saved through, then swapped", true, true, true},
    };
    const std::string chamber = GamePath("puzzles/user42/lab.jqc");
    const std::string library = m_Folder.Root() + "/library/lab.jqc";
    const std::string outside = m_Folder.Root() + "/outside/victim.txt";
    const char* const replacedLine = "A link put in place of the file since it was opened or saved was replaced";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(chamber);
        m_Folder.WriteFile("library/lab.jqc", "");
        m_Folder.WriteFile("outside/victim.txt", "not a chamber of the player's");
        Entry().NewPuzzle(true);
        Info().title = "Lab";
        Info().savePath = "puzzles\\user42\\lab.jqc";
        ASSERT_TRUE(Window().Save());
        if (c.linkedAtOpen)
        {
            std::filesystem::rename(chamber, library);
            PutLinkInPlaceOf(chamber, library);
        }
        Entry().OpenPuzzle("puzzles\\user42\\lab.jqc");
        ASSERT_STREQ(Info().title.Text(), "Lab");
        if (c.savedBefore)
        {
            Info().description = "first save";
            Entry().SaveFromGame(false);
            ASSERT_TRUE(Entry().WasJustSaved());
        }
        const std::string libraryBefore = m_Folder.ReadFile("library/lab.jqc");
        if (c.swapped)
            PutLinkInPlaceOf(chamber, outside);
        keeltest::ClearLog();

        Info().description = "last save";
        Entry().SaveFromGame(false);

        EXPECT_TRUE(Entry().WasJustSaved());
        EXPECT_TRUE(m_Folder.ReadFile("outside/victim.txt") == "not a chamber of the player's") << "written over";
        const bool throughTheLink = c.linkedAtOpen && !c.swapped;
        EXPECT_EQ(IsLink(chamber), throughTheLink);
        EXPECT_NE(m_Folder.ReadFile("quindle2/puzzles/user42/lab.jqc").find("\"last save\""), std::string::npos);
        if (!throughTheLink)
        {
            EXPECT_TRUE(m_Folder.ReadFile("library/lab.jqc") == libraryBefore) << "written over";
        }
        EXPECT_EQ(keeltest::LogCountContaining(replacedLine), c.swapped ? 1u : 0u);
    }
}

// The thumbnail beside the chamber and the autosave are files the save
// writes too: a link there is written through only when it was there at the
// open or at their last write.
TEST_F(SaveFromGameTest, TheThumbnailAndTheAutosaveFollowOnlyTheLinksThereAtTheOpenOrLastWrite)
{
    const std::string thumbnail = GamePath("puzzles/user42/lab.jpg");
    const std::string autosave = GamePath("puzzles/user42/autosave.jqc");
    Info().savePath = "puzzles\\user42\\lab.jqc";
    ASSERT_TRUE(Window().Save());
    m_Folder.WriteFile("library/lab.jpg", "the library's thumbnail");
    PutLinkInPlaceOf(thumbnail, m_Folder.Root() + "/library/lab.jpg");
    Entry().OpenPuzzle("puzzles\\user42\\lab.jqc");
    ASSERT_TRUE(Entry().Autosave());
    m_Folder.WriteFile("outside/victim.txt", "not the player's");
    PutLinkInPlaceOf(autosave, m_Folder.Root() + "/outside/victim.txt");

    ASSERT_TRUE(Entry().Autosave());
    EXPECT_FALSE(IsLink(autosave));
    EXPECT_NE(m_Folder.ReadFile("quindle2/puzzles/user42/autosave.jqc").find("\"Lab\""), std::string::npos);
    Entry().SaveFromGame(false);
    ASSERT_TRUE(Entry().WasJustSaved());
    EXPECT_TRUE(IsLink(thumbnail)) << "there at the open";
    EXPECT_EQ(m_Folder.ReadFile("library/lab.jpg"), "untitled thumbnail");
    // Written through after the copy, the link is the one found there.
    Entry().TakePendingScreenshot();
    EXPECT_TRUE(IsLink(thumbnail));
    EXPECT_EQ(m_Folder.ReadFile("library/lab.jpg").rfind("\xff\xd8", 0), 0u) << "a JPEG file";

    // Swapped before the save's copy, and again before its screenshot.
    PutLinkInPlaceOf(thumbnail, m_Folder.Root() + "/outside/victim.txt");
    Entry().SaveFromGame(false);
    EXPECT_FALSE(IsLink(thumbnail));
    EXPECT_EQ(m_Folder.ReadFile("quindle2/puzzles/user42/lab.jpg"), "untitled thumbnail");
    PutLinkInPlaceOf(thumbnail, m_Folder.Root() + "/outside/victim.txt");
    Entry().TakePendingScreenshot();
    EXPECT_FALSE(IsLink(thumbnail));
    EXPECT_EQ(m_Folder.ReadFile("quindle2/puzzles/user42/lab.jpg").rfind("\xff\xd8", 0), 0u) << "a JPEG file";
    EXPECT_TRUE(m_Folder.ReadFile("outside/victim.txt") == "not the player's") << "written over";
}

TEST_F(SaveFromGameTest, AnAutosavePathTooLongForTheHostIsLeftAlone)
{
    // "puzzles\\" + folder + "autosave.jqc" takes 261 characters; cut to the
    // host's 259 it would name "autosave.j".
    const std::string folder(240, 'f');
    Info().folder = (folder + "\\").c_str();
    m_Folder.WriteFile("quindle2/puzzles/" + folder + "/autosave.jqc", "autosave");
    m_Folder.WriteFile("quindle2/puzzles/" + folder + "/autosave.j", "another file");

    Entry().SaveFromGame(true);

    ASSERT_TRUE(Entry().m_bJustSaved);
    EXPECT_EQ(m_Folder.ReadFile("quindle2/puzzles/" + folder + "/autosave.j"), "another file");
    EXPECT_EQ(m_Folder.ReadFile("quindle2/puzzles/" + folder + "/autosave.jqc"), "autosave");
}

}  // namespace
