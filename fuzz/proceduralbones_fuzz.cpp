// Procedural bones of models whose numbers come from the input: bones of any
// parent (looping ones included) and flags, procedure records of every type
// (and unknown ones) naming any bone or attachment, with any directions,
// triggers, aim vectors and twist targets, over bone matrices of any
// numbers. The layout stays well formed, as the model compiler writes it;
// what is checked is that computing every bone reads and writes nothing
// outside the model, its records or the matrices.
#include <vector>

#include "animation/proceduralbones.h"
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
constexpr int kMaxTargets = 4;

// A bone number: one of the model's, one just outside, or any number.
int AnyBone(InputReader& in, int bones)
{
    return in.Byte() % 8 != 0 ? in.Index(bones) : int(in.Bits32());
}

Quat AnyRotation(InputReader& in)
{
    return in.Byte() % 8 != 0 ? in.Rotation() : Quat(in.AnyFloat(), in.AnyFloat(), in.AnyFloat(), in.AnyFloat());
}

void SetProcedure(StudioModelData& model, InputReader& in, int bone, int bones, int attachments)
{
    switch (in.Byte() % 7)
    {
    case 0:
    {
        DirectionFollowDef follow;
        follow.controlBone = AnyBone(in, bones);
        follow.axis = in.Index(3);
        for (int i = 0; i < 6; ++i)
        {
            follow.positions[i] = AnyVector(in, 16);
            follow.rotations[i] = AnyRotation(in);
        }
        SetDirectionFollowBone(model, bone, follow);
        break;
    }
    case 1:
    {
        std::vector<TriggerDef> triggers(in.Byte() % 4);
        for (TriggerDef& trigger : triggers)
            trigger = TriggerDef{in.Small(4), AnyRotation(in), AnyVector(in, 16), AnyRotation(in)};
        SetTriggerInterpBone(model, bone, AnyBone(in, bones), triggers);
        break;
    }
    case 2:
    case 3:
    {
        const bool atAttachment = in.Flag();
        AimDef aim;
        aim.parentBone = AnyBone(in, bones);
        aim.target = atAttachment ? (in.Flag() ? in.Index(attachments) : int(in.Bits32())) : AnyBone(in, bones);
        aim.aim = AnyVector(in, 1);
        aim.up = AnyVector(in, 1);
        aim.basePosition = AnyVector(in, 16);
        SetAimBone(model, bone, atAttachment ? STUDIO_PROC_AIM_AT_ATTACHMENT : STUDIO_PROC_AIM_AT_BONE, aim);
        break;
    }
    case 4:
    {
        TwistDef twist;
        twist.inverse = in.Flag();
        twist.axis = AnyVector(in, 1);
        twist.controlBone = AnyBone(in, bones);
        twist.baseRotation = AnyRotation(in);
        twist.referenceBone = AnyBone(in, bones);
        twist.targets.resize(in.Byte() % (kMaxTargets + 1));
        for (TwistTargetDef& target : twist.targets)
            target = TwistTargetDef{AnyBone(in, bones), in.Small(2), AnyVector(in, 16), AnyRotation(in)};
        SetTwistBones(model, bone, twist);
        break;
    }
    case 5:
        // No record, or a type no procedure has.
        SetBoneProcedure(model, bone, in.Flag() ? int(in.Byte()) : STUDIO_PROC_TWIST, 0);
        break;
    default:
        SetBoneProcedure(model, bone, STUDIO_PROC_NOTHING, 0);
        break;
    }
}

void AddBone(StudioModelBuilder& builder, InputReader& in, int parent)
{
    builder.Bone(parent, in.Flag() ? BONE_FLAG_PROCEDURAL : 0);
    builder.BonePose(in.Vector(8), AnyRotation(in), RadianAngles(0, 0, 0));
}

void ComputeProceduralBones(StudioModelBuilder& builder, InputReader& in, int bones)
{
    const int attachments = in.Byte() % 3;
    for (int i = 0; i < attachments; ++i)
        builder.Attachment(AnyBone(in, bones));
    std::unique_ptr<StudioModelData> model = builder.Build();
    for (int i = 0; i < attachments; ++i)
        SetAttachmentMatrix(*model, i, BoneMatrix(in));
    for (int bone = 0; bone < bones; ++bone)
        SetProcedure(*model, in, bone, bones, attachments);

    Matrix3x4 matrices[kMaxBones];
    for (int bone = 0; bone < bones; ++bone)
        matrices[bone] = BoneMatrix(in);
    CStudioHdr hdr(model->Header(), nullptr);
    BoneMatrixAccess access{nullptr, matrices};
    // Bones in model order, as the bone setup runs them, and one more pass
    // in an order the input picks.
    for (int bone = 0; bone < bones; ++bone)
        DoProceduralBone(&hdr, bone, access);
    for (int i = in.Byte() % 4; i > 0; --i)
        DoProceduralBone(&hdr, in.Index(bones), access);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::RunModelInput(data, size, kMaxBones, AddBone, ComputeProceduralBones);
}
