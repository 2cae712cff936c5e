/*
 * Turns the merged picture of PSD data into an RGBA8888 bitmap and looks up the metadata stored
 * beside it. ReadPSD takes the header and sections in file order, leaves the get position on the
 * first channel and hands over to ReadChannels, which spreads each stored channel over one byte of
 * the pixels before FinishPSDPixels turns those bytes into colours. The raw and run-length readers
 * differ only in the row function they pass in. The recognising and resource functions peek or put
 * the get position back, so they can run before a read. Resource lookups return pointers into the
 * buffer's memory and own nothing.
 */
#include "image/psdreader.h"

#include <limits.h>
#include <string.h>

#include "foundation/utldynarray.h"
#include "foundation/utlstreambuffer.h"
#include "host/hostinterfaces.h"
#include "image/imageloader.h"
#include "keel/dbg.h"

namespace {

constexpr float kPSDGamma = 2.2f;
constexpr int kTableChannels = 4;
constexpr int kResourceHeadBytes = 6;  // signature and id, before the name
constexpr int kIptcHeadBytes = 5;      // marker, record, dataset number, length
constexpr uint8_t kIptcMarker = 0x1C;
constexpr uint8_t kIptcApplicationRecord = 2;
// The most pixels one run-length packet (two bytes) can make: a control byte
// of -128 repeats its byte 129 times.
constexpr int kLongestRun = 129;

const char kDataEndsEarly[] = "PSD: the image data ends before its last pixel\n";

// Pixel byte each channel goes to, by colour mode (-1: the channel is read
// but kept nowhere). Row 10 takes a CMYK image's fifth channel into alpha.
constexpr int kChannelToByte[PSD_EXTRA_ALPHA_ROW + 1][kTableChannels] = {
    {-1, -1, -1, -1},  // bitmap
    {0, 3, -1, -1},    // greyscale: grey, alpha
    {0, 3, -1, -1},    // indexed: palette index, alpha
    {0, 1, 2, 3},      // RGB
    {0, 1, 2, 3},      // CMYK
    {-1, -1, -1, -1},  {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {3, -1, -1, -1},   // extra CMYK alpha
};

uint16_t BigEndian16(const uint8_t* bytes)
{
    return uint16_t((bytes[0] << 8) | bytes[1]);
}

// The bytes are widened to unsigned before shifting: a uint8_t is promoted to int, and a top byte
// of 128 or more shifted left by 24 would not fit one.
uint32_t BigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

struct PSDHeader_t
{
    bool signature;
    uint16_t version;
    uint16_t channels;
    uint32_t height;
    uint32_t width;
    uint16_t depth;
    uint16_t mode;
};

// Expects PSD_HEADER_SIZE bytes. Fields are picked out by offset, so the struct's own layout does
// not matter; bytes 6 to 11 are reserved and passed over.
PSDHeader_t ParseHeader(const uint8_t* bytes)
{
    PSDHeader_t header;
    header.signature = memcmp(bytes, "8BPS", 4) == 0;
    header.version = BigEndian16(bytes + 4);
    header.channels = BigEndian16(bytes + 12);
    header.height = BigEndian32(bytes + 14);
    header.width = BigEndian32(bytes + 18);
    header.depth = BigEndian16(bytes + 22);
    header.mode = BigEndian16(bytes + 24);
    return header;
}

bool IsReadableHeader(const PSDHeader_t& header)
{
    return header.signature && header.version == 1 && header.depth == 8;
}

// Width and height from 1 to the editor's largest side, whose RGBA8888
// pixels an int can count.
bool SizeFits(const PSDHeader_t& header)
{
    // The product is taken in 64 bits, so it cannot wrap before it is compared with INT_MAX.
    // ReadPSD relies on this check when it casts the sides to int.
    return header.width > 0 && header.height > 0 && header.width <= uint32_t(kMaxImageSide) &&
           header.height <= uint32_t(kMaxImageSide) &&
           uint64_t(header.width) * header.height * kRgbaPixelBytes <= uint64_t(INT_MAX);
}

// The header at the get position when it is readable, without moving it.
bool PeekReadableHeader(CUtlBuffer& buffer, PSDHeader_t& header)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer.PeekPointer(PSD_HEADER_SIZE));
    if (!bytes)
        return false;
    header = ParseHeader(bytes);
    return IsReadableHeader(header);
}

// Whether the colour mode and its channel count can be read; only the
// modes that cannot be shown at all are reported.
bool ModeAccepted(const PSDHeader_t& header)
{
    // Grey and indexed images stop at two channels because their table rows place only a value and
    // an alpha. RGB and CMYK set a minimum only; ReadChannels leaves channels past the fourth
    // unread.
    switch (header.mode)
    {
    case PSD_MODE_GREYSCALE:
    case PSD_MODE_INDEXED:
        return header.channels == 1 || header.channels == 2;
    case PSD_MODE_RGB:
        return header.channels >= 3;
    case PSD_MODE_CMYK:
        return header.channels >= 4;
    case PSD_MODE_MULTICHANNEL:
    case PSD_MODE_LAB:
        return false;
    default:
        Warning("Unsupported PSD color mode!\n");
        return false;
    }
}

bool ReadBigEndian32(CUtlBuffer& buffer, uint32_t& value)
{
    uint8_t bytes[4];
    // Checked before reading, so a failure leaves both the get position and the value untouched.
    if (!buffer.CanRead(4))
        return false;
    buffer.ReadBytes(bytes, 4);
    value = BigEndian32(bytes);
    return true;
}

bool SkipBytes(CUtlBuffer& buffer, uint32_t count)
{
    // Compared as unsigned, so a count too large for an int is refused here and the cast below
    // cannot turn it negative and move backwards.
    if (count > uint32_t(buffer.GetBytesRemaining()))
        return false;
    buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, int(count));
    return buffer.IsValid();
}

// A section's length and the get position on its first byte; false when the
// section does not lie inside the data.
bool EnterSection(CUtlBuffer& buffer, uint32_t& length)
{
    // The length is compared after its own four bytes are consumed, so it is measured against the
    // section's contents alone.
    return ReadBigEndian32(buffer, length) && length <= uint32_t(buffer.GetBytesRemaining());
}

bool SkipSection(CUtlBuffer& buffer)
{
    uint32_t length;
    return EnterSection(buffer, length) && SkipBytes(buffer, length);
}

// Reads the first (at most 256) entries of one third of the palette and
// skips the rest of the third.
void ReadPaletteThird(CUtlBuffer& buffer, uint32_t third, uint8_t* entries)
{
    // A third of 300 bytes keeps 256 and skips 44, which leaves the get position on the next
    // colour. A third of 100 fills entries 0 to 99 and leaves the rest as the caller set them.
    const int kept = third < 256 ? int(third) : 256;
    buffer.ReadBytes(entries, kept);
    SkipBytes(buffer, third - uint32_t(kept));
}

// The colour-mode data: an indexed image's palette, skipped for the others.
bool ReadColorModeData(CUtlBuffer& buffer, int mode, PSDPalette_t& palette)
{
    uint32_t length;
    if (!EnterSection(buffer, length))
        return false;
    if (mode != PSD_MODE_INDEXED)
        return SkipBytes(buffer, length);
    // The usual 768 bytes give thirds of 256. With 770 the thirds are still 256, and the 2 bytes
    // left over are skipped at the end so that the next section starts in the right place.
    const uint32_t third = length / 3;
    ReadPaletteThird(buffer, third, palette.red);
    ReadPaletteThird(buffer, third, palette.green);
    ReadPaletteThird(buffer, third, palette.blue);
    return SkipBytes(buffer, length - 3 * third);
}

// Whether what follows the get position can hold the image at all, so that
// a few bytes never make the reader allocate a picture of any size.
bool DataCanHoldImage(CUtlBuffer& buffer, const PSDHeader_t& header, bool runLength, int channelsRead)
{
    // Rows are counted for the channels that will be read, not for all those in the file. The
    // arithmetic is in 64 bits because these counts come straight from the header.
    const uint64_t rows = uint64_t(header.height) * uint64_t(channelsRead);
    uint64_t needed = rows * header.width;
    if (runLength)
    {
        // Rounds up to the fewest packets a row can take, at two bytes each at least. A row of 300
        // pixels needs (300 + 128) / 129 = 3 packets, so 6 bytes. The row-size table is added for
        // all the header's channels, since it covers the unread ones too.
        const uint64_t packetsPerRow = (uint64_t(header.width) + kLongestRun - 1) / kLongestRun;
        needed = uint64_t(header.height) * header.channels * 2 + rows * packetsPerRow * 2;
    }
    return needed <= uint64_t(buffer.GetBytesRemaining());
}

bool DataEndsEarly()
{
    Warning(kDataEndsEarly);
    return false;
}

bool ReadRawRow(CUtlBuffer& buffer, uint8_t* row, int width)
{
    if (!buffer.CanRead(width))
        return DataEndsEarly();
    buffer.ReadBytes(row, width);
    return true;
}

// One row of PackBits data: a control byte n >= 0 copies the next n + 1
// bytes, n < 0 repeats the next byte 1 - n times.
bool ReadRunLengthRow(CUtlBuffer& buffer, uint8_t* row, int width)
{
    // Bytes 2, A, B, C, -2, D decode to A B C D D D: control 2 copies three bytes and control -2
    // repeats one byte three times. The row ends when width pixels are filled, so the stored row
    // sizes are not needed.
    int filled = 0;
    while (filled < width)
    {
        // The smallest packet is a control byte and one data byte, so this check also covers the
        // repeated byte read further down.
        if (!buffer.CanRead(2))
            return DataEndsEarly();
        // The cast to int8_t gives the control byte its sign; without it 254 would be taken for a
        // long literal instead of -2.
        const int control = int8_t(buffer.GetUnsignedChar());
        const bool literal = control >= 0;
        const int count = literal ? control + 1 : 1 - control;
        // Tested before anything is written, as the row buffer holds exactly width bytes.
        if (count > width - filled)
        {
            Warning("PSD: a run-length packet runs past the end of its row\n");
            return false;
        }
        if (literal)
        {
            // The check above promised only one byte after the control byte; a literal may need up
            // to 128.
            if (!buffer.CanRead(count))
                return DataEndsEarly();
            buffer.ReadBytes(row + filled, count);
        }
        else
        {
            memset(row + filled, buffer.GetUnsignedChar(), size_t(count));
        }
        filled += count;
    }
    return true;
}

// Reads channel after channel, each row by readRow into a row buffer whose
// bytes then go to one byte of every pixel of the bitmap's row.
template <class ReadRow>
bool ReadChannels(CUtlBuffer& buffer, int channelCount, int modeRow, const PSDPalette_t& palette, Bitmap_t& bitmap,
                  ReadRow readRow)
{
    // Callers outside ReadPSD can reach this through the public functions, so the bitmap and the
    // table row are checked again. The pixel loop below steps four bytes at a time, and modeRow
    // indexes the table directly.
    if (!bitmap.IsValid() || bitmap.bytesPerPixel != kRgbaPixelBytes || modeRow < 0 || modeRow > PSD_EXTRA_ALPHA_ROW)
        return false;
    CUtlDynArray<uint8_t> row;
    row.SetCount(bitmap.width);
    // A failed allocation shows as a count that differs from the one asked for.
    if (row.Count() != bitmap.width)
    {
        Warning("PSD: no memory for a row of %d pixels\n", bitmap.width);
        return false;
    }
    const int channels = channelCount < kTableChannels ? channelCount : kTableChannels;
    for (int channel = 0; channel < channels; ++channel)
    {
        // A channel with no place in the pixel is still read row by row, because the channels lie
        // one after another and the next one starts only where this one ends.
        const int pixelByte = kChannelToByte[modeRow][channel];
        for (int y = 0; y < bitmap.height; ++y)
        {
            if (!readRow(buffer, row.Base(), bitmap.width))
                return false;
            if (pixelByte < 0)
                continue;
            // Stored channels are planar and the bitmap is interleaved: for a greyscale image,
            // channel 1 goes to byte 3 of each pixel and bytes 1 and 2 stay unset until the
            // finishing step.
            uint8_t* pixel = bitmap.PixelAt(0, y) + pixelByte;
            for (int x = 0; x < bitmap.width; ++x, pixel += kRgbaPixelBytes)
                *pixel = row[x];
        }
    }
    // Runs only once all the channels are in, since a CMYK pixel needs its four inks together and
    // an indexed one is overwritten by its colour.
    FinishPSDPixels(channelCount, modeRow, palette, bitmap);
    return true;
}

// Ink 255 means none: a channel's colour is what its ink and black leave.
uint8_t InkToColor(int ink, int black)
{
    // Ink 200 with black 255 (no black) stays 200; with black 100 it gives 45; ink 100 with black
    // 100 gives -55, which becomes 0. The result cannot exceed 255 because neither input does.
    const int value = ink + black - 255;
    return uint8_t(value > 0 ? value : 0);
}

// Calls finish with a pointer to the four bytes of each pixel in turn. The row address is asked
// for anew on each line, so the loop does not depend on how rows are spaced.
template <class FinishPixel>
void ForEachPixel(Bitmap_t& bitmap, FinishPixel finish)
{
    for (int y = 0; y < bitmap.height; ++y)
    {
        uint8_t* pixel = bitmap.PixelAt(0, y);
        for (int x = 0; x < bitmap.width; ++x, pixel += kRgbaPixelBytes)
            finish(pixel);
    }
}

// The first 26 bytes of a host file; warned about when they cannot be had.
bool ReadFileHeaderBytes(const char* path, const char* pathId, uint8_t* bytes)
{
    FileHandle_t file = g_pHostFiles && path ? g_pHostFiles->Open(path, "rb", pathId) : FILESYSTEM_INVALID_HANDLE;
    // A short read counts as a failure, so callers never parse a partly filled header. The file is
    // closed on either outcome.
    const bool read = file && g_pHostFiles->Read(bytes, PSD_HEADER_SIZE, file) == PSD_HEADER_SIZE;
    if (file)
        g_pHostFiles->Close(file);
    if (!read)
        Warning("Unable to read file %s\n", path ? path : "");
    return read;
}

}  // namespace

// Looks at signature, version and depth only. A true answer does not promise that ReadPSD accepts
// the colour mode, the channel count or the size.
bool IsPSDBuffer(CUtlBuffer& buffer)
{
    PSDHeader_t header;
    return PeekReadableHeader(buffer, header);
}

// The outputs are written only on success. The format reflects the channel count alone, so a
// one-channel grey image is reported as RGBA8888, and the bitmap ReadPSD makes is RGBA8888 even
// for three channels.
bool ReadPSDInfo(CUtlBuffer& buffer, int& width, int& height, PixelFormat& format, float& gamma)
{
    PSDHeader_t header;
    if (!PeekReadableHeader(buffer, header) || !SizeFits(header))
        return false;
    width = int(header.width);
    height = int(header.height);
    format = header.channels == 3 ? PixelFormat::RGB888 : PixelFormat::RGBA8888;
    gamma = kPSDGamma;
    return true;
}

bool IsPSDFile(const char* path, const char* pathId)
{
    uint8_t bytes[PSD_HEADER_SIZE];
    if (!ReadFileHeaderBytes(path, pathId, bytes))
        return false;
    // Wraps the bytes on the stack, so a file goes through the same check as data in memory and
    // only its header is loaded.
    CUtlBuffer buffer(bytes, PSD_HEADER_SIZE, CUtlBuffer::READ_ONLY_BUFFER);
    return IsPSDBuffer(buffer);
}

bool ReadPSDFileInfo(const char* path, const char* pathId, int& width, int& height, PixelFormat& format,
                     float& gamma)
{
    uint8_t bytes[PSD_HEADER_SIZE];
    if (!ReadFileHeaderBytes(path, pathId, bytes))
        return false;
    CUtlBuffer buffer(bytes, PSD_HEADER_SIZE, CUtlBuffer::READ_ONLY_BUFFER);
    return ReadPSDInfo(buffer, width, height, format, gamma);
}

bool ReadPSD(CUtlBuffer& buffer, Bitmap_t& bitmap)
{
    // Cleared before any check, so that each early return below leaves an empty bitmap rather than
    // the caller's old picture.
    bitmap.Clear();
    uint8_t headerBytes[PSD_HEADER_SIZE];
    if (!buffer.CanRead(PSD_HEADER_SIZE))
        return false;
    buffer.ReadBytes(headerBytes, PSD_HEADER_SIZE);
    const PSDHeader_t header = ParseHeader(headerBytes);
    if (!IsReadableHeader(header) || !ModeAccepted(header))
        return false;
    if (!SizeFits(header))
    {
        Warning("PSD: an image of %u x %u pixels cannot be read\n", header.width, header.height);
        return false;
    }

    // Zeroed because a short palette fills only its first entries; the others must read as black.
    PSDPalette_t palette = {};
    // The order is the file's: colour-mode data, image resources, then layer and mask information.
    // Each call starts where the one before it stopped.
    if (!ReadColorModeData(buffer, header.mode, palette) || !SkipSection(buffer) || !SkipSection(buffer))
    {
        Warning("PSD: a section runs past the end of the data\n");
        return false;
    }

    // With fewer than two bytes left the word stays 0, meaning raw, and the size check below
    // decides whether the rest can hold the picture.
    uint8_t compression[2] = {0, 0};
    if (buffer.CanPeek(0, 2))
        buffer.ReadBytes(compression, 2);
    const bool runLength = BigEndian16(compression) != 0;
    const int tableChannels = header.channels < kTableChannels ? header.channels : kTableChannels;
    // A CMYK image with five channels reads four through its own table row and the fifth as alpha,
    // so the size check counts five. An RGB image with five channels counts four.
    const bool extraAlpha = header.mode == PSD_MODE_CMYK && header.channels > kTableChannels;
    if (!DataCanHoldImage(buffer, header, runLength, tableChannels + (extraAlpha ? 1 : 0)))
        return DataEndsEarly();

    bitmap.Init(int(header.width), int(header.height), PixelFormat::RGBA8888, 0);
    if (!bitmap.IsValid())
    {
        Warning("PSD: no memory for a %u x %u picture\n", header.width, header.height);
        return false;
    }
    // The table has two bytes for each row of each channel in the header, including channels that
    // are not read. It must be passed over as a whole to reach the first packet.
    if (runLength)
        SkipBytes(buffer, uint32_t(header.height) * header.channels * 2);  // row sizes, checked above

    auto readChannels = runLength ? ReadPSDChannelsRLE : ReadPSDChannelsRaw;
    bool read = readChannels(buffer, header.channels, header.mode, palette, bitmap);
    // The first call stopped right after the fourth channel, so this one reads the fifth. It has
    // to come second: finishing the CMYK pixels sets alpha to 255, which the fifth channel then
    // replaces. Finishing does nothing for the extra row, so the converted colours stay.
    if (read && extraAlpha)
        read = readChannels(buffer, 1, PSD_EXTRA_ALPHA_ROW, palette, bitmap);
    // Channels may already be in place when a later one fails, so the partial picture is dropped.
    if (!read)
        bitmap.Clear();
    return read;
}

bool ReadPSDFile(const char* path, const char* pathId, Bitmap_t& bitmap)
{
    bitmap.Clear();
    if (!path || !g_pHostFiles)
    {
        Warning("Unable to read file %s\n", path ? path : "");
        return false;
    }
    CUtlStreamBuffer stream(path, pathId, CUtlBuffer::READ_ONLY_BUFFER);
    // Peeking at the header makes an empty or too short file report a read failure here, with its
    // name, and leaves the get position at the start for ReadPSD.
    if ((stream.GetErrorBits() & CUtlBuffer::FILE_OPEN_ERROR) || !stream.CanPeek(0, PSD_HEADER_SIZE))
    {
        Warning("Unable to read file %s\n", path);
        return false;
    }
    return ReadPSD(stream, bitmap);
}

bool ReadPSDChannelsRLE(CUtlBuffer& buffer, int channelCount, int modeRow, const PSDPalette_t& palette,
                        Bitmap_t& bitmap)
{
    return ReadChannels(buffer, channelCount, modeRow, palette, bitmap, ReadRunLengthRow);
}

bool ReadPSDChannelsRaw(CUtlBuffer& buffer, int channelCount, int modeRow, const PSDPalette_t& palette,
                        Bitmap_t& bitmap)
{
    return ReadChannels(buffer, channelCount, modeRow, palette, bitmap, ReadRawRow);
}

void FinishPSDPixels(int channelCount, int modeRow, const PSDPalette_t& palette, Bitmap_t& bitmap)
{
    if (!bitmap.IsValid() || bitmap.bytesPerPixel != kRgbaPixelBytes)
        return;
    // The extra alpha row matches no case and leaves the pixels as they are, which the second pass
    // of a CMYK image depends on.
    switch (modeRow)
    {
    case PSD_MODE_GREYSCALE:
        ForEachPixel(bitmap, [&](uint8_t* pixel) {
            pixel[1] = pixel[2] = pixel[0];
            if (channelCount == 1)
                pixel[3] = 255;
        });
        break;
    case PSD_MODE_INDEXED:
        ForEachPixel(bitmap, [&](uint8_t* pixel) {
            // Kept in a copy because the first assignment below overwrites the byte that holds the
            // index.
            const uint8_t index = pixel[0];
            pixel[0] = palette.red[index];
            pixel[1] = palette.green[index];
            pixel[2] = palette.blue[index];
            if (channelCount == 1)
                pixel[3] = 255;
        });
        break;
    case PSD_MODE_RGB:
        // With four channels or more, byte 3 already holds the fourth channel and is kept as
        // alpha.
        if (channelCount == 3)
            ForEachPixel(bitmap, [](uint8_t* pixel) { pixel[3] = 255; });
        break;
    case PSD_MODE_CMYK:
        ForEachPixel(bitmap, [](uint8_t* pixel) {
            // Byte 3 holds black ink until this point; it is saved first because it is needed for
            // three colours and then becomes alpha.
            const int black = pixel[3];
            pixel[0] = InkToColor(pixel[0], black);
            pixel[1] = InkToColor(pixel[1], black);
            pixel[2] = InkToColor(pixel[2], black);
            pixel[3] = 255;
        });
        break;
    default:
        break;
    }
}

PSDImageResources_t GetPSDImageResources(CUtlBuffer& buffer)
{
    PSDImageResources_t resources = {0, nullptr};
    PSDHeader_t header;
    if (!PeekReadableHeader(buffer, header))
        return resources;
    // Remembered so that the position can be put back at the end whether or not the sections could
    // be walked.
    const int start = buffer.TellGet();
    uint32_t length;
    // Skips the header and the colour-mode data to land on the resource section. An empty section
    // gives the same answer as none.
    if (SkipBytes(buffer, PSD_HEADER_SIZE) && SkipSection(buffer) && EnterSection(buffer, length) && length > 0)
    {
        // The result points into the buffer, so it can be used only while that memory stays in
        // place.
        const void* data = buffer.PeekPointer(int(length));
        if (data)
            resources = {int32_t(length), static_cast<const uint8_t*>(data)};
    }
    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, start);
    return resources;
}

PSDResource_t FindPSDImageResource(const PSDImageResources_t& resources, int id)
{
    const PSDResource_t none = {0, 0, nullptr};
    if (!resources.data || resources.size <= 0)
        return none;
    const uint64_t sectionSize = uint64_t(resources.size);
    uint64_t offset = 0;
    // A block needs at least its 6 head bytes and the name's length byte before either can be
    // looked at.
    while (offset + kResourceHeadBytes + 1 <= sectionSize)
    {
        const uint8_t* block = resources.data + offset;
        if (memcmp(block, "8BIM", 4) != 0)
            break;
        // The name is a Pascal string padded to an even length: 2 bytes when empty.
        const uint64_t nameBytes = (uint64_t(block[kResourceHeadBytes]) + 2) & ~uint64_t(1);
        // The rounding above counts the length byte: a 3-letter name takes 4 bytes and a 4-letter
        // name takes 6. With an empty name the size stands at byte 8 and the data starts at byte
        // 12.
        const uint64_t sizeAt = kResourceHeadBytes + nameBytes;
        if (offset + sizeAt + 4 > sectionSize)
            break;
        const uint32_t size = BigEndian32(block + sizeAt);
        const uint64_t dataAt = sizeAt + 4;
        // Offsets are 64-bit, so adding a size near the 32-bit limit cannot wrap round and pass
        // this test.
        if (offset + dataAt + size > sectionSize)
            break;
        if (BigEndian16(block + 4) == id)
            return {id, size, block + dataAt};
        // Data is padded to an even length, which the size does not include. A block with an empty
        // name and 5 data bytes advances by 12 + 5 + 1 = 18.
        offset += dataAt + size + (size & 1);
    }
    return none;
}

PSDIptcDataset_t FindPSDIptcDataset(const PSDResource_t& resource, int datasetNumber)
{
    const PSDIptcDataset_t none = {0, 0, nullptr};
    if (!resource.data)
        return none;
    uint64_t offset = 0;
    // Datasets follow each other without padding: five head bytes, then as many data bytes as the
    // head states. Entries with another marker or record are stepped over by their length in the
    // same way.
    while (offset + kIptcHeadBytes <= resource.size)
    {
        const uint8_t* entry = resource.data + offset;
        const uint16_t length = BigEndian16(entry + 3);
        // Checked before the entry is compared, so a returned dataset lies wholly inside the
        // resource. Its data pointer shares the lifetime of the resource's.
        if (offset + kIptcHeadBytes + length > resource.size)
            break;
        if (entry[0] == kIptcMarker && entry[1] == kIptcApplicationRecord && entry[2] == datasetNumber)
            return {datasetNumber, length, entry + kIptcHeadBytes};
        offset += kIptcHeadBytes + length;
    }
    return none;
}
