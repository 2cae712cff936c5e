// Lift and rail handles dragged with the mouse through the entry object's
// queue: a press on the handle's model, moves over the strips the dragged
// handle is picked on (its voxel, the one ahead, the one behind), and the
// release that hands the selection back to the platform.
#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itempistonplatformextent.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "standin/keel/testcontrol.h"

namespace {

using Hit = editorworld::PickHit;

const IntVector3D kUp(0, 0, 1);
const IntVector3D kEast(1, 0, 0);
const IntVector3D kNorth(0, 1, 0);
const int kFloorFace = OrientationFromNormal(kUp);

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

// A handle's model under the pointer.
Hit HandleModel(const CEditorItemBase* handle)
{
    return Hit{{RENDER_NAME_GHOST_MODEL, unsigned(handle->GetID())}};
}

// The strip of a dragged handle that stands for the voxel.
Hit Strip(const IntVector3D& voxel)
{
    return Hit{{RENDER_NAME_ITEM_SURFACE, unsigned(kFloorFace), unsigned(voxel.x), unsigned(voxel.y),
                unsigned(voxel.z), 0, 0xFFFFFFFFu}};
}

// A chamber of 10 x 10 x 8 voxels whose bottom layer is a floor slab.
class QueuedHandleDrag : public InputEventTest
{
protected:
    void SetUp() override
    {
        InputEventTest::SetUp();
        keeltest::UseManualClock(100.0);
        editorworld::ResetChamber(IntVector3D(10, 10, 8));
        editorworld::SetFloorSlab(10, 10);
        ReadProjectDefinitions(Factory());
        EnableInput();
    }

    void TearDown() override
    {
        keeltest::UseRealClock();
        InputEventTest::TearDown();
    }

    // An item of the type on the floor at the voxel facing north, its
    // handles made as the palette makes them, selected.
    template <typename Platform>
    Platform* Add(const char* type, const IntVector3D& voxel)
    {
        IntVector3D angles;
        IntAxesToAngles(kNorth, kUp, angles);
        auto* platform = dynamic_cast<Platform*>(Factory().CreateItemByType(CUtlText(type), voxel, angles));
        EXPECT_NE(platform, nullptr);
        if (!platform)
            return nullptr;
        platform->CreateLinkedItems();
        platform->SetPlaced(true);
        Factory().SelectItem(platform);
        Actions().Clear();
        return platform;
    }

    // The pointer moves right a little each step, so every move is a move.
    void PressOn(CEditorItemBase* handle)
    {
        m_nX = 200;
        editorworld::SetPickedHits({HandleModel(handle)});
        QueuedPress(HOST_MOUSE_LEFT, m_nX, 200);
    }
    void MoveOver(const IntVector3D& voxel)
    {
        m_nX += 5;
        editorworld::SetPickedHits({Strip(voxel)});
        QueuedMove(m_nX, 200);
    }
    // The pointer moves on over the strip ahead of the handle, step by step.
    void MoveAhead(const CEditorItemBase* handle, const IntVector3D& direction, int steps)
    {
        for (int i = 0; i < steps; ++i)
            MoveOver(handle->GetVoxelPosition() + direction);
    }
    void Release()
    {
        editorworld::SetPickedHits({});
        QueuedRelease(HOST_MOUSE_LEFT, m_nX, 200);
        Actions().FlushIfRequested();
    }

    static void ExpectPlatformSelectedWithTheCaratOnItsFace(const CEditorItemBase* platform)
    {
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
        EXPECT_EQ(Factory().GetSelectedItem(), platform);
        const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
        EXPECT_EQ(selection.GetStart().voxel, platform->GetVoxelPosition());
        EXPECT_EQ(selection.GetEnd().voxel, platform->GetVoxelPosition());
        EXPECT_EQ(selection.GetEnd().face, OrientationFromNormal(platform->GetUpVector()));
    }

    int m_nX = 200;
};

TEST_F(QueuedHandleDrag, ARailHandleSlidesOutToTheLastVoxelWithFloorUnderItAndNeverBehindThePlatform)
{
    const IntVector3D v(2, 4, 1);
    auto* platform = Add<CItemRailPlatform>("ITEM_RAIL_PLATFORM", v);
    ASSERT_NE(platform, nullptr);
    CItemRailPlatformExtent* east = nullptr;
    for (int i = 0; i < CItemRailPlatform::kExtentCount; ++i)
        if (platform->GetExtent(i)->GetForwardVector() == kEast)
            east = platform->GetExtent(i);
    ASSERT_NE(east, nullptr);
    // A gap in the floor at x 6.
    editorworld::SetSolid(IntVector3D(6, 4, 0), false);

    PressOn(east);
    EXPECT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    EXPECT_EQ(Factory().GetSelectedItem(), east);
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetEnd().voxel, v) << "the carat on the handle's voxel";

    // Behind the platform: nothing moves.
    MoveOver(v - kEast);
    EXPECT_EQ(east->GetVoxelPosition(), v);
    // Ahead, a voxel a move, until the floor ends.
    MoveAhead(east, kEast, 2);
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(4, 4, 1));
    MoveAhead(east, kEast, 3);
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(5, 4, 1));
    // Off its line: ignored.
    MoveOver(IntVector3D(5, 5, 1));
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(5, 4, 1));
    // Back over the strip behind it, one voxel.
    MoveOver(IntVector3D(4, 4, 1));
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(4, 4, 1));

    Release();
    ExpectPlatformSelectedWithTheCaratOnItsFace(platform);
    EXPECT_EQ(platform->GetTravelAxis(), kEast);

    // The whole drag is one undo step.
    Actions().Undo();
    EXPECT_EQ(east->GetVoxelPosition(), v);
    Actions().Redo();
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(4, 4, 1));
}

TEST_F(QueuedHandleDrag, LiftHandlesClimbToTheirLimitsStopUnderSolidVoxelsAndIgnoreSidewaysTargets)
{
    const IntVector3D v(4, 4, 1);
    auto* lift = Add<CItemPistonPlatform>("ITEM_PISTON_PLATFORM", v);
    ASSERT_NE(lift, nullptr);
    CItemPistonPlatformExtent* start = lift->GetStartExtent();
    CItemPistonPlatformExtent* end = lift->GetEndExtent();

    PressOn(start);
    EXPECT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    MoveOver(v + kEast);
    EXPECT_EQ(start->GetVoxelPosition(), v) << "a sideways target";
    MoveAhead(start, kUp, 6);
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp * 4) << "the start handle's limit";
    Release();
    ExpectPlatformSelectedWithTheCaratOnItsFace(lift);

    PressOn(end);
    MoveAhead(end, kUp, 6);
    EXPECT_EQ(end->GetVoxelPosition(), v + kUp * 3) << "the end handle's limit";
    Release();
    ExpectPlatformSelectedWithTheCaratOnItsFace(lift);

    // Under a solid voxel at level 3 the end handle needs the voxel above
    // it free: it stops at level 1.
    editorworld::SetSolid(v + kUp * 3, true);
    PressOn(end);
    MoveOver(v);
    MoveAhead(end, kUp, 4);
    EXPECT_EQ(end->GetVoxelPosition(), v + kUp);
    Release();

    Actions().Undo();
    EXPECT_EQ(end->GetVoxelPosition(), v + kUp * 3);
    Actions().Undo();
    EXPECT_EQ(end->GetVoxelPosition(), v);
    EXPECT_EQ(start->GetVoxelPosition(), v + kUp * 4);
}

}  // namespace
