/*
 * Checks the JPEG loaders, one reading a file into RGBA and two decoding memory into a CUtlBuffer
 * as RGBA or RGB. The tests encode their own pictures, sometimes cut them short or rewrite the
 * size in the header, and compare result codes, pixels, put positions and log messages. File and
 * memory decoding share the size limits but treat data that ends early differently: the file
 * loader accepts it with a warning, while the memory decoders fail. Expected colours are compared
 * within a tolerance because JPEG is lossy, whereas two decodings of the same data must agree
 * exactly.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "image/imageloader.h"
#include "image/tests/imagetestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

// Largest difference per byte accepted against the colours given to the encoder.
constexpr int kTolerance = 6;

// 16 x 16: the top half red, the bottom half blue, so that row order and
// byte order both show.
Bytes TwoBandSamples()
{
    // Eight rows per band put the colour change on a block boundary, so neither band's colour
    // bleeds into the other's 8 x 8 blocks.
    Bytes samples = FlatSamples(16, 8, {255, 0, 0});
    Bytes bottom = FlatSamples(16, 8, {0, 0, 255});
    samples.insert(samples.end(), bottom.begin(), bottom.end());
    return samples;
}

Bytes TwoBandJpeg(bool progressive = false)
{
    return EncodeTestJpeg(16, 16, 3, JCS_RGB, TwoBandSamples(), progressive);
}

Bytes PixelAt(const Bytes& rgba, int width, int x, int y, int bytesPerPixel = 4)
{
    // The offset is (y * width + x) * bytesPerPixel: with 16 RGBA pixels a row, (7, 9) starts at
    // (9 * 16 + 7) * 4 = 604. The pixel must lie inside the buffer, and bytesPerPixel must match
    // the decoder that filled it.
    auto start = rgba.begin() + (size_t(y) * width + x) * bytesPerPixel;
    return Bytes(start, start + bytesPerPixel);
}

class JpegLoaderTest : public RuntimeTest
{
protected:
    // Returns the full path of the written file, ready to pass to LoadFile.
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        m_Folder.WriteFile(name, AsString(bytes));
        return m_Folder.Root() + "/" + name;
    }

    LoadedImage LoadFile(const std::string& path)
    {
        // LoadWith copies the pixels out and frees the loader's block, so the tests have nothing
        // to release.
        return LoadWith([&](int& w, int& h, int& r) { return LoadJpegFileRGBA(path.c_str(), w, h, r); });
    }

    GameFolder m_Folder;
};

TEST_F(JpegLoaderTest, AFileLoadsAsOpaqueRgbaTopRowFirst)
{
    LoadedImage image = LoadFile(Write("bands.jpg", TwoBandJpeg()));
    ASSERT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 16);
    // Opposite corners have different colours, so flipped rows or swapped red and blue would fail
    // here.
    EXPECT_TRUE(BytesNear(PixelAt(image.pixels, 16, 0, 0), {255, 0, 0, 255}, kTolerance));
    EXPECT_TRUE(BytesNear(PixelAt(image.pixels, 16, 15, 15), {0, 0, 255, 255}, kTolerance));
    // Alpha is compared exactly, since it is filled in and does not pass through the lossy coding.
    EXPECT_EQ(PixelAt(image.pixels, 16, 7, 9)[3], 255);
}

TEST_F(JpegLoaderTest, FilesThatAreNotRgbOrNotThereAreRefused)
{
    // Both pictures take 16 samples: 4 x 4 with one component, and 2 x 2 with four. They are valid
    // JPEGs, refused only for their colour layout.
    const Bytes grey = EncodeTestJpeg(4, 4, 1, JCS_GRAYSCALE, Bytes(16, 90));
    const Bytes cmyk = EncodeTestJpeg(2, 2, 4, JCS_CMYK, Bytes(16, 30));
    EXPECT_EQ(LoadFile(Write("grey.jpg", grey)).result, IMAGE_RESULT_JPEG_NOT_RGB);
    EXPECT_EQ(LoadFile(Write("cmyk.jpg", cmyk)).result, IMAGE_RESULT_JPEG_NOT_RGB);
    EXPECT_EQ(LoadFile(m_Folder.Root() + "/missing.jpg").result, IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(LoadWith([](int& w, int& h, int& r) { return LoadJpegFileRGBA(nullptr, w, h, r); }).result,
              IMAGE_RESULT_READ_FAILED);
}

TEST_F(JpegLoaderTest, DamagedFilesFailWithLibjpegsMessage)
{
    const Bytes notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    LoadedImage image = LoadFile(Write("fake.jpg", notJpeg));
    EXPECT_EQ(image.result, IMAGE_RESULT_DECODE_FAILED);
    EXPECT_FALSE(image.hasPixels);
    EXPECT_EQ(LogCountContaining("Not a JPEG file"), 1u);

    // An empty file exists and can be opened, so it fails in decoding, while a missing one gives
    // the read error.
    EXPECT_EQ(LoadFile(Write("empty.jpg", {})).result, IMAGE_RESULT_DECODE_FAILED);
    // The first 20 bytes hold only the start marker and the JFIF segment libjpeg writes after it,
    // so the data ends before a frame header gives the size.
    EXPECT_EQ(LoadFile(Write("header.jpg", Truncated(TwoBandJpeg(), 20))).result, IMAGE_RESULT_DECODE_FAILED);
}

TEST_F(JpegLoaderTest, AFileThatEndsInsideThePixelsLoadsWithAWarning)
{
    // Noise, so that the pixel data outweighs the tables in front of it.
    Bytes samples(64 * 64 * 3);
    // The noise is computed from the index, so each run compresses the same picture.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t((i * 2654435761u) >> 13);
    const Bytes whole = EncodeTestJpeg(64, 64, 3, JCS_RGB, samples);
    // Three quarters of the file keeps the headers and loses only pixel data. The picture still
    // comes back at its full height of 64.
    LoadedImage image = LoadFile(Write("cut.jpg", Truncated(whole, whole.size() * 3 / 4)));
    EXPECT_EQ(image.result, IMAGE_RESULT_OK);
    EXPECT_EQ(image.height, 64);
    EXPECT_EQ(LogCountContaining("Premature end of JPEG file"), 1u);
}

TEST_F(JpegLoaderTest, MemoryDecodingAppendsRgbaAtThePutPosition)
{
    const Bytes jpeg = TwoBandJpeg();
    CUtlBuffer out;
    // Bytes already in the buffer show that decoding appends and does not start over at 0.
    out.WriteBytes("abc", 3);
    int width = 0, height = 0;
    ASSERT_EQ(DecodeJpegMemoryRGBA({jpeg.data(), int(jpeg.size())}, out, width, height), IMAGE_RESULT_OK);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    // 3 bytes of "abc" plus 16 * 16 * 4 = 1024 bytes of pixels, 1027 in all.
    ASSERT_EQ(out.TellPut(), 3 + 16 * 16 * 4);
    const unsigned char* base = static_cast<const unsigned char*>(out.Base());
    EXPECT_EQ(memcmp(base, "abc", 3), 0);
    Bytes pixels(base + 3, base + out.TellPut());
    EXPECT_TRUE(BytesNear(PixelAt(pixels, 16, 0, 0), {255, 0, 0, 255}, kTolerance));
    EXPECT_TRUE(BytesNear(PixelAt(pixels, 16, 0, 15), {0, 0, 255, 255}, kTolerance));
}

TEST_F(JpegLoaderTest, MemoryDecodingToRgbKeepsThreeBytesPerPixel)
{
    const Bytes jpeg = TwoBandJpeg();
    CUtlBuffer out;
    int width = 0, height = 0;
    ASSERT_EQ(DecodeJpegMemoryRGB({jpeg.data(), int(jpeg.size())}, out, width, height), IMAGE_RESULT_OK);
    // 16 * 16 * 3 = 768 bytes, with no alpha and no padding between rows.
    ASSERT_EQ(out.TellPut(), 16 * 16 * 3);
    const unsigned char* base = static_cast<const unsigned char*>(out.Base());
    Bytes pixels(base, base + out.TellPut());
    EXPECT_TRUE(BytesNear(PixelAt(pixels, 16, 15, 0, 3), {255, 0, 0}, kTolerance));
    EXPECT_TRUE(BytesNear(PixelAt(pixels, 16, 15, 15, 3), {0, 0, 255}, kTolerance));
}

TEST_F(JpegLoaderTest, RgbaDecodingIsTheRgbDecodingWithOpaqueAlpha)
{
    // Noise in a size that is no multiple of the blocks, subsampled and
    // progressive, so that every byte depends on the colour conversion.
    const int width = 37, height = 23;
    Bytes samples(size_t(width) * height * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t((i * 2654435761u) >> 11);
    // Both encodings are decoded, since progressive files carry the picture in several scans.
    for (bool progressive : {false, true})
    {
        const Bytes jpeg = EncodeTestJpeg(width, height, 3, JCS_RGB, samples, progressive);
        CUtlBuffer rgb;
        int w = 0, h = 0;
        // The RGB decoding serves as the reference, so the loss in encoding does not matter and
        // the comparisons below can be exact. Its 37 * 23 = 851 pixels give 2553 bytes, which
        // become 3404 once alpha is added.
        ASSERT_EQ(DecodeJpegMemoryRGB({jpeg.data(), int(jpeg.size())}, rgb, w, h), IMAGE_RESULT_OK);
        Bytes expected;
        const unsigned char* rgbBytes = static_cast<const unsigned char*>(rgb.Base());
        for (int i = 0; i < width * height; ++i)
            expected.insert(expected.end(), {rgbBytes[i * 3], rgbBytes[i * 3 + 1], rgbBytes[i * 3 + 2], 255});

        CUtlBuffer rgba;
        ASSERT_EQ(DecodeJpegMemoryRGBA({jpeg.data(), int(jpeg.size())}, rgba, w, h), IMAGE_RESULT_OK);
        const unsigned char* rgbaBytes = static_cast<const unsigned char*>(rgba.Base());
        EXPECT_EQ(Bytes(rgbaBytes, rgbaBytes + rgba.TellPut()), expected) << "progressive " << progressive;
        // The file loader must give the same bytes as the memory decoder for the same data.
        EXPECT_EQ(LoadFile(Write("noise.jpg", jpeg)).pixels, expected) << "progressive " << progressive;
    }
}

TEST_F(JpegLoaderTest, MemoryDecodingRefusesOtherLayoutsWithItsOwnCodes)
{
    const Bytes grey = EncodeTestJpeg(4, 4, 1, JCS_GRAYSCALE, Bytes(16, 90));
    CUtlBuffer out;
    int width = 0, height = 0;
    // The same grey picture gets a different code from each decoder, so a caller cannot test both
    // for one value.
    EXPECT_EQ(DecodeJpegMemoryRGBA({grey.data(), int(grey.size())}, out, width, height), IMAGE_RESULT_JPEG_NOT_RGB);
    EXPECT_EQ(DecodeJpegMemoryRGB({grey.data(), int(grey.size())}, out, width, height), IMAGE_RESULT_DECODE_FAILED);
    // A null block with a length is reported as a failed read, before there is anything to decode.
    EXPECT_EQ(DecodeJpegMemoryRGBA({nullptr, 10}, out, width, height), IMAGE_RESULT_READ_FAILED);
    // The three refusals share this buffer, and none may leave bytes in it.
    EXPECT_EQ(out.TellPut(), 0);
}

TEST_F(JpegLoaderTest, MemoryThatEndsEarlyFailsAndNeverReadsPastTheBlock)
{
    for (bool progressive : {false, true})
    {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes whole = TwoBandJpeg(progressive);
        // A copy of exactly the kept bytes, so that a read past them is caught.
        // Cut in the header, the put position stays; cut in the pixels, the
        // buffer is emptied.
        for (size_t keep : {size_t(0), size_t(30), whole.size() / 2, whole.size() * 3 / 4})
        {
            Bytes cut = Truncated(whole, keep);
            CUtlBuffer rgba, rgb;
            // Two bytes in front make the two outcomes distinguishable: 2 means the buffer was
            // left alone, 0 that it was emptied. Another position would mean that partial pixels
            // were left behind.
            rgba.WriteBytes("xy", 2);
            int width = 0, height = 0;
            EXPECT_EQ(DecodeJpegMemoryRGBA({cut.data(), int(cut.size())}, rgba, width, height),
                      IMAGE_RESULT_DECODE_FAILED)
                << keep;
            EXPECT_TRUE(rgba.TellPut() == 0 || rgba.TellPut() == 2) << keep;
            EXPECT_EQ(DecodeJpegMemoryRGB({cut.data(), int(cut.size())}, rgb, width, height),
                      IMAGE_RESULT_DECODE_FAILED)
                << keep;
            // This buffer starts out empty, so both outcomes end at 0.
            EXPECT_EQ(rgb.TellPut(), 0) << keep;
        }
    }
}

// The picture with the sides in its frame header replaced.
Bytes WithFrameSize(Bytes jpeg, int width, int height)
{
    // Starts after the two-byte start marker and changes only the first frame header. The bound
    // keeps the writes up to at + 8 inside the data, and a file without such a header is returned
    // unchanged.
    for (size_t at = 2; at + 9 < jpeg.size(); ++at)
    {
        // 0xC0 marks a baseline frame and 0xC2 a progressive one, the two kinds TwoBandJpeg makes.
        if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2))
        {
            // The marker, a two-byte length and one precision byte come first, then height before
            // width, high byte first. A width of 16385 is 0x4001 and is stored as 0x40, 0x01.
            jpeg[at + 5] = uint8_t(height >> 8);
            jpeg[at + 6] = uint8_t(height);
            jpeg[at + 7] = uint8_t(width >> 8);
            jpeg[at + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

TEST_F(JpegLoaderTest, PicturesLargerThanTheEditorUsesAreRefusedBeforeDecoding)
{
    // Each text is matched as part of the logged line, so the limits it names are checked along
    // with the refusal.
    const char* const pastTheSide = "pixels is larger than 16384 pixels a side";
    const char* const pastTheBudget = "pixels has more than 16777216 pixels";
    struct Case
    {
        int width, height;
        const char* warning;
    };
    // The first two break the limit on a side. The third has allowed sides but 268435456 pixels,
    // and the last has 4097 * 4096 = 16781312, just 4096 over the budget.
    const Case cases[] = {
        {kMaxImageSide + 1, 16, pastTheSide},
        {16, 20000, pastTheSide},
        {kMaxImageSide, kMaxImageSide, pastTheBudget},
        {4097, 4096, pastTheBudget},
    };
    for (bool progressive : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
            // Only the header claims the large size; the pixel data is still that of a 16 x 16
            // picture, which keeps the input small.
            const Bytes large = WithFrameSize(TwoBandJpeg(progressive), c.width, c.height);
            const std::string path = Write("large.jpg", large);
            // Cleared for each case, so that the three warnings counted below all belong to it.
            keeltest::ClearLog();
            // Taken after the file is written, so that preparing the input does not count. An
            // unchanged total shows that the size is refused before memory is asked for.
            const int64_t allocs = keeltest::GetAllocStats().totalAllocs;
            CUtlBuffer out;
            int width = 0, height = 0, result = -1;
            EXPECT_EQ(DecodeJpegMemoryRGBA({large.data(), int(large.size())}, out, width, height),
                      IMAGE_RESULT_UNSUPPORTED);
            EXPECT_EQ(DecodeJpegMemoryRGB({large.data(), int(large.size())}, out, width, height),
                      IMAGE_RESULT_UNSUPPORTED);
            // The file loader reports through its result argument and returns null, so both are
            // checked.
            EXPECT_EQ(LoadJpegFileRGBA(path.c_str(), width, height, result), nullptr);
            EXPECT_EQ(result, IMAGE_RESULT_UNSUPPORTED);
            EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocs);
            EXPECT_EQ(out.TellPut(), 0);
            // One warning from each of the three entry points.
            EXPECT_EQ(LogCountContaining(c.warning), 3u);
        }
    }
    // The side limit and the editor's largest picture pass; the decoder fills
    // what their data lacks.
    for (const auto& size : {std::pair<int, int>(kMaxImageSide, 1), std::pair<int, int>(4096, 4096)})
    {
        // Both limits are inclusive: 4096 * 4096 is exactly 16777216. Unlike the cut files above,
        // these still run to their end marker, and decoding them must succeed.
        SCOPED_TRACE(size.first);
        const Bytes picture = WithFrameSize(TwoBandJpeg(), size.first, size.second);
        CUtlBuffer out;
        int width = 0, height = 0;
        EXPECT_EQ(DecodeJpegMemoryRGB({picture.data(), int(picture.size())}, out, width, height), IMAGE_RESULT_OK);
        EXPECT_EQ(width, size.first);
        EXPECT_EQ(height, size.second);
    }
}

TEST_F(JpegLoaderTest, AFixedOutputBufferTooSmallForThePixelsIsRefused)
{
    const Bytes jpeg = TwoBandJpeg();
    // The pixels need 1024 bytes as RGBA and 768 as RGB, so 100 is too few for both. The 0xEE fill
    // makes stray writes visible.
    Bytes memory(100, 0xEE);
    // Wraps the caller's memory, which the decoders can fill but not enlarge.
    CUtlBuffer out(memory.data(), int(memory.size()), 0);
    int width = 0, height = 0;
    EXPECT_EQ(DecodeJpegMemoryRGBA({jpeg.data(), int(jpeg.size())}, out, width, height),
              IMAGE_RESULT_OUT_OF_MEMORY);
    EXPECT_EQ(DecodeJpegMemoryRGB({jpeg.data(), int(jpeg.size())}, out, width, height), IMAGE_RESULT_OUT_OF_MEMORY);
    // The buffer itself terminates its empty data at byte 0; nothing else is written.
    EXPECT_EQ(Bytes(memory.begin() + 1, memory.end()), Bytes(99, 0xEE));
}

}  // namespace
