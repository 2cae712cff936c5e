// Replacing a file: whatever step of the write fails, the old file stays as
// it was and no success is claimed; a file reached through a symbolic link is
// replaced where it lies.
#include "foundation/replacingfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/tests/gamefolder.h"
#include "foundation/wholefile.h"
#include "host/hostinterfaces.h"

namespace {

class ReplacingFileTest : public testing::Test
{
protected:
    bool Write(const std::string& path, const std::string& bytes)
    {
        return WriteWholeFile(path.c_str(), bytes.data(), int(bytes.size()));
    }

    // Whether a file ending in the temporary suffix was left in the folder.
    bool TemporaryLeftIn(const std::string& folder) const
    {
        const std::string command = "ls -A '" + m_Folder.Root() + "/" + folder + "' | grep -q '\\.tmp$'";
        return system(command.c_str()) == 0;
    }

    GameFolder m_Folder;
};

TEST_F(ReplacingFileTest, EveryFailingStepKeepsTheOldFileWholeAndReportsFailure)
{
    const std::string old = GameFolder::PatternBytes(3000);
    const std::string replacement = GameFolder::PatternBytes(5000).substr(7);
    const std::string path = m_Folder.Root() + "/data/chamber.jqc";
    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
    {
        SCOPED_TRACE(standin::FileSystem::Describe(failure));
        m_Folder.WriteFile("data/chamber.jqc", old);
        m_Folder.Files().InjectWriteFailure(failure, long(replacement.size()));
        EXPECT_FALSE(Write(path, replacement));
        m_Folder.Files().ClearWriteFailures();
        EXPECT_TRUE(m_Folder.ReadFile("data/chamber.jqc") == old) << "the old file, byte for byte";
        EXPECT_FALSE(TemporaryLeftIn("data"));
        EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0);
    }
    EXPECT_TRUE(Write(path, replacement));
    EXPECT_TRUE(m_Folder.ReadFile("data/chamber.jqc") == replacement);
}

TEST_F(ReplacingFileTest, AFileReachedThroughALinkIsReplacedWhereItLiesAndTheLinkKept)
{
    m_Folder.WriteFile("real/chamber.jqc", "old chamber");
    m_Folder.WriteFile("links/.keep", "");
    const std::string link = m_Folder.Root() + "/links/chamber.jqc";
    ASSERT_EQ(symlink("../real/chamber.jqc", link.c_str()), 0);
    // A link to that link, and a linked folder with the file in it.
    ASSERT_EQ(symlink("chamber.jqc", (m_Folder.Root() + "/links/again.jqc").c_str()), 0);
    const std::string folderLink = m_Folder.Root() + "/linkedfolder";
    ASSERT_EQ(symlink("real", folderLink.c_str()), 0);

    // By its full path and by a name the search path resolves.
    for (const std::string& path : {link, std::string("links/chamber.jqc"), std::string("links/again.jqc"),
                                    folderLink + "/chamber.jqc", std::string("linkedfolder/chamber.jqc")})
    {
        SCOPED_TRACE(path);
        const std::string bytes = "new chamber by " + path;
        ASSERT_TRUE(Write(path, bytes));
        for (const std::string& kept : {link, m_Folder.Root() + "/links/again.jqc", folderLink})
        {
            struct stat info;
            ASSERT_EQ(lstat(kept.c_str(), &info), 0);
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << kept << " is still a link";
        }
        EXPECT_EQ(m_Folder.ReadFile("real/chamber.jqc"), bytes);
        EXPECT_FALSE(TemporaryLeftIn("real"));
        EXPECT_FALSE(TemporaryLeftIn("links"));
    }

    // A failure leaves the target as it was, through either link too.
    for (const std::string& path : {link, folderLink + "/chamber.jqc"})
    {
        SCOPED_TRACE(path);
        const std::string before = m_Folder.ReadFile("real/chamber.jqc");
        m_Folder.Files().InjectWriteFailure(standin::FileSystem::WriteFailure::Close, 10);
        EXPECT_FALSE(Write(path, "cut short"));
        m_Folder.Files().ClearWriteFailures();
        EXPECT_EQ(m_Folder.ReadFile("real/chamber.jqc"), before);
        EXPECT_FALSE(TemporaryLeftIn("real"));
    }
}

// Not followed, a link at the name gives way to the new file, whether it
// leads to a file or nowhere; what it led to stays as it was.
TEST_F(ReplacingFileTest, ALinkNotFollowedGivesWayAndWhatItLedToIsKept)
{
    m_Folder.WriteFile("outside/victim.txt", "not the chamber");
    m_Folder.WriteFile("data/.keep", "");
    const std::string name = m_Folder.Root() + "/data/chamber.jqc";
    for (const std::string& target : {m_Folder.Root() + "/outside/victim.txt", m_Folder.Root() + "/outside/gone"})
    {
        SCOPED_TRACE(target);
        unlink(name.c_str());
        ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
        CReplacingFileWriter file(g_pHostFiles, "data/chamber.jqc", nullptr, LinkAtName::Replace);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_EQ(g_pHostFiles->Write("new chamber", 11, file.Handle()), 11);
        ASSERT_TRUE(file.Commit(true));

        struct stat info;
        ASSERT_EQ(lstat(name.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(m_Folder.ReadFile("data/chamber.jqc"), "new chamber");
        EXPECT_EQ(m_Folder.ReadFile("outside/victim.txt"), "not the chamber");
        EXPECT_EQ(m_Folder.ReadFile("outside/gone"), "(missing)");
        EXPECT_FALSE(TemporaryLeftIn("data"));
    }
}

}  // namespace
