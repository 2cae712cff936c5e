// Moving between the three ways the editor names a direction: an
// orientation index 0..5 (+x, +y, +z, -x, -y, -z), a unit IntVector3D normal
// and Euler angles in degrees (x pitch, y yaw, z roll); the points and voxels
// of voxel faces; and two searches over the chamber's voxels.
//
// Frames are right-handed: forward, left = up x forward, up; right = -left.
// As a Matrix3x4, columns 0, 1, 2 hold forward, left and up.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"
#include "math/matrix3x4.h"


// ---- Orientations and axes ----------------------------------------------------------

// Looks at x first, then y, then z: (1, 1, 0) gives 0. -1 when no component is +-1.
int OrientationFromNormal(const IntVector3D& normal);
int OppositeOrientation(int orientation);
// The two in-plane axes of a face, u x v being its normal. Any other
// orientation leaves both untouched.
void GetOrientationAxes(int orientation, IntVector3D& u, IntVector3D& v);
// x + y + z > 0.
bool IsPositiveAxis(const IntVector3D& axis);
bool IsPositiveAxisFloat(const QVector3D& axis);
// The axis itself when positive, else its negation.
IntVector3D AbsAxis(const IntVector3D& axis);
// Each component's sign, -1, 0 or 1: the grid step from one end of an offset
// towards the other.
IntVector3D SignOf(const IntVector3D& v);
// Columns 0..2 become forward, up x forward and up; the translation stays.
void BuildMatrixFromAxes(const IntVector3D& forward, const IntVector3D& up, Matrix3x4& out);
// The same columns with no translation: the turn of an item's frame alone.
Matrix3x4 RotationFromAxes(const IntVector3D& forward, const IntVector3D& up);

// ---- Angles ----------------------------------------------------------------------

// The frame of integer angles, each axis rounded half away from zero; null
// outputs are skipped.
void AnglesToIntAxes(const IntVector3D& angles, IntVector3D* forward, IntVector3D* right, IntVector3D* up);
namespace orientation_detail {
// AnglesToIntAxes by way of the angles' float sines and cosines, its path
// for angles other than right ones: for the tests that hold the two equal.
void AnglesToIntAxesBySines(const IntVector3D& angles, IntVector3D* forward, IntVector3D* right, IntVector3D* up);
}  // namespace orientation_detail
// The angles of a frame, each in -180..180, rounded half away from zero.
// A forward axis straight up or down takes its yaw from the left axis.
void IntAxesToAngles(const IntVector3D& forward, const IntVector3D& up, IntVector3D& angles);
void AxesToAngles(const QVector3D& forward, const QVector3D& up, QVector3D& angles);

// The field of view, in degrees, widened or narrowed by an aspect factor.
float ScaleFovByAspect(float fovDegrees, float aspect);

// ---- Voxels and faces (orientations 0..5) ------------------------------------------

QVector3D VoxelCenterFromCorner(const QVector3D& corner);
QVector3D VoxelCenter(const IntVector3D& voxel);
// The centre of the voxel's face on which an item with that up normal
// stands: for (0, 0, 1) the middle of the voxel's floor.
QVector3D VoxelFaceCenter(const IntVector3D& voxel, const IntVector3D& normal);
QVector3D VoxelFaceCenterForOrientation(const IntVector3D& voxel, int orientation);
// The open voxel that owns a point on a face of that orientation: on a +z
// face at height 3 it is z = 3, on a -z face z = 2.
IntVector3D SurfacePointToVoxel(const QVector3D& point, int orientation);

// Searches the chamber outward from start in both directions of step, for the
// nearest open voxel at cursor + offset; on a tie the one toward -step wins.
// Writes it and returns true, or writes start and returns false. A zero step
// looks at start + offset only.
bool FindOpenCellAlongLine(const IntVector3D& start, const IntVector3D& offset, const IntVector3D& step,
                           IntVector3D& out);
// Appends the solid voxels behind the rectangle of faces from start to end on
// a surface of that orientation, rising x, then y, then z. An end on a voxel
// boundary does not reach into the next voxel.
void CollectVoxelsBehindSurfaceRect(const QVector3D& start, const QVector3D& end, int orientation,
                                    CUtlDynArray<IntVector3D>& voxels);
