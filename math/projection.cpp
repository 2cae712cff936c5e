/*
 * Builds projection matrices and measures the space they cover. The perspective and orthographic
 * forms look down -z and map x and y to -1..1, while the texture form looks down +z and maps them
 * to 0..1; depth runs from 0 at the near plane to 1 at the far plane in all of them. The volume
 * queries go the other way, inverting a projection and sending the cube 0..1 on each axis back
 * through it to get a box or a sphere.
 */
#include "math/projection.h"

#include <math.h>
#include <string.h>

#include "math/trig.h"

namespace {

void ZeroMatrix(Matrix4x4& out)
{
    memset(&out, 0, sizeof(out));
}

// The width of the near plane for a horizontal field of view, from the half
// angle's tangent in single precision.
float NearPlaneWidth(double fovX, double nearZ)
{
    // Dividing by 360 instead of 180 halves the angle while converting it to radians. At 90
    // degrees the tangent is 1, so the width is twice nearZ.
    const float halfAngleTangent = tanf(static_cast<float>(kPi * fovX / 360.0));
    return static_cast<float>(halfAngleTangent * 2.0 * nearZ);
}

// The depth rows shared by the perspective forms: 0 at the near plane, 1 at
// the far plane, w = -z.
void SetPerspectiveDepth(Matrix4x4& out, double nearZ, double farZ)
{
    // Writes three entries only, so the caller must zero the matrix first, and nearZ must differ
    // from farZ. With near 1 and far 3 both terms are -1.5: z = -1 gives depth 0, and z = -3 gives
    // 3 over w = 3, which is 1.
    out[2][2] = static_cast<float>(farZ / (nearZ - farZ));
    out[2][3] = static_cast<float>(nearZ * farZ / (nearZ - farZ));
    out[3][2] = -1.0f;
}

Vec3 TransformProjective(const Matrix4x4& m, const Vec3& point)
{
    Vec3 out;
    Matrix4x4TransformPointProjective(m, point, out);
    return out;
}

}  // namespace

void Matrix4x4Perspective(Matrix4x4& out, double fovX, double aspect, double nearZ, double farZ)
{
    const float width = NearPlaneWidth(fovX, nearZ);
    // The aspect is width over height, so 90 degrees at aspect 2 gives x scale 1 and y scale 2.
    const float height = static_cast<float>(width / aspect);
    ZeroMatrix(out);
    out[0][0] = static_cast<float>(2.0 * nearZ / width);
    out[1][1] = static_cast<float>(2.0 * nearZ / height);
    SetPerspectiveDepth(out, nearZ, farZ);
}

void Matrix4x4PerspectiveSubRect(Matrix4x4& out, double fovX, double aspect, double nearZ, double farZ,
                                 double bottom, double top, double left, double right)
{
    const float width = NearPlaneWidth(fovX, nearZ);
    const float halfWidth = width / 2.0f;
    const float halfHeight = static_cast<float>(width / aspect) / 2.0f;

    // The sub-rectangle on the near plane.
    const double leftEdge = (1.0 - left) * -halfWidth + left * halfWidth;
    const double rightEdge = (1.0 - right) * -halfWidth + right * halfWidth;
    const double bottomEdge = (1.0 - bottom) * -halfHeight + bottom * halfHeight;
    const double topEdge = (1.0 - top) * -halfHeight + top * halfHeight;

    ZeroMatrix(out);
    out[0][0] = static_cast<float>(2.0 * nearZ / (rightEdge - leftEdge));
    // The off-centre terms sit in column 2 because they must grow with depth, as w does. For left
    // 0.5 and right 1 this is 1, so points with x = 0 land on -1, the new left edge. The full
    // range 0 to 1 makes both terms 0.
    out[0][2] = static_cast<float>((rightEdge + leftEdge) / (rightEdge - leftEdge));
    out[1][1] = static_cast<float>(2.0 * nearZ / (topEdge - bottomEdge));
    out[1][2] = static_cast<float>((topEdge + bottomEdge) / (topEdge - bottomEdge));
    SetPerspectiveDepth(out, nearZ, farZ);
}

void Matrix4x4OrthographicOffCentre(Matrix4x4& out, double left, double bottom, double right, double top,
                                    double nearZ, double farZ)
{
    ZeroMatrix(out);
    out[0][0] = static_cast<float>(2.0 / (right - left));
    // With left 0 and right 640 the offset is -1, so x = 0 maps to -1 and x = 640 to 1. Since w
    // stays 1, depth is linear in z.
    out[0][3] = static_cast<float>((left + right) / (left - right));
    out[1][1] = static_cast<float>(2.0 / (top - bottom));
    out[1][3] = static_cast<float>((top + bottom) / (bottom - top));
    out[2][2] = static_cast<float>(1.0 / (nearZ - farZ));
    out[2][3] = static_cast<float>(nearZ / (nearZ - farZ));
    out[3][3] = 1.0f;
}

void Matrix4x4TextureProjection(Matrix4x4& out, float fovX, float fovY, float nearZ, float farZ)
{
    const double tanX = tan(fovX * kDegreesToRadiansDouble * 0.5);
    const double tanY = tan(fovY * kDegreesToRadiansDouble * 0.5);
    const double n = nearZ, f = farZ;

    // Perspective looking down +z, then flipped, shifted and scaled from
    // -1..1 into 0..1.
    ZeroMatrix(out);
    out[0][0] = static_cast<float>(2.0 * n / static_cast<float>(tanX * 2.0 * n));
    out[1][1] = static_cast<float>(2.0 * n / static_cast<float>(tanY * 2.0 * n));
    out[2][2] = static_cast<float>(-f / (n - f));
    out[2][3] = static_cast<float>(n * f / (n - f));
    out[3][2] = 1.0f;

    Matrix4x4 flip, shift, scale;
    Matrix4x4ScaleFromFloats(flip, -1.0f, -1.0f, 1.0f);
    Matrix4x4TranslationFromFloats(shift, 1.0f, 1.0f, 0.0f);
    Matrix4x4ScaleFromFloats(scale, 0.5f, 0.5f, 1.0f);
    // Each step multiplies on the left and so acts after the previous ones; the order matters. An
    // x of -1 after the divide is flipped to 1, shifted to 2 and halved to 1, while the view axis
    // lands on 0.5. The shift still works before the divide because it adds w. Passing out as
    // operand and result relies on Matrix4x4Multiply copying it.
    Matrix4x4Multiply(flip, out, out);
    Matrix4x4Multiply(shift, out, out);
    Matrix4x4Multiply(scale, out, out);
}

void Matrix4x4UnitCubeBounds(const Matrix4x4& m, Vec3& mins, Vec3& maxs)
{
    ResetBounds(mins, maxs);
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of the index choose x, y and z, so corner 5 is (1, 0, 1). The eight
        // images bound the whole cube's image as long as w keeps one sign over the cube.
        const Vec3 unit(static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                        static_cast<float>((corner >> 2) & 1));
        ExtendBoundsByPoint(TransformProjective(m, unit), mins, maxs);
    }
}

void Matrix4x4UnitCubeBoundingSphere(const Matrix4x4& m, Vec3& centre, float& radius)
{
    // One corner per face stands for all four, which holds when the volume is symmetric about the
    // line joining the face centres.
    const Vec3 nearCentre = TransformProjective(m, Vec3(0.5f, 0.5f, 0.0f));
    const Vec3 farCentre = TransformProjective(m, Vec3(0.5f, 0.5f, 1.0f));
    const Vec3 nearCorner = TransformProjective(m, Vec3(0.0f, 0.0f, 0.0f));
    const Vec3 farCorner = TransformProjective(m, Vec3(0.0f, 0.0f, 1.0f));

    // The point d along the axis that is as far from the near corner as from
    // the far one.
    const float axisLength = Vec3Length(farCentre - nearCentre);
    const float farSpread = Vec3LengthSqr(farCentre - farCorner);
    const float nearSpread = Vec3LengthSqr(nearCentre - nearCorner);
    // Solves d^2 + nearSpread = (axisLength - d)^2 + farSpread. Length 4 with spreads 1 and 9
    // gives d = 3 and radius sqrt(10). In a wide, short volume d can exceed axisLength, placing
    // the centre beyond the far face. The two face centres must not coincide, or this divides by
    // zero.
    const float d = (axisLength * axisLength + farSpread - nearSpread) / (2.0f * axisLength);
    centre = nearCentre + (farCentre - nearCentre) * (d / axisLength);
    radius = sqrtf(d * d + nearSpread);
}

bool Matrix4x4ProjectionVolumeBounds(const Matrix4x4& projection, Vec3& mins, Vec3& maxs)
{
    Matrix4x4 inverse;
    if (!Matrix4x4InvertGaussJordan(projection, inverse))
    {
        ResetBounds(mins, maxs);
        return false;
    }
    // The cube spans 0..1 in x and y, matching Matrix4x4TextureProjection. A matrix from
    // Matrix4x4Perspective spans -1..1 there, so only a quarter of its cross-section would be
    // measured.
    Matrix4x4UnitCubeBounds(inverse, mins, maxs);
    return true;
}

bool Matrix4x4ProjectionVolumeBoundingSphere(const Matrix4x4& projection, Vec3& centre, float& radius)
{
    Matrix4x4 inverse;
    if (!Matrix4x4InvertGaussJordan(projection, inverse))
    {
        // Both outputs are set on failure too, so the caller gets a zero sphere at the origin
        // rather than stale values.
        centre = Vec3(0, 0, 0);
        radius = 0.0f;
        return false;
    }
    Matrix4x4UnitCubeBoundingSphere(inverse, centre, radius);
    return true;
}
