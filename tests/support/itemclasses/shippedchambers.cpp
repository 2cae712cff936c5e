// The chambers that stand for a user's, built from the shipped item file.
#include "tests/support/shippedchambers.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/utlbuffer.h"

namespace shippedchambers {

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }
CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }

const IntVector3D kFloorUp(0, 0, 1);

IntVector3D AnglesFacing(const IntVector3D& forward, const IntVector3D& up = kFloorUp)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    return angles;
}

void RebuildItemGrid()
{
    Chamber().ClearSmallGrid();
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        Factory().GetItem(i)->RefreshAndAddToVoxelGrid();
}

CEditorItemBase* FirstItemOfType(const char* type)
{
    CUtlDynArray<CEditorItemBase*> items;
    Factory().CollectItemsOfType(CUtlText::Borrowed(type), items);
    return items.Count() > 0 ? items[0] : nullptr;
}

// A wire as connection mode lays it.
void Wire(CEditorItemBase* sender, CEditorItemBase* receiver)
{
    if (sender && receiver)
        Factory().CreateConnection(sender, receiver, CONNECTION_STANDARD, false, true);
}

// ---- The default session's chamber ----------------------------------------------------------

// A face selected by a click, then pulled into the room or pushed back, as
// the extrusion keys do.
void ExtrudeFace(const IntVector3D& voxel, const IntVector3D& normal, bool pull)
{
    CVoxelTestChamber& chamber = Chamber();
    const SelectionCorner_t corner{voxel, OrientationFromNormal(normal)};
    chamber.GetSelection().SetStart(corner);
    chamber.GetSelection().SetEnd(corner);
    CEditorActionManager& history = *CEditorActionManager::GetInstance();
    history.BeginBatch(EXTRUSION_BATCH);
    if (pull)
        chamber.PullSelectedSurface();
    else
        chamber.PushSelectedSurface();
    history.EndBatch(true);
}

// ---- The full chamber ------------------------------------------------------------------------

// The chamber is made one voxel lower than the largest, and the goo pool's
// floor pushed down one voxel out of it, which grows it to the largest: the
// pool fills that pit and no more, and the rest of the floor lies on
// kFloorLevel. Glass walls stand on the floor across the half of the chamber
// by the entrance, floor to ceiling, and the goo pool lies beside the last;
// hazard fields stand across the other half along x, on every
// other row. Sender and receiver pairs stand on the rows between, the sender
// first and the receiver two voxels on along x, each a quarter turn from the
// one before, so that most wires have to find their way round to the
// receiver's side: in the glass half in the slabs between the walls, in the
// other half every four voxels. The doors stand where a new chamber puts
// them, clear of all of these, and no item crosses another.
constexpr int kGlassWallColumns[] = {2, 7, 12, 17};
constexpr int kGlassWallRows = 12;
constexpr int kGlassHalfSenderColumns[] = {3, 8, 13, 22};
constexpr int kFieldHalfSenderColumns[] = {0, 4, 8, 12, 16, 20};
constexpr int kFirstFieldRow = 12;
constexpr int kFieldCount = 6;
constexpr int kFieldColumn = 10;
constexpr int kFloorLevel = 1;
const IntVector3D kGooMins(18, 0, 0), kGooMaxs(21, kGlassWallRows - 1, 0);
constexpr int kReceiverDistance = 2;

void MakeLargestNewChamber()
{
    CVoxelTestChamber& chamber = Chamber();
    chamber.ResetGrid();
    chamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize - kFloorLevel));
    chamber.CreateDefaultChamber();
    chamber.MarkGeometryChanged();
}

// The pool's floor selected as a drag over it selects it, and pushed down
// as the extrusion key does; false when the step was refused.
bool DigGooPit()
{
    CVoxelTestChamber& chamber = Chamber();
    const int floorFace = OrientationFromNormal(kFloorUp);
    chamber.GetSelection().SetStart(SelectionCorner_t{kGooMins, floorFace});
    chamber.GetSelection().SetEnd(SelectionCorner_t{kGooMaxs, floorFace});
    CEditorActionManager& history = *CEditorActionManager::GetInstance();
    history.BeginBatch(EXTRUSION_BATCH);
    const bool pushed = chamber.PushSelectedSurface();
    history.EndBatch(true);
    chamber.GetSelection() = CVoxelSelection();
    return pushed;
}

void PlaceGlassWalls()
{
    // Facing +x on the floor, right is -y.
    const int anchorRow = kGlassWallRows / 2;
    for (const int x : kGlassWallColumns)
        AddBarrier(IntVector3D(x, anchorRow, kFloorLevel), IntVector3D(1, 0, 0), kFloorUp, BARRIER_TYPE_GLASS,
                   anchorRow, kMaxChamberSize - 1 - kFloorLevel, kGlassWallRows - 1 - anchorRow);
}

void PlaceFieldsAlongX()
{
    for (int i = 0; i < kFieldCount; ++i)
        AddHazardField(IntVector3D(kFieldColumn, kFirstFieldRow + 2 * i, kFloorLevel), IntVector3D(0, 1, 0), i % 2,
                       kMaxChamberSize);
}

// A goo item on every voxel of the pit: the first floods the pit, and the
// others stand in its goo.
void PourGooPool()
{
    ForEachVoxelInBox(kGooMins, kGooMaxs, [](const IntVector3D& voxel) {
        Factory().CreateItemByType(CUtlText::Borrowed("ITEM_GOO"), voxel, IntVector3D());
    });
}

// The floor voxels of the pairs' senders, row by row from the entrance's
// wall; each pair keeps a free row to either side, which the wires take.
std::vector<IntVector3D> PairSenderVoxels()
{
    std::vector<IntVector3D> voxels;
    for (int y = 1; y < kMaxChamberSize; y += 2)
    {
        if (y < kGlassWallRows)
            for (const int x : kGlassHalfSenderColumns)
                voxels.emplace_back(x, y, kFloorLevel);
        else
            for (const int x : kFieldHalfSenderColumns)
                voxels.emplace_back(x, y, kFloorLevel);
    }
    return voxels;
}

// Pairs until the chamber holds kFullChamberItems items; the first
// kFullChamberWires pairs wired. An odd item short is one more sender.
void PlacePairs()
{
    const IntVector3D facings[] = {IntVector3D(1, 0, 0), IntVector3D(0, 1, 0), IntVector3D(-1, 0, 0),
                                   IntVector3D(0, -1, 0)};
    const char* const senders[] = {"ITEM_BUTTON_FLOOR", "ITEM_BUTTON_PEDESTAL"};
    const char* const receivers[] = {"ITEM_PANEL_FLIP", "ITEM_PANEL_ANGLED"};
    const std::vector<IntVector3D> voxels = PairSenderVoxels();
    for (size_t pair = 0; pair < voxels.size() && Factory().GetItemCount() < kFullChamberItems; ++pair)
    {
        const IntVector3D& voxel = voxels[pair];
        CEditorItemBase* sender =
            Factory().CreateItemByType(CUtlText::Borrowed(senders[pair % 2]), voxel, IntVector3D());
        if (Factory().GetItemCount() == kFullChamberItems)
            break;
        CEditorItemBase* receiver = Factory().CreateItemByType(
            CUtlText::Borrowed(receivers[(pair / 2) % 2]), voxel + IntVector3D(kReceiverDistance, 0, 0),
            AnglesFacing(facings[pair % 4]));
        if (int(pair) < kFullChamberWires)
            Wire(sender, receiver);
    }
}

// The pedestal button's handle turned toward the front wall, as the
// script's drag of its grip leaves it (a facing of 85 degrees).
constexpr int kPedestalHandleTowardFrontWall = 55;

}  // namespace

CEditorItemBase* DropOnSurface(const char* type, const IntVector3D& voxel, const IntVector3D& up)
{
    const int definition = Factory().FindItemDefinitionIndex(CUtlText::Borrowed(type));
    CEditorItemBase* item = Chamber().AddPaletteItemOnSurface(definition, 0, voxel, up);
    // Let go where it was put down.
    if (item)
        item->OnPlaced();
    return item;
}

std::string ContentPath(const std::string& relativePath)
{
    return std::string(CW_SOURCE_ROOT) + "/content/" + relativePath;
}

bool ReadShippedItemDefinitions()
{
    std::ifstream file(ContentPath("editoritems.txt"), std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string text = bytes.str();
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    Factory().BuildPropertyTable();
    Factory().BuildConnectionTypeTable();
    Factory().ClearItemDefinitions();
    Factory().ReadItemDefinitions(buffer);
    return Factory().GetItemDefinitionCount() > 0;
}

void BuildDefaultSessionChamber()
{
    Chamber().NewChamber();
    ExtrudeFace(IntVector3D(3, 2, 0), kFloorUp, true);
    ExtrudeFace(IntVector3D(7, 2, 1), IntVector3D(-1, 0, 0), false);

    CEditorItemBase* pedestal = DropOnSurface("ITEM_BUTTON_PEDESTAL", IntVector3D(2, 3, 0), kFloorUp);
    CEditorItemBase* panel = DropOnSurface("ITEM_PANEL_FLIP", IntVector3D(5, 2, 0), kFloorUp);
    CEditorItemBase* exitDoor = FirstItemOfType("ITEM_EXIT_DOOR");
    Wire(pedestal, exitDoor);
    Wire(DropOnSurface("ITEM_BUTTON_FLOOR", IntVector3D(6, 1, 0), kFloorUp), exitDoor);
    if (panel)
        Chamber().MoveItem(panel, IntVector3D(5, 3, 0), panel->GetLocalOffset(), kFloorUp);
    if (pedestal)
        pedestal->ApplyHandlePosition(kPedestalHandleTowardFrontWall);
    RebuildItemGrid();
    CEditorActionManager::GetInstance()->Clear();
}

CItemBarrierAnchor* AddBarrier(const IntVector3D& voxel, const IntVector3D& forward, const IntVector3D& up, int type,
                               int right, int top, int left)
{
    auto* barrier = dynamic_cast<CItemBarrierAnchor*>(
        Factory().CreateItemByType(CUtlText::Borrowed("ITEM_BARRIER"), voxel, AnglesFacing(forward, up)));
    if (!barrier)
        return nullptr;
    barrier->CreateLinkedItems();
    barrier->SetSubType(type);
    const int distances[CItemBarrierAnchor::kExtentCount] = {right, top, left};
    barrier->PlaceExtents(distances, false);
    CEditorActionManager::GetInstance()->Clear();
    return barrier;
}

CItemBarrierHazard* AddHazardField(const IntVector3D& voxel, const IntVector3D& forward, int hazardType, int reach)
{
    const int definition = Factory().FindItemDefinitionIndex(CUtlText::Borrowed("ITEM_BARRIER_HAZARD"));
    auto* field = dynamic_cast<CItemBarrierHazard*>(Factory().CreateItemFromPalette(definition, 0, voxel));
    if (!field)
        return nullptr;
    field->SetAngles(AnglesFacing(forward));
    field->SetPlaced(true);
    field->SetPropertyValue(ITEM_PROPERTY_BARRIER_HAZARD_TYPE, CUtlText::Borrowed(hazardType == 0 ? "0" : "1"), true);
    field->RepositionExtents(reach, reach, false);
    CEditorActionManager::GetInstance()->Clear();
    return field;
}

bool BuildFullChamber()
{
    MakeLargestNewChamber();
    if (!DigGooPit())
        return false;
    PlaceGlassWalls();
    PlaceFieldsAlongX();
    PourGooPool();
    PlacePairs();
    CEditorActionManager::GetInstance()->Clear();
    return RouteWires();
}

bool RouteWires()
{
    CVoxelTestChamber& chamber = Chamber();
    // The wires' routes start over and wait for the wall graph; the item
    // manager settles both as the editor's ticks would, before a save.
    chamber.MarkGeometryChanged();
    Factory().FinishPendingRouteSearches();
    bool everySearchEnded = chamber.IsSurfacePassDone(1) && chamber.IsSurfacePassDone(2);
    // Door partners and hazard fields' far ends are linked by connections
    // without routes.
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        if (auto* wire = dynamic_cast<CEditorItemConnectionAntLine*>(Factory().GetConnection(i)))
            everySearchEnded = everySearchEnded && !wire->NeedsUpdate();
    return everySearchEnded;
}

int CountRoutedWires()
{
    int routed = 0;
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        const auto* wire = dynamic_cast<const CEditorItemConnectionAntLine*>(Factory().GetConnection(i));
        routed += wire && wire->GetRoute().Count() > 0 ? 1 : 0;
    }
    return routed;
}

}  // namespace shippedchambers
