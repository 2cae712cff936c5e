/*
 * Covers the basic FloatBitMap_t operations: converting to and from pixel buffers, reading and
 * writing PFM, TGA and PSD files, sampling, per-pixel maths, and scaling, cropping and halving.
 * Images mostly come from lambdas that encode the coordinates in the value, such as x + 10 * y +
 * 100 * c, so a wrong pixel or channel shows up in the number itself. File tests work in the
 * fixture's game folder, whose file system can count open files and make writes fail. Several
 * tests also look for log messages, because the buffer functions report bad input through the log.
 */
#include "image/floatbitmap.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/tests/gamefolder.h"
#include "image/imageloader.h"
#include "image/tests/floatbitmaptesting.h"
#include "image/tests/imagetestfiles.h"
#include "image/tests/psdtestfiles.h"
#include "keel/jobthread.h"
#include "tests/support/runtimefixture.h"

namespace {

using Floats = std::vector<float>;

class FloatBitMapTest : public RuntimeTest
{
protected:
    void TearDown() override
    {
        // Checked after every test, so a reader or writer that leaves early on an error without
        // closing its file is caught as well.
        EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0) << "a file was left open";
        RuntimeTest::TearDown();
    }

    std::string PathOf(const char* name) const { return m_Folder.Root() + "/" + name; }

    GameFolder m_Folder;
};

// Values come in the order red, green, blue, alpha, which the expected lists below rely on.
// Channels held as one constant are read the same way as per-pixel ones.
Floats PixelOf(const FloatBitMap_t& bitmap, int x, int y, int z = 0)
{
    Floats values;
    for (int c = 0; c < FBM_CHANNEL_COUNT; ++c)
        values.push_back(bitmap.Pixel(x, y, z, c));
    return values;
}

testing::AssertionResult FloatsNear(const Floats& actual, const Floats& expected, float tolerance)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Written as a negated <= so that a NaN, for which every comparison is false, counts as a
        // mismatch.
        if (!(fabsf(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure() << "value " << i << " is " << actual[i] << ", expected " << expected[i];
    }
    return testing::AssertionSuccess();
}

// ---- Pixel buffers ---------------------------------------------------------------------------

struct BufferCase
{
    // One row drives both directions: bytes is loaded and compared with loaded, then the bitmap is
    // written out and compared with written.
    PixelFormat format;
    Bytes bytes;      // one pixel
    Floats loaded;    // red, green, blue, alpha
    Bytes written;    // the loaded values written back over a buffer of 0xEE
};

// Unsigned bytes are just 0 and 255 because gamma leaves 0.0 and 1.0 unchanged, so colour and
// alpha can share one table. Channels a format lacks load as 0 for blue and 1 for alpha. In the
// UVLX8888 row the fourth byte is ignored on loading, where alpha becomes 1, and is therefore
// written back as 255.
const BufferCase kBufferCases[] = {
    {PixelFormat::RGBA8888, {255, 0, 255, 0}, {1, 0, 1, 0}, {255, 0, 255, 0}},
    {PixelFormat::ABGR8888, {255, 0, 0, 255}, {1, 0, 0, 1}, {255, 0, 0, 255}},
    {PixelFormat::RGB888, {0, 255, 0}, {0, 1, 0, 1}, {0, 255, 0}},
    {PixelFormat::BGR888, {255, 0, 0}, {0, 0, 1, 1}, {255, 0, 0}},
    {PixelFormat::BGRA8888, {0, 0, 255, 0}, {1, 0, 0, 0}, {0, 0, 255, 0}},
    // The fourth byte is neither read nor written.
    {PixelFormat::BGRX8888, {0, 255, 0, 0}, {0, 1, 0, 1}, {0, 255, 0, 0xEE}},
    // Signed bytes: 127 is 1.0 and -128 is -1.0.
    {PixelFormat::UV88, {0x7F, 0x80}, {1, -1, 0, 1}, {0x7F, 0x80}},
    {PixelFormat::UVWQ8888, {0x7F, 0x80, 0x7F, 0x80}, {1, -1, 1, -1}, {0x7F, 0x80, 0x7F, 0x80}},
    {PixelFormat::UVLX8888, {0x7F, 0x80, 255, 0}, {1, -1, 1, 1}, {0x7F, 0x80, 255, 255}},
};

TEST_F(FloatBitMapTest, BufferFormatsLoadAndWriteTheirChannels)
{
    for (const BufferCase& c : kBufferCases)
    {
        SCOPED_TRACE(int(c.format));
        FloatBitMap_t bitmap;
        bitmap.Setup(1, 1, 1);
        // Starting from 0.5, a value no row expects, exposes a channel that the load forgets to
        // set.
        bitmap.FillRGBA(0.5f, 0.5f, 0.5f, 0.5f);
        bitmap.LoadFromBuffer(c.bytes.data(), unsigned(c.bytes.size()), c.format, 2.2f);
        EXPECT_TRUE(FloatsNear(PixelOf(bitmap, 0, 0), c.loaded, 1e-6f));

        // The 0xEE filler shows which bytes the writer leaves alone, as with the fourth byte of
        // BGRX8888.
        Bytes out(c.bytes.size(), 0xEE);
        bitmap.WriteToBuffer(out.data(), unsigned(out.size()), c.format, 2.2f);
        EXPECT_EQ(out, c.written);
    }
    EXPECT_EQ(LogCountContaining("FloatBitMap_t"), 0u);
}

TEST_F(FloatBitMapTest, BufferValuesMapThroughGammaAndSaturate)
{
    FloatBitMap_t bitmap;
    bitmap.Setup(3, 1, 1);
    // 255 loads as exactly 1.0 for colour and alpha alike.
    const Bytes full = {255, 255, 255, 255, 0, 0, 0, 0, 128, 128, 128, 128};
    bitmap.LoadFromBuffer(full.data(), unsigned(full.size()), PixelFormat::RGBA8888, 2.2f);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), (Floats{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(PixelOf(bitmap, 1, 0), (Floats{0.0f, 0.0f, 0.0f, 0.0f}));
    // Colour goes through the gamma curve, alpha stays linear.
    EXPECT_NEAR(bitmap.Pixel(2, 0, FBM_ATTR_RED), pow(514.0 / 1023.0, 2.2), 1e-6);
    EXPECT_NEAR(bitmap.Pixel(2, 0, FBM_ATTR_ALPHA), 514.0 / 1023.0, 1e-6);

    // Out-of-range values saturate; signed channels clamp at both ends.
    bitmap.Setup(2, 1, 1);
    // Red 1.5 must give 255 and green -0.2 must give 0 instead of wrapping round in a byte. Alpha
    // is tried at both ends, 1.5 in the first pixel and -0.2 in the second.
    bitmap.FillRGBA(1.5f, -0.2f, 1.0f, 1.5f);
    bitmap.Pixel(1, 0, FBM_ATTR_ALPHA) = -0.2f;
    Bytes out(8, 0);
    bitmap.WriteToBuffer(out.data(), 8, PixelFormat::RGBA8888, 2.2f);
    EXPECT_EQ(out, (Bytes{255, 0, 255, 255, 255, 0, 255, 0}));
    bitmap.FillRGBA(3.0f, -3.0f, 1.0f, -1.0f);
    bitmap.WriteToBuffer(out.data(), 8, PixelFormat::UVWQ8888, 2.2f);
    EXPECT_EQ(out, (Bytes{0x7F, 0x80, 0x7F, 0x80, 0x7F, 0x80, 0x7F, 0x80}));
}

TEST_F(FloatBitMapTest, LoadKeepsConstantChannels)
{
    FloatBitMap_t bitmap;
    // The mask makes only red, green and blue per-pixel; alpha becomes a single value for the
    // whole image and starts at 1.
    bitmap.Setup(2, 1, 1, FBM_ATTR_RGB_MASK);
    EXPECT_FALSE(bitmap.IsPerElement(FBM_ATTR_ALPHA));
    EXPECT_EQ(bitmap.Pixel(1, 0, FBM_ATTR_ALPHA), 1.0f);
    bitmap.FillChannelValue(FBM_ATTR_ALPHA, 0.25f);
    const Bytes pixels = {255, 0, 0, 0, 0, 255, 0, 0};
    // Both pixels carry alpha 0 in the buffer, yet the constant 0.25 must survive. Writing it from
    // pixel data would change the whole image at once.
    bitmap.LoadFromBuffer(pixels.data(), 8, PixelFormat::RGBA8888, 2.2f);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), (Floats{1, 0, 0, 0.25f}));
    EXPECT_EQ(PixelOf(bitmap, 1, 0), (Floats{0, 1, 0, 0.25f}));
}

TEST_F(FloatBitMapTest, BadBuffersChangeNothing)
{
    FloatBitMap_t bitmap;
    bitmap.Setup(2, 2, 1);
    bitmap.FillRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    Bytes pixels(16, 0);
    // Four RGBA8888 pixels need 16 bytes, so 12 is refused before any pixel changes.
    bitmap.LoadFromBuffer(pixels.data(), 12, PixelFormat::RGBA8888, 2.2f);
    EXPECT_EQ(LogCountContaining("FloatBitMap_t::LoadFromBuffer: Received improper buffer size, skipping!"), 1u);
    // Four bytes are one per pixel, so the size is no reason to refuse and the format check has to
    // do it.
    bitmap.LoadFromBuffer(pixels.data(), 4, PixelFormat::I8, 2.2f);
    EXPECT_EQ(LogCountContaining("FloatBitMap_t::LoadFromBuffer: Unsupported color format, skipping!"), 1u);
    EXPECT_EQ(PixelOf(bitmap, 1, 1), (Floats{0.5f, 0.5f, 0.5f, 0.5f}));

    Bytes out(16, 0xEE);
    bitmap.WriteToBuffer(out.data(), 15, PixelFormat::RGBA8888, 2.2f);
    EXPECT_EQ(LogCountContaining("FloatBitMap_t::WriteToBuffer: Received improper buffer size, skipping!"), 1u);
    bitmap.WriteToBuffer(out.data(), 4, PixelFormat::A8, 2.2f);
    EXPECT_EQ(LogCountContaining("FloatBitMap_t::WriteToBuffer: Unsupported color format, skipping!"), 1u);
    EXPECT_EQ(out, Bytes(16, 0xEE));

    FloatBitMap_t other;
    other.Setup(3, 2, 1);
    // A 3 x 2 source does not fit a 2 x 2 bitmap; the load neither crops nor resizes.
    bitmap.LoadFromFloatBitmap(other);
    EXPECT_EQ(LogCountContaining("FloatBitMap_t::LoadFromFloatBitmap: Received improper bitmap size, skipping!"), 1u);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), (Floats{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(FloatBitMapTest, CopiesTakePerPixelChannelsAndDefaultTheConstantOnes)
{
    FloatBitMap_t source;
    FillBitmap(source, 3, 2, 2, PatternValue);
    const FloatBitMap_t copy(source);
    EXPECT_TRUE(SamePixels(copy, source));

    FloatBitMap_t target;
    target.Setup(3, 2, 2, FBM_ATTR_RED_MASK | FBM_ATTR_ALPHA_MASK);
    target.FillChannelValue(FBM_ATTR_GREEN, 0.75f);
    // Unlike LoadFromBuffer, which keeps constant channels, this load resets them to their
    // defaults: green goes from 0.75 to 0 and blue is 0, although the source has per-pixel values
    // for both.
    target.LoadFromFloatBitmap(source);
    EXPECT_EQ(PixelOf(target, 2, 1, 1), (Floats{source.Pixel(2, 1, 1, 0), 0.0f, 0.0f, source.Pixel(2, 1, 1, 3)}));
}

// ---- Files -----------------------------------------------------------------------------------

TEST_F(FloatBitMapTest, PFMRoundTripStoresTheBottomRowFirst)
{
    FloatBitMap_t image;
    // Steps of 0.125 are exact in a float, so the round trip can be compared without tolerance.
    // The values run from -4 to above 1, which shows that nothing is clamped; alpha is 0.25
    // because the format has no place for it.
    FillBitmap(image, 3, 2, 1, [](int x, int y, int, int c) { return c == 3 ? 0.25f : float(x + 10 * y) + c * 0.125f - 4.0f; });
    const std::string path = PathOf("out.pfm");
    ASSERT_TRUE(image.WritePFMFile(path.c_str()));

    const std::string file = GameFolder::ReadWholeFile(path);
    // In PFM a negative scale marks little-endian floats. The size check below adds 6 pixels of
    // three 4-byte floats, 72 bytes, to the header.
    const std::string header = "PF\n3 2\n-1.000000\n";
    ASSERT_EQ(file.size(), header.size() + 3 * 2 * 12);
    EXPECT_EQ(file.substr(0, header.size()), header);
    float first[3];
    memcpy(first, file.data() + header.size(), sizeof(first));
    // The first pixel in the file is (0, 1), the left end of the bottom row, with red 6 and blue
    // 6.25.
    EXPECT_EQ(first[0], image.Pixel(0, 1, FBM_ATTR_RED));
    EXPECT_EQ(first[2], image.Pixel(0, 1, FBM_ATTR_BLUE));

    FloatBitMap_t read;
    ASSERT_TRUE(read.ReadPFMFile(path.c_str()));
    ASSERT_EQ(read.NumCols(), 3);
    ASSERT_EQ(read.NumRows(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            Floats expected = PixelOf(image, x, y);
            // Alpha is not stored, so the reader fills in 1 instead of the original 0.25.
            expected[3] = 1.0f;
            EXPECT_EQ(PixelOf(read, x, y), expected);
        }

    // The file constructor picks the reader by the name.
    const FloatBitMap_t loaded(path.c_str());
    EXPECT_TRUE(SamePixels(loaded, read));
}

TEST_F(FloatBitMapTest, PFMRowsOfAnyWidthAreRead)
{
    FloatBitMap_t wide;
    // One row is 3000 * 12 = 36000 bytes, far more than in the other PFM tests, so a reader with a
    // small fixed row buffer would fail here.
    FillBitmap(wide, 3000, 1, 1, [](int x, int, int, int c) { return c == 3 ? 1.0f : float(x) + c; });
    const std::string path = PathOf("wide.pfm");
    ASSERT_TRUE(wide.WritePFMFile(path.c_str()));
    FloatBitMap_t read;
    ASSERT_TRUE(read.ReadPFMFile(path.c_str()));
    EXPECT_TRUE(SamePixels(read, wide));
}

TEST_F(FloatBitMapTest, BrokenPFMFilesLeaveTheBitmapAlone)
{
    const std::string floats(12, '\0');
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each entry breaks one thing. "short" has 36 of the 48 bytes that 2 x 2 pixels need, and
    // "huge" claims a size whose byte count overflows 32 bits. The 16385-wide file carries all its
    // pixel data, so its width is the one reason to refuse it.
    const Case cases[] = {
        {"grey", "Pf\n1 1\n-1.0\n" + std::string(4, '\0')},
        {"short", "PF\n2 2\n-1.0\n" + floats + floats + floats},
        {"huge", "PF\n2000000000 2000000000\n-1.0\n" + floats},
        {"wider than the editor uses", "PF\n16385 1\n-1.0\n" + std::string(16385 * 12, '\0')},
        {"no size", "PF\n\n-1.0\n" + floats},
        {"no scale line", "PF\n1 1\n"},
        {"not a pfm", "P6\n1 1\n255\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Folder.WriteFile("bad.pfm", c.bytes);
        FloatBitMap_t bitmap;
        FillBitmap(bitmap, 1, 1, 1, PatternValue);
        const Floats before = PixelOf(bitmap, 0, 0);
        EXPECT_FALSE(bitmap.ReadPFMFile(PathOf("bad.pfm").c_str()));
        // The size is checked first because a bitmap that had been resized or emptied would make
        // the pixel comparison meaningless.
        ASSERT_EQ(bitmap.NumCols(), 1);
        EXPECT_EQ(PixelOf(bitmap, 0, 0), before);
    }
    FloatBitMap_t bitmap;
    EXPECT_FALSE(bitmap.ReadPFMFile(PathOf("missing.pfm").c_str()));
}

TEST_F(FloatBitMapTest, WritersReportShortWrites)
{
    FloatBitMap_t image;
    FillBitmap(image, 4, 4, 1, PatternValue);
    ASSERT_TRUE(image.WritePFMFile(PathOf("short.pfm").c_str()));
    const std::string before = GameFolder::ReadWholeFile(PathOf("short.pfm"));
    FloatBitMap_t other;
    FillBitmap(other, 4, 4, 1, [](int, int, int, int) { return 0.5f; });
    m_Folder.Files().FailWritesAfter(20);
    EXPECT_FALSE(other.WritePFMFile(PathOf("short.pfm").c_str()));
    // The failed write must leave the earlier file whole, so a caller never loses a good image to
    // a failed save.
    EXPECT_EQ(GameFolder::ReadWholeFile(PathOf("short.pfm")), before);
    m_Folder.Files().FailWritesAfter(20);
    EXPECT_FALSE(image.WriteTGAImage(PathOf("short.tga").c_str()));
    // Write failures are switched off again, which leaves the missing folder as the reason for the
    // last refusal.
    m_Folder.Files().FailWritesAfter(-1);
    EXPECT_FALSE(image.WritePFMFile(PathOf("no/such/folder.pfm").c_str()));
}

TEST_F(FloatBitMapTest, TGAImageIsTopDownBGRAClampedToBytes)
{
    FloatBitMap_t image;
    image.Setup(2, 1, 1);
    image.FillRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    image.Pixel(0, 0, FBM_ATTR_RED) = 1.5f;
    image.Pixel(0, 0, FBM_ATTR_GREEN) = 0.5f;
    image.Pixel(0, 0, FBM_ATTR_BLUE) = -1.0f;
    image.Pixel(0, 0, FBM_ATTR_ALPHA) = 1.0f;
    image.Pixel(1, 0, FBM_ATTR_RED) = 0.1f;
    const std::string path = PathOf("out.tga");
    ASSERT_TRUE(image.WriteTGAImage(path.c_str()));
    // Values are clamped, scaled by 255 and cut off, not rounded: 0.5 gives 127 and 0.1 gives 25.
    // In the order blue, green, red, alpha the first pixel is 0, 127, 255, 255. No gamma is
    // applied on the way out.
    const Bytes expected = TestTga(2, 2, 1, 32, 0x20, {0, 127, 255, 255, 0, 0, 25, 0});
    EXPECT_EQ(GameFolder::ReadWholeFile(path), AsString(expected));

    // Read back through the TGA reader (gamma 2.2 in and out: unchanged bytes).
    const FloatBitMap_t loaded(path.c_str());
    ASSERT_EQ(loaded.NumCols(), 2);
    EXPECT_TRUE(FloatsNear(PixelOf(loaded, 0, 0), {1.0f, 127 / 255.0f, 0.0f, 1.0f}, 1e-6f));
}

TEST_F(FloatBitMapTest, UnreadableTGAGivesOneRedPixel)
{
    // A 4 x 4 picture at 32 bits needs 64 bytes of pixels, and 8 are there.
    m_Folder.WriteFile("cut.tga", AsString(TestTga(2, 4, 4, 32, 0x20, Bytes(8, 0))));
    // Headers alone, which once took their picture's memory before a pixel was read.
    m_Folder.WriteFile("huge.tga", AsString(TestTga(2, 32767, 16384, 32, 0x20, {})));
    m_Folder.WriteFile("limit.tga", AsString(TestTga(2, kMaxImageSide, kMaxImageSide, 32, 0x20, {})));
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {{"missing.tga", "FloatBitMap_t: Error opening "},
                 {"cut.tga", "FloatBitMap_t: Error loading "},
                 {"huge.tga", "FloatBitMap_t: Error loading "},
                 {"limit.tga", "FloatBitMap_t: Error loading "}};
    for (const auto& c : cases)
    {
        // Cleared for each case, so that the count of 1 below belongs to this file alone.
        keeltest::ClearLog();
        const FloatBitMap_t image(PathOf(c.name).c_str());
        ASSERT_EQ(image.NumCols(), 1);
        ASSERT_EQ(image.NumRows(), 1);
        // The constructor has no return value to report failure with; the single opaque red pixel
        // and the log line take that role.
        EXPECT_EQ(PixelOf(image, 0, 0), (Floats{1, 0, 0, 1}));
        EXPECT_EQ(LogCountContaining(c.message), 1u) << c.name;
    }
}

TEST_F(FloatBitMapTest, PSDIsRecognisedAnywhereInTheName)
{
    TestPsd psd;
    psd.width = 2;
    psd.height = 1;
    psd.channels = 4;
    // One plane per channel, each listing the two pixels from left to right. Pixel 1 is therefore
    // 20, 40, 60 with alpha 0.
    psd.planes = {{10, 20}, {30, 40}, {50, 60}, {255, 0}};
    const PsdBytes file = RawPsd(psd);
    m_Folder.WriteFile("picture.PSD.tga", std::string(file.begin(), file.end()));
    // The name ends in .tga and spells PSD in capitals, so neither the extension nor the case
    // decides which reader is used.
    const FloatBitMap_t image("picture.PSD.tga");
    ASSERT_EQ(image.NumCols(), 2);
    EXPECT_TRUE(FloatsNear(PixelOf(image, 1, 0), {20 / 255.0f, 40 / 255.0f, 60 / 255.0f, 0.0f}, 1e-6f));

    // A file that is not a PSD gives an empty image.
    m_Folder.WriteFile("plain.psd", "not a layered image at all");
    FloatBitMap_t plain;
    // The call returns true even so; a caller has to look at the size to notice that nothing was
    // loaded.
    EXPECT_TRUE(plain.ReadPSDFile("plain.psd"));
    EXPECT_EQ(plain.NumCols(), 0);
}

// ---- Sampling and maths ------------------------------------------------------------------------

TEST_F(FloatBitMapTest, SamplingInterpolatesAndStaysInside)
{
    FloatBitMap_t image;
    // The eight pixels hold 0 to 7, one value each. Halfway between four of them gives (0 + 1 + 2
    // + 3) / 4 = 1.5, and the middle of the volume gives 3.5.
    FillBitmap(image, 2, 2, 2, [](int x, int y, int z, int) { return float(x + 2 * y + 4 * z); });
    EXPECT_FLOAT_EQ(image.SampleBilinear(0.5f, 0.5f, 0), 1.5f);
    EXPECT_FLOAT_EQ(image.SampleBilinear(1.0f, 1.0f, 0), 3.0f);
    EXPECT_FLOAT_EQ(image.SampleTrilinear(0.5f, 0.5f, 0.5f, 0), 3.5f);
    // Coordinates outside are clamped per axis: (-4, 9) becomes (0, 1), which holds 2.
    EXPECT_FLOAT_EQ(image.SampleBilinear(-4.0f, 9.0f, 0), 2.0f);
    EXPECT_FLOAT_EQ(image.SampleTrilinear(5.0f, 5.0f, 5.0f, 0), 7.0f);
}

TEST_F(FloatBitMapTest, PerPixelMathsOnColourOnly)
{
    FloatBitMap_t image;
    FillBitmap(image, 2, 1, 1, [](int x, int, int, int c) { return c == 3 ? 0.5f : (x == 0 ? 2.0f : -1.0f); });
    image.MultiplyRGB(2.0f);
    EXPECT_EQ(PixelOf(image, 0, 0), (Floats{4, 4, 4, 0.5f}));
    // Pixel 0 goes from 2 to 4 and back to 2. Pixel 1 is -2 by now and becomes 0, so the mean
    // below is (2 + 0) / 2 = 1.
    image.PowRGB(0.5f);
    EXPECT_EQ(PixelOf(image, 0, 0), (Floats{2, 2, 2, 0.5f}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Floats{0, 0, 0, 0.5f}));  // negative values count as 0
    const Vec3 mean = image.MeanRGB();
    EXPECT_FLOAT_EQ(mean.x, 1.0f);
    EXPECT_FLOAT_EQ(mean.z, 1.0f);
    // The longest colour is (2, 2, 2), with length sqrt(4 + 4 + 4).
    EXPECT_FLOAT_EQ(image.MaxRGBLength(), sqrtf(12.0f));
    image.LogRGB();
    image.ExpRGB();
    EXPECT_TRUE(FloatsNear(PixelOf(image, 0, 0), {2, 2, 2, 0.5f}, 1e-5f));

    // A constant channel changes once, not once per pixel.
    FloatBitMap_t constant;
    constant.Setup(4, 4, 1, FBM_ATTR_GREEN_MASK);
    constant.FillChannelValue(FBM_ATTR_RED, 1.5f);
    // Red is one value shared by 16 pixels. Doubling it inside the pixel loop would multiply it by
    // 2 sixteen times instead of giving 3.
    constant.MultiplyRGB(2.0f);
    EXPECT_EQ(constant.Pixel(3, 3, FBM_ATTR_RED), 3.0f);
}

// ---- Reshaping -----------------------------------------------------------------------------------

TEST_F(FloatBitMapTest, ScaleToSizeSamplesEveryOtherPixelWhenHalving)
{
    FloatBitMap_t image;
    FillBitmap(image, 4, 4, 1, [](int x, int y, int, int c) { return float(x + 10 * y + 100 * c); });
    image.ScaleToSize(2, 2);
    ASSERT_EQ(image.NumCols(), 2);
    ASSERT_EQ(image.NumRows(), 2);
    EXPECT_EQ(PixelOf(image, 0, 0), (Floats{0, 100, 200, 300}));
    // Result pixel (1, 1) is source pixel (2, 2), taken as it is; an average of its 2 x 2 block
    // would give 27.5 in red.
    EXPECT_EQ(PixelOf(image, 1, 1), (Floats{22, 122, 222, 322}));

    // Row 0 holds 0 and 2 in red. Pixel 1 samples position 0.5 and gets 1; pixel 3 samples 1.5,
    // past the last column, and gets 2.
    image.ScaleToSize(4, 1);  // widening interpolates
    EXPECT_EQ(image.Pixel(1, 0, FBM_ATTR_RED), 1.0f);
    EXPECT_EQ(image.Pixel(3, 0, FBM_ATTR_RED), 2.0f);
}

TEST_F(FloatBitMapTest, CropMovesTheRegionToTheOrigin)
{
    FloatBitMap_t image;
    FillBitmap(image, 8, 8, 1, [](int x, int y, int, int c) { return float(x + 10 * y + 100 * c); });
    FloatBitMap_t original(image);

    // The arguments are the x, y and z start, then width, height and depth. Cropping replaces the
    // image itself, hence the copy kept for comparison.
    image.CropToRegion(2, 2, 0, 4, 4, 1);
    ASSERT_EQ(image.NumCols(), 4);
    ASSERT_EQ(image.NumRows(), 4);
    EXPECT_EQ(PixelOf(image, 0, 0), PixelOf(original, 2, 2));
    EXPECT_EQ(PixelOf(image, 3, 3), PixelOf(original, 5, 5));

    FloatBitMap_t top(original);
    top.CropToRegion(0, 0, 0, 8, 4, 1);
    ASSERT_EQ(top.NumCols(), 8);
    ASSERT_EQ(top.NumRows(), 4);
    EXPECT_EQ(PixelOf(top, 7, 3), PixelOf(original, 7, 3));

    // A region reaching past the image keeps the part inside.
    FloatBitMap_t corner(original);
    // The region spans columns 6 to 9 and rows -2 to 1. Columns 6 and 7 and rows 0 and 1 exist, so
    // the result is 2 x 2 and its pixel (1, 1) is the original (7, 1).
    corner.CropToRegion(6, -2, 0, 4, 4, 1);
    ASSERT_EQ(corner.NumCols(), 2);
    ASSERT_EQ(corner.NumRows(), 2);
    EXPECT_EQ(PixelOf(corner, 1, 1), PixelOf(original, 7, 1));
}

TEST_F(FloatBitMapTest, CropOutsideTheImageGivesDefaultPixels)
{
    FloatBitMap_t image;
    FillBitmap(image, 4, 4, 1, PatternValue);
    // With no overlap the requested 3 x 2 size is kept, unlike the partial overlap above, and each
    // pixel takes the defaults: black with alpha 1.
    image.CropToRegion(10, 0, 0, 3, 2, 1);
    ASSERT_EQ(image.NumCols(), 3);
    ASSERT_EQ(image.NumRows(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelOf(image, x, y), (Floats{0, 0, 0, 1}));
}

TEST_F(FloatBitMapTest, HalvingAveragesOrPicksPixels)
{
    FloatBitMap_t image;
    FillBitmap(image, 5, 3, 1, [](int x, int y, int, int c) { return float(x + 10 * y + 100 * c); });
    FloatBitMap_t box, point;
    image.HalveByBoxFilter(box);
    image.HalveByPointSampling(point);
    ASSERT_EQ(box.NumCols(), 2);
    ASSERT_EQ(box.NumRows(), 1);
    // Sizes round down, so 5 x 3 becomes 2 x 1 and the last column and row are dropped. Box pixel
    // (1, 0) averages 2, 3, 12 and 13 to 7.5, while point sampling takes the block's first pixel,
    // (2, 0).
    EXPECT_EQ(PixelOf(box, 1, 0), (Floats{7.5f, 107.5f, 207.5f, 307.5f}));
    EXPECT_EQ(PixelOf(point, 1, 0), PixelOf(image, 2, 0));

    FloatBitMap_t volume, halfVolume;
    FillBitmap(volume, 2, 2, 4, [](int x, int y, int z, int) { return float(x + 2 * y + 4 * z); });
    volume.HalveByBoxFilter(halfVolume);
    ASSERT_EQ(halfVolume.NumSlices(), 2);
    // Slice 1 averages slices 2 and 3: 1.5 from x and y plus 4 * 2.5 from z is 11.5. Point
    // sampling takes pixel (0, 0, 2), which is 8.
    EXPECT_EQ(halfVolume.Pixel(0, 0, 1, 0), 11.5f);
    volume.HalveByPointSampling(halfVolume);
    EXPECT_EQ(halfVolume.Pixel(0, 0, 1, 0), 8.0f);
}

TEST_F(FloatBitMapTest, HalvingASinglePixelKeepsIt)
{
    FloatBitMap_t pixel;
    FillBitmap(pixel, 1, 1, 1, PatternValue);
    for (bool box : {true, false})
    {
        FloatBitMap_t half;
        if (box)
            pixel.HalveByBoxFilter(half);
        else
            pixel.HalveByPointSampling(half);
        // A side of 1 must stay 1 and not halve to 0, and the missing neighbours must not darken
        // the average.
        EXPECT_TRUE(SamePixels(half, pixel)) << (box ? "box" : "point");
    }
    // A one-pixel-wide column: the second column of each pair is the first again.
    FloatBitMap_t column, half;
    FillBitmap(column, 1, 4, 1, [](int, int y, int, int) { return float(y); });
    column.HalveByBoxFilter(half);
    ASSERT_EQ(half.NumCols(), 1);
    EXPECT_EQ(half.Pixel(0, 1, 0), 2.5f);
}

TEST_F(FloatBitMapTest, HalvingGivesTheSamePlanesOnAnyPool)
{
    FloatBitMap_t image;
    // Odd sizes leave a remainder when the work is halved or split between threads.
    FillBitmap(image, 67, 45, 1, PatternValue);
    FloatBitMap_t volume;
    FillBitmap(volume, 9, 7, 12, PatternValue);

    auto halve = [&](FloatBitMap_t& box2d, FloatBitMap_t& point2d, FloatBitMap_t& box3d, FloatBitMap_t& point3d) {
        image.HalveByBoxFilter(box2d);
        image.HalveByPointSampling(point2d);
        volume.HalveByBoxFilter(box3d);
        volume.HalveByPointSampling(point3d);
    };
    FloatBitMap_t reference[4];
    IThreadPool* const defaultPool = g_pThreadPool;
    // Without a pool the work runs on the calling thread and gives the reference planes.
    g_pThreadPool = nullptr;
    halve(reference[0], reference[1], reference[2], reference[3]);
    g_pThreadPool = defaultPool;

    for (int threads : {1, 3})
    {
        keeltest::SetThreadPoolSize(threads);
        FloatBitMap_t result[4];
        halve(result[0], result[1], result[2], result[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(SamePixels(result[i], reference[i])) << threads << " threads, result " << i;
    }
    // This fixture's TearDown does not touch the pool, so the test has to restore it. The checks
    // above are EXPECTs, which do not return early, so this line is reached even when one fails.
    keeltest::RestoreThreadPool();
}

}  // namespace
