/*
 * Builds a model's skeleton pose by blending sequences into caller-owned arrays of bone positions
 * and rotations. CPoseSetup forwards to a CPoseSetupImpl, whose AccumulatePose vets a sequence and
 * hands it to BlendSequenceInto. That computes the sequence in a scratch pose, blends it into the
 * caller's arrays, and calls AccumulatePose again for the sequence's layers. The recursion shares
 * m_LayerPath, m_LayerDepth and m_Accumulations, which stop cycles, deep nesting and runaway work.
 * InitPose is meant to fill the arrays before sequences are accumulated, since blending starts
 * from what they already hold.
 */
#include "animation/posesetup.h"

#include <stdint.h>

#include <atomic>

#include "animation/animdecode.h"
#include "animation/boneblend.h"
#include "animation/bonepools.h"
#include "animation/bonesetupvars.h"
#include "animation/bonetoworld.h"
#include "animation/iksolvercontext.h"
#include "animation/sequenceinfo.h"
#include "animation/sequencepose.h"
#include "foundation/profilescope.h"
#include "keel/dbg.h"
#include "keel/platform.h"

namespace {

// Layers may name sequences that layer in turn. Without a cycle the work can
// still double with every level (two layers naming the same sequence), so one
// call plays at most this many sequences, its own included.
constexpr int kMaxAccumulationsPerCall = 256;

// These flags are shared by all models and threads. The atomic exchange lets one caller see false,
// so each kind of warning is printed once per process, for the first model that hits it.
std::atomic<bool> g_WarnedTooManyBones{false};
std::atomic<bool> g_WarnedLayerDepth{false};
std::atomic<bool> g_WarnedLayerCycle{false};
std::atomic<bool> g_WarnedLayerBudget{false};

bool IsAligned16(const void* pointer)
{
    return (reinterpret_cast<uintptr_t>(pointer) & 15) == 0;
}

// NaN weighs nothing.
float ClampWeight(float weight)
{
    return !(weight > 0.0f) ? 0.0f : (weight > 1.0f ? 1.0f : weight);
}

// A layer's weight at value v inside its window [start, end), or false when v
// lies outside it. The ramp rises from start to peak and falls from tail to
// end; a cross-fading layer past its tail shares the weight it leaves with
// the caller's.
bool LayerWeight(const StudioSequenceLayer& layer, float v, float weight, float& layerWeight)
{
    // Written so that NaN lies outside every window.
    if (!(v >= layer.m_Start && v < layer.m_End))
        return false;
    // Between peak and tail the ramp stays at 1. With start 0.2 and peak 0.4, v = 0.25 gives h =
    // 0.05 / 0.2 = 0.25. A peak equal to the start, or a tail equal to the end, makes a hard edge
    // instead of a ramp.
    float h = 1.0f;
    if (v < layer.m_Peak && layer.m_Peak != layer.m_Start)
        h = (v - layer.m_Start) / (layer.m_Peak - layer.m_Start);
    else if (v > layer.m_Tail && layer.m_Tail != layer.m_End)
        h = (layer.m_End - v) / (layer.m_End - layer.m_Tail);
    // Easing flattens both ends of the ramp and keeps 0, 0.5 and 1 where they are: h = 0.25
    // becomes 0.1875 - 0.03125 = 0.15625.
    if (layer.m_Flags & StudioSequenceLayer::EASE)
        h = 3.0f * h * h - 2.0f * h * h * h;
    const float l = h * weight;
    if ((layer.m_Flags & StudioSequenceLayer::CROSS_FADE) && v > layer.m_Tail)
    {
        // With weight 0.5 and h = 0.5, l is 0.25 and shared is 0.75, so the layer gets 1/3. At
        // full weight shared equals l and the layer gets 1 however far the ramp has fallen. The
        // zero test covers weight 1 with l = 0, which would divide 0 by 0.
        const float shared = 1.0f - weight + l;
        layerWeight = shared != 0.0f ? l / shared : 0.0f;
    }
    else
    {
        // NO_WEIGHT_SCALE passes on the ramp alone, so such a layer can play strongly even when
        // its parent weighs little. The cross-fade branch above does not consult this flag.
        layerWeight = (layer.m_Flags & StudioSequenceLayer::NO_WEIGHT_SCALE) ? h : l;
    }
    return true;
}

// Rescales the parent's cycle so that the layer runs once through its window: with a window from
// 0.2 to 0.6, cycle 0.3 becomes 0.25. Start and end must differ; both callers deal with equal ones
// before they get here.
float CycleInWindow(const StudioSequenceLayer& layer, float cycle)
{
    return (cycle - layer.m_Start) / (layer.m_End - layer.m_Start);
}

}  // namespace

// ---- Bind pose ------------------------------------------------------------------------------

void InitBindPose(const CStudioHdr* hdr, Vec3* positions, Quat* rotations, int boneMask)
{
    // The loop below has no limit of its own on the bone count. The calls in this source reach it
    // only after FitsPoseArrays has accepted the model.
    const StudioBoneDefaultTable defaults(hdr->Header());
    // Defaults kept in columns are copied whole, mask or not.
    const bool everyBone = defaults.HasColumns();
    for (int bone = 0; bone < defaults.BoneCount(); ++bone)
    {
        // Bones outside the mask keep whatever the arrays held before.
        if (!everyBone && !(hdr->BoneFlags(bone) & boneMask))
            continue;
        const StudioBoneDefaults values = defaults.Bone(bone);
        positions[bone] = values.m_Position;
        rotations[bone] = UnitRotation(values.m_Rotation);
    }
}

// ---- Accumulation -----------------------------------------------------------------------------

CPoseSetupImpl::CPoseSetupImpl(const CStudioHdr* hdr, int boneMask, const float* poseParameters,
                               IPoseObserver* observer)
    : m_pStudioHdr(hdr), m_BoneMask(boneMask), m_pPoseParameters(poseParameters), m_pObserver(observer),
      m_LayerDepth(0), m_Accumulations(0)
{
}

// Guards the fixed-size pose arrays, so it has to be asked before anything writes to them by bone
// number.
bool CPoseSetupImpl::FitsPoseArrays() const
{
    const int boneCount = m_pStudioHdr->BoneCount();
    if (boneCount <= kScratchPoolBones)
        return true;
    if (!g_WarnedTooManyBones.exchange(true))
        Warning("Model %s has %d bones; poses hold at most %d, so it is not posed\n",
                m_pStudioHdr->Header()->DisplayName(), boneCount, kScratchPoolBones);
    return false;
}

void CPoseSetupImpl::AccumulatePose(Vec3* positions, Quat* rotations, int sequence, float cycle, float weight,
                                    float time, CIKSolverContext* ikContext)
{
    CProfileScope scope("AccumulatePose", "Unaccounted", 1);
    if (cl_use_simd_bones.GetInt() != 0 && !IsAligned16(rotations) && Plat_IsInDebugSession())
        __asm__ volatile("int3");

    // A weight of 0 does not end the call: the sequence still runs, and a NO_WEIGHT_SCALE layer
    // under it can still show.
    weight = ClampWeight(weight);
    if (sequence < 0 || !FitsPoseArrays())
        return;
    // Depth 0 marks a call from outside rather than from a layer, so the budget is renewed there
    // and shared by everything nested below it.
    if (m_LayerDepth == 0)
        m_Accumulations = 0;
    const StudioSequenceDesc* sequenceDesc = m_pStudioHdr->VirtualModelSequenceDesc(sequence);
    if (!sequenceDesc || !MayPlay(*sequenceDesc, sequence))
        return;
    // MayPlay has just checked that m_LayerDepth is below kMaxLayerDepth, which keeps this write
    // inside the path. The matching decrement follows the call, so an early return inside
    // BlendSequenceInto still leaves the depth balanced.
    m_LayerPath[m_LayerDepth++] = sequenceDesc;
    ++m_Accumulations;
    BlendSequenceInto(positions, rotations, *sequenceDesc, sequence, cycle, weight, time, ikContext);
    --m_LayerDepth;
}

// Looks only at the chain of sequences now open, from the outermost down. Two sibling layers may
// therefore play the same sequence, because the first has left the path before the second starts.
bool CPoseSetupImpl::IsPlaying(const StudioSequenceDesc& sequenceDesc) const
{
    for (int depth = 0; depth < m_LayerDepth; ++depth)
    {
        if (m_LayerPath[depth] == &sequenceDesc)
            return true;
    }
    return false;
}

// A refusal drops this sequence and what it would have layered; the caller's loop carries on with
// its next layer. The depth test also protects the write into m_LayerPath.
bool CPoseSetupImpl::MayPlay(const StudioSequenceDesc& sequenceDesc, int sequence) const
{
    // Records, not numbers, are compared: a number outside the model plays
    // record 0 under another name.
    if (IsPlaying(sequenceDesc))
    {
        if (!g_WarnedLayerCycle.exchange(true))
            Warning("Model %s: a layer leads back to sequence %d, which is already playing; it is not played again\n",
                    m_pStudioHdr->Header()->DisplayName(), sequence);
        return false;
    }
    if (m_LayerDepth >= kMaxLayerDepth)
    {
        if (!g_WarnedLayerDepth.exchange(true))
            Warning("Model %s: layers of sequence %d nest deeper than %d; the deeper layers are not played\n",
                    m_pStudioHdr->Header()->DisplayName(), sequence, kMaxLayerDepth);
        return false;
    }
    if (m_Accumulations >= kMaxAccumulationsPerCall)
    {
        if (!g_WarnedLayerBudget.exchange(true))
            Warning("Model %s: layers play more than %d sequences in one pose; sequence %d and the rest are not "
                    "played\n",
                    m_pStudioHdr->Header()->DisplayName(), kMaxAccumulationsPerCall, sequence);
        return false;
    }
    return true;
}

void CPoseSetupImpl::BlendSequenceInto(Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc,
                                       int sequence, float cycle, float weight, float time,
                                       CIKSolverContext* ikContext)
{
    // Declared outside the inner block because the locks are captured before the blend and applied
    // after the last layer.
    CIKSolverContext locks;
    {
        // The scratch pose lives only until the block closes, so it is gone before
        // AddSequenceLayers recurses. Local layers recurse while it is still in use, since they
        // blend into it.
        const ScratchPose pose;
        // Without scratch blocks the pose stays as it was.
        if (!pose.IsValid())
            return;
        // The observer sees the caller's pose before this sequence changes it, and is called for
        // nested layers as well.
        if (m_pObserver)
            m_pObserver->OnAccumulatePose(m_pStudioHdr, ikContext, positions, rotations, sequence, cycle,
                                          m_pPoseParameters, m_BoneMask, weight, time);
        if (sequenceDesc.m_LockCount != 0)
        {
            locks.Setup(m_pStudioHdr, EulerAngles(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f), 0.0f, 0, m_BoneMask);
            // Must run before SlerpBones, while the arrays still hold the pose the locks are to be
            // taken from.
            locks.CaptureSequenceLocks(sequenceDesc, positions, rotations);
        }
        if (sequenceDesc.m_Flags & StudioSequenceDesc::LOCAL)
            InitBindPose(m_pStudioHdr, pose.Positions(), pose.Rotations(), m_BoneMask);
        if (CalcSequenceLocalPose(m_pStudioHdr, pose.Positions(), pose.Rotations(), sequenceDesc, sequence, cycle,
                                  m_pPoseParameters, m_BoneMask, time))
        {
            // Local layers get full weight because they blend into the scratch pose, which
            // SlerpBones then scales by weight as a whole. Passing weight here would count it
            // twice.
            AddLocalLayers(pose.Positions(), pose.Rotations(), sequenceDesc, sequence, cycle, 1.0f, time, ikContext);
            SlerpBones(m_pStudioHdr, rotations, positions, sequenceDesc, sequence, pose.Rotations(), pose.Positions(),
                       weight, m_BoneMask);
        }
    }
    // The order decides which rules survive, as a rule at full weight clears its chain's list.
    // Local layers have already added theirs, so this sequence can override them, and the layers
    // added next can override this sequence.
    if (ikContext)
        ikContext->CollectSequenceRules(sequenceDesc, sequence, cycle, m_pPoseParameters, weight);
    AddSequenceLayers(positions, rotations, sequenceDesc, sequence, cycle, weight, time, ikContext);
    if (sequenceDesc.m_LockCount != 0)
        locks.ApplySequenceLocks(sequenceDesc, positions, rotations);
}

// Plays the layers marked LOCAL_LAYER into the scratch pose of a LOCAL sequence; AddSequenceLayers
// skips those layers and blends the others into the caller's pose.
void CPoseSetupImpl::AddLocalLayers(Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc,
                                    int sequence, float cycle, float weight, float time,
                                    CIKSolverContext* ikContext)
{
    if (!(sequenceDesc.m_Flags & StudioSequenceDesc::LOCAL))
        return;
    for (int i = 0; i < sequenceDesc.m_LayerCount; ++i)
    {
        const StudioSequenceLayer& layer = sequenceDesc.Layer(i);
        if (!(layer.m_Flags & StudioSequenceLayer::LOCAL_LAYER))
            continue;
        const int layerSequence = m_pStudioHdr->SequenceToModel(sequence, layer.m_Sequence);
        // Equal start and end mean the layer has no window: it plays throughout, at the parent's
        // own cycle and weight. This also keeps CycleInWindow from dividing by zero.
        if (layer.m_Start == layer.m_End)
        {
            AccumulatePose(positions, rotations, layerSequence, cycle, weight, time, ikContext);
            continue;
        }
        float layerWeight;
        if (LayerWeight(layer, cycle, weight, layerWeight))
            AccumulatePose(positions, rotations, layerSequence, CycleInWindow(layer, cycle), layerWeight, time,
                           ikContext);
    }
}

// Gives the value that is held against the layer's window: the cycle, or a pose parameter in its
// own units. For a parameter running from -90 to 90, a normalised 0.75 gives -90 + 180 * 0.75 =
// 45. An unknown parameter counts as 0, which may still fall inside the window.
float CPoseSetupImpl::LayerDrivingValue(const StudioSequenceLayer& layer, int sequence, float cycle) const
{
    if (!(layer.m_Flags & StudioSequenceLayer::DRIVEN_BY_POSE))
        return cycle;
    const int layerSequence = m_pStudioHdr->SequenceToModel(sequence, layer.m_Sequence);
    // The parameter number is resolved through the layer's sequence, not the parent's.
    const int parameter = m_pStudioHdr->SequencePoseParameterToModel(layerSequence, layer.m_PoseParameter);
    const StudioPoseParameter* record = parameter >= 0 ? m_pStudioHdr->PoseParameterRecord(parameter) : nullptr;
    if (!record)
        return 0.0f;
    const float normalised = PoseParameterValue(m_pStudioHdr, m_pPoseParameters, parameter);
    return record->m_Start + (record->m_End - record->m_Start) * normalised;
}

void CPoseSetupImpl::AddSequenceLayers(Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc,
                                       int sequence, float cycle, float weight, float time,
                                       CIKSolverContext* ikContext)
{
    for (int i = 0; i < sequenceDesc.m_LayerCount; ++i)
    {
        const StudioSequenceLayer& layer = sequenceDesc.Layer(i);
        if (layer.m_Flags & StudioSequenceLayer::LOCAL_LAYER)
            continue;
        const int layerSequence = m_pStudioHdr->SequenceToModel(sequence, layer.m_Sequence);
        if (layer.m_Start == layer.m_End)
        {
            AccumulatePose(positions, rotations, layerSequence, cycle, weight, time, ikContext);
            continue;
        }
        const float v = LayerDrivingValue(layer, sequence, cycle);
        float layerWeight;
        if (!LayerWeight(layer, v, weight, layerWeight))
            continue;
        const bool drivenByPose = (layer.m_Flags & StudioSequenceLayer::DRIVEN_BY_POSE) != 0;
        // A window driven by a pose parameter is not measured in cycles, so such a layer keeps the
        // parent's cycle instead of a rescaled one.
        AccumulatePose(positions, rotations, layerSequence, drivenByPose ? cycle : CycleInWindow(layer, cycle),
                       layerWeight, time, ikContext);
    }
}

// Blends the model's flagged autoplay sequences over the pose at full weight, with the model's
// locks captured before the first and applied after the last. Each sequence is an outermost call
// and gets a fresh budget.
void CPoseSetupImpl::AccumulateAutoplaySequences(Vec3* positions, Quat* rotations, float time,
                                                 CIKSolverContext* ikContext)
{
    if (ikContext)
        ikContext->CaptureModelLocks(positions, rotations);
    const uint16_t* sequences = nullptr;
    const int count = StudioHeaderListAutoPlaySequences(m_pStudioHdr->Header(), &sequences);
    for (int i = 0; i < count; ++i)
    {
        const int sequence = sequences[i];
        const StudioSequenceDesc* sequenceDesc = m_pStudioHdr->VirtualModelSequenceDesc(sequence);
        if (!sequenceDesc || !(sequenceDesc->m_Flags & StudioSequenceDesc::FLAGGED))
            continue;
        // The cycle comes from time alone: at 0.5 cycles per second, 3.5 seconds make 1.75 loops,
        // which plays at cycle 0.75.
        const float loops = SequenceCycleRate(m_pStudioHdr, sequenceDesc, sequence, m_pPoseParameters) * time;
        AccumulatePose(positions, rotations, sequence, FractionalPart(loops), 1.0f, time, ikContext);
    }
    if (ikContext)
        ikContext->ApplyModelLocks(positions, rotations);
}

// ---- The handle -------------------------------------------------------------------------------

CPoseSetup::CPoseSetup(const CStudioHdr* hdr, int boneMask, const float* poseParameters, IPoseObserver* observer)
    : m_pImpl(new CPoseSetupImpl(hdr, boneMask, poseParameters, observer))
{
}

// The handle owns the implementation it created, but not the model, pose parameters or observer,
// which the implementation holds as plain pointers.
CPoseSetup::~CPoseSetup()
{
    delete m_pImpl;
    m_pImpl = nullptr;
}

const CStudioHdr* CPoseSetup::GetStudioHdr() const
{
    return m_pImpl->StudioHdr();
}

// For a model with too many bones the arrays are left untouched, so the caller must not count on
// them being filled.
void CPoseSetup::InitPose(Vec3* positions, Quat* rotations) const
{
    if (m_pImpl->FitsPoseArrays())
        InitBindPose(m_pImpl->StudioHdr(), positions, rotations, m_pImpl->BoneMask());
}

void CPoseSetup::AccumulatePose(Vec3* positions, Quat* rotations, int sequence, float cycle, float weight,
                                float time, CIKSolverContext* ikContext)
{
    m_pImpl->AccumulatePose(positions, rotations, sequence, cycle, weight, time, ikContext);
}

void CPoseSetup::AccumulateAutoplaySequences(Vec3* positions, Quat* rotations, float time,
                                             CIKSolverContext* ikContext)
{
    m_pImpl->AccumulateAutoplaySequences(positions, rotations, time, ikContext);
}

// The leading :: in the call picks the free function; inside the class the plain name would find
// this method instead.
void CPoseSetup::CalcBoneAdj(Vec3* positions, Quat* rotations, const float* controllerValues) const
{
    ::CalcBoneAdj(m_pImpl->StudioHdr(), positions, rotations, controllerValues, m_pImpl->BoneMask());
}
