/*
 * Answers questions about a sequence without posing it, such as its rate, duration, movement and
 * velocity, and looks up attachments, bones and data blocks. Pose parameters select a cell of the
 * sequence's animation grid and a fraction along each axis, which give four corner animations with
 * bilinear weights. The sequence functions then combine a value from each corner by weight.
 * Single-animation movement is worked out from pieces with linearly changing speed. Several record
 * fields are read through byte offsets, so those constants must match the data layout. No state is
 * kept between calls.
 */
#include "animation/sequenceinfo.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "foundation/strtools.h"
#include "foundation/utldynarray.h"
#include "keel/platform.h"
#include "studio/studioanimdata.h"

namespace {

// Byte offsets within a sequence record of the fields read here.
constexpr size_t kSeqGrid = 60, kSeqColumns = 68, kSeqRows = 72, kSeqPoseParameter = 76;
constexpr size_t kSeqStart = 84, kSeqEnd = 92, kSeqBoneWeights = 156, kSeqPoseKeys = 160;
constexpr size_t kSeqAttachedBlock = 172, kSeqAttachedSize = 176;
// Byte offsets within the model header.
constexpr size_t kHeaderBlockOffset = 308, kHeaderFloat = 328, kHeaderBoneByName = 364;

// Copying the bytes lets a field be read at an address not aligned for T. The offset is not
// checked against the size of the record.
template <class T>
T ReadAt(const void* base, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof(value));
    return value;
}

// a / b, or 0 where the span b is empty.
float SafeRatio(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// NaN gives 0, so that no cell index or weight is made from it.
float Clamp01(float value)
{
    // A comparison with NaN is false, so the negated test sends NaN to 0 where value <= 0 would
    // let it through.
    return !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// A parameter's end minus its start; a range that is not finite has no width.
float ParameterRange(const StudioPoseParameter& parameter)
{
    const float range = parameter.m_End - parameter.m_Start;
    return isfinite(range) ? range : 0.0f;
}

// Shifts the value by whole loops into a window one loop wide around the middle of the range. With
// a range of -180 to 180 and a loop of 360, 270 becomes -90. The loop must not be 0; callers test
// that first.
float WrapIntoLoop(float value, const StudioPoseParameter& parameter)
{
    const double loop = parameter.m_LoopRange;
    const double wrapCenter = (double(parameter.m_Start) + parameter.m_End) / 2.0 + loop / 2.0;
    return float(value - loop * floor((value + loop - wrapCenter) / loop));
}

// The offset counts bytes from the animation record. Callers first check that m_MovementCount is
// above 0.
const StudioMovement* Movements(const StudioAnimDesc* animation)
{
    return reinterpret_cast<const StudioMovement*>(reinterpret_cast<const uint8_t*>(animation) +
                                                   animation->m_MovementOffset);
}

// The four corners of the sequence's current blend cell with their weights.
struct BlendCorners
{
    // For a bad model or sequence number these stay null with weight 0. Code that uses the corners
    // must test the weight before it follows the animation pointer.
    StudioAnimDesc* animation[4] = {};
    float weight[4] = {};

    BlendCorners(const CStudioHdr* hdr, int sequence, const float* poseParameters)
    {
        if (!hdr || !hdr->IsValid() || sequence < 0 || sequence >= hdr->VirtualModelSequenceCount())
            return;
        SequenceBlendAnims(hdr, hdr->VirtualModelSequenceDesc(sequence), sequence, poseParameters, animation,
                           weight);
    }
};

// Whole loops in a cycle; a cycle of exactly 1 stays on the last frame.
float WholeLoops(float cycle)
{
    // What remains after taking these off lies in 0..1: 2.25 gives 2 and leaves 0.25, while -0.25
    // gives -1 and leaves 0.75.
    if (cycle > 1.0f)
        return truncf(cycle);
    if (cycle < 0.0f)
        return truncf(cycle) - 1.0f;
    return 0.0f;
}

// A record's first 32-bit field is the byte offset from the record to its name.
const char* RecordName(const void* record)
{
    return static_cast<const char*>(record) + ReadAt<int32_t>(record, 0);
}

}  // namespace

// Gathers the grid's fields into one struct. The pose parameter numbers in it are the sequence's
// own and must be mapped to the model's before use.
SequenceBlendGrid ReadSequenceBlendGrid(const StudioSequenceDesc* sequence)
{
    SequenceBlendGrid grid;
    grid.gridOffset = ReadAt<int32_t>(sequence, kSeqGrid);
    grid.columns = ReadAt<int32_t>(sequence, kSeqColumns);
    grid.rows = ReadAt<int32_t>(sequence, kSeqRows);
    for (int axis = 0; axis < 2; ++axis)
    {
        grid.poseParameter[axis] = ReadAt<int32_t>(sequence, kSeqPoseParameter + 4 * size_t(axis));
        grid.start[axis] = ReadAt<float>(sequence, kSeqStart + 4 * size_t(axis));
        grid.end[axis] = ReadAt<float>(sequence, kSeqEnd + 4 * size_t(axis));
    }
    grid.poseKeyOffset = ReadAt<int32_t>(sequence, kSeqPoseKeys);
    return grid;
}

// Returns the animation number, local to the sequence, at a grid position. Positions off the grid
// are clamped, so a caller may ask for column + 1 on a grid one column wide and get the same entry
// again.
int SequenceGridEntry(const StudioSequenceDesc* sequence, int column, int row)
{
    const SequenceBlendGrid grid = ReadSequenceBlendGrid(sequence);
    column = std::max(std::min(column, grid.columns - 1), 0);
    row = std::max(std::min(row, grid.rows - 1), 0);
    // Entries are 16-bit and stored row by row: with 3 columns, column 1 of row 2 is entry 7, 14
    // bytes past the grid's start.
    const size_t entry = size_t(grid.gridOffset) + 2 * (size_t(row) * size_t(grid.columns) + size_t(column));
    return ReadAt<int16_t>(sequence, entry);
}

namespace {

// Finds the cell on an axis whose grid lines sit at stored key values. With keys 0, 10, 40 and a
// value of 25, cell 0 gives 2.5, so the walk moves on to cell 1 and stops at 0.5.
int CellFromPoseKeys(const StudioSequenceDesc* sequence, const SequenceBlendGrid& grid, int axis,
                     const StudioPoseParameter& parameter, float value, float& fraction)
{
    const int axisSize = axis == 0 ? grid.columns : grid.rows;
    // The keys of the second axis follow those of the first, which has one key per column.
    const size_t firstKey = size_t(grid.poseKeyOffset) + 4 * size_t(axis * grid.columns);
    // Keys are in the parameter's own units, so the normalised value is converted first.
    const float unitValue = ParameterRange(parameter) * value + parameter.m_Start;
    int index = 0;
    float f = 0.0f;
    for (;; ++index)
    {
        const float key0 = ReadAt<float>(sequence, firstKey + 4 * size_t(index));
        const float key1 = ReadAt<float>(sequence, firstKey + 4 * size_t(index + 1));
        f = SafeRatio(unitValue - key0, key1 - key0);
        // The index test ends the walk at the last cell even when the value lies beyond the last
        // key. A value below the first key stops at cell 0 with a negative f, which the clamp
        // turns into 0.
        if (index >= axisSize - 2 || f <= 1.0f)
            break;
    }
    fraction = Clamp01(f);
    return index;
}

// Finds the cell on an axis with evenly spaced grid lines. For a parameter from -180 to 180 and an
// axis from -90 to 90, the axis covers 0.25 to 0.75 of the parameter. A value of 0.625 is then
// 0.75 along it; with 4 columns that is position 2.25, so cell 2 and fraction 0.25.
int CellFromAxisRange(const SequenceBlendGrid& grid, int axis, const StudioPoseParameter& parameter, float value,
                      float& fraction)
{
    const float range = ParameterRange(parameter);
    const float axisStart = SafeRatio(grid.start[axis] - parameter.m_Start, range);
    const float axisEnd = SafeRatio(grid.end[axis] - parameter.m_Start, range);
    const float f = Clamp01(SafeRatio(value - axisStart, axisEnd - axisStart));
    const int axisSize = axis == 0 ? grid.columns : grid.rows;
    // Up to two grid lines make a single cell, and the position along the axis is already its
    // fraction.
    if (axisSize <= 2)
    {
        fraction = f;
        return 0;
    }
    const float lastIndex = float(axisSize - 1);
    const float position = lastIndex * f;
    // The float of a very large size may round up past the int range.
    int index = position < lastIndex ? int(position) : axisSize - 1;
    // The far end belongs to the last cell with fraction 1, since a cell starting at the last line
    // would have no second edge.
    if (index + 1 == axisSize)
        index = axisSize - 2;
    fraction = position - float(index);
    return index;
}

}  // namespace

// Reads the normalised value, or 0 for a null array or a number outside the model's parameters.
// The limit also stops reads past MAX_POSE_PARAMETERS when a model has more.
float PoseParameterValue(const CStudioHdr* hdr, const float* poseParameters, int parameter)
{
    const int usable = std::min(hdr->PoseParameterCount(), MAX_POSE_PARAMETERS);
    return poseParameters && parameter >= 0 && parameter < usable ? poseParameters[parameter] : 0.0f;
}

// Keeps the sign: -1.25 gives -0.25. Infinity and NaN give 0.
float FractionalPart(float value)
{
    return isfinite(value) ? value - truncf(value) : 0.0f;
}

// Returns the cell index along one axis and sets the fraction within it. An axis without a valid
// parameter stays at cell 0, fraction 0, which puts the full weight on the first grid line.
int LocalPoseParameter(const CStudioHdr* hdr, const float* poseParameters, const StudioSequenceDesc* sequence,
                       int sequenceIndex, int axis, float& fraction)
{
    fraction = 0.0f;
    const SequenceBlendGrid grid = ReadSequenceBlendGrid(sequence);
    // A sequence numbers its parameters in its own way; this maps the number to the model's.
    const int parameter = hdr->SequencePoseParameterToModel(sequenceIndex, grid.poseParameter[axis]);
    if (parameter < 0 || parameter >= hdr->PoseParameterCount())
        return 0;
    const StudioPoseParameter& record = *hdr->PoseParameterRecord(parameter);
    float value = PoseParameterValue(hdr, poseParameters, parameter);
    if (record.m_LoopRange != 0.0f)
        value = WrapIntoLoop(value, record);
    // Stored keys take precedence over the axis's start and end values.
    if (grid.poseKeyOffset != 0)
        return CellFromPoseKeys(sequence, grid, axis, record, value, fraction);
    return CellFromAxisRange(grid, axis, record, value, fraction);
}

void DefaultPoseParameters(const CStudioHdr* hdr, float* values, int count)
{
    // Entries from MAX_POSE_PARAMETERS on are left untouched even when count is larger.
    const int written = count < MAX_POSE_PARAMETERS ? count : MAX_POSE_PARAMETERS;
    const int modelCount = hdr->PoseParameterCount();
    for (int i = 0; i < written; ++i)
    {
        values[i] = 0.5f;
        if (i >= modelCount)
            continue;
        const StudioPoseParameter& parameter = *hdr->PoseParameterRecord(i);
        // A range that spans zero defaults to the point where the parameter reads 0: -45 to 135
        // gives 0.25. Other ranges, including those that start or end at 0, keep the middle.
        if (parameter.m_Start < 0.0f && parameter.m_End > 0.0f)
            values[i] = -parameter.m_Start / (parameter.m_End - parameter.m_Start);
    }
}

// Wraps and clamps a value in the parameter's units, sets its normalised form and returns the
// value really stored. For -180 to 180 with a loop of 360, a request for 270 stores 0.25 and
// returns -90. An unknown parameter gives 0 for both.
float SetPoseParameterValue(const CStudioHdr* hdr, int parameter, float value, float& normalised)
{
    normalised = 0.0f;
    if (parameter < 0 || parameter >= hdr->PoseParameterCount())
        return 0.0f;
    const StudioPoseParameter& record = *hdr->PoseParameterRecord(parameter);
    if (record.m_LoopRange != 0.0f)
        value = WrapIntoLoop(value, record);
    // A parameter of zero width gives 0 here, and the return value is then its start.
    normalised = Clamp01(SafeRatio(value - record.m_Start, record.m_End - record.m_Start));
    return record.m_Start + (record.m_End - record.m_Start) * normalised;
}

// The reverse of SetPoseParameterValue, without clamping: a normalised value outside 0..1 gives a
// result outside the range.
float GetPoseParameterValue(const CStudioHdr* hdr, int parameter, float normalised)
{
    if (parameter < 0 || parameter >= hdr->PoseParameterCount())
        return 0.0f;
    const StudioPoseParameter& record = *hdr->PoseParameterRecord(parameter);
    return record.m_Start + (record.m_End - record.m_Start) * normalised;
}

// Picks the four animations around the current grid position with their bilinear weights. The
// record must belong to sequenceIndex, which must not be negative. On failure the weights become 0
// but the animation pointers are left as the caller had them.
void SequenceBlendAnims(const CStudioHdr* hdr, const StudioSequenceDesc* sequence, int sequenceIndex,
                        const float* poseParameters, StudioAnimDesc* animations[4], float weights[4])
{
    if (!hdr || !hdr->IsValid() || sequenceIndex >= hdr->VirtualModelSequenceCount())
    {
        for (int corner = 0; corner < 4; ++corner)
            weights[corner] = 0.0f;
        return;
    }
    float s = 0.0f, t = 0.0f;
    const int column = LocalPoseParameter(hdr, poseParameters, sequence, sequenceIndex, 0, s);
    const int row = LocalPoseParameter(hdr, poseParameters, sequence, sequenceIndex, 1, t);
    const int cornerColumn[4] = {column, column + 1, column, column + 1};
    const int cornerRow[4] = {row, row, row + 1, row + 1};
    // The weights add up to 1: s = 0.25 and t = 0.5 give 0.375, 0.125, 0.375, 0.125.
    const float cornerWeight[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
    for (int corner = 0; corner < 4; ++corner)
    {
        // On an axis with one grid line both corners resolve to the same animation, so the weight
        // split between them still adds up.
        const int local = SequenceGridEntry(sequence, cornerColumn[corner], cornerRow[corner]);
        animations[corner] = hdr->AnimationRecord(hdr->SequenceAnimationToModel(sequenceIndex, local));
        weights[corner] = cornerWeight[corner];
    }
}

// The blended frame count less one, which is the number of the last frame: counts 31 and 41 at
// half weight each give 35. A sequence number past the end is read as sequence 0.
int SequenceMaxFrame(const CStudioHdr* hdr, int sequence, const float* poseParameters)
{
    const BlendCorners corners(hdr, sequence < hdr->VirtualModelSequenceCount() ? sequence : 0, poseParameters);
    float frames = 0.0f;
    for (int corner = 0; corner < 4; ++corner)
        if (corners.weight[corner] > 0.0f)
            frames += float(corners.animation[corner]->m_FrameCount) * corners.weight[corner];
    // A blended count of 1 or less is not reduced, so a single-frame sequence returns 1.
    if (frames > 1.0f)
        frames -= 1.0f;
    // The small addition keeps a sum such as 34.99999 from being cut down to 34.
    return int(double(frames) + 0.01);
}

// The weighted mean of the corners' frames per second; 0 when the model or sequence is not valid.
float SequenceFrameRate(const CStudioHdr* hdr, int sequence, const float* poseParameters)
{
    const BlendCorners corners(hdr, sequence, poseParameters);
    float rate = 0.0f;
    for (int corner = 0; corner < 4; ++corner)
        if (corners.weight[corner] > 0.0f)
            rate += corners.animation[corner]->m_FramesPerSecond * corners.weight[corner];
    return rate;
}

namespace {

// Blended cycles per second. An animation of n frames has n - 1 steps, so 31 frames at 30 per
// second play 1 cycle a second. Single-frame animations add nothing, which also avoids a division
// by zero.
float CycleRateOfCorners(const BlendCorners& corners, bool anyNonZeroWeight)
{
    float rate = 0.0f;
    for (int corner = 0; corner < 4; ++corner)
    {
        const float weight = corners.weight[corner];
        const bool counts = anyNonZeroWeight ? weight != 0.0f : weight > 0.0f;
        const StudioAnimDesc* animation = corners.animation[corner];
        if (counts && animation->m_FrameCount > 1)
            rate += animation->m_FramesPerSecond / float(animation->m_FrameCount - 1) * weight;
    }
    return rate;
}

}  // namespace

float SequenceCycleRate(const CStudioHdr* hdr, const StudioSequenceDesc* sequence, int sequenceIndex,
                        const float* poseParameters)
{
    // Built without a model just to start with null animations and zero weights, which stay in
    // place should the blend call fail.
    BlendCorners corners(nullptr, 0, nullptr);
    SequenceBlendAnims(hdr, sequence, sequenceIndex, poseParameters, corners.animation, corners.weight);
    return CycleRateOfCorners(corners, false);
}

// The inverse of the blended rate, not the mean of the durations: animations of 1 and 2 seconds at
// equal weight give a rate of 0.75 and so 1.33 seconds, not 1.5. A rate of 0 gives 0.
float SequenceDuration(const CStudioHdr* hdr, int sequence, const float* poseParameters)
{
    const BlendCorners corners(hdr, sequence, poseParameters);
    const float rate = CycleRateOfCorners(corners, false);
    return rate != 0.0f ? 1.0f / rate : 0.0f;
}

// Gives the position and yaw reached at the cycle, measured from the animation's start. The code
// walks to the piece that holds the frame and then integrates its speed up to there.
bool AnimMovement(const StudioAnimDesc* animation, float cycle, Vec3& position, EulerAngles& angles)
{
    position = Vec3(0, 0, 0);
    angles = EulerAngles(0, 0, 0);
    if (animation->m_MovementCount <= 0)
        return false;
    const float loops = WholeLoops(cycle);
    cycle -= loops;
    const float frame = cycle * float(animation->m_FrameCount - 1);
    const StudioMovement* pieces = Movements(animation);
    const int count = animation->m_MovementCount;
    int piece = 0;
    float previousEnd = 0.0f;
    // End positions and yaws are totals since the animation's start, so each finished piece
    // replaces the previous values instead of adding to them.
    while (frame > float(pieces[piece].m_EndFrame))
    {
        position = pieces[piece].m_EndPosition;
        angles.y = pieces[piece].m_EndYaw;
        previousEnd = float(pieces[piece].m_EndFrame);
        if (++piece >= count)
            return false;
    }
    const StudioMovement& current = pieces[piece];
    const float x = SafeRatio(frame - previousEnd, float(current.m_EndFrame) - previousEnd);
    // Speed changes linearly over the piece and is counted in distance per whole piece. Start
    // speed 10 and end speed 30 cover 7.5 at x = 0.5 and 20 at x = 1.
    const float distance = x * current.m_StartSpeed + (current.m_EndSpeed - current.m_StartSpeed) * 0.5f * x * x;
    Vec3 step = current.m_Direction;
    step *= distance;
    position += step;
    angles.y = (1.0f - x) * angles.y + x * current.m_EndYaw;
    if (loops != 0.0f)
    {
        // Each whole loop adds the animation's total movement; a negative cycle has negative loops
        // and so subtracts it.
        Vec3 whole = pieces[count - 1].m_EndPosition;
        whole *= loops;
        position += whole;
        angles.y += pieces[count - 1].m_EndYaw * loops;
    }
    return true;
}

// Movement between two cycles, expressed in the facing the animation has at fromCycle. On false,
// the outputs are left untouched.
bool AnimDeltaMovement(const StudioAnimDesc* animation, float fromCycle, float toCycle, Vec3& position,
                       EulerAngles& angles)
{
    if (animation->m_MovementCount <= 0)
        return false;
    Vec3 from, to;
    EulerAngles fromAngles, toAngles;
    AnimMovement(animation, fromCycle, from, fromAngles);
    AnimMovement(animation, toCycle, to, toAngles);
    to -= from;
    RotateVec3AboutZ(to, -fromAngles.y, position);
    // Yaw alone is written. The callers here start from zero angles because they may also read x
    // and z.
    angles.y = toAngles.y - fromAngles.y;
    return true;
}

// Velocity in distance per second at the cycle, along the direction of the piece that holds the
// frame. On false, velocity is not written.
bool AnimVelocity(const StudioAnimDesc* animation, float cycle, Vec3& velocity)
{
    if (animation->m_MovementCount <= 0)
        return false;
    // Whole loops come off first, as for the movement itself.
    const float frame = (cycle - WholeLoops(cycle)) * float(animation->m_FrameCount - 1);
    const StudioMovement* pieces = Movements(animation);
    float previousEnd = 0.0f;
    for (int piece = 0; piece < animation->m_MovementCount; ++piece)
    {
        const StudioMovement& current = pieces[piece];
        if (float(current.m_EndFrame) >= frame)
        {
            const float span = float(current.m_EndFrame) - previousEnd;
            const float x = SafeRatio(frame - previousEnd, span);
            // The speed per piece, interpolated at x, becomes a speed per second: 20 over a piece
            // of 10 frames at 30 frames per second is 60.
            const float speed = SafeRatio(((1.0f - x) * current.m_StartSpeed + x * current.m_EndSpeed) *
                                              animation->m_FramesPerSecond,
                                          span);
            velocity = current.m_Direction;
            velocity *= speed;
            return true;
        }
        previousEnd = float(current.m_EndFrame);
    }
    return false;
}

// The cycle at which the animation has covered the distance. Finished pieces are subtracted until
// the rest falls within one piece, and the point inside it is then solved for.
float AnimCycleForDistance(const StudioAnimDesc* animation, float distance)
{
    if (distance <= 0.0f)
        return 0.0f;
    // Without movement data a positive distance can't be reached, so the result is the end of the
    // cycle, as it is for a distance beyond the last piece.
    if (animation->m_MovementCount <= 0)
        return 1.0f;
    const StudioMovement* pieces = Movements(animation);
    float previousEnd = 0.0f;
    for (int piece = 0; piece < animation->m_MovementCount; ++piece)
    {
        const StudioMovement& current = pieces[piece];
        // With a linear change of speed, a whole piece covers the mean of its two speeds.
        const float covered = (current.m_StartSpeed + current.m_EndSpeed) / 2.0f;
        if (distance > covered)
        {
            distance -= covered;
            previousEnd = float(current.m_EndFrame);
            continue;
        }
        float t = 0.0f, other = 0.0f;
        // This is the distance formula of AnimMovement solved for the fraction of the piece:
        // speeds 10 and 30 with distance 7.5 give 10t² + 10t - 7.5 = 0, so t = 0.5.
        if (!SolveQuadraticRoots((current.m_EndSpeed - current.m_StartSpeed) / 2.0f, current.m_StartSpeed,
                                 -distance, t, other))
            return 0.0f;
        const float frame = (float(current.m_EndFrame) - previousEnd) * t + previousEnd;
        return frame * SafeRatio(1.0f, float(animation->m_FrameCount - 1));
    }
    return 1.0f;
}

// Adds up the corners' movements by weight. The result can be true with zero movement, so it does
// not by itself mean that the position changed.
bool SequenceMovement(const CStudioHdr* hdr, int sequence, float fromCycle, float toCycle,
                      const float* poseParameters, Vec3& position, EulerAngles& angles)
{
    position = Vec3(0, 0, 0);
    angles = EulerAngles(0, 0, 0);
    const BlendCorners corners(hdr, sequence, poseParameters);
    bool moved = false;
    for (int corner = 0; corner < 4; ++corner)
    {
        const float weight = corners.weight[corner];
        if (weight == 0.0f)
            continue;
        const StudioAnimDesc* animation = corners.animation[corner];
        Vec3 delta;
        EulerAngles deltaAngles(0, 0, 0);
        if (AnimDeltaMovement(animation, fromCycle, toCycle, delta, deltaAngles))
        {
            moved = true;
            delta *= weight;
            position += delta;
            angles.x += deltaAngles.x * weight;
            angles.y += deltaAngles.y * weight;
            angles.z += deltaAngles.z * weight;
        }
        else if (!(animation->m_Flags & ANIM_FLAG_DELTA))
        {
            const StudioSequenceDesc* record = hdr->VirtualModelSequenceDesc(sequence);
            const float* boneWeights = reinterpret_cast<const float*>(
                reinterpret_cast<const uint8_t*>(record) + ReadAt<int32_t>(record, kSeqBoneWeights));
            // An animation that is not a delta and has no movement data still counts as moving
            // when the sequence gives its first bone a weight above 0.
            if (ReadAt<float>(boneWeights, 0) > 0.0f)
                moved = true;
        }
    }
    return moved;
}

// Sets the blended displacement between the cycles and returns the duration of the sequence in
// seconds, or 0 when it has no cycle rate.
float SequenceDisplacement(const CStudioHdr* hdr, int sequence, float fromCycle, float toCycle,
                           const float* poseParameters, Vec3& position)
{
    position = Vec3(0, 0, 0);
    const BlendCorners corners(hdr, sequence, poseParameters);
    for (int corner = 0; corner < 4; ++corner)
    {
        const float weight = corners.weight[corner];
        if (weight == 0.0f)
            continue;
        Vec3 delta;
        EulerAngles deltaAngles(0, 0, 0);
        if (AnimDeltaMovement(corners.animation[corner], fromCycle, toCycle, delta, deltaAngles))
        {
            delta *= weight;
            position += delta;
        }
    }
    const float rate = CycleRateOfCorners(corners, true);
    return rate != 0.0f ? 1.0f / rate : 0.0f;
}

// Corners without a velocity add nothing, and their weight is not shared out among the rest. False
// means that no corner had one.
bool SequenceVelocity(const CStudioHdr* hdr, int sequence, float cycle, const float* poseParameters,
                      Vec3& velocity)
{
    velocity = Vec3(0, 0, 0);
    const BlendCorners corners(hdr, sequence, poseParameters);
    bool found = false;
    for (int corner = 0; corner < 4; ++corner)
    {
        Vec3 cornerVelocity;
        if (corners.weight[corner] == 0.0f || !AnimVelocity(corners.animation[corner], cycle, cornerVelocity))
            continue;
        cornerVelocity *= corners.weight[corner];
        velocity += cornerVelocity;
        found = true;
    }
    return found;
}

// Each corner is solved for the full distance and the resulting cycles are blended by weight.
float SequenceCycleForDistance(const CStudioHdr* hdr, int sequence, const float* poseParameters, float distance)
{
    const BlendCorners corners(hdr, sequence, poseParameters);
    float cycle = 0.0f;
    for (int corner = 0; corner < 4; ++corner)
        if (corners.weight[corner] != 0.0f)
            cycle += AnimCycleForDistance(corners.animation[corner], distance) * corners.weight[corner];
    return cycle;
}

// Returns the first attachment whose name matches regardless of case, or -1.
int FindAttachment(CStudioHdr* hdr, const char* name)
{
    if (!hdr || !hdr->HasIncludeModelIndex())
        return -1;
    for (int i = 0; i < hdr->AttachmentCount(); ++i)
        if (V_CompareNoCase(RecordName(hdr->AttachmentRecord(i)), name) == 0)
            return i;
    return -1;
}

// Picks at random among the attachments whose names contain the text. Unlike FindAttachment, the
// match is case-sensitive.
int FindRandomAttachment(const CStudioHdr* hdr, const char* text)
{
    if (!hdr)
        return -1;
    CUtlDynArray<int> matches;
    for (int i = 0; i < hdr->AttachmentCount(); ++i)
        if (strstr(RecordName(hdr->AttachmentRecord(i)), text))
            matches.AddToTail(i);
    if (matches.Count() == 0)
        return -1;
    return matches[RandomInt(0, matches.Count() - 1)];
}

// Binary search by name, ignoring case. It relies on the by-name table being sorted in the order
// V_CompareNoCase uses; a bone out of order could be missed.
int FindBone(const CStudioHdr* hdr, const char* name)
{
    StudioModelHeader* header = hdr->Header();
    if (!header)
        return -1;
    // The table holds one byte per entry, a bone number, so it can refer to bones 0 to 255.
    const uint8_t* byName = reinterpret_cast<const uint8_t*>(header) + ReadAt<int32_t>(header, kHeaderBoneByName);
    int lo = 0;
    // With no bones, hi is -1 and the loop does not run.
    int hi = header->m_BoneCount - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) >> 1;
        const int bone = byName[mid];
        const int order = V_CompareNoCase(RecordName(header->Bone(bone)), name);
        if (order < 0)
            lo = mid + 1;
        else if (order > 0)
            hi = mid - 1;
        else
            return bone;
    }
    return -1;
}

// Returns the start of the data attached to a sequence, whose offset counts from the sequence
// record. Null means a bad model or sequence number, or an attached size of 0.
const uint8_t* SequenceAttachedBlock(CStudioHdr* hdr, int sequence)
{
    if (!hdr || !hdr->HasIncludeModelIndex() || sequence < 0 || sequence >= hdr->VirtualModelSequenceCount())
        return nullptr;
    const StudioSequenceDesc* record = hdr->VirtualModelSequenceDesc(sequence);
    if (ReadAt<int32_t>(record, kSeqAttachedSize) == 0)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(record) + ReadAt<int32_t>(record, kSeqAttachedBlock);
}

// True when data is found for every animation in the grid, not just the four corners of the
// current blend. The first one without data ends the search. The sequence number must be valid.
bool SequenceAnimationsResident(const CStudioHdr* hdr, int sequence)
{
    const StudioSequenceDesc* record = hdr->VirtualModelSequenceDesc(sequence);
    const SequenceBlendGrid grid = ReadSequenceBlendGrid(record);
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column)
        {
            const int local = SequenceGridEntry(record, column, row);
            // Passed by address, so it is set to 0 afresh for each animation.
            int frame = 0;
            if (!StudioAnimationData(hdr->AnimationRecord(hdr->SequenceAnimationToModel(sequence, local)), &frame))
                return false;
        }
    return true;
}

// The offset counts bytes from the start of the header, which must be present.
const uint8_t* ModelHeaderBlock(const CStudioHdr* hdr)
{
    const StudioModelHeader* header = hdr->Header();
    return reinterpret_cast<const uint8_t*>(header) + ReadAt<int32_t>(header, kHeaderBlockOffset);
}

float ModelHeaderFloat(const CStudioHdr* hdr)
{
    return ReadAt<float>(hdr->Header(), kHeaderFloat);
}
