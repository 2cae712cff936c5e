// Questions asked of a model's sequences, pose parameters, attachments and
// bones that pose nothing: where the pose-parameter values fall in a
// sequence's blend grid, which animations it blends with which weights, how
// fast it cycles, how far it moves, and which bone or attachment has a name.
//
// Pose-parameter arrays hold one normalised value per model pose parameter
// (0 at the parameter's start, 1 at its end). A null array reads as all 0.
#pragma once

#include "math/angles.h"
#include "math/vector.h"
#include "studio/studio.h"

// Largest number of pose parameters a caller's array holds.
constexpr int MAX_POSE_PARAMETERS = 24;

// Delta (additive) bit of an animation record's flags.
constexpr int32_t ANIM_FLAG_DELTA = 0x4;

// One piece of an animation's root movement, as the model data stores it.
struct StudioMovement
{
    int32_t m_EndFrame;
    int32_t m_Flags;
    float m_StartSpeed;
    float m_EndSpeed;
    float m_EndYaw;  // degrees
    Vec3 m_Direction;
    Vec3 m_EndPosition;
};
static_assert(sizeof(StudioMovement) == 44, "movement record layout");

// The blend grid of a sequence record: which animations, on which axes.
struct SequenceBlendGrid
{
    int32_t gridOffset;  // from the record: int16 animation numbers, row after row
    int32_t columns;
    int32_t rows;
    int32_t poseParameter[2];
    float start[2];
    float end[2];
    int32_t poseKeyOffset;  // from the record: floats, columns then rows; 0 for none
};
SequenceBlendGrid ReadSequenceBlendGrid(const StudioSequenceDesc* sequence);
// Grid entry at (column, row), each clamped into the grid from both sides.
int SequenceGridEntry(const StudioSequenceDesc* sequence, int column, int row);

// The caller's normalised value of model pose parameter; 0, as for a null
// array, for a parameter the model lacks or the array cannot hold (models may
// have more than MAX_POSE_PARAMETERS).
float PoseParameterValue(const CStudioHdr* hdr, const float* poseParameters, int parameter);
// What is left of value once its whole units are taken off toward zero
// (-2.25 gives -0.25); 0 for a value that is not finite. Done in floating
// point: cycles and loop counts may lie far outside the int range.
float FractionalPart(float value);

int LocalPoseParameter(const CStudioHdr* hdr, const float* poseParameters, const StudioSequenceDesc* sequence,
                       int sequenceIndex, int axis, float& fraction);
void DefaultPoseParameters(const CStudioHdr* hdr, float* values, int count);
float SetPoseParameterValue(const CStudioHdr* hdr, int parameter, float value, float& normalised);
float GetPoseParameterValue(const CStudioHdr* hdr, int parameter, float normalised);

void SequenceBlendAnims(const CStudioHdr* hdr, const StudioSequenceDesc* sequence, int sequenceIndex,
                        const float* poseParameters, StudioAnimDesc* animations[4], float weights[4]);
int SequenceMaxFrame(const CStudioHdr* hdr, int sequence, const float* poseParameters);
float SequenceFrameRate(const CStudioHdr* hdr, int sequence, const float* poseParameters);
float SequenceCycleRate(const CStudioHdr* hdr, const StudioSequenceDesc* sequence, int sequenceIndex,
                        const float* poseParameters);
float SequenceDuration(const CStudioHdr* hdr, int sequence, const float* poseParameters);
bool SequenceMovement(const CStudioHdr* hdr, int sequence, float fromCycle, float toCycle,
                      const float* poseParameters, Vec3& position, EulerAngles& angles);
float SequenceDisplacement(const CStudioHdr* hdr, int sequence, float fromCycle, float toCycle,
                           const float* poseParameters, Vec3& position);
bool SequenceVelocity(const CStudioHdr* hdr, int sequence, float cycle, const float* poseParameters,
                      Vec3& velocity);
float SequenceCycleForDistance(const CStudioHdr* hdr, int sequence, const float* poseParameters, float distance);

bool AnimMovement(const StudioAnimDesc* animation, float cycle, Vec3& position, EulerAngles& angles);
bool AnimDeltaMovement(const StudioAnimDesc* animation, float fromCycle, float toCycle, Vec3& position,
                       EulerAngles& angles);
bool AnimVelocity(const StudioAnimDesc* animation, float cycle, Vec3& velocity);
float AnimCycleForDistance(const StudioAnimDesc* animation, float distance);

int FindAttachment(CStudioHdr* hdr, const char* name);
int FindRandomAttachment(const CStudioHdr* hdr, const char* text);
int FindBone(const CStudioHdr* hdr, const char* name);
const uint8_t* SequenceAttachedBlock(CStudioHdr* hdr, int sequence);
bool SequenceAnimationsResident(const CStudioHdr* hdr, int sequence);
const uint8_t* ModelHeaderBlock(const CStudioHdr* hdr);
float ModelHeaderFloat(const CStudioHdr* hdr);
