// TGA reading, writing and in-place rectangle updates.
#include "image/tga.h"

#include <limits.h>
#include <string.h>

#include "foundation/utlbuffer.h"
#include "foundation/wholefile.h"
#include "host/filesystem.h"
#include "host/hostinterfaces.h"
#include "image/pixelrow.h"
#include "image/resample.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

// Decodes TGA data to RGBA8888, writes TGA files and buffers, changes rectangles inside existing
// files, and picks row packers out of RGBA8888. A read goes from ReadTgaHeader through the image
// ID and colour map to DecodeTgaPixels, where ChooseRowReader selects one row reader for the whole
// picture. TgaReadState carries the palette and any unfinished run-length packet from row to row,
// so rows must be decoded in file order. Writers take their layout from WriteLayoutOf and emit
// uncompressed, top-down files. The rectangle writers reopen such a file and patch its pixels in
// place once OpenTgaForRect has checked it.
constexpr int kHeaderSize = TGA_FILE_HEADER_SIZE;
// Room for 256 entries of 4 bytes, the largest map that one-byte indices can address at 32 bits an
// entry.
constexpr int kPaletteBytes = 1024;
// The header fields read here hold no gamma, so this value is what ReadTgaInfo reports and what
// ReadTga gives GenerateMipmaps as the source gamma.
constexpr float kTgaGamma = 2.2f;

// Values of the header's image type byte. Run-length grey, type 11 in the TGA format, has no
// entry, so ChooseRowReader and ReadTgaInfo both refuse it.
enum TgaImageType : uint8_t
{
    TGA_COLOR_MAPPED = 1,
    TGA_TRUE_COLOR = 2,
    TGA_GREY = 3,
    TGA_RLE_COLOR_MAPPED = 9,
    TGA_RLE_TRUE_COLOR = 10,
};

// Builds the value from single bytes, so neither the host's byte order nor the alignment of the
// pointer matters: 0x34 0x12 gives 0x1234.
uint16_t LittleEndianShort(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

// Chooses between the packet readers and the plain ones, and between the two size estimates in
// DataCanHoldPixels. OpenTgaForRect refuses these types, because a pixel's file position cannot be
// computed from its row and column.
bool IsRunLength(const TgaFileHeader_t& header)
{
    return header.imageType == TGA_RLE_COLOR_MAPPED || header.imageType == TGA_RLE_TRUE_COLOR;
}

// Indexed and grey images are grouped because ChooseRowReader tells them apart by the colour map's
// length and not by the type.
bool IsIndexedOrGrey(const TgaFileHeader_t& header)
{
    return header.imageType == TGA_COLOR_MAPPED || header.imageType == TGA_GREY ||
           header.imageType == TGA_RLE_COLOR_MAPPED;
}

bool IsTrueColor(const TgaFileHeader_t& header)
{
    return header.imageType == TGA_TRUE_COLOR || header.imageType == TGA_RLE_TRUE_COLOR;
}

// The size follows from the length field alone; the colour map type byte is not consulted. 256
// entries of 24 bits take 768 bytes. The product of a 16-bit and an 8-bit field cannot overflow an
// int.
int ColorMapBytes(const TgaFileHeader_t& header) { return header.colorMapLength * header.colorMapEntryBits / 8; }

// Memory of at least count bytes: owned memory grows, caller memory must fit.
bool EnsureBytes(CUtlDynStorage<uint8_t>& memory, int count)
{
    // Read-only storage is refused even when it is large enough, since the callers are about to
    // write into it.
    if (memory.IsReadOnly())
        return false;
    if (memory.NumAllocated() < count)
        memory.Grow(count - memory.NumAllocated());
    // Measured again after Grow, so storage that did not reach the size is reported as a failure
    // and not written past.
    return memory.NumAllocated() >= count;
}

// ---- Row readers: file pixels of one row to RGBA8888 -----------------------------------------

// The bytes of one read that are still to come, taken front to back.
struct TgaByteSource
{
    // The pointers refer to the buffer's own bytes. Readers advance next but not the buffer, so
    // whoever made the source must move the buffer's get position by the same distance afterwards.
    const uint8_t* next;
    const uint8_t* end;

    // Compares the distance left instead of forming next + count, which could point past the end
    // of the data. It relies on next never passing end.
    bool Has(size_t count) const { return size_t(end - next) >= count; }
};

// Pixel layouts of the files: how many bytes a file pixel has and what it
// gives out: RGBA8888 for the images, the file's own bytes for a plain row.
struct ExpandsToRgba
{
    static constexpr int kOutBytes = 4;
};

// The file stores blue first, so bytes 10 20 30 come out as 30 20 10 with alpha 255.
struct PixelBGR24 : ExpandsToRgba
{
    static constexpr int kBytes = 3;
    static void Expand(const uint8_t* in, const TgaReadState&, uint8_t* out)
    {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
};

struct PixelBGRA32 : ExpandsToRgba
{
    static constexpr int kBytes = 4;
    static void Expand(const uint8_t* in, const TgaReadState& state, uint8_t* out)
    {
        // The shared colour swap also writes alpha 255, so the file's own alpha has to be stored
        // after it.
        PixelBGR24::Expand(in, state, out);
        out[3] = in[3];
    }
};

struct PixelGrey8 : ExpandsToRgba
{
    static constexpr int kBytes = 1;
    static void Expand(const uint8_t* in, const TgaReadState&, uint8_t* out)
    {
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
    }
};

// The index needs no range check: a byte reaches at most 255, and BuildPalette fills all 256
// palette entries whatever the length of the map.
struct PixelColorMapped : ExpandsToRgba
{
    static constexpr int kBytes = 1;
    static void Expand(const uint8_t* in, const TgaReadState& state, uint8_t* out)
    {
        // Palette entries are already RGBA8888, so the map's own entry size no longer matters
        // here.
        memcpy(out, state.palette[in[0]], 4);
    }
};

// A file pixel of Bytes bytes as it stands (at most the 4 of a run's pixel).
template <int Bytes>
struct PixelPlain
{
    static_assert(Bytes >= 1 && Bytes <= 4, "a run's pixel holds 4 bytes");
    static constexpr int kBytes = Bytes;
    static constexpr int kOutBytes = Bytes;
    static void Expand(const uint8_t* in, const TgaReadState&, uint8_t* out) { memcpy(out, in, Bytes); }
};

// Reads uncompressed pixels, and also the literal packets of ReadTgaRowRLE, where width is the
// part of the packet that falls in this row.
template <class Pixel>
bool ReadTgaRow(TgaByteSource& source, TgaReadState& state, uint8_t* out, int width)
{
    // Checked once for the whole row, so Expand needs no bounds test per pixel. On a short source
    // nothing is written and the source does not move.
    if (!source.Has(size_t(width) * Pixel::kBytes))
        return false;
    const uint8_t* in = source.next;
    for (int i = 0; i < width; ++i, in += Pixel::kBytes, out += Pixel::kOutBytes)
        Pixel::Expand(in, state, out);
    source.next = in;
    return true;
}

// Run-length rows: a packet may run on into the next row, so what is left
// of it stays in the read's state.
template <class Pixel>
bool ReadTgaRowRLE(TgaByteSource& source, TgaReadState& state, uint8_t* out, int width)
{
    int filled = 0;
    while (filled < width)
    {
        // A packet left over from the previous row is finished before a new head byte is read.
        // With rows of 100 pixels, a run of 128 fills the first row and leaves 28 pixels for the
        // second.
        if (state.packetRemaining == 0)
        {
            if (!source.Has(1))
                return false;
            const uint8_t head = *source.next++;
            // The low seven bits hold the count less one and the top bit marks a run: 0xFF is a
            // run of 128 pixels, 0x02 is three literal pixels. The count is at least 1, so each
            // pass of the loop makes progress.
            state.packetRemaining = (head & 0x7F) + 1;
            state.packetIsRun = (head & 0x80) != 0;
            if (state.packetIsRun)
            {
                if (!source.Has(Pixel::kBytes))
                    return false;
                // The run's pixel is expanded once and kept in the state, because its file bytes
                // are already consumed when the run continues in the next row.
                Pixel::Expand(source.next, state, state.runPixel);
                source.next += Pixel::kBytes;
            }
        }
        // Takes whichever ends first, the packet or the row, so that a long packet cannot write
        // past the end of the row.
        const int count = state.packetRemaining < width - filled ? state.packetRemaining : width - filled;
        uint8_t* target = out + size_t(filled) * Pixel::kOutBytes;
        if (state.packetIsRun)
        {
            for (int i = 0; i < count; ++i)
                memcpy(target + size_t(i) * Pixel::kOutBytes, state.runPixel, Pixel::kOutBytes);
        }
        else if (!ReadTgaRow<Pixel>(source, state, target, count))
        {
            return false;
        }
        // Both counts move together, and only after the pixels were delivered.
        filled += count;
        state.packetRemaining -= count;
    }
    return true;
}

using TgaRowReader = bool (*)(TgaByteSource& source, TgaReadState& state, uint8_t* out, int width);

// The row readers of the layouts a TGA file may have.
constexpr TgaRowReader ReadTgaRowBGR24 = ReadTgaRow<PixelBGR24>;
constexpr TgaRowReader ReadTgaRowBGRA32 = ReadTgaRow<PixelBGRA32>;
constexpr TgaRowReader ReadTgaRowGrey8 = ReadTgaRow<PixelGrey8>;
constexpr TgaRowReader ReadTgaRowColorMapped = ReadTgaRow<PixelColorMapped>;
constexpr TgaRowReader ReadTgaRowBGR24RLE = ReadTgaRowRLE<PixelBGR24>;
constexpr TgaRowReader ReadTgaRowBGRA32RLE = ReadTgaRowRLE<PixelBGRA32>;
constexpr TgaRowReader ReadTgaRowGrey8RLE = ReadTgaRowRLE<PixelGrey8>;
constexpr TgaRowReader ReadTgaRowColorMappedRLE = ReadTgaRowRLE<PixelColorMapped>;

// Pairs a reader with its file pixel size because DataCanHoldPixels needs that size before the
// reader is first called.
struct TgaRowLayout
{
    TgaRowReader read;
    int fileBytesPerPixel;
};

// The reader of the image's layout, or read null for a refused layout.
TgaRowLayout ChooseRowReader(const TgaFileHeader_t& header)
{
    const bool rle = IsRunLength(header);
    if (IsTrueColor(header))
    {
        // Run-length true colour with a colour map is refused, while the uncompressed type is
        // accepted with one; ReadIdAndColorMap has then already moved past the map.
        if (header.imageType == TGA_RLE_TRUE_COLOR && header.colorMapLength != 0)
            return {nullptr, 0};
        if (header.bitsPerPixel == 24)
            return {rle ? ReadTgaRowBGR24RLE : ReadTgaRowBGR24, 3};
        if (header.bitsPerPixel == 32)
            return {rle ? ReadTgaRowBGRA32RLE : ReadTgaRowBGRA32, 4};
        return {nullptr, 0};
    }
    // Grey and indexed pixels must be one byte wide. Image types outside the enum also end here,
    // since neither group claims them.
    if (!IsIndexedOrGrey(header) || header.bitsPerPixel != 8)
        return {nullptr, 0};
    // The map's length decides, not the image type. An indexed image without a map reads as grey,
    // which is how the I8 files written here, marked as colour mapped, come back; a grey image
    // with a map goes through the palette.
    if (header.colorMapLength == 0)
        return {rle ? ReadTgaRowGrey8RLE : ReadTgaRowGrey8, 1};
    // Only entry sizes that BuildPalette can expand are allowed. Others would leave the palette
    // without entries from this file.
    const int entryBits = header.colorMapEntryBits;
    if (entryBits != 8 && entryBits != 24 && entryBits != 32)
        return {nullptr, 0};
    return {rle ? ReadTgaRowColorMappedRLE : ReadTgaRowColorMapped, 1};
}

// The palette of a colour map as it is stored; indices past the map read as
// an entry of zero bytes.
void BuildPalette(const uint8_t* map, int mapBytes, int entryBits, TgaReadState& state)
{
    // The zeroed tail makes a short map well defined: with 16 entries of 24 bits, 48 bytes are
    // copied and entries 16 to 255 read zeros, which gives opaque black. At 32 bits an entry the
    // missing ones are also transparent.
    uint8_t entries[kPaletteBytes + 4] = {};
    // The caller must have limited mapBytes to kPaletteBytes, as ReadIdAndColorMap does before
    // calling.
    memcpy(entries, map, size_t(mapBytes));
    const int entryBytes = entryBits / 8;
    for (int i = 0; i < 256; ++i)
    {
        const uint8_t* entry = entries + i * entryBytes;
        if (entryBytes == 1)
            PixelGrey8::Expand(entry, state, state.palette[i]);
        else if (entryBytes == 3)
            PixelBGR24::Expand(entry, state, state.palette[i]);
        else
            PixelBGRA32::Expand(entry, state, state.palette[i]);
    }
}

// Skips the image ID and keeps the colour map in the read's palette.
bool ReadIdAndColorMap(CUtlBuffer& buffer, const TgaFileHeader_t& header, TgaReadState& state)
{
    // idLength is a single byte, so at most 255 bytes are skipped. The check comes first so that a
    // truncated file fails before the read position is moved.
    if (!buffer.CanRead(header.idLength))
        return false;
    buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, header.idLength);
    if (header.colorMapLength == 0)
        return true;
    const int mapBytes = ColorMapBytes(header);
    // This bounds the stack array below. 256 entries of 32 bits are exactly 1024 bytes and pass;
    // 257 of them need 1028 and fail.
    if (mapBytes > kPaletteBytes)
        return false;
    uint8_t map[kPaletteBytes];
    if (mapBytes > 0 && !buffer.CanRead(mapBytes))
        return false;
    // The map is consumed even for true colour images, which do not use it, because the pixels
    // start right after it.
    buffer.ReadBytes(map, mapBytes);
    const int entryBits = header.colorMapEntryBits;
    // Other entry sizes are skipped without an error here. They do no harm to an uncompressed true
    // colour image, and ChooseRowReader refuses them for indexed ones.
    if (entryBits == 8 || entryBits == 24 || entryBits == 32)
        BuildPalette(map, mapBytes, entryBits, state);
    return true;
}

// Bytes of the RGBA8888 image, or 0 when it has no pixels or an int cannot count them.
int RgbaImageBytes(const TgaFileHeader_t& header)
{
    // Widened before multiplying: 65535 x 65535 x 4 is about 17 thousand million, far beyond an
    // int.
    const int64_t bytes = int64_t(header.width) * header.height * 4;
    return bytes > INT_MAX ? 0 : int(bytes);
}

// Whether the data can hold the image's pixels at all: uncompressed pixels
// take their exact size, run-length packets at least one head and one pixel
// for 128 pixels. Checked before the picture's memory is taken, so that a
// short file cannot ask for a large picture.
bool DataCanHoldPixels(const TgaFileHeader_t& header, int fileBytesPerPixel, int64_t available)
{
    const int64_t pixels = int64_t(header.width) * header.height;
    if (!IsRunLength(header))
        return available >= pixels * fileBytesPerPixel;
    // An upper bound on packets. A run is the densest form, 128 pixels from one head and one
    // pixel, and the added 1 absorbs the rounding. For 24-bit data, 508 bytes allow 508 / 4 + 1 =
    // 128 packets, or 16384 pixels. Passing does not prove the data complete; the row readers
    // still check each packet.
    const int64_t packets = available / (1 + fileBytesPerPixel) + 1;
    return packets * 128 >= pixels;
}

// The bytes from the get position to the end of the data, in memory.
TgaByteSource RemainingBytes(CUtlBuffer& buffer)
{
    // With nothing left, or when the buffer cannot supply the bytes, the source is empty and its
    // first Has call for a pixel fails.
    const int remaining = buffer.GetBytesRemaining();
    const void* data = remaining > 0 ? buffer.PeekPointer(remaining) : nullptr;
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    return data ? TgaByteSource{begin, begin + remaining} : TgaByteSource{nullptr, nullptr};
}

// Header, image ID and colour map, then the pixels into memory.
bool ReadImageIntoMemory(CUtlBuffer& buffer, CUtlDynStorage<uint8_t>& memory, TgaFileHeader_t& header)
{
    // The order follows the file layout: each step leaves the read position where the next one
    // begins.
    if (!ReadTgaHeader(buffer, header))
        return false;
    TgaReadState state;
    if (!ReadIdAndColorMap(buffer, header, state))
    {
        Warning("TGA: colour map of %d entries of %d bits is too large or cut short\n", header.colorMapLength,
                header.colorMapEntryBits);
        return false;
    }
    return DecodeTgaPixels(buffer, header, state, memory);
}

// ---- Files --------------------------------------------------------------------------------

class HostFile
{
public:
    // Missing host files or a null path give an invalid handle, so callers must test IsOpen before
    // calling Read, Write, Seek or Size, which use the interface unchecked.
    HostFile(const char* path, const char* mode)
        : m_File(g_pHostFiles && path ? g_pHostFiles->Open(path, mode, nullptr) : FILESYSTEM_INVALID_HANDLE)
    {
    }
    ~HostFile()
    {
        if (m_File)
            g_pHostFiles->Close(m_File);
    }
    // Copying is disabled because each object closes its handle; two copies would close the same
    // one twice.
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    bool IsOpen() const { return m_File != FILESYSTEM_INVALID_HANDLE; }
    // A partial transfer counts as failure, here and in Write, so callers need not handle short
    // counts.
    bool Read(void* data, int bytes) { return g_pHostFiles->Read(data, bytes, m_File) == bytes; }
    bool Write(const void* data, int bytes) { return g_pHostFiles->Write(data, bytes, m_File) == bytes; }
    bool Seek(int64_t position) { return g_pHostFiles->Seek(m_File, position); }
    unsigned Size() { return g_pHostFiles->Size(m_File); }

private:
    FileHandle_t m_File;
};

struct TgaWriteLayout
{
    PixelFormat fileFormat;
    uint8_t imageType;
    uint8_t bits;
};

// The file layout a writer gives a destination format; fileFormat UNKNOWN
// for a format the writers do not take.
TgaWriteLayout WriteLayoutOf(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::RGBA8888:
    case PixelFormat::BGRA8888:
        // RGBA and RGB sources share the layout of their blue-first forms, since TGA stores blue
        // first. Reordering the bytes is left to the caller: WriteTgaFile does it for RGBA8888,
        // WriteTgaToBuffer through ConvertPixelFormat.
        return {PixelFormat::BGRA8888, TGA_TRUE_COLOR, 32};
    case PixelFormat::RGB888:
    case PixelFormat::BGR888:
        return {PixelFormat::BGR888, TGA_TRUE_COLOR, 24};
    case PixelFormat::I8:
        // Marked as colour mapped although EncodeHeader writes a map length of zero;
        // ChooseRowReader reads that combination as grey.
        return {PixelFormat::I8, TGA_COLOR_MAPPED, 8};
    default:
        return {PixelFormat::UNKNOWN, 0, 0};
    }
}

// The header has 16 bits for each side. Zero is accepted and gives a file with a header alone,
// which DecodeTgaPixels later refuses.
bool FitsTgaSize(int width, int height) { return width >= 0 && height >= 0 && width <= 0xFFFF && height <= 0xFFFF; }

void EncodeHeader(const TgaWriteLayout& layout, int width, int height, uint8_t out[kHeaderSize])
{
    // Bytes 3 to 11 stay zero: no colour map and a zero origin. With byte 0 also zero there is no
    // image ID, so pixels start directly after the header.
    memset(out, 0, kHeaderSize);
    out[2] = layout.imageType;
    out[12] = uint8_t(width & 0xFF);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height & 0xFF);
    out[15] = uint8_t(height >> 8);
    out[16] = layout.bits;
    // Rows are written first to last as they lie in memory, and this bit tells DecodeTgaPixels not
    // to flip them.
    out[17] = TGA_DESCRIPTOR_TOP_TO_BOTTOM;
}

// A layout and size the file writers can put in a header.
bool CanWriteTgaFile(const TgaWriteLayout& layout, int width, int height)
{
    return layout.fileFormat != PixelFormat::UNKNOWN && FitsTgaSize(width, height);
}

// Writes the header of a file opened for a writer.
bool BeginTgaFile(HostFile& file, const TgaWriteLayout& layout, int width, int height)
{
    if (!file.IsOpen())
        return false;
    uint8_t header[kHeaderSize];
    EncodeHeader(layout, width, height, header);
    return file.Write(header, kHeaderSize);
}

// Uses the ID and map sizes from the file, so the rectangle writers also find the pixels in files
// that carry either.
int64_t PixelDataOffset(const TgaFileHeader_t& header) { return kHeaderSize + header.idLength + ColorMapBytes(header); }

// Rectangle writers: the file's header, checked against the source format
// and against the file's length.
bool OpenTgaForRect(HostFile& file, PixelFormat format, TgaFileHeader_t& header, int& bytesPerPixel)
{
    if (!file.IsOpen())
        return false;
    uint8_t bytes[kHeaderSize];
    if (!file.Read(bytes, kHeaderSize))
        return false;
    CUtlBuffer buffer(bytes, kHeaderSize, CUtlBuffer::READ_ONLY_BUFFER);
    ReadTgaHeader(buffer, header);
    const TgaWriteLayout layout = WriteLayoutOf(format);
    // RGBA8888 and RGB888 have a file layout but would need their bytes reordered, and the
    // rectangle writers store or add source bytes as they are.
    if (format == PixelFormat::RGBA8888 || format == PixelFormat::RGB888 || layout.fileFormat == PixelFormat::UNKNOWN)
        return false;
    // The pixel size must match exactly, because it sets every offset: BGR888 data for a 32-bit
    // file would land on the wrong bytes.
    if (header.bitsPerPixel != layout.bits)
    {
        Warning("TGA doesn't match source data.\n");
        return false;
    }
    if (IsRunLength(header))
    {
        Warning("TGA: rectangles cannot be written into a run-length file\n");
        return false;
    }
    bytesPerPixel = layout.bits / 8;
    // A file shorter than its header says would be extended by the writes (to
    // gigabytes for a large header) or half blended before a read fails.
    const int64_t pixelBytes = int64_t(header.width) * header.height * bytesPerPixel;
    if (int64_t(file.Size()) < PixelDataOffset(header) + pixelBytes)
    {
        Warning("TGA: the file ends before the pixels of its %d x %d image\n", header.width, header.height);
        return false;
    }
    return true;
}

// A file opened for a rectangle writer; ready once OpenTgaForRect took it.
struct TgaRectFile
{
    // ready is declared last on purpose: members are initialised in declaration order, so the file
    // is open and the defaults of header and bytesPerPixel are set before OpenTgaForRect fills
    // them. Declared earlier, its results would be overwritten by those defaults.
    TgaRectFile(const char* path, PixelFormat format)
        : file(path, "r+b"), ready(OpenTgaForRect(file, format, header, bytesPerPixel))
    {
    }

    HostFile file;
    TgaFileHeader_t header{};
    int bytesPerPixel = 0;
    bool ready;
};

// ---- Row packers --------------------------------------------------------------------------

// The packers below are those whose output differs from the general
// converters' of the same format (pixelconvert.cpp); each says how. The
// formats they agree on come from GetRowConverterFromRGBA8888.

// Grey passes through unchanged, other colours are weighed in double
// precision; the general converters' Intensity has no grey shortcut and
// works in single precision, so a grey pixel can come out one lower there.
uint8_t TgaLuminance(const uint8_t* rgba)
{
    // Returning the grey value directly avoids the truncation below, which could lose one level
    // when the weighted sum lands just under a whole number.
    if (rgba[0] == rgba[1] && rgba[1] == rgba[2])
        return rgba[0];
    // The weights add up to 1, so the result stays within a byte. The fraction is dropped: pure
    // red 255 gives 76.245 and is stored as 76.
    return uint8_t(int(0.299 * rgba[0] + 0.587 * rgba[1] + 0.114 * rgba[2]));
}

void PackI8(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<1>(source, destination, pixels, [](const uint8_t* in, uint8_t* out) { out[0] = TgaLuminance(in); });
}

void PackIA88(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* in, uint8_t* out) {
        out[0] = TgaLuminance(in);
        out[1] = in[3];
    });
}

// Colour scaled by alpha, with the missing coverage filled by blue: a blend
// over blue, where the general converters key, making only a fully
// transparent pixel pure blue and leaving every other colour as it is.
void BlueScreenPixel(const uint8_t* in, uint8_t& r, uint8_t& g, uint8_t& b)
{
    // Colour (200, 100, 50) at alpha 128 gives red 100, green 50 and blue 25 + 127 = 152. At alpha
    // 0 the result is (0, 0, 255). The blue sum cannot pass 255, because the scaled part never
    // exceeds alpha.
    const int a = in[3];
    r = uint8_t((in[0] * a) >> 8);
    g = uint8_t((in[1] * a) >> 8);
    b = uint8_t(in[2] * a / 256 + 255 - a);
}

void PackRGB888BlueScreen(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<3>(source, destination, pixels,
               [](const uint8_t* in, uint8_t* out) { BlueScreenPixel(in, out[0], out[1], out[2]); });
}

void PackBGR888BlueScreen(const void* source, void* destination, int pixels)
{
    // Same blend as the RGB packer; only the output references are swapped, so red goes to the
    // third byte.
    FromRGBA8888Row<3>(source, destination, pixels,
               [](const uint8_t* in, uint8_t* out) { BlueScreenPixel(in, out[2], out[1], out[0]); });
}

// X is written as 255; the general converter leaves that byte as it was.
void PackBGRX8888(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<4>(source, destination, pixels, [](const uint8_t* in, uint8_t* out) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    });
}

// The unused bit 15 is set; the general converter leaves it clear.
void PackBGRX5551(const void* source, void* destination, int pixels)
{
    FromRGBA8888Row<2>(source, destination, pixels, [](const uint8_t* in, uint8_t* out) {
        // Keeps the top five bits of each channel, red highest. (255, 128, 8) packs to 0x7C00 +
        // 0x0200 + 0x0001, which with bit 15 is 0xFE01, stored as 01 FE.
        const int packed = 0x8000 | ((in[0] >> 3) << 10) | ((in[1] >> 3) << 5) | (in[2] >> 3);
        out[0] = uint8_t(packed & 0xFF);
        out[1] = uint8_t(packed >> 8);
    });
}

void PackNothing(const void*, void*, int) {}

}  // namespace

// ---- Header and info ------------------------------------------------------------------------

int TgaHeaderSize() { return kHeaderSize; }

bool ReadTgaHeader(CUtlBuffer& buffer, TgaFileHeader_t& header)
{
    // A short buffer leaves these zeros, so every header field is still defined when the function
    // returns false, and the read position has not moved.
    uint8_t bytes[kHeaderSize] = {};
    const bool complete = buffer.CanRead(kHeaderSize);
    if (complete)
        buffer.ReadBytes(bytes, kHeaderSize);
    header.idLength = bytes[0];
    header.colorMapType = bytes[1];
    header.imageType = bytes[2];
    header.colorMapFirstIndex = LittleEndianShort(bytes + 3);
    header.colorMapLength = LittleEndianShort(bytes + 5);
    header.colorMapEntryBits = bytes[7];
    header.xOrigin = LittleEndianShort(bytes + 8);
    header.yOrigin = LittleEndianShort(bytes + 10);
    header.width = LittleEndianShort(bytes + 12);
    header.height = LittleEndianShort(bytes + 14);
    header.bitsPerPixel = bytes[16];
    header.descriptor = bytes[17];
    return complete;
}

bool ReadTgaInfo(CUtlBuffer& buffer, int& width, int& height, PixelFormat& format, float& gamma)
{
    TgaFileHeader_t header;
    if (!ReadTgaHeader(buffer, header))
        return false;
    // Only type and depth are examined. A file can pass here and still be refused by
    // DecodeTgaPixels, for example for a zero side or a run-length true colour image with a colour
    // map.
    if (IsIndexedOrGrey(header) && header.bitsPerPixel == 8)
        format = PixelFormat::I8;
    else if (IsTrueColor(header) && header.bitsPerPixel == 32)
        format = PixelFormat::ABGR8888;
    else if (IsTrueColor(header) && header.bitsPerPixel == 24)
        format = PixelFormat::BGR888;
    else
        return false;
    // The size and gamma are set only once the layout is recognised, so a failed call leaves the
    // caller's values alone.
    width = header.width;
    height = header.height;
    gamma = kTgaGamma;
    return true;
}

bool ReadTgaFileInfo(const char* path, int& width, int& height, PixelFormat& format, float& gamma)
{
    CUtlDynStorage<uint8_t> memory;
    // Asks for the header's bytes alone, so large pictures are not loaded. A file shorter than a
    // header fails in the read.
    if (!ReadFileToMemory(path, memory, kHeaderSize))
        return false;
    CUtlBuffer buffer(memory.Base(), kHeaderSize, CUtlBuffer::READ_ONLY_BUFFER);
    return ReadTgaInfo(buffer, width, height, format, gamma);
}

bool ReadFileToMemory(const char* path, CUtlDynStorage<uint8_t>& memory, int size, int* fileBytes)
{
    HostFile file(path, "rb");
    if (!file.IsOpen())
        return false;
    // A negative size means the whole file; otherwise exactly size bytes are required, and a
    // shorter file makes the read fail.
    if (size < 0)
    {
        const unsigned fileSize = file.Size();
        // Checked while still unsigned, because a larger value would turn negative in the int that
        // counts the bytes from here on.
        if (fileSize > unsigned(INT_MAX))
            return false;
        size = int(fileSize);
    }
    if (!EnsureBytes(memory, size) || !file.Seek(0))
        return false;
    // An empty file succeeds without a read call.
    const bool complete = size == 0 || file.Read(memory.Base(), size);
    // Set even when the read fell short, so the value is the size asked for; only the return value
    // tells whether the memory is filled.
    if (fileBytes)
        *fileBytes = size;
    return complete;
}

// ---- Reading ------------------------------------------------------------------------------

bool DecodeTgaRleRow(CUtlBuffer& buffer, TgaReadState& state, int width, int bitsPerPixel, uint8_t* out)
{
    // Decodes a single row and leaves the file's pixel bytes unexpanded. A packet crossing the row
    // end stays in the state, so the same state must be passed for the next row, and it must hold
    // no unfinished packet before the first.
    TgaByteSource source = RemainingBytes(buffer);
    const uint8_t* start = source.next;
    bool complete;
    switch (bitsPerPixel)
    {
    case 8:
        complete = ReadTgaRowRLE<PixelPlain<1>>(source, state, out, width);
        break;
    case 16:
        complete = ReadTgaRowRLE<PixelPlain<2>>(source, state, out, width);
        break;
    case 24:
        complete = ReadTgaRowRLE<PixelPlain<3>>(source, state, out, width);
        break;
    case 32:
        complete = ReadTgaRowRLE<PixelPlain<4>>(source, state, out, width);
        break;
    default:
        return false;
    }
    // Advances by what was consumed, also after a failure, so the next call continues at the
    // following packet or at the rest of the current one.
    buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, int(source.next - start));
    return complete;
}

bool DecodeTgaPixels(CUtlBuffer& buffer, const TgaFileHeader_t& header, TgaReadState& state,
                     CUtlDynStorage<uint8_t>& memory)
{
    // The checks run from cheap to costly, and the picture's memory is taken only after the
    // layout, the size and the amount of data have been accepted.
    const TgaRowLayout layout = ChooseRowReader(header);
    if (!layout.read)
        return false;
    const int imageBytes = RgbaImageBytes(header);
    if (imageBytes <= 0)
    {
        Warning("TGA: image of %d x %d pixels has nothing to read\n", header.width, header.height);
        return false;
    }
    if (header.width > kMaxImageSide || header.height > kMaxImageSide)
    {
        Warning("TGA: image of %d x %d pixels is larger than %d pixels a side\n", header.width, header.height,
                kMaxImageSide);
        return false;
    }
    TgaByteSource source = RemainingBytes(buffer);
    const int width = header.width;
    const int height = header.height;
    if (!DataCanHoldPixels(header, layout.fileBytesPerPixel, source.end - source.next))
    {
        Warning("TGA: pixel data ends before the %d x %d image does\n", width, height);
        return false;
    }
    if (!EnsureBytes(memory, imageBytes))
        return false;

    // Clears any packet left in the caller's state by earlier decoding, which would otherwise be
    // continued at the start of this picture. The palette is kept.
    state.packetRemaining = 0;
    state.packetIsRun = false;
    const uint8_t* start = source.next;
    const bool topDown = (header.descriptor & TGA_DESCRIPTOR_TOP_TO_BOTTOM) != 0;
    bool complete = true;
    for (int row = 0; row < height && complete; ++row)
    {
        // Files without the top-down bit store the bottom row first: with 4 rows, file row 0 goes
        // to output row 3. The output is therefore top-down in both cases.
        const int outputRow = topDown ? row : height - 1 - row;
        complete = layout.read(source, state, memory.Base() + int64_t(outputRow) * width * 4, width);
    }
    // Done before the result is examined, so the buffer stands after the consumed bytes even when
    // the data ran out. Rows decoded before that point remain in memory.
    buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, int(source.next - start));
    if (!complete)
        Warning("TGA: pixel data ends before the %d x %d image does\n", width, height);
    return complete;
}

bool ReadTga(uint8_t* destination, CUtlBuffer& buffer, int destinationWidth, int destinationHeight,
             PixelFormat format, float destinationGamma, bool mipmaps)
{
    if (!destination)
        return false;
    TgaFileHeader_t header;
    CUtlDynStorage<uint8_t> pixels;
    if (!ReadImageIntoMemory(buffer, pixels, header))
        return false;
    // Compares pixel counts, not sides: a 128 x 32 picture passes for a 64 x 64 destination. The
    // output is then laid out with the file's own width and height, not the destination's.
    if (int64_t(destinationWidth) * destinationHeight < int64_t(header.width) * header.height)
        return false;
    return GenerateMipmaps(pixels.Base(), destination, header.width, header.height, 1, format, kTgaGamma,
                           destinationGamma, mipmaps ? 0 : 1);
}

bool ReadTgaFile(uint8_t* destination, const char* path, int destinationWidth, int destinationHeight,
                 PixelFormat format, float destinationGamma, bool mipmaps)
{
    CUtlBuffer buffer;
    return ReadWholeFile(path, buffer) &&
           ReadTga(destination, buffer, destinationWidth, destinationHeight, format, destinationGamma, mipmaps);
}

bool ReadTgaToMemory(CUtlBuffer& buffer, CUtlDynStorage<uint8_t>& memory, int& width, int& height)
{
    TgaFileHeader_t header;
    if (!ReadImageIntoMemory(buffer, memory, header))
        return false;
    // Set only on success. The memory, in contrast, may already have grown or hold some rows after
    // a failed decode.
    width = header.width;
    height = header.height;
    return true;
}

bool ReadTgaFileToMemory(const char* path, CUtlDynStorage<uint8_t>& memory, int& width, int& height)
{
    CUtlBuffer buffer;
    return ReadWholeFile(path, buffer) && ReadTgaToMemory(buffer, memory, width, height);
}

// ---- Writing ------------------------------------------------------------------------------

void PutTgaShort(uint16_t value, CUtlBuffer& buffer)
{
    buffer.PutUnsignedChar(uint8_t(value & 0xFF));
    buffer.PutUnsignedChar(uint8_t(value >> 8));
}

bool WriteTgaToBuffer(const uint8_t* pixels, CUtlBuffer& buffer, int width, int height, PixelFormat sourceFormat,
                      PixelFormat destinationFormat)
{
    const TgaWriteLayout layout = WriteLayoutOf(destinationFormat);
    if (!pixels || layout.fileFormat == PixelFormat::UNKNOWN || !FitsTgaSize(width, height))
        return false;
    // Measured in the file's format, not the source's: a 10 x 10 RGBA8888 source written as BGR888
    // needs 300 bytes.
    const int imageBytes = GetImageMemorySize(width, height, 1, layout.fileFormat, false);
    if (imageBytes <= 0 && width > 0 && height > 0)
        return false;  // more bytes than an int counts

    // The nine header bytes between the image type and the width are put as literal zeros,
    // matching what EncodeHeader leaves there; a change to those fields has to be made in both
    // places.
    uint8_t header[kHeaderSize];
    EncodeHeader(layout, width, height, header);
    buffer.PutUnsignedChar(header[0]);
    buffer.PutUnsignedChar(header[1]);
    buffer.PutUnsignedChar(header[2]);
    PutTgaShort(0, buffer);
    PutTgaShort(0, buffer);
    buffer.PutUnsignedChar(0);
    PutTgaShort(0, buffer);
    PutTgaShort(0, buffer);
    PutTgaShort(uint16_t(width), buffer);
    PutTgaShort(uint16_t(height), buffer);
    buffer.PutUnsignedChar(header[16]);
    buffer.PutUnsignedChar(header[17]);
    if (!buffer.IsValid())
        return false;
    // A picture with a zero side is complete with its header.
    if (imageBytes <= 0)
        return true;

    // The sum is formed in 64 bits first, so the int additions below cannot overflow.
    if (int64_t(buffer.TellPut()) + imageBytes >= INT_MAX)
        return false;
    buffer.ReserveBytes(buffer.TellPut() + imageBytes);
    // Confirms that the reservation succeeded before the conversion writes straight into the
    // buffer's memory.
    if (buffer.Size() < buffer.TellPut() + imageBytes)
        return false;
    // Taken only after ReserveBytes, since growing may move the memory and leave an earlier
    // pointer dangling.
    uint8_t* target = static_cast<uint8_t*>(buffer.Base()) + buffer.TellPut();
    if (!ConvertPixelFormat(pixels, sourceFormat, target, layout.fileFormat, width, height, 0, 0))
        return false;
    // The converter wrote behind the buffer's back, so the put position is moved by hand. After a
    // failed conversion it still stands right behind the header.
    buffer.MoveWritePosition(CUtlBuffer::SEEK_CURRENT, imageBytes);
    return true;
}

bool WriteTgaFile(const char* path, int width, int height, PixelFormat format, const uint8_t* pixels, int rowStride)
{
    const TgaWriteLayout layout = WriteLayoutOf(format);
    // RGB888 is refused although it has a layout: only RGBA8888 rows are reordered below, so its
    // red and blue would end up swapped in the file.
    if (format == PixelFormat::RGB888 || !pixels || !CanWriteTgaFile(layout, width, height))
        return false;  // checked before opening, so that a refusal leaves an existing file alone
    HostFile file(path, "wb");
    if (!BeginTgaFile(file, layout, width, height))
        return false;

    const int sourcePixelBytes = GetPixelFormatInfo(format).bytesPerPixel;
    const int rowBytes = width * sourcePixelBytes;
    // rowStride counts bytes, unlike the strides of the rectangle writers, which count pixels.
    // Zero or less means tightly packed rows.
    const int stride = rowStride > 0 ? rowStride : rowBytes;
    const bool convert = format == PixelFormat::RGBA8888;
    // One row of scratch memory is enough, as rows are converted and written one at a time, and
    // the caller's pixels stay untouched. RGBA and BGRA pixels both take 4 bytes, so rowBytes
    // serves source and file alike.
    uint8_t* converted = convert && rowBytes > 0 ? static_cast<uint8_t*>(g_pMemAlloc->Alloc(size_t(rowBytes))) : nullptr;
    if (convert && rowBytes > 0 && !converted)
        return false;

    bool written = true;
    for (int row = 0; row < height && written && rowBytes > 0; ++row)
    {
        const uint8_t* source = pixels + int64_t(row) * stride;
        if (convert)
        {
            GetRowConverterFromRGBA8888(PixelFormat::BGRA8888)(source, converted, width);
            source = converted;
        }
        written = file.Write(source, rowBytes);
    }
    g_pMemAlloc->Free(converted);
    return written;
}

bool WriteBlankTgaFile(const char* path, int width, int height, PixelFormat format)
{
    // Only formats that the rectangle writers accept later can be created here.
    if (format != PixelFormat::I8 && format != PixelFormat::BGRA8888 && format != PixelFormat::BGR888)
        return false;
    const TgaWriteLayout layout = WriteLayoutOf(format);
    if (!CanWriteTgaFile(layout, width, height))
        return false;
    HostFile file(path, "wb");
    if (!BeginTgaFile(file, layout, width, height))
        return false;
    const int rowBytes = width * (layout.bits / 8);
    if (rowBytes == 0)
        return true;
    // One zeroed row is written height times, so the memory needed does not grow with the
    // picture's height. In 32-bit files the zeros also make alpha 0.
    uint8_t* zeros = static_cast<uint8_t*>(g_pMemAlloc->Alloc(size_t(rowBytes)));
    if (!zeros)
        return false;
    memset(zeros, 0, size_t(rowBytes));
    bool written = true;
    for (int row = 0; row < height && written; ++row)
        written = file.Write(zeros, rowBytes);
    g_pMemAlloc->Free(zeros);
    return written;
}

// Overwrites the pixels of one rectangle and leaves the rest of the file as it is. y counts rows
// in stored order, since the descriptor's direction bit is not consulted.
bool UpdateTgaFileRect(const uint8_t* pixels, const char* path, int x, int y, int width, int height,
                       int sourceStride, PixelFormat format)
{
    if (!pixels)
        return false;
    TgaRectFile rect(path, format);
    if (!rect.ready)
        return false;
    // The sums are widened so that a position near INT_MAX cannot wrap and pass. The rectangle is
    // refused whole if any part lies outside, unlike BlendTgaFileRect, which clips.
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + int64_t(width) > rect.header.width ||
        y + int64_t(height) > rect.header.height)
    {
        Warning("TGA: rectangle %d x %d at (%d, %d) lies outside the %d x %d image\n", width, height, x, y,
                rect.header.width, rect.header.height);
        return false;
    }
    // For a 24-bit file 100 pixels wide, x = 10 and y = 2 start (10 + 200) x 3 = 630 bytes into
    // the pixel data.
    const int64_t rowStart =
        PixelDataOffset(rect.header) + (int64_t(x) + int64_t(y) * rect.header.width) * rect.bytesPerPixel;
    for (int row = 0; row < height; ++row)
    {
        // sourceStride is in pixels, so it is multiplied by the pixel size to step through the
        // source.
        const uint8_t* source = pixels + int64_t(row) * sourceStride * rect.bytesPerPixel;
        // Each row needs its own seek, because the file holds the rest of the image row between
        // two rows of the rectangle. A failure here leaves the earlier rows updated.
        if (!rect.file.Seek(rowStart + int64_t(row) * rect.header.width * rect.bytesPerPixel) ||
            !rect.file.Write(source, width * rect.bytesPerPixel))
            return false;
    }
    return true;
}

namespace {

// Weight of a grown-rectangle offset along one axis: a ramp up over the first
// 2 x feather offsets and down past the rectangle's own size, except near the
// image edges, where the source is taken whole.
float FeatherWeight(int offset, int position, int size, int feather, int imageSize)
{
    // Tested first, so border pixels within feather of the image edge get the full source; no
    // neighbouring rectangle lies beyond the edge to supply the rest.
    if (feather <= 0 || position < feather || position >= imageSize - feather)
        return 1.0f;
    // With feather 4 and size 32, offset 4 weighs 4 / 8 = 0.5 and offset 8 reaches 1.
    if (offset < 2 * feather)
        return float(offset) / float(2 * feather);
    // Mirrors the ramp up: with feather 4 and size 32, offset 36 weighs 0.5. A neighbour placed 32
    // further on has offset 4 at the same pixel, also 0.5, so the two weights add up to 1.
    if (offset >= size)
        return 1.0f - float(offset - size) / float(2 * feather);
    return 1.0f;
}

}  // namespace

// Adds a weighted source to what the file holds, so overlapping rectangles accumulate; on a file
// from WriteBlankTgaFile their weights sum to the full picture where the ramps meet. Calling it
// twice for one rectangle adds it twice.
bool BlendTgaFileRect(const uint8_t* pixels, const char* path, int x, int y, int width, int height, int featherX,
                      int featherY, int sourceStride, PixelFormat format)
{
    if (!pixels || width < 0 || height < 0 || featherX < 0 || featherY < 0)
        return false;
    TgaRectFile rect(path, format);
    if (!rect.ready)
        return false;
    // Only the first three bytes of a pixel are blended. In 32-bit files the alpha read from the
    // file is written back unchanged.
    const int colorBytes = rect.bytesPerPixel < 3 ? rect.bytesPerPixel : 3;
    const int64_t dataOffset = PixelDataOffset(rect.header);
    // The source must cover this grown area, feather margin included: pixels points at its top
    // left corner, not at (x, y).
    const int grownWidth = width + 2 * featherX;
    const int grownHeight = height + 2 * featherY;
    for (int rowOffset = 0; rowOffset < grownHeight; ++rowOffset)
    {
        const int row = y - featherY + rowOffset;
        // Parts outside the image are skipped, while the offset keeps counting, so the source
        // stays aligned with the file.
        if (row < 0 || row >= rect.header.height)
            continue;
        const float v = FeatherWeight(rowOffset, row, height, featherY, rect.header.height);
        for (int columnOffset = 0; columnOffset < grownWidth; ++columnOffset)
        {
            const int column = x - featherX + columnOffset;
            if (column < 0 || column >= rect.header.width)
                continue;
            // The weights of both axes are multiplied, so a corner where each is 0.5 takes a
            // quarter of the source.
            const float w = FeatherWeight(columnOffset, column, width, featherX, rect.header.width) * v;
            const int64_t position = dataOffset + (int64_t(row) * rect.header.width + column) * rect.bytesPerPixel;
            uint8_t filePixel[4] = {};
            if (!rect.file.Seek(position) || !rect.file.Read(filePixel, rect.bytesPerPixel))
                return false;
            const uint8_t* source =
                pixels + (int64_t(rowOffset) * sourceStride + columnOffset) * rect.bytesPerPixel;
            for (int c = 0; c < colorBytes; ++c)
            {
                // Added to the old value, not mixed with it, and therefore clamped: 200 at weight
                // 0.5 over 180 gives 280, stored as 255.
                const int blended = int(source[c] * w + filePixel[c]);
                filePixel[c] = uint8_t(blended > 255 ? 255 : blended);
            }
            // The read moved the file position past this pixel, so it has to be sought again
            // before writing. A failure leaves the pixels blended so far in the file.
            if (!rect.file.Seek(position) || !rect.file.Write(filePixel, rect.bytesPerPixel))
                return false;
        }
    }
    return true;
}

// ---- Row packers --------------------------------------------------------------------------

namespace {

// The formats whose TGA packing differs from the general conversion out of
// RGBA8888 (RGB565 packs nothing at all).
constexpr RowConverterEntry kTgaOwnRowPackers[] = {
    {PixelFormat::I8, PackI8},
    {PixelFormat::IA88, PackIA88},
    {PixelFormat::RGB888_BLUESCREEN, PackRGB888BlueScreen},
    {PixelFormat::BGR888_BLUESCREEN, PackBGR888BlueScreen},
    {PixelFormat::BGRX8888, PackBGRX8888},
    {PixelFormat::BGRX5551, PackBGRX5551},
    {PixelFormat::RGB565, PackNothing},
};

// The formats the general conversion out of RGBA8888 packs as they are.
constexpr PixelFormat kTgaGeneralPackFormats[] = {
    PixelFormat::RGBA8888, PixelFormat::ABGR8888, PixelFormat::RGB888,   PixelFormat::BGR888,
    PixelFormat::A8,       PixelFormat::ARGB8888, PixelFormat::BGRA8888, PixelFormat::BGR565,
};

}  // namespace

PixelRowConverter GetTgaRowPacker(PixelFormat destinationFormat)
{
    // A format with its own TGA packing must not reach the general converter, whose output
    // differs. The two lists share no format, and a format in neither gives null, which callers
    // have to check.
    for (const RowConverterEntry& row : kTgaOwnRowPackers)
        if (row.format == destinationFormat)
            return row.convert;
    for (const PixelFormat format : kTgaGeneralPackFormats)
        if (format == destinationFormat)
            return GetRowConverterFromRGBA8888(destinationFormat);
    return nullptr;
}
