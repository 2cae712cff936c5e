// The light bridge over our own item definitions: how far it reaches, the
// voxels it takes, which steps of the chamber's traces it stops, its power
// rule, re-anchoring what stands on it, its strip and its map text (the
// strip as the view picks it is tested with the view).
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itemlightbridge.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "tests/support/fixturefile.h"

namespace {

const IntVector3D kEast(1, 0, 0);
const IntVector3D kNorth(0, 1, 0);
const IntVector3D kUp(0, 0, 1);
const IntVector3D kDown(0, 0, -1);

CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

std::string StartEnabled(const CEditorItemBase* item)
{
    return item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text();
}

class LightBridge : public HazardFieldTest<EditorWorldTest>
{
};

TEST_F(LightBridge, IsTheClassOfItsItemTypeAndEndsBeforeSolidVoxelsButNotOtherBridges)
{
    // Room 8 x 6 x 4; a pillar at (5, 2, 1) across the first bridge's way.
    editorworld::SetSolid(IntVector3D(5, 2, 1), true);
    CItemLightBridge* bridge = NewBridge(IntVector3D(0, 2, 1));
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->GetEndVoxel(), IntVector3D(4, 2, 1));

    // A second bridge across the first's row passes it: bridges never stop
    // each other, nor does a bridge stop its own trace.
    CItemLightBridge* crossing = NewBridge(IntVector3D(2, 0, 1), kUp, kNorth);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->GetEndVoxel(), IntVector3D(2, 5, 1));

    // Facing a wall one voxel away, it ends in its own voxel.
    editorworld::SetSolid(IntVector3D(1, 4, 1), true);
    CItemLightBridge* stub = NewBridge(IntVector3D(0, 4, 1));
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->GetEndVoxel(), IntVector3D(0, 4, 1));
}

using Cell = std::tuple<int, int, int>;

std::set<Cell> CellsOf(const ItemVoxel_t& record)
{
    std::set<Cell> cells;
    for (int i = 0; i < record.surfaces.Count(); ++i)
    {
        const IntVector3D& p = record.surfaces[i].pos;
        cells.insert({p.x, p.y, p.z});
    }
    return cells;
}

// The cells x in [x0, x1), every y, on the layers z of the rows.
std::set<Cell> Block(int x0, int x1, const std::set<int>& rows)
{
    std::set<Cell> cells;
    for (int x = x0; x < x1; ++x)
        for (int y = 0; y < kVoxelSubCells; ++y)
            for (int z : rows)
                cells.insert({x, y, z});
    return cells;
}

TEST_F(LightBridge, ListsItsEmitterAsASolidColliderThenEveryBridgeVoxelFromItsOwnOn)
{
    struct Case
    {
        const char* what;
        float offsetZ;
        std::set<int> rows;
    } const cases[] = {
        {"at mid-height the bridge lies on a quarter boundary: two rows", 0.0f, {1, 2}},
        {"low in the voxel: the bottom row only", -0.375f, {0}},
        {"high in the voxel: the top row only", 0.375f, {3}},
    };
    int y = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A bridge of its own on each row, ending before a pillar at x 4.
        editorworld::SetSolid(IntVector3D(4, y, 1), true);
        CItemLightBridge* bridge = NewBridge(IntVector3D(1, y, 1));
        ASSERT_NE(bridge, nullptr);
        bridge->SetLocalOffset(QVector3D(0, 0, c.offsetZ));
        bridge->RefreshOccupiedVoxels();
        const CUtlDynArray<ItemVoxel_t>& voxels = bridge->GetOccupiedVoxelsAsComputed();
        ASSERT_EQ(voxels.Count(), 4) << "the emitter, then its own voxel again and two more to the pillar";

        const ItemVoxel_t& emitter = voxels[0];
        EXPECT_EQ(emitter.position, IntVector3D(1, y, 1));
        EXPECT_TRUE(emitter.anchor);
        EXPECT_FALSE(emitter.embedded);
        EXPECT_EQ(emitter.collideType, COLLIDE_SOLID);
        EXPECT_EQ(emitter.collideAgainst, COLLIDE_EVERYTHING);
        EXPECT_FALSE(emitter.whole);
        // One cell deep at the wall, across the whole width, in the rows.
        EXPECT_EQ(CellsOf(emitter), Block(0, 1, c.rows));

        for (int k = 1; k < voxels.Count(); ++k)
        {
            const ItemVoxel_t& cell = voxels[k];
            EXPECT_EQ(cell.position, IntVector3D(k, y, 1));
            EXPECT_FALSE(cell.anchor);
            EXPECT_FALSE(cell.embedded);
            EXPECT_EQ(cell.collideType, COLLIDE_NOTHING);
            EXPECT_EQ(cell.collideAgainst, COLLIDE_NOTHING);
            EXPECT_EQ(CellsOf(cell), Block(0, kVoxelSubCells, c.rows)) << "voxel " << k;
        }
        ++y;
    }
}

// The bridge from (2, 2, 1) facing +x, a pillar at (6, 2, 1): it spans x 2
// to 5 on the row y 2, z 1.
TEST_F(LightBridge, StopsOnlyVerticalStepsAcrossItsRowForTracesThatHeedBridges)
{
    editorworld::SetSolid(IntVector3D(1, 2, 1), true);
    editorworld::SetSolid(IntVector3D(6, 2, 1), true);
    CItemLightBridge* flat = NewBridge(IntVector3D(2, 2, 1));
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->GetEndVoxel(), IntVector3D(5, 2, 1));
    const int anyRest = COLLIDE_SOLID | COLLIDE_BRIDGE | COLLIDE_GLASS | COLLIDE_GRATING;

    struct Case
    {
        const char* what;
        float offsetZ;
        IntVector3D forward;
        IntVector3D from, to;
        int flags;
        bool stops;
        float height;
    } const cases[] = {
        {"down out of its row", 0, kUp, {3, 2, 1}, {3, 2, 0}, COLLIDE_BRIDGE, true, 0.5f},
        {"up into its row", 0, kUp, {3, 2, 0}, {3, 2, 1}, COLLIDE_BRIDGE, true, 0.5f},
        {"the anchoring flags", 0, kUp, {3, 2, 1}, {3, 2, 0}, anyRest, true, 0.5f},
        {"upside down alike", 0, kDown, {3, 2, 1}, {3, 2, 0}, COLLIDE_BRIDGE, true, 0.5f},
        {"at the emitter", 0, kUp, {2, 2, 1}, {2, 2, 0}, COLLIDE_BRIDGE, true, 0.5f},
        {"at the end", 0, kUp, {5, 2, 1}, {5, 2, 0}, COLLIDE_BRIDGE, true, 0.5f},
        {"glass only", 0, kUp, {3, 2, 1}, {3, 2, 0}, COLLIDE_GLASS, false, 0},
        {"no flags", 0, kUp, {3, 2, 1}, {3, 2, 0}, 0, false, 0},
        {"above its row", 0, kUp, {3, 2, 2}, {3, 2, 1}, COLLIDE_BRIDGE, false, 0},
        {"along its row", 0, kUp, {3, 2, 1}, {4, 2, 1}, COLLIDE_BRIDGE, false, 0},
        {"beside it", 0, kUp, {3, 3, 1}, {3, 3, 0}, COLLIDE_BRIDGE, false, 0},
        {"behind the emitter", 0, kUp, {1, 2, 2}, {1, 2, 1}, COLLIDE_BRIDGE, false, 0},
        {"behind the emitter, below", 0, kUp, {0, 2, 1}, {0, 2, 0}, COLLIDE_BRIDGE, false, 0},
        {"beyond the end", 0, kUp, {6, 2, 2}, {6, 2, 1}, COLLIDE_BRIDGE, false, 0},
        {"beyond the end, below", 0, kUp, {7, 2, 1}, {7, 2, 0}, COLLIDE_BRIDGE, false, 0},
        {"standing on edge", 0, kNorth, {3, 2, 1}, {3, 2, 0}, anyRest, false, 0},
        // Lifted, the bridge holds up the row above instead.
        {"lifted: down onto it", 0.25f, kUp, {3, 2, 2}, {3, 2, 1}, COLLIDE_BRIDGE, true, 0.25f},
        {"lifted: up through it", 0.25f, kUp, {3, 2, 1}, {3, 2, 2}, COLLIDE_BRIDGE, true, 0.25f},
        {"lifted: below it", 0.25f, kUp, {3, 2, 1}, {3, 2, 0}, COLLIDE_BRIDGE, false, 0},
        {"lowered upside down", -0.25f, kDown, {3, 2, 1}, {3, 2, 0}, COLLIDE_BRIDGE, true, -0.25f},
    };
    for (const Case& c : cases)
    {
        IntVector3D angles;
        IntAxesToAngles(c.forward, kEast, angles);
        flat->SetAngles(angles);
        flat->SetLocalOffset(QVector3D(0, 0, c.offsetZ));
        float height = -9.0f;
        EXPECT_EQ(flat->TestChamberEdit(c.from, c.to, &height, c.flags), c.stops) << c.what;
        if (c.stops)
        {
            EXPECT_EQ(height, c.height) << c.what;
        }
    }
}

// The chamber's traces ask the real bridge as they ask any bridge: a trace
// heeding bridges lands on it, one heeding glass only passes through.
TEST_F(LightBridge, ChamberTracesStopAtAFlatBridgeOnlyWhenTheyHeedBridges)
{
    CItemLightBridge* flat = NewBridge(IntVector3D(0, 2, 1));
    CItemLightBridge* onEdge = NewBridge(IntVector3D(0, 4, 1), kNorth);
    ASSERT_TRUE(flat && onEdge);
    struct Case
    {
        const char* what;
        CEditorItemBase* tracer;
        IntVector3D start, step;
        int flags;
        IntVector3D last;
    } const cases[] = {
        {"down from the ceiling", nullptr, {3, 2, 3}, kDown, COLLIDE_BRIDGE, {3, 2, 1}},
        {"up from the floor", nullptr, {3, 2, 0}, kUp, COLLIDE_BRIDGE, {3, 2, 0}},
        {"glass only", nullptr, {3, 2, 3}, kDown, COLLIDE_GLASS, {3, 2, 0}},
        {"no flags", nullptr, {3, 2, 3}, kDown, 0, {3, 2, 0}},
        {"the bridge's own trace", flat, {3, 2, 3}, kDown, COLLIDE_BRIDGE, {3, 2, 0}},
        {"along the bridge", nullptr, {1, 2, 1}, kEast, COLLIDE_BRIDGE, {7, 2, 1}},
        {"through a bridge on edge", nullptr, {3, 4, 3}, kDown, COLLIDE_BRIDGE | COLLIDE_GLASS, {3, 4, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_VoxelTestChamber.TraceToObstruction(c.tracer, c.start, c.step, nullptr, c.flags, false), c.last)
            << c.what;

    // A removed bridge stops nothing.
    Actions().RecordAction(new CAddObject(false, flat));
    EXPECT_EQ(g_VoxelTestChamber.TraceToObstruction(nullptr, IntVector3D(3, 2, 3), kDown, nullptr, COLLIDE_BRIDGE,
                                                    false),
              IntVector3D(3, 2, 0));
}

TEST_F(LightBridge, StartsOffWithItsFirstInputAndOnAgainWithoutInputs)
{
    CItemLightBridge* bridge = NewBridge(IntVector3D(0, 2, 1));
    CEditorItemBase* first = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(3, 3, 0), kEast, kUp);
    CEditorItemBase* second = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(3, 1, 0), kEast, kUp);
    ASSERT_TRUE(bridge && first && second);
    Actions().FlushBatches();
    const int undoBase = Actions().GetUndoCount();
    EXPECT_EQ(StartEnabled(bridge), "1");

    std::vector<std::string> states;
    for (CEditorItemBase* button : {first, second})
    {
        g_VoxelTestChamber.ConnectItems(button, bridge, CONNECTION_STANDARD);
        Actions().FlushBatches();
        states.push_back(StartEnabled(bridge));
    }
    for (CEditorItemBase* button : {first, second})
    {
        button->DisconnectAllOfType(CONNECTION_STANDARD);
        Actions().FlushBatches();
        states.push_back(StartEnabled(bridge));
    }
    EXPECT_EQ(states, (std::vector<std::string>{"0", "0", "0", "1"}));
    ASSERT_EQ(Actions().GetUndoCount(), undoBase + 4);
    Actions().Undo();
    EXPECT_EQ(StartEnabled(bridge), "0") << "the last removal and its start state undo together";

    // A connection the chamber-file reader makes keeps the stored state.
    bridge->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText("1"), false);
    g_EditorItemFactory.CreateConnection(first, bridge, CONNECTION_STANDARD, true, false);
    EXPECT_EQ(StartEnabled(bridge), "1");
}

// Goo under the bridge's path is no fault of the bridge; goo in the
// emitter's voxel is.
TEST_F(LightBridge, IsInGooOnlyWhenItsEmitterIs)
{
    g_VoxelTestChamber.FloodFillGoo(IntVector3D(3, 2, 0));  // the whole floor layer
    CItemLightBridge* overGoo = NewBridge(IntVector3D(3, 2, 3), kEast, kDown);
    CItemLightBridge* inGoo = NewBridge(IntVector3D(3, 4, 0), kEast, kUp);
    ASSERT_TRUE(overGoo && inGoo);
    ASSERT_EQ(overGoo->GetEndVoxel(), IntVector3D(3, 2, 0)) << "the bridge reaches into the goo";
    overGoo->UpdateErrorState();
    inGoo->UpdateErrorState();
    EXPECT_FALSE(overGoo->HasErrorFlag(ITEM_ERROR_IN_GOO));
    EXPECT_TRUE(inGoo->HasErrorFlag(ITEM_ERROR_IN_GOO));
}

// A floor button whose definition lets it stand on bridges rests on the
// bridge's surface; every move, removal or return of the bridge asks the
// item manager to re-anchor it on its next update. The button comes first in
// the item list, so it is re-anchored before the bridge retraces its reach.
TEST_F(LightBridge, MovingDeletingOrRestoringTheBridgeReanchorsWhatStandsOnItOnTheNextUpdate)
{
    CEditorItemBase* button = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(3, 2, 1), kEast, kUp);
    CItemLightBridge* bridge = NewBridge(IntVector3D(0, 2, 1));
    ASSERT_TRUE(bridge && button);
    button->GetDefinition()->canAnchorOnBarriers = true;
    auto lift = [&] { return button->GetLocalOffset().z; };
    g_EditorItemFactory.Update();
    ASSERT_EQ(lift(), 0.5f) << "the button rests on the bridge at mid-height";
    Actions().FlushBatches();

    struct Step
    {
        const char* what;
        std::function<void()> edit;
        float lift;
    } const steps[] = {
        {"moved a row over", [&] {
             CMoveObject* move = new CMoveObject(bridge, true);
             move->SetEndState(IntVector3D(0, 3, 1), bridge->GetLocalOffset(), bridge->GetAngles());
             Actions().RecordAction(move);
         }, 0.0f},
        {"moved back (undone)", [&] { Actions().FlushBatches(); Actions().Undo(); }, 0.5f},
        {"deleted", [&] { Actions().RecordAction(new CAddObject(false, bridge)); }, 0.0f},
        {"restored (undone)", [&] { Actions().FlushBatches(); Actions().Undo(); }, 0.5f},
        // A wall across its way cuts the bridge short of the button.
        {"cut short by a wall", [&] {
             g_VoxelTestChamber.SetRegionSolid(IntVector3D(2, 2, 1), IntVector3D(2, 2, 1), true, false, false);
         }, 0.0f},
        {"the wall undone", [&] { Actions().FlushBatches(); Actions().Undo(); }, 0.5f},
    };
    for (const Step& step : steps)
    {
        const float before = lift();
        step.edit();
        EXPECT_EQ(lift(), before) << step.what << ": nothing moves before the update";
        EXPECT_TRUE(g_EditorItemFactory.IsAnchorUpdateRequested()) << step.what;
        g_EditorItemFactory.Update();
        EXPECT_EQ(lift(), step.lift) << step.what;
    }
}

// What the undo tests compare after every step: each live item with its
// placement, lift and start state, and how far a bridge reaches.
std::string Snapshot()
{
    g_EditorItemFactory.Update();
    std::string text;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
    {
        CEditorItemBase* item = g_EditorItemFactory.GetItem(i);
        CUtlText line;
        line.AssignFormatted("%s at %s %s lift %g start %s", item->GetTypeName().Text(),
                             IntVector3DToText(item->GetVoxelPosition()).Text(),
                             IntVector3DToText(item->GetAngles()).Text(), item->GetLocalOffset().z,
                             item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text());
        text += line.Text();
        if (auto* bridge = dynamic_cast<CItemLightBridge*>(item))
            text += std::string(" to ") + IntVector3DToText(bridge->GetEndVoxel()).Text();
        text += "\n";
    }
    return text;
}

// Placed, moved off and back under a button that stands on it, driven,
// deleted: every step undoes and redoes to the items as they stood.
TEST_F(LightBridge, UndoAndRedoOfEachEditRestoreTheItemsAsTheyStood)
{
    CEditorItemBase* rider = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(3, 2, 1), kEast, kUp);
    CEditorItemBase* driver = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(5, 5, 0), kEast, kUp);
    ASSERT_TRUE(rider && driver);
    rider->GetDefinition()->canAnchorOnBarriers = true;
    Actions().Clear();
    CEditorItemBase* bridge = nullptr;

    auto moveBridge = [&](const IntVector3D& voxel) {
        CMoveObject* move = new CMoveObject(bridge, true);
        move->SetEndState(voxel, bridge->GetLocalOffset(), bridge->GetAngles());
        Actions().RecordAction(move);
    };
    const std::function<void()> edits[] = {
        // Placed from the palette as the view places items.
        [&] {
            const IntVector3D voxel(0, 2, 1);
            bridge = g_EditorItemFactory.CreateItemFromPalette(
                g_EditorItemFactory.FindItemDefinitionIndex("ITEM_LIGHT_BRIDGE"), 0, voxel);
            IntVector3D angles;
            IntAxesToAngles(kUp, kEast, angles);
            const IntVector3D oldVoxel = bridge->GetVoxelPosition(), oldAngles = bridge->GetAngles();
            bridge->SetAngles(angles);
            bridge->PlaceOnSurface(voxel, kEast);
            bridge->OnMoved(oldVoxel, QVector3D(), oldAngles, voxel, QVector3D(), bridge->GetAngles());
            Actions().RecordAction(new CAddObject(true, bridge));
            bridge->OnPlaced();
        },
        [&] { moveBridge(IntVector3D(0, 3, 1)); },
        [&] { moveBridge(IntVector3D(0, 2, 1)); },
        [&] { g_VoxelTestChamber.ConnectItems(driver, bridge, CONNECTION_STANDARD); },
        // Deleted as the view deletes items: with its connections.
        [&] {
            Actions().RecordAction(new CAddObject(false, bridge));
            bridge->DisconnectAllOfType(CONNECTION_ANY);
        },
    };
    std::vector<std::string> history{Snapshot()};
    for (const auto& edit : edits)
    {
        edit();
        Actions().FlushBatches();
        history.push_back(Snapshot());
    }
    ASSERT_NE(history[1].find("lift 0.5 start"), std::string::npos) << history[1] << "the button rests on the bridge";
    ASSERT_NE(history[2], history[1]);
    ASSERT_NE(history[4].find("start 0 to"), std::string::npos) << history[4];

    for (size_t step = history.size() - 1; step > 0; --step)
    {
        Actions().Undo();
        EXPECT_EQ(Snapshot(), history[step - 1]) << "undoing step " << step;
    }
    for (size_t step = 1; step < history.size(); ++step)
    {
        Actions().Redo();
        EXPECT_EQ(Snapshot(), history[step]) << "redoing step " << step;
    }
}

}  // namespace

// ---- The strip ---------------------------------------------------------------------------------

namespace {

class BridgeStrip : public HazardFieldTest<DrawTest>
{
protected:
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
        // Looking down at the room.
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(4, 3, 20);
        camera.forward = QVector3D(0, 0, -1);
        camera.up = QVector3D(0, 1, 0);
        editorworld::SetRenderCamera(camera);
    }

    void Redraw(CItemLightBridge* bridge)
    {
        Render().ClearRecording();
        bridge->DrawSecondPass();
    }

    std::vector<ColorRGBA> Colours()
    {
        std::vector<ColorRGBA> colours;
        for (const standin::RecordedDraw& draw : Draws())
            colours.push_back(drawtest::UnpackColor(draw.vertices.at(0).color));
        return colours;
    }
};

TEST_F(BridgeStrip, FillsAndEdgesEachVoxelWhileOnEdgesOnlyWhileOffWithTheFarEdgeAtTheEnd)
{
    editorworld::SetSolid(IntVector3D(3, 2, 1), true);
    CItemLightBridge* bridge = NewBridge(IntVector3D(1, 2, 1));
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->GetEndVoxel(), IntVector3D(2, 2, 1));
    bridge->SetSelectionState(kItemSelected);

    Redraw(bridge);
    const ColorRGBA fill{103, 228, 228, 120}, edge{98, 183, 183, 200}, farEdge{255, 255, 255, 170};
    EXPECT_EQ(Colours(), (std::vector<ColorRGBA>{fill, edge, fill, edge, farEdge}));
    ASSERT_EQ(Draws().size(), 5u);
    EXPECT_FALSE(Draws()[0].depthWrite);
    // The strip of the first voxel: half a voxel wide about the bridge line
    // at mid-height, one voxel long.
    float minX = 99, maxX = -99, minY = 99, maxY = -99;
    for (const QVector3D& p : drawtest::Positions(Draws()[0]))
    {
        EXPECT_NEAR(p.z, 1.5f, 1e-5f);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 1.0f, 1e-5f);
    EXPECT_NEAR(maxX, 2.0f, 1e-5f);
    EXPECT_NEAR(minY, 2.25f, 1e-5f);
    EXPECT_NEAR(maxY, 2.75f, 1e-5f);
    // The far edge lies across the end of the last voxel.
    for (const drawtest::Segment& s : drawtest::SegmentsOf(Draws()[4]))
    {
        EXPECT_NEAR(s.a.x, 3.0f, 1e-4f);
        EXPECT_NEAR(s.b.x, 3.0f, 1e-4f);
    }

    bridge->SetSelectionState(kItemNotSelected);
    bridge->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText("0"), false);
    Redraw(bridge);
    const ColorRGBA offEdge{113, 158, 161, 100}, dimFar{255, 255, 255, 85};
    EXPECT_EQ(Colours(), (std::vector<ColorRGBA>{offEdge, offEdge, dimFar})) << "unselected: half strength";
}

TEST_F(BridgeStrip, IsAPreviewOfTheNormalPassOnly)
{
    CItemLightBridge* bridge = NewBridge(IntVector3D(1, 2, 1));
    ASSERT_NE(bridge, nullptr);
    for (const int pass : {PASS_BIT_GLOW, PASS_BIT_DEPTH_SHADOW, PASS_BIT_PICKING})
    {
        editorworld::SetRenderPassBits(pass | PASS_BIT_TRANSLUCENT);
        Redraw(bridge);
        EXPECT_TRUE(Draws().empty()) << "pass " << pass;
    }
}

// In the picking pass the strip is drawn only while it is a drop target: an
// item that may stand on bridges is being dragged and could face the strip's
// upper side, and the bridge lies flat and starts on.
TEST_F(BridgeStrip, IsPickedOnlyAsADropTargetForADraggedItemThatStandsOnBridges)
{
    CItemLightBridge* bridge = NewBridge(IntVector3D(0, 2, 1));
    CEditorItemBase* cube = CreateFacing("ITEM_CUBE", IntVector3D(6, 4, 0), kEast, kUp);
    CEditorItemBase* button = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(6, 1, 0), kEast, kUp);
    ASSERT_TRUE(bridge && cube && button);
    ASSERT_TRUE(cube->GetDefinition()->canAnchorOnBarriers);
    ASSERT_FALSE(button->GetDefinition()->canAnchorOnBarriers);
    editorworld::SetRenderPassBits(PASS_BIT_PICKING | PASS_BIT_OPAQUE);

    struct Case
    {
        const char* what;
        CEditorItemBase* selected;
        int state;
        const char* startEnabled;
        bool drawn;
    } const cases[] = {
        {"dragging the cube", cube, INTERACTION_ITEM_DRAG, "1", true},
        {"dragging a copy of the cube", cube, INTERACTION_COPY_DRAG, "1", true},
        {"the cube selected, no drag", cube, INTERACTION_IDLE, "1", false},
        {"the cube dragged by its handle", cube, INTERACTION_HANDLE_DRAG, "1", false},
        {"dragging a button", button, INTERACTION_ITEM_DRAG, "1", false},
        {"nothing selected", nullptr, INTERACTION_ITEM_DRAG, "1", false},
        {"the bridge starts off", cube, INTERACTION_ITEM_DRAG, "0", false},
    };
    for (const Case& c : cases)
    {
        g_EditorItemFactory.SelectItem(c.selected);
        editorworld::SetInteractionState(c.state);
        bridge->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText(c.startEnabled), false);
        Render().ClearRecording();
        bridge->DrawWhileEditing();
        EXPECT_EQ(!Draws().empty(), c.drawn) << c.what;
    }
    editorworld::SetInteractionState(INTERACTION_IDLE);
}

}  // namespace

// ---- Map text ----------------------------------------------------------------------------------

namespace {

class LightBridgeExport : public HazardFieldTest<FreshExportIdsTest<EditorWorldTest>>
{
protected:
    void SetUp() override
    {
        // Built before the test's allocations are counted.
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        HazardFieldTest::SetUp();
    }
};

// Checked once by hand, then pinned: a flat bridge on a wall that starts on,
// and one driven by a button, which starts off. Each property writes its own
// replacement line.
TEST_F(LightBridgeExport, WritesItsInstanceWithItsCountAndStartStateAsPinned)
{
    Restart(IntVector3D(5, 4, 3));
    CItemLightBridge* idle = NewBridge(IntVector3D(0, 1, 1));
    CItemLightBridge* driven = NewBridge(IntVector3D(4, 2, 2), kDown, IntVector3D(-1, 0, 0));
    CEditorItemBase* button = CreateFacing("ITEM_BUTTON_FLOOR", IntVector3D(2, 2, 0), kEast, kUp);
    ASSERT_TRUE(idle && driven && button);
    g_VoxelTestChamber.ConnectItems(button, driven, CONNECTION_STANDARD);
    Actions().FlushBatches();
    ASSERT_EQ(StartEnabled(driven), "0");

    const std::string text = ExportBothWays([&](CExportCounts& counts, CUtlText* out) {
        idle->ExportInstance(&counts, out);
        driven->ExportInstance(&counts, out);
    });
    EXPECT_EQ(text, ReadFixtureFile("items/light_bridge_export.kmx"));
}

}  // namespace
