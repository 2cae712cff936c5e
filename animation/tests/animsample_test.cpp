// Sampling built models along every path: bone record chains, frame records,
// span keys while the data is missing, local hierarchies, include models against their flattened
// twin, one bone at a whole frame, and the twist solver.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "animation/animdecode.h"
#include "animation/bonepools.h"
#include "math/spline.h"
#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"
#include "tests/support/studiomodeltest.h"

namespace {

using namespace studiotest;

constexpr int kUsed = 0x100;
constexpr int kBones = 3;

void ExpectQuatNear(const Quat& actual, const Quat& expected, float tolerance, const char* what = "")
{
    Quat aligned;
    QuatAlign(actual, expected, aligned);  // q and -q are one rotation
    EXPECT_NEAR(actual.x, aligned.x, tolerance) << what;
    EXPECT_NEAR(actual.y, aligned.y, tolerance) << what;
    EXPECT_NEAR(actual.z, aligned.z, tolerance) << what;
    EXPECT_NEAR(actual.w, aligned.w, tolerance) << what;
}

void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

Quat TurnZRadians(float radians)
{
    return Quat(0, 0, sinf(radians / 2), cosf(radians / 2));
}

Quat TurnXDegrees(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quat(sinf(half), 0, 0, cosf(half));
}

// Three bones: a root at (1, 2, 3), a child at (0, 5, 0) turned 0.25 rad
// about z, a grandchild at (0, 0, 7); every bone weighs 1 in sequence 0.
StudioModelBuilder ThreeBones(const char* name = "sampled")
{
    StudioModelBuilder builder(name);
    builder.Bone(-1, kUsed).BonePose(Vec3(1, 2, 3), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
    builder.Bone(0, kUsed).BonePose(Vec3(0, 5, 0), TurnZRadians(0.25f), RadianAngles(0, 0, 0.25f));
    builder.BoneScales(Vec3(0.5f, 0.5f, 0.5f), Vec3(0.01f, 0.01f, 0.01f));
    builder.Bone(1, kUsed).BonePose(Vec3(0, 0, 7), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
    builder.Sequence().SequenceBoneWeights({1, 1, 1});
    return builder;
}

BoneAnimDef RawRoot(int bone)
{
    BoneAnimDef root;
    root.bone = bone;
    root.flags = 0x02 | 0x01;
    AppendWords(root.raw, {32768, 32768, 16384});
    AppendHalves(root.raw, Vec3(4, 0.5f, -8));
    return root;
}

BoneAnimDef StreamedChild(int bone)
{
    BoneAnimDef child;
    child.bone = bone;
    child.flags = 0x08 | 0x04;
    child.rotation[2] = AnimStream({{3, {0, 100, 200}}});
    child.position[0] = AnimStream({{3, {0, 10, 20}}});
    return child;
}

AnimationDef ChainAnimation(std::vector<uint8_t> data, int frameCount = 3)
{
    AnimationDef animation;
    animation.frameCount = frameCount;
    animation.data = std::move(data);
    return animation;
}

// An animation whose chain holds no record: every bone keeps its default.
AnimationDef StillAnimation(int frameCount)
{
    BoneAnimDef end;
    end.bone = 255;
    return ChainAnimation(BoneChain({end}), frameCount);
}

class SampleTest : public StudioModelTest
{
protected:
    void Sample(int animation, float cycle, int mask = kUsed)
    {
        for (int i = 0; i < kBones; ++i)
        {
            m_Positions[i] = Vec3(-9, -9, -9);
            m_Rotations[i] = Quat(-9, -9, -9, -9);
        }
        SampleAnimation(m_Hdr.get(), m_Positions, m_Rotations, *m_Hdr->VirtualModelSequenceDesc(0), 0, animation,
                        cycle, mask);
    }

    Vec3 m_Positions[kBones];
    alignas(16) Quat m_Rotations[kBones];
};

// ---- Bone record chains ----------------------------------------------------------------------

// Bone 0: raw rotation and position; bone 1: a yaw stream 0, 100, 200 (x 0.01
// rad) and an x position stream 0, 10, 20 (x 0.5); bone 2: no record.
std::vector<uint8_t> TwoRecordChain(int extraFlags = 0)
{
    BoneAnimDef root = RawRoot(0), child = StreamedChild(1);
    root.flags |= extraFlags;
    child.flags |= extraFlags;
    return BoneChain({root, child});
}

TEST_F(SampleTest, ChainAnimationDecodesStreamsOnTopOfTheDefaults)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(ChainAnimation(TwoRecordChain()));
    Bind(builder.Build());

    Sample(0, 0.25f);  // frame 0.5: halfway between frames 0 and 1
    ExpectQuatNear(m_Rotations[0], Quat(0, 0, 0, 1), 1e-4f, "raw rotation");
    ExpectVecNear(m_Positions[0], Vec3(4, 0.5f, -8), 0, "raw position, no base");
    // Yaw 0 and 1 on the default 0.25, blended halfway: one turn of 0.75 rad.
    ExpectQuatNear(m_Rotations[1], TurnZRadians(0.75f), 1e-5f, "streamed yaw");
    ExpectVecNear(m_Positions[1], Vec3(2.5f, 5, 0), 1e-6f, "streamed x on the default");
    ExpectQuatNear(m_Rotations[2], Quat(0, 0, 0, 1), 0, "no record: default");
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 7), 0, "no record: default");

    Sample(0, 1.0f);  // the last frame, no interpolation
    ExpectQuatNear(m_Rotations[1], TurnZRadians(2.25f), 1e-5f, "last frame");
    ExpectVecNear(m_Positions[1], Vec3(10, 5, 0), 1e-6f, "last frame");
    EXPECT_EQ(m_Hdr->SampleCallCount(), 2);
    EXPECT_EQ(m_Hdr->AnimatedBoneCount(), 4);
    EXPECT_EQ(m_Hdr->UsedBoneCount(), 6);

    Sample(0, 7.0f);  // a cycle past the end reads the last frame, not beyond it
    ExpectVecNear(m_Positions[1], Vec3(10, 5, 0), 1e-6f, "cycle past the end");
    Sample(0, NAN);
    ExpectVecNear(m_Positions[1], Vec3(0, 5, 0), 1e-6f, "no cycle: frame 0");
}

TEST_F(SampleTest, DeltaAnimationAddsNoBaseAndLeavesIdentityWithoutRecords)
{
    StudioModelBuilder builder = ThreeBones();
    AnimationDef delta = ChainAnimation(TwoRecordChain(0x10));
    delta.flags = StudioAnimDesc::DELTA;
    builder.Animation(delta);
    Bind(builder.Build());

    Sample(0, 1.0f);
    ExpectQuatNear(m_Rotations[1], TurnZRadians(2.0f), 1e-5f, "streamed yaw alone");
    ExpectVecNear(m_Positions[1], Vec3(10, 0, 0), 1e-6f, "streamed x alone");
    ExpectQuatNear(m_Rotations[2], Quat(0, 0, 0, 1), 0, "no record: identity");
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 0), 0, "no record: zero");
}

TEST_F(SampleTest, UnwantedBonesKeepWhatTheyHeld)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(ChainAnimation(TwoRecordChain()));
    StudioModelData& model = Bind(builder.Build());
    // Bone 1 weighs nothing in the sequence.
    const uint8_t* sequence = static_cast<uint8_t*>(model.Record(StudioModelData::SEQUENCE, 0));
    const size_t weights = size_t(sequence - model.Bytes()) + size_t(m_Hdr->VirtualModelSequenceDesc(0)->m_BoneWeightOffset);
    model.PutFloat(weights + 4, 0.0f);
    Sample(0, 0.5f);
    ExpectVecNear(m_Positions[1], Vec3(-9, -9, -9), 0, "weight 0");
    ExpectVecNear(m_Positions[0], Vec3(4, 0.5f, -8), 0, "weighted");

    // The mask leaves out every bone without the used bit.
    Sample(0, 0.5f, 0x200);
    ExpectVecNear(m_Positions[0], Vec3(-9, -9, -9), 0, "outside the mask");
    EXPECT_EQ(m_Hdr->AnimatedBoneCount(), 1);
}

TEST_F(SampleTest, ChainRecordsOfBonesBeyondTheModelAreSkipped)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(ChainAnimation(BoneChain({RawRoot(0), RawRoot(9), StreamedChild(1)})));
    Bind(builder.Build());
    Sample(0, 1.0f);
    ExpectVecNear(m_Positions[0], Vec3(4, 0.5f, -8), 0, "before the stray record");
    ExpectVecNear(m_Positions[1], Vec3(10, 5, 0), 1e-6f, "after the stray record");
    EXPECT_EQ(m_Hdr->AnimatedBoneCount(), 2);
}

// ---- Frame records ---------------------------------------------------------------------------

// Bone 0: per-frame 48-bit rotation, constant half position. Bone 1: per-frame
// smallest-three rotation and float position. Bone 2: constant smallest-three
// rotation, constant float position.
AnimationDef FrameRecordAnimation(int flags)
{
    std::vector<uint8_t> constants;
    AppendHalves(constants, Vec3(1, 1, 1));         // bone 0 position
    AppendWords(constants, {16384, 16384, 16384});  // bone 2: identity
    AppendFloats(constants, {7, 8, 9});             // bone 2 position
    std::vector<std::vector<uint8_t>> frames(2);
    // Frame 0: both turning bones at identity, bone 1 at (0, 0, 0).
    AppendWords(frames[0], {32768, 32768, 16384});
    AppendWords(frames[0], {16384, 16384, 16384});
    AppendFloats(frames[0], {0, 0, 0});
    // Frame 1: bone 0 turned 60 degrees about x (x = 1/2), bone 1 90 degrees
    // (x = 16382 / 23168 = sqrt(1/2)), bone 1 at (2, 4, 6).
    AppendWords(frames[1], {49152, 32768, 16384});
    AppendWords(frames[1], {16384 + 16382, 16384, 16384});
    AppendFloats(frames[1], {2, 4, 6});
    AnimationDef animation;
    animation.frameCount = 2;
    animation.flags = StudioAnimDesc::FRAME_RECORDS | flags;
    animation.data = FrameRecordBlock({0x08 | 0x01, 0x80 | 0x10, 0x40 | 0x20}, constants, frames);
    return animation;
}

TEST_F(SampleTest, FrameRecordsDecodeEachBonesPartsAndBlendTowardTheNextFrame)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(FrameRecordAnimation(0));
    Bind(builder.Build());

    Sample(0, 0.0f);
    ExpectQuatNear(m_Rotations[0], Quat(0, 0, 0, 1), 1e-4f, "bone 0 frame 0");
    ExpectVecNear(m_Positions[0], Vec3(1, 1, 1), 0, "bone 0 constant position");
    ExpectQuatNear(m_Rotations[1], Quat(0, 0, 0, 1), 0, "bone 1 frame 0");
    ExpectVecNear(m_Positions[1], Vec3(0, 0, 0), 0, "bone 1 frame 0");
    ExpectQuatNear(m_Rotations[2], Quat(0, 0, 0, 1), 0, "bone 2 constant rotation");
    ExpectVecNear(m_Positions[2], Vec3(7, 8, 9), 0, "bone 2 constant position");

    Sample(0, 0.5f);  // halfway: the same axis, so half the angle
    ExpectQuatNear(m_Rotations[0], TurnXDegrees(30), 1e-4f, "bone 0 halfway");
    ExpectQuatNear(m_Rotations[1], TurnXDegrees(45), 1e-4f, "bone 1 halfway");
    ExpectVecNear(m_Positions[1], Vec3(1, 2, 3), 1e-6f, "bone 1 halfway");
    ExpectVecNear(m_Positions[2], Vec3(7, 8, 9), 0, "constants do not blend");
    EXPECT_EQ(m_Hdr->UsedBoneCount(), 2 * kBones);

    // With bone 1 outside the mask its parts are stepped over, not decoded.
    StudioModelData& model = *m_Model;
    model.PutInt(size_t(static_cast<uint8_t*>(model.Record(StudioModelData::BONE, 1)) - model.Bytes()) + 160, 0);
    m_Hdr = std::make_unique<CStudioHdr>(model.Header(), nullptr);
    Sample(0, 1.0f);
    ExpectVecNear(m_Positions[1], Vec3(-9, -9, -9), 0, "bone 1 left alone");
    ExpectQuatNear(m_Rotations[0], TurnXDegrees(60), 1e-4f, "bone 0 frame 1");
    ExpectVecNear(m_Positions[2], Vec3(7, 8, 9), 0, "bone 2 after the skipped bone");
}

TEST_F(SampleTest, FrameRecordKindsNotCarriedKeepDefaultsOrIdentityForDelta)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(FrameRecordAnimation(0));
    // Bone 0 carries no rotation, bone 2 nothing at all.
    AnimationDef sparse = FrameRecordAnimation(0);
    sparse.data[24] = 0x01;
    sparse.data[26] = 0x00;
    builder.Animation(sparse);
    AnimationDef delta = sparse;
    delta.flags |= StudioAnimDesc::DELTA;
    builder.Animation(delta);
    Bind(builder.Build());

    Sample(1, 0.0f);
    ExpectQuatNear(m_Rotations[0], Quat(0, 0, 0, 1), 0, "default rotation");
    ExpectVecNear(m_Positions[0], Vec3(1, 1, 1), 0, "constant position");
    ExpectQuatNear(m_Rotations[2], Quat(0, 0, 0, 1), 0, "default rotation");
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 7), 0, "default position");

    Sample(2, 0.0f);
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 0), 0, "delta: zero");
    ExpectQuatNear(m_Rotations[2], Quat(0, 0, 0, 1), 0, "delta: identity");
}

// ---- Span keys while the data is missing ---------------------------------------------------

// Five frames, keys every 2 frames (3 keys). Bone 0: positions along x and
// 32-bit rotations; bone 1: 64-bit rotations; bone 2: no span data.
AnimationDef SpanAnimation(int keyCount, int spanLength)
{
    AnimationDef animation;
    animation.frameCount = 5;
    animation.block = -1;  // the frame data is never there
    animation.spanCount = keyCount;
    animation.spanFrameCount = spanLength;
    for (int key = 0; key < std::max(keyCount, 1); ++key)
        AppendHalves(animation.spanData, Vec3(2.0f * float(key * key), 0, 1));
    for (int key = 0; key < std::max(keyCount, 1); ++key)
        AppendQuat32(animation.spanData, 1024 | (512u << 11) | (512u << 21));  // identity
    for (int key = 0; key < std::max(keyCount, 1); ++key)
    {
        const uint64_t x = uint64_t(1048576 + 262144 * key);  // x grows with the key
        AppendQuat64(animation.spanData, x | (uint64_t(1048576) << 21) | (uint64_t(1048576) << 42));
    }
    return animation;
}

StudioModelBuilder SpanBones()
{
    StudioModelBuilder builder("spans");
    builder.Bone(-1, kUsed | BONE_FLAG_SPAN_POSITION | BONE_FLAG_SPAN_ROTATION32);
    builder.BonePose(Vec3(1, 2, 3), TurnZRadians(1.0f), RadianAngles(0, 0, 1));
    builder.Bone(0, kUsed | BONE_FLAG_SPAN_ROTATION64);
    builder.BonePose(Vec3(0, 5, 0), TurnZRadians(0.25f), RadianAngles(0, 0, 0.25f));
    builder.Bone(1, kUsed).BonePose(Vec3(0, 0, 7), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.Sequence().SequenceBoneWeights({1, 1, 1});
    return builder;
}

Vec3 KeyPosition(int key)
{
    return Vec3(2.0f * float(key * key), 0, 1);
}

Quat KeyRotation64(int key)
{
    const uint64_t x = uint64_t(1048576 + 262144 * key);
    return Quat64{x | (uint64_t(1048576) << 21) | (uint64_t(1048576) << 42)}.ToQuat();
}

TEST_F(SampleTest, MissingDataFallsBackToSplinedSpanKeys)
{
    StudioModelBuilder builder = SpanBones();
    builder.Animation(SpanAnimation(3, 2));
    Bind(builder.Build());

    Sample(0, 0.75f);  // frame 3: key 1, halfway to key 2
    Vec3 position;
    HermiteSplineVec3(KeyPosition(0), KeyPosition(1), KeyPosition(2), 0.5f, position);
    ExpectVecNear(m_Positions[0], position, 1e-5f, "bone 0 position");
    ExpectQuatNear(m_Rotations[0], Quat(0, 0, 0, 1), 1e-6f, "bone 0 rotation");
    Quat rotation;
    HermiteSplineQuat(KeyRotation64(0), KeyRotation64(1), KeyRotation64(2), 0.5f, rotation);
    ExpectQuatNear(m_Rotations[1], rotation, 1e-6f, "bone 1 rotation");
    ExpectVecNear(m_Positions[1], Vec3(0, 5, 0), 0, "bone 1 keeps its default position");
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 7), 0, "bone 2: defaults");

    Sample(0, 1.0f);  // frame 4, past the last interval: key 1 to key 2 at its end
    HermiteSplineVec3(KeyPosition(0), KeyPosition(1), KeyPosition(2), 1.0f, position);
    ExpectVecNear(m_Positions[0], position, 1e-5f, "the last frame");
}

TEST_F(SampleTest, OneSpanKeyBlendsByWeightAloneAndUnusableSpansAreIgnored)
{
    StudioModelBuilder builder = SpanBones();
    builder.Animation(SpanAnimation(1, 2));
    builder.Animation(SpanAnimation(0, 2));  // no keys
    builder.Animation(SpanAnimation(3, 0));  // spans shorter than a frame
    Bind(builder.Build());

    Sample(0, 0.6f);
    ExpectVecNear(m_Positions[0], KeyPosition(0), 0, "key 0 at weight 1");
    ExpectQuatNear(m_Rotations[0], Quat(0, 0, 0, 1), 1e-6f, "key 0 at weight 1");

    for (int animation : {1, 2})
    {
        Sample(animation, 0.6f);
        ExpectVecNear(m_Positions[0], Vec3(1, 2, 3), 0, "defaults stay");
        ExpectQuatNear(m_Rotations[0], TurnZRadians(1.0f), 1e-6f, "defaults stay");
    }
}

// ---- Local hierarchies -----------------------------------------------------------------------

// Bone 2 hangs below bone 0 instead of bone 1, one unit along x from it.
LocalHierarchyDef ReparentGrandchild(float start, float peak, float tail, float end)
{
    LocalHierarchyDef link;
    link.bone = 2;
    link.newParent = 0;
    link.start = start;
    link.peak = peak;
    link.tail = tail;
    link.end = end;
    std::vector<uint16_t> position[3], rotation[3];
    position[0] = AnimStream({{1, {1}}});
    link.localAnim = LocalAnimRecord(Vec3(1, 1, 1), Vec3(1, 1, 1), position, rotation);
    return link;
}

TEST_F(SampleTest, LocalHierarchyReparentsOverItsWrappedRangeAndEasesIn)
{
    StudioModelBuilder builder = ThreeBones();
    AnimationDef animation = StillAnimation(3);
    animation.localHierarchies = {ReparentGrandchild(0.9f, 1.0f, 1.1f, 1.2f)};
    builder.Animation(animation);
    Bind(builder.Build());

    // Below bone 1 (turned 0.25 rad at (0, 5, 0) from bone 0), the point one
    // unit along bone 0's x sits at the inverse turn of (1, -5, 0).
    const Quat unturn = TurnZRadians(-0.25f);
    Vec3 reparented;
    QuatRotateVec3(Vec3(1, -5, 0), unturn, reparented);

    Sample(0, 0.05f);  // counts as 1.05, between peak and tail
    ExpectVecNear(m_Positions[2], reparented, 1e-5f, "wrapped cycle");
    ExpectQuatNear(m_Rotations[2], unturn, 1e-5f, "wrapped cycle");

    Sample(0, 0.5f);  // 1.5 is past the end
    ExpectVecNear(m_Positions[2], Vec3(0, 0, 7), 0, "outside the range");

    Sample(0, 0.95f);  // halfway up the rising edge: 3/4 - 2/8 = 0.5
    ExpectVecNear(m_Positions[2], (Vec3(0, 0, 7) + reparented) * 0.5f, 1e-5f, "easing in");
    Quat halfway;
    QuatSlerp(Quat(0, 0, 0, 1), unturn, 0.5f, halfway);
    ExpectQuatNear(m_Rotations[2], halfway, 1e-5f, "easing in");
}

TEST_F(SampleTest, LocalHierarchyIgnoresBonesBeyondTheModelAndLoopingParents)
{
    StudioModelBuilder builder = ThreeBones();
    AnimationDef animation = StillAnimation(3);
    LocalHierarchyDef beyond = ReparentGrandchild(0, 0, 1, 1);
    beyond.bone = 7;
    LocalHierarchyDef underItself = ReparentGrandchild(0, 0, 1, 1);
    underItself.bone = 1;
    underItself.newParent = 2;  // bone 2 hangs below bone 1
    animation.localHierarchies = {beyond, underItself};
    builder.Animation(animation);
    StudioModelData& model = Bind(builder.Build());
    Sample(0, 0.5f);
    ExpectVecNear(m_Positions[1], Vec3(0, 5, 0), 0, "below its own child: ignored");

    // A parent index that is not an earlier bone counts as none, so the
    // ancestor walk ends.
    model.PutInt(size_t(static_cast<uint8_t*>(model.Record(StudioModelData::BONE, 0)) - model.Bytes()) + 4, 2);
    m_Hdr = std::make_unique<CStudioHdr>(model.Header(), nullptr);
    Sample(0, 0.5f);
    ExpectVecNear(m_Positions[1], Vec3(0, 5, 0), 0, "below its own child: ignored");
}

// ---- Include models ---------------------------------------------------------------------------

TEST_F(SampleTest, IncludedAnimationSamplesAsItsFlattenedTwin)
{
    // The twin: the animation in the model itself.
    StudioModelBuilder twinBuilder = ThreeBones("twin");
    twinBuilder.Animation(ChainAnimation(TwoRecordChain()));
    twinBuilder.Animation(ChainAnimation(TwoRecordChain()));
    Bind(twinBuilder.Build());
    const int kCycles = 3;
    const float cycles[kCycles] = {0.0f, 0.25f, 0.8f};
    Vec3 twinPositions[kCycles][kBones];
    Quat twinRotations[kCycles][kBones];
    for (int i = 0; i < kCycles; ++i)
    {
        Sample(1, cycles[i]);
        for (int bone = 0; bone < kBones; ++bone)
        {
            twinPositions[i][bone] = m_Positions[bone];
            twinRotations[i][bone] = m_Rotations[bone];
        }
    }

    // The combined model holds the sequence; its include "moves" holds the
    // animation over two bones in the other order: its bone 0 is model bone 1.
    StudioModelBuilder combinedBuilder = ThreeBones("combined");
    combinedBuilder.CacheHandle(1).IncludeModels(1);
    StudioModelData& combined = Bind(combinedBuilder.Build());
    StudioModelBuilder movesBuilder("moves");
    movesBuilder.CacheHandle(2);
    movesBuilder.Bone(-1, 0).BonePose(Vec3(0, 5, 0), TurnZRadians(0.25f), RadianAngles(0, 0, 0.25f));
    movesBuilder.BoneScales(Vec3(0.5f, 0.5f, 0.5f), Vec3(0.01f, 0.01f, 0.01f));
    movesBuilder.Bone(-1, 0).BonePose(Vec3(1, 2, 3), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    movesBuilder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
    movesBuilder.Animation(StillAnimation(3));
    movesBuilder.Animation(ChainAnimation(BoneChain({StreamedChild(0), RawRoot(1)})));
    // Lives to the end of the test: the header reads it through the model cache.
    const std::unique_ptr<StudioModelData> movesModel = movesBuilder.Build();
    StudioModelData& moves = *movesModel;

    IncludeModelIndex index;
    IncludeGroup& self = AddGroup(index, 1);
    SetMap(self.m_ModelBoneToGroup, {0, 1, 2});
    SetMap(self.m_GroupBoneToModel, {0, 1, 2});
    SetMap(self.m_GroupSequenceToModel, {0});
    SetMap(self.m_GroupAnimationToModel, {1, 0});
    IncludeGroup& movesGroup = AddGroup(index, 2);
    SetMap(movesGroup.m_ModelBoneToGroup, {1, 0, -1});
    SetMap(movesGroup.m_GroupBoneToModel, {1, 0});
    SetMap(movesGroup.m_GroupAnimationToModel, {0, 1});
    AddSequence(index, 0, 0);
    AddEntry(index.m_Animations, 1, 0);
    AddEntry(index.m_Animations, 1, 1);
    m_Game.Models().AddModel(1, combined.Header(), &index);
    m_Game.Models().AddModel(2, moves.Header());
    m_Hdr = std::make_unique<CStudioHdr>(combined.Header(), nullptr);
    ASSERT_EQ(m_Hdr->IncludeIndex(), &index);

    for (int i = 0; i < kCycles; ++i)
    {
        Sample(0, cycles[i]);  // the sequence's animation 0 is model animation 1
        for (int bone = 0; bone < kBones; ++bone)
        {
            ExpectVecNear(m_Positions[bone], twinPositions[i][bone], 0, "position");
            ExpectQuatNear(m_Rotations[bone], twinRotations[i][bone], 0, "rotation");
        }
    }
    EXPECT_EQ(m_Hdr->SampleCallCount(), kCycles);
    EXPECT_EQ(m_Hdr->UsedBoneCount(), kCycles * kBones);
    m_Hdr.reset();
}

// ---- One bone at a whole frame -----------------------------------------------------------------

TEST_F(SampleTest, BoneTransformAtFrameReadsTheSequencesFirstAnimation)
{
    StudioModelBuilder builder = ThreeBones();
    builder.Animation(StillAnimation(3));
    builder.Animation(ChainAnimation(TwoRecordChain()));
    StudioModelData& model = Bind(builder.Build());
    Matrix3x4 transform, expected;
    // Without a grid the sequence names animation 0, which holds no records.
    SampleBoneTransformAtFrame(m_Hdr.get(), 0, 2, 1, transform);
    Matrix3x4FromQuatAndOrigin(TurnZRadians(0.25f), Vec3(0, 5, 0), expected);
    EXPECT_TRUE(Matrix3x4NearlyEqual(transform, expected, 1e-6f));

    // Sequence 0's grid: one cell, animation 1.
    const size_t sequence = size_t(static_cast<uint8_t*>(model.Record(StudioModelData::SEQUENCE, 0)) - model.Bytes());
    const int16_t cell = 1;
    const size_t grid = model.Append(&cell, sizeof(cell));
    model.PutInt(sequence + 60, int32_t(grid - sequence));
    model.PutInt(sequence + 68, 1);
    model.PutInt(sequence + 72, 1);
    m_Hdr = std::make_unique<CStudioHdr>(model.Header(), nullptr);

    SampleBoneTransformAtFrame(m_Hdr.get(), 0, 2, 1, transform);
    Matrix3x4FromQuatAndOrigin(TurnZRadians(2.25f), Vec3(10, 5, 0), expected);
    EXPECT_TRUE(Matrix3x4NearlyEqual(transform, expected, 1e-5f));

    SampleBoneTransformAtFrame(m_Hdr.get(), 0, 2, 2, transform);  // no record: defaults
    Matrix3x4FromQuatAndOrigin(Quat(0, 0, 0, 1), Vec3(0, 0, 7), expected);
    EXPECT_TRUE(Matrix3x4NearlyEqual(transform, expected, 0));
}

// ---- Twist rotations ----------------------------------------------------------------------------

TEST(TwistTest, TwistAboutTheControlDirectionScalesByWeight)
{
    // The control points along x and is turned 90 degrees about it, carrying
    // the twist axis y onto z: a 90-degree twist.
    Matrix3x4 control;
    Matrix3x4FromQuatAndOrigin(TurnXDegrees(90), Vec3(3, 0, 0), control);
    const Quat base[2] = {Quat(0, 0, 0, 1), TurnZRadians(0.5f)};
    const float weights[2] = {1.0f, 0.5f};
    Quat out[2];
    SolveTwistRotations(out, 2, false, Vec3(0, 1, 0), Quat(0, 0, 0, 1), control, Quat(0, 0, 0, 1), weights, base);
    ExpectQuatNear(out[0], TurnXDegrees(90), 1e-5f, "full weight");
    Quat expected;
    QuatMultiply(TurnXDegrees(45), base[1], expected);
    ExpectQuatNear(out[1], expected, 1e-5f, "half weight");

    // Inverse: the twist comes from the parent rotation, weighed by w - 1.
    SolveTwistRotations(out, 2, true, Vec3(0, 1, 0), TurnXDegrees(90), control, Quat(0, 0, 0, 1), weights, base);
    ExpectQuatNear(out[0], base[0], 1e-5f, "inverse, full weight");
    QuatMultiply(TurnXDegrees(-45), base[1], expected);
    ExpectQuatNear(out[1], expected, 1e-5f, "inverse, half weight");
}

TEST(TwistTest, UnmeasurableTwistCopiesTheBaseRotations)
{
    const Quat base[1] = {TurnZRadians(0.3f)};
    const float weights[1] = {1.0f};
    Matrix3x4 control;
    const struct
    {
        Vec3 origin;
        Quat turn;
        const char* what;
    } cases[] = {
        {Vec3(0, 0, 0), TurnXDegrees(90), "no direction"},
        {Vec3(0, 2, 0), TurnXDegrees(90), "direction along the axis"},
        {Vec3(3, 0, 0), Quat(0, 0, 0, 1), "no twist"},
    };
    for (const auto& c : cases)
    {
        Matrix3x4FromQuatAndOrigin(c.turn, c.origin, control);
        Quat out[1] = {Quat(9, 9, 9, 9)};
        SolveTwistRotations(out, 1, false, Vec3(0, 1, 0), Quat(0, 0, 0, 1), control, Quat(0, 0, 0, 1), weights,
                            base);
        ExpectQuatNear(out[0], base[0], 0, c.what);
    }
}

}  // namespace
