// The exit signs: where the single-player exit door puts its two signs, how
// they and the cooperative door's fixed signs are drawn, and their overlays
// in the map.
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/infooverlay.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/itemclasses/itemdoorexit.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/signagetable.h"

namespace {

// Half the width of a sign beside the door, and of a cooperative sign, in
// voxels.
constexpr float kSignHalfSize = 0.1125f;
// The cooperative signs' centres are 0.25 voxels apart and each sign is 0.2375 wide, which leaves
// a gap of 0.0125 between them.
constexpr float kCoopSignHalfSize = 0.11875f;
// How far a sign stands off its wall, against flickering into it.
constexpr float kSignLift = 0.02f;

// The door-exit textures of the signage table.
constexpr int kFigureSignTexture = 0;
constexpr int kArrowSignTexture = 1;
constexpr int kOrangeCoopSignTexture = 2;
constexpr int kBlueCoopSignTexture = 3;

// The signs' overlay materials and their size in map units.
constexpr int kFigureSignMaterial = 0;
constexpr int kArrowSignMaterial = 1;
constexpr int kSignOverlayUnits = 32;

const ColorRGBA kSignColour = {255, 255, 255, 255};

bool HasSign(const ItemConnectionPoint_t& point) { return point.groupID != -1; }

// False without a viewport as well, so the signs are skipped then.
bool IsNormalPass()
{
    const IEditorViewServices* viewport = FindEditorViewport();
    return viewport && (viewport->GetRenderPassBits() & PASS_BIT_NORMAL) != 0;
}

// Asked when the signs are chosen and again at each draw, but not at export.
bool IsSignSpotFree(const ItemConnectionPoint_t& point)
{
    return g_VoxelTestChamber.IsSurfacePointFree(point.voxel, point.face, point.position);
}

// Where a sign sits: between the point and its signage position.
QVector3D SignCentre(const ItemConnectionPoint_t& point) { return (point.position + point.signagePosition) * 0.5f; }

// One textured square about centre, its texture's s along u and t along v.
void DrawSignQuad(int texture, const QVector3D& centre, const QVector3D& u, const QVector3D& v, const QVector3D& lift)
{
    // u and v are half extents: a length of 0.1125 gives a square 0.225 voxels wide. The corners
    // run counter-clockwise seen from the side u cross v points to, and the texture's t = 0 edge
    // lies on the -v side.
    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, texture);
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    ImmDraw_TexCoord2f(0.0f, 1.0f);
    ImmDraw_Vertex(centre - u + v + lift);
    ImmDraw_TexCoord2f(0.0f, 0.0f);
    ImmDraw_Vertex(centre - u - v + lift);
    ImmDraw_TexCoord2f(1.0f, 0.0f);
    ImmDraw_Vertex(centre + u - v + lift);
    ImmDraw_TexCoord2f(1.0f, 1.0f);
    ImmDraw_Vertex(centre + u + v + lift);
    ImmDraw_End();
}

// The signs are decoration: not pickable, untinted.
void BeginSigns()
{
    // Each call needs a matching EndSigns, which takes the matrix off the stack and turns
    // texturing off again.
    ImmDraw_PushMatrix();
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_LoadName(RENDER_NAME_NONE);
    ImmDraw_Color4ubv(kSignColour);
}

void EndSigns()
{
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
    ImmDraw_PopMatrix();
}

void WriteSignOverlay(int material, const char* targetName, const ItemConnectionPoint_t& point,
                      const IntVector3D& forward, CExportCounts& counts, CUtlText* output)
{
    const ItemOverlay_t overlay = BorrowedOverlay(GetSignageTable().GetSignageMaterial(material).Text(), targetName,
                                                  IntVector3D(kSignOverlayUnits, kSignOverlayUnits, 0));
    // Scaled to map units before rounding; rounding in voxels would throw the sign onto a whole
    // voxel position.
    const IntVector3D origin = RoundToIntVector3D(SignCentre(point) * float(kVoxelUnits));
    WriteKMXInfoOverlay(overlay, origin, g_OrientationNormals[point.face], forward, 1.0f, 1.0f, counts, output);
}

}  // namespace

// ---- Placement ------------------------------------------------------------------------------

bool CItemExitDoorBase::AreInputRoutesComplete() const
{
    for (int i = 0; i < m_InputConnections.Count(); ++i)
    {
        // Connections that are not antlines have no route to wait for and never hold the signs up.
        const auto* antline = dynamic_cast<const CEditorItemConnectionAntLine*>(m_InputConnections[i]);
        if (antline && antline->GetType() == CONNECTION_STANDARD && !antline->IsRouteDone())
            return false;
    }
    return true;
}

void CItemExitDoorBase::UpdateSignagePlacement()
{
    // While a route is still being searched the flag stays set and the former signs stay in place,
    // so the next draw or export tries again.
    if (!m_bSignageDirty || !AreInputRoutesComplete())
        return;
    // Cleared before the search and whatever its result, so a door without room for signs does not
    // search again on every draw.
    m_bSignageDirty = false;
    m_SignA.groupID = -1;
    m_SignB.groupID = -1;

    // Free wall points, in walking order, and how many each group id has.
    CUtlDynArray<ItemConnectionPoint_t> candidates;
    // Indexed by the points' groupID, not by the position of their list in groups.
    CUtlDynArray<int> countByGroup;
    const CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>& groups = GetConnectionPoints();
    for (int group = 0; group < groups.Count(); ++group)
    {
        for (int index = 0; index < groups[group].Count(); ++index)
        {
            const ItemConnectionPoint_t& point = groups[group][index];
            // The face is range-checked before it indexes the normals. A normal without a z part
            // means a wall, which rules out floors and ceilings.
            const bool onWall = point.face >= 0 && point.face < kOrientationCount &&
                                g_OrientationNormals[point.face].z == 0;
            // A negative groupID must not get past here: it would index the counts below, and -1
            // stands for no sign.
            if (!IsConnectionPointFree(group, index) || !onWall || point.occupant || point.groupID < 0 ||
                !IsSignSpotFree(point))
                continue;
            candidates.AddToTail(point);
            // Grown just far enough to hold this id: id 4 in an empty list makes five entries.
            if (point.groupID >= countByGroup.Count())
                countByGroup.SetCount(point.groupID + 1);
            ++countByGroup[point.groupID];
        }
    }

    // The lowest id with at least two free points wins. With counts 1, 0, 3, 2 that is id 2,
    // although id 3 would do as well.
    int chosen = -1;
    for (int id = 0; id < countByGroup.Count() && chosen < 0; ++id)
        if (countByGroup[id] >= 2)
            chosen = id;
    // Both signs or neither: a single free point is not used.
    if (chosen < 0)
        return;
    for (int i = 0; i < candidates.Count(); ++i)
    {
        if (candidates[i].groupID != chosen)
            continue;
        // The first point of the group becomes the figure and the second the arrow; further ones
        // are left alone. HasSign can tell the two apart because candidates have ids of 0 or more.
        if (!HasSign(m_SignA))
            m_SignA = candidates[i];
        else
        {
            m_SignB = candidates[i];
            return;
        }
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void CItemExitDoorBase::DrawExitSignage()
{
    if (!IsNormalPass())
        return;
    // Placement is done lazily here, and does nothing unless the flag is set.
    UpdateSignagePlacement();
    const CSignageTable& table = GetSignageTable();
    BeginSigns();
    // The spot is tested again because the chosen point may have been covered since; the sign is
    // then hidden, not moved.
    if (HasSign(m_SignA) && IsSignSpotFree(m_SignA))
    {
        IntVector3D u;
        IntVector3D v;
        // The figure takes its axes from the wall face alone, so the direction of the point does
        // not turn it.
        GetOrientationAxes(m_SignA.face, u, v);
        DrawSignQuad(table.GetDoorExitTexture(kFigureSignTexture), SignCentre(m_SignA),
                     ToQVector3D(u) * kSignHalfSize, ToQVector3D(v) * kSignHalfSize,
                     g_OrientationNormalsFloat[m_SignA.face] * kSignLift);
    }
    if (HasSign(m_SignB) && IsSignSpotFree(m_SignB))
    {
        // The arrow points the way the point leads off the door.
        const IntVector3D normal = g_OrientationNormals[m_SignB.face];
        // With v set against the direction, the texture's t = 0 edge faces the way the arrow
        // leads. For normal (1,0,0) and direction (0,1,0), u is (0,0,1) and v is (0,-1,0); u cross
        // v is the normal again, so the square faces off the wall.
        DrawSignQuad(table.GetDoorExitTexture(kArrowSignTexture), SignCentre(m_SignB),
                     ToQVector3D(normal.Cross(m_SignB.direction)) * kSignHalfSize,
                     ToQVector3D(-m_SignB.direction) * kSignHalfSize,
                     g_OrientationNormalsFloat[m_SignB.face] * kSignLift);
    }
    EndSigns();
}

void DrawCoopExitSignage(const CEditorItemBase& item)
{
    if (!IsNormalPass())
        return;
    // Everything here follows from the door's own position and axes, so neither connection points
    // nor the dirty flag matter.
    const QVector3D up = ToQVector3D(item.GetUpVector());
    const QVector3D forward = ToQVector3D(item.GetForwardVector());
    const QVector3D right = ToQVector3D(item.GetRightVector());
    IntVector3D u;
    IntVector3D v;
    GetOrientationAxes(OrientationFromNormal(item.GetUpVector()), u, v);
    const QVector3D halfU = ToQVector3D(u) * kCoopSignHalfSize;
    const QVector3D halfV = ToQVector3D(v) * kCoopSignHalfSize;
    const QVector3D lift = up * kSignLift;

    // Side by side on the floor in front of the door.
    const QVector3D orange = ToQVector3D(item.GetVoxelPosition()) + QVector3D(0.5f, 0.5f, 0.5f) - up * 0.5f -
                             right * 0.125f + forward * 0.625f;
    // Both centres lie 0.625 in front of the middle of the voxel's floor, 0.125 past its edge, and
    // 0.125 to either side. For voxel (2,3,0) with up (0,0,1), forward (1,0,0) and right (0,-1,0),
    // orange is at (3.125,3.625,0) and blue at (3.125,3.375,0).
    const QVector3D blue = orange + right * 0.25f;
    const CSignageTable& table = GetSignageTable();
    BeginSigns();
    DrawSignQuad(table.GetDoorExitTexture(kOrangeCoopSignTexture), orange, halfU, halfV, lift);
    DrawSignQuad(table.GetDoorExitTexture(kBlueCoopSignTexture), blue, halfU, halfV, lift);
    EndSigns();
}

// ---- Map export -----------------------------------------------------------------------------

void CItemExitDoorBase::ExportExitSignage(CExportCounts& counts, CUtlText* output)
{
    // An export may come before the door was ever drawn, so the signs are brought up to date here
    // too.
    UpdateSignagePlacement();
    if (HasSign(m_SignA))
    {
        IntVector3D u;
        IntVector3D v;
        GetOrientationAxes(m_SignA.face, u, v);
        // The forward vector is the v axis the editor's square uses, for the figure here and for
        // the arrow below, so a change to one needs the same change in the other.
        WriteSignOverlay(kFigureSignMaterial, "exitdoor_stickman", m_SignA, v, counts, output);
    }
    if (HasSign(m_SignB))
        WriteSignOverlay(kArrowSignMaterial, "exitdoor_arrow", m_SignB, -m_SignB.direction, counts, output);
}
