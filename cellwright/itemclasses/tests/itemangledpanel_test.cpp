// The angled panel as our content defines it: its model choice, its
// properties and start state, the ledge it offers, goo, and its export.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/documenttestutil.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/export/voxelsolid.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/itemclasses/itemangledpanel.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "foundation/keyvalues.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

// Checks how an angled panel's properties steer the rest of it: start state, wall and angle choose
// the model, the angle chooses the animation, and connections change the start state. The tests
// create panels through the global factory, change properties with or without notification, and
// read the result from the panel, the recorded draws, the undo history or the exported text. The
// goo and export fixtures build on AngledPanel's chamber, while the drawing fixture sets up its
// own on DrawTest. History is recorded in batches, so a test flushes before it counts undo steps.
CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

std::string ContentFile(const std::string& relativePath)
{
    return GameFolder::ReadWholeFile(std::string(CW_SOURCE_ROOT) + "/content/" + relativePath);
}

// Adds to the definitions already loaded, which is why the extra text can follow the content file.
void ReadDefinitions(const std::string& text)
{
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    g_EditorItemFactory.ReadItemDefinitions(buffer);
}

// The item manager reads our definition file, then the extra definitions.
void ReadContentDefinitions(const std::string& extra = "")
{
    g_EditorItemFactory.ClearItemDefinitions();
    ReadDefinitions(ContentFile("editoritems.txt"));
    if (!extra.empty())
        ReadDefinitions(extra);
}

// Takes up before forward, the reverse of IntAxesToAngles, so a swapped pair still compiles. The
// axes are read back from the item to show that they survived the conversion to angles.
CEditorItemBase* CreateItem(const char* type, const IntVector3D& voxel, const IntVector3D& up = IntVector3D(0, 0, 1),
                            const IntVector3D& forward = IntVector3D(1, 0, 0))
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles);
    EXPECT_NE(item, nullptr) << type;
    if (item)
    {
        EXPECT_EQ(item->GetUpVector(), up);
        EXPECT_EQ(item->GetForwardVector(), forward);
    }
    return item;
}

CItemAngledPanel* CreatePanel(const IntVector3D& voxel, const IntVector3D& up = IntVector3D(0, 0, 1),
                              const IntVector3D& forward = IntVector3D(1, 0, 0),
                              const char* type = kAngledPanelItemType)
{
    // A null item passes through dynamic_cast as null, so a failed creation is reported here as
    // well. Callers use the result without checking it.
    CItemAngledPanel* panel = dynamic_cast<CItemAngledPanel*>(CreateItem(type, voxel, up, forward));
    EXPECT_NE(panel, nullptr) << "the definition's class builds an angled panel";
    return panel;
}

// Both corners are included: (0, 0, 0) to (4, 4, 0) is a layer of 25 voxels.
void MakeSolid(const IntVector3D& mins, const IntVector3D& maxs)
{
    ForEachVoxelInBox(mins, maxs, [](const IntVector3D& voxel) { editorworld::SetSolid(voxel, true); });
}

// Returns a std::string so that comparisons look at the characters, and so that the text stays as
// it was when the property changes later.
std::string Property(const CEditorItemBase* item, int property) { return item->GetPropertyValue(property).Text(); }

// The false leaves out the notification, so nothing that follows from the property is updated and
// no undo step is recorded. Tests that need the consequences go through SetItemProperty or call
// the refresh themselves.
void SetProperty(CEditorItemBase* item, int property, const char* value)
{
    item->SetPropertyValue(property, CUtlText(value), false);
}

// A 5 x 5 x 5 chamber over a solid floor layer with a solid wall at x = 0,
// no wall accepting quindle shots; our content read.
class AngledPanel : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        editorworld::ResetChamber(IntVector3D(5, 5, 5));
        MakeSolid(IntVector3D(0, 0, 0), IntVector3D(4, 4, 0));
        MakeSolid(IntVector3D(0, 0, 0), IntVector3D(0, 4, 4));
        // Read during SetUp, so a derived fixture has to fill m_ExtraDefinitions before it calls
        // this one.
        ReadContentDefinitions(m_ExtraDefinitions);
    }
    void TearDown() override
    {
        // The history goes first, while the items its recorded actions refer to still exist.
        Manager().Clear();
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }

    // A 90 degree panel on the wall at x = 0, turned to face down.
    CItemAngledPanel* CreateLedgePanel(const IntVector3D& voxel)
    {
        CItemAngledPanel* panel = CreatePanel(voxel, IntVector3D(1, 0, 0), IntVector3D(0, 0, -1));
        // Type "0" is the 90 degree panel; facing down from the wall with open space above, it
        // offers a ledge.
        SetProperty(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE, "0");
        return panel;
    }

    std::string m_ExtraDefinitions;
};

TEST_F(AngledPanel, TheRegistryBuildsItForItsClassKey)
{
    const ItemCreateFn create = g_EditorItemFactory.FindItemClass("ItemAngledPanel");
    ASSERT_NE(create, nullptr);
    // The registry entry is a pointer to a member function of the factory. Calling it only
    // constructs the object, without a definition or a place in the chamber, so the test deletes
    // it itself.
    CEditorItemBase* item = (g_EditorItemFactory.*create)();
    EXPECT_NE(dynamic_cast<CItemAngledPanel*>(item), nullptr);
    EXPECT_FALSE(item->IsStandardItem());
    delete item;
}

TEST_F(AngledPanel, ModelFollowsStartStateWallAndAngle)
{
    CItemAngledPanel* panel = CreatePanel(IntVector3D(2, 2, 1));
    const int definition = g_EditorItemFactory.FindItemDefinitionIndex(CUtlText(kAngledPanelItemType));
    // Three separate number ranges show which table a value came from: entry 5 has mesh 105, pick
    // mesh 205 and texture 305, so a mix-up can't pass.
    for (int entry = 0; entry < 12; ++entry)
        g_EditorItemFactory.SetSubTypeModelInfo(definition, 0, entry, 100 + entry, 200 + entry, 300 + entry);

    // The entry is the angle plus 0 for a deployed panel on a quindleable wall, 4 for a deployed
    // one on another wall, and 8 for a retracted one, whatever its wall. With angle "4", deployed
    // and not quindleable, the angle falls back to 2 and the entry is 4 + 2 = 6.
    struct Case
    {
        const char* deployed;
        const char* quindleable;
        const char* angle;
        int entry;
    } const cases[] = {
        {"1", "1", "0", 0}, {"1", "1", "1", 1},  {"1", "1", "2", 2},  {"1", "1", "3", 3},  {"1", "0", "0", 4},
        {"1", "0", "1", 5}, {"1", "0", "2", 6},  {"1", "0", "3", 7},  {"0", "1", "0", 8},  {"0", "0", "1", 9},
        {"0", "1", "2", 10}, {"0", "0", "3", 11},
        // An angle outside 0..3 shows the 45 degree models, as its animation does.
        {"1", "1", "7", 2}, {"0", "0", "-1", 10}, {"1", "0", "4", 6},
        // Only "0" retracts: an empty start state shows a deployed model.
        {"", "1", "3", 3}, {"", "0", "0", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.deployed) + "/" + c.quindleable + "/" + c.angle);
        // The cases share one panel, so each sets all three properties and inherits nothing from
        // the case before.
        SetProperty(panel, ITEM_PROPERTY_START_DEPLOYED, c.deployed);
        SetProperty(panel, ITEM_PROPERTY_QUINDLEABLE, c.quindleable);
        SetProperty(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE, c.angle);
        EXPECT_EQ(panel->GetModelIndex(), c.entry);

        // Drops the previous case's draw, so that the single draw expected below belongs to this
        // one.
        editorworld::ClearItemDrawing();
        panel->DrawModel();
        ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u);
        const editorworld::ItemMeshDraw& draw = editorworld::ItemMeshDraws()[0];
        EXPECT_EQ(draw.mesh, 100 + c.entry);
        EXPECT_EQ(draw.pickMesh, 200 + c.entry);
        EXPECT_EQ(draw.texture, 300 + c.entry);
        EXPECT_EQ(draw.renderName, RENDER_NAME_MODEL);
        EXPECT_EQ(draw.itemId, panel->GetID());
        EXPECT_EQ(draw.sequence, 0);
        EXPECT_EQ(draw.cycle, 0.0f);
        EXPECT_EQ(draw.angles, panel->GetAngles());
    }
}

// The physics bit goes unless the panel starts deployed ("1"), so an
// empty start state is drawn deployed and yet lets physics through.
TEST_F(AngledPanel, OnlyADeployedPanelStopsPhysicsObjects)
{
    CItemAngledPanel* panel = CreatePanel(IntVector3D(2, 2, 1));
    for (const char* deployed : {"1", "0", ""})
    {
        SCOPED_TRACE(deployed);
        SetProperty(panel, ITEM_PROPERTY_START_DEPLOYED, deployed);
        // The property was set without notification, so the occupied voxels are worked out again
        // by hand before they are read.
        panel->RefreshOccupiedVoxels();
        const CUtlDynArray<ItemVoxel_t>& voxels = panel->GetOccupiedVoxels();
        ASSERT_EQ(voxels.Count(), 2) << "its own voxel and the wall voxel behind";
        EXPECT_EQ(voxels[0].position, IntVector3D(2, 2, 1));
        EXPECT_EQ((voxels[0].collideAgainst & COLLIDE_PHYSICS) != 0, std::string(deployed) == "1");
        EXPECT_NE(voxels[0].collideAgainst & COLLIDE_SOLID, 0) << "the other bits stay";
        // The voxel below the panel's own, one step against its up vector (0, 0, 1).
        EXPECT_EQ(voxels[1].position, IntVector3D(2, 2, 0));
        EXPECT_TRUE(voxels[1].embedded);
    }
}

TEST_F(AngledPanel, QuindleablePropertyFollowsTheWallWithoutUndo)
{
    const IntVector3D voxel(2, 2, 1);
    // Set before the panel is created, because creation is when the property is first taken from
    // the wall. The 2 is the axis of the face, z for a floor; the wall further down uses 0 for x.
    g_VoxelTestChamber.SetQuindleable(voxel, 2, true);
    CItemAngledPanel* panel = CreatePanel(voxel);
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_QUINDLEABLE), "1") << "set on creation";

    g_VoxelTestChamber.SetQuindleable(voxel, 2, false);
    // The property is a stored copy of the wall's state, so it changes when the panel is told that
    // its surface changed.
    panel->OnSurfaceChanged();
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_QUINDLEABLE), "0");

    const IntVector3D target(3, 2, 1);
    g_VoxelTestChamber.SetQuindleable(target, 2, true);
    panel->SetVoxelPosition(target);
    // OnMoved receives the old and the new placement; the offset and angles stay the same, so the
    // new value "1" comes from the new voxel's floor alone.
    panel->OnMoved(voxel, QVector3D(), panel->GetAngles(), target, QVector3D(), panel->GetAngles());
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_QUINDLEABLE), "1");

    // A wall panel reads the wall it is mounted on.
    g_VoxelTestChamber.SetQuindleable(IntVector3D(1, 3, 2), 0, true);
    EXPECT_TRUE(CreatePanel(IntVector3D(1, 3, 2), IntVector3D(1, 0, 0), IntVector3D(0, 0, 1))->IsOnQuindleableSurface());
    // Same wall, one voxel to the side and not marked, so the answer belongs to the panel's own
    // face and not to the whole wall.
    EXPECT_FALSE(CreatePanel(IntVector3D(1, 2, 2), IntVector3D(1, 0, 0), IntVector3D(0, 0, 1))->IsOnQuindleableSurface());

    // Without the flush, a property change still waiting in an open batch could be missed by the
    // count.
    Manager().FlushBatches();
    EXPECT_EQ(Manager().GetUndoCount(), 0);
}

TEST_F(AngledPanel, AngleChosenInTheMenuPicksTheOpeningAnimation)
{
    CItemAngledPanel* panel = CreatePanel(IntVector3D(2, 2, 1));
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_ANGLED_PANEL_ANIMATION), "ramp_45_deg_open");
    struct Case
    {
        const char* angle;
        const char* animation;
    } const cases[] = {
        {"3", "ramp_30_deg_open"}, {"0", "ramp_90_deg_open"}, {"1", "ramp_60_deg_open"},
        {"7", "ramp_45_deg_open"}, {"3", "ramp_30_deg_open"}, {"2", "ramp_45_deg_open"},
    };
    for (const Case& c : cases)
    {
        // Goes through the factory, which notifies the panel and records the change, unlike
        // SetProperty. The panel's reaction to the notification is what sets the animation.
        g_EditorItemFactory.SetItemProperty(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE, CUtlText(c.angle));
        EXPECT_EQ(Property(panel, ITEM_PROPERTY_ANGLED_PANEL_ANIMATION), c.animation) << c.angle;
        // Closes an undo step per choice. The last two choices are "3" and then "2", so a single
        // Undo below has to land on "3" with its 30 degree animation.
        Manager().FlushBatches();
    }
    // Undo brings the angle back with notification, and the animation follows.
    Manager().Undo();
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE), "3");
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_ANGLED_PANEL_ANIMATION), "ramp_30_deg_open");

    // A change without notification leaves the animation alone.
    SetProperty(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE, "0");
    // Type "0" would call for ramp_90_deg_open, so the old name shows that the animation was not
    // recalculated.
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_ANGLED_PANEL_ANIMATION), "ramp_30_deg_open");
}

TEST_F(AngledPanel, FirstInputRetractsItUndoablyAndTheLastRemovedDeploysIt)
{
    CItemAngledPanel* panel = CreatePanel(IntVector3D(2, 2, 1));
    CEditorItemBase* first = CreateItem("ITEM_BUTTON_FLOOR", IntVector3D(3, 3, 1));
    CEditorItemBase* second = CreateItem("ITEM_BUTTON_FLOOR", IntVector3D(3, 1, 1));
    Manager().FlushBatches();
    // Creating items directly by type records nothing, so the count of 4 further down comes from
    // the connecting and disconnecting alone.
    ASSERT_EQ(Manager().GetUndoCount(), 0);
    ASSERT_EQ(Property(panel, ITEM_PROPERTY_START_DEPLOYED), "1");

    g_VoxelTestChamber.ConnectItems(first, panel, CONNECTION_STANDARD);
    Manager().FlushBatches();
    ASSERT_EQ(panel->GetInputCount(), 1);
    // The panel changed its own start state when its input count went from 0 to 1. The second
    // connection finds it at "0" already and leaves it there.
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_START_DEPLOYED), "0");

    g_VoxelTestChamber.ConnectItems(second, panel, CONNECTION_STANDARD);
    Manager().FlushBatches();
    ASSERT_EQ(panel->GetInputCount(), 2);
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_START_DEPLOYED), "0");

    for (CEditorItemBase* button : {first, second})
    {
        // Removing the first button leaves one input, so the panel stays retracted; it deploys
        // when the second removal brings the count to 0.
        button->DisconnectAllOfType(CONNECTION_STANDARD);
        Manager().FlushBatches();
    }
    EXPECT_EQ(panel->GetInputCount(), 0);
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_START_DEPLOYED), "1");
    // Two connections and two removals. The start state changes share the step of the connection
    // that caused them, so they add no steps of their own.
    ASSERT_EQ(Manager().GetUndoCount(), 4);

    // Each step undone, newest first: the value after undoing it.
    for (const char* expected : {"0", "0", "0", "1"})
    {
        // The inputs go 0, 1, 2, 1, 0 as the four steps are undone, so the start state stays "0"
        // until the first connection is gone.
        Manager().Undo();
        EXPECT_EQ(Property(panel, ITEM_PROPERTY_START_DEPLOYED), expected) << Manager().GetUndoCount();
    }
    EXPECT_EQ(panel->GetInputCount(), 0);
    // Redo has to bring back the connection and the retracted state together.
    Manager().Redo();
    EXPECT_EQ(Property(panel, ITEM_PROPERTY_START_DEPLOYED), "0");
    EXPECT_EQ(panel->GetInputCount(), 1);
}

TEST_F(AngledPanel, ConnectionsReadFromAChamberFileKeepTheStoredStartState)
{
    CItemAngledPanel* panel = CreatePanel(IntVector3D(2, 2, 1));
    CEditorItemBase* button = CreateItem("ITEM_BUTTON_FLOOR", IntVector3D(3, 3, 1));
    Manager().FlushBatches();
    for (const char* stored : {"1", "0"})
    {
        SetProperty(panel, ITEM_PROPERTY_START_DEPLOYED, stored);
        // Creating the connection directly in the factory with these flags skips what ConnectItems
        // sets off: the stored "1" isn't turned into "0", and the history stays empty.
        CEditorItemConnection* connection =
            g_EditorItemFactory.CreateConnection(button, panel, CONNECTION_STANDARD, true, false);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(Property(panel, ITEM_PROPERTY_START_DEPLOYED), stored);
        Manager().FlushBatches();
        EXPECT_EQ(Manager().GetUndoCount(), 0) << "nothing is recorded";
        // The second pass needs a panel without inputs and an empty history again, or its count of
        // 0 would depend on what this pass left behind.
        g_EditorItemFactory.DeleteConnection(connection);
        Manager().Clear();
    }
}

// A connected panel saved as starting deployed comes back so, and one saved
// retracted without an input comes back retracted.
TEST_F(AngledPanel, ReadingASavedChamberKeepsTheStoredStartState)
{
    CItemAngledPanel* connected = CreatePanel(IntVector3D(2, 2, 1));
    CItemAngledPanel* alone = CreatePanel(IntVector3D(2, 3, 1));
    CEditorItemBase* button = CreateItem("ITEM_BUTTON_FLOOR", IntVector3D(3, 3, 1));
    g_VoxelTestChamber.ConnectItems(button, connected, CONNECTION_STANDARD);
    // Set after connecting, since connecting has just made it "0". Both panels now hold the
    // opposite of what their inputs would give, so a start state recalculated while reading would
    // show.
    SetProperty(connected, ITEM_PROPERTY_START_DEPLOYED, "1");
    SetProperty(alone, ITEM_PROPERTY_START_DEPLOYED, "0");
    Manager().Clear();

    KeyValues* root = new KeyValues("root");
    g_EditorItemFactory.WriteItems(root);
    // Reading replaces the items, so the pointers from above are not used again and the panels are
    // looked up afresh.
    g_EditorItemFactory.ReadItems(root);
    KeyValues::Destroy(root);

    CUtlDynArray<CEditorItemBase*> panels;
    g_EditorItemFactory.CollectItemsOfType(CUtlText(kAngledPanelItemType), panels);
    ASSERT_EQ(panels.Count(), 2);
    for (int i = 0; i < panels.Count(); ++i)
    {
        // The panels are told apart by their inputs, so the order in which they are collected
        // doesn't matter.
        const bool hasInput = panels[i]->GetInputCount() == 1;
        EXPECT_EQ(Property(panels[i], ITEM_PROPERTY_START_DEPLOYED), hasInput ? "1" : "0");
    }
    // Makes sure that the loop saw one panel of each kind; two panels without inputs would
    // otherwise pass with "0".
    EXPECT_EQ(panels[0]->GetInputCount() + panels[1]->GetInputCount(), 1);
}

TEST_F(AngledPanel, OnlyA90DegreePanelFacingDownUnderOpenSpaceIsALedge)
{
    struct Case
    {
        const char* what;
        IntVector3D up, forward;
        const char* angle;
        bool solidAbove;
        bool ledge;
    } const cases[] = {
        {"floor panel", {0, 0, 1}, {1, 0, 0}, "0", false, false},
        {"wall panel facing down at 45 degrees", {1, 0, 0}, {0, 0, -1}, "2", false, false},
        {"wall panel facing down at 90 degrees", {1, 0, 0}, {0, 0, -1}, "0", false, true},
        {"the same under a solid voxel", {1, 0, 0}, {0, 0, -1}, "0", true, false},
        {"wall panel facing up", {1, 0, 0}, {0, 0, 1}, "0", false, false},
    };
    const IntVector3D voxel(1, 2, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A floor panel needs the solid layer z = 0 below it, and a wall panel needs the wall at x
        // = 0 behind it.
        const IntVector3D at = c.up.z == 1 ? IntVector3D(2, 2, 1) : voxel;
        CItemAngledPanel* panel = CreatePanel(at, c.up, c.forward);
        SetProperty(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE, c.angle);
        // The three wall cases at 90 degrees and facing down or up differ in one condition each,
        // and this voxel is the one that decides between ledge and no ledge for the downward pair.
        editorworld::SetSolid(at + IntVector3D(0, 0, 1), c.solidAbove);
        EXPECT_EQ(panel->IsLedgePanel(), c.ledge);

        // The ledge answers traces asking for panels, from the voxel above.
        float distance = -1.0f;
        EXPECT_EQ(panel->GetAnchorSurface(at + IntVector3D(0, 0, 1), at, &distance, 113), c.ledge);
        // The distance started at -1, so 0 shows that it was written, and that happens even when
        // the panel is no ledge and the answer is false.
        EXPECT_EQ(distance, 0.0f);
        EXPECT_FALSE(panel->GetAnchorSurface(at + IntVector3D(0, 0, 1), at, &distance, 16)) << "no panel bit";
        EXPECT_FALSE(panel->GetAnchorSurface(at, at - IntVector3D(0, 0, 1), &distance, 113)) << "another voxel";
        editorworld::SetSolid(at + IntVector3D(0, 0, 1), false);
        // The wall cases reuse the same voxel, so each panel is removed before the next is
        // created.
        g_EditorItemFactory.DeleteItem(panel, true);
    }
}

TEST_F(AngledPanel, AnItemThatMayStandOnPanelsRestsOnTheLedgeAtItsFloor)
{
    const IntVector3D voxel(1, 2, 2);
    CreateLedgePanel(voxel);
    CEditorItemBase* cube = CreateItem("ITEM_CUBE", voxel + IntVector3D(0, 0, 1));
    // Lifts the cube a quarter of a voxel above its floor, so that anchoring it has something to
    // correct.
    cube->SetLocalOffset(QVector3D(0.0f, 0.0f, 0.25f));
    float distance = -1.0f;
    EXPECT_TRUE(cube->FindAnchorItem(&distance));
    EXPECT_EQ(distance, 0.0f);
    // Anchoring at distance 0 puts the cube on the floor of its own voxel (1, 2, 3), which is the
    // top of the ledge panel's voxel (1, 2, 2).
    cube->UpdateAnchorOffsetNow();
    EXPECT_EQ(cube->GetLocalOffset().x, 0.0f);
    EXPECT_EQ(cube->GetLocalOffset().y, 0.0f);
    EXPECT_EQ(cube->GetLocalOffset().z, 0.0f);
    // The voxel below the cube isn't solid, so without the ledge as its anchor the cube would have
    // nothing to stand on.
    cube->UpdateErrorState();
    EXPECT_FALSE(cube->HasErrorFlag(ITEM_ERROR_INVALID_POSITION)) << "anchored over the open voxel below";
}

class AngledPanelGoo : public AngledPanel
{
protected:
    void SetUp() override
    {
        // An angled panel that also reaches into the voxel in front of it.
        m_ExtraDefinitions = "ItemData { Item { Type ITEM_PANEL_ANGLED_LONG ItemClass ItemAngledPanel Exporting { "
                             "OccupiedVoxels { Voxel { Pos \"0 0 0\" } Voxel { Pos \"1 0 0\" } } } } }";
        // Reads the text set above, so the assignment has to come first.
        AngledPanel::SetUp();
    }
};

// The long panel stands at (2, 2, 1) facing +x, so its second voxel, \"1 0 0\" in its own axes, is
// (3, 2, 1). Goo filling that one is accepted, which shows that the check looks at the panel's own
// voxel and not at each one it occupies.
TEST_F(AngledPanelGoo, OnlyGooFillingThePanelsOwnVoxelIsAnError)
{
    struct Case
    {
        const char* what;
        const char* type;
        IntVector3D gooVoxel;
        int gooState;
        bool error;
    } const cases[] = {
        {"own voxel filled", kAngledPanelItemType, {2, 2, 1}, kGooFilled, true},
        {"own voxel a goo surface", kAngledPanelItemType, {2, 2, 1}, kGooTop, false},
        {"goo in the other voxel only", "ITEM_PANEL_ANGLED_LONG", {3, 2, 1}, kGooFilled, false},
        {"no goo", kAngledPanelItemType, {2, 2, 1}, kGooNone, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CItemAngledPanel* panel = CreatePanel(IntVector3D(2, 2, 1), IntVector3D(0, 0, 1), IntVector3D(1, 0, 0), c.type);
        g_VoxelTestChamber.CellAt(c.gooVoxel).gooState = c.gooState;
        // The goo state was written straight into the cell, which tells no item, so the panel is
        // asked to check itself again.
        panel->UpdateErrorState();
        EXPECT_EQ(panel->HasErrorFlag(ITEM_ERROR_IN_GOO), c.error);
        // The chamber is shared by the cases, so the goo is taken out before the next one.
        g_VoxelTestChamber.CellAt(c.gooVoxel).gooState = kGooNone;
        g_EditorItemFactory.DeleteItem(panel, true);
    }
}

// ---- Export ------------------------------------------------------------------------------

class AngledPanelExport : public AngledPanel
{
protected:
    void SetUp() override
    {
        // These texts are built on first use and then kept. Calling for them before the base SetUp
        // keeps them out of the allocations counted for the test.
        CVoxelTestChamber::KMXHeader();
        CVoxelTestChamber::KMXFooter();
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        AngledPanel::SetUp();
    }
    void TearDown() override
    {
        // Exports leave entries in global lists; they are emptied before the base TearDown, so
        // that nothing from this test is still held there.
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        CollectSmallGridItems(g_VoxelTestChamber);
        AngledPanel::TearDown();
    }
};

// Checked once by hand, then pinned: the instance with its three variables,
// the tile brush named x12_panel_top on the arm x12-model_arms with the
// floor's own tile, and the unnamed logic_auto whose one output line parents
// the brush, its fields split by the escape character.
TEST_F(AngledPanelExport, PanelOfTargetNameXAndId12MatchesItsPinnedText)
{
    EditorItemDef_t* definition = g_EditorItemFactory.FindItemDefinition(CUtlText(kAngledPanelItemType));
    // Changes the loaded definition itself. The next test's SetUp clears and reads the definitions
    // again, so the name goes no further.
    definition->targetName = "x";
    g_VoxelTestChamber.SetQuindleable(IntVector3D(2, 3, 1), 2, true);
    CItemAngledPanel panel;
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(0, 1, 0), IntVector3D(0, 0, 1), angles);
    // Set up by hand instead of by the factory, so that the id is 12 whatever was created before.
    // OnCreated then has to be called here too, since it takes the quindleable state from the
    // floor.
    panel.Setup(12, IntVector3D(2, 3, 1), angles, definition);
    panel.OnCreated();

    CExportCounts counts{};
    const std::string text = ExportBothWays([&](CExportCounts& c, CUtlText* out) { panel.Export(&c, out); }, &counts);
    EXPECT_EQ(text, ReadFixtureFile("items/angled_panel_export.kmx"));
    EXPECT_EQ(ValueOf(text, "parentname"), "x12-model_arms");
    // The literal is split after the escape because a hex escape takes in as many hex digits as
    // follow: written together, \x1b0 would be read as one character.
    EXPECT_EQ(CountOf(text, "\"OnMapSpawn\" \"x12_panel_top\x1bSetParentAttachmentMaintainOffset\x1bpanel_attach"
                            "\x1b"
                            "0.1\x1b-1\""),
              1u);
    // The instance's entities and itself, the brush entity and the logic_auto.
    const ItemInstanceDef_t& instance = definition->instances[0];
    EXPECT_EQ(counts.entities, 1 + instance.entityCount + 2);
    EXPECT_EQ(counts.brushes, instance.brushCount + 1);
    CExportSolid brush;
    // Builds the same brush again to learn its number of sides. With 128 units to a voxel, the
    // middle of the floor face under voxel (2, 3, 1) is 2 * 128 + 64 = 320, 3 * 128 + 64 = 448 and
    // 1 * 128 = 128.
    GenerateEmbeddingHullSolid(IntVector3D(320, 448, 128), IntVector3D(0, 0, 1), GetFaceUpVector(IntVector3D(0, 0, 1)),
                               IntVector3D(128, 128, 2), CUtlText("tile/white_floor_tile002a"), IntVector3D(2, 3, 0),
                               brush);
    EXPECT_EQ(counts.brushSides, instance.brushSideCount + brush.CountCompiledSides());
    // The brush's front is the floor face it covers.
    const std::string floorFaceId = std::to_string(CVoxelTestChamber::GetFaceID(IntVector3D(2, 3, 0), 2));
    // A count of 1 means that the brush side carries the face's id and that no second side repeats
    // it.
    EXPECT_EQ(CountOf(text, "\"id\" \"" + floorFaceId + "\""), 1u);
}

TEST_F(AngledPanelExport, OtherTypesOfTheClassWriteOnlyTheirInstance)
{
    CItemAngledPanel* panel = CreatePanel(IntVector3D(2, 2, 1), IntVector3D(0, 0, 1), IntVector3D(1, 0, 0),
                                          "ITEM_PANEL_CLEAR");
    CExportCounts counts{};
    const std::string text = ExportBothWays([&](CExportCounts& c, CUtlText* out) { panel->ExportInstance(&c, out); }, &counts);
    // The angled panel type adds a brush entity and a logic_auto to its instance; this type shares
    // the class but has neither.
    EXPECT_EQ(CountOf(text, "entity\n"), 1u);
    EXPECT_EQ(ValueOf(text, "classname"), "func_instance");
    EXPECT_EQ(counts.brushes, panel->GetDefinition()->instances[0].brushCount);
}

// The wall voxel behind the panel is the item's: the world writes no brush
// of its own there, so the panel brush alone carries that face's id.
TEST_F(AngledPanelExport, TheDocumentNamesEveryIdOnce)
{
    // Replaces the fixture's chamber with a smaller one that has a floor and no wall layer, so the
    // ledge panel at x = 0 is mounted on voxel (-1, 1, 2).
    editorworld::ResetChamber(IntVector3D(3, 3, 3));
    MakeSolid(IntVector3D(0, 0, 0), IntVector3D(2, 2, 0));
    CreatePanel(IntVector3D(1, 1, 1));
    // Its wall voxel lies outside the chamber.
    CreateLedgePanel(IntVector3D(0, 1, 2));
    // Done after both panels are in place, so that the grid knows the voxels they occupy when the
    // document is written.
    g_EditorItemFactory.RebuildItemGrid();

    CUtlText document;
    g_VoxelTestChamber.GetKMXExportString(&document);
    const std::string text = document.Text();
    std::set<std::string> seen;
    std::vector<std::string> repeated;
    // insert reports false for an id already in the set, so the failure message lists the repeated
    // ids themselves.
    for (const std::string& id : documenttest::Ids(text))
        if (!seen.insert(id).second)
            repeated.push_back(id);
    EXPECT_EQ(repeated, std::vector<std::string>()) << "no id twice";
    // The covered face of each panel, named by the voxel behind it and the axis it faces along: 2
    // for the floor panel, 0 for the wall panel.
    for (const auto& face : {std::make_pair(IntVector3D(1, 1, 0), 2), std::make_pair(IntVector3D(-1, 1, 2), 0)})
    {
        const std::string id = std::to_string(CVoxelTestChamber::GetFaceID(face.first, face.second));
        EXPECT_EQ(CountOf(text, "\"id\" \"" + id + "\""), 1u) << id;
    }
    EXPECT_EQ(CountOf(text, "\"classname\" \"func_brush\""), 2u);
    EXPECT_EQ(CountOf(text, "\"classname\" \"logic_auto\""), 2u);
}

TEST_F(AngledPanelExport, TheInstanceMapHoldsWhatTheDefinitionCounts)
{
    GameFolder folder;
    folder.WriteFile("game/readme.txt", "search path");
    folder.Files().ClearSearchPaths();
    folder.Files().AddSearchPath(folder.Root() + "/game", "GAME");
    const EditorItemDef_t* definition = g_EditorItemFactory.FindItemDefinition(CUtlText(kAngledPanelItemType));
    const std::string name = definition->instances[0].name.Text();
    // Copies the real instance map into the temporary folder, beside the game folder used as the
    // search path.
    folder.WriteFile("sdk_content/maps/" + name, ContentFile("sdk_content/maps/" + name));
    // The check reports differences through the log, so the log is emptied first and has to be
    // empty afterwards.
    keeltest::ClearLog();
    g_EditorItemFactory.CheckInstanceCounts(definition->instances[0], definition->type);
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

// ---- The ledge as a pick target ------------------------------------------------------------

class AngledPanelDraw : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        editorworld::ResetChamber(IntVector3D(5, 5, 5));
        MakeSolid(IntVector3D(0, 0, 0), IntVector3D(0, 4, 4));
        ReadContentDefinitions();
    }
    void TearDown() override
    {
        // The factory keeps a pointer to the selected item, so it is reset before the base
        // TearDown runs.
        g_EditorItemFactory.SetCurrentItem(nullptr);
        DrawTest::TearDown();
    }
};

TEST_F(AngledPanelDraw, TheLedgeAnswersPicksWhileAnItemThatMayStandOnItIsSelected)
{
    CItemAngledPanel* panel = CreatePanel(IntVector3D(1, 2, 2), IntVector3D(1, 0, 0), IntVector3D(0, 0, -1));
    SetProperty(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE, "0");
    CEditorItemBase* cube = CreateItem("ITEM_CUBE", IntVector3D(3, 3, 1));
    CEditorItemBase* button = CreateItem("ITEM_BUTTON_FLOOR", IntVector3D(3, 1, 1));
    // The ledge is drawn as a pick target, so both the picking pass and the select mode are set
    // before the panel is drawn.
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    ImmDraw_RenderMode(IMMDRAW_SELECT);

    // The first case meets both conditions; the others each fail one: an item that may not stand
    // on panels, nothing selected, and a 60 degree panel, which is no ledge.
    struct Case
    {
        CEditorItemBase* selected;
        const char* angle;
        bool drawn;
    } const cases[] = {
        {cube, "0", true}, {button, "0", false}, {nullptr, "0", false}, {cube, "1", false},
    };
    for (const Case& c : cases)
    {
        // Each case counts its own draws, so those of the case before are dropped.
        Render().ClearRecording();
        g_EditorItemFactory.SetCurrentItem(c.selected);
        SetProperty(panel, ITEM_PROPERTY_ANGLED_PANEL_TYPE, c.angle);
        // The view's own name, which the panel's render name replaces.
        ImmDraw_PushName(0);
        panel->DrawWhileEditing();
        ImmDraw_PopName();
        if (!c.drawn)
        {
            EXPECT_TRUE(Draws().empty());
            continue;
        }
        ASSERT_EQ(Draws().size(), 1u);
        // The last three names are voxel (1, 2, 3), the one above the panel at (1, 2, 2), so a
        // pick leads to the place where the item would stand.
        EXPECT_EQ(Draws()[0].names, (std::vector<uint32_t>{RENDER_NAME_ITEM_SURFACE, 2, 1, 2, 3}));
        // The top of the panel's voxel, one voxel square.
        const std::vector<QVector3D> corners = drawtest::Positions(Draws()[0]);
        ASSERT_EQ(corners.size(), 4u);
        for (const QVector3D& corner : corners)
        {
            EXPECT_NEAR(corner.z, 3.0f, 1e-5f);
            // Compares with the nearer edge of the voxel, so the order of the corners doesn't
            // matter: an x below 1.5 has to be 1, a larger one 2.
            EXPECT_NEAR(corner.x, corner.x < 1.5f ? 1.0f : 2.0f, 1e-5f);
            EXPECT_NEAR(corner.y, corner.y < 2.5f ? 2.0f : 3.0f, 1e-5f);
        }
        EXPECT_TRUE(Render().NameStack().empty()) << "every pushed name is popped";
    }
    // The mode is global, so it is set back for whatever draws next.
    ImmDraw_RenderMode(IMMDRAW_RENDER);
}

}  // namespace
