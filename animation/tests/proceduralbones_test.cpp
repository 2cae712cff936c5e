// Procedural bones computed on a small built model from given bone matrices.
#include "animation/proceduralbones.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "animation/animdecode.h"
#include "animation/posemath.h"
#include "math/angles.h"
#include "math/quaternion.h"
#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::AimDef;
using studiotest::DirectionFollowDef;
using studiotest::StudioModelBuilder;
using studiotest::TriggerDef;
using studiotest::TwistDef;

// The flag bone 2 carries. AnswersByFlagAndType gives type 1 to the control bone, which lacks the
// flag, and expects false.
constexpr int kProcedural = 0x4;
// Also the first bone number past the table, which several cases below use as the nearest
// out-of-range value.
constexpr int kBoneCount = 6;
// These numbers must follow the order of the Bone() calls in SetUp and of the entries in
// m_Matrices, since both are indexed by them.
constexpr int kRoot = 0, kControl = 1, kProcBone = 2, kTarget = 3, kTwistA = 4, kTwistB = 5;

// The angle is in degrees. Some callers pass an axis that is not of unit length, such as (1, 1,
// 0).
Quat Turn(const Vec3& axis, float degrees)
{
    Quat q;
    QuatFromAxisAngle(axis, degrees, q);
    return q;
}

// The tolerance is absolute and the same for the rotation part and the origin column. A failure
// names the row and column that differ.
void ExpectMatrixNear(const Matrix3x4& actual, const Matrix3x4& expected, float tolerance = 1e-5f)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual[row][column], expected[row][column], tolerance) << "[" << row << "][" << column << "]";
}

// Bone 0 the root; 1 the control bone under it; 2 the procedural bone under
// the root; 3, 4 and 5 under the control bone. Attachment 0 hangs on bone 3.
class ProceduralBoneTest : public StudioModelTest
{
protected:
    // Leaves the model unbound in m_Model, so that a test can still write its procedure record
    // before calling Rebind.
    void SetUp() override
    {
        StudioModelTest::SetUp();
        // The 90 degree default rotation belongs to the procedural bone.
        // AimOnTargetAppliesOnlyTheUpCorrection gets its expected result from it.
        m_Model = StudioModelBuilder("procedural")
                      .Bone(-1, 0)
                      .Bone(kRoot, 0)
                      .Bone(kRoot, kProcedural)
                      .BonePose(Vec3(0, 0, 0), Turn(Vec3(1, 0, 0), 90.0f), RadianAngles(0, 0, 0))
                      .Bone(kControl, 0)
                      .Bone(kControl, 0)
                      .Bone(kControl, 0)
                      .Attachment(kTarget)
                      .Build();
        // One world matrix per bone, in bone order. The root is turned and lifted, so a result
        // left in the root's space would not pass for a world one. Bone 2 starts at (7, 7, 7), a
        // place no test expects it to end at, so a procedure that wrote nothing is noticed.
        m_Matrices = {MatrixFromQuatAndOrigin(Turn(Vec3(0, 0, 1), 90.0f), Vec3(0, 0, 10)),
                      MatrixFromQuatAndOrigin(Turn(Vec3(0, 1, 0), 30.0f), Vec3(1, 0, 10)),
                      MatrixFromQuatAndOrigin(Turn(Vec3(1, 1, 0), 17.0f), Vec3(7, 7, 7)),
                      MatrixFromQuatAndOrigin(Quat(0, 0, 0, 1), Vec3(5, 0, 0)),
                      MatrixFromQuatAndOrigin(Turn(Vec3(0, 0, 1), 5.0f), Vec3(2, 0, 10)),
                      MatrixFromQuatAndOrigin(Turn(Vec3(0, 0, 1), 5.0f), Vec3(3, 0, 10))};
    }
    // Comes after the procedure record is written into m_Model and before Run, which reads the
    // bound header. The model is moved out here, so tests that loop over cases build a new one
    // each time.
    void Rebind() { Bind(std::move(m_Model)); }
    // Works in place: the procedure reads its inputs from m_Matrices and writes its result there,
    // and the return value is the procedure's own answer.
    bool Run(int bone = kProcBone)
    {
        BoneMatrixAccess access{nullptr, m_Matrices.data()};
        return DoProceduralBone(m_Hdr.get(), bone, access);
    }
    // Compares bytes, not values within a tolerance, so even a matrix rewritten with a rounding
    // difference counts as a change.
    void ExpectUnchanged(const std::vector<Matrix3x4>& before)
    {
        EXPECT_EQ(memcmp(before.data(), m_Matrices.data(), before.size() * sizeof(Matrix3x4)), 0);
    }
    // The control bone's axis column set to a direction given in the root's
    // space.
    void PointControlAxis(int axis, const Vec3& directionInRoot)
    {
        // The direction is turned into world space because the bone matrices are world matrices.
        // Just one column is replaced; the other two and the origin stay, so the control matrix is
        // in general no longer a pure rotation afterwards.
        Vec3 world;
        Matrix3x4RotateVec3(directionInRoot, m_Matrices[kRoot], world);
        Matrix3x4SetColumn(world, axis, m_Matrices[kControl]);
    }

    // Bone-to-world matrices indexed by bone number, input and output of Run at once.
    std::vector<Matrix3x4> m_Matrices;
};

// The answer says whether the bone was a procedural bone of a known kind;
// a known kind without its record keeps the bone's matrix.
TEST_F(ProceduralBoneTest, AnswersByFlagAndType)
{
    struct Case
    {
        int bone;
        int type;
        bool answer;
    };
    // Types 0, 5 and 8 are refused even on a flagged bone. The first and last cases use a known
    // type, but on a bone without the flag and on bone 6, one past the table.
    const Case cases[] = {
        {kControl, 1, false}, {kProcBone, 0, false}, {kProcBone, 5, false}, {kProcBone, 8, false},
        {kProcBone, 1, true}, {kProcBone, 2, true},  {kProcBone, 3, true},  {kProcBone, 4, true},
        {kProcBone, 6, true}, {kProcBone, 7, true},  {kBoneCount, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A new model for each case keeps the type set by the case before from lingering on
        // another bone.
        m_Model = StudioModelBuilder("procedural").Bone(-1, 0).Bone(0, 0).Bone(0, kProcedural).Bone(1, 0)
                      .Bone(1, 0).Bone(1, 0).Build();
        // Bone 6 has no record to write to, so its case puts the type on bone 0 instead. The last
        // argument, 0, leaves a known type without a procedure record.
        studiotest::SetBoneProcedure(*m_Model, c.bone < kBoneCount ? c.bone : 0, c.type, 0);
        Rebind();
        const std::vector<Matrix3x4> before = m_Matrices;
        EXPECT_EQ(Run(c.bone), c.answer);
        ExpectUnchanged(before);
    }
}

TEST_F(ProceduralBoneTest, DirectionFollowBlendsTheEntriesOfTheDirection)
{
    DirectionFollowDef follow;
    follow.controlBone = kControl;
    follow.axis = 2;
    // Entry order is +x, -x, +y, -y, +z, -z. The lengths differ between the axes, so an entry
    // taken from the wrong axis shows in the position.
    const Vec3 positions[6] = {Vec3(2, 0, 0), Vec3(-2, 0, 0), Vec3(0, 4, 0), Vec3(0, -4, 0), Vec3(0, 0, 6),
                               Vec3(0, 0, -6)};
    for (int i = 0; i < 6; ++i)
    {
        follow.positions[i] = positions[i];
        follow.rotations[i] = Turn(Vec3(0, 0, 1), 30.0f * float(i));
    }
    // Replaces the loop's 60 degrees. Entry 0 is at 0 degrees, so an even blend of +x and +y now
    // comes to 45 degrees.
    follow.rotations[2] = Turn(Vec3(0, 0, 1), 90.0f);
    studiotest::SetDirectionFollowBone(*m_Model, kProcBone, follow);
    Rebind();

    struct Case
    {
        const char* what;
        Vec3 direction;  // in the control bone's parent space
        Quat rotation;
        Vec3 position;
    };
    // Makes (h, h, 0) a unit vector. Half of (2, 0, 0) plus half of (0, 4, 0) is the expected (1,
    // 2, 0).
    const float h = 0.70710678f;
    const Case cases[] = {
        {"along +z uses the +z entry as it is", Vec3(0, 0, 1), follow.rotations[4], positions[4]},
        {"(1, 1, 0) takes +x and +y half and half", Vec3(h, h, 0), Turn(Vec3(0, 0, 1), 45.0f), Vec3(1, 2, 0)},
        {"along -x takes the -x entry", Vec3(-1, 0, 0), follow.rotations[1], positions[1]},
        {"along -z takes the -z entry", Vec3(0, 0, -1), follow.rotations[5], positions[5]},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The axis number has to match follow.axis. The root keeps its matrix through the loop, so
        // the cases do not depend on each other.
        PointControlAxis(2, c.direction);
        EXPECT_TRUE(Run());
        // The blended pose is local to the procedural bone's parent, the root, hence the root's
        // matrix in front.
        ExpectMatrixNear(m_Matrices[kProcBone],
                         MatrixConcat(m_Matrices[kRoot], MatrixFromQuatAndOrigin(c.rotation, c.position)));
    }
}

TEST_F(ProceduralBoneTest, TriggerMatchingTheControlGivesItsOwnPose)
{
    const Matrix3x4 controlLocal = MatrixFromQuatAndOrigin(Turn(Vec3(0, 1, 0), 40.0f), Vec3(1, 2, 3));
    // The trigger is compared with the control bone's rotation relative to its parent. Building
    // the world matrix from the root makes that exactly 40 degrees about y, the rotation in
    // match.trigger.
    m_Matrices[kControl] = MatrixConcat(m_Matrices[kRoot], controlLocal);
    TriggerDef match;
    match.inverseTolerance = 1.0f;
    match.trigger = Turn(Vec3(0, 1, 0), 40.0f);
    match.position = Vec3(0, 3, 0);
    match.rotation = Turn(Vec3(1, 0, 0), 60.0f);
    TriggerDef faraway = match;
    faraway.inverseTolerance = 10.0f;  // more than 0.1 radian away weighs nothing
    // The control is 80 degrees, about 1.4 radians, from this trigger, far beyond its reach of
    // 0.1.
    faraway.trigger = Turn(Vec3(0, 1, 0), -40.0f);
    faraway.position = Vec3(9, 9, 9);
    faraway.rotation = Turn(Vec3(0, 0, 1), 60.0f);
    // The matching trigger comes second, so falling back to the first one would fail here.
    studiotest::SetTriggerInterpBone(*m_Model, kProcBone, kControl, {faraway, match});
    Rebind();

    EXPECT_TRUE(Run());
    ExpectMatrixNear(m_Matrices[kProcBone],
                     MatrixConcat(m_Matrices[kRoot], MatrixFromQuatAndOrigin(match.rotation, match.position)), 1e-4f);
}

TEST_F(ProceduralBoneTest, TriggersThatWeighNothingFallBackToTheFirst)
{
    TriggerDef first;
    // Reaches 1 / 100 radian, a little over half a degree. SetUp's control rotation is much
    // further than that from 90 degrees about x, so neither trigger gets any weight.
    first.inverseTolerance = 100.0f;
    first.trigger = Turn(Vec3(1, 0, 0), 90.0f);
    first.position = Vec3(1, 1, 1);
    first.rotation = Turn(Vec3(0, 0, 1), 20.0f);
    // The copy differs in rotation alone, so picking the second trigger, or blending the two,
    // would show as a turn other than 20 degrees.
    TriggerDef second = first;
    second.rotation = Turn(Vec3(0, 0, 1), 80.0f);
    studiotest::SetTriggerInterpBone(*m_Model, kProcBone, kControl, {first, second});
    Rebind();

    EXPECT_TRUE(Run());
    ExpectMatrixNear(m_Matrices[kProcBone],
                     MatrixConcat(m_Matrices[kRoot], MatrixViaAngles(first.rotation, first.position)));
}

// The aim vector already points at the target bone: only the turn about the
// aim that brings the up vector to the default pose's up is applied.
TEST_F(ProceduralBoneTest, AimOnTargetAppliesOnlyTheUpCorrection)
{
    // With an identity root, local and world space agree and the expected matrix can be written
    // down directly.
    m_Matrices[kRoot] = MatrixFromQuatAndOrigin(Quat(0, 0, 0, 1), Vec3(0, 0, 0));
    m_Matrices[kTarget] = MatrixFromQuatAndOrigin(Quat(0, 0, 0, 1), Vec3(5, 0, 0));
    AimDef aim;
    aim.parentBone = kRoot;
    aim.target = kTarget;
    // From (1, 0, 0) the target at (5, 0, 0) lies straight along +x.
    aim.basePosition = Vec3(1, 0, 0);
    // Kind 3 reads the target as a bone number; kind 4, in the next test, reads it as an
    // attachment number.
    studiotest::SetAimBone(*m_Model, kProcBone, 3, aim);
    Rebind();

    EXPECT_TRUE(Run());
    // The default rotation turns up (0, 0, 1) to (0, -1, 0).
    ExpectMatrixNear(m_Matrices[kProcBone], MatrixFromQuatAndOrigin(Turn(Vec3(1, 0, 0), 90.0f), Vec3(1, 0, 0)), 1e-4f);
}

TEST_F(ProceduralBoneTest, AimAtAttachmentTurnsTheAimOntoIt)
{
    m_Matrices[kRoot] = MatrixFromQuatAndOrigin(Quat(0, 0, 0, 1), Vec3(0, 0, 0));
    m_Matrices[kTarget] = MatrixFromQuatAndOrigin(Quat(0, 0, 0, 1), Vec3(1, 0, 0));
    // Replaces the model from SetUp with one whose default rotation is the identity. The default
    // up then equals aim.up, and no turn about the aim is left to mix with the result.
    m_Model = StudioModelBuilder("procedural")
                  .Bone(-1, 0)
                  .Bone(0, 0)
                  .Bone(0, kProcedural)
                  .BonePose(Vec3(0, 0, 0), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0))
                  .Bone(1, 0)
                  .Bone(1, 0)
                  .Bone(1, 0)
                  .Attachment(kTarget)
                  .Build();
    // Relative to bone 3, which stands at (1, 0, 0), so the attachment is at (1, 5, 0) in the
    // world. Seen from the base position that is straight along +y.
    studiotest::SetAttachmentMatrix(*m_Model, 0, MatrixFromQuatAndOrigin(Quat(0, 0, 0, 1), Vec3(0, 5, 0)));
    AimDef aim;
    aim.parentBone = kRoot;
    // Attachment 0. Read as a bone number it would be the root at the origin, and the aim would go
    // to -x instead.
    aim.target = 0;
    aim.up = Vec3(0, 0, 1);
    aim.basePosition = Vec3(1, 0, 0);
    studiotest::SetAimBone(*m_Model, kProcBone, 4, aim);
    Rebind();

    EXPECT_TRUE(Run());
    // Turning +x onto +y is 90 degrees about z, which leaves the up vector (0, 0, 1) where it is.
    ExpectMatrixNear(m_Matrices[kProcBone], MatrixFromQuatAndOrigin(Turn(Vec3(0, 0, 1), 90.0f), Vec3(1, 0, 0)), 1e-4f);
}

// The expected rotations come from SolveTwistRotations itself. What is tested is that the
// procedure hands the solver the right inputs and puts the results on the right bones, not the
// solver's own arithmetic.
TEST_F(ProceduralBoneTest, TwistBonesTakeTheSolvedRotations)
{
    TwistDef twist;
    twist.inverse = true;
    twist.axis = Vec3(1, 0, 0);
    twist.controlBone = kControl;
    twist.referenceBone = kTarget;
    twist.baseRotation = Turn(Vec3(0, 1, 0), 10.0f);
    twist.targets = {{kTwistA, 0.3f, Vec3(1, 0, 0), Turn(Vec3(0, 0, 1), 15.0f)},
                     {kTwistB, 0.7f, Vec3(2, 0, 0), Turn(Vec3(0, 1, 0), 25.0f)}};
    studiotest::SetTwistBones(*m_Model, kProcBone, twist);
    Rebind();
    // The control bone is set first because the reference matrix below is built on it.
    m_Matrices[kControl] =
        MatrixConcat(m_Matrices[kRoot], MatrixFromQuatAndOrigin(Turn(Vec3(1, 0, 0), 50.0f), Vec3(1, 0, 0)));
    m_Matrices[kTarget] =
        MatrixConcat(m_Matrices[kControl], MatrixFromQuatAndOrigin(Turn(Vec3(1, 0.2f, 0), 35.0f), Vec3(4, 0, 0)));

    Matrix3x4 rootInverse;
    Matrix3x4InvertRigid(m_Matrices[kRoot], rootInverse);
    Quat controlRotation;
    // The control rotation is relative to the root, and the reference matrix further down is
    // relative to the control bone. Mixing up those spaces would change the solution.
    Matrix3x4ToQuatViaAngles(MatrixConcat(rootInverse, m_Matrices[kControl]), controlRotation);
    Matrix3x4 controlInverse;
    Matrix3x4InvertRigid(m_Matrices[kControl], controlInverse);
    const Matrix3x4 reference = MatrixConcat(controlInverse, m_Matrices[kTarget]);
    // Same order as twist.targets, as are the base rotations: entry i of the solution belongs to
    // target i.
    const float weights[2] = {0.3f, 0.7f};
    const Quat base[2] = {twist.targets[0].rotation, twist.targets[1].rotation};
    Quat solved[2];
    SolveTwistRotations(solved, 2, true, twist.axis, controlRotation, reference, twist.baseRotation, weights, base);

    EXPECT_TRUE(Run());
    for (int i = 0; i < 2; ++i)
    {
        const Vec3& position = twist.targets[size_t(i)].position;
        // Each target is placed under the control bone, its parent, with the solved rotation and
        // the record's position unchanged. The results land on bones 4 and 5, not on the bone that
        // was run.
        ExpectMatrixNear(m_Matrices[twist.targets[size_t(i)].bone],
                         MatrixConcat(m_Matrices[kControl], MatrixViaAngles(solved[i], position)));
    }
}

// Bone and attachment numbers come from model data: outside their tables
// the procedure leaves every matrix as it was. So do the trigger records
// that have no local rotation to compare (no parent on the control bone, no
// triggers).
TEST_F(ProceduralBoneTest, UnusableRecordsKeepTheMatrices)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; kProcBone and
        // the other numbers are constants.
        void (*place)(studiotest::StudioModelData& data);
    };
    const Case cases[] = {
        {"follow a bone past the table",
         [](studiotest::StudioModelData& data) {
             DirectionFollowDef follow;
             follow.controlBone = 99;
             studiotest::SetDirectionFollowBone(data, kProcBone, follow);
         }},
        {"follow an axis that is no direction",
         [](studiotest::StudioModelData& data) {
             DirectionFollowDef follow;
             follow.controlBone = kControl;
             // A matrix has three axis columns, 0 to 2.
             follow.axis = 7;
             studiotest::SetDirectionFollowBone(data, kProcBone, follow);
         }},
        {"trigger on a negative bone",
         [](studiotest::StudioModelData& data) { studiotest::SetTriggerInterpBone(data, kProcBone, -1, {TriggerDef()}); }},
        {"trigger on a root control bone",
         [](studiotest::StudioModelData& data) { studiotest::SetTriggerInterpBone(data, kProcBone, kRoot, {TriggerDef()}); }},
        {"trigger without triggers",
         [](studiotest::StudioModelData& data) { studiotest::SetTriggerInterpBone(data, kProcBone, kControl, {}); }},
        {"aim from a bone past the table",
         [](studiotest::StudioModelData& data) {
             AimDef aim;
             aim.parentBone = kBoneCount;
             studiotest::SetAimBone(data, kProcBone, 3, aim);
         }},
        {"aim at a bone past the table",
         [](studiotest::StudioModelData& data) {
             AimDef aim;
             aim.target = 1000;
             studiotest::SetAimBone(data, kProcBone, 3, aim);
         }},
        {"aim at an attachment past the table",
         [](studiotest::StudioModelData& data) {
             AimDef aim;
             // A valid bone number, but the model has one attachment, so this number must be
             // checked against the attachment table.
             aim.target = 3;
             studiotest::SetAimBone(data, kProcBone, 4, aim);
         }},
        {"twist controlled by a bone past the table",
         [](studiotest::StudioModelData& data) {
             TwistDef twist;
             twist.controlBone = 42;
             // The target is usable, which leaves the control bone as the number out of range.
             twist.targets = {{kTwistA, 1.0f, Vec3(0, 0, 0), Quat(0, 0, 0, 1)}};
             studiotest::SetTwistBones(data, kProcBone, twist);
         }},
        {"twist of a bone past the table",
         [](studiotest::StudioModelData& data) {
             TwistDef twist;
             twist.controlBone = kControl;
             twist.referenceBone = kTarget;
             // Here the control and reference bones are usable. Writing this target's result would
             // go one matrix past the end of m_Matrices.
             twist.targets = {{kBoneCount, 1.0f, Vec3(0, 0, 0), Quat(0, 0, 0, 1)}};
             studiotest::SetTwistBones(data, kProcBone, twist);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Model = StudioModelBuilder("procedural").Bone(-1, 0).Bone(0, 0).Bone(0, kProcedural).Bone(1, 0)
                      .Bone(1, 0).Bone(1, 0).Attachment(kTarget).Build();
        c.place(*m_Model);
        Rebind();
        const std::vector<Matrix3x4> before = m_Matrices;
        // The answer is still true: the types are known, and it does not report whether a matrix
        // was written.
        EXPECT_TRUE(Run());
        ExpectUnchanged(before);
    }
}

}  // namespace
