// Pose setup of models whose numbers come from the input: sequences of any
// flags (additive, local, looping, real-time, cycle from a pose parameter,
// world-space, autoplay) with layers of any flags and windows naming any
// sequence (themselves and each other included), blend grids naming any
// animation over pose parameters of any range (more parameters than the
// caller's array holds too), pose keys, sequence locks, bone chains of any
// packed numbers, any cycle, weight and time, and the blending variables
// switched either way. The layout stays well formed, as the model compiler
// writes it; what is checked is that a few accumulations read and write
// nothing outside the model or the pose, and that a model whose floats are
// all finite gives a finite pose.
#include <vector>

#include "animation/bonepools.h"
#include "animation/bonesetupvars.h"
#include "animation/iksolvercontext.h"
#include "animation/posesetup.h"
#include "animation/sequenceinfo.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/modelinput.h"
#include "studio/studio.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using namespace studiotest;
using fuzz::InputReader;

constexpr int kMaxBones = 8;
constexpr int kUsed = 0x100;
constexpr int kCacheHandle = 7;
// Past the caller's array of MAX_POSE_PARAMETERS, now and then.
constexpr int kManyPoseParameters = MAX_POSE_PARAMETERS + 2;

constexpr int kSequenceFlags = StudioSequenceDesc::LOOPING | StudioSequenceDesc::DELTA | StudioSequenceDesc::FLAGGED |
                               StudioSequenceDesc::POST_DELTA | StudioSequenceDesc::CYCLE_FROM_POSE |
                               StudioSequenceDesc::REALTIME | StudioSequenceDesc::LOCAL |
                               StudioSequenceDesc::WORLD_SPACE;
constexpr int kLayerFlags = StudioSequenceLayer::EASE | StudioSequenceLayer::CROSS_FADE |
                            StudioSequenceLayer::NO_WEIGHT_SCALE | StudioSequenceLayer::LOCAL_LAYER |
                            StudioSequenceLayer::DRIVEN_BY_POSE;
constexpr size_t kSequenceCyclePoseParameter = 180, kPoseParameterLoop = 16;

// The numbers of one model: finite ones, or (for the ranges and keys of pose
// parameters and blend axes) any bits at all.
class ModelNumbers
{
public:
    ModelNumbers(InputReader& in, bool finite) : m_In(in), m_Finite(finite) {}
    bool Finite() const { return m_Finite; }
    float Range(float range) { return m_Finite || !m_In.Flag() ? m_In.Small(range) : m_In.AnyFloat(); }

private:
    InputReader& m_In;
    bool m_Finite;
};

std::vector<LayerDef> Layers(InputReader& in, int sequences, int poseParameters)
{
    std::vector<LayerDef> layers(in.Byte() % 4);
    for (LayerDef& layer : layers)
    {
        layer.sequence = in.Index(sequences);
        layer.poseParameter = in.Index(poseParameters);
        layer.flags = int(in.Word()) & kLayerFlags;
        // Start equal to end (a whole layer) now and then.
        layer.start = in.Small(1.5f);
        layer.peak = in.Small(1.5f);
        layer.tail = in.Small(1.5f);
        layer.end = in.Flag() ? layer.start : in.Small(1.5f);
    }
    return layers;
}

void AddBones(StudioModelBuilder& builder, InputReader& in, int bones)
{
    for (int bone = 0; bone < bones; ++bone)
    {
        const int flags = kUsed | (in.Flag() ? BONE_FLAG_FIXED_ALIGNMENT : 0) | (in.Flag() ? 0x1 : 0);
        builder.Bone(in.Byte() % (bones + 1) - 1, flags);
        builder.BonePose(in.Vector(8), in.Rotation(), RadianAngles(in.Small(4), in.Small(4), in.Small(4)));
        builder.BoneScales(in.Vector(1), in.Vector(0.1f));
        builder.BoneAlignment(in.Rotation());
    }
    if (in.Flag())
        builder.BoneColumns();
}

void AddAnimations(StudioModelBuilder& builder, InputReader& in, int animations)
{
    for (int i = 0; i < animations; ++i)
    {
        AnimationDef animation;
        animation.frameCount = 1 + in.Byte() % 6;
        animation.framesPerSecond = in.Flag() ? in.AnyFiniteFloat() : in.Small(60);
        animation.flags = int(in.Byte()) & (StudioAnimDesc::LOOPING | StudioAnimDesc::DELTA | StudioAnimDesc::ALL_ZERO);
        animation.data = fuzz::BoneChainData(in, kMaxBones);
        builder.Animation(animation);
    }
}

void AddSequences(StudioModelBuilder& builder, InputReader& in, int sequences, int bones, int poseParameters,
                  int chains)
{
    for (int sequence = 0; sequence < sequences; ++sequence)
    {
        SequenceSpec spec;
        spec.flags = int(in.Word()) & kSequenceFlags;
        builder.Sequence(spec);
        std::vector<float> weights;
        for (int bone = 0; bone < bones; ++bone)
            weights.push_back(in.Small(1.5f));
        builder.SequenceBoneWeights(weights);
        builder.SequenceLayers(Layers(in, sequences, poseParameters));
        std::vector<LockDef> locks(chains > 0 ? in.Byte() % 3 : 0);
        for (LockDef& lock : locks)
            lock = LockDef{in.Index(chains), in.Small(1.5f), in.Small(1.5f)};
        builder.SequenceLocks(locks);
    }
}

// Blend grids, axes, pose keys and the cycle's pose parameter of every
// sequence, written into the built model.
void PlaceGrids(StudioModelData& model, InputReader& in, ModelNumbers& numbers, int sequences, int animations,
                int poseParameters)
{
    for (int sequence = 0; sequence < sequences; ++sequence)
    {
        const int columns = 1 + in.Byte() % 3, rows = 1 + in.Byte() % 3;
        std::vector<int16_t> entries;
        for (int i = 0; i < columns * rows; ++i)
            entries.push_back(int16_t(in.Index(animations)));
        SetGrid(model, sequence, columns, rows, entries);
        for (int axis = 0; axis < 2; ++axis)
            SetAxis(model, sequence, axis, in.Index(poseParameters), numbers.Range(90), numbers.Range(90));
        if (in.Flag())
        {
            std::vector<float> keys;
            for (int i = 0; i < columns + rows; ++i)
                keys.push_back(numbers.Range(90));
            SetPoseKeys(model, sequence, keys);
        }
        model.PutInt(RecordAt(model, StudioModelData::SEQUENCE, sequence) + kSequenceCyclePoseParameter,
                     in.Index(poseParameters));
    }
}

void SwitchBlendingVariables(InputReader& in)
{
    anim_3wayblend.AssignInt(in.Flag() ? 1 : 0);
    cl_simdbones.AssignInt(in.Flag() ? 1 : 0);
    BlendBonesMode.AssignInt(in.Flag() ? 2 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, fuzz::kMaxModelInputBytes))
        return 0;
    fuzz::BoundGame().Models().ClearCalls();
    InputReader in(data, size);
    ModelNumbers numbers(in, in.Flag());
    SwitchBlendingVariables(in);

    StudioModelBuilder builder("fuzzed");
    builder.CacheHandle(kCacheHandle);
    const int bones = 1 + in.Byte() % kMaxBones;
    AddBones(builder, in, bones);
    const int animations = 1 + in.Byte() % 3;
    AddAnimations(builder, in, animations);
    const int poseParameters = in.Byte() % 3 + (in.Flag() ? kManyPoseParameters : 0);
    for (int i = 0; i < poseParameters; ++i)
        builder.PoseParameter(numbers.Range(90), numbers.Range(90));
    const int chains = in.Byte() % 3;
    for (int chain = 0; chain < chains; ++chain)
        builder.IKChain(in.Index(bones), in.Index(bones), in.Index(bones), in.Flag() ? in.Vector(1) : Vec3(0, 0, 0));
    const int sequences = 1 + in.Byte() % 6;
    AddSequences(builder, in, sequences, bones, poseParameters, chains);
    std::unique_ptr<StudioModelData> model = builder.Build();
    PlaceGrids(*model, in, numbers, sequences, animations, poseParameters);
    for (int i = 0; i < poseParameters; ++i)
        model->PutFloat(RecordAt(*model, StudioModelData::POSE_PARAMETER, i) + kPoseParameterLoop,
                        in.Flag() ? numbers.Range(360) : 0.0f);
    std::vector<uint16_t> autoplay;
    for (int i = in.Byte() % 3; i > 0; --i)
        autoplay.push_back(uint16_t(in.Index(sequences)));
    fuzz::BoundGame().Models().SetAutoPlaySequences(kCacheHandle, autoplay);

    // The caller's array holds MAX_POSE_PARAMETERS, however many the model has.
    float poseValues[MAX_POSE_PARAMETERS];
    for (float& value : poseValues)
        value = in.Small(1.5f);
    const int mask = in.Flag() ? kUsed : int(in.Byte()) << 1;
    {
        CStudioHdr hdr(model->Header(), nullptr);
        Vec3 positions[kMaxBones];
        alignas(16) Quat rotations[kMaxBones];
        CPoseSetup setup(&hdr, mask, in.Flag() ? poseValues : nullptr);
        for (int bone = 0; bone < kMaxBones; ++bone)
        {
            positions[bone] = Vec3(0, 0, 0);
            rotations[bone] = Quat(0, 0, 0, 1);
        }
        setup.InitPose(positions, rotations);
        CIKSolverContext context;
        const bool withContext = in.Flag();
        if (withContext)
            context.Setup(&hdr, EulerAngles(0, 0, 0), Vec3(0, 0, 0), 0.0f, 0, mask);
        for (int i = 1 + in.Byte() % 3; i > 0; --i)
        {
            const float cycle = in.Flag() ? in.AnyFiniteFloat() : in.Small(2);
            const float time = in.Flag() ? in.AnyFiniteFloat() : in.Small(10);
            setup.AccumulatePose(positions, rotations, in.Index(sequences), cycle, in.Small(1.5f), time,
                                 withContext ? &context : nullptr);
        }
        if (in.Flag())
            setup.AccumulateAutoplaySequences(positions, rotations, in.Flag() ? in.AnyFiniteFloat() : in.Small(10),
                                              withContext ? &context : nullptr);
        if (numbers.Finite())
        {
            for (int bone = 0; bone < kMaxBones; ++bone)
                FUZZ_CHECK(fuzz::IsFinite(positions[bone]) && fuzz::IsFinite(rotations[bone]));
        }
    }
    FreeAllScratchPools();
    return 0;
}
