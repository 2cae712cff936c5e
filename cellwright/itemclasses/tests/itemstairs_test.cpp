// The stairs over our own item definitions: the start state that follows the
// inputs, the model it shows, and the voxels it leaves to physics objects
// while retracted, however the start state changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemstairs.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/itemclasses/tests/surfaceitemtestutil.h"

namespace {

using namespace surfaceitemtest;

class Stairs : public HazardFieldTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        Restart(IntVector3D(6, 6, 4));
    }

    // Whether the cube's voxel clashes with an item, by the item grid
    // rebuilt as the next frame rebuilds it.
    static bool Blocked(CEditorItemBase* cube)
    {
        g_EditorItemFactory.Update();
        return cube->HasErrorFlag(ITEM_ERROR_INVALID_POSITION);
    }
};

TEST_F(Stairs, InputsSwitchTheStartStateAndTheModelUndoably)
{
    auto* stairs = Create<CItemStairs>("ITEM_PANEL_STAIRS", IntVector3D(2, 2, 0));
    CEditorItemBase* first = Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 1, 0));
    CEditorItemBase* second = Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 4, 0));
    ASSERT_TRUE(stairs && first && second);
    const int definition = g_EditorItemFactory.FindItemDefinitionIndex("ITEM_PANEL_STAIRS");
    g_EditorItemFactory.SetSubTypeModelInfo(definition, 0, kStairsModelDeployed, 11, 12, 13);
    g_EditorItemFactory.SetSubTypeModelInfo(definition, 0, kStairsModelRetracted, 21, 22, 23);
    Actions().Clear();
    const auto drawnMesh = [&] {
        editorworld::ClearItemDrawing();
        stairs->DrawModel();
        EXPECT_EQ(editorworld::ItemMeshDraws().size(), 1u);
        return editorworld::ItemMeshDraws().empty() ? -1 : editorworld::ItemMeshDraws()[0].mesh;
    };
    EXPECT_EQ(drawnMesh(), 11);

    CEditorItemConnection* a = Connect(first, stairs);
    EXPECT_EQ(Property(stairs, ITEM_PROPERTY_START_DEPLOYED), "0");
    EXPECT_EQ(drawnMesh(), 21);
    const editorworld::ItemMeshDraw draw = editorworld::ItemMeshDraws()[0];
    EXPECT_EQ(draw.pickMesh, 22);
    EXPECT_EQ(draw.texture, 23);
    EXPECT_EQ(draw.renderName, RENDER_NAME_MODEL);
    EXPECT_EQ(draw.itemId, stairs->GetID());
    EXPECT_EQ(draw.sequence, 0);

    // Any type of input counts; only the first and the last change it.
    CEditorItemConnection* b = Connect(second, stairs, CONNECTION_TBEAM_POLARITY);
    Disconnect(a);
    EXPECT_EQ(Property(stairs, ITEM_PROPERTY_START_DEPLOYED), "0");
    Disconnect(b);
    EXPECT_EQ(Property(stairs, ITEM_PROPERTY_START_DEPLOYED), "1");
    EXPECT_EQ(drawnMesh(), 11);

    for (const char* expected : {"0", "0", "0", "1"})
    {
        Actions().Undo();
        EXPECT_EQ(Property(stairs, ITEM_PROPERTY_START_DEPLOYED), expected) << Actions().GetUndoCount();
    }
}

// Retracted stairs let a cube into their voxel; deployed ones push it out,
// also when an undo or redo of the input is what changed them. Their voxels
// follow at once, before the next frame rebuilds the item grid.
TEST_F(Stairs, OnlyDeployedStairsKeepACubeOutOfTheirVoxel)
{
    CEditorItemBase* stairs = Create("ITEM_PANEL_STAIRS", IntVector3D(2, 2, 0));
    CEditorItemBase* cube = Create("ITEM_CUBE", IntVector3D(2, 2, 0));
    CEditorItemBase* button = Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 1, 0));
    ASSERT_TRUE(stairs && cube && button);
    Actions().Clear();
    const auto expectDeployed = [&](bool deployed, const char* what) {
        SCOPED_TRACE(what);
        const CUtlDynArray<ItemVoxel_t>& voxels = stairs->GetOccupiedVoxels();
        ASSERT_GE(voxels.Count(), 1);
        const ItemVoxel_t& voxel = voxels[0];
        ASSERT_FALSE(voxel.embedded);
        EXPECT_EQ((voxel.collideAgainst & COLLIDE_PHYSICS) != 0, deployed);
        EXPECT_NE(voxel.collideAgainst & COLLIDE_SOLID, 0) << "other items always clash";
        EXPECT_EQ(Blocked(cube), deployed);
    };
    expectDeployed(true, "placed");

    CEditorItemConnection* link = Connect(button, stairs);
    ASSERT_EQ(Property(stairs, ITEM_PROPERTY_START_DEPLOYED), "0");
    expectDeployed(false, "retracted by its input");
    Actions().Undo();
    expectDeployed(true, "undone");
    Actions().Redo();
    expectDeployed(false, "redone");

    Disconnect(link);
    expectDeployed(true, "its input gone");
    stairs->SetPropertyValue(ITEM_PROPERTY_START_DEPLOYED, CUtlText("0"), true);
    expectDeployed(false, "retracted from its menu");
}

TEST_F(Stairs, ConnectionsReadFromAChamberFileKeepTheStoredStartState)
{
    CEditorItemBase* stairs = Create("ITEM_PANEL_STAIRS", IntVector3D(2, 2, 0));
    CEditorItemBase* button = Create("ITEM_BUTTON_FLOOR", IntVector3D(4, 1, 0));
    ASSERT_TRUE(stairs && button);
    Connect(button, stairs);
    stairs->SetPropertyValue(ITEM_PROPERTY_START_DEPLOYED, CUtlText("1"), true);
    RereadItems();
    EXPECT_EQ(g_EditorItemFactory.GetConnectionCount(), 1);
    EXPECT_EQ(PropertyOfEach<CItemStairs>(ITEM_PROPERTY_START_DEPLOYED), std::vector<std::string>{"1"});
}

}  // namespace
