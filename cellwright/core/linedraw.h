// Lines, boxes and guides drawn through the immediate drawing layer: thick
// lines that keep their width in screen pixels, dashed and segmented lines
// whose dashes do not depend on which end is given first, quad and box
// outlines, box faces by face mask, the trajectory arc, axis tripods, and
// two conversions for face squares.
//
// The routines read the viewport's current render camera; without one (no
// render pass running) thick and dashed lines draw nothing visible.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"

class CImmDrawBatch;

struct CameraPlane;

// Line width in pixels for EmitLineSegment: 1 or less draws two-vertex
// "LINE" segments, 2 or more camera-facing "QUAD" segments. The line
// routines set it to their width and leave it there.
extern int g_nLineWidth;

// Keeps the part of a-b on the plane's positive side; false when nothing is
// left (also for ends straddling the plane almost in parallel with it).
bool ClipSegmentToPlane(QVector3D& a, QVector3D& b, const CameraPlane& plane);
// Clips against the five planes of the current render camera, near plane first.
bool ClipSegmentToViewFrustum(QVector3D& a, QVector3D& b);

// Inside an open batch: two vertices for a thin line; for a thick one a quad
// facing the camera, g_nLineWidth pixels wide at both ends. With clip, the
// segment is first clipped to the near plane; a segment clipped away emits
// a zero quad so that the batch's vertex count stays right.
void EmitLineSegment(const QVector3D& a, const QVector3D& b, const ColorRGBA& colourA, const ColorRGBA& colourB,
                     bool clip);
// Inside an open "TRI_" batch: one triangle in one colour.
void EmitTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, const ColorRGBA& colour);

// Each channel a + (b - a) * t, rounded half away from zero.
ColorRGBA LerpColor(const ColorRGBA& a, const ColorRGBA& b, float t);

// Dashes of dashPixels on screen, every other one drawn, the first starting
// at the end that lies higher on the screen (then further left); the
// colour runs from colourFrom to colourTo.
void DrawDashedLine(const QVector3D& from, const QVector3D& to, const ColorRGBA& colourFrom,
                    const ColorRGBA& colourTo, int width, int dashPixels);
// The line cut into segmentCount equal segments, every other one drawn.
void DrawSegmentedLine(const QVector3D& from, const QVector3D& to, const ColorRGBA& colour, int width,
                       int segmentCount);

// The edges c0-c1, c1-c2, c2-c3, c3-c0; dashed when dashPixels > 0.
void DrawQuadOutline(const QVector3D& c0, const QVector3D& c1, const QVector3D& c2, const QVector3D& c3,
                     const ColorRGBA& colour, int width, int dashPixels);
// The outlines of the six faces of the box from a - inflate to b + inflate.
void DrawBoxOutline(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, float inflate, int width,
                    int dashPixels);
void DrawQuad(const QVector3D corners[4], const ColorRGBA& colour);

// Box corner i has bit 2 set for the maximum x, bit 1 for the maximum y and
// bit 0 for the maximum z. Face mask bits 0..5: +x, +y, +z, -x, -y, -z.
void DrawBoxFacesFromCorners(const QVector3D corners[8], const ColorRGBA& colour, int faceMask);
void DrawBoxFaces(const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, int faceMask);
// The same faces as quads into a batch the caller opened with room for them.
void EmitBoxFaces(CImmDrawBatch& batch, const QVector3D& a, const QVector3D& b, const ColorRGBA& colour, int faceMask);

// Corners u*uFrom + v*vFrom, u*uFrom + v*vTo, u*uTo + v*vTo, u*uTo + v*vFrom,
// each moved by (u x v) * offset.
void ComputePlaneRectCorners(const IntVector3D& u, const IntVector3D& v, float uFrom, float vFrom, float uTo,
                             float vTo, float offset, QVector3D corners[4]);
// That rectangle on the plane of a face orientation, as one quad.
void DrawOrientedRect(float uFrom, float vFrom, float uTo, float vTo, float offset, int orientation,
                      const ColorRGBA& colour);

// The path start + velocity * t falling at 4.6875 voxel units per second
// squared, cut into segmentCount pieces over duration, every other drawn.
// The items draw their predicted flights in kTrajectoryArcSegments pieces.
constexpr int kTrajectoryArcSegments = 21;
void DrawTrajectoryArc(int segmentCount, const QVector3D& start, const QVector3D& velocity, float duration,
                       const ColorRGBA& colour);

// Three width-2 segments from the origin along the axes, red, green, blue.
void DrawAxisTripod(const QVector3D& origin, const IntVector3D& axisRed, const IntVector3D& axisGreen,
                    const IntVector3D& axisBlue);
// The right, forward and up axes of integer angles as a tripod.
void DrawAnglesTripod(const QVector3D& origin, const IntVector3D& angles);

// The voxel in the coordinates of a face square: (dot(voxel, u) - du,
// dot(voxel, v) - dv, dot(voxel, n) - dn), n the orientation's normal; dk
// is 1 for an axis whose components sum below 0.
IntVector3D VoxelToSurfaceCoords(const IntVector3D& u, const IntVector3D& v, const IntVector3D& voxel,
                                 int orientation);
