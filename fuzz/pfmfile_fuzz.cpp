// Portable float maps read from a file into a float bitmap. A map that is
// read fills the bitmap with pixels taken from the file, opaque; one that is
// refused leaves the bitmap as it was.
#include "fuzz/hostfolder.h"
#include "image/floatbitmap.h"

namespace {

// What the bitmap held before the read: a size of its own and one pixel.
constexpr int kOldCols = 3;
constexpr int kOldRows = 2;
constexpr float kOldRed = 0.25f;

void CheckReadMap(const FloatBitMap_t& bitmap, size_t fileBytes)
{
    const int cols = bitmap.NumCols();
    const int rows = bitmap.NumRows();
    FUZZ_CHECK(cols >= 1 && rows >= 1 && bitmap.NumSlices() == 1);
    // Three floats a pixel, all of them in the file.
    FUZZ_CHECK(uint64_t(cols) * uint64_t(rows) * 12u <= fileBytes);
    volatile float sum = 0.0f;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
        {
            sum = sum + bitmap.Pixel(x, y, FBM_ATTR_RED) + bitmap.Pixel(x, y, FBM_ATTR_GREEN) +
                  bitmap.Pixel(x, y, FBM_ATTR_BLUE);
            FUZZ_CHECK(bitmap.Pixel(x, y, FBM_ATTR_ALPHA) == 1.0f);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::HostFolder& folder = fuzz::HostFolder::Get();
    folder.WriteFile("map.pfm", data, size);
    FloatBitMap_t bitmap;
    bitmap.Setup(kOldCols, kOldRows, 1);
    bitmap.Pixel(0, 0, FBM_ATTR_RED) = kOldRed;
    if (bitmap.ReadPFMFile(folder.Path("map.pfm").c_str()))
    {
        CheckReadMap(bitmap, size);
    }
    else
    {
        FUZZ_CHECK(bitmap.NumCols() == kOldCols && bitmap.NumRows() == kOldRows);
        FUZZ_CHECK(bitmap.Pixel(0, 0, FBM_ATTR_RED) == kOldRed);
    }
    return 0;
}
