// Posing a 64-bone model from stored animation: sampling a chain animation at
// a fractional frame (every bone with three angle and three position
// streams), and that followed by the bone-to-world matrices at the scale the
// editor draws item models with.
#include <benchmark/benchmark.h>

#include <memory>

#include "animation/animdecode.h"
#include "animation/bonetoworld.h"
#include "studio/studio.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using namespace studiotest;

constexpr int kBones = 64;
constexpr int kFrames = 30;
constexpr float kCycle = 0.37f;  // frame 10.73
// Given to every bone at build time and passed again to both sampling and matrix building, so keep
// one value for all three uses.
constexpr int kMask = 0x100;

// A stream that changes every frame, in two blocks.
std::vector<uint16_t> Wave(int bone, int axis)
{
    // Each block holds kFrames / 2 = 15 frames, so kFrames has to stay even: 31 would still yield
    // only 30 stored frames while the animation claims 31.
    std::vector<int16_t> first, second;
    for (int frame = 0; frame < kFrames / 2; ++frame)
    {
        // The remainder keeps values within -100 to 99. A step of 5 here, or 9 below, is never a
        // multiple of 200, so neighbouring frames in a block differ.
        first.push_back(int16_t((bone * 7 + axis * 13 + frame * 5) % 200 - 100));
        second.push_back(int16_t((bone * 3 + axis * 11 + frame * 9) % 200 - 100));
    }
    return AnimStream({{kFrames / 2, first}, {kFrames / 2, second}});
}

std::unique_ptr<StudioModelData> BuildPosedModel()
{
    StudioModelBuilder builder("bench");
    std::vector<BoneAnimDef> records;
    for (int bone = 0; bone < kBones; ++bone)
    {
        // Bone 0 gets parent -1 and becomes the root; each later bone hangs off the one before,
        // giving a single chain 64 deep.
        builder.Bone(bone - 1, kMask).BonePose(Vec3(0, 0, 4), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
        builder.BoneScales(Vec3(0.01f, 0.01f, 0.01f), Vec3(0.005f, 0.005f, 0.005f));
        BoneAnimDef record;
        record.bone = bone;
        record.flags = 0x08 | 0x04;
        for (int axis = 0; axis < 3; ++axis)
        {
            record.rotation[axis] = Wave(bone, axis);
            // Axis numbers 3 to 5 keep the position streams from repeating the rotation ones.
            record.position[axis] = Wave(bone, axis + 3);
        }
        records.push_back(record);
    }
    builder.Sequence().SequenceBoneWeights(std::vector<float>(kBones, 1.0f));
    AnimationDef animation;
    animation.frameCount = kFrames;
    animation.data = BoneChain(records);
    builder.Animation(animation);
    return builder.Build();
}

struct PosedModel
{
    // Must be declared before hdr, whose initializer reads data->Header(); members are initialized
    // in declaration order.
    std::unique_ptr<StudioModelData> data = BuildPosedModel();
    CStudioHdr hdr{data->Header(), nullptr};
    alignas(16) Quat rotations[kBones];
    Vec3 positions[kBones];
    alignas(16) Matrix3x4 boneToWorld[kBones];

    void Sample()
    {
        SampleAnimation(&hdr, positions, rotations, *hdr.VirtualModelSequenceDesc(0), 0, 0, kCycle, kMask);
    }
};

void BM_SampleChainAnimation(benchmark::State& state)
{
    // Built outside the loop, so encoding the model is not timed.
    PosedModel model;
    for (auto _ : state)
    {
        model.Sample();
        benchmark::DoNotOptimize(model.rotations);
        benchmark::ClobberMemory();
    }
    // Counts bones rather than poses, so the reported rate is bones per second.
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_SampleChainAnimation);

void BM_SampleAndBuildBoneToWorld(benchmark::State& state)
{
    PosedModel model;
    const EulerAngles angles(0, 90, 0);
    const Vec3 origin(64, 128, 0);
    for (auto _ : state)
    {
        // Sampled again in each iteration, so subtracting BM_SampleChainAnimation's time estimates
        // the cost of the matrices alone.
        model.Sample();
        BuildBoneToWorldMatrices(&model.hdr, angles, origin, model.positions, model.rotations, -1, 1.0f / 128.0f,
                                 model.boneToWorld, kMask);
        benchmark::DoNotOptimize(model.boneToWorld);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_SampleAndBuildBoneToWorld);

}  // namespace
