// The headless file system: search paths per path id over real folders.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/hostinterfaces.h"
#include "standin/game/headlessgame.h"

namespace {

// Each test gets its own temporary root with two folders. MOD searches only mod, GAME searches mod
// and then game. The file shared.txt lies in both with different text, so what is read tells which
// folder answered.
class HeadlessFileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array; afterwards it
        // holds the name of the new folder.
        char pattern[] = "/tmp/cw_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        mkdir((m_Root + "/game").c_str(), 0755);
        mkdir((m_Root + "/mod").c_str(), 0755);
        // mkdir makes one level at a time, so mod has to exist before this.
        mkdir((m_Root + "/mod/scripts").c_str(), 0755);
        WriteFile(m_Root + "/game/shared.txt", "game");
        WriteFile(m_Root + "/mod/shared.txt", "mod");
        WriteFile(m_Root + "/mod/scripts/sounds.txt", "sounds");
        m_Game.Files().AddSearchPath(m_Root + "/mod", "MOD");
        // The order of these two GAME lines is what the tests rely on: mod is searched before
        // game.
        m_Game.Files().AddSearchPath(m_Root + "/mod", "GAME");
        m_Game.Files().AddSearchPath(m_Root + "/game", "GAME");
        m_Game.Bind();
    }

    void TearDown() override
    {
        // The global host pointers are released before the folders behind them are deleted.
        m_Game.Unbind();
        std::string command = "rm -rf '" + m_Root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    // Writes with plain stdio, past the file system under test, so the starting files do not
    // depend on the code being checked.
    static void WriteFile(const std::string& path, const std::string& text)
    {
        FILE* file = fopen(path.c_str(), "wb");
        // A failed assertion leaves only this helper; the test is marked failed but goes on.
        ASSERT_NE(file, nullptr);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    // Gives a marker text when the file cannot be opened, which keeps a missing file apart from an
    // empty one.
    std::string ReadAll(const char* name, const char* pathId)
    {
        FileHandle_t file = g_pHostFiles->Open(name, "rb", pathId);
        if (!file)
            return "(missing)";
        std::string text(g_pHostFiles->Size(file), '\0');
        g_pHostFiles->Read(&text[0], int(text.size()), file);
        // Must be closed here, since several tests expect the count of open files to be back at 0.
        g_pHostFiles->Close(file);
        return text;
    }

    std::string m_Root;
    // The test framework builds a new fixture for each test, so search paths and forced failures
    // do not carry over.
    standin::HeadlessGame m_Game;
};

TEST_F(HeadlessFileSystemTest, SearchPathsAreTriedInOrderPerId)
{
    EXPECT_EQ(ReadAll("shared.txt", "GAME"), "mod") << "first GAME path wins";
    EXPECT_EQ(ReadAll("shared.txt", "MOD"), "mod");
    EXPECT_EQ(ReadAll("shared.txt", "LOCAL"), "(missing)") << "no LOCAL path";
    EXPECT_EQ(ReadAll("scripts\\sounds.txt", "GAME"), "sounds") << "back-slashes separate";
    EXPECT_EQ(ReadAll("scripts/sounds.txt", nullptr), "sounds") << "no id searches every path";
    EXPECT_TRUE(g_pHostFiles->FileExists("scripts/sounds.txt", "MOD"));
    EXPECT_FALSE(g_pHostFiles->FileExists("nothing.txt", "MOD"));
    // A missing file has time 0, so one that is found must give more than 0.
    EXPECT_GT(g_pHostFiles->GetFileTime("shared.txt", "MOD"), 0);
    EXPECT_EQ(g_pHostFiles->GetFileTime("nothing.txt", "MOD"), 0);
}

TEST_F(HeadlessFileSystemTest, WritesGoToTheFirstPathOfTheId)
{
    // Opening for writing does not create folders: the same call succeeds once mkdir has made this
    // one.
    FileHandle_t file = g_pHostFiles->Open("puzzles\\new.jqc", "wb", "MOD");
    EXPECT_EQ(file, nullptr) << "the folder does not exist yet";
    mkdir((m_Root + "/mod/puzzles").c_str(), 0755);
    file = g_pHostFiles->Open("puzzles\\new.jqc", "wb", "MOD");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(g_pHostFiles->Write("chamber", 7, file), 7);
    g_pHostFiles->Close(file);
    EXPECT_EQ(m_Game.Files().OpenFileCount(), 0);
    // Read through GAME with a forward slash: the file went to mod, which is also the first GAME
    // folder.
    EXPECT_EQ(ReadAll("puzzles/new.jqc", "GAME"), "chamber");
}

TEST_F(HeadlessFileSystemTest, SeekTellAndAShortWriteOnAFullDisk)
{
    FileHandle_t file = g_pHostFiles->Open("out.bin", "wb", "MOD");
    ASSERT_NE(file, nullptr);
    // Four bytes are left in all, not per write: "abcdef" stores "abcd" and the following "gh"
    // stores nothing.
    m_Game.Files().FailWritesAfter(4);
    EXPECT_EQ(g_pHostFiles->Write("abcdef", 6, file), 4) << "a full disk writes short";
    EXPECT_EQ(g_pHostFiles->Write("gh", 2, file), 0);
    // Lifts the limit again, so that the one-byte write below can succeed.
    m_Game.Files().FailWritesAfter(-1);
    EXPECT_EQ(g_pHostFiles->Tell(file), 4);
    // Offset 1 is the "b", so writing "Z" there turns "abcd" into "aZcd" and leaves the rest
    // alone.
    EXPECT_TRUE(g_pHostFiles->Seek(file, 1));
    EXPECT_EQ(g_pHostFiles->Write("Z", 1, file), 1);
    g_pHostFiles->Close(file);
    EXPECT_EQ(ReadAll("out.bin", "MOD"), "aZcd");
}

TEST_F(HeadlessFileSystemTest, RenameReplacesAndRemoveDeletes)
{
    FileHandle_t file = g_pHostFiles->Open("new.txt", "wb", "MOD");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(g_pHostFiles->Write("fresh", 5, file), 5);
    EXPECT_TRUE(g_pHostFiles->Flush(file));
    // Each forced failure is switched off right after the call it is meant for, or it would spoil
    // the later steps.
    m_Game.Files().FailFlushes(true);
    EXPECT_FALSE(g_pHostFiles->Flush(file));
    m_Game.Files().FailFlushes(false);
    m_Game.Files().FailCloses(true);
    EXPECT_FALSE(g_pHostFiles->Close(file)) << "closed, but reported as not stored";
    m_Game.Files().FailCloses(false);
    // The failed close still has to give up the handle.
    EXPECT_EQ(m_Game.Files().OpenFileCount(), 0);

    m_Game.Files().FailRenames(true);
    EXPECT_FALSE(g_pHostFiles->RenameFile("new.txt", "shared.txt", "MOD"));
    m_Game.Files().FailRenames(false);
    // A failed rename must leave the target alone; the rename that succeeds next shows that the
    // source survived as well.
    EXPECT_EQ(ReadAll("shared.txt", "MOD"), "mod");
    EXPECT_TRUE(g_pHostFiles->RenameFile("new.txt", "shared.txt", "MOD"));
    EXPECT_EQ(ReadAll("shared.txt", "MOD"), "fresh");
    EXPECT_FALSE(g_pHostFiles->FileExists("new.txt", "MOD"));
    EXPECT_FALSE(g_pHostFiles->RenameFile("new.txt", "other.txt", "MOD")) << "nothing to rename";

    // The first removal deletes mod's copy. The second fails because MOD has no other folder, and
    // game's copy is not touched.
    EXPECT_TRUE(g_pHostFiles->RemoveFile("shared.txt", "MOD"));
    EXPECT_FALSE(g_pHostFiles->RemoveFile("shared.txt", "MOD"));
    EXPECT_EQ(ReadAll("shared.txt", "GAME"), "game") << "the later path's file shows again";
}

// A folder the player may not write: reading it works, no write, rename,
// removal or new folder below it does, even for root; beside it all do.
TEST_F(HeadlessFileSystemTest, AFolderRefusedForWritingIsOnlyRead)
{
    mkdir((m_Root + "/mod/locked").c_str(), 0755);
    WriteFile(m_Root + "/mod/locked/kept.txt", "kept");
    // The folder's own mode would allow writing, so the refusals below come from this call.
    m_Game.Files().RefuseWritesBelow(m_Root + "/mod/locked/");

    EXPECT_EQ(ReadAll("locked/kept.txt", "MOD"), "kept");
    // A full path with mixed slashes, to show that the refusal does not hang on a relative name or
    // one kind of separator.
    const std::string whole = m_Root + "/mod/locked\\new.txt";
    for (const char* name : {"locked/kept.txt", "locked/new.txt", whole.c_str()})
        EXPECT_EQ(g_pHostFiles->Open(name, "wb", "MOD"), nullptr) << name;
    EXPECT_EQ(g_pHostFiles->Open("locked/kept.txt", "ab", "MOD"), nullptr);
    EXPECT_EQ(g_pHostFiles->Open("scripts/../locked/kept.txt", "r+b", "MOD"), nullptr) << "however the path is put";
    EXPECT_FALSE(g_pHostFiles->RenameFile("locked/kept.txt", "moved.txt", "MOD"));
    // One end inside the folder is enough to refuse a rename, whether it is the source or, as
    // here, the target.
    EXPECT_FALSE(g_pHostFiles->RenameFile("shared.txt", "locked/shared.txt", "MOD"));
    EXPECT_FALSE(g_pHostFiles->RemoveFile("locked/kept.txt", "MOD"));
    g_pHostFiles->CreateDirHierarchy("locked/inner", "MOD");
    // FileExists answers for folders too, as the end of this test shows, so false means that none
    // was made.
    EXPECT_FALSE(g_pHostFiles->FileExists("locked/inner", "MOD"));
    // Opening with "wb" empties a file, so the unchanged text shows that the refused opens never
    // reached it.
    EXPECT_EQ(ReadAll("locked/kept.txt", "MOD"), "kept");
    EXPECT_EQ(m_Game.Files().OpenFileCount(), 0);

    // A name that only starts like the folder is not in it.
    FileHandle_t beside = g_pHostFiles->Open("lockedout.txt", "wb", "MOD");
    ASSERT_NE(beside, nullptr);
    g_pHostFiles->Close(beside);
    // Makes both levels in one call, neither of which existed.
    g_pHostFiles->CreateDirHierarchy("open/inner", "MOD");
    EXPECT_TRUE(g_pHostFiles->FileExists("open/inner", "MOD"));
}

// Every name the listing of a wild card gives, run to its end.
std::vector<std::string> FindAll(const char* wildCard)
{
    std::vector<std::string> names;
    FileFindHandle_t handle = FILESYSTEM_INVALID_FIND_HANDLE;
    // FindFirst fills in the handle that FindNext goes on with. Running until null also ends the
    // listing, so nothing is left to close.
    for (const char* name = g_pHostFiles->FindFirst(wildCard, &handle); name; name = g_pHostFiles->FindNext(handle))
        names.push_back(name);
    return names;
}

TEST_F(HeadlessFileSystemTest, FindListsMatchingFilesOfEverySearchPathOnceAndEndsItsListing)
{
    mkdir((m_Root + "/game/puzzles").c_str(), 0755);
    mkdir((m_Root + "/mod/puzzles").c_str(), 0755);
    mkdir((m_Root + "/game/puzzles/sub.jqc").c_str(), 0755);  // a folder, not listed
    WriteFile(m_Root + "/game/puzzles/b.jqc", "");
    WriteFile(m_Root + "/game/puzzles/a.jqc", "");
    // The same name as in game, which the listing must give only once.
    WriteFile(m_Root + "/mod/puzzles/a.jqc", "");
    WriteFile(m_Root + "/game/puzzles/notes.txt", "");

    struct Case
    {
        const char* wildCard;
        std::vector<std::string> names;
    };
    // No match and no such folder look alike: an empty list, with no listing left open.
    for (const Case& c : {Case{"puzzles/*.jqc", {"a.jqc", "b.jqc"}}, Case{"puzzles\\*.txt", {"notes.txt"}},
                          Case{"puzzles/*.png", {}}, Case{"missing/*.jqc", {}}})
    {
        EXPECT_EQ(FindAll(c.wildCard), c.names) << c.wildCard;
        EXPECT_EQ(m_Game.Files().OpenFindCount(), 0) << c.wildCard;
    }

    // A listing stays open until it is run to its end.
    FileFindHandle_t handle = FILESYSTEM_INVALID_FIND_HANDLE;
    ASSERT_STREQ(g_pHostFiles->FindFirst("puzzles/*.jqc", &handle), "a.jqc");
    EXPECT_EQ(m_Game.Files().OpenFindCount(), 1);
    EXPECT_STREQ(g_pHostFiles->FindNext(handle), "b.jqc");
    EXPECT_EQ(g_pHostFiles->FindNext(handle), nullptr);
    EXPECT_EQ(m_Game.Files().OpenFindCount(), 0);
    EXPECT_EQ(g_pHostFiles->FindNext(handle), nullptr) << "an ended listing gives nothing more";
}

TEST(HeadlessGameTest, BindAndUnbindTheHostPointers)
{
    {
        // Building a game binds nothing yet. The null check below also needs the tests before it
        // to have unbound theirs.
        standin::HeadlessGame game;
        EXPECT_EQ(g_pHostFiles, nullptr);
        game.Bind();
        EXPECT_EQ(g_pHostFiles, &game.Files());
        EXPECT_EQ(g_pHostEngine, &game.Engine());
        EXPECT_EQ(g_pHostMaterials, &game.Materials());
        EXPECT_EQ(g_pHostInput, &game.InputState());
        EXPECT_EQ(g_pHostConsoleVars, &game.Vars());
        g_pHostEngine->ClientCmd_Unrestricted("cellwright_show 1");
        EXPECT_EQ(game.Engine().Commands(), std::vector<std::string>{"cellwright_show 1"});
    }
    // Checked outside the inner block, after the game is gone; nothing in the block calls Unbind.
    EXPECT_EQ(g_pHostFiles, nullptr) << "the destructor unbinds";
}

// A name's status comes from the disk without opening anything: what the
// name itself is, what it leads to, and one identity for every name of a
// file, however it is spelled.
TEST_F(HeadlessFileSystemTest, AStatusTellsWhatANameIsWithoutOpeningIt)
{
    ASSERT_EQ(symlink((m_Root + "/mod/shared.txt").c_str(), (m_Root + "/mod/link.txt").c_str()), 0);
    // symlink does not need its target to exist, which gives a link that leads nowhere.
    ASSERT_EQ(symlink((m_Root + "/mod/gone.txt").c_str(), (m_Root + "/mod/broken.txt").c_str()), 0);
    // Opening a pipe to read normally waits for a writer, so a status call that opened it could
    // hang here.
    ASSERT_EQ(mkfifo((m_Root + "/mod/pipe.jqc").c_str(), 0644), 0);
    // kind is for the name itself and target for what it leads to; in this table they differ only
    // for the link.
    const struct
    {
        const char* name;
        HostFileStatus::Kind kind;
        HostFileStatus::Kind target;
    } cases[] = {
        {"shared.txt", HostFileStatus::Regular, HostFileStatus::Regular},
        {"scripts", HostFileStatus::Directory, HostFileStatus::Directory},
        {"scripts/", HostFileStatus::Directory, HostFileStatus::Directory},
        {"link.txt", HostFileStatus::Link, HostFileStatus::Regular},
        {"pipe.jqc", HostFileStatus::Other, HostFileStatus::Other},
        {"missing.txt", HostFileStatus::Missing, HostFileStatus::Missing},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HostFileStatus status = GetHostFileStatus(g_pHostFiles, c.name, "MOD");
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.target, c.target);
    }
    const HostFileStatus broken = GetHostFileStatus(g_pHostFiles, (m_Root + "/mod/broken.txt").c_str(), nullptr);
    EXPECT_EQ(broken.kind, HostFileStatus::Link);
    EXPECT_EQ(broken.target, HostFileStatus::Missing);

    const HostFileStatus file = GetHostFileStatus(g_pHostFiles, "shared.txt", "MOD");
    // The link is among the spellings, so device and node must be those of the file it leads to,
    // not of the link itself.
    const std::string spellings[] = {"scripts\\..\\shared.txt", "./link.txt", m_Root + "/mod//shared.txt"};
    for (const std::string& spelling : spellings)
    {
        const HostFileStatus same = GetHostFileStatus(g_pHostFiles, spelling.c_str(), "MOD");
        // A node number is unique only within its device, so both have to match.
        EXPECT_TRUE(same.device == file.device && same.node == file.node) << spelling;
    }
    const HostFileStatus other = GetHostFileStatus(g_pHostFiles, "shared.txt", "GAME");
    EXPECT_EQ(other.target, HostFileStatus::Regular);
    // The id GAME would find mod's copy first; only the full path reaches the one in game.
    const HostFileStatus gameCopy = GetHostFileStatus(g_pHostFiles, (m_Root + "/game/shared.txt").c_str(), nullptr);
    EXPECT_NE(gameCopy.node, file.node) << "another file of the same name";
}

}  // namespace
