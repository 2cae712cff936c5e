#include "cellwright/itemclasses/itembarrierhazard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "foundation/strtools.h"

namespace {

// The field plane cuts the voxel into four slices along its normal; a slice
// is used when the plane passes within this distance of its middle.
constexpr float kSliceReach = 0.15f;
// Rows of sub-cells an end voxel's field record keeps beside the emitter row.
constexpr int kEndFieldRows = kVoxelSubCells - 1;
constexpr int kEmitterRows = 1;

const HandleOwnerSetup_t kHazardFarEnds = {
    kHazardExtentItemType,
    "Hazard barrier: item type",
    "is not a far end; none is made.",
    "Hazard barrier ignores the far-end link to",
    "which is not a far end.",
    /*keepsDistancesThroughDrag=*/true,
    /*placesNewHandles=*/true,
};

// |(a - b) . axis| for a unit axis, worked out wide so that voxels read from a
// file cannot overflow it, then held within int.
int AxisDistance(const IntVector3D& a, const IntVector3D& b, const IntVector3D& axis)
{
    const int64_t along = (int64_t(a.x) - b.x) * axis.x + (int64_t(a.y) - b.y) * axis.y +
                          (int64_t(a.z) - b.z) * axis.z;
    return int(std::min<int64_t>(along < 0 ? -along : along, INT32_MAX));
}

// The last open cell stepping from the voxel along dir; the voxel itself
// when it is solid.
IntVector3D LastOpenCellAlong(const IntVector3D& voxel, const IntVector3D& dir)
{
    IntVector3D last = voxel;
    if (dir.IsZero())
        return last;
    for (IntVector3D cell = voxel; !g_VoxelTestChamber.IsSolid(cell); cell += dir)
        last = cell;
    return last;
}

// Moves the cursor one line along offset, to the open cell of that line
// nearest its height along step; it stays where it is when there is none.
void StepToNextLine(IntVector3D& cursor, const IntVector3D& offset, const IntVector3D& step)
{
    IntVector3D next;
    if (FindOpenCellAlongLine(cursor, offset, step, next))
        cursor = next;
}

IntVector3D AnglesFor(const IntVector3D& forward, const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    return angles;
}

// Which of the four slices across the voxel the plane at that offset uses.
void FindUsedSlices(const IntVector3D& normal, const QVector3D& localOffset, bool used[kVoxelSubCells])
{
    const float across = float(normal.x) * (localOffset.x + 0.5f) + float(normal.y) * (localOffset.y + 0.5f) +
                         float(normal.z) * (localOffset.z + 0.5f);
    for (int slice = 0; slice < kVoxelSubCells; ++slice)
    {
        const float middle = (float(slice) + 0.5f) / float(kVoxelSubCells);
        used[slice] = std::fabs(across - middle) <= kSliceReach;
    }
}

}  // namespace

template class CItemHandleOwner<CItemBarrierHazardExtent, 2>;

CItemBarrierHazard::CItemBarrierHazard() : CItemHandleOwner(kHazardFarEnds)
{
    m_nHandlePosition = kHandlePositionOther;
}

// ---- Far ends --------------------------------------------------------------------------------

IntVector3D CItemBarrierHazard::GetNewHandleVoxel() const { return g_VoxelTestChamber.GetSelection().GetEnd().voxel; }

void CItemBarrierHazard::AimHandle(CItemBarrierHazardExtent& extent, int slot)
{
    const IntVector3D right = GetRightVector();
    extent.SetAngles(AnglesFor(slot == kSideA ? right : -right, m_ForwardVector));
}

// A link that undo or redo restores puts its far end back into the slot it
// left: the replay may restore it while the far end still stands as it was
// made and the field already stands as it was dropped, where the rule below
// would read their facings wrongly. A link read from a file or made anew
// goes by the rule: the far end that points against the span is A. Either
// way a linked far end is never left out while a slot is free.
void CItemBarrierHazard::FileHandle(CItemBarrierHazardExtent& extent)
{
    if (m_pHandles[kSideA] == &extent || m_pHandles[kSideB] == &extent)
        return;
    for (int slot : {kSideA, kSideB})
    {
        if (!m_pHandles[slot] && m_nUnlinkedIds[slot] == extent.GetID())
        {
            m_pHandles[slot] = &extent;
            return;
        }
    }
    const bool pointsAgainstSpan = extent.GetForwardVector().Dot(GetSpanDirection()) < 0;
    const int preferred = pointsAgainstSpan ? kSideA : kSideB;
    const int other = pointsAgainstSpan ? kSideB : kSideA;
    if (!m_pHandles[preferred])
        m_pHandles[preferred] = &extent;
    else if (!m_pHandles[other])
        m_pHandles[other] = &extent;
}

void CItemBarrierHazard::RemoveOutputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveOutputConnection(connection);
    if (connection->GetType() != CONNECTION_BARRIER_ANCHOR_TO_EXTENT)
        return;
    for (int slot : {kSideA, kSideB})
        if (m_pHandles[slot] && m_pHandles[slot] == connection->GetReceiver())
            m_nUnlinkedIds[slot] = m_pHandles[slot]->GetID();
    ForgetHandle(connection->GetReceiver());
}

void CItemBarrierHazard::RefreshExtents() const
{
    for (CItemBarrierHazardExtent* extent : m_pHandles)
        if (extent)
            extent->UpdateModelPosition();
}

// ---- Geometry ---------------------------------------------------------------------------------

IntVector3D CItemBarrierHazard::GetSpanDirection() const { return AbsAxis(GetRightVector()); }

void CItemBarrierHazard::ComputeExtentDistances(int* distanceA, int* distanceB, const IntVector3D& origin) const
{
    const bool formed = HasAllHandles();
    const IntVector3D right = GetRightVector();
    *distanceA = formed ? AxisDistance(GetExtentA()->GetVoxelPosition(), origin, right) : 0;
    *distanceB = formed ? AxisDistance(GetExtentB()->GetVoxelPosition(), origin, right) : 0;
}

void CItemBarrierHazard::MeasureHandles(int distances[kHandleCount], const IntVector3D& origin,
                                        const IntVector3D& /*up*/) const
{
    ComputeExtentDistances(&distances[kSideA], &distances[kSideB], origin);
}

int CItemBarrierHazard::ClampToChamberSpan(int distance) const
{
    const int chamberSpan = g_VoxelTestChamber.ChamberSize().Dot(GetSpanDirection());
    return std::clamp(distance, 0, std::max(chamberSpan - 1, 0));
}

void CItemBarrierHazard::RepositionExtents(int distanceA, int distanceB, bool recordUndo)
{
    if (!HasAllHandles())
        return;
    CItemBarrierHazardExtent* extentA = GetExtentA();
    CItemBarrierHazardExtent* extentB = GetExtentB();
    const IntVector3D span = GetSpanDirection();
    // Further than the chamber reaches they would stop at its wall all the same.
    const IntVector3D voxelA = m_VoxelPosition - span * ClampToChamberSpan(distanceA);
    const IntVector3D voxelB = m_VoxelPosition + span * ClampToChamberSpan(distanceB);
    CMoveObject* moveA = recordUndo ? new CMoveObject(extentA, true) : nullptr;
    CMoveObject* moveB = recordUndo ? new CMoveObject(extentB, true) : nullptr;

    extentA->SetAngles(AnglesFor(-span, m_ForwardVector));
    extentA->SetPosition(voxelA, QVector3D());
    extentB->SetAngles(AnglesFor(span, m_ForwardVector));
    extentB->SetPosition(voxelB, QVector3D());
    extentB->OrientToSurface(voxelB, IntVector3D());
    extentA->OrientToSurface(voxelA, IntVector3D());

    if (recordUndo)
    {
        moveA->CaptureEnd();
        moveB->CaptureEnd();
        RecordEditorAction(moveA);
        RecordEditorAction(moveB);
    }
    InvalidateOccupiedVoxels();
}

void CItemBarrierHazard::PlaceHandles(const int distances[kHandleCount], bool record)
{
    RepositionExtents(distances[kSideA], distances[kSideB], record);
}

void CItemBarrierHazard::ComputeFieldColumn(const IntVector3D& voxel, IntVector3D* low, IntVector3D* high) const
{
    *low = voxel == m_VoxelPosition ? voxel : LastOpenCellAlong(voxel, -m_UpVector);
    *high = LastOpenCellAlong(voxel, m_UpVector);
}

int CItemBarrierHazard::GetFieldWidth() const
{
    if (!HasAllHandles())
        return 0;
    const int width =
        AxisDistance(GetExtentA()->GetVoxelPosition(), GetExtentB()->GetVoxelPosition(), GetRightVector());
    return ClampToChamberSpan(width);
}

void CItemBarrierHazard::CollectFieldColumns(CUtlDynArray<HazardFieldColumn_t>& columns) const
{
    int distanceA = 0, distanceB = 0;
    ComputeExtentDistances(&distanceA, &distanceB, m_VoxelPosition);
    const IntVector3D span = GetSpanDirection();
    IntVector3D cursor = m_VoxelPosition;
    for (int step = ClampToChamberSpan(distanceA); step > 0; --step)
        StepToNextLine(cursor, -span, m_UpVector);
    const int width = GetFieldWidth();
    // One block for the whole field: the export asks on every counting pass.
    columns.EnsureCapacity(columns.Count() + width + 1);
    for (int i = 0; i <= width; ++i)
    {
        HazardFieldColumn_t column;
        ComputeFieldColumn(cursor, &column.low, &column.high);
        columns.AddToTail(column);
        StepToNextLine(cursor, span, m_UpVector);
    }
}

// ---- Occupied voxels -------------------------------------------------------------------------

void CItemBarrierHazard::RefreshOccupiedVoxels()
{
    bool usedSlices[kVoxelSubCells];
    FindUsedSlices(AbsAxis(m_ForwardVector), m_LocalOffset, usedSlices);
    CUtlDynArray<HazardFieldColumn_t> columns;
    CollectFieldColumns(columns);
    CUtlDynArray<ItemVoxel_t> voxels;
    for (int i = 0; i < columns.Count(); ++i)
        AppendColumnVoxels(columns[i], usedSlices, voxels);
    TakeOccupiedVoxels(voxels);
}

void CItemBarrierHazard::AppendColumnVoxels(const HazardFieldColumn_t& column, const bool* usedSlices,
                                            CUtlDynArray<ItemVoxel_t>& voxels) const
{
    const IntVector3D planeNormal = AbsAxis(m_ForwardVector);
    const int length = AxisDistance(column.high, column.low, m_UpVector);
    for (int k = 0; k <= length; ++k)
    {
        const IntVector3D voxel = column.low + m_UpVector * k;
        const bool lowEnd = k == 0;
        const bool endVoxel = lowEnd || k == length;
        // At the low end the emitter row lies on the item's face, at the high
        // end on the opposite face; the field fills the rows away from it.
        const IntVector3D emitterSide = lowEnd ? m_UpVector : -m_UpVector;
        // Each record is made in its place in the list: a copy would copy
        // its hundreds of surfaces once more.
        if (endVoxel)
        {
            if (voxels.AddToTail(ItemVoxel_t()) < 0)
                return;
            ItemVoxel_t& emitter = voxels.Tail();
            emitter.position = voxel;
            emitter.collideType = COLLIDE_SOLID;
            emitter.collideAgainst = COLLIDE_EVERYTHING;
            emitter.anchor = voxel == m_VoxelPosition;
            emitter.embedded = false;
            for (int slice = 0; slice < kVoxelSubCells; ++slice)
                if (usedSlices[slice])
                    ItemVoxel_t::AddSurfaceBlock(emitter, planeNormal * slice, m_ForwardVector, emitterSide,
                                                 kEmitterRows);
        }
        if (voxels.AddToTail(ItemVoxel_t()) < 0)
            return;
        ItemVoxel_t& field = voxels.Tail();
        field.position = voxel;
        field.collideType = COLLIDE_FIZZLER;
        field.collideAgainst = COLLIDE_SOLID | COLLIDE_GLASS;
        field.anchor = false;
        field.embedded = false;
        const int rows = endVoxel ? kEndFieldRows : kVoxelSubCells;
        for (int slice = 0; slice < kVoxelSubCells; ++slice)
            if (usedSlices[slice])
                ItemVoxel_t::AddSurfaceBlock(field, planeNormal * slice, m_ForwardVector, -emitterSide, rows);
    }
}

// ---- Error state --------------------------------------------------------------------------------

void CItemBarrierHazard::UpdateErrorState()
{
    CEditorItemBase::UpdateErrorState();
    // Only an upright field reaches down into goo at its far ends.
    if (!HasAllHandles() || m_ForwardVector.z != 0)
        return;
    const bool inGoo = HasErrorFlag(ITEM_ERROR_IN_GOO) || g_VoxelTestChamber.IsGoo(GetExtentA()->GetVoxelPosition()) ||
                       g_VoxelTestChamber.IsGoo(GetExtentB()->GetVoxelPosition());
    SetErrorFlag(ITEM_ERROR_IN_GOO, inGoo);
}

// ---- Inputs -----------------------------------------------------------------------------------

void CItemBarrierHazard::RemoveInputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::RemoveInputConnection(connection);
    // A field nothing can switch on any more starts switched on. An item that
    // is removed or being destroyed records nothing: the history would keep
    // pointing at it.
    if (GetInputCount() == 0 && g_EditorItemFactory.IndexOfItem(this) >= 0)
        g_EditorItemFactory.SetItemProperty(this, ITEM_PROPERTY_START_ENABLED, CUtlText("1"));
}

// ---- Moving with the far ends -------------------------------------------------------------------

void CItemBarrierHazard::OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal)
{
    CEditorItemBase::OrientToSurface(voxel, normal);
    RefreshExtents();
}

void CItemBarrierHazard::OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset,
                                 const IntVector3D& oldAngles, const IntVector3D& newVoxel,
                                 const QVector3D& newOffset, const IntVector3D& newAngles)
{
    CItemHandleOwner::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    RefreshExtents();
}

void CItemBarrierHazard::SetHandlePosition(int index)
{
    int distanceA = 0, distanceB = 0;
    ComputeExtentDistances(&distanceA, &distanceB, m_VoxelPosition);
    CEditorItemBase::SetHandlePosition(index);
    // Replaying a turn, the far ends' own recorded moves replay with it;
    // measured across the turn they would collapse onto the item.
    if (!EditorActions().IsBusy())
        RepositionExtents(distanceA, distanceB, true);
}

void CItemBarrierHazard::CopyStateFrom(CEditorItemBase* source)
{
    CItemHandleOwner::CopyStateFrom(source);
    if (const auto* hazard = dynamic_cast<const CItemBarrierHazard*>(source))
        m_nHazardType = hazard->m_nHazardType;
}

// ---- Hazard type --------------------------------------------------------------------------------

void CItemBarrierHazard::SetHazardTypeFromText(const CUtlText& text)
{
    m_nHazardType = int(int32_t(uint32_t(uint64_t(V_ParseInt64(text.Text())))));
}

void CItemBarrierHazard::ReadHazardTypeProperty()
{
    const CUtlText* value = GetPropertyMap().Find(ITEM_PROPERTY_BARRIER_HAZARD_TYPE);
    if (value)
        SetHazardTypeFromText(*value);
    else
        m_nHazardType = kHazardTypeFizzler;
}

void CItemBarrierHazard::OnCreated() { ReadHazardTypeProperty(); }

void CItemBarrierHazard::LoadExtraKeys(KeyValues* node)
{
    ReadHazardTypeProperty();
    CEditorItemBase::LoadExtraKeys(node);
}

void CItemBarrierHazard::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    if (property == ITEM_PROPERTY_BARRIER_HAZARD_TYPE)
        SetHazardTypeFromText(newValue);
}

// ---- Selection ----------------------------------------------------------------------------------

bool CItemBarrierHazard::IsSelectedWithExtents() const { return HasAllHandles() && IsAnyPartSelected(); }
