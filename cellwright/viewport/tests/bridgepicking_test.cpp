// The light bridge's strip as the view picks it: a drop target only while
// an item that stands on bridges is dragged.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>

#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemlightbridge.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

const IntVector3D kEast(1, 0, 0);
const IntVector3D kUp(0, 0, 1);

// Picks rendered through the host's selection mode over the 8 x 6 x 4 room
// seen from above, a flat bridge across it at z 2.
class BridgePicking : public HazardFieldTest<DrawTest>
{
protected:
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        view = std::make_unique<ViewportUnderTest>();
        view->resizeGL(640, 480);
        view->Settings().dropShadows = false;
        view->Aim(QVector3D(4, 3, 2), 30.0f, 50.0f, 30.0f);
    }

    void TearDown() override
    {
        g_InteractionState = INTERACTION_IDLE;
        view.reset();
        HazardFieldTest::TearDown();
    }

    ScreenPoint PixelOf(const QVector3D& point) const
    {
        const QVector3D screen = view->WorldToScreen(point, true);
        return ScreenPoint{int(lroundf(screen.x)), int(lroundf(screen.y))};
    }

    std::unique_ptr<ViewportUnderTest> view;
};

TEST_F(BridgePicking, TheStripIsADropTargetOnlyWhileAnItemThatStandsOnBridgesIsDragged)
{
    CItemLightBridge* bridge = NewBridge(IntVector3D(0, 3, 2));
    CEditorItemBase* cube = CreateFacing("ITEM_CUBE", IntVector3D(6, 1, 0), kEast, kUp);
    CEditorItemBase* button = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(1, 1, 0), kEast, kUp);
    ASSERT_TRUE(bridge && cube && button);
    const ScreenPoint pixel = PixelOf(QVector3D(4.5f, 3.5f, 2.5f));

    struct Case
    {
        const char* what;
        CEditorItemBase* dragged;
        int state;
        const char* startEnabled;
        bool dropTarget;
    } const cases[] = {
        // First, while the selection is unset and no carat is in the way.
        {"idle with the cube selected", cube, INTERACTION_IDLE, "1", false},
        {"dragging the cube", cube, INTERACTION_ITEM_DRAG, "1", true},
        {"dragging a copy of the cube", cube, INTERACTION_COPY_DRAG, "1", true},
        {"dragging a button", button, INTERACTION_ITEM_DRAG, "1", false},
        {"the bridge starts off", cube, INTERACTION_ITEM_DRAG, "0", false},
    };
    for (const Case& c : cases)
    {
        g_EditorItemFactory.SelectItem(c.dragged);
        g_InteractionState = c.state;
        bridge->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText(c.startEnabled), false);
        const int picked = view->ParsePickHits(pixel, true, true);
        const SelectionCorner_t end = g_VoxelTestChamber.GetSelection().GetEnd();
        if (c.dropTarget)
        {
            // The strip reads as the floor of the bridge's voxel.
            EXPECT_EQ(picked, RENDER_NAME_ITEM_SURFACE) << c.what;
            EXPECT_EQ(end, (SelectionCorner_t{IntVector3D(4, 3, 2), 2})) << c.what;
        }
        else
        {
            // The pick passes through it to the floor of the room.
            EXPECT_EQ(picked, RENDER_NAME_SURFACE) << c.what;
            EXPECT_EQ(end.voxel.z, 0) << c.what;
            EXPECT_EQ(end.face, 2) << c.what;
        }
    }
}

}  // namespace
