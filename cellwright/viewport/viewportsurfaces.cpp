// The chamber's walls, floors and ceilings: which faces are front faces,
// their colours and corner shading, the textured squares and bevelled rims
// of the normal pass, the boxes of the depth-shadow pass, the pick quads,
// and the guide lines that show the hidden shell.
#include <math.h>

#include <array>

#include "cellwright/core/batchgeometry.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/profilescope.h"

namespace {

// Base colours by face, for walls whose tone flag is set and clear.
constexpr ColorRGBA kFaceColoursToned[kOrientationCount] = {
    {179, 180, 178, 255}, {206, 207, 205, 255}, {242, 243, 241, 255},
    {179, 180, 178, 255}, {206, 207, 205, 255}, {151, 153, 150, 255},
};
constexpr ColorRGBA kFaceColoursPlain[kOrientationCount] = {
    {169, 169, 168, 255}, {201, 202, 200, 255}, {238, 239, 237, 255},
    {169, 169, 168, 255}, {201, 202, 200, 255}, {145, 146, 142, 255},
};

// A corner's shade by its occlusion code 0..3.
constexpr float kCornerShades[4] = {1.0f, 0.95f, 0.88f, 0.72f};

// Selection colours.
constexpr ColorRGBA kDropTargetColour = {240, 255, 240, 255};
constexpr ColorRGBA kSelectionEndDragging = {211, 189, 119, 255};
constexpr ColorRGBA kSelectionEnd = {222, 198, 125, 255};
constexpr ColorRGBA kSelectionStartDragging = {232, 208, 131, 255};
constexpr ColorRGBA kSelectionSurfaceSelecting = {246, 234, 155, 255};
constexpr ColorRGBA kSelectionCaratDrag = {234, 223, 148, 255};
constexpr ColorRGBA kSelectionExtrudeHovered = {255, 255, 170, 255};
constexpr ColorRGBA kSelection = {255, 245, 163, 255};

// The rim's outer line, and its bevel's colour before shading.
constexpr ColorRGBA kRimLineColour = {64, 66, 65, 255};
constexpr ColorRGBA kRimBevelColour = {129, 131, 128, 255};
// How far the rim's inner and outer lines reach from the face's edge.
constexpr float kRimInner = 0.12f;
constexpr float kRimOuter = 0.15f;
// The light that shades a rim's bevel, a unit vector.
const QVector3D& RimLightDirection()
{
    static const QVector3D direction = [] {
        QVector3D light(1.0f, 2.0f, 3.0f);
        NormalizeVec3(light);
        return light;
    }();
    return direction;
}
// How deep the depth-shadow pass's box reaches behind a face.
constexpr float kShadowBoxDepth = 0.15f;

constexpr ColorRGBA kBackfacePickColour = {190, 210, 230, 255};
constexpr ColorRGBA kProfileLineColour = {0, 0, 0, 195};
constexpr ColorRGBA kShellOutlineColour = {0, 0, 0, 60};
constexpr int kShellOutlineWidth = 2;
constexpr int kShellOutlineSegments = 16;

uint8_t ClampToByte(int value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

// r, g and b times the factor, rounded half away from zero; alpha kept.
ColorRGBA ScaleColour(const ColorRGBA& colour, float factor)
{
    return ColorRGBA{ClampToByte(RoundHalfAwayFromZero(float(colour.r) * factor)),
                     ClampToByte(RoundHalfAwayFromZero(float(colour.g) * factor)),
                     ClampToByte(RoundHalfAwayFromZero(float(colour.b) * factor)), colour.a};
}

// The colour's shade for each corner occlusion code. A pure function of the
// colour, and faces share a handful of colours: the shades of recent colours
// are kept rather than twelve channels rounded again for every face.
const ColorRGBA* CornerShadesOf(const ColorRGBA& colour)
{
    struct Entry
    {
        uint32_t key;
        bool filled;
        ColorRGBA shades[4];
    };
    static Entry recent[64];
    const uint32_t key = uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16 |
                         uint32_t(colour.a) << 24;
    Entry& entry = recent[(key * 2654435761u) >> 26];  // Fibonacci hashing onto 64 entries
    if (!entry.filled || entry.key != key)
    {
        entry.key = key;
        entry.filled = true;
        for (int code = 0; code < 4; ++code)
            entry.shades[code] = ScaleColour(colour, kCornerShades[code]);
    }
    return entry.shades;
}

// Percentages are cut to whole ones before they scale a colour.
float WholePercent(double percent) { return float(trunc(percent) / 100.0); }

QVector3D Normal(int face) { return g_OrientationNormalsFloat[face]; }

// The four corners of face f of the voxel on the face's plane: corner 0 at
// (u0, v1), 1 at (u0, v0), 2 at (u1, v0), 3 at (u1, v1).
void FaceCornersFromAxes(const IntVector3D& voxel, int face, QVector3D corners[4])
{
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    const IntVector3D s = VoxelToSurfaceCoords(u, v, voxel, face);
    ComputePlaneRectCorners(u, v, float(s.x), float(s.y + 1), float(s.x + 1), float(s.y), float(s.z), corners);
}

// What a face of each orientation looks like from its voxel: the corners
// move with the voxel, so they are worked out once, at the origin.
struct FaceFrame
{
    QVector3D cornerOffsets[4];
    IntVector3D edgeDirections[4];  // outward, of edge i (corner i to corner i + 1)
};

const FaceFrame& FrameOf(int face)
{
    static const auto frames = [] {
        std::array<FaceFrame, kOrientationCount> built{};
        for (int f = 0; f < kOrientationCount; ++f)
        {
            FaceCornersFromAxes(IntVector3D(), f, built[size_t(f)].cornerOffsets);
            IntVector3D u, v;
            GetOrientationAxes(f, u, v);
            const IntVector3D directions[4] = {-u, -v, u, v};
            for (int edge = 0; edge < 4; ++edge)
                built[size_t(f)].edgeDirections[edge] = directions[edge];
        }
        return built;
    }();
    return frames[size_t(face)];
}

// Corners are whole numbers, so the sums are exact: the same corners as
// FaceCornersFromAxes gives for the voxel.
void FaceCorners(const IntVector3D& voxel, int face, QVector3D corners[4])
{
    const QVector3D origin = ToQVector3D(voxel);
    const FaceFrame& frame = FrameOf(face);
    for (int corner = 0; corner < 4; ++corner)
        corners[corner] = origin + frame.cornerOffsets[corner];
}

QVector3D FaceCentre(const IntVector3D& voxel, int face)
{
    return ToQVector3D(voxel) + QVector3D(0.5f, 0.5f, 0.5f) - Normal(face) * 0.5f;
}

bool IsDraggingItem() { return g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG; }

// The states in which the selection's corners take their dragging shades.
bool IsSelectionDragState(int state)
{
    switch (state)
    {
    case INTERACTION_CARAT_DRAG:
    case INTERACTION_PALETTE_DRAG:
    case INTERACTION_SURFACE_SELECTION:
    case INTERACTION_ITEM_DRAG:
    case INTERACTION_COPY_DRAG:
    case 16:  // no operation enters it; the mouse handling tests it as well
    case INTERACTION_PLACING:
        return true;
    default:
        return false;
    }
}

bool IsCleanScreenshotPending()
{
    const IEditorHostServices* host = GetEditorHostServices();
    return host && host->IsCleanScreenshotPending();
}

// fn(voxel, face) for faces 0..5 of every voxel of the chamber that has a
// wall, x outermost and z innermost.
template <class Fn>
void ForEachVoxelFace(Fn fn)
{
    const IntVector3D last = g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1);
    ForEachVoxelInBox(IntVector3D(), last, [&](const IntVector3D& voxel) {
        if (g_VoxelTestChamber.CellAt(voxel).faceBits == 0)
            return;
        for (int face = 0; face < kOrientationCount; ++face)
            fn(voxel, face);
    });
}

// fn(voxel, face) for every face that exists, in the order of
// ForEachVoxelFace: the face bits skip empty cells and absent faces, so a
// walk costs what the chamber shows rather than its whole grid.
template <class Fn>
void ForEachSurfaceFace(Fn fn)
{
    const IntVector3D last = g_VoxelTestChamber.ChamberSize() - IntVector3D(1, 1, 1);
    ForEachVoxelInBox(IntVector3D(), last, [&](const IntVector3D& voxel) {
        const unsigned faceBits = g_VoxelTestChamber.CellAt(voxel).faceBits;
        if (faceBits == 0)
            return;
        for (int face = 0; face < kOrientationCount; ++face)
            if ((faceBits >> face) & 1)
                fn(voxel, face);
    });
}

// ---- Corner occlusion --------------------------------------------------------------------------

// A solid neighbour at the offset adds amount to the counts of its corners
// (bit i for count i).
struct OcclusionNeighbour
{
    IntVector3D offset;
    int corners;
    int amount;
};

constexpr int K0 = 1, K1 = 2, K2 = 4, K3 = 8;

// Walls: the neighbours on either side, the one above (twice, for both upper
// corners) and the four diagonal ones; the one below never counts.
constexpr OcclusionNeighbour kWallNeighbours[4][7] = {
    {{{0, -1, 0}, K0 | K3, 1}, {{0, 1, 0}, K1 | K2, 1}, {{0, 0, 1}, K2 | K3, 2}, {{0, -1, -1}, K0, 1},
     {{0, 1, -1}, K1, 1}, {{0, -1, 1}, K3, 1}, {{0, 1, 1}, K2, 1}},
    {{{-1, 0, 0}, K1 | K2, 1}, {{1, 0, 0}, K0 | K3, 1}, {{0, 0, 1}, K2 | K3, 2}, {{-1, 0, -1}, K1, 1},
     {{1, 0, -1}, K0, 1}, {{-1, 0, 1}, K2, 1}, {{1, 0, 1}, K3, 1}},
    {{{0, -1, 0}, K1 | K2, 1}, {{0, 1, 0}, K0 | K3, 1}, {{0, 0, 1}, K2 | K3, 2}, {{0, -1, -1}, K1, 1},
     {{0, 1, -1}, K0, 1}, {{0, -1, 1}, K2, 1}, {{0, 1, 1}, K3, 1}},
    {{{1, 0, 0}, K1 | K2, 1}, {{-1, 0, 0}, K0 | K3, 1}, {{0, 0, 1}, K2 | K3, 2}, {{1, 0, -1}, K1, 1},
     {{-1, 0, -1}, K0, 1}, {{1, 0, 1}, K2, 1}, {{-1, 0, 1}, K3, 1}},
};

// Floors: the ring around the voxel at its own height...
constexpr OcclusionNeighbour kFloorNeighbours[8] = {
    {{-1, 0, 0}, K0 | K3, 1}, {{0, -1, 0}, K0 | K1, 1}, {{1, 0, 0}, K1 | K2, 1}, {{0, 1, 0}, K2 | K3, 1},
    {{-1, -1, 0}, K0, 1},     {{1, -1, 0}, K1, 1},      {{1, 1, 0}, K2, 1},      {{-1, 1, 0}, K3, 1},
};
// ...and, away from the chamber's top, the voxel above it and its ring.
constexpr OcclusionNeighbour kFloorNeighboursAbove[9] = {
    {{0, 0, 1}, K0 | K1 | K2 | K3, 1},
    {{-1, 0, 1}, K0 | K3, 1},
    {{0, -1, 1}, K0 | K1, 1},
    {{1, 0, 1}, K1 | K2, 1},
    {{0, 1, 1}, K2 | K3, 1},
    {{-1, -1, 1}, K0, 1},
    {{-1, 1, 1}, K3, 1},
    {{1, -1, 1}, K1, 1},
    {{1, 1, 1}, K2, 1},
};

template <int N>
void AddSolidNeighbours(const IntVector3D& voxel, const OcclusionNeighbour (&neighbours)[N], int counts[4])
{
    for (const OcclusionNeighbour& neighbour : neighbours)
    {
        if (!g_VoxelTestChamber.IsSolid(voxel + neighbour.offset))
            continue;
        for (int corner = 0; corner < 4; ++corner)
            if (neighbour.corners & (1 << corner))
                counts[corner] += neighbour.amount;
    }
}

// The wall faces 0, 1, 3 and 4 in the order of kWallNeighbours.
int WallTableRow(int face) { return face < 3 ? face : face - 1; }

}  // namespace

// ---- Which faces are drawn, and in what colour ---------------------------------------------------

void CQJqEditorViewport::ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2,
                                                    int* c3)
{
    int counts[4] = {0, 0, 0, 0};
    const int top = g_VoxelTestChamber.ChamberSize().z - 1;
    if (face == ORIENTATION_FLOOR)
    {
        if (m_RenderSettings.ambientFloor)
        {
            AddSolidNeighbours(voxel, kFloorNeighbours, counts);
            if (voxel.z < top - 1)
                AddSolidNeighbours(voxel, kFloorNeighboursAbove, counts);
        }
    }
    else if (IsOrientation(face) && face != ORIENTATION_CEILING && m_RenderSettings.ambientWalls)
    {
        AddSolidNeighbours(voxel, kWallNeighbours[WallTableRow(face)], counts);
        // Nothing lies above the top layer to shade its upper corners.
        if (voxel.z == top)
            counts[2] = counts[3] = 0;
    }
    int* outputs[4] = {c0, c1, c2, c3};
    for (int corner = 0; corner < 4; ++corner)
        *outputs[corner] = counts[corner] > 3 ? 3 : counts[corner];
}

bool CQJqEditorViewport::GetFaceCameraFacing(const IntVector3D& voxel, int face, float* weight) const
{
    if (face < 0 || face >= kOrientationCount || !g_VoxelTestChamber.IsInBounds(voxel) ||
        !g_VoxelTestChamber.IsSurfaceFace(voxel, face))
        return false;
    // The shadow map sees the room from the light, whatever the eye sees.
    if (m_nRenderPassBits & PASS_BIT_DEPTH_SHADOW)
        return face != ORIENTATION_CEILING;

    const QVector3D toFace = FaceCentre(voxel, face) - m_MainCamera.m_Eye;
    const float along = Vec3Dot(toFace, Normal(face));
    // The eye on the room's side sees the face whole, with or without fading
    // (the weight below is then at least 1): no distance needed.
    if (along <= 0.0f)
    {
        if (weight)
            *weight = 1.0f;
        return true;
    }
    // Seen from behind: gone, unless fading keeps a face seen almost edge-on
    // (the eye is off the face's plane, so the distance is not 0).
    const int fadeDistance = m_RenderSettings.facingFadeDistance;
    bool facing = false;
    float facingWeight = -1.0f;
    if (fadeDistance > 0)
    {
        const float w = 1.0f - along / (Vec3Length(toFace) / float(fadeDistance) * 0.15f);
        facing = w > 0.0f;
        facingWeight = w < 0.0f ? 0.0f : w;
    }
    if (weight)
        *weight = facingWeight;
    return facing;
}

ColorRGBA CQJqEditorViewport::GetFaceColor(const IntVector3D& voxel, int face, const ColorRGBA& base,
                                           bool quindleable) const
{
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    if (IsDraggingItem())
    {
        CEditorItemBase* dragged = g_EditorItemFactory.GetSelectedItem();
        if (dragged && dragged->IsSpecialDropTarget(voxel, g_OrientationNormals[face]))
            return kDropTargetColour;
    }

    ColorRGBA colour = base;
    const CVoxelSelection& selection = chamber.GetSelection();
    const SelectionCorner_t& start = selection.GetStart();
    const SelectionCorner_t& end = selection.GetEnd();
    const bool selected = selection.IsSurface()
                              ? face == start.face && chamber.IsVoxelOnSelectionFace(voxel, face)
                              : chamber.IsVoxelInSelection(voxel) ||
                                    chamber.IsVoxelInSelection(voxel - g_OrientationNormals[face]);
    if (selected && !IsCleanScreenshotPending())
    {
        const bool dragging = IsSelectionDragState(g_InteractionState);
        if (end.voxel == voxel && end.face == face)
            colour = dragging ? kSelectionEndDragging : kSelectionEnd;
        else if (dragging && start.voxel == voxel && start.face == face)
            colour = kSelectionStartDragging;
        else if (g_InteractionState == INTERACTION_SURFACE_SELECTION)
            colour = kSelectionSurfaceSelecting;
        else if (g_InteractionState == INTERACTION_CARAT_DRAG)
            colour = kSelectionCaratDrag;
        else
            colour = m_nHoverPick == RENDER_NAME_HANDLE_EXTRUDE ? kSelectionExtrudeHovered : kSelection;
    }

    // Lower floors read darker, so that height shows at a glance.
    if (m_RenderSettings.verticalCue)
        colour = ScaleColour(colour, WholePercent(100.0 - chamber.ChamberSize().z * 1.3 + voxel.z * 2.0));
    // With a shadow map, the shadow's own darkening would wash out the
    // quindleable walls; they are drawn darker to keep them apart.
    if (m_LightCamera.m_nWidth != 0)
        colour = ScaleColour(colour, WholePercent((quindleable ? 0.75 : 1.0) * 100.0));
    return colour;
}

// ---- The faces ----------------------------------------------------------------------------------

void CQJqEditorViewport::DrawOpaqueVoxels()
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::DrawOpaqueVoxels");
    const int bits = m_nRenderPassBits;
    if (!(bits & PASS_BIT_OPAQUE) || (bits & PASS_BIT_GLOW))
        return;
    // While a handle or the carat is dragged, picks go through the chamber.
    if ((bits & PASS_BIT_PICKING) &&
        (g_InteractionState == INTERACTION_HANDLE_DRAG || g_InteractionState == INTERACTION_CARAT_DRAG))
        return;
    // Nothing can have changed since the normal pass when it drew in the
    // context just before this one.
    if (m_nRenderPassIndex == RENDER_PASS_FLASHLIGHT && m_FaceRecording.IsFromPreviousContext())
        RedrawRecordedFaces();
    else
        DrawFacesOfPass();
}

void CQJqEditorViewport::DrawFacesOfPass()
{
    const int bits = m_nRenderPassBits;
    const bool recorded = m_nRenderPassIndex == RENDER_PASS_NORMAL && !(bits & PASS_BIT_PICKING);
    if (recorded)
        m_FaceRecording.Start();
    CBatchGeometrySurfaceTexturePrivate squares;
    CBatchGeometryQuadPrivate rims;
    ImmDraw_LoadName(RENDER_NAME_SURFACE);
    ImmDraw_PushMatrix();
    ImmDraw_Enable(IMMDRAW_BLEND);
    if (bits & PASS_BIT_DEPTH_SHADOW)
        DrawShadowCasters();
    else
        DrawVisibleFaces(squares, rims);
    if (recorded)
        m_nFaceBatchesWhileWalking = m_FaceRecording.BatchCount();
    ImmDraw_Disable(IMMDRAW_BLEND);
    ImmDraw_PopMatrix();
    rims.FlushAll();
    squares.FlushAll();
    if (recorded)
        m_FaceRecording.Stop();
}

// The flashlight pass copies the batches the normal pass recorded just
// before it rather than walking and shading the faces a second time.
void CQJqEditorViewport::RedrawRecordedFaces()
{
    ImmDraw_LoadName(RENDER_NAME_SURFACE);
    ImmDraw_PushMatrix();
    ImmDraw_Enable(IMMDRAW_BLEND);
    m_FaceRecording.Replay(0, m_nFaceBatchesWhileWalking);
    ImmDraw_Disable(IMMDRAW_BLEND);
    ImmDraw_PopMatrix();
    m_FaceRecording.Replay(m_nFaceBatchesWhileWalking, m_FaceRecording.BatchCount());
    m_FaceRecording.RestoreFinalState();
}

void CQJqEditorViewport::DrawVisibleFaces(CBatchGeometrySurfaceTexturePrivate& squares,
                                          CBatchGeometryQuadPrivate& rims)
{
    const bool picking = (m_nRenderPassBits & PASS_BIT_PICKING) != 0;
    const CPickReach reach = PickReachOfRunningPick();
    ForEachSurfaceFace([&](const IntVector3D& voxel, int face) {
        // A face the pick's pixel cannot reach, from the front or from
        // behind, adds no hit: it is left out.
        if (picking)
        {
            QVector3D corners[4];
            FaceCorners(voxel, face, corners);
            if (!reach.CouldHit(corners, 4))
                return;
        }
        float weight = 0.0f;
        if (GetFaceCameraFacing(voxel, face, &weight))
            DrawTexturedSquareXYShaded(face, voxel, weight, squares, rims);
        else if (picking)
            DrawBackfaceSelection(voxel, face);
    });
}

namespace {

// Where the depth-shadow pass puts a face's box: from the face's far
// corner to its near corner moved behind the wall, in a shade by face.
struct ShadowCasterBox
{
    QVector3D a, b;
    ColorRGBA colour;
};

ShadowCasterBox ShadowCasterBoxOf(const IntVector3D& voxel, int face)
{
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    const QVector3D centre = FaceCentre(voxel, face);
    const QVector3D halfU = ToQVector3D(u) * 0.5f, halfV = ToQVector3D(v) * 0.5f;
    return ShadowCasterBox{centre - halfU - halfV,
                           centre + halfU + halfV - ToQVector3D(g_OrientationNormals[face]) * kShadowBoxDepth,
                           ColorRGBA{32, uint8_t(face * 32), 32, 255}};
}

constexpr int kBoxFaces = 6;
constexpr int kAllBoxFaces = 63;

// Boxes gathered to be drawn as few batches: as many as a batch holds
// within 16-bit indices (6 quads of 6 indices each per box).
class ShadowCasterRun
{
public:
    static constexpr int kBoxesPerBatch = CBatchGeometry::kMaxIndicesPerFlush / (kBoxFaces * 6);

    ~ShadowCasterRun() { Flush(); }

    void Add(const ShadowCasterBox& box)
    {
        if (m_nCount == kBoxesPerBatch)
            Flush();
        m_Boxes[m_nCount++] = box;
    }

    void Flush()
    {
        if (m_nCount == 0)
            return;
        // The last box's colour stays current, as after drawing each box alone.
        ImmDraw_Color4ubv(m_Boxes[m_nCount - 1].colour);
        CImmDrawBatch batch(IMMDRAW_QUAD, m_nCount * kBoxFaces);
        for (int i = 0; i < m_nCount; ++i)
            EmitBoxFaces(batch, m_Boxes[i].a, m_Boxes[i].b, m_Boxes[i].colour, kAllBoxFaces);
        m_nCount = 0;
    }

private:
    ShadowCasterBox m_Boxes[kBoxesPerBatch];
    int m_nCount = 0;
};

}  // namespace

void CQJqEditorViewport::DrawShadowCasterBoxes()
{
    // Every face but the ceilings casts, whatever the eye sees.
    ShadowCasterRun run;
    ForEachSurfaceFace([&](const IntVector3D& voxel, int face) {
        if (face != ORIENTATION_CEILING)
            run.Add(ShadowCasterBoxOf(voxel, face));
    });
}

void CQJqEditorViewport::DrawShadowCasters()
{
    // The boxes follow from the face bits alone, which change only when the
    // chamber's cache is rebuilt after an edit: between edits the last
    // pass's vertices are copied rather than worked out from the whole grid.
    const uint32_t faceGeneration = g_VoxelTestChamber.GetFaceBitsGeneration();
    const IntVector3D chamberSize = g_VoxelTestChamber.ChamberSize();
    const bool sameFaces =
        faceGeneration == m_nShadowCasterFaceGeneration && chamberSize == m_ShadowCasterChamberSize;
    if (m_ShadowCasterRecording.DrawAgainOrRecord(sameFaces, [this] { DrawShadowCasterBoxes(); }))
    {
        m_nShadowCasterFaceGeneration = faceGeneration;
        m_ShadowCasterChamberSize = chamberSize;
    }
}

namespace {

// A face's names as the picking pass reads them back: the face, then the
// voxel's coordinates.
constexpr int kFaceNameCount = 4;

void PushFaceNames(int face, const IntVector3D& voxel)
{
    const unsigned int names[kFaceNameCount] = {unsigned(face), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z)};
    for (unsigned int name : names)
        ImmDraw_PushName(name);
}

void PopFaceNames()
{
    for (int i = 0; i < kFaceNameCount; ++i)
        ImmDraw_PopName();
}

// The face as one quad under its names.
void DrawFacePickingQuad(int face, const IntVector3D& voxel, const QVector3D (&corners)[4])
{
    PushFaceNames(face, voxel);
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    for (const QVector3D& corner : corners)
        ImmDraw_Vertex(corner);
    ImmDraw_End();
    PopFaceNames();
}

// The square's corners with the whole texture, each corner darkened by the
// edge code before it; its centre takes the corners' average shade.
void FillShadedSquare(BatchPrimitive& square, const QVector3D (&corners)[4], const ColorRGBA& colour,
                      const int (&codes)[4])
{
    static const float kTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const ColorRGBA* const shades = CornerShadesOf(colour);
    int sums[4] = {0, 0, 0, 0};
    for (int corner = 0; corner < 4; ++corner)
    {
        // Code i shades corner i + 1.
        const ColorRGBA shade = shades[codes[(corner + 3) & 3] & 3];
        square.vertices[corner] = corners[corner];
        square.texcoords[corner][0] = kTexCoords[corner][0];
        square.texcoords[corner][1] = kTexCoords[corner][1];
        square.colors[corner] = shade;
        sums[0] += shade.r;
        sums[1] += shade.g;
        sums[2] += shade.b;
        sums[3] += shade.a;
    }
    square.centerColor =
        ColorRGBA{uint8_t(sums[0] / 4), uint8_t(sums[1] / 4), uint8_t(sums[2] / 4), uint8_t(sums[3] / 4)};
}

}  // namespace

void CQJqEditorViewport::DrawTexturedSquareXYShaded(int face, const IntVector3D& voxel, float facingWeight,
                                                    CBatchGeometrySurfaceTexturePrivate& squares,
                                                    CBatchGeometryQuadPrivate& rims)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::DrawTexturedSquareXYShaded");
    if (!IsOrientation(face))
        return;
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    if (m_nRenderPassBits & PASS_BIT_DEPTH_SHADOW)
    {
        const ShadowCasterBox box = ShadowCasterBoxOf(voxel, face);
        DrawBoxFaces(box.a, box.b, box.colour, kAllBoxFaces);
        return;
    }

    QVector3D corners[4];
    FaceCorners(voxel, face, corners);
    if (m_nRenderPassBits & PASS_BIT_PICKING)
    {
        DrawFacePickingQuad(face, voxel, corners);
        return;
    }

    const bool quindleable = chamber.IsQuindleable(voxel, face);
    int variant = 0;
    bool toned = true;
    chamber.GetWallTextureInfo(voxel, face, variant, toned);
    const CUtlDynArray<int>& set = quindleable ? m_QuindleableGridTextures : m_PlainGridTextures;
    const int texture = chamber.IsGoo(voxel) ? m_nGooTexture : set.IsValidIndex(variant) ? set[variant] : 0;

    const ColorRGBA colour =
        GetFaceColor(voxel, face, (toned ? kFaceColoursToned : kFaceColoursPlain)[face], quindleable);
    int codes[4];
    chamber.GetFaceEdgeCodes(voxel, face, codes[0], codes[1], codes[2], codes[3]);
    if (BatchPrimitive* square = squares.AddPrimitive(texture))
        FillShadedSquare(*square, corners, colour, codes);
    DrawOutline(voxel, face, facingWeight, rims);
}

namespace {

// The rim along one edge of a face: the edge's corners c0 and c1, and the
// rim's inner line a0-a1 and outer line b0-b1 leaning back from them.
struct RimEdge
{
    QVector3D c0, c1, a0, a1, b0, b1;
};

// Only where the wall turns a corner into a wall the camera cannot see from
// the cut side, along edge direction e of the face with normal n.
bool HasRim(const IntVector3D& voxel, const IntVector3D& e, const IntVector3D& n)
{
    return g_VoxelTestChamber.IsSolid(voxel + e) && g_VoxelTestChamber.IsSolid(voxel + e - n);
}

RimEdge RimAlongEdge(const IntVector3D& voxel, const IntVector3D& e, const IntVector3D& n, const QVector3D& c0,
                     const QVector3D& c1)
{
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const IntVector3D t = e.Cross(n);
    const QVector3D ef = ToQVector3D(e), tf = ToQVector3D(t), nf = ToQVector3D(n);
    RimEdge rim{c0, c1, c0 + (ef + tf - nf) * kRimInner, c1 + (ef - tf - nf) * kRimInner,
                c0 + (ef + tf - nf) * kRimOuter, c1 + (ef - tf - nf) * kRimOuter};
    // Rims along a straight edge meet end to end; at an inside corner the
    // rim runs on into the corner.
    if (!(chamber.IsSolid(voxel + t - n) && chamber.IsSolid(voxel + e - n + t)))
    {
        rim.a0 = rim.a0 - tf * 0.24f;
        rim.b0 = rim.b0 - tf * 0.3f;
    }
    if (!(chamber.IsSolid(voxel - t - n) && chamber.IsSolid(voxel + e - n - t) && chamber.IsSolid(voxel - t)))
    {
        rim.a1 = rim.a1 + tf * 0.24f;
        rim.b1 = rim.b1 + tf * 0.3f;
    }
    return rim;
}

// The bevel lit by the rim's light, by how it leans.
ColorRGBA RimBevelColour(const RimEdge& rim)
{
    const float s = Vec3Dot(Cross(rim.a1 - rim.a0, rim.c0 - rim.a0), RimLightDirection());
    return ScaleColour(kRimBevelColour, WholePercent(100.0 - 0.5 * (1.0 - double(s)) * 35.0));
}

void AddRimQuad(CBatchGeometryQuadPrivate& rims, const QVector3D (&corners)[4], const ColorRGBA& colour)
{
    BatchPrimitive* record = rims.AddPrimitive(0);
    if (!record)
        return;
    for (int i = 0; i < 4; ++i)
    {
        record->vertices[i] = corners[i];
        record->colors[i] = colour;
    }
    record->centerColor = colour;
}

// The bevel and the outer line; as the weight falls the bevel shrinks onto
// the outer line.
void AddRimQuads(CBatchGeometryQuadPrivate& rims, const RimEdge& rim, float w)
{
    const QVector3D a0w = rim.b0 + (rim.a0 - rim.b0) * w, a1w = rim.b1 + (rim.a1 - rim.b1) * w;
    const QVector3D c0w = a0w + (rim.c0 - a0w) * w, c1w = a1w + (rim.c1 - a1w) * w;
    AddRimQuad(rims, {c0w, a0w, a1w, c1w}, RimBevelColour(rim));
    AddRimQuad(rims, {a0w, rim.b0, rim.b1, a1w}, kRimLineColour);
}

}  // namespace

void CQJqEditorViewport::DrawOutline(const IntVector3D& voxel, int face, float facingWeight,
                                     CBatchGeometryQuadPrivate& rims)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::DrawOutline");
    if ((m_nRenderPassBits & (PASS_BIT_PICKING | PASS_BIT_DEPTH_SHADOW)) || !IsOrientation(face) ||
        g_VoxelTestChamber.IsSolid(voxel))
        return;
    const IntVector3D& n = g_OrientationNormals[face];
    QVector3D corners[4];
    FaceCorners(voxel, face, corners);
    const IntVector3D* const edgeDirections = FrameOf(face).edgeDirections;
    for (int edge = 0; edge < 4; ++edge)
    {
        const IntVector3D& e = edgeDirections[edge];
        if (HasRim(voxel, e, n))
            AddRimQuads(rims, RimAlongEdge(voxel, e, n, corners[edge], corners[(edge + 1) & 3]), facingWeight);
    }
}

void CQJqEditorViewport::DrawBackfaceSelection(const IntVector3D& voxel, int face)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::DrawBackfaceSelection");
    if (!(m_nRenderPassBits & PASS_BIT_PICKING) || !IsOrientation(face) || !g_VoxelTestChamber.IsInBounds(voxel) ||
        !g_VoxelTestChamber.IsSurfaceFace(voxel, face))
        return;
    const bool everyFace = m_bAltHeld && IsDraggingItem();
    if (!everyFace && !((m_nBackfacePickMask >> face) & 1))
        return;
    PushFaceNames(face, voxel);
    // The opposite face's corners, moved back onto this face's plane, wind
    // the other way round: the quad faces the eye behind the wall.
    const int opposite = OppositeOrientation(face);
    QVector3D corners[4];
    FaceCorners(voxel, opposite, corners);
    for (QVector3D& corner : corners)
        corner = corner + Normal(opposite);
    DrawQuad(corners, kBackfacePickColour);
    PopFaceNames();
}

// ---- Guide lines ----------------------------------------------------------------------------------

bool CQJqEditorViewport::AreShellOutlinesShown() const
{
    const bool shellShown = g_InteractionState == INTERACTION_ORBIT || g_InteractionState == INTERACTION_CARAT_DRAG ||
                            m_nBackfacePickMask != 0 || m_bAltHeld;
    return m_RenderSettings.backfaceOutlines && shellShown;
}

void CQJqEditorViewport::DrawVoxelDecorators()
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::DrawVoxelDecorators");
    if (!(m_nRenderPassBits & PASS_BIT_NORMAL))
        return;
    ImmDraw_LoadName(RENDER_NAME_SURFACE);
    ImmDraw_PushMatrix();
    ImmDraw_Enable(IMMDRAW_BLEND);
    ImmDraw_DepthMask(false);
    const bool shellOutlines = AreShellOutlinesShown();
    auto decorate = [&](const IntVector3D& voxel, int face) {
        if (m_RenderSettings.profileLines && GetFaceCameraFacing(voxel, face, nullptr))
            DrawFrontFaceProfile(voxel, face);
        else if (shellOutlines)
            DrawBackfaceOutline(voxel, face, nullptr, kShellOutlineColour);
    };
    // Without the shell's outlines only existing front faces draw anything.
    if (shellOutlines)
        ForEachVoxelFace(decorate);
    else
        ForEachSurfaceFace(decorate);
    ImmDraw_DepthMask(true);
    ImmDraw_Disable(IMMDRAW_BLEND);
    ImmDraw_PopMatrix();
}

void CQJqEditorViewport::DrawFrontFaceProfile(const IntVector3D& voxel, int face)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::DrawFrontFaceProfile");
    const int width = m_RenderSettings.profileStyle;
    if (width < 1 || !IsOrientation(face))
        return;
    IntVector3D u, v;
    GetOrientationAxes(face, u, v);
    const IntVector3D directions[4] = {u, v, -u, -v};
    // The face's first corner, from which the sides are walked round.
    static const IntVector3D kFirstCorner[kOrientationCount] = {
        IntVector3D(0, 0, 0), IntVector3D(1, 0, 0), IntVector3D(0, 0, 0),
        IntVector3D(1, 1, 0), IntVector3D(0, 1, 0), IntVector3D(0, 1, 1),
    };
    IntVector3D point = voxel + kFirstCorner[face];
    const IntVector3D& n = g_OrientationNormals[face];
    for (int side = 0; side < 4; ++side)
    {
        // The voxel behind the wall across this side.
        const IntVector3D behind = voxel + directions[side] - n;
        point += directions[side];
        if (g_VoxelTestChamber.IsSolid(behind) ||
            GetFaceCameraFacing(behind, OrientationFromNormal(directions[side]), nullptr))
            continue;
        g_nLineWidth = width;
        ImmDraw_Begin(width < 2 ? IMMDRAW_LINE : IMMDRAW_QUAD, 1);
        const QVector3D from = ToQVector3D(point);
        EmitLineSegment(from, from + ToQVector3D(directions[(side + 1) & 3]), kProfileLineColour, kProfileLineColour,
                        true);
        ImmDraw_End();
    }
}

void CQJqEditorViewport::DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                                             const ColorRGBA& colour)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::DrawBackfaceOutline");
    if (!IsOrientation(face))
        return;
    const CVoxelTestChamber& chamber = g_VoxelTestChamber;
    if (!item && (!AreShellOutlinesShown() || chamber.IsSolid(voxel)))
        return;
    const QVector3D centre = ToQVector3D(voxel) + QVector3D(0.5f, 0.5f, 0.5f);
    const QVector3D n = Normal(face);
    const QVector3D& eye = m_MainCamera.m_Eye;
    const IntVector3D* const edgeDirections = FrameOf(face).edgeDirections;
    for (int corner = 0; corner < 4; ++corner)
    {
        const IntVector3D& e0 = edgeDirections[corner];
        const IntVector3D& e1 = edgeDirections[(corner + 1) & 3];
        const IntVector3D d = e0 + e1;
        bool drawn;
        if (item)
        {
            const bool side0 = chamber.IsVoxelOccupiedByItem(voxel + e0, item);
            const bool side1 = chamber.IsVoxelOccupiedByItem(voxel + e1, item);
            drawn = !chamber.IsVoxelOccupiedByItem(voxel + d, item) && side0 == side1;
        }
        else
        {
            const QVector3D e0f = ToQVector3D(e0), e1f = ToQVector3D(e1);
            drawn = chamber.IsSolid(voxel + d) && chamber.IsSolid(voxel + e0) == chamber.IsSolid(voxel + e1) &&
                    Vec3Dot(centre + e0f * 0.5f - eye, e0f) < 0.0f && Vec3Dot(centre + e1f * 0.5f - eye, e1f) < 0.0f;
        }
        if (!drawn)
            continue;
        const QVector3D df = ToQVector3D(d);
        DrawSegmentedLine(centre + (df + n) * 0.5f, centre + (df - n) * 0.5f, colour, kShellOutlineWidth,
                          kShellOutlineSegments);
    }
}
