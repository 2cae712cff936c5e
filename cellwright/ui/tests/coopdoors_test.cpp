// The File menu's coop entry over the door pairs: undo and redo of an edit
// that toggles it between other steps restore the doors after every step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cellwright/itemclasses/tests/doortestutil.h"
#include "cellwright/itemclasses/tests/handletestutil.h"
#include "cellwright/ui/editoruiactions.h"
#include "cellwright/ui/editoruipanel.h"

namespace {

using namespace doortest;

using DoorPair = DoorTest;

TEST_F(DoorPair, UndoAndRedoOfAScriptedEditRestoreTheDoorsAfterEveryStep)
{
    CItemExitDoor* exit = nullptr;
    CEditorItemConnection* first = nullptr;
    CEditorItemConnection* second = nullptr;
    // The File menu's entry: one recorded toggle of both pairs.
    CEditorUIPanel menuEntry;
    const auto toggleCoop = [&] {
        UIActionToggleCoop(&menuEntry, UIWidgetCallbackArgs());
        History().FlushBatches();
    };
    const auto enabledExit = [&]() -> CItemBaseDoor* {
        return exit->IsEnabled() ? static_cast<CItemBaseDoor*>(exit) : exit->GetPartnerDoor();
    };
    // The pairs come with the chamber, before the history starts.
    AddEntrancePair();
    exit = AddExitPair();
    ASSERT_NE(exit, nullptr);
    const std::vector<std::function<void()>> steps = {
        [&] { first = ConnectButton(exit, IntVector3D(2, 2, 0)); },
        [&] { second = ConnectButton(exit, IntVector3D(3, 2, 0)); },
        toggleCoop,
        [&] { Disconnect(first); },
        [&] { ConnectButton(enabledExit(), IntVector3D(4, 2, 0)); },
        toggleCoop,
        [&] { Place(exit, IntVector3D(6, 7, 1), IntVector3D(0, 0, 1), IntVector3D(0, -1, 0)); },
        toggleCoop,
        [&] { Disconnect(second); },
        toggleCoop,
    };
    // After every step, undo and redo the enabled exit door is closed or
    // locked exactly while it has buttons, and its partner says the same.
    const std::function<std::vector<std::string>()> take = [&] {
        CItemBaseDoor* coop = exit->GetPartnerDoor();
        const bool buttons = enabledExit()->CountInputsOfType(CONNECTION_STANDARD) > 0;
        EXPECT_EQ(Property(exit, ITEM_PROPERTY_START_OPEN), buttons ? "0" : "1");
        EXPECT_EQ(Property(coop, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED), buttons ? "1" : "0");
        return Snapshot();
    };
    ExpectScriptUndoesAndRedoes(steps, take);
}

}  // namespace
