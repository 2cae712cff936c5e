// The weight ramps of IK rules over an animation's cycle, a rule's goal at a
// cycle, and the blend of one rule over the animations a sequence mixes.
#include <math.h>
#include <string.h>

#include "animation/animdecode.h"
#include "animation/bonequat.h"
#include "animation/iksolvercontext.h"
#include "animation/posemath.h"
#include "math/angles.h"
#include "math/quaternion.h"
#include "math/vector.h"
#include "studio/studioanimdata.h"

namespace {

// A rule window that runs past the end of the cycle continues at the start
// of the next one.
float WrappedCycle(float cycle, float start, float end)
{
    return end > 1.0f && cycle < start ? cycle + 1.0f : cycle;
}

// The window's weight at an already wrapped cycle: a smooth rise from start
// to peak, full to tail, a smooth fall to end.
float WindowWeight(float c, float start, float peak, float tail, float end)
{
    if (c < start)
        return 0.0f;
    if (c < peak)
        return SmoothStep((c - start) / (peak - start));
    if (c < tail)
        return 1.0f;
    if (c < end)
        return SmoothStep(1.0f - (c - tail) / (end - tail));
    return 0.0f;
}

// Frames further out than this are garbage in the model data; keeping the
// position in range keeps the conversion to a frame number defined.
constexpr float kFarthestFrame = 1.0e8f;

void SplitFramePosition(float position, int& frame, float& fraction)
{
    if (!(position > -kFarthestFrame))
        position = -kFarthestFrame;
    if (position > kFarthestFrame)
        position = kFarthestFrame;
    const float whole = floorf(position);
    frame = int(whole);
    fraction = position - whole;
}

}  // namespace

float IKRuleEntry::RampWeight(float cycle) const
{
    return WindowWeight(WrappedCycle(cycle, m_Start, m_End), m_Start, m_Peak, m_Tail, m_End);
}

bool IKRuleEntry::InHoldPhase(float cycle) const
{
    const float c = WrappedCycle(cycle, m_Start, m_End);
    return c >= m_Peak && c < m_End;
}

float IKRuleEntry::ReleaseProgress(float cycle) const
{
    const float c = WrappedCycle(cycle, m_Start, m_End);
    return c > m_Tail && c < m_End ? (c - m_Tail) / (m_End - m_Tail) : 0.0f;
}

// ---- Rules of the model data ---------------------------------------------------------

namespace {

// Below this a rule's weight is nothing, unless the rule keeps a foot on the
// ground.
constexpr float kRuleWeightFloor = 0.0001f;
// Error records closer to a whole frame than this are not interpolated.
constexpr float kErrorInterpolateAbove = 0.001f;

template <class T>
const T* RuleData(const StudioIKRule& rule, int32_t offset)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&rule) + offset);
}

}  // namespace

float StudioIKRule::FrameAndWeightAtCycle(const StudioAnimDesc& animation, float cycle, int& frame,
                                          float& fraction) const
{
    const float c = WrappedCycle(cycle, m_Start, m_End);
    if (c < m_Start)
    {
        frame = m_FirstFrame;
        fraction = 0.0f;
        return 0.0f;
    }
    const float within = (c < m_End ? c : m_End) - m_Start;
    SplitFramePosition(float(animation.m_FrameCount - 1) * within + float(m_FirstFrame), frame, fraction);
    return WindowWeight(c, m_Start, m_Peak, m_Tail, m_End);
}

bool StudioIKRule::ErrorAtCycle(const CStudioHdr*, const StudioIKRule& rule, const StudioAnimDesc& animation,
                                float cycle, Vec3& position, Quat& rotation, float& weight)
{
    int frame = 0;
    float fraction = 0.0f;
    weight = rule.FrameAndWeightAtCycle(animation, cycle, frame, fraction);
    weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    if (rule.m_Type != IK_RULE_GROUND && weight < kRuleWeightFloor)
        return false;

    const int record = frame - rule.m_FirstFrame;
    if (rule.m_ErrorTableOffset != 0)
    {
        // The window never reaches before the rule's first frame; a record
        // number below it only comes from a broken frame count.
        if (record < 0)
            return false;
        const StudioIKErrorRecord* errors = RuleData<StudioIKErrorRecord>(rule, rule.m_ErrorTableOffset) + record;
        StudioIKErrorRecord here;
        memcpy(&here, errors, sizeof(here));
        position = here.m_Position;
        rotation = here.m_Rotation;
        if (fraction >= kErrorInterpolateAbove)
        {
            StudioIKErrorRecord next;
            memcpy(&next, errors + 1, sizeof(next));
            QuatBlend(here.m_Rotation, next.m_Rotation, fraction, rotation);
            position = here.m_Position * (1.0f - fraction) + next.m_Position * fraction;
        }
        return true;
    }
    if (rule.m_CompressedErrorOffset != 0)
    {
        RuleData<StudioLocalAnim>(rule, rule.m_CompressedErrorOffset)->Decode(record, fraction, position, rotation);
        return true;
    }
    weight = 0.0f;
    return false;
}

const char* StudioIKRule::AttachmentName() const
{
    return m_AttachmentNameOffset != 0 ? RuleData<char>(*this, m_AttachmentNameOffset) : nullptr;
}

namespace {

constexpr int kBlendAnimations = 4;
// Rules whose starts lie further apart than this are taken to straddle the
// cycle's end.
constexpr float kStraddleDistance = 0.5f;
// A looping ground rule that covers more of the cycle than this keeps its foot
// planted between its end and its next start.
constexpr float kGroundRuleSpan = 0.75f;
constexpr float kGroundRuleKeptWeight = 0.001f;
constexpr float kWholeTotal = 0.999f;

// The span record standing in for rule index of an animation whose rules are
// not loaded; null when the animation has no span table.
const StudioSpanIKRule* SpanRule(const StudioAnimDesc& animation, int index)
{
    if (animation.m_SpanRuleOffset == 0)
        return nullptr;
    return reinterpret_cast<const StudioSpanIKRule*>(reinterpret_cast<const uint8_t*>(&animation) +
                                                     animation.m_SpanRuleOffset) +
           index;
}

struct RuleWindow
{
    float start, peak, tail, end;
};

RuleWindow WindowOf(const StudioIKRule* rule, const StudioSpanIKRule* span)
{
    if (rule)
        return RuleWindow{rule->m_Start, rule->m_Peak, rule->m_Tail, rule->m_End};
    StudioSpanIKRule record;
    memcpy(&record, span, sizeof(record));
    return RuleWindow{AnimHalfToFloat(record.m_Window[0]), AnimHalfToFloat(record.m_Window[1]),
                      AnimHalfToFloat(record.m_Window[2]), AnimHalfToFloat(record.m_Window[3])};
}

bool TypeCarriesError(int type)
{
    return type == IK_RULE_BONE || type == IK_RULE_WORLD || type == IK_RULE_GROUND || type == IK_RULE_ATTACHMENT;
}

// Each animation's record of one rule: the rule itself, or where the
// animation's rules are not loaded the span record standing in for it.
struct BlendRecords
{
    const StudioIKRule* rules[kBlendAnimations] = {};
    const StudioSpanIKRule* spans[kBlendAnimations] = {};
};

void AddWeightedWindow(IKRuleEntry& entry, const RuleWindow& window, float shift, float weight)
{
    entry.m_Start += (window.start + shift) * weight;
    entry.m_Peak += (window.peak + shift) * weight;
    entry.m_Tail += (window.tail + shift) * weight;
    entry.m_End += (window.end + shift) * weight;
}

void ShiftWindow(IKRuleEntry& entry, float shift)
{
    entry.m_Start += shift;
    entry.m_Peak += shift;
    entry.m_Tail += shift;
    entry.m_End += shift;
}

// The entry's window: each weighted animation's rule window weighed in,
// shifted by a whole cycle where it lies on the other side of the cycle's
// end from the first, then the sum moved back into the cycle. Also finds
// the records; false when an animation lacks the rule, the animations
// disagree on their rule count, or none weighs in.
bool BlendRuleWindow(StudioAnimDesc* const animations[kBlendAnimations], const float weights[kBlendAnimations],
                     int ruleIndex, BlendRecords& records, IKRuleEntry& entry)
{
    bool anyContributes = false;
    float referenceStart = 0.0f;
    for (int i = 0; i < kBlendAnimations; ++i)
    {
        if (weights[i] == 0.0f)
            continue;
        if (!animations[i])
            return false;
        const StudioAnimDesc& animation = *animations[i];
        if (animation.m_RuleCount <= ruleIndex || animation.m_RuleCount != animations[0]->m_RuleCount)
            return false;
        records.rules[i] = StudioAnimationRuleRecord(&animation, ruleIndex);
        if (!records.rules[i])
        {
            records.spans[i] = SpanRule(animation, ruleIndex);
            if (!records.spans[i])
                return false;
        }
        const RuleWindow window = WindowOf(records.rules[i], records.spans[i]);
        float shift = 0.0f;
        if (!anyContributes)
            referenceStart = window.start;
        else if (window.start - referenceStart > kStraddleDistance)
            shift = -1.0f;
        else if (window.start - referenceStart < -kStraddleDistance)
            shift = 1.0f;
        anyContributes = true;
        AddWeightedWindow(entry, window, shift, weights[i]);
    }
    if (!anyContributes)
        return false;
    const float wrap = entry.m_Start > 1.0f ? -1.0f : (entry.m_Start < 0.0f ? 1.0f : 0.0f);
    ShiftWindow(entry, wrap);
    return true;
}

// The entry's weight at the cycle; false when the rule weighs nothing there.
// A looping ground rule spanning most of the cycle keeps a trace of weight
// outside its window and is read at its end.
bool WeighRuleAtCycle(const StudioAnimDesc& first, int ruleIndex, IKRuleEntry& entry, float& cycle)
{
    entry.m_Weight = entry.RampWeight(cycle);
    if (entry.m_Weight > kGroundRuleKeptWeight)
        return true;
    const StudioIKRule* firstRule = StudioAnimationRuleRecord(&first, ruleIndex);
    const bool keepsGround = firstRule && (first.m_Flags & StudioAnimDesc::LOOPING) &&
                             firstRule->m_Type == IK_RULE_GROUND && entry.m_End - entry.m_Start > kGroundRuleSpan;
    if (!keepsGround)
        return false;
    entry.m_Weight = kGroundRuleKeptWeight;
    cycle = entry.m_End - kGroundRuleKeptWeight;
    return true;
}

// Weighs one animation's rule into the entry; true when its weight counts
// toward the total the goal is divided by, which a rule whose error cannot
// be read at the cycle does not.
bool BlendRuleRecord(const CStudioHdr* hdr, const StudioIKRule& rule, const StudioAnimDesc& animation, float cycle,
                     float w, IKRuleEntry& entry)
{
    entry.m_Type = rule.m_Type;
    entry.m_Chain = rule.m_Chain;
    entry.m_Bone = rule.m_Bone;
    entry.m_TargetSlot = rule.m_TargetSlot;
    entry.m_Height += rule.m_Height * w;
    entry.m_Radius += rule.m_Radius * w;
    entry.m_Floor += rule.m_Floor * w;
    entry.m_FootBox[0] += rule.m_FootBox[0] * w;
    entry.m_FootBox[1] += rule.m_FootBox[1] * w;
    entry.m_ReleaseProgress += entry.ReleaseProgress(cycle) * w;
    if (!TypeCarriesError(rule.m_Type))
        return true;
    Vec3 position;
    Quat rotation;
    float errorWeight;
    if (!StudioIKRule::ErrorAtCycle(hdr, rule, animation, cycle, position, rotation, errorWeight))
        return false;
    entry.m_Position = entry.m_Position + position * w;
    QuatAddScaledAligned(entry.m_Rotation, w, rotation, entry.m_Rotation);
    return true;
}

// A span record stands for a rule that lets its chain go.
void BlendSpanRecord(const StudioSpanIKRule* spanRecord, float cycle, float w, IKRuleEntry& entry)
{
    StudioSpanIKRule span;
    memcpy(&span, spanRecord, sizeof(span));
    entry.m_Type = IK_RULE_RELEASE;
    entry.m_Chain = span.m_Chain;
    entry.m_Bone = -1;
    entry.m_TargetSlot = span.m_TargetSlot;
    entry.m_ReleaseProgress += entry.ReleaseProgress(cycle) * w;
}

// The weighted sum of every animation's rule values, the goal (position and
// rotation) among them; returns the total weight the goal carries.
float BlendRuleValues(const CStudioHdr* hdr, StudioAnimDesc* const animations[kBlendAnimations],
                      const float weights[kBlendAnimations], const BlendRecords& records, float cycle,
                      IKRuleEntry& entry)
{
    entry.m_Position = Vec3(0.0f, 0.0f, 0.0f);
    entry.m_Rotation = Quat(0.0f, 0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    for (int i = 0; i < kBlendAnimations; ++i)
    {
        const float w = weights[i];
        if (w == 0.0f)
            continue;
        const StudioIKRule* rule = records.rules[i];
        if (rule)
        {
            if (BlendRuleRecord(hdr, *rule, *animations[i], cycle, w, entry))
                total += w;
        }
        else
        {
            BlendSpanRecord(records.spans[i], cycle, w, entry);
            total += w;
        }
        entry.m_HoldWeight = entry.InHoldPhase(cycle) ? entry.m_Weight : 0.0f;
        if (entry.m_Type == IK_RULE_ATTACHMENT && rule)
            entry.m_AttachmentName = rule->AttachmentName();
    }
    return total;
}

// A goal carrying less than the whole weight is scaled up to it.
void DivideGoalByTotal(float total, IKRuleEntry& entry)
{
    if (total >= kWholeTotal)
        return;
    entry.m_Position = entry.m_Position * (1.0f / total);
    QuatScale(entry.m_Rotation, 1.0f / total, entry.m_Rotation);
}

}  // namespace

bool CStudioHdr::BlendSequenceIKRule(const StudioSequenceDesc&, int sequenceIndex, float cycle, int ruleIndex,
                                     const float*, StudioAnimDesc* const animations[4], const float weights[4],
                                     IKRuleEntry& entry) const
{
    memset(&entry, 0, sizeof(entry));
    if (!animations[0])
        return false;
    BlendRecords records;
    if (!BlendRuleWindow(animations, weights, ruleIndex, records, entry) ||
        !WeighRuleAtCycle(*animations[0], ruleIndex, entry, cycle))
        return false;
    const float total = BlendRuleValues(this, animations, weights, records, cycle, entry);
    if (total <= kRuleWeightFloor)
        return false;
    DivideGoalByTotal(total, entry);
    if (entry.m_Type == IK_RULE_BONE && entry.m_Bone != -1)
    {
        entry.m_Bone = SequenceBoneToModel(sequenceIndex, entry.m_Bone);
        if (entry.m_Bone == -1)
            return false;
    }
    QuatNormalize(entry.m_Rotation);
    return true;
}

// ---- Target slots ----------------------------------------------------------------

void IKTargetSlot::AttachOwner(int owner, const Vec3& origin, const EulerAngles& angles)
{
    m_OwnerIndex = owner;
    m_OwnerOrigin = origin;
    m_OwnerAngles = angles;
}

void IKTargetSlot::DetachOwner()
{
    m_OwnerIndex = -1;
}

void IKTargetSlot::FollowOwner(int, const Vec3& origin, const EulerAngles& angles)
{
    if (Vec3Equal(origin, m_OwnerOrigin) && FloatTripleEqual(&angles.x, &m_OwnerAngles.x))
        return;
    // Carry the latched transform from the owner's stored frame into its new
    // one, so a held foot moves with whatever it stands on.
    Matrix3x4 newOwner;
    Matrix3x4 oldOwner;
    Matrix3x4 oldOwnerInverse;
    Matrix3x4FromAnglesAndOrigin(angles, origin, newOwner);
    Matrix3x4FromAnglesAndOrigin(m_OwnerAngles, m_OwnerOrigin, oldOwner);
    Matrix3x4InvertRigid(oldOwner, oldOwnerInverse);
    Matrix3x4 moved;
    Matrix3x4 latched;
    Matrix3x4Concat(oldOwnerInverse, MatrixFromQuatAndOrigin(m_LatchedRotation, m_LatchedPosition), moved);
    Matrix3x4Concat(newOwner, moved, latched);
    Matrix3x4ToQuatAndOrigin(latched, m_LatchedRotation, m_LatchedPosition);
}

void IKTargetSlot::SetEstimateAngles(const EulerAngles& angles)
{
    QuatFromAngles(angles, m_EstimateRotation);
}

void IKTargetSlot::AlignEstimateToNormal(const Vec3& normal)
{
    Matrix3x4 estimate;
    Matrix3x4FromQuat(m_EstimateRotation, estimate);
    Vec3 reference;
    Matrix3x4GetColumn(estimate, 1, reference);
    Vec3 forward;
    Vec3 left;
    Vec3Cross(reference, normal, forward);
    Vec3Cross(normal, forward, left);
    QuatFromBasisVectors(forward, -left, normal, m_EstimateRotation);
}

void IKTargetSlot::SetEstimateOnSlope(const Vec3& position, const Vec3& normal)
{
    m_EstimatePosition = position;
    if (normal.z > 0.9999f)
        return;
    // The foot's radius touches the slope before its centre would: sink the
    // goal by how far the slope falls away over that radius.
    if (normal.z > 0.707f)
        m_EstimatePosition.z -= m_Radius * sqrtf(1.0f - normal.z * normal.z) / normal.z;
    else
        m_EstimatePosition.z -= m_Radius;
}

void IKTargetSlot::LatchIdeal()
{
    m_LatchedPosition = m_IdealPosition;
    m_LatchedRotation = m_IdealRotation;
    m_ErrorPosition = Vec3(0, 0, 0);
    m_ErrorRotation = Quat(0, 0, 0, 0);
    m_HoldWeight = 0.0f;
    m_Weight = 0.0f;
    m_OnGround = 0;
}

void IKTargetSlot::ShiftOrigin(const Vec3& shift)
{
    m_OffsetPosition = m_OffsetPosition - shift;
    m_IdealPosition = m_IdealPosition - shift;
    m_EstimatePosition = m_EstimatePosition - shift;
    m_LatchedPosition = m_LatchedPosition - shift;
}
