// The context's side of IK rules: collecting a sequence's rules into the
// chains' lists, bending the chains toward what the rules and target slots
// ask, and moving the target slots on from frame to frame.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "animation/bonequat.h"
#include "animation/iksolver.h"
#include "animation/iksolvercontext.h"
#include "animation/posemath.h"
#include "animation/sequenceinfo.h"

namespace {

// A rule weighing more than this takes its chain over alone.
constexpr float kFullRuleWeight = 0.999f;
// The last cycle a sequence that does not loop is collected at.
constexpr float kLastCycle = 0.9999f;
// A slot drives its chain toward a goal it cannot reach; this much of its
// error is kept each time, so the goal drifts back within reach.
constexpr float kUnreachedErrorKept = 0.8f;
// A latched limb asks to be released when the hold is stronger than this and
// its latched goal lies out of reach or turned too far.
constexpr float kReleaseCheckHold = 0.2f;
constexpr float kReachableShare = 0.95f;
constexpr float kLargestErrorTurn = 0.707f;  // cosine
// The trace points span the leg's reach from just past folded to just short
// of straight.
constexpr float kFoldedReach = 1.01f;
constexpr float kStraightReach = 0.99f;

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

float Lerp(float from, float to, float t)
{
    return from + (to - from) * t;
}

Vec3 Lerp(const Vec3& from, const Vec3& to, float t)
{
    return from + (to - from) * t;
}

// The fractional part of a cycle, counted upward from 0.
float WrapCycle(float cycle)
{
    const float fraction = cycle - truncf(cycle);
    return fraction < 0.0f ? fraction + 1.0f : fraction;
}

bool UsesTargetSlot(int type)
{
    return type == IK_RULE_GROUND || type == IK_RULE_RELEASE || type == IK_RULE_ATTACHMENT ||
           type == IK_RULE_UNLATCH;
}

// What a release or unlatch rule leaves of a slot's hold.
float HoldAfterRelease(float hold, const IKRuleEntry& entry)
{
    return entry.m_HoldWeight > 0.0f ? 0.0f : std::min(hold, 1.0f - entry.m_Weight);
}

}  // namespace

// ---- Collecting rules ------------------------------------------------------------------------

float CIKSolverContext::CollectionCycle(const StudioSequenceDesc& sequence, int sequenceIndex, float cycle,
                                        const float* poseParameters) const
{
    if (sequence.m_Flags & StudioSequenceDesc::REALTIME)
        return WrapCycle(SequenceCycleRate(m_pStudioHdr, &sequence, sequenceIndex, poseParameters) * m_Time);
    if (cycle >= 0.0f && cycle < 1.0f)
        return cycle;
    if (sequence.m_Flags & StudioSequenceDesc::LOOPING)
        return WrapCycle(cycle);
    return Clamp(cycle, 0.0f, kLastCycle);
}

bool CIKSolverContext::AcceptsRule(const IKRuleEntry& entry) const
{
    // Chain, bone and slot numbers come from the model data: outside their
    // tables the rule has nothing to act on.
    const StudioIKChain* chain = Chain(entry.m_Chain);
    Limb limb;
    if (!chain || entry.m_Chain >= m_RuleLists.Count() || !LimbOfChain(*chain, limb))
        return false;
    if (UsesTargetSlot(entry.m_Type) && (entry.m_TargetSlot < 0 || entry.m_TargetSlot >= kIKTargetSlotCount))
        return false;
    if (entry.m_Bone == -1)
        return true;
    const int boneCount = std::min(m_pStudioHdr->BoneCount(), kMaxBoneSetBones);
    return entry.m_Bone >= 0 && entry.m_Bone < boneCount && PassesMask(entry.m_Bone);
}

void CIKSolverContext::AddCollectedRule(const IKRuleEntry& entry, float ruleWeight)
{
    CUtlDynArray<IKRuleEntry>& list = m_RuleLists[entry.m_Chain];
    if (ruleWeight * entry.m_Weight > kFullRuleWeight && entry.m_Type != IK_RULE_UNLATCH)
    {
        list.RemoveAll();
        // A full release leaves the chain to the pose.
        if (entry.m_Type == IK_RULE_RELEASE)
            return;
    }
    const int added = list.AddToTail(entry);
    if (added >= 0)
        list[added].m_RuleWeight = ruleWeight;
}

void CIKSolverContext::CollectSequenceRules(const StudioSequenceDesc& sequence, int sequenceIndex, float cycle,
                                            const float* poseParameters, float weight)
{
    if (ChainCount() == 0 || sequence.m_IKRuleCount <= 0)
        return;
    const float ruleWeight = Clamp(weight, 0.0f, 1.0f);
    cycle = CollectionCycle(sequence, sequenceIndex, cycle, poseParameters);

    StudioAnimDesc* animations[4] = {};
    float weights[4] = {};
    SequenceBlendAnims(m_pStudioHdr, &sequence, sequenceIndex, poseParameters, animations, weights);
    if (!animations[0])
        return;
    // Every animation that blends carries as many rules as the first.
    const int ruleCount = std::min(sequence.m_IKRuleCount, animations[0]->m_RuleCount);
    for (int rule = 0; rule < ruleCount; ++rule)
    {
        IKRuleEntry entry;
        if (!m_pStudioHdr->BlendSequenceIKRule(sequence, sequenceIndex, cycle, rule, poseParameters, animations,
                                               weights, entry) ||
            !AcceptsRule(entry))
            continue;
        if (m_TargetCount == 0)
        {
            memset(m_Targets, 0, sizeof(m_Targets));
            m_TargetCount = kIKTargetSlotCount;
            ResetTargetFrames();
        }
        AddCollectedRule(entry, ruleWeight);
    }
}

// ---- Solving the chains ------------------------------------------------------------------------

// Where one chain's end is to go, and how strongly.
struct CIKSolverContext::ChainResult
{
    Limb limb;
    int slot;  // the target slot that drives the chain; -1 for none
    Vec3 position;
    Quat rotation;
    float weight;
    bool solvable;

    void BlendToward(const Matrix3x4& goal, float t)
    {
        Vec3 goalPosition;
        Quat goalRotation;
        Matrix3x4ToQuatAndOrigin(goal, goalRotation, goalPosition);
        position = Lerp(position, goalPosition, t);
        QuatSlerp(rotation, goalRotation, t, rotation);
    }
};

void CIKSolverContext::ResolveRuleChains(Vec3* positions, Quat* rotations, Matrix3x4* boneMatrices,
                                         BoneSet256& computed)
{
    const int chainCount = ChainCount();
    if (chainCount == 0)
        return;
    // One result per chain of the model, however many it has.
    CUtlDynArray<ChainResult> results;
    results.SetCount(chainCount);
    if (results.Count() != chainCount)
        return;
    StartChainResults(results, positions, rotations, boneMatrices, computed);
    ApplyChainRules(results, positions, rotations, boneMatrices, computed);
    ApplyTargetSlots(results);
    SolveChainsToResults(results, positions, rotations, boneMatrices);
}

// Each solvable chain starts where its limb's end is in the pose.
void CIKSolverContext::StartChainResults(CUtlDynArray<ChainResult>& results, const Vec3* positions,
                                         const Quat* rotations, Matrix3x4* boneMatrices, BoneSet256& computed) const
{
    for (int i = 0; i < results.Count(); ++i)
    {
        ChainResult& result = results[i];
        result = ChainResult{{}, -1, Vec3(0.0f, 0.0f, 0.0f), Quat(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, false};
        const StudioIKChain* chain = Chain(i);
        result.solvable = chain && LimbOfChain(*chain, result.limb);
        if (!result.solvable)
            continue;
        BuildLimb(result.limb, positions, rotations, boneMatrices, computed);
        Matrix3x4ToQuatAndOrigin(boneMatrices[result.limb.end], result.rotation, result.position);
    }
}

// The chains' collected rules, in order: a bone rule pulls the goal toward
// its bone's frame and adds its weight, a release pulls it back to the pose.
void CIKSolverContext::ApplyChainRules(CUtlDynArray<ChainResult>& results, const Vec3* positions,
                                       const Quat* rotations, Matrix3x4* boneMatrices, BoneSet256& computed) const
{
    for (int i = 0; i < results.Count() && i < m_RuleLists.Count(); ++i)
    {
        ChainResult& result = results[i];
        if (!result.solvable)
            continue;
        const CUtlDynArray<IKRuleEntry>& list = m_RuleLists[i];
        for (int j = 0; j < list.Count(); ++j)
        {
            const IKRuleEntry& entry = list[j];
            const float u = entry.m_Weight * entry.m_RuleWeight;
            Matrix3x4 goal;
            if (entry.m_Type == IK_RULE_BONE)
            {
                if (entry.m_Bone >= 0)
                    BuildBoneMatrix(entry.m_Bone, positions, rotations, boneMatrices, computed);
                const Matrix3x4& base = entry.m_Bone >= 0 ? boneMatrices[entry.m_Bone] : m_RootMatrix;
                Matrix3x4Concat(base, MatrixFromQuatAndOrigin(entry.m_Rotation, entry.m_Position), goal);
                result.weight = result.weight * (1.0f - u) + u;
            }
            else if (entry.m_Type == IK_RULE_RELEASE)
            {
                Matrix3x4Copy(boneMatrices[result.limb.end], goal);
            }
            else
            {
                continue;
            }
            result.BlendToward(goal, u);
        }
    }
}

// A weighted slot drives its chain toward its estimate with its own weight,
// and a slot whose hold is full latches onto that estimate.
void CIKSolverContext::ApplyTargetSlots(CUtlDynArray<ChainResult>& results)
{
    for (int slot = 0; slot < m_TargetCount; ++slot)
    {
        IKTargetSlot& target = m_Targets[slot];
        const float w = target.m_Weight;
        if (w > 0.0f && target.m_Chain >= 0 && target.m_Chain < results.Count() && results[target.m_Chain].solvable)
        {
            ChainResult& result = results[target.m_Chain];
            Matrix3x4 goal;
            Matrix3x4Concat(MatrixViaAngles(target.m_EstimateRotation, target.m_EstimatePosition),
                            MatrixViaAngles(target.m_OffsetRotation, target.m_OffsetPosition), goal);
            result.weight = w;
            result.BlendToward(goal, w);
            result.slot = slot;
        }
        if (target.m_FullHold)
        {
            target.m_Latched = 1;
            target.m_LatchedPosition = target.m_EstimatePosition;
            target.m_LatchedRotation = target.m_EstimateRotation;
        }
    }
}

// Bends each weighted chain to its goal and rewrites its three bones' local
// transforms; a slot whose chain cannot reach lets part of its error go.
void CIKSolverContext::SolveChainsToResults(const CUtlDynArray<ChainResult>& results, Vec3* positions,
                                            Quat* rotations, Matrix3x4* boneMatrices)
{
    for (int i = 0; i < results.Count(); ++i)
    {
        const ChainResult& result = results[i];
        if (!result.solvable || !(result.weight > 0.0f))
            continue;
        const Limb& limb = result.limb;
        if (SolveChainToTarget(*Chain(i), result.position, boneMatrices))
        {
            Matrix3x4FromQuatAndOrigin(result.rotation, MatrixTranslation(boneMatrices[limb.end]), boneMatrices[limb.end]);
            for (const int bone : {limb.end, limb.middle, limb.root})
                m_pStudioHdr->RebuildLocalTransform(bone, boneMatrices, positions, rotations);
        }
        else if (result.slot >= 0)
        {
            IKTargetSlot& target = m_Targets[result.slot];
            target.m_ErrorPosition = target.m_ErrorPosition * kUnreachedErrorKept;
            QuatScale(target.m_ErrorRotation, kUnreachedErrorKept, target.m_ErrorRotation);
        }
    }
}

// ---- Moving the targets on ----------------------------------------------------------------------

void CIKSolverContext::ClearTargetsForRefresh()
{
    for (int slot = 0; slot < m_TargetCount; ++slot)
    {
        IKTargetSlot& target = m_Targets[slot];
        target.m_Weight = 0.0f;
        target.m_HoldWeight = 1.0f;
        target.m_ReleaseProgress = 1.0f;
        target.m_Height = 0.0f;
        target.m_Floor = 0.0f;
        target.m_Radius = 0.0f;
        target.m_OffsetPosition = Vec3(0.0f, 0.0f, 0.0f);
        target.m_OffsetRotation = Quat(0.0f, 0.0f, 0.0f, 0.0f);
    }
    AutoIKRelease();
}

void CIKSolverContext::ApplyRuleToTarget(const IKRuleEntry& entry)
{
    if (!UsesTargetSlot(entry.m_Type) || entry.m_TargetSlot < 0 || entry.m_TargetSlot >= m_TargetCount)
        return;
    IKTargetSlot& target = m_Targets[entry.m_TargetSlot];
    const float rw = entry.m_RuleWeight;
    if (entry.m_Type == IK_RULE_RELEASE || entry.m_Type == IK_RULE_UNLATCH)
    {
        target.m_HoldWeight = HoldAfterRelease(target.m_HoldWeight, entry);
        if (entry.m_Type == IK_RULE_RELEASE)
            target.m_Weight *= 1.0f - entry.m_Weight * rw;
        return;
    }

    target.m_Chain = entry.m_Chain;
    target.m_Type = entry.m_Type;
    target.m_AttachmentName = entry.m_Type == IK_RULE_ATTACHMENT ? entry.m_AttachmentName : nullptr;
    if (rw != 1.0f && target.m_Weight != 0.0f)
    {
        // A partly weighted rule blends into what earlier rules set.
        QuatSlerp(target.m_OffsetRotation, entry.m_Rotation, rw, target.m_OffsetRotation);
        target.m_OffsetPosition = Lerp(target.m_OffsetPosition, entry.m_Position, rw);
        target.m_Height = Lerp(target.m_Height, entry.m_Height, rw);
        target.m_Floor = Lerp(target.m_Floor, entry.m_Floor, rw);
        target.m_Radius = Lerp(target.m_Radius, entry.m_Radius, rw);
        target.m_ReleaseProgress = Lerp(target.m_ReleaseProgress, entry.m_ReleaseProgress, rw);
        target.m_Weight = Lerp(target.m_Weight, entry.m_Weight, rw);
        target.m_HoldWeight = std::min(target.m_HoldWeight, entry.m_HoldWeight);
    }
    else
    {
        target.m_OffsetRotation = entry.m_Rotation;
        target.m_OffsetPosition = entry.m_Position;
        target.m_Height = entry.m_Height;
        target.m_Floor = entry.m_Floor;
        target.m_Radius = entry.m_Radius;
        target.m_ReleaseProgress = entry.m_ReleaseProgress;
        target.m_HoldWeight = entry.m_HoldWeight * rw;
        target.m_Weight = entry.m_Weight * rw;
    }
    if (entry.m_Type == IK_RULE_GROUND)
    {
        target.m_ErrorPosition.z = 0.0f;
        target.m_EstimatePosition.z = target.m_Floor + m_RootMatrix[2][3];
    }
}

namespace {

// Blends a latched goal toward the animation's as the hold weakens, and lets
// go of it once the hold is gone.
void FollowLatch(IKTargetSlot& target)
{
    const float hold = target.m_HoldWeight;
    if (hold == 1.0f)
    {
        target.m_ErrorPosition = target.m_LatchedPosition - target.m_IdealPosition;
        QuatScaledPremultiply(-1.0f, target.m_IdealRotation, target.m_LatchedRotation, target.m_ErrorRotation);
        target.m_EstimatePosition = target.m_LatchedPosition;
        target.m_EstimateRotation = target.m_LatchedRotation;
    }
    else if (hold > 0.0f)
    {
        const float last = target.m_LastHoldWeight;
        if (hold < last)
        {
            const float kept = last > 0.0f ? 1.0f - (last - hold) / last : 1.0f - (last - hold);
            target.m_ErrorPosition = target.m_ErrorPosition * kept;
            QuatScale(target.m_ErrorRotation, kept, target.m_ErrorRotation);
        }
        target.m_EstimatePosition = target.m_EstimatePosition + target.m_ErrorPosition;
        QuatScaledPostmultiply(target.m_EstimateRotation, 1.0f, target.m_ErrorRotation, target.m_EstimateRotation);
        target.m_LatchedPosition = target.m_EstimatePosition;
        target.m_LatchedRotation = target.m_EstimateRotation;
    }
    else
    {
        target.m_Latched = 0;
        target.m_LatchedPosition = target.m_IdealPosition;
        target.m_LatchedRotation = target.m_IdealRotation;
        target.m_ErrorPosition = Vec3(0.0f, 0.0f, 0.0f);
        target.m_ErrorRotation = Quat(0.0f, 0.0f, 0.0f, 0.0f);
    }
    target.m_LastHoldWeight = hold;
}

// Where traces for the leg's footing start and end.
void FillTraceBlock(IKTargetSlot& target, const Vec3& hip, const Vec3& knee, float thigh, float shin)
{
    const Vec3 toEstimate = target.m_EstimatePosition - hip;
    const float distance = Vec3Length(toEstimate);
    const Vec3 direction = distance > 0.0f ? toEstimate * (1.0f / distance) : Vec3(0.0f, 0.0f, 0.0f);
    target.m_HipToEstimate = distance;
    target.m_ThighLength = thigh;
    target.m_ShinLength = shin;
    target.m_HipPosition = hip;
    target.m_NearPoint = hip + direction * (fabsf(thigh - shin) * kFoldedReach);
    target.m_KneePosition = knee;
    target.m_FarPoint = hip + direction * ((thigh + shin) * kStraightReach);
    target.m_BelowHip = hip - Vec3(0.0f, 0.0f, (thigh + shin) * kStraightReach);
}

}  // namespace

void CIKSolverContext::RefreshTarget(IKTargetSlot& target, const Vec3* positions, const Quat* rotations,
                                     Matrix3x4* boneMatrices, BoneSet256& computed)
{
    const StudioIKChain* chain = Chain(target.m_Chain);
    Limb limb;
    if (!chain || !LimbOfChain(*chain, limb))
        return;
    BuildLimb(limb, positions, rotations, boneMatrices, computed);
    const Vec3 hip = MatrixTranslation(boneMatrices[limb.root]);
    const Vec3 knee = MatrixTranslation(boneMatrices[limb.middle]);
    const Vec3 foot = MatrixTranslation(boneMatrices[limb.end]);

    Matrix3x4 offsetInverse;
    Matrix3x4InvertRigid(MatrixFromQuatAndOrigin(target.m_OffsetRotation, target.m_OffsetPosition), offsetInverse);
    Matrix3x4 ideal;
    Matrix3x4Concat(boneMatrices[limb.end], offsetInverse, ideal);
    Matrix3x4ToQuatAndOrigin(ideal, target.m_IdealRotation, target.m_IdealPosition);
    target.m_FullHold = target.m_HoldWeight == 1.0f ? 1 : 0;

    // A latch holds only while the frames follow one another.
    if (m_FrameCounter < 0 || target.m_LastFrame < m_FrameCounter - 1 || target.m_LastFrame > m_FrameCounter)
    {
        target.m_Latched = 0;
        target.m_LastHoldWeight = 0.0f;
    }
    target.m_LastFrame = m_FrameCounter;

    target.m_EstimatePosition = target.m_IdealPosition;
    target.m_EstimateRotation = target.m_IdealRotation;
    if (target.m_Latched)
        FollowLatch(target);

    const float thigh = Vec3Length(knee - hip);
    const float shin = Vec3Length(foot - knee);
    if (target.m_Latched && target.m_HoldWeight > kReleaseCheckHold)
    {
        const float reach = Vec3Length(foot + target.m_ErrorPosition - hip);
        const bool outOfReach = reach < fabsf(thigh - shin) || reach * kReachableShare > thigh + shin;
        const bool turnedTooFar = 2.0f * fabsf(target.m_ErrorRotation.w) - 1.0f < kLargestErrorTurn;
        if (outOfReach || turnedTooFar)
            target.m_ReleaseRequestTime = m_Time;
    }
    FillTraceBlock(target, hip, knee, thigh, shin);
}

void CIKSolverContext::RefreshTargets(const Vec3* positions, const Quat* rotations, Matrix3x4* boneMatrices,
                                      BoneSet256& computed)
{
    ClearTargetsForRefresh();
    for (int chain = 0; chain < m_RuleLists.Count(); ++chain)
    {
        const CUtlDynArray<IKRuleEntry>& list = m_RuleLists[chain];
        for (int i = 0; i < list.Count(); ++i)
            ApplyRuleToTarget(list[i]);
    }
    for (int slot = 0; slot < m_TargetCount; ++slot)
        if (m_Targets[slot].m_Weight > 0.0f)
            RefreshTarget(m_Targets[slot], positions, rotations, boneMatrices, computed);
}
