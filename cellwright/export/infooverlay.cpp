/*
 * Writes one info_overlay entity as map text and counts it. The counts rise on each call, but the
 * body is built only when there is an output text, so a counting call does no face lookups. The
 * body derives one basis from the wall's normal, the up vector and the overlay's rotation, and
 * uses it both for the written axes and for the rectangle whose voxel faces give the side ids. The
 * lookup borrows its working lists through a file-level pointer that the scope objects set and
 * restore, or uses local ones when it is null.
 */
#include "cellwright/export/infooverlay.h"

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/items/editoritemdef.h"
#include "math/matrix4x4.h"

namespace {

// The lists of the innermost live CKMXOverlayListsScope; null when none lives.
KMXOverlayLists* g_pSharedOverlayLists = nullptr;

struct OverlayBasis
{
    IntVector3D u;
    IntVector3D v;
};

// Rounding removes the sine and cosine error, so a unit axis turned by a multiple of 90 degrees
// comes out as an exact unit axis.
IntVector3D RotateAndRound(const Matrix4x4& rotation, const IntVector3D& axis)
{
    const QVector3D in = ToQVector3D(axis);
    QVector3D out;
    for (int row = 0; row < 3; ++row)
        out[row] = rotation[row][0] * in.x + rotation[row][1] * in.y + rotation[row][2] * in.z;
    return RoundToIntVector3D(out);
}

// U = up x normal and V = up, both turned about the normal by the overlay's
// rotation.
OverlayBasis ComputeBasis(const IntVector3D& normal, const IntVector3D& up, int rotationDegrees)
{
    // With a normal of +z, an up of +y and no rotation, U is +x and V is +y, so U x V gives the
    // normal.
    Matrix4x4 rotation;
    Matrix4x4FromAxisAngle(rotation, ToQVector3D(normal), static_cast<float>(rotationDegrees));
    return OverlayBasis{RotateAndRound(rotation, up.Cross(normal)), RotateAndRound(rotation, up)};
}

void AppendFloatKeyValue(CUtlText& out, const char* key, float value)
{
    CKMXBlockText(out).BeginValue(1, key).Float(value).EndValue();
}

// The "sides" line: the ids of every voxel face the overlay's rectangle
// covers, blank-separated.
void AppendSideIDs(CUtlText& out, const IntVector3D& origin, const IntVector3D& normal, const OverlayBasis& basis,
                        const IntVector3D& dimensions)
{
    const QVector3D centre = ToQVector3D(origin);
    const QVector3D halfU = ToQVector3D(basis.u) * (0.5f * static_cast<float>(dimensions.x));
    const QVector3D halfV = ToQVector3D(basis.v) * (0.5f * static_cast<float>(dimensions.y));
    const QVector3D corner1 = centre - halfU - halfV;
    const QVector3D corner2 = centre + halfU + halfV;
    // U or V may point along a negative axis, which would put corner1 above corner2, so the ends
    // are sorted per component before the search. Dividing by kVoxelUnits turns map units into
    // voxel units.
    const QVector3D start = QVector3DMin(corner1, corner2) * (1.0f / kVoxelUnits);
    const QVector3D end = QVector3DMax(corner1, corner2) * (1.0f / kVoxelUnits);

    const int side = OrientationFromNormal(normal);
    KMXOverlayLists ownLists;
    KMXOverlayLists& lists = g_pSharedOverlayLists ? *g_pSharedOverlayLists : ownLists;
    CUtlDynArray<IntVector3D>& voxels = lists.voxels;
    CUtlDynArray<int>& ids = lists.sideIDs;
    // Shared lists still hold the previous overlay's voxels and ids, and the loop below gathers
    // the ids of every voxel into one list, so both must start empty.
    voxels.RemoveAll();
    ids.RemoveAll();
    CollectVoxelsBehindSurfaceRect(start, end, side, voxels);
    for (int i = 0; i < voxels.Count(); ++i)
        g_VoxelTestChamber.GetFaceIDs(voxels[i], side, ids);

    CKMXBlockText line(out);
    line.BeginValue(1, "sides");
    for (int i = 0; i < ids.Count(); ++i)
    {
        if (i > 0)
            line.Char(' ');
        line.Unsigned(static_cast<unsigned int>(ids[i]));
    }
    line.EndValue();
}

void AppendOverlayBody(CUtlText& out, const ItemOverlay_t& overlay, const IntVector3D& origin,
                       const IntVector3D& normal, const IntVector3D& up, float extentU, float extentV)
{
    AppendKMXKeyValue(out, 1, "fademindist", "-1");
    AppendKMXKeyValue(out, 1, "material", overlay.material);
    AppendKMXIntVectorKeyValue(out, "origin", origin, 1);
    AppendKMXIntVectorKeyValue(out, "BasisOrigin", origin, 1);

    const OverlayBasis basis = ComputeBasis(normal, up, overlay.rotation);
    AppendKMXIntVectorKeyValue(out, "BasisNormal", normal, 1);
    AppendKMXIntVectorKeyValue(out, "BasisU", basis.u, 1);
    AppendKMXIntVectorKeyValue(out, "BasisV", basis.v, 1);
    IntVector3D angles;
    IntAxesToAngles(basis.u, normal, angles);
    AppendKMXIntVectorKeyValue(out, "angles", angles, 1);

    // The V range runs from the extent down to 0.
    AppendFloatKeyValue(out, "StartU", 0.0f);
    AppendFloatKeyValue(out, "EndU", extentU);
    AppendFloatKeyValue(out, "StartV", extentV);
    AppendFloatKeyValue(out, "EndV", 0.0f);

    AppendSideIDs(out, origin, normal, basis, overlay.dimensions);

    // The corners are offsets from the origin along U and V, in order around the rectangle:
    // dimensions of 64 by 32 run from (-32, -16) through (-32, 16) and (32, 16) to (32, -16).
    const float halfW = 0.5f * static_cast<float>(overlay.dimensions.x);
    const float halfH = 0.5f * static_cast<float>(overlay.dimensions.y);
    AppendKMXFloatVectorKeyValue(out, "uv0", QVector3D(-halfW, -halfH, 0.0f), 1);
    AppendKMXFloatVectorKeyValue(out, "uv1", QVector3D(-halfW, halfH, 0.0f), 1);
    AppendKMXFloatVectorKeyValue(out, "uv2", QVector3D(halfW, halfH, 0.0f), 1);
    AppendKMXFloatVectorKeyValue(out, "uv3", QVector3D(halfW, -halfH, 0.0f), 1);
    out.AppendText(KMXEntityEditorFooter());
}

}  // namespace

ItemOverlay_t BorrowedOverlay(const char* material, const char* targetName, const IntVector3D& dimensions)
{
    return ItemOverlay_t{CUtlText::Borrowed(material), CUtlText::Borrowed(targetName), IntVector3D(), dimensions};
}

CKMXOverlayListsScope::CKMXOverlayListsScope() : m_pOuterLists(g_pSharedOverlayLists)
{
    g_pSharedOverlayLists = &m_Lists;
}

// Putting the outer lists back lets scopes nest, provided they end in the reverse order of their
// creation; otherwise the pointer could be left on lists that are gone.
CKMXOverlayListsScope::~CKMXOverlayListsScope() { g_pSharedOverlayLists = m_pOuterLists; }

void WriteKMXInfoOverlay(const ItemOverlay_t& overlay, const IntVector3D& origin, const IntVector3D& normal,
                         const IntVector3D& up, float extentU, float extentV, CExportCounts& counts, CUtlText* output)
{
    WriteKMXEntityHeader("info_overlay", overlay.targetName, &counts, output);
    if (output)
        AppendOverlayBody(*output, overlay, origin, normal, up, extentU, extentV);
    counts.overlays += 1;
}
