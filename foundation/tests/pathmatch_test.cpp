/*
 * Checks how a path with the wrong letter case is resolved to the names on disk, and that the
 * file-call wrappers act on the result. The fixture builds a small mixed-case tree, and Resolve
 * turns one call of ResolvePathCase into a result code, a path and the buffer used. The later
 * tests go through the wrappers and look at the tree afterwards. The tree needs a case-sensitive
 * file system, as it holds two directories that differ only in case.
 */
#include "foundation/pathmatch.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "foundation/tests/pathmatch_tree.h"
#include "tests/support/runtimefixture.h"

namespace {

// Everything here runs with "DBG_PATHMATCH" unset; the traces have their own
// test program.
const bool g_TraceSwitchUnset = unsetenv("DBG_PATHMATCH") == 0;

class PathMatchTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The variable is cleared during static initialisation, before any test can resolve a
        // path, since the resolver reads it once per process.
        ASSERT_TRUE(g_TraceSwitchUnset);
        m_Tree.AddFile("Data/Maps/a.txt", "alpha");
        m_Tree.AddFile("lower/maps/b.txt", "beta");
        // Two spellings of one directory; only the second holds x.txt.
        m_Tree.AddFile("Case/readme.txt", "");
        m_Tree.AddFile("CASE/x.txt", "x");
    }

    struct Resolution
    {
        int result;
        std::string resolved;  // "-" when no copy was handed out
        bool inScratch;
    };

    Resolution Resolve(const std::string& path, bool mayCreate)
    {
        char scratch[CResolvedPath::kScratchSize];
        // A deliberately bad pointer: the resolver has to overwrite it, with null when it hands
        // out no copy. If it were left alone, reading it as a string below would crash.
        char* resolved = reinterpret_cast<char*>(1);
        const int result = ResolvePathCase(path.c_str(), &resolved, mayCreate, scratch, sizeof(scratch));
        // The text is copied and the buffer identified here, because scratch ends with this
        // function and a heap copy is freed next.
        Resolution resolution{result, resolved ? resolved : "-", resolved == scratch};
        // Only a copy outside the scratch buffer belongs to the caller and came from the heap.
        if (resolved && resolved != scratch)
            free(resolved);
        return resolution;
    }

    TemporaryTree m_Tree;
};

TEST_F(PathMatchTest, ResolutionCodesOnAMixedCaseTree)
{
    struct Case
    {
        const char* request;
        bool mayCreate;
        int result;
        const char* resolved;  // relative to the tree, or "-"
    };
    // The path in lower case is tried before the directories are searched. "LOWER/MAPS/B.TXT"
    // exists as "lower/maps/b.txt" and gives LOWERED, while "data/maps/a.txt" does not exist, so
    // the search has to find "Data/Maps/a.txt" and gives MATCHED. An exact path hands out no copy.
    // mayCreate excuses only a missing last component, so "data/nowhere/New.txt" still fails.
    const Case cases[] = {
        {"Data/Maps/a.txt", false, PATHMATCH_EXACT, "-"},
        {"Data/Maps/a.txt", true, PATHMATCH_EXACT, "-"},
        {"DATA/MAPS/A.TXT", false, PATHMATCH_MATCHED, "Data/Maps/a.txt"},
        {"DATA/MAPS", false, PATHMATCH_MATCHED, "Data/Maps"},
        {"LOWER/MAPS/B.TXT", false, PATHMATCH_LOWERED, "lower/maps/b.txt"},
        // The first spelling of the directory leads nowhere: the search backs up.
        {"case/X.TXT", false, PATHMATCH_MATCHED, "CASE/x.txt"},
        // A file about to be created: the directories resolve, its own name stays as passed.
        {"data/maps/New.txt", true, PATHMATCH_MATCHED, "Data/Maps/New.txt"},
        {"data/maps/New.txt", false, PATHMATCH_UNMATCHED, "-"},
        {"data/nowhere/New.txt", true, PATHMATCH_UNMATCHED, "-"},
        {"data/maps/a.txt/deeper", false, PATHMATCH_UNMATCHED, "-"},
    };
    for (const Case& c : cases)
    {
        const Resolution resolution = Resolve(m_Tree.Path(c.request), c.mayCreate);
        EXPECT_EQ(resolution.result, c.result) << c.request;
        const std::string expected = strcmp(c.resolved, "-") == 0 ? "-" : m_Tree.Path(c.resolved);
        EXPECT_EQ(resolution.resolved, expected) << c.request;
        if (resolution.resolved != "-")
        {
            EXPECT_TRUE(resolution.inScratch) << "short paths are resolved in the caller's scratch";
        }
    }
}

TEST_F(PathMatchTest, LongPathsAreResolvedInAHeapCopy)
{
    // Each name has 246 characters, within the usual limit of 255 for one component, and two of
    // them make the path outgrow the scratch buffer. The capital L keeps the lower-case attempt
    // from succeeding, so the search itself has to deal with the long path.
    const std::string first = "Level_" + std::string(240, 'q');
    const std::string second = "Level_" + std::string(240, 'r');
    const std::string file = first + "/" + second + "/Chamber.JQC";
    m_Tree.AddFile(file, "long");
    std::string request = m_Tree.Path(file);
    for (char& c : request)
        c = char(toupper(static_cast<unsigned char>(c)));
    // The upper-case root has the same length as the real one, so it can be put back in place.
    // Only names inside the tree are left to be resolved.
    request.replace(0, m_Tree.Root().size(), m_Tree.Root());
    ASSERT_GT(request.size(), CResolvedPath::kScratchSize);

    const Resolution resolution = Resolve(request, false);
    EXPECT_EQ(resolution.result, PATHMATCH_MATCHED);
    EXPECT_EQ(resolution.resolved, m_Tree.Path(file));
    EXPECT_FALSE(resolution.inScratch);

    // The wrapper frees its copy (the leak checker of the sanitizer build
    // would report it otherwise).
    FILE* opened = OpenFileResolvingCase(request.c_str(), "r");
    ASSERT_NE(opened, nullptr);
    fclose(opened);
}

TEST_F(PathMatchTest, AOneCharacterRelativePathCountsAsMatchedInLowerCase)
{
    WorkingDirectory inTree(m_Tree.Root());
    ASSERT_TRUE(inTree.Changed());
    const Resolution resolution = Resolve("Q", false);
    // The tree has no file called "q", so for such a short name MATCHED does not prove that the
    // file exists.
    EXPECT_EQ(resolution.result, PATHMATCH_MATCHED);
    EXPECT_EQ(resolution.resolved, "q");
    // Relative paths of more components resolve from the working directory.
    EXPECT_EQ(Resolve("data/MAPS/A.txt", false).resolved, "Data/Maps/a.txt");
}

TEST_F(PathMatchTest, ResolutionUsesNeitherTheHostHeapNorTheConsoleAndPrintsNothing)
{
    StderrCapture stderrText;
    // The three requests end as matched, lowered and unmatched, so each of these ways out is
    // checked for silence.
    Resolve(m_Tree.Path("data/maps/A.TXT"), false);
    Resolve(m_Tree.Path("LOWER/MAPS/B.TXT"), false);
    Resolve(m_Tree.Path("nothing/here"), false);
    EXPECT_EQ(stderrText.Finish(), "");
    EXPECT_EQ(keeltest::LogCount(), 0u);
    // The fixture checks that no host allocation is left over.
}

TEST_F(PathMatchTest, WrappersCallTheSystemWithTheResolvedPath)
{
    FILE* file = OpenFileResolvingCase(m_Tree.Path("data/maps/A.TXT").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[16] = {};
    // One byte less than the buffer is read, so the zero fill still ends the string. The 5 bytes
    // are "alpha"; the size of 4 further down is "beta".
    EXPECT_EQ(fread(text, 1, sizeof(text) - 1, file), 5u);
    fclose(file);
    EXPECT_STREQ(text, "alpha");

    struct stat info;
    ASSERT_EQ(StatResolvingCase(m_Tree.Path("DATA/maps/a.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 5);
#if defined(__x86_64__)
    const int statVersion = 1;
#else
    const int statVersion = 3;
#endif
    // The version has to suit the struct stat layout of the platform the test is built for.
    ASSERT_EQ(XstatResolvingCase(statVersion, m_Tree.Path("LOWER/MAPS/B.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4);

    DIR* directory = OpenDirResolvingCase(m_Tree.Path("data/MAPS").c_str());
    EXPECT_NE(directory, nullptr);
    if (directory)
        closedir(directory);
}

TEST_F(PathMatchTest, WrappersThatCreateKeepTheNewNamesLetterCase)
{
    // Mode "w" may create the file, so a missing last name is accepted and only the directories
    // above it are corrected.
    FILE* file = OpenFileResolvingCase(m_Tree.Path("DATA/MAPS/New.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("new", file);
    fclose(file);
    EXPECT_EQ(m_Tree.Read("Data/Maps/New.txt"), "new");

    const int descriptor = CreateResolvingCase(m_Tree.Path("data/maps/Created.bin").c_str(), 0644);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    EXPECT_TRUE(m_Tree.Exists("Data/Maps/Created.bin"));

    EXPECT_EQ(MkdirResolvingCase(m_Tree.Path("data/NewDir").c_str(), 0755), 0);
    EXPECT_TRUE(m_Tree.Exists("Data/NewDir"));
    // Removing needs an existing directory, so here the last name is matched as well: "newdir"
    // finds the "NewDir" made just before.
    EXPECT_EQ(RmdirResolvingCase(m_Tree.Path("DATA/newdir").c_str()), 0);
    EXPECT_FALSE(m_Tree.Exists("Data/NewDir"));

    // The two paths are treated differently: the source is matched to the existing a.txt, while
    // the target keeps "Renamed.TXT" as written. The unlink below then finds that name from lower
    // case.
    EXPECT_EQ(RenameResolvingCase(m_Tree.Path("data/maps/A.TXT").c_str(), m_Tree.Path("data/MAPS/Renamed.TXT").c_str()),
              0);
    EXPECT_EQ(m_Tree.Read("Data/Maps/Renamed.TXT"), "alpha");
    EXPECT_EQ(UnlinkResolvingCase(m_Tree.Path("data/maps/renamed.txt").c_str()), 0);
    EXPECT_FALSE(m_Tree.Exists("Data/Maps/Renamed.TXT"));
}

TEST_F(PathMatchTest, WrappersLeaveErrnoAsTheSystemCallDoes)
{
    // A marker that a successful access would not set. The resolver's own failed probes set errno
    // on the way, so it has to put the old value back.
    errno = EINTR;
    EXPECT_EQ(AccessResolvingCase(m_Tree.Path("data/maps/A.TXT").c_str(), R_OK), 0);
    EXPECT_EQ(errno, EINTR) << "the probes of a successful resolution leave errno alone";

    errno = 0;
    EXPECT_EQ(AccessResolvingCase(m_Tree.Path("data/maps/missing.txt").c_str(), F_OK), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // EISDIR is what Linux reports for unlinking a directory. It shows that the call got
    // "Data/Maps", since the path as passed does not exist and would give ENOENT.
    EXPECT_EQ(UnlinkResolvingCase(m_Tree.Path("data/maps").c_str()), -1);
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
