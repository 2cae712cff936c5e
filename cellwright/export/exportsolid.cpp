/*
 * Builds six-sided brushes from a front and a back rectangle and appends them as nested text
 * blocks. BuildBox reduces a box to BuildFromAxes, which computes both rectangles and passes them
 * to SetSidesFromCorners; that gives each side its plane through SetPlane, where the texture is
 * laid out too. Modes must therefore be set before building. Export writes the finished sides and
 * adds to the counts. A plane-only solid takes the same route but skips materials, texture layout
 * and text.
 */
#include "cellwright/export/exportsolid.h"

#include <string.h>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxtext.h"
#include "foundation/profilescope.h"

namespace {

void AppendPoint(CKMXBlockText& out, const QVector3D& point)
{
    out.Char('(').Float(point.x).Char(' ').Float(point.y).Char(' ').Float(point.z).Char(')');
}

// "[x y z shift] scale"
void AppendTextureAxis(CKMXBlockText& out, const TextureAxis& axis, float scale)
{
    out.Char('[').Float(axis.direction.x).Char(' ').Float(axis.direction.y).Char(' ').Float(axis.direction.z);
    out.Char(' ').Float(axis.shift).Chars("] ", 2).Float(scale);
}

}  // namespace

// ---- Sides ------------------------------------------------------------------------------

void ExportMaterialName::Set(const CUtlText& name)
{
    const int length = name.CharCount();
    // The capacity includes the terminator, so 63 characters still fit in m_Short and 64 go to
    // m_Long.
    if (length < kShortCapacity)
    {
        // The extra byte copies the terminator. Purging m_Long matters when a side is renamed,
        // because Text() prefers it whenever it holds characters.
        memcpy(m_Short, name.Text(), size_t(length) + 1);
        m_Long.Purge();
        return;
    }
    m_Short[0] = '\0';
    m_Long = name;
}

CExportSolidSide::CExportSolidSide()
    : m_nMode(TEXTURE_MODE_CORNER),
      m_UAxis{QVector3D(), 0.0f},
      m_VAxis{QVector3D(), 0.0f},
      m_flRotation(0.0f),
      m_flUScale(0.25f),
      m_flVScale(0.25f),
      m_flTextureWidth(512.0f),
      m_flTextureHeight(512.0f),
      m_nID(0),
      m_nSmoothingGroups(0),
      m_bPlaneOnly(false)
{
}

void CExportSolidSide::SetMaterial(const CUtlText& material, int mode)
{
    if (!m_bPlaneOnly)
        m_Material.Set(material);
    m_nMode = mode;
}

void CExportSolidSide::SetPlane(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d)
{
    m_PointA = a;
    m_PointB = b;
    m_PointC = c;
    m_PointD = d;
    // Drawn before the plane-only return, so counting builds take side ids as well, and building a
    // solid again gives its sides new ones.
    m_nID = static_cast<unsigned int>(g_VoxelTestChamber.AllocateExportID());
    if (m_bPlaneOnly)
        return;
    QVector3D extremes[6];
    FindExtremePoints(a, b, c, d, extremes);
    ComputeNormal();
    ApplyTextureMode(extremes);
}

CUtlText CExportSolidSide::FormatKMX() const
{
    CUtlText out;
    CKMXBlockText block(out);
    AppendKMX(block);
    return out;
}

void CExportSolidSide::AppendKMX(CKMXBlockText& out) const
{
    out.Line(2, "side").Line(2, "{");
    // The id comes from SetPlane, so formatting a side twice repeats the same id. The fourth
    // corner is not written, since three points fix the plane.
    out.BeginValue(3, "id").Unsigned(m_nID).EndValue();
    out.BeginValue(3, "plane");
    AppendPoint(out, m_PointA);
    out.Char(' ');
    AppendPoint(out, m_PointB);
    out.Char(' ');
    AppendPoint(out, m_PointC);
    out.EndValue();
    out.KeyValue(3, "material", m_Material.Text());
    out.BeginValue(3, "uaxis");
    AppendTextureAxis(out, m_UAxis, m_flUScale);
    out.EndValue().BeginValue(3, "vaxis");
    AppendTextureAxis(out, m_VAxis, m_flVScale);
    out.EndValue();
    out.BeginValue(3, "rotation").Float(m_flRotation).EndValue();
    out.KeyValue(3, "lightmapscale", "16");
    out.BeginValue(3, "smoothing_groups").Int(m_nSmoothingGroups).EndValue();
    out.Line(2, "}");
}

// ---- Solids ----------------------------------------------------------------------------

void MakeFaceCorners(const QVector3D& axis1, const QVector3D& axis2, const QVector3D& centre, float a, float b,
                     QVector3D (&out)[4])
{
    // The half sizes are crossed: a goes with axis2 and b with axis1. With axis1 = +y, axis2 = +x,
    // a = 2 and b = 1 around the origin, the corners are (2, 1), (2, -1), (-2, -1), (-2, 1).
    const QVector3D alongAxis2 = axis2 * a;
    const QVector3D alongAxis1 = axis1 * b;
    out[0] = centre + alongAxis2 + alongAxis1;
    out[1] = centre + alongAxis2 - alongAxis1;
    out[2] = centre - alongAxis2 - alongAxis1;
    out[3] = centre - alongAxis2 + alongAxis1;
}

CExportSolid::CExportSolid() : m_bInset(false) {}

CExportSolid::CExportSolid(const CUtlText* output) : m_bInset(false)
{
    // Set at construction because SetMaterial and SetPlane both read the flag.
    for (CExportSolidSide& side : m_Sides)
        side.m_bPlaneOnly = !output;
}

void CExportSolid::SetSidesFromCorners(const QVector3D (&front)[4], const QVector3D (&back)[4])
{
    // With this winding every side's normal points out of the brush.
    m_Sides[0].SetPlane(front[1], front[2], front[3], front[0]);
    // The back rectangle runs the opposite way along n, so back[0] lies behind front[3], back[1]
    // behind front[2], back[2] behind front[1] and back[3] behind front[0]. The four sides below
    // join these pairs, so changing the corner order in MakeFaceCorners would break them.
    m_Sides[1].SetPlane(back[1], back[2], back[3], back[0]);
    m_Sides[2].SetPlane(back[0], back[3], front[0], front[3]);
    m_Sides[3].SetPlane(front[2], front[1], back[2], back[1]);
    m_Sides[4].SetPlane(front[3], front[2], back[1], back[0]);
    m_Sides[5].SetPlane(back[3], back[2], front[1], front[0]);
}

void CExportSolid::BuildFromAxes(const QVector3D& centre, const QVector3D& axisA, const QVector3D& axisB,
                                 const QVector3D& size, bool inset)
{
    QVector3D n;
    Vec3Cross(axisB, axisA, n);
    const float halfX = 0.5f * size.x;
    const float halfY = 0.5f * size.y;
    const float depth = size.z;

    QVector3D front[4];
    MakeFaceCorners(axisB, n, centre, halfX, halfY, front);

    // For size.x = 64 and depth 8 the half width drops from 32 to 24, so each edge moves in by 8.
    // The depth must stay below half of the smaller face size, or the back face collapses.
    const float backHalfX = inset ? 0.5f * (size.x - 2.0f * depth) : halfX;
    const float backHalfY = inset ? 0.5f * (size.y - 2.0f * depth) : halfY;
    const QVector3D backCentre = centre - axisA * depth;
    // Along -n the back face winds the other way, so it faces -A.
    QVector3D back[4];
    MakeFaceCorners(axisB, -n, backCentre, backHalfX, backHalfY, back);

    SetSidesFromCorners(front, back);
    m_bInset = inset;
}

void CExportSolid::BuildBox(const QVector3D& corner1, const QVector3D& corner2)
{
    m_Mins = QVector3DMin(corner1, corner2);
    m_Maxs = QVector3DMax(corner1, corner2);
    const QVector3D size = m_Maxs - m_Mins;
    // With A = +z and B = +y, n is +x, so size keeps its x, y, z order. Corners (0, 0, 0) and (64,
    // 32, 16) give the top centre (32, 16, 16), and the brush reaches 16 down to z = 0.
    const QVector3D topCentre(0.5f * (m_Mins.x + m_Maxs.x), 0.5f * (m_Mins.y + m_Maxs.y), m_Maxs.z);
    BuildFromAxes(topCentre, QVector3D(0.0f, 0.0f, 1.0f), QVector3D(0.0f, 1.0f, 0.0f), size, false);
}

void CExportSolid::Export(CExportCounts& counts, CUtlText* output) const
{
    PANELKIT_PROFILE_SCOPE("CExportSolid::Export");
    // The first side speaks for all six, as the constructor sets them alike. A solid constructed
    // without output writes nothing even when given one here.
    if (output && !m_Sides[0].m_bPlaneOnly)
    {
        CKMXBlockText block(*output);
        block.Line(1, "solid").Line(1, "{");
        block.BeginValue(2, "id").Unsigned(static_cast<unsigned int>(g_VoxelTestChamber.AllocateExportID())).EndValue();
        for (const CExportSolidSide& side : m_Sides)
            side.AppendKMX(block);
        AppendKMXSolidEditorBlock(block, "255 255 255");
        block.Line(1, "}");
    }
    // Outside the branch, so counting and writing passes add up brushes the same way.
    counts.brushes += 1;
    counts.brushSides += CountCompiledSides();
}
