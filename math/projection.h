// Camera and texture projection matrices, and the world-space volumes they
// cover.
//
// Scalar arguments are taken in double precision and the matrices stored in
// single precision. Camera projections look down -z of their space with x to
// the right and y up, and map depth to 0 at the near plane and 1 at the far
// plane. The texture projection looks down +z and maps into 0..1 texture
// space.
//
// A projection volume is the set of points that a matrix maps into the unit
// cube 0..1 in x, y and z (after the projective division): the output range
// of the texture projection. For a camera projection, whose x and y run over
// -1..1, it is the quarter of the view with positive x and y.
#pragma once

#include "math/matrix4x4.h"
#include "math/vector.h"

// fovX in degrees across the full width; aspect is width over height.
void Matrix4x4Perspective(Matrix4x4& out, double fovX, double aspect, double nearZ, double farZ);
// The part of that perspective view inside the rectangle given as fractions
// of the full view (0 = left or bottom edge, 1 = right or top edge); the
// fractions (0, 1, 0, 1) give the full view.
void Matrix4x4PerspectiveSubRect(Matrix4x4& out, double fovX, double aspect, double nearZ, double farZ,
                                 double bottom, double top, double left, double right);
void Matrix4x4OrthographicOffCentre(Matrix4x4& out, double left, double bottom, double right, double top,
                                    double nearZ, double farZ);
// A view-space point (x, y, z) with z > 0 maps to u = 0.5 - 0.5x/(z tan(fovX/2)),
// v = 0.5 - 0.5y/(z tan(fovY/2)) and depth 0 at nearZ, 1 at farZ.
void Matrix4x4TextureProjection(Matrix4x4& out, float fovX, float fovY, float nearZ, float farZ);

// The box around the images of the unit cube's eight corners under m.
void Matrix4x4UnitCubeBounds(const Matrix4x4& m, Vec3& mins, Vec3& maxs);
// A sphere through the images of the unit cube's corners, centred on the
// line between the images of its near and far face centres.
void Matrix4x4UnitCubeBoundingSphere(const Matrix4x4& m, Vec3& centre, float& radius);

// The world box and bounding sphere of a projection's volume, through its
// inverse. A singular projection has no volume: the result is false, the box
// is left empty (ResetBounds: mins above maxs) and the sphere is the origin
// with radius 0.
bool Matrix4x4ProjectionVolumeBounds(const Matrix4x4& projection, Vec3& mins, Vec3& maxs);
bool Matrix4x4ProjectionVolumeBoundingSphere(const Matrix4x4& projection, Vec3& centre, float& radius);
