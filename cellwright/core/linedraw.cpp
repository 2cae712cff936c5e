/*
 * Turns lines, outlines, box faces and guides into vertices for the immediate drawing layer. Line
 * routines set g_nLineWidth, open a batch of the matching mode and size, and pass their pieces to
 * EmitLineSegment, which reads that width to choose two or four vertices. Dashed and segmented
 * lines are first clipped to the view and then share DrawAlternatePieces. The number of primitives
 * announced when a batch is opened has to match what is emitted, so the counts and the loops must
 * be changed together.
 */
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/linedraw.h"

#include <math.h>

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/vectorproducts.h"
#include "cellwright/core/viewservices.h"

int g_nLineWidth = 1;

namespace {

// Downward acceleration of thrown things, voxel units per second squared.
constexpr float kTrajectoryGravity = 4.6875f;

// Corners of each face in drawing order, by face mask bit.
constexpr int kFaceCorners[kOrientationCount][4] = {
    {5, 4, 6, 7}, {7, 6, 2, 3}, {1, 5, 7, 3}, {3, 2, 0, 1}, {1, 0, 4, 5}, {2, 6, 4, 0},
};

const CEditorCamera* RenderCamera()
{
    const IEditorViewServices* viewport = GetEditorViewServices();
    return viewport ? viewport->GetCurrentCamera() : nullptr;
}

// Normalised unless too short to have a direction.
QVector3D NormalizedIfLong(QVector3D v)
{
    if (Vec3LengthSqr(v) > 1e-5f)
        NormalizeVec3(v);
    return v;
}

// Must agree with the width test in EmitLineSegment: up to 1 it emits two vertices, from 2 on it
// emits four.
ImmDrawCodeValue LineBatchMode(int width)
{
    return width < 2 ? IMMDRAW_LINE : IMMDRAW_QUAD;
}

void EmitVertexInColour(const QVector3D& v, const ColorRGBA& colour)
{
    ImmDraw_Color4ubv(colour);
    ImmDraw_Vertex(v);
}

void EmitZeroQuad()
{
    for (int i = 0; i < 4; ++i)
        ImmDraw_Vertex3f(0.0f, 0.0f, 0.0f);
}

void BoxCorners(const QVector3D& low, const QVector3D& high, QVector3D corners[8])
{
    // Corner 5 is binary 101: maximum x, minimum y, maximum z. Face 0 uses corners 4 to 7, which
    // all have the x bit set.
    for (int i = 0; i < 8; ++i)
        corners[i] = QVector3D(i & 4 ? high.x : low.x, i & 2 ? high.y : low.y, i & 1 ? high.z : low.z);
}

// A line between two clipped ends, cut into pieces of dash world units,
// the even ones drawn. The ends are taken in a fixed screen order (the
// higher one first, then the one further left), so the pieces do not depend
// on which end the caller gave first.
void DrawAlternatePieces(QVector3D a, QVector3D b, ColorRGBA colourA, ColorRGBA colourB, int width, float dash)
{
    // Not checked for null: callers clip to the view frustum first, and that succeeds only with a
    // viewport and a camera.
    const IEditorViewServices* viewport = GetEditorViewServices();
    const float length = Vec3Length(b - a);
    // Callers cap dash at the length, so a line of zero length fails here (0 > 0) before the
    // division below. The test also limits a line to about 10,000 pieces, and its negated form
    // rejects a NaN.
    if (!(dash > 1e-4f * length))
        return;
    const QVector3D screenA = viewport->WorldToScreen(a, false), screenB = viewport->WorldToScreen(b, false);
    if (screenB.y > screenA.y || (screenB.y == screenA.y && screenB.x < screenA.x))
    {
        const QVector3D point = a;
        a = b;
        b = point;
        // The colours change places with the ends, so each point keeps its own colour.
        const ColorRGBA colour = colourA;
        colourA = colourB;
        colourB = colour;
    }

    const float step = dash / length;
    // For length 10 and dash 4 the step is 0.4 and 1 / 0.4 = 2.5 rounds up to 3 pieces. Pieces 0
    // and 2 are drawn, which is the (3 + 1) / 2 = 2 segments announced to the batch.
    const int pieces = int(ceilf(1.0f / step));
    const QVector3D stride = (b - a) * step;
    g_nLineWidth = width;
    ImmDraw_Begin(LineBatchMode(width), (pieces + 1) / 2);
    QVector3D current = a;
    ColorRGBA currentColour = colourA;
    float t = 0.0f;
    for (int i = 0; i < pieces - 1; ++i)
    {
        t += step;
        const QVector3D next = current + stride;
        // Summed rounding errors can carry t slightly past 1, hence the cap.
        const ColorRGBA nextColour = LerpColor(colourA, colourB, t < 1.0f ? t : 1.0f);
        if (i % 2 == 0)
            EmitLineSegment(current, next, currentColour, nextColour, false);
        current = next;
        currentColour = nextColour;
    }
    // The last piece ends exactly at b in colourB, so it takes up the shorter remainder and the
    // rounding error of the strides. It is drawn when its index, pieces - 1, is even.
    if (pieces % 2 == 1)
        EmitLineSegment(current, b, currentColour, colourB, false);
    ImmDraw_End();
}

float ScreenDistance(const QVector3D& a, const QVector3D& b)
{
    const IEditorViewServices* viewport = GetEditorViewServices();
    const QVector3D screenA = viewport->WorldToScreen(a, false), screenB = viewport->WorldToScreen(b, false);
    return hypotf(screenB.x - screenA.x, screenB.y - screenA.y);
}

// A voxel from k to k + 1 spans -k - 1 to -k along the negated axis, so its lower edge there is
// one less than -k.
int AxisOffset(const IntVector3D& axis)
{
    return axis.x + axis.y + axis.z < 0 ? 1 : 0;
}

}  // namespace

bool ClipSegmentToPlane(QVector3D& a, QVector3D& b, const CameraPlane& plane)
{
    const float da = Vec3Dot(plane.normal, a) - plane.distance;
    const float db = Vec3Dot(plane.normal, b) - plane.distance;
    // An end lying exactly on the plane counts as outside here, so a segment within the plane is
    // dropped.
    if (da <= 0.0f && db <= 0.0f)
        return false;
    if (da > 0.0f && db > 0.0f)
        return true;
    // Guards the division below, as the two distances nearly cancel.
    if (fabsf(da - db) < 0.001f)
        return false;
    const float k = 1.0f / (da - db);
    // With da = 3 and db = -1, k is 1/4 and b moves back by a quarter of the segment, onto the
    // plane. The other branch does the same for a.
    if (db < 0.0f)
        b = b + (b - a) * k * db;
    else if (da < 0.0f)
        a = a + (b - a) * k * da;
    return true;
}

bool ClipSegmentToViewFrustum(QVector3D& a, QVector3D& b)
{
    const CEditorCamera* camera = RenderCamera();
    if (!camera)
        return false;
    // Each plane cuts what the previous one left. On failure the ends may already have been
    // changed, so callers pass copies when they still need the originals.
    for (const CameraPlane& plane : camera->m_Planes)
    {
        if (!ClipSegmentToPlane(a, b, plane))
            return false;
    }
    return true;
}

void EmitLineSegment(const QVector3D& a, const QVector3D& b, const ColorRGBA& colourA, const ColorRGBA& colourB,
                     bool clip)
{
    // Thin lines need no camera and ignore clip; the ends go out as given.
    if (g_nLineWidth <= 1)
    {
        EmitVertexInColour(a, colourA);
        EmitVertexInColour(b, colourB);
        return;
    }
    const CEditorCamera* camera = RenderCamera();
    QVector3D endA = a, endB = b;
    // Clips against the near plane alone, which keeps both ends in front of the eye for the width
    // calculation.
    if (!camera || (clip && !ClipSegmentToPlane(endA, endB, camera->m_Planes[0])))
    {
        EmitZeroQuad();
        return;
    }

    const IEditorViewServices* viewport = GetEditorViewServices();
    const float width = float(g_nLineWidth);
    // Each end gets its own half width, because the world size of a pixel varies with depth; the
    // quad tapers in the world to look even on screen.
    const float halfA = viewport->GetWorldUnitsPerPixel(endA, false) * width * 0.5f;
    const float halfB = viewport->GetWorldUnitsPerPixel(endB, false) * width * 0.5f;
    // Across the line, in the plane through the line and the eye.
    const QVector3D direction = endB - endA;
    // For a line pointing straight at the eye the cross product is close to zero, and the quad
    // shrinks to almost nothing.
    const QVector3D acrossA = NormalizedIfLong(Cross(direction, endA - camera->m_Eye));
    const QVector3D acrossB = NormalizedIfLong(Cross(direction, endB - camera->m_Eye));

    // The order A plus, A minus, B minus, B plus runs round the quad; swapping the last two would
    // make its sides cross.
    ImmDraw_Color4ubv(colourA);
    ImmDraw_Vertex(endA + acrossA * halfA);
    ImmDraw_Vertex(endA - acrossA * halfA);
    ImmDraw_Color4ubv(colourB);
    ImmDraw_Vertex(endB - acrossB * halfB);
    ImmDraw_Vertex(endB + acrossB * halfB);
}

void EmitTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, const ColorRGBA& colour)
{
    ImmDraw_Color4ubv(colour);
    ImmDraw_Vertex(a);
    ImmDraw_Vertex(b);
    ImmDraw_Vertex(c);
}

ColorRGBA LerpColor(const ColorRGBA& a, const ColorRGBA& b, float t)
{
    auto channel = [t](uint8_t from, uint8_t to) {
        // Clamped before narrowing, because a t outside 0 to 1 can leave the byte range and would
        // wrap. From 100 to 101 at t = 0.5 the value 100.5 becomes 101.
        const int value = RoundHalfAwayFromZero(float(from) + (float(to) - float(from)) * t);
        return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    return ColorRGBA{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

void DrawDashedLine(const QVector3D& from, const QVector3D& to, const ColorRGBA& colourFrom,
                    const ColorRGBA& colourTo, int width, int dashPixels)
{
    QVector3D a = from, b = to;
    // Clipping comes first, so the dashes are measured and counted on the visible part.
    if (!ClipSegmentToViewFrustum(a, b))
        return;
    const float screenLength = ScreenDistance(a, b);
    // A line seen almost end-on covers next to no pixels, and the division below would give huge
    // dashes.
    if (screenLength < 0.1f)
        return;
    const float length = Vec3Length(b - a);
    const float dash = float(dashPixels) / screenLength * length;
    DrawAlternatePieces(a, b, colourFrom, colourTo, width, dash < length ? dash : length);
}

void DrawSegmentedLine(const QVector3D& from, const QVector3D& to, const ColorRGBA& colour, int width,
                       int segmentCount)
{
    if (segmentCount <= 0)
        return;
    // Measured before clipping, so segments keep their world length when part of the line is out
    // of view. Eight units in 4 segments give 2 each; if 5 units stay visible, the pieces are 2, 2
    // and 1.
    const float segment = Vec3Length(to - from) / float(segmentCount);
    QVector3D a = from, b = to;
    if (!ClipSegmentToViewFrustum(a, b))
        return;
    const float length = Vec3Length(b - a);
    DrawAlternatePieces(a, b, colour, colour, width, segment < length ? segment : length);
}

void DrawQuadOutline(const QVector3D& c0, const QVector3D& c1, const QVector3D& c2, const QVector3D& c3,
                     const ColorRGBA& colour, int width, int dashPixels)
{
    const QVector3D* corners[4] = {&c0, &c1, &c2, &c3};
    // Each dashed edge opens and closes its own batch, while the solid outline below puts four
    // edges into one.
    if (dashPixels > 0)
    {
        for (int i = 0; i < 4; ++i)
            DrawDashedLine(*corners[i], *corners[(i + 1) % 4], colour, colour, width, dashPixels);
        return;
    }
    g_nLineWidth = width;
    ImmDraw_Begin(LineBatchMode(width), 4);
    for (int i = 0; i < 4; ++i)
        EmitLineSegment(*corners[i], *corners[(i + 1) % 4], colour, colour, true);
    ImmDraw_End();
}

void DrawBoxOutline(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, float inflate, int width,
                    int dashPixels)
{
    const QVector3D grow(inflate, inflate, inflate);
    QVector3D corners[8];
    // The corners are not sorted here, so a must be the low corner and b the high one, unlike in
    // DrawBoxFaces.
    BoxCorners(a - grow, b + grow, corners);
    // Every box edge belongs to two faces and is drawn twice.
    for (const int(&face)[4] : kFaceCorners)
        DrawQuadOutline(corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]], colour, width,
                        dashPixels);
}

void DrawQuad(const QVector3D corners[4], const ColorRGBA& colour)
{
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    ImmDraw_Color4ubv(colour);
    for (int i = 0; i < 4; ++i)
        ImmDraw_Vertex(corners[i]);
    ImmDraw_End();
}

namespace {

// Gives the quad count for the batch. Bits above the sixth are ignored here and in
// EmitBoxFacesFromCorners, so the two agree for any mask.
int CountMaskedFaces(int faceMask)
{
    int faces = 0;
    for (int face = 0; face < kOrientationCount; ++face)
        faces += (faceMask >> face) & 1;
    return faces;
}

void EmitBoxFacesFromCorners(CImmDrawBatch& batch, const QVector3D corners[8], const ColorRGBA& colour, int faceMask)
{
    for (int face = 0; face < kOrientationCount; ++face)
    {
        if (!((faceMask >> face) & 1))
            continue;
        batch.IndexedVertices(corners, kFaceCorners[face], 4, colour);
    }
}

}  // namespace

void DrawBoxFacesFromCorners(const QVector3D corners[8], const ColorRGBA& colour, int faceMask)
{
    // The colour is current afterwards even when no face is drawn.
    ImmDraw_Color4ubv(colour);
    CImmDrawBatch batch(IMMDRAW_QUAD, CountMaskedFaces(faceMask));
    EmitBoxFacesFromCorners(batch, corners, colour, faceMask);
}

void DrawBoxFaces(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, int faceMask)
{
    QVector3D corners[8];
    // Sorting per axis lets the caller pass any two opposite corners; unsorted ones would swap the
    // faces that the mask bits select.
    BoxCorners(QVector3DMin(a, b), QVector3DMax(a, b), corners);
    DrawBoxFacesFromCorners(corners, colour, faceMask);
}

void EmitBoxFaces(CImmDrawBatch& batch, const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, int faceMask)
{
    QVector3D corners[8];
    BoxCorners(QVector3DMin(a, b), QVector3DMax(a, b), corners);
    EmitBoxFacesFromCorners(batch, corners, colour, faceMask);
}

void ComputePlaneRectCorners(const IntVector3D& u, const IntVector3D& v, float uFrom, float vFrom, float uTo,
                             float vTo, float offset, QVector3D corners[4])
{
    const QVector3D uAxis = ToQVector3D(u), vAxis = ToQVector3D(v);
    // The offset runs along u x v, so exchanging u and v moves the rectangle to the other side of
    // the plane.
    const QVector3D lift = ToQVector3D(u.Cross(v)) * offset;
    corners[0] = uAxis * uFrom + vAxis * vFrom + lift;
    corners[1] = uAxis * uFrom + vAxis * vTo + lift;
    corners[2] = uAxis * uTo + vAxis * vTo + lift;
    corners[3] = uAxis * uTo + vAxis * vFrom + lift;
}

void DrawOrientedRect(float uFrom, float vFrom, float uTo, float vTo, float offset, int orientation,
                      const ColorRGBA& colour)
{
    IntVector3D u, v;
    GetOrientationAxes(orientation, u, v);
    QVector3D corners[4];
    ComputePlaneRectCorners(u, v, uFrom, vFrom, uTo, vTo, offset, corners);
    DrawQuad(corners, colour);
}

void DrawTrajectoryArc(int segmentCount, const QVector3D& start, const QVector3D& velocity, float duration,
                       const ColorRGBA& colour)
{
    g_nLineWidth = 3;
    // 21 segments give 11 drawn pieces, numbers 0, 2 and so on to 20. A count of 0 skips the loop
    // and with it the division by segmentCount.
    ImmDraw_Begin(IMMDRAW_QUAD, (segmentCount + 1) / 2);
    QVector3D previous = start;
    for (int i = 0; i < segmentCount; ++i)
    {
        const float t = float(i + 1) * duration / float(segmentCount);
        QVector3D point = start + velocity * t;
        // Each point is computed from the start rather than from the previous point, so errors do
        // not add up. At t = 2 the drop is 0.5 * 4.6875 * 4 = 9.375.
        point.z -= 0.5f * kTrajectoryGravity * t * t;
        if (i % 2 == 0)
            EmitLineSegment(previous, point, colour, colour, true);
        previous = point;
    }
    ImmDraw_End();
}

void DrawAxisTripod(const QVector3D& origin, const IntVector3D& axisRed, const IntVector3D& axisGreen,
                    const IntVector3D& axisBlue)
{
    constexpr ColorRGBA kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255};
    g_nLineWidth = 2;
    // The quad mode fits the width of 2 set above; a width of 1 would emit two vertices per
    // segment into it.
    ImmDraw_Begin(IMMDRAW_QUAD, 3);
    EmitLineSegment(origin, origin + ToQVector3D(axisRed), kRed, kRed, true);
    EmitLineSegment(origin, origin + ToQVector3D(axisGreen), kGreen, kGreen, true);
    EmitLineSegment(origin, origin + ToQVector3D(axisBlue), kBlue, kBlue, true);
    ImmDraw_End();
}

void DrawAnglesTripod(const QVector3D& origin, const IntVector3D& angles)
{
    IntVector3D forward, right, up;
    AnglesToIntAxes(angles, &forward, &right, &up);
    // Right is drawn red, forward green and up blue.
    DrawAxisTripod(origin, right, forward, up);
}

IntVector3D VoxelToSurfaceCoords(const IntVector3D& u, const IntVector3D& v, const IntVector3D& voxel,
                                 int orientation)
{
    const bool validOrientation = IsOrientation(orientation);
    // An invalid orientation gives a zero normal, which makes the third coordinate 0.
    const IntVector3D n = validOrientation ? g_OrientationNormals[orientation] : IntVector3D();
    // For voxel x = 2 and u = (-1, 0, 0) the first coordinate is -2 - 1 = -3.
    return IntVector3D(voxel.Dot(u) - AxisOffset(u), voxel.Dot(v) - AxisOffset(v), voxel.Dot(n) - AxisOffset(n));
}
