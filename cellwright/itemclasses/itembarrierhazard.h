// The hazard barrier: a fizzler or laser field standing on a wall face and
// filling the open column in front of it, widened over neighbouring columns
// out to its two far-end items.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/itemclasses/itemhandleowner.h"
#include "foundation/utldynarray.h"

class CItemBarrierHazardExtent;
extern template class CItemHandleOwner<CItemBarrierHazardExtent, 2>;

// The kinds of field the hazard type property selects.
constexpr int kHazardTypeFizzler = 0;
constexpr int kHazardTypeLaserField = 1;

// The definition type of the far ends a hazard creates for itself.
constexpr const char* kHazardExtentItemType = "ITEM_BARRIER_HAZARD_EXTENT";

// One column of the field: the open voxels along the item's up axis from the
// one next to the item's face (low) to the one next to the opposite face.
struct HazardFieldColumn_t
{
    IntVector3D low;
    IntVector3D high;
};

class CItemBarrierHazard : public CItemHandleOwner<CItemBarrierHazardExtent, 2>
{
public:
    CItemBarrierHazard();

    // ---- Overridden item operations ---------------------------------------------------
    void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    // A far end whose link goes is forgotten: the item manager may destroy
    // it, and a kept pointer would outlive it.
    void RemoveOutputConnection(CEditorItemConnection* connection) override;
    void UpdateErrorState() override;
    void OnCreated() override;
    // The far ends' field centres follow the item.
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void LoadExtraKeys(KeyValues* node) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void SetHandlePosition(int index) override;
    // The copy takes the original's hazard type too.
    void CopyStateFrom(CEditorItemBase* source) override;
    void RefreshOccupiedVoxels() override;
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void DrawSecondPass() override;
    void DrawThirdPass() override;

    // ---- Field geometry ----------------------------------------------------------------

    // The width axis (forward x up), turned to point towards positive coordinates.
    IntVector3D GetSpanDirection() const;
    // How far each far end lies from origin along the width axis; both 0
    // while a far end is missing.
    void ComputeExtentDistances(int* distanceA, int* distanceB, const IntVector3D& origin) const;
    // Puts far end A that far on the negative side of the span and B on the
    // positive side, each sliding no further than the open space lets it;
    // with recordUndo both moves become undoable actions, A's first.
    void RepositionExtents(int distanceA, int distanceB, bool recordUndo);
    // The open column along up through the voxel; at the item's own voxel
    // the column starts there.
    void ComputeFieldColumn(const IntVector3D& voxel, IntVector3D* low, IntVector3D* high) const;
    // The same, as the far ends ask it.
    void FindFieldColumn(const IntVector3D& voxel, IntVector3D& low, IntVector3D& high) const
    {
        ComputeFieldColumn(voxel, &low, &high);
    }
    // Appends the field's columns from far end A's side to B's.
    void CollectFieldColumns(CUtlDynArray<HazardFieldColumn_t>& columns) const;
    // Columns the field spans beside the first one: the distance between
    // the far ends, held within the chamber.
    int GetFieldWidth() const;

    // Whether the field covers the wall on the far side of the voxel in
    // direction dir, seen from the open voxel: the map export tiles such
    // walls small.
    bool SpansVoxelFace(const IntVector3D& voxel, const IntVector3D& dir) const override;

    // ---- Map export ------------------------------------------------------------------------

    // The field entities of one column, between the centres of the wall
    // faces at its two ends; nothing for an unknown hazard type.
    void ExportColumnBrush(const CUtlText& brushName, const IntVector3D& low, const IntVector3D& high,
                           const IntVector3D& up, const IntVector3D& forward, const IntVector3D& side,
                           CExportCounts& counts, CUtlText* output) const;
    // The cleanser between two wall points (map units): one piece for a
    // field one voxel deep, else two end pieces and a middle one.
    void ExportFizzlerField(const CUtlText& brushName, const IntVector3D& start, const IntVector3D& end,
                            const IntVector3D& forward, const IntVector3D& side, const IntVector3D& up,
                            CExportCounts& counts, CUtlText* output) const;
    // The damage trigger and the visible plane between two wall points,
    // both under the brush name.
    void ExportLaserField(const CUtlText& brushName, const IntVector3D& start, const IntVector3D& end,
                          const IntVector3D& forward, const IntVector3D& side, const IntVector3D& up,
                          CExportCounts& counts, CUtlText* output) const;
    // One emitter model instance; the writer appends the item id to name.
    void ExportEmitterInstance(const CUtlText& name, const QVector3D& origin, const IntVector3D& angles,
                               CExportCounts& counts, CUtlText* output) const;

    // ---- Drawing ---------------------------------------------------------------------------

    // The translucent field over every column, with its start mark, and
    // with the end caps and guide line in the overlay pass of a selection.
    void DrawField(bool overlay) const;
    // The line between the far ends while a part of the field is selected.
    void DrawSpanGuide(bool overlay) const;

    // ---- Selection and state --------------------------------------------------------------

    // Both far ends exist and the item or one of them is selected.
    bool IsSelectedWithExtents() const;
    // The same, as the far ends ask it.
    bool IsGroupSelected() const { return IsSelectedWithExtents(); }
    // The hazard type is the text's number.
    void SetHazardTypeFromText(const CUtlText& text);
    int GetHazardType() const { return m_nHazardType; }
    CItemBarrierHazardExtent* GetExtentA() const { return m_pHandles[kSideA]; }
    CItemBarrierHazardExtent* GetExtentB() const { return m_pHandles[kSideB]; }
    int GetExtentDistanceA() const { return m_nSavedDistances[kSideA]; }
    int GetExtentDistanceB() const { return m_nSavedDistances[kSideB]; }
    bool AreDistancesCaptured() const { return IsDragging(); }

private:
    static constexpr int kSideA = 0;
    static constexpr int kSideB = 1;

    // A new far end A points along the right axis, B against it; both stand
    // on the item's forward.
    void AimHandle(CItemBarrierHazardExtent& extent, int slot) override;
    // New far ends are made at the chamber selection's end.
    IntVector3D GetNewHandleVoxel() const override;
    // A far end whose link comes back goes into the slot it left; any other
    // pointing against the span direction is A, any other B, and one whose
    // slot is taken fills the other while it is empty.
    void FileHandle(CItemBarrierHazardExtent& extent) override;
    void MeasureHandles(int distances[kHandleCount], const IntVector3D& origin, const IntVector3D& up) const override;
    void PlaceHandles(const int distances[kHandleCount], bool record) override;

    // The hazard type from the item's property, 0 when it has none.
    void ReadHazardTypeProperty();
    // Refreshes the cached field centre of each far end, A first.
    void RefreshExtents() const;
    // A distance held within the chamber's size along the span.
    int ClampToChamberSpan(int distance) const;
    // Appends the emitter and field records of one column.
    void AppendColumnVoxels(const HazardFieldColumn_t& column, const bool* usedSlices,
                            CUtlDynArray<ItemVoxel_t>& voxels) const;

    int m_nHazardType = kHazardTypeFizzler;
    // The id of the far end each slot held when its link last went (-1:
    // none), so that an undo or redo restoring the link files it there again.
    int m_nUnlinkedIds[kHandleCount] = {-1, -1};
};
