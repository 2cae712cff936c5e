// Pose setup: plays sequences of a model into a local-space pose, one
// position and rotation per bone relative to its parent. A caller fills the
// arrays with the bind pose, accumulates one or more sequences at their
// cycles and weights, and hands the pose to the bone-to-world step.
//
// Pose arrays are indexed by bone: positions packed at 12 bytes, rotations
// at 16 bytes on a 16-byte boundary. A model has at most 256 bones; a larger
// one is left unposed with a warning.
#pragma once

#include "math/quaternion.h"
#include "math/vector.h"
#include "studio/studio.h"

class CIKSolverContext;

// Told of every accumulation, before it changes the pose.
class IPoseObserver
{
public:
    // Reserved: pose setup never calls it.
    virtual void OnPoseBegin() {}
    virtual void OnAccumulatePose(const CStudioHdr* hdr, CIKSolverContext* ikContext, Vec3* positions,
                                  Quat* rotations, int sequence, float cycle, const float* poseParameters,
                                  int boneMask, float weight, float time) = 0;

protected:
    ~IPoseObserver() = default;
};

// Copies the model's default pose into the masked bones (all bones when the
// model keeps its defaults in a column table).
void InitBindPose(const CStudioHdr* hdr, Vec3* positions, Quat* rotations, int boneMask);

// The state of one posing pass. Pose parameters are normalised (0 at a
// parameter's start, 1 at its end); a null array reads as all 0.
class CPoseSetupImpl
{
public:
    CPoseSetupImpl(const CStudioHdr* hdr, int boneMask, const float* poseParameters, IPoseObserver* observer);

    // Blends the sequence at the cycle into the pose with the weight (clamped
    // to 0..1), then its layers on top; a negative sequence changes nothing.
    // A layer that leads back to a sequence still playing is not played.
    // Locks of the sequence keep their limbs where the pose had them. With an
    // IK context the sequence's IK rules are collected into it.
    void AccumulatePose(Vec3* positions, Quat* rotations, int sequence, float cycle, float weight, float time,
                        CIKSolverContext* ikContext);
    // Plays every autoplay sequence of the model at weight 1, its cycle
    // following time.
    void AccumulateAutoplaySequences(Vec3* positions, Quat* rotations, float time, CIKSolverContext* ikContext);

    const CStudioHdr* StudioHdr() const { return m_pStudioHdr; }
    int BoneMask() const { return m_BoneMask; }
    // False (with a one-time warning) for a model too large for the pose arrays.
    bool FitsPoseArrays() const;

private:
    // Layers nest at most this deep below the caller's sequence.
    static constexpr int kMaxLayerDepth = 32;

    // A sequence already on the current layer path is not played again, nor
    // one past the depth or the per-call limit (each with a one-time warning).
    bool MayPlay(const StudioSequenceDesc& sequenceDesc, int sequence) const;
    bool IsPlaying(const StudioSequenceDesc& sequenceDesc) const;
    void AddLocalLayers(Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc, int sequence,
                        float cycle, float weight, float time, CIKSolverContext* ikContext);
    void AddSequenceLayers(Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc, int sequence,
                           float cycle, float weight, float time, CIKSolverContext* ikContext);
    // The layer's driving value over its window: the cycle, or its pose parameter.
    float LayerDrivingValue(const StudioSequenceLayer& layer, int sequence, float cycle) const;
    void BlendSequenceInto(Vec3* positions, Quat* rotations, const StudioSequenceDesc& sequenceDesc, int sequence,
                           float cycle, float weight, float time, CIKSolverContext* ikContext);

    const CStudioHdr* m_pStudioHdr;
    int m_BoneMask;
    const float* m_pPoseParameters;
    IPoseObserver* m_pObserver;
    int m_LayerDepth;  // accumulations in progress, the caller's included
    const StudioSequenceDesc* m_LayerPath[kMaxLayerDepth];  // their records, outermost first
    int m_Accumulations;  // sequences played since the caller's call began
};

// The handle callers pose through; it owns its CPoseSetupImpl.
class CPoseSetup
{
public:
    CPoseSetup(const CStudioHdr* hdr, int boneMask, const float* poseParameters = nullptr,
               IPoseObserver* observer = nullptr);
    ~CPoseSetup();
    CPoseSetup(const CPoseSetup&) = delete;
    CPoseSetup& operator=(const CPoseSetup&) = delete;

    const CStudioHdr* GetStudioHdr() const;
    // The bind pose of the masked bones.
    void InitPose(Vec3* positions, Quat* rotations) const;
    void AccumulatePose(Vec3* positions, Quat* rotations, int sequence, float cycle, float weight, float time,
                        CIKSolverContext* ikContext = nullptr);
    void AccumulateAutoplaySequences(Vec3* positions, Quat* rotations, float time,
                                     CIKSolverContext* ikContext = nullptr);
    // Moves and turns the setup's masked bones by the model's bone
    // controllers at the given controller values.
    void CalcBoneAdj(Vec3* positions, Quat* rotations, const float* controllerValues) const;

private:
    CPoseSetupImpl* m_pImpl;
};
