/*
 * Pins limb ends across pose blends and fades limbs out of their targets. Setup comes first: the
 * model, mask, root matrix and time it stores steer the later steps. A capture builds limb
 * matrices in a borrowed block and appends entries to m_Locks; an apply builds the limbs again
 * from the changed pose, solves them toward those entries and turns the matrices back into local
 * transforms. The two meet only in m_Locks, matched by index from the start of the list.
 * AutoIKRelease works on m_Targets instead, stepping each slot's ramp and appending rules to
 * m_RuleLists, which Setup empties.
 */
#include "animation/iksolvercontext.h"

#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "animation/bonepools.h"
#include "animation/iksolver.h"
#include "animation/posemath.h"
#include "keel/dbg.h"

namespace {

// A release request is followed for this long before the slot lets go of it.
constexpr float kReleaseFollowSeconds = 0.5f;
// The release ramp rises while the request is younger than this...
constexpr float kReleaseRiseSeconds = 0.25f;
// ...at this many units per second, and falls as fast afterwards.
constexpr float kReleaseRampRate = 4.0f;

// Links of a limb that the solvers use.
enum LimbLink
{
    LIMB_ROOT = 0,
    LIMB_MIDDLE = 1,
    LIMB_END = 2,
};

// The comparison is exact: a zero vector marks "no knee direction", while a tiny nonzero one still
// counts as a direction.
bool IsZero(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Fields that a capture or release rule does not set stay zero, and a zero m_KneeDirection is what
// later selects the solver in ApplyLock.
IKRuleEntry ZeroEntry()
{
    IKRuleEntry entry;
    memset(&entry, 0, sizeof(entry));
    return entry;
}

// The matrix block and computed-bone set of one capture or application.
class BorrowedMatrices
{
public:
    // TakeBoneMatrices can come back empty, so users test Matrices() before building anything. The
    // set starts cleared because the block holds nothing of this pose yet.
    BorrowedMatrices() : m_pMatrices(TakeBoneMatrices()) { m_Computed.ClearAll(); }
    ~BorrowedMatrices() { ReturnBoneMatrices(m_pMatrices); }
    // A copy would hand the same block back twice, once from each destructor.
    BorrowedMatrices(const BorrowedMatrices&) = delete;
    BorrowedMatrices& operator=(const BorrowedMatrices&) = delete;

    Matrix3x4* Matrices() const { return m_pMatrices; }
    BoneSet256& Computed() { return m_Computed; }

private:
    Matrix3x4* m_pMatrices;
    BoneSet256 m_Computed;
};

}  // namespace

// ---- Local transforms from bone matrices ---------------------------------------------------

void CStudioHdr::RebuildLocalTransform(int bone, const Matrix3x4* boneMatrices, Vec3* positions,
                                       Quat* rotations) const
{
    // Undoes the parent's matrix: local = inverse(parent) * bone. With an unrotated parent at x =
    // 10 and the bone at x = 14, the local position is x = 4. The parent's matrix must already be
    // in boneMatrices. The inverse is the rigid one, so it holds for rotation and translation
    // without scale.
    const int parent = BoneParent(bone);
    Matrix3x4 local;
    if (parent >= 0)
    {
        Matrix3x4 parentInverse;
        Matrix3x4InvertRigid(boneMatrices[parent], parentInverse);
        Matrix3x4Concat(parentInverse, boneMatrices[bone], local);
    }
    else
    {
        Matrix3x4Copy(boneMatrices[bone], local);
    }
    Matrix3x4ToQuatAndOrigin(local, rotations[bone], positions[bone]);
}

// ---- Construction and set-up ------------------------------------------------------------------

CIKSolverContext::CIKSolverContext()
    : m_TargetCount(0), m_pOwner(nullptr), m_pStudioHdr(nullptr), m_FrameCounter(-1), m_Time(-1.0f), m_BoneMask(0)
{
    memset(m_Targets, 0, sizeof(m_Targets));
    Matrix3x4Identity(m_RootMatrix);
}

CIKSolverContext::~CIKSolverContext()
{
    m_Locks.Purge();
    m_RuleLists.Purge();
    m_TargetCount = 0;
}

void CIKSolverContext::Setup(const CStudioHdr* hdr, const EulerAngles& angles, const Vec3& origin, float time,
                             int frameCounter, int boneMask)
{
    // ChainCount reads m_pStudioHdr, so the model has to be stored before the lists are sized.
    m_pStudioHdr = hdr;
    m_pOwner = this;
    // Purging before SetCount drops the last pose's rules. m_Locks is left alone here, so locks
    // outlive a Setup.
    m_RuleLists.Purge();
    const int chainCount = ChainCount();
    m_RuleLists.SetCount(chainCount);
    // Slots carry state from frame to frame, so they are cleared only when the count is still 0. A
    // model without chains sets the count back to 0, which makes the next model with chains start
    // from cleared slots.
    if (chainCount > 0 && m_TargetCount == 0)
    {
        memset(m_Targets, 0, sizeof(m_Targets));
        m_TargetCount = kIKTargetSlotCount;
        ResetTargetFrames();
    }
    else if (chainCount == 0)
    {
        m_TargetCount = 0;
    }
    Matrix3x4FromAnglesAndOrigin(angles, origin, m_RootMatrix);
    m_FrameCounter = frameCounter;
    m_Time = time;
    m_BoneMask = boneMask;
}

void CIKSolverContext::ResetTargetFrames()
{
    for (IKTargetSlot& target : m_Targets)
        target.m_LastFrame = kIKNeverRefreshed;
}

int CIKSolverContext::ChainCount() const
{
    const StudioModelHeader* header = m_pStudioHdr ? m_pStudioHdr->Header() : nullptr;
    // No model, no header and a negative count all read as zero chains, so callers need no null
    // test of their own before looping.
    return header && header->m_IKChainCount > 0 ? header->m_IKChainCount : 0;
}

const StudioIKChain* CIKSolverContext::Chain(int chain) const
{
    // An index that passes also proves that the model and its header exist, which the next access
    // relies on.
    if (chain < 0 || chain >= ChainCount())
        return nullptr;
    return m_pStudioHdr->Header()->IKChain(chain);
}

bool CIKSolverContext::PassesMask(int bone) const
{
    // The bone must be in range and a model bound; callers check both first. One shared bit
    // between flags and mask is enough.
    return (m_pStudioHdr->BoneFlags(bone) & m_BoneMask) != 0;
}

bool CIKSolverContext::LimbOfChain(const StudioIKChain& chain, Limb& limb) const
{
    limb = Limb{chain.Link(LIMB_ROOT)->m_Bone, chain.Link(LIMB_MIDDLE)->m_Bone, chain.Link(LIMB_END)->m_Bone};
    // The solvers index a 256-matrix block by these bones.
    const int boneCount = m_pStudioHdr->BoneCount() < kMaxBoneSetBones ? m_pStudioHdr->BoneCount() : kMaxBoneSetBones;
    // The range test comes before PassesMask, which looks up the end bone's flags by index. Only
    // the end bone is held to the mask; the root and middle may lie outside it.
    for (const int bone : {limb.root, limb.middle, limb.end})
        if (bone < 0 || bone >= boneCount)
            return false;
    return PassesMask(limb.end);
}

void CIKSolverContext::BuildLimb(const Limb& limb, const Vec3* positions, const Quat* rotations,
                                 Matrix3x4* boneMatrices, BoneSet256& computed) const
{
    for (const int bone : {limb.end, limb.middle, limb.root})
        BuildBoneMatrix(bone, positions, rotations, boneMatrices, computed);
}

void CIKSolverContext::BuildBoneMatrix(int bone, const Vec3* positions, const Quat* rotations,
                                       Matrix3x4* boneMatrices, BoneSet256& computed) const
{
    BuildBoneChain(m_pStudioHdr, m_RootMatrix, positions, rotations, bone, boneMatrices, computed);
}

// ---- Locks --------------------------------------------------------------------------------------

bool CIKSolverContext::CaptureLock(int chainIndex, IKRuleEntry& entry, int lockIndex, bool withKneePosition,
                                   const Vec3* positions, const Quat* rotations, Matrix3x4* boneMatrices,
                                   BoneSet256& computed) const
{
    const StudioIKChain* chain = Chain(chainIndex);
    Limb limb;
    if (!chain || !LimbOfChain(*chain, limb))
        return false;
    // The matrices must stand before the end's transform and the knee direction are read from them
    // below.
    BuildLimb(limb, positions, rotations, boneMatrices, computed);

    entry.m_Type = IK_RULE_WORLD;
    entry.m_TargetSlot = lockIndex;
    Matrix3x4ToQuatAndOrigin(boneMatrices[limb.end], entry.m_Rotation, entry.m_Position);
    const Vec3& kneeDirection = chain->Link(LIMB_ROOT)->m_KneeDirection;
    // The chain stores its knee direction in the root bone's frame. It is turned by the root's
    // captured matrix here, so the lock remembers where the knee pointed before the blend.
    if (IsZero(kneeDirection))
        entry.m_KneeDirection = Vec3(0.0f, 0.0f, 0.0f);
    else
        Matrix3x4RotateVec3(kneeDirection, boneMatrices[limb.root], entry.m_KneeDirection);
    // Sequence locks pass false and keep the zero position from ZeroEntry; model and every-chain
    // locks record the middle joint.
    if (withKneePosition)
        entry.m_KneePosition = MatrixTranslation(boneMatrices[limb.middle]);
    return true;
}

template <class ChainOfLock>
void CIKSolverContext::CaptureLocks(int lockCount, const ChainOfLock& chainOfLock, bool withKneePosition,
                                    const Vec3* positions, const Quat* rotations)
{
    if (ChainCount() == 0 || lockCount <= 0)
        return;
    BorrowedMatrices block;
    if (!block.Matrices())
        return;
    // Entries are appended after those already held, so the new ones start at this index.
    const int first = m_Locks.Count();
    // All entries are added before any is filled, so the list does not grow while CaptureLock
    // holds a reference into it. A lock that CaptureLock skips keeps its zero entry, which keeps
    // entry numbers in step with lock numbers.
    for (int i = 0; i < lockCount; ++i)
        m_Locks.AddToTail(ZeroEntry());
    for (int i = 0; i < lockCount && first + i < m_Locks.Count(); ++i)
        CaptureLock(chainOfLock(i), m_Locks[first + i], i, withKneePosition, positions, rotations, block.Matrices(),
                    block.Computed());
}

void CIKSolverContext::CaptureSequenceLocks(const StudioSequenceDesc& sequence, const Vec3* positions,
                                            const Quat* rotations)
{
    CaptureLocks(
        sequence.m_LockCount, [&sequence](int i) { return sequence.Lock(i).m_Chain; }, false, positions, rotations);
}

void CIKSolverContext::CaptureModelLocks(const Vec3* positions, const Quat* rotations)
{
    const CStudioHdr* hdr = m_pStudioHdr;
    const int count = hdr ? hdr->LockRecordCount() : 0;
    CaptureLocks(
        count,
        [hdr](int i) {
            const StudioIKLock* lock = hdr->LockRecord(i);
            // A missing record becomes chain -1, which Chain() rejects; its entry is still added,
            // so later locks keep their numbers.
            return lock ? lock->m_Chain : -1;
        },
        true, positions, rotations);
}

void CIKSolverContext::CaptureEveryChainLock(const Vec3* positions, const Quat* rotations)
{
    CaptureLocks(ChainCount(), [](int i) { return i; }, true, positions, rotations);
}

void CIKSolverContext::ApplyLock(const StudioIKLock& lock, int lockIndex, Vec3* positions, Quat* rotations,
                                 Matrix3x4* boneMatrices, BoneSet256& computed)
{
    const StudioIKChain* chain = Chain(lock.m_Chain);
    Limb limb;
    if (!chain || !m_Locks.IsValidIndex(lockIndex) || !LimbOfChain(*chain, limb))
        return;
    // The goal below mixes in the end's place in the current pose, so the limb is built from that
    // pose before anything is solved.
    BuildLimb(limb, positions, rotations, boneMatrices, computed);

    const IKRuleEntry& entry = m_Locks[lockIndex];
    const float w = lock.m_PositionWeight;
    // Weight 1 aims at the captured place and weight 0 at the current one. With a captured x of
    // 10, a current x of 2 and a weight of 0.75, the goal is 7.5 + 0.5 = 8.
    const Vec3 goal = entry.m_Position * w + MatrixTranslation(boneMatrices[limb.end]) * (1.0f - w);
    // A captured direction bends the knee as it pointed at capture time. It is zero only when the
    // chain has none, and then SolveChainToTarget takes the knee's side from the current pose.
    if (!IsZero(entry.m_KneeDirection))
        SolveLegWithKnee(limb.root, limb.middle, limb.end, goal, entry.m_KneePosition, entry.m_KneeDirection,
                         boneMatrices);
    else
        SolveChainToTarget(*chain, goal, boneMatrices);

    // The solvers move the end bone but do not turn it, so the captured rotation is set here at
    // whatever place the end now has. This also happens when a solver answers false and leaves the
    // limb as it was.
    Matrix3x4FromQuatAndOrigin(entry.m_Rotation, MatrixTranslation(boneMatrices[limb.end]), boneMatrices[limb.end]);
    // The blended local rotation is saved first because RebuildLocalTransform overwrites it;
    // m_LocalRotationWeight then mixes it with the solved one.
    const Quat kept = rotations[limb.end];
    m_pStudioHdr->RebuildLocalTransform(limb.end, boneMatrices, positions, rotations);
    const Quat solved = rotations[limb.end];
    QuatSlerp(solved, kept, lock.m_LocalRotationWeight, rotations[limb.end]);
    // These read only the matrices, which are final by now, and not the local transforms written
    // above. Leaving one out would keep that bone in its unsolved pose.
    m_pStudioHdr->RebuildLocalTransform(limb.middle, boneMatrices, positions, rotations);
    m_pStudioHdr->RebuildLocalTransform(limb.root, boneMatrices, positions, rotations);
}

template <class LockAt>
void CIKSolverContext::ApplyLocks(int lockCount, const LockAt& lockAt, Vec3* positions, Quat* rotations)
{
    if (ChainCount() == 0 || lockCount <= 0 || m_Locks.Count() == 0)
        return;
    BorrowedMatrices block;
    if (!block.Matrices())
        return;
    // Lock i is paired with entry i, so the locks must come from the same source, in the same
    // order, as at capture. The second bound stops at the last captured entry.
    for (int i = 0; i < lockCount && i < m_Locks.Count(); ++i)
    {
        const StudioIKLock* lock = lockAt(i);
        if (lock)
            ApplyLock(*lock, i, positions, rotations, block.Matrices(), block.Computed());
    }
}

void CIKSolverContext::ApplySequenceLocks(const StudioSequenceDesc& sequence, Vec3* positions, Quat* rotations)
{
    ApplyLocks(
        sequence.m_LockCount, [&sequence](int i) { return &sequence.Lock(i); }, positions, rotations);
}

void CIKSolverContext::ApplyModelLocks(Vec3* positions, Quat* rotations)
{
    const CStudioHdr* hdr = m_pStudioHdr;
    ApplyLocks(
        hdr ? hdr->LockRecordCount() : 0, [hdr](int i) { return static_cast<const StudioIKLock*>(hdr->LockRecord(i)); },
        positions, rotations);
}

void CIKSolverContext::ApplyEveryChainLock(Vec3* positions, Quat* rotations)
{
    StudioIKLock lock;
    // Zeroing leaves m_LocalRotationWeight at 0; only the position weight is raised to full.
    memset(&lock, 0, sizeof(lock));
    lock.m_PositionWeight = 1.0f;
    ApplyLocks(
        ChainCount(),
        [&lock](int i) {
            // One lock object serves every chain, so the returned pointer describes chain i only
            // until the next call. ApplyLocks uses it up before asking for another.
            lock.m_Chain = i;
            return static_cast<const StudioIKLock*>(&lock);
        },
        positions, rotations);
}

// ---- Automatic release ----------------------------------------------------------------------------

void CIKSolverContext::AddReleaseRule(int slot, float weight, bool rising)
{
    const IKTargetSlot& target = m_Targets[slot];
    IKRuleEntry entry = ZeroEntry();
    entry.m_Type = IK_RULE_RELEASE;
    entry.m_Chain = target.m_Chain;
    entry.m_Bone = 0;
    entry.m_TargetSlot = slot;
    entry.m_Weight = weight;
    entry.m_RuleWeight = 1.0f;
    // The hold weight stays zero while the release builds up and follows the rule's weight once it
    // fades.
    entry.m_HoldWeight = rising ? 0.0f : weight;
    // Rule lists are sized by the current model's chain count, so a slot naming a chain beyond it
    // adds nothing.
    if (m_RuleLists.IsValidIndex(target.m_Chain))
        m_RuleLists[target.m_Chain].AddToTail(entry);
}

void CIKSolverContext::AutoIKRelease()
{
    for (int slot = 0; slot < m_TargetCount; ++slot)
    {
        IKTargetSlot& target = m_Targets[slot];
        // For a request at 10.0 and frames 0.1 s apart, the ramp goes 0.4, 0.8 while rising, then
        // 0.4 at 10.3 and about 0 at 10.4, where the release ends.
        const float sinceRequest = m_Time - target.m_ReleaseRequestTime;
        if (!target.m_Releasing)
        {
            if (sinceRequest >= kReleaseFollowSeconds)
                continue;
            target.m_Releasing = 1;
            // The ramp counts from the request, not from this frame, so time already passed is
            // caught up. A request made at this very moment gives a step of 0 and clears
            // m_Releasing again, but the next frame restarts from the same request time and loses
            // nothing.
            target.m_ReleaseRampStart = target.m_ReleaseRequestTime;
            target.m_ReleaseRamp = 0.0f;
        }
        const bool rising = sinceRequest < kReleaseRiseSeconds;
        StepReleaseRamp(target, rising);
        // A ramp at 0 adds no rule. A false answer means the release was ended, and a later start
        // sets m_ReleaseRampStart itself.
        if (target.m_ReleaseRamp > 0.0f && !AddReleaseRuleOfTarget(slot, rising))
            continue;
        // The next step then covers only the time since this frame; without this the elapsed time
        // would be added again each frame.
        target.m_ReleaseRampStart = m_Time;
    }
}

void CIKSolverContext::StepReleaseRamp(IKTargetSlot& target, bool rising) const
{
    const float step = kReleaseRampRate * (m_Time - target.m_ReleaseRampStart);
    if (rising)
        target.m_ReleaseRamp = std::min(target.m_ReleaseRamp + step, 1.0f);
    else
        target.m_ReleaseRamp -= step;
    // Also reached while rising when no time has passed, since the ramp is then still 0.
    if (target.m_ReleaseRamp <= 0.0f)
    {
        target.m_ReleaseRamp = 0.0f;
        target.m_Releasing = 0;
    }
}

bool CIKSolverContext::AddReleaseRuleOfTarget(int slot, bool rising)
{
    IKTargetSlot& target = m_Targets[slot];
    const int endBone = ReleaseEndBone(target.m_Chain);
    // Answers true although no rule was added, so the ramp keeps its timing and runs out by
    // itself.
    if (endBone < 0)
        return true;
    if (PassesMask(endBone))
    {
        AddReleaseRule(slot, SmoothStep(target.m_ReleaseRamp), rising);
        return true;
    }
    // A limb outside the mask has nothing to release.
    target.m_ReleaseRamp = 0.0f;
    // Clearing the flag along with the ramp keeps the slot from fading on with a stale value.
    target.m_Releasing = 0;
    return false;
}

int CIKSolverContext::ReleaseEndBone(int chainIndex) const
{
    const char* modelName = m_pStudioHdr && m_pStudioHdr->Header() ? m_pStudioHdr->Header()->DisplayName() : "";
    const int chainCount = ChainCount();
    // Slots keep their chain number when Setup binds another model with chains, so the number may
    // not fit the current one. Passing this test also proves the model and header are present for
    // the lines below.
    if (chainIndex < 0 || chainIndex >= chainCount)
    {
        DevWarning("AutoIKRelease (%s) got an out of range chain %d (%d)\n", modelName, chainIndex, chainCount);
        return -1;
    }
    const StudioIKChain* chain = m_pStudioHdr->Header()->IKChain(chainIndex);
    if (!chain)
    {
        DevWarning("AutoIKRelease (%s) got a NULL pchain %d\n", modelName, chainIndex);
        return -1;
    }
    const int endBone = chain->Link(LIMB_END)->m_Bone;
    const int boneCount = m_pStudioHdr->BoneCount();
    // PassesMask looks up flags by this bone, so it has to lie in the model before the index is
    // handed back.
    if (endBone < 0 || endBone >= boneCount)
    {
        DevWarning("AutoIKRelease (%s) got an out of range bone %d (%d)\n", modelName, endBone, boneCount);
        return -1;
    }
    if (!m_pStudioHdr->Header()->Bone(endBone))
    {
        DevWarning("AutoIKRelease (%s) got a NULL pBone %d\n", modelName, endBone);
        return -1;
    }
    return endBone;
}
