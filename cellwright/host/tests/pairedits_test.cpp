// Random editing sessions over the items that live only with their partners
// (a cube and its dropper, a paint splat and its dropper, a catapult and its
// target, a hazard field, a barrier or a platform and its handles) and plain
// items wired to them, in a chamber that starts with a new chamber's doors,
// played with the host's mouse and keys through the entry object's queue:
// palette drags, copies of any item (doors and targets too) placed or
// dropped by Escape, the delete key, blocks cleared and filled around or
// beside an item, drags and clicks (on far ends too), a dropper switched by
// its menu, wires from every kind of sender (into a tractor beam of either
// kind) and taken out again through a menu, the start state of every item
// whose start follows its wires flipped from its menu, a floor button's or a
// field's variant chosen, undo, redo, save and open. Every other session
// starts as a coop chamber, with the coop doors.
//
// After every step the chamber must hold no item without its partners and
// no connection to an item that is not there; the two ends of every pair
// name each other and agree on every value both keep; every item's
// connection count is the number of its wires; nothing deleted is selected.
// An undo or a redo gives back the chamber that point of the history had,
// the points a step's clicks and selections filed on its way too, and files
// nothing of its own; and what is saved opens again as the same
// chamber, with no item dropped as incomplete. After steps 1, 2, 4, 8, ...
// and the last, undoing every step gives back the chamber the session
// started from, and redoing them the chamber as it stood, compared in full
// (a catapult's speed too) once the editor's ticks have worked out again
// what they work out; the other steps edit the chamber as the step before
// left it, and undos often come several in a row, as a player's do.
//
// The sessions are seeded and run the same way every time. A longer run:
//   host_pairedits_test --gtest_filter='*Random*' --seed=N --steps=M [--sessions=K]
// A run reports each check that fails once. The first few are cut down to
// the shortest sequence of steps that still fails the same check on the same
// item, printed as a row for kFoundSequences below.
//
// The delete key's cases, each member of a group selected and deleted
// through the key, are played through the same queue.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/host/tests/pickhits.h"
#include "cellwright/host/tests/playedchamber.h"
#include "cellwright/itemclasses/itembasedropper.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itemdoor.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemnames.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "cellwright/ui/editoruiactions.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "cellwright/viewport/editorviewport.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"
#include "tests/support/pairchecks.h"
#include "tests/support/testarguments.h"

namespace {

using pickhits::Face;
using pickhits::Hit;
using pickhits::ModelHit;
using pickhits::SurfaceHit;

const IntVector3D kChamberSize(7, 7, 5);

// A longer run of the random sessions, or one session replayed by hand: the
// first seed, how many sessions from it, and the steps of each. The seed
// and the sessions together stay within a 32-bit long.
const TestProgramOption g_SeedOption("seed", 0, 1000000000);
const TestProgramOption g_SessionsOption("sessions", 1, 1000000);
const TestProgramOption g_StepsOption("steps", 1, 1000000);

// The palette's items that come with partners, and plain items that take
// wires (a flip panel, a tractor beam).
const char* const kPaletteTypes[] = {
    "ITEM_CUBE",           "ITEM_DROPPER_CUBE", "ITEM_PAINT_SPLAT",     "ITEM_DROPPER_PAINT", "ITEM_CATAPULT",
    "ITEM_BARRIER_HAZARD", "ITEM_BARRIER",      "ITEM_PISTON_PLATFORM", "ITEM_RAIL_PLATFORM", "ITEM_PANEL_FLIP",
    "ITEM_TBEAM",
};

// The palette's items that send on wires; a floor button's variant is its
// menu's.
const char* const kSenderPaletteTypes[] = {
    "ITEM_BUTTON_FLOOR",
    "ITEM_BUTTON_PEDESTAL",
    "ITEM_LASER_CATCHER_CENTER",
    "ITEM_LASER_RELAY_CENTER",
};

// The items whose start state follows their wires (the first wire in takes
// it over, the last one out gives it back), with the menu entry that sets
// it: the word of the entry's title.
struct StartRule
{
    const char* type;
    const char* entry;
};
const StartRule kStartRules[] = {
    {"ITEM_TBEAM", "start_enabled"},
    {"ITEM_LIGHT_BRIDGE", "start_enabled"},
    {"ITEM_LASER_EMITTER_CENTER", "start_enabled"},
    {"ITEM_LASER_EMITTER_OFFSET", "start_enabled"},
    {"ITEM_DROPPER_PAINT", "start_enabled"},
    {"ITEM_PANEL_ANGLED", "start_deployed"},
    {"ITEM_PANEL_STAIRS", "start_deployed"},
    {"ITEM_EXIT_DOOR", "start_open"},
    {"ITEM_COOP_EXIT_DOOR", "coop_exit_starts_locked"},
    {"ITEM_BARRIER_HAZARD", "start_enabled"},
};

// The receivers of that table a palette drag places (the doors come with
// the chamber), with a paint splat for a paint dropper.
const char* const kRuleReceiverPaletteTypes[] = {
    "ITEM_TBEAM",       "ITEM_LIGHT_BRIDGE", "ITEM_LASER_EMITTER_CENTER", "ITEM_DROPPER_PAINT",
    "ITEM_PAINT_SPLAT", "ITEM_PANEL_ANGLED", "ITEM_PANEL_STAIRS",         "ITEM_BARRIER_HAZARD",
};

// The menu entries a hazard field and a floor button choose their variant
// by, and how many variants each offers.
struct VariantChoice
{
    const char* type;
    const char* entry;
    int count;
};
const VariantChoice kVariantChoices[] = {
    {"ITEM_BUTTON_FLOOR", "button_type", 3},
    {"ITEM_BARRIER_HAZARD", "barrier_hazard_type", 2},
};

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }
CQJqEditorViewport& View() { return *GetEditorViewport(); }

std::string VoxelText(const IntVector3D& voxel)
{
    return std::to_string(voxel.x) + " " + std::to_string(voxel.y) + " " + std::to_string(voxel.z);
}

std::string Describe(const CEditorItemBase* item)
{
    return std::string(item->GetTypeName().Text()) + " at " + VoxelText(item->GetVoxelPosition());
}

// A line of words.
using Words = std::vector<std::string>;

Words Split(const std::string& text)
{
    Words words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// ---- Faults ------------------------------------------------------------------------------------

// A check that failed: which check, on which item (type and voxel), what it
// found, and where in the session. Two faults are the same when the same
// check fails on the same item, wherever and however it shows.
struct Fault
{
    std::string check;
    std::string item;
    std::string detail;
    std::string where;

    bool IsEmpty() const { return check.empty(); }
    bool SameAs(const Fault& other) const { return check == other.check && item == other.item; }
    // Empty for no fault.
    std::string Text() const
    {
        if (IsEmpty())
            return std::string();
        return (where.empty() ? "" : where + ": ") + check + ": " + item + (detail.empty() ? "" : " " + detail);
    }
    // The same fault, found at a later stage of the checks.
    Fault When(const std::string& stage) const
    {
        Fault later = *this;
        if (!IsEmpty())
            later.check = stage + ": " + check;
        return later;
    }
};

// ---- What the chamber holds -----------------------------------------------------------------

std::string Rounded(float value)
{
    char text[32];
    snprintf(text, sizeof(text), "%.3f", double(value) + 0.0);
    return text;
}

// One item as the chamber file keeps it: type, placement, every property
// (a catapult's launch speed and the connection count too), and the state
// of its own that the file keeps besides.
std::string ItemLine(CEditorItemBase* item)
{
    std::string line = Describe(item);
    const QVector3D& offset = item->GetLocalOffset();
    line += " offset " + Rounded(offset.x) + " " + Rounded(offset.y) + " " + Rounded(offset.z);
    line += " angles " + VoxelText(item->GetAngles());
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
        if (item->GetPropertyMap().Find(property))
            line += " " + std::to_string(property) + "=" + item->GetPropertyValue(property).Text();
    if (const auto* dropper = dynamic_cast<const CItemBaseDropper*>(item))
        line += dropper->IsEnabled() ? " enabled" : " switched off";
    if (const auto* catapult = dynamic_cast<const CItemCatapult*>(item))
        line += " arc " + Rounded(catapult->GetArcHeight());
    return line;
}

// The chamber as a user sees and saves it, in an order that does not depend
// on the item list's (an undone removal puts items back at its end).
struct ChamberSnapshot
{
    std::vector<std::string> items;
    std::vector<std::string> connections;
    std::string voxels;

    bool operator==(const ChamberSnapshot& other) const
    {
        return items == other.items && connections == other.connections && voxels == other.voxels;
    }
};

ChamberSnapshot TakeSnapshot()
{
    ChamberSnapshot snapshot;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        snapshot.items.push_back(ItemLine(Factory().GetItem(i)));
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        const CEditorItemConnection* connection = Factory().GetConnection(i);
        snapshot.connections.push_back(Describe(connection->GetSender()) + " -> " +
                                       Describe(connection->GetReceiver()) + " type " +
                                       std::to_string(connection->GetType()));
    }
    std::sort(snapshot.items.begin(), snapshot.items.end());
    std::sort(snapshot.connections.begin(), snapshot.connections.end());
    const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
    snapshot.voxels = VoxelText(size) + ":";
    for (int x = 0; x < size.x; ++x)
        for (int y = 0; y < size.y; ++y)
            for (int z = 0; z < size.z; ++z)
                snapshot.voxels += g_VoxelTestChamber.IsSolid(IntVector3D(x, y, z)) ? '#' : '.';
    return snapshot;
}

// The item a snapshot's line is about: its first five words, "TYPE at x y z".
std::string LineItem(const std::string& line)
{
    const Words words = Split(line);
    std::string item;
    for (size_t i = 0; i < std::min<size_t>(words.size(), 5); ++i)
        item += (item.empty() ? "" : " ") + words[i];
    return item;
}

// The first line the actual lacks of the expected, or else the first it
// has that the expected lacks, on the item the line is about; what the
// other has of that item beside it.
Fault FirstDifference(const ChamberSnapshot& expected, const ChamberSnapshot& actual)
{
    const auto differ = [](const char* what, const std::vector<std::string>& a, const std::vector<std::string>& b,
                           bool missing) {
        for (const std::string& line : a)
        {
            if (std::find(b.begin(), b.end(), line) != b.end())
                continue;
            const std::string item = LineItem(line);
            std::string other = "(nothing)";
            for (const std::string& candidate : b)
                if (LineItem(candidate) == item)
                    other = candidate;
            return Fault{std::string(what) + " differs", item,
                         missing ? "expected " + line + ", found " + other : "expected " + other + ", found " + line,
                         std::string()};
        }
        return Fault();
    };
    Fault difference = differ("item", expected.items, actual.items, true);
    if (difference.IsEmpty())
        difference = differ("item", actual.items, expected.items, false);
    if (difference.IsEmpty())
        difference = differ("connection", expected.connections, actual.connections, true);
    if (difference.IsEmpty())
        difference = differ("connection", actual.connections, expected.connections, false);
    if (difference.IsEmpty() && expected.voxels != actual.voxels)
        difference = Fault{"voxels differ", "the chamber", std::string(), std::string()};
    return difference;
}

// ---- What must always hold -----------------------------------------------------------------

// The checks of pairs and wires the item classes' tests share, as faults
// of a session.
Fault AsFault(const pairchecks::Failure& failure)
{
    return Fault{failure.check, failure.item, failure.detail, std::string()};
}

// What must hold after every step: the first that fails, or no fault.
Fault FindBrokenInvariant()
{
    Fault fault = AsFault(pairchecks::FindBrokenPair());
    if (fault.IsEmpty())
        fault = AsFault(pairchecks::FindDeletedSelection());
    return fault;
}

// ---- Steps ------------------------------------------------------------------------------------

// A step is a line of words, so that a sequence prints as a table row and
// reads back; items are named by type and voxel, the first live one of
// those answering. A step whose item is not there does nothing.
//   drop TYPE x y z face [x y z face]    a palette drag onto that face; a
//                                        target handed over lands on the second
//   copy TYPE x y z place x y z face [x y z face]   C, then a click there
//   copy TYPE x y z escape                C, then Escape
//   delete TYPE x y z                     a click on the item, then Delete
//   move TYPE x y z to x y z face         the item dragged onto that face
//   click TYPE x y z                      a click on the item
//   switch TYPE x y z                     a click on the item, then its
//                                         menu's dropper switch
//   menu TYPE x y z ENTRY [N]             a right click on the item, then
//                                         the entry of its menu titled so
//                                         ("start_enabled"), or the Nth
//                                         value of that entry's flyout
//   wire TYPE x y z to TYPE x y z [polarity]   a click on the first, K, a
//                                         click on the second (into a
//                                         tractor beam, its menu's choice)
//   unwire TYPE x y z to TYPE x y z [polarity]   that wire taken out
//                                         through the menu of an end that
//                                         lists it, the receiver first
//   clear|fill x y z x y z                the block selected, then - or Enter
//   undo | redo                           Ctrl+Z | Ctrl+Shift+Z
//   reopen                                saved, opened again

std::vector<std::string> SplitSteps(const std::string& sequence)
{
    std::vector<std::string> steps;
    size_t start = 0;
    while (start < sequence.size())
    {
        size_t end = sequence.find(';', start);
        if (end == std::string::npos)
            end = sequence.size();
        std::string step = sequence.substr(start, end - start);
        step.erase(0, step.find_first_not_of(' '));
        step.erase(step.find_last_not_of(' ') + 1);
        if (!step.empty())
            steps.push_back(step);
        start = end + 1;
    }
    return steps;
}

std::string JoinSteps(const std::vector<std::string>& steps)
{
    std::string joined;
    for (const std::string& step : steps)
        joined += (joined.empty() ? "" : "; ") + step;
    return joined;
}

std::string FaceText(const Face& face) { return VoxelText(face.voxel) + " " + std::to_string(face.face); }

int Number(const Words& words, size_t index)
{
    return index < words.size() ? atoi(words[index].c_str()) : 0;
}

IntVector3D VoxelAt(const Words& words, size_t index)
{
    return IntVector3D(Number(words, index), Number(words, index + 1), Number(words, index + 2));
}

// The faces named from that word on, four words each.
std::vector<Face> FacesFrom(const Words& words, size_t index)
{
    std::vector<Face> faces;
    for (; index + 3 < words.size(); index += 4)
        faces.push_back(Face{VoxelAt(words, index), Number(words, index + 3)});
    return faces;
}

// Whether the player can point at the item: each door waits on its voxel
// beside its partner of the other setup (single player or coop), disabled
// and drawn by nothing.
bool IsPickable(const CEditorItemBase* item)
{
    const auto* door = dynamic_cast<const CItemBaseDoor*>(item);
    return !door || door->IsEnabled();
}

CEditorItemBase* FindItem(const std::string& type, const IntVector3D& voxel)
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        if (item->GetTypeName().EqualsCString(type.c_str()) && item->GetVoxelPosition() == voxel && IsPickable(item))
            return item;
    }
    return nullptr;
}


// The doors a session's chamber starts with: a single player's, or the two
// players' of a coop chamber.
enum class Doors
{
    kSinglePlayer,
    kCoop,
};

// After which steps a session undoes and redoes its whole history.
enum class Replay
{
    kAfterEveryStep,
    // Steps 1, 2, 4, 8, ... and the last: most steps start from the chamber
    // as the step before left it, not from a replayed point of the history,
    // as a player's do; and the replays together cost about twice the
    // session's steps, not their square.
    kAtDoublingSteps,
};

// The step counts from 1.
bool ReplaysHistoryAfter(size_t step, size_t count, Replay replay)
{
    return replay == Replay::kAfterEveryStep || step == count || (step & (step - 1)) == 0;
}

class PairEditsTest : public PlayedChamberTest
{
protected:
    PairEditsTest() : PlayedChamberTest(kChamberSize) {}

    // The doors and the observation room a new chamber starts with, where
    // a new chamber of this size puts them; no history.
    void AddNewChamberItems(Doors doors = Doors::kSinglePlayer)
    {
        const IntVector3D& size = kChamberSize;
        const struct
        {
            const char* type;
            IntVector3D voxel;
            IntVector3D angles;
            bool swapsForCoop;
        } items[] = {
            {"ITEM_ENTRY_DOOR", IntVector3D(1, 0, 0), IntVector3D(-90, -90, 0), true},
            {"ITEM_EXIT_DOOR", IntVector3D(size.x - 2, size.y - 1, 0), IntVector3D(-90, 90, 0), true},
            {"ITEM_OBSERVATION_ROOM", IntVector3D(size.x - 1, size.y / 2 - 1, size.z - 1), IntVector3D(-90, 0, 0),
             false},
        };
        for (const auto& spec : items)
            if (CEditorItemBase* item = Factory().CreateItemByType(CUtlText(spec.type), spec.voxel, spec.angles))
            {
                item->RecreateLinkedItems();
                // The File menu's coop switch: a door told so swaps with its
                // partner of the other setup.
                if (doors == Doors::kCoop && spec.swapsForCoop)
                    item->SetPropertyValue(ITEM_PROPERTY_DOOR_IS_COOP, CUtlText("1"), true);
            }
        Settle();
        Actions().Clear();
        Actions().FlushBatches();
    }

    // ---- The host's mouse and keys ----

    void PointAt(const std::vector<Hit>& hits)
    {
        m_nX = m_nX >= 900 ? 100 : m_nX + 7;
        editorworld::SetPickedHits(hits);
        QueuedMove(m_nX, 300);
    }
    void Click(const std::vector<Hit>& hits, int button = HOST_MOUSE_LEFT)
    {
        PointAt(hits);
        QueuedPress(button, m_nX, 300);
        QueuedRelease(button, m_nX, 300);
        Actions().FlushIfRequested();
        NoteHistoryPoint();
    }
    void Key(int hostCode, std::initializer_list<int> held = {})
    {
        QueuedChord(hostCode, held);
        Actions().FlushIfRequested();
        NoteHistoryPoint();
    }

    // The point of the history the chamber is at: the entries to undo, with
    // the selection changes that wait to go before the next one. A step's
    // clicks file such changes, and the first undo after the step lands on
    // them; each point keeps the chamber as it was when the history reached it.
    static int HistoryPoint() { return Actions().GetUndoCount() + Actions().GetViewUndoCount(); }
    void NoteHistoryPoint()
    {
        if (!m_bNotingPoints)
            return;
        const int point = HistoryPoint();
        if (!m_WithinStep.empty() && m_WithinStep.back().first == point)
            return;
        m_WithinStep.emplace_back(point, TakeSnapshot());
    }

    // What is in hand is put down on each face in turn while the pointer
    // still holds something (a catapult hands over its target); Escape
    // ends what the faces did not.
    void PutDown(const std::vector<Face>& faces)
    {
        for (const Face& face : faces)
        {
            if (g_InteractionState != INTERACTION_COPY_DRAG && g_InteractionState != INTERACTION_ITEM_DRAG)
                break;
            // What the drop filed before the next item is put down is a
            // point of the history of its own, which an undo comes back to.
            NoteHistoryPoint();
            PointAt({SurfaceHit(face)});
            Click({SurfaceHit(face)});
        }
        if (g_InteractionState != INTERACTION_IDLE)
            Key(kHostEscape);
    }

    void SelectByClick(const CEditorItemBase* item) { Click({ModelHit(item)}); }

    // ---- Playing a step ----

    // Plays the step as the user would, then lets a tick of the editor pass
    // and closes the undo step as the next press would.
    void Play(const std::string& step)
    {
        const Words words = Split(step);
        const std::string& verb = words.empty() ? std::string() : words[0];
        // An undo or a redo lands on points already known.
        m_bNotingPoints = verb != "undo" && verb != "redo";
        if (verb == "drop")
            Drop(words);
        else if (verb == "copy")
            Copy(words);
        else if (verb == "delete")
            Delete(words);
        else if (verb == "move")
            Move(words);
        else if (verb == "click")
            ClickItem(words);
        else if (verb == "switch")
            SwitchDropper(words);
        else if (verb == "wire")
            Wire(words);
        else if (verb == "menu")
            UseItemMenu(words);
        else if (verb == "unwire")
            Unwire(words);
        else if (verb == "clear" || verb == "fill")
            EditBlock(verb == "fill", VoxelAt(words, 1), VoxelAt(words, 4));
        else if (verb == "undo")
            Key(Letter('Z'), {kHostControl});
        else if (verb == "redo")
            Key(Letter('Z'), {kHostControl, kHostShift});
        else if (verb == "reopen")
            Reopen();
        else
            ADD_FAILURE() << "unknown step: " << step;
        Settle();
    }

    // The ticks after a step: each rebuilds the item grid, whose error
    // refresh may turn items (a catapult toward its target) and ask for
    // another; the next press closes what they record as an undo step. The
    // first also lays every item on what it rests on, as any change of the
    // chamber's walls would: a chamber is compared only once nothing is left
    // for that to change. What a tick files is a point of the history too.
    void Settle()
    {
        Factory().RequestAnchorUpdate();
        for (int tick = 0; tick < 3; ++tick)
        {
            Factory().RequestItemGridRebuild();
            Factory().Update();
            Actions().FlushBatches();
            NoteHistoryPoint();
        }
    }

    void Drop(const Words& words)
    {
        const std::vector<Face> faces = FacesFrom(words, 2);
        const int type = Factory().FindItemDefinitionIndex(CUtlText(words[1].c_str()));
        if (faces.empty() || type < 0)
            return;
        PointAt({SurfaceHit(faces[0])});
        editorworld::SetPickedHits({SurfaceHit(faces[0])});
        View().BeginPaletteDrag(m_nX, 300, type, 0);
        QueuedRelease(HOST_MOUSE_LEFT, m_nX, 300);
        Actions().FlushIfRequested();
        PutDown(std::vector<Face>(faces.begin() + 1, faces.end()));
    }

    void Copy(const Words& words)
    {
        CEditorItemBase* item = FindItem(words[1], VoxelAt(words, 2));
        if (!item)
            return;
        SelectByClick(item);
        Key(Letter('C'));
        if (words.size() > 5 && words[5] == "place")
            PutDown(FacesFrom(words, 6));
        else
            PutDown({});
    }

    void Delete(const Words& words)
    {
        CEditorItemBase* item = FindItem(words[1], VoxelAt(words, 2));
        if (!item)
            return;
        SelectByClick(item);
        Key(kHostDelete);
    }

    void Move(const Words& words)
    {
        CEditorItemBase* item = FindItem(words[1], VoxelAt(words, 2));
        const std::vector<Face> faces = FacesFrom(words, 6);
        if (!item || faces.empty())
            return;
        PointAt({ModelHit(item)});
        QueuedPress(HOST_MOUSE_LEFT, m_nX, 300);
        PointAt({SurfaceHit(faces[0])});
        QueuedRelease(HOST_MOUSE_LEFT, m_nX, 300);
        Actions().FlushIfRequested();
        PutDown({});
    }

    void ClickItem(const Words& words)
    {
        if (CEditorItemBase* item = FindItem(words[1], VoxelAt(words, 2)))
            SelectByClick(item);
    }

    // The menu's entry flips the selected item's dropper property; the next
    // press closes the step.
    void SwitchDropper(const Words& words)
    {
        CEditorItemBase* item = FindItem(words[1], VoxelAt(words, 2));
        if (!item || !item->GetPropertyMap().Find(ITEM_PROPERTY_DROPPER_ENABLED))
            return;
        SelectByClick(item);
        const bool on = item->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).EqualsCString("1");
        Factory().SetItemProperty(item, ITEM_PROPERTY_DROPPER_ENABLED, CUtlText(on ? "0" : "1"));
        Actions().FlushBatches();
    }

    void Wire(const Words& words)
    {
        CEditorItemBase* sender = FindItem(words[1], VoxelAt(words, 2));
        CEditorItemBase* receiver = words.size() > 9 ? FindItem(words[6], VoxelAt(words, 7)) : nullptr;
        if (!sender || !receiver)
            return;
        SelectByClick(sender);
        Key(Letter('K'));
        Click({ModelHit(receiver)});
        CEditorUIManager& menus = View().GetUIManager();
        if (menus.IsConnectionPending())
        {
            const bool polarity = words.size() > 10 && words[10] == "polarity";
            // The entry picks the kind; the menu makes the wire as it closes.
            menus.SetPendingConnectionType(polarity ? CONNECTION_TBEAM_POLARITY : CONNECTION_STANDARD);
            menus.CloseContextMenu();
            Actions().FlushBatches();
        }
        if (g_InteractionState != INTERACTION_IDLE)
            Key(kHostEscape);
    }

    // The item's own submenu of its context menu, opened by a right click
    // on it (which selects it); null when no such menu opened.
    CEditorUISubMenu* OpenItemMenu(const CEditorItemBase* item)
    {
        Click({ModelHit(item)}, HOST_MOUSE_RIGHT);
        const CEditorUIMenu* menu = View().GetUIManager().GetContextMenu();
        if (!menu || menu->GetSubMenus().Count() == 0 || Factory().GetSelectedItem() != item)
            return nullptr;
        return menu->GetSubMenus()[0];
    }

    static CEditorUISubMenuItem* EntryTitled(const CEditorUISubMenu* submenu, const std::string& word)
    {
        const std::string title = "#QUINDLE2_Trialsmith_ContextMenu_" + word;
        const CUtlDynArray<CEditorUISubMenuItem*>& entries = submenu->GetEntries();
        for (int i = 0; i < entries.Count(); ++i)
            if (editorworld::LabelText(entries[i]->GetTextLabel()) == title)
                return entries[i];
        return nullptr;
    }

    // The value of the entry's flyout at that index, or the entry itself
    // without an index; null where the menu offers no such choice, or greys it.
    static CEditorUISubMenuItem* ChoiceOf(CEditorUISubMenuItem* entry, const Words& words, size_t indexWord)
    {
        if (!entry || entry->IsDisabled() || indexWord >= words.size())
            return entry && !entry->IsDisabled() ? entry : nullptr;
        const CEditorUISubMenu* flyout = entry->GetFlyout();
        const int index = Number(words, indexWord);
        if (!flyout || index < 0 || index >= flyout->GetEntries().Count())
            return nullptr;
        return flyout->GetEntries()[index];
    }

    // The pointer comes to rest on the entry (a flyout's value takes effect
    // so), then clicks it.
    static void PointAndClick(CEditorUISubMenuItem* entry)
    {
        entry->FireCallback(UI_CALLBACK_ENTERED);
        entry->FireCallback(UI_CALLBACK_ACTIVATED);
    }

    // The menu closes once its entry has done its work; the next press
    // closes the step.
    void CloseItemMenu()
    {
        View().GetUIManager().CloseContextMenu();
        Actions().FlushBatches();
        NoteHistoryPoint();
    }

    void UseItemMenu(const Words& words)
    {
        const CEditorItemBase* item = FindItem(words[1], VoxelAt(words, 2));
        if (!item || words.size() < 6)
            return;
        if (const CEditorUISubMenu* submenu = OpenItemMenu(item))
            if (CEditorUISubMenuItem* choice = ChoiceOf(EntryTitled(submenu, words[5]), words, 6))
                PointAndClick(choice);
        CloseItemMenu();
    }

    // The wire is taken out through the receiver's menu where that lists
    // its inputs, else through the sender's.
    void Unwire(const Words& words)
    {
        const CEditorItemBase* sender = FindItem(words[1], VoxelAt(words, 2));
        const CEditorItemBase* receiver = words.size() > 9 ? FindItem(words[6], VoxelAt(words, 7)) : nullptr;
        if (!sender || !receiver)
            return;
        const int type = words.size() > 10 && words[10] == "polarity" ? CONNECTION_TBEAM_POLARITY : CONNECTION_STANDARD;
        for (const CEditorItemBase* end : {receiver, sender})
        {
            CUtlDynArray<CEditorItemConnection*> listed;
            CollectMenuConnections(*end, listed);
            for (int i = 0; i < listed.Count(); ++i)
            {
                if (listed[i]->GetSender() != sender || listed[i]->GetReceiver() != receiver ||
                    listed[i]->GetType() != type)
                    continue;
                if (const CEditorUISubMenu* submenu = OpenItemMenu(end))
                    if (CEditorUISubMenuItem* choice =
                            ChoiceOf(EntryTitled(submenu, "remove_connections"), Split("- " + std::to_string(i)), 1))
                        PointAndClick(choice);
                CloseItemMenu();
                return;
            }
        }
    }

    void EditBlock(bool fill, const IntVector3D& mins, const IntVector3D& maxs)
    {
        g_VoxelTestChamber.SetSelectionWithUndo(mins, ORIENTATION_FLOOR, maxs, ORIENTATION_CEILING);
        Key(fill ? kHostEnter : kHostMinus);
    }

    std::string SavePath(int number) const { return m_Folder + "/chamber" + std::to_string(number) + ".jqc"; }

    // Saved and opened again as the File menu would; what opening logs
    // about dropped items is a fault, found by the checks.
    void Reopen()
    {
        const std::string path = SavePath(0);
        if (!g_VoxelTestChamber.WriteFile(CUtlText(path.c_str())))
        {
            m_Fault = Fault{"the chamber could not be saved", "the chamber", std::string(), std::string()};
            return;
        }
        const ChamberSnapshot saved = TakeSnapshot();
        Factory().Clear();
        if (!g_VoxelTestChamber.ReadFile(CUtlText(path.c_str())))
            m_Fault = Fault{"the saved chamber could not be opened", "the chamber", std::string(), std::string()};
        Actions().Clear();
        if (m_Fault.IsEmpty() && !(TakeSnapshot() == saved))
            m_Fault = FirstDifference(saved, TakeSnapshot()).When("the chamber opened again");
        Settle();
        Actions().Clear();
        m_Start = TakeSnapshot();
        m_ByHistory.clear();
        m_ByHistory.emplace(0, m_Start);
    }

    // ---- The checks ----

    // Whether the log holds a line that shows an open dropped something.
    static Fault FindDroppedOnOpen()
    {
        for (const char* fragment : {"not fully formed", "Invalid sender", "Invalid receiver"})
            if (keeltest::LogCountContaining(fragment) > 0)
                return Fault{"opening logged a dropped item", "the chamber", std::string("\"") + fragment + "\"",
                             std::string()};
        return Fault();
    }

    // The editor's ticks after an undo or a redo, which work out again what
    // depends on where items stand (resting heights, a catapult's turn),
    // without closing the undo step they may record into.
    static void TickWithoutFiling()
    {
        Factory().RequestAnchorUpdate();
        for (int tick = 0; tick < 3; ++tick)
        {
            Factory().RequestItemGridRebuild();
            Factory().Update();
        }
    }

    // Once the ticks have run: what must always hold, then the chamber as
    // expected. What the ticks recorded is taken back, so that the history
    // and the chamber stay as the session left them.
    static Fault FindTickedChamberFault(const ChamberSnapshot& expected)
    {
        TickWithoutFiling();
        Fault fault = FindBrokenInvariant();
        if (fault.IsEmpty() && !(TakeSnapshot() == expected))
            fault = FirstDifference(expected, TakeSnapshot());
        Actions().CancelOpenBatches();
        Actions().FlushBatches();
        return fault;
    }

    // Undoes every step back to the session's start and redoes them again,
    // expecting the start's chamber, then the chamber as it is. Steps the
    // user undid stay undone: only the undos made here are redone.
    Fault FindUndoRedoFault(const ChamberSnapshot& now)
    {
        const int steps = Actions().GetUndoCount();
        while (Actions().GetUndoCount() + Actions().GetViewUndoCount() > 0)
            Actions().Undo();
        const Fault fault = FindTickedChamberFault(m_Start);
        if (!fault.IsEmpty())
            return fault.When("after undoing every step");
        for (int i = 0; i < steps; ++i)
            Actions().Redo();
        return FindTickedChamberFault(now).When("after redoing every step");
    }

    // An undo or a redo gives back the chamber that point of the history
    // had and files nothing, and a step that files nothing changes nothing.
    // The history's points are counted by the entries before them; a step
    // that files new entries forgets the points it replaced.
    Fault FindHistoryFault(const ChamberSnapshot& now, const std::string& step, int entriesBefore, int redosBefore)
    {
        const int entries = Actions().GetUndoCount();
        const bool replay = step == "undo" || step == "redo";
        const bool filed = replay ? entries + Actions().GetRedoCount() != entriesBefore + redosBefore
                                  : entries != entriesBefore || Actions().GetRedoCount() != redosBefore;
        // A replay only moves an entry across: what follows from it (the
        // tick laying items again, a catapult turning) is part of it, and filing that as a step
        // of its own would take the redo history away.
        if (replay && filed)
            return Fault{"the " + step + " filed an undo step of its own", "the history",
                         "(" + std::to_string(entriesBefore) + " to undo and " + std::to_string(redosBefore) +
                             " to redo before it, " + std::to_string(entries) + " and " +
                             std::to_string(Actions().GetRedoCount()) + " after)",
                         std::string()};
        if (filed)
        {
            m_ByHistory.erase(m_ByHistory.upper_bound(entriesBefore), m_ByHistory.end());
            for (const auto& [within, chamber] : m_WithinStep)
                if (within > entriesBefore && within < entries)
                    m_ByHistory.emplace(within, chamber);
        }
        const auto known = m_ByHistory.find(entries);
        if (known == m_ByHistory.end())
        {
            m_ByHistory.emplace(entries, now);
            return Fault();
        }
        if (known->second == now)
            return Fault();
        return FirstDifference(known->second, now)
            .When(replay ? "after the " + step + ", against the chamber this point of the history had"
                         : "after a step that filed no undo step");
    }

    // Plays count steps from a new chamber, each given by next (from the
    // step's number), checking and saving after each; the whole history is
    // undone and redone after the steps replay names. The saves are opened
    // once the steps are over. The first fault found, with the number of its
    // step, or no fault; played gets the steps played, up to the fault.
    Fault Run(size_t count, const std::function<std::string(size_t)>& next, std::vector<std::string>& played,
              Replay replay)
    {
        StartOver();
        AddNewChamberItems(m_Doors);
        m_Start = TakeSnapshot();
        m_ByHistory.clear();
        m_ByHistory.emplace(0, m_Start);
        played.clear();
        std::vector<ChamberSnapshot> saved;
        ChamberSnapshot before = m_Start;
        Fault fault;
        for (size_t i = 0; i < count && fault.IsEmpty(); ++i)
        {
            played.push_back(next(i));
            m_Fault = Fault();
            const int entriesBefore = Actions().GetUndoCount();
            const int redosBefore = Actions().GetRedoCount();
            NoteWaitingPoints(before);
            Play(played.back());
            fault = m_Fault;
            const ChamberSnapshot now = TakeSnapshot();
            before = now;
            if (fault.IsEmpty())
                fault = FindBrokenInvariant().When("after the step");
            if (fault.IsEmpty())
                fault = FindDroppedOnOpen();
            if (fault.IsEmpty() && played.back() != "reopen")
                fault = FindHistoryFault(now, played.back(), entriesBefore, redosBefore);
            if (fault.IsEmpty() && ReplaysHistoryAfter(i + 1, count, replay))
                fault = FindUndoRedoFault(now);
            if (fault.IsEmpty() && !g_VoxelTestChamber.WriteFile(CUtlText(SavePath(int(i) + 1).c_str())))
                fault = Fault{"the chamber could not be saved", "the chamber", std::string(), std::string()};
            saved.push_back(now);
            if (!fault.IsEmpty())
                fault.where = "step " + std::to_string(i + 1) + " (" + played.back() + ")";
        }
        // A save with the bytes of one opened before, written from the same
        // chamber, opens as that one did: most steps leave a chamber the
        // session has saved already (a click, an undo and its redo).
        std::map<std::string, size_t> opened;
        for (size_t i = 0; i < saved.size() && fault.IsEmpty(); ++i)
        {
            std::string bytes = FileBytes(SavePath(int(i) + 1));
            const auto known = opened.find(bytes);
            if (known != opened.end() && saved[known->second] == saved[i])
                continue;
            fault = FindOpenFault(SavePath(int(i) + 1), saved[i], i + 1, played[i]);
            opened.emplace(std::move(bytes), i);
        }
        return fault;
    }

    static std::string FileBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The selection changes that wait to be filed before the next entry are
    // points of the history that change nothing of the chamber: each has
    // the chamber as it is.
    void NoteWaitingPoints(const ChamberSnapshot& chamber)
    {
        m_WithinStep.clear();
        for (int point = Actions().GetUndoCount() + 1; point <= HistoryPoint(); ++point)
            m_WithinStep.emplace_back(point, chamber);
        if (m_WithinStep.empty())
            m_WithinStep.emplace_back(HistoryPoint(), chamber);
    }

    Fault Run(const std::vector<std::string>& steps, Replay replay = Replay::kAtDoublingSteps)
    {
        std::vector<std::string> played;
        return Run(steps.size(), [&](size_t i) { return steps[i]; }, played, replay);
    }

    // The save opens as the chamber it was written from.
    Fault FindOpenFault(const std::string& path, const ChamberSnapshot& expected, size_t step, const std::string& text)
    {
        keeltest::ClearLog();
        Factory().Clear();
        Actions().Clear();
        Fault fault;
        if (!g_VoxelTestChamber.ReadFile(CUtlText(path.c_str())))
            fault = Fault{"the save could not be opened", "the chamber", std::string(), std::string()};
        if (fault.IsEmpty())
            fault = FindDroppedOnOpen();
        if (fault.IsEmpty())
            fault = FindBrokenInvariant().When("the save opened");
        if (fault.IsEmpty() && !(TakeSnapshot() == expected))
            fault = FirstDifference(expected, TakeSnapshot()).When("the save opens differently");
        if (!fault.IsEmpty())
            fault.where = "the save after step " + std::to_string(step) + " (" + text + ")";
        return fault;
    }

    // The shortest sequence found that fails the same check on the same
    // item: runs of steps are left out, from the end, as long as the rest
    // still fails so; the runs halve, down to single steps, once none of
    // their length can go. Most of a long session has nothing to do with
    // its fault, and goes in a few long runs rather than step by step. A
    // shorter sequence that fails otherwise is another fault, and is not
    // taken for this one.
    std::vector<std::string> Shorten(std::vector<std::string> steps, const Fault& fault)
    {
        size_t length = std::max<size_t>(steps.size() / 2, 1);
        for (;;)
        {
            bool shorter = false;
            for (size_t end = steps.size(); end > 0;)
            {
                const size_t begin = end > length ? end - length : 0;
                std::vector<std::string> fewer = steps;
                fewer.erase(fewer.begin() + long(begin), fewer.begin() + long(end));
                if (!fewer.empty() && Run(fewer).SameAs(fault))
                {
                    steps = fewer;
                    shorter = true;
                }
                end = begin;
            }
            if (!shorter && length == 1)
                return steps;
            if (!shorter)
                length /= 2;
        }
    }

    // ---- Random steps ----

    int Below(int bound) { return bound <= 0 ? 0 : int(m_Random() % unsigned(bound)); }

    // A face of an open voxel whose wall is solid (the chamber's walls or
    // a filled block), or the floor under the chamber's middle.
    Face RandomFace()
    {
        const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            // Floors and ceilings first: most items stand or hang there.
            static const int kFaces[] = {ORIENTATION_FLOOR, ORIENTATION_FLOOR, ORIENTATION_FLOOR, ORIENTATION_CEILING,
                                         ORIENTATION_CEILING, 0, 1, 3, 4};
            const int face = kFaces[Below(int(std::size(kFaces)))];
            const IntVector3D voxel(Below(size.x), Below(size.y), Below(size.z));
            if (!g_VoxelTestChamber.IsSolid(voxel) && g_VoxelTestChamber.IsSolid(voxel - g_OrientationNormals[face]))
                return Face{voxel, face};
        }
        return Face{IntVector3D(size.x / 2, size.y / 2, 0), ORIENTATION_FLOOR};
    }

    // The face straight across the open space from this one, facing it: a
    // catapult's target there lands on its launch line.
    static Face AcrossFrom(const Face& face)
    {
        const IntVector3D& normal = g_OrientationNormals[face.face];
        IntVector3D voxel = face.voxel;
        while (g_VoxelTestChamber.IsInBounds(voxel + normal) && !g_VoxelTestChamber.IsSolid(voxel + normal))
            voxel = voxel + normal;
        return Face{voxel, (face.face + 3) % kOrientationCount};
    }

    // A face for an item and a face for what it hands over (a catapult's
    // target), a third of the time straight across from the first.
    std::string RandomFacePair()
    {
        const Face first = RandomFace();
        return FaceText(first) + " " + FaceText(Below(3) == 0 ? AcrossFrom(first) : RandomFace());
    }

    CEditorItemBase* RandomItem() { return RandomOf(ItemsWhere([](const CEditorItemBase*) { return true; })); }

    std::string ItemWords(const CEditorItemBase* item)
    {
        return std::string(item->GetTypeName().Text()) + " " + VoxelText(item->GetVoxelPosition());
    }

    // A block of one to three voxels a side on an item's voxel or next to it.
    std::string RandomBlockStep(const CEditorItemBase* item)
    {
        const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
        IntVector3D mins = item->GetVoxelPosition(), maxs = mins;
        if (Below(2) == 0)
        {
            const IntVector3D beside = g_OrientationNormals[Below(kOrientationCount)];
            mins = mins + beside;
            maxs = maxs + beside;
        }
        for (int* low : {&mins.x, &mins.y, &mins.z})
            *low -= Below(2);
        for (int* high : {&maxs.x, &maxs.y, &maxs.z})
            *high += Below(2);
        const auto clamp = [](int value, int bound) { return std::max(0, std::min(value, bound - 1)); };
        mins = IntVector3D(clamp(mins.x, size.x), clamp(mins.y, size.y), clamp(mins.z, size.z));
        maxs = IntVector3D(clamp(maxs.x, size.x), clamp(maxs.y, size.y), clamp(maxs.z, size.z));
        return std::string(Below(3) == 0 ? "fill " : "clear ") + VoxelText(mins) + " " + VoxelText(maxs);
    }

    // An item of the kind a user grabs by its far end: a catapult's target,
    // a field's, a barrier's or a platform's handle.
    static bool IsFarEnd(const CEditorItemBase* item)
    {
        const std::string type = item->GetTypeName().Text();
        for (const char* tail : {"_TARGET", "_EXTENT"})
            if (type.size() > strlen(tail) && type.compare(type.size() - strlen(tail), strlen(tail), tail) == 0)
                return true;
        return false;
    }

    // The items a player can point at that answer.
    static std::vector<CEditorItemBase*> ItemsWhere(const std::function<bool(const CEditorItemBase*)>& answers)
    {
        std::vector<CEditorItemBase*> items;
        for (int i = 0; i < Factory().GetItemCount(); ++i)
            if (IsPickable(Factory().GetItem(i)) && answers(Factory().GetItem(i)))
                items.push_back(Factory().GetItem(i));
        return items;
    }

    // One of them, or null when there is none.
    CEditorItemBase* RandomOf(const std::vector<CEditorItemBase*>& items)
    {
        return items.empty() ? nullptr : items[size_t(Below(int(items.size())))];
    }

    static bool HasWire(const CUtlDynArray<CEditorItemConnection*>& connections)
    {
        for (int i = 0; i < connections.Count(); ++i)
            if (IsAntLineType(connections[i]->GetType()))
                return true;
        return false;
    }

    // Any item, or half the time one with a wire in (or out, for a sender)
    // when there is one.
    CEditorItemBase* RandomItemOrWired(bool wireOut = false)
    {
        const std::vector<CEditorItemBase*> wired = ItemsWhere([wireOut](const CEditorItemBase* item) {
            return HasWire(wireOut ? item->GetOutputConnections() : item->GetInputConnections());
        });
        if (wired.empty() || Below(2) == 0)
            return RandomItem();
        return RandomOf(wired);
    }

    // Any item, or half the time a far end when there is one.
    CEditorItemBase* RandomItemOrFarEnd()
    {
        const std::vector<CEditorItemBase*> farEnds = ItemsWhere(IsFarEnd);
        if (farEnds.empty() || Below(2) == 0)
            return RandomItem();
        return RandomOf(farEnds);
    }

    template <size_t N>
    const char* RandomType(const char* const (&types)[N])
    {
        return types[Below(int(N))];
    }

    static bool SendsOnWires(const CEditorItemBase* item)
    {
        const EditorItemDef_t* definition = item->GetDefinition();
        return definition && definition->outputs[CONNECTION_STANDARD].activate.CharCount() > 0;
    }

    static bool TakesWires(const CEditorItemBase* item)
    {
        const EditorItemDef_t* definition = item->GetDefinition();
        return definition && definition->inputs[CONNECTION_STANDARD].activate.CharCount() > 0;
    }

    // The item's menu entry of its start state; null for an item without.
    static const char* StartEntryOf(const CEditorItemBase* item)
    {
        for (const StartRule& rule : kStartRules)
            if (item->GetTypeName().EqualsCString(rule.type))
                return rule.entry;
        return nullptr;
    }

    static bool HasStartRule(const CEditorItemBase* item) { return StartEntryOf(item) != nullptr; }

    std::string RandomDropStep()
    {
        const int kind = Below(4);
        const char* type = kind < 2    ? RandomType(kPaletteTypes)
                           : kind == 2 ? RandomType(kRuleReceiverPaletteTypes)
                                       : RandomType(kSenderPaletteTypes);
        return std::string("drop ") + type + " " + RandomFacePair();
    }

    // A wire from any sender, most often into an item whose start state
    // follows its wires; into a tractor beam a polarity wire half the time
    // (only its menu offers one). A sender first when there is none.
    std::string RandomWireStep()
    {
        const CEditorItemBase* sender = RandomOf(ItemsWhere(SendsOnWires));
        if (!sender)
            return std::string("drop ") + RandomType(kSenderPaletteTypes) + " " + FaceText(RandomFace());
        const CEditorItemBase* receiver = Below(3) > 0 ? RandomOf(ItemsWhere(HasStartRule)) : nullptr;
        if (!receiver)
            receiver = Below(2) == 0 ? RandomOf(ItemsWhere(TakesWires)) : nullptr;
        if (!receiver)
            receiver = RandomItem();
        const bool polarity = receiver->GetTypeName().EqualsCString("ITEM_TBEAM") && Below(2) == 0;
        return "wire " + ItemWords(sender) + " to " + ItemWords(receiver) + (polarity ? " polarity" : "");
    }

    // A wire taken out through a menu; a wire made when there is none.
    std::string RandomUnwireStep()
    {
        std::vector<const CEditorItemConnection*> wires;
        for (int i = 0; i < Factory().GetConnectionCount(); ++i)
            if (IsAntLineType(Factory().GetConnection(i)->GetType()))
                wires.push_back(Factory().GetConnection(i));
        if (wires.empty())
            return RandomWireStep();
        const CEditorItemConnection* wire = wires[size_t(Below(int(wires.size())))];
        return "unwire " + ItemWords(wire->GetSender()) + " to " + ItemWords(wire->GetReceiver()) +
               (wire->GetType() == CONNECTION_TBEAM_POLARITY ? " polarity" : "");
    }

    // A start state flipped from the item's menu; such an item placed
    // when there is none.
    std::string RandomStartToggleStep()
    {
        const CEditorItemBase* item = RandomOf(ItemsWhere(HasStartRule));
        if (!item)
            return std::string("drop ") + RandomType(kRuleReceiverPaletteTypes) + " " + RandomFacePair();
        return "menu " + ItemWords(item) + " " + StartEntryOf(item);
    }

    // A floor button's or a hazard field's variant chosen from its menu.
    std::string RandomVariantStep(const CEditorItemBase* fallback)
    {
        const VariantChoice& choice = kVariantChoices[Below(int(std::size(kVariantChoices)))];
        const CEditorItemBase* item = RandomOf(ItemsWhere(
            [&choice](const CEditorItemBase* candidate) { return candidate->GetTypeName().EqualsCString(choice.type); }));
        if (!item)
            return "click " + ItemWords(fallback);
        return "menu " + ItemWords(item) + " " + choice.entry + " " + std::to_string(Below(choice.count));
    }

    std::string RandomStep()
    {
        // A player often takes back several steps in a row; each undo then
        // starts from a point the one before replayed.
        if (m_nUndosToFollow > 0)
        {
            --m_nUndosToFollow;
            return "undo";
        }
        CEditorItemBase* item = RandomItem();
        const int roll = Below(100);
        if (!item || roll < 16)
            return RandomDropStep();
        if (roll < 25)
            return "copy " + ItemWords(RandomItemOrWired()) + " place " + RandomFacePair();
        if (roll < 28)
            return "copy " + ItemWords(item) + " escape";
        if (roll < 35)
            return "delete " + ItemWords(RandomItemOrWired(true));
        if (roll < 41)
            return "move " + ItemWords(RandomItemOrFarEnd()) + " to " + FaceText(RandomFace());
        if (roll < 44)
            return "click " + ItemWords(RandomItemOrFarEnd());
        if (roll < 47)
        {
            if (const CEditorItemBase* holder = RandomOf(ItemsWhere([](const CEditorItemBase* candidate) {
                    return candidate->GetPropertyMap().Find(ITEM_PROPERTY_DROPPER_ENABLED) != nullptr;
                })))
                return "switch " + ItemWords(holder);
            return "click " + ItemWords(item);
        }
        if (roll < 54)
            return RandomStartToggleStep();
        if (roll < 56)
            return RandomVariantStep(item);
        if (roll < 65)
            return RandomWireStep();
        if (roll < 68)
            return RandomUnwireStep();
        if (roll < 73)
            return RandomBlockStep(item);
        if (roll < 86)
        {
            m_nUndosToFollow = Below(3);
            return "undo";
        }
        if (roll < 94)
            return "redo";
        return "reopen";
    }

    // One random session: its steps chosen as it goes, each played and
    // checked. The steps up to the first fault, or none when all hold.
    std::vector<std::string> FindFailingSession(unsigned seed, int stepCount, Fault& fault)
    {
        m_Random.seed(seed);
        m_nUndosToFollow = 0;
        // Every other session starts as a coop chamber, with the coop doors.
        m_Doors = seed % 2 == 1 ? Doors::kCoop : Doors::kSinglePlayer;
        std::vector<std::string> played;
        fault = Run(size_t(stepCount), [&](size_t) { return RandomStep(); }, played, Replay::kAtDoublingSteps);
        return fault.IsEmpty() ? std::vector<std::string>() : played;
    }

    std::mt19937 m_Random;
    int m_nUndosToFollow = 0;
    // The chamber the session started from, or was last opened as.
    ChamberSnapshot m_Start;
    // The chamber at each point of the history, by the entries before it.
    std::map<int, ChamberSnapshot> m_ByHistory;
    // The points of the history a step passed through, with their chambers.
    std::vector<std::pair<int, ChamberSnapshot>> m_WithinStep;
    Doors m_Doors = Doors::kSinglePlayer;
    bool m_bNotingPoints = false;
    Fault m_Fault;
    int m_nX = 100;
};

// Sequences the random sessions found, kept so that each fault stays found.
struct FoundSequence
{
    const char* what;
    const char* steps;
    Doors doors = Doors::kSinglePlayer;
};
const FoundSequence kFoundSequences[] = {
    {"a paint dropper from the palette, undone", "drop ITEM_DROPPER_PAINT 3 3 4 5; undo; redo; undo"},
    {"a cube dropper from the palette, undone", "drop ITEM_DROPPER_CUBE 3 3 4 5; undo; redo; undo"},
    {"a placed paint dropper copied, the copy placed, undone",
     "drop ITEM_PAINT_SPLAT 3 3 4 5 6 5 0 2; copy ITEM_DROPPER_PAINT 3 3 4 place 5 6 3 4 1 2 4 5; undo"},
    {"a placed cube dropper copied, the copy dropped by Escape",
     "drop ITEM_CUBE 2 2 0 2; copy ITEM_DROPPER_CUBE 2 2 4 escape; undo"},
    {"a placed catapult copied, the copy and its target placed, undone",
     "drop ITEM_CATAPULT 2 2 0 2 5 2 0 2; copy ITEM_CATAPULT 2 2 0 place 2 5 0 2 5 5 0 2; undo; redo"},
    {"a hazard field on a wall, undone and redone", "drop ITEM_BARRIER_HAZARD 6 5 3 3 1 3 0 2"},
    {"a copy of a cube whose copied dropper is switched off, undone and redone",
     "drop ITEM_CUBE 2 2 0 2 6 6 2 3; clear 1 1 3 2 2 4; copy ITEM_DROPPER_CUBE 2 2 4 place 6 3 0 2 6 0 0 3; "
     "copy ITEM_CUBE 6 3 0 place 0 2 1 0 3 6 0 2"},
    {"the delete key on a catapult's target",
     "drop ITEM_CATAPULT 2 2 0 2 5 2 0 2; delete ITEM_CATAPULT_TARGET 5 2 0; undo"},
    {"a ceiling catapult's target copied onto the floor",
     "drop ITEM_CATAPULT 5 5 4 5 3 1 0 2; copy ITEM_CATAPULT_TARGET 5 5 0 place 1 6 0 2 5 6 0 2"},
    {"a ceiling catapult copied to the ceiling, reopened, its copy's target copied",
     "drop ITEM_CATAPULT 0 0 4 5 0 0 0 0; copy ITEM_CATAPULT 0 0 4 place 4 4 4 5 2 2 0 2; reopen; "
     "copy ITEM_CATAPULT_TARGET 4 4 0 place 4 0 0 1 6 2 1 3"},
    {"a ceiling catapult copied to the floor, its target clicked, undone",
     "drop ITEM_CATAPULT 2 2 4 5 1 0 4 5; copy ITEM_CATAPULT 2 2 4 place 6 3 0 2 3 2 4 5; "
     "move ITEM_CATAPULT_TARGET 6 3 4 to 6 3 4 5; undo"},
    {"a ceiling catapult copied to the floor, reopened, its target clicked, undone",
     "drop ITEM_CATAPULT 2 2 4 5 1 0 4 5; copy ITEM_CATAPULT 2 2 4 place 6 3 0 2 3 2 4 5; reopen; "
     "move ITEM_CATAPULT_TARGET 6 3 4 to 6 3 4 5; undo"},
    {"the copy key on the entry door, the copy dropped by Escape", "copy ITEM_ENTRY_DOOR 1 0 0 escape"},
    {"the copy key on the exit door, the copy dropped by Escape", "copy ITEM_EXIT_DOOR 5 6 0 escape"},
    {"the copy key on the entry door, the copy placed and copied again",
     "copy ITEM_ENTRY_DOOR 1 0 0 place 2 6 3 4 2 0 3 1; copy ITEM_ENTRY_DOOR 2 6 3 place 5 6 2 4 0 3 2 0"},
    {"the copy key on a ceiling catapult's target, the copy placed",
     "drop ITEM_CATAPULT 3 0 4 5 4 6 1 4; copy ITEM_CATAPULT_TARGET 3 0 0 place 0 0 4 0 1 4 0 2"},
    {"a catapult from the palette, its target put down on a wall, that undone",
     "drop ITEM_CATAPULT 6 5 0 2 5 6 0 4; undo"},
    {"a catapult's target dragged after an undo, undone",
     "drop ITEM_CATAPULT 6 5 0 2 5 6 0 4; undo; move ITEM_CATAPULT_TARGET 6 5 0 to 5 6 4 5; undo"},
    {"a ceiling catapult copied onto the floor, its target left on the ceiling",
     "drop ITEM_CATAPULT 2 2 4 5 1 0 4 5; copy ITEM_CATAPULT 2 2 4 place 6 3 0 2 3 2 4 5"},
    {"the copy's target clicked, undone",
     "drop ITEM_CATAPULT 2 2 4 5 1 0 4 5; copy ITEM_CATAPULT 2 2 4 place 6 3 0 2 3 2 4 5; "
     "click ITEM_CATAPULT_TARGET 3 2 4; undo"},
    {"a vertical ceiling catapult copied across the ceiling",
     "drop ITEM_CATAPULT 0 0 4 5 0 0 0 0; copy ITEM_CATAPULT 0 0 4 place 4 4 4 5 2 2 0 2"},
    {"a floor catapult with its target straight above, copied onto the ceiling",
     "drop ITEM_CATAPULT 6 2 0 2 6 2 4 5; copy ITEM_CATAPULT 6 2 0 place 5 5 4 5 5 1 0 2"},
    {"a wired paint dropper copied",
     "drop ITEM_BUTTON_FLOOR 2 0 0 1; drop ITEM_PAINT_SPLAT 2 6 4 5 3 0 0 2; "
     "wire ITEM_BUTTON_FLOOR 2 0 0 to ITEM_DROPPER_PAINT 2 6 4; copy ITEM_DROPPER_PAINT 2 6 4 place 0 0 3 0 6 1 0 2"},
    {"a wired flip panel copied",
     "drop ITEM_PANEL_FLIP 3 3 0 2; drop ITEM_BUTTON_FLOOR 5 5 0 2; "
     "wire ITEM_BUTTON_FLOOR 5 5 0 to ITEM_PANEL_FLIP 3 3 0; copy ITEM_PANEL_FLIP 3 3 0 place 2 5 0 2"},
    {"a tractor beam wired both ways, copied",
     "drop ITEM_TBEAM 3 3 0 2; drop ITEM_BUTTON_FLOOR 5 5 0 2; wire ITEM_BUTTON_FLOOR 5 5 0 to ITEM_TBEAM 3 3 0; "
     "wire ITEM_BUTTON_FLOOR 5 5 0 to ITEM_TBEAM 3 3 0 polarity; copy ITEM_TBEAM 3 3 0 place 2 5 0 2; undo; redo"},
    {"a splat whose dropper is switched off by its menu, copied",
     "drop ITEM_DROPPER_PAINT 5 0 4 5 4 6 2 4; switch ITEM_DROPPER_PAINT 5 0 4; "
     "copy ITEM_PAINT_SPLAT 5 0 0 place 0 5 0 2 6 3 0 2"},
    {"a cube dropper standing in mid-air on a wall, its cube's deletion undone",
     "drop ITEM_DROPPER_CUBE 2 2 0 2 1 0 1 1; move ITEM_DROPPER_CUBE 2 2 4 to 4 2 0 2; "
     "drop ITEM_DROPPER_CUBE 4 6 3 4 3 5 0 2; delete ITEM_CUBE 4 6 4; undo"},
    {"a rail platform dragged onto the ceiling beside a switched cube dropper, undone",
     "drop ITEM_RAIL_PLATFORM 6 4 2 3 1 5 4 5; drop ITEM_DROPPER_CUBE 6 0 2 3 6 0 0 1; "
     "switch ITEM_DROPPER_CUBE 6 0 2; move ITEM_RAIL_PLATFORM 6 4 2 to 2 2 4 5; undo; undo"},
    {"a cube dropper, a barrier and a paint splat dropped, the last two undone",
     "drop ITEM_DROPPER_CUBE 6 0 2 1 6 6 3 3; drop ITEM_BARRIER 2 3 0 2 6 3 3 1; "
     "drop ITEM_PAINT_SPLAT 3 3 4 5 3 3 0 2; undo; undo"},
    {"a catapult on a wall and a paint splat on the ceiling, both undone",
     "drop ITEM_CATAPULT 1 6 4 4 6 0 4 4; drop ITEM_PAINT_SPLAT 3 3 4 5 3 3 0 2; undo; undo"},
    {"a catapult's target dragged across the chamber, a barrier after it, both undone",
     "drop ITEM_CATAPULT 2 2 0 2 0 0 3 1; move ITEM_CATAPULT_TARGET 0 0 3 to 6 6 0 3; "
     "drop ITEM_BARRIER 1 4 0 2 4 1 0 2; undo; undo"},
    {"a ceiling catapult copied, the observation room dragged beside it, both undone",
     "drop ITEM_CATAPULT 3 2 4 5 0 5 2 0; copy ITEM_CATAPULT 3 2 4 place 6 1 0 3 1 4 0 2; "
     "move ITEM_OBSERVATION_ROOM 6 2 4 to 5 1 4 5; undo; undo"},
    {"a reopened ceiling catapult's target dragged twice, the second undone",
     "drop ITEM_CATAPULT 6 0 4 5 0 3 0 0; reopen; move ITEM_CATAPULT_TARGET 6 0 0 to 1 0 4 5; "
     "move ITEM_CATAPULT_TARGET 1 0 4 to 3 5 0 2; undo"},
    {"a block cleared around a selected paint dropper",
     "drop ITEM_DROPPER_PAINT 6 0 4 5 2 1 0 2; switch ITEM_DROPPER_PAINT 6 0 4; clear 5 0 3 6 2 4"},
    // An undo gives back the start state the player had, whatever rule the
    // item applies to its wires.
    {"a tractor beam switched off from its menu, wired from a laser relay, the wire undone",
     "drop ITEM_TBEAM 4 0 4 5 4 0 0 2; drop ITEM_LASER_RELAY_CENTER 5 0 0 2 2 6 0 2; "
     "menu ITEM_TBEAM 4 0 4 start_enabled; wire ITEM_LASER_RELAY_CENTER 5 0 0 to ITEM_TBEAM 4 0 4; undo"},
    {"a switched-off tractor beam copied, reopened and moved, then wired",
     "drop ITEM_LASER_CATCHER_CENTER 0 5 4 0 6 5 4 3; copy ITEM_LASER_CATCHER_CENTER 0 5 4 place 6 4 1 3 0 6 4 4; "
     "drop ITEM_TBEAM 2 4 0 2 4 1 4 5; menu ITEM_TBEAM 2 4 0 start_enabled; "
     "copy ITEM_TBEAM 2 4 0 place 1 6 2 4 3 0 4 5; reopen; move ITEM_TBEAM 1 6 2 to 6 0 4 3; "
     "wire ITEM_LASER_CATCHER_CENTER 6 4 1 to ITEM_TBEAM 6 0 4"},
    {"a sphere button wired into a switched-off tractor beam, undone",
     "drop ITEM_BUTTON_FLOOR 6 3 0 2; menu ITEM_BUTTON_FLOOR 6 3 0 button_type 2; drop ITEM_TBEAM 3 3 0 2; "
     "menu ITEM_TBEAM 3 3 0 start_enabled; wire ITEM_BUTTON_FLOOR 6 3 0 to ITEM_TBEAM 3 3 0; undo"},
    {"a light bridge switched off, wired, undone",
     "drop ITEM_LIGHT_BRIDGE 0 5 3 0 5 1 0 2; move ITEM_LIGHT_BRIDGE 0 5 3 to 5 1 4 5; drop ITEM_BUTTON_FLOOR 4 4 0 2; "
     "menu ITEM_LIGHT_BRIDGE 5 1 4 start_enabled; wire ITEM_BUTTON_FLOOR 4 4 0 to ITEM_LIGHT_BRIDGE 5 1 4; undo"},
    {"a wired light bridge switched off, reopened, its wire taken out",
     "drop ITEM_LIGHT_BRIDGE 2 6 0 2 3 6 3 4; drop ITEM_LASER_RELAY_CENTER 0 1 0 2 0 1 4 5; "
     "wire ITEM_LASER_RELAY_CENTER 0 1 0 to ITEM_LIGHT_BRIDGE 2 6 0; menu ITEM_LIGHT_BRIDGE 2 6 0 start_enabled; "
     "reopen; unwire ITEM_LASER_RELAY_CENTER 0 1 0 to ITEM_LIGHT_BRIDGE 2 6 0"},
    {"a laser emitter switched off, wired from a laser catcher, undone",
     "drop ITEM_LASER_EMITTER_CENTER 0 1 0 2 0 1 4 5; drop ITEM_LASER_CATCHER_CENTER 0 3 3 0; "
     "menu ITEM_LASER_EMITTER_CENTER 0 1 0 start_enabled; "
     "wire ITEM_LASER_CATCHER_CENTER 0 3 3 to ITEM_LASER_EMITTER_CENTER 0 1 0; undo"},
    {"a paint dropper switched off, wired, undone",
     "drop ITEM_BUTTON_FLOOR 1 3 0 2; drop ITEM_DROPPER_PAINT 0 5 4 0 6 5 4 3; "
     "menu ITEM_DROPPER_PAINT 0 5 4 start_enabled; wire ITEM_BUTTON_FLOOR 1 3 0 to ITEM_DROPPER_PAINT 0 5 4; undo"},
    {"a copy of a wired paint dropper wired, undone",
     "drop ITEM_LASER_RELAY_CENTER 4 6 3 4 2 6 0 2; drop ITEM_DROPPER_PAINT 0 0 3 1 0 6 3 4; "
     "wire ITEM_LASER_RELAY_CENTER 4 6 3 to ITEM_DROPPER_PAINT 0 0 3; copy ITEM_DROPPER_PAINT 0 0 3 place 6 1 4 5 0 6 4 5; "
     "wire ITEM_LASER_RELAY_CENTER 4 6 3 to ITEM_DROPPER_PAINT 6 1 4; undo"},
    {"a splat's dropper switched off, reopened, wired",
     "drop ITEM_LASER_RELAY_CENTER 0 3 0 2; drop ITEM_PAINT_SPLAT 0 0 3 1 5 0 2 1; "
     "menu ITEM_DROPPER_PAINT 0 0 4 start_enabled; reopen; wire ITEM_LASER_RELAY_CENTER 0 3 0 to ITEM_DROPPER_PAINT 0 0 4"},
    {"a copy of a wired angled panel reopened, wired",
     "drop ITEM_LASER_RELAY_CENTER 2 6 4 5; drop ITEM_PANEL_ANGLED 0 5 0 2 4 2 0 2; "
     "wire ITEM_LASER_RELAY_CENTER 2 6 4 to ITEM_PANEL_ANGLED 0 5 0; copy ITEM_PANEL_ANGLED 0 5 0 place 4 3 0 2 4 1 4 5; "
     "reopen; drop ITEM_LASER_RELAY_CENTER 0 0 4 5 3 6 3 4; wire ITEM_LASER_RELAY_CENTER 0 0 4 to ITEM_PANEL_ANGLED 4 3 0"},
    {"wired stairs deployed from their menu, the wire taken out, undone",
     "drop ITEM_PANEL_STAIRS 2 0 0 1 3 5 4 5; drop ITEM_BUTTON_PEDESTAL 2 1 4 5; "
     "wire ITEM_BUTTON_PEDESTAL 2 1 4 to ITEM_PANEL_STAIRS 2 0 0; menu ITEM_PANEL_STAIRS 2 0 0 start_deployed; "
     "unwire ITEM_BUTTON_PEDESTAL 2 1 4 to ITEM_PANEL_STAIRS 2 0 0; undo"},
    {"the exit door closed from its menu, wired, undone",
     "drop ITEM_BUTTON_FLOOR 4 4 0 2 2 2 4 5; menu ITEM_EXIT_DOOR 5 6 0 start_open; "
     "wire ITEM_BUTTON_FLOOR 4 4 0 to ITEM_EXIT_DOOR 5 6 0; undo"},
    {"the coop exit door unlocked from its menu, wired, undone",
     "menu ITEM_COOP_EXIT_DOOR 5 6 0 coop_exit_starts_locked; drop ITEM_BUTTON_PEDESTAL 2 4 0 2; "
     "wire ITEM_BUTTON_PEDESTAL 2 4 0 to ITEM_COOP_EXIT_DOOR 5 6 0; undo",
     Doors::kCoop},
    {"the wired coop exit door unlocked, its button deleted, undone",
     "drop ITEM_BUTTON_FLOOR 1 6 2 4; move ITEM_BUTTON_FLOOR 1 6 2 to 4 5 0 2; "
     "wire ITEM_BUTTON_FLOOR 4 5 0 to ITEM_COOP_EXIT_DOOR 5 6 0; menu ITEM_COOP_EXIT_DOOR 5 6 0 coop_exit_starts_locked; "
     "delete ITEM_BUTTON_FLOOR 4 5 0; undo",
     Doors::kCoop},
    {"a fizzler switched off, wired, undone",
     "drop ITEM_LASER_RELAY_CENTER 4 0 0 2 4 0 4 5; drop ITEM_BARRIER_HAZARD 0 6 3 4 0 5 4 5; "
     "menu ITEM_BARRIER_HAZARD 0 6 3 start_enabled; wire ITEM_LASER_RELAY_CENTER 4 0 0 to ITEM_BARRIER_HAZARD 0 6 3; undo"},
    {"a fizzler switched off, reopened, wired",
     "drop ITEM_BARRIER_HAZARD 6 6 1 3 1 5 4 5; drop ITEM_BUTTON_FLOOR 6 3 0 2; "
     "menu ITEM_BARRIER_HAZARD 6 6 1 start_enabled; reopen; wire ITEM_BUTTON_FLOOR 6 3 0 to ITEM_BARRIER_HAZARD 6 6 1"},
    {"a laser field switched off, wired, undone and redone",
     "drop ITEM_BARRIER_HAZARD 6 6 1 3 1 5 4 5; menu ITEM_BARRIER_HAZARD 6 6 1 barrier_hazard_type 1; "
     "drop ITEM_BUTTON_FLOOR 6 3 0 2; menu ITEM_BARRIER_HAZARD 6 6 1 start_enabled; "
     "wire ITEM_BUTTON_FLOOR 6 3 0 to ITEM_BARRIER_HAZARD 6 6 1; undo; undo; redo; redo"},
};

// Each sequence both ways: some faults show only right after a replay of
// the whole history, others only to edits made from the chamber as the step
// before left it.
TEST_F(PairEditsTest, FoundSequencesKeepEveryPairWholeThroughUndoRedoSaveAndOpen)
{
    for (const FoundSequence& found : kFoundSequences)
    {
        m_Doors = found.doors;
        for (const Replay replay : {Replay::kAfterEveryStep, Replay::kAtDoublingSteps})
            EXPECT_EQ(Run(SplitSteps(found.steps), replay).Text(), "")
                << found.what << (replay == Replay::kAfterEveryStep ? ", the history replayed after every step" : "");
    }
}

// The delete key on a selected item takes its whole group, as deleting the
// member that may be deleted takes it; one undo brings the group back. A
// switched-off dropper vanishes, so it is switched off while it is selected,
// as its menu does.
TEST_F(PairEditsTest, TheDeleteKeyTakesTheSelectedItemsWholeGroupAndUndoBringsItBack)
{
    const auto switchOff = [](CEditorItemBase* dropper) {
        Factory().SetItemProperty(dropper, ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"));
        Actions().FlushBatches();
    };
    const auto dropped = [](CEditorItemBase* item) { return item; };
    const struct
    {
        const char* what;
        const char* drop;
        // The member selected, from the dropped item, and what is done to it
        // once it is selected.
        std::function<CEditorItemBase*(CEditorItemBase*)> member;
        std::function<void(CEditorItemBase*)> thenSelected;
    } cases[] = {
        {"a paint dropper switched off", "drop ITEM_DROPPER_PAINT 3 3 4 5", dropped, switchOff},
        {"a cube dropper switched off", "drop ITEM_DROPPER_CUBE 3 3 4 5", dropped, switchOff},
        {"a catapult", "drop ITEM_CATAPULT 2 2 0 2 5 2 0 2", dropped, [](CEditorItemBase*) {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartOver();
        Play(c.drop);
        ASSERT_GE(Factory().GetItemCount(), 2);
        CEditorItemBase* member = c.member(Factory().GetItem(0));
        ASSERT_NE(member, nullptr);
        SelectByClick(member);
        ASSERT_EQ(Factory().GetSelectedItem(), member);
        c.thenSelected(member);
        Settle();
        const ChamberSnapshot before = TakeSnapshot();
        keeltest::ClearLog();

        Key(kHostDelete);
        Settle();
        EXPECT_EQ(Factory().GetItemCount(), 0) << "the whole group goes";
        EXPECT_EQ(Factory().GetConnectionCount(), 0);
        EXPECT_EQ(keeltest::LogCountContaining("Nothing was deleted"), 0u);

        EXPECT_EQ(Factory().GetSelectedItem(), nullptr);
        EXPECT_EQ(pairchecks::FindDeletedSelection().Text(), "");

        Key(Letter('Z'), {kHostControl});
        EXPECT_EQ(pairchecks::FindBrokenPairOrConnection().Text(), "");
        EXPECT_TRUE(TakeSnapshot() == before) << FirstDifference(before, TakeSnapshot()).Text();
        EXPECT_EQ(Factory().GetSelectedItem(), member) << "selected again, as it was";
    }
}

// An item that leaves the chamber by any way but the delete key leaves the
// selection too: the key then neither takes nor names it, and the undo
// that brings it back does not leave it selected twice over.
TEST_F(PairEditsTest, AnItemThatLeavesTheChamberLeavesTheSelection)
{
    const struct
    {
        const char* what;
        const char* steps;
        // The item selected before the last step takes it away.
        const char* selectedType;
    } cases[] = {
        {"a catapult's target, the block around its pair cleared",
         "drop ITEM_CATAPULT 2 2 0 2 5 2 0 2; click ITEM_CATAPULT_TARGET 5 2 0; clear 2 2 0 5 2 0",
         "ITEM_CATAPULT_TARGET"},
        {"a switched-off paint dropper, the block around it cleared",
         "drop ITEM_DROPPER_PAINT 6 0 4 5 2 1 0 2; switch ITEM_DROPPER_PAINT 6 0 4; clear 5 0 3 6 2 4",
         "ITEM_DROPPER_PAINT"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartOver();
        const std::vector<std::string> steps = SplitSteps(c.steps);
        for (size_t i = 0; i + 1 < steps.size(); ++i)
            Play(steps[i]);
        const CEditorItemBase* selected = Factory().GetSelectedItem();
        ASSERT_NE(selected, nullptr);
        ASSERT_TRUE(selected->GetTypeName().EqualsCString(c.selectedType));
        Play(steps.back());
        ASSERT_FALSE(pairchecks::IsLive(selected));
        EXPECT_EQ(pairchecks::FindDeletedSelection().Text(), "");
        keeltest::ClearLog();

        Key(kHostDelete);
        Settle();
        EXPECT_EQ(keeltest::LogCountContaining("Nothing was deleted"), 0u);

        Key(Letter('Z'), {kHostControl});
        Settle();
        EXPECT_EQ(pairchecks::FindDeletedSelection().Text(), "");
        EXPECT_EQ(FindBrokenInvariant().Text(), "");
    }
}

// An item that may not be deleted stays, with its partners, and the key
// says in one line why, naming the item to select instead where its group
// has one.
TEST_F(PairEditsTest, TheDeleteKeyOnAnItemThatCannotGoSaysWhyInOneLine)
{
    const auto entryDoor = [this]() {
        CEditorItemBase* door =
            Factory().CreateItemByType(CUtlText("ITEM_ENTRY_DOOR"), IntVector3D(3, 0, 0), IntVector3D(0, 90, 0));
        if (door)
            door->RecreateLinkedItems();
        return door;
    };
    const auto catapultTarget = [this]() {
        Play("drop ITEM_CATAPULT 2 2 0 2 5 2 0 2");
        return Factory().GetItemCount() > 0 ? Factory().GetItem(0)->GetLinkedItem() : nullptr;
    };
    const struct
    {
        const char* what;
        std::function<CEditorItemBase*()> selectedItem;
        const char* line;
    } cases[] = {
        {"an entry door", entryDoor,
         "Nothing was deleted: the Entry Door cannot be deleted.  Select another item, or a block of voxels "
         "holding items, to delete."},
        {"a catapult's target", catapultTarget,
         "Nothing was deleted: the Catapult Target cannot be deleted on its own.  Select its Catapult to "
         "delete them together."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartOver();
        CEditorItemBase* selected = c.selectedItem();
        ASSERT_NE(selected, nullptr);
        Actions().Clear();
        Settle();
        const ChamberSnapshot before = TakeSnapshot();
        keeltest::ClearLog();

        SelectByClick(selected);
        ASSERT_EQ(Factory().GetSelectedItem(), selected);
        Key(kHostDelete);
        Settle();
        EXPECT_TRUE(TakeSnapshot() == before) << FirstDifference(before, TakeSnapshot()).Text();
        EXPECT_EQ(keeltest::LogCountContaining("Nothing was deleted"), 1u);
        EXPECT_EQ(keeltest::LogCountContaining((std::string("[QUINDLE2 CELLWRIGHT]  ") + c.line).c_str()), 1u);
    }
}

// The copy key on an item whose definition forbids copies makes nothing,
// files nothing and says why in one line; nothing is left in hand for the
// next click to place.
TEST_F(PairEditsTest, TheCopyKeyOnAnItemThatMayNotBeCopiedCopiesNothingAndSaysWhy)
{
    const auto firstOfType = [](const char* type) -> CEditorItemBase* {
        for (int i = 0; i < Factory().GetItemCount(); ++i)
            if (Factory().GetItem(i)->GetTypeName().EqualsCString(type))
                return Factory().GetItem(i);
        return nullptr;
    };
    // The target's name is the game's text for it, as the item's menu shows it.
    const struct
    {
        const char* type;
        std::string name;
    } cases[] = {
        {"ITEM_ENTRY_DOOR", "Entry Door"},
        {"ITEM_EXIT_DOOR", "Exit Door"},
        {"ITEM_OBSERVATION_ROOM", ""},
        {"ITEM_CATAPULT_TARGET", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        StartOver();
        AddNewChamberItems();
        Play("drop ITEM_CATAPULT 2 2 0 2 5 2 0 2");
        Actions().Clear();
        Actions().FlushBatches();
        CEditorItemBase* selected = firstOfType(c.type);
        ASSERT_NE(selected, nullptr);
        const std::string name = c.name.empty() ? std::string(ReadableItemName(selected).Text()) : c.name;
        const ChamberSnapshot before = TakeSnapshot();
        SelectByClick(selected);
        ASSERT_EQ(Factory().GetSelectedItem(), selected);
        keeltest::ClearLog();

        Key(Letter('C'));
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE) << "nothing in hand";
        Click({SurfaceHit(Face{IntVector3D(3, 4, 0), ORIENTATION_FLOOR})});
        Settle();
        EXPECT_TRUE(TakeSnapshot() == before) << FirstDifference(before, TakeSnapshot()).Text();
        EXPECT_EQ(Actions().GetUndoCount(), 0) << "no undo step";
        EXPECT_EQ(keeltest::LogCountContaining("Nothing was copied"), 1u);
        const std::string line = "[QUINDLE2 CELLWRIGHT]  Nothing was copied: the " + name +
                                 " cannot be copied.  Select another item to copy.";
        EXPECT_EQ(keeltest::LogCountContaining(line.c_str()), 1u) << line;
    }
}

TEST_F(PairEditsTest, RandomSessionsKeepEveryPairWholeThroughUndoRedoSaveAndOpen)
{
    const long firstSeed = g_SeedOption.ValueOr(1);
    // Long enough to find again each kind of fault the sessions have found.
    const long sessions = g_SessionsOption.ValueOr(g_SeedOption.IsGiven() ? 1 : 120);
    const int steps = int(g_StepsOption.ValueOr(60));
    // Each check once, whichever item and session it fails on; only the
    // first few are cut down, so that a red run ends about when a green one
    // would.
    constexpr size_t kShortenedChecks = 3;
    std::vector<std::string> reported;
    for (long seed = firstSeed; seed < firstSeed + sessions; ++seed)
    {
        Fault fault;
        const std::vector<std::string> failing = FindFailingSession(unsigned(seed), steps, fault);
        if (failing.empty() || std::find(reported.begin(), reported.end(), fault.check) != reported.end())
            continue;
        reported.push_back(fault.check);
        if (reported.size() > kShortenedChecks)
        {
            ADD_FAILURE() << "seed " << seed << ": " << fault.Text() << "\nnot cut down; to replay it: --seed="
                          << seed << " --steps=" << failing.size();
            continue;
        }
        const std::vector<std::string> shortest = Shorten(failing, fault);
        ADD_FAILURE() << "seed " << seed << ": " << fault.Text() << "\nshortest sequence that fails so:\n"
                      << "    {\"seed " << seed << "\", \"" << JoinSteps(shortest) << "\""
                      << (m_Doors == Doors::kCoop ? ", Doors::kCoop" : "") << "},\n"
                      << "which fails with: " << Run(shortest).Text();
    }
}

}  // namespace
