// What a glass or grating barrier writes into the map source: an instance
// over every open voxel of its span, a thin panel brush over every voxel it
// owns, and, once all items are written, the frame pieces around the border
// of all barriers together and a lighting entity per barrier.
#include "cellwright/core/orientation.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/base/editoritemdef.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/classes/brushentitykeys.h"
#include "cellwright/items/classes/itembarrieranchor.h"
#include "foundation/profilescope.h"

// The frame edges of one voxel that the run has seen, by edge key.
struct BarrierEdgeEntry_t
{
    bool done;
    int key;
};

struct BarrierVoxelEdges_t
{
    IntVector3D voxel;
    CUtlDynArray<BarrierEdgeEntry_t*> edges;
};

namespace {

constexpr const char* kBarrierItemType = "ITEM_BARRIER";
const IntVector3D kHalfVoxel(kVoxelUnits / 2, kVoxelUnits / 2, kVoxelUnits / 2);

// The panel lies one unit inside the voxel's back face, half a unit thick.
constexpr int kPanelInset = kVoxelUnits / 2 - 1;
const QVector3D kPanelBrushSize(128.0f, 128.0f, 0.5f);
const CUtlText g_GlassPanelMaterial("glass/glasswindow007a_less_shiny");
const CUtlText g_GratingPanelMaterial("metal/metalgrate018");

// Grating panels move as one brush entity, whose origin lies this far in
// front of the anchor's voxel centre, in voxels.
constexpr float kGratingOriginAhead = 0.95f;
// The lighting sample sits this far behind the middle voxel's centre.
constexpr float kLightingBehind = 0.45f;

// The instance of the per-voxel logic and the frame pieces around it.
constexpr int kSpanInstance = 0;
constexpr int kFramePieceStart = 1;
constexpr int kFramePieceStraightMinus = 2;
constexpr int kFramePieceCoveredMinus = 3;
constexpr int kFramePieceJoinMinus = 4;
constexpr int kFramePieceEnd = 5;
constexpr int kFramePieceStraightPlus = 6;
constexpr int kFramePieceCoveredPlus = 7;
constexpr int kFramePieceJoinPlus = 8;

bool HasInstance(const CEditorItemBase& item, int instance)
{
    const EditorItemDef_t* definition = item.GetDefinition();
    return definition && instance >= 0 && instance < definition->instances.Count();
}

CUtlText TargetBaseName(const CEditorItemBase& item)
{
    return item.GetDefinition() ? item.GetDefinition()->targetName : CUtlText();
}

IntVector3D DefinitionOffset(const CEditorItemBase& item)
{
    return item.GetDefinition() ? item.GetDefinition()->offset : IntVector3D();
}

// ---- Edge records of one run -------------------------------------------------------------

// The key of the voxel edge where the faces with those normals meet.
int EdgeKey(const IntVector3D& normalA, const IntVector3D& normalB)
{
    const int a = OrientationFromNormal(normalA);
    const int b = OrientationFromNormal(normalB);
    return 10 * (a < b ? a : b) + (a < b ? b : a);
}

BarrierVoxelEdges_t* FindOrAddVoxelEdges(CUtlDynArray<BarrierVoxelEdges_t*>& records, const IntVector3D& voxel)
{
    for (int i = 0; i < records.Count(); ++i)
        if (records[i]->voxel == voxel)
            return records[i];
    BarrierVoxelEdges_t* record = new BarrierVoxelEdges_t;
    record->voxel = voxel;
    records.AddToTail(record);
    return record;
}

BarrierEdgeEntry_t* FindOrAddEdge(BarrierVoxelEdges_t& record, const IntVector3D& normalA, const IntVector3D& normalB)
{
    const int key = EdgeKey(normalA, normalB);
    for (int i = 0; i < record.edges.Count(); ++i)
        if (record.edges[i]->key == key)
            return record.edges[i];
    BarrierEdgeEntry_t* entry = new BarrierEdgeEntry_t{false, key};
    record.edges.AddToTail(entry);
    return entry;
}

// One end of an edge is covered when the edge running on from it along the
// side or along the panel's face is already framed.
bool IsEdgeEndDone(BarrierVoxelEdges_t& record, const IntVector3D& side, const IntVector3D& back,
                   const IntVector3D& end)
{
    return FindOrAddEdge(record, side, end)->done || FindOrAddEdge(record, back, end)->done;
}

void FreeVoxelEdges(CUtlDynArray<BarrierVoxelEdges_t*>& records)
{
    for (int i = 0; i < records.Count(); ++i)
    {
        for (int j = 0; j < records[i]->edges.Count(); ++j)
            delete records[i]->edges[j];
        delete records[i];
    }
    records.Purge();
}

// What lies around one panel edge of a voxel, toward side d, the edge
// running from its minus end (-along) to its plus end (+along).
struct EdgeNeighbourhood
{
    bool panelGoesOn;       // the same kind of panel continues across the edge
    bool panelAtMinus;      // ... in the voxel at the minus end
    bool panelAtPlus;       // ... in the voxel at the plus end
    bool crossingPanel;     // a panel of any kind lies on the d side of the voxel
    bool panelFacingMinus;  // a panel of any kind on the minus side of the voxel
    bool panelFacingPlus;   // ... on the plus side
    bool crossingInFront;   // a crossing panel in the voxel in front
    bool crossingAtMinus;   // a crossing panel in the voxel at the minus end
    bool crossingAtPlus;    // ... at the plus end
    bool solidBeyondMinus;  // the voxel across the edge, at the minus end, is solid
    bool solidBeyondPlus;
    bool solidInFrontMinus;  // the voxel in front of the minus end is solid
    bool solidInFrontPlus;
};

EdgeNeighbourhood DescribeEdge(const CUtlDynArray<CEditorItemBase*>& barriers, const IntVector3D& voxel,
                               const IntVector3D& forward, const IntVector3D& side, const IntVector3D& along,
                               int type)
{
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    EdgeNeighbourhood n;
    n.panelGoesOn = BarrierCoversVoxel(barriers, voxel + side, forward, type);
    n.panelAtMinus = BarrierCoversVoxel(barriers, voxel - along, forward, type);
    n.panelAtPlus = BarrierCoversVoxel(barriers, voxel + along, forward, type);
    n.crossingPanel = BarrierCoversVoxel(barriers, voxel, -side, BARRIER_TYPE_ANY);
    n.panelFacingMinus = BarrierCoversVoxel(barriers, voxel, along, BARRIER_TYPE_ANY);
    n.panelFacingPlus = BarrierCoversVoxel(barriers, voxel, -along, BARRIER_TYPE_ANY);
    n.crossingInFront = BarrierCoversVoxel(barriers, voxel + forward, -side, BARRIER_TYPE_ANY);
    n.crossingAtMinus = BarrierCoversVoxel(barriers, voxel - along, -side, BARRIER_TYPE_ANY);
    n.crossingAtPlus = BarrierCoversVoxel(barriers, voxel + along, -side, BARRIER_TYPE_ANY);
    n.solidBeyondMinus = chamber.IsSolid(voxel + side - along);
    n.solidBeyondPlus = chamber.IsSolid(voxel + side + along);
    n.solidInFrontMinus = chamber.IsSolid(voxel - along + forward);
    n.solidInFrontPlus = chamber.IsSolid(voxel + along + forward);
    return n;
}

// The piece at the minus end of a border edge.
int MinusEndPiece(const EdgeNeighbourhood& n, bool minusDone)
{
    if (minusDone)
        return kFramePieceCoveredMinus;
    if (!n.panelAtMinus || n.panelFacingMinus)
        return kFramePieceStart;
    if (!n.crossingInFront || !n.crossingAtMinus)
        return kFramePieceStraightMinus;
    return n.solidInFrontMinus ? kFramePieceStart : kFramePieceStraightMinus;
}

// The piece at the plus end of a border edge.
int PlusEndPiece(const EdgeNeighbourhood& n, bool plusDone)
{
    if (plusDone)
        return kFramePieceCoveredPlus;
    if (!n.panelAtPlus || n.panelFacingPlus)
        return kFramePieceEnd;
    if (!n.crossingInFront || !n.crossingAtPlus)
        return kFramePieceStraightPlus;
    return n.solidInFrontPlus ? kFramePieceEnd : kFramePieceStraightPlus;
}

}  // namespace

// ---- Voxels shared by several barriers ---------------------------------------------------

void CItemBarrierAnchor::CollectLiveBarriers(CUtlDynArray<CEditorItemBase*>& barriers)
{
    CUtlDynArray<CEditorItemBase*> all;
    g_EditorItemFactory.CollectItemsOfType(CUtlText(kBarrierItemType), all);
    for (int i = 0; i < all.Count(); ++i)
        if (!all[i]->IsDeleted())
            barriers.AddToTail(all[i]);
}

const CItemBarrierAnchor* CItemBarrierAnchor::FindVoxelOwner(const CUtlDynArray<CEditorItemBase*>& barriers,
                                                             const IntVector3D& voxel, const IntVector3D& facing,
                                                             const CItemBarrierAnchor* evenWithErrors)
{
    const CItemBarrierAnchor* owner = nullptr;
    for (int i = 0; i < barriers.Count(); ++i)
    {
        const CItemBarrierAnchor* barrier = dynamic_cast<const CItemBarrierAnchor*>(barriers[i]);
        if (!barrier || (barrier != evenWithErrors && !barrier->HasNoBlockingErrors()))
            continue;
        if (barrier->GetForwardVector() != facing || !barrier->ContainsVoxel(voxel))
            continue;
        if (!owner || barrier->GetID() < owner->GetID())
            owner = barrier;
    }
    return owner;
}

// ---- Per-item export ------------------------------------------------------------------------

void CItemBarrierAnchor::Export(CExportCounts* counts, CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CItemBarrierAnchor::Export");
    if (!HasInstance(*this, kSpanInstance))
        return;
    // Every instance of the barrier shares its name and connections, so an
    // input sent to the barrier reaches all of them.
    const CUtlText baseName = TargetBaseName(*this);
    const IntVector3D offset = DefinitionOffset(*this);
    ForEachOpenSpanVoxel([&](const IntVector3D& voxel) {
        WriteKMXFuncInstanceHeader(this, kSpanInstance, baseName, m_nID, counts, output);
        if (!output)
            return;
        output->AppendText(KMXIntVectorKeyValue(CUtlText("origin"), voxel * kVoxelUnits + offset, 1));
        output->AppendText(KMXItemAnglesKeyValue(this));
        if (GetOutputConnections().Count() > 0)
            output->AppendText(KMXItemConnectionsBlock(this));
        output->AppendText(KMXItemReplaceKeyValues(this));
        output->AppendText(KMXEntityEditorFooter());
    });
    ExportSurfaceBrushes(counts, output);
}

void CItemBarrierAnchor::ExportSurfaceBrushes(CExportCounts* counts, CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CItemBarrierAnchor::ExportSurfaceBrushes");
    CUtlDynArray<CEditorItemBase*> barriers;
    CollectLiveBarriers(barriers);
    ForEachOpenSpanVoxel([&](const IntVector3D& voxel) {
        if (FindVoxelOwner(barriers, voxel, m_ForwardVector, nullptr) == this)
            ExportPanelBrush(voxel, counts, output);
    });
}

void CItemBarrierAnchor::ExportPanelBrush(const IntVector3D& voxel, CExportCounts* counts, CUtlText* output)
{
    const bool glass = GetBarrierType() == BARRIER_TYPE_GLASS;
    WriteKMXEntityHeader(CUtlText(glass ? "func_detail" : "func_brush"), CUtlText(), counts, output);
    if (output && !glass)
    {
        AppendBrushEntityKeys(*output, kFieldBrushKeys);
        const QVector3D origin =
            (ToQVector3D(m_VoxelPosition) + QVector3D(0.5f, 0.5f, 0.5f) + ToQVector3D(m_ForwardVector) * kGratingOriginAhead) *
            float(kVoxelUnits);
        output->AppendText(KMXIntVectorKeyValue(CUtlText("origin"), RoundToIntVector3D(origin), 1));
    }
    const IntVector3D centre = voxel * kVoxelUnits + kHalfVoxel - m_ForwardVector * kPanelInset;
    CExportSolid panel;
    BuildBarrierPanelSolid(centre, m_ForwardVector, GetFaceUpVector(m_ForwardVector), kPanelBrushSize,
                           glass ? g_GlassPanelMaterial : g_GratingPanelMaterial, panel,
                           glass ? TEXTURE_MODE_GLASS : TEXTURE_MODE_PANEL);
    panel.Export(*counts, output);
    if (output)
        AppendKMXLine(*output, 0, "}");
}

// ---- Frame pieces and lighting --------------------------------------------------------------

void CItemBarrierAnchor::ExportBarrierRuns(CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CItemBarrierAnchor::ExportBarrierRuns");
    CUtlDynArray<CEditorItemBase*> barriers;
    CollectLiveBarriers(barriers);
    CUtlDynArray<BarrierVoxelEdges_t*> records;
    for (int i = 0; i < barriers.Count(); ++i)
    {
        CItemBarrierAnchor* barrier = dynamic_cast<CItemBarrierAnchor*>(barriers[i]);
        const EditorItemDef_t* definition = barriers[i]->GetDefinition();
        if (!barrier || !definition || !g_ExportStats.itemTypes.IsValidIndex(definition->index))
            continue;
        barrier->ExportFrameAndLighting(barriers, records, g_ExportStats.CountsAt(definition->index), output);
    }
    FreeVoxelEdges(records);
}

void CItemBarrierAnchor::ExportFrameAndLighting(const CUtlDynArray<CEditorItemBase*>& barriers,
                                                CUtlDynArray<BarrierVoxelEdges_t*>& records, CExportCounts* counts,
                                                CUtlText* output)
{
    const IntVector3D& forward = m_ForwardVector;
    const IntVector3D back = -forward;
    const int type = GetBarrierType();
    const QVector3D middle =
        ToQVector3D(m_SpanMins) + (ToQVector3D(m_SpanMaxs) - ToQVector3D(m_SpanMins)) * 0.5f;
    IntVector3D closest = m_VoxelPosition;
    float closestDistance = Vec3LengthSqr(ToQVector3D(closest) - middle);

    ForEachOpenSpanVoxel([&](const IntVector3D& voxel) {
        const float distance = Vec3LengthSqr(ToQVector3D(voxel) - middle);
        if (distance < closestDistance)
        {
            closest = voxel;
            closestDistance = distance;
        }
        BarrierVoxelEdges_t& record = *FindOrAddVoxelEdges(records, voxel);
        if (FindVoxelOwner(barriers, voxel, forward, nullptr) != this)
            return;
        // Up, right, down, left: each a quarter turn about the forward axis.
        IntVector3D side = m_UpVector;
        for (int turn = 0; turn < 4; ++turn, side = forward.Cross(side))
        {
            BarrierEdgeEntry_t& edge = *FindOrAddEdge(record, side, back);
            if (edge.done)
                continue;
            const IntVector3D along = forward.Cross(side);
            const bool minusDone = IsEdgeEndDone(record, side, back, -along);
            const bool plusDone = IsEdgeEndDone(record, side, back, along);
            const EdgeNeighbourhood n = DescribeEdge(barriers, voxel, forward, side, along, type);
            IntVector3D angles;
            IntAxesToAngles(side, forward, angles);
            if (n.panelGoesOn && !n.crossingPanel)
            {
                // The panel runs on across the edge: only a join into a
                // panel turning off beside it needs a piece.
                if (n.panelAtPlus && n.solidBeyondPlus && !plusDone)
                    ExportFrameInstance(kFramePieceJoinPlus, voxel, angles, counts, output);
                else if (n.panelAtMinus && n.solidBeyondMinus && !minusDone)
                    ExportFrameInstance(kFramePieceJoinMinus, voxel, angles, counts, output);
                continue;
            }
            ExportFrameInstance(MinusEndPiece(n, minusDone), voxel, angles, counts, output);
            ExportFrameInstance(PlusEndPiece(n, plusDone), voxel, angles, counts, output);
            edge.done = true;
        }
    });

    CUtlText name = TargetBaseName(*this);
    CUtlText id;
    id.AssignFormatted("%u", static_cast<unsigned int>(m_nID));
    name.AppendText(id);
    name.AppendText(CUtlText("-lighting"));
    WriteKMXEntityHeader(CUtlText("info_lighting"), name, counts, output);
    if (!output)
        return;
    const QVector3D origin =
        (ToQVector3D(closest) + QVector3D(0.5f, 0.5f, 0.5f) - ToQVector3D(forward) * kLightingBehind) *
        float(kVoxelUnits);
    output->AppendText(KMXFloatVectorKeyValue(CUtlText("origin"), origin.x, origin.y, origin.z, 1));
    output->AppendText(KMXEntityEditorFooter());
}

// A piece whose instance the definition does not list is left out, text and
// counts alike.
void CItemBarrierAnchor::ExportFrameInstance(int piece, const IntVector3D& voxel, const IntVector3D& angles,
                                             CExportCounts* counts, CUtlText* output)
{
    if (!HasInstance(*this, piece))
        return;
    WriteKMXFuncInstanceHeader(this, piece, TargetBaseName(*this), m_nID, counts, output);
    if (!output)
        return;
    output->AppendText(KMXIntVectorKeyValue(CUtlText("origin"), voxel * kVoxelUnits + DefinitionOffset(*this), 1));
    output->AppendText(KMXIntVectorKeyValue(CUtlText("angles"), angles, 1));
    output->AppendText(KMXEntityEditorFooter());
}
