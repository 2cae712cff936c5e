// Rays and swept boxes against the hit boxes of a small built model.
#include "animation/hitboxtrace.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::HitBoxDef;
using studiotest::StudioModelBuilder;

constexpr int kContents = 0x1;  // the contents every bone of the model has

Matrix3x4 Translation(float x, float y, float z)
{
    Matrix3x4 m;
    Matrix3x4Identity(m);
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
    return m;
}

// A quarter turn about z (x to y) at the given origin.
Matrix3x4 QuarterTurnZ(float x, float y, float z)
{
    Matrix3x4 m = Translation(x, y, z);
    m[0][0] = 0.0f;
    m[0][1] = -1.0f;
    m[1][0] = 1.0f;
    m[1][1] = 0.0f;
    return m;
}

CollisionRay Ray(const Vec3& start, const Vec3& delta)
{
    CollisionRay ray = {};
    ray.start = start;
    ray.delta = delta;
    ray.isRay = true;
    ray.isSwept = true;
    return ray;
}

CollisionRay SweptBox(const Vec3& start, const Vec3& delta, const Vec3& extents)
{
    CollisionRay ray = Ray(start, delta);
    ray.extents = extents;
    ray.isRay = false;
    return ray;
}

HitBoxDef Cube(int bone, int group, float half)
{
    return HitBoxDef{bone, group, Vec3(-half, -half, -half), Vec3(half, half, half)};
}

void ExpectVecNear(const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Three bones with their own surfaces: bone 0 at the origin, bone 1 at x 10
// turned a quarter about z, bone 2 at x 20.
class HitBoxTraceTest : public StudioModelTest
{
protected:
    void SetUp() override
    {
        StudioModelTest::SetUp();
        m_Matrices = {Translation(0, 0, 0), QuarterTurnZ(10, 0, 0), Translation(20, 0, 0)};
        for (const Matrix3x4& m : m_Matrices)
            m_Pointers.push_back(&m);
    }

    // Builds the model with the given hit boxes.
    void Boxes(const std::vector<HitBoxDef>& boxes)
    {
        auto model = StudioModelBuilder("hitboxes").Bone(-1, 0).Bone(0, 0).Bone(0, 0).Build();
        studiotest::SetBoneSurface(*model, 0, 3, kContents, 7);
        studiotest::SetBoneSurface(*model, 1, 4, kContents | 0x10, 8);
        studiotest::SetBoneSurface(*model, 2, 5, 0x20, 9);
        m_SetOffset = studiotest::AppendHitBoxSet(*model, boxes);
        Bind(std::move(model));
    }
    const StudioHitBoxSet* Set() { return reinterpret_cast<const StudioHitBoxSet*>(m_Model->Bytes() + m_SetOffset); }

    bool TraceRay(const CollisionRay& ray, TraceResult& trace, float scale = 1.0f, int mask = kContents)
    {
        return TraceRayToHitboxes(ray, m_Hdr.get(), Set(), m_Pointers.data(), mask, Vec3(0, 0, 0), scale, trace);
    }

    std::vector<Matrix3x4> m_Matrices;
    std::vector<const Matrix3x4*> m_Pointers;
    size_t m_SetOffset = 0;
};

TEST_F(HitBoxTraceTest, EmptySetMissesWithFullFraction)
{
    Boxes({});
    TraceResult trace;
    trace.fraction = 0.25f;
    trace.startSolid = true;
    EXPECT_FALSE(TraceRay(Ray(Vec3(-5, 0, 0), Vec3(40, 0, 0)), trace));
    EXPECT_EQ(trace.fraction, 1.0f);
    EXPECT_FALSE(trace.startSolid);
    const int groups[] = {0};
    EXPECT_FALSE(TraceRayToHitGroups(Ray(Vec3(-5, 0, 0), Vec3(40, 0, 0)), m_Hdr.get(), Set(), m_Pointers.data(),
                                     kContents, trace, groups, 1));
    EXPECT_FALSE(TraceBoxToHitboxes(SweptBox(Vec3(-5, 0, 0), Vec3(40, 0, 0), Vec3(1, 1, 1)), m_Hdr.get(), Set(),
                                    m_Pointers.data(), kContents, trace));
    EXPECT_EQ(trace.fraction, 1.0f);
}

// The turned bone's box: the hit face's normal comes from the bone's matrix,
// and the trace carries the bone's surface.
TEST_F(HitBoxTraceTest, RayHitReportsFacePlaneAndBoneSurface)
{
    Boxes({Cube(1, 6, 1.0f)});
    TraceResult trace;
    ASSERT_TRUE(TraceRay(Ray(Vec3(10, -10, 0), Vec3(0, 20, 0)), trace));
    // Local -x lies along world -y: the box's minimum x face faces the ray.
    EXPECT_NEAR(trace.fraction, 0.45f, 1e-5f);
    ExpectVecNear(trace.endPos, Vec3(10, -1, 0));
    ExpectVecNear(trace.plane.normal, Vec3(0, -1, 0));
    EXPECT_NEAR(trace.plane.dist, 1.0f, 1e-5f);
    EXPECT_EQ(trace.plane.type, 3);
    EXPECT_FALSE(trace.startSolid);
    EXPECT_EQ(trace.contents, kContents | 0x10 | CONTENTS_HITBOX);
    EXPECT_STREQ(trace.surfaceName, "**studio**");
    EXPECT_EQ(trace.surfaceProperty, 8);
    EXPECT_EQ(trace.hitSurfaceFlags, 0x8000);
    EXPECT_EQ(trace.hitGroup, 6);
    EXPECT_EQ(trace.physicsBone, 4);
    EXPECT_EQ(trace.hitBox, 0);

    // From the other side the maximum face is hit and its normal is +column.
    ASSERT_TRUE(TraceRay(Ray(Vec3(10, 10, 0), Vec3(0, -20, 0)), trace));
    ExpectVecNear(trace.plane.normal, Vec3(0, 1, 0));
    EXPECT_NEAR(trace.plane.dist, 1.0f, 1e-5f);
}

// The second box only sees the ray the first one shortened, so the nearer
// box wins in either table order.
TEST_F(HitBoxTraceTest, NearerOfOverlappingBoxesWinsInEitherOrder)
{
    const HitBoxDef nearBox{0, 1, Vec3(-1, -1, -1), Vec3(1, 1, 1)};
    const HitBoxDef farBox{0, 2, Vec3(0, -1, -1), Vec3(3, 1, 1)};
    for (const bool nearFirst : {true, false})
    {
        SCOPED_TRACE(nearFirst ? "near box first" : "far box first");
        Boxes(nearFirst ? std::vector<HitBoxDef>{nearBox, farBox} : std::vector<HitBoxDef>{farBox, nearBox});
        TraceResult trace;
        ASSERT_TRUE(TraceRay(Ray(Vec3(-11, 0, 0), Vec3(20, 0, 0)), trace));
        EXPECT_NEAR(trace.fraction, 0.5f, 1e-5f);
        EXPECT_EQ(trace.hitGroup, 1);
        EXPECT_EQ(trace.hitBox, nearFirst ? 0 : 1);

        // Coming from the other end the far box is the nearer one.
        ASSERT_TRUE(TraceRay(Ray(Vec3(9, 0, 0), Vec3(-20, 0, 0)), trace));
        EXPECT_NEAR(trace.fraction, 0.3f, 1e-5f);
        EXPECT_EQ(trace.hitGroup, 2);

        // The swept form shortens its ray the same way.
        ASSERT_TRUE(TraceBoxToHitboxes(SweptBox(Vec3(-11, 0, 0), Vec3(20, 0, 0), Vec3(0.5f, 0.5f, 0.5f)),
                                       m_Hdr.get(), Set(), m_Pointers.data(), kContents, trace));
        EXPECT_NEAR(trace.fraction, 0.475f, 1e-5f);
        EXPECT_EQ(trace.hitGroup, 1);
        EXPECT_EQ(trace.contents, kContents | CONTENTS_HITBOX);
        EXPECT_EQ(trace.physicsBone, 3);
    }
}

// Boxes the mask excludes, and boxes whose bone number lies outside the model
// or whose bone has no matrix, are passed over; the box behind them is hit.
TEST_F(HitBoxTraceTest, SkipsMaskedAndUnusableBones)
{
    struct Case
    {
        const char* what;
        HitBoxDef skipped;
    };
    const Case cases[] = {
        {"contents outside the mask", Cube(2, 1, 1.0f)},
        {"bone past the table", Cube(3, 1, 30.0f)},
        {"negative bone", Cube(-1, 1, 30.0f)},
        {"bone without a matrix", Cube(1, 1, 30.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Boxes({c.skipped, Cube(0, 2, 1.0f)});
        m_Pointers[1] = nullptr;
        TraceResult trace;
        ASSERT_TRUE(TraceRay(Ray(Vec3(30, 0, 0), Vec3(-40, 0, 0)), trace));
        EXPECT_EQ(trace.hitBox, 1);
        EXPECT_NEAR(trace.fraction, 29.0f / 40.0f, 1e-5f);
        ASSERT_TRUE(TraceBoxToHitboxes(SweptBox(Vec3(30, 0, 0), Vec3(-40, 0, 0), Vec3(0, 0, 0)), m_Hdr.get(), Set(),
                                       m_Pointers.data(), kContents, trace));
        EXPECT_EQ(trace.hitBox, 1);
        m_Pointers[1] = &m_Matrices[1];
    }
}

TEST_F(HitBoxTraceTest, ScaleWithinAFloatStepOfOneChangesNothing)
{
    Boxes({Cube(1, 0, 1.0f)});
    TraceResult unscaled;
    TraceResult nearOne;
    const CollisionRay ray = Ray(Vec3(3, 0.3f, 0.2f), Vec3(20, 0, 0));
    ASSERT_TRUE(TraceRay(ray, unscaled, 1.0f));
    ASSERT_TRUE(TraceRay(ray, nearOne, 1.00000005f));
    EXPECT_EQ(memcmp(&unscaled.endPos, &nearOne.endPos, sizeof(Vec3)), 0);
    EXPECT_EQ(unscaled.fraction, nearOne.fraction);

    // A real scale carries the ray and the bone into the shrunk space (the
    // box's own space is then reached through the bone's transposed rotation),
    // but the plane still comes from the bone's own matrix.
    TraceResult scaled;
    ASSERT_TRUE(TraceRay(Ray(Vec3(-20, 0, 0), Vec3(40, 0, 0)), scaled, 2.0f));
    EXPECT_NEAR(scaled.fraction, 0.65f, 1e-5f);
    ExpectVecNear(scaled.endPos, Vec3(6, 0, 0));
    ExpectVecNear(scaled.plane.normal, Vec3(-1, 0, 0));
}

// A start inside a box is start-solid; in the swept form it ends the search,
// so a later box around the start is not reported.
TEST_F(HitBoxTraceTest, StartInsideIsStartSolid)
{
    Boxes({Cube(0, 1, 2.0f), Cube(0, 2, 3.0f)});
    TraceResult trace;
    ASSERT_TRUE(TraceRay(Ray(Vec3(0, 0, 0), Vec3(10, 0, 0)), trace));
    EXPECT_TRUE(trace.startSolid);
    EXPECT_EQ(trace.fraction, 0.0f);

    ASSERT_TRUE(TraceBoxToHitboxes(SweptBox(Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(0.5f, 0.5f, 0.5f)), m_Hdr.get(),
                                   Set(), m_Pointers.data(), kContents, trace));
    EXPECT_TRUE(trace.startSolid);
    EXPECT_EQ(trace.fraction, 0.0f);
    EXPECT_EQ(trace.hitBox, 0);
    EXPECT_EQ(trace.hitGroup, 1);
}

// The groups are tried in list order: the first group hit wins even when
// another group's box is nearer; a group nothing hits passes to the next.
TEST_F(HitBoxTraceTest, HitGroupsAreTriedInListOrder)
{
    Boxes({Cube(0, 1, 1.0f), HitBoxDef{0, 2, Vec3(5, -1, -1), Vec3(6, 1, 1)}, Cube(0, 3, 1.0f)});
    const CollisionRay ray = Ray(Vec3(-10, 0, 0), Vec3(20, 0, 0));
    TraceResult trace;
    const int farFirst[] = {4, 2, 1};
    ASSERT_TRUE(TraceRayToHitGroups(ray, m_Hdr.get(), Set(), m_Pointers.data(), kContents, trace, farFirst, 3));
    EXPECT_EQ(trace.hitGroup, 2);
    EXPECT_EQ(trace.hitBox, 1);
    EXPECT_NEAR(trace.fraction, 0.75f, 1e-5f);

    const int nearGroups[] = {3, 1};
    ASSERT_TRUE(TraceRayToHitGroups(ray, m_Hdr.get(), Set(), m_Pointers.data(), kContents, trace, nearGroups, 2));
    EXPECT_EQ(trace.hitGroup, 3);
    EXPECT_NEAR(trace.fraction, 0.45f, 1e-5f);

    const int noneHit[] = {4, 5};
    EXPECT_FALSE(TraceRayToHitGroups(ray, m_Hdr.get(), Set(), m_Pointers.data(), kContents, trace, noneHit, 2));
}

TEST_F(HitBoxTraceTest, ClipAnswersTheEnteredFace)
{
    Boxes({Cube(0, 0, 1.0f)});
    const StudioHitBox& box = *Set()->HitBox(0);
    const Matrix3x4 identity = Translation(0, 0, 0);
    struct Case
    {
        Vec3 start;
        Vec3 delta;
        int face;
        float fraction;
    };
    const Case cases[] = {
        {Vec3(-5, 0, 0), Vec3(10, 0, 0), 0, 0.4f}, {Vec3(0, -5, 0), Vec3(0, 10, 0), 1, 0.4f},
        {Vec3(0, 0, 5), Vec3(0, 0, -10), 5, 0.4f}, {Vec3(5, 0, 0), Vec3(-10, 0, 0), 3, 0.4f},
        {Vec3(-5, 3, 0), Vec3(10, 0, 0), -1, 0.5f}, {Vec3(-5, 0, 0), Vec3(1, 0, 0), -1, 0.5f},
    };
    for (const Case& c : cases)
    {
        float fraction = 0.5f;
        bool startSolid = true;
        EXPECT_EQ(ClipRayToHitbox(Ray(c.start, c.delta), box, identity, fraction, startSolid), c.face);
        // The clip sees only the ray up to the fraction it is given.
        EXPECT_NEAR(fraction, c.fraction, 1e-5f);
        EXPECT_EQ(startSolid, c.face < 0);
    }
}

}  // namespace
