// The texture chain's file readers on a scratch file: loading by extension,
// the TGA file loader, the JPEG-to-TGA step and the power-of-two resize,
// which rewrites its file in place. A picture that loads fits the readers'
// limits and its file; a failed resize leaves the file as it was, and a
// resized file reads back at power-of-two sides within the limits.
//
// Input: one byte choosing the reader and its options, then the file.
#include <string.h>

#include <string>

#include "fuzz/hostfolder.h"
#include "fuzz/imagefuzz.h"
#include "fuzz/jpegheader.h"
#include "image/texconvert.h"
#include "keel/memalloc.h"

namespace {

enum Reader
{
    READ_BY_EXTENSION,
    READ_TGA,
    CONVERT_JPEG,
    RESIZE_TGA,
};

struct Options
{
    Reader reader;
    int choice;              // the extension (by extension) or power-of-two requirement (JPEG)
    int maxWidth, maxHeight;  // resize limits, -1 for none
};

// The scratch file's name for each extension the loader is asked about.
const char* const kImageNames[] = {"image.tga", "image.png", "image.jpg", "image.bmp"};

Options ReadOptions(uint8_t byte)
{
    static const int kLimits[] = {-1, 1, 16, 100, 256, 4096, 100000, -1};
    Options options;
    options.reader = Reader(byte & 3);
    options.choice = (byte >> 2) & 3;
    options.maxWidth = kLimits[(byte >> 2) & 7];
    options.maxHeight = kLimits[(byte >> 5) & 7];
    return options;
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return "(missing)";
    char chunk[4096];
    for (size_t read; (read = fread(chunk, 1, sizeof(chunk), file)) > 0;)
        bytes.append(chunk, read);
    fclose(file);
    return bytes;
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// A loader's answer: pixels exactly when the result is OK, a picture the
// readers take; the pixels are freed.
void CheckLoaded(unsigned char* pixels, int width, int height, int result)
{
    FUZZ_CHECK((pixels != nullptr) == (result == IMAGE_RESULT_OK));
    if (!pixels)
        return;
    fuzz::CheckWithinCeiling(width, height);
    fuzz::CheckPicture(width, height, 4, pixels, size_t(width) * 4);
    g_pMemAlloc->Free(pixels);
}

// An uncompressed TGA of at least 3 bytes a pixel holds all of its pixels.
void CheckTgaFitsItsFile(int width, int height, size_t fileBytes)
{
    FUZZ_CHECK(uint64_t(width) * uint64_t(height) * 3u + 18u <= fileBytes);
}

void ReadByExtension(const fuzz::HostFolder& folder, int choice, size_t fileBytes)
{
    const std::string path = folder.Path(kImageNames[choice]);
    int width = 0, height = 0, result = -1;
    unsigned char* pixels = LoadImageFile(path.c_str(), width, height, result);
    if (pixels && choice == 0)
        CheckTgaFitsItsFile(width, height, fileBytes);
    if (pixels && choice != 0)
        fuzz::CheckWithinPixelBudget(width, height);
    FUZZ_CHECK(choice != 3 || result == IMAGE_RESULT_UNSUPPORTED);
    CheckLoaded(pixels, width, height, result);
}

void ReadTga(const fuzz::HostFolder& folder, size_t fileBytes)
{
    TgaFileHeader_t header;
    int width = 0, height = 0, result = -1;
    unsigned char* pixels = LoadTgaFileRGBA(folder.Path("image.tga").c_str(), width, height, result, header);
    if (pixels)
    {
        CheckTgaFitsItsFile(width, height, fileBytes);
        FUZZ_CHECK(header.bitsPerPixel == 32 && (header.descriptor & TGA_DESCRIPTOR_TOP_TO_BOTTOM));
        FUZZ_CHECK(header.width == width && header.height == height);
    }
    CheckLoaded(pixels, width, height, result);
}

// A converted JPEG is a TGA that loads at the JPEG's size; a failure other
// than the write leaves no TGA.
void ConvertJpeg(const fuzz::HostFolder& folder, bool requirePowerOfTwo)
{
    const std::string tgaPath = folder.Path("converted.tga");
    const int result = ConvertJpegFileToTga(folder.Path("image.jpg").c_str(), tgaPath.c_str(), requirePowerOfTwo);
    if (result != IMAGE_RESULT_OK)
    {
        FUZZ_CHECK(result == IMAGE_RESULT_WRITE_FAILED || ReadFile(tgaPath) == "(missing)");
        return;
    }
    TgaFileHeader_t header;
    int width = 0, height = 0, loaded = -1;
    unsigned char* pixels = LoadTgaFileRGBA(tgaPath.c_str(), width, height, loaded, header);
    FUZZ_CHECK(pixels != nullptr);
    fuzz::CheckWithinPixelBudget(width, height);
    FUZZ_CHECK(!requirePowerOfTwo || (IsPowerOfTwo(width) && IsPowerOfTwo(height)));
    CheckLoaded(pixels, width, height, loaded);
}

void ResizeTga(const fuzz::HostFolder& folder, const Options& options, const std::string& before)
{
    const std::string path = folder.Path("image.tga");
    const int result = ResizeTgaFileToPowerOfTwo(path.c_str(), options.maxWidth, options.maxHeight);
    FUZZ_CHECK(ReadFile(path + ".part") == "(missing)");
    if (result != IMAGE_RESULT_OK)
    {
        FUZZ_CHECK(ReadFile(path) == before);
        return;
    }
    TgaFileHeader_t header;
    int width = 0, height = 0, loaded = -1;
    unsigned char* pixels = LoadTgaFileRGBA(path.c_str(), width, height, loaded, header);
    FUZZ_CHECK(pixels != nullptr);
    FUZZ_CHECK(options.maxWidth == -1 ? IsPowerOfTwo(width) : width <= options.maxWidth);
    FUZZ_CHECK(options.maxHeight == -1 ? IsPowerOfTwo(height) : height <= options.maxHeight);
    CheckLoaded(pixels, width, height, loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size < 1)
        return 0;
    const Options options = ReadOptions(data[0]);
    const uint8_t* file = data + 1;
    const size_t fileBytes = size - 1;
    const bool jpeg = options.reader == CONVERT_JPEG || (options.reader == READ_BY_EXTENSION && options.choice == 2);
    if (jpeg && fuzz::JpegTooSlowToDecode(file, fileBytes))
        return 0;

    fuzz::HostFolder& folder = fuzz::HostFolder::Get();
    folder.Clear();
    switch (options.reader)
    {
    case READ_BY_EXTENSION:
        folder.WriteFile(kImageNames[options.choice], file, fileBytes);
        ReadByExtension(folder, options.choice, fileBytes);
        break;
    case READ_TGA:
        folder.WriteFile("image.tga", file, fileBytes);
        ReadTga(folder, fileBytes);
        break;
    case CONVERT_JPEG:
        folder.WriteFile("image.jpg", file, fileBytes);
        ConvertJpeg(folder, options.choice & 1);
        break;
    case RESIZE_TGA:
        folder.WriteFile("image.tga", file, fileBytes);
        ResizeTga(folder, options, std::string(reinterpret_cast<const char*>(file), fileBytes));
        break;
    }
    return 0;
}
