/*
 * Turns the positions of a barrier's three extents into the box of voxels its panels cover, and
 * answers collision, goo, chamber edit and coverage questions from that box. Distances measured
 * along each extent's forward vector give the span corners, and the occupied voxel records are
 * built from those corners. The corners are cached: RefreshOccupiedVoxels recomputes them through
 * UpdateSpan, so a change to the anchor or an extent must invalidate the occupied voxels before
 * the span is relied on. Turning the barrier runs the other way: the distances are measured first,
 * and the extents are then placed from them.
 */
#include "cellwright/itemclasses/itembarrieranchor.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrierextent.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"

namespace {

const HandleOwnerSetup_t kBarrierExtents = {
    "ITEM_BARRIER_EXTENT",
    "Barrier cannot create its extent",
    "; it stays incomplete",
    "Barrier ignores its barrier connection to",
    ": that is not a barrier extent",
    // Each move measures the extents afresh, in a drag too.
    /*keepsDistancesThroughDrag=*/false,
    /*placesNewHandles=*/false,
};
constexpr IntVector3D kFacingDown(0, 0, -1);

// A slot can hold a deleted extent as well as null, so a pointer test alone does not show that a
// handle is usable.
bool IsLive(const CEditorItemBase* item) { return item && !item->IsDeleted(); }

// The collide bits of a panel: what it is, and what it may not share a
// face cell with.
int PanelCollideType(int barrierType) { return barrierType == BARRIER_TYPE_GLASS ? COLLIDE_GLASS : COLLIDE_GRATING; }
int PanelCollideAgainst(int barrierType)
{
    // A panel's own material is left out of the mask, so two glass panels may share a face cell
    // while glass and grating may not.
    return COLLIDE_SOLID | (barrierType == BARRIER_TYPE_GLASS ? COLLIDE_GRATING : COLLIDE_GLASS);
}

}  // namespace

// The header declares this instantiation extern, so code that includes it relies on the members
// generated here.
template class CItemHandleOwner<CItemBarrierExtent, 3>;

CItemBarrierAnchor::CItemBarrierAnchor() : CItemHandleOwner(kBarrierExtents) {}

// ---- Extents ------------------------------------------------------------------------------

bool CItemBarrierAnchor::HasAllExtents() const
{
    for (const CItemBarrierExtent* extent : m_pHandles)
        if (!IsLive(extent))
            return false;
    return true;
}

void CItemBarrierAnchor::AimHandle(CItemBarrierExtent& extent, int slot)
{
    IntVector3D angles;
    // The extent first points along -U, into the anchor's surface, with F as its up. The turn
    // about F is then 90, 180 or 270 degrees for slots 0, 1 and 2. Slot 1 therefore ends up along
    // U, the other two point sideways, and none is left facing the surface.
    IntAxesToAngles(-m_UpVector, m_ForwardVector, angles);
    extent.SetAngles(angles);
    extent.RotateAboutUp(kDegreesPerQuarterTurn * (slot + 1));
}

int CItemBarrierAnchor::FindExtentByForward(const IntVector3D& direction) const
{
    for (int slot = 0; slot < kExtentCount; ++slot)
        if (m_pHandles[slot] && m_pHandles[slot]->GetForwardVector() == direction)
            return slot;
    return 0;
}

void CItemBarrierAnchor::GetExtentDistances(int distances[kExtentCount], const IntVector3D& origin) const
{
    for (int slot = 0; slot < kExtentCount; ++slot)
    {
        const CItemBarrierExtent* extent = m_pHandles[slot];
        // The forward vector is a unit axis, so the dot product counts voxels. From origin
        // (2,3,0), an extent at (5,3,0) facing (1,0,0) gives 3; facing (-1,0,0) it gives -3, which
        // becomes 0.
        const int distance =
            extent ? (extent->GetVoxelPosition() - origin).Dot(extent->GetForwardVector()) : 0;
        distances[slot] = distance > 0 ? distance : 0;
    }
}

// The up vector is not needed, because each extent's own forward vector says which way to measure.
void CItemBarrierAnchor::MeasureHandles(int distances[kHandleCount], const IntVector3D& origin,
                                        const IntVector3D& /*up*/) const
{
    GetExtentDistances(distances, origin);
}

void CItemBarrierAnchor::PlaceExtents(const int distances[kExtentCount], bool record)
{
    if (!HasAllExtents())
        return;
    for (int slot = 0; slot < kExtentCount; ++slot)
    {
        CItemBarrierExtent* extent = m_pHandles[slot];
        // Created before the extent is aimed or moved and closed with CaptureEnd after both, so
        // one recorded action covers the turn and the shift together.
        CMoveObject* move = record ? new CMoveObject(extent, false) : nullptr;
        AimHandle(*extent, slot);
        // The target is worked out from the forward vector that AimHandle has just set; placing
        // the extent before aiming it would send it along its old direction.
        extent->OrientToSurface(m_VoxelPosition + extent->GetForwardVector() * distances[slot], m_UpVector);
        if (move)
        {
            move->CaptureEnd();
            RecordEditorAction(move);
        }
    }
}

void CItemBarrierAnchor::PlaceHandles(const int distances[kHandleCount], bool record)
{
    PlaceExtents(distances, record);
}

// ---- The span -------------------------------------------------------------------------------

void CItemBarrierAnchor::UpdateSpan()
{
    if (!HasAllExtents())
    {
        m_SpanMins = m_SpanMaxs = m_VoxelPosition;
        return;
    }
    int distances[kExtentCount];
    GetExtentDistances(distances, m_VoxelPosition);
    const IntVector3D right = GetRightVector();
    const int toRight = distances[FindExtentByForward(right)];
    const int toTop = distances[FindExtentByForward(m_UpVector)];
    const int toLeft = distances[FindExtentByForward(-right)];
    // Two opposite corners are enough for the box. With V (4,4,0), R (1,0,0), U (0,0,1) and
    // distances right 2, left 1, top 3, the ends are (6,4,0) and (3,4,3), giving mins (3,4,0) and
    // maxs (6,4,3). The minimum and maximum are taken per component because R or U may point along
    // a negative axis. Nothing extends along -U, so V's own row is the bottom one.
    const IntVector3D rightEnd = m_VoxelPosition + right * toRight;
    const IntVector3D topLeftEnd = m_VoxelPosition - right * toLeft + m_UpVector * toTop;
    m_SpanMins = IntVector3DMin(rightEnd, topLeftEnd);
    m_SpanMaxs = IntVector3DMax(rightEnd, topLeftEnd);
    // One past the last voxel is allowed: every span loop finds it solid.
    const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
    ClampToBox(IntVector3D(), m_SpanMins, size);
    ClampToBox(IntVector3D(), m_SpanMaxs, size);
}

bool CItemBarrierAnchor::ContainsVoxel(const IntVector3D& voxel) const
{
    return HasAllExtents() && IsInsideBox(voxel, m_SpanMins, m_SpanMaxs);
}

void CItemBarrierAnchor::GetSpan(IntVector3D& mins, IntVector3D& maxs) const
{
    mins = m_SpanMins;
    maxs = m_SpanMaxs;
}

int CItemBarrierAnchor::GetBarrierType() const { return GetSubType(); }

// ---- Occupied voxels, errors and anchoring -----------------------------------------------

void CItemBarrierAnchor::AddPanelVoxel(const IntVector3D& voxel, CUtlDynArray<ItemVoxel_t>& voxels) const
{
    ItemVoxel_t record;
    record.position = voxel;
    // Only a face grid is claimed, not the whole voxel, so the collide bits below apply to that
    // face and leave the rest of the voxel to other items.
    record.AddFaceGrid(m_ForwardVector);
    record.anchor = false;
    record.embedded = false;
    record.collideType = PanelCollideType(GetBarrierType());
    record.collideAgainst = PanelCollideAgainst(GetBarrierType());
    voxels.AddToTail(record);
}

void CItemBarrierAnchor::RefreshOccupiedVoxels()
{
    // Must come first, since the loops below read the corners it sets. Both ends are inclusive: a
    // span from (3,4,0) to (6,4,3) has 16 voxels, and if two of them are solid the result is 14
    // panel records plus the anchor's resting record.
    UpdateSpan();
    CUtlDynArray<ItemVoxel_t> voxels;
    if (!HasAllExtents())
    {
        AddPanelVoxel(m_VoxelPosition, voxels);
    }
    else
    {
        for (int x = m_SpanMins.x; x <= m_SpanMaxs.x; ++x)
            for (int y = m_SpanMins.y; y <= m_SpanMaxs.y; ++y)
                for (int z = m_SpanMins.z; z <= m_SpanMaxs.z; ++z)
                    if (!g_VoxelTestChamber.IsSolid(IntVector3D(x, y, z)))
                        AddPanelVoxel(IntVector3D(x, y, z), voxels);
    }
    // The anchor rests on its own voxel without colliding with anything there.
    ItemVoxel_t resting;
    resting.position = m_VoxelPosition;
    resting.whole = true;
    resting.anchor = true;
    resting.embedded = false;
    resting.collideAgainst = COLLIDE_NOTHING;
    resting.collideType = COLLIDE_NOTHING;
    voxels.AddToTail(resting);
    SetOccupiedVoxels(voxels);
}

bool CItemBarrierAnchor::HasVoxelInGoo()
{
    // The resting record is not embedded either, so the anchor's own voxel is tested along with
    // the panels.
    const CUtlDynArray<ItemVoxel_t>& voxels = GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
    {
        if (!voxels[i].embedded && g_VoxelTestChamber.IsGooFilled(voxels[i].position))
            return true;
    }
    return false;
}

void CItemBarrierAnchor::UpdateErrorState()
{
    // The base decides first whether the goo flag is raised. The test below only looks again at a
    // raised flag, so it can clear the flag but never add one.
    CEditorItemBase::UpdateErrorState();
    // A barrier facing down has its panels at the top of its voxels, above
    // a goo surface that lies in the same voxels.
    if (HasErrorFlag(ITEM_ERROR_IN_GOO) && m_ForwardVector == kFacingDown)
        SetErrorFlag(ITEM_ERROR_IN_GOO, HasVoxelInGoo());
}

bool CItemBarrierAnchor::TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                                         int flags)
{
    if (!HasAllExtents() || (flags & PanelCollideType(GetBarrierType())) == 0)
        return false;
    // The panel plane's coordinate along F; one of the two voxels must lie in this layer. With F
    // (0,0,1) and V at z 2, the pair (5,5,1) and (5,5,2) makes (5,5,2) the panel voxel and the
    // other its side voxel.
    const int layer = m_VoxelPosition.Dot(m_ForwardVector);
    IntVector3D panelVoxel, sideVoxel;
    if (voxel.Dot(m_ForwardVector) == layer)
    {
        panelVoxel = voxel;
        sideVoxel = voxelBehind;
    }
    else if (voxelBehind.Dot(m_ForwardVector) == layer)
    {
        panelVoxel = voxelBehind;
        sideVoxel = voxel;
    }
    else
    {
        return false;
    }
    // The panel lies on the back of its voxel, so only the face towards -F counts. In the example
    // above the difference is (0,0,-1), a hit if the span covers (5,5,2); the pair (5,5,2) and
    // (5,5,3) differs by +F and is rejected.
    if (sideVoxel - panelVoxel != -m_ForwardVector || !ContainsVoxel(panelVoxel))
        return false;
    // The distance is optional, and it is written only on a hit.
    if (distance)
        *distance = GetAnchorSurfaceOffset(this);
    return true;
}

void CItemBarrierAnchor::UpdateAnchorOffset()
{
    CEditorItemBase::UpdateAnchorOffset();
    // The extents may have moved since the span was last worked out.
    InvalidateOccupiedVoxels();
}

// ---- Moving, turning and deleting -----------------------------------------------------------

void CItemBarrierAnchor::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                 const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                 const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CItemHandleOwner::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    if (!EditorActions().IsBusy())
    {
        // Invalidated before the errors are updated, because the goo test reads the occupied
        // voxels and would otherwise judge the old place. Both steps are skipped while the action
        // manager is busy, but the anchor update is requested either way.
        InvalidateOccupiedVoxels();
        UpdateErrorState();
    }
    g_EditorItemFactory.RequestAnchorUpdate();
}

void CItemBarrierAnchor::SetHandlePosition(int index)
{
    // The index is not kept, so that every turn records a change.
    if (!IsQuarterTurnHandlePosition(index))
        return;
    int distances[kExtentCount];
    // Measured before the turn, while the extents still match the anchor's old axes. PlaceExtents
    // then aims each slot by the new axes and gives it back its own distance, so distances of 2, 3
    // and 1 stay with slots 0, 1 and 2.
    GetExtentDistances(distances, m_VoxelPosition);
    RotateAboutUp(index * kDegreesPerHandleStep);
    PlaceExtents(distances, true);
}

void CItemBarrierAnchor::OnDeleted()
{
    CItemHandleOwner::OnDeleted();
    g_EditorItemFactory.RequestAnchorUpdate();
}

// ---- Free functions -------------------------------------------------------------------------

float GetAnchorSurfaceOffset(const CEditorItemBase* item)
{
    // A wall item's forward has z 0 and takes the negative offset, -0.08; only a forward with
    // positive z, such as (0,0,1), gets +0.08.
    return item->GetForwardVector().z <= 0 ? -kBarrierSurfaceOffset : kBarrierSurfaceOffset;
}

bool BarrierCoversVoxel(const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel,
                        const IntVector3D& facing, int type)
{
    // The span is a plain box that may run through solid voxels, so ContainsVoxel alone would
    // report panels where there are none.
    if (g_VoxelTestChamber.IsSolid(voxel))
        return false;
    for (int i = 0; i < barriers.Count(); ++i)
    {
        // The cast gives null for other items and for null entries, and both are skipped. The
        // facing must match exactly: a barrier in the same voxel that faces the opposite way does
        // not count.
        const CItemBarrierAnchor* barrier = dynamic_cast<const CItemBarrierAnchor*>(barriers[i]);
        if (barrier && barrier->HasNoBlockingErrors() && barrier->ContainsVoxel(voxel) &&
            barrier->GetForwardVector() == facing && (type == BARRIER_TYPE_ANY || barrier->GetBarrierType() == type))
            return true;
    }
    return false;
}
