// Sequence queries on small built models: blend cells and weights, pose
// parameters, rates, root movement and the name look-ups.
#include "animation/sequenceinfo.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/studiomodelbuilder.h"
#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::AnimationDef;
using studiotest::StudioModelBuilder;
using studiotest::StudioModelData;
using studiotest::RecordAt;
using studiotest::SetAxis;
using studiotest::SetGrid;
using studiotest::SetNoAxes;
using studiotest::SetPoseKeys;

// A cycle spans frames - 1 steps: Anim(31) at 30 frames a second lasts one second, and in Anim(11)
// one frame is 0.1 of the cycle.
AnimationDef Anim(int frames, float fps = 30.0f)
{
    AnimationDef animation;
    animation.frameCount = frames;
    animation.framesPerSecond = fps;
    return animation;
}

// Appends the pieces at the end of the model data and links them from the animation record: the
// count at byte 20, the offset at byte 24. The offset counts from the record, not from the start
// of the model.
void SetMovements(StudioModelData& data, int animation, const std::vector<StudioMovement>& pieces)
{
    const size_t at = data.Append(pieces.data(), pieces.size() * sizeof(StudioMovement));
    const size_t record = RecordAt(data, StudioModelData::ANIMATION, animation);
    data.PutInt(record + 20, int32_t(pieces.size()));
    data.PutInt(record + 24, int32_t(at - record));
}

// Points a record's name offset (its first word) at a new string.
void SetName(StudioModelData& data, StudioModelData::Kind kind, int index, const std::string& name)
{
    const size_t at = data.Append(name.c_str(), name.size() + 1);
    const size_t record = RecordAt(data, kind, index);
    data.PutInt(record, int32_t(at - record));
}

// The end frame, yaw and position are totals since the start of the animation, not the piece's own
// share. A piece begins where the one before it ends, so pieces have to be listed in frame order.
StudioMovement Piece(int endFrame, float speed0, float speed1, float yaw, Vec3 direction, Vec3 end)
{
    // Clears the fields that are not set below.
    StudioMovement piece{};
    piece.m_EndFrame = endFrame;
    piece.m_StartSpeed = speed0;
    piece.m_EndSpeed = speed1;
    piece.m_EndYaw = yaw;
    piece.m_Direction = direction;
    piece.m_EndPosition = end;
    return piece;
}

class SequenceInfoTest : public StudioModelTest
{
protected:
    // Usable after Bind, because it looks the sequence up through the bound header.
    StudioSequenceDesc* Seq(int index) { return m_Hdr->VirtualModelSequenceDesc(index); }
};

TEST_F(SequenceInfoTest, RatesAndFramesOfOneAnimation)
{
    auto model = StudioModelBuilder("rates").Bone(-1, 0).Sequence().Sequence().Animation(Anim(31)).Animation(Anim(1)).Build();
    // One grid cell each: sequence 0 plays the 31-frame animation and sequence 1 the one-frame
    // animation.
    SetGrid(*model, 0, 1, 1, {0});
    SetGrid(*model, 1, 1, 1, {1});
    // Without axes no pose parameter is needed, so the queries below can pass null for the pose
    // array.
    SetNoAxes(*model, 0);
    SetNoAxes(*model, 1);
    Bind(std::move(model));

    EXPECT_EQ(SequenceMaxFrame(m_Hdr.get(), 0, nullptr), 30);
    EXPECT_FLOAT_EQ(SequenceFrameRate(m_Hdr.get(), 0, nullptr), 30.0f);
    // 30 frames a second over 30 frame steps is one cycle a second.
    EXPECT_FLOAT_EQ(SequenceCycleRate(m_Hdr.get(), Seq(0), 0, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(SequenceDuration(m_Hdr.get(), 0, nullptr), 1.0f);
    // A one-frame animation does not cycle: rate and duration 0, not infinity.
    EXPECT_EQ(SequenceMaxFrame(m_Hdr.get(), 1, nullptr), 1);
    // The maximum frame of 1 reported above must not be used as a divisor here; 30 / 1 would give
    // a rate of 30.
    EXPECT_FLOAT_EQ(SequenceCycleRate(m_Hdr.get(), Seq(1), 1, nullptr), 0.0f);
    EXPECT_FLOAT_EQ(SequenceDuration(m_Hdr.get(), 1, nullptr), 0.0f);
    // A sequence number past the table reads sequence 0.
    EXPECT_EQ(SequenceMaxFrame(m_Hdr.get(), 7, nullptr), 30);
}

TEST_F(SequenceInfoTest, PoseParameterValuesWrapClampAndDefault)
{
    auto model = StudioModelBuilder("pose").Bone(-1, 0).PoseParameter(-180, 180).PoseParameter(-45, 135)
                     .PoseParameter(0, 90).Build();
    // Gives parameter 0 a loop of 360. The other two parameters have none.
    model->PutFloat(RecordAt(*model, StudioModelData::POSE_PARAMETER, 0) + 16, 360.0f);
    Bind(std::move(model));

    float normalised = -1.0f;
    // 190 is past the end at 180, so one loop is taken off: 190 - 360 = -170, which lies 10 above
    // the start of a range 360 wide.
    EXPECT_NEAR(SetPoseParameterValue(m_Hdr.get(), 0, 190.0f, normalised), -170.0f, 1e-4f);
    EXPECT_NEAR(normalised, 10.0f / 360.0f, 1e-6f);
    // Without a loop the value clamps to the range.
    EXPECT_FLOAT_EQ(SetPoseParameterValue(m_Hdr.get(), 2, 120.0f, normalised), 90.0f);
    EXPECT_FLOAT_EQ(normalised, 1.0f);
    // The model has parameters 0 to 2. An unknown number returns 0 and also overwrites the
    // normalised value, which still held 1 from the call before.
    EXPECT_FLOAT_EQ(SetPoseParameterValue(m_Hdr.get(), 3, 10.0f, normalised), 0.0f);
    EXPECT_FLOAT_EQ(normalised, 0.0f);
    // Half-way through -45 to 135: -45 + 0.5 × 180 = 45.
    EXPECT_FLOAT_EQ(GetPoseParameterValue(m_Hdr.get(), 1, 0.5f), 45.0f);
    EXPECT_FLOAT_EQ(GetPoseParameterValue(m_Hdr.get(), -1, 0.5f), 0.0f);

    // One slot more than the count passed below, so a write past the count would disturb the last
    // -1.
    float values[5] = {-1, -1, -1, -1, -1};
    DefaultPoseParameters(m_Hdr.get(), values, 4);
    // The default is where the real value 0 falls in the range: 180 / 360 here, and 45 / 180 =
    // 0.25 for the next parameter.
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[1], 0.25f);
    // In the range 0 to 90 the value 0 is the start and not inside, and the result is the middle,
    // not 0.
    EXPECT_FLOAT_EQ(values[2], 0.5f);
    EXPECT_FLOAT_EQ(values[3], 0.5f);  // past the model's parameters
    EXPECT_FLOAT_EQ(values[4], -1.0f);
}

TEST_F(SequenceInfoTest, BlendCellOfAnAxisWithoutKeys)
{
    auto model = StudioModelBuilder("axis").Bone(-1, 0).Sequence().PoseParameter(0, 100).PoseParameter(0, 0).Build();
    // Five columns make four intervals, so the cell numbers run from 0 to 3.
    SetGrid(*model, 0, 5, 1, {0, 0, 0, 0, 0});
    SetAxis(*model, 0, 0, 0, 0, 100);
    SetAxis(*model, 0, 1, 1, 0, 0);  // a parameter whose start equals its end
    Bind(std::move(model));

    struct Case { float value; int index; float fraction; };
    // 0.625 × 4 = 2.5 is cell 2 at one half. The end of the range gives cell 3 at fraction 1, not
    // cell 4, which would have no column to its right; 2.0 clamps to the same place.
    const Case cases[] = {{1.0f, 3, 1.0f}, {0.0f, 0, 0.0f}, {0.5f, 2, 0.0f}, {0.625f, 2, 0.5f}, {2.0f, 3, 1.0f}};
    for (const Case& c : cases)
    {
        const float pose[2] = {c.value, 0.3f};
        // Starts outside the valid range, so a call that does not write the fraction fails.
        float fraction = -1.0f;
        EXPECT_EQ(LocalPoseParameter(m_Hdr.get(), pose, Seq(0), 0, 0, fraction), c.index) << c.value;
        EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.value;
        // The second axis covers a range of width 0. Dividing by that width could give NaN; cell 0
        // at fraction 0 is expected instead.
        EXPECT_EQ(LocalPoseParameter(m_Hdr.get(), pose, Seq(0), 0, 1, fraction), 0);
        EXPECT_FALSE(isnan(fraction));
        EXPECT_FLOAT_EQ(fraction, 0.0f);
    }
}

TEST_F(SequenceInfoTest, BlendCellFromPoseKeys)
{
    auto model = StudioModelBuilder("keys").Bone(-1, 0).Sequence().PoseParameter(0, 90).Build();
    SetGrid(*model, 0, 3, 1, {0, 0, 0});
    SetAxis(*model, 0, 0, 0, 0, 90);
    SetAxis(*model, 0, 1, -1, 0, 0);
    // Keys are in the parameter's own units and need not be evenly spaced: the two intervals are
    // 30 and 60 wide.
    SetPoseKeys(*model, 0, {0.0f, 30.0f, 90.0f});
    Bind(std::move(model));

    struct Case { float value; int index; float fraction; };
    // 1/6 of 90 is 15, half-way from 0 to 30. 0.5 is 45, and (45 - 30) / 60 = 0.25 into the second
    // interval. Even spacing would have put 0.5 exactly on the middle column.
    const Case cases[] = {{0.0f, 0, 0.0f}, {1.0f / 6.0f, 0, 0.5f}, {0.5f, 1, 0.25f}, {1.0f, 1, 1.0f}};
    for (const Case& c : cases)
    {
        float fraction = -1.0f;
        // A single float serves as the pose array because axis 0 reads parameter 0 and no other.
        EXPECT_EQ(LocalPoseParameter(m_Hdr.get(), &c.value, Seq(0), 0, 0, fraction), c.index) << c.value;
        EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.value;
    }
}

// A NaN fraction once became cell INT_MIN, read 4 GiB before the grid.
TEST_F(SequenceInfoTest, RangesThatAreNotFiniteGiveTheFirstCell)
{
    const float inf = INFINITY, nan = NAN;
    struct Case
    {
        const char* what;
        float parameterStart, parameterEnd;
        float axisStart, axisEnd;
        float value;
        bool keys;
    };
    const Case cases[] = {
        {"parameter range infinite", 0, inf, 0, 100, 0.5f, false},
        {"parameter range from -inf to inf", -inf, inf, 0, 100, 0.5f, false},
        {"parameter start NaN", nan, 100, 0, 100, 0.5f, false},
        {"axis start NaN", 0, 100, nan, 100, 0.5f, false},
        {"axis end infinite", 0, 100, 0, inf, 0.5f, false},
        {"caller's value NaN", 0, 100, 0, 100, nan, false},
        {"keys over an infinite range", 0, inf, 0, 100, 0.5f, true},
        {"keys with a NaN start", nan, 100, 0, 100, 0.5f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto model = StudioModelBuilder("broken").Bone(-1, 0).Sequence().Animations(5)
                         .PoseParameter(c.parameterStart, c.parameterEnd).Build();
        SetGrid(*model, 0, 5, 1, {0, 1, 2, 3, 4});
        SetAxis(*model, 0, 0, 0, c.axisStart, c.axisEnd);
        SetAxis(*model, 0, 1, -1, 0, 0);
        // With keys the cell is found by comparing against the key values, a separate calculation
        // that has to withstand the same broken ranges.
        if (c.keys)
            SetPoseKeys(*model, 0, {0, 25, 50, 75, 100, 0});
        Bind(std::move(model));
        float fraction = -1.0f;
        const int cell = LocalPoseParameter(m_Hdr.get(), &c.value, Seq(0), 0, 0, fraction);
        EXPECT_GE(cell, 0);
        // Cell 3 is the last with a column to its right in a grid of five. Cell 4 would make the
        // blend read one entry too far.
        EXPECT_LE(cell, 3);
        // Both comparisons are false for NaN, so this rejects it without a separate check.
        EXPECT_TRUE(fraction >= 0.0f && fraction <= 1.0f) << fraction;
        StudioAnimDesc* anims[4] = {};
        float weights[4] = {};
        // The same broken input goes through the full blend: four real animations must come back,
        // with weights that still add up to 1.
        SequenceBlendAnims(m_Hdr.get(), Seq(0), 0, &c.value, anims, weights);
        float sum = 0.0f;
        for (int corner = 0; corner < 4; ++corner)
        {
            EXPECT_NE(anims[corner], nullptr) << corner;
            sum += weights[corner];
        }
        EXPECT_FLOAT_EQ(sum, 1.0f);
    }
}

TEST_F(SequenceInfoTest, GridEntriesClampIntoTheGridFromBothSides)
{
    auto model = StudioModelBuilder("grid").Bone(-1, 0).Sequence().Build();
    // Entry = 10 + 3 × row + column. The numbers do not have to name real animations, because this
    // test reads the entries and does not resolve them.
    SetGrid(*model, 0, 3, 2, {10, 11, 12, 13, 14, 15});
    Bind(std::move(model));
    const struct
    {
        // Column and row clamp separately: (7, 1) becomes (2, 1), entry 15, and (INT_MAX, -1)
        // becomes (2, 0), entry 12. The extreme values would overflow if the index were multiplied
        // out before clamping.
        int column, row, entry;
    } cases[] = {{1, 1, 14}, {-1, 0, 10}, {0, -5, 10}, {INT_MIN, INT_MIN, 10}, {7, 1, 15}, {INT_MAX, -1, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(SequenceGridEntry(Seq(0), c.column, c.row), c.entry) << c.column << ", " << c.row;
}

// The caller's array holds MAX_POSE_PARAMETERS values, however many the model
// has; parameters past it read 0, as with no array.
TEST_F(SequenceInfoTest, PoseParametersPastTheCallersArrayReadZero)
{
    StudioModelBuilder builder("many");
    builder.Bone(-1, 0).Sequence().Sequence().Animations(2);
    // Two parameters more than the caller's array can hold.
    for (int i = 0; i < MAX_POSE_PARAMETERS + 2; ++i)
        builder.PoseParameter(0, 1);
    auto model = builder.Build();
    SetGrid(*model, 0, 2, 1, {0, 1});
    // Sequence 0 is driven by the model's last parameter, beyond the array; sequence 1, below, by
    // the last one inside it.
    SetAxis(*model, 0, 0, MAX_POSE_PARAMETERS + 1, 0, 1);
    SetAxis(*model, 0, 1, -1, 0, 0);
    SetGrid(*model, 1, 2, 1, {0, 1});
    SetAxis(*model, 1, 0, MAX_POSE_PARAMETERS - 1, 0, 1);
    SetAxis(*model, 1, 1, -1, 0, 0);
    Bind(std::move(model));

    // On the heap, so that a read past it is caught.
    const std::unique_ptr<float[]> values(new float[MAX_POSE_PARAMETERS]);
    for (int i = 0; i < MAX_POSE_PARAMETERS; ++i)
        values[size_t(i)] = 0.75f;
    // Exact comparison is fine because the value is handed through without arithmetic.
    EXPECT_EQ(PoseParameterValue(m_Hdr.get(), values.get(), MAX_POSE_PARAMETERS - 1), 0.75f);
    EXPECT_EQ(PoseParameterValue(m_Hdr.get(), values.get(), MAX_POSE_PARAMETERS), 0.0f);
    EXPECT_EQ(PoseParameterValue(m_Hdr.get(), values.get(), -1), 0.0f);
    EXPECT_EQ(PoseParameterValue(m_Hdr.get(), nullptr, 0), 0.0f);
    float fraction = -1.0f;
    // The cell number is ignored. With two columns and a range of 0 to 1 there is one interval, so
    // the fraction is the parameter value itself.
    LocalPoseParameter(m_Hdr.get(), values.get(), Seq(0), 0, 0, fraction);
    EXPECT_EQ(fraction, 0.0f) << "past the array";
    LocalPoseParameter(m_Hdr.get(), values.get(), Seq(1), 1, 0, fraction);
    EXPECT_EQ(fraction, 0.75f) << "the last the array holds";
}

TEST_F(SequenceInfoTest, BlendAnimsNamesTheCellCornersWithBilinearWeights)
{
    auto model = StudioModelBuilder("grid").Bone(-1, 0).Sequence().Sequence().Animations(6)
                     .PoseParameter(0, 1).PoseParameter(0, 1).Build();
    SetGrid(*model, 0, 3, 2, {0, 1, 2, 3, 4, 5});
    SetAxis(*model, 0, 0, 0, 0, 1);
    SetAxis(*model, 0, 1, 1, 0, 1);
    SetGrid(*model, 1, 1, 1, {4});
    SetNoAxes(*model, 1);
    Bind(std::move(model));

    // 0.75 × 2 intervals = 1.5, and 0.25 × 1 interval = 0.25.
    const float pose[2] = {0.75f, 0.25f};  // column 1 at 0.5, row 0 at 0.25
    StudioAnimDesc* anims[4] = {};
    float weights[4] = {};
    SequenceBlendAnims(m_Hdr.get(), Seq(0), 0, pose, anims, weights);
    // The corners in order: the cell itself, its right neighbour, then the same two columns one
    // row on, where the entry numbers are 3 higher.
    const int expected[4] = {1, 2, 4, 5};
    // (1 - 0.5) × (1 - 0.25) = 0.375 for each corner of the first row and 0.5 × 0.25 = 0.125 for
    // each of the second.
    const float expectedWeights[4] = {0.375f, 0.375f, 0.125f, 0.125f};
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_EQ(anims[corner], m_Hdr->AnimationRecord(expected[corner])) << corner;
        EXPECT_FLOAT_EQ(weights[corner], expectedWeights[corner]) << corner;
    }

    // Without pose parameters: the first corner alone, at weight 1.
    SequenceBlendAnims(m_Hdr.get(), Seq(1), 1, nullptr, anims, weights);
    for (int corner = 0; corner < 4; ++corner)
    {
        // The corners without weight still point at a valid animation, so a caller can read them
        // without a null check.
        EXPECT_EQ(anims[corner], m_Hdr->AnimationRecord(4));
        EXPECT_FLOAT_EQ(weights[corner], corner == 0 ? 1.0f : 0.0f);
    }

    // A sequence past the table gets no weight.
    SequenceBlendAnims(m_Hdr.get(), Seq(0), 2, pose, anims, weights);
    // The call before left a weight of 1 in the first slot, so zeros here mean the weights were
    // written and not just skipped. The sequence number decides this, although the description
    // passed along is a valid one.
    for (float weight : weights)
        EXPECT_FLOAT_EQ(weight, 0.0f);
}

TEST_F(SequenceInfoTest, RootMovementAlongPiecesAndWholeLoops)
{
    // Both animations have 10 frame steps, so one frame is 0.1 of the cycle. The second gets no
    // movement pieces and stands for an animation that stays in place.
    auto model = StudioModelBuilder("walk").Bone(-1, 0).Sequence().Animation(Anim(11)).Animation(Anim(11)).Build();
    // Two pieces: frames 0..4 at constant speed 8 along x, 4..10 along y turning 90 degrees.
    SetMovements(*model, 0, {Piece(4, 8, 8, 0, Vec3(1, 0, 0), Vec3(8, 0, 0)),
                             Piece(10, 6, 6, 90, Vec3(0, 1, 0), Vec3(8, 6, 0))});
    SetGrid(*model, 0, 1, 1, {0});
    SetNoAxes(*model, 0);
    Bind(std::move(model));
    const StudioAnimDesc* walk = m_Hdr->AnimationRecord(0);

    Vec3 position, velocityAtLoops;
    EulerAngles angles;
    // Two of the first piece's four frames, so half of its 8 units.
    ASSERT_TRUE(AnimMovement(walk, 0.2f, position, angles));  // frame 2
    EXPECT_NEAR(position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(angles.y, 0.0f, 1e-5f);
    // (7 - 4) / 6 = 0.5 of the second piece: 3 of its 6 units and 45 of its 90 degrees, on top of
    // the 8 units from the first.
    ASSERT_TRUE(AnimMovement(walk, 0.7f, position, angles));  // frame 7, half-way along the second piece
    EXPECT_NEAR(position.x, 8.0f, 1e-5f);
    EXPECT_NEAR(position.y, 3.0f, 1e-5f);
    EXPECT_NEAR(angles.y, 45.0f, 1e-4f);

    Vec3 once, thrice;
    AnimMovement(walk, 0.25f, once, angles);
    ASSERT_TRUE(AnimMovement(walk, 2.25f, thrice, angles));
    // Two whole loops add 2 × (8, 6) and 2 × 90 degrees to the movement at 0.25. The yaw of a
    // finished loop does not turn the path of the next one.
    EXPECT_NEAR(thrice.x, once.x + 16.0f, 1e-4f);
    EXPECT_NEAR(thrice.y, once.y + 12.0f, 1e-4f);
    EXPECT_NEAR(angles.y, 180.0f, 1e-4f);

    // An animation without movement pieces answers false.
    EXPECT_FALSE(AnimMovement(m_Hdr->AnimationRecord(1), 0.5f, position, angles));

    // Whole loops past the int range are counted in floating point.
    ASSERT_TRUE(AnimMovement(walk, 4e9f, position, angles));
    // 4e9 has no fraction left as a float, so the result is the loop count times one loop's
    // movement of (8, 6).
    EXPECT_FLOAT_EQ(position.x, 8.0f * 4e9f);
    EXPECT_FLOAT_EQ(position.y, 6.0f * 4e9f);
    ASSERT_TRUE(AnimVelocity(walk, 4e9f, velocityAtLoops));
    // Without a fraction the cycle is at the start of the first piece: 8 units in 4 frames at 30
    // frames a second is 60.
    EXPECT_NEAR(velocityAtLoops.x, 8.0f * 30.0f / 4.0f, 1e-3f);

    // The delta between two cycles is seen from the first cycle's heading.
    ASSERT_TRUE(AnimDeltaMovement(walk, 0.4f, 1.0f, position, angles));
    // Cycle 0.4 is frame 4, where the pieces meet at (8, 0) with yaw 0. What remains up to the end
    // is the second piece alone: 6 along y and a 90 degree turn.
    EXPECT_NEAR(position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(position.y, 6.0f, 1e-4f);
    EXPECT_NEAR(angles.y, 90.0f, 1e-4f);
    Vec3 sequenceMove;
    ASSERT_TRUE(SequenceMovement(m_Hdr.get(), 0, 0.0f, 0.4f, nullptr, sequenceMove, angles));
    EXPECT_NEAR(sequenceMove.x, 8.0f, 1e-4f);
    // The return value is the duration of the whole sequence, 10 / 30 of a second, not the 0.4 of
    // it that was asked about. The movement itself comes back through the last argument.
    EXPECT_NEAR(SequenceDisplacement(m_Hdr.get(), 0, 0.0f, 0.4f, nullptr, sequenceMove), 1.0f / 3.0f, 1e-5f);

    // Velocity: speed 6 units per piece of 6 frames at 30 frames a second, along y;
    // a cycle of 1.7 takes the whole loop off first.
    Vec3 velocity;
    ASSERT_TRUE(AnimVelocity(walk, 0.7f, velocity));
    EXPECT_NEAR(velocity.y, 30.0f, 1e-3f);
    ASSERT_TRUE(AnimVelocity(walk, 1.7f, velocity));
    EXPECT_NEAR(velocity.y, 30.0f, 1e-3f);
    ASSERT_TRUE(SequenceVelocity(m_Hdr.get(), 0, 0.2f, nullptr, velocity));
    EXPECT_NEAR(velocity.x, 8.0f * 30.0f / 4.0f, 1e-3f);

    EXPECT_FLOAT_EQ(AnimCycleForDistance(walk, 0.0f), 0.0f);
    // The inverse of AnimMovement, measured along the path: 4 units is frame 2, and 11 = 8 + 3
    // units is half-way through the second piece, frame 7.
    EXPECT_NEAR(AnimCycleForDistance(walk, 4.0f), 0.2f, 1e-5f);
    EXPECT_NEAR(AnimCycleForDistance(walk, 11.0f), 0.7f, 1e-5f);
    // One loop covers 14 units. A longer distance stops at cycle 1 and does not go on into another
    // loop.
    EXPECT_FLOAT_EQ(AnimCycleForDistance(walk, 100.0f), 1.0f);
    // Without movement no distance can be reached, and the answer is the end of the cycle.
    EXPECT_FLOAT_EQ(AnimCycleForDistance(m_Hdr->AnimationRecord(1), 3.0f), 1.0f);
    EXPECT_NEAR(SequenceCycleForDistance(m_Hdr.get(), 0, nullptr, 4.0f), 0.2f, 1e-5f);
}

TEST_F(SequenceInfoTest, EmptyMovementPieceGivesNoNaN)
{
    auto model = StudioModelBuilder("still").Bone(-1, 0).Animation(Anim(1)).Build();
    // The piece starts and ends at frame 0. Its length is zero, and a fraction computed from it
    // would be 0 / 0.
    SetMovements(*model, 0, {Piece(0, 5, 5, 10, Vec3(1, 0, 0), Vec3(0, 0, 0))});
    Bind(std::move(model));
    Vec3 position, velocity;
    EulerAngles angles;
    // The answer is still true, because the animation does have a piece; its values just have to
    // be numbers.
    ASSERT_TRUE(AnimMovement(m_Hdr->AnimationRecord(0), 0.0f, position, angles));
    EXPECT_FALSE(isnan(position.x));
    EXPECT_FALSE(isnan(angles.y));
    ASSERT_TRUE(AnimVelocity(m_Hdr->AnimationRecord(0), 0.0f, velocity));
    EXPECT_FALSE(isnan(velocity.x));
    EXPECT_FALSE(isnan(AnimCycleForDistance(m_Hdr->AnimationRecord(0), 2.0f)));
}

TEST_F(SequenceInfoTest, BoneAndAttachmentLookUpsIgnoreCase)
{
    auto model = StudioModelBuilder("names").Bone(-1, 0).Bone(0, 0).Bone(0, 0).Attachment(0).Attachment(1)
                     .Attachment(2).Build();
    const char* bones[] = {"Root", "spine", "Hand_L"};
    for (int i = 0; i < 3; ++i)
        SetName(*model, StudioModelData::BONE, i, bones[i]);
    // Bone numbers in name order, ignoring case. The table has to be kept in step with the names
    // set above.
    const uint8_t byName[] = {2, 0, 1};  // hand_l, root, spine
    // This offset counts from the start of the model, unlike the name offsets, which count from
    // their own records.
    model->PutInt(364, int32_t(model->Append(byName, sizeof(byName))));
    const char* attachments[] = {"muzzle", "Eyes", "muzzle_flash"};
    for (int i = 0; i < 3; ++i)
        SetName(*model, StudioModelData::ATTACHMENT, i, attachments[i]);
    Bind(std::move(model));

    EXPECT_EQ(FindBone(m_Hdr.get(), "root"), 0);
    EXPECT_EQ(FindBone(m_Hdr.get(), "SPINE"), 1);
    EXPECT_EQ(FindBone(m_Hdr.get(), "hand_l"), 2);
    EXPECT_EQ(FindBone(m_Hdr.get(), "tail"), -1);
    EXPECT_EQ(FindAttachment(m_Hdr.get(), "eyes"), 1);
    EXPECT_EQ(FindAttachment(m_Hdr.get(), "nose"), -1);
    EXPECT_EQ(FindAttachment(nullptr, "eyes"), -1);
    // The name is matched as a prefix, so both "muzzle" and "muzzle_flash" qualify and either
    // number may come back.
    const int random = FindRandomAttachment(m_Hdr.get(), "muzzle");
    EXPECT_TRUE(random == 0 || random == 2);
    // Unlike the look-ups above, this one respects case.
    EXPECT_EQ(FindRandomAttachment(m_Hdr.get(), "Muzzle"), -1);
}

TEST_F(SequenceInfoTest, AnimationsResidentOnlyWhenEveryGridEntryHasData)
{
    AnimationDef missing = Anim(2);
    // Marks an animation whose data is not there.
    missing.block = -1;
    auto model = StudioModelBuilder("resident").Bone(-1, 0).Sequence().Sequence().Sequence().Animation(Anim(2))
                     .Animation(missing).Build();
    SetGrid(*model, 0, 1, 1, {0});
    SetGrid(*model, 1, 2, 1, {0, 1});
    // An empty grid has no entry whose data could be absent, so this sequence counts as resident.
    SetGrid(*model, 2, 0, 0, {});
    Bind(std::move(model));

    EXPECT_TRUE(SequenceAnimationsResident(m_Hdr.get(), 0));
    // One absent animation is enough, even though the grid's other entry has its data.
    EXPECT_FALSE(SequenceAnimationsResident(m_Hdr.get(), 1));
    EXPECT_TRUE(SequenceAnimationsResident(m_Hdr.get(), 2));
}

TEST_F(SequenceInfoTest, AttachedBlockAndHeaderWords)
{
    auto model = StudioModelBuilder("blocks").Bone(-1, 0).Sequence().Sequence().Build();
    const size_t record = RecordAt(*model, StudioModelData::SEQUENCE, 1);
    // The offset counts from the sequence record itself, which is why the address expected below
    // is Seq(1) plus 40 bytes.
    model->PutInt(record + 172, 40);
    model->PutInt(record + 176, 8);
    // This one counts from the start of the model.
    model->PutInt(308, 100);
    model->PutFloat(328, 2.5f);
    Bind(std::move(model));

    EXPECT_EQ(SequenceAttachedBlock(m_Hdr.get(), 0), nullptr);
    EXPECT_EQ(SequenceAttachedBlock(m_Hdr.get(), 1), reinterpret_cast<const uint8_t*>(Seq(1)) + 40);
    EXPECT_EQ(SequenceAttachedBlock(m_Hdr.get(), 2), nullptr);
    EXPECT_EQ(SequenceAttachedBlock(m_Hdr.get(), -1), nullptr);
    // The local model was moved into Bind, so the start address is taken from the fixture's
    // m_Model.
    EXPECT_EQ(ModelHeaderBlock(m_Hdr.get()), m_Model->Bytes() + 100);
    EXPECT_FLOAT_EQ(ModelHeaderFloat(m_Hdr.get()), 2.5f);
}

}  // namespace
