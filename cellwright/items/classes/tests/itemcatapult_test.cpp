// The catapult's undoable arc height.
#include "cellwright/items/classes/itemcatapult.h"

#include <gtest/gtest.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "tests/support/editorworld.h"

namespace {

using CatapultActions = EditorWorldTest;

TEST_F(CatapultActions, CatapultHeightChangesBeyondTolerance)
{
    CItemCatapult catapult;
    // A difference of 0.01 counts as no change, so such an action reports no effect.
    EXPECT_FALSE(CAdjustCatapultHeight(&catapult, 2.0f, 2.01f).HasEffect());
    Manager().RecordAction(new CAdjustCatapultHeight(&catapult, 2.0f, 3.5f));
    Manager().EndBatch(true);
    EXPECT_FLOAT_EQ(editorworld::CatapultHeight(&catapult), 3.5f);
    Manager().Undo();
    EXPECT_FLOAT_EQ(editorworld::CatapultHeight(&catapult), 2.0f);
    // The recorded action was given the address of a local catapult, so the history is emptied
    // before that object goes out of scope.
    Manager().Clear();
}

}  // namespace
