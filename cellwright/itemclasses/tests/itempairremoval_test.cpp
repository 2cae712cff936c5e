// Items that live only with their partners (a cube and its dropper, a paint
// splat and its dropper, a catapult and its target, a hazard field, barrier
// or platform and its handles): an edit that removes one of them never
// leaves another alone, so that what is saved opens again as it was saved,
// and one undo brings the whole group back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/tests/projectitemstest.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemremoval.h"
#include "cellwright/items/itemtables.h"
#include "tests/support/chamberroundtrip.h"
#include "tests/support/editorworld.h"
#include "tests/support/pairchecks.h"
#include "tests/support/shippedchambers.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CEditorActionManager& History() { return *CEditorActionManager::GetInstance(); }

// The chamber: 8 x 8 voxels, 6 high; its floor faces are at z 0, its
// ceiling faces at z 5, the west wall behind x 0.
const IntVector3D kChamber(8, 8, 6);
const IntVector3D kFloor(0, 0, 1);
const IntVector3D kCeiling(0, 0, -1);
const IntVector3D kWestWall(1, 0, 0);

const char kNotFullyFormed[] = "is not fully formed!";

CEditorItemBase* Drop(const char* type, const IntVector3D& voxel, const IntVector3D& up)
{
    return shippedchambers::DropOnSurface(type, voxel, up);
}

// A cube or a splat as dropped, its dropper switched on or off.
CEditorItemBase* DropWithDropper(const char* type, const IntVector3D& voxel, const IntVector3D& up, bool enabled)
{
    CEditorItemBase* item = Drop(type, voxel, up);
    if (item)
        item->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText(enabled ? "1" : "0"), true);
    return item;
}

// A catapult whose target stands three voxels off, as a drag leaves it.
CEditorItemBase* DropCatapult()
{
    CEditorItemBase* catapult = Drop("ITEM_CATAPULT", IntVector3D(2, 3, 0), kFloor);
    CEditorItemBase* target = catapult ? catapult->GetLinkedItem() : nullptr;
    if (target)
        target->SetVoxelPosition(IntVector3D(5, 3, 0));
    return catapult;
}

CEditorItemBase* DropPistonPlatform()
{
    auto* platform = dynamic_cast<CItemPistonPlatform*>(Drop("ITEM_PISTON_PLATFORM", IntVector3D(3, 3, 0), kFloor));
    if (platform)
        platform->SetExtentLevels(1, 3, false);
    return platform;
}

CEditorItemBase* DropRailPlatform()
{
    auto* platform = dynamic_cast<CItemRailPlatform*>(Drop("ITEM_RAIL_PLATFORM", IntVector3D(3, 3, 0), kFloor));
    const int distances[CItemRailPlatform::kExtentCount] = {2, 2, 2, 2};
    if (platform)
        platform->SetExtentDistances(distances, false);
    return platform;
}

// An item with the partners it brings along, spread so that a block of one
// voxel can hold each of them without another where the class lets it.
struct PairCase
{
    const char* name;
    std::function<CEditorItemBase*()> make;
};

const PairCase kPairCases[] = {
    {"cube", [] { return Drop("ITEM_CUBE", IntVector3D(3, 3, 0), kFloor); }},
    {"cube with its dropper switched off",
     [] { return DropWithDropper("ITEM_CUBE", IntVector3D(3, 3, 0), kFloor, false); }},
    {"cube dropper", [] { return Drop("ITEM_DROPPER_CUBE", IntVector3D(3, 3, 5), kCeiling); }},
    {"floor splat", [] { return Drop("ITEM_PAINT_SPLAT", IntVector3D(3, 3, 0), kFloor); }},
    {"wall splat", [] { return Drop("ITEM_PAINT_SPLAT", IntVector3D(0, 3, 2), kWestWall); }},
    {"wall splat with its dropper switched off",
     [] { return DropWithDropper("ITEM_PAINT_SPLAT", IntVector3D(0, 3, 2), kWestWall, false); }},
    {"paint dropper", [] { return Drop("ITEM_DROPPER_PAINT", IntVector3D(3, 3, 5), kCeiling); }},
    {"catapult", DropCatapult},
    {"hazard field",
     [] { return shippedchambers::AddHazardField(IntVector3D(3, 3, 0), IntVector3D(1, 0, 0), 0, 2); }},
    {"glass barrier",
     [] {
         return shippedchambers::AddBarrier(IntVector3D(3, 3, 0), IntVector3D(1, 0, 0), kFloor, BARRIER_TYPE_GLASS,
                                            2, 2, 2);
     }},
    {"piston platform", DropPistonPlatform},
    {"rail platform", DropRailPlatform},
};

std::string VoxelText(const IntVector3D& voxel)
{
    return std::to_string(voxel.x) + " " + std::to_string(voxel.y) + " " + std::to_string(voxel.z);
}

std::string Describe(const CEditorItemBase* item)
{
    return std::string(item->GetTypeName().Text()) + " at " + VoxelText(item->GetVoxelPosition());
}

// The live items, as type and voxel, in an order that does not depend on
// the list's (an undone removal puts items back at its end).
std::vector<std::string> LiveItems()
{
    std::vector<std::string> items;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        items.push_back(Describe(Factory().GetItem(i)));
    std::sort(items.begin(), items.end());
    return items;
}

// The item and every item joined to it through partner links, near or far.
std::vector<CEditorItemBase*> PairGroup(CEditorItemBase* item)
{
    std::vector<CEditorItemBase*> group = {item};
    for (size_t i = 0; i < group.size(); ++i)
    {
        CUtlDynArray<CEditorItemBase*> linked;
        group[i]->CollectLinkedItems(linked);
        for (int j = 0; j < linked.Count(); ++j)
            if (std::find(group.begin(), group.end(), linked[j]) == group.end())
                group.push_back(linked[j]);
    }
    return group;
}

class PairRemovalBase : public ProjectItemsTest
{
protected:
    PairRemovalBase() : ProjectItemsTest(kChamber) {}

    // The case's group, as the palette leaves it, the history empty.
    std::vector<CEditorItemBase*> DropGroup(const PairCase& pair)
    {
        CEditorItemBase* item = pair.make();
        if (!item)
            return {};
        History().FlushBatches();
        History().Clear();
        Factory().RebuildItemGrid();
        return PairGroup(item);
    }

    // Selects the one voxel as a block (not a wall's face) and clears it as
    // the make-void command does, as one undo step.
    static void ClearBlock(const IntVector3D& voxel)
    {
        g_VoxelTestChamber.GetSelection().SetStart({voxel, ORIENTATION_FLOOR});
        g_VoxelTestChamber.GetSelection().SetEnd({voxel, ORIENTATION_CEILING});
        g_VoxelTestChamber.ClearSelectedRegion(false);
        History().FlushBatches();
        Factory().RebuildItemGrid();
    }

    // Runs the check for each member of each case's group that a block of
    // its own voxel can hold without another member, on the group as the
    // palette leaves it.
    void ForEachMemberAlone(const std::function<void(CEditorItemBase*)>& check)
    {
        for (const PairCase& pair : kPairCases)
        {
            std::vector<std::string> members;
            for (const CEditorItemBase* member : DropGroup(pair))
                members.push_back(Describe(member));
            ASSERT_GE(members.size(), 2u) << pair.name;
            m_Before = LiveItems();
            int checked = 0;
            for (const std::string& name : members)
            {
                SCOPED_TRACE(std::string(pair.name) + ": " + name);
                CEditorItemBase* member = nullptr;
                for (int i = 0; i < Factory().GetItemCount(); ++i)
                    if (Describe(Factory().GetItem(i)) == name)
                        member = Factory().GetItem(i);
                ASSERT_NE(member, nullptr);
                if (!AloneAt(member, member->GetVoxelPosition()))
                    continue;
                check(member);
                ++checked;
                // A fresh group for the next member: the check may have read
                // the items anew.
                StartOver();
                DropGroup(pair);
                ASSERT_EQ(LiveItems(), m_Before);
            }
            EXPECT_GE(checked, 1) << pair.name;
            StartOver();
        }
    }

    static void StartOver()
    {
        Factory().Clear();
        History().Clear();
        editorworld::ResetChamber(kChamber);
    }

    // Every live item has its partners; gives the live items.
    static std::vector<std::string> ExpectEveryItemWhole()
    {
        for (int i = 0; i < Factory().GetItemCount(); ++i)
            EXPECT_TRUE(Factory().GetItem(i)->IsFullyFormed()) << Describe(Factory().GetItem(i)) << " is alone";
        return LiveItems();
    }

    // One undo brings back the group as dropped, whole; redo takes again
    // what the edit took.
    void ExpectUndoRestoresAndRedoRetakes(const std::vector<std::string>& afterEdit) const
    {
        History().Undo();
        Factory().RebuildItemGrid();
        EXPECT_EQ(LiveItems(), m_Before) << "one undo brings back what the edit took";
        ExpectEveryItemWhole();
        History().Redo();
        Factory().RebuildItemGrid();
        EXPECT_EQ(LiveItems(), afterEdit) << "and redo takes it again";
        ExpectEveryItemWhole();
    }

    // Whether no other item occupies or stands at the voxel. A handle lies
    // in the voxels its owner spans, so only the owner stands alone.
    static bool AloneAt(const CEditorItemBase* member, const IntVector3D& voxel)
    {
        CUtlDynArray<CEditorItemBase*> there;
        Factory().CollectItemsAtVoxel(voxel, there);
        for (int i = 0; i < there.Count(); ++i)
            if (there[i] != member)
                return false;
        return true;
    }

    // A deletable member went, or, an enabled dropper, only switched
    // itself off; a handle stays where its owner keeps it.
    static void ExpectMemberTaken(const CEditorItemBase* member)
    {
        if (member->IsDeletable())
            EXPECT_TRUE(member->IsDeleted() ||
                        member->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).EqualsCString("0"));
        else
            EXPECT_FALSE(member->IsDeleted());
    }

    std::vector<std::string> m_Before;
};

using PairRemoval = ChamberRoundTripTest<PairRemovalBase>;

// Every member of every group, cleared alone: no member is left without its
// partners, the chamber saved after the clear opens with the same items and
// no complaint, and one undo brings the group back whole.
TEST_F(PairRemoval, AClearedBlockHoldingOneMemberLeavesNoneAloneAndTheChamberOpensAsSaved)
{
    ForEachMemberAlone([&](CEditorItemBase* member) {
        keeltest::ClearLog();
        ClearBlock(member->GetVoxelPosition());
        ExpectMemberTaken(member);
        const std::vector<std::string> saved = ExpectEveryItemWhole();
        ExpectUndoRestoresAndRedoRetakes(saved);

        RoundTrip();
        EXPECT_EQ(LiveItems(), saved);
        EXPECT_EQ(LogCountContaining(kNotFullyFormed), 0u);
    });
}

// What the delete key does with the selected item: whichever member it is,
// none is left alone, and one undo brings the group back.
TEST_F(PairRemoval, RemovingAnyDeletableMemberLeavesNoMemberAlone)
{
    ForEachMemberAlone([&](CEditorItemBase* member) {
        if (!member->IsDeletable())
            return;
        RecordItemRemovalWithPartners(member);
        History().FlushBatches();
        ExpectMemberTaken(member);
        Factory().RebuildItemGrid();
        ExpectUndoRestoresAndRedoRetakes(ExpectEveryItemWhole());
    });
}

// The undo of an addition takes away exactly what the addition brought,
// the whole group, whichever member was added or copied; redo brings the
// group back whole. A dropper refuses a deletion only when asked by an edit,
// never by the history undoing its addition.
TEST_F(PairRemoval, UndoingAnAdditionOrACopyTakesTheWholeGroupAndRedoBringsItBackWhole)
{
    for (const PairCase& pair : kPairCases)
    {
        SCOPED_TRACE(pair.name);
        ASSERT_NE(pair.make(), nullptr);
        History().FlushBatches();
        Factory().RebuildItemGrid();
        const std::vector<std::string> made = ExpectEveryItemWhole();
        // Some cases build their group without recording it.
        if (History().GetUndoCount() > 0)
        {
            History().Undo();
            EXPECT_EQ(LiveItems(), std::vector<std::string>()) << "the addition's undo takes every member";
            History().Redo();
            EXPECT_EQ(LiveItems(), made);
            ExpectEveryItemWhole();
        }
        StartOver();

        const std::vector<CEditorItemBase*> group = DropGroup(pair);
        const std::vector<std::string> before = LiveItems();
        for (CEditorItemBase* member : group)
        {
            SCOPED_TRACE(Describe(member));
            if (!Factory().CopyItem(member))
                continue;
            History().FlushBatches();
            History().Undo();
            EXPECT_EQ(LiveItems(), before) << "the copy's undo takes the copy's whole group";
            ExpectEveryItemWhole();
        }
        StartOver();
    }
}

// An enabled dropper that an edit tries to remove only switches itself off:
// it stays, linked with its partner, which stays too; one undo switches it
// back on.
TEST_F(PairRemoval, AnEnabledDropperOnlySwitchesItselfOffAndKeepsItsPartner)
{
    const struct
    {
        const char* what;
        std::function<void(CEditorItemBase*)> remove;
    } edits[] = {
        {"the delete key's removal", [](CEditorItemBase* dropper) { RecordItemRemovalWithPartners(dropper); }},
        {"a cleared block", [](CEditorItemBase* dropper) { ClearBlock(dropper->GetVoxelPosition()); }},
    };
    for (const char* type : {"ITEM_DROPPER_CUBE", "ITEM_DROPPER_PAINT"})
    {
        for (const auto& edit : edits)
        {
            SCOPED_TRACE(std::string(type) + ", " + edit.what);
            CEditorItemBase* dropper = Drop(type, IntVector3D(3, 3, 5), kCeiling);
            ASSERT_NE(dropper, nullptr);
            CEditorItemBase* partner = dropper->GetLinkedItem();
            ASSERT_NE(partner, nullptr);
            History().FlushBatches();
            const std::vector<std::string> before = LiveItems();

            edit.remove(dropper);
            History().FlushBatches();
            EXPECT_FALSE(dropper->IsDeleted());
            EXPECT_EQ(dropper->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).Text(), std::string("0"));
            EXPECT_FALSE(partner->IsDeleted());
            EXPECT_EQ(dropper->GetLinkedItem(), partner);
            EXPECT_EQ(partner->GetLinkedItem(), dropper);
            EXPECT_EQ(LiveItems(), before);

            History().Undo();
            EXPECT_EQ(dropper->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).Text(), std::string("1"));
            StartOver();
        }
    }
}

// ---- Damaged chamber files --------------------------------------------------------------

// Every live item with its property values, its wire counts too, and every
// connection, in an order that does not depend on the lists'. A catapult's
// speed is left out: the editor's ticks work it out again after an open.
std::vector<std::string> ChamberWithValues()
{
    std::vector<std::string> lines;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        std::string line = Describe(item);
        for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
            if (property != ITEM_PROPERTY_CATAPULT_SPEED && item->GetPropertyMap().Find(property))
                line += " " + std::to_string(property) + "=" + item->GetPropertyValue(property).Text();
        lines.push_back(line);
    }
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        const CEditorItemConnection* connection = Factory().GetConnection(i);
        lines.push_back(Describe(connection->GetSender()) + " -> " + Describe(connection->GetReceiver()) + " type " +
                        std::to_string(connection->GetType()));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A chamber built whole, then damaged as a hand-edited file can be: a
// partner link moved onto an item outside its own pair.
struct DamagedChamberCase
{
    const char* name;
    std::function<void()> build;
    // The items the open takes out, each named in a line.
    std::vector<std::string> removed;
    // The partner links it leaves out, each named in a line.
    size_t droppedLinks;
};

CEditorItemBase* WiredButton(CEditorItemBase* receiver, const IntVector3D& voxel)
{
    CEditorItemBase* button = Drop("ITEM_BUTTON_FLOOR", voxel, kFloor);
    if (button && receiver)
        Factory().CreateConnection(button, receiver, CONNECTION_STANDARD, false, true);
    return button;
}

std::string ConnectionLine(const CEditorItemConnection* connection)
{
    return Describe(connection->GetSender()) + " -> " + Describe(connection->GetReceiver()) + " type " +
           std::to_string(connection->GetType());
}

// Moves the item's partner link of that type onto another receiver.
void Relink(CEditorItemBase* sender, int type, CEditorItemBase* receiver)
{
    CEditorItemConnection* link = sender->FindConnectionOfType(type);
    if (link)
        Factory().DeleteConnection(link);
    Factory().CreateConnection(sender, receiver, type, false, true);
}

// Builds a whole chamber, then damages it so that the file names the
// damage's links before every link of the whole chamber: those are made
// again, in their order, after the damage.
void DamageWrittenFirst(const std::function<void()>& build, const std::function<void()>& damage)
{
    build();
    std::vector<std::string> whole;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        whole.push_back(ConnectionLine(Factory().GetConnection(i)));
    damage();
    std::vector<CEditorItemConnection*> moved;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        if (std::find(whole.begin(), whole.end(), ConnectionLine(Factory().GetConnection(i))) != whole.end())
            moved.push_back(Factory().GetConnection(i));
    for (CEditorItemConnection* connection : moved)
    {
        CEditorItemBase* sender = connection->GetSender();
        CEditorItemBase* receiver = connection->GetReceiver();
        const int type = connection->GetType();
        Factory().DeleteConnection(connection);
        Factory().CreateConnection(sender, receiver, type, false, true);
    }
}

// The item of the type in the item's group.
CEditorItemBase* GroupMember(CEditorItemBase* item, const char* type)
{
    for (CEditorItemBase* member : PairGroup(item))
        if (member->GetTypeName().EqualsCString(type))
            return member;
    return nullptr;
}

// Two hazard fields, the first linked to the second's far end besides its own.
void HazardFieldsLinkedAcross(bool first)
{
    CEditorItemBase* fields[2] = {};
    const auto build = [&] {
        fields[0] = shippedchambers::AddHazardField(IntVector3D(2, 3, 0), IntVector3D(1, 0, 0), 0, 2);
        fields[1] = shippedchambers::AddHazardField(IntVector3D(5, 3, 0), IntVector3D(1, 0, 0), 1, 2);
    };
    const auto damage = [&] {
        Factory().CreateConnection(fields[0], GroupMember(fields[1], "ITEM_BARRIER_HAZARD_EXTENT"),
                                   CONNECTION_BARRIER_ANCHOR_TO_EXTENT, false, true);
    };
    if (first)
        return DamageWrittenFirst(build, damage);
    build();
    damage();
}

// An item of the type whose dropper is switched off and one whose dropper is
// switched on, the first linked to the second's dropper in place of its
// own; the second item taken out when asked.
void SwitchedOffOnAnothersDropper(const char* type, int linkType, bool keepSecond)
{
    CEditorItemBase* off = nullptr;
    CEditorItemBase* on = nullptr;
    DamageWrittenFirst(
        [&] {
            off = DropWithDropper(type, IntVector3D(2, 2, 0), kFloor, false);
            on = DropWithDropper(type, IntVector3D(5, 5, 0), kFloor, true);
        },
        [&] {
            Relink(off, linkType, on->GetLinkedItem());
            if (!keepSecond)
                Factory().DeleteItem(on, true);
        });
}

// Two items of the type on the floor, each with its dropper; the first's
// dropper wired to a button, the second's link moved onto it.
void RelinkSecondToFirstsWiredDropper(const char* type, int linkType)
{
    CEditorItemBase* first = Drop(type, IntVector3D(2, 2, 0), kFloor);
    CEditorItemBase* second = Drop(type, IntVector3D(5, 5, 0), kFloor);
    WiredButton(first->GetLinkedItem(), IntVector3D(1, 6, 0));
    Relink(second, linkType, first->GetLinkedItem());
}

const DamagedChamberCase kDamagedChambers[] = {
    {"a cube's link to a wired floor button",
     [] {
         CEditorItemBase* cube = Drop("ITEM_CUBE", IntVector3D(3, 3, 0), kFloor);
         CEditorItemBase* door = Drop("ITEM_BUTTON_FLOOR", IntVector3D(6, 6, 0), kFloor);
         Relink(cube, CONNECTION_BOX_DROPPER, WiredButton(door, IntVector3D(1, 1, 0)));
     },
     {"ITEM_CUBE at 3 3 0", "ITEM_DROPPER_CUBE at 3 3 5"}, 1},
    {"a second cube's link to the first cube's wired dropper",
     [] { RelinkSecondToFirstsWiredDropper("ITEM_CUBE", CONNECTION_BOX_DROPPER); },
     {"ITEM_CUBE at 5 5 0", "ITEM_DROPPER_CUBE at 5 5 5"}, 1},
    {"a second splat's link to the first splat's wired dropper",
     [] { RelinkSecondToFirstsWiredDropper("ITEM_PAINT_SPLAT", CONNECTION_PAINT_DROPPER); },
     {"ITEM_PAINT_SPLAT at 5 5 0", "ITEM_DROPPER_PAINT at 5 5 5"}, 1},
    // Extra links written after the real ones: the pairs stay whole.
    {"a catapult's extra target link to a paint splat of another pair",
     [] {
         CEditorItemBase* catapult = DropCatapult();
         CEditorItemBase* splat = Drop("ITEM_PAINT_SPLAT", IntVector3D(6, 1, 0), kFloor);
         Factory().CreateConnection(catapult, splat, CONNECTION_CATAPULT_TARGET, false, true);
     },
     {}, 1},
    {"a catapult's extra target link to another catapult's target",
     [] {
         CEditorItemBase* first = DropCatapult();
         CEditorItemBase* second = Drop("ITEM_CATAPULT", IntVector3D(2, 6, 0), kFloor);
         second->GetLinkedItem()->SetVoxelPosition(IntVector3D(6, 6, 0));
         Factory().CreateConnection(first, second->GetLinkedItem(), CONNECTION_CATAPULT_TARGET, false, true);
     },
     {}, 1},
    {"an extra link across two whole cube pairs",
     [] {
         CEditorItemBase* first = Drop("ITEM_CUBE", IntVector3D(2, 2, 0), kFloor);
         CEditorItemBase* second = Drop("ITEM_CUBE", IntVector3D(5, 5, 0), kFloor);
         Factory().CreateConnection(first, second->GetLinkedItem(), CONNECTION_BOX_DROPPER, false, true);
     },
     {}, 1},
    {"a splat's link written twice",
     [] {
         CEditorItemBase* splat = Drop("ITEM_PAINT_SPLAT", IntVector3D(3, 3, 0), kFloor);
         WiredButton(splat->GetLinkedItem(), IntVector3D(1, 6, 0));
         Factory().CreateConnection(splat, splat->GetLinkedItem(), CONNECTION_PAINT_DROPPER, false, true);
     },
     {}, 1},
    // A wired receiver its author set to start on: taking its wire away and
    // undoing that gives the value back, the rule for a new wire unapplied.
    {"a splat's link written twice, its wired dropper set to start on",
     [] {
         CEditorItemBase* splat = Drop("ITEM_PAINT_SPLAT", IntVector3D(3, 3, 0), kFloor);
         WiredButton(splat->GetLinkedItem(), IntVector3D(1, 6, 0));
         splat->GetLinkedItem()->SetPropertyText(ITEM_PROPERTY_START_ENABLED, "1", true);
         Factory().CreateConnection(splat, splat->GetLinkedItem(), CONNECTION_PAINT_DROPPER, false, true);
     },
     {}, 1},
    {"an incomplete cube's polarity wire to a wired tractor beam set to start on",
     [] {
         CEditorItemBase* cube = Drop("ITEM_CUBE", IntVector3D(3, 3, 0), kFloor);
         CEditorItemBase* beam = Drop("ITEM_TBEAM", IntVector3D(6, 3, 0), kFloor);
         WiredButton(beam, IntVector3D(1, 6, 0));
         beam->SetPropertyText(ITEM_PROPERTY_START_ENABLED, "1", true);
         Factory().DeleteItem(cube->GetLinkedItem(), true);
         Factory().CreateConnection(cube, beam, CONNECTION_TBEAM_POLARITY, false, true);
     },
     {"ITEM_CUBE at 3 3 0"}, 0},
    // A wire the editor never makes, kept: each count stays its item's own.
    {"a player's wire into a paint splat",
     [] { WiredButton(Drop("ITEM_PAINT_SPLAT", IntVector3D(3, 3, 0), kFloor), IntVector3D(1, 6, 0)); },
     {}, 0},
    {"a barrier's link to a fourth extent",
     [] {
         CEditorItemBase* barrier = shippedchambers::AddBarrier(IntVector3D(3, 3, 0), IntVector3D(1, 0, 0), kFloor,
                                                                BARRIER_TYPE_GLASS, 1, 1, 1);
         CEditorItemBase* extra =
             Factory().CreateItemByType(CUtlText("ITEM_BARRIER_EXTENT"), IntVector3D(6, 6, 0), IntVector3D());
         Factory().CreateConnection(barrier, extra, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, false, true);
     },
     {"ITEM_BARRIER_EXTENT at 6 6 0"}, 1},
    // Extra links written before the real ones, or with a field's far end:
    // the same pairs and fields stay whole, whatever the order.
    {"a catapult's extra target link to a paint splat of another pair, written first",
     [] {
         CEditorItemBase* catapult = nullptr;
         CEditorItemBase* splat = nullptr;
         DamageWrittenFirst(
             [&] {
                 catapult = DropCatapult();
                 splat = Drop("ITEM_PAINT_SPLAT", IntVector3D(6, 1, 0), kFloor);
             },
             [&] { Factory().CreateConnection(catapult, splat, CONNECTION_CATAPULT_TARGET, false, true); });
     },
     {}, 1},
    {"a hazard field's extra link to another field's far end", [] { HazardFieldsLinkedAcross(false); }, {}, 1},
    {"a hazard field's extra link to another field's far end, written first",
     [] { HazardFieldsLinkedAcross(true); }, {}, 1},
    // A splat whose dropper is switched off, linked first to a switched-on
    // dropper that its own splat links too: the link whose ends agree pairs.
    {"a switched-off splat's link to another splat's switched-on dropper, written first",
     [] { SwitchedOffOnAnothersDropper("ITEM_PAINT_SPLAT", CONNECTION_PAINT_DROPPER, true); },
     {"ITEM_PAINT_SPLAT at 2 2 0", "ITEM_DROPPER_PAINT at 2 2 5"}, 1},
    // Alone with it, the two pair and agree: the dropper's switch stands.
    {"a switched-off splat's only link to a switched-on dropper",
     [] { SwitchedOffOnAnothersDropper("ITEM_PAINT_SPLAT", CONNECTION_PAINT_DROPPER, false); },
     {"ITEM_DROPPER_PAINT at 2 2 5"}, 0},
    {"a switched-off cube's only link to a switched-on dropper",
     [] { SwitchedOffOnAnothersDropper("ITEM_CUBE", CONNECTION_BOX_DROPPER, false); },
     {"ITEM_DROPPER_CUBE at 2 2 5"}, 0},
    // Two pairs whose ends disagree on the gel, and a link across whose ends
    // agree: both pairs stay whole, each agreeing on its dropper's gel.
    {"an extra link whose ends agree across two pairs whose ends do not",
     [] {
         CEditorItemBase* first = nullptr;
         CEditorItemBase* second = nullptr;
         DamageWrittenFirst(
             [&] {
                 first = Drop("ITEM_PAINT_SPLAT", IntVector3D(2, 2, 0), kFloor);
                 second = Drop("ITEM_PAINT_SPLAT", IntVector3D(5, 5, 0), kFloor);
                 first->SetPropertyText(ITEM_PROPERTY_PAINT_TYPE, "1", false);
                 second->GetLinkedItem()->SetPropertyText(ITEM_PROPERTY_PAINT_TYPE, "1", false);
             },
             [&] {
                 Factory().CreateConnection(first, second->GetLinkedItem(), CONNECTION_PAINT_DROPPER, false, true);
             });
     },
     {}, 1},
    {"an incomplete cube's polarity wire to a tractor beam",
     [] {
         CEditorItemBase* cube = Drop("ITEM_CUBE", IntVector3D(3, 3, 0), kFloor);
         CEditorItemBase* beam = Drop("ITEM_TBEAM", IntVector3D(6, 3, 0), kFloor);
         Factory().DeleteItem(cube->GetLinkedItem(), true);
         Factory().CreateConnection(cube, beam, CONNECTION_TBEAM_POLARITY, false, true);
     },
     {"ITEM_CUBE at 3 3 0"}, 0},
};

// A damaged file opens with no item taken out unnamed, no partner left
// alone, the ends of every pair agreeing and nothing outside the damaged
// pair lost. After it, removing any item, undoing and redoing that give
// chambers, every value too, that a save and a reopen give back: the undo
// the chamber as opened.
TEST_F(PairRemoval, ADamagedFileLosesOnlyTheDamagedPairsNamingEachItemAndEditsAfterItSaveAsTheyStand)
{
    for (const DamagedChamberCase& damaged : kDamagedChambers)
    {
        SCOPED_TRACE(damaged.name);
        const auto open = [&] {
            StartOver();
            damaged.build();
            History().Clear();
            keeltest::ClearLog();
            RoundTrip();
            History().Clear();
            Factory().RebuildItemGrid();
        };
        damaged.build();
        std::vector<std::string> kept = LiveItems();
        for (const std::string& item : damaged.removed)
            kept.erase(std::remove(kept.begin(), kept.end(), item), kept.end());
        open();
        EXPECT_EQ(LiveItems(), kept);
        ExpectEveryItemWhole();
        EXPECT_EQ(pairchecks::FindBrokenPair().Text(), "");
        EXPECT_EQ(LogCountContaining("DELETING!"), damaged.removed.size()) << "each item taken out is named";
        for (const std::string& item : damaged.removed)
            EXPECT_EQ(LogCountContaining(("Loaded item, " + item.substr(0, item.find(' ')) + " ,").c_str()), 1u)
                << item;

        EXPECT_EQ(LogCountContaining("joins no pair!  DROPPING!"), damaged.droppedLinks);
        const std::vector<std::string> opened = ChamberWithValues();
        RoundTrip();
        EXPECT_EQ(ChamberWithValues(), opened) << "the chamber as opened saves as it stands";
        for (const std::string& name : kept)
        {
            SCOPED_TRACE(name);
            open();
            CEditorItemBase* item = nullptr;
            for (int i = 0; i < Factory().GetItemCount(); ++i)
                if (Describe(Factory().GetItem(i)) == name)
                    item = Factory().GetItem(i);
            EXPECT_NE(item, nullptr) << "the open keeps it";
            if (!item || !item->IsDeletable())
                continue;
            EXPECT_EQ(pairchecks::FindBrokenPair().Text(), "");
            RecordItemRemovalWithPartners(item);
            History().FlushBatches();
            ExpectEveryItemWhole();
            const std::vector<std::string> removed = ChamberWithValues();
            History().Undo();
            EXPECT_EQ(ChamberWithValues(), opened) << "the undo gives back the chamber as opened";
            History().Redo();
            EXPECT_EQ(ChamberWithValues(), removed);
            RoundTrip();
            EXPECT_EQ(ChamberWithValues(), removed) << "the removal saves as it stands";
        }
        StartOver();
    }
}

// ---- Random damaged files ---------------------------------------------------------------

// Two of each kind that lives with partners, spread so that none stands in
// another's voxel.
void BuildTwoOfEachKind()
{
    const IntVector3D ceiling(0, 0, 5);
    for (const IntVector3D& voxel : {IntVector3D(0, 0, 0), IntVector3D(0, 7, 0)})
    {
        Drop("ITEM_CUBE", voxel, kFloor);
        DropWithDropper("ITEM_PAINT_SPLAT", voxel + IntVector3D(7, 0, 0), kFloor, voxel.y == 0);
    }
    for (int y : {2, 5})
    {
        CEditorItemBase* catapult = Drop("ITEM_CATAPULT", IntVector3D(1, y, 0), kFloor);
        catapult->GetLinkedItem()->SetVoxelPosition(IntVector3D(1, y + 1, 0));
        shippedchambers::AddHazardField(IntVector3D(3 + y / 2, 3, 0), IntVector3D(1, 0, 0), y % 2, 2);
    }
    shippedchambers::AddBarrier(IntVector3D(6, 3, 0), IntVector3D(0, 1, 0), kFloor, BARRIER_TYPE_GLASS, 1, 1, 1);
    shippedchambers::AddBarrier(IntVector3D(6, 5, 0), IntVector3D(0, 1, 0), kFloor, BARRIER_TYPE_GRATING, 1, 1, 1);
}

// Adds a partner link the chamber does not need: mostly one that puts
// another item of the same type at one end of a real pair's link (another
// pair's end, or the same end again), else one between any two items of any
// partner type.
void AddExtraPartnerLink(std::mt19937& random)
{
    std::vector<CEditorItemConnection*> partnerLinks;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        if (IsPartnerLinkType(Factory().GetConnection(i)->GetType()))
            partnerLinks.push_back(Factory().GetConnection(i));
    const auto pick = [&](size_t count) { return size_t(random() % count); };
    CEditorItemBase* any = Factory().GetItem(int(pick(size_t(Factory().GetItemCount()))));
    if (pick(4) == 0)
    {
        int type = CONNECTION_STANDARD;
        while (!IsPartnerLinkType(type))
            type = int(pick(CONNECTION_TYPE_COUNT));
        Factory().CreateConnection(Factory().GetItem(int(pick(size_t(Factory().GetItemCount())))), any, type, false,
                                   true);
        return;
    }
    const CEditorItemConnection* link = partnerLinks[pick(partnerLinks.size())];
    const bool replaceSender = pick(2) == 0;
    const CEditorItemBase* replaced = replaceSender ? link->GetSender() : link->GetReceiver();
    std::vector<CEditorItemBase*> sameType;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        if (Factory().GetItem(i)->GetTypeName().IsEqual(replaced->GetTypeName()))
            sameType.push_back(Factory().GetItem(i));
    CEditorItemBase* other = sameType[pick(sameType.size())];
    Factory().CreateConnection(replaceSender ? other : link->GetSender(), replaceSender ? link->GetReceiver() : other,
                               link->GetType(), false, true);
}

// Changes a value both ends of a dropper's pair keep on one end alone, as a
// hand-edited file can. (A catapult's alignment would move its target.)
void ChangeOneEndsValue(std::mt19937& random)
{
    std::vector<CEditorItemBase*> paired;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        if (Factory().GetItem(i)->GetLinkedItem())
            paired.push_back(Factory().GetItem(i));
    CEditorItemBase* item = paired[random() % paired.size()];
    for (int property :
         {int(ITEM_PROPERTY_DROPPER_ENABLED), int(ITEM_PROPERTY_PAINT_TYPE), int(ITEM_PROPERTY_CUBE_TYPE)})
        if (item->GetPropertyMap().Find(property) && item->GetLinkedItem()->GetPropertyMap().Find(property))
        {
            item->SetPropertyText(property, random() % 2 ? "1" : "0", false);
            return;
        }
}

// Makes every connection again in a random order, so that the file names
// them in that order.
void ShuffleConnections(std::mt19937& random)
{
    std::vector<CEditorItemConnection*> connections;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        connections.push_back(Factory().GetConnection(i));
    std::shuffle(connections.begin(), connections.end(), random);
    for (CEditorItemConnection* connection : connections)
    {
        CEditorItemBase* sender = connection->GetSender();
        CEditorItemBase* receiver = connection->GetReceiver();
        const int type = connection->GetType();
        Factory().DeleteConnection(connection);
        Factory().CreateConnection(sender, receiver, type, false, true);
    }
}

// Seeded damaged files: a chamber with two of each kind that lives with
// partners, a few extra partner links added, now and then a value changed on
// one end of a pair, every connection written in a random order. Each open keeps every item, says each extra link in a line,
// and leaves every pair whole and its ends agreeing; removing an item and
// undoing gives back the chamber as opened.
TEST_F(PairRemoval, RandomExtraPartnerLinksInAnyOrderKeepEveryItem)
{
    constexpr unsigned kSeeds = 100;
    BuildTwoOfEachKind();
    const std::vector<std::string> whole = ExpectEveryItemWhole();
    ASSERT_EQ(whole.size(), 26u) << "two of each kind with their partners";
    ASSERT_EQ(pairchecks::FindBrokenPair().Text(), "");
    for (unsigned seed = 1; seed <= kSeeds; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        StartOver();
        BuildTwoOfEachKind();
        const size_t extra = 1 + random() % 3;
        for (size_t i = 0; i < extra; ++i)
            AddExtraPartnerLink(random);
        while (random() % 2)
            ChangeOneEndsValue(random);
        ShuffleConnections(random);
        History().Clear();
        keeltest::ClearLog();
        RoundTrip();
        History().Clear();
        Factory().RebuildItemGrid();
        EXPECT_EQ(LiveItems(), whole);
        EXPECT_EQ(LogCountContaining("joins no pair!  DROPPING!"), extra);
        EXPECT_EQ(pairchecks::FindBrokenPair().Text(), "");

        const std::vector<std::string> opened = ChamberWithValues();
        CEditorItemBase* item = Factory().GetItem(int(random() % unsigned(Factory().GetItemCount())));
        SCOPED_TRACE("removing " + Describe(item));
        RecordItemRemovalWithPartners(item);
        History().FlushBatches();
        EXPECT_EQ(pairchecks::FindBrokenPair().Text(), "");
        History().Undo();
        EXPECT_EQ(ChamberWithValues(), opened) << "the undo gives back the chamber as opened";
        if (HasFailure())
            break;
    }
    StartOver();
}

}  // namespace
