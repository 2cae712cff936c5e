/*
 * Pins down the integer and float vectors: rounding, per-axis comparison, wrapping arithmetic, box
 * helpers, the matrix transform, and the way to and from text. Float input meets one rule, half
 * away from zero, whether it comes through a constructor, a transform or a parsed text, while
 * FloorToIntVector3D goes down instead. For text, the general reader serves as the reference that
 * the fast reader must match bit for bit. Cases that handle text run on RuntimeTest, the plain
 * arithmetic on bare TEST.
 */
#include "cellwright/core/editorvector.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <string.h>

#include <limits>
#include <random>
#include <string>

#include "cellwright/core/tests/coretestutil.h"
#include "tests/support/runtimefixture.h"

namespace {

TEST(RoundHalfAwayFromZero, RoundsTiesOutwardInSinglePrecision)
{
    struct Case
    {
        float in;
        int out;
    };
    const Case cases[] = {
        {2.5f, 3},       {-2.5f, -3},     {2.49f, 2},      {-0.5f, -1},  {0.5f, 1},
        {-0.0f, 0},      {0.49999f, 0},   {-0.49999f, 0},  {7.0f, 7},    {-7.0f, -7},
        // The addition is single precision: the float just below 0.5 plus 0.5 is 1.
        {0.49999997f, 1},
        {2147483520.0f, 2147483520},      // the largest float that fits
        {-2147483648.0f, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundHalfAwayFromZero(c.in), c.out) << c.in;
}

TEST(RoundHalfAwayFromZero, ValuesNoIntHoldsGiveIntMin)
{
    // NaN and both directions of overflow end in the same INT_MIN, which is also the proper result
    // for -2147483648.0f. A caller that gets INT_MIN therefore can't tell a bad input from that
    // one valid value.
    EXPECT_EQ(RoundHalfAwayFromZero(std::numeric_limits<float>::quiet_NaN()), INT_MIN);
    EXPECT_EQ(RoundHalfAwayFromZero(3e9f), INT_MIN);
    EXPECT_EQ(RoundHalfAwayFromZero(-3e9f), INT_MIN);
    EXPECT_EQ(RoundHalfAwayFromZero(std::numeric_limits<float>::infinity()), INT_MIN);
}

TEST(IntVector3D, ConstructionAndFloatRounding)
{
    EXPECT_EQ(IntVector3D(), IntVector3D(0, 0, 0));
    // Float arguments are rounded, not truncated: truncation would give (2, -2, 0) here.
    EXPECT_EQ(IntVector3D(2.5f, -2.5f, 0.49999f), IntVector3D(3, -3, 0));
    EXPECT_EQ(IntVector3D(-0.5f, 0.5f, -0.0f), IntVector3D(-1, 1, 0));
    EXPECT_EQ(RoundToIntVector3D(QVector3D(1.5f, -1.49f, 99.5f)), IntVector3D(2, -1, 100));
    EXPECT_EQ(IntVector3D::IntVector3DFromFloats(QVector3D(-2.5f, 0.49999f, -0.0f)), IntVector3D(-3, 0, 0));
}

TEST(IntVector3D, OrderingIsComponentWiseNotLexicographic)
{
    // A comparison holds only if it holds on x, y and z at once. For c < b the x axis passes (1 <
    // 2) but y fails (5 < 3), and c >= b fails on x. So !(c < b) does not mean c >= b, and these
    // operators give no order fit for sorting or for the keys of an ordered map.
    const IntVector3D a(1, 2, 3), b(2, 3, 4), c(1, 5, 3);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(c < b);
    EXPECT_FALSE(c >= b) << "neither ordering holds on mixed axes";
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(b > IntVector3D(1, 3, 3)) << "equal on one axis is not greater";
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a >= a);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a != c);
    EXPECT_FALSE(a != IntVector3D(1, 2, 3));
}

TEST(IntVector3D, Arithmetic)
{
    IntVector3D v(1, -2, 3);
    // The compound operators must return the vector itself and not a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(&(v += IntVector3D(1, 1, 1)), &v);
    EXPECT_EQ(v, IntVector3D(2, -1, 4));
    EXPECT_EQ(&(v -= IntVector3D(2, 2, 2)), &v);
    EXPECT_EQ(v, IntVector3D(0, -3, 2));
    EXPECT_EQ(&(v *= -2), &v);
    EXPECT_EQ(v, IntVector3D(0, 6, -4));
    EXPECT_EQ(-v, IntVector3D(0, -6, 4));
    EXPECT_EQ(v.Negated(), IntVector3D(0, -6, 4));
    EXPECT_EQ(IntVector3D(1, 2, 3) + IntVector3D(10, 20, 30), IntVector3D(11, 22, 33));
    EXPECT_EQ(IntVector3D(1, 2, 3) - IntVector3D(10, 20, 30), IntVector3D(-9, -18, -27));
    EXPECT_EQ(IntVector3D(1, 2, 3) * 3, IntVector3D(3, 6, 9));
    // 1 * 4 + 2 * -5 + 3 * 6 = 12.
    EXPECT_EQ(IntVector3D(1, 2, 3).Dot(IntVector3D(4, -5, 6)), 12);
    EXPECT_EQ(IntVector3D(1, -2, 3).LengthSquared(), 14);
    EXPECT_TRUE(IntVector3D().IsZero());
    EXPECT_FALSE(IntVector3D(0, 0, 1).IsZero());
}

TEST(IntVector3D, CrossFollowsTheRightHandRule)
{
    EXPECT_EQ(IntVector3D(1, 0, 0).Cross(IntVector3D(0, 1, 0)), IntVector3D(0, 0, 1));
    EXPECT_EQ(IntVector3D(0, 0, 1).Cross(IntVector3D(1, 0, 0)), IntVector3D(0, 1, 0));
    EXPECT_EQ(IntVector3D(0, 1, 0).Cross(IntVector3D(1, 0, 0)), IntVector3D(0, 0, -1));
    // x is 3 * 7 - 4 * 6 = -3, y is 4 * 5 - 2 * 7 = 6, z is 2 * 6 - 3 * 5 = -3. With no zero in
    // the input, a swapped term or sign shows up on some axis.
    EXPECT_EQ(IntVector3D(2, 3, 4).Cross(IntVector3D(5, 6, 7)), IntVector3D(-3, 6, -3));
}

TEST(IntVector3D, SignInPlaceKeepsZeros)
{
    IntVector3D v(0, -7, 12);
    EXPECT_EQ(&v.SignInPlace(), &v);
    EXPECT_EQ(v, IntVector3D(0, -1, 1));
    IntVector3D zero;
    EXPECT_EQ(zero.SignInPlace(), IntVector3D());
}

TEST(IntVector3D, FarSentinelVoxelsWrapInsteadOfOverflowing)
{
    // The cleared selection sits at -2147483647 on every axis.
    const IntVector3D far(-2147483647, -2147483647, -2147483647);
    // -2147483647 - 2 is one step below INT_MIN and comes round to INT_MAX. Signed overflow is
    // undefined in plain C++, so the wrap has to be kept on purpose when this arithmetic is
    // changed.
    EXPECT_EQ(far - IntVector3D(2, 0, 0), IntVector3D(INT_MAX, -2147483647, -2147483647));
    EXPECT_EQ(-IntVector3D(INT_MIN, 0, 0), IntVector3D(INT_MIN, 0, 0));
    // The square of 2147483647 is 2^62 - 2^32 + 1, which leaves 1 in the low 32 bits; three axes
    // make 3. A squared length of far voxels can thus look tiny.
    EXPECT_EQ(far.LengthSquared(), 3);
}

TEST(FloorToIntVector3D, FloorsEveryComponent)
{
    // Negative fractions tell floor from a cast: -0.25 must give -1, where truncation gives 0. A
    // value that is already whole, such as -1.0, stays.
    EXPECT_EQ(FloorToIntVector3D(QVector3D(-0.25f, 0.75f, -1.0f)), IntVector3D(-1, 0, -1));
    EXPECT_EQ(FloorToIntVector3D(QVector3D(2.999f, 3.0f, -2.5f)), IntVector3D(2, 3, -3));
}

TEST(TransformIntVector3D, AppliesRowsAndTranslationThenRounds)
{
    Matrix3x4 m;
    Matrix3x4Identity(m);
    // The last column of each row holds the translation.
    m[0][3] = 0.5f;
    m[1][3] = -0.5f;
    // 1.5 rounds up to 2 and 0.5 rounds up to 1.
    EXPECT_EQ(TransformIntVector3D(m, IntVector3D(1, 1, 1)), IntVector3D(2, 1, 1));

    // A quarter turn about z: x goes to y.
    const Matrix3x4 turn = {{{0, -1, 0, 10}, {1, 0, 0, 20}, {0, 0, 1, 30}}};
    // Each row is multiplied with the point before its translation is added: -2 + 10 = 8, 1 + 20 =
    // 21, 3 + 30 = 33.
    EXPECT_EQ(TransformIntVector3D(turn, IntVector3D(1, 2, 3)), IntVector3D(8, 21, 33));
}

TEST(IntVector3DBoxes, MinMaxInsideAndClamp)
{
    EXPECT_EQ(IntVector3DMin(IntVector3D(1, 5, -3), IntVector3D(2, 4, -4)), IntVector3D(1, 4, -4));
    EXPECT_EQ(IntVector3DMax(IntVector3D(1, 5, -3), IntVector3D(2, 4, -4)), IntVector3D(2, 5, -3));

    const IntVector3D mins(0, 0, 0), maxs(24, 24, 24);
    // Both corners belong to the box, so 0 to 24 is 25 voxels on an axis.
    EXPECT_TRUE(IsInsideBox(mins, mins, maxs));
    EXPECT_TRUE(IsInsideBox(maxs, mins, maxs));
    EXPECT_FALSE(IsInsideBox(IntVector3D(25, 0, 0), mins, maxs));
    EXPECT_FALSE(IsInsideBox(IntVector3D(0, 0, -1), mins, maxs));

    IntVector3D value(-3, 30, 5);
    // The value in the middle is changed in place and also returned by reference.
    EXPECT_EQ(&ClampToBox(mins, value, maxs), &value);
    EXPECT_EQ(value, IntVector3D(0, 24, 5));

    // An inverted box on an axis gives that axis of maxs.
    IntVector3D inverted(7, 7, 7);
    // On x the 7 is both below the lower bound 10 and above the upper bound 5, and the upper bound
    // wins. Swapping the two steps of the clamp would give 10.
    ClampToBox(IntVector3D(10, 0, 0), inverted, IntVector3D(5, 9, 9));
    EXPECT_EQ(inverted, IntVector3D(5, 7, 7));
}

TEST(QVector3D, HasTheLayoutOfVec3AndStartsAtZero)
{
    const QVector3D zero;
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    // Handed to the math routines as it is.
    QVector3D v(3.0f, 4.0f, 0.0f);
    // Normalizing works in place and returns the length from before: sqrt(9 + 16) = 5, then 3 / 5
    // = 0.6.
    EXPECT_FLOAT_EQ(NormalizeVec3(v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    const QVector3D sum = QVector3D(1, 2, 3) + QVector3D(1, 1, 1);
    EXPECT_EQ(sum.z, 4.0f);

    EXPECT_EQ(QVector3DMin(QVector3D(1, -2, 3), QVector3D(0, 5, 3)).x, 0.0f);
    EXPECT_EQ(QVector3DMin(QVector3D(1, -2, 3), QVector3D(0, 5, 3)).y, -2.0f);
    EXPECT_EQ(QVector3DMax(QVector3D(1, -2, 3), QVector3D(0, 5, 3)).y, 5.0f);
}

TEST(AngleBetweenDegrees, UnitVectorsAndTheUnclampedDot)
{
    EXPECT_FLOAT_EQ(AngleBetweenDegrees(QVector3D(1, 0, 0), QVector3D(0, 1, 0)), 90.0f);
    EXPECT_FLOAT_EQ(AngleBetweenDegrees(QVector3D(1, 0, 0), QVector3D(-1, 0, 0)), 180.0f);
    EXPECT_EQ(AngleBetweenDegrees(QVector3D(0, 0, 1), QVector3D(0, 0, 1)), 0.0f);
    // The dot product is the next float above 1, and the arc cosine of that is NaN. Callers have
    // to expect NaN for nearly parallel vectors whose length is slightly over 1.
    EXPECT_TRUE(isnan(AngleBetweenDegrees(QVector3D(1.0000001f, 0, 0), QVector3D(1, 0, 0))));
}

class VectorText : public RuntimeTest
{
};

TEST_F(VectorText, ParsingSplitsAtBlanksOnly)
{
    struct Case
    {
        const char* text;
        IntVector3D parsed;
    };
    // Pieces are read as floats first and then rounded half away from zero, also for the integer
    // vector. That is why "-2.5" gives -3 and why whole numbers past 2^24 can change: 16777217 has
    // no float of its own and becomes 16777216.
    const Case cases[] = {
        {"1 2 3", IntVector3D(1, 2, 3)},
        {"  4   5 ", IntVector3D(4, 5, 0)},  // runs and ends of blanks make no pieces
        {"", IntVector3D(0, 0, 0)},
        {"7", IntVector3D(7, 0, 0)},         // too few numbers: the rest stays 0
        {"1 2 3 4", IntVector3D(1, 2, 3)},   // too many: the fourth is ignored
        {"1\t2 3", IntVector3D(1, 3, 0)},    // a tab separates nothing; "1\t2" reads as 1
        {"1.5 -2.5 3", IntVector3D(2, -3, 3)},
        {"word 2 x", IntVector3D(0, 2, 0)},  // a word reads as 0
        {"-0.4 0.5 -0.5", IntVector3D(0, 1, -1)},
        {"' 5 '", IntVector3D(0, 5, 0)},     // a quoted character ends with its piece: none
        {"007 -08 1234567", IntVector3D(7, -8, 1234567)},
        {"16777217 -16777219 1", IntVector3D(16777216, -16777220, 1)},  // as floats round them
        {"1 2 3x", IntVector3D(1, 2, 3)},
        {"- 1 2", IntVector3D(0, 1, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIntVector3D(CUtlText(c.text)), c.parsed) << '"' << c.text << '"';
}

TEST_F(VectorText, LongTextsSplitLikeShortOnes)
{
    // A run of 300 blanks is still one separator, and 300 leading zeros leave the 4 a 4. The lone
    // quote counts as a piece that reads as 0, so the 6 after it lands on z.
    const std::string blanks(300, ' ');
    const std::string zeros(300, '0');
    EXPECT_EQ(ParseIntVector3D(("1" + blanks + "2 3").c_str()), IntVector3D(1, 2, 3));
    EXPECT_EQ(ParseIntVector3D((zeros + "4 '" + blanks + "6").c_str()), IntVector3D(4, 0, 6));
    // A null pointer reads like an empty text.
    EXPECT_EQ(ParseIntVector3D(static_cast<const char*>(nullptr)), IntVector3D(0, 0, 0));
}

// The whole-number fast path reads every text exactly as the general reading
// number by number does, to the bit (a negative zero stays one), and the
// integer form is that reading rounded: awkward texts by hand, then random
// texts of digits, signs, blanks and the characters numbers end at.
TEST_F(VectorText, WholeNumbersReadAsTheGeneralReadingReadsThem)
{
    // An ASSERT inside this lambda leaves only the lambda, so the loops below go on with the next
    // text after a mismatch.
    auto expectSameAsGeneral = [](const std::string& text) {
        const QVector3D general = editorvector_detail::ParseQVector3DGeneral(text.c_str());
        const QVector3D parsed = ParseQVector3D(text.c_str());
        for (int axis = 0; axis < 3; ++axis)
        {
            const float expected = general[axis], got = parsed[axis];
            // Bits are compared because == would accept 0 for -0 and would reject a NaN that
            // equals the expected one.
            uint32_t expectedBits, parsedBits;
            memcpy(&expectedBits, &expected, sizeof(float));
            memcpy(&parsedBits, &got, sizeof(float));
            ASSERT_EQ(parsedBits, expectedBits) << '"' << text << "\" axis " << axis;
        }
        ASSERT_EQ(ParseIntVector3D(text.c_str()), RoundToIntVector3D(general)) << '"' << text << '"';
    };
    // Several texts sit around 2^23 and 2^24, where floats stop holding halves and then odd whole
    // numbers, and around the limits of 32-bit integers, where a reader that gathers digits in an
    // int would overflow.
    const char* const awkward[] = {
        "0 0 0", "-0 -0 -0", "0 -0 0", "  1 2 3", "1 2 3  ", "1  2   3", "1 2", "1 2 3 4", "",
        "   ", "9999999 -9999999 1", "8388607 -8388607 8388608", "8388609 -8388609 0", "10000000 1 1", "16777216 16777217 -16777217", "0000000001 2 3",
        "2147483647 -2147483648 0", "4294967296 1 1", "99999999999999999999 1 1", "-", "- 1 2", "--1 2 3",
        "+1 2 3", "1. 2 3", "1.0 2 3", "1e3 2 3", "0x10 2 3", "1 2 3x", "1x 2 3", "1\t2 3", "1 2 3\t",
        "\t1 2 3", "1 -2 -3", "-1234567 7654321 -0000007", "1 2 -", "nan 1 2", "inf -inf 0",
        // Near misses of the three zeros that most vector texts are.
        "0 0 0 ", " 0 0 0", "0  0 0", "0 0 05", "0 0 0.5", "0 0 -0", "0 0 5", "0 5 0", "5 0 0", "0 0", "0 0 0 1",
    };
    for (const char* text : awkward)
        expectSameAsGeneral(text);

    // The fixed seed, with plain modulo in place of a library distribution, gives the same texts
    // on each run, so a failure can be repeated.
    std::mt19937 random(52);
    // Characters that occur several times are drawn more often, which makes digits, blanks and
    // minus signs common enough to form real numbers.
    const char alphabet[] = "0123456789000111- - -  .e+x\t";
    for (int i = 0; i < 20000; ++i)
    {
        // Lengths run from 0 to 23, so the empty text comes up as well.
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = alphabet[random() % (sizeof(alphabet) - 1)];
        expectSameAsGeneral(text);
    }
}

TEST_F(VectorText, FloatParsingKeepsFractions)
{
    const QVector3D v = ParseQVector3D(CUtlText("0.25  -1.5 1e2"));
    EXPECT_FLOAT_EQ(v.x, 0.25f);
    EXPECT_FLOAT_EQ(v.y, -1.5f);
    EXPECT_FLOAT_EQ(v.z, 100.0f);
    const QVector3D whole = ParseQVector3D("-0 5 -12");
    // signbit is needed here, since -0.0f == 0.0f holds.
    EXPECT_TRUE(std::signbit(whole.x));
    EXPECT_EQ(whole.y, 5.0f);
    EXPECT_EQ(whole.z, -12.0f);
}

TEST_F(VectorText, DebugTexts)
{
    EXPECT_STREQ(IntVector3DToText(IntVector3D(1, -2, 3)).Text(), "IntVector3D( 1, -2, 3 )");
    // The numbers look like printf's %g, except that a negative zero loses its sign.
    EXPECT_STREQ(QVector3DToText(QVector3D(0.5f, -0.0f, 1e-7f)).Text(), "QVector3D( 0.5, 0, 1e-07 )");
    EXPECT_STREQ(QVector3DToText(QVector3D(-2.0f, 100.0f, 0.0f)).Text(), "QVector3D( -2, 100, 0 )");
}

}  // namespace
