// How a side's texture is laid over its face: the axes come from the face
// the side points at most, the texture mode then turns, fits and shifts them.
#include <math.h>

#include <initializer_list>

#include "cellwright/core/orientation.h"
#include "cellwright/export/exportsolid.h"
#include "math/matrix4x4.h"

namespace {

// The same axes the chamber's own voxel sides are written with, so a solid's
// face on a voxel wall looks like the wall.
struct FaceTextureAxes
{
    QVector3D u;
    QVector3D v;
};

// Indexed by face number: 0 to 2 are +x, +y and +z, and adding 3 gives the opposite face, which
// has the same axes. The rows must keep the numbering of kDominantDirections, because
// GetDominantFace's result is the index here.
const FaceTextureAxes kFaceTextureAxes[6] = {
    {QVector3D(0, 1, 0), QVector3D(0, 0, -1)},  // +x
    {QVector3D(1, 0, 0), QVector3D(0, 0, -1)},  // +y
    {QVector3D(1, 0, 0), QVector3D(0, -1, 0)},  // +z
    {QVector3D(0, 1, 0), QVector3D(0, 0, -1)},  // -x
    {QVector3D(1, 0, 0), QVector3D(0, 0, -1)},  // -y
    {QVector3D(1, 0, 0), QVector3D(0, -1, 0)},  // -z
};

// Visited in this order; on equal dot products the later entry wins.
struct DominantDirection
{
    QVector3D direction;
    int face;
};

// On a tie x beats y and y beats z: a normal of (0.707, 0, 0.707) first picks face 2, then the
// last entry equals it and face 0 wins. Reordering the rows changes the axes of such slanted
// sides.
const DominantDirection kDominantDirections[6] = {
    {QVector3D(0, 0, 1), 2}, {QVector3D(0, 0, -1), 5}, {QVector3D(0, -1, 0), 4},
    {QVector3D(0, 1, 0), 1}, {QVector3D(-1, 0, 0), 3}, {QVector3D(1, 0, 0), 0},
};

constexpr int kNoFace = -1;

// The face of a vector whose components, rounded, make a unit axis.
int FaceOfRoundedAxis(const QVector3D& v)
{
    // A slanted vector has no face: (0.707, 0.707, 0) rounds to (1, 1, 0), whose squared length is
    // 2. Small errors are absorbed, so (0.9999, 0.0001, 0) still counts as the x axis.
    const IntVector3D rounded = RoundToIntVector3D(v);
    return rounded.LengthSquared() == 1 ? OrientationFromNormal(rounded) : kNoFace;
}

bool IsVerticalFace(int face) { return face == 2 || face == 5; }
bool IsYFace(int face) { return face == 1 || face == 4; }

// Clears the residue a rotation leaves: 0.9996 becomes 1 and -0.00004 becomes 0, while 0.998 stays
// as it is.
float SnapToWhole(float value)
{
    const int whole = RoundHalfAwayFromZero(value);
    return fabs(double(value) - double(whole)) < 0.001 ? float(whole) : value;
}

QVector3D RoundedComponents(const QVector3D& v)
{
    return QVector3D(float(RoundHalfAwayFromZero(v.x)), float(RoundHalfAwayFromZero(v.y)),
                     float(RoundHalfAwayFromZero(v.z)));
}

QVector3D RotateByMatrix(const Matrix4x4& m, const QVector3D& v)
{
    return QVector3D(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3],
                     m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
                     m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]);
}

QVector3D NormalizedDirection(const QVector3D& from, const QVector3D& to)
{
    QVector3D direction = to - from;
    NormalizeVec3(direction);
    return direction;
}

}  // namespace

// Stores whole points, lowest then highest along x, y and z in turn, so one point can fill several
// slots. Along a world axis, the bounds of these six equal the bounds of the four points.
void FindExtremePoints(const QVector3D& a, const QVector3D& b, const QVector3D& c, const QVector3D& d,
                       QVector3D (&out)[6])
{
    const QVector3D* points[4] = {&a, &b, &c, &d};
    for (int axis = 0; axis < 3; ++axis)
    {
        const QVector3D* lowest = points[0];
        const QVector3D* highest = points[0];
        for (const QVector3D* point : points)
        {
            if ((*point)[axis] < (*lowest)[axis])
                lowest = point;
            if ((*point)[axis] > (*highest)[axis])
                highest = point;
        }
        out[2 * axis] = *lowest;
        out[2 * axis + 1] = *highest;
    }
}

void CExportSolidSide::ComputeNormal()
{
    // The winding sets the sign: with B at the origin, A at (1, 0, 0) and C at (0, 1, 0), the
    // normal is +z. ApplyTextureMode reads the result, so this has to run first.
    Vec3Cross(m_PointA - m_PointB, m_PointC - m_PointB, m_Normal);
    NormalizeVec3(m_Normal);
}

int CExportSolidSide::GetDominantFace() const
{
    int face = 0;
    float best = 0.0f;
    for (const DominantDirection& entry : kDominantDirections)
    {
        const float dot = Vec3Dot(entry.direction, m_Normal);
        if (dot >= best)
        {
            best = dot;
            face = entry.face;
        }
    }
    return face;
}

void CExportSolidSide::GetTextureBounds(const QVector3D (&points)[6], float& minU, float& minV, float& maxU,
                                        float& maxV) const
{
    minU = minV = kFloatMax;
    maxU = maxV = -kFloatMax;
    for (const QVector3D& point : points)
    {
        const float u = Vec3Dot(point, m_UAxis.direction) / m_flUScale;
        const float v = Vec3Dot(point, m_VAxis.direction) / m_flVScale;
        minU = fminf(minU, u);
        maxU = fmaxf(maxU, u);
        minV = fminf(minV, v);
        maxV = fmaxf(maxV, v);
    }
}

void CExportSolidSide::AlignTexture(int kind, const QVector3D (&extremes)[6])
{
    float minU, minV, maxU, maxV;
    if (kind == ALIGN_FIT)
    {
        // At scale 1 the bounds are in map units, so dividing their span by the texture size lays
        // the texture over the face once: 128 units over 512 texels give 0.25. Aligning comes
        // after, because it measures the bounds again at the new scales.
        m_flUScale = m_flVScale = 1.0f;
        GetTextureBounds(extremes, minU, minV, maxU, maxV);
        m_flUScale = (maxU - minU) / m_flTextureWidth;
        m_flVScale = (maxV - minV) / m_flTextureHeight;
        AlignToLowestCorner(extremes);
        SnapTextureAxes();
        return;
    }
    GetTextureBounds(extremes, minU, minV, maxU, maxV);
    switch (kind)
    {
    case ALIGN_V_MIN:
        m_VAxis.shift = -minV;
        break;
    case ALIGN_V_MAX:
        m_VAxis.shift = m_flTextureHeight - maxV;
        break;
    case ALIGN_U_MIN:
        m_UAxis.shift = -minU;
        break;
    case ALIGN_CENTRE:
        m_UAxis.shift = 0.5f * m_flTextureWidth - 0.5f * (minU + maxU);
        m_VAxis.shift = 0.5f * m_flTextureHeight - 0.5f * (minV + maxV);
        break;
    case ALIGN_U_MAX:
        m_UAxis.shift = m_flTextureWidth - maxU;
        break;
    default:
        break;
    }
    SnapTextureAxes();
}

void CExportSolidSide::AlignToLowestCorner(const QVector3D (&extremes)[6])
{
    AlignTexture(ALIGN_V_MIN, extremes);
    AlignTexture(ALIGN_U_MIN, extremes);
}

void CExportSolidSide::RotateTextureAxes(float degrees)
{
    // For the table axes this is the axis of the face the side points at.
    QVector3D faceAxis;
    Vec3Cross(m_VAxis.direction, m_UAxis.direction, faceAxis);
    faceAxis = RoundedComponents(faceAxis);

    Matrix4x4 identity, rotation;
    Matrix4x4Identity(identity);
    Matrix4x4FromAxisAngle(rotation, faceAxis, degrees);
    Matrix4x4Multiply(identity, rotation, rotation);

    // Shifts measured along the old directions mean nothing after the turn, so a mode that aligns
    // has to do it after calling this.
    m_UAxis.shift = 0.0f;
    m_UAxis.direction = RotateByMatrix(rotation, m_UAxis.direction);
    m_VAxis.direction = RotateByMatrix(rotation, m_VAxis.direction);
    m_VAxis.shift = 0.0f;
}

void CExportSolidSide::SnapTextureAxes()
{
    // Snapping comes before wrapping, so a shift of 511.9996 on a 512 texel width becomes 512 and
    // then 0. A zero size skips the wrap, since fmodf by zero gives NaN.
    for (TextureAxis* axis : {&m_UAxis, &m_VAxis})
    {
        axis->direction.x = SnapToWhole(axis->direction.x);
        axis->direction.y = SnapToWhole(axis->direction.y);
        axis->direction.z = SnapToWhole(axis->direction.z);
        axis->shift = SnapToWhole(axis->shift);
    }
    // fmod keeps the shift's sign: -600 wraps to -88 at 512 texels.
    if (m_flTextureWidth != 0.0f)
        m_UAxis.shift = fmodf(m_UAxis.shift, m_flTextureWidth);
    if (m_flTextureHeight != 0.0f)
        m_VAxis.shift = fmodf(m_VAxis.shift, m_flTextureHeight);
}

// Fizzler and laser fields turn their texture so that it runs across the
// field whichever way the field stands.
void CExportSolidSide::TurnToFaceOrientation(bool laserRule)
{
    // The across vector lies in the field at right angles to the edge from A to D, and for a field
    // along the world axes the turn leaves U running along it. With a normal of +z and an edge of
    // +x, across is -y, so the turn is 90 degrees and U moves from the x axis to the y axis. If
    // across has no face, the table axes stay.
    const QVector3D edge = NormalizedDirection(m_PointA, m_PointD);
    QVector3D across;
    Vec3Cross(edge, m_Normal, across);
    const int acrossFace = FaceOfRoundedAxis(across);
    const int normalFace = FaceOfRoundedAxis(m_Normal);
    float degrees = 0.0f;
    if (IsVerticalFace(acrossFace))
        degrees = laserRule ? 90.0f : 270.0f;
    else if (IsYFace(acrossFace) && IsVerticalFace(normalFace))
        degrees = 90.0f;
    m_flRotation = degrees;
    RotateTextureAxes(degrees);
}

void CExportSolidSide::ApplyTextureMode(const QVector3D (&extremes)[6])
{
    // Axes and shifts start afresh on each call, but the scales and m_flRotation keep what the
    // side already had unless the mode sets them.
    const FaceTextureAxes& axes = kFaceTextureAxes[GetDominantFace()];
    m_UAxis = {axes.u, 0.0f};
    m_VAxis = {axes.v, 0.0f};

    switch (m_nMode)
    {
    case TEXTURE_MODE_CORNER:
        AlignToLowestCorner(extremes);
        break;
    case TEXTURE_MODE_STRETCH:
        AlignTexture(ALIGN_FIT, extremes);
        break;
    case TEXTURE_MODE_BEAM:
        ApplyBeamTexture(extremes);
        break;
    case TEXTURE_MODE_GLASS:
        m_flRotation = 45.0f;
        RotateTextureAxes(45.0f);
        m_flUScale = m_flVScale = 0.15f;
        break;
    case TEXTURE_MODE_PANEL:
        // As with glass, nothing is aligned: the shifts stay 0 and the pattern is laid from the
        // world origin, so it runs on between neighbouring sides in one plane.
        m_flUScale = m_flVScale = 0.25f;
        break;
    case TEXTURE_MODE_FIZZLER_FIELD:
        TurnToFaceOrientation(false);
        AlignTexture(ALIGN_FIT, extremes);
        break;
    case TEXTURE_MODE_PRESET_ROTATION:
        RotateTextureAxes(m_flRotation);
        AlignToLowestCorner(extremes);
        break;
    case TEXTURE_MODE_LASER_FIELD:
        TurnToFaceOrientation(true);
        AlignTexture(ALIGN_FIT, extremes);
        // Added after the fit has wrapped the shift, so the sum is not wrapped again.
        m_VAxis.shift += 256.0f;
        break;
    case TEXTURE_MODE_GOO_SURFACE:
        // The shifts are taken at the default scales.
        AlignToLowestCorner(extremes);
        m_flUScale = m_flVScale = 1.0f;
        break;
    case TEXTURE_MODE_FLIP_PANEL_EDGE:
        ApplyFlipPanelEdgeTexture(extremes);
        break;
    default:
        break;
    }
}

void CExportSolidSide::ApplyBeamTexture(const QVector3D (&extremes)[6])
{
    // V lies in the plane of a side that faces along a world axis, so only slanted sides turn. A
    // normal of (0.8, 0, 0.6) picks the x face, where V is (0, 0, -1) and the dot is -0.6; the
    // turn then puts V along y, within the side's plane.
    if (Vec3Dot(m_VAxis.direction, m_Normal) != 0.0f)
    {
        m_flRotation = 90.0f;
        RotateTextureAxes(90.0f);
    }
    m_flUScale = 0.15f;
    AlignToLowestCorner(extremes);
    // Added after the last snap, so never wrapped.
    m_UAxis.shift += 17.0f;
}

void CExportSolidSide::ApplyFlipPanelEdgeTexture(const QVector3D (&extremes)[6])
{
    const QVector3D edge = NormalizedDirection(m_PointA, m_PointD);
    // For an edge along a world axis this leaves U running along it. The table's U is y on x faces
    // and x elsewhere, so a z edge needs the turn, and so does a y edge on a side facing z.
    if (edge.z != 0.0f || (edge.x == 0.0f && m_Normal.z != 0.0f))
    {
        RotateTextureAxes(90.0f);
        m_flRotation = 90.0f;
    }
    m_flUScale = 0.15f;
    AlignTexture(ALIGN_U_MIN, extremes);
}
