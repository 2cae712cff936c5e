// The glass or grating barrier: an anchor item whose panels span the voxels
// out to its extents.
//
// The anchor stands at V on a surface with normal U and faces F, the normal
// of the barrier's plane; R = F x U. Its three extents stretch the barrier
// along R, U and -R; which extent holds which direction is found from their
// forward vectors, never from their slot.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemhandleowner.h"
#include "foundation/utldynarray.h"

class CItemBarrierExtent;
extern template class CItemHandleOwner<CItemBarrierExtent, 3>;
class CBarrierVoxelIndex;
class CBatchGeometry;

// The barrier's material, which is its subtype.
constexpr int BARRIER_TYPE_GLASS = 0;
constexpr int BARRIER_TYPE_GRATING = 1;
// Matches every barrier type in BarrierCoversVoxel.
constexpr int BARRIER_TYPE_ANY = -1;

// How far from the voxel's base an item rests on a barrier panel.
constexpr float kBarrierSurfaceOffset = 0.08f;

class CItemBarrierAnchor : public CItemHandleOwner<CItemBarrierExtent, 3>
{
public:
    static constexpr int kExtentCount = kHandleCount;

    CItemBarrierAnchor();

    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                         int flags) override;
    void UpdateErrorState() override;
    // Items resting on barriers are anchored anew once this one is gone.
    void OnDeleted() override;
    // The extents may have moved since the span was last worked out.
    void UpdateAnchorOffset() override;
    // A moved barrier has its span and errors worked out anew, and items
    // resting on barriers are anchored anew.
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    // Turns the barrier; the extents keep their distances.
    void SetHandlePosition(int index) override;
    void RefreshOccupiedVoxels() override;
    // BARRIER_TYPE_GLASS or BARRIER_TYPE_GRATING.
    virtual int GetBarrierType() const;

    // Recomputes the span corners from the extents; a barrier without all
    // its extents covers V alone.
    void UpdateSpan();
    // The voxel lies in the span as last computed; never while an extent is
    // missing.
    bool ContainsVoxel(const IntVector3D& voxel) const;
    // How far each extent stands from origin along its own forward vector;
    // 0 for a missing extent or one behind origin.
    void GetExtentDistances(int distances[kExtentCount], const IntVector3D& origin) const;
    // Re-aims every extent along its direction and puts it that far from V,
    // recording the moves when asked; nothing while an extent is missing.
    void PlaceExtents(const int distances[kExtentCount], bool record);
    // The slot of the first extent facing that direction; 0 when none does.
    int FindExtentByForward(const IntVector3D& direction) const;
    void GetSpan(IntVector3D& mins, IntVector3D& maxs) const;
    // Null for an empty slot.
    CItemBarrierExtent* GetExtent(int slot) const { return m_pHandles[slot]; }
    // All three extents are there and live.
    bool HasAllExtents() const;

    // ---- Map export ------------------------------------------------------------------

    // One instance per open voxel of the span, then the panels this barrier owns.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    // One thin panel brush entity over every open voxel this barrier owns.
    void ExportSurfaceBrushes(CExportCounts* counts, CUtlText* output);
    void ExportPanelBrush(const IntVector3D& voxel, CExportCounts* counts, CUtlText* output);
    // The frame pieces around the border of every barrier and one lighting
    // entity per barrier; run once after every item has been exported.
    static void ExportBarrierRuns(CUtlText* output);
    // This barrier's frame pieces and lighting entity. The index's edge
    // records are shared by every barrier of one run: an edge one barrier
    // has framed is not framed again by another.
    void ExportFrameAndLighting(CBarrierVoxelIndex& index, CExportCounts* counts, CUtlText* output);
    // Frame piece n (an instance of the definition) at the voxel.
    void ExportFrameInstance(int piece, const IntVector3D& voxel, const IntVector3D& angles, CExportCounts* counts,
                             CUtlText* output);

    // ---- Drawing ----------------------------------------------------------------------

    // The panels and guides in the normal pass, the guides again on top, the
    // panels as pick targets while editing.
    void DrawModel() override;
    void DrawSecondPass() override;
    void DrawThirdPass() override;
    void DrawWhileEditing() override;
    // Triangular bars along every edge of the panels where no other barrier
    // carries the panel on; pickable as the barrier.
    void DrawFrame();
    // The panels, translucent glass or textured grating; pick targets only
    // while an item that may stand on barriers is being dragged.
    void DrawPanels();
    // Two lines across the selected barrier, right to left and bottom to top.
    void DrawSpanGuides(bool ghost);

    // ---- Voxels shared by several barriers --------------------------------------------

    // The live barriers of the chamber.
    static void CollectLiveBarriers(CUtlDynArray<CEditorItemBase*>& barriers);
    // Of the barriers without a blocking error (and evenWithErrors, when
    // given) that cover the voxel facing that way, the one with the lowest
    // id; null when there is none.
    static const CItemBarrierAnchor* FindVoxelOwner(const CUtlDynArray<CEditorItemBase*>& barriers,
                                                    const IntVector3D& voxel, const IntVector3D& facing,
                                                    const CItemBarrierAnchor* evenWithErrors);
    // Calls fn(voxel) for every open voxel of the span, x outermost, z innermost.
    template <class Fn>
    void ForEachOpenSpanVoxel(Fn fn) const
    {
        ForEachVoxelInBox(m_SpanMins, m_SpanMaxs, [&](const IntVector3D& voxel) {
            if (!g_VoxelTestChamber.IsSolid(voxel))
                fn(voxel);
        });
    }

private:
    // Whether the drawing shows the open voxel: the barrier owns it, errors
    // or not, or nobody does.
    bool DrawsVoxel(const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel) const;
    // Calls fn(voxel, faces) for every open voxel whose panel the drawing
    // shows, with the panel's two faces (front winding, then back).
    template <class Fn>
    void ForEachDrawnPanel(Fn fn);
    // The panels' three ways of drawing: as pick targets for an item that
    // stands on them, as glass, as grating.
    void DrawPanelPickTargets(const IntVector3D& facing);
    void BatchGlassPanels(const ColorRGBA& colour, CBatchGeometry& batch);
    void BatchGratingPanels(int grateRow, CBatchGeometry& batch);
    // The frame bars of the voxel, each in the picking pass or into the batch.
    void DrawFrameBars(const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel, bool picking,
                       CBatchGeometry& bars) const;

    // The voxel records of the panel over one voxel of the span.
    void AddPanelVoxel(const IntVector3D& voxel, CUtlDynArray<ItemVoxel_t>& voxels) const;
    // Turns the extent to face slot's direction, with F as its up.
    void AimHandle(CItemBarrierExtent& extent, int slot) override;
    void MeasureHandles(int distances[kHandleCount], const IntVector3D& origin, const IntVector3D& up) const override;
    void PlaceHandles(const int distances[kHandleCount], bool record) override;
    // Some open, non-embedded voxel of the barrier lies in goo proper (not
    // on its surface).
    bool HasVoxelInGoo();

    IntVector3D m_SpanMins;
    IntVector3D m_SpanMaxs;
};

// The lift a barrier gives an item resting on it: downward for an item whose
// forward does not point up, upward otherwise.
float GetAnchorSurfaceOffset(const CEditorItemBase* item);

// Whether a barrier of that type (BARRIER_TYPE_ANY for any) facing that way
// covers an open voxel: some barrier of the list without a blocking error
// spans it. Items of the list that are not barriers are passed over.
bool BarrierCoversVoxel(const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel,
                        const IntVector3D& facing, int type);
