/*
 * Checks loading by file name, moving pixels between files and bitmaps, and resampling. SetUp
 * writes a small set of files into a fresh folder for each test, and the tests reach them by full
 * path or, in one case, by bare name. Loaders that return raw pixels go through LoadWith, which
 * copies the pixels and frees them, while the bitmap functions are judged by the format, stride,
 * ownership and colours they leave behind. The refusals matter as much as the successes, since
 * each has its own result code.
 */
#include <gtest/gtest.h>

#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "image/bitmap.h"
#include "image/imageloader.h"
#include "image/tests/imagetestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

class ImageLoaderTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before files are written.
        RuntimeTest::SetUp();
        m_Folder.WriteFile("Shot.JPG", AsString(EncodeTestJpeg(2, 1, 3, JCS_RGB, FlatSamples(2, 1, {0, 255, 0}))));
        TestPng png;
        png.rows = {1, 2, 3, 4};
        m_Folder.WriteFile("icon.png", AsString(EncodeTestPng(png)));
        // 24-bit TGA pixels are stored blue, green, red, so {30, 20, 10} must load as 10, 20, 30
        // with alpha 255.
        m_Folder.WriteFile("tile.TGA", AsString(TestTga(2, 1, 1, 24, 0, {30, 20, 10})));
        m_Folder.WriteFile("picture.bmp", "BM not read at all");
        // Holds the same valid TGA bytes as tile.TGA, so refusing it shows that the contents are
        // not used to guess the format.
        m_Folder.WriteFile("noextension", AsString(TestTga(2, 1, 1, 24, 0, {30, 20, 10})));
    }

    std::string PathOf(const std::string& name) const { return m_Folder.Root() + "/" + name; }

    GameFolder m_Folder;
};

TEST_F(ImageLoaderTest, TheExtensionPicksTheLoaderInAnyLetterCase)
{
    struct Case
    {
        std::string path;
        int result;
        int width;
        // Left empty when the load must return no pixels.
        Bytes firstPixel;
    };
    // The width of -1 is the value LoadedImage starts with, so a load that fails must end with it
    // unchanged. An unsupported extension and a missing file give different codes.
    const Case cases[] = {
        {PathOf("Shot.JPG"), IMAGE_RESULT_OK, 2, {0, 255, 0, 255}},
        {PathOf("shot.jpg"), IMAGE_RESULT_OK, 2, {0, 255, 0, 255}},  // the file name's case is resolved too
        {"icon.png", IMAGE_RESULT_OK, 1, {1, 2, 3, 4}},               // through the host file system
        {PathOf("tile.TGA"), IMAGE_RESULT_OK, 1, {10, 20, 30, 255}},
        {PathOf("picture.bmp"), IMAGE_RESULT_UNSUPPORTED, -1, {}},
        {PathOf("noextension"), IMAGE_RESULT_UNSUPPORTED, -1, {}},
        {PathOf("picture.gif"), IMAGE_RESULT_UNSUPPORTED, -1, {}},
        {PathOf("missing.jpeg"), IMAGE_RESULT_READ_FAILED, -1, {}},
        {PathOf("missing.tga"), IMAGE_RESULT_READ_FAILED, -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        LoadedImage image = LoadWith([&](int& w, int& h, int& r) { return LoadImageFile(c.path.c_str(), w, h, r); });
        EXPECT_EQ(image.result, c.result);
        EXPECT_EQ(image.width, c.width);
        // The tolerance of 4 is there for the lossy JPEG, though the PNG and TGA rows share it.
        if (!c.firstPixel.empty())
            EXPECT_TRUE(BytesNear(Bytes(image.pixels.begin(), image.pixels.begin() + 4), c.firstPixel, 4));
        else
            EXPECT_FALSE(image.hasPixels);
    }
    EXPECT_EQ(BmpLoaderResult(), IMAGE_RESULT_UNSUPPORTED);
    // A null path counts as a failed read, not as an unsupported extension.
    EXPECT_EQ(LoadWith([](int& w, int& h, int& r) { return LoadImageFile(nullptr, w, h, r); }).result,
              IMAGE_RESULT_READ_FAILED);
}

TEST_F(ImageLoaderTest, LoadingIntoABitmapHandsItThePixels)
{
    Bitmap_t bitmap;
    // Starts with another size and format, so the load has to replace both.
    bitmap.Init(5, 5, PixelFormat::BGRA8888);
    ASSERT_EQ(LoadImageFileToBitmap(PathOf("tile.TGA").c_str(), bitmap), IMAGE_RESULT_OK);
    EXPECT_TRUE(bitmap.ownsPixels);
    EXPECT_EQ(bitmap.format, PixelFormat::RGBA8888);
    // One pixel of four bytes, with no padding after it.
    EXPECT_EQ(bitmap.stride, 4);
    EXPECT_EQ(bitmap.GetColor(0, 0), MakeColorRGBA(10, 20, 30, 255));

    // The bitmap still holds the TGA picture here, and a failed load must not leave it in place.
    EXPECT_EQ(LoadImageFileToBitmap(PathOf("picture.bmp").c_str(), bitmap), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_FALSE(bitmap.IsValid());
}

TEST_F(ImageLoaderTest, PngBuffersTravelThroughBitmapsBothWays)
{
    Bitmap_t picture;
    // Two pixels use 8 bytes of each 12-byte row. The decoded stride of 8 below shows that the
    // padding does not travel through the PNG.
    picture.Init(2, 1, PixelFormat::RGBA8888, 12);  // padded rows
    picture.SetColor(0, 0, MakeColorRGBA(1, 2, 3, 4));
    picture.SetColor(1, 0, MakeColorRGBA(5, 6, 7, 8));
    CUtlBuffer file;
    ASSERT_EQ(EncodeBitmapToPngBuffer(file, picture), IMAGE_RESULT_OK);

    Bitmap_t decoded;
    // The buffer goes straight from encoder to decoder, without being rewound in between.
    ASSERT_EQ(LoadPngBufferToBitmap(file, decoded), IMAGE_RESULT_OK);
    EXPECT_EQ(decoded.width, 2);
    EXPECT_EQ(decoded.stride, 8);
    EXPECT_EQ(decoded.GetColor(1, 0), MakeColorRGBA(5, 6, 7, 8));

    Bitmap_t empty, abgr;
    abgr.Init(1, 1, PixelFormat::ABGR8888);
    CUtlBuffer unused;
    EXPECT_EQ(EncodeBitmapToPngBuffer(unused, empty), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(EncodeBitmapToPngBuffer(unused, abgr), IMAGE_RESULT_UNSUPPORTED);
    // Both refusals used this buffer, so a put position of 0 shows that neither wrote a partial
    // file.
    EXPECT_EQ(unused.TellPut(), 0);
}

TEST_F(ImageLoaderTest, ResamplingABitmapInPlaceReplacesItsPixels)
{
    Bitmap_t bitmap;
    bitmap.Init(2, 2, PixelFormat::RGBA8888);
    bitmap.SetColor(0, 0, MakeColorRGBA(0, 0, 0, 0));
    bitmap.SetColor(1, 0, MakeColorRGBA(100, 0, 0, 0));
    bitmap.SetColor(0, 1, MakeColorRGBA(0, 100, 0, 0));
    bitmap.SetColor(1, 1, MakeColorRGBA(0, 0, 100, 255));
    // Counted while the 2 x 2 pixels are allocated, so an equal count afterwards means the new
    // block took the place of the old one.
    const int64_t liveBefore = LiveBlocksSinceStart();

    ASSERT_EQ(ResampleBitmapRGBA(bitmap, 1, 1), IMAGE_RESULT_OK);
    EXPECT_EQ(LiveBlocksSinceStart(), liveBefore);  // the old pixels went
    EXPECT_EQ(bitmap.width, 1);
    // Each channel is the mean of four pixels: 100 / 4 = 25 for the colours and 255 / 4 = 63.75
    // for alpha.
    EXPECT_EQ(bitmap.GetColor(0, 0), MakeColorRGBA(25, 25, 25, 64));  // 63.75 rounds up
}

TEST_F(ImageLoaderTest, ResamplingFromAnotherBitmapLeavesItAlone)
{
    Bitmap_t source;
    source.Init(1, 1, PixelFormat::RGBA8888);
    source.SetColor(0, 0, MakeColorRGBA(9, 8, 7, 6));
    Bitmap_t destination;
    ASSERT_EQ(ResampleBitmapRGBA(destination, 3, 2, &source), IMAGE_RESULT_OK);
    // Enlarging a single pixel must repeat it everywhere, and (2, 1) is the corner furthest from
    // the origin.
    EXPECT_EQ(destination.GetColor(2, 1), MakeColorRGBA(9, 8, 7, 6));
    EXPECT_EQ(source.GetColor(0, 0), MakeColorRGBA(9, 8, 7, 6));
}

TEST_F(ImageLoaderTest, ResamplingRefusesSourcesItCannotReadAndKeepsThem)
{
    Bitmap_t padded, abgr, empty;
    padded.Init(2, 2, PixelFormat::RGBA8888, 12);
    abgr.Init(2, 2, PixelFormat::ABGR8888);
    Bitmap_t destination;
    EXPECT_EQ(ResampleBitmapRGBA(destination, 1, 1, &empty), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(ResampleBitmapRGBA(destination, 1, 1, &abgr), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(ResampleBitmapRGBA(padded, 1, 1), IMAGE_RESULT_UNSUPPORTED);
    // A refused in-place resample leaves the bitmap with its own memory.
    EXPECT_TRUE(padded.ownsPixels);
    // With 12-byte rows this pixel lies at bytes 16 to 19, so the write needs the original padded
    // block to be still allocated.
    padded.SetColor(1, 1, 0);
    // Both the width of 0 and the ABGR format are unacceptable, and the code for the format wins.
    // With a readable source the same width gives the out-of-memory code below.
    EXPECT_EQ(ResampleBitmapRGBA(destination, 0, 1, &abgr), IMAGE_RESULT_UNSUPPORTED);

    Bitmap_t source;
    source.Init(1, 1, PixelFormat::RGBA8888);
    EXPECT_EQ(ResampleBitmapRGBA(destination, 0, 1, &source), IMAGE_RESULT_OUT_OF_MEMORY);  // no such size
}

}  // namespace
