// What a glass or grating barrier writes into the map source: an instance
// over every open voxel of its span, a thin panel brush over every voxel it
// owns, and, once all items are written, the frame pieces around the border
// of all barriers together and a lighting entity per barrier.
#include "cellwright/core/orientation.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/itemexportdriver.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/itemclasses/brushentitykeys.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierindex.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/keptexportmemory.h"
#include "foundation/profilescope.h"

namespace {

constexpr const char* kBarrierItemType = "ITEM_BARRIER";
const IntVector3D kHalfVoxel(kHalfVoxelUnits, kHalfVoxelUnits, kHalfVoxelUnits);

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

const CUtlText& TargetBaseName(const CEditorItemBase& item)
{
    static const CUtlText none;
    return item.GetDefinition() ? item.GetDefinition()->targetName : none;
}

IntVector3D DefinitionOffset(const CEditorItemBase& item)
{
    return item.GetDefinition() ? item.GetDefinition()->offset : IntVector3D();
}

// ---- The index of one export run ------------------------------------------------------------

// The index, whose list of barriers keeps its memory from one export to the
// next: the counting pass runs on every tick. The list goes when the item
// manager clears its items.
class CKeptBarrierIndex final : public CKeptExportMemory
{
public:
    void Release() override { m_Index.Release(); }
    CBarrierVoxelIndex& Index() { return m_Index; }

private:
    CBarrierVoxelIndex m_Index;
};

// One use of the index. It is built at its first use in a run of the item
// manager's export and kept to the run's frame pass, its last use; outside
// a run each use builds it.
class CBarrierIndexUse
{
public:
    explicit CBarrierIndexUse(bool lastOfRun) : m_bLastOfRun(lastOfRun)
    {
        const bool running = g_EditorItemFactory.IsExportRunning();
        if (!running || !s_bKeptForRun || s_nRun != GetItemExportRunNumber())
        {
            Index().Build();
            s_bKeptForRun = running;
            s_nRun = GetItemExportRunNumber();
        }
    }
    ~CBarrierIndexUse()
    {
        if (m_bLastOfRun)
            s_bKeptForRun = false;
    }
    CBarrierIndexUse(const CBarrierIndexUse&) = delete;
    CBarrierIndexUse& operator=(const CBarrierIndexUse&) = delete;

    static CBarrierVoxelIndex& Index()
    {
        static CKeptBarrierIndex kept;
        return kept.Index();
    }

private:
    bool m_bLastOfRun;
    static bool s_bKeptForRun;
    static unsigned int s_nRun;
};

bool CBarrierIndexUse::s_bKeptForRun = false;
unsigned int CBarrierIndexUse::s_nRun = 0;

// One panel edge of the voxels of a barrier, toward side, the same for all
// of them: its vectors, the records of it and of the edges at its ends, and
// its pieces' angles, worked out once per barrier instead of per voxel.
struct PanelEdge
{
    IntVector3D side;
    IntVector3D along;          // from the edge's minus end to its plus end
    BarrierEdgeEntry_t framed;  // the index's record of this edge
    // One end of the edge is covered when the edge running on from it along
    // the side or along the panel's face is already framed.
    BarrierEdgeEntry_t minusEndAlongSide, minusEndAlongFace;
    BarrierEdgeEntry_t plusEndAlongSide, plusEndAlongFace;
    IntVector3D angles;  // set only for the text

    bool IsMinusEndDone(const CBarrierVoxelIndex& index, const IntVector3D& voxel) const
    {
        return index.IsEdgeRecordSet(voxel, minusEndAlongSide) || index.IsEdgeRecordSet(voxel, minusEndAlongFace);
    }
    bool IsPlusEndDone(const CBarrierVoxelIndex& index, const IntVector3D& voxel) const
    {
        return index.IsEdgeRecordSet(voxel, plusEndAlongSide) || index.IsEdgeRecordSet(voxel, plusEndAlongFace);
    }
};

// Up, right, down, left: each a quarter turn about the forward axis.
void DescribePanelEdges(const IntVector3D& forward, const IntVector3D& up, bool withAngles, PanelEdge (&edges)[4])
{
    const IntVector3D back = -forward;
    IntVector3D side = up;
    for (PanelEdge& edge : edges)
    {
        edge.side = side;
        edge.along = forward.Cross(side);
        edge.framed = CBarrierVoxelIndex::EdgeRecord(side, back);
        edge.minusEndAlongSide = CBarrierVoxelIndex::EdgeRecord(side, -edge.along);
        edge.minusEndAlongFace = CBarrierVoxelIndex::EdgeRecord(back, -edge.along);
        edge.plusEndAlongSide = CBarrierVoxelIndex::EdgeRecord(side, edge.along);
        edge.plusEndAlongFace = CBarrierVoxelIndex::EdgeRecord(back, edge.along);
        edge.angles = IntVector3D();
        if (withAngles)
            IntAxesToAngles(side, forward, edge.angles);
        side = forward.Cross(side);
    }
}

// Whether the same kind of panel runs on across the voxel's edge toward
// side, with no panel crossing it there. Most panel edges are such, and
// need only a join piece, if any: asking this first spares them the rest of
// the neighbourhood.
bool PanelRunsOnAcrossEdge(const CBarrierVoxelIndex& index, const IntVector3D& voxel, const IntVector3D& forward,
                           const IntVector3D& side, int type)
{
    return index.Covers(voxel + side, forward, type) && !index.Covers(voxel, -side, BARRIER_TYPE_ANY);
}

// What lies around one border edge of a voxel, toward side d, the edge
// running from its minus end (-along) to its plus end (+along).
struct EdgeNeighbourhood
{
    bool panelAtMinus;      // the same kind of panel in the voxel at the minus end
    bool panelAtPlus;       // ... in the voxel at the plus end
    bool panelFacingMinus;  // a panel of any kind on the minus side of the voxel
    bool panelFacingPlus;   // ... on the plus side
    bool crossingInFront;   // a panel crossing the edge in the voxel in front
    bool crossingAtMinus;   // ... in the voxel at the minus end
    bool crossingAtPlus;    // ... at the plus end
    bool solidInFrontMinus;  // the voxel in front of the minus end is solid
    bool solidInFrontPlus;
};

EdgeNeighbourhood DescribeEdge(const CBarrierVoxelIndex& index, const IntVector3D& voxel, const IntVector3D& forward,
                               const IntVector3D& side, const IntVector3D& along, int type)
{
    EdgeNeighbourhood n;
    n.panelAtMinus = index.Covers(voxel - along, forward, type);
    n.panelAtPlus = index.Covers(voxel + along, forward, type);
    n.panelFacingMinus = index.Covers(voxel, along, BARRIER_TYPE_ANY);
    n.panelFacingPlus = index.Covers(voxel, -along, BARRIER_TYPE_ANY);
    n.crossingInFront = index.Covers(voxel + forward, -side, BARRIER_TYPE_ANY);
    n.crossingAtMinus = index.Covers(voxel - along, -side, BARRIER_TYPE_ANY);
    n.crossingAtPlus = index.Covers(voxel + along, -side, BARRIER_TYPE_ANY);
    n.solidInFrontMinus = index.IsSolid(voxel - along + forward);
    n.solidInFrontPlus = index.IsSolid(voxel + along + forward);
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
    const int first = barriers.Count();
    g_EditorItemFactory.CollectItemsOfType(CUtlText::Borrowed(kBarrierItemType), barriers);
    for (int i = barriers.Count() - 1; i >= first; --i)
        if (barriers[i]->IsDeleted())
            barriers.Remove(i);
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

void CItemBarrierAnchor::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CItemBarrierAnchor::Export");
    if (!HasInstance(*this, kSpanInstance))
        return;
    // Every instance of the barrier shares its name and connections, so an
    // input sent to the barrier reaches all of them.
    const CUtlText& baseName = TargetBaseName(*this);
    const IntVector3D offset = DefinitionOffset(*this);
    ForEachOpenSpanVoxel([&](const IntVector3D& voxel) {
        WriteKMXFuncInstanceHeader(this, kSpanInstance, baseName, m_nID, counts, output);
        if (!output)
            return;
        AppendKMXIntVectorKeyValue(*output, "origin", voxel * kVoxelUnits + offset, 1);
        AppendKMXItemAnglesKeyValue(*output, this);
        if (GetOutputConnections().Count() > 0)
            AppendKMXItemConnectionsBlock(*output, this);
        AppendKMXItemReplaceKeyValues(*output, this);
        output->AppendText(KMXEntityEditorFooter());
    });
    ExportSurfaceBrushes(counts, output);
}

void CItemBarrierAnchor::ExportSurfaceBrushes(CExportCounts* counts, CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CItemBarrierAnchor::ExportSurfaceBrushes");
    const CBarrierIndexUse use(false);
    const CBarrierVoxelIndex& index = use.Index();
    ForEachOpenSpanVoxel([&](const IntVector3D& voxel) {
        if (index.Owner(voxel, m_ForwardVector) == this)
            ExportPanelBrush(voxel, counts, output);
    });
}

void CItemBarrierAnchor::ExportPanelBrush(const IntVector3D& voxel, CExportCounts* counts, CUtlText* output)
{
    const bool glass = GetBarrierType() == BARRIER_TYPE_GLASS;
    WriteKMXEntityHeader(glass ? "func_detail" : "func_brush", "", counts, output);
    if (!output)
    {
        // The panel is a plain box, which compiles to its six sides: the
        // count needs no geometry, and the counting pass of every tick
        // meets a panel in each voxel of every barrier.
        counts->brushes += 1;
        counts->brushSides += CExportSolid::SIDE_COUNT;
        return;
    }
    if (!glass)
    {
        AppendBrushEntityKeys(*output, kFieldBrushKeys);
        const QVector3D origin =
            (ToQVector3D(m_VoxelPosition) + QVector3D(0.5f, 0.5f, 0.5f) + ToQVector3D(m_ForwardVector) * kGratingOriginAhead) *
            float(kVoxelUnits);
        AppendKMXIntVectorKeyValue(*output, "origin", RoundToIntVector3D(origin), 1);
    }
    const IntVector3D centre = voxel * kVoxelUnits + kHalfVoxel - m_ForwardVector * kPanelInset;
    CExportSolid panel(output);
    BuildBarrierPanelSolid(centre, m_ForwardVector, GetFaceUpVector(m_ForwardVector), kPanelBrushSize,
                           glass ? g_GlassPanelMaterial : g_GratingPanelMaterial, panel,
                           glass ? TEXTURE_MODE_GLASS : TEXTURE_MODE_PANEL);
    panel.Export(*counts, output);
    AppendKMXLine(*output, 0, "}");
}

// ---- Frame pieces and lighting --------------------------------------------------------------

void CItemBarrierAnchor::ExportBarrierRuns(CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CItemBarrierAnchor::ExportBarrierRuns");
    const CBarrierIndexUse use(true);
    CBarrierVoxelIndex& index = use.Index();
    index.ClearFramedEdges();
    const CUtlDynArray<CEditorItemBase*>& barriers = index.Barriers();
    for (int i = 0; i < barriers.Count(); ++i)
    {
        CItemBarrierAnchor* barrier = dynamic_cast<CItemBarrierAnchor*>(barriers[i]);
        const EditorItemDef_t* definition = barriers[i]->GetDefinition();
        if (!barrier || !definition || !g_ExportStats.itemTypes.IsValidIndex(definition->index))
            continue;
        barrier->ExportFrameAndLighting(index, g_ExportStats.CountsAt(definition->index), output);
    }
}

void CItemBarrierAnchor::ExportFrameAndLighting(CBarrierVoxelIndex& index, CExportCounts* counts, CUtlText* output)
{
    const IntVector3D& forward = m_ForwardVector;
    const int type = GetBarrierType();
    PanelEdge edges[4];
    DescribePanelEdges(forward, m_UpVector, output != nullptr, edges);
    const QVector3D middle =
        ToQVector3D(m_SpanMins) + (ToQVector3D(m_SpanMaxs) - ToQVector3D(m_SpanMins)) * 0.5f;
    IntVector3D closest = m_VoxelPosition;
    float closestDistance = Vec3LengthSqr(ToQVector3D(closest) - middle);

    // ForEachOpenSpanVoxel, with the index's bits for the chamber's cells.
    ForEachVoxelInBox(m_SpanMins, m_SpanMaxs, [&](const IntVector3D& voxel) {
        if (index.IsSolid(voxel))
            return;
        const float distance = Vec3LengthSqr(ToQVector3D(voxel) - middle);
        if (distance < closestDistance)
        {
            closest = voxel;
            closestDistance = distance;
        }
        if (index.Owner(voxel, forward) != this)
            return;
        for (const PanelEdge& edge : edges)
        {
            if (index.IsEdgeRecordSet(voxel, edge.framed))
                continue;
            const IntVector3D& side = edge.side;
            const IntVector3D& along = edge.along;
            if (PanelRunsOnAcrossEdge(index, voxel, forward, side, type))
            {
                // Only a join into a panel turning off beside it needs a piece.
                if (index.Covers(voxel + along, forward, type) && index.IsSolid(voxel + side + along) &&
                    !edge.IsPlusEndDone(index, voxel))
                    ExportFrameInstance(kFramePieceJoinPlus, voxel, edge.angles, counts, output);
                else if (index.Covers(voxel - along, forward, type) && index.IsSolid(voxel + side - along) &&
                         !edge.IsMinusEndDone(index, voxel))
                    ExportFrameInstance(kFramePieceJoinMinus, voxel, edge.angles, counts, output);
                continue;
            }
            const EdgeNeighbourhood n = DescribeEdge(index, voxel, forward, side, along, type);
            ExportFrameInstance(MinusEndPiece(n, edge.IsMinusEndDone(index, voxel)), voxel, edge.angles, counts,
                                output);
            ExportFrameInstance(PlusEndPiece(n, edge.IsPlusEndDone(index, voxel)), voxel, edge.angles, counts, output);
            index.SetEdgeRecord(voxel, edge.framed);
        }
    });

    char nameBuffer[kKMXNameBufferSize];
    const CUtlText name = KMXAffixedEntityName("", TargetBaseName(*this), m_nID, "-lighting", nameBuffer);
    WriteKMXEntityHeader("info_lighting", name, counts, output);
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
    AppendKMXIntVectorKeyValue(*output, "origin", voxel * kVoxelUnits + DefinitionOffset(*this), 1);
    AppendKMXIntVectorKeyValue(*output, "angles", angles, 1);
    output->AppendText(KMXEntityEditorFooter());
}
