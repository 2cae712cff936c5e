// Float bitmaps read from a file: by name through the constructor (TGA, PSD
// or PFM), and through the PSD reader on a bitmap that already holds a
// picture. A TGA that cannot be read gives the one red error pixel; what
// loads fits the readers' side limit, and colour read from bytes lies in
// 0 to 1. A refused PSD leaves the bitmap as it was.
//
// Input: one byte choosing the file's kind, then the file.
#include <math.h>

#include <string>

#include "fuzz/hostfolder.h"
#include "image/floatbitmap.h"
#include "image/imageloader.h"

namespace {

const char* const kFileNames[] = {"map.tga", "map.psd", "map.pfm"};

// What the bitmap held before a PSD read: a size of its own and one pixel.
constexpr int kOldCols = 3;
constexpr int kOldRows = 2;
constexpr float kOldRed = 0.25f;

void CheckWithinSides(const FloatBitMap_t& bitmap)
{
    FUZZ_CHECK(bitmap.NumCols() <= kMaxImageSide && bitmap.NumRows() <= kMaxImageSide);
    FUZZ_CHECK(bitmap.NumSlices() <= 1);
}

// Every channel of every pixel, each a byte / 255.
void CheckByteColours(const FloatBitMap_t& bitmap)
{
    CheckWithinSides(bitmap);
    for (int y = 0; y < bitmap.NumRows(); ++y)
        for (int x = 0; x < bitmap.NumCols(); ++x)
            for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
            {
                const float value = bitmap.Pixel(x, y, channel);
                FUZZ_CHECK(value >= 0.0f && value <= 1.0f);
            }
}

bool IsErrorImage(const FloatBitMap_t& bitmap)
{
    return bitmap.NumCols() == 1 && bitmap.NumRows() == 1 && bitmap.Pixel(0, 0, FBM_ATTR_RED) == 1.0f &&
           bitmap.Pixel(0, 0, FBM_ATTR_GREEN) == 0.0f && bitmap.Pixel(0, 0, FBM_ATTR_BLUE) == 0.0f &&
           bitmap.Pixel(0, 0, FBM_ATTR_ALPHA) == 1.0f;
}

void CheckTga(const std::string& path)
{
    keeltest::ClearLog();
    const FloatBitMap_t bitmap(path.c_str());
    if (keeltest::LogCountContaining("FloatBitMap_t: Error") > 0)
        FUZZ_CHECK(IsErrorImage(bitmap));
    else
        CheckByteColours(bitmap);
}

void CheckPsd(const std::string& path)
{
    const FloatBitMap_t named(path.c_str());
    CheckByteColours(named);

    FloatBitMap_t bitmap;
    bitmap.Setup(kOldCols, kOldRows, 1);
    bitmap.Pixel(0, 0, FBM_ATTR_RED) = kOldRed;
    if (bitmap.ReadPSDFile(path.c_str()))
    {
        CheckByteColours(bitmap);
        FUZZ_CHECK(bitmap.NumCols() == named.NumCols() && bitmap.NumRows() == named.NumRows());
    }
    else
    {
        FUZZ_CHECK(bitmap.NumCols() == kOldCols && bitmap.NumRows() == kOldRows);
        FUZZ_CHECK(bitmap.Pixel(0, 0, FBM_ATTR_RED) == kOldRed);
    }
}

// Floats come from the file as they are; alpha is opaque.
void CheckPfm(const std::string& path)
{
    const FloatBitMap_t bitmap(path.c_str());
    CheckWithinSides(bitmap);
    volatile float sum = 0.0f;
    for (int y = 0; y < bitmap.NumRows(); ++y)
        for (int x = 0; x < bitmap.NumCols(); ++x)
        {
            sum = sum + bitmap.Pixel(x, y, FBM_ATTR_RED) + bitmap.Pixel(x, y, FBM_ATTR_GREEN) +
                  bitmap.Pixel(x, y, FBM_ATTR_BLUE);
            FUZZ_CHECK(bitmap.Pixel(x, y, FBM_ATTR_ALPHA) == 1.0f);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size < 1)
        return 0;
    const int kind = data[0] % 3;
    fuzz::HostFolder& folder = fuzz::HostFolder::Get();
    folder.Clear();
    folder.WriteFile(kFileNames[kind], data + 1, size - 1);
    const std::string path = folder.Path(kFileNames[kind]);
    if (kind == 0)
        CheckTga(path);
    else if (kind == 1)
        CheckPsd(path);
    else
        CheckPfm(path);
    return 0;
}
