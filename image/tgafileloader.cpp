// Uncompressed 24- and 32-bit true-colour TGA files to RGBA pixels.
#include <stdio.h>
#include <string.h>

#include "image/imageloader.h"
#include "image/pixelformat.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

constexpr uint8_t kTrueColorImage = 2;

bool ReadByte(FILE* file, uint8_t& value)
{
    int c = fgetc(file);
    value = c == EOF ? 0 : uint8_t(c);
    return c != EOF;
}

bool ReadLittleEndianShort(FILE* file, uint16_t& value)
{
    uint8_t low = 0, high = 0;
    bool complete = ReadByte(file, low) && ReadByte(file, high);
    value = uint16_t(low | (high << 8));
    return complete;
}

bool IsSupportedLayout(const TgaFileHeader_t& header)
{
    return header.imageType == kTrueColorImage && !(header.descriptor & TGA_DESCRIPTOR_RIGHT_TO_LEFT) &&
           (header.bitsPerPixel == 24 || header.bitsPerPixel == 32);
}

// Blue-green-red file pixels, packed at the start of the block, spread to
// red-green-blue-alpha, last pixel first so that nothing is overwritten
// before it is read.
void WidenBgrToRgba(unsigned char* pixels, int64_t count)
{
    for (int64_t i = count - 1; i >= 0; --i)
    {
        const unsigned char* bgr = pixels + i * 3;
        unsigned char blue = bgr[0], green = bgr[1], red = bgr[2];
        unsigned char* rgba = pixels + i * 4;
        rgba[0] = red;
        rgba[1] = green;
        rgba[2] = blue;
        rgba[3] = 255;
    }
}

void SwapRedAndBlue(unsigned char* pixels, int64_t count)
{
    for (int64_t i = 0; i < count; ++i, pixels += 4)
    {
        unsigned char blue = pixels[0];
        pixels[0] = pixels[2];
        pixels[2] = blue;
    }
}

void FlipRows(unsigned char* pixels, int width, int height)
{
    const size_t rowBytes = size_t(width) * 4;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        unsigned char* a = pixels + size_t(top) * rowBytes;
        unsigned char* b = pixels + size_t(bottom) * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
        {
            unsigned char keep = a[i];
            a[i] = b[i];
            b[i] = keep;
        }
    }
}

// Bytes from the file's current position to its end; -1 when the file
// cannot say.
int64_t BytesToEnd(FILE* file)
{
    const long here = ftell(file);
    if (here < 0 || fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = ftell(file);
    if (end < 0 || fseek(file, here, SEEK_SET) != 0)
        return -1;
    return int64_t(end) - here;
}

// The size the editor can use and whose pixel memory an int can count.
bool IsSupportedSize(const TgaFileHeader_t& header)
{
    return header.width <= kMaxImageSide && header.height <= kMaxImageSide &&
           GetImageMemorySize(header.width, header.height, 1, PixelFormat::RGBA8888, false) > 0;
}

// Moves past the image ID and the colour map to the pixel data and checks
// that the file holds all of it, so that a short file never makes the
// loader take memory for a picture it cannot fill.
bool SeekToCompletePixelData(FILE* file, const char* path, const TgaFileHeader_t& header, size_t pixelBytes)
{
    const int64_t skipped = int64_t(header.idLength) + int64_t(header.colorMapLength) * header.colorMapEntryBits / 8;
    const int64_t available = BytesToEnd(file) - skipped;
    if (available < int64_t(pixelBytes))
    {
        Warning("TGA: %s ends %lld bytes short of its pixel data\n", path,
                static_cast<long long>(int64_t(pixelBytes) - (available > 0 ? available : 0)));
        return false;
    }
    return fseek(file, long(skipped), SEEK_CUR) == 0;
}

}  // namespace

bool ReadTgaFileHeader(FILE* file, TgaFileHeader_t& header)
{
    memset(&header, 0, sizeof(header));
    if (!file)
        return false;
    return ReadByte(file, header.idLength) && ReadByte(file, header.colorMapType) &&
           ReadByte(file, header.imageType) && ReadLittleEndianShort(file, header.colorMapFirstIndex) &&
           ReadLittleEndianShort(file, header.colorMapLength) && ReadByte(file, header.colorMapEntryBits) &&
           ReadLittleEndianShort(file, header.xOrigin) && ReadLittleEndianShort(file, header.yOrigin) &&
           ReadLittleEndianShort(file, header.width) && ReadLittleEndianShort(file, header.height) &&
           ReadByte(file, header.bitsPerPixel) && ReadByte(file, header.descriptor);
}

namespace {

int64_t PixelCountOf(const TgaFileHeader_t& header) { return int64_t(header.width) * header.height; }

size_t FilePixelBytesOf(const TgaFileHeader_t& header)
{
    return size_t(PixelCountOf(header)) * (header.bitsPerPixel / 8);
}

// Reads and checks the header and leaves the file at its pixels; the
// result code of the first check that fails, else IMAGE_RESULT_OK.
int StartTgaPixelRead(FILE* file, const char* path, TgaFileHeader_t& header)
{
    if (!ReadTgaFileHeader(file, header))
    {
        Warning("TGA: %s ends inside its header\n", path);
        return IMAGE_RESULT_DECODE_FAILED;
    }
    if (!IsSupportedLayout(header))
        return IMAGE_RESULT_UNSUPPORTED_TGA;
    if (!IsSupportedSize(header))
    {
        Warning("TGA: %s has an unsupported size of %d x %d pixels\n", path, header.width, header.height);
        return IMAGE_RESULT_UNSUPPORTED;
    }
    if (!SeekToCompletePixelData(file, path, header, FilePixelBytesOf(header)))
        return IMAGE_RESULT_DECODE_FAILED;
    return IMAGE_RESULT_OK;
}

// The file's pixels as they are stored, in a block large enough for them as
// RGBA8888; null, with the result code, when the block or the read fails.
unsigned char* ReadTgaPixels(FILE* file, const char* path, const TgaFileHeader_t& header, int& result)
{
    unsigned char* pixels = static_cast<unsigned char*>(g_pMemAlloc->Alloc(size_t(PixelCountOf(header)) * 4));
    if (!pixels)
    {
        result = IMAGE_RESULT_OUT_OF_MEMORY;
        return nullptr;
    }
    const size_t filePixelBytes = FilePixelBytesOf(header);
    if (fread(pixels, 1, filePixelBytes, file) != filePixelBytes)
    {
        Warning("TGA: %s could not be read\n", path);
        g_pMemAlloc->Free(pixels);
        result = IMAGE_RESULT_READ_FAILED;
        return nullptr;
    }
    return pixels;
}

// Stored pixels to RGBA8888 rows from the top down, the header updated to say so.
void ConvertToTopDownRGBA(unsigned char* pixels, TgaFileHeader_t& header)
{
    const int64_t pixelCount = PixelCountOf(header);
    if (header.bitsPerPixel == 24)
    {
        WidenBgrToRgba(pixels, pixelCount);
        header.bitsPerPixel = 32;
    }
    else
    {
        SwapRedAndBlue(pixels, pixelCount);
    }
    if (!(header.descriptor & TGA_DESCRIPTOR_TOP_TO_BOTTOM))
    {
        FlipRows(pixels, header.width, header.height);
        header.descriptor |= TGA_DESCRIPTOR_TOP_TO_BOTTOM;
    }
}

}  // namespace

unsigned char* LoadTgaFileRGBA(const char* path, int& width, int& height, int& result, TgaFileHeader_t& header)
{
    FILE* file = OpenImageFile(path, result);
    if (!file)
        return nullptr;
    result = StartTgaPixelRead(file, path, header);
    unsigned char* pixels = result == IMAGE_RESULT_OK ? ReadTgaPixels(file, path, header, result) : nullptr;
    fclose(file);
    if (!pixels)
        return nullptr;
    ConvertToTopDownRGBA(pixels, header);
    width = header.width;
    height = header.height;
    result = IMAGE_RESULT_OK;
    return pixels;
}
