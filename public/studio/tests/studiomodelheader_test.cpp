// The model-wide queries straight on the model header, without a cache.
#include "studio/tests/studioscene.h"

namespace studiotest {
namespace {

class StudioModelHeaderTest : public StudioSceneTest
{
};

// Every raw query answers what CStudioHdr answers, for indices inside and
// outside the tables.
TEST_F(StudioModelHeaderTest, RawQueriesAnswerAsTheHeaderObject)
{
    for (StudioModelData* model : {Scene().combined.get(), Scene().extra.get()})
    {
        StudioModelHeader* raw = model->Header();
        CStudioHdr hdr(raw, &Cache());
        SCOPED_TRACE(raw->m_Name);
        EXPECT_EQ(raw->SequenceCount(), hdr.VirtualModelSequenceCount());
        EXPECT_EQ(raw->PoseParameterCount(), hdr.PoseParameterCount());
        EXPECT_EQ(raw->AttachmentCount(), hdr.AttachmentCount());
        EXPECT_EQ(raw->LockRecordCount(), hdr.LockRecordCount());
        EXPECT_EQ(raw->LowestStampA(), hdr.LowestStampA());
        for (int i = -2; i < 8; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(raw->SequenceRecord(i), hdr.VirtualModelSequenceDesc(i));
            EXPECT_EQ(raw->AnimationRecord(i), hdr.AnimationRecord(i));
            EXPECT_EQ(raw->PoseParameterRecord(i), hdr.PoseParameterRecord(i));
            EXPECT_EQ(raw->AttachmentRecord(i), hdr.AttachmentRecord(i));
            EXPECT_EQ(raw->AttachmentBoneIndex(i), hdr.AttachmentBoneIndex(i));
            EXPECT_EQ(raw->LockRecord(i), hdr.LockRecord(i));
            EXPECT_EQ(raw->SequenceEntryNode(i), hdr.SequenceEntryNode(i));
            EXPECT_EQ(raw->SequenceExitNode(i), hdr.SequenceExitNode(i));
            EXPECT_STREQ(raw->NodeNameText(i), hdr.NodeNameText(i));
            EXPECT_EQ(raw->NodeTransitionValue(i, 1), hdr.NodeTransitionValue(i, 1));
            for (int local = -1; local < 3; ++local)
            {
                EXPECT_EQ(raw->SequenceAnimationToModel(i, local), hdr.SequenceAnimationToModel(i, local));
                EXPECT_EQ(raw->SequenceToModel(i, local), hdr.SequenceToModel(i, local));
                EXPECT_EQ(raw->SequencePoseParameterToModel(i, local), hdr.SequencePoseParameterToModel(i, local));
                EXPECT_EQ(raw->SequenceBoneToModel(i, local), hdr.SequenceBoneToModel(i, local));
                EXPECT_EQ(raw->AnimationBoneToModel(i, local), hdr.AnimationBoneToModel(i, local));
            }
        }
    }
}

TEST_F(StudioModelHeaderTest, EveryRawQueryAsksTheHostAgain)
{
    StudioModelHeader* raw = Scene().combined->Header();
    EXPECT_TRUE(raw->HasIncludeModelIndex());
    raw->SequenceRecord(4);
    raw->SequenceRecord(4);
    EXPECT_EQ(Cache().CallCount("IncludeIndex 1"), 3u);
    EXPECT_EQ(Cache().CallCount("StudioHeader 2"), 2u);

    Cache().ClearCalls();
    EXPECT_TRUE(Scene().extra->Header()->HasIncludeModelIndex());
    EXPECT_TRUE(Cache().Calls().empty());
}

TEST_F(StudioModelHeaderTest, WithoutTheHostsIndexTheHeadersOwnRecordsAnswer)
{
    Cache().AddModel(1, Scene().combined->Header(), nullptr);
    StudioModelHeader* raw = Scene().combined->Header();
    EXPECT_FALSE(raw->HasIncludeModelIndex());
    EXPECT_EQ(raw->SequenceCount(), 2);
    EXPECT_EQ(raw->SequenceRecord(1), Scene().combined->Record(Kind::SEQUENCE, 1));
    EXPECT_EQ(raw->AttachmentBoneIndex(0), 2);
}

TEST_F(StudioModelHeaderTest, AttachmentBoneChangesGoThroughTheGroupsMap)
{
    Scene().combined->Header()->ChangeAttachmentBone(1, 2);
    EXPECT_EQ(static_cast<StudioAttachment*>(Scene().base->Record(Kind::ATTACHMENT, 0))->m_Bone, 1);
    Scene().extra->Header()->ChangeAttachmentBone(0, 3);
}

TEST_F(StudioModelHeaderTest, FlaggedSequencesAreCountedAndListedModelWide)
{
    StudioModelHeader* raw = Scene().combined->Header();
    EXPECT_EQ(raw->CountFlaggedSequences(), 3);

    uint16_t sequences[4] = {};
    EXPECT_EQ(raw->ListFlaggedSequences(sequences, 4), 3);
    EXPECT_EQ(std::vector<uint16_t>(sequences, sequences + 3), (std::vector<uint16_t>{1, 3, 5}));

    uint16_t firstTwo[2] = {};
    EXPECT_EQ(raw->ListFlaggedSequences(firstTwo, 2), 2);
    EXPECT_EQ(firstTwo[1], 3);
    EXPECT_EQ(raw->ListFlaggedSequences(firstTwo, 0), 0);

    EXPECT_EQ(Scene().extra->Header()->CountFlaggedSequences(), 1);
}

TEST_F(StudioModelHeaderTest, StampAReachesIncludesOfIncludes)
{
    Scene().base->Header()->AssignStampA(9);
    EXPECT_EQ(Scene().base->Header()->m_StampA, 9);
    EXPECT_EQ(Scene().deep->Header()->m_StampA, 9);
    EXPECT_EQ(Scene().combined->Header()->m_StampA, 50);
    EXPECT_EQ(Scene().base->Header()->LowestStampA(), 9);
}

TEST_F(StudioModelHeaderTest, DisplayNamePrefersTheFullName)
{
    EXPECT_STREQ(Scene().combined->Header()->DisplayName(), "models/props/combined.mdl");
    EXPECT_STREQ(Scene().base->Header()->DisplayName(), "base");

    // An extension block without a full name.
    Scene().combined->PutInt(size_t(Scene().combined->Header()->m_ExtensionOffset) + 20, 0);
    EXPECT_STREQ(Scene().combined->Header()->DisplayName(), "combined");
}

}  // namespace
}  // namespace studiotest
