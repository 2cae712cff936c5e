// One scripted edit of a tractor beam, a flip panel, a pedestal button and
// stairs with a cube beside them, undone and redone step by step: every step
// returns the items as they stood, the stairs' room for the cube included.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/itemclasses/tests/surfaceitemtestutil.h"

namespace {

using namespace surfaceitemtest;

class SurfaceItemsHistory : public HazardFieldTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        Restart(IntVector3D(6, 6, 3));
    }
};

bool LetsPhysicsIn(CEditorItemBase* item)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = item->GetOccupiedVoxels();
    return voxels.Count() > 0 && (voxels[0].collideAgainst & COLLIDE_PHYSICS) == 0;
}

// Each live item with its placement, start states, inputs and errors, after
// the frame's rebuild of the item grid; in type order, as an item brought
// back joins the end of the list.
std::string Snapshot()
{
    g_EditorItemFactory.Update();
    std::vector<std::string> lines;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
    {
        CEditorItemBase* item = g_EditorItemFactory.GetItem(i);
        CUtlText line;
        line.AssignFormatted("%s at %s %s enabled '%s' deployed '%s' inputs %d+%d errors %d%s\n",
                             item->GetTypeName().Text(), IntVector3DToText(item->GetVoxelPosition()).Text(),
                             IntVector3DToText(item->GetAngles()).Text(),
                             item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(),
                             item->GetPropertyValue(ITEM_PROPERTY_START_DEPLOYED).Text(),
                             item->CountInputsOfType(CONNECTION_STANDARD),
                             item->CountInputsOfType(CONNECTION_TBEAM_POLARITY), item->GetErrorFlags(),
                             LetsPhysicsIn(item) ? " lets physics in" : "");
        lines.push_back(line.Text());
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

TEST_F(SurfaceItemsHistory, UndoAndRedoOfEachStepRestoreTheItemsAsTheyStood)
{
    CEditorItemBase* cube = Create("ITEM_CUBE", IntVector3D(2, 2, 0));
    ASSERT_NE(cube, nullptr);
    Actions().Clear();
    CEditorItemBase* stairs = nullptr;
    CEditorItemBase* beam = nullptr;
    CEditorItemBase* panel = nullptr;
    CEditorItemBase* button = nullptr;
    CEditorItemConnection* toStairs = nullptr;

    // Placed from the palette as the view places items.
    const auto place = [](const char* type, const IntVector3D& voxel) {
        CEditorItemBase* item = g_EditorItemFactory.CreateItemFromPalette(
            g_EditorItemFactory.FindItemDefinitionIndex(CUtlText(type)), 0, voxel);
        EXPECT_NE(item, nullptr) << type;
        item->PlaceOnSurface(voxel, kUp);
        Actions().RecordAction(new CAddObject(true, item));
        item->OnPlaced();
        return item;
    };
    const auto move = [](CEditorItemBase* item, const IntVector3D& voxel) {
        CMoveObject* action = new CMoveObject(item, true);
        action->SetEndState(voxel, item->GetLocalOffset(), item->GetAngles());
        Actions().RecordAction(action);
    };
    // Deleted as the view deletes items: with its connections.
    const auto remove = [](CEditorItemBase* item) {
        Actions().RecordAction(new CAddObject(false, item));
        item->DisconnectAllOfType(CONNECTION_ANY);
    };
    const std::function<void()> edits[] = {
        [&] { stairs = place("ITEM_PANEL_STAIRS", IntVector3D(2, 2, 0)); },
        [&] { button = place("ITEM_BUTTON_PEDESTAL", IntVector3D(4, 1, 0)); },
        [&] { beam = place("ITEM_TBEAM", IntVector3D(1, 4, 0)); },
        [&] { panel = place("ITEM_PANEL_FLIP", IntVector3D(3, 4, 0)); },
        [&] { toStairs = Connect(button, stairs); },
        [&] { Connect(button, beam); },
        [&] { Connect(button, beam, CONNECTION_TBEAM_POLARITY); },
        [&] { Connect(button, panel); },
        [&] { Disconnect(toStairs); },
        [&] { Connect(button, stairs); },
        [&] { move(stairs, IntVector3D(2, 3, 0)); },
        [&] { move(beam, IntVector3D(0, 4, 0)); },
        [&] { remove(beam); },
        [&] { remove(button); },
    };
    std::vector<std::string> history{Snapshot()};
    for (const auto& edit : edits)
    {
        edit();
        Actions().FlushBatches();
        history.push_back(Snapshot());
        ASSERT_NE(history.back(), history[history.size() - 2]) << "every step changes something";
    }
    // Deployed stairs over the cube put it in error; retracted by their
    // input they let it be.
    const std::string cubeLine = "ITEM_CUBE at IntVector3D( 2, 2, 0 ) IntVector3D( 0, 0, 0 ) enabled '' deployed '' "
                             "inputs 0+0 errors ";
    ASSERT_NE(history[1].find(cubeLine + "1"), std::string::npos) << history[1];
    ASSERT_NE(history[5].find(cubeLine + "0"), std::string::npos) << history[5];
    ASSERT_NE(history[9].find(cubeLine + "1"), std::string::npos) << history[9];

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
