// Carat drags: the screen-to-world lines, the choice of the drag axis, the
// extrusion and block-move steps with their undo and sounds, corner knob
// resizing, and the hints drawn meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/viewport/tests/handlestestutil.h"

namespace {

using coretest::NearlyEqual;
using handlestest::CaratViewport;
// Expected sound lists. Inside EXPECT_EQ a braced list needs parentheses around it, or its commas
// would split the macro's arguments.
typedef std::vector<std::string> Strings;

const QVector3D kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// Plays drags without mouse input. StartCaratDrag sets the anchor, the starting face and whether
// the axis is still free; the update calls then take a pointer pixel, which usually comes from
// Along. The interaction state and the editor clock are globals, so TearDown puts them back for
// the tests that follow.
class CaratDrag : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        SetEditorViewServices(&view);
        g_InteractionState = INTERACTION_CARAT_DRAG;
        Room(IntVector3D(8, 8, 4));
    }
    void TearDown() override
    {
        g_InteractionState = INTERACTION_IDLE;
        g_EditorTime = 0.0;
        g_EditorFrameTime = 0.0;
        DrawTest::TearDown();
    }

    // An open room of that size seen obliquely from above, with the history
    // open for a drag as a press opens it.
    void Room(const IntVector3D& size)
    {
        editorworld::ResetChamber(size);
        // Aims at the room's middle, turned 30 degrees and looking 40 degrees down from 40 voxels
        // away, so that none of the three axes is seen end-on and a pixel can be told apart along
        // each.
        view.Look(ToQVector3D(size) * 0.5f, 30.0f, 40.0f, 40.0f);
        Manager().FlushBatches();
    }

    // The pointer where the anchor moved by that many voxels along the axis shows.
    ScreenPoint Along(const QVector3D& axis, float voxels) const
    {
        // Measured from the current anchor, so StartCaratDrag has to come first. The anchor is
        // where the drag began, which makes the voxel count a total since the start and not a
        // distance from the last move.
        return view.PixelOf(view.DragAnchor() + axis * voxels);
    }

    CaratViewport view;
};

// ---- Screen and world ---------------------------------------------------------------------------

TEST_F(CaratDrag, ScreenRaysMeetThePlaneWhereThePixelShowsIt)
{
    const QVector3D floorPoint(4, 4, 0);
    for (const ScreenPoint& pixel : {ScreenPoint{320, 240}, ScreenPoint{10, 20}, ScreenPoint{600, 470}})
    {
        // The plane is given by a point on it and its normal. Projecting the hit back must return
        // the pixel, so the two conversions are checked against each other.
        const QVector3D hit = view.ScreenRayToPlane(pixel, floorPoint, kZ);
        EXPECT_NEAR(hit.z, 0.0f, 1e-3f);
        const QVector3D back = view.WorldToScreen(hit, true);
        EXPECT_NEAR(back.x, float(pixel.x), 0.05f);
        EXPECT_NEAR(back.y, float(pixel.y), 0.05f);
    }
    // A ray running along the plane meets it nowhere.
    view.SetCameraAxes(QVector3D(), kY, kX, kZ);
    // The camera looks along +y from the origin and the plane's normal is x, so the centre ray
    // never comes nearer to x = 5. The zero vector is the answer for no hit, compared here with no
    // tolerance.
    EXPECT_TRUE(NearlyEqual(view.ScreenRayToPlane(ScreenPoint{320, 240}, QVector3D(5, 5, 5), kX), QVector3D(), 0.0f));
}

TEST_F(CaratDrag, ThePointerIsReadOnAPlaneThroughTheAxisThatFacesTheEye)
{
    view.StartCaratDrag(QVector3D(3, 3, 1), -1, false);
    // Covers both sides of the anchor, the anchor itself and fractions of a voxel, for which the
    // reading must not snap to whole steps.
    for (const QVector3D& axis : {kX, kY, kZ})
        for (float voxels : {-2.5f, 0.0f, 3.25f})
        {
            const QVector3D point =
                view.ScreenPointOnAxisPlane(Along(axis, voxels), view.DragAnchor(), RoundToIntVector3D(axis));
            // The point may lie off the axis, anywhere on the plane through it, so just its
            // component along the axis is compared.
            EXPECT_NEAR(Vec3Dot(point - view.DragAnchor(), axis), voxels, 0.05f);
        }
}

TEST_F(CaratDrag, TheMostFacingAxisPointsAgainstTheViewAndTiesKeepTheEarlier)
{
    // The sine of 45 degrees: (-s, -s, 0) is a unit vector whose x and y are equally large, which
    // makes a tie that x wins as the earlier axis.
    const float s = sqrtf(0.5f);
    struct Case
    {
        QVector3D forward;
        IntVector3D axis;
    } const cases[] = {
        {QVector3D(0, 0, -1), IntVector3D(0, 0, 1)},
        {QVector3D(1, 0, 0), IntVector3D(-1, 0, 0)},
        {QVector3D(0.6f, -0.8f, 0), IntVector3D(0, 1, 0)},
        {QVector3D(-s, -s, 0), IntVector3D(1, 0, 0)},
        {QVector3D(s, s, 0), IntVector3D(-1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // The largest component in size picks the axis and its sign is turned round: for (0.6,
        // -0.8, 0) that is y, and -0.8 gives +1.
        view.SetForward(c.forward);
        EXPECT_EQ(view.GetMostFacingAxis(), c.axis) << c.forward.x << " " << c.forward.y;
    }
}

TEST_F(CaratDrag, TheDragAxisFollowsThePointersDirectionFromTheAnchor)
{
    view.StartCaratDrag(QVector3D(4, 4, 1), -1, true);
    // Orientations 0 to 2 are +x, +y, +z and 3 to 5 are -x, -y, -z, so orientation % 3 names the
    // axis. Later tests rely on that.
    struct Case
    {
        QVector3D towards;
        int orientation;
    } const cases[] = {
        {kX, 0}, {kY, 1}, {kZ, 2}, {-kX, 3}, {-kY, 4}, {-kZ, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.ChooseDragAxis(Along(c.towards, 2.0f)), c.orientation) << c.orientation;
}

TEST_F(CaratDrag, OfTwoAxesThatLookAlikeOnScreenTheShorterIsNeverChosen)
{
    // Level and along the diagonal, x and y run along one screen line.
    view.Look(QVector3D(4, 4, 2), 45.0f, 0.0f, 40.0f);
    view.StartCaratDrag(QVector3D(4, 4, 1), -1, true);
    QVector3D directions[3];
    // Fills in the screen directions of x, y and z, and returns the index of the axis that looks
    // shortest.
    const int shortest = view.GetScreenAxisDirections(view.WorldToScreen(view.DragAnchor(), true), directions);
    ASSERT_NE(shortest, 2) << "z shows at full length";
    // A dot product above cos 10 degrees, about 0.985, means the two directions lie within 10
    // degrees of one line; the absolute value lets them run opposite ways.
    EXPECT_GT(fabsf(Vec3Dot(directions[0], directions[1])), cosf(10.0f * float(M_PI) / 180.0f));
    for (const QVector3D& towards : {kX, kY, QVector3D(-kX), QVector3D(-kY)})
    {
        const int chosen = view.ChooseDragAxis(Along(towards, 2.0f));
        // Needed before the remainder checks: -1 % 3 is -1 in C++, which would pass both of them.
        // Together the three leave one axis, the longer of x and y, whichever way the pointer
        // goes.
        EXPECT_GE(chosen, 0);
        EXPECT_NE(chosen % 3, shortest);
        EXPECT_NE(chosen % 3, 2);
    }
}

TEST_F(CaratDrag, ThePointerRightOnTheAnchorChoosesNoAxis)
{
    // Looking along +y at the anchor, which lands on the centre pixel exactly.
    view.SetCameraAxes(QVector3D(0, -10, 0), kY, kX, kZ);
    Select(IntVector3D(0, 0, 0), 2, IntVector3D(1, 1, 1), 5);
    view.StartCaratDrag(QVector3D(0, 0, 0), -1, true);
    EXPECT_EQ(view.ChooseDragAxis(ScreenPoint{320, 240}), -1);
    // Ten pixels to the right is +x. In the next check row 200 lies above the centre row 240,
    // since screen rows count downwards, and that is +z.
    EXPECT_EQ(view.ChooseDragAxis(ScreenPoint{330, 240}), 0);
    EXPECT_EQ(view.ChooseDragAxis(ScreenPoint{320, 200}), 2);

    // A drag keeps the face it had; with none yet nothing moves.
    view.UpdateExtrusionDrag(ScreenPoint{320, 240});
    EXPECT_EQ(view.HintFace(), -1);
    EXPECT_TRUE(view.FreeAxis());
    EXPECT_EQ(Chamber().GetSelection().GetMins(), IntVector3D(0, 0, 0));
    // Puts in face 3 by hand with the axis still free, so the next move may choose afresh; finding
    // no axis, it must leave the 3 alone.
    view.SetHint(3, 0, true);
    view.UpdateExtrusionDrag(ScreenPoint{320, 240});
    EXPECT_EQ(view.HintFace(), 3);
}

TEST_F(CaratDrag, AnAxisSeenEndOnIsNeverChosen)
{
    // From almost straight above, +z shows as a short stub on screen.
    view.Look(QVector3D(4, 4, 2), 30.0f, 85.0f, 40.0f);
    view.StartCaratDrag(QVector3D(4, 4, 1), -1, true);
    for (float voxels : {2.0f, -2.0f})
    {
        const ScreenPoint pointer = Along(kZ, voxels);
        // The stub has to be at least a pixel long. On the anchor's own pixel the answer would be
        // -1, and the test would cover the wrong case.
        ASSERT_FALSE(pointer.x == view.PixelOf(view.DragAnchor()).x && pointer.y == view.PixelOf(view.DragAnchor()).y);
        const int chosen = view.ChooseDragAxis(pointer);
        EXPECT_GE(chosen, 0);
        EXPECT_NE(chosen % 3, 2) << voxels;
    }
}

// ---- Extrusion steps ----------------------------------------------------------------------------

TEST_F(CaratDrag, DraggingBackPastTheStartTakesStepsBackBeforeCarving)
{
    // The same face at both ends selects a patch of surface, here the floor's face 2. Opposite
    // faces such as 2 and 5 select a block. The tests in this group use both forms.
    Select(IntVector3D(2, 2, 0), 2, IntVector3D(3, 3, 0), 2);
    view.StartCaratDrag(QVector3D(3, 3, 0), 2, false);

    view.UpdateExtrusionDrag(Along(kZ, 2.0f));
    EXPECT_EQ(view.HintCount(), 2);
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(2, 2, 1))) << "the floor came up two voxels";
    EXPECT_EQ(editorworld::SoundsPlayed(), (Strings{"JqEditor.ExtrudeGeo"}));

    // From +2 to -1 is three steps in one move: two that take the pulls back, then one push into
    // the floor.
    view.UpdateExtrusionDrag(Along(kZ, -1.0f));
    EXPECT_EQ(view.HintCount(), -1);
    // For a surface this is the face's normal even after a push, while a block drag turns it to
    // the direction of the step.
    EXPECT_EQ(view.DragVoxel(), IntVector3D(0, 0, 1));
    // The three steps add one sound, and carving is the one heard because the move ended below its
    // start.
    EXPECT_EQ(editorworld::SoundsPlayed(), (Strings{"JqEditor.ExtrudeGeo", "JqEditor.CarveGeo"}));
    EXPECT_TRUE(Chamber().IsModified());
    // Taken before the world is cleared, so that it can be compared with a chamber built up from
    // nothing.
    const ChamberSnapshot dragged = ChamberSnapshot::Take();

    // The same as one push from the start: both pulls were taken back.
    editorworld::Clear();
    // Registered again after the clearing, and then the same room and selection are rebuilt, so
    // the single push starts where the drag started.
    SetEditorViewServices(&view);
    Room(IntVector3D(8, 8, 4));
    Select(IntVector3D(2, 2, 0), 2, IntVector3D(3, 3, 0), 2);
    ASSERT_TRUE(Chamber().PushSelectedSurface());
    EXPECT_TRUE(ChamberSnapshot::Take() == dragged);
}

TEST_F(CaratDrag, TenStepsInOneMovePlayOneSound)
{
    Room(IntVector3D(16, 6, 4));
    // Face 0 of the wall at x = 0 looks along +x. The room is 16 long, so ten steps fit without
    // meeting the far wall.
    Select(IntVector3D(0, 2, 1), 0, IntVector3D(0, 3, 2), 0);
    view.StartCaratDrag(QVector3D(0, 3, 2), 0, false);
    view.UpdateExtrusionDrag(Along(kX, 10.0f));
    EXPECT_EQ(view.HintCount(), 10);
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(9, 2, 1)));
    // Ten steps fill x = 0 to 9; a solid voxel at 10 would mean an eleventh step.
    EXPECT_FALSE(Chamber().IsSolid(IntVector3D(10, 2, 1)));
    EXPECT_EQ(editorworld::SoundsPlayed(), (Strings{"JqEditor.ExtrudeGeo"}));

    // A move that asks for no step plays nothing.
    view.UpdateExtrusionDrag(Along(kX, 10.2f));
    EXPECT_EQ(editorworld::SoundsPlayed().size(), 1u);
    // If the count were measured from the last move, 10.2 voxels would ask for about ten more
    // steps.
    EXPECT_EQ(view.HintCount(), 10) << "the anchor is where the drag started";
}

TEST_F(CaratDrag, ABlockDragLocksItsAxisAfterItsFirstStep)
{
    Room(IntVector3D(12, 8, 4));
    // Voxels 3 to 4 in x and y and 1 to 2 in z end at (5, 5, 3), which is where the drag is
    // anchored.
    Select(IntVector3D(3, 3, 1), 2, IntVector3D(4, 4, 2), 5);
    view.StartCaratDrag(QVector3D(5, 5, 3), -1, true);

    view.UpdateExtrusionDrag(Along(kY, 1.0f));
    EXPECT_EQ(view.HintFace(), 1);
    EXPECT_EQ(view.HintCount(), 1);
    EXPECT_FALSE(view.FreeAxis());
    EXPECT_EQ(Chamber().GetSelection().GetMins(), IntVector3D(3, 4, 1));

    // Now a move along x is read along y: the block stays on its line.
    view.UpdateExtrusionDrag(Along(kX, 2.0f));
    EXPECT_EQ(view.HintFace(), 1);
    // Just x and z are compared, because how far the pointer's reading along y moves the block
    // depends on the view.
    EXPECT_EQ(Chamber().GetSelection().GetMins().x, 3);
    EXPECT_EQ(Chamber().GetSelection().GetMins().z, 1);

    // Backwards along the axis moves the block the other way.
    view.UpdateExtrusionDrag(Along(kY, -2.0f));
    EXPECT_EQ(view.HintCount(), -2);
    EXPECT_EQ(view.DragVoxel(), IntVector3D(0, -1, 0));
    // Counted from the start of the drag: y was 3, and two steps back make it 1.
    EXPECT_EQ(Chamber().GetSelection().GetMins(), IntVector3D(3, 1, 1));
}

TEST_F(CaratDrag, ARefusedStepLeavesTheCollisionHintShowingTheBlockingVoxels)
{
    // One voxel high: pulling the floor would push the item into the ceiling.
    Room(IntVector3D(8, 8, 1));
    // The item stands on a voxel of the floor patch that is about to be pulled up, so the step
    // would have to carry it along.
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    editorworld::AddItem(spec);
    Select(IntVector3D(2, 2, 0), 2, IntVector3D(3, 3, 0), 2);
    view.StartCaratDrag(QVector3D(3, 3, 0), 2, false);

    view.UpdateExtrusionDrag(Along(kZ, 1.0f));
    EXPECT_EQ(view.HintCount(), 0);
    // A refused step sets the fade to its full 2.0, from which drawing the hint counts it down.
    EXPECT_EQ(view.CollisionHintFade(), 2.0f);
    EXPECT_TRUE(editorworld::SoundsPlayed().empty());

    g_EditorTime = 0.0;
    // Drawing takes the frame time off the fade, so one frame of 0.05 leaves 1.95.
    g_EditorFrameTime = 0.05;
    view.BeginRenderPass(RENDER_PASS_NORMAL);
    Render().ClearRecording();
    view.DrawExtrusionCollisionHint();
    view.EndRenderPass();
    EXPECT_FLOAT_EQ(view.CollisionHintFade(), 1.95f);

    // A box inside the item's voxel, in red at trunc(2.0 / 2 x 96%) of 255 x 0.376.
    size_t redVertices = 0;
    for (const standin::RecordedDraw& draw : Draws())
        for (const standin::RecordedVertex& v : draw.vertices)
        {
            if (drawtest::UnpackColor(v.color) != ColorRGBA{255, 0, 0, 96})
                continue;
            ++redVertices;
            const QVector3D p = drawtest::Position(v);
            // Each red vertex has to stay at least 0.04 inside the item's voxel, which spans (2,
            // 2, 0) to (3, 3, 1).
            EXPECT_TRUE(p.x >= 2.04f && p.x <= 2.96f && p.y >= 2.04f && p.y <= 2.96f && p.z >= 0.04f && p.z <= 0.96f);
        }
    // The loop above also passes when nothing is drawn, so the count proves that there were
    // vertices to compare.
    EXPECT_GT(redVertices, 0u);

    // Outside the normal pass, or once the fade ran out, nothing.
    for (int pass : {RENDER_PASS_PICKING, RENDER_PASS_GLOW})
    {
        Render().ClearRecording();
        view.BeginRenderPass(pass);
        view.DrawExtrusionCollisionHint();
        view.EndRenderPass();
        EXPECT_TRUE(Draws().empty()) << pass;
    }
    view.SetCollisionHintFade(0.0f);
    Render().ClearRecording();
    view.BeginRenderPass(RENDER_PASS_NORMAL);
    view.DrawExtrusionCollisionHint();
    view.EndRenderPass();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(CaratDrag, ABlockIsBlockedByItemsInTheLayerItMovesInto)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(3, 2, 0);  // on the floor beside the block
    editorworld::AddItem(spec);
    spec.voxel = IntVector3D(1, 2, 0);  // behind it: not in the way
    editorworld::AddItem(spec);
    Select(IntVector3D(2, 2, 0), 2, IntVector3D(2, 2, 0), 5);
    // The direction and the fade are set by hand instead of through a refused drag. The block at x
    // = 2 then moves into the layer x = 3.
    view.SetDragVoxel(IntVector3D(1, 0, 0));
    view.SetCollisionHintFade(1.0f);
    view.BeginRenderPass(RENDER_PASS_NORMAL);
    Render().ClearRecording();
    view.DrawExtrusionCollisionHint();
    view.EndRenderPass();
    bool sawBlocker = false;
    for (const standin::RecordedDraw& draw : Draws())
        for (const standin::RecordedVertex& v : draw.vertices)
        {
            const QVector3D p = drawtest::Position(v);
            // Takes in every vertex drawn, whatever its colour: a box around the item behind the
            // block would lie between x = 1 and 2 and fail.
            EXPECT_TRUE(p.x >= 3.04f && p.x <= 3.96f) << p.x;
            sawBlocker = true;
        }
    EXPECT_TRUE(sawBlocker);
}

// ---- Resizing -----------------------------------------------------------------------------------

TEST_F(CaratDrag, CornerKnobsResizeWithinTheChamberAndTheOtherCorner)
{
    // The held corner follows the pointer and is then clamped. The minimum's x goes 2 - 5 = -3 and
    // stops at 0; the maximum's x goes 3 + 20 = 23 and stops at 7 in a room 8 wide. A corner
    // cannot pass the other one either: the minimum's y goes 2 + 4 = 6 and stops at the maximum's
    // 3.
    struct Case
    {
        const char* name;
        int knob;
        QVector3D towards;
        float voxels;
        IntVector3D mins, maxs;
    } const cases[] = {
        {"minimum out past 0", RENDER_NAME_HANDLE_CARAT_MINS, -kX, 5.0f, IntVector3D(0, 2, 1), IntVector3D(3, 3, 2)},
        {"minimum in past the maximum", RENDER_NAME_HANDLE_CARAT_MINS, kY, 4.0f, IntVector3D(2, 3, 1),
         IntVector3D(3, 3, 2)},
        {"minimum one down", RENDER_NAME_HANDLE_CARAT_MINS, -kZ, 1.0f, IntVector3D(2, 2, 0), IntVector3D(3, 3, 2)},
        {"maximum out past the chamber", RENDER_NAME_HANDLE_CARAT_MAXS, kX, 20.0f, IntVector3D(2, 2, 1),
         IntVector3D(7, 3, 2)},
        {"maximum in past the minimum", RENDER_NAME_HANDLE_CARAT_MAXS, -kZ, 3.0f, IntVector3D(2, 2, 1),
         IntVector3D(3, 3, 1)},
    };
    for (const Case& c : cases)
    {
        // Selected anew each round, because the round before has resized the box.
        Select(IntVector3D(2, 2, 1), 2, IntVector3D(3, 3, 2), 5);
        view.StartCaratDrag(QVector3D(4, 4, 3), -1, true);
        // The resize reads the last pick to know which of the two corners is held.
        view.SetLastPick(c.knob);
        view.UpdateCaratResize(Along(c.towards, c.voxels));
        const CVoxelSelection& selection = Chamber().GetSelection();
        EXPECT_EQ(selection.GetMins(), c.mins) << c.name;
        EXPECT_EQ(selection.GetMaxs(), c.maxs) << c.name;
        // The faces must stay 2 and 5 so that the selection remains a block, even when the clamp
        // leaves it one voxel thick.
        EXPECT_EQ(selection.GetStart().face, 2) << c.name;
        EXPECT_EQ(selection.GetEnd().face, 5) << c.name;
    }
}

TEST_F(CaratDrag, AResizedBoxKeepsItsAxisUntilItIsBackToItsStart)
{
    Select(IntVector3D(2, 2, 1), 2, IntVector3D(3, 3, 2), 5);
    view.StartCaratDrag(QVector3D(4, 4, 3), -1, true);
    view.SetLastPick(RENDER_NAME_HANDLE_CARAT_MAXS);
    view.UpdateCaratResize(Along(kX, 2.0f));
    EXPECT_EQ(view.HintFace(), 0);
    EXPECT_EQ(Chamber().GetSelection().GetMaxs(), IntVector3D(5, 3, 2));
    // Changed: a pointer along y is still read along x.
    view.UpdateCaratResize(Along(kY, 2.0f));
    EXPECT_EQ(view.HintFace(), 0);
    EXPECT_EQ(Chamber().GetSelection().GetMaxs().y, 3);
    // Zero voxels is the anchor itself, so the box has its starting size again and the axis is
    // released.
    view.UpdateCaratResize(Along(kX, 0.0f));
    EXPECT_EQ(Chamber().GetSelection().GetMaxs(), IntVector3D(3, 3, 2));
    // Back at the start: the next move picks afresh.
    view.UpdateCaratResize(Along(kY, 2.0f));
    EXPECT_EQ(view.HintFace(), 1);
    EXPECT_EQ(Chamber().GetSelection().GetMaxs(), IntVector3D(3, 5, 2));
}

// ---- The extrusion hint -------------------------------------------------------------------------

// Each set of arrows draws its drifting rings as one batch of 32 thick segments.
size_t ArrowSets(const std::vector<standin::RecordedDraw>& draws)
{
    size_t sets = 0;
    for (const standin::RecordedDraw& draw : draws)
        sets += draw.vertices.size() == 32u * 4u ? 1 : 0;
    return sets;
}

TEST_F(CaratDrag, TheHintShowsTheDirectionsTheDragCanStillTake)
{
    // A surface can go out or in, hence two sets until a step settles the direction. A free block
    // has two ways on three axes, six in all, and four when z is seen end-on. A block that has
    // taken a step shows one.
    struct Case
    {
        const char* name;
        bool surface;
        float pitch;
        int face, count;
        bool freeAxis;
        size_t arrowSets;
    } const cases[] = {
        {"surface before a step: both ways", true, 40.0f, 2, 0, false, 2},
        {"surface after steps: onwards", true, 40.0f, 2, 3, false, 1},
        {"block with a free axis", false, 40.0f, -1, 0, true, 6},
        {"block with a free axis, z end-on", false, 85.0f, -1, 0, true, 4},
        {"block on its axis", false, 40.0f, 1, -2, false, 1},
    };
    for (const Case& c : cases)
    {
        view.Look(QVector3D(4, 4, 2), 30.0f, c.pitch, 40.0f);
        if (c.surface)
            Select(IntVector3D(2, 2, 0), 2, IntVector3D(3, 3, 0), 2);
        else
            Select(IntVector3D(2, 2, 1), 2, IntVector3D(3, 3, 2), 5);
        view.StartCaratDrag(QVector3D(3, 3, 1), c.face, c.freeAxis);
        // Replaces the count of 0 that a fresh drag starts with, so the later stages of a drag are
        // shown without moving anything.
        view.SetHint(c.face, c.count, c.freeAxis);
        view.BeginRenderPass(RENDER_PASS_NORMAL);
        Render().ClearRecording();
        view.DrawExtrusionHint();
        view.EndRenderPass();
        EXPECT_EQ(ArrowSets(Draws()), c.arrowSets) << c.name;
    }

    // Only in the normal pass of a carat drag.
    g_InteractionState = INTERACTION_CARAT_RESIZE;
    view.BeginRenderPass(RENDER_PASS_NORMAL);
    Render().ClearRecording();
    view.DrawExtrusionHint();
    view.EndRenderPass();
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
