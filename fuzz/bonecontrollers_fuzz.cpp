// Bone controllers, bone-driven controllers and controller rule programs of
// models whose numbers come from the input: bone controllers of any bone,
// type, range and input slot; controller records of any input slot and
// range; bone-driven controller tables naming any bone, component and
// controller; rule programs of any opcodes and operands; and any pose and
// controller values. The layout stays well formed, as the model compiler
// writes it; what is checked is that nothing is read or written outside the
// model, the pose or the caller's MAX_CONTROLLER_INPUTS controller values.
#include <vector>

#include "animation/bonetoworld.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/modelinput.h"
#include "studio/studio.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using namespace studiotest;
using fuzz::InputReader;

constexpr int kMaxBones = 8;
constexpr int kUsed = 0x1;
constexpr int kHighestOpcode = RULE_OP_RISING_PAIR + 1;

// A slot of the caller's values, one just outside them, or any number.
int AnySlot(InputReader& in)
{
    return in.Byte() % 8 != 0 ? in.Index(MAX_CONTROLLER_INPUTS) : int(in.Bits32());
}

float AnyValue(InputReader& in, float range)
{
    return in.Byte() % 8 != 0 ? in.Small(range) : in.AnyFloat();
}

std::vector<RuleOp> Program(InputReader& in, int controllers, int outputs)
{
    std::vector<RuleOp> ops(in.Byte() % 12);
    for (RuleOp& op : ops)
    {
        const int opcode = in.Byte() % (kHighestOpcode + 1);
        if (opcode == RULE_OP_CONST)
            op = RuleOp::Float(opcode, AnyValue(in, 4));
        else if (opcode == RULE_OP_OUTPUT)
            op = RuleOp::Int(opcode, in.Index(outputs));
        else
            op = RuleOp::Int(opcode, in.Flag() ? in.Index(controllers) : int(in.Bits32()));
    }
    return ops;
}

void AddControllers(StudioModelBuilder& builder, InputReader& in, int bones)
{
    for (int i = in.Byte() % 4; i > 0; --i)
        builder.BoneController(in.Index(bones), int(in.Bits32()), AnyValue(in, 90), AnyValue(in, 90), AnySlot(in));
    const int controllers = in.Byte() % 6;
    for (int i = 0; i < controllers; ++i)
        builder.Controller(AnySlot(in), AnyValue(in, 2), AnyValue(in, 2));
    const int outputs = in.Byte() % 4;
    builder.RuleOutputs(outputs);
    for (int i = in.Byte() % 4; i > 0; --i)
        builder.Rule(in.Index(outputs), Program(in, controllers, outputs));
    for (int i = in.Byte() % 3; i > 0; --i)
    {
        std::vector<DriverDef> drivers(in.Byte() % 3);
        for (DriverDef& driver : drivers)
            driver = DriverDef{in.Index(3), in.Index(controllers), AnyValue(in, 16), AnyValue(in, 16)};
        builder.DrivenBone(in.Flag() ? in.Index(bones) : int(in.Bits32()), drivers);
    }
}

void AddBone(StudioModelBuilder& builder, InputReader& in, int parent)
{
    builder.Bone(parent, kUsed | (in.Flag() ? BONE_FLAG_DRIVEN_IN_WORLD : 0));
}

void RunControllers(StudioModelBuilder& builder, InputReader& in, int bones)
{
    AddControllers(builder, in, bones);
    std::unique_ptr<StudioModelData> model = builder.Build();
    CStudioHdr hdr(model->Header(), nullptr);

    // Heap arrays of exactly the caller's sizes, so that a step past them shows.
    std::vector<float> values(MAX_CONTROLLER_INPUTS);
    for (float& value : values)
        value = AnyValue(in, 2);
    std::vector<float> outputs(size_t(model->Header()->m_RuleOutputCount));
    std::vector<Vec3> positions(static_cast<size_t>(bones));
    std::vector<Quat> rotations(static_cast<size_t>(bones));
    for (int bone = 0; bone < bones; ++bone)
    {
        positions[size_t(bone)] = in.Vector(32);
        rotations[size_t(bone)] = in.Rotation();
    }
    const int mask = in.Flag() ? kUsed : int(in.Byte());
    CalcBoneAdj(&hdr, positions.data(), rotations.data(), values.data(), mask);
    std::vector<Matrix3x4> matrices(static_cast<size_t>(bones));
    BuildBoneToWorldMatrices(&hdr, EulerAngles(in.Small(180), in.Small(180), in.Small(180)), in.Vector(64),
                             positions.data(), rotations.data(), -1, 1.0f, matrices.data(), -1);
    Matrix3x4 root;
    Matrix3x4FromAnglesAndOrigin(EulerAngles(in.Small(180), in.Small(180), in.Small(180)), in.Vector(64), root);
    CalcBoneDrivenControllers(values.data(), &hdr, positions.data(), matrices.data(), root);
    hdr.EvaluateRulePrograms(values.data(), outputs.data());
    hdr.EvaluateRuleProgramsAlt(values.data(), outputs.data());
    float normalised = 0.0f;
    SetBoneControllerValue(&hdr, AnySlot(in), AnyValue(in, 360), &normalised);
    GetBoneControllerValue(&hdr, AnySlot(in), AnyValue(in, 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::RunModelInput(data, size, kMaxBones, AddBone, RunControllers);
}
