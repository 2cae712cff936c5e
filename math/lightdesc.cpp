#include "math/lightdesc.h"

#include <float.h>
#include <math.h>

#include "keel/dbg.h"
#include "math/simdlanes.h"

// --- Derived values and attenuation setups ------------------------------------------

namespace {

// Far enough that a directional light's position stands for "at infinity".
constexpr float kDirectionalLightDistance = 2000000.0f;

// Legacy terms below this count as absent; compared in double precision.
constexpr double kLegacyTermThreshold = 0.001;

}  // namespace

void LightSourceDesc::ComputeDerivedValues()
{
    m_Flags = LIGHT_DERIVED_READY;
    if (m_ConstantAttenuation != 0.0f)
        m_Flags |= LIGHT_HAS_CONSTANT_TERM;
    if (m_LinearAttenuation != 0.0f)
        m_Flags |= LIGHT_HAS_LINEAR_TERM;
    if (m_QuadraticAttenuation != 0.0f)
        m_Flags |= LIGHT_HAS_QUADRATIC_TERM;

    if (m_Kind == LIGHTKIND_SPOT)
    {
        m_CosTheta = static_cast<float>(cos(m_Theta));
        m_CosPhi = static_cast<float>(cos(m_Phi));
        RecomputeSpotScale();
    }
    else if (m_Kind == LIGHTKIND_DIRECTIONAL)
    {
        m_Position = m_Direction * kDirectionalLightDistance;
    }
    m_RangeSquared = m_Range * m_Range;
}

void LightSourceDesc::RecomputeSpotScale()
{
    const float width = m_CosTheta - m_CosPhi;
    m_SpotScale = width > 1e-10f ? 1.0f / width : 1.0f;
}

void LightSourceDesc::SetupLegacyAttenuation(float quadratic, float linear, float constant)
{
    const bool hasQuadratic = quadratic >= kLegacyTermThreshold;
    const bool hasLinear = linear >= kLegacyTermThreshold;
    if (!hasQuadratic)
        quadratic = 0.0f;
    if (!hasLinear)
        linear = 0.0f;
    // A light without any term would be infinitely bright: it gets constant 1.
    if (constant < kLegacyTermThreshold)
        constant = (!hasQuadratic && !hasLinear) ? 1.0f : 0.0f;

    m_QuadraticAttenuation = quadratic;
    m_LinearAttenuation = linear;
    m_ConstantAttenuation = constant;

    const float scale = (hasQuadratic ? quadratic * 10000.0f : 0.0f) + (hasLinear ? linear * 100.0f : 0.0f) + constant;
    if (scale > 0.0f)
        m_Color *= scale;
}

void LightSourceDesc::SetupAttenuation(float fiftyPercentDistance, float zeroPercentDistance)
{
    // A 0% distance that does not lie beyond the 50% distance cannot describe
    // a falloff (the usual case is that none was given): double the 50% one.
    // A 0% distance beyond it is used as given.
    if (fiftyPercentDistance > zeroPercentDistance)
    {
        Warning("light has _fifty_percent_distance of %f but no zero_percent_distance\n",
                static_cast<double>(fiftyPercentDistance));
        zeroPercentDistance = 2.0f * fiftyPercentDistance;
    }

    // Inverse intensity 1 at the light, 2 at the 50% distance and 256 at the
    // 0% distance.
    float a = 0.0f, b = 1.0f, c = 0.0f;
    if (!FitMonotonicQuadratic(0.0f, 1.0f, fiftyPercentDistance, 2.0f, zeroPercentDistance, 256.0f, a, b, c))
    {
        Warning("can't solve quadratic for light %f %f\n", static_cast<double>(fiftyPercentDistance),
                static_cast<double>(zeroPercentDistance));
    }

    // The fit may have bent the middle point; rescale so that the inverse
    // intensity is exactly 2 at the 50% distance.
    const float scale = 2.0f / ((fiftyPercentDistance * a + b) * fiftyPercentDistance + c);
    m_QuadraticAttenuation = a * scale;
    m_LinearAttenuation = b * scale;
    m_ConstantAttenuation = c * scale;
}

float LightSourceDesc::RangeForBrightness(float threshold) const
{
    const float brightness = Vec3Length(m_Color);
    if (!(brightness > 0.0f))
        return 0.0f;
    const float k = threshold / brightness;
    float root1, root2;
    if (!SolveQuadraticRoots(m_QuadraticAttenuation * k, m_LinearAttenuation * k, m_ConstantAttenuation * k - 1.0f,
                             root1, root2))
        return 0.0f;
    const float larger = root1 > root2 ? root1 : root2;
    return larger < 0.0f ? 0.0f : larger;
}

// --- Four-point evaluation -------------------------------------------------------------

namespace {

struct Lanes3
{
    __m128 x, y, z;
};

Lanes3 LoadLanes3(const FourVectors& v)
{
    return {LoadLanes(v.x), LoadLanes(v.y), LoadLanes(v.z)};
}

// Every lane holds the same vector.
Lanes3 SplatLanes3(const Vec3& v)
{
    return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)};
}

__m128 DotLanes(const Lanes3& a, const Lanes3& b)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

Lanes3 ScaleLanes(const Lanes3& v, __m128 s)
{
    return {_mm_mul_ps(v.x, s), _mm_mul_ps(v.y, s), _mm_mul_ps(v.z, s)};
}

__m128 AngleTerm(__m128 cosine, bool halfLambert)
{
    const __m128 half = _mm_set1_ps(0.5f);
    if (halfLambert)
        return _mm_add_ps(_mm_mul_ps(cosine, half), half);
    return _mm_max_ps(cosine, _mm_setzero_ps());
}

// accumulator += colour * strength (* falloff when one is given).
void AccumulateColour(const Vec3& colour, __m128 strength, const __m128* falloff, FourVectors& accumulator)
{
    const Lanes3 colourLanes = SplatLanes3(colour);
    Lanes3 added = ScaleLanes(colourLanes, strength);
    if (falloff)
        added = ScaleLanes(added, *falloff);
    accumulator.x = StoreLanes(_mm_add_ps(LoadLanes(accumulator.x), added.x));
    accumulator.y = StoreLanes(_mm_add_ps(LoadLanes(accumulator.y), added.y));
    accumulator.z = StoreLanes(_mm_add_ps(LoadLanes(accumulator.z), added.z));
}

// Distance attenuation and unit direction toward a point or spot light.
struct LocalLightTerms
{
    __m128 falloff;
    Lanes3 toLight;
};

LocalLightTerms ComputeLocalLightTerms(const LightSourceDesc& light, const FourVectors& positions)
{
    const Lanes3 points = LoadLanes3(positions);
    const Lanes3 lightPosition = SplatLanes3(light.m_Position);
    const Lanes3 delta = {_mm_sub_ps(lightPosition.x, points.x), _mm_sub_ps(lightPosition.y, points.y),
                          _mm_sub_ps(lightPosition.z, points.z)};
    const __m128 distanceSqr = DotLanes(delta, delta);
    // Points nearer than one unit are attenuated as if one unit away.
    const __m128 clampedSqr = _mm_max_ps(_mm_set1_ps(1.0f), distanceSqr);

    __m128 denominator = _mm_set1_ps((light.m_Flags & LIGHT_HAS_CONSTANT_TERM) ? light.m_ConstantAttenuation
                                                                              : kNormalizeEpsilon);
    if (light.m_Flags & LIGHT_HAS_LINEAR_TERM)
    {
        const __m128 linear = _mm_mul_ps(_mm_set1_ps(light.m_LinearAttenuation), _mm_sqrt_ps(clampedSqr));
        denominator = _mm_add_ps(denominator, linear);
    }
    if (light.m_Flags & LIGHT_HAS_QUADRATIC_TERM)
    {
        const __m128 quadratic = _mm_mul_ps(_mm_set1_ps(light.m_QuadraticAttenuation), clampedSqr);
        denominator = _mm_add_ps(denominator, quadratic);
    }

    LocalLightTerms terms;
    terms.falloff = _mm_rcp_ps(denominator);
    if (light.m_Range != 0.0f)
        terms.falloff = _mm_and_ps(_mm_cmplt_ps(clampedSqr, _mm_set1_ps(light.m_RangeSquared)), terms.falloff);

    // The direction uses the true distance. At the light's own position
    // (distance 0) it becomes the zero vector rather than 0 * infinity.
    const __m128 inverseDistance = _mm_rsqrt_ps(_mm_max_ps(distanceSqr, _mm_set1_ps(FLT_MIN)));
    terms.toLight = ScaleLanes(delta, inverseDistance);
    return terms;
}

// The spot cone's weight applied to strength: full inside the inner cone,
// shaped by the edge exponent between the cones, 0 outside the outer one.
__m128 ApplySpotCone(const LightSourceDesc& light, const Lanes3& toLight, __m128 strength)
{
    const __m128 cosPhi = _mm_set1_ps(light.m_CosPhi);
    const __m128 cosine = _mm_sub_ps(_mm_setzero_ps(), DotLanes(toLight, SplatLanes3(light.m_Direction)));
    __m128 cone = _mm_min_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_sub_ps(cosine, cosPhi), _mm_set1_ps(light.m_SpotScale)));
    if (light.m_Falloff != 0.0f && light.m_Falloff != 1.0f)
        cone = PowQuartersLanes(cone, static_cast<int>(light.m_Falloff * 4.0f));
    // Masking (not multiplying) also clears what the power made of negative
    // lanes outside the cone.
    return _mm_and_ps(_mm_cmpgt_ps(cosine, cosPhi), _mm_mul_ps(cone, strength));
}

bool IsLocalLight(int kind)
{
    return kind == LIGHTKIND_POINT || kind == LIGHTKIND_SPOT;
}

}  // namespace

void LightSourceDesc::AddLightAtPoints(const FourVectors& positions, const FourVectors& normals,
                                       FourVectors& accumulator, bool halfLambert) const
{
    if (m_Kind == LIGHTKIND_DIRECTIONAL)
    {
        AddDirectionalAtPoints(positions, normals, accumulator, halfLambert);
        return;
    }
    if (!IsLocalLight(m_Kind))
        return;

    const LocalLightTerms terms = ComputeLocalLightTerms(*this, positions);
    __m128 strength = AngleTerm(DotLanes(LoadLanes3(normals), terms.toLight), halfLambert);
    if (m_Kind == LIGHTKIND_SPOT)
        strength = ApplySpotCone(*this, terms.toLight, strength);
    AccumulateColour(m_Color, strength, &terms.falloff, accumulator);
}

void LightSourceDesc::AddLightIgnoringNormals(const FourVectors& positions, FourVectors& accumulator) const
{
    if (!IsLocalLight(m_Kind))
        return;

    const LocalLightTerms terms = ComputeLocalLightTerms(*this, positions);
    __m128 strength = _mm_set1_ps(1.0f);
    if (m_Kind == LIGHTKIND_SPOT)
        strength = ApplySpotCone(*this, terms.toLight, strength);
    AccumulateColour(m_Color, strength, &terms.falloff, accumulator);
}

void LightSourceDesc::AddDirectionalAtPoints(const FourVectors& /*positions*/, const FourVectors& normals,
                                             FourVectors& accumulator, bool halfLambert) const
{
    const __m128 cosine = DotLanes(SplatLanes3(m_Direction), LoadLanes3(normals));
    AccumulateColour(m_Color, AngleTerm(cosine, halfLambert), nullptr, accumulator);
}
