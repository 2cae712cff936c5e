// A cube and its dropper dragged with the host's mouse through the entry
// object's queue: either half carries the other along its vertical line, the
// dropper's drag lets ceilings be picked from behind until it is dropped, and
// each drag is one undo step for both halves.
#include <gtest/gtest.h>

#include <math.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/itemclasses/itemcube.h"
#include "cellwright/itemclasses/itemcubedropper.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/keel/testcontrol.h"

namespace {

using Hit = editorworld::PickHit;

const IntVector3D kUp(0, 0, 1);
const IntVector3D kDown(0, 0, -1);
// The chamber is 10 x 10 x 8: a dropper hangs at z 7 over a cube at z 0.
constexpr int kTopZ = 7;

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

Hit Model(const CEditorItemBase* item) { return Hit{{RENDER_NAME_MODEL, unsigned(item->GetID())}}; }

// The chamber face seen at the voxel whose outward normal is the given one.
Hit Surface(const IntVector3D& normal, const IntVector3D& voxel)
{
    return Hit{{RENDER_NAME_SURFACE, unsigned(OrientationFromNormal(normal)), unsigned(voxel.x), unsigned(voxel.y),
                unsigned(voxel.z), 0, 0xFFFFFFFFu}};
}

class CubeDropperQueue : public ChamberInputTest
{
protected:
    void SetUp() override
    {
        ChamberInputTest::SetUp();
        editorworld::ResetChamber(IntVector3D(10, 10, 8));
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        Factory().InitEditorSounds();
        editorworld::SetPickedHits({});

        // A cube from the palette on the floor: its dropper comes along.
        CEditorItemBase* item = Factory().CreateItemFromPalette(
            Factory().FindItemDefinitionIndex(CUtlText("ITEM_CUBE")), kCubeTypeWeighted, IntVector3D(4, 4, 0));
        cube = dynamic_cast<CItemCube*>(item);
        ASSERT_NE(cube, nullptr);
        Actions().RecordAction(new CAddObject(true, cube));
        cube->OnPlaced();
        Actions().FlushBatches();
        dropper = cube->GetDropper();
        ASSERT_NE(dropper, nullptr);
        ASSERT_EQ(dropper->GetVoxelPosition(), IntVector3D(4, 4, kTopZ));
        Actions().Clear();
        keeltest::ClearLog();
    }

    // The pointer moves right a little each step, so every move is a move.
    void PressOn(const CEditorItemBase* item)
    {
        m_nX = 200;
        editorworld::SetPickedHits({Model(item)});
        QueuedPress(HOST_MOUSE_LEFT, m_nX, 200);
    }
    void MoveOver(const Hit& hit)
    {
        m_nX += 5;
        editorworld::SetPickedHits({hit});
        QueuedMove(m_nX, 200);
    }
    void ReleaseOver(const Hit& hit)
    {
        editorworld::SetPickedHits({hit});
        QueuedRelease(HOST_MOUSE_LEFT, m_nX, 200);
        Actions().FlushIfRequested();
    }

    static int PickMask() { return GetEditorViewServices()->GetBackfacePickMask(); }

    void ExpectPairAt(int x, int y) const
    {
        EXPECT_EQ(cube->GetVoxelPosition(), IntVector3D(x, y, 0));
        EXPECT_EQ(cube->GetUpVector(), kUp);
        EXPECT_EQ(dropper->GetVoxelPosition(), IntVector3D(x, y, kTopZ));
        EXPECT_EQ(dropper->GetUpVector(), kDown);
    }

    CItemCube* cube = nullptr;
    CItemCubeDropper* dropper = nullptr;
    int m_nX = 200;
};

TEST_F(CubeDropperQueue, DraggingTheCubeCarriesTheDropperAndOneUndoTakesBothBack)
{
    const int stepsBefore = Actions().GetUndoCount();
    PressOn(cube);
    ASSERT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    EXPECT_EQ(Factory().GetSelectedItem(), cube);
    EXPECT_EQ(PickMask(), 0) << "a cube's drag leaves ceilings one-sided";

    MoveOver(Surface(kUp, IntVector3D(2, 6, 0)));
    ExpectPairAt(2, 6);
    MoveOver(Surface(kUp, IntVector3D(7, 3, 0)));
    ExpectPairAt(7, 3);
    ReleaseOver(Surface(kUp, IntVector3D(7, 3, 0)));
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    ExpectPairAt(7, 3);

    EXPECT_EQ(Actions().GetUndoCount(), stepsBefore + 1) << "the whole drag is one step";
    Actions().Undo();
    ExpectPairAt(4, 4);
    Actions().Redo();
    ExpectPairAt(7, 3);
}

TEST_F(CubeDropperQueue, ADroppersDragPicksCeilingsFromBehindCarriesTheCubeAndTheDropClearsTheMask)
{
    const int stepsBefore = Actions().GetUndoCount();
    PressOn(dropper);
    ASSERT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG);
    EXPECT_EQ(Factory().GetSelectedItem(), dropper);
    EXPECT_EQ(PickMask(), kDropperCeilingPickFace);

    MoveOver(Surface(kDown, IntVector3D(1, 2, kTopZ)));
    ExpectPairAt(1, 2);
    EXPECT_EQ(PickMask(), kDropperCeilingPickFace) << "held for the whole drag";
    MoveOver(Surface(kDown, IntVector3D(6, 8, kTopZ)));
    ExpectPairAt(6, 8);
    ReleaseOver(Surface(kDown, IntVector3D(6, 8, kTopZ)));
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    EXPECT_EQ(PickMask(), 0);
    ExpectPairAt(6, 8);

    EXPECT_EQ(Actions().GetUndoCount(), stepsBefore + 1) << "the whole drag is one step";
    Actions().Undo();
    ExpectPairAt(4, 4);
    Actions().Redo();
    ExpectPairAt(6, 8);
}

// A dropper dragged out of the palette over the floor of a new chamber in
// the starting view, every pick rendered.
class PaletteDropperDrag : public ChamberInputTest
{
protected:
    void SetUp() override
    {
        ChamberInputTest::SetUp();
        editorworld::ResetChamber(kDefaultChamberSize);
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        Factory().InitEditorSounds();
        editorworld::ClearPickHits();
        // What the starting view sees from the front: the floor and the two
        // far walls; the ceiling and the near walls it sees from behind.
        editorworld::SetCameraFacingFaces(1 << 2 | 1 << 3 | 1 << 4);
        View().resizeGL(1024, 768);
        View().ResetCamera();
        ImmDraw_BeginContext();
        View().PickAt(ScreenPoint{0, 0});  // sets the camera up
        ImmDraw_EndContext();
    }

    static CQJqEditorViewport& View() { return *GetEditorViewport(); }

    ScreenPoint PixelOf(const QVector3D& point) const
    {
        const QVector3D screen = View().WorldToScreen(point, true);
        return ScreenPoint{int(lroundf(screen.x)), int(lroundf(screen.y))};
    }
};

TEST_F(PaletteDropperDrag, ADropperDraggedOverTheFloorHangsFromTheCeilingAboveItAndIsValid)
{
    const IntVector3D floor(4, 3, 0), ceiling(4, 3, kDefaultChamberSize.z - 1);
    const ScreenPoint pointer = PixelOf(QVector3D(4.5f, 3.5f, 0.0f));
    for (const char* type : {"ITEM_DROPPER_CUBE", "ITEM_DROPPER_PAINT"})
    {
        Factory().Clear();
        ImmDraw_BeginContext();
        ASSERT_EQ(View().PickAt(pointer), RENDER_NAME_SURFACE) << "the floor is in view";
        View().BeginPaletteDrag(pointer.x, pointer.y, Factory().FindItemDefinitionIndex(CUtlText(type)), 0);
        ImmDraw_EndContext();
        ASSERT_EQ(g_InteractionState, INTERACTION_ITEM_DRAG) << type;
        CEditorItemBase* dropper = Factory().GetSelectedItem();
        ASSERT_NE(dropper, nullptr) << type;
        QueuedRelease(HOST_MOUSE_LEFT, pointer.x, pointer.y);
        Actions().FlushIfRequested();

        EXPECT_EQ(dropper->GetVoxelPosition(), ceiling) << type;
        EXPECT_EQ(dropper->GetUpVector(), kDown) << type;
        const CEditorItemBase* partner = dropper->GetLinkedItem();
        ASSERT_NE(partner, nullptr) << type;
        EXPECT_EQ(partner->GetVoxelPosition(), floor) << type << ": its partner lies below it";
        EXPECT_EQ(partner->GetUpVector(), kUp) << type;
        EXPECT_EQ(GetEditorViewServices()->GetBackfacePickMask(), 0) << type << ": the drop ends the ceiling picks";
        EXPECT_TRUE(Factory().ValidateItems()) << type << ": the export goes ahead";
    }
}

}  // namespace
