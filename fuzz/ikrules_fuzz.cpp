// IK rules from model data whose numbers come from the input: chains naming
// any bone (outside the model too), rules of any type naming any chain, bone
// and target slot, error tables, compressed errors, span records standing in
// for rules whose block is not loaded, rule counts that disagree between the
// blended animations, and any cycle, weight and time. The layout stays well
// formed as the model compiler writes it (windows inside one turn of the
// cycle, an error record for every frame of the rule); what is checked is
// that a few frames of rule collection, target refresh and chain solving read
// and write nothing outside the model, the pose or the bone block.

#include <algorithm>
#include <vector>

#include "animation/bonetoworld.h"
#include "animation/iksolvercontext.h"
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
constexpr int kFrames = 3;

IKRuleDef Rule(InputReader& in, int bones, int chains, int frameCount)
{
    IKRuleDef rule;
    rule.type = in.Byte() % 8;
    rule.chain = in.Index(chains);
    rule.bone = in.Flag() ? in.Index(bones) : int(in.Word());
    rule.slot = in.Index(kIKTargetSlotCount);
    rule.height = in.Small(8);
    rule.radius = in.Small(8);
    rule.floor = in.Small(8);
    // A window of at most one turn of the cycle, in order.
    rule.start = in.Unit();
    rule.peak = rule.start + in.Unit() / 3.0f;
    rule.tail = rule.peak + in.Unit() / 3.0f;
    rule.end = rule.tail + in.Unit() / 3.0f;
    rule.firstFrame = in.Byte() % 4;
    const int errorKind = in.Byte() % 3;
    if (errorKind == 0)
    {
        // One record per frame, and one beyond for the blend into the next.
        for (int frame = 0; frame <= frameCount; ++frame)
            rule.errors.push_back({in.Vector(50), in.Rotation()});
    }
    else if (errorKind == 1)
    {
        std::vector<uint16_t> position[3], rotation[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            position[axis] = ValueStream(in);
            rotation[axis] = ValueStream(in);
        }
        rule.compressedError = LocalAnimRecord(in.Vector(2), in.Vector(0.1f), position, rotation);
    }
    if (in.Flag())
        rule.attachmentName = "hand";
    return rule;
}

AnimationDef Animation(InputReader& in, int bones, int chains, int ruleCount)
{
    AnimationDef animation;
    animation.frameCount = 1 + in.Byte() % 6;
    animation.flags = in.Flag() ? StudioAnimDesc::LOOPING : 0;
    for (int i = 0; i < ruleCount; ++i)
        animation.ikRules.push_back(Rule(in, bones, chains, animation.frameCount));
    if (in.Flag())
    {
        // The rules lie in a block the host has not loaded.
        animation.block = 1;
        animation.rulesInModel = false;
        if (in.Flag())
        {
            for (const IKRuleDef& rule : animation.ikRules)
                animation.spanIKRules.push_back(
                    SpanIKRuleDef{in.Index(chains), in.Index(kIKTargetSlotCount), rule.start, rule.peak, rule.tail,
                                  rule.end});
        }
    }
    return animation;
}

void AddBone(StudioModelBuilder& builder, InputReader& in, int parent) { builder.Bone(parent, in.Flag() ? kUsed : 0); }

void SolveRules(StudioModelBuilder& builder, InputReader& in, int bones)
{
    fuzz::BoundGame().Models().ClearCalls();
    const int chains = in.Byte() % 4;
    for (int chain = 0; chain < chains; ++chain)
    {
        const int root = in.Index(bones), middle = in.Index(bones), end = in.Index(bones);
        builder.IKChain(root, middle, end, in.Flag() ? in.Vector(1) : Vec3(0, 0, 0));
    }
    const int ruleCount = in.Byte() % 4;
    const AnimationDef first = Animation(in, bones, chains, ruleCount);
    const AnimationDef second = Animation(in, bones, chains, in.Flag() ? ruleCount : in.Byte() % 4);
    builder.Animation(first).Animation(second).PoseParameter(0, 1);
    SequenceSpec sequenceDef;
    sequenceDef.flags = (in.Flag() ? StudioSequenceDesc::LOOPING : 0) | (in.Flag() ? StudioSequenceDesc::REALTIME : 0);
    sequenceDef.ikRuleCount = in.Byte() % 5;
    builder.Sequence(sequenceDef);
    std::unique_ptr<StudioModelData> model = builder.Build();
    // The sequence blends the two animations along pose parameter 0.
    SetGrid(*model, 0, 2, 1, {0, 1});
    SetAxis(*model, 0, 0, 0, 0.0f, 1.0f);
    SetAxis(*model, 0, 1, -1, 0.0f, 0.0f);

    Vec3 positions[kMaxBones];
    alignas(16) Quat rotations[kMaxBones];
    for (int bone = 0; bone < kMaxBones; ++bone)
    {
        positions[bone] = in.Vector(50);
        rotations[bone] = in.Rotation();
    }
    float poseParameters[1] = {in.Unit()};
    const int mask = in.Flag() ? kUsed : int(in.Byte()) << 8;
    {
        CStudioHdr hdr(model->Header(), nullptr);
        CIKSolverContext context;
        static Matrix3x4 matrices[kMaxBoneSetBones];
        BoneSet256 computed;
        const int firstFrame = in.Byte() % 3 - 1;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const float time = in.Small(2);
            context.Setup(&hdr, EulerAngles(in.Small(90), in.Small(90), in.Small(90)), in.Vector(50), time,
                          firstFrame + frame, mask);
            const float cycle = in.Flag() ? in.AnyFloat() : in.Small(2);
            context.CollectSequenceRules(*hdr.VirtualModelSequenceDesc(0), 0, cycle, poseParameters, in.Small(2));
            computed.ClearAll();
            context.RefreshTargets(positions, rotations, matrices, computed);
            computed.ClearAll();
            context.ResolveRuleChains(positions, rotations, matrices, computed);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::RunModelInput(data, size, kMaxBones, AddBone, SolveRules);
}
