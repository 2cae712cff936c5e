// The laser emitter starts off once something drives it and on again when
// nothing does, each change undoable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemlaseremitter.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/keyvalues.h"

namespace {

using LaserEmitter = HazardFieldTest<EditorWorldTest>;

// Tests the laser emitter in two suites that share Create, which places an item with forward +x
// and up +z. The first suite connects and disconnects buttons through the chamber, flushes the
// action manager after each edit and reads the start state, then follows it back through undo and
// through a write and read of the items. The second draws one laser at a time under a fixed camera
// and examines the recorded draws by index: glow, core, impact cross. Create reports a null item
// without ending the test, so callers assert before they use the pointer.
CEditorItemBase* Create(const char* type, const IntVector3D& voxel)
{
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), angles);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles);
    EXPECT_NE(item, nullptr) << type;
    return item;
}

// Returning std::string makes the comparisons in the tests compare characters, not pointers.
std::string StartEnabled(CEditorItemBase* item)
{
    return item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text();
}

TEST_F(LaserEmitter, ABareEmitterHasItsHandleInTheCentreOfFive)
{
    // Built directly, without the factory or a placed item, so the value has to hold for an object
    // that was only constructed.
    const CItemLaserEmitter laser;
    EXPECT_EQ(laser.GetHandlePosition(), kHandlePositionFiveCentre);
}

TEST_F(LaserEmitter, TheFivePositionHandleSwitchesBetweenTheCentredAndTheOffsetEmitter)
{
    CEditorItemBase* laser = Create("ITEM_LASER_EMITTER_CENTER", IntVector3D(2, 2, 1));
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->GetHandlePosition(), kHandlePositionFiveCentre);
    // The item changes its type in place: the same pointer reports the other type name afterwards,
    // and can be switched back.
    laser->SetHandlePosition(0);
    EXPECT_STREQ(laser->GetTypeName().Text(), "ITEM_LASER_EMITTER_OFFSET");
    laser->SetHandlePosition(kHandlePositionFiveCentre);
    EXPECT_STREQ(laser->GetTypeName().Text(), "ITEM_LASER_EMITTER_CENTER");
}

TEST_F(LaserEmitter, BothVariantsStartOffWithTheirFirstInputAndOnAgainWithoutInputs)
{
    for (const char* type : {"ITEM_LASER_EMITTER_CENTER", "ITEM_LASER_EMITTER_OFFSET"})
    {
        SCOPED_TRACE(type);
        Restart(IntVector3D(6, 6, 4));
        CEditorActionManager& manager = *CEditorActionManager::GetInstance();
        // The cast also checks that both type names are made as this class; it gives null if
        // either is not.
        auto* laser = dynamic_cast<CItemLaserEmitter*>(Create(type, IntVector3D(2, 2, 1)));
        ASSERT_NE(laser, nullptr);
        CEditorItemBase* first = Create("ITEM_BUTTON_FLOOR", IntVector3D(3, 3, 1));
        CEditorItemBase* second = Create("ITEM_BUTTON_FLOOR", IntVector3D(3, 1, 1));
        // Closes the batch that holds the three creations before the base is taken, so they don't
        // count among the steps measured below.
        manager.FlushBatches();
        const int undoBase = manager.GetUndoCount();
        EXPECT_EQ(StartEnabled(laser), "1");

        g_VoxelTestChamber.ConnectItems(first, laser, CONNECTION_STANDARD);
        manager.FlushBatches();
        EXPECT_EQ(StartEnabled(laser), "0");
        // The second input leaves the state at off but is still an undo step of its own.
        g_VoxelTestChamber.ConnectItems(second, laser, CONNECTION_STANDARD);
        manager.FlushBatches();
        EXPECT_EQ(StartEnabled(laser), "0");

        // Removing the first button leaves one input, so the laser stays off; only the second
        // removal brings it back on.
        for (CEditorItemBase* button : {first, second})
        {
            button->DisconnectAllOfType(CONNECTION_STANDARD);
            manager.FlushBatches();
        }
        EXPECT_EQ(StartEnabled(laser), "1");
        // Two connections and two removals make four steps. A start state that changes along with
        // a connection must share its step, or the count would be higher.
        ASSERT_EQ(manager.GetUndoCount(), undoBase + 4);
        // The states ran 1, 0, 0, 0, 1 from the base to the last removal. Walking back from the
        // final 1 therefore gives 0, 0, 0 and then the original 1.
        for (const char* expected : {"0", "0", "0", "1"})
        {
            manager.Undo();
            EXPECT_EQ(StartEnabled(laser), expected) << manager.GetUndoCount();
        }
    }
}

// The start state a chamber file holds is the author's: reading the file's
// connections keeps it, whether or not it matches the inputs.
TEST_F(LaserEmitter, ConnectionsReadFromAChamberFileKeepTheStoredStartState)
{
    CEditorActionManager& manager = *CEditorActionManager::GetInstance();
    CEditorItemBase* driven = Create("ITEM_LASER_EMITTER_CENTER", IntVector3D(2, 2, 1));
    CEditorItemBase* idle = Create("ITEM_LASER_EMITTER_OFFSET", IntVector3D(4, 2, 1));
    CEditorItemBase* button = Create("ITEM_BUTTON_FLOOR", IntVector3D(3, 3, 1));
    ASSERT_TRUE(driven && idle && button);
    g_VoxelTestChamber.ConnectItems(button, driven, CONNECTION_STANDARD);
    manager.FlushBatches();
    ASSERT_EQ(StartEnabled(driven), "0");
    // Both lasers are now set against the input rule: the driven one on, the idle one off. If
    // reading applied the rule, the two values would come back swapped.
    driven->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText("1"), true);
    idle->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText("0"), true);
    KeyValues* root = new KeyValues("quindle2_puzzle");
    g_EditorItemFactory.WriteItems(root);
    // Empties the history before the read, so the undo count of 0 checked afterwards shows that
    // reading records nothing.
    manager.Clear();

    g_EditorItemFactory.ReadItems(root);
    // The test allocated the tree and releases it itself, once the items have been read from it.
    KeyValues::Destroy(root);
    manager.FlushBatches();
    EXPECT_EQ(manager.GetUndoCount(), 0);
    ASSERT_EQ(g_EditorItemFactory.GetConnectionCount(), 1);
    std::vector<std::string> states;
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
    {
        CEditorItemBase* item = g_EditorItemFactory.GetItem(i);
        if (dynamic_cast<CItemLaserEmitter*>(item))
            states.push_back(std::to_string(item->GetInputCount()) + " input, start " + StartEnabled(item));
    }
    // The order is that of the factory's list, with the driven laser first as it was created.
    // Exactly two entries also shows that the lasers from before the read have left the list.
    EXPECT_EQ(states, (std::vector<std::string>{"1 input, start 1", "0 input, start 0"}));
}

}  // namespace

namespace {

class LaserBeam : public HazardFieldTest<DrawTest>
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the pass and camera set here then apply to every test
        // of the suite.
        HazardFieldTest::SetUp();
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
        editorworld::RenderCameraSpec camera;
        // Views the beam from the side: y 2.5 is the middle of voxel row 2, where the lasers
        // stand, and z 2 is half the height of the room.
        camera.eye = QVector3D(-6, 2.5f, 2);
        camera.forward = QVector3D(1, 0, 0);
        editorworld::SetRenderCamera(camera);
    }

    void Redraw(CEditorItemBase* laser)
    {
        // Without this, Draws() would still begin with the previous drawing, and the fixed indices
        // would read old draws.
        Render().ClearRecording();
        laser->DrawSecondPass();
    }
};

TEST_F(LaserBeam, RunsFromTheMountingFaceToTheFirstObstructionSolidOrDashedAtFullOrHalfStrength)
{
    auto* laser = dynamic_cast<CItemLaserEmitter*>(Create("ITEM_LASER_EMITTER_CENTER", IntVector3D(2, 2, 0)));
    ASSERT_NE(laser, nullptr);
    laser->SetSelectionState(kItemSelected);
    Redraw(laser);
    ASSERT_EQ(Draws().size(), 3u) << "glow, core, impact cross";
    EXPECT_EQ(drawtest::UnpackColor(Draws()[0].vertices[0].color), (ColorRGBA{255, 173, 163, 145}));
    EXPECT_EQ(drawtest::UnpackColor(Draws()[1].vertices[0].color), (ColorRGBA{206, 42, 42, 205}));
    EXPECT_EQ(drawtest::UnpackColor(Draws()[2].vertices[0].color), (ColorRGBA{255, 69, 39, 255}));
    EXPECT_FALSE(Draws()[0].depthWrite);
    // The impact cross is centred on the ceiling of the four-high chamber.
    const std::vector<QVector3D> cross = drawtest::Positions(Draws()[2]);
    float middle = 0.0f;
    // Adds up each vertex's share of the mean height, which is the centre of the cross.
    for (const QVector3D& p : cross)
        middle += p.z / float(cross.size());
    EXPECT_NEAR(middle, 4.0f, 1e-4f);
    // Kept from the selected, enabled laser as the measure for the dashed beam below.
    const size_t solidVertices = Draws()[0].vertices.size();

    laser->SetSelectionState(0);
    Redraw(laser);
    ASSERT_FALSE(Draws().empty());
    // Without selection only the alpha changes: half of 145 is 72.5, stored as 72.
    EXPECT_EQ(drawtest::UnpackColor(Draws()[0].vertices[0].color), (ColorRGBA{255, 173, 163, 72}));

    laser->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, CUtlText("0"), true);
    // Selected again, so that the start state is the only difference from the drawing that gave
    // solidVertices.
    laser->SetSelectionState(kItemSelected);
    Redraw(laser);
    ASSERT_FALSE(Draws().empty());
    // Each dash needs vertices of its own, so a dashed beam has more of them than a solid one of
    // the same length.
    EXPECT_GT(Draws()[0].vertices.size(), solidVertices) << "dashed";
}

TEST_F(LaserBeam, TheOffsetVariantsBeamRunsAQuarterVoxelBackFromTheCentre)
{
    float beamX[2] = {0, 0};
    int i = 0;
    for (const char* type : {"ITEM_LASER_EMITTER_CENTER", "ITEM_LASER_EMITTER_OFFSET"})
    {
        // The second laser stands one voxel further along x, so the two don't share a voxel.
        CEditorItemBase* laser = Create(type, IntVector3D(2 + i, 2, 0));
        ASSERT_NE(laser, nullptr);
        laser->SetSelectionState(kItemSelected);
        Redraw(laser);
        ASSERT_EQ(Draws().size(), 3u);
        float sum = 0.0f;
        const std::vector<QVector3D> cross = drawtest::Positions(Draws()[2]);
        for (const QVector3D& p : cross)
            sum += p.x;
        // Takes that extra voxel off again so the two can be compared. With the centred beam at x
        // 2.5, an offset beam at 3.25 becomes 2.25, a difference of -0.25.
        beamX[i] = sum / float(cross.size()) - float(i);
        ++i;
    }
    EXPECT_NEAR(beamX[1] - beamX[0], -0.25f, 1e-4f) << "forward is +x";
}

}  // namespace
