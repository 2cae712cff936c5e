// What every pair of items that make each other does the same way (cube and
// cube dropper, paint splat and paint dropper): a partner whose definition
// makes an item of another class, and a pair link from or to an item of
// another class.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

// One row describes one end of a pair, and both tests run over the same rows, so a new pair needs
// two rows, one for each end.
struct PairEnd
{
    const char* type;
    const char* itemClass;
    const char* partnerType;
    // Both ends of a pair carry the same link type; only the sends flag differs between them.
    int linkType;
    // Whether this end sends the pair's link.
    bool sends;
    // Where it stands on the palette's drop: on the floor or on the ceiling.
    IntVector3D voxel;
    // Both texts are searched for as part of the log and must turn up exactly once, so their
    // wording and spacing have to follow the messages the items log.
    const char* cannotCreate;
    const char* foreignLink;
};

// The chamber is 6 voxels high, so z runs from 0 at the floor, where the cube and splat stand, to
// 5 at the ceiling, where the droppers hang.
const PairEnd kPairEnds[] = {
    {"ITEM_CUBE", "ItemCube", "ITEM_DROPPER_CUBE", CONNECTION_BOX_DROPPER, true, IntVector3D(2, 2, 0),
     " Cube cannot create its dropper ITEM_DROPPER_CUBE ; it stays incomplete",
     " Cube ignores its connection to ITEM_BUTTON_FLOOR : that is not a cube dropper"},
    {"ITEM_DROPPER_CUBE", "ItemCubeDropper", "ITEM_CUBE", CONNECTION_BOX_DROPPER, false, IntVector3D(2, 2, 5),
     " Cube dropper cannot create its cube ITEM_CUBE ; it stays incomplete",
     " Cube dropper ignores its connection from ITEM_BUTTON_FLOOR : that is not a cube"},
    {"ITEM_PAINT_SPLAT", "ItemPaintSplat", "ITEM_DROPPER_PAINT", CONNECTION_PAINT_DROPPER, true, IntVector3D(2, 2, 0),
     " Paint splat cannot create its dropper ITEM_DROPPER_PAINT ; it stays incomplete",
     " Paint splat ignores its connection to ITEM_BUTTON_FLOOR : that is not a paint dropper"},
    {"ITEM_DROPPER_PAINT", "ItemPaintDropper", "ITEM_PAINT_SPLAT", CONNECTION_PAINT_DROPPER, false,
     IntVector3D(2, 2, 5), " Paint dropper cannot create its splat ITEM_PAINT_SPLAT ; it stays incomplete",
     " Paint dropper ignores its connection from ITEM_BUTTON_FLOOR : that is not a paint splat"},
};

class ItemPairs : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        editorworld::ResetChamber(IntVector3D(6, 6, 6));
    }
};

TEST_F(ItemPairs, APartnerDefinedAsAnotherClassIsNotKeptAndTheEndStaysIncomplete)
{
    for (const PairEnd& end : kPairEnds)
    {
        // Each row needs an empty world, because the item and undo counts below are totals that an
        // earlier row's item would upset.
        editorworld::Clear();
        editorworld::ResetChamber(IntVector3D(6, 6, 6));
        // Only the partner's class is wrong. For the first row, ITEM_CUBE keeps ItemCube while
        // ITEM_DROPPER_CUBE becomes a plain ItemBase.
        ReadDefinitionText(Factory(), std::string("ItemData { Item { Type ") + end.type + " ItemClass " +
                                          end.itemClass + " } Item { Type " + end.partnerType +
                                          " ItemClass ItemBase } }");
        keeltest::ClearLog();
        CEditorItemBase* item =
            Factory().CreateItemFromPalette(Factory().FindItemDefinitionIndex(CUtlText(end.type)), 0, end.voxel);
        // A failed ASSERT ends the whole test, not just this row, since the lines below
        // dereference the item. The streamed type tells which row failed.
        ASSERT_NE(item, nullptr) << end.type;
        CEditorActionManager::GetInstance()->FlushBatches();
        EXPECT_FALSE(item->IsFullyFormed()) << end.type;
        EXPECT_EQ(item->GetLinkedItem(), nullptr) << end.type;
        // The one item left is the end itself.
        EXPECT_EQ(Factory().GetItemCount(), 1) << end.type << ": the item of another class is gone again";
        EXPECT_EQ(CEditorActionManager::GetInstance()->GetUndoCount(), 0) << end.type;
        EXPECT_EQ(LogCountContaining(end.cannotCreate), 1u) << end.type;
    }
}

TEST_F(ItemPairs, APairLinkWithAnItemOfAnotherClassIsLoggedAndPairsNothing)
{
    ReadProjectDefinitions(Factory());
    for (const PairEnd& end : kPairEnds)
    {
        // The world is not cleared between these rows, so the checks look only at this row's item
        // and link, and at a log emptied here.
        keeltest::ClearLog();
        CEditorItemBase* item = Factory().CreateItemByType(CUtlText(end.type), end.voxel, IntVector3D());
        CEditorItemBase* button =
            Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(4, 4, 0), IntVector3D());
        ASSERT_TRUE(item && button) << end.type;
        // The sender goes first: a cube links to the button, while a cube dropper is linked from
        // it, which matches the "to" or "from" in the expected message.
        CEditorItemConnection* link = end.sends ? Factory().CreateConnection(item, button, end.linkType, true, false)
                                                : Factory().CreateConnection(button, item, end.linkType, true, false);
        // The connection object is still created; the refusal shows only in the item staying
        // unpaired and in the log.
        ASSERT_NE(link, nullptr) << end.type;
        EXPECT_FALSE(item->IsFullyFormed()) << end.type;
        EXPECT_EQ(item->GetLinkedItem(), nullptr) << end.type;
        EXPECT_EQ(LogCountContaining(end.foreignLink), 1u) << end.type;
    }
}

}  // namespace
