// The image library's plain in-memory picture: a rectangle of pixels of one
// PixelFormat with its own row stride, either owning its pixel memory (one
// block of height x stride bytes from the host allocator) or looking at
// memory someone else owns.
//
// Pixel (x, y) starts at pixels + x * bytesPerPixel + y * stride; rows run
// top to bottom. Colours passed to and from the per-pixel operations are four
// bytes red, green, blue, alpha; as a 32-bit value red is the low byte.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "image/pixelformat.h"

struct Bitmap_t
{
    Bitmap_t() = default;
    ~Bitmap_t() { Clear(); }
    Bitmap_t(const Bitmap_t&) = delete;
    Bitmap_t& operator=(const Bitmap_t&) = delete;

    // Width and height above 0 and pixel memory present.
    bool IsValid() const { return width > 0 && height > 0 && pixels != nullptr; }

    // Frees owned pixel memory and makes the bitmap empty.
    void Clear();

    // An owned bitmap with undefined contents; stride 0 means tightly packed.
    // Keeps the memory and its contents when only the format changes. A
    // width or height below 1, a stride shorter than a row, a size beyond
    // the int range or a failed allocation leave the bitmap empty.
    void Init(int newWidth, int newHeight, PixelFormat newFormat, int newStride = 0);

    // Describes the given memory (stride 0: tightly packed); with
    // takeOwnership it is freed through the host allocator with the bitmap.
    void SetBuffer(int newWidth, int newHeight, PixelFormat newFormat, unsigned char* memory, bool takeOwnership,
                   int newStride = 0);

    // Copies every field of other but the ownership flag. With takeOwnership
    // an owning other hands its memory over (it keeps pointing at it, no
    // longer owning it); otherwise this bitmap is a non-owning view.
    void TakeFrom(Bitmap_t& other, bool takeOwnership);

    // RGBA8888 and ABGR8888 only: other formats read as opaque magenta and
    // are not written. The caller keeps x and y inside the picture.
    uint32_t GetColor(int x, int y) const;
    void SetColor(int x, int y, uint32_t color);

    // Replaces this bitmap by a copy of a rectangle of source (null or this
    // bitmap: this bitmap). A rectangle that leaves the source changes nothing.
    void Crop(int x, int y, int cropWidth, int cropHeight, Bitmap_t* source = nullptr);

    // Copies a rectangle of source to (dstX, dstY), pixel by pixel through
    // GetColor and SetColor. The source rectangle must lie inside the source;
    // the part that falls outside this bitmap is cut off.
    void Blit(const Bitmap_t& source, int srcX, int srcY, int blitWidth, int blitHeight, int dstX, int dstY);
    void BlitWhole(const Bitmap_t& source, int dstX, int dstY);

    unsigned char* PixelAt(int x, int y) const
    {
        return pixels + ptrdiff_t(x) * bytesPerPixel + ptrdiff_t(y) * stride;
    }

    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int stride = 0;
    bool ownsPixels = false;
    PixelFormat format = PixelFormat::UNKNOWN;
    unsigned char* pixels = nullptr;
};

// Opaque magenta, the colour of pixels in formats without per-pixel access.
constexpr uint32_t BITMAP_NO_ACCESS_COLOR = 0xFFFF00FFu;

constexpr uint32_t MakeColorRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16) | (uint32_t(alpha) << 24);
}
