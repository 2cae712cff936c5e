// The host's model data as the model library reads it in place, and
// CStudioHdr, the handle through which the library reaches one loaded model.
//
// A model is one block owned by the host's model cache. All integers are
// 32-bit little-endian and every offset counts in bytes from the start of the
// record that holds it. A model may include other models; the host then hands
// out an IncludeModelIndex that says, for every model-wide item, which include
// group holds it and under which local index.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "foundation/utldynarray.h"
#include "keel/threadtools.h"
#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/quaternion.h"
#include "math/vector.h"

class CStudioHdr;
class IHostModelCache;
struct IKRuleEntry;
struct StudioAnimDesc;
struct StudioModelHeader;

// ---- Records of the model data -------------------------------------------------

struct StudioBone
{
    int32_t m_Unread0;
    int32_t m_Parent;  // -1 for a root
    uint8_t m_Unread1[24];
    Vec3 m_Position;  // default pose
    Quat m_Rotation;
    RadianAngles m_Angles;
    Vec3 m_PositionScale;
    Vec3 m_RotationScale;
    Matrix3x4 m_PoseToBone;  // bind pose to bone space
    Quat m_Alignment;
    int32_t m_Flags;
    int32_t m_ProcedureType;    // STUDIO_PROC_*; 0 for an ordinary bone
    int32_t m_ProcedureOffset;  // from this record; 0 when there is none
    int32_t m_PhysicsBone;
    int32_t m_Unread3;
    int32_t m_Contents;
    int32_t m_SurfaceProperty;
    uint8_t m_Unread4[28];
};

static_assert(sizeof(StudioBone) == 216 && offsetof(StudioBone, m_ProcedureType) == 164 &&
                  offsetof(StudioBone, m_Contents) == 180,
              "bone record layout");

// Bone flag bits of the bone records.
enum : int32_t
{
    BONE_FLAG_PROCEDURAL = 0x4,            // computed from other bones once the matrices exist
    BONE_FLAG_DRIVEN_IN_WORLD = 0x40000,   // bone-driven controllers read its matrix, not its position
    // Rotations interpolate without sign alignment, and decoded rotations are
    // aligned to the bone's alignment quaternion instead.
    BONE_FLAG_FIXED_ALIGNMENT = 0x00100000,
    BONE_FLAG_SPAN_POSITION = 0x00200000,    // span keys hold positions
    BONE_FLAG_SPAN_ROTATION64 = 0x00400000,  // span keys hold rotations, 64-bit form
    BONE_FLAG_SPAN_ROTATION32 = 0x00800000,  // span keys hold rotations, 32-bit form
};

// Procedure types of a procedural bone's record.
enum : int32_t
{
    STUDIO_PROC_DIRECTION_FOLLOW = 1,
    STUDIO_PROC_TRIGGER_INTERP = 2,
    STUDIO_PROC_AIM_AT_BONE = 3,
    STUDIO_PROC_AIM_AT_ATTACHMENT = 4,
    STUDIO_PROC_TWIST = 6,
    STUDIO_PROC_NOTHING = 7,
};

// An older-style controller that moves or turns one bone by an input value.
struct StudioBoneController
{
    int32_t m_Bone;
    int32_t m_Type;   // low 18 bits: BONE_CONTROLLER_* bits
    float m_Start;    // value at input 0 (units or degrees)
    float m_End;      // value at input 1
    int32_t m_Unread0;
    int32_t m_Input;  // index into the caller's controller values (MAX_CONTROLLER_INPUTS)
    int32_t m_Unread1[8];

    enum : int32_t
    {
        MOVE_X = 0x1,
        MOVE_Y = 0x2,
        MOVE_Z = 0x4,
        TURN_X = 0x8,
        TURN_Y = 0x10,
        TURN_Z = 0x20,
        TURNS = TURN_X | TURN_Y | TURN_Z,
        TYPE_MASK = 0x3FFFF,
    };
};

// Another sequence played on top of (or inside) a sequence over a window of
// its cycle or of a pose parameter.
struct StudioSequenceLayer
{
    int16_t m_Sequence;       // local to the owning sequence's include group
    int16_t m_PoseParameter;  // local to the layer sequence's group; with DRIVEN_BY_POSE
    int32_t m_Flags;
    float m_Start;
    float m_Peak;
    float m_Tail;
    float m_End;

    enum
    {
        EASE = 0x0040,            // smoothstep of the ramp
        CROSS_FADE = 0x0080,      // after the tail, fades against the caller's weight
        NO_WEIGHT_SCALE = 0x0200,
        LOCAL_LAYER = 0x1000,     // joins before blending, in LOCAL sequences
        DRIVEN_BY_POSE = 0x4000,  // the window is over a pose parameter, not the cycle
    };
};

struct StudioIKLock;

struct StudioSequenceDesc
{
    uint8_t m_Unread0[12];
    int32_t m_Flags;           // FLAGGED marks the sequences the host lists
    int32_t m_Activity;        // negative for none
    int32_t m_ActivityWeight;  // sign ignored
    uint8_t m_Unread1[88];
    int32_t m_EntryNode;  // 0 none, else node number from 1
    int32_t m_ExitNode;
    uint8_t m_Unread2[24];
    int32_t m_IKRuleCount;  // the same in every animation the sequence blends
    int32_t m_LayerCount;
    int32_t m_LayerOffset;       // from the record: StudioSequenceLayer records
    int32_t m_BoneWeightOffset;  // from the record: one float per bone of the sequence's model
    int32_t m_Unread4;
    int32_t m_LockCount;
    int32_t m_LockOffset;  // from the record: StudioIKLock records
    int32_t m_Unread5[2];
    int32_t m_CyclePoseParameter;  // group-local; drives the cycle with CYCLE_FROM_POSE
    int32_t m_ModifierNameOffset;  // from the record; table of offsets, each from its own entry
    int32_t m_ModifierCount;
    uint8_t m_Unread3[20];

    enum
    {
        LOOPING = 0x0001,      // a cycle outside 0..1 wraps
        DELTA = 0x0004,        // additive: added onto the pose
        FLAGGED = 0x0008,      // autoplay: the host lists it, and it plays on every pose
        POST_DELTA = 0x0010,   // an additive rotation applied after the pose's own
        CYCLE_FROM_POSE = 0x0080,
        REALTIME = 0x0100,     // the cycle follows time and the cycle rate
        LOCAL = 0x0200,        // starts from the bind pose; its local layers join before blending
        WORLD_SPACE = 0x4000,  // blended in world space
    };

    // Weight of one bone of the sequence's own model.
    float BoneWeight(int groupBone) const;
    // Own layer and lock records; index within their counts.
    const StudioSequenceLayer& Layer(int index) const;
    const StudioIKLock& Lock(int index) const;
};

// One animation of the model. Its frame data lies in the model data (block 0)
// or in a data block the host's model cache loads on demand; a long animation
// is cut into sections of a fixed number of frames, each with its own block.
struct StudioAnimDesc
{
    int32_t m_HeaderOffset;  // from the record to its model's header (negative)
    int32_t m_NameOffset;
    float m_FramesPerSecond;
    int32_t m_Flags;
    int32_t m_FrameCount;
    int32_t m_MovementCount;
    int32_t m_MovementOffset;
    int32_t m_SpanRuleOffset;
    int32_t m_Unread0[5];
    int32_t m_Block;       // 0: inside the model data; -1: none
    int32_t m_DataOffset;  // from the record for block 0, else from the block's start
    int32_t m_RuleCount;
    int32_t m_RuleOffset;       // from the record when the rules lie in the model data, else 0
    int32_t m_RuleBlockOffset;  // within the animation's block
    int32_t m_BoneLinkCount;
    int32_t m_BoneLinkOffset;  // from the record or within the block; 0 when there are none
    int32_t m_SectionOffset;   // from the record: StudioAnimSection entries
    int32_t m_FramesPerSection;  // 0 when the animation is not cut into sections
    int16_t m_SpanFrameCount;
    int16_t m_SpanCount;
    int32_t m_SpanOffset;
    float m_StallTime;  // host time of the last stall, 0 when none

    enum : int32_t
    {
        LOOPING = 0x1,
        DELTA = 0x4,             // values are offsets from the identity pose
        ALL_ZERO = 0x20,         // every value is the identity: never sampled
        FRAME_RECORDS = 0x40,    // stored frame by frame, not as bone chains
    };

    const char* Name() const;
};

struct StudioAnimSection
{
    int32_t m_Block;
    int32_t m_Offset;
};

// Records of an animation that the decoding and inverse-kinematics code read.

// Where an IK rule's goal lies at one frame, relative to what the rule holds
// the limb's end to.
struct StudioIKErrorRecord
{
    Vec3 m_Position;
    Quat m_Rotation;
};

// A stand-in for an animation's IK rule while the block that holds the rule
// is not loaded: it only releases the chain over the same window.
struct StudioSpanIKRule
{
    int16_t m_Chain;
    int16_t m_TargetSlot;
    uint16_t m_Window[4];  // start, peak, tail, end as half-precision floats
};

// One IK rule of an animation: over a window of the cycle (start, peak, tail,
// end) the chain's end is held where the error table or the compressed error
// says. Offsets count from the rule record.
struct StudioIKRule
{
    int32_t m_Index;  // the rule's own number
    int32_t m_Type;   // IKRuleType
    int32_t m_Chain;
    int32_t m_Bone;  // local to the animation's include group; -1 for none
    int32_t m_TargetSlot;
    float m_Height;
    float m_Radius;
    float m_Floor;
    int32_t m_Unread0[7];
    int32_t m_CompressedErrorOffset;  // a StudioLocalAnim record; 0 for none
    int32_t m_Unread1;
    int32_t m_FirstFrame;        // the animation frame the error table starts at
    int32_t m_ErrorTableOffset;  // StudioIKErrorRecord per frame; 0 for none
    float m_Start;
    float m_Peak;
    float m_Tail;
    float m_End;
    int32_t m_Unread2[2];
    float m_FootBox[2];
    int32_t m_Unread3[3];
    int32_t m_AttachmentNameOffset;  // 0 for none
    int32_t m_Unread4[7];

    // The weight of the rule's window at a cycle, and the animation frame
    // (whole frame and fraction) the rule's error is read at.
    float FrameAndWeightAtCycle(const StudioAnimDesc& animation, float cycle, int& frame, float& fraction) const;
    // The rule's goal at a cycle and the window's weight (clamped to 0..1).
    // False when the rule has no error data, or weighs nothing and is not a
    // ground rule.
    static bool ErrorAtCycle(const CStudioHdr* hdr, const StudioIKRule& rule, const StudioAnimDesc& animation,
                             float cycle, Vec3& position, Quat& rotation, float& weight);
    const char* AttachmentName() const;
};

static_assert(sizeof(StudioIKErrorRecord) == 28 && sizeof(StudioSpanIKRule) == 12, "IK error and span rule layouts");
static_assert(offsetof(StudioIKRule, m_Floor) == 28 && offsetof(StudioIKRule, m_CompressedErrorOffset) == 60 &&
                  offsetof(StudioIKRule, m_FirstFrame) == 68 && offsetof(StudioIKRule, m_Start) == 76 &&
                  offsetof(StudioIKRule, m_FootBox) == 100 && offsetof(StudioIKRule, m_AttachmentNameOffset) == 120 &&
                  sizeof(StudioIKRule) == 152,
              "IK rule record layout");

struct StudioLocalHierarchy
{
    int32_t m_Bone;
    int32_t m_NewParent;
    float m_Start;
    float m_Peak;
    float m_Tail;
    float m_End;
    int32_t m_FirstFrame;
    int32_t m_LocalAnimOffset;
    int32_t m_Reserved[4];
};

// ---- Controller rule programs ----------------------------------------------------

// Controller-value arrays that callers hand to the rule programs, the bone
// controllers and the bone-driven controllers hold this many values.
constexpr int MAX_CONTROLLER_INPUTS = 96;

// True when a controller's input slot (taken from the model) lies inside such
// an array. A slot outside it is refused, with one console line the first
// time, so that the controller can be ignored.
bool IsControllerInputSlot(const StudioModelHeader* header, int slot);

struct StudioController
{
    int32_t m_Unread[2];
    int32_t m_InputIndex;  // where the controller's value sits in the input array
    float m_Min;
    float m_Max;
};

// One program: its result goes to output m_Output.
struct StudioRuleProgram
{
    int32_t m_Output;
    int32_t m_OperationCount;
    int32_t m_OperationOffset;  // from the program record
};

struct StudioRuleOperation
{
    int32_t m_Opcode;
    union
    {
        int32_t m_Index;  // controller, output or value count
        float m_Value;    // RULE_OP_CONST
    };
};

// Opcodes of the rule programs; others do nothing.
enum StudioRuleOpcode : int32_t
{
    RULE_OP_CONST = 1,
    RULE_OP_CONTROLLER = 2,
    RULE_OP_OUTPUT = 3,
    RULE_OP_ADD = 4,
    RULE_OP_SUB = 5,
    RULE_OP_MUL = 6,
    RULE_OP_DIV = 7,
    RULE_OP_NEGATE = 8,
    RULE_OP_MAX = 13,
    RULE_OP_MIN = 14,
    RULE_OP_INVERTED_OFFSET = 15,
    RULE_OP_CLAMPED = 16,
    RULE_OP_WINDOW = 17,
    RULE_OP_PRODUCT = 18,
    RULE_OP_SUPPRESS = 19,
    RULE_OP_FALLING_PAIR = 20,
    RULE_OP_RISING_PAIR = 21,
};

// ---- Procedure records of procedural bones -------------------------------------

// Follows the direction of a control bone's axis, blending the stored pose of
// each signed axis direction by the direction's components.
struct StudioProcDirectionFollow
{
    int32_t m_ControlBone;
    int32_t m_Axis;       // the control matrix column that gives the direction
    Vec3 m_Positions[6];  // for +x, -x, +y, -y, +z, -z
    Quat m_Rotations[6];
};

struct StudioProcTrigger
{
    float m_InverseTolerance;  // weight lost per radian away from the trigger
    Quat m_Trigger;            // the control bone's local rotation that selects this pose
    Vec3 m_Position;
    Quat m_Rotation;
};

struct StudioProcTriggerInterp
{
    int32_t m_ControlBone;
    int32_t m_TriggerCount;
    int32_t m_TriggerOffset;  // from this record

    const StudioProcTrigger* Trigger(int index) const
    {
        return reinterpret_cast<const StudioProcTrigger*>(reinterpret_cast<const uint8_t*>(this) + m_TriggerOffset) +
               index;
    }
};

struct StudioProcAim
{
    int32_t m_ParentBone;
    int32_t m_Target;  // a bone, or an attachment for STUDIO_PROC_AIM_AT_ATTACHMENT
    Vec3 m_Aim;        // in the bone's space
    Vec3 m_Up;         // in the bone's space
    Vec3 m_BasePosition;  // in the parent bone's space
};

struct StudioProcTwistTarget
{
    int32_t m_Bone;
    float m_Weight;
    Vec3 m_Position;
    Quat m_Rotation;
};

struct StudioProcTwist
{
    uint8_t m_Inverse;
    uint8_t m_Unread[3];
    Vec3 m_Axis;
    int32_t m_ControlBone;
    Quat m_BaseRotation;
    int32_t m_ReferenceBone;
    int32_t m_TargetCount;
    int32_t m_TargetOffset;  // from this record

    const StudioProcTwistTarget* Target(int index) const
    {
        return reinterpret_cast<const StudioProcTwistTarget*>(reinterpret_cast<const uint8_t*>(this) +
                                                              m_TargetOffset) +
               index;
    }
};

static_assert(sizeof(StudioProcDirectionFollow) == 176 && sizeof(StudioProcTrigger) == 48 &&
                  sizeof(StudioProcAim) == 44 && sizeof(StudioProcTwistTarget) == 36,
              "procedure record layouts");
static_assert(offsetof(StudioProcTwist, m_BaseRotation) == 20 && offsetof(StudioProcTwist, m_TargetOffset) == 44,
              "twist record layout");

// An oriented box on a bone that traces can hit.
struct StudioHitBox
{
    int32_t m_Bone;
    int32_t m_Group;
    Vec3 m_Mins;  // in the bone's space
    Vec3 m_Maxs;
    int32_t m_Unread[9];
};

static_assert(sizeof(StudioHitBox) == 68, "hit box record layout");

struct StudioHitBoxSet
{
    int32_t m_NameOffset;
    int32_t m_HitBoxCount;
    int32_t m_HitBoxOffset;  // from the set record

    const StudioHitBox* HitBox(int index) const
    {
        return reinterpret_cast<const StudioHitBox*>(reinterpret_cast<const uint8_t*>(this) + m_HitBoxOffset) + index;
    }
};

struct StudioAttachment
{
    int32_t m_Unread0[2];
    int32_t m_Bone;
    Matrix3x4 m_Local;  // in the bone's space
    int32_t m_Unread1[8];
};

static_assert(sizeof(StudioAttachment) == 92, "attachment record layout");

struct StudioPoseParameter
{
    int32_t m_NameOffset;
    int32_t m_Flags;
    float m_Start;
    float m_End;
    float m_LoopRange;  // 0 when the parameter does not loop
};

// Keeps a limb's end where the pose before blending had it.
struct StudioIKLock
{
    int32_t m_Chain;
    float m_PositionWeight;
    float m_LocalRotationWeight;  // how much of the end bone's own rotation stays
    int32_t m_Reserved[5];
};

// One joint of an IK chain.
struct StudioIKLink
{
    int32_t m_Bone;
    Vec3 m_KneeDirection;  // in the root bone's space; zero for none
    int32_t m_Reserved[3];
};

// A limb of the model: links 0, 1 and 2 are the root, middle and end joints.
struct StudioIKChain
{
    int32_t m_NameOffset;
    int32_t m_LinkType;
    int32_t m_LinkCount;
    int32_t m_LinkOffset;  // from the chain record

    const StudioIKLink* Link(int index) const
    {
        return reinterpret_cast<const StudioIKLink*>(reinterpret_cast<const uint8_t*>(this) + m_LinkOffset) + index;
    }
};

// ---- Include-model index (host-owned, read only) ---------------------------------

// Where a model-wide item lives: its include group and its index there.
struct IncludeModelEntry
{
    int32_t m_Group;
    int32_t m_Index;
};

struct IncludeSequenceEntry
{
    int32_t m_Unread[2];
    int32_t m_Group;
    int32_t m_Index;
};

// One included model and the index maps between it and the whole model.
// Group 0 is the model itself. A map answers -1 where the item has no
// counterpart; node maps hold node numbers less one.
struct IncludeGroup
{
    int32_t m_CacheHandle;  // low 16 bits used
    CUtlDynArray<int> m_ModelBoneToGroup;
    CUtlDynArray<int> m_GroupBoneToModel;
    CUtlDynArray<int> m_GroupSequenceToModel;
    CUtlDynArray<int> m_GroupAnimationToModel;
    CUtlDynArray<int> m_Unread;
    CUtlDynArray<int> m_GroupPoseParameterToModel;
    CUtlDynArray<int> m_GroupNodeToModel;
};

struct IncludeModelIndex
{
    int32_t m_Unread[2];
    CUtlDynArray<IncludeSequenceEntry> m_Sequences;
    CUtlDynArray<IncludeModelEntry> m_Animations;
    CUtlDynArray<IncludeModelEntry> m_Attachments;
    CUtlDynArray<IncludeModelEntry> m_PoseParameters;
    CUtlDynArray<IncludeGroup> m_Groups;
    CUtlDynArray<IncludeModelEntry> m_Nodes;
    CUtlDynArray<IncludeModelEntry> m_Locks;
};

// ---- Model header --------------------------------------------------------------

struct StudioModelHeader
{
    int32_t m_Unread0[2];
    int32_t m_Checksum;
    char m_Name[64];
    int32_t m_Unread1[20];
    int32_t m_BoneCount;
    int32_t m_BoneOffset;
    int32_t m_BoneControllerCount;
    int32_t m_BoneControllerOffset;
    int32_t m_Unread2[2];
    int32_t m_LocalAnimationCount;
    int32_t m_LocalAnimationOffset;
    int32_t m_LocalSequenceCount;
    int32_t m_LocalSequenceOffset;
    int32_t m_StampA;
    int32_t m_StampB;
    int32_t m_Unread3[9];
    int32_t m_LocalAttachmentCount;
    int32_t m_LocalAttachmentOffset;
    int32_t m_LocalNodeCount;
    int32_t m_NodeTransitionOffset;  // bytes, node count x node count
    int32_t m_NodeNameOffset;        // offsets of zero-terminated names
    int32_t m_RuleOutputCount;
    int32_t m_Unread4;
    int32_t m_ControllerCount;
    int32_t m_ControllerOffset;
    int32_t m_RuleProgramCount;
    int32_t m_RuleProgramOffset;
    int32_t m_IKChainCount;
    int32_t m_IKChainOffset;
    int32_t m_Unread5[2];
    int32_t m_LocalPoseParameterCount;
    int32_t m_LocalPoseParameterOffset;
    int32_t m_Unread6[3];
    int32_t m_LocalLockCount;
    int32_t m_LocalLockOffset;
    int32_t m_Unread7[2];
    int32_t m_IncludeModelCount;  // non-zero: the host has an include index
    int32_t m_Unread8;
    int32_t m_CacheHandle;  // low 16 bits passed to the host
    int32_t m_Unread9[13];
    int32_t m_ExtensionOffset;  // 0 when there is no extension block

    // The model's full name when the extension block has one, else m_Name.
    const char* DisplayName() const;
    uint16_t CacheHandle() const { return uint16_t(m_CacheHandle & 0xFFFF); }

    // Own records, or null outside their table.
    StudioBone* Bone(int index);
    StudioSequenceDesc* LocalSequence(int index);
    StudioAnimDesc* LocalAnimation(int index);
    StudioAttachment* LocalAttachment(int index);
    StudioPoseParameter* LocalPoseParameter(int index);
    StudioIKLock* LocalLock(int index);
    StudioIKChain* IKChain(int index);
    StudioController* Controller(int index);
    StudioBoneController* BoneController(int index);
    StudioRuleProgram* RuleProgram(int index);
    // Name of own node index (counted from 0), or null outside the table.
    const char* LocalNodeName(int index);

    // The model-wide queries straight on the model data: each call asks the
    // host for the include index and the group headers. Results equal those
    // of the CStudioHdr operations of the same names.
    bool HasIncludeModelIndex();
    StudioAnimDesc* AnimationRecord(int animation);
    StudioSequenceDesc* SequenceRecord(int sequence);
    int SequenceCount();
    int SequenceAnimationToModel(int sequence, int groupAnimation);
    int SequenceToModel(int sequence, int groupSequence);
    int SequencePoseParameterToModel(int sequence, int groupPoseParameter);
    int SequenceBoneToModel(int sequence, int groupBone);
    int AnimationBoneToModel(int animation, int groupBone);
    int SequenceEntryNode(int sequence);
    int SequenceExitNode(int sequence);
    int PoseParameterCount();
    StudioPoseParameter* PoseParameterRecord(int index);
    int AttachmentCount();
    StudioAttachment* AttachmentRecord(int index);
    int AttachmentBoneIndex(int index);
    void ChangeAttachmentBone(int index, int modelBone);
    const char* NodeNameText(int node);
    int NodeTransitionValue(int fromNode, int toNode);
    int LockRecordCount();
    StudioIKLock* LockRecord(int index);
    int LowestStampA();
    // Also assigns to every included model and, in turn, to its own includes.
    void AssignStampA(int value);
    int CountFlaggedSequences();
    // Writes the model-wide indices of the flagged sequences, in order, until
    // capacity is reached; answers how many it wrote.
    int ListFlaggedSequences(uint16_t* sequences, int capacity);
};

// ---- The host's model cache, as the library asks it ----------------------------

// The include index of a model with include models; null for one without.
const IncludeModelIndex* StudioHeaderGetMergedModel(const StudioModelHeader* header);
// Data of an animation block of the model, or null while it is not available;
// with preload the host may start loading it.
const uint8_t* StudioHeaderGetDataBlock(const StudioModelHeader* header, int block, bool preload);
bool StudioHeaderQueryBlock(const StudioModelHeader* header, int block);
// The model's flagged sequences as host-owned model-wide numbers.
int StudioHeaderListAutoPlaySequences(const StudioModelHeader* header, const uint16_t** sequences);
// The model data of an include group's model.
StudioModelHeader* StudioHeaderFromCacheHandle(const IncludeGroup* group);

// ---- CStudioHdr ------------------------------------------------------------------

// One loaded model as the rest of the library sees it. Without include models
// every item is the header's own record; with them the item is looked up in
// the include index and read from the header of its group, which is cached
// until the host's cache counter moves. The object holds no reference on the
// model data: the host keeps it alive while the object is in use.
class CStudioHdr
{
public:
    class CActivityToSequenceMapping;

    CStudioHdr();
    CStudioHdr(StudioModelHeader* header, IHostModelCache* modelCache);
    ~CStudioHdr();
    CStudioHdr(const CStudioHdr&) = delete;
    CStudioHdr& operator=(const CStudioHdr&) = delete;

    // Binds the object to a model; (null, null) empties it. With a model cache
    // the group cache follows the host's cache counter, else it never flushes.
    void Init(StudioModelHeader* header, IHostModelCache* modelCache);
    void ReleaseActivityMapping();
    void BindIncludeModelIndex(const IncludeModelIndex* index);
    // True without include models or once the host's index is bound.
    bool HasIncludeModelIndex();

    bool IsValid() const { return m_pStudioHdr != nullptr; }
    StudioModelHeader* Header() const { return m_pStudioHdr; }
    const IncludeModelIndex* IncludeIndex() const { return m_pIncludeIndex; }
    int BoneCount() const { return m_pStudioHdr ? m_pStudioHdr->m_BoneCount : 0; }
    // Copied from the bone records by Init; 0 and -1 outside the model.
    int BoneFlags(int bone) const;
    int BoneParent(int bone) const;

    // Header of an include group. A bad index warns and answers the model's
    // own header; null when the host has no header for the group.
    StudioModelHeader* GroupStudioHdr(int group) const;

    int VirtualModelSequenceCount() const;
    // Sequence and animation indices outside their tables read record 0.
    StudioSequenceDesc* VirtualModelSequenceDesc(int sequence) const;
    StudioModelHeader* SequenceGroupHeader(int sequence) const;
    StudioModelHeader* AnimationGroupHeader(int animation) const;
    StudioAnimDesc* AnimationRecord(int animation) const;
    // Group-local to model-wide indices; -1 where there is none.
    int SequenceAnimationToModel(int sequence, int groupAnimation) const;
    int SequenceToModel(int sequence, int groupSequence) const;
    int SequencePoseParameterToModel(int sequence, int groupPoseParameter) const;
    int SequenceBoneToModel(int sequence, int groupBone) const;
    // Model bone to the bone of the sequence's include group; -1 for none.
    int SequenceModelBoneToGroup(int sequence, int modelBone) const;
    int AnimationBoneToModel(int animation, int groupBone) const;
    // Node numbers count from 1; 0 is none.
    int SequenceEntryNode(int sequence) const;
    int SequenceExitNode(int sequence) const;
    int PoseParameterCount() const;
    StudioPoseParameter* PoseParameterRecord(int index) const;
    int AttachmentCount() const;
    StudioAttachment* AttachmentRecord(int index) const;
    int AttachmentBoneIndex(int index) const;
    void ChangeAttachmentBone(int index, int modelBone) const;
    const char* NodeNameText(int node) const;
    int NodeTransitionValue(int fromNode, int toNode) const;
    int LockRecordCount() const;
    StudioIKLock* LockRecord(int index) const;
    int LowestStampA() const;
    // Reaches the includes of included models too.
    void AssignStampA(int value) const;
    int LowestStampB() const;
    // Reaches the directly included models only.
    void AssignStampB(int value) const;

    // The bone's position and rotation relative to its parent, taken from the
    // bone matrices of both (the parent's is only read). A bone without a
    // parent takes its own matrix as its local transform.
    void RebuildLocalTransform(int bone, const Matrix3x4* boneMatrices, Vec3* positions, Quat* rotations) const;

    // Rule ruleIndex of the sequence at a cycle, blended over the animations
    // the sequence mixes at its pose parameters (animations and weights as
    // SequenceBlendAnims gives them). False when the rule does not act at the
    // cycle or its animations disagree.
    bool BlendSequenceIKRule(const StudioSequenceDesc& sequence, int sequenceIndex, float cycle, int ruleIndex,
                             const float* poseParameters, StudioAnimDesc* const animations[4],
                             const float weights[4], IKRuleEntry& entry) const;

    // Runs the model's controller rule programs over the controller values in
    // inputs and writes every output (those no rule writes become 0). A rule
    // that would overflow or underflow its stack, or names an output or a
    // controller outside its table or an input slot outside the caller's
    // MAX_CONTROLLER_INPUTS values, gives 0. The two evaluators differ in
    // RULE_OP_SUPPRESS and in which stack value is the result (the bottom
    // here, the top in the other); for programs that leave one value they agree.
    void EvaluateRulePrograms(const float* inputs, float* outputs) const;
    void EvaluateRuleProgramsAlt(const float* inputs, float* outputs) const;

    // Statistics of animation sampling; they only grow. Callers may sample
    // from several threads, so each step is atomic.
    int SampleCallCount() const { return __atomic_load_n(&m_SampleCalls, __ATOMIC_RELAXED); }
    int AnimatedBoneCount() const { return __atomic_load_n(&m_AnimatedBones, __ATOMIC_RELAXED); }
    int UsedBoneCount() const { return __atomic_load_n(&m_UsedBones, __ATOMIC_RELAXED); }
    void CountSampleCall() const { __atomic_add_fetch(&m_SampleCalls, 1, __ATOMIC_RELAXED); }
    void CountAnimatedBones(int bones) const { __atomic_add_fetch(&m_AnimatedBones, bones, __ATOMIC_RELAXED); }
    void CountUsedBones(int bones) const { __atomic_add_fetch(&m_UsedBones, bones, __ATOMIC_RELAXED); }

private:
    void FlushGroupCacheIfStale() const;

    StudioModelHeader* m_pStudioHdr;
    const IncludeModelIndex* m_pIncludeIndex;
    mutable CUtlDynArray<StudioModelHeader*> m_GroupHeaders;
    mutable int m_CacheCounterSnapshot;
    const int* m_pCacheCounter;
    mutable CThreadFastMutex m_GroupCacheLock;
    CUtlDynArray<int> m_BoneFlags;
    CUtlDynArray<int> m_BoneParents;
    CActivityToSequenceMapping* m_pActivityToSequence;
    mutable int m_SampleCalls = 0;
    mutable int m_AnimatedBones = 0;
    mutable int m_UsedBones = 0;
};
