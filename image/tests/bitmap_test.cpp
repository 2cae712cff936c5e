/*
 * Checks how Bitmap_t handles its pixel memory: who owns it, when it is allocated or freed, and
 * which calls are refused. Tests paint a picture whose colours encode their coordinates, run one
 * operation, then read pixels back to see where each one came from. Allocation and live-block
 * readings taken around a call show whether memory was reused or replaced. The blit tests share a
 * small source and a cleared destination, built in SetUp and released in TearDown, and compare the
 * destination as a block of text.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "image/bitmap.h"
#include "keel/memalloc.h"
#include "tests/support/runtimefixture.h"

namespace {

// What GetColor is expected to return for a format it cannot read. PatternColor never gives it at
// the coordinates used here, since red stays near 10.
constexpr uint32_t kMagenta = MakeColorRGBA(255, 0, 255, 255);

// Pixel (x, y) of a test picture: distinct in every byte.
uint32_t PatternColor(int x, int y)
{
    // Pixel (2, 1) becomes (12, 21, 33, 203). The casts wrap, and the third byte tells coordinates
    // apart only while y stays below 16, so keep test pictures small.
    return MakeColorRGBA(uint8_t(10 + x), uint8_t(20 + y), uint8_t(x * 16 + y), uint8_t(200 + x + y));
}

// Writes through SetColor, so the byte order in memory follows the bitmap's format. Use it only
// with formats SetColor can write; a BGRA8888 bitmap would keep its old bytes.
void FillPattern(Bitmap_t& bitmap)
{
    for (int y = 0; y < bitmap.height; ++y)
    {
        for (int x = 0; x < bitmap.width; ++x)
            bitmap.SetColor(x, y, PatternColor(x, y));
    }
}

class BitmapTest : public RuntimeTest
{
protected:
    // Meaningful only as a difference: tests read it before and after a call, so allocations made
    // earlier do not matter.
    int64_t TotalAllocs() const { return keeltest::GetAllocStats().totalAllocs; }
};

// Uses EXPECT throughout so that one run reports every field left over from an earlier picture.
void ExpectEmpty(const Bitmap_t& bitmap)
{
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_EQ(bitmap.height, 0);
    EXPECT_EQ(bitmap.bytesPerPixel, 0);
    EXPECT_EQ(bitmap.stride, 0);
    EXPECT_FALSE(bitmap.ownsPixels);
    EXPECT_EQ(bitmap.format, PixelFormat::UNKNOWN);
    EXPECT_EQ(bitmap.pixels, nullptr);
    EXPECT_FALSE(bitmap.IsValid());
}

TEST_F(BitmapTest, InitAllocatesOwnedRowsWithTheFormatsPixelSize)
{
    Bitmap_t bitmap;
    bitmap.Init(3, 2, PixelFormat::RGB888);
    EXPECT_TRUE(bitmap.IsValid());
    EXPECT_TRUE(bitmap.ownsPixels);
    EXPECT_EQ(bitmap.bytesPerPixel, 3);
    // With no stride given, rows are packed: 3 pixels of 3 bytes make 9, with no rounding up to a
    // multiple of 4.
    EXPECT_EQ(bitmap.stride, 9);
    // Row 1 starts at byte 9 and column 2 lies 6 bytes further, so the pixel is at offset 15.
    EXPECT_EQ(bitmap.PixelAt(2, 1), bitmap.pixels + 2 * 3 + 9);

    // A row needs only 3 * 4 = 12 bytes; the larger stride of 20 is kept as given, leaving 8 bytes
    // of padding.
    bitmap.Init(3, 2, PixelFormat::RGBA8888, 20);
    EXPECT_EQ(bitmap.stride, 20);
    bitmap.Clear();
    ExpectEmpty(bitmap);
}

TEST_F(BitmapTest, InitWithTheSameLayoutOnlyChangesTheFormat)
{
    Bitmap_t bitmap;
    bitmap.Init(2, 2, PixelFormat::RGBA8888);
    FillPattern(bitmap);
    unsigned char* memory = bitmap.pixels;
    // Read after the first Init and the fill, so only allocations made by the later Init calls
    // count.
    const int64_t allocs = TotalAllocs();

    bitmap.Init(2, 2, PixelFormat::ABGR8888);
    EXPECT_EQ(TotalAllocs(), allocs);
    EXPECT_EQ(bitmap.pixels, memory);
    EXPECT_EQ(bitmap.format, PixelFormat::ABGR8888);
    // Nothing is converted when only the format changes: the byte that was red is now read as
    // alpha, because ABGR8888 stores alpha first.
    EXPECT_EQ(bitmap.pixels[0], 10);  // red of (0, 0), untouched

    bitmap.Init(2, 2, PixelFormat::ABGR8888, 12);  // another stride: fresh memory
    EXPECT_EQ(TotalAllocs(), allocs + 1);
    EXPECT_EQ(bitmap.stride, 12);
}

TEST_F(BitmapTest, InitRefusalsLeaveAnEmptyBitmapWithoutAllocating)
{
    struct Case
    {
        const char* what;
        int width, height, stride;
    };
    // A 4-pixel RGBA row takes 16 bytes, so a stride of 15 is one short. 65536 * 65536 pixels need
    // 2^34 bytes. In the last case the row itself fits, but 3 * 1073741823 exceeds the largest
    // int.
    const Case cases[] = {
        {"no width", 0, 10, 0},
        {"negative height", 4, -1, 0},
        {"stride shorter than a row", 4, 4, 15},
        {"negative stride", 4, 4, -16},
        {"pixel memory beyond the int range", 65536, 65536, 0},
        {"stride times height beyond the int range", 1, 3, INT32_MAX / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bitmap_t bitmap;
        // Starts from a valid picture so that the refused Init has something to drop; on an
        // untouched bitmap the emptiness check would prove nothing.
        bitmap.Init(2, 2, PixelFormat::RGBA8888);
        const int64_t allocs = TotalAllocs();
        bitmap.Init(c.width, c.height, PixelFormat::RGBA8888, c.stride);
        ExpectEmpty(bitmap);
        EXPECT_EQ(TotalAllocs(), allocs);
    }
}

TEST_F(BitmapTest, SetBufferDescribesMemoryAndFreesItOnlyWhenOwned)
{
    std::vector<unsigned char> outside(4 * 3 * 2);
    {
        Bitmap_t view;
        view.SetBuffer(3, 2, PixelFormat::RGBA8888, outside.data(), false);
        EXPECT_EQ(view.stride, 12);
        EXPECT_FALSE(view.ownsPixels);
        view.SetColor(1, 1, PatternColor(1, 1));
    }  // leaving scope must not free the vector's memory (a foreign free would be counted)
    // Row 1 starts at byte 12 and column 1 is 4 bytes in; red there is 10 + 1 = 11. The write
    // through the view reached the vector.
    EXPECT_EQ(outside[12 + 4], 11);

    Bitmap_t owner;
    // Memory handed over with ownership is released by the bitmap, so it has to come from
    // g_pMemAlloc and not from new or a container.
    owner.SetBuffer(1, 1, PixelFormat::RGBA8888, static_cast<unsigned char*>(g_pMemAlloc->Alloc(4)), true);
    EXPECT_TRUE(owner.ownsPixels);
    owner.Clear();  // frees it: the allocation balance check would fail otherwise
}

TEST_F(BitmapTest, TakeFromMovesOwnershipOrMakesAView)
{
    Bitmap_t original;
    original.Init(2, 1, PixelFormat::RGBA8888);

    Bitmap_t view;
    view.TakeFrom(original, false);
    EXPECT_EQ(view.pixels, original.pixels);
    EXPECT_FALSE(view.ownsPixels);
    EXPECT_TRUE(original.ownsPixels);
    view.Clear();
    // Writes through the original pointer, which would be freed memory had the view's Clear
    // released it.
    original.SetColor(1, 0, 5);  // still alive after the view went

    Bitmap_t owner;
    owner.TakeFrom(original, true);
    EXPECT_TRUE(owner.ownsPixels);
    // Only the ownership flag leaves the original; its pointer stays and it becomes a view. It
    // must not be used once the new owner frees the pixels. Here owner is destroyed first, being
    // declared last, and original then has nothing to free.
    EXPECT_FALSE(original.ownsPixels);
    EXPECT_EQ(original.pixels, owner.pixels);
    EXPECT_EQ(owner.width, 2);
    EXPECT_EQ(owner.format, PixelFormat::RGBA8888);
}

TEST_F(BitmapTest, ColorsTravelInBothByteOrdersAndOtherFormatsReadMagenta)
{
    Bitmap_t rgba, abgr, bgra;
    rgba.Init(1, 1, PixelFormat::RGBA8888);
    abgr.Init(1, 1, PixelFormat::ABGR8888);
    bgra.Init(1, 1, PixelFormat::BGRA8888);
    // Four different channel values, so any swapped pair of bytes shows.
    const uint32_t color = MakeColorRGBA(1, 2, 3, 4);

    rgba.SetColor(0, 0, color);
    abgr.SetColor(0, 0, color);
    // A known byte placed beforehand shows that SetColor leaves an unsupported format's pixels
    // alone.
    bgra.pixels[0] = 9;
    bgra.SetColor(0, 0, color);

    EXPECT_EQ(std::vector<unsigned char>(rgba.pixels, rgba.pixels + 4), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<unsigned char>(abgr.pixels, abgr.pixels + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
    EXPECT_EQ(bgra.pixels[0], 9);
    EXPECT_EQ(rgba.GetColor(0, 0), color);
    EXPECT_EQ(abgr.GetColor(0, 0), color);
    EXPECT_EQ(bgra.GetColor(0, 0), kMagenta);
}

TEST_F(BitmapTest, CropInPlaceCopiesTheRectangleAndFreesTheOldMemory)
{
    Bitmap_t bitmap;
    bitmap.Init(4, 3, PixelFormat::RGBA8888);
    FillPattern(bitmap);
    // Counts live blocks, not total allocations: an in-place crop does allocate, but must free the
    // old block too.
    const int64_t liveBefore = LiveBlocksSinceStart();

    bitmap.Crop(1, 1, 2, 2);
    EXPECT_EQ(LiveBlocksSinceStart(), liveBefore);  // one block out, one in
    ASSERT_TRUE(bitmap.IsValid());
    EXPECT_EQ(bitmap.width, 2);
    // The cropped rows are packed anew at 2 * 4 = 8 bytes; the old stride of 16 is not carried
    // over.
    EXPECT_EQ(bitmap.stride, 8);
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(bitmap.GetColor(x, y), PatternColor(x + 1, y + 1));
    }
}

TEST_F(BitmapTest, CropFromAnotherBitmapKeepsItsFormatAndLeavesItAlone)
{
    Bitmap_t source;
    source.Init(3, 3, PixelFormat::ABGR8888);
    FillPattern(source);
    Bitmap_t crop;
    // The rectangle touches the right and bottom edges exactly (2 + 1 = 3, 0 + 3 = 3), which is
    // still inside. The empty target takes its format from the source.
    crop.Crop(2, 0, 1, 3, &source);
    EXPECT_EQ(crop.format, PixelFormat::ABGR8888);
    EXPECT_EQ(crop.GetColor(0, 2), PatternColor(2, 2));
    EXPECT_EQ(source.width, 3);
    EXPECT_TRUE(source.ownsPixels);
}

// A rectangle that only partly leaves the source is refused whole, not trimmed: 3 + 2 passes width
// 4, and 2 + 2 passes height 3. Unlike a refused Init, a refused Crop keeps the existing picture.
TEST_F(BitmapTest, CropOutsideTheSourceChangesNothing)
{
    Bitmap_t bitmap;
    bitmap.Init(4, 3, PixelFormat::RGBA8888);
    FillPattern(bitmap);
    unsigned char* memory = bitmap.pixels;
    bitmap.Crop(3, 0, 2, 1);   // past the right edge
    bitmap.Crop(0, -1, 1, 1);  // above the top
    bitmap.Crop(0, 2, 1, 2);   // past the bottom
    EXPECT_EQ(bitmap.pixels, memory);
    EXPECT_EQ(bitmap.width, 4);
    EXPECT_EQ(bitmap.GetColor(3, 2), PatternColor(3, 2));
}

class BlitTest : public BitmapTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the bitmaps allocate anything.
        BitmapTest::SetUp();
        m_Source.Init(3, 2, PixelFormat::RGBA8888);
        FillPattern(m_Source);
        m_Destination.Init(4, 4, PixelFormat::RGBA8888);
        // Colour 0 stands for untouched, as no pattern pixel has a red of 0.
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
                m_Destination.SetColor(x, y, 0);
        }
    }

    void TearDown() override
    {
        // Members are destroyed only after TearDown, so the pixels are freed here, before the base
        // fixture finishes.
        m_Source.Clear();
        m_Destination.Clear();
        BitmapTest::TearDown();
    }

    // The destination as text, one letter per pixel: '.' untouched, or the
    // source pixel's column and row ("a".."c" for x 0..2 in row 0, "A".."C" in row 1).
    std::string Picture() const
    {
        std::string text;
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                char c = '.';
                for (int sy = 0; sy < 2; ++sy)
                {
                    for (int sx = 0; sx < 3; ++sx)
                    {
                        // Source pixel (2, 1) gives 'A' + 2 = 'C'. The six source colours differ,
                        // so at most one matches; a colour outside the pattern, magenta included,
                        // also prints as '.'.
                        if (m_Destination.GetColor(x, y) == PatternColor(sx, sy))
                            c = char((sy ? 'A' : 'a') + sx);
                    }
                }
                text += c;
            }
            text += '\n';
        }
        return text;
    }

    Bitmap_t m_Source;
    Bitmap_t m_Destination;
};

TEST_F(BlitTest, CopiesTheRectangleToItsPlace)
{
    // Arguments are source x and y, width and height, then destination x and y: columns 1 and 2 of
    // both source rows land from (1, 2) on.
    m_Destination.Blit(m_Source, 1, 0, 2, 2, 1, 2);
    EXPECT_EQ(Picture(), "....\n....\n.bc.\n.BC.\n");
}

TEST_F(BlitTest, ASourceRectangleLeavingTheSourceCopiesNothing)
{
    // The source side is not clipped: 2 + 2 passes width 3, 1 + 2 passes height 2, and the last
    // start is negative, so each call copies nothing.
    m_Destination.Blit(m_Source, 2, 0, 2, 1, 0, 0);
    m_Destination.Blit(m_Source, 0, 1, 1, 2, 0, 0);
    m_Destination.Blit(m_Source, -1, 0, 1, 1, 0, 0);
    EXPECT_EQ(Picture(), "....\n....\n....\n....\n");
}

TEST_F(BlitTest, TheDestinationEdgesCutTheRectangle)
{
    // From (2, 3) only two columns and one row remain, so "ab" arrives and the rest is cut.
    m_Destination.BlitWhole(m_Source, 2, 3);
    EXPECT_EQ(Picture(), "....\n....\n....\n..ab\n");
}

TEST_F(BlitTest, ANegativeDestinationStartSkipsTheClippedSourcePixels)
{
    // Each source pixel keeps its place: the clipped-off column and row of
    // the source are the ones that do not arrive.
    m_Destination.BlitWhole(m_Source, -1, -1);
    EXPECT_EQ(Picture(), "BC..\n....\n....\n....\n");
}

TEST_F(BlitTest, OtherSourceFormatsArriveAsMagenta)
{
    Bitmap_t bgra;
    bgra.Init(1, 1, PixelFormat::BGRA8888);
    // The BGRA pixel is never written; its contents do not matter, because an unreadable format
    // yields magenta whatever it holds.
    m_Destination.BlitWhole(bgra, 0, 0);
    EXPECT_EQ(m_Destination.GetColor(0, 0), kMagenta);
}

}  // namespace
