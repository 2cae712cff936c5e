// The bad-group warning is counted for the whole process, so it has a
// program of its own.
#include "studio/tests/studioscene.h"

namespace studiotest {
namespace {

class GroupWarningTest : public StudioSceneTest
{
};

TEST_F(GroupWarningTest, ABadGroupIndexWarnsFiveTimesAtMostAndAnswersTheModel)
{
    CStudioHdr hdr(Scene().combined->Header(), &Cache());
    EXPECT_EQ(hdr.GroupStudioHdr(3), Scene().combined->Header());
    EXPECT_EQ(LogCountContaining(
                  "Invalid index passed to CStudioHdr(models/props/combined.mdl)::GroupStudioHdr(): 3 [3]\n"),
              1u);
    EXPECT_EQ(hdr.GroupStudioHdr(-1), Scene().combined->Header());

    // An index that names a group which no longer has an index behind it.
    hdr.BindIncludeModelIndex(nullptr);
    EXPECT_EQ(hdr.GroupStudioHdr(1), Scene().combined->Header());
    EXPECT_EQ(LogCountContaining("GroupStudioHdr(): 1 [0]"), 1u);

    CStudioHdr empty;
    EXPECT_EQ(empty.GroupStudioHdr(0), nullptr);
    EXPECT_EQ(LogCountContaining("Invalid index passed to CStudioHdr(<<null>>)::GroupStudioHdr(): 0 [0]\n"), 1u);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hdr.GroupStudioHdr(7), Scene().combined->Header());
    EXPECT_EQ(LogCountContaining("Invalid index passed to CStudioHdr("), 5u);
}

}  // namespace
}  // namespace studiotest
