// Rays and swept boxes traced against the hit boxes of a posed model: boxes
// on bones, each in its bone's space, that report which box, which hit group
// and which bone surface a trace met first.
#pragma once

#include "math/collision.h"
#include "math/matrix3x4.h"
#include "math/vector.h"

class CStudioHdr;
struct StudioHitBox;
struct StudioHitBoxSet;

// Added to the hit bone's contents in a trace result.
constexpr int CONTENTS_HITBOX = 0x40000000;
// The surface flags and surface name of every hit-box hit.
constexpr uint16_t SURF_HITBOX = 0x8000;
constexpr const char* kHitBoxSurfaceName = "**studio**";

// The plain ray of the ray's start and delta, shortened to fraction, against
// one hit box whose bone has the given bone-to-world matrix. On a hit, the
// fraction is multiplied by the hit's own, startSolid tells whether the ray
// began inside, and the answer is the face: 0..2 the minimum face of axis
// 0..2, 3..5 the maximum face of axis face - 3. A miss answers -1 and leaves
// both outputs alone.
int ClipRayToHitbox(const CollisionRay& ray, const StudioHitBox& hitBox, const Matrix3x4& boneToWorld,
                    float& fraction, bool& startSolid);

// The nearest hit of the ray on the set's boxes whose bone contents share a
// bit with the mask. boneMatrices holds one bone-to-world matrix pointer per
// bone. A scale other than 1 shrinks the model about scaleOrigin before the
// test. Swept boxes go to TraceBoxToHitboxes. Hit boxes whose bone lies
// outside the model, or has no matrix, are skipped.
bool TraceRayToHitboxes(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                        const Matrix3x4* const* boneMatrices, int contentsMask, const Vec3& scaleOrigin,
                        float scale, TraceResult& trace);
// As above at scale 1, trying the listed hit groups in order: the first group
// that is hit gives the result.
bool TraceRayToHitGroups(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                         const Matrix3x4* const* boneMatrices, int contentsMask, TraceResult& trace,
                         const int* hitGroups, int hitGroupCount);
// A swept box (or a ray) against the set's boxes: every hit shortens the ray
// for the boxes after it, and a start inside a box ends the search there.
bool TraceBoxToHitboxes(const CollisionRay& ray, const CStudioHdr* hdr, const StudioHitBoxSet* set,
                        const Matrix3x4* const* boneMatrices, int contentsMask, TraceResult& trace);
