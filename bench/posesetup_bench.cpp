// Posing one item model the way the renderer does for every drawn model in
// every pass: bind pose, one sequence blended from a 3 x 3 grid with one
// layer on top, then the bone-to-world matrices. The model has 64 bones,
// each animated in rotation and position by value streams.
#include <benchmark/benchmark.h>

#include <math.h>

#include <memory>
#include <vector>

#include "animation/bonepools.h"
#include "animation/bonetoworld.h"
#include "animation/posesetup.h"
#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

constexpr int kBones = 64;
constexpr int kFrames = 30;
constexpr int kMask = 0x100;
constexpr int kGridAnimations = 9;

// A stream of kFrames values that wanders with the bone, the axis and the
// animation, so no two animations decode alike.
std::vector<uint16_t> WanderingStream(int bone, int axis, int animation)
{
    studiotest::StreamBlock block;
    block.total = kFrames;
    for (int frame = 0; frame < kFrames; ++frame)
        block.values.push_back(int16_t(200.0f * sinf(0.2f * float(frame) + 0.7f * float(bone + axis + animation))));
    return studiotest::AnimStream({block});
}

studiotest::AnimationDef WanderingAnimation(int animation)
{
    std::vector<studiotest::BoneAnimDef> records;
    for (int bone = 0; bone < kBones; ++bone)
    {
        studiotest::BoneAnimDef record;
        record.bone = bone;
        record.flags = 0x08 | 0x04;  // animated rotation and position
        for (int axis = 0; axis < 3; ++axis)
        {
            record.rotation[axis] = WanderingStream(bone, axis, animation);
            record.position[axis] = WanderingStream(bone, axis + 3, animation);
        }
        records.push_back(record);
    }
    studiotest::AnimationDef definition;
    definition.frameCount = kFrames;
    definition.data = studiotest::BoneChain(records);
    return definition;
}

// Sequence 0 blends animations 0 to 8 over two pose parameters and layers
// sequence 1 (animation 9) over the middle of its cycle.
std::unique_ptr<studiotest::StudioModelData> BenchModel()
{
    studiotest::StudioModelBuilder builder("bench_item");
    for (int bone = 0; bone < kBones; ++bone)
    {
        builder.Bone(bone == 0 ? -1 : (bone - 1) / 2, kMask)
            .BonePose(Vec3(0, 0, 4), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0))
            .BoneScales(Vec3(0.01f, 0.01f, 0.01f), Vec3(0.001f, 0.001f, 0.001f));
    }
    builder.PoseParameter(-90, 90).PoseParameter(-45, 45);
    for (int animation = 0; animation <= kGridAnimations; ++animation)
        builder.Animation(WanderingAnimation(animation));
    studiotest::LayerDef layer;
    layer.sequence = 1;
    layer.start = 0.2f;
    layer.peak = 0.4f;
    layer.tail = 0.6f;
    layer.end = 0.8f;
    const std::vector<float> weights(kBones, 1.0f);
    studiotest::SequenceSpec looping;
    looping.flags = StudioSequenceDesc::LOOPING;
    builder.Sequence(looping).SequenceBoneWeights(weights).SequenceLayers({layer});
    builder.Sequence(looping).SequenceBoneWeights(weights);
    auto model = builder.Build();
    studiotest::SetGrid(*model, 0, 3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    studiotest::SetAxis(*model, 0, 0, 0, -90, 90);
    studiotest::SetAxis(*model, 0, 1, 1, -45, 45);
    studiotest::SetGrid(*model, 1, 1, 1, {kGridAnimations});
    studiotest::SetNoAxes(*model, 1);
    return model;
}

class PoseSetupBench : public benchmark::Fixture
{
public:
    void SetUp(benchmark::State&) override
    {
        m_Game.Bind();
        m_Model = BenchModel();
        m_Hdr = std::make_unique<CStudioHdr>(m_Model->Header(), nullptr);
    }
    void TearDown(benchmark::State&) override
    {
        m_Hdr.reset();
        m_Model.reset();
        FreeAllScratchPools();
        m_Game.Unbind();
    }

protected:
    standin::HeadlessGame m_Game;
    std::unique_ptr<studiotest::StudioModelData> m_Model;
    std::unique_ptr<CStudioHdr> m_Hdr;
};

BENCHMARK_F(PoseSetupBench, PoseOneDrawnModel)(benchmark::State& state)
{
    // Inside a grid cell, so the three-way blend samples three animations.
    const float poseParameters[2] = {0.3f, 0.6f};
    Vec3 positions[kBones];
    alignas(16) Quat rotations[kBones];
    alignas(16) Matrix3x4 boneToWorld[kBones];
    float cycle = 0.0f;
    for (auto _ : state)
    {
        CPoseSetup setup(m_Hdr.get(), kMask, poseParameters);
        setup.InitPose(positions, rotations);
        setup.AccumulatePose(positions, rotations, 0, cycle, 1.0f, 0.0f);
        BuildBoneToWorldMatrices(m_Hdr.get(), EulerAngles(0, 30, 0), Vec3(64, 128, 0), positions, rotations, -1,
                                 1.0f / 128.0f, boneToWorld, kMask);
        benchmark::DoNotOptimize(boneToWorld);
        // Through the layer's window and out of it.
        cycle += 0.013f;
        if (cycle >= 1.0f)
            cycle -= 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bones"] = kBones;
}

}  // namespace
