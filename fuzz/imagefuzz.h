// Checks shared by the image targets: a picture that loads has the size it
// claims, and every byte of that size can be read.
#pragma once

#include "fuzz/fuzzsupport.h"
#include "image/bitmap.h"
#include "image/imageloader.h"
#include "image/pixelformat.h"

namespace fuzz {

// Reads every byte, so that memory shorter than claimed shows under the sanitizer.
inline unsigned TouchBytes(const unsigned char* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

inline void CheckPicture(int width, int height, int bytesPerPixel, const unsigned char* pixels, size_t rowBytes)
{
    FUZZ_CHECK(width > 0 && height > 0 && pixels != nullptr);
    FUZZ_CHECK(rowBytes >= size_t(width) * size_t(bytesPerPixel));
    volatile unsigned sum = TouchBytes(pixels, rowBytes * size_t(height - 1) + size_t(width) * bytesPerPixel);
    (void)sum;
}

inline void CheckBitmap(const Bitmap_t& bitmap)
{
    FUZZ_CHECK(bitmap.IsValid());
    FUZZ_CHECK(bitmap.bytesPerPixel == GetPixelFormatInfo(bitmap.format).bytesPerPixel);
    CheckPicture(bitmap.width, bitmap.height, bitmap.bytesPerPixel, bitmap.pixels, size_t(bitmap.stride));
}

// Pictures the editor cannot use are refused by every reader of them.
inline void CheckWithinCeiling(int width, int height)
{
    FUZZ_CHECK(width <= kMaxImageSide && height <= kMaxImageSide);
}

// PNG and JPEG pictures also keep within the pixel budget.
inline void CheckWithinPixelBudget(int width, int height)
{
    FUZZ_CHECK(int64_t(width) * height <= kMaxCompressedImagePixels);
}

}  // namespace fuzz
