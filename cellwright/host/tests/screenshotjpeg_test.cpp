// The JPEG screenshot writer: which part of the screen a screenshot shows,
// the file as libjpeg reads it back, its replacing write and its failures.
#include "cellwright/host/screenshotjpeg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/runtimefixture.h"

namespace {

// A JPEG file as libjpeg decodes it, to RGB.
struct DecodedJpeg
{
    int width = 0;
    int height = 0;
    int components = 0;
    bool progressive = true;
    std::vector<unsigned char> rgb;

    unsigned char Red(int x, int y) const { return rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// Decoding errors fail the test through the jump back.
struct TestErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void FailDecode(j_common_ptr cinfo) { longjmp(reinterpret_cast<TestErrorManager*>(cinfo->err)->jump, 1); }

DecodedJpeg Decode(const std::string& file)
{
    DecodedJpeg decoded;
    jpeg_decompress_struct cinfo;
    TestErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = FailDecode;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        ADD_FAILURE() << "the file is not a JPEG libjpeg can read";
        return DecodedJpeg();
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    decoded.components = cinfo.num_components;
    decoded.progressive = cinfo.progressive_mode != 0;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    decoded.width = int(cinfo.output_width);
    decoded.height = int(cinfo.output_height);
    decoded.rgb.resize(size_t(decoded.width) * size_t(decoded.height) * 3);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = &decoded.rgb[size_t(cinfo.output_scanline) * size_t(decoded.width) * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return decoded;
}

// A grey ramp up and down by one level per pixel: its box-filtered mean over
// a span is the value at the span's middle, except near a turn.
constexpr int kRampPeriod = 510;

double Ramp(double coordinate)
{
    const double phase = coordinate - kRampPeriod * double(int(coordinate / kRampPeriod));
    return phase <= 255.0 ? phase : double(kRampPeriod) - phase;
}

bool NearTurn(double coordinate, double reach)
{
    const double phase = coordinate - kRampPeriod * double(int(coordinate / kRampPeriod));
    return phase < reach || (phase > 255.0 - reach && phase < 255.0 + reach) || phase > kRampPeriod - reach;
}

uint32_t Grey(int level) { return uint32_t(level) * 0x010101u | 0xff000000u; }

class ScreenshotJpegTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_Folder.Files().AddSearchPath(m_Folder.Root(), "LOCAL");
    }

    // The screen shows a ramp along x (alongX) or along y.
    void ShowScreen(int width, int height, bool alongX)
    {
        m_Folder.Game().Engine().SetScreenSize(width, height);
        m_Folder.Game().Render().SetViewport(width, height);
        m_Folder.Game().Render().FillFrame(
            [alongX](int x, int y) { return Grey(int(Ramp(double(alongX ? x : y)))); });
    }

    GameFolder m_Folder;
};

TEST_F(ScreenshotJpegTest, TheScreenIsScaledToCoverAndItsMiddleCut)
{
    struct Case
    {
        int screenWidth, screenHeight;
        int scaledWidth, scaledHeight;  // the screen scaled to cover 555 x 312
        int firstColumn, firstRow;      // of the scaled screen, where the screenshot starts
    };
    const Case cases[] = {
        {1920, 1080, 555, 312, 0, 0},   // a hair narrower than the screenshot: no cut
        {1280, 1024, 555, 444, 0, 66},  // rows 66 to 377
        {2560, 1080, 739, 312, 92, 0},  // columns 92 to 646
        {555, 312, 555, 312, 0, 0},
    };
    for (const Case& c : cases)
    {
        for (const bool alongX : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.screenWidth << " x " << c.screenHeight << (alongX ? " along x" : " along y"));
            ShowScreen(c.screenWidth, c.screenHeight, alongX);
            ASSERT_TRUE(WriteScreenshotJpeg("thumb.jpg"));
            const DecodedJpeg jpeg = Decode(m_Folder.ReadFile("thumb.jpg"));
            ASSERT_EQ(jpeg.width, kScreenshotWidth);
            ASSERT_EQ(jpeg.height, kScreenshotHeight);
            EXPECT_EQ(jpeg.components, 3);
            EXPECT_FALSE(jpeg.progressive);

            // Each screenshot column (or row) is the mean of the screen span
            // it covers; its mean over the other axis evens out the encoding.
            const int count = alongX ? kScreenshotWidth : kScreenshotHeight;
            const double scale = alongX ? double(c.screenWidth) / c.scaledWidth : double(c.screenHeight) / c.scaledHeight;
            const int first = alongX ? c.firstColumn : c.firstRow;
            int checked = 0;
            for (int i = 0; i < count; ++i)
            {
                const double middle = (first + i + 0.5) * scale - 0.5;
                if (NearTurn(middle, scale + 1.0) || i == 0 || i == count - 1)
                    continue;
                double sum = 0.0;
                const int across = alongX ? kScreenshotHeight : kScreenshotWidth;
                for (int j = 0; j < across; ++j)
                    sum += alongX ? jpeg.Red(i, j) : jpeg.Red(j, i);
                ASSERT_NEAR(sum / across, Ramp(middle), 1.0) << "screenshot line " << i;
                ++checked;
            }
            EXPECT_GT(checked, count / 2);
        }
    }
    EXPECT_TRUE(m_Folder.Game().Render().Faults().empty());
    EXPECT_EQ(keeltest::LogCountContaining("Failed to write JPEG file"), 0u);
}

TEST_F(ScreenshotJpegTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    ShowScreen(1024, 768, true);
    ASSERT_TRUE(WriteScreenshotJpeg("thumb.jpg"));
    const std::string previous = m_Folder.ReadFile("thumb.jpg");
    ShowScreen(1024, 768, false);
    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
    {
        SCOPED_TRACE(standin::FileSystem::Describe(failure));
        keeltest::ClearLog();
        m_Folder.Files().InjectWriteFailure(failure, long(previous.size()));
        EXPECT_FALSE(WriteScreenshotJpeg("thumb.jpg"));
        m_Folder.Files().ClearWriteFailures();
        EXPECT_EQ(m_Folder.ReadFile("thumb.jpg"), previous);
        EXPECT_EQ(m_Folder.ReadFile("thumb.jpg.tmp"), "(missing)");
        EXPECT_EQ(keeltest::LogCountContaining("Failed to write JPEG file thumb.jpg to disk!\n"), 1u);
    }
    EXPECT_FALSE(WriteScreenshotJpeg("no/such/folder/thumb.jpg"));
    EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0);
}

TEST_F(ScreenshotJpegTest, AScreenWithoutAreaWritesNothing)
{
    for (const auto& size : {std::pair<int, int>(1024, 0), std::pair<int, int>(0, 768), std::pair<int, int>(-5, -5)})
    {
        m_Folder.Game().Engine().SetScreenSize(size.first, size.second);
        EXPECT_FALSE(WriteScreenshotJpeg("thumb.jpg"));
    }
    EXPECT_EQ(m_Folder.ReadFile("thumb.jpg"), "(missing)");
    EXPECT_EQ(keeltest::LogCountContaining("JPEG"), 0u);
}

// A screen far from the screenshot's shape once scaled whole before its
// middle was cut: 1 x 1080 made a picture of 1.3 GB, 1920 x 1 one of 748 MB.
// Only the middle is scaled now; a screen whose middle shows less than 16 of
// its pixels along a side gives no screenshot and says why.
TEST_F(ScreenshotJpegTest, AScreenFarFromTheScreenshotsShapeIsScaledOnlyInItsMiddle)
{
    struct Case
    {
        int width, height;
        bool written;
    };
    // The middle has the screenshot's shape: its shorter side, the height,
    // decides.
    const Case cases[] = {
        {1, 1080, false},  // shows 1 x 0.56
        {1920, 1, false},  // shows 1.78 x 1
        {28, 2000, false}, {29, 2000, true}, {2000, 15, false}, {2000, 16, true}, {6000, 40, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        keeltest::ClearLog();
        m_Folder.Files().RemoveFile("thumb.jpg", "LOCAL");
        ShowScreen(c.width, c.height, true);
        EXPECT_EQ(WriteScreenshotJpeg("thumb.jpg"), c.written);
        if (!c.written)
        {
            EXPECT_EQ(m_Folder.ReadFile("thumb.jpg"), "(missing)");
            EXPECT_EQ(keeltest::LogCountContaining("Cannot take a screenshot of a "), 1u);
            continue;
        }
        const DecodedJpeg jpeg = Decode(m_Folder.ReadFile("thumb.jpg"));
        EXPECT_EQ(jpeg.width, kScreenshotWidth);
        EXPECT_EQ(jpeg.height, kScreenshotHeight);
    }
}

// A compress object set up as the writer sets up its own, jumping back here.
class EncoderTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = JpegWriter_ErrorExit;
        jpeg_create_compress(&cinfo);
    }
    void TearDown() override
    {
        jpeg_destroy_compress(&cinfo);
        RuntimeTest::TearDown();
    }

    // A grey picture of the given size into buffer.
    void Compress(int width, int height, CUtlBuffer& buffer)
    {
        jpeg_UtlBuffer_dest(&cinfo, &buffer);
        cinfo.image_width = JDIMENSION(width);
        cinfo.image_height = JDIMENSION(height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<unsigned char> row(size_t(width) * 3, 0x80);
        while (cinfo.next_scanline < cinfo.image_height)
        {
            JSAMPROW rows = row.data();
            jpeg_write_scanlines(&cinfo, &rows, 1);
        }
        jpeg_finish_compress(&cinfo);
    }

    jpeg_compress_struct cinfo;
    JpegWriterErrorMgr errors;
};

TEST_F(EncoderTest, TheDestinationCollectsEveryChunkAndIsMadeOncePerObject)
{
    CUtlBuffer first, second;
    Compress(16, 8, first);
    const jpeg_destination_mgr* destination = cinfo.dest;
    // Many times the 4096-byte chunk, and a last part of it.
    Compress(1200, 700, second);
    EXPECT_EQ(cinfo.dest, destination) << "the record is reused";
    for (const CUtlBuffer* buffer : {&first, &second})
    {
        const std::string bytes(static_cast<const char*>(buffer->Base()), size_t(buffer->TellPut()));
        const DecodedJpeg jpeg = Decode(bytes);
        EXPECT_EQ(jpeg.width, buffer == &first ? 16 : 1200);
        EXPECT_EQ(jpeg.Red(jpeg.width - 1, jpeg.height - 1), 0x80);
    }
    EXPECT_GT(second.TellPut(), 3 * 4096);
    EXPECT_NE(second.TellPut() % 4096, 0);
}

TEST_F(EncoderTest, AnErrorPrintsLibjpegsMessageAndJumpsBack)
{
    // Declared before the jump point: a jump back would skip its destructor.
    CUtlBuffer buffer;
    volatile int jumps = 0;
    if (setjmp(errors.jump) == 0)
    {
        Compress(0, 0, buffer);  // libjpeg refuses an empty picture
        ADD_FAILURE() << "no error";
    }
    else
    {
        ++jumps;
    }
    EXPECT_EQ(jumps, 1);
    ASSERT_EQ(keeltest::LogCount(), 1u);
    EXPECT_EQ(keeltest::LogAt(0).level, keeltest::LogLevel::Warning);
    EXPECT_STREQ(keeltest::LogAt(0).text, "Empty JPEG image (DNL not supported)\n");
}

}  // namespace
