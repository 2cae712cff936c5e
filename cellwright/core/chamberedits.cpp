// The chamber's recorded edits: every change of voxels, wall flags, size and
// selection goes through the undo manager as actions, so that one history
// entry undoes an edit as a whole. Also the selection tests and the voxel
// queries that go with them.
#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"

namespace {

// The table is indexed without a check, so callers pass 0 to kOrientationCount - 1. A wall of face
// i belongs to the voxel it faces, and the cell behind it is that voxel minus Normal(i).
const IntVector3D& Normal(int orientation) { return g_OrientationNormals[orientation]; }

int& Component(IntVector3D& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
// Any axis other than 0 or 1 selects z.
int Component(const IntVector3D& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The four faces of the walls around a wall of face a, in the order the wall
// flag copy visits them.
void GetSideFaces(int face, int sides[4])
{
    // Orientations three apart share an axis, so face % 3 picks the row with both faces of the
    // other two axes. Face 4 lies on axis 1 and gets 0, 3, 2 and 5, without itself or its opposite
    // 1.
    static const int kSides[3][4] = {{1, 4, 2, 5}, {0, 3, 2, 5}, {0, 3, 1, 4}};
    for (int i = 0; i < 4; ++i)
        sides[i] = kSides[face % 3][i];
}

}  // namespace

// ---- Selection tests --------------------------------------------------------------------

bool CVoxelTestChamber::IsVoxelInSelection(const IntVector3D& voxel) const
{
    return voxel >= m_Selection.GetMins() && voxel <= m_Selection.GetMaxs();
}

bool CVoxelTestChamber::IsVoxelOnSelectionFace(const IntVector3D& voxel, int face) const
{
    // Rejected before the remainder below, which would be a negative axis for a negative face.
    if (face < 0 || face >= kOrientationCount)
        return false;
    const int axis = face % 3;
    // Faces 0 to 2 bound the box at its mins and 3 to 5 at its maxs, because a wall's normal
    // points into the selection.
    const IntVector3D& side = face < 3 ? m_Selection.GetMins() : m_Selection.GetMaxs();
    return Component(voxel, axis) == Component(side, axis) && IsVoxelInSelection(voxel);
}

bool CVoxelTestChamber::IsSelectionAllSolid() const
{
    const IntVector3D& mins = m_Selection.GetMins();
    const IntVector3D& maxs = m_Selection.GetMaxs();
    // Both corners belong to the selection, hence the inclusive bounds; the first open voxel ends
    // the search.
    for (int x = mins.x; x <= maxs.x; ++x)
        for (int y = mins.y; y <= maxs.y; ++y)
            for (int z = mins.z; z <= maxs.z; ++z)
                if (!IsSolid(IntVector3D(x, y, z)))
                    return false;
    return true;
}

bool CVoxelTestChamber::IsWholeChamberSelected() const
{
    return m_Selection.GetMins() == IntVector3D(0, 0, 0) &&
           m_Selection.GetMaxs() == m_ChamberSize - IntVector3D(1, 1, 1) && !m_Selection.IsSurface();
}

void CVoxelTestChamber::MoveSelectionWithUndo(const IntVector3D& delta)
{
    // Both corners are copied before the selection is replaced. Only the voxels shift and the
    // faces stay, so a selection keeps its orientation when it moves.
    const SelectionCorner_t start = m_Selection.GetStart();
    const SelectionCorner_t end = m_Selection.GetEnd();
    SetSelectionWithUndo(start.voxel + delta, start.face, end.voxel + delta, end.face);
}

void CVoxelTestChamber::SelectWholeChamber()
{
    // The box is set before the items are selected, so that the item selection already works with
    // the whole chamber. Voxels run from 0 to size - 1, hence the subtraction.
    SetSelectionWithUndo(IntVector3D(0, 0, 0), 0, m_ChamberSize - IntVector3D(1, 1, 1), 3);
    ChamberItems().SelectItemsInSelection();
}

// ---- Voxel queries ----------------------------------------------------------------------

bool CVoxelTestChamber::IsExposedSolid(const IntVector3D& voxel) const
{
    if (!IsSolid(voxel))
        return false;
    // One open neighbour out of the six is enough.
    for (int i = 0; i < kOrientationCount; ++i)
        if (!IsSolid(voxel - Normal(i)))
            return true;
    return false;
}

bool CVoxelTestChamber::ShouldExportVoxelBrush(int x, int y, int z) const
{
    return IsExposedSolid(IntVector3D(x, y, z)) && !ChamberItems().CheckIfItemEmbeds(x, y, z);
}

bool CVoxelTestChamber::IsNearSurface(const IntVector3D& voxel) const
{
    // The answer is false only for an open voxel with six open neighbours: a solid one is either
    // exposed or has solid on every side, and both give true.
    if (IsExposedSolid(voxel))
        return true;
    for (int i = 0; i < kOrientationCount; ++i)
        if (IsSolid(voxel - Normal(i)))
            return true;
    return false;
}

bool CVoxelTestChamber::CanGooFill(const IntVector3D& voxel, const IntVector3D& start) const
{
    // Goo spreads level with its start or downwards, so a voxel above the start is refused.
    if (!IsInBounds(voxel) || IsSolid(voxel) || voxel.z > start.z)
        return false;
    if (!IsGoo(voxel))
        return true;
    // Existing goo is taken again only where it was a surface that now lies below the new one.
    // With the start at z 3, a kGooTop cell at z 2 can be filled, but one at z 3 cannot, which
    // also keeps a fill from revisiting its own top layer.
    return voxel.z < start.z && CellAt(voxel).gooState == kGooTop;
}

void CVoxelTestChamber::ClearGoo()
{
    // Written straight into the cells, without an action, so undo does not bring the goo back.
    ForEachVoxelInBox(IntVector3D(0, 0, 0), m_ChamberSize - IntVector3D(1, 1, 1),
                      [this](const IntVector3D& voxel) { CellAt(voxel).gooState = 0; });
}

// ---- Solid edits ----------------------------------------------------------------------------

void CVoxelTestChamber::RecordItemRemovalsAt(const IntVector3D& voxel)
{
    IChamberItems& chamberItems = ChamberItems();
    CUtlDynArray<CEditorItemBase*> items;
    // The list is gathered in full before any removal is recorded, so the loop walks its own
    // array.
    chamberItems.CollectItemsAtVoxel(voxel, items);
    for (int i = 0; i < items.Count(); ++i)
    {
        CEditorItemBase* item = items[i];
        if (!item)
            continue;
        // Under a surface selection only the items on the selected walls go.
        if (m_Selection.IsSurface() && chamberItems.GetUpVector(item) != Normal(m_Selection.GetEnd().face))
            continue;
        if (!chamberItems.IsDeletable(item))
            continue;
        chamberItems.RecordItemRemoval(item);
    }
}

void CVoxelTestChamber::SetSolidWithUndo(const IntVector3D& voxel, bool solid, bool deleteItems)
{
    // Items go first, while the voxel still has its old solidity, and they go even when the
    // solidity does not change.
    if (deleteItems)
        RecordItemRemovalsAt(voxel);
    // A voxel that is already as asked adds no action to the history.
    if (solid != IsSolid(voxel))
        RecordEditorAction(new CSetSolid(solid, voxel));
}

void CVoxelTestChamber::SetRegionSolid(const IntVector3D& mins, const IntVector3D& maxs, bool solid,
                                       bool deleteItems, bool keepSolidity)
{
    ForEachVoxelInBox(mins, maxs, [&](const IntVector3D& voxel) {
        // With keepSolidity each voxel is given its own current value, so no solidity action is
        // recorded and only the item removals remain.
        SetSolidWithUndo(voxel, keepSolidity ? IsSolid(voxel) : solid, deleteItems);
    });
}

void CVoxelTestChamber::ResizeWithUndo(const IntVector3D& delta)
{
    // Kept as a copy because the new layer is placed by the size before the change.
    const IntVector3D oldSize = m_ChamberSize;
    RecordEditorAction(new CSetChamberSize(oldSize + delta));
    // Only growth needs filling. The product finds the new layer for a step of one along an axis:
    // size (5, 4, 3) and delta (1, 0, 0) give the dot product 5 and mins (5, 0, 0), so the box is
    // x = 5, y 0 to 4, z 0 to 3. The upper bounds include the cells just past the chamber.
    if (IsPositiveAxis(delta))
        SetRegionSolid(delta * delta.Dot(oldSize), oldSize, true, false, false);
}

// ---- Wall flags ---------------------------------------------------------------------------

void CVoxelTestChamber::CopyWallFlagsWithUndo(const IntVector3D& from, const IntVector3D& to, int face)
{
    if (face < 0 || face >= kOrientationCount)
        return;
    // Aligned means the wall moves along its own normal, as when FillRegionWithUndo pushes it into
    // the room. CarveRegionWithUndo moves it the other way, deeper into the solid, and takes the
    // second path below.
    const bool aligned = (to - from) == Normal(face);
    const bool flag = IsQuindleable(from, face);
    RecordSetQuindleable(to, face, flag);

    // In the aligned case the side walls belong to the voxel just filled, which is one step behind
    // the target.
    const IntVector3D shift = aligned ? Normal(face) : IntVector3D(0, 0, 0);
    const IntVector3D source = from - shift;
    const IntVector3D target = to - shift;
    int sides[4];
    GetSideFaces(face, sides);
    for (const int side : sides)
    {
        const IntVector3D targetBehind = target - Normal(side);
        if (aligned)
        {
            // The filled voxel shows new sides to its open neighbours, and these take the flag of
            // the wall that was moved.
            if (!IsSolid(targetBehind))
                RecordSetQuindleable(target, side, flag);
            continue;
        }
        // Without a solid behind it there is no side wall to flag.
        if (!IsSolid(targetBehind))
            continue;
        // A side wall that the source already had is continued. Otherwise the source is open on
        // that side, and the solid beside the new opening showed its front to that open neighbour,
        // so that front's flag is used.
        const IntVector3D sourceBehind = source - Normal(side);
        const bool sideFlag =
            IsSolid(sourceBehind) ? IsQuindleable(source, side) : IsQuindleable(sourceBehind, face);
        RecordSetQuindleable(target, side, sideFlag);
    }
}

void CVoxelTestChamber::CarveRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs,
                                            const IntVector3D& delta, bool force)
{
    // The wall being dug into faces back against the direction of digging, so its face comes from
    // the negated delta.
    const int face = OrientationFromNormal(IntVector3D(0, 0, 0) - delta);
    ForEachVoxelInBox(mins, maxs, [&](const IntVector3D& voxel) {
        // Solid voxels have no opening to extend and are skipped unless forced.
        if (IsSolid(voxel) && !force)
            return;
        SetSolidWithUndo(voxel + delta, false, false);
        CopyWallFlagsWithUndo(voxel, voxel + delta, face);
    });
}

void CVoxelTestChamber::FillRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs,
                                           const IntVector3D& delta)
{
    const int face = OrientationFromNormal(delta);
    ForEachVoxelInBox(mins, maxs, [&](const IntVector3D& voxel) {
        // Only a voxel with solid directly behind it is filled, so the fill extends an existing
        // wall. With delta (0, 0, 1), z = 1 fills if z = 0 is solid, and the wall then faces z =
        // 2.
        if (IsSolid(voxel - delta))
            SetSolidWithUndo(voxel, true, false);
        CopyWallFlagsWithUndo(voxel, voxel + delta, face);
    });
}

// ---- Voxel moves ----------------------------------------------------------------------------

void CVoxelTestChamber::MoveVoxelWithUndo(const IntVector3D& from, const IntVector3D& to)
{
    if (IsSolid(from))
    {
        // The walls the moved solid will show to its open neighbours.
        for (int i = 0; i < kOrientationCount; ++i)
        {
            const IntVector3D& r = Normal(i);
            if (IsSolid(to - r))
                continue;
            const int face = OrientationFromNormal(IntVector3D(0, 0, 0) - r);
            // If the moved solid was covered on this side, it has no flag of its own there and
            // takes that of its leading wall, the one seen from the target. This needs the two
            // voxels to be one axis step apart.
            const bool flag = IsSolid(from - r) ? IsQuindleable(to, OrientationFromNormal(to - from))
                                                : IsQuindleable(from - r, face);
            RecordSetQuindleable(to - r, face, flag);
        }
    }
    else
    {
        // The walls around the moved opening that stay walls.
        for (int i = 0; i < kOrientationCount; ++i)
            if (IsSolid(from - Normal(i)) && IsSolid(to - Normal(i)))
                RecordSetQuindleable(to, i, IsQuindleable(from, i));
    }
    // Set last, because the loops read the old solidity of the target when it is itself a
    // neighbour of the source. The source keeps its state; in a region move the next layer may
    // overwrite it.
    SetSolidWithUndo(to, IsSolid(from), false);
}

void CVoxelTestChamber::MoveRegionVoxelsWithUndo(const IntVector3D& mins, const IntVector3D& maxs,
                                                 const IntVector3D& delta)
{
    const int orientation = OrientationFromNormal(delta);
    // A delta that gives no valid orientation moves nothing.
    if (orientation < 0 || orientation >= kOrientationCount)
        return;
    const int axis = orientation % 3;
    const int outer = axis == 0 ? 1 : 0;
    const int inner = axis == 2 ? 1 : 2;
    const bool positive = orientation < 3;
    const int layers = Component(maxs, axis) - Component(mins, axis) + 1;
    for (int layer = 0; layer < layers; ++layer)
    {
        IntVector3D voxel;
        // The leading layer moves first, so each voxel is read before the one behind it is written
        // over it. For x 2 to 4 and delta (1, 0, 0) the order is 4 to 5, 3 to 4, 2 to 3; the
        // reverse would spread the state of layer 2 through the region.
        Component(voxel, axis) = positive ? Component(maxs, axis) - layer : Component(mins, axis) + layer;
        for (int a = Component(mins, outer); a <= Component(maxs, outer); ++a)
            for (int b = Component(mins, inner); b <= Component(maxs, inner); ++b)
            {
                Component(voxel, outer) = a;
                Component(voxel, inner) = b;
                MoveVoxelWithUndo(voxel, voxel + delta);
            }
    }
}

// ---- Wall flags of the selection ------------------------------------------------------------

void CVoxelTestChamber::SetSelectionQuindleable(bool value)
{
    // The face of the end corner serves for every selected voxel.
    const int face = m_Selection.GetEnd().face;
    ForEachSelectedVoxel([&](const IntVector3D& voxel) {
        // Walls that already have the value record no action.
        if (IsQuindleable(voxel, face) != value)
            RecordSetQuindleable(voxel, face, value);
    });
}

void CVoxelTestChamber::SetSelectionAllFacesQuindleable(bool value)
{
    ForEachSelectedVoxel([&](const IntVector3D& voxel) {
        for (int face = 0; face < kOrientationCount; ++face)
            if (IsQuindleable(voxel, face) != value)
                RecordSetQuindleable(voxel, face, value);
    });
}

void CVoxelTestChamber::ToggleSelectionQuindleable()
{
    const int face = m_Selection.GetEnd().face;
    ForEachSelectedVoxel(
        [&](const IntVector3D& voxel) { RecordSetQuindleable(voxel, face, !IsQuindleable(voxel, face)); });
}

void CVoxelTestChamber::ToggleSelectionAllFacesQuindleable()
{
    ForEachSelectedVoxel([&](const IntVector3D& voxel) {
        for (int face = 0; face < kOrientationCount; ++face)
            RecordSetQuindleable(voxel, face, !IsQuindleable(voxel, face));
    });
}
