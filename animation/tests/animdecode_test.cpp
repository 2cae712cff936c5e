// Decoding stored animation data: the packed number forms from hand-made bit
// patterns and run-length streams.
#include "animation/animdecode.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "tests/support/studioanimencode.h"

namespace {

using namespace studiotest;

// Compares each component exactly, with no tolerance. A rotation and its negation count as
// different, which the tests of w's sign depend on.
void ExpectQuatEq(const Quat& actual, const Quat& expected, const char* what = "")
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
    EXPECT_EQ(actual.w, expected.w) << what;
}

// ---- Packed numbers ------------------------------------------------------------------

float Half(uint16_t bits)
{
    // Decodes one half through the x component of a packed vector, with the other two words zero.
    return Vec48{{bits, 0, 0}}.ToVec3().x;
}

TEST(PackedNumberTest, HalvesConvertExactlyExceptInfinityAndNaN)
{
    // The rows cover both ends of the subnormal range (0x0001 and 0x03FF), the smallest normal
    // value (0x0400) and the largest (0x7BFF). Infinities come back as the largest finite value
    // with their sign, and NaNs as 0.
    const struct
    {
        uint16_t bits;
        float value;
    } cases[] = {
        {0x3C00, 1.0f},          {0xC000, -2.0f},          {0x3555, 0.333251953125f}, {0x0001, 5.9604645e-8f},
        {0x03FF, 6.0975552e-5f}, {0x8001, -5.9604645e-8f}, {0x0400, 6.1035156e-5f},   {0x7BFF, 65504.0f},
        {0x7C00, 65504.0f},      {0xFC00, -65504.0f},      {0x7E00, 0.0f},            {0xFE01, 0.0f},
        {0x0000, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Half(c.bits), c.value) << std::hex << c.bits;
    // One word of each kind in a single vector shows that a special value in one component leaves
    // the others alone.
    const Vec48 v{{0x3C00, 0x7C00, 0x7E00}};
    const Vec3 decoded = v.ToVec3();
    EXPECT_EQ(decoded.x, 1.0f);
    EXPECT_EQ(decoded.y, 65504.0f);
    EXPECT_EQ(decoded.z, 0.0f);
    // Round trips through the encoder, once for a normal value and once for 2^-16, which a half
    // can hold only as a subnormal.
    EXPECT_EQ(Half(HalfBits(-0.375f)), -0.375f);
    EXPECT_EQ(Half(HalfBits(1.0f / 65536.0f)), 1.0f / 65536.0f);
}

TEST(PackedNumberTest, Quat48RebuildsWWithItsSign)
{
    // The word 49152 lies 16384 above the midpoint 32768. The third word has 15 bits for z, so
    // 8192 lies 8192 below its midpoint 16384, and its top bit carries the sign of w.
    const float x = 16384.0f / 32768.5f;
    const float z = -8192.0f / 16384.5f;
    const float w = sqrtf(1.0f - x * x - z * z);
    ExpectQuatEq(Quat48{{49152, 32768, 8192}}.ToQuat(), Quat(x, 0, z, w), "positive w");
    ExpectQuatEq(Quat48{{49152, 32768, 0x8000 | 8192}}.ToQuat(), Quat(x, 0, z, -w), "negative w");
    ExpectQuatEq(Quat48{{32768, 32768, 16384}}.ToQuat(), Quat(0, 0, 0, 1), "identity");
    // Words beyond the unit sphere give w = 0, not a NaN.
    const Quat beyond = Quat48{{65535, 65535, 32767}}.ToQuat();
    // All three components decode to nearly 1, so 1 minus their squares is about -2 and has no
    // real root.
    EXPECT_EQ(beyond.w, 0.0f);
}

// Unit lengths within rounding come back bit for bit; the rest are scaled.
TEST(PackedNumberTest, UnitRotationKeepsUnitLengthsBitForBitAndScalesOrReplacesTheRest)
{
    const float half = sqrtf(0.5f), third = sqrtf(1.0f / 3.0f);
    const Quat packed = Quat48{{49152, 32768, 8192}}.ToQuat();
    const struct
    {
        const char* what;
        Quat rotation, expected;
        // A tolerance of 0 demands the exact value, which is how the rows meant to pass through
        // unchanged are told from those that are rescaled.
        float tolerance;
    } cases[] = {
        {"identity", Quat(0, 0, 0, 1), Quat(0, 0, 0, 1), 0},
        {"a packed key", packed, packed, 0},
        {"within rounding", Quat(0, 0, 0, 1.0001f), Quat(0, 0, 0, 1.0001f), 0},
        {"beyond the unit sphere", Quat48{{65535, 65535, 32767}}.ToQuat(), Quat(third, third, third, 0), 1e-4f},
        {"length 2", Quat(0, 0, 2, 0), Quat(0, 0, 1, 0), 1e-7f},
        {"squared length overflowing", Quat(1e20f, 0, 0, -1e20f), Quat(half, 0, 0, -half), 1e-7f},
        {"squared length underflowing", Quat(0, 1e-30f, 1e-30f, 0), Quat(0, half, half, 0), 1e-7f},
        {"no length", Quat(0, 0, 0, 0), Quat(0, 0, 0, 1), 0},
        {"infinite", Quat(INFINITY, 0, 0, 1), Quat(0, 0, 0, 1), 0},
        {"NaN", Quat(NAN, 0, 0, 1), Quat(0, 0, 0, 1), 0},
    };
    // Squaring 1e20 overflows a float and squaring 1e-30 underflows to 0, yet both rows must still
    // come out at unit length. Zero, infinite and NaN inputs must give the identity.
    for (const auto& c : cases)
    {
        const Quat unit = UnitRotation(c.rotation);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(unit[i], c.expected[i], c.tolerance) << c.what << ", component " << i;
    }
}

TEST(PackedNumberTest, SmallestThreePlaceEachComponentByIndex)
{
    // a = 0.5, b = 0, c = -0.5 in every case; the rebuilt component is sqrt(0.5).
    const float rebuilt = sqrtf(0.5f);
    for (int index = 0; index < 4; ++index)
    {
        for (int negative = 0; negative < 2; ++negative)
        {
            // The index is split over two top bits, its high bit here and its low bit in the next
            // word; the third word's top bit is the sign of the rebuilt component. The values
            // 27968 and 4800 lie 11584 above and below the midpoint 16384, giving 0.5 and -0.5.
            const uint16_t w0 = uint16_t(27968 | ((index >> 1) << 15));
            const uint16_t w1 = uint16_t(16384 | ((index & 1) << 15));
            const uint16_t w2 = uint16_t(4800 | (negative << 15));
            const Quat q = Quat48S{{w0, w1, w2}}.ToQuat();
            // The index says where the first stored value goes, and the rest follow cyclically.
            // Index 2 puts a, b and c in components 2, 3 and 0, and the rebuilt one in component
            // 1.
            EXPECT_EQ(q[index], 0.5f) << index;
            EXPECT_EQ(q[(index + 1) % 4], 0.0f) << index;
            EXPECT_EQ(q[(index + 2) % 4], -0.5f) << index;
            EXPECT_EQ(q[(index + 3) % 4], negative ? -rebuilt : rebuilt) << index;
        }
    }
}

TEST(PackedNumberTest, Quat64AndQuat32UnpackTheirBitFields)
{
    // Three 21-bit fields with their midpoint at 1048576, placed at bits 0, 21 and 42. Bit 63 is
    // left for the sign of w.
    const uint64_t x = 1048576 + 524288, y = 1048576, z = 1048576 - 262144;
    const float fx = 524288.0f / 1048576.5f, fz = -262144.0f / 1048576.5f;
    const float w64 = sqrtf(1.0f - fx * fx - fz * fz);
    ExpectQuatEq(Quat64{x | (y << 21) | (z << 42)}.ToQuat(), Quat(fx, 0, fz, w64), "64-bit");
    ExpectQuatEq(Quat64{x | (y << 21) | (z << 42) | (uint64_t(1) << 63)}.ToQuat(), Quat(fx, 0, fz, -w64),
                 "64-bit, negative w");

    // Here x has 11 bits with midpoint 1024, while y and z have 10 bits with midpoint 512. The
    // offsets 512 / 1024 and -256 / 512 give exactly 0.5 and -0.5, and bit 31 is the sign of w.
    const uint32_t qx = 1024 + 512, qy = 512, qz = 512 - 256;
    const float w32 = sqrtf(0.5f);
    ExpectQuatEq(Quat32{qx | (qy << 11) | (qz << 21)}.ToQuat(), Quat(0.5f, 0, -0.5f, w32), "32-bit");
    ExpectQuatEq(Quat32{qx | (qy << 11) | (qz << 21) | 0x80000000u}.ToQuat(), Quat(0.5f, 0, -0.5f, -w32),
                 "32-bit, negative w");
}

// ---- Run-length streams ------------------------------------------------------------------

const StudioAnimValue* AsStream(const std::vector<uint16_t>& entries)
{
    // The result points into the vector's own storage, so the vector must stay alive and unchanged
    // while the stream is read.
    return reinterpret_cast<const StudioAnimValue*>(entries.data());
}

TEST(AnimStreamTest, SingleAndPairFormsWalkTheBlocks)
{
    // Frames 0-2: 10, 20, 20; frames 3-4: 30, 30; nothing after.
    const std::vector<uint16_t> stream = AnimStream({{3, {10, 20}}, {2, {30}}});
    // Expected values include the scale of 0.5, so a stored 10 reads as 5. Each block is given as
    // its frame count and its stored values, the last of which repeats until the block ends.
    const struct
    {
        int frame;
        float single, a, b;
    } cases[] = {
        {0, 5, 5, 10},    // inside the stored values
        {1, 10, 10, 10},  // the last stored value, next frame repeats it
        {2, 10, 10, 15},  // the block's last frame: B is the next block's first value
        {3, 15, 15, 15},
        {4, 15, 15, 15},  // the stream's last frame keeps its value
        {5, 0, 0, 0},     // beyond the end
        {-1, 5, 5, 10},   // before the start reads frame 0
    };
    for (const auto& c : cases)
    {
        float single, a, b;
        DecodeAnimValue(c.frame, AsStream(stream), 0.5f, single);
        DecodeAnimValuePair(c.frame, AsStream(stream), 0.5f, a, b);
        EXPECT_EQ(single, c.single) << c.frame;
        EXPECT_EQ(a, c.a) << c.frame;
        EXPECT_EQ(b, c.b) << c.frame;
    }

    // Stored values running to the block's end take B from the next block.
    const std::vector<uint16_t> full = AnimStream({{2, {1, 2}}, {1, {5}}});
    float a, b;
    // Frame 1 is the last of a two-frame block that stores both its values, so nothing is left in
    // the block to supply B.
    DecodeAnimValuePair(1, AsStream(full), 1.0f, a, b);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 5.0f);

    // A null stream reads as 0 in both forms. The outputs still hold 2 and 5 from the check above,
    // so the zeros must really be written.
    DecodeAnimValue(3, nullptr, 1.0f, a);
    EXPECT_EQ(a, 0.0f);
    DecodeAnimValuePair(3, nullptr, 1.0f, a, b);
    EXPECT_EQ(a + b, 0.0f);
}

TEST(AnimStreamTest, PairFormGivesAOneFrameFirstBlockForEveryFrame)
{
    const std::vector<uint16_t> stream = AnimStream({{1, {7}}, {3, {9}}});
    // Frames 4 and 5 lie past the stream's four frames, yet the pair form still gives 7 * 2 = 14
    // for both outputs.
    for (int frame = 0; frame < 6; ++frame)
    {
        float a, b;
        DecodeAnimValuePair(frame, AsStream(stream), 2.0f, a, b);
        EXPECT_EQ(a, 14.0f) << frame;
        EXPECT_EQ(b, 14.0f) << frame;
    }
    float single;
    // Frame 2 falls in the second block, whose stored 9 is doubled to 18.
    DecodeAnimValue(2, AsStream(stream), 2.0f, single);
    EXPECT_EQ(single, 18.0f);  // the single form walks on
}

}  // namespace
