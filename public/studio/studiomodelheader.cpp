// The model header's own tables and its model-wide queries that ask the host
// for the include index on every call.
#include "studio/studio.h"
#include "studio/studiolookup.h"

using namespace studio_detail;

// The layout is the host's: fixed offsets, no pointers.
static_assert(sizeof(StudioBone) == 216 && offsetof(StudioBone, m_Parent) == 4 && offsetof(StudioBone, m_Position) == 32 &&
              offsetof(StudioBone, m_Rotation) == 44 && offsetof(StudioBone, m_Angles) == 60 &&
              offsetof(StudioBone, m_PositionScale) == 72 && offsetof(StudioBone, m_RotationScale) == 84 &&
              offsetof(StudioBone, m_PoseToBone) == 96 && offsetof(StudioBone, m_Alignment) == 144 &&
              offsetof(StudioBone, m_Flags) == 160);
// The modifier tests write m_ModifierNameOffset and m_ModifierCount straight to bytes 184 and 188
// of a record, so those two offsets matter beyond the host's own files. A member inserted earlier
// in the struct would shift them and stop the build here.
static_assert(sizeof(StudioSequenceDesc) == 212 && offsetof(StudioSequenceDesc, m_Flags) == 12 &&
              offsetof(StudioSequenceDesc, m_Activity) == 16 && offsetof(StudioSequenceDesc, m_ActivityWeight) == 20 &&
              offsetof(StudioSequenceDesc, m_EntryNode) == 112 && offsetof(StudioSequenceDesc, m_ExitNode) == 116 &&
              offsetof(StudioSequenceDesc, m_IKRuleCount) == 144 &&
              offsetof(StudioSequenceDesc, m_ModifierNameOffset) == 184 &&
              offsetof(StudioSequenceDesc, m_ModifierCount) == 188 &&
              offsetof(StudioSequenceDesc, m_BoneWeightOffset) == 156 &&
              offsetof(StudioSequenceDesc, m_LayerCount) == 148 && offsetof(StudioSequenceDesc, m_LayerOffset) == 152 &&
              offsetof(StudioSequenceDesc, m_LockCount) == 164 && offsetof(StudioSequenceDesc, m_LockOffset) == 168 &&
              offsetof(StudioSequenceDesc, m_CyclePoseParameter) == 180);
// The size is also the stride of StudioSequenceDesc::Layer: layer 2 lies 48 bytes past
// m_LayerOffset. A grown struct would misplace each layer after the first.
static_assert(sizeof(StudioSequenceLayer) == 24 && offsetof(StudioSequenceLayer, m_Flags) == 4 &&
              offsetof(StudioSequenceLayer, m_Start) == 8 && offsetof(StudioSequenceLayer, m_End) == 20);
static_assert(sizeof(StudioAnimDesc) == 100 && offsetof(StudioAnimDesc, m_Block) == 52 &&
              offsetof(StudioAnimDesc, m_RuleCount) == 60 && offsetof(StudioAnimDesc, m_BoneLinkOffset) == 76 &&
              offsetof(StudioAnimDesc, m_FramesPerSection) == 84 && offsetof(StudioAnimDesc, m_SpanFrameCount) == 88 &&
              offsetof(StudioAnimDesc, m_StallTime) == 96);
// These three are pinned by size alone, which is what pointer indexing over a table of them steps
// by. Reordering members inside one of them would pass unnoticed.
static_assert(sizeof(StudioAnimSection) == 8 && sizeof(StudioIKRule) == 152 && sizeof(StudioLocalHierarchy) == 48);
static_assert(sizeof(StudioBoneController) == 56 && offsetof(StudioBoneController, m_Input) == 20);
static_assert(sizeof(StudioController) == 20 && offsetof(StudioController, m_InputIndex) == 8);
// RuleRunner::Run steps through a program's operations by sizeof(StudioRuleOperation), so
// operation 3 starts 24 bytes after the first.
static_assert(sizeof(StudioRuleProgram) == 12 && sizeof(StudioRuleOperation) == 8);
static_assert(sizeof(StudioAttachment) == 92 && offsetof(StudioAttachment, m_Bone) == 8);
static_assert(sizeof(StudioPoseParameter) == 20 && offsetof(StudioPoseParameter, m_Start) == 8);
static_assert(sizeof(StudioIKLock) == 32 && offsetof(StudioIKLock, m_LocalRotationWeight) == 8);
static_assert(sizeof(StudioIKChain) == 16 && sizeof(StudioIKLink) == 28 && offsetof(StudioIKLink, m_KneeDirection) == 4);
static_assert(sizeof(IncludeSequenceEntry) == 16 && offsetof(IncludeSequenceEntry, m_Group) == 8 &&
              offsetof(IncludeSequenceEntry, m_Index) == 12);
static_assert(sizeof(IncludeModelEntry) == 8);

// Tables are reached through the count and offset pairs pinned here, so both halves of a pair must
// stay where the host wrote them. The header's total size is not asserted.
static_assert(offsetof(StudioModelHeader, m_Checksum) == 8 && offsetof(StudioModelHeader, m_Name) == 12 &&
              offsetof(StudioModelHeader, m_BoneCount) == 156 && offsetof(StudioModelHeader, m_BoneOffset) == 160 &&
              offsetof(StudioModelHeader, m_BoneControllerCount) == 164 &&
              offsetof(StudioModelHeader, m_BoneControllerOffset) == 168 &&
              offsetof(StudioModelHeader, m_LocalAnimationCount) == 180 &&
              offsetof(StudioModelHeader, m_LocalAnimationOffset) == 184 &&
              offsetof(StudioModelHeader, m_LocalSequenceCount) == 188 &&
              offsetof(StudioModelHeader, m_LocalSequenceOffset) == 192 &&
              offsetof(StudioModelHeader, m_StampA) == 196 && offsetof(StudioModelHeader, m_StampB) == 200);
static_assert(offsetof(StudioModelHeader, m_LocalAttachmentCount) == 240 &&
              offsetof(StudioModelHeader, m_LocalAttachmentOffset) == 244 &&
              offsetof(StudioModelHeader, m_LocalNodeCount) == 248 &&
              offsetof(StudioModelHeader, m_NodeTransitionOffset) == 252 &&
              offsetof(StudioModelHeader, m_NodeNameOffset) == 256 &&
              offsetof(StudioModelHeader, m_RuleOutputCount) == 260 &&
              offsetof(StudioModelHeader, m_ControllerCount) == 268 &&
              offsetof(StudioModelHeader, m_ControllerOffset) == 272 &&
              offsetof(StudioModelHeader, m_RuleProgramCount) == 276 &&
              offsetof(StudioModelHeader, m_RuleProgramOffset) == 280 &&
              offsetof(StudioModelHeader, m_IKChainCount) == 284 && offsetof(StudioModelHeader, m_IKChainOffset) == 288);
static_assert(offsetof(StudioModelHeader, m_LocalPoseParameterCount) == 300 &&
              offsetof(StudioModelHeader, m_LocalPoseParameterOffset) == 304 &&
              offsetof(StudioModelHeader, m_LocalLockCount) == 320 &&
              offsetof(StudioModelHeader, m_LocalLockOffset) == 324 &&
              offsetof(StudioModelHeader, m_IncludeModelCount) == 336 &&
              offsetof(StudioModelHeader, m_CacheHandle) == 344 &&
              offsetof(StudioModelHeader, m_ExtensionOffset) == 400);

// The include index holds the host's growable arrays; its offsets are those
// of the 32-bit host.
#if defined(__i386__)
static_assert(sizeof(CUtlDynArray<int>) == 20);
// The arrays follow a four-byte start at 20 bytes each, so the last one at 124 ends at 144, the
// size of the group. The step from 64 to 104 is 40 bytes, which leaves 20 bytes between the
// animation and pose parameter tables.
static_assert(sizeof(IncludeGroup) == 144 && offsetof(IncludeGroup, m_ModelBoneToGroup) == 4 &&
              offsetof(IncludeGroup, m_GroupBoneToModel) == 24 && offsetof(IncludeGroup, m_GroupSequenceToModel) == 44 &&
              offsetof(IncludeGroup, m_GroupAnimationToModel) == 64 &&
              offsetof(IncludeGroup, m_GroupPoseParameterToModel) == 104 &&
              offsetof(IncludeGroup, m_GroupNodeToModel) == 124);
// Seven members 20 bytes apart, from 8 to 128. Swapping two arrays of the same type would still
// compile elsewhere but read the wrong table, and this catches it.
static_assert(offsetof(IncludeModelIndex, m_Sequences) == 8 && offsetof(IncludeModelIndex, m_Animations) == 28 &&
              offsetof(IncludeModelIndex, m_Attachments) == 48 && offsetof(IncludeModelIndex, m_PoseParameters) == 68 &&
              offsetof(IncludeModelIndex, m_Groups) == 88 && offsetof(IncludeModelIndex, m_Nodes) == 108 &&
              offsetof(IncludeModelIndex, m_Locks) == 128);
#endif

namespace {

// Counted in bytes from the start of the extension block, not from the header.
constexpr int kExtensionFullNameOffset = 20;

}  // namespace

// Falls back to m_Name at each step that can fail: no extension block, no readable offset field, a
// zero offset or no readable name. The result points into the model's own memory, so it must not
// outlive the model.
const char* StudioModelHeader::DisplayName() const
{
    if (m_ExtensionOffset == 0)
        return m_Name;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(this);
    // The sum is made in 64 bits so that a large stored offset cannot overflow before BytesAt sees
    // it.
    const uint8_t* field = BytesAt(base, int64_t(m_ExtensionOffset) + kExtensionFullNameOffset);
    // An unreadable field counts as a zero offset, so both cases leave through the same fallback
    // below.
    const int32_t nameOffset = field ? *reinterpret_cast<const int32_t*>(field) : 0;
    if (nameOffset == 0)
        return m_Name;
    // The name is counted from the extension block too. With the block at 1000, the field is read
    // at 1020, and a value of 64 there puts the name at 1064.
    const uint8_t* name = BytesAt(base, int64_t(m_ExtensionOffset) + nameOffset);
    return name ? reinterpret_cast<const char*>(name) : m_Name;
}

// The weight table is an array of floats counted from this record, so m_BoneWeightOffset 500 and
// bone 3 read byte 512. A null from BytesAt gives weight 0. The index is not compared with a bone
// count here, so the caller keeps it in range.
float StudioSequenceDesc::BoneWeight(int groupBone) const
{
    const uint8_t* weight = BytesAt(reinterpret_cast<const uint8_t*>(this), int64_t(m_BoneWeightOffset) + 4 * int64_t(groupBone));
    return weight ? *reinterpret_cast<const float*>(weight) : 0.0f;
}

// The offset counts from this record and not from the model header, so a copy of the record would
// resolve its layers against the wrong memory. The index is unchecked: the caller keeps it from 0
// up to but not including m_LayerCount.
const StudioSequenceLayer& StudioSequenceDesc::Layer(int index) const
{
    return reinterpret_cast<const StudioSequenceLayer*>(reinterpret_cast<const uint8_t*>(this) + m_LayerOffset)[index];
}

// Has the same rules as Layer, with m_LockCount as the limit. These are the locks of one sequence;
// StudioModelHeader::LocalLock reads the table that belongs to the model.
const StudioIKLock& StudioSequenceDesc::Lock(int index) const
{
    return reinterpret_cast<const StudioIKLock*>(reinterpret_cast<const uint8_t*>(this) + m_LockOffset)[index];
}

// The header itself is the base of the table offset, so a header copied without its data cannot
// serve these lookups. The same holds for the other RecordAt methods below.
StudioBone* StudioModelHeader::Bone(int index)
{
    return RecordAt<StudioBone>(this, m_BoneOffset, m_BoneCount, index);
}

// Takes a number in this model's own table. SequenceRecord goes through HostSource instead, so the
// two must not be swapped when a model has includes.
StudioSequenceDesc* StudioModelHeader::LocalSequence(int index)
{
    return RecordAt<StudioSequenceDesc>(this, m_LocalSequenceOffset, m_LocalSequenceCount, index);
}

StudioAnimDesc* StudioModelHeader::LocalAnimation(int index)
{
    return RecordAt<StudioAnimDesc>(this, m_LocalAnimationOffset, m_LocalAnimationCount, index);
}

StudioAttachment* StudioModelHeader::LocalAttachment(int index)
{
    return RecordAt<StudioAttachment>(this, m_LocalAttachmentOffset, m_LocalAttachmentCount, index);
}

StudioPoseParameter* StudioModelHeader::LocalPoseParameter(int index)
{
    return RecordAt<StudioPoseParameter>(this, m_LocalPoseParameterOffset, m_LocalPoseParameterCount, index);
}

StudioIKLock* StudioModelHeader::LocalLock(int index)
{
    return RecordAt<StudioIKLock>(this, m_LocalLockOffset, m_LocalLockCount, index);
}

StudioIKChain* StudioModelHeader::IKChain(int index)
{
    return RecordAt<StudioIKChain>(this, m_IKChainOffset, m_IKChainCount, index);
}

// RuleRunner looks controllers up here and treats a null result as a failed rule. This is not the
// bone controller table, whose records are 56 bytes against 20 here.
StudioController* StudioModelHeader::Controller(int index)
{
    return RecordAt<StudioController>(this, m_ControllerOffset, m_ControllerCount, index);
}

StudioBoneController* StudioModelHeader::BoneController(int index)
{
    return RecordAt<StudioBoneController>(this, m_BoneControllerOffset, m_BoneControllerCount, index);
}

// Callers need the record in place, since a program's operation offset counts from the program
// record itself.
StudioRuleProgram* StudioModelHeader::RuleProgram(int index)
{
    return RecordAt<StudioRuleProgram>(this, m_RuleProgramOffset, m_RuleProgramCount, index);
}

// Works in two steps: a table of one int32 for each local node, then the text that the entry
// points to. Both offsets count from the header, unlike the long name in DisplayName. Without a
// table entry the result is null.
const char* StudioModelHeader::LocalNodeName(int index)
{
    const int32_t* nameOffset = RecordAt<int32_t>(this, m_NodeNameOffset, m_LocalNodeCount, index);
    return nameOffset ? reinterpret_cast<const char*>(BytesAt(reinterpret_cast<uint8_t*>(this), *nameOffset)) : nullptr;
}

// A model without includes answers true without asking the host, because its own tables are
// enough. False means that it has includes but the host returned no merged model for them.
bool StudioModelHeader::HasIncludeModelIndex()
{
    return m_IncludeModelCount == 0 || StudioHeaderGetMergedModel(this) != nullptr;
}

// The qualifier is required. Inside the class a plain AnimationRecord finds this member first,
// which hides the function of the same name in studio_detail.
StudioAnimDesc* StudioModelHeader::AnimationRecord(int animation)
{
    return studio_detail::AnimationRecord(HostSource(this), animation);
}

// The result can be null, and ListFlaggedSequences skips such a sequence, so other callers need
// the same test.
StudioSequenceDesc* StudioModelHeader::SequenceRecord(int sequence)
{
    return SequenceDesc(HostSource(this), sequence);
}

int StudioModelHeader::SequenceCount()
{
    return studio_detail::SequenceCount(HostSource(this));
}

// The sequence selects the group and the member pointer selects which of the group's tables
// translates the number. The three methods that follow differ from this one in that pointer alone,
// so a wrong pointer would compile and return numbers of another kind.
int StudioModelHeader::SequenceAnimationToModel(int sequence, int groupAnimation)
{
    return MapThroughSequenceGroup(HostSource(this), sequence, groupAnimation, &IncludeGroup::m_GroupAnimationToModel);
}

int StudioModelHeader::SequenceToModel(int sequence, int groupSequence)
{
    return MapThroughSequenceGroup(HostSource(this), sequence, groupSequence, &IncludeGroup::m_GroupSequenceToModel);
}

int StudioModelHeader::SequencePoseParameterToModel(int sequence, int groupPoseParameter)
{
    return MapThroughSequenceGroup(HostSource(this), sequence, groupPoseParameter,
                                   &IncludeGroup::m_GroupPoseParameterToModel);
}

int StudioModelHeader::SequenceBoneToModel(int sequence, int groupBone)
{
    return MapThroughSequenceGroup(HostSource(this), sequence, groupBone, &IncludeGroup::m_GroupBoneToModel);
}

// The group is found from an animation here, not from a sequence, so passing a sequence number
// would translate the bone through an unrelated group.
int StudioModelHeader::AnimationBoneToModel(int animation, int groupBone)
{
    return studio_detail::AnimationBoneToModel(HostSource(this), animation, groupBone);
}

// Entry and exit nodes share one helper and differ in the record field they name, so a change in
// how nodes are looked up applies to both.
int StudioModelHeader::SequenceEntryNode(int sequence)
{
    return SequenceNode(HostSource(this), sequence, &StudioSequenceDesc::m_EntryNode);
}

int StudioModelHeader::SequenceExitNode(int sequence)
{
    return SequenceNode(HostSource(this), sequence, &StudioSequenceDesc::m_ExitNode);
}

// ItemCount is given both possible sources, the merged array in the include index and the header's
// own count. The two arguments must describe the same kind of item.
int StudioModelHeader::PoseParameterCount()
{
    return ItemCount(HostSource(this), &IncludeModelIndex::m_PoseParameters, &StudioModelHeader::m_LocalPoseParameterCount);
}

StudioPoseParameter* StudioModelHeader::PoseParameterRecord(int index)
{
    return studio_detail::PoseParameterRecord(HostSource(this), index);
}

int StudioModelHeader::AttachmentCount()
{
    return ItemCount(HostSource(this), &IncludeModelIndex::m_Attachments, &StudioModelHeader::m_LocalAttachmentCount);
}

StudioAttachment* StudioModelHeader::AttachmentRecord(int index)
{
    return studio_detail::AttachmentRecord(HostSource(this), index);
}

int StudioModelHeader::AttachmentBoneIndex(int index)
{
    return studio_detail::AttachmentBoneIndex(HostSource(this), index);
}

void StudioModelHeader::ChangeAttachmentBone(int index, int modelBone)
{
    studio_detail::ChangeAttachmentBone(HostSource(this), index, modelBone);
}

const char* StudioModelHeader::NodeNameText(int node)
{
    return studio_detail::NodeNameText(HostSource(this), node);
}

int StudioModelHeader::NodeTransitionValue(int fromNode, int toNode)
{
    return studio_detail::NodeTransitionValue(HostSource(this), fromNode, toNode);
}

int StudioModelHeader::LockRecordCount()
{
    return ItemCount(HostSource(this), &IncludeModelIndex::m_Locks, &StudioModelHeader::m_LocalLockCount);
}

StudioIKLock* StudioModelHeader::LockRecord(int index)
{
    return studio_detail::LockRecord(HostSource(this), index);
}

int StudioModelHeader::LowestStampA()
{
    return LowestStamp(HostSource(this), &StudioModelHeader::m_StampA);
}

void StudioModelHeader::AssignStampA(int value)
{
    AssignStamp(HostSource(this), &StudioModelHeader::m_StampA, value, true);
}

// Uses the same walk as the list, so the count and a list made from it agree while the model stays
// unchanged. The huge capacity keeps the walk from stopping early.
int StudioModelHeader::CountFlaggedSequences()
{
    return ListFlaggedSequences(nullptr, INT32_MAX);
}

// Writes the numbers in ascending order and returns how many it found, at most capacity. With
// sequences 1, 4 and 6 flagged and a capacity of 2, it writes 1 and 4 and returns 2. A capacity of
// zero or less returns 0.
int StudioModelHeader::ListFlaggedSequences(uint16_t* sequences, int capacity)
{
    // One source serves the whole walk. Calling SequenceRecord in the loop would build a new one
    // for each sequence.
    const HostSource source(this);
    const int count = studio_detail::SequenceCount(source);
    int found = 0;
    for (int sequence = 0; sequence < count && found < capacity; ++sequence)
    {
        const StudioSequenceDesc* desc = SequenceDesc(source, sequence);
        if (!desc || !(desc->m_Flags & StudioSequenceDesc::FLAGGED))
            continue;
        // A null list turns the walk into a plain count, which is how CountFlaggedSequences uses
        // it.
        if (sequences)
            sequences[found] = uint16_t(sequence);
        ++found;
    }
    return found;
}
