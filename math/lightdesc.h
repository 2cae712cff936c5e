// The description of one light (point, directional or spot) that the host's
// model renderer takes for local lights, with its derived values, two ways
// of setting up attenuation and a four-point evaluation of its contribution.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "math/vector.h"

enum LightKind
{
    LIGHTKIND_NONE = 0,
    LIGHTKIND_POINT = 1,
    LIGHTKIND_DIRECTIONAL = 2,
    LIGHTKIND_SPOT = 3,
};

enum LightFlags
{
    LIGHT_HAS_CONSTANT_TERM = 1,
    LIGHT_HAS_LINEAR_TERM = 2,
    LIGHT_HAS_QUADRATIC_TERM = 4,
    LIGHT_DERIVED_READY = 8,
};

// Four points or directions in structure-of-arrays form: the x, y and z of
// lane i belong to point i. Colour accumulators use x, y, z for red, green
// and blue.
struct alignas(16) FourVectors
{
    Vec4 x, y, z;
};

// Read by the host in exactly this layout (it holds no pointer, so it is the
// same in 32-bit and 64-bit builds). The derived fields are valid after
// ComputeDerivedValues, which must run after any change of kind,
// attenuation, cone, direction or range.
struct LightSourceDesc
{
    int32_t m_Kind;           // LightKind
    Vec3 m_Color;             // linear, may exceed 1
    Vec3 m_Position;
    Vec3 m_Direction;         // unit length; a spot's cone axis, a directional light's way toward the light
    float m_Range;            // 0 means unlimited
    float m_Falloff;          // spot edge exponent
    float m_ConstantAttenuation;
    float m_LinearAttenuation;
    float m_QuadraticAttenuation;
    float m_Theta;            // inner cone angle, radians
    float m_Phi;              // outer cone angle, radians
    float m_CosTheta;         // derived
    float m_CosPhi;           // derived
    float m_SpotScale;        // derived: 1 / (cos theta - cos phi)
    int32_t m_Flags;          // derived: LightFlags
    float m_RangeSquared;     // derived

    void ComputeDerivedValues();
    void RecomputeSpotScale();

    // Attenuation from the old quadratic, linear and constant terms (each
    // below 0.001 counts as 0); the colour is scaled by the attenuation
    // divisor at 100 units, so that the light has its given colour there.
    void SetupLegacyAttenuation(float quadratic, float linear, float constant);
    // Attenuation through the distances at which the light falls to 50% and
    // to 0% (1/256). A 0% distance that is missing or not beyond the 50% one
    // becomes twice the 50% distance, with a warning.
    void SetupAttenuation(float fiftyPercentDistance, float zeroPercentDistance);

    // Distance at which the light's brightness drops to the threshold; 0 when
    // it never reaches it.
    float RangeForBrightness(float threshold) const;

    // Adds the light's contribution at four points with their unit normals;
    // half-Lambert maps the angle term to 0.5 + 0.5 * cos instead of clamping
    // it at 0. Lights of kind none add nothing.
    void AddLightAtPoints(const FourVectors& positions, const FourVectors& normals, FourVectors& accumulator,
                          bool halfLambert) const;
    // The same without the angle term; directional lights add nothing.
    void AddLightIgnoringNormals(const FourVectors& positions, FourVectors& accumulator) const;
    // The directional case: no distance term.
    void AddDirectionalAtPoints(const FourVectors& positions, const FourVectors& normals,
                                FourVectors& accumulator, bool halfLambert) const;
};

static_assert(sizeof(LightSourceDesc) == 88, "the host reads an 88-byte light");
static_assert(offsetof(LightSourceDesc, m_Kind) == 0, "host layout");
static_assert(offsetof(LightSourceDesc, m_Color) == 4, "host layout");
static_assert(offsetof(LightSourceDesc, m_Position) == 16, "host layout");
static_assert(offsetof(LightSourceDesc, m_Direction) == 28, "host layout");
static_assert(offsetof(LightSourceDesc, m_Range) == 40, "host layout");
static_assert(offsetof(LightSourceDesc, m_Falloff) == 44, "host layout");
static_assert(offsetof(LightSourceDesc, m_ConstantAttenuation) == 48, "host layout");
static_assert(offsetof(LightSourceDesc, m_LinearAttenuation) == 52, "host layout");
static_assert(offsetof(LightSourceDesc, m_QuadraticAttenuation) == 56, "host layout");
static_assert(offsetof(LightSourceDesc, m_Theta) == 60, "host layout");
static_assert(offsetof(LightSourceDesc, m_Phi) == 64, "host layout");
static_assert(offsetof(LightSourceDesc, m_CosTheta) == 68, "host layout");
static_assert(offsetof(LightSourceDesc, m_CosPhi) == 72, "host layout");
static_assert(offsetof(LightSourceDesc, m_SpotScale) == 76, "host layout");
static_assert(offsetof(LightSourceDesc, m_Flags) == 80, "host layout");
static_assert(offsetof(LightSourceDesc, m_RangeSquared) == 84, "host layout");
