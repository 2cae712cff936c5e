// What the chamber and the immediate drawing take from the real view: its
// light, the geometry flag a voxel edit or a save raises, the corner shading
// the chamber's cached edge codes pack, and the camera a recorded move moves.
#include <gtest/gtest.h>
#include <math.h>

#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "tests/support/editorworld.h"

namespace {

using drawtest::CountCalls;

using ViewDrawingContext = DrawTest;

class ChamberView : public EditorWorldTest
{
};

TEST_F(ViewDrawingContext, ContextBeginTakesTheLightDirectionAndViewportSize)
{
    // The open context is closed first so that the Begin below reads the light and the viewport
    // size afresh. Clearing the recording after that leaves the single Flush counted at the end to
    // Begin alone.
    ImmDraw_EndContext();
    Render().SetViewport(800, 600);
    Render().ClearRecording();
    ImmDraw_BeginContext();
    // The view's light looks down 65 degrees from a yaw of 135 degrees.
    const float pitch = 65.0f * float(M_PI) / 180.0f, yaw = 135.0f * float(M_PI) / 180.0f;
    // Yaw turns from +y towards +x, so its sine gives x and its cosine y. These angles make about
    // (0.30, -0.30, -0.91), a unit vector pointing mostly down.
    const QVector3D lightForward(cosf(pitch) * sinf(yaw), cosf(pitch) * cosf(yaw), -sinf(pitch));
    EXPECT_TRUE(coretest::NearlyEqual(ImmDraw_State().m_LightDirection, lightForward));
    EXPECT_EQ(ImmDraw_State().m_nViewportWidth, 800);
    EXPECT_EQ(ImmDraw_State().m_nViewportHeight, 600);
    EXPECT_EQ(Render().References(), 1);
    EXPECT_TRUE(Render().Rendering());
    EXPECT_EQ(CountCalls(Render().Calls(), "Flush"), 1u);
}

TEST_F(ChamberView, SetSolidWritesInsideOnlyAndFlagsTheViewportWhenThereIsOne)
{
    editorworld::SetMainWindowExists(false);
    Chamber().SetSolid(IntVector3D(1, 2, 3), true);  // no viewport yet
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(1, 2, 3)));
    // x = 9 lies outside the room. IsSolid answers true there although the cell's own flag is
    // false, so the two need not agree beyond the walls.
    Chamber().SetSolid(IntVector3D(9, 0, 0), false);
    EXPECT_TRUE(Chamber().IsSolid(IntVector3D(9, 0, 0)));
    EXPECT_FALSE(Chamber().CellAt(IntVector3D(9, 0, 0)).solid);

    editorworld::SetMainWindowExists(true);
    // Lowered first to give a known start: the write outside at x = -1 must leave the flag down,
    // and the write inside must raise it.
    GetEditorViewServices()->SetGeometryDirty(false);
    Chamber().SetSolid(IntVector3D(-1, 0, 0), false);
    EXPECT_FALSE(GetEditorViewServices()->IsGeometryDirty());
    Chamber().SetSolid(IntVector3D(1, 2, 3), false);
    EXPECT_TRUE(GetEditorViewServices()->IsGeometryDirty());
}

TEST_F(ChamberView, EdgeCodesPackTheViewportsCornerShading)
{
    // GetFaceEdgeCodes reads cached values, so the cache has to be filled before they are compared
    // with what the viewport computes on the spot.
    Chamber().UpdateVoxelCachedData();
    IEditorViewServices* viewport = GetEditorViewServices();
    for (const IntVector3D& voxel : {IntVector3D(0, 0, 0), IntVector3D(7, 5, 3), IntVector3D(3, 2, 0)})
        for (int face = 0; face < kOrientationCount; ++face)
        {
            // Codes are compared for surface faces alone; the test says nothing of what the cache
            // holds for the others.
            if (!Chamber().IsSurfaceFace(voxel, face))
                continue;
            int expected[4], actual[4];
            viewport->ComputeFaceCornerOcclusion(voxel, face, &expected[0], &expected[1], &expected[2], &expected[3]);
            Chamber().GetFaceEdgeCodes(voxel, face, actual[0], actual[1], actual[2], actual[3]);
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_EQ(actual[corner], expected[corner])
                    << testing::PrintToString(voxel) << " face " << face << " corner " << corner;
        }
}

TEST_F(ChamberView, ModifiedFlagsReachTheMainWindowOnlyWhenItExists)
{
    editorworld::SetMainWindowExists(false);
    Chamber().MarkModified();  // no main window yet: the flags alone
    EXPECT_TRUE(Chamber().IsModified());
    EXPECT_TRUE(Chamber().IsPreviewDirty());
    Chamber().SetPublishPending(true);
    Chamber().ClearModifiedFlags();
    EXPECT_FALSE(Chamber().IsModified() || Chamber().IsPreviewDirty() || Chamber().IsPublishPending());

    editorworld::SetMainWindowExists(true);
    GetEditorViewServices()->SetGeometryDirty(false);
    Chamber().MarkModified();
    // MarkModified has now run twice but the count is 1: the first call had no main window to
    // notify.
    EXPECT_EQ(editorworld::MainWindowModifiedCount(), 1);
    Chamber().ClearModifiedFlags();
    EXPECT_TRUE(GetEditorViewServices()->IsGeometryDirty());
}

TEST_F(ChamberView, MoveCameraMovesTheMainCameraTargetWhenThereIsOne)
{
    // Shifts of 0.01 and 0.005 count as no move, while 0.02 along one axis does.
    EXPECT_FALSE(CMoveCamera(QVector3D(1, 1, 1), QVector3D(1.01f, 0.995f, 1)).HasEffect());
    CMoveCamera move(QVector3D(1, 1, 1), QVector3D(1, 1, 1.02f));
    EXPECT_TRUE(move.HasEffect());
    EXPECT_STREQ(move.GetName().Text(), "CMoveWorld");
    editorworld::SetMainWindowExists(false);
    move.Do();  // no viewport yet: nothing to move

    editorworld::SetMainWindowExists(true);
    // The same action runs again now that a viewport exists, so a Do that found none must leave it
    // usable. Undo then restores the first target given to the constructor.
    move.Do();
    EXPECT_TRUE(coretest::NearlyEqual(GetEditorViewServices()->GetMainCamera().m_Target, QVector3D(1, 1, 1.02f)));
    move.Undo();
    EXPECT_TRUE(coretest::NearlyEqual(GetEditorViewServices()->GetMainCamera().m_Target, QVector3D(1, 1, 1)));
}

}  // namespace
