// Hit-box traces over models whose numbers come from the input: hit boxes on
// any bone number (outside the model too) with any group and any corners,
// bones of any contents, surface and physics bone, bone matrices of any
// numbers or none at all, and rays and swept boxes of any start, delta and
// extents, traced at any scale and against any list of hit groups. What is
// checked is that no trace reads outside the model, the set or the matrices,
// and that a hit names a box of the set and a bone that has a matrix.
#include <string.h>

#include <vector>

#include "animation/hitboxtrace.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/modelinput.h"
#include "studio/studio.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using namespace studiotest;
using fuzz::AnyVector;
using fuzz::BoneMatrix;
using fuzz::InputReader;

constexpr int kMaxBones = 8;
constexpr int kMaxHitBoxes = 8;

CollisionRay Trace(InputReader& in)
{
    CollisionRay ray = {};
    ray.start = AnyVector(in, 64);
    ray.delta = AnyVector(in, 128);
    ray.isSwept = in.Flag();
    ray.isRay = in.Flag();
    if (!ray.isRay)
    {
        ray.extents = AnyVector(in, 8);
        ray.startOffset = AnyVector(in, 8);
    }
    return ray;
}

// A hit names a box of the set whose bone lies in the model and has a matrix.
void CheckHit(bool hit, const TraceResult& trace, const CStudioHdr& hdr, const StudioHitBoxSet& set,
              const Matrix3x4* const* matrices)
{
    if (!hit)
        return;
    FUZZ_CHECK(trace.hitBox >= 0 && trace.hitBox < set.m_HitBoxCount);
    const int bone = set.HitBox(trace.hitBox)->m_Bone;
    FUZZ_CHECK(bone >= 0 && bone < hdr.BoneCount() && matrices[bone]);
    FUZZ_CHECK(trace.surfaceName && strcmp(trace.surfaceName, kHitBoxSurfaceName) == 0);
}

void AddBone(StudioModelBuilder& builder, InputReader&, int parent) { builder.Bone(parent, 0); }

void TraceAgainstHitBoxes(StudioModelBuilder& builder, InputReader& in, int bones)
{
    std::unique_ptr<StudioModelData> model = builder.Build();
    for (int bone = 0; bone < bones; ++bone)
        SetBoneSurface(*model, bone, int(in.Word()) - 0x8000, in.Byte(), int(in.Word()) - 0x8000);

    std::vector<HitBoxDef> boxes(in.Byte() % (kMaxHitBoxes + 1));
    for (HitBoxDef& box : boxes)
    {
        box.bone = in.Flag() ? in.Index(bones) : int(in.Bits32());
        box.group = in.Byte() % 4;
        box.mins = AnyVector(in, 16);
        box.maxs = AnyVector(in, 16);
    }
    // The set's address is taken once nothing more is appended.
    const size_t setOffset = AppendHitBoxSet(*model, boxes);
    const auto* set = reinterpret_cast<const StudioHitBoxSet*>(model->Bytes() + setOffset);

    Matrix3x4 matrices[kMaxBones];
    const Matrix3x4* matrixOf[kMaxBones] = {};
    for (int bone = 0; bone < bones; ++bone)
    {
        matrices[bone] = BoneMatrix(in);
        matrixOf[bone] = in.Byte() % 8 != 0 ? &matrices[bone] : nullptr;
    }
    const int contentsMask = in.Flag() ? -1 : int(in.Byte());

    CStudioHdr hdr(model->Header(), nullptr);
    for (int i = 1 + in.Byte() % 3; i > 0; --i)
    {
        const CollisionRay ray = Trace(in);
        TraceResult trace;
        const float scale = in.Flag() ? 1.0f : (in.Flag() ? in.Small(4) : in.AnyFloat());
        CheckHit(TraceRayToHitboxes(ray, &hdr, set, matrixOf, contentsMask, AnyVector(in, 64), scale, trace), trace,
                 hdr, *set, matrixOf);
        std::vector<int> groups(in.Byte() % 4);
        for (int& group : groups)
            group = in.Index(4);
        CheckHit(TraceRayToHitGroups(ray, &hdr, set, matrixOf, contentsMask, trace, groups.data(), int(groups.size())),
                 trace, hdr, *set, matrixOf);
        CheckHit(TraceBoxToHitboxes(ray, &hdr, set, matrixOf, contentsMask, trace), trace, hdr, *set, matrixOf);
        if (!boxes.empty())
        {
            const int box = in.Byte() % int(boxes.size());
            float fraction = 1.0f;
            bool startSolid = false;
            const int face = ClipRayToHitbox(ray, *set->HitBox(box), matrices[in.Byte() % bones], fraction, startSolid);
            FUZZ_CHECK(face >= -1 && face <= 5);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::RunModelInput(data, size, kMaxBones, AddBone, TraceAgainstHitBoxes);
}
