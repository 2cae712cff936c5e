// CStudioHdr over a model without include models, over one with them, and
// its cache of include-group headers.
#include <string>

#include "studio/tests/studioscene.h"

namespace studiotest {
namespace {

// A model without include models.
std::unique_ptr<StudioModelData> BuildLocalModel()
{
    // The last two numbers of the second sequence are its entry node 2 and exit node 1.
    // Transitions are given as from, to and value, with nodes numbered from 1.
    return StudioModelBuilder("local")
        .CacheHandle(9)
        .Stamps(12, 34)
        .Bone(-1, 0x1)
        .Bone(0, 0x2)
        .Sequence({0, -1, 0, 0, 0})
        .Sequence({0, -1, 0, 2, 1})
        .Animations(2)
        .Attachment(1)
        .PoseParameter(0.0f, 90.0f)
        .Locks(1)
        .Node("start")
        .Node("middle")
        .Node("end")
        .Transition(1, 3, 7)
        .Transition(3, 1, 9)
        .Build();
}

class CStudioHdrLocalTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
        m_Model = BuildLocalModel();
        // No model cache is passed: everything these tests ask for has to come from the model's
        // own header.
        m_Hdr->Init(m_Model->Header(), nullptr);
    }
    void TearDown() override
    {
        // The object goes before the host is unbound, so its destruction still happens with the
        // game in place.
        m_Hdr.reset();
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    void* Record(Kind kind, int index) { return m_Model->Record(kind, index); }

    standin::HeadlessGame m_Game;
    std::unique_ptr<StudioModelData> m_Model;
    std::unique_ptr<CStudioHdr> m_Hdr = std::make_unique<CStudioHdr>();
};

TEST_F(CStudioHdrLocalTest, BoneTablesAreCopiedFromTheBoneRecords)
{
    EXPECT_EQ(m_Hdr->BoneCount(), 2);
    EXPECT_EQ(m_Hdr->BoneFlags(0), 0x1);
    EXPECT_EQ(m_Hdr->BoneFlags(1), 0x2);
    EXPECT_EQ(m_Hdr->BoneParent(0), -1);
    EXPECT_EQ(m_Hdr->BoneParent(1), 0);
    // Index 2 is one past the last bone and answers like a root bone, with parent -1.
    EXPECT_EQ(m_Hdr->BoneParent(2), -1);

    // A smaller model after a larger one: only its own bones answer.
    std::unique_ptr<StudioModelData> single = StudioModelBuilder("single").Bone(-1, 0x8).Build();
    m_Hdr->Init(single->Header(), nullptr);
    EXPECT_EQ(m_Hdr->BoneFlags(0), 0x8);
    // The earlier model had flags 0x2 for bone 1; reading 0 shows that nothing of its table
    // answers any more.
    EXPECT_EQ(m_Hdr->BoneFlags(1), 0);
}

TEST_F(CStudioHdrLocalTest, RecordsAreTheHeadersOwn)
{
    // A model that includes nothing counts as having its index even though the pointer is null, so
    // callers must not take a true answer as leave to use IncludeIndex().
    EXPECT_TRUE(m_Hdr->HasIncludeModelIndex());
    EXPECT_EQ(m_Hdr->IncludeIndex(), nullptr);
    EXPECT_EQ(m_Hdr->VirtualModelSequenceCount(), 2);
    EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(1), Record(Kind::SEQUENCE, 1));
    EXPECT_EQ(m_Hdr->AnimationRecord(1), Record(Kind::ANIMATION, 1));
    EXPECT_EQ(m_Hdr->SequenceGroupHeader(1), m_Model->Header());
    EXPECT_EQ(m_Hdr->AnimationGroupHeader(1), m_Model->Header());
    EXPECT_EQ(m_Hdr->PoseParameterCount(), 1);
    EXPECT_EQ(m_Hdr->PoseParameterRecord(0), Record(Kind::POSE_PARAMETER, 0));
    EXPECT_EQ(m_Hdr->PoseParameterRecord(0)->m_End, 90.0f);
    EXPECT_EQ(m_Hdr->AttachmentCount(), 1);
    EXPECT_EQ(m_Hdr->AttachmentRecord(0), Record(Kind::ATTACHMENT, 0));
    EXPECT_EQ(m_Hdr->AttachmentBoneIndex(0), 1);
    EXPECT_EQ(m_Hdr->LockRecordCount(), 1);
    EXPECT_EQ(m_Hdr->LockRecord(0), Record(Kind::LOCK, 0));
    EXPECT_EQ(m_Hdr->SequenceEntryNode(1), 2);
    EXPECT_EQ(m_Hdr->SequenceExitNode(1), 1);
    EXPECT_EQ(m_Hdr->SequenceEntryNode(0), 0);
}

TEST_F(CStudioHdrLocalTest, SequenceAndAnimationIndicesOutsideTheTableReadRecordZero)
{
    // The model has two sequences and two animations, so 2 is the first index outside. Callers get
    // a usable record instead of null and cannot detect the bad index from the result.
    for (int index : {-5, 2, 1000})
    {
        EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(index), Record(Kind::SEQUENCE, 0)) << index;
        EXPECT_EQ(m_Hdr->AnimationRecord(index), Record(Kind::ANIMATION, 0)) << index;
    }
}

TEST_F(CStudioHdrLocalTest, OtherRecordsOutsideTheirTablesAreNone)
{
    // Each of these tables holds one record, so 1 is the first index outside. AttachmentBoneIndex
    // has no null to give and answers bone 0, which is also a valid bone.
    for (int index : {-1, 1, 500})
    {
        EXPECT_EQ(m_Hdr->PoseParameterRecord(index), nullptr) << index;
        EXPECT_EQ(m_Hdr->AttachmentRecord(index), nullptr) << index;
        EXPECT_EQ(m_Hdr->LockRecord(index), nullptr) << index;
        EXPECT_EQ(m_Hdr->AttachmentBoneIndex(index), 0) << index;
    }
}

TEST_F(CStudioHdrLocalTest, IndicesAreAlreadyModelWide)
{
    // Without include models there is nothing to translate, and the index is passed through
    // without a range check: 5 comes back although the model has two animations.
    EXPECT_EQ(m_Hdr->SequenceAnimationToModel(1, 5), 5);
    EXPECT_EQ(m_Hdr->SequenceToModel(1, 5), 5);
    EXPECT_EQ(m_Hdr->SequencePoseParameterToModel(1, -1), -1);
    EXPECT_EQ(m_Hdr->SequenceBoneToModel(1, 3), 3);
    EXPECT_EQ(m_Hdr->AnimationBoneToModel(1, 3), 3);
}

TEST_F(CStudioHdrLocalTest, AttachmentBoneIsWrittenIntoTheRecord)
{
    m_Hdr->ChangeAttachmentBone(0, 0);
    // The bone number is read straight from the model's bytes, 8 bytes into the attachment record,
    // to show that the change lands in the model and not in a copy. The attachment was built on
    // bone 1.
    EXPECT_EQ(m_Model->IntAt(size_t(static_cast<uint8_t*>(Record(Kind::ATTACHMENT, 0)) - m_Model->Bytes()) + 8), 0);
    EXPECT_EQ(m_Hdr->AttachmentBoneIndex(0), 0);
}

TEST_F(CStudioHdrLocalTest, NodesByTableIndexAndTransitionsByNodeNumber)
{
    EXPECT_STREQ(m_Hdr->NodeNameText(0), "start");
    EXPECT_STREQ(m_Hdr->NodeNameText(2), "end");
    EXPECT_STREQ(m_Hdr->NodeNameText(3), "Invalid node");
    // Names are looked up from 0 here, so the three nodes are 0 to 2. A model with include models
    // takes node numbers from 1 instead, as NodesMapToModelNodeNumbers shows.
    EXPECT_STREQ(m_Hdr->NodeNameText(-1), "Invalid node");

    const struct
    {
        // The first two pairs are the ones set in BuildLocalModel, 2 to 2 was not set, and the
        // rest use a node number outside 1 to 3. The last two kinds both answer 0.
        int from, to, expected;
    } transitions[] = {{1, 3, 7}, {3, 1, 9}, {2, 2, 0}, {0, 1, 0}, {1, 4, 0}, {-3, 2, 0}};
    for (const auto& transition : transitions)
        EXPECT_EQ(m_Hdr->NodeTransitionValue(transition.from, transition.to), transition.expected)
            << transition.from << " -> " << transition.to;
}

TEST_F(CStudioHdrLocalTest, StampsAreTheHeadersOwn)
{
    EXPECT_EQ(m_Hdr->LowestStampA(), 12);
    EXPECT_EQ(m_Hdr->LowestStampB(), 34);
    m_Hdr->AssignStampA(3);
    m_Hdr->AssignStampB(4);
    // The stamps are written through to the header, so anyone else who holds this header sees them
    // too.
    EXPECT_EQ(m_Model->Header()->m_StampA, 3);
    EXPECT_EQ(m_Model->Header()->m_StampB, 4);
}

TEST_F(CStudioHdrLocalTest, AnEmptyObjectAnswersNothing)
{
    // The object held a model until now, so this also checks that Init with null drops the earlier
    // one.
    m_Hdr->Init(nullptr, nullptr);
    EXPECT_FALSE(m_Hdr->IsValid());
    EXPECT_FALSE(m_Hdr->HasIncludeModelIndex());
    EXPECT_EQ(m_Hdr->BoneCount(), 0);
    EXPECT_EQ(m_Hdr->BoneFlags(0), 0);
    EXPECT_EQ(m_Hdr->VirtualModelSequenceCount(), 0);
    // The fallback to record 0 needs a model; without a header even index 0 is null.
    EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(0), nullptr);
    EXPECT_EQ(m_Hdr->AnimationRecord(0), nullptr);
    EXPECT_EQ(m_Hdr->PoseParameterCount(), 0);
    EXPECT_EQ(m_Hdr->AttachmentCount(), 0);
    EXPECT_EQ(m_Hdr->LockRecordCount(), 0);
    EXPECT_EQ(m_Hdr->SequenceEntryNode(0), 0);
    EXPECT_STREQ(m_Hdr->NodeNameText(0), "Invalid node");
    EXPECT_EQ(m_Hdr->LowestStampA(), 0);
    // There is no header to write to, so the call has to do nothing and return.
    m_Hdr->AssignStampA(1);
}

// On the 32-bit host a table beyond the address range is refused instead of
// wrapping around to some other memory.
TEST_F(CStudioHdrLocalTest, RecordsBeyondTheAddressRangeAreNone)
{
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "every 32-bit offset is an address here";
    // The count is raised along with the offset so that index 500 passes the count check. The
    // address, which starts 100 bytes short of the largest offset and then grows by 500 records,
    // is then what decides.
    m_Model->Header()->m_LocalSequenceOffset = INT32_MAX - 100;
    m_Model->Header()->m_LocalSequenceCount = 1000;
    EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(500), nullptr);
}

// ---- Include models ---------------------------------------------------------------

class CStudioHdrIncludeTest : public StudioSceneTest
{
protected:
    void SetUp() override
    {
        StudioSceneTest::SetUp();
        // Group 0 is "combined" itself, with handle 1; group 1 is "base" with handle 2 and group 2
        // is "extra" with handle 3. The tests below mix group numbers and handles, so
        // GroupStudioHdr(1) shows up in the log as "StudioHeader 2".
        m_Hdr->Init(Scene().combined->Header(), &Cache());
    }
    void TearDown() override
    {
        m_Hdr.reset();
        StudioSceneTest::TearDown();
    }

    void* Combined(Kind kind, int index) { return Scene().combined->Record(kind, index); }
    void* Base(Kind kind, int index) { return Scene().base->Record(kind, index); }
    void* Extra(Kind kind, int index) { return Scene().extra->Record(kind, index); }

    std::unique_ptr<CStudioHdr> m_Hdr = std::make_unique<CStudioHdr>();
};

TEST_F(CStudioHdrIncludeTest, InitBindsTheHostsIncludeIndex)
{
    EXPECT_EQ(m_Hdr->IncludeIndex(), &Scene().combinedIndex);
    EXPECT_TRUE(m_Hdr->HasIncludeModelIndex());
    EXPECT_EQ(Cache().CallCount("IncludeIndex 1"), 1u);
    EXPECT_EQ(m_Hdr->BoneFlags(2), 0x400);
}

TEST_F(CStudioHdrIncludeTest, SequencesAndAnimationsComeFromTheirGroups)
{
    EXPECT_EQ(m_Hdr->VirtualModelSequenceCount(), 6);
    // The model-wide list runs through the groups in order: 0 and 1 are from "combined", 2 to 4
    // from "base" and 5 from "extra". Index 3, for example, is record 1 of "base".
    void* const expected[] = {Combined(Kind::SEQUENCE, 0), Combined(Kind::SEQUENCE, 1), Base(Kind::SEQUENCE, 0),
                              Base(Kind::SEQUENCE, 1),     Base(Kind::SEQUENCE, 2),     Extra(Kind::SEQUENCE, 0)};
    void* const animations[] = {Combined(Kind::ANIMATION, 0), Combined(Kind::ANIMATION, 1), Base(Kind::ANIMATION, 0),
                                Base(Kind::ANIMATION, 1),     Base(Kind::ANIMATION, 2),     Extra(Kind::ANIMATION, 0)};
    StudioModelHeader* const groups[] = {Scene().combined->Header(), Scene().combined->Header(), Scene().base->Header(),
                                         Scene().base->Header(),     Scene().base->Header(),     Scene().extra->Header()};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(i), expected[i]) << i;
        EXPECT_EQ(m_Hdr->SequenceGroupHeader(i), groups[i]) << i;
        EXPECT_EQ(m_Hdr->AnimationRecord(i), animations[i]) << i;
        EXPECT_EQ(m_Hdr->AnimationGroupHeader(i), groups[i]) << i;
    }
    // An index outside the whole list falls back to record 0 of the model itself, not of an
    // included one.
    for (int index : {-5, 6})
    {
        EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(index), Combined(Kind::SEQUENCE, 0)) << index;
        EXPECT_EQ(m_Hdr->AnimationRecord(index), Combined(Kind::ANIMATION, 0)) << index;
    }
}

TEST_F(CStudioHdrIncludeTest, ALocalIndexOutsideItsGroupsTableReadsRecordZero)
{
    // Entry 4 still names group 1, and only its index within that group is bad. The fallback
    // therefore stays in the group and gives record 0 of "base", not of "combined".
    Scene().combinedIndex.m_Sequences[4].m_Index = 40;
    Scene().combinedIndex.m_Animations[4].m_Index = -2;
    EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(4), Base(Kind::SEQUENCE, 0));
    EXPECT_EQ(m_Hdr->AnimationRecord(4), Base(Kind::ANIMATION, 0));
}

TEST_F(CStudioHdrIncludeTest, GroupIndicesMapThroughTheirGroupsTables)
{
    // The first argument picks the group through a model-wide sequence or animation, and the
    // second is an index within that group. Sequence 2 is from "base", whose animation 1 is model
    // animation 3. Unlike in a model without includes, an index the table does not cover gives -1.
    const struct
    {
        const char* what;
        int answer, expected;
    } cases[] = {
        {"animation of base sequence", m_Hdr->SequenceAnimationToModel(2, 1), 3},
        {"sequence of base sequence", m_Hdr->SequenceToModel(3, 2), 4},
        {"pose parameter with none", m_Hdr->SequencePoseParameterToModel(2, 0), -1},
        {"pose parameter", m_Hdr->SequencePoseParameterToModel(2, 1), 1},
        {"pose parameter -1 stays", m_Hdr->SequencePoseParameterToModel(2, -1), -1},
        {"bone of base sequence", m_Hdr->SequenceBoneToModel(2, 0), 1},
        {"bone not in the model", m_Hdr->SequenceBoneToModel(2, 1), -1},
        {"bone of base animation", m_Hdr->AnimationBoneToModel(3, 0), 1},
        {"own sequence's bone", m_Hdr->SequenceBoneToModel(0, 2), 2},
        {"index past the table", m_Hdr->SequenceAnimationToModel(2, 3), -1},
        {"bone past the table", m_Hdr->AnimationBoneToModel(3, 9), -1},
        {"group without maps", m_Hdr->SequenceToModel(5, 0), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.what;
}

TEST_F(CStudioHdrIncludeTest, NodesMapToModelNodeNumbers)
{
    // Base sequence 0 enters at its node 1 and leaves at its node 2.
    EXPECT_EQ(m_Hdr->SequenceEntryNode(2), 3);
    // The two nodes of "base" appear in swapped order in the model: its node 1 is model node 3 and
    // its node 2 is model node 2, which the names below confirm.
    EXPECT_EQ(m_Hdr->SequenceExitNode(2), 2);
    // Entry node 0 means that the sequence has none, and it stays 0 instead of being looked up in
    // the map.
    EXPECT_EQ(m_Hdr->SequenceEntryNode(3), 0);
    EXPECT_EQ(m_Hdr->SequenceEntryNode(1), 1);
    // A node the group's table does not hold is none.
    EXPECT_EQ(m_Hdr->SequenceExitNode(4), 0);

    EXPECT_STREQ(m_Hdr->NodeNameText(1), "combined_a");
    EXPECT_STREQ(m_Hdr->NodeNameText(2), "base_b");
    EXPECT_STREQ(m_Hdr->NodeNameText(3), "base_a");
    EXPECT_STREQ(m_Hdr->NodeNameText(4), "Invalid node");
    // With include models, names go by node number from 1, so 0 is invalid here although it names
    // the first node in a model without them.
    EXPECT_STREQ(m_Hdr->NodeNameText(0), "Invalid node");
    EXPECT_EQ(m_Hdr->NodeTransitionValue(1, 3), 3);
}

TEST_F(CStudioHdrIncludeTest, ListItemsComeFromTheirGroups)
{
    EXPECT_EQ(m_Hdr->PoseParameterCount(), 2);
    EXPECT_EQ(m_Hdr->PoseParameterRecord(0), Combined(Kind::POSE_PARAMETER, 0));
    // Item 1 is record 1 of "base", not record 0: positions in the model-wide list and in the
    // group differ, and record 0 has no place in the list.
    EXPECT_EQ(m_Hdr->PoseParameterRecord(1), Base(Kind::POSE_PARAMETER, 1));
    EXPECT_EQ(m_Hdr->PoseParameterRecord(2), nullptr);

    EXPECT_EQ(m_Hdr->AttachmentCount(), 3);
    EXPECT_EQ(m_Hdr->AttachmentRecord(0), Combined(Kind::ATTACHMENT, 0));
    EXPECT_EQ(m_Hdr->AttachmentRecord(2), Base(Kind::ATTACHMENT, 1));
    EXPECT_EQ(m_Hdr->AttachmentRecord(3), nullptr);

    EXPECT_EQ(m_Hdr->LockRecordCount(), 1);
    // The one lock in the list is again record 1 of its group, so reading record 0 by mistake
    // would be noticed.
    EXPECT_EQ(m_Hdr->LockRecord(0), Base(Kind::LOCK, 1));
    EXPECT_EQ(m_Hdr->LockRecord(1), nullptr);
}

TEST_F(CStudioHdrIncludeTest, AttachmentBonesMapBetweenGroupAndModel)
{
    // The attachment from "combined" keeps its own bone number, while the one from "base" has its
    // bone translated to model bone 1.
    EXPECT_EQ(m_Hdr->AttachmentBoneIndex(0), 2);
    EXPECT_EQ(m_Hdr->AttachmentBoneIndex(1), 1);
    // The group's bone is not part of the model.
    EXPECT_EQ(m_Hdr->AttachmentBoneIndex(2), 0);

    // Model bone 2 is base bone 1.
    m_Hdr->ChangeAttachmentBone(1, 2);
    EXPECT_EQ(static_cast<StudioAttachment*>(Base(Kind::ATTACHMENT, 0))->m_Bone, 1);
    // A bone the map does not cover leaves the record alone.
    m_Hdr->ChangeAttachmentBone(1, 7);
    EXPECT_EQ(static_cast<StudioAttachment*>(Base(Kind::ATTACHMENT, 0))->m_Bone, 1);
}

TEST_F(CStudioHdrIncludeTest, StampsCoverTheIncludedModels)
{
    // Groups 1 and 2 only: the models that "base" includes are not asked.
    EXPECT_EQ(m_Hdr->LowestStampA(), 30);
    // The "deep" model has the lower stamp 5, so an answer of 20 proves that the search stops at
    // the directly included models.
    EXPECT_EQ(m_Hdr->LowestStampB(), 20);

    // Assigning stamp B stops at the same depth and leaves "deep" at 5, whereas stamp A below is
    // carried on into the models that the included ones include.
    m_Hdr->AssignStampB(8);
    EXPECT_EQ(Scene().combined->Header()->m_StampB, 8);
    EXPECT_EQ(Scene().base->Header()->m_StampB, 8);
    EXPECT_EQ(Scene().extra->Header()->m_StampB, 8);
    EXPECT_EQ(Scene().deep->Header()->m_StampB, 5);

    m_Hdr->AssignStampA(7);
    for (StudioModelData* model : {Scene().combined.get(), Scene().base.get(), Scene().extra.get(), Scene().deep.get()})
        EXPECT_EQ(model->Header()->m_StampA, 7) << model->Header()->m_Name;
}

TEST_F(CStudioHdrIncludeTest, StampAssignmentEndsOnAnIncludeCycle)
{
    // "base" now includes "combined" again.
    AddGroup(Scene().baseIndex, 1);
    m_Hdr->AssignStampA(4);
    EXPECT_EQ(Scene().combined->Header()->m_StampA, 4);
    EXPECT_EQ(Scene().deep->Header()->m_StampA, 4);
}

// ---- Group-header cache --------------------------------------------------------------

TEST_F(CStudioHdrIncludeTest, GroupHeadersAreFetchedOnceUntilTheHostsCounterMoves)
{
    // Setup may already have asked the host for headers, so the log is emptied to count just the
    // calls made here.
    Cache().ClearCalls();
    EXPECT_EQ(m_Hdr->GroupStudioHdr(1), Scene().base->Header());
    EXPECT_EQ(m_Hdr->GroupStudioHdr(1), Scene().base->Header());
    // Sequence 4 belongs to "base", so this lookup goes through the same cached header and must
    // not add a host call.
    m_Hdr->VirtualModelSequenceDesc(4);
    EXPECT_EQ(Cache().CallCount("StudioHeader 2"), 1u);

    // A changed counter makes the cached headers stale. The first question afterwards fetches
    // again and the second uses the new entry, which brings the total to 2.
    Cache().BumpUnloadCounter();
    EXPECT_EQ(m_Hdr->GroupStudioHdr(1), Scene().base->Header());
    EXPECT_EQ(m_Hdr->GroupStudioHdr(1), Scene().base->Header());
    EXPECT_EQ(Cache().CallCount("StudioHeader 2"), 2u);
}

TEST_F(CStudioHdrIncludeTest, WithoutAModelCacheTheGroupCacheIsNeverFlushed)
{
    // The group headers still come from the bound host, but without a cache object there is no
    // counter to compare. The second question is therefore answered from the first fetch even
    // after the counter has moved.
    CStudioHdr hdr(Scene().combined->Header(), nullptr);
    Cache().ClearCalls();
    hdr.GroupStudioHdr(2);
    Cache().BumpUnloadCounter();
    hdr.GroupStudioHdr(2);
    EXPECT_EQ(Cache().CallCount("StudioHeader 3"), 1u);
}

TEST_F(CStudioHdrIncludeTest, AGroupWhoseModelIsGoneAnswersNone)
{
    // The removal comes before this test's first question about group 2, so no header of it has
    // been cached by one of the calls below.
    Cache().RemoveModel(3);
    EXPECT_EQ(m_Hdr->GroupStudioHdr(2), nullptr);
    EXPECT_EQ(m_Hdr->SequenceGroupHeader(5), nullptr);
    // The index is valid but its group cannot be reached, so the answer is null and not the record
    // 0 that an index outside the list gets. Callers have to check for it.
    EXPECT_EQ(m_Hdr->VirtualModelSequenceDesc(5), nullptr);
    EXPECT_EQ(m_Hdr->AnimationRecord(5), nullptr);
    EXPECT_EQ(m_Hdr->SequenceEntryNode(5), 0);
    // The value 20 came from "extra"; with that model gone the lowest of the others is 60. A
    // missing group is left out and does not count as 0.
    EXPECT_EQ(m_Hdr->LowestStampB(), 60);
    m_Hdr->AssignStampA(2);
    // The missing group does not end the assignment: "base" still receives its stamp.
    EXPECT_EQ(Scene().base->Header()->m_StampA, 2);
}

TEST_F(CStudioHdrIncludeTest, AModelWhoseIndexTheHostLacksAnswersFromItsOwnHeader)
{
    // The same handle is registered again, now without an include index, as if the host had not
    // built it yet.
    Cache().AddModel(1, Scene().combined->Header(), nullptr);
    CStudioHdr hdr(Scene().combined->Header(), &Cache());
    EXPECT_EQ(hdr.IncludeIndex(), nullptr);
    EXPECT_FALSE(hdr.HasIncludeModelIndex());
    // Until the index is there, the model's own two sequences are all that can be asked for, so
    // indices 2 to 5 of the full list are outside the table.
    EXPECT_EQ(hdr.VirtualModelSequenceCount(), 2);
    EXPECT_EQ(hdr.VirtualModelSequenceDesc(1), Combined(Kind::SEQUENCE, 1));

    // Once the host has it, the next question binds it.
    Cache().AddModel(1, Scene().combined->Header(), &Scene().combinedIndex);
    // No new Init is needed: the object asks the host again while it lacks the index, and the
    // count grows from 2 to 6. Callers should not hold on to a count taken before that.
    EXPECT_TRUE(hdr.HasIncludeModelIndex());
    EXPECT_EQ(hdr.VirtualModelSequenceCount(), 6);
    EXPECT_EQ(hdr.GroupStudioHdr(2), Scene().extra->Header());
}

}  // namespace
}  // namespace studiotest
