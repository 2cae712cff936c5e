// The solver context of one posed model: twelve target slots, one list of IK
// rules per chain of the model, and the list of locks that pin limb ends
// while a sequence blends underneath them. Locks are captured on the pose
// before a blend and applied after it, so a locked foot stays where it was.
#pragma once

#include <stdint.h>

#include "animation/bonetoworld.h"
#include "foundation/utldynarray.h"
#include "math/angles.h"
#include "math/matrix3x4.h"
#include "math/quaternion.h"
#include "math/vector.h"
#include "studio/studio.h"

// What an IK rule holds its chain's end to.
enum IKRuleType : int32_t
{
    IK_RULE_BONE = 1,
    IK_RULE_WORLD = 2,  // also every lock
    IK_RULE_GROUND = 3,
    IK_RULE_RELEASE = 4,
    IK_RULE_ATTACHMENT = 5,
    IK_RULE_UNLATCH = 6,
};

constexpr int kIKTargetSlotCount = 12;
// Last frame of a target slot that was never refreshed.
constexpr int kIKNeverRefreshed = -9999;

// One rule or lock in a context's lists. Start, peak, tail and end are
// fractions of the cycle.
struct IKRuleEntry
{
    int32_t m_Reserved;
    int32_t m_Type;
    int32_t m_Chain;
    int32_t m_Bone;  // -1 for none
    int32_t m_TargetSlot;
    float m_Height;
    float m_Radius;
    float m_Floor;
    Vec3 m_Position;
    Quat m_Rotation;
    float m_Start;
    float m_Peak;
    float m_Tail;
    float m_End;
    float m_FootBox[2];
    float m_Spare;
    float m_ReleaseProgress;
    float m_Weight;      // at the cycle
    float m_RuleWeight;  // the accumulating caller's
    float m_HoldWeight;
    const char* m_AttachmentName;  // in the model data
    Vec3 m_KneeDirection;          // zero for none
    Vec3 m_KneePosition;
    // The weight of the window at a cycle: a smooth rise from start to peak,
    // full to tail, a smooth fall to end. A window that ends past 1 takes a
    // cycle before its start in the next turn of the cycle.
    float RampWeight(float cycle) const;
    // From the peak until the end.
    bool InHoldPhase(float cycle) const;
    // How far the fall from tail to end has gone; 0 outside it.
    float ReleaseProgress(float cycle) const;
};

// Where a limb's end is steered to across frames, and how it is released.
struct IKTargetSlot
{
    int32_t m_Chain;
    int32_t m_Type;
    const char* m_AttachmentName;
    Vec3 m_OffsetPosition;  // the goal relative to the limb's end
    Quat m_OffsetRotation;
    Vec3 m_IdealPosition;  // where the animation puts the goal this frame
    Quat m_IdealRotation;
    float m_HoldWeight;
    float m_ReleaseProgress;
    float m_Height;
    float m_Floor;
    float m_Radius;
    float m_Spare0;
    float m_Weight;
    Vec3 m_EstimatePosition;  // the goal handed to the solver
    Quat m_EstimateRotation;
    int32_t m_OnGround;
    float m_HipToEstimate;
    float m_ThighLength;
    float m_ShinLength;
    Vec3 m_HipPosition;
    Vec3 m_NearPoint;
    Vec3 m_KneePosition;
    Vec3 m_FarPoint;
    Vec3 m_BelowHip;
    uint8_t m_FullHold;
    uint8_t m_Latched;
    float m_LastHoldWeight;
    int32_t m_LastFrame;
    int32_t m_OwnerIndex;  // -1 for none
    Vec3 m_OwnerOrigin;
    EulerAngles m_OwnerAngles;
    Vec3 m_LatchedPosition;
    Quat m_LatchedRotation;
    Vec3 m_ErrorPosition;
    Quat m_ErrorRotation;
    int32_t m_Spare1[7];
    float m_ReleaseRequestTime;
    float m_ReleaseRampStart;
    float m_ReleaseRamp;
    uint8_t m_Releasing;
    // The owner whose frame a latched goal follows (an index the caller
    // assigns), and where that owner stood when it was attached.
    void AttachOwner(int owner, const Vec3& origin, const EulerAngles& angles);
    void DetachOwner();
    int OwnerIndex() const { return m_OwnerIndex; }
    // Moves the latched transform as the owner moved from its stored origin
    // and angles; the stored values stay.
    void FollowOwner(int unused, const Vec3& origin, const EulerAngles& angles);
    void SetEstimatePosition(const Vec3& position) { m_EstimatePosition = position; }
    void SetEstimateAngles(const EulerAngles& angles);
    void SetEstimateRotation(const Quat& rotation) { m_EstimateRotation = rotation; }
    // Stands the estimate's frame on the normal, keeping its second axis's
    // heading.
    void AlignEstimateToNormal(const Vec3& normal);
    // The position, lowered on a slope so the foot's radius meets it.
    void SetEstimateOnSlope(const Vec3& position, const Vec3& normal);
    void SetGrounded(int onGround) { m_OnGround = onGround; }
    bool HasWeight() const { return m_Weight > 0.0f; }
    // Holds the goal where the animation puts it now, with no error to blend
    // away and no weight yet.
    void LatchIdeal();
    void ShiftOrigin(const Vec3& shift);
};

class CIKSolverContext
{
public:
    // Cleared: no targets, empty lists, frame counter and time -1.
    CIKSolverContext();
    ~CIKSolverContext();
    CIKSolverContext(const CIKSolverContext&) = delete;
    CIKSolverContext& operator=(const CIKSolverContext&) = delete;

    // Binds the context to a model for one pose: one empty rule list per IK
    // chain, the targets cleared the first time the model has chains, and
    // the root frame every bone matrix is built on.
    void Setup(const CStudioHdr* hdr, const EulerAngles& angles, const Vec3& origin, float time, int frameCounter,
               int boneMask);

    // Records where each lock's limb end is in the pose (appending one entry
    // per lock to the lock list); nothing for a model without IK chains.
    void CaptureSequenceLocks(const StudioSequenceDesc& sequence, const Vec3* positions, const Quat* rotations);
    void CaptureModelLocks(const Vec3* positions, const Quat* rotations);
    void CaptureEveryChainLock(const Vec3* positions, const Quat* rotations);
    // Bends each locked limb back toward its captured end and rewrites the
    // local transforms of its three bones.
    void ApplySequenceLocks(const StudioSequenceDesc& sequence, Vec3* positions, Quat* rotations);
    void ApplyModelLocks(Vec3* positions, Quat* rotations);
    void ApplyEveryChainLock(Vec3* positions, Quat* rotations);
    void ApplyLock(const StudioIKLock& lock, int lockIndex, Vec3* positions, Quat* rotations,
                   Matrix3x4* boneMatrices, BoneSet256& computed);

    // Adds a release rule for every target that is letting go of its limb:
    // the release fades in over 0.25 s while requested and out over 0.25 s after.
    void AutoIKRelease();
    void ResetTargetFrames();

    // Gathers the sequence's IK rules at the cycle into the chains' lists,
    // weighed by the caller's weight. A rule at full weight replaces what its
    // chain held (and a full release leaves the chain free). Rules naming a
    // chain or bone outside the model are skipped.
    void CollectSequenceRules(const StudioSequenceDesc& sequence, int sequenceIndex, float cycle,
                              const float* poseParameters, float weight);
    // Turns the collected rules and the weighted target slots into one goal
    // per chain and bends each chain toward it, rewriting the local transforms
    // of its three bones. A slot whose hold is full latches onto its estimate;
    // a driven chain that cannot reach its goal lets 20 % of its slot's error go.
    void ResolveRuleChains(Vec3* positions, Quat* rotations, Matrix3x4* boneMatrices, BoneSet256& computed);
    // Moves the target slots on by one frame: their goals from this frame's
    // rules, the latched goals blended out as the hold weakens, release
    // requests for limbs that cannot reach, and the trace points of each leg.
    void RefreshTargets(const Vec3* positions, const Quat* rotations, Matrix3x4* boneMatrices, BoneSet256& computed);

    int TargetCount() const { return m_TargetCount; }
    IKTargetSlot& Target(int slot) { return m_Targets[slot]; }
    int ChainCount() const;
    // The rule list of a chain; index below RuleListCount().
    int RuleListCount() const { return m_RuleLists.Count(); }
    const CUtlDynArray<IKRuleEntry>& RuleList(int chain) const { return m_RuleLists[chain]; }
    const CUtlDynArray<IKRuleEntry>& LockList() const { return m_Locks; }
    const Matrix3x4& RootMatrix() const { return m_RootMatrix; }
    int FrameCounter() const { return m_FrameCounter; }
    float Time() const { return m_Time; }
    int BoneMask() const { return m_BoneMask; }

private:
    // The bones of a chain's links 0, 1 and 2.
    struct Limb
    {
        int root;
        int middle;
        int end;
    };

    // The chain of the model, or null outside its chain table.
    const StudioIKChain* Chain(int chain) const;
    bool PassesMask(int bone) const;
    // The chain's root, middle and end bones; false when one lies outside the
    // model (or the bone block) or the end fails the mask.
    bool LimbOfChain(const StudioIKChain& chain, Limb& limb) const;
    void BuildLimb(const Limb& limb, const Vec3* positions, const Quat* rotations, Matrix3x4* boneMatrices,
                   BoneSet256& computed) const;
    void BuildBoneMatrix(int bone, const Vec3* positions, const Quat* rotations, Matrix3x4* boneMatrices,
                         BoneSet256& computed) const;
    // Fills the lock list entry of lock lockIndex; false when the lock is skipped.
    bool CaptureLock(int chainIndex, IKRuleEntry& entry, int lockIndex, bool withKneePosition,
                     const Vec3* positions, const Quat* rotations, Matrix3x4* boneMatrices,
                     BoneSet256& computed) const;
    template <class LockAt>
    void CaptureLocks(int lockCount, const LockAt& chainOfLock, bool withKneePosition, const Vec3* positions,
                      const Quat* rotations);
    template <class LockAt>
    void ApplyLocks(int lockCount, const LockAt& lockAt, Vec3* positions, Quat* rotations);
    void AddReleaseRule(int slot, float weight, bool rising);
    // AutoIKRelease's steps: the ramp of a releasing target one frame on
    // (up while rising, capped at 1; down after, ending the release at 0),
    // and the release rule of its chain's end bone. The rule is skipped,
    // with a warning, for a chain or end bone the model does not have; a
    // limb outside the mask ends the release and answers false.
    void StepReleaseRamp(IKTargetSlot& target, bool rising) const;
    bool AddReleaseRuleOfTarget(int slot, bool rising);
    // The end bone of the chain; -1, with a warning, when the model lacks
    // the chain or the bone.
    int ReleaseEndBone(int chainIndex) const;
    // ResolveRuleChains's steps, around one result per chain.
    struct ChainResult;
    void StartChainResults(CUtlDynArray<ChainResult>& results, const Vec3* positions, const Quat* rotations,
                           Matrix3x4* boneMatrices, BoneSet256& computed) const;
    void ApplyChainRules(CUtlDynArray<ChainResult>& results, const Vec3* positions, const Quat* rotations,
                         Matrix3x4* boneMatrices, BoneSet256& computed) const;
    void ApplyTargetSlots(CUtlDynArray<ChainResult>& results);
    void SolveChainsToResults(const CUtlDynArray<ChainResult>& results, Vec3* positions, Quat* rotations,
                              Matrix3x4* boneMatrices);
    // The rule collection's steps.
    float CollectionCycle(const StudioSequenceDesc& sequence, int sequenceIndex, float cycle,
                          const float* poseParameters) const;
    bool AcceptsRule(const IKRuleEntry& entry) const;
    void AddCollectedRule(const IKRuleEntry& entry, float ruleWeight);
    // The target refresh's steps.
    void ClearTargetsForRefresh();
    void ApplyRuleToTarget(const IKRuleEntry& entry);
    void RefreshTarget(IKTargetSlot& target, const Vec3* positions, const Quat* rotations, Matrix3x4* boneMatrices,
                       BoneSet256& computed);

    IKTargetSlot m_Targets[kIKTargetSlotCount];
    int m_TargetCount;
    CIKSolverContext* m_pOwner;
    const CStudioHdr* m_pStudioHdr;
    CUtlDynArray<CUtlDynArray<IKRuleEntry>> m_RuleLists;
    CUtlDynArray<IKRuleEntry> m_Locks;
    Matrix3x4 m_RootMatrix;
    int m_FrameCounter;
    float m_Time;
    int m_BoneMask;
};
