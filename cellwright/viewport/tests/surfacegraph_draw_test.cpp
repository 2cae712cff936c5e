// The debug drawing of the last route search over the wall graph.
#include <gtest/gtest.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "standin/keel/testcontrol.h"

namespace {

// Sets up a small 4 by 4 by 3 chamber with a built wall graph, then lets each test write search
// results straight into its nodes. No route search runs, so what is drawn depends on the fields a
// test sets.
class SurfaceGraphDebugDraw : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        keeltest::UseManualClock(10.0);
        editorworld::ResetChamber(IntVector3D(4, 4, 3));
        Chamber().MarkGeometryChanged();
        // The drawing needs a built graph, and a geometry change with no update after it draws
        // nothing, as the second test shows. The updates therefore come after MarkGeometryChanged.
        Chamber().UpdateSurfaceCache();
        Chamber().UpdateSurfaceCache();
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
        // This limit scales the node colours: a distance of 5 out of 10 gives half brightness.
        Chamber().SetRouteDistanceMax(10);
    }
    // The clock and the distance limit outlive the fixture, so both are put back before the base
    // class tears down.
    void TearDown() override
    {
        keeltest::UseRealClock();
        Chamber().SetRouteDistanceMax(0);
        DrawTest::TearDown();
    }

    // Returns a reference to the chamber's own node, so what a test writes here is what
    // DrawSurfaceNodeDebug reads.
    SurfacePathNode_t& FloorNode(int row, int column)
    {
        return Chamber().GetFaceSurface(IntVector3D(1, 1, 0), 2)->rows[row][column];
    }
};

TEST_F(SurfaceGraphDebugDraw, MarksExpandedNodes)
{
    SurfacePathNode_t& reached = FloorNode(0, 0);
    reached.closed = true;
    reached.arrival = 0;  // came along +x
    reached.distance = 5;
    SurfacePathNode_t& blocked = FloorNode(2, 2);
    blocked.closed = true;
    // Both flags together make a blocked node, which is drawn as a yellow quad instead of a
    // triangle.
    blocked.blockedA = blocked.blockedB = true;
    SurfacePathNode_t& onRoute = FloorNode(4, 4);
    onRoute.closed = true;
    onRoute.arrival = 1;
    onRoute.blockedA = true;
    FloorNode(6, 6).blockedA = FloorNode(6, 6).blockedB = true;  // not expanded: not drawn

    Chamber().DrawSurfaceNodeDebug();
    // One draw holds the quads and one the triangles, whatever the number of nodes. The single
    // blocked node gives 4 vertices and the two others give 3 each.
    ASSERT_EQ(Draws().size(), 2u);
    const standin::RecordedDraw& quads = Draws()[0];
    ASSERT_EQ(quads.vertices.size(), 4u);
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(quads.vertices[0]),
                                      blocked.position + QVector3D(-0.05625f, 0.05625f, 0.01f)));
    for (const standin::RecordedVertex& v : quads.vertices)
        EXPECT_EQ(drawtest::UnpackColor(v.color), (ColorRGBA{255, 255, 0, 255}));

    const standin::RecordedDraw& triangles = Draws()[1];
    ASSERT_EQ(triangles.vertices.size(), 6u);
    // Markers sit 0.01 above the floor along its normal, +z.
    const QVector3D p = reached.position + QVector3D(0.0f, 0.0f, 0.01f);
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(triangles.vertices[0]), p + QVector3D(0.05625f, 0, 0)));
    // d = +x, s = x cross z = -y.
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(triangles.vertices[1]),
                                      p + QVector3D(-0.05625f, 0.05625f, 0)));
    // Distance 5 of 10 gives 255 * 0.5, cut to 127, in red and green.
    EXPECT_EQ(drawtest::UnpackColor(triangles.vertices[0].color), (ColorRGBA{127, 127, 0, 64}));
    // Vertex 3 opens the second triangle, that of the node with only blockedA set, which comes out
    // blue.
    EXPECT_EQ(drawtest::UnpackColor(triangles.vertices[3].color), (ColorRGBA{0, 0, 255, 64}));
}

TEST_F(SurfaceGraphDebugDraw, OnlyInTheNormalPassOfABuiltGraph)
{
    // The node would be drawn in a normal pass, so an empty list below comes from the pass or the
    // stale graph.
    FloorNode(0, 0).closed = true;
    FloorNode(0, 0).arrival = 0;
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    Chamber().DrawSurfaceNodeDebug();
    EXPECT_TRUE(Draws().empty());

    editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
    // The node keeps its closed flag, but without an update after the change the graph no longer
    // counts as built.
    Chamber().MarkGeometryChanged();
    Chamber().DrawSurfaceNodeDebug();
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
