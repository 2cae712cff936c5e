// A hazard field's far end dragged with the host's mouse through the entry
// object's queue, every pick rendered through the stand-in's selection mode:
// the press on its model starts the drag, each move over the pick strips
// ahead of it or behind it steps it one voxel along the field, and the
// release hands the selection back to the field.
#include <gtest/gtest.h>

#include <math.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/keel/testcontrol.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kLookAlongX = 90.0f;              // the view's yaw
constexpr float kOrbitDegreesPerWidth = 310.0f;  // a drag across the view turns it this far

class FarEndDrag : public HazardFieldTest<InputEventTest>
{
protected:
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        keeltest::UseManualClock(100.0);
        editorworld::ResetChamber(IntVector3D(9, 9, 3));
        EnableInput();
        editorworld::ClearPickHits();
        View().resizeGL(kWidth, kHeight);
        View().GetMainCamera().m_Target = QVector3D(4.5f, 4.5f, 0.0f);
        // Turned to look along +x, across the field, so that its pick strips
        // lie wholly in front of the eye.
        View().OrbitCamera(ScreenDelta{(kLookAlongX - View().GetYaw()) / kOrbitDegreesPerWidth * float(kWidth), 0.0f});
        // The far end's emitter model is a unit cube, picked as model 2.
        for (int model = 0; model < 3; ++model)
            editorworld::AddModel();
        g_EditorItemFactory.SetSubTypeModelInfo(
            g_EditorItemFactory.FindItemDefinitionIndex("ITEM_BARRIER_HAZARD_EXTENT"), 0, 0, 1, 2, 0);

        hazard = NewField(IntVector3D(4, 4, 0), IntVector3D(0, 0, 1), kFizzlerSubType, 1, 1);
        ASSERT_NE(hazard, nullptr);
        farEnd = hazard->GetExtentB();
        ASSERT_NE(farEnd, nullptr);
        forward = farEnd->GetForwardVector();
        g_EditorItemFactory.SelectItem(hazard);
        Actions().FlushBatches();
        // The editor's validity pass puts the far end's model in place, and
        // the first pick sets the view's camera up.
        g_EditorItemFactory.RebuildItemGrid();
        ImmDraw_BeginContext();
        View().PickAt(ScreenPoint{0, 0});
        ImmDraw_EndContext();
    }

    void TearDown() override
    {
        keeltest::UseRealClock();
        HazardFieldTest::TearDown();
    }

    ScreenPoint PixelOf(const QVector3D& point) const
    {
        const QVector3D screen = View().WorldToScreen(point, true);
        return ScreenPoint{int(lroundf(screen.x)), int(lroundf(screen.y))};
    }

    // The pixel at the centre of the far end's emitter model, which it
    // draws while its field is selected; (-1, -1) when a pick there does
    // not hover it.
    ScreenPoint ModelPixel() const
    {
        const ScreenPoint pixel =
            PixelOf(farEnd->GetModelPosition() + QVector3D(0.5f, 0.5f, 0.5f) + farEnd->GetLocalOffset());
        ImmDraw_BeginContext();
        const bool hovered = View().PickAt(pixel) == RENDER_NAME_GHOST_MODEL && View().GetHoveredItem() == farEnd;
        ImmDraw_EndContext();
        return hovered ? pixel : ScreenPoint{-1, -1};
    }

    // A point on the plane of the far end's pick strips, steps voxels along
    // the field from it.
    ScreenPoint StripPixel(float steps) const
    {
        const QVector3D f = ToQVector3D(forward);
        return PixelOf(farEnd->GetModelPosition() + QVector3D(0.5f, 0.5f, 0.5f) + hazard->GetLocalOffset() +
                       f * (0.25f + steps));
    }

    // How far the far end stands from the emitter along its field.
    int Distance() const { return (farEnd->GetVoxelPosition() - hazard->GetVoxelPosition()).Dot(forward); }

    static CQJqEditorViewport& View() { return *GetEditorViewport(); }
    static CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

    CItemBarrierHazard* hazard = nullptr;
    CItemBarrierHazardExtent* farEnd = nullptr;
    IntVector3D forward;
};

TEST_F(FarEndDrag, MovesStepTheFarEndAlongItsFieldUpToAWallButNeverBehindTheEmitter)
{
    // A wall across the field three voxels on from the far end.
    const IntVector3D wall = farEnd->GetVoxelPosition() + forward * 3;
    for (int side = 0; side < 9; ++side)
        for (int z = 0; z < 3; ++z)
        {
            IntVector3D voxel = wall;
            voxel.z = z;
            if (forward.x != 0)
                voxel.y = side;
            else
                voxel.x = side;
            editorworld::SetSolid(voxel, true);
        }
    ASSERT_EQ(Distance(), 1);

    const ScreenPoint press = ModelPixel();
    ASSERT_GE(press.x, 0) << "the far end's model is in view";
    QueuedPress(HOST_MOUSE_LEFT, press.x, press.y);
    ASSERT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    ASSERT_EQ(g_EditorItemFactory.GetSelectedItem(), farEnd);

    // Ahead of it and behind it along the field: one step a move, up to the
    // wall and back to the emitter, but no further.
    const struct
    {
        float pointer;  // voxels along the field from the far end
        int distance;   // where the far end stands after the move
    } moves[] = {{3, 2}, {3, 3}, {3, 3}, {-3, 2}, {-3, 1}, {-3, 0}, {-3, 0}};
    for (const auto& move : moves)
    {
        const ScreenPoint pointer = StripPixel(move.pointer);
        QueuedMove(pointer.x, pointer.y);
        EXPECT_EQ(Distance(), move.distance) << "pointer " << move.pointer;
    }
    EXPECT_FALSE(farEnd->HasErrorFlag(0));
    const ScreenPoint last = StripPixel(-3.0f);
    QueuedRelease(HOST_MOUSE_LEFT, last.x, last.y);
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), hazard) << "the drop hands the selection to the field";

    Actions().FlushIfRequested();
    Actions().Undo();
    EXPECT_EQ(Distance(), 1) << "the whole drag is one step";
}

}  // namespace
