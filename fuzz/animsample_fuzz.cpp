// Sampling animation from model data whose numbers come from the input: bone
// parents (looping ones included), bone flags, record chains naming any bone,
// run-length streams of any shape, frame-record flags and parts, packed
// numbers of any bits (infinite and NaN halves included), span keys of any
// count and length, local hierarchies over any bones and ranges, and any
// cycle. The data's layout stays well formed, as the model compiler writes
// it; what is checked is that no value of it reads or writes outside the
// model or the pose, and that a pose decoded from packed numbers alone (no
// plain floats, no local hierarchies) stays finite.
#include <vector>

#include "animation/animdecode.h"
#include "animation/bonepools.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/modelinput.h"
#include "studio/studio.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using namespace studiotest;
using fuzz::InputReader;
using fuzz::ValueStream;

constexpr int kMaxBones = 8;
constexpr int kUsed = 0x100;

std::vector<uint8_t> FrameRecordData(InputReader& in, int bones, int frames)
{
    std::vector<uint8_t> flags, constants;
    int frameBytes = 0;
    for (int bone = 0; bone < bones; ++bone)
    {
        flags.push_back(in.Byte());
        in.Bytes(constants, FrameRecordConstantBytes(flags.back()));
        frameBytes += FrameRecordFrameBytes(flags.back());
    }
    std::vector<std::vector<uint8_t>> frameData(static_cast<size_t>(frames));
    for (std::vector<uint8_t>& frame : frameData)
        in.Bytes(frame, frameBytes);
    return FrameRecordBlock(flags, constants, frameData);
}

std::vector<uint8_t> SpanData(InputReader& in, const std::vector<int>& boneFlags, int keys)
{
    std::vector<uint8_t> data;
    for (int flags : boneFlags)
    {
        if (flags & BONE_FLAG_SPAN_POSITION)
            in.Bytes(data, 6 * keys);
        if (flags & BONE_FLAG_SPAN_ROTATION64)
            in.Bytes(data, 8 * keys);
        else if (flags & BONE_FLAG_SPAN_ROTATION32)
            in.Bytes(data, 4 * keys);
    }
    return data;
}

LocalHierarchyDef LocalHierarchy(InputReader& in, int bones)
{
    LocalHierarchyDef link;
    link.bone = in.Byte() % (bones + 2) - 1;
    link.newParent = in.Byte() % (bones + 2) - 1;
    link.start = in.Small(1.5f);
    link.peak = in.Small(1.5f);
    link.tail = in.Small(1.5f);
    link.end = in.Small(1.5f);
    link.firstFrame = in.Byte() % 4 - 1;
    std::vector<uint16_t> position[3], rotation[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        position[axis] = ValueStream(in);
        rotation[axis] = ValueStream(in);
    }
    link.localAnim = LocalAnimRecord(Vec3(in.Small(2), in.Small(2), in.Small(2)),
                                     Vec3(in.Small(0.1f), in.Small(0.1f), in.Small(0.1f)), position, rotation);
    return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, fuzz::kMaxModelInputBytes))
        return 0;
    InputReader in(data, size);

    StudioModelBuilder builder("fuzzed");
    const int bones = 1 + in.Byte() % kMaxBones;
    std::vector<int> boneFlags;
    std::vector<float> weights;
    for (int bone = 0; bone < bones; ++bone)
    {
        boneFlags.push_back(kUsed | ((in.Byte() & 0xF) << 20));
        builder.Bone(in.Byte() % (bones + 1) - 1, boneFlags.back());
        builder.BonePose(Vec3(in.Small(8), in.Small(8), in.Small(8)),
                         Quat(in.Small(1), in.Small(1), in.Small(1), in.Small(1)),
                         RadianAngles(in.Small(4), in.Small(4), in.Small(4)));
        builder.BoneScales(Vec3(in.Small(1), in.Small(1), in.Small(1)),
                           Vec3(in.Small(0.1f), in.Small(0.1f), in.Small(0.1f)));
        builder.BoneAlignment(Quat(in.Small(1), in.Small(1), in.Small(1), in.Small(1)));
        weights.push_back(float(in.Byte() % 3) * 0.5f);
    }
    if (in.Flag())
        builder.BoneColumns();
    builder.Sequence().SequenceBoneWeights(weights);

    AnimationDef animation;
    animation.frameCount = 1 + in.Byte() % 6;
    const int kind = in.Byte() % 3;
    animation.flags = in.Flag() ? StudioAnimDesc::DELTA : 0;
    if (kind == 0)
    {
        animation.data = fuzz::BoneChainData(in, kMaxBones);
    }
    else if (kind == 1)
    {
        animation.flags |= StudioAnimDesc::FRAME_RECORDS;
        animation.data = FrameRecordData(in, bones, animation.frameCount);
    }
    else
    {
        animation.block = -1;  // the frame data is missing: span keys stand in
    }
    animation.spanCount = in.Byte() % 4;
    animation.spanFrameCount = in.Byte() % 4;
    animation.spanData = SpanData(in, boneFlags, std::max(animation.spanCount, 1));
    const int links = in.Byte() % 3;
    for (int i = 0; i < links; ++i)
        animation.localHierarchies.push_back(LocalHierarchy(in, bones));
    builder.Animation(animation);

    const float cycle = in.AnyFloat();
    const int mask = in.Flag() ? kUsed : int(in.Byte()) << 16;
    const int frame = int(in.Bits32());

    std::unique_ptr<StudioModelData> model = builder.Build();
    {
        CStudioHdr hdr(model->Header(), nullptr);
        Vec3 positions[kMaxBones];
        alignas(16) Quat rotations[kMaxBones];
        for (int bone = 0; bone < kMaxBones; ++bone)
        {
            positions[bone] = Vec3(0, 0, 0);
            rotations[bone] = Quat(0, 0, 0, 1);
        }
        SampleAnimation(&hdr, positions, rotations, *hdr.VirtualModelSequenceDesc(0), 0, 0, cycle, mask);
        // Frame records may carry plain floats, which can be anything.
        if (links == 0 && kind != 1)
        {
            for (int bone = 0; bone < kMaxBones; ++bone)
                FUZZ_CHECK(fuzz::IsFinite(positions[bone]) && fuzz::IsFinite(rotations[bone]));
        }
        Matrix3x4 transform;
        SampleBoneTransformAtFrame(&hdr, 0, frame, in.Byte() % (bones + 1), transform);
    }
    FreeAllScratchPools();
    return 0;
}
