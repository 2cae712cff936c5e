/*
 * Checks LoadTgaFileRGBA and ReadTgaFileHeader against small TGA files whose bytes the tests build
 * themselves. TestTga puts a header in front of the given data, Load writes the result into the
 * test's folder and reads it back through the loader, and the test compares the result code,
 * pixels, log or header with values worked out by hand. Most cases go through Load, while the
 * missing file and the bare header reader are called directly.
 */
#include <gtest/gtest.h>

#include "foundation/tests/gamefolder.h"
#include "image/imageloader.h"
#include "image/tests/imagetestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

// In the TGA format, image type 2 is uncompressed true colour and descriptor bit 0x20 marks rows
// stored from the top down.
constexpr uint8_t kTrueColor = 2;
constexpr uint8_t kTopToBottom = 0x20;

class TgaFileLoaderTest : public RuntimeTest
{
protected:
    // Each call overwrites the same picture.tga, so one test can load several files in turn. The
    // lambda adapts the loader to the three references LoadWith hands out and keeps the header
    // outside it, where it can be copied to headerOut.
    LoadedImage Load(const Bytes& file, TgaFileHeader_t* headerOut = nullptr)
    {
        m_Folder.WriteFile("picture.tga", AsString(file));
        const std::string path = m_Folder.Root() + "/picture.tga";
        TgaFileHeader_t header;
        LoadedImage image =
            LoadWith([&](int& w, int& h, int& r) { return LoadTgaFileRGBA(path.c_str(), w, h, r, header); });
        if (headerOut)
            *headerOut = header;
        return image;
    }

    GameFolder m_Folder;
};

TEST_F(TgaFileLoaderTest, TwentyFourBitsStoredBottomUpComeBackTopDownAndOpaque)
{
    // 2 x 2, blue-green-red per pixel, bottom row first.
    const Bytes data = {1, 2, 3, 4, 5, 6,       // bottom row
                        7, 8, 9, 10, 11, 12};  // top row
    TgaFileHeader_t header;
    LoadedImage image = Load(TestTga(kTrueColor, 2, 2, 24, 0, data), &header);
    ASSERT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    // The first pixel out is the top row's 7, 8, 9 turned round to 9, 8, 7, with 255 added because
    // the file has no alpha. The bottom row's 1, 2, 3 starts the second half.
    EXPECT_EQ(image.pixels, (Bytes{9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
    // After a load the header describes the returned pixels, not the file: 24 bits became 32, and
    // the descriptor passed as 0 now has the top-down bit.
    EXPECT_EQ(header.bitsPerPixel, 32);
    EXPECT_EQ(header.descriptor & kTopToBottom, kTopToBottom);
}

TEST_F(TgaFileLoaderTest, ThirtyTwoBitsTopDownSwapRedAndBlueAfterTheIdAndColourMap)
{
    // An image ID of 3 bytes and a colour map of 2 16-bit entries come first.
    Bytes data = {'i', 'd', '!', 0xAA, 0xAA, 0xAA, 0xAA};
    const Bytes pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // 1 x 3
    data.insert(data.end(), pixels.begin(), pixels.end());
    // The last arguments declare 3 ID bytes and 2 entries of 16 bits, so 3 + 2 x 2 = 7 bytes must
    // be skipped. A wrong skip would bring 'i' or 0xAA into the pixels.
    LoadedImage image = Load(TestTga(kTrueColor, 1, 3, 32, kTopToBottom, data, 3, 2, 16));
    ASSERT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.pixels, (Bytes{30, 20, 10, 40, 70, 60, 50, 80, 110, 100, 90, 120}));
}

TEST_F(TgaFileLoaderTest, OddRowCountsFlipAroundTheMiddleRow)
{
    // Each row holds one repeated value, so swapping red and blue changes nothing here and only
    // the row order is tested. Row 2 has no partner and must stay in place.
    const Bytes data = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};  // 1 x 3, 32 bits, bottom up
    LoadedImage image = Load(TestTga(kTrueColor, 1, 3, 32, 0, data));
    EXPECT_EQ(image.pixels, (Bytes{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST_F(TgaFileLoaderTest, OtherLayoutsAreRefusedAsUnsupportedTga)
{
    struct Case
    {
        const char* what;
        uint8_t imageType, bits, descriptor;
    };
    const Case cases[] = {
        {"run-length", 10, 24, 0},
        {"grey", 3, 8, 0},
        {"colour-mapped", 1, 8, 0},
        {"16 bits", kTrueColor, 16, 0},
        {"right to left", kTrueColor, 32, 0x10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Four data bytes are enough for one pixel at every depth listed, so the refusal comes
        // from the layout and not from a short file.
        LoadedImage image = Load(TestTga(c.imageType, 1, 1, c.bits, c.descriptor, Bytes(4, 0)));
        EXPECT_EQ(image.result, IMAGE_RESULT_UNSUPPORTED_TGA);
        EXPECT_FALSE(image.hasPixels);
    }
}

TEST_F(TgaFileLoaderTest, UnusableSizesAndHeadersAreRefused)
{
    EXPECT_EQ(Load(TestTga(kTrueColor, 0, 4, 32, 0, {})).result, IMAGE_RESULT_UNSUPPORTED);
    // 65535 x 65535 x 4 bytes do not fit an int (nor a 32-bit address space).
    EXPECT_EQ(Load(TestTga(kTrueColor, 65535, 65535, 32, 0, Bytes(64, 0))).result, IMAGE_RESULT_UNSUPPORTED);
    // Counts both loads above, since the log is not cleared between them.
    EXPECT_EQ(LogCountContaining("unsupported size"), 2u);

    EXPECT_EQ(Load(Truncated(TestTga(kTrueColor, 1, 1, 24, 0, {}), 10)).result, IMAGE_RESULT_DECODE_FAILED);
    EXPECT_EQ(LogCountContaining("ends inside its header"), 1u);

    // Load would create the file first, so the missing path goes to the loader directly.
    TgaFileHeader_t header;
    EXPECT_EQ(LoadWith([&](int& w, int& h, int& r) { return LoadTgaFileRGBA("/no/such/file.tga", w, h, r, header); })
                  .result,
              IMAGE_RESULT_READ_FAILED);
}

TEST_F(TgaFileLoaderTest, PicturesTheFileCannotFillOrTheEditorCannotUseAreRefusedBeforeAllocating)
{
    // Holds every byte the 16385-pixel row needs, so that case can fail only on its width and not
    // for missing data.
    const Bytes wideRow(size_t(kMaxImageSide + 1) * 3, 7);
    struct Case
    {
        const char* what;
        Bytes file;
        int result;
        const char* warning;
    };
    // The shortages follow from the sizes: 2 x 2 x 4 = 16 bytes less the 6 present leaves 10, and
    // 16384 x 16384 x 4 = 1073741824 with none present. In the third case the ID and map alone
    // take 200 + 300 x 4 = 1400 bytes, but 3 follow the header.
    const Case cases[] = {
        {"a pixel and a half of four", TestTga(kTrueColor, 2, 2, 32, kTopToBottom, {1, 2, 3, 4, 5, 6}),
         IMAGE_RESULT_DECODE_FAILED, "10 bytes short"},
        {"a bare header at the side limit", TestTga(kTrueColor, kMaxImageSide, kMaxImageSide, 32, 0, {}),
         IMAGE_RESULT_DECODE_FAILED, "1073741824 bytes short"},
        {"an image ID and colour map longer than the file", TestTga(kTrueColor, 1, 1, 24, 0, {1, 2, 3}, 200, 300, 32),
         IMAGE_RESULT_DECODE_FAILED, "bytes short"},
        {"a whole row one pixel wider than the limit", TestTga(kTrueColor, kMaxImageSide + 1, 1, 24, 0, wideRow),
         IMAGE_RESULT_UNSUPPORTED, "unsupported size of 16385 x 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, a warning from an earlier case would be counted again, as two cases can
        // match "bytes short".
        keeltest::ClearLog();
        // Read just before the load and compared just after, so an allocation that was made and
        // then freed would still show.
        const int64_t allocs = keeltest::GetAllocStats().totalAllocs;
        LoadedImage image = Load(c.file);
        EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocs);
        EXPECT_EQ(image.result, c.result);
        EXPECT_FALSE(image.hasPixels);
        EXPECT_EQ(LogCountContaining(c.warning), 1u);
    }
}

TEST_F(TgaFileLoaderTest, BytesAfterThePixelsAreLeftAlone)
{
    // A file may carry more after its pixels (an extension area and footer).
    Bytes data = {1, 2, 3, 4};
    const std::string footer = "....TRUEVISION-XFILE.";
    data.insert(data.end(), footer.begin(), footer.end());
    LoadedImage image = Load(TestTga(kTrueColor, 1, 1, 32, kTopToBottom, data));
    ASSERT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.pixels, (Bytes{3, 2, 1, 4}));
}

TEST_F(TgaFileLoaderTest, TheHeaderReaderTakesLittleEndianFieldsInOrder)
{
    // The two bytes of each wide field differ, so a swapped read shows: 0x0102 would come back as
    // 0x0201. With no pixel data behind it, the file also shows that the reader needs the header
    // alone.
    Bytes file = TestTga(kTrueColor, 0x0102, 0x0304, 24, 0x28, {}, 7, 0x0506, 15);
    m_Folder.WriteFile("header.tga", AsString(file));
    FILE* stream = fopen((m_Folder.Root() + "/header.tga").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    TgaFileHeader_t header;
    EXPECT_TRUE(ReadTgaFileHeader(stream, header));
    fclose(stream);
    EXPECT_EQ(header.idLength, 7);
    EXPECT_EQ(header.colorMapType, 1);
    EXPECT_EQ(header.imageType, kTrueColor);
    EXPECT_EQ(header.colorMapLength, 0x0506);
    EXPECT_EQ(header.colorMapEntryBits, 15);
    EXPECT_EQ(header.width, 0x0102);
    EXPECT_EQ(header.height, 0x0304);
    EXPECT_EQ(header.bitsPerPixel, 24);
    EXPECT_EQ(header.descriptor, 0x28);
    // A null stream must give false, so a caller can pass on a failed open.
    EXPECT_FALSE(ReadTgaFileHeader(nullptr, header));
}

}  // namespace
