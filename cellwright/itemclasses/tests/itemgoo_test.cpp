// Goo items keep the chamber's goo equal to the pools of the valid ones,
// through creation, deletion, moves, undo and changes of validity.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemgoo.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

// The history is a singleton that outlives a single test, so the fixtures below clear it
// themselves between worlds.
CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

// The goo state of every voxel, x outermost, z innermost.
std::vector<int> GooStates()
{
    std::vector<int> states;
    // The box takes both corners as inclusive, hence the size less one. ExpectedGoo walks the same
    // box in the same order, which is what lets the tests compare the two vectors directly.
    ForEachVoxelInBox(IntVector3D(), g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1),
                      [&](const IntVector3D& voxel) { states.push_back(g_VoxelTestChamber.CellAt(voxel).gooState); });
    return states;
}

// A plain flood fill from each start, apart from the editor's: a voxel is
// goo when some start reaches it through open voxels no higher than that
// start, and holds the top surface when it lies at the highest such level.
std::vector<int> ExpectedGoo(const std::vector<IntVector3D>& starts)
{
    const IntVector3D size = g_VoxelTestChamber.ChamberSize();
    // Matches the walk order, z innermost: in an 8 x 6 x 4 chamber voxel (2, 1, 1) lands at (2 * 6
    // + 1) * 4 + 1 = 53.
    auto index = [&](const IntVector3D& v) { return size_t((v.x * size.y + v.y) * size.z + v.z); };
    // The highest start level that reaches each voxel; -1 means that none does.
    std::vector<int> level(size_t(size.x * size.y * size.z), -1);
    for (const IntVector3D& start : starts)
    {
        // Made anew for each start: a voxel first reached from a low start must still be visited
        // from a higher one, or its level would stay too low.
        std::vector<bool> seen(level.size(), false);
        std::vector<IntVector3D> pending;
        if (!g_VoxelTestChamber.IsSolid(start))
            pending.push_back(start);
        while (!pending.empty())
        {
            const IntVector3D v = pending.back();
            pending.pop_back();
            // Neighbours are pushed without a bounds check, so IsSolid has to be asked first and
            // has to hold for voxels outside the chamber; only then is index(v) kept within the
            // vectors.
            if (g_VoxelTestChamber.IsSolid(v) || v.z > start.z || seen[index(v)])
                continue;
            seen[index(v)] = true;
            level[index(v)] = std::max(level[index(v)], start.z);
            for (const IntVector3D& n : g_OrientationNormals)
                pending.push_back(v + n);
        }
    }
    std::vector<int> states;
    ForEachVoxelInBox(IntVector3D(), size - IntVector3D(1, 1, 1), [&](const IntVector3D& v) {
        const int top = level[index(v)];
        // With one start at z = 1, an open voxel reached at z = 1 gives 2, one reached at z = 0
        // gives 1, and an unreached one gives 0.
        states.push_back(top < 0 ? 0 : (top == v.z ? 2 : 1));
    });
    return states;
}

class Goo : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        ReadContent();
    }
    void TearDown() override
    {
        Manager().Clear();
        EditorWorldTest::TearDown();
    }

    static void ReadContent()
    {
        // Cleared first because Restart reads the content again within a test that SetUp has
        // already read it for.
        g_EditorItemFactory.ClearItemDefinitions();
        ReadDefinitionText(g_EditorItemFactory, ReadSourceFile("content/editoritems.txt"));
    }

    static void Restart(const IntVector3D& chamberSize)
    {
        Manager().Clear();
        editorworld::Clear();
        ReadContent();
        editorworld::ResetChamber(chamberSize);
    }

    // A goo item dropped at the voxel, standing on the floor under it.
    static CItemGoo* AddGoo(const IntVector3D& voxel)
    {
        IntVector3D angles;
        IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), angles);
        auto* goo = dynamic_cast<CItemGoo*>(g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_GOO"), voxel, angles));
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value; a caller can therefore be handed null after a failure.
        EXPECT_NE(goo, nullptr);
        if (goo)
            goo->SetPlaced(true);
        return goo;
    }

    static void Fill(const IntVector3D& low, const IntVector3D& high)
    {
        ForEachVoxelInBox(low, high, [](const IntVector3D& v) { editorworld::SetSolid(v, true); });
    }
};

TEST_F(Goo, AfterEveryRebuildTheGooIsTheUnionOfTheValidItemsPoolsOverRandomPits)
{
    // A fixed seed repeats the same caves on every run, so the round number in the trace is enough
    // to find a failing case again.
    std::mt19937 random(20261215);
    const IntVector3D size(7, 6, 5);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        Restart(size);
        // Caves: every voxel solid by chance, so that pools meet under
        // overhangs and through tunnels.
        std::vector<IntVector3D> open;
        ForEachVoxelInBox(IntVector3D(), size - IntVector3D(1, 1, 1), [&](const IntVector3D& voxel) {
            // About a third of the 7 x 6 x 5 = 210 voxels become solid. The rest are collected as
            // places for items, so no item starts inside a block.
            if (random() % 3 == 0)
                editorworld::SetSolid(voxel, true);
            else
                open.push_back(voxel);
        });
        // Items in open voxels; those over an open voxel may not stand there.
        std::shuffle(open.begin(), open.end(), random);
        std::vector<IntVector3D> all, valid;
        std::vector<CItemGoo*> items;
        // One to six items, fewer if the cave has fewer open voxels. Taking them from the front of
        // the shuffled list gives each item a voxel of its own.
        const size_t count = std::min(open.size(), size_t(1 + random() % 6));
        for (size_t i = 0; i < count; ++i)
        {
            const IntVector3D voxel = open[i];
            items.push_back(AddGoo(voxel));
            all.push_back(voxel);
            // The floor level is tested first, so the voxel below is looked up only where there is
            // one in the chamber.
            if (voxel.z == 0 || g_VoxelTestChamber.IsSolid(voxel - IntVector3D(0, 0, 1)))
                valid.push_back(voxel);
        }
        EXPECT_EQ(GooStates(), ExpectedGoo(all)) << "every new item floods at once";

        // The rebuild is what settles validity: up to here hanging items flood as well, and
        // afterwards only the pools of the valid ones may remain.
        g_EditorItemFactory.RebuildItemGrid();
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->HasNoBlockingErrors(),
                      std::find(valid.begin(), valid.end(), all[i]) != valid.end());
        EXPECT_EQ(GooStates(), ExpectedGoo(valid));

    }
}

TEST_F(Goo, AnItemOnAPlateauFloodsOnlyItsConnectedLevelAndBelow)
{
    // A plateau one voxel high at x < 4, a wall up to z = 2 at x = 4, a low
    // floor beyond it.
    Restart(IntVector3D(8, 6, 4));
    Fill(IntVector3D(0, 0, 0), IntVector3D(3, 5, 0));
    Fill(IntVector3D(4, 0, 0), IntVector3D(4, 5, 2));
    // The pool is the 4 x 6 = 24 open voxels at z = 1 over the plateau. The wall blocks it at x =
    // 4, and the gap above the wall at z = 3 is too high for an item at z = 1 to use.
    AddGoo(IntVector3D(1, 1, 1));
    g_EditorItemFactory.RebuildItemGrid();
    EXPECT_EQ(g_VoxelTestChamber.CellAt(IntVector3D(3, 5, 1)).gooState, 2);
    EXPECT_EQ(g_VoxelTestChamber.CellAt(IntVector3D(2, 2, 2)).gooState, 0) << "above the item's level";
    EXPECT_EQ(g_VoxelTestChamber.CellAt(IntVector3D(5, 2, 0)).gooState, 0) << "beyond the wall";
    EXPECT_EQ(g_VoxelTestChamber.CellAt(IntVector3D(5, 2, 1)).gooState, 0) << "beyond the wall";
    EXPECT_EQ(GooStates(), ExpectedGoo({IntVector3D(1, 1, 1)}));
}

// Two pits on either side of a wall, one item in each.
class GooPits : public Goo
{
protected:
    void SetUp() override
    {
        Goo::SetUp();
        Restart(IntVector3D(8, 6, 4));
        // A solid floor with a single voxel carved out for each pit, so each pool starts as
        // exactly one voxel. The wall reaches z = 2, which keeps the two sides apart for any item
        // up to that level.
        Fill(IntVector3D(0, 0, 0), IntVector3D(7, 5, 0));
        Fill(IntVector3D(4, 0, 0), IntVector3D(4, 5, 2));
        for (const IntVector3D& pit : {kWest, kEast})
            editorworld::SetSolid(pit, false);
        west = AddGoo(kWest);
        east = AddGoo(kEast);
        g_EditorItemFactory.RebuildItemGrid();
        // Emptied last, so that Undo in a test reaches only what the test itself recorded.
        Manager().Clear();
    }

    std::vector<int> Expected(const std::vector<CItemGoo*>& items) const
    {
        // Reads where the items stand at the time of the call, so the result must be worked out
        // anew after a move and kept beforehand if an item is about to be deleted.
        std::vector<IntVector3D> starts;
        for (const CItemGoo* item : items)
            starts.push_back(item->GetVoxelPosition());
        return ExpectedGoo(starts);
    }

    const IntVector3D kWest{1, 1, 0};
    const IntVector3D kEast{6, 4, 0};
    CItemGoo* west = nullptr;
    CItemGoo* east = nullptr;
};

TEST_F(GooPits, DeletingAnItemDrainsOnlyItsPoolAndUndoFloodsItAgain)
{
    const std::vector<int> both = Expected({west, east});
    ASSERT_EQ(GooStates(), both);
    ASSERT_EQ(g_VoxelTestChamber.CellAt(kWest).gooState, 2);

    // With false the action takes the item out of the chamber, and undoing it puts the item back.
    // The goo is compared only after the batches are flushed.
    Manager().RecordAction(new CAddObject(false, west));
    Manager().FlushBatches();
    EXPECT_EQ(GooStates(), Expected({east}));
    Manager().Undo();
    EXPECT_EQ(GooStates(), both);
    Manager().Redo();
    EXPECT_EQ(GooStates(), Expected({east}));

    // The redo above has left the west item deleted, so this removes the only one remaining.
    Manager().RecordAction(new CAddObject(false, east));
    Manager().FlushBatches();
    EXPECT_EQ(GooStates(), ExpectedGoo({})) << "the last item leaves no goo behind";
}

TEST_F(GooPits, AMovedPoolFollowsItsItemAndUndoMovesItBack)
{
    const std::vector<int> before = GooStates();
    auto* move = new CMoveObject(west, true);
    // From the pit at z = 0 up to z = 1, over solid floor. The pool grows from one voxel to the 24
    // at z = 1 west of the wall, plus the old pit below, whose state drops from 2 to 1 because it
    // no longer holds the surface.
    move->SetEndState(IntVector3D(2, 4, 1), QVector3D(), west->GetAngles());
    Manager().RecordAction(move);
    Manager().FlushBatches();
    EXPECT_EQ(GooStates(), Expected({west, east}));
    EXPECT_NE(GooStates(), before) << "the pool now fills the floor round the west pit";
    Manager().Undo();
    EXPECT_EQ(west->GetVoxelPosition(), kWest);
    EXPECT_EQ(GooStates(), before);
}

TEST_F(GooPits, AnItemThatCannotStandThereFloodsNothingUntilRepaired)
{
    // Dropped beside the east pit, a voxel above the floor.
    const IntVector3D below(6, 1, 1);
    auto* hanging = AddGoo(below + IntVector3D(0, 0, 1));
    // A new item floods at once, even one that hangs, so the rebuild is needed to find the error
    // and drain its pool again.
    g_EditorItemFactory.RebuildItemGrid();
    EXPECT_FALSE(hanging->HasNoBlockingErrors());
    EXPECT_EQ(GooStates(), Expected({west, east}));

    // Gives the item at (6, 1, 2) a floor. Its pool then has 18 surface voxels at z = 2 and covers
    // the east pit, so the east item now lies below another item's surface, while the wall still
    // shields the west one.
    editorworld::SetSolid(below, true);
    g_EditorItemFactory.RebuildItemGrid();
    EXPECT_TRUE(hanging->HasNoBlockingErrors());
    EXPECT_EQ(GooStates(), Expected({west, east, hanging}));
    for (const CItemGoo* item : {west, east, hanging})
        EXPECT_FALSE(item->HasErrorFlag(ITEM_ERROR_IN_GOO)) << "standing in goo is no error for goo";
}

TEST_F(Goo, DrawsItsModelAndInTheNormalPassItsSurfaceThatClicksCannotMove)
{
    const int definition = g_EditorItemFactory.FindItemDefinitionIndex(CUtlText("ITEM_GOO"));
    // Each entry gets three distinct numbers, so the meshes expected below, 100 and 101, can only
    // come from the first number of entries 0 and 1.
    for (int entry = 0; entry < 2; ++entry)
        g_EditorItemFactory.SetSubTypeModelInfo(definition, 0, entry, 100 + entry, 200 + entry, 300 + entry);
    CItemGoo* goo = AddGoo(IntVector3D(2, 2, 0));
    const int passes[] = {PASS_BIT_NORMAL, PASS_BIT_GLOW, PASS_BIT_PICKING};
    for (const int pass : passes)
    {
        SCOPED_TRACE(pass);
        editorworld::SetRenderPassBits(pass);
        // Draws add up until cleared, and the counts below are for one pass alone.
        editorworld::ClearItemDrawing();
        goo->DrawModel();
        goo->DrawSecondPass();
        const std::vector<editorworld::ItemMeshDraw>& draws = editorworld::ItemMeshDraws();
        // Both draw calls are made in every pass, but the second mesh may appear only in the
        // normal one. This must be fatal, as the lines below index into the list.
        ASSERT_EQ(draws.size(), pass == PASS_BIT_NORMAL ? 2u : 1u);
        EXPECT_EQ(draws[0].mesh, 100);
        EXPECT_EQ(draws[0].renderName, RENDER_NAME_MODEL);
        EXPECT_EQ(draws[0].angles, IntVector3D(0, 0, 1));
        EXPECT_EQ(draws[0].itemId, goo->GetID());
        if (pass != PASS_BIT_NORMAL)
            continue;
        EXPECT_EQ(draws[1].mesh, 101);
        EXPECT_EQ(draws[1].renderName, RENDER_NAME_NO_MOVE_MODEL);
        EXPECT_EQ(draws[1].angles, IntVector3D(0, 0, 1));
    }
}

}  // namespace
