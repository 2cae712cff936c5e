// The laser emitter starts off once something drives it and on again when
// nothing does, each change undoable.
#include <gtest/gtest.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/chamberitemoperations.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemtables.h"
#include "cellwright/items/classes/itemlaseremitter.h"
#include "cellwright/items/classes/tests/hazardtestutil.h"

namespace {

using LaserEmitter = HazardFieldTest<EditorWorldTest>;

// Makes an item that faces +x and stands on a floor. A failed creation is reported with the type
// name but does not stop the test, so the caller still gets the null.
CEditorItemBase* Create(const char* type, const IntVector3D& voxel)
{
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), angles);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles);
    EXPECT_NE(item, nullptr) << type;
    return item;
}

std::string StartEnabled(CEditorItemBase* item)
{
    return item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text();
}

TEST_F(LaserEmitter, ABareEmitterHasItsHandleInTheCentreOfFive)
{
    // No Setup has run on this one, so the handle position comes from construction alone and not
    // from a definition.
    const CItemLaserEmitter laser;
    EXPECT_EQ(laser.GetHandlePosition(), kHandlePositionFiveCentre);
}

TEST_F(LaserEmitter, BothVariantsStartOffWithTheirFirstInputAndOnAgainWithoutInputs)
{
    for (const char* type : {"ITEM_LASER_EMITTER_CENTER", "ITEM_LASER_EMITTER_OFFSET"})
    {
        SCOPED_TRACE(type);
        Restart(IntVector3D(6, 6, 4));
        CEditorActionManager& manager = *CEditorActionManager::GetInstance();
        auto* laser = dynamic_cast<CItemLaserEmitter*>(Create(type, IntVector3D(2, 2, 1)));
        ASSERT_NE(laser, nullptr);
        CEditorItemBase* first = Create("ITEM_BUTTON_FLOOR", IntVector3D(3, 3, 1));
        CEditorItemBase* second = Create("ITEM_BUTTON_FLOOR", IntVector3D(3, 1, 1));
        manager.FlushBatches();
        // Taken after the flush, so the steps that created the three items do not count toward the
        // four expected below.
        const int undoBase = manager.GetUndoCount();
        EXPECT_EQ(StartEnabled(laser), "1");

        ConnectItems(g_VoxelTestChamber, first, laser, CONNECTION_STANDARD);
        manager.FlushBatches();
        EXPECT_EQ(StartEnabled(laser), "0");
        // A second input must leave the value at 0 rather than toggle it.
        ConnectItems(g_VoxelTestChamber, second, laser, CONNECTION_STANDARD);
        manager.FlushBatches();
        EXPECT_EQ(StartEnabled(laser), "0");

        // After the first button lets go, the second still drives the laser. Only when both are
        // disconnected may it start on again.
        for (CEditorItemBase* button : {first, second})
        {
            button->DisconnectAllOfType(CONNECTION_STANDARD);
            manager.FlushBatches();
        }
        EXPECT_EQ(StartEnabled(laser), "1");
        // Two connects and two disconnects, each flushed on its own, make four steps. The change
        // of the start value has to share the step of its wire, or the count would be higher.
        ASSERT_EQ(manager.GetUndoCount(), undoBase + 4);
        // Undoing brings back the second button's wire (0), then the first's (0), then removes the
        // second's (0) and at last the first's, which leaves no input and gives 1.
        for (const char* expected : {"0", "0", "0", "1"})
        {
            manager.Undo();
            EXPECT_EQ(StartEnabled(laser), expected) << manager.GetUndoCount();
        }
    }
}

}  // namespace
