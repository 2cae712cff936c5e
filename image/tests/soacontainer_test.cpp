// The structure-of-arrays grid on small grids whose results are worked out by
// hand, and on grids large enough to take the parallel forms.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <vector>

#include "image/soacontainer.h"
#include "tests/support/runtimefixture.h"

namespace {

// The ids only select a slot; each test decides which type the slot holds. ATTR_B, for example, is
// a vector in the layout test and a float in most others.
enum
{
    ATTR_A = 0,
    ATTR_B = 1,
    ATTR_C = 2,
    ATTR_VEC = 3,
    ATTR_VEC2 = 4,
};

// Adds element access on top of the runtime fixture. The helpers are static because their state
// lies in the grid passed in, and they let a test name an element by column, row and slice without
// computing strides.
class SOAContainerTest : public RuntimeTest
{
protected:
    // Returns a reference into the grid's own storage, so it serves for reading and writing and
    // must not be kept once that storage is freed. A column in the padding is a legal argument.
    static float& At(CSOAContainer& grid, int attribute, int x, int y = 0, int z = 0)
    {
        return *grid.ElementPointer<float>(attribute, x, y, z);
    }

    // Components are fetched through separate pointers because the grid does not store them side
    // by side as a Vec3 does.
    static Vec3 VectorAt(CSOAContainer& grid, int attribute, int x, int y = 0, int z = 0)
    {
        return Vec3(*grid.VectorComponentPointer(attribute, 0, x, y, z), *grid.VectorComponentPointer(attribute, 1, x, y, z),
                    *grid.VectorComponentPointer(attribute, 2, x, y, z));
    }

    // Writes one element only, so the other lanes of its group of four, padding included, keep
    // what they had.
    static void SetVector(CSOAContainer& grid, int attribute, int x, int y, int z, const Vec3& v)
    {
        for (int c = 0; c < 3; ++c)
            *grid.VectorComponentPointer(attribute, c, x, y, z) = v[c];
    }

    // Every element, pad columns included: value = x + 10 y + 100 z.
    static void FillIndexed(CSOAContainer& grid, int attribute)
    {
        // Position can be read from the digits: (2, 1, 1) holds 112. That works only while x and y
        // stay below 10; in wider grids values repeat, as (12, 0) and (2, 1) both hold 12.
        for (int z = 0; z < grid.NumSlices(); ++z)
            for (int y = 0; y < grid.NumRows(); ++y)
                for (int x = 0; x < grid.PaddedColumns(); ++x)
                    At(grid, attribute, x, y, z) = float(x + 10 * y + 100 * z);
    }

    // EXPECT_NEAR accepts a difference equal to the tolerance, so the default of 0 demands exactly
    // equal components.
    static void ExpectVec3(const Vec3& actual, const Vec3& expected, float tolerance = 0.0f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
};

// An address is a multiple of 16, the size of a group of four floats, when its low four bits are
// zero.
bool Aligned16(const void* pointer)
{
    return (uintptr_t(pointer) & 15) == 0;
}

// ---- Layout ----------------------------------------------------------------------

TEST_F(SOAContainerTest, PlanesArePaddedToGroupsOfFourAndLaidOutInOrder)
{
    // Five columns need two groups of four, so each row stores 8. The list after the sizes gives
    // pairs of attribute and type and is ended by -1.
    CSOAContainer grid(5, 3, 2, ATTR_A, SOA_FLOAT, ATTR_B, SOA_VECTOR, ATTR_C, SOA_FOURBYTE_2, -1);
    EXPECT_EQ(grid.NumCols(), 5);
    EXPECT_EQ(grid.PaddedColumns(), 8);
    EXPECT_EQ(grid.GroupsPerRow(), 2);
    EXPECT_TRUE(grid.HasAllocatedMemory());

    struct Expected
    {
        int attribute, columnStride, rowStride, sliceStride, size;
    };
    // A float plane has rows of 8 * 4 = 32 bytes, slices of 3 * 32 = 96 and a total of 192; a
    // vector plane needs three times that. Attribute 7 was never defined and must report zero
    // throughout.
    for (const Expected& e : {Expected{ATTR_A, 4, 32, 96, 192}, Expected{ATTR_B, 12, 96, 288, 576},
                              Expected{ATTR_C, 4, 32, 96, 192}, Expected{7, 0, 0, 0, 0}})
    {
        EXPECT_EQ(grid.ColumnStride(e.attribute), e.columnStride) << e.attribute;
        EXPECT_EQ(grid.RowStride(e.attribute), e.rowStride) << e.attribute;
        EXPECT_EQ(grid.SliceStride(e.attribute), e.sliceStride) << e.attribute;
        EXPECT_EQ(grid.GetAttributeDataSize(e.attribute), e.size) << e.attribute;
    }
    const uint8_t* a = static_cast<const uint8_t*>(grid.AttributeData(ATTR_A));
    EXPECT_TRUE(Aligned16(a));
    EXPECT_EQ(static_cast<const uint8_t*>(grid.AttributeData(ATTR_B)), a + 192);
    EXPECT_EQ(static_cast<const uint8_t*>(grid.AttributeData(ATTR_C)), a + 192 + 576);
    // One slice of 96 bytes, one row of 32 and two columns of 4 lead to byte 136.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(grid.ElementPointer<float>(ATTR_A, 2, 1, 1)), a + 96 + 32 + 8);
}

TEST_F(SOAContainerTest, ConstantAttributesHoldOneZeroedGroup)
{
    CSOAContainer grid;
    // With false as the last argument the attribute is a constant: it takes one group of four
    // whatever the grid size, 16 bytes for a float and 48 for a vector, and its column stride is
    // 0, so each column reads the same group.
    grid.SetAttributeType(ATTR_A, SOA_FLOAT, false);
    grid.SetAttributeType(ATTR_VEC, SOA_VECTOR, false);
    grid.SetAttributeType(ATTR_B, SOA_FLOAT, true);
    grid.AllocateStorage(6, 2, 1);
    EXPECT_FALSE(grid.IsPerElement(ATTR_A));
    EXPECT_EQ(grid.GetAttributeDataSize(ATTR_A), 16);
    EXPECT_EQ(grid.GetAttributeDataSize(ATTR_VEC), 48);
    EXPECT_EQ(grid.ColumnStride(ATTR_A), 0);
    EXPECT_TRUE(Aligned16(grid.AttributeData(ATTR_VEC)));
    // Read before any fill, which shows that fresh constants start at zero.
    EXPECT_EQ(grid.MeanAttribute(ATTR_A), 0.0f);

    grid.FillAttribute(ATTR_A, 2.5f);
    EXPECT_EQ(grid.MeanAttribute(ATTR_A), 2.5f);
    EXPECT_EQ(grid.MaxAttribute(ATTR_A), 2.5f);
    // The sum counts the value once per real element, 6 * 2 = 12, and not for the 16 columns that
    // the padded rows would have.
    EXPECT_EQ(grid.SumAttribute(ATTR_A), 2.5f * 12);
    grid.FillVectorAttribute(ATTR_VEC, Vec3(1, 2, 3));
    // The constant vector is stored as four x, four y and four z values, one copy for each lane.
    const float* group = static_cast<const float*>(grid.AttributeData(ATTR_VEC));
    EXPECT_EQ(std::vector<float>(group, group + 12), (std::vector<float>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
}

TEST_F(SOAContainerTest, ThreadedFlagFollowsTheElementsPerSlice)
{
    struct Case
    {
        int columns, rows, threaded;
    };
    // The limit lies at 256 elements: 16 x 16 is exactly 256 and stays serial, 17 x 16 is 272 and
    // turns the flag on, as does a single row of 300.
    for (const Case& c : {Case{16, 16, 0}, Case{17, 16, 1}, Case{300, 1, 1}})
    {
        CSOAContainer grid(c.columns, c.rows, 1, ATTR_A, SOA_FLOAT);
        EXPECT_EQ(grid.ThreadedFlag(), c.threaded) << c.columns << "x" << c.rows;
        // The setter returns the value now in force. 0 forces serial work, -1 goes back to the
        // choice made from the grid size, and other values such as 7 are kept as given.
        EXPECT_EQ(grid.SetThreadedFlag(0), 0);
        EXPECT_EQ(grid.SetThreadedFlag(-1), c.threaded);
        EXPECT_EQ(grid.SetThreadedFlag(7), 7);
    }
}

TEST_F(SOAContainerTest, DefinedAttributesKeepTheirType)
{
    CSOAContainer grid(4, 4, 1, ATTR_A, SOA_FLOAT);
    // Naming the same type again is accepted without a message, but the false is ignored: the
    // attribute stays per element, since its plane already exists.
    grid.SetAttributeType(ATTR_A, SOA_FLOAT, false);
    EXPECT_EQ(LogCountContaining("ERROR"), 0u);
    EXPECT_TRUE(grid.IsPerElement(ATTR_A));

    // Another type is refused with an error, because the strides and the storage in use were
    // computed for the first one.
    grid.SetAttributeType(ATTR_A, SOA_VECTOR);
    EXPECT_EQ(LogCountContaining(
                  "CSOAContainer::SetAttributeType - ERROR, trying to change type of previously-defined attribute 0!"),
              1u);
    EXPECT_EQ(grid.AttributeType(ATTR_A), SOA_FLOAT);

    // An attribute id of 40 and a type of 9 are each refused with a message of their own, hence
    // the count of 2.
    grid.SetAttributeType(40, SOA_FLOAT);
    grid.SetAttributeType(ATTR_B, 9);
    EXPECT_EQ(LogCountContaining("cannot take type"), 2u);
}

// The main block cannot grow without moving planes that callers may point into. Each attribute
// defined after allocation therefore costs one more block, whether per element or constant, and is
// usable at once.
TEST_F(SOAContainerTest, AttributesAddedAfterAllocationGetTheirOwnBlock)
{
    CSOAContainer grid(4, 2, 1, ATTR_A, SOA_FLOAT);
    const uint8_t* planes = static_cast<const uint8_t*>(grid.AttributeData(ATTR_A));
    const int64_t blocksBefore = LiveBlocksSinceStart();
    grid.SetAttributeType(ATTR_B, SOA_FLOAT, true);
    grid.SetAttributeType(ATTR_C, SOA_FLOAT, false);
    EXPECT_EQ(LiveBlocksSinceStart(), blocksBefore + 2);
    EXPECT_NE(static_cast<const uint8_t*>(grid.AttributeData(ATTR_B)), planes + grid.GetAttributeDataSize(ATTR_A));
    EXPECT_TRUE(Aligned16(grid.AttributeData(ATTR_B)));
    EXPECT_EQ(grid.RowStride(ATTR_B), 16);
    EXPECT_EQ(grid.MeanAttribute(ATTR_C), 0.0f);
    grid.FillAttribute(ATTR_B, 3.0f);
    EXPECT_EQ(grid.SumAttribute(ATTR_B), 24.0f);

    // Purge releases the late blocks together with the main one and also forgets the attribute
    // types, whereas FreeBlocks keeps them.
    grid.Purge();
    EXPECT_EQ(LiveBlocksSinceStart(), 0);
    EXPECT_EQ(grid.AttributeType(ATTR_B), SOA_UNDEFINED);
    EXPECT_FALSE(grid.HasAllocatedMemory());
}

TEST_F(SOAContainerTest, GridOfConstantsAlsoGivesNewAttributesTheirOwnBlock)
{
    // Only constants: no per-element block. A later attribute must not be
    // placed in the shared zero storage of undefined attributes.
    CSOAContainer grid;
    grid.SetAttributeType(ATTR_A, SOA_FLOAT, false);
    grid.AllocateStorage(4, 4, 1);
    EXPECT_TRUE(grid.HasAllocatedMemory());
    grid.SetAttributeType(ATTR_B, SOA_FLOAT, true);
    grid.FillAttribute(ATTR_B, 2.0f);
    EXPECT_EQ(grid.SumAttribute(ATTR_B), 32.0f);
    // A constant is bound to its first type just as a per-element attribute is.
    grid.SetAttributeType(ATTR_A, SOA_VECTOR, false);
    EXPECT_EQ(grid.AttributeType(ATTR_A), SOA_FLOAT);

    // No attributes are listed here, so reading one goes to the zero storage and yields 0.
    CSOAContainer untouched(4, 1, 1, -1);
    EXPECT_EQ(*static_cast<const float*>(untouched.AttributeData(ATTR_B)), 0.0f);
}

// ATTR_B is added late and starts in a block of its own. After FreeBlocks and a new allocation
// both planes share one block, with ATTR_B directly behind ATTR_A.
TEST_F(SOAContainerTest, FreeBlocksKeepsTheLayoutForANewAllocation)
{
    CSOAContainer grid(5, 2, 1, ATTR_A, SOA_FLOAT);
    grid.SetAttributeType(ATTR_B, SOA_FLOAT, true);
    grid.FreeBlocks();
    EXPECT_EQ(LiveBlocksSinceStart(), 0);
    EXPECT_EQ(grid.NumCols(), 5);
    EXPECT_EQ(grid.AttributeType(ATTR_B), SOA_FLOAT);
    grid.FillAttribute(ATTR_A, 1.0f);  // no storage: refused, nothing written
    EXPECT_EQ(LogCountContaining("CSOAContainer::FillAttribute - ERROR"), 1u);

    grid.AllocateStorage(3, 3, 1);
    // Three columns are padded to four, so a plane takes 4 * 4 * 3 = 48 bytes.
    EXPECT_EQ(grid.GetAttributeDataSize(ATTR_B), 48);
    EXPECT_EQ(static_cast<uint8_t*>(grid.AttributeData(ATTR_B)),
              static_cast<uint8_t*>(grid.AttributeData(ATTR_A)) + 48);
    // Allocating again without freeing first releases the old block.
    grid.AllocateStorage(2, 2, 2);
    EXPECT_EQ(LiveBlocksSinceStart(), 1);
}

TEST_F(SOAContainerTest, GridTooLargeForItsByteCountIsRefused)
{
    // 65536 * 65536 elements of 4 bytes make 2^34 bytes, more than a 32-bit int can count. The
    // refusal leaves an empty grid with zero columns instead of a wrapped-around size.
    CSOAContainer grid(1 << 16, 1 << 16, 1, ATTR_A, SOA_FLOAT);
    EXPECT_EQ(LogCountContaining("cannot be stored"), 1u);
    EXPECT_FALSE(grid.HasAllocatedMemory());
    EXPECT_EQ(grid.NumCols(), 0);
    EXPECT_EQ(grid.GetAttributeDataSize(ATTR_A), 0);
    // Operations on the refused grid must do no harm: the fill writes nothing and the sum is 0.
    grid.FillAttribute(ATTR_A, 1.0f);
    EXPECT_EQ(grid.SumAttribute(ATTR_A), 0.0f);
}

// ---- Fills -------------------------------------------------------------------------

TEST_F(SOAContainerTest, FillWritesPadColumnsSeriallyAndInParallel)
{
    struct Case
    {
        int columns, rows, slices;
    };
    // 5 x 3: serial; 45 x 70 and 33 x 20: parallel, with 32 row ranges and with one row each.
    for (const Case& c : {Case{5, 3, 2}, Case{45, 70, 2}, Case{33, 20, 1}})
    {
        CSOAContainer grid(c.columns, c.rows, c.slices, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
        // ATTR_B lies behind ATTR_A, so it is filled first; a fill of ATTR_A that ran past its
        // plane would then change the sum checked at the end.
        grid.FillAttribute(ATTR_B, -1.0f);
        grid.FillAttribute(ATTR_A, 0.5f);
        for (int z = 0; z < c.slices; ++z)
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < grid.PaddedColumns(); ++x)
                    ASSERT_EQ(At(grid, ATTR_A, x, y, z), 0.5f) << x << "," << y << "," << z;
        // Padding does not count towards the sum: the 5 x 3 x 2 grid gives -30, not the -48 of its
        // padded rows.
        EXPECT_EQ(grid.SumAttribute(ATTR_B), -float(c.columns * c.rows * c.slices));
    }
}

TEST_F(SOAContainerTest, GradientRampsAcrossTheFirstSlice)
{
    CSOAContainer grid(5, 3, 2, ATTR_A, SOA_FLOAT);
    grid.FillAttribute(ATTR_A, -7.0f);
    // The corner values come in the order top left, top right, bottom left, bottom right. Steps
    // are measured over the real size: 4 across four column steps and 20 across two row steps,
    // which gives x + 10 y.
    grid.FillAttributeGradient(ATTR_A, 0.0f, 4.0f, 20.0f, 24.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)  // pad columns continue the ramp
            EXPECT_EQ(At(grid, ATTR_A, x, y), float(x + 10 * y)) << x << "," << y;
    // Only slice 0 receives the ramp; the next one keeps the earlier fill.
    EXPECT_EQ(At(grid, ATTR_A, 0, 0, 1), -7.0f);
}

// A ramp divides by the number of columns or rows minus one, which is zero here. The corners on
// the missing side are set to 9, a value that must not appear in the result.
TEST_F(SOAContainerTest, GradientOfOneColumnOrRowStaysFinite)
{
    CSOAContainer column(1, 3, 1, ATTR_A, SOA_FLOAT);
    column.FillAttributeGradient(ATTR_A, 2.0f, 9.0f, 6.0f, 9.0f);
    EXPECT_EQ(At(column, ATTR_A, 0, 0), 2.0f);
    EXPECT_EQ(At(column, ATTR_A, 0, 1), 4.0f);
    EXPECT_EQ(At(column, ATTR_A, 0, 2), 6.0f);

    CSOAContainer row(3, 1, 1, ATTR_A, SOA_FLOAT);
    row.FillAttributeGradient(ATTR_A, 0.0f, 2.0f, 9.0f, 9.0f);
    EXPECT_EQ(At(row, ATTR_A, 2, 0), 2.0f);
}

TEST_F(SOAContainerTest, VectorGradientRampsEachComponent)
{
    CSOAContainer grid(3, 2, 1, ATTR_VEC, SOA_VECTOR);
    // The first six numbers are the two top corners, (0, 0, 1) and (2, 0, 1), followed by the two
    // bottom corners as vectors. Thus x grows along the row, y grows down the column and z stays
    // at 1.
    grid.FillVectorAttributeGradient(ATTR_VEC, 0, 0, 1, 2, 0, 1, Vec3(0, 4, 1), Vec3(2, 4, 1));
    ExpectVec3(VectorAt(grid, ATTR_VEC, 1, 0), Vec3(1, 0, 1));
    ExpectVec3(VectorAt(grid, ATTR_VEC, 2, 1), Vec3(2, 4, 1));
    ExpectVec3(VectorAt(grid, ATTR_VEC, 0, 1), Vec3(0, 4, 1));
}

TEST_F(SOAContainerTest, RandomFillStaysWithinItsRange)
{
    CSOAContainer grid(7, 5, 1, ATTR_A, SOA_FLOAT);
    // With a single bound given, every element must equal it exactly.
    grid.FillAttributeRandom(ATTR_A, 3.0f);
    EXPECT_EQ(grid.MinAttribute(ATTR_A), 3.0f);
    EXPECT_EQ(grid.MaxAttribute(ATTR_A), 3.0f);

    grid.FillAttributeRandom(ATTR_A, -1.0f, 1.0f);
    EXPECT_GE(grid.MinAttribute(ATTR_A), -1.0f);
    // The upper bound is exclusive while the lower one may be reached. The comparison that follows
    // makes sure that the elements are not all the same number.
    EXPECT_LT(grid.MaxAttribute(ATTR_A), 1.0f);
    EXPECT_LT(grid.MinAttribute(ATTR_A), grid.MaxAttribute(ATTR_A));
}

// ---- Copies and conversions ---------------------------------------------------------

TEST_F(SOAContainerTest, CopyAttributeFromCopiesEveryRowSeriallyAndInParallel)
{
    // 6 x 40 is 240 elements and copies serially; 33 x 40 is 1320 and takes the parallel form.
    for (int columns : {6, 33})
    {
        CSOAContainer source(columns, 40, 2, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
        CSOAContainer copy(columns, 40, 2, ATTR_A, SOA_FLOAT, ATTR_C, SOA_FLOAT);
        EXPECT_EQ(copy.ThreadedFlag(), columns * 40 > 256 ? 1 : 0);
        FillIndexed(source, ATTR_B);
        // The destination attribute comes before the source attribute. With one id, as in the
        // second copy, the same attribute is used on both sides.
        copy.CopyAttributeFrom(source, ATTR_C, ATTR_B);
        FillIndexed(source, ATTR_A);
        copy.CopyAttributeFrom(source, ATTR_A);
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < columns; ++x)
                {
                    ASSERT_EQ(At(copy, ATTR_C, x, y, z), float(x + 10 * y + 100 * z));
                    ASSERT_EQ(At(copy, ATTR_A, x, y, z), float(x + 10 * y + 100 * z));
                }
    }
}

// Both grids exceed the limit for parallel work, yet a constant has only one group to copy.
// Treating it like a plane of 40 rows would run past its 16 bytes.
TEST_F(SOAContainerTest, CopiesOfConstantsAndWithinOneGrid)
{
    CSOAContainer source;
    source.SetAttributeType(ATTR_A, SOA_FLOAT, false);
    source.AllocateStorage(40, 40, 1);
    source.FillAttribute(ATTR_A, 6.0f);
    CSOAContainer copy;
    copy.SetAttributeType(ATTR_A, SOA_FLOAT, false);
    copy.SetAttributeType(ATTR_B, SOA_FLOAT, true);
    copy.SetAttributeType(ATTR_C, SOA_FLOAT, true);
    copy.AllocateStorage(40, 40, 1);
    copy.CopyAttributeFrom(source, ATTR_A);
    EXPECT_EQ(copy.MeanAttribute(ATTR_A), 6.0f);

    FillIndexed(copy, ATTR_B);
    // Within one grid the source comes first, the reverse of CopyAttributeFrom.
    copy.CopyAttribute(ATTR_B, ATTR_C);
    EXPECT_EQ(At(copy, ATTR_C, 39, 39), 39.0f + 390.0f);
    EXPECT_EQ(copy.SumAttribute(ATTR_C), copy.SumAttribute(ATTR_B));
}

TEST_F(SOAContainerTest, CopiesBetweenMismatchedAttributesOrGridsAreRefused)
{
    CSOAContainer small(4, 4, 1, ATTR_A, SOA_FLOAT, ATTR_VEC, SOA_VECTOR);
    CSOAContainer large(8, 8, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
    small.FillAttribute(ATTR_A, 1.0f);
    large.FillAttribute(ATTR_A, 2.0f);
    small.CopyAttributeFrom(large, ATTR_A);            // other grid size
    small.CopyAttribute(ATTR_A, ATTR_VEC);             // other type
    small.CopyAttributeFrom(large, ATTR_A, ATTR_C);    // undefined source
    small.PackVectorAttribute(large, ATTR_VEC, ATTR_A, ATTR_A, ATTR_B);
    small.CopyAttributeFrom(large, 99, 99);
    // Still sixteen elements of 1, so none of the refused calls wrote to ATTR_A, and each of the
    // five left exactly one message.
    EXPECT_EQ(small.SumAttribute(ATTR_A), 16.0f);
    EXPECT_EQ(LogCountContaining("do not fit the operation"), 5u);
}

TEST_F(SOAContainerTest, VectorsPackScaleMultiplyAndUnpack)
{
    CSOAContainer floats(5, 2, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT, ATTR_C, SOA_FLOAT);
    // The columns run to 8, not 5, so the padding holds known values for the check after packing.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
        {
            At(floats, ATTR_A, x, y) = float(x);
            At(floats, ATTR_B, x, y) = float(y);
            At(floats, ATTR_C, x, y) = 1.0f;
        }
    CSOAContainer vectors(5, 2, 1, ATTR_VEC, SOA_VECTOR, ATTR_VEC2, SOA_VECTOR);
    vectors.PackVectorAttribute(floats, ATTR_VEC, ATTR_A, ATTR_B, ATTR_C);
    ExpectVec3(VectorAt(vectors, ATTR_VEC, 3, 1), Vec3(3, 1, 1));
    ExpectVec3(VectorAt(vectors, ATTR_VEC, 6, 0), Vec3(6, 0, 1));  // pad columns travel too

    // Source and destination grid may be the same object. Element (3, 1) holds (3, 1, 1), and
    // scaling by (2, 3, 4) gives (6, 3, 4).
    vectors.ScaleVectorAttribute(vectors, ATTR_VEC, Vec3(2, 3, 4), ATTR_VEC2);
    ExpectVec3(VectorAt(vectors, ATTR_VEC2, 3, 1), Vec3(6, 3, 4));
    // The last attribute is both a factor and the result: (3, 1, 1) times (6, 3, 4) gives (18, 3,
    // 4).
    vectors.MulVectorAttributes(vectors, ATTR_VEC, ATTR_VEC2);
    ExpectVec3(VectorAt(vectors, ATTR_VEC2, 3, 1), Vec3(18, 3, 4));

    // Components go to the listed attributes in turn, x to ATTR_C and z to ATTR_A. The order is
    // the reverse of the packing, so a fixed assignment by id would fail.
    floats.UnpackVectorAttribute(vectors, ATTR_VEC2, ATTR_C, ATTR_B, ATTR_A);
    EXPECT_EQ(At(floats, ATTR_C, 3, 1), 18.0f);
    EXPECT_EQ(At(floats, ATTR_B, 3, 1), 3.0f);
    EXPECT_EQ(At(floats, ATTR_A, 3, 1), 4.0f);
}

TEST_F(SOAContainerTest, CopyRegionMovesTheInclusiveBlock)
{
    CSOAContainer source(4, 4, 2, ATTR_A, SOA_FLOAT);
    FillIndexed(source, ATTR_A);
    CSOAContainer destination(4, 4, 2, ATTR_A, SOA_FLOAT);
    destination.FillAttribute(ATTR_A, -1.0f);
    // Three pairs give the first and last source column, row and slice, both ends included; the
    // last three numbers are the destination corner. Source element (1, 1, 1) with value 111
    // therefore lands at (0, 1, 0).
    destination.CopyRegion(source, ATTR_A, ATTR_A, 1, 2, 1, 2, 1, 1, 0, 1, 0);
    const float expectedSlice0[4][4] = {
        {-1, -1, -1, -1}, {111, 112, -1, -1}, {121, 122, -1, -1}, {-1, -1, -1, -1}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_EQ(At(destination, ATTR_A, x, y, 0), expectedSlice0[y][x]) << x << "," << y;
            EXPECT_EQ(At(destination, ATTR_A, x, y, 1), -1.0f);
        }
}

TEST_F(SOAContainerTest, CopyRegionCopiesOnlyWhatLiesInsideBothGrids)
{
    CSOAContainer source(4, 4, 1, ATTR_A, SOA_FLOAT);
    FillIndexed(source, ATTR_A);
    CSOAContainer destination(3, 3, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
    destination.FillAttribute(ATTR_A, -1.0f);
    destination.FillAttribute(ATTR_B, -2.0f);
    // Source columns -1..3 placed at column 1: only source columns 0 and 1
    // land, at columns 2 and (clipped) nothing beyond; rows 2..9 at row 1.
    destination.CopyRegion(source, ATTR_A, ATTR_A, -1, 3, 2, 9, 0, 0, 1, 1, 0);
    // A source column x goes to column x + 2, as the region starts at -1. The place meant for
    // column -1 stays untouched instead of being cleared, and the fourth entry shows that the pad
    // column is not written either.
    const float expected[3][4] = {{-1, -1, -1, -1}, {-1, -1, 20, -1}, {-1, -1, 30, -1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(destination, ATTR_A, x, y), expected[y][x]) << x << "," << y;
    // Nine elements of -2 give -18, so clipping kept the copy inside the plane of ATTR_A.
    EXPECT_EQ(destination.SumAttribute(ATTR_B), -18.0f);
    EXPECT_EQ(destination.MaxAttribute(ATTR_B), -2.0f);
}

TEST_F(SOAContainerTest, CopyRegionAllAttributesCopiesMatchingPlanes)
{
    CSOAContainer source(4, 2, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT, ATTR_C, SOA_VECTOR);
    FillIndexed(source, ATTR_A);
    source.FillAttribute(ATTR_B, 5.0f);
    source.FillVectorAttribute(ATTR_C, Vec3(1, 1, 1));
    // The types differ from the source on purpose. Planes are matched by id and element size, so
    // ATTR_B with 4 bytes on both sides is copied, while ATTR_C, 12 bytes against 4, is passed
    // over without an error.
    CSOAContainer destination(4, 2, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FOURBYTE_3, ATTR_C, SOA_FLOAT);
    destination.FillAttribute(ATTR_A, 0.0f);
    destination.FillAttribute(ATTR_C, 0.0f);
    destination.CopyRegionAllAttributes(source, 0, 3, 0, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(At(destination, ATTR_A, 3, 1), 13.0f);
    EXPECT_EQ(*destination.ElementPointer<float>(ATTR_B, 2, 1), 5.0f);  // same element size
    EXPECT_EQ(destination.SumAttribute(ATTR_C), 0.0f);                  // vector vs float: skipped
    EXPECT_EQ(LogCountContaining("ERROR"), 0u);
}

TEST_F(SOAContainerTest, PointSampleTakesTheNearestElements)
{
    CSOAContainer source(8, 3, 1, ATTR_A, SOA_FLOAT, ATTR_VEC, SOA_VECTOR);
    FillIndexed(source, ATTR_A);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            SetVector(source, ATTR_VEC, x, y, 0, Vec3(float(x), float(y), 7));

    CSOAContainer quarter(2, 2, 1, ATTR_A, SOA_FLOAT);
    // Eight columns go to two, so every fourth one is taken, here 0 and 4. Values are picked, not
    // averaged, and so remain whole numbers from the source.
    quarter.PointSampleFrom(source, ATTR_A);
    EXPECT_EQ(At(quarter, ATTR_A, 0, 0), 0.0f);
    EXPECT_EQ(At(quarter, ATTR_A, 1, 0), 4.0f);
    EXPECT_EQ(At(quarter, ATTR_A, 0, 1), 20.0f);  // row 1 of 2 maps to row 2 of 3
    EXPECT_EQ(At(quarter, ATTR_A, 1, 1), 24.0f);

    CSOAContainer half(4, 1, 1, ATTR_VEC, SOA_VECTOR);
    half.PointSampleFrom(source, ATTR_VEC);  // one row: the source's last
    ExpectVec3(VectorAt(half, ATTR_VEC, 3, 0), Vec3(6, 2, 7));

    CSOAContainer same(8, 2, 1, ATTR_A, SOA_FLOAT);
    // The column counts are equal, so only rows are picked: row 1 of 2 again comes from source row
    // 2, which gives 7 + 20 = 27.
    same.PointSampleFrom(source, ATTR_A);
    EXPECT_EQ(At(same, ATTR_A, 7, 1), 27.0f);

    CSOAContainer third(3, 2, 1, ATTR_A, SOA_FLOAT);
    third.FillAttribute(ATTR_A, -1.0f);
    CSOAContainer wide(9, 2, 1, ATTR_A, SOA_FLOAT);
    wide.FillAttribute(ATTR_A, 1.0f);
    // Nine columns to three is a ratio of 3. It is not carried out, unlike the ratios 4, 2 and 1
    // above, and the destination keeps its -1.
    third.PointSampleFrom(wide, ATTR_A);
    EXPECT_EQ(third.MaxAttribute(ATTR_A), -1.0f);
}

// ---- Arithmetic --------------------------------------------------------------------

TEST_F(SOAContainerTest, NormalizeScalesToUnitLengthAndKeepsZeroVectors)
{
    CSOAContainer grid(2, 1, 1, ATTR_VEC, SOA_VECTOR);
    SetVector(grid, ATTR_VEC, 0, 0, 0, Vec3(3, 4, 0));
    SetVector(grid, ATTR_VEC, 1, 0, 0, Vec3(0, 0, 0));
    // (3, 4, 0) has length 5. The zero vector is compared with no tolerance, because dividing by
    // its length would produce NaN, which fails any comparison.
    grid.NormalizeVectorAttribute(ATTR_VEC);
    ExpectVec3(VectorAt(grid, ATTR_VEC, 0), Vec3(0.6f, 0.8f, 0), 1e-4f);
    ExpectVec3(VectorAt(grid, ATTR_VEC, 1), Vec3(0, 0, 0));
}

TEST_F(SOAContainerTest, ExpLobesAddTheExponentialOfTheDotProduct)
{
    CSOAContainer grid(2, 1, 1, ATTR_A, SOA_FLOAT, ATTR_VEC, SOA_VECTOR, ATTR_VEC2, SOA_VECTOR);
    SetVector(grid, ATTR_VEC, 0, 0, 0, Vec3(1, 0, 0));
    SetVector(grid, ATTR_VEC, 1, 0, 0, Vec3(0, 1, 2));
    grid.FillAttribute(ATTR_A, 1.0f);
    grid.FillVectorAttribute(ATTR_VEC2, Vec3(0, 1, 0));
    // The arguments are a scale, a direction and the attributes to read and to add to. For element
    // 1 the dot product of (0, 1, 2) and (1, 0.5, -1) is -1.5, and twice its exponential is added
    // to the 1 already there.
    grid.AddExpLobe(2.0f, 1.0f, 0.5f, -1.0f, ATTR_VEC, ATTR_A);
    EXPECT_FLOAT_EQ(At(grid, ATTR_A, 0), 1.0f + 2.0f * expf(1.0f));
    EXPECT_FLOAT_EQ(At(grid, ATTR_A, 1), 1.0f + 2.0f * expf(0.5f - 2.0f));
    // The vector form takes three scales first. Element 0 is at right angles to the direction (0,
    // 1, 0), so its exponential is 1 and (1, 2, 3) is added to (0, 1, 0).
    grid.AddVectorExpLobe(1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f, ATTR_VEC, ATTR_VEC2);
    ExpectVec3(VectorAt(grid, ATTR_VEC2, 1), Vec3(expf(1.0f), 1.0f + 2.0f * expf(1.0f), 3.0f * expf(1.0f)), 1e-5f);
    ExpectVec3(VectorAt(grid, ATTR_VEC2, 0), Vec3(1, 3, 3), 1e-6f);
}

// ---- Distance field ----------------------------------------------------------------

TEST_F(SOAContainerTest, DistanceFieldIsSignedAndClampedToTheRadius)
{
    CSOAContainer grid(7, 1, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
    grid.FillAttribute(ATTR_A, 0.0f);
    At(grid, ATTR_A, 3) = 1.0f;
    grid.GenerateDistanceField(ATTR_A, ATTR_B, 3);
    // Outside elements hold minus the distance to the nearest inside one. The inside element holds
    // plus its distance to the nearest outside one, 1, so the field steps from -1 to 1 and has no
    // zero here.
    const float expected[7] = {-3, -2, -1, 1, -1, -2, -3};
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(At(grid, ATTR_B, x), expected[x]) << x;
}

TEST_F(SOAContainerTest, DistanceFieldMeasuresAcrossRowsAndSlices)
{
    CSOAContainer grid(5, 5, 3, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
    grid.FillAttribute(ATTR_A, 0.0f);
    // A value of 0.95 already counts as inside; a full 1 is not required.
    At(grid, ATTR_A, 2, 2, 1) = 0.95f;
    grid.GenerateDistanceField(ATTR_A, ATTR_B, 2);
    EXPECT_EQ(At(grid, ATTR_B, 2, 2, 1), 1.0f);
    EXPECT_FLOAT_EQ(At(grid, ATTR_B, 1, 1, 1), -sqrtf(2.0f));
    EXPECT_FLOAT_EQ(At(grid, ATTR_B, 1, 1, 0), -sqrtf(3.0f));
    EXPECT_EQ(At(grid, ATTR_B, 2, 0, 1), -2.0f);  // exactly the radius
    // The corner is sqrt(4 + 4 + 1) = 3 away, beyond the radius, and is held at -2.
    EXPECT_EQ(At(grid, ATTR_B, 0, 0, 0), -2.0f);
}

TEST_F(SOAContainerTest, DistanceFieldIgnoresPadColumns)
{
    CSOAContainer grid(5, 1, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
    grid.FillAttribute(ATTR_A, 1.0f);  // pad columns inside too
    // Only the five real columns are reset, so the padding still holds 1. If it were searched,
    // column 4 would find an inside neighbour at distance 1 and give -1 instead of -2.
    for (int x = 0; x < 5; ++x)
        At(grid, ATTR_A, x) = 0.0f;
    grid.GenerateDistanceField(ATTR_A, ATTR_B, 2);
    EXPECT_EQ(At(grid, ATTR_B, 4), -2.0f);
}

TEST_F(SOAContainerTest, DistanceFieldBoxIsWidenedClampedAndWrittenBack)
{
    CSOAContainer grid(6, 6, 1, ATTR_A, SOA_FLOAT, ATTR_B, SOA_FLOAT);
    grid.FillAttribute(ATTR_A, 0.0f);
    grid.FillAttribute(ATTR_B, 99.0f);
    // A single element at (0, 1, 0). Widened by the radius of 2 it spans columns -2 to 2 and rows
    // -1 to 3, which the grid cuts to 0 to 2 and 0 to 3. That gives the size of 3 x 4 x 1 expected
    // in the box afterwards.
    SOABox_t box = {0, 1, 0, 1, 1, 1};
    grid.GenerateDistanceField(ATTR_A, ATTR_B, 2, &box);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.z, 0);
    EXPECT_EQ(box.width, 3);
    EXPECT_EQ(box.height, 4);
    EXPECT_EQ(box.depth, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(grid, ATTR_B, x, y), x < 3 && y < 4 ? -2.0f : 99.0f) << x << "," << y;
}

// Each result depends on source values of its neighbours, so writing over the source would corrupt
// later elements. The call is refused and the data stays as it was.
TEST_F(SOAContainerTest, DistanceFieldRefusesOneAttributeAsSourceAndDestination)
{
    CSOAContainer grid(4, 4, 1, ATTR_A, SOA_FLOAT);
    grid.FillAttribute(ATTR_A, 0.5f);
    grid.GenerateDistanceField(ATTR_A, ATTR_A, 2);
    EXPECT_EQ(grid.MaxAttribute(ATTR_A), 0.5f);
    EXPECT_EQ(LogCountContaining("GenerateDistanceField - ERROR"), 1u);
}

// ---- Reductions --------------------------------------------------------------------

TEST_F(SOAContainerTest, ReductionsLeaveOutPadLanes)
{
    CSOAContainer grid(5, 2, 2, ATTR_A, SOA_FLOAT);
    // Filled before the real elements are set, so that 1000 survives in the padding alone and
    // would spoil the sum, mean or maximum if it were read.
    grid.FillAttribute(ATTR_A, 1000.0f);  // pads hold large values
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                At(grid, ATTR_A, x, y, z) = float(x - y + z);
    // Sum over z, y, x of (x - y + z): 20 elements, x sums 10 per row.
    EXPECT_EQ(grid.SumAttribute(ATTR_A), 40.0f - 10.0f + 10.0f);
    // The maximum is 4 - 0 + 1 = 5 and the minimum 0 - 1 + 0 = -1. The mean divides by the 20 real
    // elements, 40 / 20 = 2, not by the 32 stored ones.
    EXPECT_EQ(grid.MaxAttribute(ATTR_A), 5.0f);
    EXPECT_EQ(grid.MinAttribute(ATTR_A), -1.0f);
    EXPECT_EQ(grid.MeanAttribute(ATTR_A), 2.0f);

    // With eight columns the last group has no padding. Code that masks the tail by columns modulo
    // four must not drop this group, which holds the maximum 7 and 22 of the total 28.
    CSOAContainer fullGroups(8, 1, 1, ATTR_A, SOA_FLOAT);
    FillIndexed(fullGroups, ATTR_A);
    EXPECT_EQ(fullGroups.SumAttribute(ATTR_A), 28.0f);
    EXPECT_EQ(fullGroups.MaxAttribute(ATTR_A), 7.0f);
}

}  // namespace
