#include "cellwright/core/linedraw.h"

#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"

namespace {

using coretest::NearlyEqual;
using drawtest::Position;
using drawtest::UnpackColor;
using drawtest::LineDrawTest;
using drawtest::Segment;
using drawtest::SegmentsOf;
using standin::RecordedDraw;

constexpr ColorRGBA kBlack = {0, 0, 0, 255};

TEST(ClipSegmentToPlane, KeepsThePartOnThePositiveSide)
{
    const CameraPlane plane{QVector3D(1, 0, 0), 0.0f};
    struct Case
    {
        float xa, xb;
        bool kept;
        float clippedA, clippedB;
    };
    // A point's distance from this plane is its x. For 2 and -2 the crossing lies at 2 / (2 + 2) =
    // 0.5 of the way, which is x = 0. A segment that is not kept comes back with both ends
    // unchanged, as in the last case, whose ends are just 0.0008 apart.
    const Case cases[] = {
        {2, -2, true, 2, 0},             // b moves to the midpoint
        {-2, 2, true, 0, 2},             // and a, the other way round
        {2, 0, true, 2, 0},              // an end on the plane stays
        {1, 3, true, 1, 3},              // both inside
        {-1, 0, false, -1, 0},           // both at or below
        {0.0004f, -0.0004f, false, 0.0004f, -0.0004f},  // straddling too flatly
    };
    for (const Case& c : cases)
    {
        QVector3D a(c.xa, 1, 2), b(c.xb, 5, 2);
        EXPECT_EQ(ClipSegmentToPlane(a, b, plane), c.kept) << c.xa << " to " << c.xb;
        EXPECT_FLOAT_EQ(a.x, c.clippedA);
        EXPECT_FLOAT_EQ(b.x, c.clippedB);
    }
    // The other coordinates must move along with x: halfway from y = 0 to y = 4 is 2.
    QVector3D a(2, 0, 0), b(-2, 4, 0);
    ClipSegmentToPlane(a, b, plane);
    EXPECT_TRUE(NearlyEqual(b, QVector3D(0, 2, 0)));
}

TEST(LerpColor, RoundsEachChannelHalfAwayFromZero)
{
    EXPECT_EQ(LerpColor(ColorRGBA{0, 0, 0, 0}, ColorRGBA{255, 255, 255, 255}, 0.5f), (ColorRGBA{128, 128, 128, 128}));
    // A quarter of the way gives 200 - 25 = 175, 10 + 2.5 = 12.5 rounded to 13, and alpha 255 -
    // 63.75 = 191.25 rounded to 191.
    EXPECT_EQ(LerpColor(ColorRGBA{200, 10, 0, 255}, ColorRGBA{100, 20, 0, 0}, 0.25f), (ColorRGBA{175, 13, 0, 191}));
    EXPECT_EQ(LerpColor(kBlack, kWhite, 1.0f), kWhite);
}

TEST(VoxelToSurfaceCoords, OffsetsNegativeAxesByOne)
{
    struct Case
    {
        IntVector3D u, v, voxel;
        int orientation;
        IntVector3D expected;
    };
    // Along a negative axis the coordinate is negated and lowered by one: y = 3 along -y gives -3
    // - 1 = -4, and z = 2 with orientation 5 gives -3. The third number is the position along the
    // orientation's normal; 9 names no orientation and yields 0.
    const Case cases[] = {
        {IntVector3D(0, -1, 0), IntVector3D(0, 0, 1), IntVector3D(5, 3, 2), 0, IntVector3D(-4, 2, 5)},
        {IntVector3D(1, 0, 0), IntVector3D(0, 1, 0), IntVector3D(5, 3, 2), 5, IntVector3D(5, 3, -3)},
        {IntVector3D(1, 0, 0), IntVector3D(0, 1, 0), IntVector3D(5, 3, 2), 9, IntVector3D(5, 3, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoxelToSurfaceCoords(c.u, c.v, c.voxel, c.orientation), c.expected) << c.orientation;
}

TEST_F(LineDrawTest, DashesOfTwentyFivePixels)
{
    // 100 pixels: four dashes, the first and third drawn.
    DrawDashedLine(QVector3D(-5, 10, 0), QVector3D(5, 10, 0), kWhite, kWhite, 1, 25);
    // Ten units are 100 pixels, so a dash is 2.5 units long, with gaps from -2.5 to 0 and from 2.5
    // to 5.
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitive, HOST_PRIM_LINES);
    std::vector<Segment> segments = DrawnSegments();
    ASSERT_EQ(segments.size(), 2u);
    ExpectSegment(segments[0], QVector3D(-5, 10, 0), QVector3D(-2.5f, 10, 0));
    ExpectSegment(segments[1], QVector3D(0, 10, 0), QVector3D(2.5f, 10, 0));

    // 4.5 dashes: five pieces, the last one shorter and ending at the far end.
    Render().ClearRecording();
    DrawDashedLine(QVector3D(0, 10, 0), QVector3D(11.25f, 10, 0), kBlack, kWhite, 1, 25);
    segments = DrawnSegments();
    ASSERT_EQ(segments.size(), 3u);
    ExpectSegment(segments[2], QVector3D(10, 10, 0), QVector3D(11.25f, 10, 0));
    EXPECT_EQ(segments[0].colourA, kBlack);
    EXPECT_EQ(segments[2].colourB, kWhite);
    // The second drawn piece begins 2 dashes into 4.5, and 2 / 4.5 = 4 / 9. Colour is blended over
    // the whole line and does not restart in each dash.
    EXPECT_EQ(segments[1].colourA, LerpColor(kBlack, kWhite, 4.0f / 9.0f));
}

// Swapping the ends together with their colours describes the same line, so the dashes must not
// depend on which end is passed first. An edge drawn twice in opposite directions could otherwise
// have its gaps filled.
TEST_F(LineDrawTest, ADashedLineFromEitherEndGivesTheSameDashes)
{
    const ColorRGBA red = {255, 0, 0, 255}, blue = {0, 0, 255, 40};
    struct Line
    {
        QVector3D a, b;
    };
    const Line lines[] = {
        {QVector3D(-5, 10, 0), QVector3D(5, 10, 0)},
        {QVector3D(-3, 10, -2), QVector3D(4, 12, 3)},
        {QVector3D(-50, 10, 1), QVector3D(5, 14, -1)},  // leaves the view on the left
        {QVector3D(1, 0.5f, 0), QVector3D(2, 20, 4)},   // starts in front of the near plane
    };
    for (const Line& line : lines)
    {
        for (int width : {1, 3})
        {
            Render().ClearRecording();
            DrawDashedLine(line.a, line.b, red, blue, width, 12);
            const std::vector<Segment> forward = DrawnSegments();
            Render().ClearRecording();
            DrawDashedLine(line.b, line.a, blue, red, width, 12);
            const std::vector<Segment> backward = DrawnSegments();

            // Two empty results would compare equal, so the line has to show something first.
            ASSERT_FALSE(forward.empty());
            ASSERT_EQ(forward.size(), backward.size());
            for (size_t i = 0; i < forward.size(); ++i)
            {
                // Zero tolerance asks for equal floats, and piece i is matched with piece i, so
                // order and direction must agree too.
                EXPECT_TRUE(NearlyEqual(forward[i].a, backward[i].a, 0.0f)) << i;
                EXPECT_TRUE(NearlyEqual(forward[i].b, backward[i].b, 0.0f)) << i;
                EXPECT_EQ(forward[i].colourA, backward[i].colourA);
                EXPECT_EQ(forward[i].colourB, backward[i].colourB);
            }
        }
    }
}

TEST_F(LineDrawTest, DashedLinesThatCannotShowDrawNothing)
{
    // Nothing is cleared between these calls. The one check at the end covers them all, and even
    // an empty batch opened by one of them would fail it.
    DrawDashedLine(QVector3D(0, -5, 0), QVector3D(1, -6, 0), kWhite, kWhite, 3, 10);  // behind the eye
    DrawDashedLine(QVector3D(0, 10, 0), QVector3D(0.005f, 10, 0), kWhite, kWhite, 3, 10);  // 0.05 pixels
    DrawDashedLine(QVector3D(0, 10, 0), QVector3D(5, 10, 0), kWhite, kWhite, 3, 0);  // no dash
    DrawSegmentedLine(QVector3D(0, 10, 0), QVector3D(5, 10, 0), kWhite, 3, 0);
    editorworld::ClearRenderCamera();
    DrawDashedLine(QVector3D(0, 10, 0), QVector3D(5, 10, 0), kWhite, kWhite, 3, 10);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(LineDrawTest, SegmentedLinesCutTheWholeLineIntoEqualPieces)
{
    // The last argument is a number of pieces, not a length in pixels: 8 units in 4 pieces are 2
    // units each, and pieces 0 and 2 are drawn.
    DrawSegmentedLine(QVector3D(0, 10, 0), QVector3D(8, 10, 0), kWhite, 2, 4);
    EXPECT_EQ(g_nLineWidth, 2);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitive, HOST_PRIM_TRIANGLES);
    const std::vector<Segment> segments = DrawnSegments();
    ASSERT_EQ(segments.size(), 2u);
    ExpectSegment(segments[0], QVector3D(0, 10, 0), QVector3D(2, 10, 0));
    ExpectSegment(segments[1], QVector3D(4, 10, 0), QVector3D(6, 10, 0));
}

TEST_F(LineDrawTest, ThickSegmentsAreQuadsOfConstantPixelWidthFacingTheCamera)
{
    // EmitLineSegment has no width argument and reads this global, so it must be set first. The
    // batch below is opened for two quads, and each call has to supply one even when its segment
    // is clipped away.
    g_nLineWidth = 4;
    ImmDraw_Begin(IMMDRAW_QUAD, 2);
    EmitLineSegment(QVector3D(-1, 10, 0), QVector3D(1, 20, 0), kBlack, kWhite, true);
    // Entirely in front of the near plane: a zero quad keeps the count.
    EmitLineSegment(QVector3D(0, 0.5f, 0), QVector3D(1, 0.5f, 0), kWhite, kWhite, true);
    ImmDraw_End();

    ASSERT_EQ(Draws().size(), 1u);
    const RecordedDraw& draw = Draws()[0];
    ASSERT_EQ(draw.vertices.size(), 8u);
    // 4 pixels are 0.4 units at distance 10 and 0.8 at distance 20, straight
    // up the screen from a line lying in the view's horizontal plane.
    EXPECT_TRUE(NearlyEqual(Position(draw.vertices[0]), QVector3D(-1, 10, 0.2f)));
    // The first two vertices sit at end a and the last two at end b, each half the width away from
    // the line.
    EXPECT_TRUE(NearlyEqual(Position(draw.vertices[1]), QVector3D(-1, 10, -0.2f)));
    EXPECT_TRUE(NearlyEqual(Position(draw.vertices[2]), QVector3D(1, 20, -0.4f)));
    EXPECT_TRUE(NearlyEqual(Position(draw.vertices[3]), QVector3D(1, 20, 0.4f)));
    EXPECT_EQ(UnpackColor(draw.vertices[1].color), kBlack);
    EXPECT_EQ(UnpackColor(draw.vertices[2].color), kWhite);
    for (size_t i = 4; i < 8; ++i)
        EXPECT_TRUE(NearlyEqual(Position(draw.vertices[i]), QVector3D(), 0.0f));
}

TEST_F(LineDrawTest, WidthOneDrawsTwoVertexLines)
{
    DrawQuadOutline(QVector3D(0, 10, 0), QVector3D(1, 10, 0), QVector3D(1, 10, 1), QVector3D(0, 10, 1), kWhite, 1, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitive, HOST_PRIM_LINES);
    const std::vector<Segment> segments = DrawnSegments();
    ASSERT_EQ(segments.size(), 4u);
    ExpectSegment(segments[3], QVector3D(0, 10, 1), QVector3D(0, 10, 0));

    Render().ClearRecording();
    // A dash length of 4 gives each edge its own draw, where the solid outline above put all four
    // into one.
    DrawQuadOutline(QVector3D(0, 10, 0), QVector3D(1, 10, 0), QVector3D(1, 10, 1), QVector3D(0, 10, 1), kWhite, 3, 4);
    EXPECT_EQ(Draws().size(), 4u) << "dashed edges are four dashed lines";
    EXPECT_EQ(g_nLineWidth, 3) << "the width stays for later segments";

    Render().ClearRecording();
    // The 0.5 grows the box on each side, to (-0.5, 9.5, -0.5) and (1.5, 11.5, 1.5).
    DrawBoxOutline(QVector3D(0, 10, 0), QVector3D(1, 11, 1), kWhite, 0.5f, 2, 0);
    ASSERT_EQ(Draws().size(), 6u);
    const std::vector<Segment> edges = SegmentsOf(Draws()[0]);
    ASSERT_EQ(edges.size(), 4u);
    ExpectSegment(edges[0], QVector3D(1.5f, 9.5f, 1.5f), QVector3D(1.5f, 9.5f, -0.5f));
}

TEST_F(LineDrawTest, BoxFacesFollowTheMaskAndFaceOutwards)
{
    // The larger corner comes first here and the smaller first in the last call, so both orders
    // are covered. An empty mask still records one draw, without vertices.
    DrawBoxFaces(QVector3D(1, 12, 3), QVector3D(0, 10, 0), kWhite, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_TRUE(Draws()[0].vertices.empty());

    Render().ClearRecording();
    DrawBoxFaces(QVector3D(1, 12, 3), QVector3D(0, 10, 0), kWhite, 63);
    ASSERT_EQ(Draws().size(), 1u);
    const RecordedDraw& draw = Draws()[0];
    ASSERT_EQ(draw.vertices.size(), 24u);
    for (int face = 0; face < kOrientationCount; ++face)
    {
        const size_t first = size_t(4 * face);
        const QVector3D v0 = Position(draw.vertices[first]);
        Vec3 normal;
        // The cross product of the edges leaving v0 shows which way the winding faces; reversed
        // winding would make it point into the box.
        Vec3Cross(Position(draw.vertices[first + 1]) - v0, Position(draw.vertices[first + 2]) - v0, normal);
        NormalizeVec3(normal);
        EXPECT_TRUE(NearlyEqual(normal, g_OrientationNormalsFloat[face])) << face;
    }
    EXPECT_TRUE(NearlyEqual(Position(draw.vertices[8]), QVector3D(0, 10, 3))) << "corner 1 starts the +z face";

    Render().ClearRecording();
    // Bits 2 and 5 pick two faces of four vertices each.
    DrawBoxFaces(QVector3D(0, 10, 0), QVector3D(1, 12, 3), kWhite, 4 | 32);
    EXPECT_EQ(Draws()[0].vertices.size(), 8u);
}

TEST_F(LineDrawTest, QuadsAndRectsOnFacePlanes)
{
    QVector3D corners[4];
    // The numbers are the low u and v, the high u and v, and the offset along the remaining axis.
    // The corners run (1, 2), (1, 4), (3, 4), (3, 2), changing v first.
    ComputePlaneRectCorners(IntVector3D(1, 0, 0), IntVector3D(0, 1, 0), 1, 2, 3, 4, 0.5f, corners);
    EXPECT_TRUE(NearlyEqual(corners[0], QVector3D(1, 2, 0.5f)));
    EXPECT_TRUE(NearlyEqual(corners[1], QVector3D(1, 4, 0.5f)));
    EXPECT_TRUE(NearlyEqual(corners[2], QVector3D(3, 4, 0.5f)));
    EXPECT_TRUE(NearlyEqual(corners[3], QVector3D(3, 2, 0.5f)));

    DrawOrientedRect(0, 0, 1, 1, 0.25f, 2, kBlack);
    ASSERT_EQ(Draws().size(), 1u);
    ASSERT_EQ(Draws()[0].vertices.size(), 4u);
    EXPECT_EQ(Draws()[0].vertices[2].position[2], 0.25f);
    EXPECT_EQ(UnpackColor(Draws()[0].vertices[0].color), kBlack);
}

TEST_F(LineDrawTest, TrajectoryArcsFallAndDrawEveryOtherPiece)
{
    const QVector3D start(0, 10, 0), velocity(1, 0, 2);
    DrawTrajectoryArc(4, start, velocity, 1.0f, kWhite);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(g_nLineWidth, 3);
    // The height at t = 0.25 is 0.5 - 0.146, about 0.354. Time 1.0 in 4 pieces gives steps of
    // 0.25, and the drawn pieces 0 and 2 are straight chords between points of this curve.
    auto at = [&](float t) { return QVector3D(t, 10, 2 * t - 0.5f * 4.6875f * t * t); };
    const std::vector<Segment> segments = DrawnSegments();
    ASSERT_EQ(segments.size(), 2u);
    ExpectSegment(segments[0], start, at(0.25f));
    ExpectSegment(segments[1], at(0.5f), at(0.75f));
}

TEST_F(LineDrawTest, TripodsDrawTheAxesInRedGreenBlue)
{
    // With zero angles the axes point along -y, +x and +z, each one unit long.
    DrawAnglesTripod(QVector3D(0, 10, 0), IntVector3D(0, 0, 0));
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<Segment> axes = SegmentsOf(Draws()[0]);
    ASSERT_EQ(axes.size(), 3u);
    ExpectSegment(axes[0], QVector3D(0, 10, 0), QVector3D(0, 9, 0));
    ExpectSegment(axes[1], QVector3D(0, 10, 0), QVector3D(1, 10, 0));
    ExpectSegment(axes[2], QVector3D(0, 10, 0), QVector3D(0, 10, 1));
    EXPECT_EQ(axes[0].colourA, (ColorRGBA{255, 0, 0, 255}));
    EXPECT_EQ(axes[1].colourA, (ColorRGBA{0, 255, 0, 255}));
    EXPECT_EQ(axes[2].colourA, (ColorRGBA{0, 0, 255, 255}));

    Render().ClearRecording();
    ImmDraw_Begin(IMMDRAW_TRI, 1);
    // EmitTriangle adds to a batch its caller has opened, so Begin and End have to stand around
    // it.
    EmitTriangle(QVector3D(0, 10, 0), QVector3D(1, 10, 0), QVector3D(0, 10, 1), kBlack);
    ImmDraw_End();
    ASSERT_EQ(Draws()[0].vertices.size(), 3u);
    EXPECT_EQ(UnpackColor(Draws()[0].vertices[2].color), kBlack);
}

}  // namespace
