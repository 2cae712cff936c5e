// Model-wide item lookups, written once for both ways of reaching a model:
// CStudioHdr (group headers cached) and the raw StudioModelHeader queries
// (include index and group headers asked of the host on every call).
//
// A source offers:
//   StudioModelHeader* Header() const          the model; may be null
//   const IncludeModelIndex* Includes() const  null: answer from the header's own tables
//   StudioModelHeader* Group(int) const        header of an include group; may be null
//
// Every index taken from the model data or the include index is checked
// against the table it selects; what lies outside answers "none" (null
// record, index -1, node 0), except sequences and animations, whose indices
// outside their tables read record 0.
#pragma once

#include <stdint.h>

#include "studio/studio.h"

namespace studio_detail {

// Address base + byteOffset, or null when the offset cannot be an address
// inside the model data of this process.
template <class Byte>
Byte* BytesAt(Byte* base, int64_t byteOffset)
{
    if (!base)
        return nullptr;
    if (sizeof(intptr_t) < sizeof(int64_t) && (byteOffset < INT32_MIN || byteOffset > INT32_MAX))
        return nullptr;
    return base + intptr_t(byteOffset);
}

// Record index of a table of count records lying at tableOffset from base.
template <class T>
T* RecordAt(void* base, int tableOffset, int count, int index)
{
    if (index < 0 || index >= count)
        return nullptr;
    uint8_t* record = BytesAt(static_cast<uint8_t*>(base), int64_t(tableOffset) + int64_t(index) * int64_t(sizeof(T)));
    return reinterpret_cast<T*>(record);
}

inline int ClampToTable(int index, int count)
{
    return index >= 0 && index < count ? index : 0;
}

inline int MapIndex(const CUtlDynArray<int>& map, int index)
{
    return map.IsValidIndex(index) ? map[index] : -1;
}

template <class Entry>
const Entry* EntryAt(const CUtlDynArray<Entry>& list, int index)
{
    return list.IsValidIndex(index) ? &list[index] : nullptr;
}

inline const IncludeGroup* GroupAt(const IncludeModelIndex* includes, int group)
{
    return includes ? EntryAt(includes->m_Groups, group) : nullptr;
}

// Node number n (from 1) as an index from 0; -1 for 0 and below.
inline int NodeIndex(int node)
{
    return node >= 1 ? node - 1 : -1;
}

// The raw source: every call of the host.
class HostSource
{
public:
    explicit HostSource(StudioModelHeader* header)
        : m_pHeader(header), m_pIncludes(header ? StudioHeaderGetMergedModel(header) : nullptr)
    {
    }
    StudioModelHeader* Header() const { return m_pHeader; }
    const IncludeModelIndex* Includes() const { return m_pIncludes; }
    StudioModelHeader* Group(int group) const
    {
        const IncludeGroup* record = GroupAt(m_pIncludes, group);
        return record ? StudioHeaderFromCacheHandle(record) : m_pHeader;
    }

private:
    StudioModelHeader* m_pHeader;
    const IncludeModelIndex* m_pIncludes;
};

// Group 0 is the model itself.
template <class Source>
StudioModelHeader* GroupHeader(const Source& source, int group)
{
    return group == 0 ? source.Header() : source.Group(group);
}

// ---- Sequences and animations --------------------------------------------------

template <class Source>
int SequenceCount(const Source& source)
{
    if (const IncludeModelIndex* includes = source.Includes())
        return includes->m_Sequences.Count();
    return source.Header() ? source.Header()->m_LocalSequenceCount : 0;
}

template <class Source>
const IncludeSequenceEntry* SequenceEntry(const Source& source, int sequence)
{
    const CUtlDynArray<IncludeSequenceEntry>& list = source.Includes()->m_Sequences;
    return EntryAt(list, ClampToTable(sequence, list.Count()));
}

template <class Source>
const IncludeModelEntry* AnimationEntry(const Source& source, int animation)
{
    const CUtlDynArray<IncludeModelEntry>& list = source.Includes()->m_Animations;
    return EntryAt(list, ClampToTable(animation, list.Count()));
}

inline StudioSequenceDesc* ClampedSequence(StudioModelHeader* header, int index)
{
    return header ? header->LocalSequence(ClampToTable(index, header->m_LocalSequenceCount)) : nullptr;
}

inline StudioAnimDesc* ClampedAnimation(StudioModelHeader* header, int index)
{
    return header ? header->LocalAnimation(ClampToTable(index, header->m_LocalAnimationCount)) : nullptr;
}

template <class Source>
StudioSequenceDesc* SequenceDesc(const Source& source, int sequence)
{
    if (!source.Includes())
        return ClampedSequence(source.Header(), sequence);
    const IncludeSequenceEntry* entry = SequenceEntry(source, sequence);
    return entry ? ClampedSequence(GroupHeader(source, entry->m_Group), entry->m_Index) : nullptr;
}

template <class Source>
StudioAnimDesc* AnimationRecord(const Source& source, int animation)
{
    if (!source.Includes())
        return ClampedAnimation(source.Header(), animation);
    const IncludeModelEntry* entry = AnimationEntry(source, animation);
    return entry ? ClampedAnimation(GroupHeader(source, entry->m_Group), entry->m_Index) : nullptr;
}

template <class Source>
StudioModelHeader* SequenceGroupHeader(const Source& source, int sequence)
{
    if (!source.Includes())
        return source.Header();
    const IncludeSequenceEntry* entry = SequenceEntry(source, sequence);
    return entry ? GroupHeader(source, entry->m_Group) : nullptr;
}

template <class Source>
StudioModelHeader* AnimationGroupHeader(const Source& source, int animation)
{
    if (!source.Includes())
        return source.Header();
    const IncludeModelEntry* entry = AnimationEntry(source, animation);
    return entry ? GroupHeader(source, entry->m_Group) : nullptr;
}

typedef CUtlDynArray<int> IncludeGroup::*GroupMap;

// Group-local index to model-wide through one map of the sequence's group;
// without include models the index is already model-wide.
template <class Source>
int MapThroughSequenceGroup(const Source& source, int sequence, int index, GroupMap map)
{
    if (!source.Includes())
        return index;
    const IncludeSequenceEntry* entry = SequenceEntry(source, sequence);
    const IncludeGroup* group = entry ? GroupAt(source.Includes(), entry->m_Group) : nullptr;
    return group ? MapIndex(group->*map, index) : -1;
}

template <class Source>
int AnimationBoneToModel(const Source& source, int animation, int groupBone)
{
    if (!source.Includes())
        return groupBone;
    const IncludeModelEntry* entry = AnimationEntry(source, animation);
    const IncludeGroup* group = entry ? GroupAt(source.Includes(), entry->m_Group) : nullptr;
    return group ? MapIndex(group->m_GroupBoneToModel, groupBone) : -1;
}

typedef int32_t StudioSequenceDesc::*SequenceNodeField;

template <class Source>
int SequenceNode(const Source& source, int sequence, SequenceNodeField field)
{
    const StudioSequenceDesc* desc = SequenceDesc(source, sequence);
    if (!desc)
        return 0;
    const int node = desc->*field;
    if (!source.Includes() || node == 0)
        return node;
    const int modelIndex = MapThroughSequenceGroup(source, sequence, NodeIndex(node), &IncludeGroup::m_GroupNodeToModel);
    return modelIndex >= 0 ? modelIndex + 1 : 0;
}

// ---- Items of the model-wide lists -----------------------------------------------

typedef CUtlDynArray<IncludeModelEntry> IncludeModelIndex::*IncludeList;

template <class Source>
int ItemCount(const Source& source, IncludeList list, int32_t StudioModelHeader::*localCount)
{
    if (const IncludeModelIndex* includes = source.Includes())
        return (includes->*list).Count();
    return source.Header() ? source.Header()->*localCount : 0;
}

template <class Source>
const IncludeModelEntry* ItemEntry(const Source& source, IncludeList list, int index)
{
    return EntryAt(source.Includes()->*list, index);
}

// The record of a model-wide item: the header's own, or its group's.
template <class Source, class Record>
Record* ItemRecord(const Source& source, IncludeList list, int index, Record* (StudioModelHeader::*local)(int))
{
    StudioModelHeader* header = source.Header();
    if (!source.Includes())
        return header ? (header->*local)(index) : nullptr;
    const IncludeModelEntry* entry = ItemEntry(source, list, index);
    StudioModelHeader* group = entry ? GroupHeader(source, entry->m_Group) : nullptr;
    return group ? (group->*local)(entry->m_Index) : nullptr;
}

template <class Source>
StudioPoseParameter* PoseParameterRecord(const Source& source, int index)
{
    return ItemRecord(source, &IncludeModelIndex::m_PoseParameters, index, &StudioModelHeader::LocalPoseParameter);
}

template <class Source>
StudioAttachment* AttachmentRecord(const Source& source, int index)
{
    return ItemRecord(source, &IncludeModelIndex::m_Attachments, index, &StudioModelHeader::LocalAttachment);
}

template <class Source>
StudioIKLock* LockRecord(const Source& source, int index)
{
    return ItemRecord(source, &IncludeModelIndex::m_Locks, index, &StudioModelHeader::LocalLock);
}

template <class Source>
const IncludeGroup* AttachmentGroup(const Source& source, int index)
{
    const IncludeModelEntry* entry = ItemEntry(source, &IncludeModelIndex::m_Attachments, index);
    return entry ? GroupAt(source.Includes(), entry->m_Group) : nullptr;
}

template <class Source>
int AttachmentBoneIndex(const Source& source, int index)
{
    const StudioAttachment* attachment = AttachmentRecord(source, index);
    if (!attachment)
        return 0;
    if (!source.Includes())
        return attachment->m_Bone;
    const IncludeGroup* group = AttachmentGroup(source, index);
    const int bone = group ? MapIndex(group->m_GroupBoneToModel, attachment->m_Bone) : -1;
    return bone >= 0 ? bone : 0;
}

template <class Source>
void ChangeAttachmentBone(const Source& source, int index, int modelBone)
{
    StudioAttachment* attachment = AttachmentRecord(source, index);
    if (!attachment)
        return;
    if (!source.Includes())
    {
        attachment->m_Bone = modelBone;
        return;
    }
    // A bone the group's map does not cover leaves the record as it is.
    const IncludeGroup* group = AttachmentGroup(source, index);
    if (group && group->m_ModelBoneToGroup.IsValidIndex(modelBone))
        attachment->m_Bone = group->m_ModelBoneToGroup[modelBone];
}

// ---- Nodes -------------------------------------------------------------------------

constexpr const char* kInvalidNodeName = "Invalid node";

template <class Source>
const char* NodeNameText(const Source& source, int node)
{
    const char* name = nullptr;
    if (!source.Includes())
    {
        name = source.Header() ? source.Header()->LocalNodeName(node) : nullptr;
    }
    else if (const IncludeModelEntry* entry = EntryAt(source.Includes()->m_Nodes, NodeIndex(node)))
    {
        StudioModelHeader* group = GroupHeader(source, entry->m_Group);
        name = group ? group->LocalNodeName(entry->m_Index) : nullptr;
    }
    return name ? name : kInvalidNodeName;
}

template <class Source>
int NodeTransitionValue(const Source& source, int fromNode, int toNode)
{
    if (source.Includes())
        return toNode;
    StudioModelHeader* header = source.Header();
    if (!header)
        return 0;
    const int count = header->m_LocalNodeCount;
    const int from = NodeIndex(fromNode), to = NodeIndex(toNode);
    if (from < 0 || from >= count || to < 0 || to >= count)
        return 0;
    const uint8_t* value = BytesAt(reinterpret_cast<const uint8_t*>(header),
                                   int64_t(header->m_NodeTransitionOffset) + int64_t(from) * count + to);
    return value ? *value : 0;
}

// ---- Stamps --------------------------------------------------------------------------

typedef int32_t StudioModelHeader::*StampField;

template <class Source>
int LowestStamp(const Source& source, StampField stamp)
{
    StudioModelHeader* header = source.Header();
    if (!header)
        return 0;
    int lowest = header->*stamp;
    if (const IncludeModelIndex* includes = source.Includes())
    {
        for (int group = 1; group < includes->m_Groups.Count(); ++group)
        {
            const StudioModelHeader* groupHeader = source.Group(group);
            if (groupHeader && groupHeader->*stamp < lowest)
                lowest = groupHeader->*stamp;
        }
    }
    return lowest;
}

// The headers being assigned, innermost first: an include cycle in the model
// data must not recurse forever.
struct HeaderChain
{
    const StudioModelHeader* header;
    const HeaderChain* outer;

    bool Contains(const StudioModelHeader* candidate) const
    {
        for (const HeaderChain* link = this; link; link = link->outer)
        {
            if (link->header == candidate)
                return true;
        }
        return false;
    }
};

// Assigns the stamp to the model and its included models (groups 1 on);
// with recurse, the included models' own includes too.
template <class Source>
void AssignStamp(const Source& source, StampField stamp, int value, bool recurse, const HeaderChain* outer = nullptr)
{
    StudioModelHeader* header = source.Header();
    if (!header)
        return;
    header->*stamp = value;
    const IncludeModelIndex* includes = source.Includes();
    if (!includes)
        return;
    const HeaderChain chain{header, outer};
    for (int group = 1; group < includes->m_Groups.Count(); ++group)
    {
        StudioModelHeader* groupHeader = source.Group(group);
        if (!groupHeader || chain.Contains(groupHeader))
            continue;
        if (recurse)
            AssignStamp(HostSource(groupHeader), stamp, value, true, &chain);
        else
            groupHeader->*stamp = value;
    }
}

}  // namespace studio_detail
