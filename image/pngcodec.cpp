// PNG decoding and encoding through libpng, reading from and writing to a
// CUtlBuffer through our own I/O callbacks. libpng reports errors by jumping
// back to the set-up point of the call in progress; nothing between the
// set-up and the jump may need a destructor.
#include <limits.h>
#include <setjmp.h>
#include <stdint.h>
#include <string.h>

#include <png.h>
#include <zlib.h>

#include "foundation/utlbuffer.h"
#include "foundation/wholefile.h"
#include "host/hostinterfaces.h"
#include "image/imageloader.h"
#include "image/pixelformat.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

constexpr int kSignatureBytes = 8;
constexpr int kRgbaChannels = 4;
// The header chunk follows the signature: length, "IHDR", 13 bytes of data
// starting with width and height, then the checksum of type and data.
constexpr int kHeaderChunkTypeAt = kSignatureBytes + 4;
constexpr int kHeaderChunkChecksumAt = kHeaderChunkTypeAt + 4 + 13;
constexpr int kHeaderChunkEnd = kHeaderChunkChecksumAt + 4;
constexpr png_alloc_size_t kMaxPngChunkBytes = 8 * 1024 * 1024;

uint32_t BigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Refuses (with a message) a picture larger than the editor can use: a side
// past the ceiling, or more pixels than a compressed picture may have.
bool SizeWithinLimits(uint32_t width, uint32_t height)
{
    if (width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide))
    {
        Warning("PNG: image of %u x %u pixels is larger than %d pixels a side\n", width, height, kMaxImageSide);
        return false;
    }
    if (int64_t(width) * height > kMaxCompressedImagePixels)
    {
        Warning("PNG: image of %u x %u pixels has more than %lld pixels\n", width, height,
                static_cast<long long>(kMaxCompressedImagePixels));
        return false;
    }
    return true;
}

// The size check on the header as it stands in the data, before anything is
// allocated for the picture. A header that is cut short or damaged is left
// to the decoder, which reports it as such.
bool HeaderSizeWithinLimits(CUtlBuffer& buffer)
{
    const unsigned char* header = static_cast<const unsigned char*>(buffer.PeekPointer(kHeaderChunkEnd));
    if (!header || memcmp(header + kHeaderChunkTypeAt, "IHDR", 4) != 0)
        return true;
    const uLong checksum = crc32(0, header + kHeaderChunkTypeAt, uInt(kHeaderChunkChecksumAt - kHeaderChunkTypeAt));
    if (uint32_t(checksum) != BigEndian32(header + kHeaderChunkChecksumAt))
        return true;
    return SizeWithinLimits(BigEndian32(header + kHeaderChunkTypeAt + 4), BigEndian32(header + kHeaderChunkTypeAt + 8));
}

void PngError(png_structp png, png_const_charp message)
{
    Warning("PNG: %s\n", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message)
{
    DevWarning("PNG: %s\n", message);
}

CUtlBuffer& IoBuffer(png_structp png)
{
    return *static_cast<CUtlBuffer*>(png_get_io_ptr(png));
}

void PngReadFromUtlBuffer(png_structp png, png_bytep destination, size_t length)
{
    CUtlBuffer& buffer = IoBuffer(png);
    if (length > size_t(INT_MAX) || int64_t(length) > buffer.GetBytesRemaining())
        png_error(png, "the data ends early");
    buffer.ReadBytes(destination, int(length));
    if (buffer.GetErrorBits() & CUtlBuffer::GET_OVERFLOW_ERROR)
        png_error(png, "the data could not be read");
}

void PngWriteToUtlBuffer(png_structp png, png_bytep source, size_t length)
{
    CUtlBuffer& buffer = IoBuffer(png);
    if (length > size_t(INT_MAX))
        png_error(png, "a write is too large");
    buffer.WriteBytes(source, int(length));
    if (buffer.GetErrorBits() & CUtlBuffer::PUT_OVERFLOW_ERROR)
        png_error(png, "the output buffer is full");
}

void PngFlushNothing(png_structp)
{
}

// Row pointers, one per row, stepping by rowBytes from pixels; null when
// they cannot be allocated.
png_bytep* AllocRowPointers(unsigned char* pixels, int height, size_t rowBytes)
{
    if (int64_t(height) * int64_t(sizeof(png_bytep)) > INT_MAX)
        return nullptr;
    png_bytep* rows = static_cast<png_bytep*>(g_pMemAlloc->Alloc(size_t(height) * sizeof(png_bytep)));
    if (!rows)
        return nullptr;
    for (int row = 0; row < height; ++row)
        rows[row] = pixels + size_t(row) * rowBytes;
    return rows;
}

void FreeIfSet(void* block)
{
    if (block)
        g_pMemAlloc->Free(block);
}

// Every layout becomes 8-bit RGBA.
void RequestRgba(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

}  // namespace

unsigned char* LoadPngFileRGBA(const char* path, int& width, int& height, int& result)
{
    CUtlBuffer file;
    if (!ReadWholeFile(path, file))
    {
        result = IMAGE_RESULT_READ_FAILED;
        return nullptr;
    }
    unsigned char* pixels = DecodePngBufferRGBA(file, width, height, result);
    file.Purge();
    return pixels;
}

namespace {

// The early look at the buffer: a PNG signature and a header size within
// the limits.
int CheckPngStart(CUtlBuffer& buffer)
{
    const void* signature = buffer.PeekPointer(kSignatureBytes);
    if (!signature || png_sig_cmp(static_cast<png_const_bytep>(signature), 0, kSignatureBytes) != 0)
        return IMAGE_RESULT_DECODE_FAILED;
    if (!HeaderSizeWithinLimits(buffer))
        return IMAGE_RESULT_UNSUPPORTED;
    return IMAGE_RESULT_OK;
}

// The layout libpng will decode to: 8-bit RGBA rows without padding, of a
// size within the limits whose memory an int counts (bytes receives it).
int CheckDecodedLayout(png_structp png, png_infop info, int& bytes)
{
    const int imageWidth = int(png_get_image_width(png, info));
    const int imageHeight = int(png_get_image_height(png, info));
    const size_t rowBytes = png_get_rowbytes(png, info);
    bytes = 0;
    if (png_get_channels(png, info) != kRgbaChannels || rowBytes != size_t(imageWidth) * kRgbaChannels)
        return IMAGE_RESULT_UNSUPPORTED;
    // Checked again on the size libpng read, so that the pixel memory never
    // rests on the early look at the header alone.
    if (!SizeWithinLimits(uint32_t(imageWidth), uint32_t(imageHeight)))
        return IMAGE_RESULT_UNSUPPORTED;
    bytes = GetImageMemorySize(imageWidth, imageHeight, 1, PixelFormat::RGBA8888, false);
    if (bytes <= 0)
    {
        Warning("PNG: %d x %d pixels are too many to decode\n", imageWidth, imageHeight);
        return IMAGE_RESULT_UNSUPPORTED;
    }
    return IMAGE_RESULT_OK;
}

}  // namespace

unsigned char* DecodePngBufferRGBA(CUtlBuffer& buffer, int& width, int& height, int& result)
{
    result = CheckPngStart(buffer);
    if (result != IMAGE_RESULT_OK)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        result = IMAGE_RESULT_OUT_OF_MEMORY;
        return nullptr;
    }

    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        FreeIfSet(rows);
        FreeIfSet(pixels);
        png_destroy_read_struct(&png, &info, nullptr);
        result = IMAGE_RESULT_DECODE_FAILED;
        return nullptr;
    }
    // Backstops for what the header check above cannot see: no side past the
    // ceiling, and no ancillary chunk (or its decompressed text) past a few MB.
    png_set_user_limits(png, png_uint_32(kMaxImageSide), png_uint_32(kMaxImageSide));
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_read_fn(png, &buffer, PngReadFromUtlBuffer);
    png_read_info(png, info);
    RequestRgba(png, info);

    const int imageWidth = int(png_get_image_width(png, info));
    const int imageHeight = int(png_get_image_height(png, info));
    const size_t rowBytes = png_get_rowbytes(png, info);
    int bytes = 0;
    int status = CheckDecodedLayout(png, info, bytes);
    if (status == IMAGE_RESULT_OK)
    {
        pixels = static_cast<unsigned char*>(g_pMemAlloc->Alloc(size_t(bytes)));
        rows = pixels ? AllocRowPointers(pixels, imageHeight, rowBytes) : nullptr;
        if (!rows)
        {
            FreeIfSet(pixels);
            pixels = nullptr;
            status = IMAGE_RESULT_OUT_OF_MEMORY;
        }
    }
    if (status == IMAGE_RESULT_OK)
    {
        png_read_image(png, rows);
        png_read_end(png, nullptr);
        g_pMemAlloc->Free(rows);
        width = imageWidth;
        height = imageHeight;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    result = status;
    return pixels;
}

int EncodePngToBuffer(const unsigned char* pixels, int width, int height, CUtlBuffer& out, int rowStride)
{
    if (!pixels)
        return IMAGE_RESULT_READ_FAILED;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return IMAGE_RESULT_OUT_OF_MEMORY;
    }

    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        FreeIfSet(rows);
        png_destroy_write_struct(&png, &info);
        return IMAGE_RESULT_OUT_OF_MEMORY;
    }
    png_set_write_fn(png, &out, PngWriteToUtlBuffer, PngFlushNothing);
    // Refuses (through PngError) sizes below 1 before any row is touched.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    const size_t rowBytes = rowStride > 0 ? size_t(rowStride) : size_t(width) * kRgbaChannels;
    rows = AllocRowPointers(const_cast<unsigned char*>(pixels), height, rowBytes);
    int status = IMAGE_RESULT_OUT_OF_MEMORY;
    if (rows)
    {
        png_write_info(png, info);
        png_write_image(png, rows);
        png_write_end(png, nullptr);
        g_pMemAlloc->Free(rows);
        status = IMAGE_RESULT_OK;
    }
    png_destroy_write_struct(&png, &info);
    return status;
}
