// CStudioHdr: one loaded model, with the include groups' headers cached.
#include "host/modelcache.h"
#include "keel/dbg.h"
#include "keel/platform.h"
#include "studio/activitymapping.h"
#include "studio/studio.h"
#include "studio/studiolookup.h"

using namespace studio_detail;

namespace {

// The limit is counted over all CStudioHdr objects together. After five warnings a bad group index
// goes unprinted, but GroupStudioHdr still breaks into the debugger and still falls back to the
// model's own header.
constexpr int kMaxGroupWarnings = 5;
int g_BadGroupIndexWarnings = 0;

// The object's answers, with group headers from its cache.
class CachedSource
{
public:
    // Holds only a reference, so a source must not outlive its model; the methods below each build
    // one as a temporary for a single lookup.
    explicit CachedSource(const CStudioHdr& model) : m_Model(model) {}
    StudioModelHeader* Header() const { return m_Model.Header(); }
    const IncludeModelIndex* Includes() const { return m_Model.IncludeIndex(); }
    StudioModelHeader* Group(int group) const { return m_Model.GroupStudioHdr(group); }

private:
    const CStudioHdr& m_Model;
};

// The trap is raised only with a debugger attached, because without one the signal would normally
// end the process.
void BreakIntoDebugger()
{
    if (Plat_IsInDebugSession())
        __asm__ volatile("int3");
}

}  // namespace

// The members need values before Init runs, since Init starts by releasing whatever
// m_pActivityToSequence points to.
CStudioHdr::CStudioHdr()
    : m_pStudioHdr(nullptr),
      m_pIncludeIndex(nullptr),
      m_CacheCounterSnapshot(0),
      m_pCacheCounter(&m_CacheCounterSnapshot),
      m_pActivityToSequence(nullptr)
{
    Init(nullptr, nullptr);
}

CStudioHdr::CStudioHdr(StudioModelHeader* header, IHostModelCache* modelCache) : CStudioHdr()
{
    Init(header, modelCache);
}

CStudioHdr::~CStudioHdr()
{
    ReleaseActivityMapping();
}

void CStudioHdr::Init(StudioModelHeader* header, IHostModelCache* modelCache)
{
    // A mapping held for the previous model would otherwise keep its reference.
    ReleaseActivityMapping();
    m_pStudioHdr = header;
    m_pIncludeIndex = nullptr;
    m_GroupHeaders.RemoveAll();
    // Without a model cache the counter is the snapshot itself: never stale.
    m_pCacheCounter = &m_CacheCounterSnapshot;
    if (!header)
        return;

    const int* counter = modelCache ? modelCache->CacheCounter(0) : nullptr;
    if (counter)
    {
        // Points at the host's live counter, so later changes are noticed by a plain read without
        // calling the host again. The counter must stay valid until the next Init or the end of
        // this object.
        m_pCacheCounter = counter;
        // One behind, so that the first group lookup flushes once.
        m_CacheCounterSnapshot = int(unsigned(*counter) - 1u);
    }
    if (header->m_IncludeModelCount != 0)
        BindIncludeModelIndex(StudioHeaderGetMergedModel(header));

    // The bone tables keep their storage across models.
    const int boneCount = header->m_BoneCount > 0 ? header->m_BoneCount : 0;
    // The tables only grow. After a model with 60 bones, one with 40 leaves old values in entries
    // 40 to 59, which is why BoneFlags and BoneParent check BoneCount() as well as the table.
    if (m_BoneFlags.Count() < boneCount)
        m_BoneFlags.SetCount(boneCount);
    if (m_BoneParents.Count() < boneCount)
        m_BoneParents.SetCount(boneCount);
    for (int bone = 0; bone < boneCount && bone < m_BoneFlags.Count() && bone < m_BoneParents.Count(); ++bone)
    {
        const StudioBone* record = header->Bone(bone);
        // A missing record gets the same values that BoneFlags and BoneParent give for an index
        // out of range: flags 0, parent -1.
        m_BoneFlags[bone] = record ? record->m_Flags : 0;
        m_BoneParents[bone] = record ? record->m_Parent : -1;
    }
    m_pActivityToSequence = nullptr;
}

void CStudioHdr::ReleaseActivityMapping()
{
    CActivityToSequenceMapping::ReleaseMapping(m_pActivityToSequence);
    // Cleared so that a later Init or the destructor does not release the same mapping twice.
    m_pActivityToSequence = nullptr;
}

void CStudioHdr::BindIncludeModelIndex(const IncludeModelIndex* index)
{
    m_pIncludeIndex = index;
    // Slots without an index behind them would name groups that do not exist.
    m_GroupHeaders.SetCount(index ? index->m_Groups.Count() : 0);
    // Null marks a slot as not fetched yet; GroupStudioHdr fills it on first use.
    for (int group = 0; group < m_GroupHeaders.Count(); ++group)
        m_GroupHeaders[group] = nullptr;
}

// True also for a model that includes nothing, as no index is needed there. Otherwise an index
// that was missing at Init is asked for again on each call until the host supplies it.
bool CStudioHdr::HasIncludeModelIndex()
{
    if (!m_pStudioHdr)
        return false;
    if (m_pStudioHdr->m_IncludeModelCount == 0 || m_pIncludeIndex)
        return true;
    BindIncludeModelIndex(StudioHeaderGetMergedModel(m_pStudioHdr));
    return m_pIncludeIndex != nullptr;
}

int CStudioHdr::BoneFlags(int bone) const
{
    return bone >= 0 && bone < BoneCount() && m_BoneFlags.IsValidIndex(bone) ? m_BoneFlags[bone] : 0;
}

int CStudioHdr::BoneParent(int bone) const
{
    return bone >= 0 && bone < BoneCount() && m_BoneParents.IsValidIndex(bone) ? m_BoneParents[bone] : -1;
}

// The first comparison takes no lock, so the usual call costs two atomic reads. The second, under
// the lock, catches the case where another thread has flushed in the meantime.
void CStudioHdr::FlushGroupCacheIfStale() const
{
    if (__atomic_load_n(m_pCacheCounter, __ATOMIC_ACQUIRE) == __atomic_load_n(&m_CacheCounterSnapshot, __ATOMIC_ACQUIRE))
        return;
    CAutoLockT<CThreadFastMutex> lock(m_GroupCacheLock);
    const int counter = __atomic_load_n(m_pCacheCounter, __ATOMIC_ACQUIRE);
    if (counter == m_CacheCounterSnapshot)
        return;
    for (int group = 0; group < m_GroupHeaders.Count(); ++group)
        __atomic_store_n(&m_GroupHeaders[group], nullptr, __ATOMIC_RELEASE);
    // Stored after the slots are cleared: a thread that sees the new snapshot skips the flush, so
    // it must also see the cleared slots. Storing the value read before clearing means a counter
    // change during the loop still causes another flush.
    __atomic_store_n(&m_CacheCounterSnapshot, counter, __ATOMIC_RELEASE);
}

StudioModelHeader* CStudioHdr::GroupStudioHdr(int group) const
{
    FlushGroupCacheIfStale();
    // With three groups, index 3 fails the count test and takes the warning path; GroupAt turns
    // away negative indices. Without an include index there are no slots, so even group 0 is
    // refused.
    const IncludeGroup* record = group < m_GroupHeaders.Count() ? GroupAt(m_pIncludeIndex, group) : nullptr;
    if (record)
    {
        // Two threads may fetch the same header; both store the same value.
        StudioModelHeader* header = __atomic_load_n(&m_GroupHeaders[group], __ATOMIC_ACQUIRE);
        if (!header)
        {
            header = StudioHeaderFromCacheHandle(record);
            __atomic_store_n(&m_GroupHeaders[group], header, __ATOMIC_RELEASE);
        }
        return header;
    }
    if (g_BadGroupIndexWarnings < kMaxGroupWarnings)
    {
        ++g_BadGroupIndexWarnings;
        Warning("Invalid index passed to CStudioHdr(%s)::GroupStudioHdr(): %d [%d]\n",
                m_pStudioHdr ? m_pStudioHdr->DisplayName() : "<<null>>", group, m_GroupHeaders.Count());
    }
    BreakIntoDebugger();
    return m_pStudioHdr;
}

int CStudioHdr::VirtualModelSequenceCount() const
{
    return SequenceCount(CachedSource(*this));
}

// For an entry with group 2 and index 5, the result is local sequence 5 of the header from
// GroupStudioHdr(2), or its sequence 0 if that header has no sequence 5.
StudioSequenceDesc* CStudioHdr::VirtualModelSequenceDesc(int sequence) const
{
    return SequenceDesc(CachedSource(*this), sequence);
}

StudioModelHeader* CStudioHdr::SequenceGroupHeader(int sequence) const
{
    // Inside the class the member hides the template of the same name, so the call has to be
    // qualified.
    return studio_detail::SequenceGroupHeader(CachedSource(*this), sequence);
}

StudioModelHeader* CStudioHdr::AnimationGroupHeader(int animation) const
{
    return studio_detail::AnimationGroupHeader(CachedSource(*this), animation);
}

StudioAnimDesc* CStudioHdr::AnimationRecord(int animation) const
{
    return studio_detail::AnimationRecord(CachedSource(*this), animation);
}

// If slot 3 of the group's map holds 41, group animation 3 becomes 41; an index the map does not
// cover gives -1.
int CStudioHdr::SequenceAnimationToModel(int sequence, int groupAnimation) const
{
    return MapThroughSequenceGroup(CachedSource(*this), sequence, groupAnimation, &IncludeGroup::m_GroupAnimationToModel);
}

int CStudioHdr::SequenceToModel(int sequence, int groupSequence) const
{
    return MapThroughSequenceGroup(CachedSource(*this), sequence, groupSequence, &IncludeGroup::m_GroupSequenceToModel);
}

int CStudioHdr::SequencePoseParameterToModel(int sequence, int groupPoseParameter) const
{
    return MapThroughSequenceGroup(CachedSource(*this), sequence, groupPoseParameter,
                                   &IncludeGroup::m_GroupPoseParameterToModel);
}

// Runs the opposite way to SequenceBoneToModel: model-wide bone in, group bone out.
int CStudioHdr::SequenceModelBoneToGroup(int sequence, int modelBone) const
{
    return MapThroughSequenceGroup(CachedSource(*this), sequence, modelBone, &IncludeGroup::m_ModelBoneToGroup);
}

int CStudioHdr::SequenceBoneToModel(int sequence, int groupBone) const
{
    return MapThroughSequenceGroup(CachedSource(*this), sequence, groupBone, &IncludeGroup::m_GroupBoneToModel);
}

int CStudioHdr::AnimationBoneToModel(int animation, int groupBone) const
{
    return studio_detail::AnimationBoneToModel(CachedSource(*this), animation, groupBone);
}

// Nodes count from 1 and the map from 0. Node 3 reads slot 2, and a 6 there gives node 7; 0 means
// no node or no mapping.
int CStudioHdr::SequenceEntryNode(int sequence) const
{
    return SequenceNode(CachedSource(*this), sequence, &StudioSequenceDesc::m_EntryNode);
}

int CStudioHdr::SequenceExitNode(int sequence) const
{
    return SequenceNode(CachedSource(*this), sequence, &StudioSequenceDesc::m_ExitNode);
}

int CStudioHdr::PoseParameterCount() const
{
    return ItemCount(CachedSource(*this), &IncludeModelIndex::m_PoseParameters,
                     &StudioModelHeader::m_LocalPoseParameterCount);
}

// Unlike a sequence index, one out of range gives null here, not record 0.
StudioPoseParameter* CStudioHdr::PoseParameterRecord(int index) const
{
    return studio_detail::PoseParameterRecord(CachedSource(*this), index);
}

int CStudioHdr::AttachmentCount() const
{
    return ItemCount(CachedSource(*this), &IncludeModelIndex::m_Attachments, &StudioModelHeader::m_LocalAttachmentCount);
}

StudioAttachment* CStudioHdr::AttachmentRecord(int index) const
{
    return studio_detail::AttachmentRecord(CachedSource(*this), index);
}

// A missing attachment or unmapped bone also gives 0, so callers cannot tell that from a real bone
// 0.
int CStudioHdr::AttachmentBoneIndex(int index) const
{
    return studio_detail::AttachmentBoneIndex(CachedSource(*this), index);
}

// Although const, this writes to the attachment record in the model data, so the change shows to
// everyone using the same header.
void CStudioHdr::ChangeAttachmentBone(int index, int modelBone) const
{
    studio_detail::ChangeAttachmentBone(CachedSource(*this), index, modelBone);
}

const char* CStudioHdr::NodeNameText(int node) const
{
    return studio_detail::NodeNameText(CachedSource(*this), node);
}

// With an include index the answer is simply toNode. Otherwise it is a byte of a square table:
// with 4 nodes, going from 2 to 3 reads byte 1 * 4 + 2 = 6.
int CStudioHdr::NodeTransitionValue(int fromNode, int toNode) const
{
    return studio_detail::NodeTransitionValue(CachedSource(*this), fromNode, toNode);
}

int CStudioHdr::LockRecordCount() const
{
    return ItemCount(CachedSource(*this), &IncludeModelIndex::m_Locks, &StudioModelHeader::m_LocalLockCount);
}

StudioIKLock* CStudioHdr::LockRecord(int index) const
{
    return studio_detail::LockRecord(CachedSource(*this), index);
}

// Compares the model with its direct include groups only, skipping groups without a header; 0
// without a model.
int CStudioHdr::LowestStampA() const
{
    return LowestStamp(CachedSource(*this), &StudioModelHeader::m_StampA);
}

// Also reaches the includes of included models, asking the host for their indexes; a header
// already on the current include path is skipped, which ends cycles.
void CStudioHdr::AssignStampA(int value) const
{
    AssignStamp(CachedSource(*this), &StudioModelHeader::m_StampA, value, true);
}

int CStudioHdr::LowestStampB() const
{
    return LowestStamp(CachedSource(*this), &StudioModelHeader::m_StampB);
}

// Stops at the directly included models, unlike AssignStampA.
void CStudioHdr::AssignStampB(int value) const
{
    AssignStamp(CachedSource(*this), &StudioModelHeader::m_StampB, value, false);
}
