#include "tests/support/studiomodelbuilder.h"

#include <string.h>

namespace studiotest {

namespace {

// The host's model format, byte offsets from the header.
constexpr size_t kHeaderSize = 408;
constexpr size_t kChecksum = 8, kName = 12, kBoneCount = 156, kBoneOffset = 160;
constexpr size_t kAnimationCount = 180, kAnimationOffset = 184, kSequenceCount = 188, kSequenceOffset = 192;
constexpr size_t kStampA = 196, kStampB = 200;
constexpr size_t kAttachmentCount = 240, kAttachmentOffset = 244;
constexpr size_t kNodeCount = 248, kTransitionOffset = 252, kNodeNameOffset = 256;
constexpr size_t kPoseCount = 300, kPoseOffset = 304, kLockCount = 320, kLockOffset = 324;
constexpr size_t kIncludeCount = 336, kCacheHandle = 344, kExtensionOffset = 400;

constexpr size_t kBoneSize = 216, kSequenceSize = 212, kAnimationSize = 100, kAttachmentSize = 92;
constexpr size_t kPoseSize = 20, kLockSize = 32, kExtensionSize = 24;

size_t AlignUp(size_t value)
{
    return (value + 3) & ~size_t(3);
}

}  // namespace

void* StudioModelData::Record(Kind kind, int index)
{
    return m_Bytes.data() + m_TableOffsets[kind] + size_t(index) * m_RecordSizes[kind];
}

int32_t StudioModelData::IntAt(size_t offset) const
{
    int32_t value;
    memcpy(&value, m_Bytes.data() + offset, sizeof(value));
    return value;
}

void StudioModelData::PutInt(size_t offset, int32_t value)
{
    memcpy(m_Bytes.data() + offset, &value, sizeof(value));
}

std::unique_ptr<StudioModelData> StudioModelBuilder::Build() const
{
    auto model = std::make_unique<StudioModelData>();
    const size_t nodeCount = m_NodeNames.size();

    // Tables one after the other behind the header.
    const std::pair<StudioModelData::Kind, std::pair<size_t, size_t>> tables[] = {
        {StudioModelData::BONE, {m_Bones.size(), kBoneSize}},
        {StudioModelData::SEQUENCE, {m_Sequences.size(), kSequenceSize}},
        {StudioModelData::ANIMATION, {size_t(m_AnimationCount), kAnimationSize}},
        {StudioModelData::ATTACHMENT, {m_AttachmentBones.size(), kAttachmentSize}},
        {StudioModelData::POSE_PARAMETER, {m_PoseParameters.size(), kPoseSize}},
        {StudioModelData::LOCK, {size_t(m_LockCount), kLockSize}},
    };
    model->m_TableOffsets.assign(StudioModelData::LOCK + 1, 0);
    model->m_RecordSizes.assign(StudioModelData::LOCK + 1, 0);
    size_t end = kHeaderSize;
    for (const auto& table : tables)
    {
        model->m_TableOffsets[table.first] = end;
        model->m_RecordSizes[table.first] = table.second.second;
        end += table.second.first * table.second.second;
    }
    const size_t nameTable = end;
    const size_t transitionTable = nameTable + 4 * nodeCount;
    size_t strings = AlignUp(transitionTable + nodeCount * nodeCount);
    const size_t extension = m_FullName.empty() ? 0 : strings;
    if (extension)
        strings += kExtensionSize;

    size_t size = strings;
    for (const std::string& name : m_NodeNames)
        size += name.size() + 1;
    size += m_FullName.size() + 1;
    model->m_Bytes.assign(AlignUp(size), 0);

    StudioModelData& data = *model;
    data.PutInt(kChecksum, m_Checksum);
    strncpy(reinterpret_cast<char*>(data.Bytes() + kName), m_Name.c_str(), 63);
    data.PutInt(kStampA, m_StampA);
    data.PutInt(kStampB, m_StampB);
    data.PutInt(kIncludeCount, m_IncludeModelCount);
    data.PutInt(kCacheHandle, m_CacheHandle);

    const std::pair<size_t, size_t> countFields[] = {
        {kBoneCount, kBoneOffset},         {kSequenceCount, kSequenceOffset}, {kAnimationCount, kAnimationOffset},
        {kAttachmentCount, kAttachmentOffset}, {kPoseCount, kPoseOffset},     {kLockCount, kLockOffset},
    };
    for (size_t kind = StudioModelData::BONE; kind <= StudioModelData::LOCK; ++kind)
    {
        const size_t count = tables[kind - 1].second.first;
        data.PutInt(countFields[kind - 1].first, int32_t(count));
        data.PutInt(countFields[kind - 1].second, int32_t(data.m_TableOffsets[kind]));
    }
    for (size_t i = 0; i < m_Bones.size(); ++i)
    {
        const size_t at = data.m_TableOffsets[StudioModelData::BONE] + i * kBoneSize;
        data.PutInt(at + 4, m_Bones[i].parent);
        data.PutInt(at + 160, m_Bones[i].flags);
    }
    for (size_t i = 0; i < m_Sequences.size(); ++i)
    {
        const size_t at = data.m_TableOffsets[StudioModelData::SEQUENCE] + i * kSequenceSize;
        const SequenceSpec& spec = m_Sequences[i];
        data.PutInt(at + 12, spec.flags);
        data.PutInt(at + 16, spec.activity);
        data.PutInt(at + 20, spec.activityWeight);
        data.PutInt(at + 112, spec.entryNode);
        data.PutInt(at + 116, spec.exitNode);
    }
    for (size_t i = 0; i < m_AttachmentBones.size(); ++i)
        data.PutInt(data.m_TableOffsets[StudioModelData::ATTACHMENT] + i * kAttachmentSize + 8, m_AttachmentBones[i]);
    for (size_t i = 0; i < m_PoseParameters.size(); ++i)
    {
        const size_t at = data.m_TableOffsets[StudioModelData::POSE_PARAMETER] + i * kPoseSize;
        memcpy(data.Bytes() + at + 8, &m_PoseParameters[i].start, 4);
        memcpy(data.Bytes() + at + 12, &m_PoseParameters[i].end, 4);
    }

    data.PutInt(kNodeCount, int32_t(nodeCount));
    data.PutInt(kNodeNameOffset, int32_t(nameTable));
    data.PutInt(kTransitionOffset, int32_t(transitionTable));
    size_t next = strings;
    for (size_t i = 0; i < nodeCount; ++i)
    {
        data.PutInt(nameTable + 4 * i, int32_t(next));
        memcpy(data.Bytes() + next, m_NodeNames[i].c_str(), m_NodeNames[i].size() + 1);
        next += m_NodeNames[i].size() + 1;
    }
    for (const TransitionSpec& transition : m_Transitions)
        data.Bytes()[transitionTable + size_t(transition.from - 1) * nodeCount + size_t(transition.to - 1)] = transition.value;

    if (extension)
    {
        data.PutInt(kExtensionOffset, int32_t(extension));
        data.PutInt(extension + 20, int32_t(next - extension));
        memcpy(data.Bytes() + next, m_FullName.c_str(), m_FullName.size() + 1);
    }
    return model;
}

void SetMap(CUtlDynArray<int>& map, std::initializer_list<int> values)
{
    map.RemoveAll();
    for (int value : values)
        map.AddToTail(value);
}

IncludeGroup& AddGroup(IncludeModelIndex& index, int cacheHandle)
{
    const int group = index.m_Groups.Count();
    index.m_Groups.SetCount(group + 1);
    index.m_Groups[group].m_CacheHandle = cacheHandle;
    return index.m_Groups[group];
}

void AddSequence(IncludeModelIndex& index, int group, int localIndex)
{
    index.m_Sequences.AddToTail(IncludeSequenceEntry{{0, 0}, group, localIndex});
}

void AddEntry(CUtlDynArray<IncludeModelEntry>& list, int group, int localIndex)
{
    list.AddToTail(IncludeModelEntry{group, localIndex});
}

}  // namespace studiotest
