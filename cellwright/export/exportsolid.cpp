#include "cellwright/export/exportsolid.h"

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxtext.h"
#include "foundation/profilescope.h"

namespace {

void AppendPoint(CUtlText& out, const QVector3D& point)
{
    out.AppendChar('(');
    AppendKMXFloat(out, point.x);
    out.AppendChar(' ');
    AppendKMXFloat(out, point.y);
    out.AppendChar(' ');
    AppendKMXFloat(out, point.z);
    out.AppendChar(')');
}

// "[x y z shift] scale"
CUtlText FormatTextureAxis(const TextureAxis& axis, float scale)
{
    CUtlText text;
    text.AppendChar('[');
    AppendKMXFloat(text, axis.direction.x);
    text.AppendChar(' ');
    AppendKMXFloat(text, axis.direction.y);
    text.AppendChar(' ');
    AppendKMXFloat(text, axis.direction.z);
    text.AppendChar(' ');
    AppendKMXFloat(text, axis.shift);
    text.AppendCString("] ");
    AppendKMXFloat(text, scale);
    return text;
}

CUtlText FormatFloat(float value)
{
    CUtlText text;
    AppendKMXFloat(text, value);
    return text;
}

}  // namespace

// ---- Sides ------------------------------------------------------------------------------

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
        m_Material = material;
    m_nMode = mode;
}

void CExportSolidSide::SetPlane(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d)
{
    m_PointA = a;
    m_PointB = b;
    m_PointC = c;
    m_PointD = d;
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
    AppendKMXLine(out, 2, "side");
    AppendKMXLine(out, 2, "{");
    CUtlText value;
    value.AssignFormatted("%u", m_nID);
    AppendKMXKeyValue(out, 3, "id", value);
    CUtlText plane;
    AppendPoint(plane, m_PointA);
    plane.AppendChar(' ');
    AppendPoint(plane, m_PointB);
    plane.AppendChar(' ');
    AppendPoint(plane, m_PointC);
    AppendKMXKeyValue(out, 3, "plane", plane);
    AppendKMXKeyValue(out, 3, "material", m_Material);
    AppendKMXKeyValue(out, 3, "uaxis", FormatTextureAxis(m_UAxis, m_flUScale));
    AppendKMXKeyValue(out, 3, "vaxis", FormatTextureAxis(m_VAxis, m_flVScale));
    AppendKMXKeyValue(out, 3, "rotation", FormatFloat(m_flRotation));
    AppendKMXKeyValue(out, 3, "lightmapscale", "16");
    value.AssignFormatted("%d", m_nSmoothingGroups);
    AppendKMXKeyValue(out, 3, "smoothing_groups", value);
    AppendKMXLine(out, 2, "}");
    return out;
}

// ---- Solids ----------------------------------------------------------------------------

void MakeFaceCorners(const QVector3D& axis1, const QVector3D& axis2, const QVector3D& centre, float a, float b,
                     QVector3D (&out)[4])
{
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
    for (CExportSolidSide& side : m_Sides)
        side.m_bPlaneOnly = !output;
}

void CExportSolid::SetSidesFromCorners(const QVector3D (&front)[4], const QVector3D (&back)[4])
{
    // With this winding every side's normal points out of the brush.
    m_Sides[0].SetPlane(front[1], front[2], front[3], front[0]);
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
    const QVector3D topCentre(0.5f * (m_Mins.x + m_Maxs.x), 0.5f * (m_Mins.y + m_Maxs.y), m_Maxs.z);
    BuildFromAxes(topCentre, QVector3D(0.0f, 0.0f, 1.0f), QVector3D(0.0f, 1.0f, 0.0f), size, false);
}

void CExportSolid::Export(CExportCounts& counts, CUtlText* output) const
{
    PANELKIT_PROFILE_SCOPE("CExportSolid::Export");
    if (output && !m_Sides[0].m_bPlaneOnly)
    {
        CUtlText id;
        id.AssignFormatted("%u", static_cast<unsigned int>(g_VoxelTestChamber.AllocateExportID()));
        AppendKMXLine(*output, 1, "solid");
        AppendKMXLine(*output, 1, "{");
        AppendKMXKeyValue(*output, 2, "id", id);
        for (const CExportSolidSide& side : m_Sides)
            output->AppendText(side.FormatKMX());
        AppendKMXSolidEditorBlock(*output, "255 255 255");
        AppendKMXLine(*output, 1, "}");
    }
    counts.brushes += 1;
    counts.brushSides += CountCompiledSides();
}
