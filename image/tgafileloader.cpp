// Uncompressed 24- and 32-bit true-colour TGA files to RGBA pixels.
#include <stdio.h>
#include <string.h>

#include "foundation/pathmatch.h"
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

// Reads the pixel data into the start of pixels; bytes the file does not
// hold are zero, with a warning.
void ReadPixelData(FILE* file, const char* path, unsigned char* pixels, size_t bytes)
{
    size_t read = fread(pixels, 1, bytes, file);
    if (read < bytes)
    {
        Warning("TGA: %s ends %zu bytes short of its pixel data\n", path, bytes - read);
        memset(pixels + read, 0, bytes - read);
    }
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

unsigned char* LoadTgaFileRGBA(const char* path, int& width, int& height, int& result, TgaFileHeader_t& header)
{
    FILE* file = path ? OpenFileResolvingCase(path, "rb") : nullptr;
    if (!file)
    {
        result = IMAGE_RESULT_READ_FAILED;
        return nullptr;
    }
    if (!ReadTgaFileHeader(file, header))
    {
        Warning("TGA: %s ends inside its header\n", path);
        fclose(file);
        result = IMAGE_RESULT_DECODE_FAILED;
        return nullptr;
    }
    if (!IsSupportedLayout(header))
    {
        fclose(file);
        result = IMAGE_RESULT_UNSUPPORTED_TGA;
        return nullptr;
    }
    const int bytes = GetImageMemorySize(header.width, header.height, 1, PixelFormat::RGBA8888, false);
    if (bytes <= 0)
    {
        Warning("TGA: %s has an unsupported size of %d x %d pixels\n", path, header.width, header.height);
        fclose(file);
        result = IMAGE_RESULT_UNSUPPORTED;
        return nullptr;
    }
    unsigned char* pixels = static_cast<unsigned char*>(g_pMemAlloc->Alloc(size_t(bytes)));
    if (!pixels)
    {
        fclose(file);
        result = IMAGE_RESULT_OUT_OF_MEMORY;
        return nullptr;
    }

    const long colorMapBytes = long(header.colorMapLength) * header.colorMapEntryBits / 8;
    fseek(file, long(header.idLength) + colorMapBytes, SEEK_CUR);
    const int64_t pixelCount = int64_t(header.width) * header.height;
    ReadPixelData(file, path, pixels, size_t(pixelCount) * (header.bitsPerPixel / 8));
    fclose(file);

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
    width = header.width;
    height = header.height;
    result = IMAGE_RESULT_OK;
    return pixels;
}
