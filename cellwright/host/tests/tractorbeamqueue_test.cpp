// A tractor beam of our own item definitions wired through the host's mouse,
// the entry object's queue, the viewport's connection mode and the real
// choice menu: the menu waits for the kind, a press elsewhere makes a
// standard connection, and the beam starts off until that is undone.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/itemclasses/itemtbeam.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

using Hit = editorworld::PickHit;

// The pick is a name pair, the model name and then the item's ID, so a press under this hit
// resolves to that one item.
Hit Model(const CEditorItemBase* item) { return Hit{{RENDER_NAME_MODEL, unsigned(item->GetID())}}; }

CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }

// The viewport's own UI manager on a 1024 x 768 screen, menus opening
// without their animation, over a floor slab and our own definitions.
class TractorBeamQueue : public ChamberInputTest
{
protected:
    // The base set-up comes first; the hits, clock and UI manager pointer set after it are
    // globals, so each test starts them afresh.
    void SetUp() override
    {
        ChamberInputTest::SetUp();
        editorworld::SetFloorSlab(8, 8);
        ReadProjectDefinitions(g_EditorItemFactory);
        editorworld::SetPickedHits({});
        editorworld::SetUIAnimationsEnabled(false);
        g_pEditorUIManager = &Manager();
        uitest::GiveFontHandles(Manager());
        g_flEditorTime = 0.0;
        Manager().Init(1024, 768);
        // Files whatever the set-up left open, so it cannot join the test's first undo step.
        Actions().FlushBatches();
    }

    // The global pointer is cleared before the base class tears down, so nothing there reaches the
    // manager through it.
    void TearDown() override
    {
        g_pEditorUIManager = nullptr;
        g_flEditorTime = 0.0;
        ChamberInputTest::TearDown();
    }

    static CEditorUIManager& Manager() { return GetEditorViewport()->GetUIManager(); }

    // A failed creation is only recorded here and null is returned, so callers must check before
    // use.
    static CEditorItemBase* Create(const char* type, const IntVector3D& voxel)
    {
        IntVector3D angles;
        IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), angles);
        CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles);
        EXPECT_NE(item, nullptr) << type;
        return item;
    }
};

// Covers the whole wait: button selected as sender, beam clicked, menu open, then a press on
// nothing settles the kind.
TEST_F(TractorBeamQueue, APressElsewhereCommitsAStandardConnectionThatStartsTheBeamOff)
{
    CEditorItemBase* button = Create("ITEM_BUTTON_FLOOR", IntVector3D(1, 2, 1));
    // The cast gives null both for a failed creation and for a wrong class, so the next assertion
    // catches either.
    auto* beam = dynamic_cast<CItemTBeam*>(Create("ITEM_TBEAM", IntVector3D(5, 2, 1)));
    ASSERT_TRUE(button && beam);
    g_VoxelTestChamber.SetSelectionWithUndo(button->GetVoxelPosition(), 2, button->GetVoxelPosition(), 2);
    g_EditorItemFactory.SelectItem(button);
    // Closes the creations and the selection as their own step; otherwise the undo at the end
    // could take the items away too.
    Actions().FlushBatches();
    // The beam must start on, or the later "0" would prove nothing.
    ASSERT_EQ(std::string(beam->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text()), "1");

    GetEditorViewport()->BeginConnectionMode();
    editorworld::SetPickedHits({Model(beam)});
    QueuedMove(400, 300);
    QueuedPress(HOST_MOUSE_LEFT, 400, 300);
    QueuedRelease(HOST_MOUSE_LEFT, 400, 300);
    ASSERT_EQ(editorworld::TractorBeamMenus().size(), 1u);
    EXPECT_EQ(g_EditorItemFactory.FindConnection(button, beam), nullptr) << "waiting for the kind";
    // Opening the menu alone must not touch the start value; it changes with the connection.
    EXPECT_EQ(std::string(beam->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text()), "1");

    // With no hits the next press meets no item, and (1000, 700) still lies inside the 1024 x 768
    // screen.
    editorworld::SetPickedHits({});
    QueuedPress(HOST_MOUSE_LEFT, 1000, 700);
    QueuedRelease(HOST_MOUSE_LEFT, 1000, 700);
    Manager().Think();
    EXPECT_TRUE(editorworld::TractorBeamMenus().empty());
    const CEditorItemConnection* made = g_EditorItemFactory.FindConnection(button, beam);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), CONNECTION_STANDARD);
    EXPECT_EQ(std::string(beam->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text()), "0");

    // Closes the batch holding both the connection and the value change, so a single undo must
    // remove the wire and turn "0" back to "1".
    Actions().FlushBatches();
    Actions().Undo();
    EXPECT_EQ(g_EditorItemFactory.FindConnection(button, beam), nullptr);
    EXPECT_EQ(std::string(beam->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text()), "1") << "one undo step";
}

}  // namespace
