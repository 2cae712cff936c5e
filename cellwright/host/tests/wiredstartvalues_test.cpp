// Items whose start value follows their wires (a beam or a bridge that
// something switches starts off, a door something opens starts shut, ...),
// played with the host's mouse and keys through the entry object's queue:
// the value set from the item's own menu, a wire drawn by clicks from a
// pedestal button, then ctrl+z until the wire is gone and ctrl+shift+z
// until nothing is left to redo. Every press must give back the chamber as
// the player had it at that point of the history, the value included, and
// the map source after the undos must be the one from before the wire: the
// item's rule follows a wire the player draws or takes away, never a replay.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/host/tests/pickhits.h"
#include "cellwright/host/tests/playedchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"

namespace {

using pickhits::Face;
using pickhits::Hit;
using pickhits::ModelHit;
using pickhits::SurfaceHit;

const IntVector3D kChamberSize(7, 7, 5);

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }
CQJqEditorViewport& View() { return *GetEditorViewport(); }
CEditorUIManager& Menus() { return View().GetUIManager(); }

CEditorItemBase* FindItemOfType(const char* type, const CEditorItemBase* other = nullptr)
{
    for (int i = Factory().GetItemCount() - 1; i >= 0; --i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        if (item != other && item->GetTypeName().EqualsCString(type))
            return item;
    }
    return nullptr;
}

std::string SavedChamber()
{
    CUtlBuffer text;
    EXPECT_TRUE(g_VoxelTestChamber.WriteText(text));
    return std::string(static_cast<const char*>(text.Base()), size_t(text.TellPut()));
}

std::string MapSource()
{
    Factory().SettleWiresForWriting();
    CUtlText document;
    g_VoxelTestChamber.GetKMXExportString(&document);
    return document.Text();
}

// Empty when the texts are equal, else their first line that differs: a
// whole-text diff of two chambers would take minutes to print.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return std::string();
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (int line = 1;; ++line)
    {
        const bool moreA = bool(std::getline(a, lineA));
        const bool moreB = bool(std::getline(b, lineB));
        if (!moreA && !moreB)
            return "they differ in their line endings";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ": expected \"" + (moreA ? lineA : "<end>") + "\", got \"" +
                   (moreB ? lineB : "<end>") + "\"";
    }
}

std::string ValueOf(const CEditorItemBase* item, int property) { return item->GetPropertyValue(property).Text(); }

// Where each kind goes: on the floor, a wall or the ceiling of the chamber.
const Face kFloor{IntVector3D(4, 4, 0), 2};
const Face kBackWall{IntVector3D(3, 6, 1), 4};
const Face kSideWall{IntVector3D(0, 3, 1), 0};
const Face kCeiling{IntVector3D(3, 3, 4), 5};

class WiredStartValues : public PlayedChamberTest
{
protected:
    WiredStartValues() : PlayedChamberTest(kChamberSize) {}

    void SetUp() override
    {
        PlayedChamberTest::SetUp();
        // The map export's writers make their texts on first use and keep
        // them for the life of the process.
        SkipBalanceCheck();
    }

    void TearDown() override
    {
        // What the map exports counted and numbered lives on for the next.
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        g_VoxelTestChamber.ClearExtraFaceIDs();
        PlayedChamberTest::TearDown();
    }

    void StartOver() override
    {
        PlayedChamberTest::StartOver();
        m_ByHistory.clear();
    }

    // ---- The host's mouse and keys ----

    void PointAt(const std::vector<Hit>& hits, int y = 300)
    {
        m_nX = m_nX >= 900 ? 100 : m_nX + 7;
        editorworld::SetPickedHits(hits);
        QueuedMove(m_nX, y);
    }
    void ClickAt(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedMove(x, y);
        QueuedPress(HOST_MOUSE_LEFT, x, y);
        NoteFiledWithinStep();
        QueuedRelease(HOST_MOUSE_LEFT, x, y);
        Actions().FlushIfRequested();
        NoteFiledWithinStep();
    }
    void Click(const std::vector<Hit>& hits)
    {
        PointAt(hits);
        ClickAt(m_nX, 300, hits);
    }
    void Key(int hostCode, std::initializer_list<int> held = {})
    {
        QueuedChord(hostCode, held);
        Actions().FlushIfRequested();
    }

    // The editor's ticks after a step; the next press closes what they filed.
    static void Settle()
    {
        Factory().RequestAnchorUpdate();
        for (int tick = 0; tick < 3; ++tick)
        {
            Factory().RequestItemGridRebuild();
            Factory().Update();
            Menus().Think();
            Actions().FlushBatches();
        }
    }

    static int HistoryPoint() { return Actions().GetUndoCount() + Actions().GetViewUndoCount(); }
    static bool CanRedo() { return Actions().GetRedoCount() + Actions().GetViewRedoCount() > 0; }

    // The chamber as the player has it now is what this point of the
    // history holds; a press that files nothing leaves the point as it is.
    void NotePoint()
    {
        Settle();
        m_ByHistory[HistoryPoint()] = SavedChamber();
    }

    // A press that files what came before it and starts something new
    // leaves a point of the history between the two, which an undo comes
    // back to.
    void NoteFiledWithinStep()
    {
        if (m_ByHistory.count(HistoryPoint()) == 0)
            m_ByHistory[HistoryPoint()] = SavedChamber();
    }

    // ---- What the player does ----

    // Dragged from the palette onto the face and let go there.
    CEditorItemBase* Place(const char* type, const Face& face)
    {
        const int index = Factory().FindItemDefinitionIndex(CUtlText(type));
        EXPECT_GE(index, 0) << type;
        CEditorItemBase* before = FindItemOfType(type);
        PointAt({SurfaceHit(face)});
        View().BeginPaletteDrag(m_nX, 300, index, 0);
        QueuedRelease(HOST_MOUSE_LEFT, m_nX, 300);
        Actions().FlushIfRequested();
        if (g_InteractionState != INTERACTION_IDLE)
            Key(kHostEscape);
        NotePoint();
        CEditorItemBase* placed = FindItemOfType(type, before);
        EXPECT_NE(placed, nullptr) << type << " placed";
        return placed;
    }

    // Right-clicks the item and clicks the entry's box in its menu.
    void ToggleFromMenu(CEditorItemBase* item, const char* entryWord)
    {
        editorworld::SetPickedHits({ModelHit(item)});
        QueuedMove(300, 300);
        QueuedPress(HOST_MOUSE_RIGHT, 300, 300);
        NoteFiledWithinStep();
        QueuedRelease(HOST_MOUSE_RIGHT, 300, 300);
        NoteFiledWithinStep();
        const CEditorUISubMenuItem* entry = nullptr;
        if (Menus().GetContextMenu()->GetSubMenus().Count() > 0)
            entry = EntryNamed(Menus().GetContextMenu()->GetSubMenus()[0], entryWord);
        ASSERT_NE(entry, nullptr) << entryWord << " in the menu of " << item->GetTypeName().Text();
        ClickAt(entry->GetX() + entry->GetWidth() - 5, entry->GetY() + entry->GetHeight() / 2, {});
        ClickAt(1000, 700, {});  // a press elsewhere closes the menu
        NotePoint();
    }

    // Click the sender, K, click the receiver; a tractor beam then asks
    // which kind, and its first entry makes a standard wire.
    void Wire(CEditorItemBase* sender, CEditorItemBase* receiver)
    {
        Click({ModelHit(sender)});
        NotePoint();
        Key(Letter('K'));
        NotePoint();
        Click({ModelHit(receiver)});
        if (Menus().IsConnectionPending())
        {
            const CEditorUISubMenuItem* activate = Menus().GetContextMenu()->GetSubMenus()[0]->GetEntries()[0];
            ClickAt(activate->GetX() + 5, activate->GetY() + activate->GetHeight() / 2, {});
            if (Menus().IsConnectionPending())
                ClickAt(1000, 700, {});
        }
        if (g_InteractionState != INTERACTION_IDLE)
            Key(kHostEscape);
        NotePoint();
    }

    void CopyAndPutDown(CEditorItemBase* item, const Face& face)
    {
        Click({ModelHit(item)});
        NotePoint();
        Key(Letter('C'));
        PointAt({SurfaceHit(face)});
        Click({SurfaceHit(face)});
        if (g_InteractionState != INTERACTION_IDLE)
            Key(kHostEscape);
        NotePoint();
    }

    // Saved and opened again as the File menu does; the history starts anew.
    void Reopen()
    {
        const CUtlText path((m_Folder + "/chamber.jqc").c_str());
        ASSERT_TRUE(g_VoxelTestChamber.WriteFile(path));
        Factory().Clear();
        ASSERT_TRUE(g_VoxelTestChamber.ReadFile(path));
        Actions().Clear();
        Settle();
        Actions().Clear();
        Actions().FlushBatches();
        m_ByHistory.clear();
        NotePoint();
    }

    // Each press must land on a point of the history the player had.
    void ExpectPressGivesBackItsPoint(const char* press, const std::string& row)
    {
        Key(Letter('Z'), press[0] == 'u' ? std::initializer_list<int>{kHostControl}
                                         : std::initializer_list<int>{kHostControl, kHostShift});
        Settle();
        const auto point = m_ByHistory.find(HistoryPoint());
        ASSERT_NE(point, m_ByHistory.end()) << row << ": " << press << " to point " << HistoryPoint();
        EXPECT_EQ(FirstDifference(point->second, SavedChamber()), "")
            << row << ": the chamber saved after " << press << " to point " << HistoryPoint();
    }

    static const CEditorUISubMenuItem* EntryNamed(const CEditorUISubMenu* submenu, const std::string& word)
    {
        const std::string token = "#QUINDLE2_Trialsmith_ContextMenu_" + word;
        const CUtlDynArray<CEditorUISubMenuItem*>& entries = submenu->GetEntries();
        for (int i = 0; i < entries.Count(); ++i)
            if (editorworld::LabelText(entries[i]->GetTextLabel()) == token)
                return entries[i];
        return nullptr;
    }

    int m_nX = 100;
    std::map<int, std::string> m_ByHistory;  // saved chamber by history point
};

TEST_F(WiredStartValues, UndoingAndRedoingAWireGivesBackTheValueThePlayerSet)
{
    struct Case
    {
        const char* row;
        const char* type;
        Face face;
        int property;
        const char* menuEntry;  // null: the value comes from a copy of a wired item
        const char* wiredInto;  // the partner that takes the item's wires, when not the item
    };
    const Case cases[] = {
        {"tractor beam", "ITEM_TBEAM", kFloor, ITEM_PROPERTY_START_ENABLED, "start_enabled", nullptr},
        {"light bridge", "ITEM_LIGHT_BRIDGE", kBackWall, ITEM_PROPERTY_START_ENABLED, "start_enabled", nullptr},
        {"laser emitter", "ITEM_LASER_EMITTER_CENTER", kBackWall, ITEM_PROPERTY_START_ENABLED, "start_enabled",
         nullptr},
        {"paint dropper", "ITEM_DROPPER_PAINT", kCeiling, ITEM_PROPERTY_START_ENABLED, "start_enabled", nullptr},
        {"paint splat", "ITEM_PAINT_SPLAT", kFloor, ITEM_PROPERTY_START_ENABLED, "start_enabled",
         "ITEM_DROPPER_PAINT"},
        {"angled panel", "ITEM_PANEL_ANGLED", kFloor, ITEM_PROPERTY_START_DEPLOYED, "start_deployed", nullptr},
        {"stairs", "ITEM_PANEL_STAIRS", kFloor, ITEM_PROPERTY_START_DEPLOYED, "start_deployed", nullptr},
        {"exit door", "ITEM_EXIT_DOOR", kBackWall, ITEM_PROPERTY_START_OPEN, "start_open", nullptr},
        {"coop exit door", "ITEM_COOP_EXIT_DOOR", kBackWall, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED,
         "coop_exit_starts_locked", nullptr},
        {"fizzler", "ITEM_FIZZLER", kSideWall, ITEM_PROPERTY_START_ENABLED, "start_enabled", nullptr},
        {"laser field", "ITEM_BARRIER_HAZARD", kSideWall, ITEM_PROPERTY_START_ENABLED, "start_enabled", nullptr},
        {"copied, reopened tractor beam", "ITEM_TBEAM", kFloor, ITEM_PROPERTY_START_ENABLED, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        StartOver();
        NotePoint();
        CEditorItemBase* button = Place("ITEM_BUTTON_PEDESTAL", Face{IntVector3D(1, 1, 0), 2});
        CEditorItemBase* item = Place(c.type, c.face);
        ASSERT_TRUE(button && item);
        if (c.menuEntry)
        {
            const std::string before = ValueOf(item, c.property);
            ToggleFromMenu(item, c.menuEntry);
            ASSERT_NE(ValueOf(item, c.property), before) << "the menu's entry turns the value";
        }
        else
        {
            // The copy of a wired beam keeps the wired beam's value without
            // a wire of its own, and the open keeps it too.
            Wire(button, item);
            CopyAndPutDown(item, Face{IntVector3D(4, 2, 0), 2});
            CEditorItemBase* copy = FindItemOfType(c.type, item);
            ASSERT_NE(copy, nullptr);
            const IntVector3D at = copy->GetVoxelPosition();
            Reopen();
            button = FindItemOfType("ITEM_BUTTON_PEDESTAL");
            item = nullptr;
            for (int i = 0; i < Factory().GetItemCount(); ++i)
                if (Factory().GetItem(i)->GetTypeName().EqualsCString(c.type) &&
                    Factory().GetItem(i)->GetVoxelPosition() == at)
                    item = Factory().GetItem(i);
            ASSERT_TRUE(button && item);
        }
        CEditorItemBase* receiver = c.wiredInto ? FindItemOfType(c.wiredInto) : item;
        ASSERT_NE(receiver, nullptr);
        const std::string valueBeforeWire = ValueOf(item, c.property);
        const std::string mapBeforeWire = MapSource();

        Wire(button, receiver);
        ASSERT_NE(Factory().FindConnection(button, receiver), nullptr) << "wired by clicks";

        for (int presses = 0; Factory().FindConnection(button, receiver) && presses < 20; ++presses)
            ExpectPressGivesBackItsPoint("undo", c.row);
        ASSERT_EQ(Factory().FindConnection(button, receiver), nullptr) << "the undos take the wire away";
        EXPECT_EQ(ValueOf(item, c.property), valueBeforeWire);
        EXPECT_EQ(FirstDifference(mapBeforeWire, MapSource()), "") << "the map source from before the wire";

        for (int presses = 0; CanRedo() && presses < 20; ++presses)
            ExpectPressGivesBackItsPoint("redo", c.row);
        EXPECT_NE(Factory().FindConnection(button, receiver), nullptr) << "the redos bring the wire back";
    }
}

}  // namespace
