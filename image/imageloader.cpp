// Loading by file extension, the refused BMP loader and the bitmap wrappers
// around the loaders, the PNG encoder and the box-filter resample.
#include "image/imageloader.h"

#include "foundation/pathmatch.h"
#include "foundation/pathtools.h"
#include "foundation/strtools.h"
#include "image/bitmap.h"

namespace {

bool ExtensionIs(const char* extension, const char* name)
{
    // A null extension matches nothing, so a path without one falls through to the unsupported
    // result.
    return extension && V_CompareNoCase(extension, name) == 0;
}

// Hands loaded RGBA pixels to the bitmap, which then owns them.
int AdoptRgbaPixels(unsigned char* pixels, int width, int height, int result, Bitmap_t& bitmap)
{
    // A failed load leaves the bitmap as the caller cleared it, and the loader's result passes
    // through unchanged either way.
    if (result == IMAGE_RESULT_OK && pixels)
        bitmap.SetBuffer(width, height, PixelFormat::RGBA8888, pixels, true, width * 4);
    return result;
}

// The box filter takes no stride, so rows with padding would be read at the wrong offsets; callers
// must test this first.
bool IsTightRgba(const Bitmap_t& bitmap)
{
    return bitmap.format == PixelFormat::RGBA8888 && bitmap.stride == bitmap.width * 4;
}

}  // namespace

unsigned char* LoadImageFile(const char* path, int& width, int& height, int& result)
{
    if (!path)
    {
        result = IMAGE_RESULT_READ_FAILED;
        return nullptr;
    }
    const char* extension = V_ExtensionOf(path);
    if (ExtensionIs(extension, "bmp"))
        return LoadBmpFileRGBA(path, width, height, result);
    if (ExtensionIs(extension, "jpg") || ExtensionIs(extension, "jpeg"))
        return LoadJpegFileRGBA(path, width, height, result);
    if (ExtensionIs(extension, "png"))
        return LoadPngFileRGBA(path, width, height, result);
    if (ExtensionIs(extension, "tga"))
    {
        // The TGA loader has to fill in a header, which is of no use to callers of this function
        // and is dropped.
        TgaFileHeader_t header;
        return LoadTgaFileRGBA(path, width, height, result, header);
    }
    result = IMAGE_RESULT_UNSUPPORTED;
    return nullptr;
}

// The result is written on failure only, so callers must set it beforehand if they read it after a
// success.
FILE* OpenImageFile(const char* path, int& result)
{
    FILE* file = path ? OpenFileResolvingCase(path, "rb") : nullptr;
    if (!file)
        result = IMAGE_RESULT_READ_FAILED;
    return file;
}

// Width and height are left as the caller set them.
unsigned char* LoadBmpFileRGBA(const char*, int&, int&, int& result)
{
    result = BmpLoaderResult();
    return nullptr;
}

int BmpLoaderResult()
{
    return IMAGE_RESULT_UNSUPPORTED;
}

int LoadImageFileToBitmap(const char* path, Bitmap_t& bitmap)
{
    // Clearing first means a failed load cannot leave the previous picture in place.
    bitmap.Clear();
    int width = 0, height = 0, result = IMAGE_RESULT_OK;
    unsigned char* pixels = LoadImageFile(path, width, height, result);
    return AdoptRgbaPixels(pixels, width, height, result, bitmap);
}

int LoadPngBufferToBitmap(CUtlBuffer& buffer, Bitmap_t& bitmap)
{
    bitmap.Clear();
    int width = 0, height = 0, result = IMAGE_RESULT_OK;
    unsigned char* pixels = DecodePngBufferRGBA(buffer, width, height, result);
    return AdoptRgbaPixels(pixels, width, height, result, bitmap);
}

int EncodeBitmapToPngBuffer(CUtlBuffer& out, const Bitmap_t& bitmap)
{
    if (!bitmap.IsValid())
        return IMAGE_RESULT_READ_FAILED;
    if (bitmap.format != PixelFormat::RGBA8888)
        return IMAGE_RESULT_UNSUPPORTED;
    // The stride is passed along, so unlike resampling, encoding accepts bitmaps with padded rows.
    return EncodePngToBuffer(bitmap.pixels, bitmap.width, bitmap.height, out, bitmap.stride);
}

int ResampleBitmapRGBA(Bitmap_t& destination, int width, int height, Bitmap_t* source)
{
    if (!source)
        source = &destination;
    // Both checks come before the pixels are moved, so a refused source leaves an in-place
    // destination as it was.
    if (!source->IsValid())
        return IMAGE_RESULT_READ_FAILED;
    if (!IsTightRgba(*source))
        return IMAGE_RESULT_UNSUPPORTED;

    // Resampling in place reads the old pixels, which move to a temporary
    // (and are freed with it) so that the destination can be set up anew.
    Bitmap_t previous;
    if (source == &destination)
    {
        previous.TakeFrom(destination, true);
        source = &previous;
    }
    destination.Init(width, height, PixelFormat::RGBA8888, 0);
    // In place, the old pixels already belong to the temporary by now, so a failure here loses
    // them. With a separate source, that source is still intact.
    if (!destination.IsValid())
        return IMAGE_RESULT_OUT_OF_MEMORY;
    return BoxFilterResampleRGBA(source->pixels, source->width, source->height, destination.pixels, width, height);
}
