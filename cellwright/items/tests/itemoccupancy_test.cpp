/*
 * Checks which voxels and surface cells an item takes up once it is turned, lifted or embedded,
 * and what follows from that for queries, clashes and resting on surfaces. The fixture registers a
 * panel class and reads a small set of definitions, from which each test creates its items.
 * Queries put to an item use its own voxel list, while box and clash queries read the chamber's
 * small grid, so those tests call RebuildGrid after placing or deleting items. The last test needs
 * no grid: there a panel answers the anchor search directly and records who asked.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

// A panel that offers a resting surface at a height the test sets, to items
// asking with the panel flag.
class RestingPanel : public CEditorItemBase
{
public:
    // Writes the height even when it then refuses, so a caller may use the distance only after a
    // true result. The answer depends on bit 0 of the flags and not on the voxel, so the panel can
    // offer its surface anywhere in the chamber.
    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D&, float* distance, int flags) override
    {
        asked.push_back(voxel);
        *distance = surfaceHeight;
        return (flags & 1) != 0;
    }
    float surfaceHeight = 0.0f;
    // Grows with each question and is never cleared, so its size shows whether anyone asked and
    // its last entry shows about which voxel.
    std::vector<IntVector3D> asked;
};

// The types differ in one respect each. The block has a second voxel that is no anchor, the cell
// type lists a surface and so does not fill its voxel, the sunk type also embeds a voxel, and only
// the resting type may anchor on barriers.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_BLOCK
        Exporting { OccupiedVoxels { Voxel { Pos "0 0 0" } Voxel { Pos "1 0 0" Anchor 0 } } }
    }
    Item
    {
        Type ITEM_CELL
        Exporting { OccupiedVoxels { Voxel { Pos "0 0 0" Surface { Pos "0 0 0" Normal "0 0 1" } } } }
    }
    Item
    {
        Type ITEM_SUNK
        Exporting { OccupiedVoxels { Voxel { Pos "0 0 0" } } EmbeddedVoxels { Voxel { Pos "0 0 0" } } }
    }
    Item { Type ITEM_RESTING Editor { CanAnchorOnBarriers 1 } }
    Item { Type ITEM_PANEL_CLEAR ItemClass RestingPanel }
})";

class ItemOccupancy : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        // The class has to be known by the time ITEM_PANEL_CLEAR is created, because the resting
        // test casts that item to RestingPanel without a check.
        g_EditorItemFactory.RegisterItemClass("restingpanel", &CEditorItemFactory::CreateItemOfClass<RestingPanel>);
        EditorWorldTest::SetUp();
        CUtlBuffer buffer;
        // The length comes from strlen, so the buffer holds the text without its terminating NUL.
        buffer.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
        g_EditorItemFactory.ReadItemDefinitions(buffer);
    }

    // Takes the orientation as two axes, which are easier to read in a test than angles. The
    // defaults, forward along x and up along z, leave an item unturned; the two axes must be at
    // right angles.
    static CEditorItemBase* Create(const char* type, const IntVector3D& voxel,
                                   const IntVector3D& forward = IntVector3D(1, 0, 0),
                                   const IntVector3D& up = IntVector3D(0, 0, 1))
    {
        IntVector3D angles;
        IntAxesToAngles(forward, up, angles);
        return g_EditorItemFactory.CreateItemByType(type, voxel, angles);
    }

    static void RebuildGrid()
    {
        // Items only add themselves to the grid, so without clearing it first the entries of a
        // moved or deleted item would remain and the others would be entered twice.
        g_VoxelTestChamber.ClearSmallGrid();
        for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
            g_EditorItemFactory.GetItem(i)->RefreshAndAddToVoxelGrid();
    }
};

TEST_F(ItemOccupancy, DefinitionVoxelsTurnAndLiftWithTheItem)
{
    // Facing along y turns the second voxel's offset from 1 0 0 to 0 1 0, so it lands on 2 3 1
    // instead of 3 2 1.
    CEditorItemBase* block = Create("ITEM_BLOCK", {2, 2, 1}, {0, 1, 0});
    const CUtlDynArray<ItemVoxel_t>& voxels = block->GetOccupiedVoxels();
    ASSERT_EQ(voxels.Count(), 2);
    EXPECT_EQ(voxels[0].position, IntVector3D(2, 2, 1));
    EXPECT_EQ(voxels[1].position, IntVector3D(2, 3, 1));
    EXPECT_TRUE(voxels[1].whole);
    EXPECT_FALSE(voxels[1].anchor);

    // Cells run from 0 to 3 along each axis and turn about the middle of that grid, not about cell
    // 0. A half turn takes 0 0 to 3 3 and a quarter turn takes it to 3 0. A lift of 0.4 raises the
    // cell by one, while a lift of a third still leaves it at height 0.
    struct Case
    {
        const char* name;
        IntVector3D forward;
        float lift;
        IntVector3D cell;
    } const cases[] = {
        {"unturned", {1, 0, 0}, 0.0f, {0, 0, 0}},
        {"half turn about the grid centre", {-1, 0, 0}, 0.0f, {3, 3, 0}},
        {"quarter turn", {0, 1, 0}, 0.0f, {3, 0, 0}},
        {"lifted 0.4", {1, 0, 0}, 0.4f, {0, 0, 1}},
        {"lifted exactly a third", {1, 0, 0}, 0.33333334f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // The items of all the cases share one voxel, which does no harm because each is asked
        // only for its own voxels and the grid is not used.
        CEditorItemBase* item = Create("ITEM_CELL", {3, 3, 0}, c.forward);
        item->SetPosition(item->GetVoxelPosition(), QVector3D(0.0f, 0.0f, c.lift));
        const CUtlDynArray<ItemVoxel_t>& cells = item->GetOccupiedVoxels();
        ASSERT_EQ(cells.Count(), 1) << c.name;
        // The voxel stays the same through every turn and lift; only the cell within it moves.
        EXPECT_EQ(cells[0].position, IntVector3D(3, 3, 0)) << c.name;
        EXPECT_FALSE(cells[0].whole) << c.name;
        ASSERT_EQ(cells[0].surfaces.Count(), 1) << c.name;
        EXPECT_EQ(cells[0].surfaces[0].pos, c.cell) << c.name;
        EXPECT_EQ(cells[0].surfaces[0].normal, IntVector3D(0, 0, 1)) << c.name;
    }
}

TEST_F(ItemOccupancy, VoxelQueriesReadAnchorsEmbeddingAndPosition)
{
    CEditorItemBase* block = Create("ITEM_BLOCK", {2, 2, 1});
    CEditorItemBase* sunk = Create("ITEM_SUNK", {5, 2, 1});
    EXPECT_TRUE(block->OccupiesVoxel(IntVector3D(3, 2, 1)));
    EXPECT_FALSE(block->OccupiesVoxel(IntVector3D(2, 3, 1)));
    // Boxes include both corners, so an anchor voxel lying exactly on the upper corner counts.
    EXPECT_TRUE(block->OccupiesVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(2, 2, 1)));
    // This box starts at x = 3 and so contains only the block's second voxel, which is occupied
    // but has Anchor 0.
    EXPECT_FALSE(block->OccupiesVoxelInBox(IntVector3D(3, 0, 0), IntVector3D(4, 4, 4))) << "not an anchor voxel";

    // The embedded voxel is defined at 0 0 0 yet is found one below the item, at height 0 for an
    // item standing at height 1.
    EXPECT_TRUE(sunk->HasEmbeddedVoxelAt(IntVector3D(5, 2, 0)));
    EXPECT_FALSE(sunk->HasEmbeddedVoxelAt(IntVector3D(5, 2, 1)));
    EXPECT_TRUE(g_EditorItemFactory.CheckIfItemEmbeds(5, 2, 0));
    EXPECT_FALSE(g_EditorItemFactory.CheckIfItemEmbeds(2, 2, 0));

    // Standing at or occupying the voxel both count; the normal narrows.
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(3, 2, 1), IntVector3D()), block);
    // An empty normal accepts any item, and any other must match the way the item faces. The block
    // stands with its up axis along z, so 0 0 1 finds it and 1 0 0 does not.
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(3, 2, 1), IntVector3D(0, 0, 1)), block);
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(3, 2, 1), IntVector3D(1, 0, 0)), nullptr);
    EXPECT_EQ(g_EditorItemFactory.FindItemAt(IntVector3D(5, 2, 0), IntVector3D()), sunk);
    // The collecting calls append without clearing, so one array gathers the block from the first
    // call, the sunk item from the second and nothing from the unknown type.
    CUtlDynArray<CEditorItemBase*> found;
    g_EditorItemFactory.CollectItemsAtVoxel(IntVector3D(3, 2, 1), found);
    g_EditorItemFactory.CollectItemsOfType("ITEM_SUNK", found);
    g_EditorItemFactory.CollectItemsOfType("ITEM_NOTHING", found);
    ASSERT_EQ(found.Count(), 2);
    EXPECT_EQ(found[0], block);
    EXPECT_EQ(found[1], sunk);
}

TEST_F(ItemOccupancy, ItemsInABoxAreTheOwnersOfAnchorVoxelsInTheGrid)
{
    CEditorItemBase* block = Create("ITEM_BLOCK", {2, 2, 1});
    CEditorItemBase* sunk = Create("ITEM_SUNK", {5, 2, 1});
    // Facing backwards from 0 0 0 puts the second voxel at -1 0 0. Adding it to the grid has to
    // cope with such a position.
    Create("ITEM_BLOCK", {0, 0, 0}, {-1, 0, 0});  // its second voxel lies outside the chamber
    // Items are not entered in the grid by creating them here, so the box queries depend on this
    // call.
    RebuildGrid();
    struct Case
    {
        IntVector3D mins, maxs;
        std::vector<CEditorItemBase*> items;
    } const cases[] = {
        {{1, 1, 1}, {7, 5, 3}, {block, sunk}},
        {{3, 2, 1}, {3, 2, 1}, {}},  // not an anchor voxel
        {{5, 2, 0}, {5, 2, 0}, {}},  // embedded voxels are no anchors
        {{2, 2, 1}, {2, 2, 1}, {block}},
        {{-5, -5, -5}, {-1, -1, -1}, {}},  // outside the chamber
    };
    for (const Case& c : cases)
    {
        // A fresh array for each case, since the query appends to what it is given.
        CUtlDynArray<CEditorItemBase*> found;
        g_EditorItemFactory.CollectItemsInBox(c.mins, c.maxs, found);
        std::vector<CEditorItemBase*> items;
        for (int i = 0; i < found.Count(); ++i)
            items.push_back(found[i]);
        EXPECT_EQ(items, c.items) << c.mins.x << " " << c.mins.y << " " << c.mins.z;
    }
}

// Every record sits at the same position and has no surface, so by default two of them meet as
// whole voxels. A mask of -1 has all bits set and meets any mask that is not zero.
ItemVoxel_t Record(int collideType, int collideAgainst, bool embedded = false)
{
    ItemVoxel_t voxel;
    voxel.position = IntVector3D(1, 1, 1);
    voxel.collideType = collideType;
    voxel.collideAgainst = collideAgainst;
    voxel.embedded = embedded;
    return voxel;
}

// Takes the voxel by value and returns the changed copy. With a surface added, the record claims
// just that cell and normal instead of the whole voxel.
ItemVoxel_t WithCell(ItemVoxel_t voxel, const IntVector3D& normal, const IntVector3D& cell)
{
    voxel.AddSurface(normal, cell);
    return voxel;
}

TEST_F(ItemOccupancy, ClashRule)
{
    const IntVector3D up(0, 0, 1);
    // All mask bits are set here, so the differing position is the only thing that can prevent a
    // clash.
    ItemVoxel_t elsewhere = Record(-1, -1);
    elsewhere.position = IntVector3D(1, 1, 2);
    // Two voxels clash only at the same position. Then one side's type must meet what the other
    // collides against, in either direction, unless one of them is embedded. Finally, if both have
    // cells, they must share a cell with the same normal, whereas a whole voxel meets any cell.
    struct Case
    {
        const char* name;
        ItemVoxel_t a, b;
        bool clash;
    } const cases[] = {
        {"whole, masks meet", Record(COLLIDE_SOLID, 0), Record(0, COLLIDE_SOLID), true},
        {"whole, masks meet the other way", Record(0, COLLIDE_GLASS), Record(COLLIDE_GLASS, 0), true},
        {"whole, masks apart", Record(COLLIDE_SOLID, COLLIDE_SOLID), Record(COLLIDE_GLASS, COLLIDE_GLASS), false},
        {"masks apart, one embedded", Record(COLLIDE_SOLID, 0, true), Record(COLLIDE_GLASS, 0), true},
        {"masks apart, other embedded", Record(COLLIDE_SOLID, 0), Record(COLLIDE_GLASS, 0, true), true},
        {"other position", Record(-1, -1), elsewhere, false},
        {"one whole, one cell", Record(-1, -1), WithCell(Record(-1, -1), up, {0, 0, 0}), true},
        {"matching cells", WithCell(Record(-1, -1), up, {1, 2, 0}), WithCell(Record(-1, -1), up, {1, 2, 0}), true},
        {"cells apart", WithCell(Record(-1, -1), up, {1, 2, 0}), WithCell(Record(-1, -1), up, {2, 2, 0}), false},
        {"same cell, other normal", WithCell(Record(-1, -1), up, {1, 2, 0}),
         WithCell(Record(-1, -1), {1, 0, 0}, {1, 2, 0}), false},
        {"matching cells, masks apart", WithCell(Record(COLLIDE_SOLID, 0), up, {1, 2, 0}),
         WithCell(Record(COLLIDE_GLASS, 0), up, {1, 2, 0}), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ItemVoxelsClash(c.a, c.b), c.clash) << c.name;
        // The rule must not depend on which voxel is passed first.
        EXPECT_EQ(ItemVoxelsClash(c.b, c.a), c.clash) << c.name << " (swapped)";
    }
}

TEST_F(ItemOccupancy, ClashesAreReadFromTheItemGridAsLastBuilt)
{
    CEditorItemBase* first = Create("ITEM_BLOCK", {2, 2, 1});
    CEditorItemBase* second = Create("ITEM_BLOCK", {3, 2, 1}, {0, 1, 0});  // its second voxel at 3 3 1
    CEditorItemBase* sunk = Create("ITEM_SUNK", {5, 2, 1});
    RebuildGrid();
    // The block at 2 2 1 also covers 3 2 1, which is where the second one stands.
    EXPECT_TRUE(g_EditorItemFactory.TestItemCollision(first)) << "first's second voxel is second's voxel";
    EXPECT_TRUE(first->CollidesWithItem(second));
    EXPECT_FALSE(first->CollidesWithItem(sunk));
    EXPECT_FALSE(g_EditorItemFactory.TestItemCollision(sunk));

    CUtlDynArray<IntVector3D> conflicts;
    first->CollectConflictingVoxels(conflicts);
    // The shared voxel is reported once, and the block's other voxel at 2 2 1 is not listed.
    ASSERT_EQ(conflicts.Count(), 1);
    EXPECT_EQ(conflicts[0], IntVector3D(3, 2, 1));
    // An embedded voxel in the open conflicts with nothing but the chamber.
    conflicts.RemoveAll();
    // The sunk item collides with no other item, yet its embedded voxel at 5 2 0 is still listed,
    // so an empty item collision does not imply an empty conflict list.
    sunk->CollectConflictingVoxels(conflicts);
    ASSERT_EQ(conflicts.Count(), 1);
    EXPECT_EQ(conflicts[0], IntVector3D(5, 2, 0));

    // A deleted item leaves the grid at the next rebuild.
    second->SetDeleted(true);
    // Marking an item as deleted does not touch the grid by itself; its voxels disappear only when
    // the grid is built again.
    RebuildGrid();
    EXPECT_FALSE(g_EditorItemFactory.TestItemCollision(first));
    const CUtlDynArray<SmallGridEntry_t>* cell = g_VoxelTestChamber.GetSmallGridCell(IntVector3D(3, 3, 1));
    // A cell without entries may be given as null or as an empty list, and both are accepted.
    EXPECT_TRUE(!cell || cell->Count() == 0);
    second->SetDeleted(false);
}

TEST_F(ItemOccupancy, RestsOnASurfaceWithinHalfAVoxelOfItsLift)
{
    auto* panel = static_cast<RestingPanel*>(Create("ITEM_PANEL_CLEAR", {0, 0, 0}));
    CEditorItemBase* item = Create("ITEM_RESTING", {2, 2, 0});
    CEditorItemBase* plain = Create("ITEM_BLOCK", {3, 3, 0});
    // The item is lifted by 1.0, so a surface at 1.4 is 0.4 away and is taken, while one at 1.6 is
    // 0.6 away and is not. At 0.5 the gap is exactly half a voxel, which still counts. Without an
    // anchor the offset falls back to zero.
    struct Case
    {
        float surface;
        bool anchored;
        QVector3D offsetAfter;
    } const cases[] = {
        {1.4f, true, {0.0f, 0.0f, 1.4f}},
        {1.6f, false, {0.0f, 0.0f, 0.0f}},
        {0.5f, true, {0.0f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        panel->surfaceHeight = c.surface;
        // The lift is set again in each round because UpdateAnchorOffset replaced it in the round
        // before.
        item->SetLocalOffset(QVector3D(0.0f, 0.0f, 1.0f));
        // A height the panel never offers, so an untouched distance can be told from a written
        // one.
        float distance = -1.0f;
        EXPECT_EQ(item->FindAnchorItem(&distance), c.anchored) << c.surface;
        EXPECT_EQ(item->IsAnchored(), c.anchored) << c.surface;
        EXPECT_FLOAT_EQ(distance, c.anchored ? c.surface : -1.0f) << "untouched without an anchor";
        // Called for its side effect: it brings the voxel list up to date, so the dirty flag
        // checked below must have been set by UpdateAnchorOffset.
        item->GetOccupiedVoxels();
        item->UpdateAnchorOffset();
        EXPECT_FALSE(DiffersOnSomeAxis(item->GetLocalOffset(), c.offsetAfter, 1e-6f)) << c.surface;
        EXPECT_TRUE(item->AreOccupiedVoxelsDirty());
    }
    // The panel is asked about the voxel the item stands in, not the one its lift of 1.0 would
    // reach.
    EXPECT_EQ(panel->asked.back(), IntVector3D(2, 2, 0));
    // Types that cannot rest ask nobody and keep their offset.
    const size_t asked = panel->asked.size();
    // A resting item without an anchor would lose its offset. The block's 0.7 must survive,
    // because its type does not take part in anchoring at all.
    plain->SetLocalOffset(QVector3D(0.0f, 0.0f, 0.7f));
    EXPECT_FALSE(plain->IsAnchored());
    plain->UpdateAnchorOffsetNow();
    EXPECT_FLOAT_EQ(plain->GetLocalOffset().z, 0.7f);
    EXPECT_EQ(panel->asked.size(), asked);
}

}  // namespace
