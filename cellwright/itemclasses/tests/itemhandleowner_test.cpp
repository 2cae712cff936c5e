// What every item that makes its own handles (barrier, hazard field, piston
// lift, rail platform) does alike: it refuses handles of another class and
// says so, and making its handles again leaves it with one set, linked.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

// Runs the same two checks over a table of four owner types. The first feeds the factory
// definitions in which the handle type is absent or of a plain item class, and expects one
// incomplete item, no undo step and one log line. The second reads the project's definitions, lets
// palette creation make the handles, then calls CreateLinkedItems again and compares handle ids
// from before and after. All of it goes through the shared factory and action manager, so each
// pass clears the world first, and batches are flushed before anything is counted.
CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

struct Owner
{
    const char* type;
    const char* itemClass;
    const char* handleType;
    // Serves for two checks: the live items of handleType and the owner's outgoing handle links
    // must both come to this number.
    int handleCount;
    // What the log says when no handle of the right class can be made.
    const char* cannotCreate;
};

const Owner kOwners[] = {
    {"ITEM_BARRIER", "ItemBarrier", "ITEM_BARRIER_EXTENT", 3,
     "Barrier cannot create its extent ITEM_BARRIER_EXTENT ; it stays incomplete"},
    {"ITEM_BARRIER_HAZARD", "ItemBarrierHazard", "ITEM_BARRIER_HAZARD_EXTENT", 2,
     "Hazard barrier: item type ITEM_BARRIER_HAZARD_EXTENT is not a far end; none is made."},
    {"ITEM_PISTON_PLATFORM", "ItemPistonPlatform", "ITEM_PISTON_PLATFORM_EXTENT", 2,
     "Piston platform cannot create its handle ITEM_PISTON_PLATFORM_EXTENT ; it stays incomplete"},
    {"ITEM_RAIL_PLATFORM", "ItemRailPlatform", "ITEM_RAIL_PLATFORM_EXTENT", 4,
     "Rail platform cannot create its handle ITEM_RAIL_PLATFORM_EXTENT ; it stays incomplete"},
};

// Looks the type up among the definitions read so far, so those must be read first. The result can
// be null, which callers assert on.
CEditorItemBase* AddFromPalette(const Owner& owner)
{
    CEditorItemBase* item =
        Factory().CreateItemFromPalette(Factory().FindItemDefinitionIndex(owner.type), 0, IntVector3D(2, 2, 0));
    Manager().FlushBatches();
    return item;
}

// The ids of the live items of that type.
std::set<int> LiveItemIds(const char* type)
{
    std::set<int> ids;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        // A listed item may already be marked deleted. Counting those could add replaced handles
        // to the new ones, for a barrier 3 + 3 instead of 3.
        if (!item->IsDeleted() && item->GetTypeName().EqualsCString(type))
            ids.insert(item->GetID());
    }
    return ids;
}

int HandleLinkCount(const CEditorItemBase* owner)
{
    int links = 0;
    const CUtlDynArray<CEditorItemConnection*>& outputs = owner->GetOutputConnections();
    // All four owners link their handles with this one connection type, not only the barrier.
    for (int i = 0; i < outputs.Count(); ++i)
        links += outputs[i]->GetType() == CONNECTION_BARRIER_ANCHOR_TO_EXTENT ? 1 : 0;
    return links;
}

class HandleOwners : public EditorWorldTest
{
};

TEST_F(HandleOwners, WithoutHandlesOfItsClassAnOwnerStaysIncompleteAndSaysWhy)
{
    for (const Owner& owner : kOwners)
    {
        const std::string ownerItem = std::string("Item { Type ") + owner.type + " ItemClass " + owner.itemClass + " }";
        // No handle definition at all, then one of a plain item class.
        const std::string definitions[] = {
            "ItemData { " + ownerItem + " }",
            "ItemData { " + ownerItem + " Item { Type " + owner.handleType + " ItemClass ItemBase } }",
        };
        for (const std::string& text : definitions)
        {
            editorworld::Clear();
            ReadDefinitionText(Factory(), text);
            // Cleared after the definitions are read, so the single expected message can only come
            // from making the item.
            keeltest::ClearLog();
            CEditorItemBase* item = AddFromPalette(owner);
            ASSERT_NE(item, nullptr) << text;
            EXPECT_FALSE(item->IsFullyFormed()) << text;
            // This is the plain list count without a deleted check, so a handle that was only
            // marked deleted would still fail it.
            EXPECT_EQ(Factory().GetItemCount(), 1) << text << ": the wrong handle is taken away again";
            EXPECT_EQ(Manager().GetUndoCount(), 0) << text << ": nothing half made is recorded";
            EXPECT_EQ(LogCountContaining(owner.cannotCreate), 1u) << text;
        }
    }
}

TEST_F(HandleOwners, MakingTheHandlesAgainLeavesOneLinkedSet)
{
    for (const Owner& owner : kOwners)
    {
        editorworld::Clear();
        editorworld::ResetChamber(IntVector3D(8, 8, 6));
        ReadProjectDefinitions(Factory());
        CEditorItemBase* item = AddFromPalette(owner);
        ASSERT_NE(item, nullptr) << owner.type;
        const std::set<int> first = LiveItemIds(owner.handleType);
        ASSERT_EQ(int(first.size()), owner.handleCount) << owner.type;

        // Palette creation has already made one set, so this call has to replace it.
        item->CreateLinkedItems();
        Manager().FlushBatches();
        const std::set<int> second = LiveItemIds(owner.handleType);
        EXPECT_EQ(int(second.size()), owner.handleCount) << owner.type << ": the first handles are gone";
        // The count alone would also pass if the second call did nothing; ids that are all new
        // show the handles were really remade.
        for (int id : second)
            EXPECT_EQ(first.count(id), 0u) << owner.type << ": handle " << id << " is one of the first";
        // Links left over from the first set would show here, for a rail platform as 8 instead of
        // 4.
        EXPECT_EQ(HandleLinkCount(item), owner.handleCount) << owner.type;
        EXPECT_TRUE(item->IsFullyFormed()) << owner.type;
    }
}

}  // namespace
