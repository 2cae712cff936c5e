/*
 * Holds a picture's description and its pixel memory together. Init allocates a block, SetBuffer
 * and TakeFrom point at an existing one, and all three go through Clear first, so memory the
 * bitmap owned is released before its fields are replaced. Crop copies raw rows and takes over the
 * source's format, while Blit goes pixel by pixel through GetColor and SetColor, which lets it
 * convert between the two byte orders those know. The ownership flag decides who frees a block, so
 * at each hand-over it moves rather than being copied.
 */
#include "image/bitmap.h"

#include <limits.h>
#include <string.h>

#include "keel/memalloc.h"

namespace {

int TightStride(int width, PixelFormat format)
{
    return width * GetPixelFormatInfo(format).bytesPerPixel;
}

// The rectangle lies inside the bitmap (its size itself may be anything).
bool RectInside(const Bitmap_t& bitmap, int x, int y, int rectWidth, int rectHeight)
{
    // The sums are 64-bit so that a large x plus a large width cannot wrap round and pass as
    // inside.
    return x >= 0 && y >= 0 && int64_t(x) + rectWidth <= bitmap.width && int64_t(y) + rectHeight <= bitmap.height;
}

// Shortens a span that starts before 0 or runs past limit; the source start
// moves with a clipped destination start so that pixels keep their places.
void ClipSpan(int& dst, int& src, int& length, int limit)
{
    // With dst -3, src 5, length 10 and limit 4, the start moves to dst 0, src 8, length 7, and
    // the limit then cuts the length to 4. A span wholly outside ends with a length of 0 or less,
    // which the caller has to test.
    if (dst < 0)
    {
        length += dst;
        if (length <= 0)
            return;
        src -= dst;
        dst = 0;
    }
    if (int64_t(dst) + length > limit)
        length = limit - dst;
}

}  // namespace

void Bitmap_t::Clear()
{
    if (ownsPixels && pixels)
        g_pMemAlloc->Free(pixels);
    width = 0;
    height = 0;
    bytesPerPixel = 0;
    stride = 0;
    ownsPixels = false;
    format = PixelFormat::UNKNOWN;
    pixels = nullptr;
}

void Bitmap_t::Init(int newWidth, int newHeight, PixelFormat newFormat, int newStride)
{
    if (newWidth <= 0 || newHeight <= 0)
    {
        Clear();
        return;
    }
    int newBytesPerPixel = GetPixelFormatInfo(newFormat).bytesPerPixel;
    int64_t rowBytes = int64_t(newWidth) * newBytesPerPixel;
    // A packed row too long for an int gets stride -1, which the check below rejects as shorter
    // than the row.
    if (newStride == 0)
        newStride = rowBytes <= INT_MAX ? int(rowBytes) : -1;
    // A short stride would make rows overlap and the last row leave the block.
    int64_t size = int64_t(newHeight) * newStride;
    if (newStride < rowBytes || size > INT_MAX)
    {
        Clear();
        return;
    }

    // Only an owned block is kept; a view of the same shape gets memory of its own. The bytes are
    // not converted, so going from RGBA8888 to ABGR8888 merely changes how they are read.
    if (ownsPixels && pixels && width == newWidth && height == newHeight && stride == newStride &&
        bytesPerPixel == newBytesPerPixel)
    {
        format = newFormat;
        return;
    }

    // Clearing first also means that a failed allocation leaves an empty bitmap, as the fields are
    // set only once memory is there.
    Clear();
    unsigned char* memory = static_cast<unsigned char*>(g_pMemAlloc->Alloc(size_t(size)));
    if (!memory)
        return;
    width = newWidth;
    height = newHeight;
    bytesPerPixel = newBytesPerPixel;
    stride = newStride;
    format = newFormat;
    pixels = memory;
    ownsPixels = true;
}

void Bitmap_t::SetBuffer(int newWidth, int newHeight, PixelFormat newFormat, unsigned char* memory,
                         bool takeOwnership, int newStride)
{
    // Frees the block owned so far, so memory must not be that same block.
    Clear();
    width = newWidth;
    height = newHeight;
    format = newFormat;
    bytesPerPixel = GetPixelFormatInfo(newFormat).bytesPerPixel;
    stride = newStride != 0 ? newStride : TightStride(newWidth, newFormat);
    pixels = memory;
    ownsPixels = takeOwnership;
}

void Bitmap_t::TakeFrom(Bitmap_t& other, bool takeOwnership)
{
    // Without this test Clear would wipe the very fields that are to be copied.
    if (&other == this)
        return;
    Clear();
    width = other.width;
    height = other.height;
    bytesPerPixel = other.bytesPerPixel;
    stride = other.stride;
    format = other.format;
    pixels = other.pixels;
    // Exactly one of the two frees the block. The other stays a view, usable only while the new
    // owner keeps the memory.
    if (takeOwnership && other.ownsPixels)
    {
        ownsPixels = true;
        other.ownsPixels = false;
    }
}

uint32_t Bitmap_t::GetColor(int x, int y) const
{
    const unsigned char* pixel = PixelAt(x, y);
    switch (format)
    {
    case PixelFormat::RGBA8888: return MakeColorRGBA(pixel[0], pixel[1], pixel[2], pixel[3]);
    case PixelFormat::ABGR8888: return MakeColorRGBA(pixel[3], pixel[2], pixel[1], pixel[0]);
    default: return BITMAP_NO_ACCESS_COLOR;
    }
}

void Bitmap_t::SetColor(int x, int y, uint32_t color)
{
    // Colour 0x80402010 splits into red 0x10, green 0x20, blue 0x40 and alpha 0x80; ABGR8888
    // stores it as bytes 80 40 20 10.
    const unsigned char red = uint8_t(color), green = uint8_t(color >> 8), blue = uint8_t(color >> 16),
                        alpha = uint8_t(color >> 24);
    unsigned char* pixel = PixelAt(x, y);
    switch (format)
    {
    case PixelFormat::RGBA8888:
        pixel[0] = red;
        pixel[1] = green;
        pixel[2] = blue;
        pixel[3] = alpha;
        break;
    case PixelFormat::ABGR8888:
        pixel[0] = alpha;
        pixel[1] = blue;
        pixel[2] = green;
        pixel[3] = red;
        break;
    default: break;
    }
}

void Bitmap_t::Crop(int x, int y, int cropWidth, int cropHeight, Bitmap_t* source)
{
    if (!source)
        source = this;
    if (!source->IsValid() || !RectInside(*source, x, y, cropWidth, cropHeight))
        return;

    // Cropping in place copies out of the old memory, which this bitmap hands
    // to a temporary first and which goes when the temporary does.
    Bitmap_t previous;
    if (source == this)
    {
        // Handing over ownership clears this bitmap's flag, so Init neither frees the old block
        // nor reuses it while it is being read.
        previous.TakeFrom(*this, ownsPixels);
        source = &previous;
    }

    // The copy is tightly packed whatever the source's stride. A crop size below 1 passes the
    // inside test but leaves this bitmap empty here.
    Init(cropWidth, cropHeight, source->format, 0);
    if (!IsValid())
        return;
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    for (int row = 0; row < height; ++row)
        memcpy(PixelAt(0, row), source->PixelAt(x, y + row), rowBytes);
}

void Bitmap_t::Blit(const Bitmap_t& source, int srcX, int srcY, int blitWidth, int blitHeight, int dstX, int dstY)
{
    if (!IsValid() || !source.IsValid() || !RectInside(source, srcX, srcY, blitWidth, blitHeight))
        return;
    ClipSpan(dstX, srcX, blitWidth, width);
    ClipSpan(dstY, srcY, blitHeight, height);
    if (blitWidth <= 0 || blitHeight <= 0)
        return;
    for (int row = 0; row < blitHeight; ++row)
    {
        for (int column = 0; column < blitWidth; ++column)
            SetColor(dstX + column, dstY + row, source.GetColor(srcX + column, srcY + row));
    }
}

void Bitmap_t::BlitWhole(const Bitmap_t& source, int dstX, int dstY)
{
    Blit(source, 0, 0, source.width, source.height, dstX, dstY);
}
