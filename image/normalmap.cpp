/*
 * Builds and converts normal maps and turns pixel images around. Normals are floats only while a
 * pixel is worked on: EncodeComponent packs them into bytes around 128 and the renormalising pass
 * unpacks them to match, while the du/dv conversions work on the bytes directly. The orientation
 * routines move whole pixels without looking inside them; all depend on MovablePixelSize and
 * return false, with nothing written, for a format it refuses.
 */
#include "image/normalmap.h"

#include <string.h>

#include "math/vector.h"

namespace {

constexpr int kMaxBytesPerPixel = 16;

// ---- Normal encoding ----------------------------------------------------------------

uint8_t EncodeComponent(float component)
{
    // Expects -1 to 1, which become 1 to 255 with 0 at 128; the fraction is cut off.
    return uint8_t(component * 127.0f + 128.0f);
}

// Alpha comes by value, so the pixel may be the one it was read from, as when renormalising in
// place.
void WriteNormal(const Vec3& normal, uint8_t alpha, uint8_t* pixel)
{
    pixel[0] = EncodeComponent(normal.x);
    pixel[1] = EncodeComponent(normal.y);
    pixel[2] = EncodeComponent(normal.z);
    pixel[3] = alpha;
}

uint8_t SignedOffset(uint8_t value)
{
    return uint8_t(value - 127);
}

// ---- Pixel moves ------------------------------------------------------------------

// Bytes per pixel of a format the orientation routines can move, else 0.
int MovablePixelSize(PixelFormat format)
{
    if (IsBlockCompressed(format))
        return 0;
    const int bytes = GetPixelFormatInfo(format).bytesPerPixel;
    // A larger pixel would overrun the scratch space in RotateImageLeft.
    return bytes <= kMaxBytesPerPixel ? bytes : 0;
}

void SwapBytes(uint8_t* a, uint8_t* b, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const uint8_t held = a[i];
        a[i] = b[i];
        b[i] = held;
    }
}

// Rows of a flip: tightly packed on the source side, at the stride on the
// destination side.
struct FlipRows
{
    int pixelSize;
    int sourceBytes;
    int destinationStride;
};

bool GetFlipRows(PixelFormat format, int width, int destinationStride, FlipRows& rows)
{
    rows.pixelSize = MovablePixelSize(format);
    rows.sourceBytes = width * rows.pixelSize;
    // A stride of 0 means packed rows: width 3 at 4 bytes gives 12.
    rows.destinationStride = destinationStride ? destinationStride : rows.sourceBytes;
    return rows.pixelSize != 0;
}

}  // namespace

// ---- Normal maps ------------------------------------------------------------------------

void ConvertHeightMapToNormalMap(const uint8_t* heights, int width, int height, uint8_t* normals, float bumpScale)
{
    if (width < 1 || height < 1)
        return;
    const float scale = bumpScale * (1.0f / 255.0f);
    const float inverseSide = 1.0f / float(width > height ? width : height);
    // Each source pixel is two bytes, the height and then the alpha that is passed through.
    auto heightAt = [&](int x, int y) { return float(heights[2 * (y * width + x)]); };

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const float here = heightAt(x, y);
            // The last column and row take their neighbour from the first, so a tiling height map
            // gives normals without a seam.
            const float dx = scale * (heightAt((x + 1) % width, y) - here);
            const float dy = scale * (heightAt(x, (y + 1) % height) - here);
            // This is (-dx, -dy, inverseSide) times inverseSide, so the same step in height tilts
            // the normal more in a larger image. At side 256 and bumpScale 1, a rise of one height
            // level to the right gives about (-0.71, 0, 0.71). The positive z keeps the length
            // above zero.
            Vec3 normal(-inverseSide * dx, -inverseSide * dy, inverseSide * inverseSide);
            NormalizeVec3(normal);
            const int pixel = y * width + x;
            WriteNormal(normal, heights[2 * pixel + 1], normals + 4 * pixel);
        }
    }
}

void ConvertNormalMapToDUDVMapUVWQ8888(const uint8_t* normals, int width, int height, uint8_t* destination)
{
    for (int i = 0; i < width * height * 4; ++i)
        destination[i] = SignedOffset(normals[i]);
}

void ConvertNormalMapToDUDVMapUVLX8888(const uint8_t* normals, int width, int height, uint8_t* destination)
{
    for (int i = 0; i < width * height; ++i, normals += 4, destination += 4)
    {
        // Z is dropped and alpha moves to the third byte, read before the fourth is overwritten,
        // so source and destination may be the same.
        destination[0] = SignedOffset(normals[0]);
        destination[1] = SignedOffset(normals[1]);
        destination[2] = normals[3];
        destination[3] = 255;
    }
}

void ConvertNormalMapToDUDVMapUV88(const uint8_t* normals, int width, int height, uint8_t* destination)
{
    for (int i = 0; i < width * height; ++i, normals += 4, destination += 2)
    {
        destination[0] = SignedOffset(normals[0]);
        destination[1] = SignedOffset(normals[1]);
    }
}

void NormalizeNormalMapRGBA8888(uint8_t* normals, int pixelCount)
{
    const float decode = 1.0f / 127.0f;
    for (int i = 0; i < pixelCount; ++i, normals += 4)
    {
        // The bytes become int before the subtraction, so values below 128 turn negative. A pixel
        // of 128, 128, 192 decodes to a z of about 0.5 and is written back as 128, 128, 255.
        Vec3 normal(float(normals[0] - 128), float(normals[1] - 128), float(normals[2] - 128));
        normal *= decode;
        NormalizeVec3(normal);
        WriteNormal(normal, normals[3], normals);
    }
}

// ---- Orientation ------------------------------------------------------------------------

bool RotateImageLeft(const uint8_t* source, uint8_t* destination, int size, PixelFormat format)
{
    const int pixelSize = MovablePixelSize(format);
    if (!pixelSize)
        return false;
    const int last = size - 1;
    auto offset = [&](int x, int y) { return (y * size + x) * pixelSize; };

    // Destination (x, y) takes source (last - y, x). Each orbit of four
    // pixels is read whole before it is written, so in place works. Rows
    // below size / 2 by columns below (size + 1) / 2 hold one pixel of every
    // orbit; an odd side leaves only the centre, which stays where it is.
    for (int y = 0; y < size / 2; ++y)
    {
        for (int x = 0; x < (size + 1) / 2; ++x)
        {
            // In a 3 x 3 image the corner orbit is (0, 0), (2, 0), (2, 2), (0, 2). Each place
            // takes the pixel of the next and the last that of the first, so the top right corner
            // moves to the top left.
            const int orbit[4][2] = {{x, y}, {last - y, x}, {last - x, last - y}, {y, last - x}};
            uint8_t scratch[4][kMaxBytesPerPixel];
            for (int k = 0; k < 4; ++k)
                memcpy(scratch[k], source + offset(orbit[k][0], orbit[k][1]), size_t(pixelSize));
            for (int k = 0; k < 4; ++k)
                memcpy(destination + offset(orbit[k][0], orbit[k][1]), scratch[(k + 1) % 4], size_t(pixelSize));
        }
    }
    if ((size & 1) && source != destination)
    {
        const int centre = offset(size / 2, size / 2);
        memcpy(destination + centre, source + centre, size_t(pixelSize));
    }
    return true;
}

bool RotateImage180(const uint8_t* source, uint8_t* destination, int size, PixelFormat format)
{
    // The second turn works in place on the result of the first; an unmovable format already stops
    // at the first.
    return RotateImageLeft(source, destination, size, format) &&
           RotateImageLeft(destination, destination, size, format);
}

bool FlipImageVertically(const uint8_t* source, uint8_t* destination, int width, int height, PixelFormat format,
                         int destinationStride)
{
    FlipRows rows;
    if (!GetFlipRows(format, width, destinationStride, rows))
        return false;
    const int stride = rows.destinationStride;
    // In place, the rows lie at the stride on both sides, and the middle row of an odd height
    // stays. Only equal pointers count as in place; partly overlapping images would lose rows in
    // the copy below.
    if (source == destination)
    {
        for (int y = 0; y < height / 2; ++y)
            SwapBytes(destination + y * stride, destination + (height - 1 - y) * stride, rows.sourceBytes);
        return true;
    }
    for (int y = 0; y < height; ++y)
        memcpy(destination + (height - 1 - y) * stride, source + y * rows.sourceBytes, size_t(rows.sourceBytes));
    return true;
}

bool FlipImageHorizontally(const uint8_t* source, uint8_t* destination, int width, int height, PixelFormat format,
                           int destinationStride)
{
    FlipRows rows;
    if (!GetFlipRows(format, width, destinationStride, rows))
        return false;
    const int pixelSize = rows.pixelSize;
    const bool inPlace = source == destination;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* to = destination + y * rows.destinationStride;
        if (inPlace)
        {
            // Stops at half the width, since going on would swap the pairs back.
            for (int x = 0; x < width / 2; ++x)
                SwapBytes(to + x * pixelSize, to + (width - 1 - x) * pixelSize, pixelSize);
            continue;
        }
        const uint8_t* from = source + y * rows.sourceBytes;
        for (int x = 0; x < width; ++x)
            memcpy(to + (width - 1 - x) * pixelSize, from + x * pixelSize, size_t(pixelSize));
    }
    return true;
}

bool SwapImageAxes(uint8_t* pixels, int size, PixelFormat format)
{
    const int pixelSize = MovablePixelSize(format);
    if (!pixelSize)
        return false;
    // Visits just the pixels below the diagonal, so each pair is swapped once; covering the whole
    // square would undo the swap.
    for (int y = 1; y < size; ++y)
    {
        for (int x = 0; x < y; ++x)
            SwapBytes(pixels + (y * size + x) * pixelSize, pixels + (x * size + y) * pixelSize, pixelSize);
    }
    return true;
}
