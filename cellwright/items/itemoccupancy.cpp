// The voxels an item takes up, clashes between items, and resting on the
// surfaces other items offer.
#include <math.h>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"

namespace {

// Cells lifted by more than a third of a voxel move one cell along up.
constexpr float kLiftOneCell = 0.33333334f;
// The centre of the sub-voxel grid the cells turn about.
constexpr float kSubGridCentre = 1.5f;
// How far the item's lift may differ from an anchor surface it rests on.
constexpr float kAnchorTolerance = 0.5f;
// The GetAnchorSurface flags that panels, platforms, bridges and barriers answer to.
constexpr int kAnchorSurfaceFlags = 1 | 16 | 32 | 64;
// The types that offer surfaces to rest on, in the order they are asked.
const char* const kAnchorTypes[] = {"ITEM_BARRIER",       "ITEM_LIGHT_BRIDGE",    "ITEM_PANEL_CLEAR",
                                    "ITEM_PANEL_ANGLED",  "ITEM_PISTON_PLATFORM", "ITEM_RAIL_PLATFORM"};

// Each row of m is dotted with v. Nothing is added for a translation, so callers that turn about a
// point other than the origin subtract it first and add it back.
QVector3D Transformed(const Matrix3x4& m, const QVector3D& v)
{
    return QVector3D(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                     m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// Two cells are the same only when both place and normal agree, so two plates back to back in one
// cell do not meet. An empty list shares nothing, which is why ItemVoxelsClash deals with empty
// lists before it asks.
bool ShareACell(const ItemVoxel_t& a, const ItemVoxel_t& b)
{
    for (int i = 0; i < a.surfaces.Count(); ++i)
        for (int k = 0; k < b.surfaces.Count(); ++k)
            if (a.surfaces[i].pos == b.surfaces[k].pos && a.surfaces[i].normal == b.surfaces[k].normal)
                return true;
    return false;
}

}  // namespace

// Three tests in turn: same voxel, kinds that collide, then overlapping extent. Each treats a and
// b alike, so the order of the arguments does not change the answer.
bool ItemVoxelsClash(const ItemVoxel_t& a, const ItemVoxel_t& b)
{
    if (a.position != b.position)
        return false;
    // One side's mask naming the other's type is enough; the other need not name it back. An
    // embedded voxel skips the masks and meets whatever shares its voxel.
    const bool meet = (b.collideType & a.collideAgainst) != 0 || (b.collideAgainst & a.collideType) != 0 ||
                      a.embedded || b.embedded;
    if (!meet)
        return false;
    // A voxel without surface cells counts as filling its whole voxel, just like one marked whole.
    // Cells are compared only when both sides list some.
    return a.whole || b.whole || a.surfaces.Count() == 0 || b.surfaces.Count() == 0 || ShareACell(a, b);
}

// The base item takes no part in the edit: it answers no and reports a distance of zero. A null
// distance is accepted.
bool CEditorItemBase::TestChamberEdit(const IntVector3D&, const IntVector3D&, float* distance, int)
{
    if (distance)
        *distance = 0.0f;
    return false;
}

// Computed straight into the item's list, whose old contents the
// computation never reads.
void CEditorItemBase::RefreshOccupiedVoxels()
{
    m_bOccupiedVoxelsDirty = false;
    // ComputeOccupiedVoxels appends to what it is given, so without this the old records would
    // stay in front of the new ones.
    m_OccupiedVoxels.RemoveAll();
    ComputeOccupiedVoxels(m_OccupiedVoxels);
}

// The masks are changed in a local list first, and SetOccupiedVoxels then stores the result with
// the dirty flag cleared. Otherwise GetOccupiedVoxels would compute the voxels again and lose the
// change.
void CEditorItemBase::RefreshDeployableVoxels()
{
    CUtlDynArray<ItemVoxel_t> voxels;
    ComputeOccupiedVoxels(voxels);
    // Only collideAgainst loses the physics bit. collideType stays as defined, so another item
    // whose own mask names that type still clashes with this one.
    if (!GetPropertyValue(ITEM_PROPERTY_START_DEPLOYED).EqualsCString("1"))
        for (int i = 0; i < voxels.Count(); ++i)
            voxels[i].collideAgainst &= ~COLLIDE_PHYSICS;
    SetOccupiedVoxels(voxels);
}

// Turns the definition's local voxels by the item's axes, moves them to its voxel and appends them
// to out. The result depends on forward, up, offset and voxel position, so code that changes one
// of these has to invalidate the stored list. Without a definition nothing is appended.
void CEditorItemBase::ComputeOccupiedVoxels(CUtlDynArray<ItemVoxel_t>& out) const
{
    if (!m_pDefinition)
        return;
    const Matrix3x4 frame = RotationFromAxes(m_ForwardVector, m_UpVector);
    // Only the part of the offset along up counts. A lift of 0.5 moves the cells, while a lift of
    // 0.25 or an offset sideways or downwards leaves them where they are.
    const bool lifted = Dot(m_UpVector, m_LocalOffset) > kLiftOneCell;
    const QVector3D centre(kSubGridCentre, kSubGridCentre, kSubGridCentre);
    const CUtlDynArray<ItemVoxel_t>& local = m_pDefinition->occupiedVoxels;
    // Made in place, so that their surface lists are never copied.
    const int first = out.Count();
    // The loop below checks out.Count() as well, so it stays inside the list should this come out
    // shorter than asked.
    out.SetCount(first + local.Count());
    for (int i = 0; i < local.Count() && first + i < out.Count(); ++i)
    {
        ItemVoxel_t& world = out[first + i];
        world.whole = local[i].whole;
        world.anchor = local[i].anchor;
        world.embedded = local[i].embedded;
        world.collideAgainst = local[i].collideAgainst;
        world.collideType = local[i].collideType;
        world.position = m_VoxelPosition + TransformIntVector3D(frame, local[i].position);
        for (int k = 0; k < local[i].surfaces.Count(); ++k)
        {
            const ItemVoxelSurface_t& cell = local[i].surfaces[k];
            // Cells turn about the middle of the grid, not its corner, so indices 0 to 3 stay in
            // that range. In a quarter turn about z that takes x to y, cell (0, 0, 0) becomes
            // (-1.5, -1.5, -1.5), then (1.5, -1.5, -1.5), then (3, 0, 0).
            QVector3D pos = Transformed(frame, ToQVector3D(cell.pos) - centre) + centre;
            if (lifted)
                pos = pos + ToQVector3D(m_UpVector);
            // The turn is done in floats, so the place is rounded back to whole cells; ShareACell
            // compares places exactly. The normal is a direction and takes neither the centre nor
            // the lift.
            world.AddSurface(TransformIntVector3D(frame, cell.normal), RoundToIntVector3D(pos));
        }
    }
}

// Replaces the computed voxels with the caller's copy, which GetOccupiedVoxels then returns until
// the list is next invalidated. The argument must not be the item's own list, which is emptied
// before the copying starts.
void CEditorItemBase::SetOccupiedVoxels(const CUtlDynArray<ItemVoxel_t>& voxels)
{
    m_bOccupiedVoxelsDirty = false;
    m_OccupiedVoxels.RemoveAll();
    for (int i = 0; i < voxels.Count(); ++i)
        m_OccupiedVoxels.AddToTail(voxels[i]);
}

// Does the work of SetOccupiedVoxels for a caller that is done with its list: voxels comes back
// empty.
void CEditorItemBase::TakeOccupiedVoxels(CUtlDynArray<ItemVoxel_t>& voxels)
{
    m_bOccupiedVoxelsDirty = false;
    // The records stay in the item's own block, as SetOccupiedVoxels keeps
    // them; only their surface lists are handed over rather than copied.
    m_OccupiedVoxels.RemoveAll();
    for (int i = 0; i < voxels.Count(); ++i)
    {
        // A negative index means that no record was added. The loop stops there, because Tail()
        // would name an earlier record or none at all.
        if (m_OccupiedVoxels.AddToTail(ItemVoxel_t()) < 0)
            break;
        m_OccupiedVoxels.Tail().TakeFrom(voxels[i]);
    }
    voxels.Purge();
}

// Computes the voxels on first use after an invalidation, so several changes in a row cost one
// computation. The reference is to the item's own list, whose contents change with the next
// refresh.
const CUtlDynArray<ItemVoxel_t>& CEditorItemBase::GetOccupiedVoxels()
{
    if (m_bOccupiedVoxelsDirty)
        RefreshOccupiedVoxels();
    return m_OccupiedVoxels;
}

bool CEditorItemBase::OccupiesVoxel(const IntVector3D& voxel)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
        if (voxels[i].position == voxel)
            return true;
    return false;
}

// Unlike OccupiesVoxel, this counts only voxels marked as anchor, so an item that merely reaches
// into the box with other voxels is not in it.
bool CEditorItemBase::OccupiesVoxelInBox(const IntVector3D& mins, const IntVector3D& maxs)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
        if (voxels[i].anchor && IsInsideBox(voxels[i].position, mins, maxs))
            return true;
    return false;
}

// Being const, this reads the list as it stands and does not refresh a dirty one, unlike
// OccupiesVoxel.
bool CEditorItemBase::HasEmbeddedVoxelAt(const IntVector3D& voxel) const
{
    for (int i = 0; i < m_OccupiedVoxels.Count(); ++i)
        if (m_OccupiedVoxels[i].embedded && m_OccupiedVoxels[i].position == voxel)
            return true;
    return false;
}

void CEditorItemBase::AddToVoxelGrid()
{
    if (m_bDeleted)
        return;
    // The grid entry keeps the address of the record, not a copy. It holds only until
    // m_OccupiedVoxels is refilled, so RebuildItemGrid clears the grid before the items refresh
    // their lists.
    for (int i = 0; i < m_OccupiedVoxels.Count(); ++i)
        g_VoxelTestChamber.AddSmallGridEntry(m_OccupiedVoxels[i].position, SmallGridEntry_t{this, &m_OccupiedVoxels[i]});
}

void CEditorItemBase::RefreshAndAddToVoxelGrid()
{
    // Refreshes even when the list is not marked dirty, and has to come first because
    // AddToVoxelGrid stores the records as it finds them.
    RefreshOccupiedVoxels();
    AddToVoxelGrid();
}

// A null other does not mean no clash: it widens the test to all other items in the grid.
bool CEditorItemBase::CollidesWithItem(const CEditorItemBase* other) { return ClashesInItemGrid(other); }

// Looks up each of the item's voxels in the grid and stops at the first clash. With only set, just
// that item's entries count; with null, those of all items but this one. The others are seen as
// they were last added to the grid.
bool CEditorItemBase::ClashesInItemGrid(const CEditorItemBase* only)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
    {
        const CUtlDynArray<SmallGridEntry_t>* cell = g_VoxelTestChamber.GetSmallGridCell(voxels[i].position);
        // A voxel without a grid cell gives null, and the loop ends before it starts.
        for (int k = 0; cell && k < cell->Count(); ++k)
        {
            const SmallGridEntry_t& entry = (*cell)[k];
            const bool considered = only ? entry.item == only : entry.item != this;
            if (considered && ItemVoxelsClash(voxels[i], *entry.itemVoxel))
                return true;
        }
    }
    return false;
}

// Appends a voxel once for each entry it conflicts with, so a voxel that clashes with two entries
// is listed twice.
void CEditorItemBase::CollectConflictingVoxels(CUtlDynArray<IntVector3D>& out)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
    {
        const ItemVoxel_t& voxel = voxels[i];
        const CUtlDynArray<SmallGridEntry_t>* cell = g_VoxelTestChamber.GetSmallGridCell(voxel.position);
        for (int k = 0; cell && k < cell->Count(); ++k)
        {
            const SmallGridEntry_t& entry = (*cell)[k];
            // The item's own entry is a conflict when it is embedded and the chamber is not solid
            // there: an embedded part needs material around it, even with no other item near.
            const bool conflicts = entry.item != this
                                       ? ItemVoxelsClash(voxel, *entry.itemVoxel)
                                       : entry.itemVoxel->embedded && !g_VoxelTestChamber.IsSolid(voxel.position);
            if (conflicts)
                out.AddToTail(voxel.position);
        }
    }
}

// The first match wins, in the order of kAnchorTypes and then of the item list. distance is
// written only on success and may be null.
bool CEditorItemBase::FindAnchorItem(float* distance)
{
    if (!m_pDefinition || !m_pDefinition->canAnchorOnBarriers)
        return false;
    CUtlDynArray<CEditorItemBase*> candidates;
    for (const char* type : kAnchorTypes)
        g_EditorItemFactory.CollectItemsOfType(CUtlText(type), candidates);
    const float lift = Dot(m_UpVector, m_LocalOffset);
    for (int i = 0; i < candidates.Count(); ++i)
    {
        float surface = 0.0f;
        // The surface must lie within half a voxel of the present lift, limit included. From a
        // lift of 0 a surface at 0.5 is taken and one at 0.75 is not.
        if (candidates[i]->GetAnchorSurface(m_VoxelPosition, m_VoxelPosition - m_UpVector, &surface,
                                            kAnchorSurfaceFlags) &&
            fabsf(surface - lift) <= kAnchorTolerance)
        {
            if (distance)
                *distance = surface;
            return true;
        }
    }
    return false;
}

void CEditorItemBase::UpdateAnchorOffset() { UpdateAnchorOffsetNow(); }

void CEditorItemBase::UpdateAnchorOffsetNow()
{
    if (!m_pDefinition || !m_pDefinition->canAnchorOnBarriers)
        return;
    float surface = 0.0f;
    // FindAnchorItem compares surfaces with the old offset, so that must stay in place until the
    // search is over. The new offset runs along up only: a surface at 0.25 on a floor gives (0, 0,
    // 0.25), and no surface gives zero.
    m_LocalOffset = FindAnchorItem(&surface) ? ToQVector3D(m_UpVector) * surface : QVector3D();
    // The lift decides whether the cells move up by one, so the stored voxels no longer hold.
    InvalidateOccupiedVoxels();
}

// ---- The item manager's look-ups over placed items ---------------------------------------

CEditorItemBase* CEditorItemFactory::FindItemAt(const IntVector3D& voxel, const IntVector3D& normal) const
{
    for (int i = 0; i < m_Items.Count(); ++i)
    {
        CEditorItemBase* item = m_Items[i];
        // A zero normal asks for any orientation. When several items fit, the first in the list is
        // returned.
        if (StandsOrOccupies(item, voxel) && (normal.IsZero() || item->GetUpVector() == normal))
            return item;
    }
    return nullptr;
}

bool CEditorItemFactory::StandsOrOccupies(CEditorItemBase* item, const IntVector3D& voxel)
{
    // The voxel the item stands in counts even when its definition lists no occupied voxel there.
    return item->OccupiesVoxel(voxel) || item->GetVoxelPosition() == voxel;
}

// Appends without emptying the list, which lets FindAnchorItem gather several types in one list,
// in order. Items without a definition are passed over.
void CEditorItemFactory::CollectItemsOfType(const CUtlText& typeName, CUtlDynArray<CEditorItemBase*>& items) const
{
    for (int i = 0; i < m_Items.Count(); ++i)
        if (m_Items[i]->GetDefinition() && m_Items[i]->GetDefinition()->type.IsEqual(typeName))
            items.AddToTail(m_Items[i]);
}

void CEditorItemFactory::CollectItemsAtVoxel(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items) const
{
    for (int i = 0; i < m_Items.Count(); ++i)
        if (StandsOrOccupies(m_Items[i], voxel))
            items.AddToTail(m_Items[i]);
}

void CEditorItemFactory::CollectItemsInBox(const IntVector3D& mins, const IntVector3D& maxs,
                                           CUtlDynArray<CEditorItemBase*>& items) const
{
    // The box is cut to the chamber, both ends included, so mins of x = -2 starts at 0. A box
    // wholly outside leaves low above high on some axis, and that loop does not run.
    const IntVector3D low = IntVector3DMax(mins, IntVector3D());
    const IntVector3D high = IntVector3DMin(maxs, g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1));
    for (int x = low.x; x <= high.x; ++x)
        for (int y = low.y; y <= high.y; ++y)
            for (int z = low.z; z <= high.z; ++z)
                AppendAnchoredOwners(IntVector3D(x, y, z), items);
}

void CEditorItemFactory::AppendAnchoredOwners(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items)
{
    const CUtlDynArray<SmallGridEntry_t>* cell = g_VoxelTestChamber.GetSmallGridCell(voxel);
    for (int i = 0; cell && i < cell->Count(); ++i)
    {
        CEditorItemBase* owner = (*cell)[i].item;
        // An item with anchors in several voxels of the box is added once. The search covers the
        // caller's whole list, so items already in it are not added again either.
        if ((*cell)[i].itemVoxel->anchor && items.Find(owner) < 0)
            items.AddToTail(owner);
    }
}

// Asks the items rather than the grid, so the answer does not wait for a grid rebuild.
bool CEditorItemFactory::CheckIfItemEmbeds(int x, int y, int z) const
{
    const IntVector3D voxel(x, y, z);
    for (int i = 0; i < m_Items.Count(); ++i)
        if (m_Items[i]->HasEmbeddedVoxelAt(voxel))
            return true;
    return false;
}

bool CEditorItemFactory::TestItemCollision(CEditorItemBase* item) const
{
    // The null argument tests against all other items in the grid; a null item collides with
    // nothing.
    return item && item->ClashesInItemGrid(nullptr);
}
