// Model data for tests: writes a model header with its tables into memory at
// the host's byte offsets (independently of the library's structures), and
// fills include-model indices.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "studio/studio.h"

namespace studiotest {

struct SequenceSpec
{
    int flags = 0;
    int activity = -1;
    int activityWeight = 0;
    int entryNode = 0;
    int exitNode = 0;
    int ikRuleCount = 0;
};

// One frame of an IK rule's error table.
struct IKErrorDef
{
    Vec3 position{0, 0, 0};
    Quat rotation{0, 0, 0, 1};
};

// An IK rule record of an animation; its error table, compressed error (a
// local animation record) and attachment name are placed behind it when given.
struct IKRuleDef
{
    int type = 0;
    int chain = 0;
    int bone = -1;
    int slot = 0;
    float height = 0.0f, radius = 0.0f, floor = 0.0f;
    float start = 0.0f, peak = 0.0f, tail = 0.0f, end = 0.0f;
    float footBox[2] = {0.0f, 0.0f};
    int firstFrame = 0;
    std::vector<IKErrorDef> errors;
    std::vector<uint8_t> compressedError;
    std::string attachmentName;
};

// A span IK record, standing in for the rule of the same index while the
// animation's rules are not loaded.
struct SpanIKRuleDef
{
    int chain = 0;
    int slot = 0;
    float start = 0.0f, peak = 0.0f, tail = 0.0f, end = 0.0f;
};

// One section of a sectioned animation. A section in the model data (block 0)
// gets its bytes placed there; another block's offset counts within that block.
struct AnimSectionDef
{
    int block = 0;
    int offset = 0;
    std::vector<uint8_t> bytes;
};

// A local-hierarchy record of an animation and its local animation record
// (placed after it in the model data).
struct LocalHierarchyDef
{
    int bone = 0;
    int newParent = 0;
    float start = 0.0f, peak = 0.0f, tail = 0.0f, end = 1.0f;
    int firstFrame = 0;
    std::vector<uint8_t> localAnim;
};

// An animation record. Frame data in the model data (block 0) is placed by the
// builder; for another block, dataOffset says where it starts in the block.
// Rule records and bone links in the model data are placed by the builder,
// each starting with its own index; in a block they lie at the given offsets.
struct AnimationDef
{
    std::string name = "anim";
    float framesPerSecond = 30.0f;
    int frameCount = 1;
    int block = 0;
    int dataOffset = 0;
    std::vector<uint8_t> data;
    int framesPerSection = 0;
    std::vector<AnimSectionDef> sections;
    int ruleCount = 0;
    bool rulesInModel = true;
    int ruleBlockOffset = 0;
    int boneLinkCount = 0;
    int boneLinkBlockOffset = 0;  // 0: the links lie in the model data
    int flags = 0;
    // Span keys: placed in the model data when spanData is not empty.
    int spanFrameCount = 0;
    int spanCount = 0;
    std::vector<uint8_t> spanData;
    // When not empty, these are the bone links (boneLinkCount is ignored).
    std::vector<LocalHierarchyDef> localHierarchies;
    // When not empty, these are the rule records (ruleCount is ignored); with
    // rulesInModel false only their count is written.
    std::vector<IKRuleDef> ikRules;
    // The span IK table; none when empty.
    std::vector<SpanIKRuleDef> spanIKRules;
};

// A lock record: the chain whose end it holds and how strongly.
struct LockDef
{
    int chain = 0;
    float positionWeight = 1.0f;
    float localRotationWeight = 0.0f;
};

// A layer record of a sequence (sequence and pose parameter as the model
// data numbers them).
struct LayerDef
{
    int sequence = 0;
    int poseParameter = -1;
    int flags = 0;
    float start = 0.0f;
    float peak = 0.0f;
    float tail = 0.0f;
    float end = 0.0f;
};

// One driver of a bone-driven controller: which translation component of the
// bone it reads, and the controller record whose input slot it sets.
struct DriverDef
{
    int component = 0;
    int controller = 0;
    float min = 0.0f, max = 1.0f;
};

// One operation of a rule program: an opcode and an int or float operand.
struct RuleOp
{
    int opcode = 0;
    int32_t operand = 0;

    static RuleOp Int(int opcode, int value) { return RuleOp{opcode, value}; }
    static RuleOp Float(int opcode, float value);
};

// A built model; tests find its records with Record().
class StudioModelData
{
public:
    enum Kind { BONE = 1, SEQUENCE, ANIMATION, ATTACHMENT, POSE_PARAMETER, LOCK };

    StudioModelHeader* Header() { return reinterpret_cast<StudioModelHeader*>(m_Bytes.data()); }
    uint8_t* Bytes() { return m_Bytes.data(); }
    size_t Size() const { return m_Bytes.size(); }
    // Address of record index of a kind, as the builder placed it.
    void* Record(Kind kind, int index);
    int32_t IntAt(size_t offset) const;
    void PutInt(size_t offset, int32_t value);
    void PutFloat(size_t offset, float value);
    // Appends bytes (zeros when data is null) on a 16-byte boundary and
    // answers where they start.
    size_t Append(const void* data, size_t size);

private:
    friend class StudioModelBuilder;
    std::vector<uint8_t> m_Bytes;
    std::vector<size_t> m_TableOffsets;  // by kind
    std::vector<size_t> m_RecordSizes;   // by kind
};

class StudioModelBuilder
{
public:
    explicit StudioModelBuilder(std::string name) : m_Name(std::move(name)) {}

    StudioModelBuilder& Checksum(int value) { m_Checksum = value; return *this; }
    StudioModelBuilder& CacheHandle(int handle) { m_CacheHandle = handle; return *this; }
    StudioModelBuilder& FullName(std::string name) { m_FullName = std::move(name); return *this; }
    StudioModelBuilder& Stamps(int a, int b) { m_StampA = a; m_StampB = b; return *this; }
    StudioModelBuilder& IncludeModels(int count) { m_IncludeModelCount = count; return *this; }
    StudioModelBuilder& Bone(int parent, int flags)
    {
        m_Bones.push_back(BoneSpec{parent, flags});
        return *this;
    }
    // Default pose, stream scales and alignment of the last bone added.
    StudioModelBuilder& BonePose(const Vec3& position, const Quat& rotation, const RadianAngles& angles);
    StudioModelBuilder& BoneScales(const Vec3& positionScale, const Vec3& rotationScale);
    StudioModelBuilder& BoneAlignment(const Quat& alignment);
    // The model also gets a bone column table with the same values.
    StudioModelBuilder& BoneColumns()
    {
        m_BoneColumns = true;
        return *this;
    }
    StudioModelBuilder& Sequence(const SequenceSpec& spec = SequenceSpec()) { m_Sequences.push_back(spec); return *this; }
    // The per-bone weight table of the last sequence added.
    StudioModelBuilder& SequenceBoneWeights(std::vector<float> weights)
    {
        m_SequenceBoneWeights.resize(m_Sequences.size());
        m_SequenceBoneWeights.back() = std::move(weights);
        return *this;
    }
    // Count plain animations (no data, no sections).
    StudioModelBuilder& Animations(int count)
    {
        m_Animations.assign(size_t(count), AnimationDef());
        return *this;
    }
    StudioModelBuilder& Animation(AnimationDef animation) { m_Animations.push_back(std::move(animation)); return *this; }
    StudioModelBuilder& Controller(int inputIndex, float min, float max)
    {
        m_Controllers.push_back({inputIndex, min, max});
        return *this;
    }
    StudioModelBuilder& BoneController(int bone, int type, float start, float end, int input)
    {
        m_BoneControllers.push_back({bone, type, start, end, input});
        return *this;
    }
    // A record of the bone-driven controller table (in the extension block).
    StudioModelBuilder& DrivenBone(int bone, std::vector<DriverDef> drivers)
    {
        m_DrivenBones.push_back({bone, std::move(drivers)});
        return *this;
    }
    StudioModelBuilder& RuleOutputs(int count) { m_RuleOutputCount = count; return *this; }
    StudioModelBuilder& Rule(int output, std::vector<RuleOp> ops)
    {
        m_Rules.push_back({output, std::move(ops)});
        return *this;
    }
    StudioModelBuilder& Attachment(int bone) { m_AttachmentBones.push_back(bone); return *this; }
    StudioModelBuilder& PoseParameter(float start, float end) { m_PoseParameters.push_back({start, end}); return *this; }
    StudioModelBuilder& Locks(int count) { m_LockCount = count; return *this; }
    StudioModelBuilder& Node(std::string name) { m_NodeNames.push_back(std::move(name)); return *this; }
    // Nodes counted from 1, as sequences name them.
    StudioModelBuilder& Transition(int fromNode, int toNode, uint8_t value)
    {
        m_Transitions.push_back({fromNode, toNode, value});
        return *this;
    }

    // A three-link IK chain; the knee direction is in the root bone's space.
    StudioModelBuilder& IKChain(int rootBone, int middleBone, int endBone, const Vec3& kneeDirection = Vec3(0, 0, 0))
    {
        m_IKChains.push_back({rootBone, middleBone, endBone, kneeDirection});
        return *this;
    }
    // Lock and layer records of the last sequence added.
    StudioModelBuilder& SequenceLocks(std::vector<LockDef> locks)
    {
        m_SequenceLocks.resize(m_Sequences.size());
        m_SequenceLocks.back() = std::move(locks);
        return *this;
    }
    StudioModelBuilder& SequenceLayers(std::vector<LayerDef> layers)
    {
        m_SequenceLayers.resize(m_Sequences.size());
        m_SequenceLayers.back() = std::move(layers);
        return *this;
    }
    // The model's own lock records (in place of Locks(count)).
    StudioModelBuilder& ModelLocks(std::vector<LockDef> locks)
    {
        m_LockCount = int(locks.size());
        m_ModelLocks = std::move(locks);
        return *this;
    }

    std::unique_ptr<StudioModelData> Build() const;

private:
    struct IKChainDef { int root, middle, end; Vec3 knee; };

    void PlacePosingParts(StudioModelData& data) const;

    std::vector<IKChainDef> m_IKChains;
    std::vector<std::vector<LockDef>> m_SequenceLocks;   // by sequence; may be shorter
    std::vector<std::vector<LayerDef>> m_SequenceLayers;  // by sequence; may be shorter
    std::vector<LockDef> m_ModelLocks;

    struct BoneSpec
    {
        int parent = -1;
        int flags = 0;
        Vec3 position{0, 0, 0};
        Quat rotation{0, 0, 0, 0};
        RadianAngles angles{0, 0, 0};
        Vec3 positionScale{0, 0, 0};
        Vec3 rotationScale{0, 0, 0};
        Quat alignment{0, 0, 0, 0};
    };
    struct PoseSpec { float start, end; };
    struct TransitionSpec { int from, to; uint8_t value; };
    struct ControllerDef { int inputIndex; float min, max; };
    struct BoneControllerDef { int bone, type; float start, end; int input; };
    struct RuleDef { int output; std::vector<RuleOp> ops; };
    struct DrivenBoneDef { int bone; std::vector<DriverDef> drivers; };

    void PlaceAnimationParts(StudioModelData& data) const;
    void PlaceBones(StudioModelData& data, size_t extension) const;
    void PlaceBoneColumns(StudioModelData& data, size_t extension) const;
    void PlaceControllersAndRules(StudioModelData& data) const;
    void PlaceDrivenBones(StudioModelData& data, size_t extension) const;

    std::string m_Name;
    std::string m_FullName;
    int m_Checksum = 0;
    int m_CacheHandle = 0;
    int m_StampA = 0, m_StampB = 0;
    int m_IncludeModelCount = 0;
    std::vector<BoneSpec> m_Bones;
    bool m_BoneColumns = false;
    std::vector<SequenceSpec> m_Sequences;
    std::vector<std::vector<float>> m_SequenceBoneWeights;  // by sequence; may be shorter
    std::vector<AnimationDef> m_Animations;
    std::vector<ControllerDef> m_Controllers;
    std::vector<BoneControllerDef> m_BoneControllers;
    int m_RuleOutputCount = 0;
    std::vector<RuleDef> m_Rules;
    std::vector<DrivenBoneDef> m_DrivenBones;
    std::vector<int> m_AttachmentBones;
    std::vector<PoseSpec> m_PoseParameters;
    int m_LockCount = 0;
    std::vector<std::string> m_NodeNames;
    std::vector<TransitionSpec> m_Transitions;
};

// ---- Blend grids of built sequences ------------------------------------------------------

// Byte offset of a record in the model data.
size_t RecordAt(StudioModelData& data, StudioModelData::Kind kind, int index);
// Writes a blend grid of animation numbers (row after row) into a sequence.
void SetGrid(StudioModelData& data, int sequence, int columns, int rows, const std::vector<int16_t>& entries);
void SetAxis(StudioModelData& data, int sequence, int axis, int parameter, float start, float end);
void SetNoAxes(StudioModelData& data, int sequence);
void SetPoseKeys(StudioModelData& data, int sequence, const std::vector<float>& keys);

// ---- Animation data blocks ------------------------------------------------------------

// A zeroed block of the given size for the model cache stand-in to serve.
std::vector<uint8_t> MakeBlock(size_t size);
void PutBlockInt(std::vector<uint8_t>& block, size_t offset, int32_t value);

// ---- Include-model indices ---------------------------------------------------------

void SetMap(CUtlDynArray<int>& map, std::initializer_list<int> values);
// A new group with the model's cache handle; its maps start empty.
// (Adding another group may move the earlier ones.)
IncludeGroup& AddGroup(IncludeModelIndex& index, int cacheHandle);
void AddSequence(IncludeModelIndex& index, int group, int localIndex);
void AddEntry(CUtlDynArray<IncludeModelEntry>& list, int group, int localIndex);

// ---- Hit boxes and bone surfaces ------------------------------------------------------

struct HitBoxDef
{
    int bone = 0;
    int group = 0;
    Vec3 mins{0, 0, 0};
    Vec3 maxs{0, 0, 0};
};

// Physics bone, contents and surface property of a built bone record.
void SetBoneSurface(StudioModelData& data, int bone, int physicsBone, int contents, int surfaceProperty);
// Appends a hit-box set to the model data and answers its offset; take its
// address from Bytes() once nothing more is appended.
size_t AppendHitBoxSet(StudioModelData& data, const std::vector<HitBoxDef>& boxes);

// ---- Procedural bones and attachment matrices --------------------------------------

// Directions in table order: +x, -x, +y, -y, +z, -z.
struct DirectionFollowDef
{
    int controlBone = 0;
    int axis = 0;
    Vec3 positions[6];
    Quat rotations[6];
};

struct TriggerDef
{
    float inverseTolerance = 0.0f;
    Quat trigger{0, 0, 0, 1};
    Vec3 position{0, 0, 0};
    Quat rotation{0, 0, 0, 1};
};

struct AimDef
{
    int parentBone = 0;
    int target = 0;  // a bone, or an attachment for the attachment kind
    Vec3 aim{1, 0, 0};
    Vec3 up{0, 0, 1};
    Vec3 basePosition{0, 0, 0};
};

struct TwistTargetDef
{
    int bone = 0;
    float weight = 0.0f;
    Vec3 position{0, 0, 0};
    Quat rotation{0, 0, 0, 1};
};

struct TwistDef
{
    bool inverse = false;
    Vec3 axis{1, 0, 0};
    int controlBone = 0;
    Quat baseRotation{0, 0, 0, 1};
    int referenceBone = 0;
    std::vector<TwistTargetDef> targets;
};

// Each appends the procedure record and points the bone record's procedure
// type and offset at it (the bone's flags are the caller's).
void SetDirectionFollowBone(StudioModelData& data, int bone, const DirectionFollowDef& follow);
void SetTriggerInterpBone(StudioModelData& data, int bone, int controlBone, const std::vector<TriggerDef>& triggers);
// type 3 aims at a bone, type 4 at an attachment.
void SetAimBone(StudioModelData& data, int bone, int type, const AimDef& aim);
void SetTwistBones(StudioModelData& data, int bone, const TwistDef& twist);
// A bone record's procedure type and offset as they stand (offset 0: none).
void SetBoneProcedure(StudioModelData& data, int bone, int type, int32_t offset);
// The attachment's matrix in its bone's space.
void SetAttachmentMatrix(StudioModelData& data, int attachment, const Matrix3x4& local);

}  // namespace studiotest
