/*
 * Works out the local pose of one sequence by blending the animations around a point in its blend
 * grid. CalcSequenceLocalPose finds the grid cell and the fractions s and t, settles the cycle,
 * then samples no more corners than the point needs: one on a cell corner, two on an edge, three
 * or four inside. CellCorners carries what the samples have in common, and Poses carries the
 * output arrays with two scratch poses. Blending works in place, so the order of sampling and
 * blending decides which scratch pose may be overwritten.
 */
#include "animation/sequencepose.h"

#include "animation/animdecode.h"
#include "animation/boneblend.h"
#include "animation/bonepools.h"
#include "animation/bonesetupvars.h"
#include "animation/sequenceinfo.h"

namespace {

// A middle weight this small is dropped, leaving a blend of two corners.
constexpr float kNegligibleWeight = 0.001f;

}  // namespace

namespace {

// Fractions this close to a cell's edge count as on it.
constexpr double kNearLowEdge = 0.001;
constexpr double kNearHighEdge = 0.999;

// Where a fraction lies along one axis of a cell. An edge place lets the caller leave out the
// corners on the far side, whose weight would be at most about a thousandth.
enum class CellPlace
{
    LOW_EDGE,
    INSIDE,
    HIGH_EDGE,
};

// Both comparisons are strict and made in double, so the float 0.001f, slightly above the double
// 0.001, counts as inside. A NaN fails both tests and also counts as inside.
CellPlace PlaceInCell(float fraction)
{
    if (double(fraction) < kNearLowEdge)
        return CellPlace::LOW_EDGE;
    if (double(fraction) > kNearHighEdge)
        return CellPlace::HIGH_EDGE;
    return CellPlace::INSIDE;
}

// A zero divisor gives 0, which as a blend fraction stands for the first pose alone.
float SafeRatio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// The cycle the sequence plays at: from time for a real-time sequence, from
// a pose parameter for one driven by it, else the caller's, wrapped or clamped.
float SettleCycle(const CStudioHdr* hdr, const StudioSequenceDesc& sequenceDesc, int sequence, float cycle,
                  const float* poseParameters, float time)
{
    // Tested first, so a real-time sequence ignores both the caller's cycle and a driving pose
    // parameter. At 0.5 cycles per second and time 5 the product is 2.5, and the cycle is 0.5.
    if (sequenceDesc.m_Flags & StudioSequenceDesc::REALTIME)
        return FractionalPart(SequenceCycleRate(hdr, &sequenceDesc, sequence, poseParameters) * time);
    if (sequenceDesc.m_Flags & StudioSequenceDesc::CYCLE_FROM_POSE)
    {
        // The record's parameter number is local to the sequence, so it must be mapped to the
        // model's numbering before it can index the caller's array.
        const int parameter = hdr->SequencePoseParameterToModel(sequence, sequenceDesc.m_CyclePoseParameter);
        return PoseParameterValue(hdr, poseParameters, parameter);
    }
    if (cycle >= 0.0f && cycle < 1.0f)
        return cycle;
    if (sequenceDesc.m_Flags & StudioSequenceDesc::LOOPING)
    {
        // The fractional part keeps its sign, so negative cycles are moved up by one: -2.25 gives
        // -0.25, then 0.75, while 3.25 gives 0.25.
        cycle = FractionalPart(cycle);
        return cycle < 0.0f ? cycle + 1.0f : cycle;
    }
    // A sequence that does not loop holds its start for cycles below 0 and its end for cycles of 1
    // and above.
    return cycle < 0.0f ? 0.0f : 1.0f;
}

// The corner animations of one sequence at one cycle, sampled on request.
class CellCorners
{
public:
    CellCorners(const CStudioHdr* hdr, const StudioSequenceDesc& sequenceDesc, int sequence, float cycle,
                int boneMask)
        : m_pHdr(hdr), m_Sequence(sequenceDesc), m_SequenceIndex(sequence), m_Cycle(cycle), m_BoneMask(boneMask)
    {
    }

    // The grid lookup clamps, so asking for column + 1 or row + 1 at the grid's last column or row
    // gives that last entry again, not one outside the grid.
    int At(int column, int row) const { return SequenceGridEntry(&m_Sequence, column, row); }
    bool IsAllZero(int animation) const
    {
        // Grid entries are local to the sequence's include group and need mapping before the
        // record lookup. A missing record counts as not all-zero, so its corner still goes through
        // Calc.
        const StudioAnimDesc* record =
            m_pHdr->AnimationRecord(m_pHdr->SequenceAnimationToModel(m_SequenceIndex, animation));
        return record && (record->m_Flags & StudioAnimDesc::ALL_ZERO);
    }
    // Takes the grid's own animation number, not the mapped one; the sequence index goes along
    // with it.
    void Calc(int animation, Vec3* positions, Quat* rotations) const
    {
        SampleAnimation(m_pHdr, positions, rotations, m_Sequence, m_SequenceIndex, animation, m_Cycle, m_BoneMask);
    }
    // Pose 2 into pose 1 by the fraction.
    void Blend(Vec3* positions1, Quat* rotations1, const Vec3* positions2, const Quat* rotations2,
               float fraction) const
    {
        BlendBones(m_pHdr, rotations1, positions1, m_Sequence, m_SequenceIndex, rotations2, positions2, fraction,
                   m_BoneMask);
    }
    void Scale(Vec3* positions, Quat* rotations, float s) const
    {
        ScaleBones(m_pHdr, rotations, positions, m_SequenceIndex, s, m_BoneMask);
    }

private:
    const CStudioHdr* m_pHdr;
    // Held by reference, so the sequence record must outlive this object.
    const StudioSequenceDesc& m_Sequence;
    int m_SequenceIndex;
    float m_Cycle;
    int m_BoneMask;
};

// The output and two scratch poses of one computation.
struct Poses
{
    // The caller's arrays. They double as the first operand of the blends, so they hold partial
    // results until the last step.
    Vec3* outPositions;
    Quat* outRotations;
    const ScratchPose& a;
    const ScratchPose& b;
};

// One column of the grid (s on an edge): t picks one corner or blends two.
bool ComputeOnColumn(const CellCorners& corners, const Poses& poses, int column, int row, float t)
{
    switch (PlaceInCell(t))
    {
    case CellPlace::LOW_EDGE:
        // Returns before anything is written, which is how the caller's arrays stay as they were
        // when this corner has nothing to add.
        if (corners.IsAllZero(corners.At(column, row)))
            return false;
        corners.Calc(corners.At(column, row), poses.outPositions, poses.outRotations);
        return true;
    case CellPlace::HIGH_EDGE:
        corners.Calc(corners.At(column, row + 1), poses.outPositions, poses.outRotations);
        return true;
    case CellPlace::INSIDE:
        break;
    }
    corners.Calc(corners.At(column, row), poses.outPositions, poses.outRotations);
    corners.Calc(corners.At(column, row + 1), poses.a.Positions(), poses.a.Rotations());
    corners.Blend(poses.outPositions, poses.outRotations, poses.a.Positions(), poses.a.Rotations(), t);
    return true;
}

// The bottom row (t on its low edge): an all-zero corner is not sampled; the
// other corner fades toward the identity in its place.
void ComputeOnBottomRow(const CellCorners& corners, const Poses& poses, int column, int row, float s)
{
    const int left = corners.At(column, row);
    const int right = corners.At(column + 1, row);
    // With s at 0.25 and the right corner all-zero, the left one is sampled and scaled by 0.75,
    // which saves a sample and a blend. If both corners are all-zero, this first branch handles
    // them.
    if (corners.IsAllZero(right))
    {
        corners.Calc(left, poses.outPositions, poses.outRotations);
        corners.Scale(poses.outPositions, poses.outRotations, 1.0f - s);
    }
    else if (corners.IsAllZero(left))
    {
        corners.Calc(right, poses.outPositions, poses.outRotations);
        corners.Scale(poses.outPositions, poses.outRotations, s);
    }
    else
    {
        corners.Calc(left, poses.outPositions, poses.outRotations);
        corners.Calc(right, poses.a.Positions(), poses.a.Rotations());
        corners.Blend(poses.outPositions, poses.outRotations, poses.a.Positions(), poses.a.Rotations(), s);
    }
}

// Builds a three-corner mix from two-pose blends. Weights 0.2, 0.3 and 0.5 first blend corners 0
// and 1 by 0.3 / 0.5 = 0.6, then blend in corner 2 by 0.5, leaving shares of 0.2, 0.3 and 0.5.
void ComputeThreeWay(const CellCorners& corners, const Poses& poses, const StudioSequenceDesc& sequenceDesc,
                     int column, int row, float s, float t)
{
    int animations[3];
    float weights[3];
    ThreeWayBlendWeights(column, row, s, t, sequenceDesc, animations, weights);
    const float x = weights[0], y = weights[1], z = weights[2];
    corners.Calc(animations[0], poses.outPositions, poses.outRotations);
    // The exact comparison works because ThreeWayBlendWeights sets a negligible middle weight to
    // exactly 0. The point then lies on the cell's diagonal, and its two end corners are enough.
    if (y == 0.0f)
    {
        corners.Calc(animations[2], poses.a.Positions(), poses.a.Rotations());
        corners.Blend(poses.outPositions, poses.outRotations, poses.a.Positions(), poses.a.Rotations(),
                      SafeRatio(z, x + z));
        return;
    }
    corners.Calc(animations[1], poses.a.Positions(), poses.a.Rotations());
    corners.Blend(poses.outPositions, poses.outRotations, poses.a.Positions(), poses.a.Rotations(),
                  SafeRatio(y, x + y));
    corners.Calc(animations[2], poses.b.Positions(), poses.b.Rotations());
    corners.Blend(poses.outPositions, poses.outRotations, poses.b.Positions(), poses.b.Rotations(), z);
}

// Blends each row along s, then the two rows along t. For s = 0.25 and t = 0.5 the corner shares
// are 0.375 and 0.125 in the lower row and the same in the upper. Scratch pose a can be reused for
// the upper row only because the lower row is already merged into the output.
void ComputeFourWay(const CellCorners& corners, const Poses& poses, int column, int row, float s, float t)
{
    corners.Calc(corners.At(column, row), poses.outPositions, poses.outRotations);
    corners.Calc(corners.At(column + 1, row), poses.a.Positions(), poses.a.Rotations());
    corners.Blend(poses.outPositions, poses.outRotations, poses.a.Positions(), poses.a.Rotations(), s);
    corners.Calc(corners.At(column, row + 1), poses.a.Positions(), poses.a.Rotations());
    corners.Calc(corners.At(column + 1, row + 1), poses.b.Positions(), poses.b.Rotations());
    corners.Blend(poses.a.Positions(), poses.a.Rotations(), poses.b.Positions(), poses.b.Rotations(), s);
    corners.Blend(poses.outPositions, poses.outRotations, poses.a.Positions(), poses.a.Rotations(), t);
}

}  // namespace

bool CalcSequenceLocalPose(const CStudioHdr* hdr, Vec3* positions, Quat* rotations,
                           const StudioSequenceDesc& sequenceDesc, int sequence, float cycle,
                           const float* poseParameters, int boneMask, float time)
{
    const ScratchPose a, b;
    // Without scratch blocks the pose stays as it was.
    if (!a.IsValid() || !b.IsValid())
        return false;
    const StudioSequenceDesc* played = &sequenceDesc;
    // The record is replaced along with the number, so that the grid, flags and animation numbers
    // read below all belong to the same sequence.
    if (sequence >= hdr->VirtualModelSequenceCount())
    {
        sequence = 0;
        played = hdr->VirtualModelSequenceDesc(0);
        if (!played)
            return false;
    }
    float s, t;
    // Each call returns the cell's index on one axis and writes the fraction within it. Both use
    // the sequence number settled above.
    const int column = LocalPoseParameter(hdr, poseParameters, played, sequence, 0, s);
    const int row = LocalPoseParameter(hdr, poseParameters, played, sequence, 1, t);
    cycle = SettleCycle(hdr, *played, sequence, cycle, poseParameters, time);

    const CellCorners corners(hdr, *played, sequence, cycle, boneMask);
    const Poses poses{positions, rotations, a, b};
    switch (PlaceInCell(s))
    {
    case CellPlace::LOW_EDGE:
        return ComputeOnColumn(corners, poses, column, row, t);
    case CellPlace::HIGH_EDGE:
        // On the high edge the cell's right-hand column is the one that counts, hence column + 1.
        return ComputeOnColumn(corners, poses, column + 1, row, t);
    case CellPlace::INSIDE:
        break;
    }
    // From here s is strictly between the edges, so both columns take part and only t is left to
    // place.
    switch (PlaceInCell(t))
    {
    case CellPlace::LOW_EDGE:
        ComputeOnBottomRow(corners, poses, column, row, s);
        return true;
    case CellPlace::HIGH_EDGE:
        corners.Calc(corners.At(column, row + 1), positions, rotations);
        corners.Calc(corners.At(column + 1, row + 1), a.Positions(), a.Rotations());
        corners.Blend(positions, rotations, a.Positions(), a.Rotations(), s);
        return true;
    case CellPlace::INSIDE:
        break;
    }
    // Read on each call, so a changed setting applies from the next pose that falls inside a cell.
    if (anim_3wayblend.GetInt() != 0)
        ComputeThreeWay(corners, poses, *played, column, row, s, t);
    else
        ComputeFourWay(corners, poses, column, row, s, t);
    return true;
}

void ThreeWayBlendWeights(int column, int row, float s, float t, const StudioSequenceDesc& sequenceDesc,
                          int animations[3], float weights[3])
{
    struct Corner
    {
        int column;
        int row;
    };
    Corner corners[3];
    float x, y;
    // The parity of column + row picks the diagonal. Odd cells are cut where s + t = 1, even cells
    // where s = t. In each of the four cases corner 1 is the one off the diagonal, and y is its
    // weight.
    if ((column + row) % 2 != 0)
    {
        if (s + t > 1.0f)
        {
            // For s = 0.75 and t = 0.5 the weights are 0.5, 0.25 and 0.25. The two corners at
            // column + 1 add up to s, and the two at row + 1 add up to t.
            x = 1.0f - t;
            y = s + t - 1.0f;
            corners[0] = {column + 1, row};
            corners[1] = {column + 1, row + 1};
            corners[2] = {column, row + 1};
        }
        else
        {
            x = t;
            y = 1.0f - s - t;
            corners[0] = {column, row + 1};
            corners[1] = {column, row};
            corners[2] = {column + 1, row};
        }
    }
    else if (s > t)
    {
        // For s = 0.75 and t = 0.25 the weights are 0.25, 0.5 and 0.25.
        x = 1.0f - s;
        y = s - t;
        corners[0] = {column, row};
        corners[1] = {column + 1, row};
        corners[2] = {column + 1, row + 1};
    }
    else
    {
        x = s;
        y = t - s;
        corners[0] = {column + 1, row + 1};
        corners[1] = {column, row + 1};
        corners[2] = {column, row};
    }
    if (y < kNegligibleWeight)
        y = 0.0f;
    weights[0] = x;
    weights[1] = y;
    // Taken as the remainder after y is settled, so a dropped y goes to the third corner: x = 0.4
    // and y = 0.0005 give 0.4, 0 and 0.6.
    weights[2] = 1.0f - x - y;
    for (int i = 0; i < 3; ++i)
        animations[i] = SequenceGridEntry(&sequenceDesc, corners[i].column, corners[i].row);
}
