// The memory a chamber open keeps for the next open: a reset frees it, the
// chamber's destructor frees it at unload, and a reset from a global that
// goes after the chamber's at unload finds nothing left to free.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "foundation/tests/gamefolder.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

// This file links before the editor's libraries, so this object is made
// before their globals and destroyed after them: as a host object whose
// destructor resets the chamber at unload would be. A block freed twice
// ends the program with a failure after every test has passed.
struct ResetAfterUnload
{
    ~ResetAfterUnload()
    {
        const int64_t badFrees = keeltest::GetAllocStats().badFrees;
        ReleaseKeptChamberFileText();
        ReleaseKeptChamberFileText();
        if (keeltest::GetAllocStats().badFrees != badFrees)
        {
            fprintf(stderr, "the kept chamber file text was freed again at unload\n");
            _exit(1);
        }
    }
} g_ResetAfterUnload;

class KeptFileText : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        m_Folder.Files().AddSearchPath(m_Folder.Root(), "MOD");
        EditorWorldTest::SetUp();
    }

    bool Write() { return Chamber().WriteFile(CUtlText(Path().c_str())); }
    bool Read() { return Chamber().ReadFile(CUtlText(Path().c_str())); }
    std::string Path() const { return m_Folder.Root() + "/kept.jqc"; }

    // Host blocks a release frees: the text's memory while an open's text
    // is kept, none once it is freed.
    static int64_t BlocksReleased()
    {
        const keeltest::AllocStats before = keeltest::GetAllocStats();
        ReleaseKeptChamberFileText();
        const keeltest::AllocStats after = keeltest::GetAllocStats();
        EXPECT_EQ(after.badFrees, before.badFrees);
        return before.liveBlocks - after.liveBlocks;
    }

    GameFolder m_Folder;
};

TEST_F(KeptFileText, AnOpenKeepsItAndAResetOrARepeatedReleaseFreesItOnce)
{
    ASSERT_TRUE(Write());
    ASSERT_TRUE(Read());
    EXPECT_EQ(BlocksReleased(), 1) << "the text's memory";
    EXPECT_EQ(BlocksReleased(), 0) << "released already";

    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    Chamber().NewChamber();
    EXPECT_EQ(BlocksReleased(), 0) << "the reset released it";

    // Kept at the end, for the chamber's destructor to free at unload.
    ASSERT_TRUE(Read());
}

}  // namespace
