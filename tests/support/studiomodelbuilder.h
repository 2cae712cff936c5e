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
};

// A built model; tests find its records with Record().
class StudioModelData
{
public:
    enum Kind { BONE = 1, SEQUENCE, ANIMATION, ATTACHMENT, POSE_PARAMETER, LOCK };

    StudioModelHeader* Header() { return reinterpret_cast<StudioModelHeader*>(m_Bytes.data()); }
    uint8_t* Bytes() { return m_Bytes.data(); }
    // Address of record index of a kind, as the builder placed it.
    void* Record(Kind kind, int index);
    int32_t IntAt(size_t offset) const;
    void PutInt(size_t offset, int32_t value);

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
    StudioModelBuilder& Bone(int parent, int flags) { m_Bones.push_back({parent, flags}); return *this; }
    StudioModelBuilder& Sequence(const SequenceSpec& spec = SequenceSpec()) { m_Sequences.push_back(spec); return *this; }
    StudioModelBuilder& Animations(int count) { m_AnimationCount = count; return *this; }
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

    std::unique_ptr<StudioModelData> Build() const;

private:
    struct BoneSpec { int parent, flags; };
    struct PoseSpec { float start, end; };
    struct TransitionSpec { int from, to; uint8_t value; };

    std::string m_Name;
    std::string m_FullName;
    int m_Checksum = 0;
    int m_CacheHandle = 0;
    int m_StampA = 0, m_StampB = 0;
    int m_IncludeModelCount = 0;
    std::vector<BoneSpec> m_Bones;
    std::vector<SequenceSpec> m_Sequences;
    int m_AnimationCount = 0;
    std::vector<int> m_AttachmentBones;
    std::vector<PoseSpec> m_PoseParameters;
    int m_LockCount = 0;
    std::vector<std::string> m_NodeNames;
    std::vector<TransitionSpec> m_Transitions;
};

// ---- Include-model indices ---------------------------------------------------------

void SetMap(CUtlDynArray<int>& map, std::initializer_list<int> values);
// A new group with the model's cache handle; its maps start empty.
// (Adding another group may move the earlier ones.)
IncludeGroup& AddGroup(IncludeModelIndex& index, int cacheHandle);
void AddSequence(IncludeModelIndex& index, int group, int localIndex);
void AddEntry(CUtlDynArray<IncludeModelEntry>& list, int group, int localIndex);

}  // namespace studiotest
