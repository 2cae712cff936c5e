/*
 * Feeds small PSD files, built byte by byte, to the reader and compares bitmaps, header
 * information, resources and log messages. A test fills in a TestPsd, turns it into raw or
 * run-length bytes, often overwrites single bytes at known offsets, and reads the result through a
 * read-only buffer. Refusals go through ExpectRefused, which clears the shared log, checks that
 * the bitmap ends up empty and counts allocations. The later tests cover files in a game folder
 * and the walks through image resources and their IPTC datasets.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "foundation/tests/gamefolder.h"
#include "image/imageloader.h"
#include "image/psdreader.h"
#include "image/tests/psdtestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

// Copies row by row from PixelAt, so padding between rows would not reach the comparison. It takes
// 4 bytes per pixel for granted, which holds for the RGBA8888 bitmaps the reader makes.
PsdBytes BitmapBytes(const Bitmap_t& bitmap)
{
    PsdBytes out;
    for (int y = 0; y < bitmap.height; ++y)
        out.insert(out.end(), bitmap.PixelAt(0, y), bitmap.PixelAt(0, y) + bitmap.width * 4);
    return out;
}

// Built from iterators rather than a C string, so the zero bytes that fill a PSD header are kept.
std::string AsText(const PsdBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// red[i] = i, green[i] = 255 - i, blue[i] = i / 2.
PsdBytes TestPalette()
{
    // The palette is planar: 256 reds, then 256 greens, then 256 blues. Index 3 is therefore 3,
    // 252, 1 and index 250 is 250, 5, 125, the colours the indexed cases expect.
    PsdBytes palette(768);
    for (int i = 0; i < 256; ++i)
    {
        palette[i] = uint8_t(i);
        palette[256 + i] = uint8_t(255 - i);
        palette[512 + i] = uint8_t(i / 2);
    }
    return palette;
}

// The height stays at 1, so each plane must hold two bytes unless the caller changes the size and
// the planes together.
TestPsd TwoPixelPsd(uint32_t mode, std::vector<PsdBytes> planes, PsdBytes colorModeData = {})
{
    TestPsd psd;
    psd.width = 2;
    psd.mode = mode;
    // Has to be read before the planes are moved away on the next line.
    psd.channels = uint32_t(planes.size());
    psd.planes = std::move(planes);
    psd.colorModeData = std::move(colorModeData);
    return psd;
}

class PsdReaderTest : public RuntimeTest
{
protected:
    // Reads the bytes and expects a refusal with an empty bitmap and the
    // given message (none when null). Answers the blocks the reader allocated.
    int64_t ExpectRefused(const PsdBytes& file, const char* message)
    {
        keeltest::ClearLog();
        ReadOnlyBytes data(file);
        Bitmap_t bitmap;
        // The bitmap starts out valid, so finding it invalid afterwards proves that ReadPSD
        // emptied it. It is set up before the first count is taken, which keeps its own memory out
        // of the answer.
        bitmap.Init(1, 1, PixelFormat::RGBA8888);
        const int64_t allocationsBefore = keeltest::GetAllocStats().totalAllocs;
        EXPECT_FALSE(ReadPSD(data.buffer, bitmap));
        const int64_t allocations = keeltest::GetAllocStats().totalAllocs - allocationsBefore;
        EXPECT_FALSE(bitmap.IsValid());
        // A null message is a check too: the refusal must leave the log empty.
        if (message)
            EXPECT_EQ(LogCountContaining(message), 1u) << message;
        else
            EXPECT_EQ(keeltest::LogCount(), 0u) << "unexpected message: " << keeltest::LogAt(0).text;
        return allocations;
    }
};

TEST_F(PsdReaderTest, RecognisesEightBitVersionOneHeadersWithoutMoving)
{
    TestPsd good;
    struct Case
    {
        const char* name;
        PsdBytes header;
        bool recognised;
    };
    TestPsd sixteenBit = good, versionTwo = good, lab = good;
    sixteenBit.depth = 16;
    versionTwo.version = 2;
    lab.mode = PSD_MODE_LAB;  // recognising does not judge the colour mode
    PsdBytes wrongSignature = PsdHeaderBytes(good);
    // Spoils just the last of the four signature bytes, so a shorter comparison would be caught.
    wrongSignature[3] = 'X';
    PsdBytes cut = PsdHeaderBytes(good);
    cut.pop_back();
    const Case cases[] = {
        {"rgb", PsdHeaderBytes(good), true},        {"lab", PsdHeaderBytes(lab), true},
        {"16 bits", PsdHeaderBytes(sixteenBit), false}, {"version 2", PsdHeaderBytes(versionTwo), false},
        {"signature", wrongSignature, false},      {"25 bytes", cut, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PsdBytes file = {0xAA, 0xBB};  // the header starts at the get position
        Append(file, c.header);
        ReadOnlyBytes data(file);
        data.buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 2);
        EXPECT_EQ(IsPSDBuffer(data.buffer), c.recognised);
        // Even for the 25-byte header the probe must put the get position back and leave no read
        // error on the buffer, so a caller can go on to try another format.
        EXPECT_EQ(data.buffer.TellGet(), 2);
        EXPECT_TRUE(data.buffer.IsValid());
    }
}

TEST_F(PsdReaderTest, InfoGivesSizeFormatAndGamma)
{
    for (uint32_t channels : {3u, 4u, 1u})
    {
        SCOPED_TRACE(channels);
        TestPsd psd;
        psd.width = 640;
        psd.height = 480;
        psd.channels = channels;
        // The header alone is enough here; no section or pixel data follows it.
        ReadOnlyBytes data(PsdHeaderBytes(psd));
        int width = 0, height = 0;
        PixelFormat format = PixelFormat::UNKNOWN;
        float gamma = 0;
        ASSERT_TRUE(ReadPSDInfo(data.buffer, width, height, format, gamma));
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        // The channel count decides the format: 3 gives RGB888, while 4 and 1 give RGBA8888.
        EXPECT_EQ(format, channels == 3 ? PixelFormat::RGB888 : PixelFormat::RGBA8888);
        EXPECT_FLOAT_EQ(gamma, 2.2f);
        EXPECT_EQ(data.buffer.TellGet(), 0);
    }

    // Sizes that are no picture, or whose pixels an int cannot count, are refused.
    for (uint32_t width : {0u, 0x80000000u, 0xFFFFFFFFu, 46341u})
    {
        SCOPED_TRACE(width);
        TestPsd psd;
        psd.width = width;
        // 46341 is the smallest side whose square no longer fits an int: 46341 * 46341 =
        // 2147488281, against a maximum of 2147483647. The widths 0x80000000 and 0xFFFFFFFF would
        // turn negative as an int.
        psd.height = 46341;
        ReadOnlyBytes data(PsdHeaderBytes(psd));
        int w, h;
        PixelFormat format;
        float gamma;
        EXPECT_FALSE(ReadPSDInfo(data.buffer, w, h, format, gamma));
    }
}

TEST_F(PsdReaderTest, EveryColourModeBecomesRgba)
{
    struct Case
    {
        const char* name;
        TestPsd psd;
        PsdBytes expected;  // two RGBA pixels
    };
    // In CMYK, black is taken off each colour and the result stops at 0. For the inks 255, 200, 0
    // with black 100, the black removes 255 - 100 = 155, which leaves 100, 45 and 0. A channel
    // after the alpha, such as the spot channel, is ignored.
    const Case cases[] = {
        {"grey", TwoPixelPsd(PSD_MODE_GREYSCALE, {{10, 200}}), {10, 10, 10, 255, 200, 200, 200, 255}},
        {"grey and alpha", TwoPixelPsd(PSD_MODE_GREYSCALE, {{10, 200}, {50, 60}}), {10, 10, 10, 50, 200, 200, 200, 60}},
        {"indexed", TwoPixelPsd(PSD_MODE_INDEXED, {{3, 250}}, TestPalette()), {3, 252, 1, 255, 250, 5, 125, 255}},
        {"indexed and alpha", TwoPixelPsd(PSD_MODE_INDEXED, {{3, 250}, {7, 8}}, TestPalette()),
         {3, 252, 1, 7, 250, 5, 125, 8}},
        {"rgb", TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}}), {1, 3, 5, 255, 2, 4, 6, 255}},
        {"rgb and alpha", TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}), {1, 3, 5, 7, 2, 4, 6, 8}},
        {"rgb, alpha and a spot channel", TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {99, 99}}),
         {1, 3, 5, 7, 2, 4, 6, 8}},
        // 255 is no ink: no ink is white, full cyan alone is cyan.
        {"cmyk", TwoPixelPsd(PSD_MODE_CMYK, {{255, 0}, {255, 255}, {255, 255}, {255, 255}}),
         {255, 255, 255, 255, 0, 255, 255, 255}},
        {"cmyk and alpha", TwoPixelPsd(PSD_MODE_CMYK, {{255, 255}, {200, 255}, {0, 255}, {100, 255}, {9, 10}}),
         {100, 45, 0, 9, 255, 255, 255, 10}},
    };
    for (const Case& c : cases)
    {
        // Both packings of the same planes must give the same bitmap.
        for (bool runLength : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (runLength ? ", run-length" : ", raw"));
            ReadOnlyBytes data(runLength ? RunLengthPsd(c.psd) : RawPsd(c.psd));
            Bitmap_t bitmap;
            ASSERT_TRUE(ReadPSD(data.buffer, bitmap));
            EXPECT_EQ(bitmap.format, PixelFormat::RGBA8888);
            EXPECT_EQ(bitmap.width, 2);
            EXPECT_EQ(bitmap.height, 1);
            // Two pixels of 4 bytes, with no padding after the row.
            EXPECT_EQ(bitmap.stride, 8);
            EXPECT_EQ(BitmapBytes(bitmap), c.expected);
        }
    }
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

TEST_F(PsdReaderTest, SectionsBeforeTheImageAreSkippedByTheirLengths)
{
    TestPsd psd = TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}});
    // RGB has no use for colour mode data, yet its 3 bytes must be stepped over. The odd lengths
    // here and in the layers would expose a reader that rounds section lengths up.
    psd.colorModeData = {1, 2, 3};
    psd.resources = ResourceBlock(1005, {1, 2, 3, 4, 5});
    psd.layers = PsdBytes(37, 0xEE);
    psd.height = 2;
    // Each plane now holds two rows of two: red is 1, 2 above 11, 12. This replaces the single-row
    // planes and must match the new height.
    psd.planes = {{1, 2, 11, 12}, {3, 4, 13, 14}, {5, 6, 15, 16}};
    ReadOnlyBytes data(RawPsd(psd));
    Bitmap_t bitmap;
    ASSERT_TRUE(ReadPSD(data.buffer, bitmap));
    EXPECT_EQ(BitmapBytes(bitmap), (PsdBytes{1, 3, 5, 255, 2, 4, 6, 255, 11, 13, 15, 255, 12, 14, 16, 255}));
}

TEST_F(PsdReaderTest, ShortPalettesLeaveTheMissingColoursBlack)
{
    // Two palette entries given (thirds of 2 bytes); index 1 is the second, 9 is missing.
    ReadOnlyBytes data(RawPsd(TwoPixelPsd(PSD_MODE_INDEXED, {{1, 9}}, {10, 11, 20, 21, 30, 31})));
    Bitmap_t bitmap;
    ASSERT_TRUE(ReadPSD(data.buffer, bitmap));
    // Index 1 takes the second byte of each third: 11, 21, 31. Index 9 lies past the two entries
    // and comes out black but still opaque.
    EXPECT_EQ(BitmapBytes(bitmap), (PsdBytes{11, 21, 31, 255, 0, 0, 0, 255}));

    // A longer block keeps the first 256 entries of each third.
    PsdBytes longPalette(3 * 300, 0);
    // The thirds are 300 bytes long, so green for index 5 is at 305 and blue at 605. A reader that
    // assumed 256-byte thirds would find zeros there.
    longPalette[5] = 50, longPalette[300 + 5] = 60, longPalette[600 + 5] = 70;
    ReadOnlyBytes longData(RawPsd(TwoPixelPsd(PSD_MODE_INDEXED, {{5, 0}}, longPalette)));
    // Reads into the bitmap that still holds the previous picture, which must be replaced.
    ASSERT_TRUE(ReadPSD(longData.buffer, bitmap));
    EXPECT_EQ(BitmapBytes(bitmap), (PsdBytes{50, 60, 70, 255, 0, 0, 0, 255}));
}

TEST_F(PsdReaderTest, RunLengthPacketsCopyAndRepeat)
{
    TestPsd psd;
    psd.mode = PSD_MODE_GREYSCALE;
    psd.channels = 1;
    // The packets add up to 1 + 2 + 129 + 2 = 134 pixels. A control byte n above 127 repeats the
    // next byte 257 - n times: 255 gives 2 and 128 gives 129. Many PackBits readers skip 128 as a
    // no-op, which would leave this row short.
    psd.width = 134;
    // 0 copies one byte, -1 (255) repeats the next byte twice, -128 repeats it 129 times.
    std::vector<PsdBytes> rows = {{0, 7, 255, 8, 128, 9, 1, 4, 5}};
    ReadOnlyBytes data(RunLengthPsdFromRows(psd, rows));
    Bitmap_t bitmap;
    ASSERT_TRUE(ReadPSD(data.buffer, bitmap));
    PsdBytes expected = {7, 8, 8};
    expected.insert(expected.end(), 129, 9);
    expected.insert(expected.end(), {4, 5});
    ASSERT_EQ(bitmap.width, 134);
    // Grey is copied to red, green and blue, so looking at the first byte of each pixel is enough.
    for (int x = 0; x < 134; ++x)
        EXPECT_EQ(bitmap.PixelAt(x, 0)[0], expected[size_t(x)]) << "pixel " << x;
}

TEST_F(PsdReaderTest, UnreadableModesAndChannelCountsAreRefused)
{
    struct Case
    {
        const char* name;
        uint32_t mode;
        uint32_t channels;
        const char* message;
    };
    // A null message marks a refusal that must stay silent. Lab, multichannel and wrong channel
    // counts are silent, while bitmap, duotone and unknown modes log one message.
    const Case cases[] = {
        {"lab", PSD_MODE_LAB, 3, nullptr},
        {"multichannel", PSD_MODE_MULTICHANNEL, 3, nullptr},
        {"bitmap", PSD_MODE_BITMAP, 1, "Unsupported PSD color mode!\n"},
        {"duotone", PSD_MODE_DUOTONE, 1, "Unsupported PSD color mode!\n"},
        {"mode 12", 12, 3, "Unsupported PSD color mode!\n"},
        {"grey with 3 channels", PSD_MODE_GREYSCALE, 3, nullptr},
        {"indexed with 3 channels", PSD_MODE_INDEXED, 3, nullptr},
        {"rgb with 2 channels", PSD_MODE_RGB, 2, nullptr},
        {"cmyk with 3 channels", PSD_MODE_CMYK, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestPsd psd;
        psd.mode = c.mode;
        psd.channels = c.channels;
        // Gives every channel its one byte for the 1 x 1 picture, so the refusal cannot come from
        // missing pixel data.
        psd.planes.assign(c.channels, PsdBytes{1});
        ExpectRefused(RawPsd(psd), c.message);
    }

    TestPsd sixteenBit;
    sixteenBit.depth = 16;
    // Two bytes per channel, the full amount for 16 bits, leaving the depth as the reason for the
    // refusal.
    sixteenBit.planes.assign(3, PsdBytes{1, 1});
    ExpectRefused(RawPsd(sixteenBit), nullptr);
    ExpectRefused(PsdBytes{'8', 'B', 'P', 'S'}, nullptr);
}

TEST_F(PsdReaderTest, DamagedFilesAreRefusedWithoutReadingOrAllocatingPastTheData)
{
    const TestPsd rgb = TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}});
    const char* const sectionMessage = "PSD: a section runs past the end of the data";
    const char* const endsMessage = "PSD: the image data ends before its last pixel";

    // Section lengths beyond the data: colour-mode data, resources, layers.
    for (size_t sectionOffset : {26u, 30u, 34u})
    {
        SCOPED_TRACE(sectionOffset);
        PsdBytes file = RawPsd(rgb);
        // The header takes 26 bytes and the three empty sections are just their 4-byte lengths, at
        // 26, 30 and 34. Setting the top byte makes the length 0xFF000000, which would be negative
        // as a signed int.
        file[sectionOffset] = 0xFF;
        ExpectRefused(file, sectionMessage);
    }
    PsdBytes hugeIndexedPalette = RawPsd(TwoPixelPsd(PSD_MODE_INDEXED, {{1, 2}}, TestPalette()));
    // The length 768 is 0x00000300 in bytes 26 to 29, so this makes it 0x00100300, or 1049344.
    hugeIndexedPalette[27] = 0x10;  // the palette's length grows past the file
    ExpectRefused(hugeIndexedPalette, sectionMessage);

    // Every shorter cut of a raw and of a run-length file.
    for (bool runLength : {false, true})
    {
        const PsdBytes file = runLength ? RunLengthPsd(rgb) : RawPsd(rgb);
        // Starts at 26 because a shorter cut breaks the header itself, which is refused without a
        // message.
        for (size_t keep = 26; keep < file.size(); ++keep)
        {
            SCOPED_TRACE(std::to_string(keep) + (runLength ? " run-length bytes" : " raw bytes"));
            PsdBytes cut(file.begin(), file.begin() + long(keep));
            // The compression word starts at 38. Cuts before it lose part of a section length;
            // from 38 on, the compression word, the row table or the pixels are incomplete.
            ExpectRefused(cut, keep < 38 ? sectionMessage : endsMessage);
        }
    }

    // A header promising 10000 x 10000 pixels over a handful of bytes, and
    // one with 65535 channels, allocate nothing.
    for (bool runLength : {false, true})
    {
        SCOPED_TRACE(runLength ? "run-length" : "raw");
        const PsdBytes file = runLength ? RunLengthPsd(rgb) : RawPsd(rgb);
        PsdBytes large = file;
        // Height is in bytes 14 to 17 and width in 18 to 21, both big-endian, so 0x2710 goes into
        // the low two bytes of each.
        large[16] = large[20] = 0x27, large[17] = large[21] = 0x10;  // 10000 high and wide
        EXPECT_EQ(ExpectRefused(large, endsMessage), 0);
        PsdBytes manyChannels = file;
        // The channel count is in bytes 12 and 13. At two pixels a row, 65535 channels need 131070
        // raw bytes, and a run-length row table of that same size, so the shortage shows before
        // any memory is needed.
        manyChannels[12] = manyChannels[13] = 0xFF;
        EXPECT_EQ(ExpectRefused(manyChannels, endsMessage), 0);
    }

    // Sizes whose pixels an int cannot count.
    TestPsd tooLarge = rgb;
    tooLarge.width = 0x80000000u;
    // The width is printed unsigned, as the file states it, not as a negative number.
    ExpectRefused(RawPsd(tooLarge), "PSD: an image of 2147483648 x 1 pixels cannot be read");
    TestPsd empty = rgb;
    empty.width = 0;
    ExpectRefused(RawPsd(empty), "PSD: an image of 0 x 1 pixels cannot be read");
    // A whole picture wider than the editor uses.
    TestPsd wide = TwoPixelPsd(PSD_MODE_GREYSCALE, {PsdBytes(kMaxImageSide + 1, 9)});
    // TwoPixelPsd set the width to 2. With 16385 bytes in the plane the data is complete, so just
    // the limit on the side can refuse it.
    wide.width = kMaxImageSide + 1;
    EXPECT_EQ(ExpectRefused(RawPsd(wide), "PSD: an image of 16385 x 1 pixels cannot be read"), 0);
}

TEST_F(PsdReaderTest, RunLengthRowsMustEndWithTheirLastPacket)
{
    TestPsd grey;
    grey.mode = PSD_MODE_GREYSCALE;
    grey.channels = 1;
    grey.width = 3;
    grey.height = 2;
    const char* const pastRow = "PSD: a run-length packet runs past the end of its row";
    const char* const endsEarly = "PSD: the image data ends before its last pixel";
    struct Case
    {
        const char* name;
        std::vector<PsdBytes> rows;
        const char* message;
    };
    // A literal byte of 3 copies 4 pixels, and 252 repeats 257 - 252 = 5 times. In the third case
    // 0 copies one pixel and 254 repeats three, reaching 4 in a row of 3. In the last, 254 fills
    // the first row exactly.
    const Case cases[] = {
        {"literal of 4 in a row of 3", {{3, 1, 2, 3, 4}, {2, 1, 2, 3}}, pastRow},
        {"run of 5 in a row of 3", {{252, 9}, {2, 1, 2, 3}}, pastRow},
        {"second packet crosses the end", {{0, 1, 254, 2}, {2, 1, 2, 3}}, pastRow},
        // Enough bytes in all for the smallest packing, but the second row's
        // literal packet promises more than there is.
        {"literal cut by the end of the data", {{254, 1}, {2, 1}}, endsEarly},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectRefused(RunLengthPsdFromRows(grey, c.rows), c.message);
    }
}

TEST_F(PsdReaderTest, FilesAreReadThroughTheHostFileSystem)
{
    GameFolder folder;
    TestPsd psd = TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    psd.height = 300;  // more than one window of the file stream
    psd.width = 100;
    // 300 rows of 100 pixels make 30000 bytes per plane. Packed as literals, each row takes 101
    // bytes, so the file comes to about 123 KB.
    psd.planes.assign(4, PsdBytes(30000, 0));
    for (size_t i = 0; i < 30000; ++i)
        psd.planes[0][i] = uint8_t(i), psd.planes[3][i] = uint8_t(i * 7);
    folder.WriteFile("materials/art.psd", AsText(RunLengthPsd(psd)));
    folder.WriteFile("materials/short.psd", "8BPS");

    Bitmap_t bitmap;
    ASSERT_TRUE(ReadPSDFile("materials/art.psd", "GAME", bitmap));
    ASSERT_EQ(bitmap.width, 100);
    ASSERT_EQ(bitmap.height, 300);
    // The last pixel is number 299 * 100 + 99 = 29999, so a slip anywhere in the stream would show
    // here: red is 29999 mod 256 = 47 and alpha is 73.
    EXPECT_EQ(bitmap.PixelAt(99, 299)[0], uint8_t(29999));
    EXPECT_EQ(bitmap.PixelAt(99, 299)[3], uint8_t(29999 * 7));
    EXPECT_TRUE(IsPSDFile("materials/art.psd", "GAME"));
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::UNKNOWN;
    float gamma = 0;
    EXPECT_TRUE(ReadPSDFileInfo("materials/art.psd", "GAME", width, height, format, gamma));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(format, PixelFormat::RGBA8888);
    EXPECT_EQ(folder.Files().OpenFileCount(), 0);
    EXPECT_EQ(keeltest::LogCount(), 0u);

    // A file too short for a header and a missing file are reported alike.
    for (const char* path : {"materials/short.psd", "materials/none.psd"})
    {
        SCOPED_TRACE(path);
        // Cleared for each path, so the count of 3 below stands for one message from each of the
        // three calls.
        keeltest::ClearLog();
        EXPECT_FALSE(IsPSDFile(path, "GAME"));
        EXPECT_FALSE(ReadPSDFileInfo(path, "GAME", width, height, format, gamma));
        EXPECT_FALSE(ReadPSDFile(path, "GAME", bitmap));
        // On the first pass the bitmap still holds the art.psd picture, so a failed read has to
        // empty it.
        EXPECT_FALSE(bitmap.IsValid());
        EXPECT_EQ(LogCountContaining((std::string("Unable to read file ") + path + "\n").c_str()), 3u);
    }
    // The failed reads must not leave a handle open either.
    EXPECT_EQ(folder.Files().OpenFileCount(), 0);
}

// Image resources: a thumbnail-sized block with an odd size, a named block
// and an IPTC record.
PsdBytes ResourcesSection()
{
    PsdBytes iptc;
    Append(iptc, IptcEntry(1, 5, {'x'}));  // another record with the same number
    Append(iptc, IptcEntry(2, 5, {'T', 'i', 't', 'l', 'e'}));
    Append(iptc, IptcEntry(2, 120, {'C', 'a', 'p'}));
    PsdBytes section;
    // Three bytes of data are followed by a pad byte that the stored size leaves out, so a walk
    // that did not round up to even would miss the blocks after it.
    Append(section, ResourceBlock(1005, {1, 2, 3}));
    // The name is a length byte and three letters, 4 bytes in all, so it needs no padding.
    Append(section, ResourceBlock(1033, {4, 5}, {3, 'a', 'b', 'c'}));
    Append(section, ResourceBlock(1028, iptc));
    return section;
}

TEST_F(PsdReaderTest, ImageResourcesAndIptcDatasetsAreFound)
{
    TestPsd psd = TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}});
    psd.colorModeData = {9, 9};
    psd.resources = ResourcesSection();
    ReadOnlyBytes data(RawPsd(psd));

    const PSDImageResources_t resources = GetPSDImageResources(data.buffer);
    EXPECT_EQ(data.buffer.TellGet(), 0);
    ASSERT_EQ(resources.size, int32_t(psd.resources.size()));
    // The sum is the header, the colour data's length and its 2 bytes, then the resources' own
    // length. The pointer goes straight into the buffer's memory, so data must outlive resources
    // and whatever is found in them.
    EXPECT_EQ(resources.data, data.bytes.data() + 26 + 4 + 2 + 4);

    const PSDResource_t odd = FindPSDImageResource(resources, 1005);
    EXPECT_EQ(odd.id, 1005);
    ASSERT_EQ(odd.size, 3u);
    EXPECT_EQ(PsdBytes(odd.data, odd.data + 3), (PsdBytes{1, 2, 3}));
    const PSDResource_t named = FindPSDImageResource(resources, 1033);
    ASSERT_EQ(named.size, 2u);
    EXPECT_EQ(PsdBytes(named.data, named.data + 2), (PsdBytes{4, 5}));

    const PSDResource_t iptc = FindPSDImageResource(resources, 1028);
    ASSERT_NE(iptc.data, nullptr);
    // The entry in record 1 with the same number comes first and holds x, so finding Title shows
    // that just record 2 is searched.
    const PSDIptcDataset_t title = FindPSDIptcDataset(iptc, 5);
    EXPECT_EQ(title.number, 5);
    ASSERT_EQ(title.size, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title.data), 5), "Title");
    const PSDIptcDataset_t caption = FindPSDIptcDataset(iptc, 120);
    ASSERT_EQ(caption.size, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(caption.data), 3), "Cap");

    // A failed search answers a zeroed result, so callers can test data for null.
    const PSDIptcDataset_t missingDataset = FindPSDIptcDataset(iptc, 6);
    EXPECT_EQ(missingDataset.number, 0);
    EXPECT_EQ(missingDataset.data, nullptr);
    const PSDResource_t missing = FindPSDImageResource(resources, 1036);
    EXPECT_EQ(missing.id, 0);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.data, nullptr);
}

TEST_F(PsdReaderTest, ResourceWalksStopAtTheEndOfTheirData)
{
    TestPsd psd = TwoPixelPsd(PSD_MODE_RGB, {{1, 2}, {3, 4}, {5, 6}});
    psd.resources = ResourcesSection();

    // A block size reaching past the section hides that block and the ones after it.
    PsdBytes section = psd.resources;
    // Byte 11 is the low byte of the size, after signature, id and empty name. 127 bytes are more
    // than the 56 left in the 68-byte section, and without a usable size the walk cannot tell
    // where the next block starts.
    section[11] = 0x7F;  // size of the first block
    PSDImageResources_t resources = {int32_t(section.size()), section.data()};
    EXPECT_EQ(FindPSDImageResource(resources, 1005).data, nullptr);
    EXPECT_EQ(FindPSDImageResource(resources, 1028).data, nullptr);

    // A section cut inside a block's head or data finds only the blocks before it.
    const PSDImageResources_t whole = {int32_t(psd.resources.size()), psd.resources.data()};
    const PSDResource_t iptc = FindPSDImageResource(whole, 1028);
    // Steps back over the block's head: signature 4, id 2, empty name 2 and size 4.
    const int32_t iptcBlockStart = int32_t(iptc.data - psd.resources.data()) - 12;
    for (int32_t size = iptcBlockStart; size < whole.size; ++size)
    {
        SCOPED_TRACE(size);
        PsdBytes cut(psd.resources.begin(), psd.resources.begin() + size);
        const PSDImageResources_t shorter = {size, cut.data()};
        // The 1033 block ends where the 1028 block begins, so it is whole at every length tried.
        EXPECT_NE(FindPSDImageResource(shorter, 1033).data, nullptr);
        EXPECT_EQ(FindPSDImageResource(shorter, 1028).data, nullptr);
    }

    // A dataset length past the resource's data ends the walk.
    PsdBytes entries = IptcEntry(2, 7, {1, 2});
    Append(entries, IptcEntry(2, 5, {3}));
    PSDResource_t resource = {1028, uint32_t(entries.size()), entries.data()};
    EXPECT_NE(FindPSDIptcDataset(resource, 5).data, nullptr);
    // Byte 4 is the low byte of the first entry's length, which follows the marker, record and
    // number. Changing it in place keeps the pointer in resource valid, as the vector does not
    // grow.
    entries[4] = 200;
    EXPECT_EQ(FindPSDIptcDataset(resource, 5).data, nullptr);
    // The first entry takes 5 + 2 = 7 bytes, so 2 of the second entry's 5 head bytes remain. Its
    // length is put back to 2 below, so the walk gets that far.
    resource.size = 9;  // cut inside the second entry's head
    entries[4] = 2;
    EXPECT_EQ(FindPSDIptcDataset(resource, 5).data, nullptr);

    // A resources section longer than the file, or no PSD at all, gives nothing.
    PsdBytes file = RawPsd(psd);
    // With no colour mode data the resources length starts at byte 30, and its top byte makes it
    // far longer than the file.
    file[30] = 0x7F;
    ReadOnlyBytes longSection(file);
    const PSDImageResources_t none = GetPSDImageResources(longSection.buffer);
    EXPECT_EQ(none.size, 0);
    EXPECT_EQ(none.data, nullptr);
    // The overlong length must be noticed without leaving a read error on the caller's buffer.
    EXPECT_TRUE(longSection.buffer.IsValid());
    ReadOnlyBytes notPsd(PsdBytes(64, 0));
    EXPECT_EQ(GetPSDImageResources(notPsd.buffer).data, nullptr);
}

}  // namespace
