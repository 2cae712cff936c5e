// Bone-to-world matrices, bone chains and bone controllers on small built models.
#include "animation/bonetoworld.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using studiotest::StudioModelBuilder;
using studiotest::StudioModelData;

// Sine and cosine of 45 degrees, half a quarter turn. As z and w of a quaternion they make a turn
// of 90 degrees about z.
constexpr float kHalfSqrt2 = 0.70710678f;

// Bone 0 the root, 1 and 3 its children, 2 the child of 1.
StudioModelBuilder Skeleton(int flagsOfBone1 = 0x1)
{
    // The chained calls work on a temporary that dies at the end of the statement. The move hands
    // its contents to the returned builder, which the caller can extend further before Build.
    return std::move(StudioModelBuilder("skeleton").Bone(-1, 0x1).Bone(0, flagsOfBone1).Bone(1, 0x1).Bone(0, 0x1));
}

Matrix3x4 Translation(float x, float y, float z)
{
    Matrix3x4 m;
    Matrix3x4Identity(m);
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

// A rotation of a quarter turn about z, scaled, at the given origin.
Matrix3x4 QuarterTurnZ(float scale, float x, float y, float z)
{
    // The other off-diagonal entries are already 0 from the identity. At scale 1 the matrix takes
    // the offset (10, 0, 0) to (0, 10, 0), which is how bone 2 ends up beside bone 1 in the tests
    // below.
    Matrix3x4 m = Translation(x, y, z);
    m.m[0][0] = 0.0f;
    m.m[0][1] = -scale;
    m.m[1][0] = scale;
    m.m[1][1] = 0.0f;
    m.m[2][2] = scale;
    return m;
}

// Takes its matrix by value, so the caller's stays unchanged. Only the 3x3 part is multiplied;
// column 3, the origin, is left alone.
Matrix3x4 Scaled(Matrix3x4 m, float scale)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.m[row][column] *= scale;
    return m;
}

void ExpectMatrixNear(const Matrix3x4& actual, const Matrix3x4& expected, const char* what)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-4f) << what << " [" << row << "][" << column << "]";
}

// Holds one small model with a local position and rotation for each bone, and an output array
// filled with a marker matrix. Tests pick a model with Use, run Build or call a function directly,
// and then tell built bones from untouched ones by whether the marker is still there.
class BoneToWorldTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Game.Bind();
        Use(Skeleton().Build());
        // Local offsets from each parent. With Build's origin of (100, 0, 0) bone 0 lands at (101,
        // 2, 3) and bones 1 and 3 at (111, 2, 3). Bone 1 is turned a quarter about z, so bone 2's
        // offset points along y and it lands at (111, 12, 3).
        m_Positions = {Vec3(1, 2, 3), Vec3(10, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 0)};
        m_Rotations = {Quat(0, 0, 0, 1), Quat(0, 0, kHalfSqrt2, kHalfSqrt2), Quat(0, 0, 0, 1), Quat(0, 0, 0, 1)};
        // No bone built here ends up at z = -50 by itself, so a matrix with this origin was either
        // never written or built on one that was not.
        for (Matrix3x4& m : m_Matrices)
            m = Translation(0, 0, -50);
    }
    void TearDown() override
    {
        // The header goes now; the model it was constructed on lives until the fixture object is
        // destroyed.
        m_Hdr.reset();
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    void Use(std::unique_ptr<StudioModelData> model)
    {
        // The old header must go before the assignment below frees the model data it was
        // constructed on.
        m_Hdr.reset();
        m_Model = std::move(model);
        m_Hdr = std::make_unique<CStudioHdr>(m_Model->Header(), nullptr);
    }

    // Builds with no rotation and an origin of (100, 0, 0). Bone -1 means the whole model; any
    // other value asks for that bone's chain. Without out the result goes to m_Matrices.
    void Build(int bone, float scale, int mask, Matrix3x4* out = nullptr)
    {
        BuildBoneToWorldMatrices(m_Hdr.get(), EulerAngles(0, 0, 0), Vec3(100, 0, 0), m_Positions.data(),
                                 m_Rotations.data(), bone, scale, out ? out : m_Matrices, mask);
    }

    standin::HeadlessGame m_Game;
    std::unique_ptr<StudioModelData> m_Model;
    std::unique_ptr<CStudioHdr> m_Hdr;
    std::vector<Vec3> m_Positions;
    std::vector<Quat> m_Rotations;
    // Aligned to 16 bytes, to set it apart from the deliberately misaligned output of
    // UnalignedOutputGetsTheSameProducts.
    alignas(16) Matrix3x4 m_Matrices[4];
};

TEST_F(BoneToWorldTest, EveryBoneIsItsParentTimesItsLocalTransform)
{
    Build(-1, 1.0f, 0x1);
    ExpectMatrixNear(m_Matrices[0], Translation(101, 2, 3), "bone 0");
    ExpectMatrixNear(m_Matrices[1], QuarterTurnZ(1, 111, 2, 3), "bone 1");
    ExpectMatrixNear(m_Matrices[2], QuarterTurnZ(1, 111, 12, 3), "bone 2");
    ExpectMatrixNear(m_Matrices[3], Translation(111, 2, 3), "bone 3");

    // Within a float step of 1 the scale is 1: the very same matrices.
    Matrix3x4 again[4];
    memcpy(again, m_Matrices, sizeof(again));
    Build(-1, 1.00000005f, 0x1);
    EXPECT_EQ(memcmp(again, m_Matrices, sizeof(again)), 0);
}

TEST_F(BoneToWorldTest, ScaleShrinksTheRotationPartsButNotTheOrigin)
{
    Build(-1, 0.5f, 0x1);
    // The scale applies to local offsets but not to the model's own origin: 100 + 0.5 * 1 = 100.5,
    // then 0.5 * 2 = 1 and 0.5 * 3 = 1.5.
    ExpectMatrixNear(m_Matrices[0], Scaled(Translation(100.5f, 1, 1.5f), 0.5f), "bone 0");
    // The children inherit the scale through their parent: 100.5 + 0.5 * 10 = 105.5. The rotation
    // part stays at 0.5 and does not shrink to 0.25, so the scale enters once, at the root, and
    // not again at each bone.
    ExpectMatrixNear(m_Matrices[1], QuarterTurnZ(0.5f, 105.5f, 1, 1.5f), "bone 1");
    ExpectMatrixNear(m_Matrices[2], QuarterTurnZ(0.5f, 105.5f, 6, 1.5f), "bone 2");
}

TEST_F(BoneToWorldTest, MaskedOutBoneKeepsItsMatrixAndItsChildrenBuildOnIt)
{
    // Bone 1 has flag 0x2, which the mask 0x1 leaves out. Its matrix keeps the marker, and bone 2
    // is built on that marker: (0, 0, -50) plus (10, 0, 0). A caller that masks out a parent must
    // therefore have a usable matrix in its place already.
    Use(Skeleton(0x2).Build());
    Build(-1, 1.0f, 0x1);
    ExpectMatrixNear(m_Matrices[1], Translation(0, 0, -50), "bone 1");
    ExpectMatrixNear(m_Matrices[2], Translation(10, 0, -50), "bone 2");
    ExpectMatrixNear(m_Matrices[3], Translation(111, 2, 3), "bone 3");
}

TEST_F(BoneToWorldTest, OneBoneBuildsOnlyItsChain)
{
    // Bone 2 needs its parents 1 and 0, and nothing else. Bone 3 hangs on bone 0 but is not on the
    // way, so it keeps the marker.
    Build(2, 1.0f, 0x1);
    ExpectMatrixNear(m_Matrices[2], QuarterTurnZ(1, 111, 12, 3), "bone 2");
    ExpectMatrixNear(m_Matrices[3], Translation(0, 0, -50), "bone 3");

    // A bone outside the model means bone 0 alone.
    for (Matrix3x4& m : m_Matrices)
        m = Translation(0, 0, -50);
    // The model has four bones, so 7 is out of range; bone 0 is built and bone 1 keeps the marker.
    Build(7, 1.0f, 0x1);
    ExpectMatrixNear(m_Matrices[0], Translation(101, 2, 3), "bone 0");
    ExpectMatrixNear(m_Matrices[1], Translation(0, 0, -50), "bone 1");
}

TEST_F(BoneToWorldTest, UnalignedOutputGetsTheSameProducts)
{
    Build(-1, 0.5f, 0x1);
    std::vector<uint8_t> bytes(sizeof(m_Matrices) + 16);
    // Rounds the address up to a multiple of 16 and adds 4, which suits a float but is never
    // 16-byte aligned. If the buffer starts 8 past a boundary, the offset is 8 + 4 = 12, and 12 +
    // 192 bytes of matrices still fit in the 208 allocated.
    Matrix3x4* unaligned = reinterpret_cast<Matrix3x4*>(bytes.data() + 4 + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16);
    Build(-1, 0.5f, 0x1, unaligned);
    // Compared byte for byte and not within a tolerance: alignment may not change even the last
    // bit of a result.
    EXPECT_EQ(memcmp(unaligned, m_Matrices, sizeof(m_Matrices)), 0);
}

TEST_F(BoneToWorldTest, ChainsBuildEachBoneOncePerSet)
{
    Matrix3x4 root = Translation(100, 0, 0);
    BoneSet256 built;
    // The set records which bones already have a matrix in this pass, so it must be empty when a
    // pass begins.
    built.ClearAll();
    BuildBoneChain(m_Hdr.get(), root, m_Positions.data(), m_Rotations.data(), 2, m_Matrices, built);
    ExpectMatrixNear(m_Matrices[2], QuarterTurnZ(1, 111, 12, 3), "bone 2");
    EXPECT_TRUE(built.Contains(0) && built.Contains(1) && built.Contains(2));
    EXPECT_FALSE(built.Contains(3));

    // Built bones are not built again in the same pass.
    m_Positions[1] = Vec3(20, 0, 0);
    BuildBoneChain(m_Hdr.get(), root, m_Positions.data(), m_Rotations.data(), 2, m_Matrices, built);
    ExpectMatrixNear(m_Matrices[2], QuarterTurnZ(1, 111, 12, 3), "bone 2 again");

    // The stop bone stands on the root.
    BuildBoneChainOnce(m_Hdr.get(), root, m_Positions.data(), m_Rotations.data(), 2, m_Matrices);
    ExpectMatrixNear(m_Matrices[2], QuarterTurnZ(1, 121, 12, 3), "fresh set");
    built.ClearAll();
    // With bone 1 as the stop bone the walk ends there, and root takes the place of its parent:
    // 100 + 20 = 120, without bone 0's (1, 2, 3). Bone 0 is neither built nor marked.
    BuildBoneChainTo(m_Hdr.get(), root, m_Positions.data(), m_Rotations.data(), 2, m_Matrices, built, 1);
    ExpectMatrixNear(m_Matrices[1], QuarterTurnZ(1, 120, 0, 0), "stop bone");
    EXPECT_FALSE(built.Contains(0));
}

TEST_F(BoneToWorldTest, ParentThatIsNotEarlierCountsAsNone)
{
    // Bones 1 and 2 name each other as parent.
    Use(StudioModelBuilder("loop").Bone(-1, 0x1).Bone(2, 0x1).Bone(1, 0x1).Bone(3, 0x1).Build());
    // A parent counts only if its index is lower than the bone's own. Bone 1 names 2 and so stands
    // on the root at 100 + 10 = 110, while bone 2 may use bone 1. Without this rule a walk up the
    // parents would circle between 1 and 2 for ever.
    Build(2, 1.0f, 0x1);
    ExpectMatrixNear(m_Matrices[1], QuarterTurnZ(1, 110, 0, 0), "bone 1 on the root");
    ExpectMatrixNear(m_Matrices[2], QuarterTurnZ(1, 110, 10, 0), "bone 2");
    Build(-1, 1.0f, 0x1);
    // Bone 3 names itself, which is not an earlier bone either, so it stands on the root too.
    ExpectMatrixNear(m_Matrices[3], Translation(110, 0, 0), "bone 3 its own parent");

    BoneSet256 built;
    built.ClearAll();
    // The chain of bone 1 ends at bone 1, so bone 2 must not be marked as built.
    BuildBoneChain(m_Hdr.get(), Translation(0, 0, 0), m_Positions.data(), m_Rotations.data(), 1, m_Matrices, built);
    EXPECT_TRUE(built.Contains(1));
    EXPECT_FALSE(built.Contains(2));
}

TEST_F(BoneToWorldTest, ControllerValuesWrapClampAndNormalise)
{
    // Each controller is given as bone, kind of motion, start, end and input number. The four
    // cover a limited turn, a full circle, an ordinary move and a range of no width, where a plain
    // division by end minus start would be a division by zero.
    Use(StudioModelBuilder("controlled")
            .Bone(-1, 0x1)
            .Bone(0, 0x1)
            .Bone(0, 0x1)
            .Bone(0, 0x1)
            .BoneController(0, StudioBoneController::TURN_Z, 0, 90, 0)
            .BoneController(1, StudioBoneController::TURN_Z, 0, 360, 1)
            .BoneController(2, StudioBoneController::MOVE_X, 5, 15, 2)
            .BoneController(3, StudioBoneController::MOVE_Y, 4, 4, 3)
            .Build());
    struct Case
    {
        int input;
        float value, result, normalised;
    };
    const Case cases[] = {
        {0, 300.0f, 0.0f, 0.0f},             // -60 after wrapping, clamped to the start
        {0, 45.0f, 45.0f, 0.5f},
        {1, 370.0f, 10.0f, 10.0f / 360.0f},  // whole turns taken off
        {2, 20.0f, 15.0f, 1.0f},
        {3, 9.0f, 4.0f, 0.0f},               // no range: at its start
        {9, 7.0f, 7.0f, 0.0f},               // no such controller
    };
    for (const Case& c : cases)
    {
        // Starts at -1, which no case expects, so the test notices if the output is not written.
        float normalised = -1.0f;
        EXPECT_NEAR(SetBoneControllerValue(m_Hdr.get(), c.input, c.value, &normalised), c.result, 1e-5f) << c.value;
        EXPECT_NEAR(normalised, c.normalised, 1e-6f) << c.value;
    }
    // Without a header the value comes straight back and the output is left alone. That differs
    // from a header with no such controller, as in the case of input 9, where the output is set to
    // 0.
    float untouched = -1.0f;
    EXPECT_EQ(SetBoneControllerValue(nullptr, 0, 5.0f, &untouched), 5.0f);
    EXPECT_EQ(untouched, -1.0f);
    // The reverse direction, from a fraction to a value: 5 + 0.5 * (15 - 5) = 10. A missing
    // controller gives 0.
    EXPECT_EQ(GetBoneControllerValue(m_Hdr.get(), 2, 0.5f), 10.0f);
    EXPECT_EQ(GetBoneControllerValue(m_Hdr.get(), 9, 0.5f), 0.0f);

    // Values beyond 0..1 use the ends; a turn of 90 degrees about z.
    const float values[4] = {1.0f, 0.0f, 2.0f, -1.0f};
    CalcBoneAdj(m_Hdr.get(), m_Positions.data(), m_Rotations.data(), values, 0x1);
    EXPECT_NEAR(m_Positions[2].x, 25.0f, 1e-5f);
    EXPECT_NEAR(m_Positions[3].y, 4.0f, 1e-5f);
    EXPECT_NEAR(m_Rotations[0].z, kHalfSqrt2, 1e-5f);
    EXPECT_NEAR(m_Rotations[0].w, kHalfSqrt2, 1e-5f);
}

// Controller records 0 to 3 put their values in slots 2, one past the
// caller's array, none, and 5.
TEST_F(BoneToWorldTest, DrivenControllersWriteTheRampOfTheirBonesTranslationIntoTheirSlots)
{
    using studiotest::DriverDef;
    // A DriverDef names an axis of the bone's translation, a controller record, and the start and
    // end of the ramp. The record then names the slot, so a value passes from bone to record to
    // slot: bone 1's x goes through record 0 into slot 2.
    Use(StudioModelBuilder("driven")
            .Bone(-1, 0x1)
            .Bone(0, 0x1)
            .Bone(1, 0x1 | BONE_FLAG_DRIVEN_IN_WORLD)
            .Bone(0, 0x1)
            .Controller(2, 0, 1)
            .Controller(MAX_CONTROLLER_INPUTS, 0, 1)
            .Controller(-1, 0, 1)
            .Controller(5, 0, 1)
            .DrivenBone(1, {DriverDef{0, 0, 0.0f, 20.0f}, DriverDef{1, 1, 0.0f, 1.0f}, DriverDef{2, 2, 0.0f, 1.0f}})
            .DrivenBone(2, {DriverDef{0, 3, 5.0f, 5.0f}})
            .Build());
    // The driven bone flagged BONE_FLAG_DRIVEN_IN_WORLD is read from these matrices, so they must
    // be built first.
    Build(-1, 1.0f, 0x1);
    // One value past the caller's array shows a write there.
    std::vector<float> values(MAX_CONTROLLER_INPUTS + 1, -7.0f);
    CalcBoneDrivenControllers(values.data(), m_Hdr.get(), m_Positions.data(), m_Matrices, m_Matrices[0]);
    EXPECT_FLOAT_EQ(values[2], 0.5f) << "bone 1's x of 10 over 0..20";
    // Bone 2 is at (111, 12, 3) and its parent at (111, 2, 3). In the parent's turned frame that
    // difference along y is 10 along x. The ramp from 5 to 5 has no width and acts as a step, and
    // 10 lies beyond it.
    EXPECT_FLOAT_EQ(values[5], 1.0f) << "bone 2's x of 10 in its parent's frame, at a step of 5";
    EXPECT_EQ(values[MAX_CONTROLLER_INPUTS], -7.0f) << "a slot past the array is not written";
    // Of the MAX_CONTROLLER_INPUTS + 1 entries just two were written, slots 2 and 5. This also
    // shows that the record with slot -1 wrote nowhere in the array.
    EXPECT_EQ(std::count(values.begin(), values.end(), -7.0f), MAX_CONTROLLER_INPUTS - 1);
    EXPECT_EQ(LogCountContaining("reads input slot 96, outside the 96 controller values"), 1u);
}

TEST_F(BoneToWorldTest, BoneControllersWhoseSlotLiesOutsideTheCallersValuesAreIgnored)
{
    Use(Skeleton()
            .BoneController(1, StudioBoneController::MOVE_X, 5, 15, MAX_CONTROLLER_INPUTS)
            .BoneController(2, StudioBoneController::MOVE_X, 5, 15, -1)
            .BoneController(3, StudioBoneController::MOVE_X, 5, 15, 0)
            .Build());
    // Every slot holds 1.0, the end of the range, so a controller that is applied adds 15 to its
    // bone's x. Bones 1 and 2 have slots just past and just before the array and keep their 10.
    const std::vector<float> values(MAX_CONTROLLER_INPUTS, 1.0f);
    CalcBoneAdj(m_Hdr.get(), m_Positions.data(), m_Rotations.data(), values.data(), 0x1);
    EXPECT_EQ(m_Positions[1].x, 10.0f);
    EXPECT_EQ(m_Positions[2].x, 10.0f);
    EXPECT_EQ(m_Positions[3].x, 25.0f) << "a slot inside still counts";
    EXPECT_LE(LogCountContaining("outside the 96 controller values"), 1u) << "one line at most";
}

// The pose-to-bone matrix of each bone, in bone order.
void SetBindPose(StudioModelData& model, const std::vector<Matrix3x4>& poseToBone)
{
    // Writes straight into the model's bone records, so the list may not be longer than the model
    // has bones.
    for (size_t bone = 0; bone < poseToBone.size(); ++bone)
        model.Header()->Bone(int(bone))->m_PoseToBone = poseToBone[bone];
}

// Taking the array by reference keeps its size in the type, so a literal with too many rows or
// columns does not compile. Rows are written as they are stored, with the origin in the last
// column.
Matrix3x4 Rows(const float (&rows)[3][4])
{
    Matrix3x4 m;
    memcpy(m.m, rows, sizeof(m.m));
    return m;
}

// From one bone's space to another's through the bind pose: the to bone's
// pose-to-bone after the rigid inverse of the from bone's.
TEST_F(BoneToWorldTest, BindPoseBoneToBoneGoesThroughTheBindPose)
{
    // Bone 0 sits at (10, 0, 0) in the bind pose; bone 1 at (0, 5, 0);
    // bone 2 turned a quarter about z at (1, 2, 3), so that its inverse
    // brings (1, 2, 3) to its origin; bone 3 a quarter turn at the origin.
    SetBindPose(*m_Model, {Translation(-10, 0, 0), Translation(0, -5, 0), QuarterTurnZ(1, 1, 2, 3),
                           QuarterTurnZ(1, 0, 0, 0)});
    Matrix3x4 identity;
    Matrix3x4Identity(identity);
    struct Case
    {
        const char* name;
        int from, to;
        Matrix3x4 expected;
    };
    // The from bone's inverse is applied first. Into the turned bone, (10, 0, 0) turns into (0,
    // 10, 0). Out of bone 2, the inverse of a quarter turn at (1, 2, 3) has the origin (-2, 1,
    // -3), and bone 1's shift of -5 along y makes it (-2, -4, -3).
    const Case cases[] = {
        {"two translations", 0, 1, Translation(10, -5, 0)},
        {"a bone to itself", 2, 2, identity},
        {"into a turned bone", 0, 3, QuarterTurnZ(1, 0, 10, 0)},
        {"out of a turned bone", 2, 1, Rows({{0, 1, 0, -2}, {-1, 0, 0, -4}, {0, 0, 1, -3}})},
    };
    for (const Case& c : cases)
    {
        // Filled with a value no case expects, so an output left unwritten fails.
        Matrix3x4 out = Translation(99, 99, 99);
        CalcBindPoseBoneToBone(m_Hdr.get(), c.from, c.to, out);
        ExpectMatrixNear(out, c.expected, c.name);
    }
}

// A matrix's origin and its rotation as a vector (axis times degrees, the
// angle within -180..180), both turned by the given angles.
TEST(MatrixQueriesTest, OriginAndRotationVectorAreTurnedByTheAngles)
{
    const EulerAngles none(0, 0, 0);
    const EulerAngles quarterYaw(0, 90, 0);  // x goes to y, y to -x
    const Matrix3x4 turnAboutX = Rows({{1, 0, 0, 1}, {0, 0, -1, 0}, {0, 1, 0, 0}});
    const Matrix3x4 backAboutZ = Rows({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}});  // 270 degrees, or -90
    struct Case
    {
        const char* name;
        EulerAngles angles;
        Matrix3x4 m;
        Vec3 origin, rotation;
    };
    // The yaw turns the origin (1, 2, 3) into (-2, 1, 3). It turns the rotation vector in the same
    // way: 90 about z lies along the yaw's own axis and stays, while 90 about x becomes 90 about
    // y. A turn of 270 degrees is reported as -90 to stay within half a turn.
    const Case cases[] = {
        {"no rotation", none, Translation(1, 2, 3), Vec3(1, 2, 3), Vec3(0, 0, 0)},
        {"a quarter turn about z", none, QuarterTurnZ(1, 1, 2, 3), Vec3(1, 2, 3), Vec3(0, 0, 90)},
        {"the same, turned by a quarter yaw", quarterYaw, QuarterTurnZ(1, 1, 2, 3), Vec3(-2, 1, 3), Vec3(0, 0, 90)},
        {"a quarter turn about x, turned by a quarter yaw", quarterYaw, turnAboutX, Vec3(0, 1, 0), Vec3(0, 90, 0)},
        {"three quarters about z is a quarter back", none, backAboutZ, Vec3(0, 0, 0), Vec3(0, 0, -90)},
    };
    for (const Case& c : cases)
    {
        Vec3 origin(7, 7, 7), rotation(7, 7, 7);
        RotateMatrixOriginAndAxis(c.angles, origin, rotation, c.m);
        EXPECT_NEAR(origin.x, c.origin.x, 1e-4f) << c.name;
        EXPECT_NEAR(origin.y, c.origin.y, 1e-4f) << c.name;
        EXPECT_NEAR(origin.z, c.origin.z, 1e-4f) << c.name;
        // The rotation is in degrees, with values up to 90, so it gets a wider tolerance than the
        // origin.
        EXPECT_NEAR(rotation.x, c.rotation.x, 1e-3f) << c.name;
        EXPECT_NEAR(rotation.y, c.rotation.y, 1e-3f) << c.name;
        EXPECT_NEAR(rotation.z, c.rotation.z, 1e-3f) << c.name;
    }
}

TEST(MatrixQueriesTest, VelocityOverNoTimeIsThePlainDifference)
{
    Vec3 linear, angular;
    // A time of 0 cannot be divided by, so the result is the bare difference (1, 2, 3), as if the
    // time were 1.
    CalcMatrixVelocity(linear, angular, Translation(1, 1, 1), Translation(2, 3, 4), 0.0f);
    EXPECT_EQ(linear.x, 1.0f);
    EXPECT_EQ(linear.y, 2.0f);
    EXPECT_EQ(linear.z, 3.0f);
    // Neither matrix is rotated, so the angular part must vanish. The squared length is compared,
    // and 1e-8 there means a length of at most 1e-4.
    EXPECT_NEAR(angular.x * angular.x + angular.y * angular.y + angular.z * angular.z, 0.0f, 1e-8f);
    CalcMatrixVelocity(linear, angular, Translation(1, 1, 1), Translation(2, 3, 4), 0.5f);
    // With a real time step the difference is divided by it: (4 - 1) / 0.5 = 6.
    EXPECT_EQ(linear.z, 6.0f);
}

}  // namespace
