// The resolver reads "DBG_PATHMATCH" once per process, so the traces are
// tested in a program of their own that sets it before anything resolves.
#include "foundation/pathmatch.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "foundation/tests/pathmatch_tree.h"

namespace {

// Setting the variable turns the traces on. The value also contains one request in upper case
// after other text, so a match with "data/maps/new.txt" has to ignore case and accept a part of
// the value.
const char kTraceSwitch[] = "stop-at:DATA/MAPS/NEW.TXT";
const bool g_TraceSwitchSet = setenv("DBG_PATHMATCH", kTraceSwitch, 1) == 0;

class PathMatchTraceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TraceSwitchSet);
        m_Tree.AddFile("Data/Maps/a.txt", "alpha");
        m_Tree.AddFile("lower/maps/b.txt", "beta");
    }

    // The trace of one resolution, run from the tree's root.
    std::string TraceOf(const char* request, bool mayCreate)
    {
        // Requests are relative to the root, so the expected traces do not contain the temporary
        // path, which differs from run to run.
        WorkingDirectory inTree(m_Tree.Root());
        EXPECT_TRUE(inTree.Changed());
        StderrCapture stderrText;
        char scratch[CResolvedPath::kScratchSize];
        char* resolved = nullptr;
        ResolvePathCase(request, &resolved, mayCreate, scratch, sizeof(scratch));
        // An exact path leaves the pointer null, and free accepts that.
        if (resolved != scratch)
            free(resolved);
        return stderrText.Finish();
    }

    TemporaryTree m_Tree;
};

bool Contains(const std::string& text, const std::string& fragment)
{
    return text.find(fragment) != std::string::npos;
}

TEST_F(PathMatchTraceTest, EachOutcomeIsTraced)
{
    EXPECT_EQ(TraceOf("Data/Maps/a.txt", false), "") << "an existing path needs no search";

    EXPECT_EQ(TraceOf("LOWER/MAPS/B.TXT", false), "Lowered 'LOWER/MAPS/B.TXT' -> 'lower/maps/b.txt'\n");

    const std::string matched = TraceOf("data/maps/A.TXT", false);
    // The number is the depth of the search. At 0 the whole lower-case path is still open; once
    // "data" is matched to "Data", depth 1 goes on with "/maps/a.txt".
    EXPECT_TRUE(Contains(matched, "(0) Descend: data/maps/a.txt, (data/maps/a.txt), false \n")) << matched;
    EXPECT_TRUE(Contains(matched, "\t(0) comparing Data with data\n")) << matched;
    EXPECT_TRUE(Contains(matched, "(1) Descend: Data/maps/a.txt, (/maps/a.txt), false \n")) << matched;
    EXPECT_TRUE(Contains(matched, "Matched 'data/maps/A.TXT' -> 'Data/Maps/a.txt'\n")) << matched;

    const std::string unmatched = TraceOf("Nothing/Here.txt", false);
    EXPECT_TRUE(Contains(unmatched, "(0) readdir failed to find 'nothing' in '.'\n")) << unmatched;
    EXPECT_TRUE(Contains(unmatched, "Unmatched Nothing/Here.txt\n")) << unmatched;
}

TEST_F(PathMatchTraceTest, ARequestNamedByTheSwitchAnnouncesTheBreak)
{
    // mayCreate is set, which the descent line shows as "true". The second request is not part of
    // the switch's value and must not announce a break.
    const std::string trace = TraceOf("data/maps/new.txt", true);
    EXPECT_TRUE(Contains(trace, std::string("Breaking 'data/maps/new.txt' in '") + kTraceSwitch + "'\n")) << trace;
    EXPECT_TRUE(Contains(trace, "(0) Descend: data/maps/new.txt, (data/maps/new.txt), true\n")) << trace;
    EXPECT_FALSE(Contains(TraceOf("data/maps/A.TXT", false), "Breaking"));
}

TEST_F(PathMatchTraceTest, TheSwitchIsReadOnce)
{
    // Makes sure that the variable has been read before it is removed, even when this test runs
    // alone.
    TraceOf("data/maps/A.TXT", false);
    unsetenv("DBG_PATHMATCH");
    EXPECT_TRUE(Contains(TraceOf("data/maps/A.TXT", false), "Matched"));
    // Puts the environment back for tests that run later in this process.
    setenv("DBG_PATHMATCH", kTraceSwitch, 1);
}

}  // namespace
