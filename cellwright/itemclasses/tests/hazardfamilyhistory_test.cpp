// A scripted edit of a laser emitter, a light strip, a turret and a goo item
// (placing, wiring, moving, switching the emitter's form, unwiring and
// deleting), undone and redone step by step: each step brings back the items,
// their connections and the chamber's goo exactly as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"

namespace {

// Drives one table of editing steps through the global undo history and compares text snapshots of
// the world, so undo and redo are judged by what can be read back from items and voxels. Each step
// is a lambda, and the test flushes the batches after it, so whatever the lambda recorded becomes
// one undo step. The steps share item pointers captured by reference and have to run in table
// order. Place also lists its items in m_Items, which lets a snapshot look at items after their
// removal. The recorded states are then walked backwards with Undo and forwards with Redo.
CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

std::string Text(const IntVector3D& v)
{
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// std::to_string writes six decimals, so 0.25 becomes 0.250000 and offsets that differ by much
// less than a millionth compare equal.
std::string Text(const QVector3D& v)
{
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

class HazardFamilyHistory : public HazardFieldTest<EditorWorldTest>
{
protected:
    // A floor one voxel thick with two pits in it; the room above is open.
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        Restart(IntVector3D(8, 6, 4));
        // Both corners belong to the box, so this fills the 8 x 6 voxels of the layer z = 0.
        ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(7, 5, 0),
                          [](const IntVector3D& v) { editorworld::SetSolid(v, true); });
        for (const IntVector3D& pit : {IntVector3D(1, 1, 0), IntVector3D(6, 4, 0)})
            editorworld::SetSolid(pit, false);
    }

    // Created from the palette and dropped as the viewport drops it: the add
    // and the move to its place recorded in one step.
    CEditorItemBase* Place(const char* type, const IntVector3D& voxel, const IntVector3D& forward,
                           const IntVector3D& up)
    {
        CEditorItemBase* item =
            g_EditorItemFactory.CreateItemFromPalette(g_EditorItemFactory.FindItemDefinitionIndex(type), 0, voxel);
        // Place returns a value, so it can't use ASSERT, which returns void. A null result leaves
        // m_Items as it was, so the step's snapshot doesn't change and the test stops before a
        // later step uses the pointer.
        EXPECT_NE(item, nullptr) << type;
        if (!item)
            return nullptr;
        // The add and the move are recorded with no flush between them, which keeps them in one
        // batch. Flushing here would give two undo steps per placement and break the count the
        // test checks.
        Manager().RecordAction(new CAddObject(true, item));
        Move(item, voxel, forward, up);
        item->SetPlaced(true);
        m_Items.push_back(item);
        return item;
    }

    // Nothing here sets the position directly: recording the action is what carries it out. The
    // item keeps its current local offset, and the batch is left open for the caller to flush.
    static void Move(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& forward,
                     const IntVector3D& up)
    {
        IntVector3D angles;
        IntAxesToAngles(forward, up, angles);
        CMoveObject* move = new CMoveObject(item, true);
        move->SetEndState(voxel, item->GetLocalOffset(), angles);
        Manager().RecordAction(move);
    }

    // The first count items made, removed ones too, then the live connection
    // count and the goo of each voxel.
    std::vector<std::string> Snapshot(size_t count) const
    {
        std::vector<std::string> lines;
        // The limit lets an old state be compared again once more items exist: the state after two
        // placements is retaken with count 2 although m_Items has grown to five.
        for (size_t i = 0; i < count && i < m_Items.size(); ++i)
        {
            const CEditorItemBase* item = m_Items[i];
            std::string line = std::string(item->GetTypeName().Text()) + (item->IsDeleted() ? " removed" : "") +
                               " at " + Text(item->GetVoxelPosition()) + " angles " + Text(item->GetAngles()) +
                               " offset " + Text(item->GetLocalOffset()) + " handle " +
                               std::to_string(item->GetHandlePosition()) + " inputs " +
                               std::to_string(item->GetInputCount());
            if (const CUtlText* start = item->GetPropertyMap().Find(ITEM_PROPERTY_START_ENABLED))
                line += " start " + std::string(start->Text());
            lines.push_back(line);
        }
        lines.push_back("connections " + std::to_string(g_EditorItemFactory.GetConnectionCount()));
        std::string goo;
        // One digit per voxel, 8 x 6 x 4 = 192 characters here, so goo that comes back in the
        // wrong pit changes the string.
        ForEachVoxelInBox(IntVector3D(), g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1),
                          [&](const IntVector3D& v) { goo += char('0' + g_VoxelTestChamber.CellAt(v).gooState); });
        lines.push_back(goo);
        return lines;
    }

    // In order of placement and never shortened, so an index keeps meaning the same item after
    // deletion. The pointers are read while items are removed, so the objects must outlive their
    // removal.
    std::vector<CEditorItemBase*> m_Items;
};

TEST_F(HazardFamilyHistory, EveryStepUndoesAndRedoesToTheSameItemsConnectionsAndGoo)
{
    const IntVector3D east(1, 0, 0), west(-1, 0, 0), north(0, 1, 0), floor(0, 0, 1), ceiling(0, 0, -1);
    CEditorItemBase* laser = nullptr;
    CEditorItemBase* strip = nullptr;
    CEditorItemBase* turret = nullptr;
    CEditorItemBase* goo = nullptr;
    CEditorItemBase* button = nullptr;
    // The lambdas capture the pointers above by reference because they are still null when the
    // table is built; the five placing steps fill them in.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"place the laser on the west wall", [&] { laser = Place("ITEM_LASER_EMITTER_CENTER", {0, 2, 1}, north, east); }},
        {"place the light strip on the ceiling", [&] { strip = Place("ITEM_LIGHT_STRIP", {3, 2, 3}, east, ceiling); }},
        {"place the turret", [&] { turret = Place("ITEM_TURRET", {4, 3, 1}, west, floor); }},
        {"place the goo in a pit", [&] { goo = Place("ITEM_GOO", {1, 1, 0}, east, floor); }},
        {"place a button", [&] { button = Place("ITEM_BUTTON_FLOOR", {5, 1, 1}, east, floor); }},
        {"wire the button to the laser",
         [&] { g_VoxelTestChamber.ConnectItems(button, laser, CONNECTION_STANDARD); }},
        {"move the laser", [&] { Move(laser, {0, 3, 1}, north, east); }},
        {"switch the laser to its offset form", [&] { g_VoxelTestChamber.SetItemConfigWithUndo(laser, 0); }},
        {"move the goo to the other pit", [&] { Move(goo, {6, 4, 0}, east, floor); }},
        {"move the turret", [&] { Move(turret, {2, 4, 1}, north, floor); }},
        {"move the light strip", [&] { Move(strip, {4, 1, 3}, east, ceiling); }},
        {"unwire the button", [&] { button->DisconnectAllOfType(CONNECTION_STANDARD); }},
        {"delete the turret", [&] { Manager().RecordAction(new CAddObject(false, turret)); }},
        {"delete the light strip", [&] { Manager().RecordAction(new CAddObject(false, strip)); }},
        {"delete the goo", [&] { Manager().RecordAction(new CAddObject(false, goo)); }},
        {"delete the laser", [&] { Manager().RecordAction(new CAddObject(false, laser)); }},
    };

    Manager().Clear();
    struct State
    {
        size_t items;
        std::vector<std::string> lines;
    };
    // Entry 0 is the state before the first step, so after[i] is the state before step i and
    // after[i + 1] the one behind it.
    std::vector<State> after = {{0, Snapshot(0)}};
    for (const auto& step : steps)
    {
        step.second();
        Manager().FlushBatches();
        after.push_back({m_Items.size(), Snapshot(m_Items.size())});
        // A step without visible effect would make its undo and redo checks pass without proving
        // anything.
        ASSERT_NE(after.back().lines, after[after.size() - 2].lines) << step.first << " changed nothing";
    }
    // The loops below call Undo and Redo once per step, so a step that took two entries would
    // shift every later comparison.
    ASSERT_EQ(Manager().GetUndoCount(), int(steps.size()));
    EXPECT_STREQ(laser->GetTypeName().Text(), "ITEM_LASER_EMITTER_OFFSET");

    for (size_t i = steps.size(); i-- > 0;)
    {
        Manager().Undo();
        EXPECT_EQ(Snapshot(after[i].items), after[i].lines) << "undoing: " << steps[i].first;
        // The snapshot leaves out items placed later, so they are checked here. Undoing the goo's
        // placement, i = 3, goes back to three items, and the goo and the button must both be
        // deleted.
        for (size_t later = after[i].items; later < m_Items.size(); ++later)
            EXPECT_TRUE(m_Items[later]->IsDeleted()) << "undoing: " << steps[i].first;
    }
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // Redo must revive the same objects, since Place isn't run again and m_Items still holds
        // the first pointers.
        Manager().Redo();
        EXPECT_EQ(Snapshot(after[i + 1].items), after[i + 1].lines) << "redoing: " << steps[i].first;
    }
}

}  // namespace
