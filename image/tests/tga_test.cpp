/*
 * Checks the TGA reader, writers, in-place rectangle updates and row packers against small files
 * built byte by byte. Header fields and a body become a file image, which is decoded from memory
 * or written to a temporary folder and read back; the expected pixels are worked out by hand. Much
 * of the weight lies on bad input: a refusal has to come before memory is taken or an existing
 * file is changed, and nothing may be written past a row. The fixture also checks after each test
 * that no file was left open, whichever way the calls ended.
 */
#include "image/tga.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "host/hostinterfaces.h"
#include "image/tests/imagetestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

// Bit 5 of the image descriptor: the first row in the file is the top one. Without it the rows run
// bottom-up.
constexpr uint8_t kTopDown = 0x20;

// The tests fill this by position, as in {2, 5, 7, 32} for type, width, height and bits, so the
// order of the fields must not change. Fields left out keep the defaults, which describe a
// top-down 32-bit picture without ID or colour map.
struct HeaderFields
{
    uint8_t imageType = 2;
    int width = 1;
    int height = 1;
    uint8_t bits = 32;
    uint8_t descriptor = kTopDown;
    uint16_t colorMapLength = 0;
    uint8_t colorMapBits = 0;
    uint8_t idLength = 0;
};

// A TGA file: header, an image ID of idLength bytes 0xEE, then the body
// (colour map and pixels as given).
Bytes Tga(const HeaderFields& h, const Bytes& body)
{
    // The ID comes straight after the header, ahead of the body. Its filler of 0xEE would show up
    // in the pixels if a reader failed to skip it.
    Bytes data(h.idLength, 0xEE);
    data.insert(data.end(), body.begin(), body.end());
    return TestTga(h.imageType, h.width, h.height, h.bits, h.descriptor, data, h.idLength, h.colorMapLength,
                   h.colorMapBits);
}

struct Decoded
{
    bool ok = false;
    int width = 0, height = 0;
    Bytes pixels;
};

// Takes the file by value because the buffer wants a pointer to non-const bytes. Each call has its
// own buffer and memory, which lets the threaded test call it from two threads at once. On failure
// pixels stays empty.
Decoded DecodeToRgba(Bytes file)
{
    CUtlBuffer buffer(file.data(), int(file.size()), CUtlBuffer::READ_ONLY_BUFFER);
    CUtlDynStorage<uint8_t> memory;
    Decoded result;
    result.ok = ReadTgaToMemory(buffer, memory, result.width, result.height);
    if (result.ok)
        result.pixels.assign(memory.Base(), memory.Base() + result.width * result.height * 4);
    return result;
}

Bytes BufferBytes(const CUtlBuffer& buffer)
{
    const uint8_t* base = static_cast<const uint8_t*>(buffer.Base());
    // TellPut is the count of bytes written so far. A buffer that has taken no memory has a null
    // base and gives an empty result.
    return base ? Bytes(base, base + buffer.TellPut()) : Bytes();
}

class TgaTest : public RuntimeTest
{
protected:
    void TearDown() override
    {
        // Runs after every test, so the error paths have to close their files as well.
        EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0) << "a file was left open";
        RuntimeTest::TearDown();
    }

    std::string PathOf(const char* name) const { return m_Folder.Root() + "/" + name; }

    std::string WriteFile(const char* name, const Bytes& bytes)
    {
        m_Folder.WriteFile(name, AsString(bytes));
        return PathOf(name);
    }

    static Bytes FileBytes(const std::string& path)
    {
        const std::string bytes = GameFolder::ReadWholeFile(path);
        return Bytes(bytes.begin(), bytes.end());
    }

    GameFolder m_Folder;
};

// ---- Reading -------------------------------------------------------------------------------

TEST_F(TgaTest, TrueColourRowsComeBackTopDownAsRgba)
{
    // File pixels B, G, R (, A); rows bottom-up unless the descriptor says otherwise.
    const Bytes bgr = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Each byte has its own value, so a swapped channel, pixel or row changes the result.
    const Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case
    {
        const char* name;
        HeaderFields header;
        Bytes data;
        Bytes expected;
    };
    // Bottom-up, the file's second row comes out first: its bytes 7, 8, 9 turn into 9, 8, 7 with
    // alpha 255, since 24-bit files have none. In the ID case, 3 ID bytes and 2 * 3 map bytes (90
    // to 95) are skipped before the pixels.
    const Case cases[] = {
        {"24-bit bottom-up", {2, 2, 2, 24, 0}, bgr, {9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
        {"24-bit top-down", {2, 2, 2, 24, kTopDown}, bgr, {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}},
        {"32-bit bottom-up", {2, 2, 2, 32, 0}, bgra, {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}},
        {"32-bit after an ID and colour map", {2, 1, 2, 32, kTopDown | 0x10, 2, 24, 3},
         Bytes{90, 91, 92, 93, 94, 95, 1, 2, 3, 4, 5, 6, 7, 8},
         {3, 2, 1, 4, 7, 6, 5, 8}},  // right-to-left bit ignored
        {"grey", {3, 2, 1, 8, kTopDown}, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}},
    };
    for (const Case& c : cases)
    {
        const Decoded decoded = DecodeToRgba(Tga(c.header, c.data));
        ASSERT_TRUE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.width, c.header.width) << c.name;
        EXPECT_EQ(decoded.height, c.header.height) << c.name;
        EXPECT_EQ(decoded.pixels, c.expected) << c.name;
    }
}

TEST_F(TgaTest, RunLengthPacketsCarryOverRowEnds)
{
    // 3 x 3, 32 bits: literal (1, 3), a run of three 2s (end of row 0, start
    // of row 1), then a literal (4, 5, 6, 7) that ends row 1 and fills row 2.
    const Bytes data = {0x01, 1, 1, 1, 1, 3, 3, 3, 3,  // literal 2
                        0x82, 2, 2, 2, 2,              // run 3
                        0x03, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7};
    // In a packet head the top bit marks a run and the low seven bits hold the count less one:
    // 0x82 is a run of 3, 0x03 a literal of 4.
    const Decoded decoded = DecodeToRgba(Tga({10, 3, 3, 32, kTopDown}, data));
    ASSERT_TRUE(decoded.ok);
    const uint8_t expected[9] = {1, 3, 2, 2, 2, 4, 5, 6, 7};
    // The four bytes of a pixel are equal in this data, so looking at the first is enough.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(decoded.pixels[size_t(i * 4)], expected[i]) << "pixel " << i;

    // A run longer than the image stops at its end; 24 bits and grey
    // run-length images; the state starts fresh for each image.
    const Decoded rgb = DecodeToRgba(Tga({10, 2, 1, 24, kTopDown}, {0xFF, 10, 20, 30}));
    // 0xFF announces 128 pixels for an image of two; the surplus is dropped and is no error.
    ASSERT_TRUE(rgb.ok);
    EXPECT_EQ(rgb.pixels, (Bytes{30, 20, 10, 255, 30, 20, 10, 255}));
    const Decoded grey = DecodeToRgba(Tga({9, 2, 2, 8, 0}, {0x00, 9, 0x82, 50}));
    ASSERT_TRUE(grey.ok);
    // The file holds 9, 50 and then 50, 50. Stored bottom-up, the second pair is the top row.
    EXPECT_EQ(grey.pixels, (Bytes{50, 50, 50, 255, 50, 50, 50, 255, 9, 9, 9, 255, 50, 50, 50, 255}));
}

// One run-length row gives the row's plain bytes, bits / 8 to a pixel in the
// file's order; a packet that runs past the row's end goes on in the next
// row decoded with the same state.
TEST_F(TgaTest, RunLengthRowsDecodeToTheirPlainBytes)
{
    struct Case
    {
        const char* name;
        int width, bits;
        Bytes data;
        std::vector<Bytes> rows;  // each row's plain bytes, decoded one after another
    };
    // In the run of 5, row 0 takes three pixels and the state carries two into row 1, where the
    // literal 40, 50, 60 fills the last place. The 16-bit bytes come out in file order, not
    // swapped.
    const Case cases[] = {
        {"24 bits: a literal, then a run", 5, 24, {0x01, 1, 2, 3, 4, 5, 6, 0x82, 7, 8, 9},
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9, 7, 8, 9}}},
        {"a run of 5 over rows of 3", 3, 24, {0x84, 10, 20, 30, 0x00, 40, 50, 60},
         {{10, 20, 30, 10, 20, 30, 10, 20, 30}, {10, 20, 30, 10, 20, 30, 40, 50, 60}}},
        {"a literal of 4 over rows of 3", 3, 8, {0x03, 1, 2, 3, 4, 0x81, 9},
         {{1, 2, 3}, {4, 9, 9}}},
        {"32 bits, alpha kept in place", 2, 32, {0x81, 1, 2, 3, 4}, {{1, 2, 3, 4, 1, 2, 3, 4}}},
        {"16 bits", 3, 16, {0x00, 0x34, 0x12, 0x81, 0xCD, 0xAB}, {{0x34, 0x12, 0xCD, 0xAB, 0xCD, 0xAB}}},
    };
    for (const Case& c : cases)
    {
        Bytes data = c.data;
        CUtlBuffer buffer(data.data(), int(data.size()), CUtlBuffer::READ_ONLY_BUFFER);
        // Lives outside the row loop because it holds what is left of a packet. A fresh state for
        // each row would take pixel bytes for a packet head.
        TgaReadState state;
        for (size_t row = 0; row < c.rows.size(); ++row)
        {
            // One guard byte more than the row needs.
            Bytes out(c.rows[row].size() + 1, 0xEE);
            ASSERT_TRUE(DecodeTgaRleRow(buffer, state, c.width, c.bits, out.data())) << c.name << " row " << row;
            EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.rows[row]) << c.name << " row " << row;
            EXPECT_EQ(out.back(), 0xEE) << c.name << ": nothing written past the row";
        }
        EXPECT_EQ(buffer.TellGet(), int(data.size())) << c.name << ": every packet read, no more";
    }

    // Data that ends inside the row, and depths that are no whole bytes.
    const struct
    {
        const char* name;
        int bits;
        Bytes data;
    } refused[] = {
        {"no head", 24, {}},
        {"a run without its pixel", 24, {0x82, 1, 2}},
        {"a literal cut short", 8, {0x02, 1, 2}},
        {"a depth below a byte", 4, {0x82, 1}},
        {"a depth of odd bits", 15, {0x82, 1, 2}},
    };
    for (const auto& c : refused)
    {
        Bytes data = c.data;
        CUtlBuffer buffer(data.data(), int(data.size()), CUtlBuffer::READ_ONLY_BUFFER);
        TgaReadState state;
        // Three pixels at up to four bytes each, enough for every depth in the table.
        Bytes out(3 * 4, 0xEE);
        EXPECT_FALSE(DecodeTgaRleRow(buffer, state, 3, c.bits, out.data())) << c.name;
    }
}

TEST_F(TgaTest, ColourMappedPixelsLookUpThePalette)
{
    struct Case
    {
        const char* name;
        HeaderFields header;
        Bytes body;  // map, then indices
        Bytes expected;
    };
    // Map entries are stored blue first like pixels, so index 1 of the first case turns 10, 20,
    // 30, 40 into 30, 20, 10, 40. An 8-bit entry is spread over the three colours. An index past
    // the map gives four zero bytes and the read still succeeds.
    const Case cases[] = {
        {"32-bit entries", {1, 2, 1, 8, kTopDown, 2, 32}, {0, 0, 0, 0, 10, 20, 30, 40, 1, 0},
         {30, 20, 10, 40, 0, 0, 0, 0}},
        {"24-bit entries", {1, 1, 1, 8, kTopDown, 1, 24}, {10, 20, 30, 0}, {30, 20, 10, 255}},
        {"8-bit entries", {1, 1, 1, 8, kTopDown, 2, 8}, {10, 90, 1}, {90, 90, 90, 255}},
        {"run-length", {9, 3, 1, 8, kTopDown, 1, 24}, {10, 20, 30, 0x82, 0}, {30, 20, 10, 255, 30, 20, 10, 255, 30, 20, 10, 255}},
        {"index past the map", {1, 1, 1, 8, kTopDown, 1, 32}, {10, 20, 30, 40, 200}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Decoded decoded = DecodeToRgba(Tga(c.header, c.body));
        ASSERT_TRUE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.pixels, c.expected) << c.name;
    }
}

TEST_F(TgaTest, MalformedOrRefusedImagesAreRejectedWithoutReadingPastTheData)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };
    // Most cases miss a limit narrowly: 17 bytes of an 18-byte header, 11 bytes of 12 for the
    // pixels. The map of 300 * 4 = 1200 bytes is there in full together with its index, so it is
    // refused for its size. 65535 * 65535 is 4294836225, about twice what an int holds.
    const Case cases[] = {
        {"header cut short", Bytes(17, 0)},
        {"image ID past the end", Truncated(Tga({2, 1, 1, 32, kTopDown, 0, 0, 40}, Bytes(4, 1)), 30)},
        {"pixels cut short", Tga({2, 2, 2, 24, kTopDown}, Bytes(11, 1))},
        {"run pixel missing", Tga({10, 2, 1, 32, kTopDown}, {0x81, 1, 2})},
        {"literal packet past the end", Tga({10, 4, 1, 24, kTopDown}, {0x03, 1, 2, 3, 4, 5, 6})},
        {"packets stop before the image", Tga({10, 2, 2, 24, kTopDown}, {0x81, 1, 2, 3})},
        {"colour map cut short", Tga({1, 1, 1, 8, kTopDown, 4, 32}, {1, 2, 3})},
        {"colour map of 1200 bytes", Tga({1, 1, 1, 8, kTopDown, 300, 32}, Bytes(1201, 0))},
        {"16-bit colour map entries", Tga({1, 1, 1, 8, kTopDown, 2, 16}, {1, 2, 3, 4, 0})},
        {"16-bit true colour", Tga({2, 1, 1, 16, kTopDown}, {1, 2})},
        {"16-bit grey", Tga({3, 1, 1, 16, kTopDown}, {1, 2})},
        {"run-length true colour with a colour map", Tga({10, 1, 1, 24, kTopDown, 1, 24}, {1, 2, 3, 0x80, 1, 2, 3})},
        {"no image data type", Tga({0, 1, 1, 32, kTopDown}, {1, 2, 3, 4})},
        {"type 4", Tga({4, 1, 1, 8, kTopDown}, {1})},
        {"type 11", Tga({11, 1, 1, 8, kTopDown}, {0x80, 1})},
        {"zero width", Tga({2, 0, 4, 32, kTopDown}, {})},
        {"more pixels than an int counts", Tga({3, 65535, 65535, 8, kTopDown}, Bytes(64, 1))},
    };
    for (const Case& c : cases)
    {
        const Decoded decoded = DecodeToRgba(c.file);
        EXPECT_FALSE(decoded.ok) << c.name;
    }
    // The log collects over the whole loop. The cut-short pixels, the missing run pixel, the short
    // literal and the early end of packets account for the four.
    EXPECT_GE(LogCountContaining("pixel data ends before"), 4u);
}

TEST_F(TgaTest, PicturesTooLargeOrLongerThanTheirDataAreRefusedBeforeTheirMemoryIsTaken)
{
    struct Case
    {
        const char* name;
        Bytes file;
        const char* message;
    };
    // 4000 bytes of 0xFF make 1000 packets of 128 pixels, 128000 in all against the 256 million
    // claimed. The picture that is too wide has all its data, so just its size can fail; the one
    // that is too tall lacks data as well and must still report its size, which fixes the order of
    // the two checks.
    const Case cases[] = {
        {"18 bytes claiming 16000 x 16000", Tga({2, 16000, 16000, 32, kTopDown}, {}), "pixel data ends before"},
        {"run-length packets too few for the picture", Tga({10, 16000, 16000, 24, kTopDown}, Bytes(4000, 0xFF)),
         "pixel data ends before"},
        {"one pixel short", Tga({3, 300, 2, 8, kTopDown}, Bytes(599, 1)), "pixel data ends before"},
        {"wider than the editor uses", Tga({3, kMaxImageSide + 1, 1, 8, kTopDown}, Bytes(kMaxImageSide + 1, 1)),
         "larger than 16384 pixels a side"},
        {"taller than the editor uses", Tga({9, 1, kMaxImageSide + 1, 8, kTopDown}, {0xFF, 1}),
         "larger than 16384 pixels a side"},
    };
    for (const Case& c : cases)
    {
        // Start each case with an empty log, so that the count of one below belongs to this case.
        keeltest::ClearLog();
        const int64_t allocationsBefore = keeltest::GetAllocStats().totalAllocs;
        // Reads the case's bytes in place instead of through DecodeToRgba, which copies the file.
        // The cast is for the constructor; the buffer is read-only.
        CUtlBuffer buffer(const_cast<uint8_t*>(c.file.data()), int(c.file.size()), CUtlBuffer::READ_ONLY_BUFFER);
        CUtlDynStorage<uint8_t> memory;
        int width = 0, height = 0;
        EXPECT_FALSE(ReadTgaToMemory(buffer, memory, width, height)) << c.name;
        // An unchanged count shows that the claimed size, about 1 GB for 16000 x 16000 RGBA, was
        // refused before asking for memory.
        EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocationsBefore) << c.name;
        EXPECT_EQ(LogCountContaining(c.message), 1u) << c.name;
    }

    // The largest side the editor uses still loads.
    const Decoded widest = DecodeToRgba(Tga({3, kMaxImageSide, 1, 8, kTopDown}, Bytes(kMaxImageSide, 7)));
    ASSERT_TRUE(widest.ok);
    EXPECT_EQ(widest.width, kMaxImageSide);
}

TEST_F(TgaTest, ConcurrentReadsKeepTheirOwnPaletteAndRunState)
{
    // Two pictures whose decoding depends on state carried between rows: a
    // run-length true-colour picture whose packets span rows, and a
    // run-length colour-mapped one with its own palette.
    const int side = 64;
    Bytes runs;
    // 64 * 64 = 4096 pixels: 42 runs of 96 give 4032, and the run of 64 after the loop makes up
    // the rest. Since 96 is one and a half rows, packets keep crossing row ends.
    for (int i = 0; i < side * side / 96; ++i)
    {
        runs.insert(runs.end(), {0x80 | 95, uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), uint8_t(255 - i)});
    }
    runs.insert(runs.end(), {0x80 | 63, 1, 2, 3, 4});
    const Bytes trueColour = Tga({10, side, side, 32, 0}, runs);

    Bytes mapped;
    for (int entry = 0; entry < 256; ++entry)
        mapped.insert(mapped.end(), {uint8_t(entry), uint8_t(255 - entry), uint8_t(entry / 2)});
    // Each round adds a run of 45 and a literal of 5, so 81 rounds give 4050 pixels. The closing
    // run of 128 covers the last 46 and is cut off at the image's end.
    for (int i = 0; i < side * side / 50; ++i)
    {
        mapped.insert(mapped.end(), {0x80 | 44, uint8_t(i * 5)});
        mapped.insert(mapped.end(), {0x04, uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3), uint8_t(i + 4)});
    }
    mapped.insert(mapped.end(), {0x80 | 127, 9});
    const Bytes colourMapped = Tga({9, side, side, 8, kTopDown, 256, 24}, mapped);

    // The reference pictures are decoded before any thread starts, so no other read can disturb
    // them.
    const Decoded expectedTrueColour = DecodeToRgba(trueColour);
    const Decoded expectedColourMapped = DecodeToRgba(colourMapped);
    ASSERT_TRUE(expectedTrueColour.ok);
    ASSERT_TRUE(expectedColourMapped.ok);
    // If the two pictures were equal, one thread picking up the other's state could go unnoticed.
    ASSERT_NE(expectedTrueColour.pixels, expectedColourMapped.pixels);

    const int rounds = 200;
    int trueColourMismatches = 0, colourMappedMismatches = 0;
    // Counts mismatches and leaves the checks to the main thread. Each thread has its own counter,
    // which is read after the joins, so the counters need no lock.
    auto readRepeatedly = [rounds](const Bytes& file, const Decoded& expected, int& mismatches) {
        for (int round = 0; round < rounds; ++round)
        {
            const Decoded decoded = DecodeToRgba(file);
            if (!decoded.ok || decoded.pixels != expected.pixels)
                ++mismatches;
        }
    };
    // std::thread copies its arguments unless they are wrapped. The references stay valid because
    // both threads are joined before the files and results go out of scope.
    std::thread first(readRepeatedly, std::cref(trueColour), std::cref(expectedTrueColour),
                      std::ref(trueColourMismatches));
    std::thread second(readRepeatedly, std::cref(colourMapped), std::cref(expectedColourMapped),
                       std::ref(colourMappedMismatches));
    first.join();
    second.join();
    EXPECT_EQ(trueColourMismatches, 0);
    EXPECT_EQ(colourMappedMismatches, 0);
}

TEST_F(TgaTest, InfoGivesSizeAndNativeFormat)
{
    struct Case
    {
        HeaderFields header;
        bool ok;
        PixelFormat format;
    };
    const Case cases[] = {
        {{2, 5, 7, 32}, true, PixelFormat::ABGR8888},
        {{10, 5, 7, 24}, true, PixelFormat::BGR888},
        {{1, 5, 7, 8}, true, PixelFormat::I8},
        {{3, 5, 7, 8}, true, PixelFormat::I8},
        {{9, 5, 7, 8}, true, PixelFormat::I8},
        {{2, 5, 7, 16}, false, PixelFormat::UNKNOWN},
        {{11, 5, 7, 8}, false, PixelFormat::UNKNOWN},
    };
    for (const Case& c : cases)
    {
        // A header without pixels is enough here: the size and format are reported without looking
        // at the data, even for the colour-mapped types.
        Bytes file = Tga(c.header, {});
        CUtlBuffer buffer(file.data(), int(file.size()), CUtlBuffer::READ_ONLY_BUFFER);
        int width = 0, height = 0;
        PixelFormat format = PixelFormat::UNKNOWN;
        float gamma = 0.0f;
        EXPECT_EQ(ReadTgaInfo(buffer, width, height, format, gamma), c.ok) << int(c.header.imageType);
        // After a refusal the outputs are not looked at, so the test promises nothing about their
        // values.
        if (!c.ok)
            continue;
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 7);
        EXPECT_EQ(format, c.format);
        EXPECT_FLOAT_EQ(gamma, 2.2f);
    }

    // 300 is 1 * 256 + 44, so both bytes of the width field have to be read.
    const std::string path = WriteFile("info.tga", Tga({2, 300, 2, 24}, {}));
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::UNKNOWN;
    float gamma = 0.0f;
    ASSERT_TRUE(ReadTgaFileInfo(path.c_str(), width, height, format, gamma));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(format, PixelFormat::BGR888);
    EXPECT_FALSE(ReadTgaFileInfo(PathOf("missing.tga").c_str(), width, height, format, gamma));
    EXPECT_EQ(TgaHeaderSize(), 18);
}

TEST_F(TgaTest, ReadTgaConvertsAndBuildsMipmaps)
{
    // 4 x 4, one colour per 2 x 2 quadrant.
    Bytes data;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // The quadrants get 10, 70, 130 and 190, far enough apart that a pixel from the wrong
            // one stands out. Green and red are one and two higher than blue, which shows the
            // channel order.
            const uint8_t v = uint8_t(((y >> 1) * 2 + (x >> 1)) * 60 + 10);
            data.insert(data.end(), {v, uint8_t(v + 1), uint8_t(v + 2), 255});
        }
    const Bytes file = Tga({2, 4, 4, 32, kTopDown}, data);

    // Room for levels of 4 x 4, 2 x 2 and 1 x 1 at three bytes a pixel, starting at bytes 0, 48
    // and 60 and ending at 63, plus four guard bytes.
    Bytes destination((16 + 4 + 1) * 3 + 4, 0xCD);
    {
        Bytes copy = file;
        CUtlBuffer buffer(copy.data(), int(copy.size()), CUtlBuffer::READ_ONLY_BUFFER);
        ASSERT_TRUE(ReadTga(destination.data(), buffer, 4, 4, PixelFormat::RGB888, 2.2f, true));
    }
    // Level 0, pixel (3, 0): quadrant 1 (value 70: blue 70, green 71, red 72).
    EXPECT_EQ(Bytes(destination.begin() + 9, destination.begin() + 12), (Bytes{72, 71, 70}));
    // Level 1, pixel (0, 1): quadrant 2 (130).
    EXPECT_EQ(Bytes(destination.begin() + 48 + 6, destination.begin() + 48 + 9), (Bytes{132, 131, 130}));
    // Level 2 exists and the bytes after the chain are untouched.
    EXPECT_NE(destination[60], 0xCD);
    EXPECT_EQ(Bytes(destination.end() - 4, destination.end()), Bytes(4, 0xCD));

    // From a file, one level, into BGRA8888; a destination of
    // fewer pixels than the image is refused.
    const std::string path = WriteFile("quadrants.tga", file);
    Bytes bgra(16 * 4, 0);
    // 8 x 2 is accepted for a 4 x 4 picture because both have 16 pixels: the count is what
    // matters, not the shape. The 3 x 4 below has 12 and is refused.
    ASSERT_TRUE(ReadTgaFile(bgra.data(), path.c_str(), 8, 2, PixelFormat::BGRA8888, 2.2f, false));
    EXPECT_EQ(Bytes(bgra.begin(), bgra.begin() + 4), (Bytes{10, 11, 12, 255}));
    EXPECT_FALSE(ReadTgaFile(bgra.data(), path.c_str(), 3, 4, PixelFormat::BGRA8888, 2.2f, false));
    EXPECT_FALSE(ReadTgaFile(bgra.data(), PathOf("missing.tga").c_str(), 4, 4, PixelFormat::BGRA8888, 2.2f, false));
    // A format the converter cannot produce is a failure, not a silent success.
    EXPECT_FALSE(ReadTgaFile(bgra.data(), path.c_str(), 4, 4, PixelFormat::DXT1, 2.2f, false));
}

// ---- Writing -------------------------------------------------------------------------------

TEST_F(TgaTest, BufferWriterRoundTripsThroughTheReader)
{
    const Bytes rgba = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // 3 x 1
    struct Case
    {
        PixelFormat source;
        Bytes pixels;
        PixelFormat destination;
        uint8_t type, bits;
        Bytes readBack;
    };
    // The RGBA and BGRA destinations read back the same because the file stores blue first either
    // way. I8 is written as type 1 without a colour map, so the reader has to take such a file as
    // plain grey. Dropping alpha for a 24-bit file brings it back as 255.
    const Case cases[] = {
        {PixelFormat::RGBA8888, rgba, PixelFormat::RGBA8888, 2, 32, rgba},
        {PixelFormat::RGBA8888, rgba, PixelFormat::BGRA8888, 2, 32, rgba},
        {PixelFormat::RGBA8888, rgba, PixelFormat::RGB888, 2, 24, {10, 20, 30, 255, 50, 60, 70, 255, 90, 100, 110, 255}},
        {PixelFormat::RGB888, {1, 2, 3, 4, 5, 6, 7, 8, 9}, PixelFormat::BGR888, 2, 24,
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}},
        {PixelFormat::I8, {0, 128, 255}, PixelFormat::I8, 1, 8, {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        CUtlBuffer buffer;
        ASSERT_TRUE(WriteTgaToBuffer(c.pixels.data(), buffer, 3, 1, c.source, c.destination))
            << GetPixelFormatInfo(c.destination).name;
        const Bytes written = BufferBytes(buffer);
        // The header is 18 bytes and the rows have no padding: three 24-bit pixels give 27 bytes
        // in all.
        ASSERT_EQ(written.size(), 18u + 3u * c.bits / 8u);
        EXPECT_EQ(written[0], 0);   // no ID
        EXPECT_EQ(written[1], 0);   // no colour map
        EXPECT_EQ(written[2], c.type);
        EXPECT_EQ(written[12], 3);  // width, low byte first
        EXPECT_EQ(written[14], 1);
        EXPECT_EQ(written[16], c.bits);
        EXPECT_EQ(written[17], 0x20);
        const Decoded decoded = DecodeToRgba(written);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.pixels, c.readBack) << GetPixelFormatInfo(c.destination).name;
    }

    CUtlBuffer refused;
    EXPECT_FALSE(WriteTgaToBuffer(rgba.data(), refused, 3, 1, PixelFormat::RGBA8888, PixelFormat::ABGR8888));
    // 70000 does not fit the header's 16-bit width. The source has three pixels, so the refusal
    // must come before any are read.
    EXPECT_FALSE(WriteTgaToBuffer(rgba.data(), refused, 70000, 1, PixelFormat::RGBA8888, PixelFormat::BGRA8888));
    // A refusal leaves the buffer empty, without even a header.
    EXPECT_EQ(refused.TellPut(), 0);
}

TEST_F(TgaTest, FileWritersHonourStrideAndRefuseWithoutTouchingTheFile)
{
    // 2 x 2 RGBA rows 12 bytes apart (4 bytes of padding).
    const Bytes padded = {1, 2, 3, 4, 5, 6, 7, 8, 0xAA, 0xAA, 0xAA, 0xAA, 9, 10, 11, 12, 13, 14, 15, 16, 0xAA, 0xAA, 0xAA, 0xAA};
    const std::string path = PathOf("strided.tga");
    // The last argument is the distance between source rows in bytes. With 8 bytes used out of 12,
    // the 0xAA filler would turn up in row 1 if it were ignored.
    ASSERT_TRUE(WriteTgaFile(path.c_str(), 2, 2, PixelFormat::RGBA8888, padded.data(), 12));
    CUtlDynStorage<uint8_t> memory;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadTgaFileToMemory(path.c_str(), memory, width, height));
    EXPECT_EQ(Bytes(memory.Base(), memory.Base() + 16), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // The padding is not stored: 2 * 2 * 4 = 16 bytes of pixels follow the header.
    EXPECT_EQ(FileBytes(path).size(), 18u + 16u);

    // BGR888 rows are written as they are.
    const Bytes bgr = {1, 2, 3, 4, 5, 6};
    // A stride of 0 means that the rows follow each other without a gap.
    ASSERT_TRUE(WriteTgaFile(path.c_str(), 1, 2, PixelFormat::BGR888, bgr.data(), 0));
    const Bytes written = FileBytes(path);
    EXPECT_EQ(Bytes(written.begin() + 18, written.end()), bgr);

    // Formats the file writers do not take leave the existing file as it was.
    const Bytes before = FileBytes(path);
    // RGB888 is refused although BGR888 was just taken: this writer does not swap channels for it.
    // The format has to be checked before the file is opened for writing, which would empty it.
    EXPECT_FALSE(WriteTgaFile(path.c_str(), 1, 2, PixelFormat::RGB888, bgr.data(), 0));
    EXPECT_FALSE(WriteBlankTgaFile(path.c_str(), 1, 2, PixelFormat::RGBA8888));
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_FALSE(WriteTgaFile(PathOf("no/such/folder.tga").c_str(), 1, 2, PixelFormat::BGR888, bgr.data(), 0));

    // A write that the file system cuts short is a failure.
    m_Folder.Files().FailWritesAfter(20);
    EXPECT_FALSE(WriteBlankTgaFile(PathOf("short.tga").c_str(), 4, 4, PixelFormat::BGRA8888));
    // Lifts the limit again, as the writes below are meant to succeed.
    m_Folder.Files().FailWritesAfter(-1);

    ASSERT_TRUE(WriteBlankTgaFile(path.c_str(), 3, 2, PixelFormat::I8));
    const Bytes blank = FileBytes(path);
    ASSERT_EQ(blank.size(), 18u + 6u);
    // Blank grey files carry type 1 as well, the same as those of the buffer writer.
    EXPECT_EQ(blank[2], 1);
    EXPECT_EQ(blank[16], 8);
    EXPECT_EQ(Bytes(blank.begin() + 18, blank.end()), Bytes(6, 0));
}

TEST_F(TgaTest, RectangleUpdatesWriteInPlace)
{
    const std::string path = PathOf("canvas.tga");
    ASSERT_TRUE(WriteBlankTgaFile(path.c_str(), 4, 3, PixelFormat::BGR888));
    // 2 x 2 source in the file's byte order, rows 3 pixels apart.
    const Bytes source = {1, 1, 1, 2, 2, 2, 0xEE, 0xEE, 0xEE, 3, 3, 3, 4, 4, 4, 0xEE, 0xEE, 0xEE};
    // Here the source stride counts pixels, not bytes as in WriteTgaFile. The 0xEE filler would
    // reach the canvas if the rows were stepped wrongly.
    ASSERT_TRUE(UpdateTgaFileRect(source.data(), path.c_str(), 1, 1, 2, 2, 3, PixelFormat::BGR888));
    const Bytes file = FileBytes(path);
    ASSERT_EQ(file.size(), 18u + 36u);
    // Rows of four pixels, so the rectangle at (1, 1) lands on pixels 5 and 6 of row 1 and on 9
    // and 10 of row 2.
    const uint8_t expected[12] = {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(file[size_t(18 + i * 3)], expected[i]) << "pixel " << i;

    // A mismatching format or a rectangle outside the image changes nothing.
    EXPECT_FALSE(UpdateTgaFileRect(source.data(), path.c_str(), 0, 0, 1, 1, 1, PixelFormat::BGRA8888));
    EXPECT_EQ(LogCountContaining("TGA doesn't match source data.\n"), 1u);
    // The three rectangles pass the right edge (3 + 2 > 4), the bottom edge (2 + 2 > 3) and the
    // left edge. They are refused whole, not clipped as BlendTgaFileRect does.
    EXPECT_FALSE(UpdateTgaFileRect(source.data(), path.c_str(), 3, 0, 2, 1, 2, PixelFormat::BGR888));
    EXPECT_FALSE(UpdateTgaFileRect(source.data(), path.c_str(), 0, 2, 1, 2, 1, PixelFormat::BGR888));
    EXPECT_FALSE(UpdateTgaFileRect(source.data(), path.c_str(), -1, 0, 1, 1, 1, PixelFormat::BGR888));
    EXPECT_FALSE(UpdateTgaFileRect(source.data(), path.c_str(), 0, 0, 1, 1, 1, PixelFormat::RGBA8888));
    EXPECT_FALSE(UpdateTgaFileRect(source.data(), PathOf("missing.tga").c_str(), 0, 0, 1, 1, 1, PixelFormat::BGR888));
    EXPECT_EQ(FileBytes(path), file);

    // Pixels start after the image ID and colour map.
    const std::string withId = WriteFile("id.tga", Tga({3, 2, 1, 8, kTopDown, 0, 0, 3}, {5, 6}));
    const Bytes grey = {99};
    ASSERT_TRUE(UpdateTgaFileRect(grey.data(), withId.c_str(), 1, 0, 1, 1, 1, PixelFormat::I8));
    // With three ID bytes the pixels begin at byte 21, so pixel (1, 0) is byte 22. Comparing the
    // whole file shows that header and ID are untouched.
    EXPECT_EQ(FileBytes(withId), Tga({3, 2, 1, 8, kTopDown, 0, 0, 3}, {5, 99}));

    // Run-length files cannot take raw pixels.
    const std::string rle = WriteFile("rle.tga", Tga({10, 2, 1, 24, kTopDown}, {0x81, 1, 2, 3}));
    // The length of a packed pixel's data depends on its packet, so there is no fixed place to
    // write one pixel to.
    EXPECT_FALSE(UpdateTgaFileRect(source.data(), rle.c_str(), 0, 0, 1, 1, 1, PixelFormat::BGR888));
}

TEST_F(TgaTest, BlendedRectanglesRampOverTheFeatherAndSaturate)
{
    const std::string path = PathOf("blend.tga");
    ASSERT_TRUE(WriteBlankTgaFile(path.c_str(), 10, 1, PixelFormat::BGR888));
    // Rectangle of width 2 at x 4, feather 1: grown columns 3..6 with weights
    // 0, 1/2, 1, 1/2.
    const Bytes source(4 * 3, 200);
    ASSERT_TRUE(BlendTgaFileRect(source.data(), path.c_str(), 4, 0, 2, 1, 1, 0, 4, PixelFormat::BGR888));
    const Bytes file = FileBytes(path);
    // The canvas is black, so what is read back is 200 times the weight: 0, 100, 200, 100 in
    // columns 3 to 6.
    const uint8_t expected[10] = {0, 0, 0, 0, 100, 200, 100, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(file[size_t(18 + i * 3)], expected[i]) << "column " << i;

    // No feather: the source is added whole, saturating at 255; a 32-bit
    // pixel keeps its fourth byte.
    const std::string bgra = WriteFile("bgra.tga", Tga({2, 1, 1, 32, kTopDown}, {100, 10, 250, 77}));
    const Bytes add = {100, 100, 100, 100};
    ASSERT_TRUE(BlendTgaFileRect(add.data(), bgra.c_str(), 0, 0, 1, 1, 0, 0, 1, PixelFormat::BGRA8888));
    // 100 + 100 and 10 + 100 fit; 250 + 100 = 350 stops at 255 instead of wrapping to 94. Alpha
    // stays 77 although the source has 100 there.
    EXPECT_EQ(FileBytes(bgra), Tga({2, 1, 1, 32, kTopDown}, {200, 110, 255, 77}));

    // Grey files blend their one byte, and pixels outside the image are skipped.
    const std::string grey = WriteFile("grey.tga", Tga({3, 2, 1, 8, kTopDown}, {10, 20}));
    const Bytes greySource = {1, 2, 3, 4, 5, 6};
    // A vertical feather of 1 grows the rectangle to rows -1 to 1, so the source has three rows of
    // two. The image has row 0 alone, which takes the middle source row at full weight: 10 + 3 and
    // 20 + 4.
    ASSERT_TRUE(BlendTgaFileRect(greySource.data(), grey.c_str(), 0, 0, 2, 1, 0, 1, 2, PixelFormat::I8));
    EXPECT_EQ(FileBytes(grey), Tga({3, 2, 1, 8, kTopDown}, {13, 24}));

    EXPECT_FALSE(BlendTgaFileRect(add.data(), bgra.c_str(), 0, 0, 1, 1, 0, 0, 1, PixelFormat::BGR888));
    EXPECT_EQ(LogCountContaining("TGA doesn't match source data.\n"), 1u);
}

TEST_F(TgaTest, RectanglesRefuseFilesShorterThanTheirImage)
{
    // Writing the last pixel would extend the file to its header's size (to
    // 16 GiB for the larger header); blending would fail half done.
    const struct
    {
        HeaderFields header;
        PixelFormat format;
    } cases[] = {{{2, 100, 100, 24}, PixelFormat::BGR888}, {{2, 65535, 65535, 32}, PixelFormat::BGRA8888}};
    const Bytes source(16, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header.width);
        keeltest::ClearLog();
        // Twelve bytes of pixels, where 100 x 100 at 24 bits needs 30000.
        const std::string path = WriteFile("short.tga", Tga(c.header, Bytes(12, 7)));
        const Bytes before = FileBytes(path);
        const int x = c.header.width - 1, y = c.header.height - 1;
        EXPECT_FALSE(UpdateTgaFileRect(source.data(), path.c_str(), x, y, 1, 1, 1, c.format));
        // The first pixel does lie inside the data, yet the call is refused: the file's length is
        // checked against the whole image, not against the rectangle.
        EXPECT_FALSE(BlendTgaFileRect(source.data(), path.c_str(), 0, 0, 1, 1, 0, 0, 1, c.format));
        EXPECT_EQ(FileBytes(path), before);
        // One message from each of the two calls.
        EXPECT_EQ(LogCountContaining("TGA: the file ends before the pixels of its"), 2u);
    }
}

TEST_F(TgaTest, FileReadsFailCleanly)
{
    CUtlDynStorage<uint8_t> memory;
    int width = 0, height = 0;
    EXPECT_FALSE(ReadTgaFileToMemory(PathOf("missing.tga").c_str(), memory, width, height));

    const std::string path = WriteFile("small.tga", Tga({2, 1, 1, 24}, {1, 2, 3}));
    uint8_t tooSmall[8];
    // Storage over a caller's array has a fixed size and cannot grow, so a file of 21 bytes does
    // not fit into its 8.
    CUtlDynStorage<uint8_t> external(tooSmall, int(sizeof(tooSmall)));
    EXPECT_FALSE(ReadFileToMemory(path.c_str(), external, -1));
    int fileBytes = 0;
    // A size of -1 reads the whole file, here 18 + 3 = 21 bytes. Asking for 40 below fails instead
    // of giving a short read.
    ASSERT_TRUE(ReadFileToMemory(path.c_str(), memory, -1, &fileBytes));
    EXPECT_EQ(fileBytes, 21);
    EXPECT_FALSE(ReadFileToMemory(path.c_str(), memory, 40));

    IHostFileSystem* files = g_pHostFiles;
    // The pointer is shared by the whole program and must be put back. The check in between is an
    // EXPECT because a failed ASSERT would return before the restore.
    g_pHostFiles = nullptr;
    EXPECT_FALSE(ReadFileToMemory(path.c_str(), memory, -1));
    g_pHostFiles = files;
}

// ---- Row packers ---------------------------------------------------------------------------

TEST_F(TgaTest, RowPackersFollowTheTgaRules)
{
    // Red, green, blue and alpha in that order, all different, so that each packed byte can be
    // traced to its channel.
    const Bytes pixel = {200, 100, 50, 128};
    struct Case
    {
        PixelFormat format;
        Bytes expected;
    };
    // The bluescreen formats scale the colour by alpha and add the rest as blue: 200 * 128 / 256 =
    // 100 for red, 25 + 127 = 152 for blue. BGRX8888 writes 255, not the source's alpha. The
    // 16-bit formats drop low bits (200 >> 3 = 25, 100 >> 2 = 25, 50 >> 3 = 6) and store the low
    // byte first, so 0xCB26 becomes 0x26, 0xCB.
    const Case cases[] = {
        {PixelFormat::RGBA8888, {200, 100, 50, 128}},
        {PixelFormat::ABGR8888, {128, 50, 100, 200}},
        {PixelFormat::RGB888, {200, 100, 50}},
        {PixelFormat::BGR888, {50, 100, 200}},
        {PixelFormat::I8, {124}},  // 0.299 * 200 + 0.587 * 100 + 0.114 * 50
        {PixelFormat::IA88, {124, 128}},
        {PixelFormat::A8, {128}},
        {PixelFormat::RGB888_BLUESCREEN, {100, 50, 152}},  // 50 * 128 / 256 + 127
        {PixelFormat::BGR888_BLUESCREEN, {152, 50, 100}},
        {PixelFormat::ARGB8888, {128, 200, 100, 50}},
        {PixelFormat::BGRA8888, {50, 100, 200, 128}},
        {PixelFormat::BGRX8888, {50, 100, 200, 255}},
        {PixelFormat::BGR565, {0x26, 0xCB}},   // 25 << 11 | 25 << 5 | 6
        {PixelFormat::BGRX5551, {0x86, 0xE5}}, // 0x8000 | 25 << 10 | 12 << 5 | 6
    };
    for (const Case& c : cases)
    {
        const PixelRowConverter packer = GetTgaRowPacker(c.format);
        ASSERT_NE(packer, nullptr) << GetPixelFormatInfo(c.format).name;
        // One byte more than the pixel needs, to catch a packer that writes too far.
        Bytes out(c.expected.size() + 1, 0xCD);
        packer(pixel.data(), out.data(), 1);
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.expected) << GetPixelFormatInfo(c.format).name;
        EXPECT_EQ(out.back(), 0xCD);
    }

    // Equal colours keep their value exactly.
    const Bytes greyPixel = {77, 77, 77, 9};
    uint8_t grey = 0;
    GetTgaRowPacker(PixelFormat::I8)(greyPixel.data(), &grey, 1);
    EXPECT_EQ(grey, 77);

    uint8_t untouched[2] = {0xCD, 0xCD};
    // RGB565 does get a packer, one that leaves the output as it was, whereas DXT1 gets a null
    // pointer. A non-null packer is therefore no proof that the format is written.
    GetTgaRowPacker(PixelFormat::RGB565)(pixel.data(), untouched, 1);
    EXPECT_EQ(untouched[0], 0xCD);
    EXPECT_EQ(GetTgaRowPacker(PixelFormat::DXT1), nullptr);
}

}  // namespace
