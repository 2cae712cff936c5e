// Rectangles written into and blended onto an existing TGA file, which the
// writers read back first. Neither ever changes the file's length; a refused
// rectangle leaves every byte as it was, and an updated one holds the source
// rows exactly where the header puts them.
//
// Input: eight bytes of the caller's arguments (pixel format, position,
// size, feathers, extra source stride), then the file.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz/hostfolder.h"
#include "image/tga.h"

namespace {

constexpr int kArgumentBytes = 8;
constexpr int kMaxRectangleSide = 16;

struct Rectangle
{
    PixelFormat format;
    int x, y, width, height;
    int featherX, featherY;
    int extraStride;  // source pixels past each row's end
};

Rectangle ReadArguments(const uint8_t* bytes)
{
    static const PixelFormat kFormats[] = {PixelFormat::BGR888, PixelFormat::BGRA8888, PixelFormat::I8,
                                           PixelFormat::RGBA8888};
    Rectangle r;
    r.format = kFormats[bytes[0] % 4];
    // Positions reach a little past both edges of a small image.
    r.x = int(bytes[1]) - 4;
    r.y = int(bytes[2]) - 4;
    r.width = bytes[3] % (kMaxRectangleSide + 1);
    r.height = bytes[4] % (kMaxRectangleSide + 1);
    r.featherX = bytes[5] % 5;
    r.featherY = bytes[6] % 5;
    r.extraStride = bytes[7] % 4;
    return r;
}

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    FUZZ_CHECK(file != nullptr);
    char chunk[4096];
    for (size_t read; (read = fread(chunk, 1, sizeof(chunk), file)) > 0;)
        bytes.append(chunk, read);
    fclose(file);
    return bytes;
}

// Source pixels of exactly the extent the writer may read: rows stride
// pixels apart, the last one as wide as the rectangle.
std::vector<uint8_t> Source(int width, int height, int stride, int bytesPerPixel)
{
    const size_t pixels = height > 0 && width > 0 ? size_t(height - 1) * size_t(stride) + size_t(width) : 0;
    std::vector<uint8_t> source(pixels * size_t(bytesPerPixel) + 1);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 7 + 3);
    source.pop_back();  // the extra byte keeps data() valid for an empty source
    return source;
}

// Where an updated file's pixel (x, y) lies: after the header, image ID and
// colour map, rows of the header's width.
size_t PixelOffset(const std::string& file, int x, int y, int bytesPerPixel)
{
    const uint8_t* header = reinterpret_cast<const uint8_t*>(file.data());
    const size_t colorMapBytes = size_t(header[5] | (header[6] << 8)) * header[7] / 8;
    const size_t imageWidth = size_t(header[12] | (header[13] << 8));
    return 18 + header[0] + colorMapBytes + (size_t(y) * imageWidth + size_t(x)) * size_t(bytesPerPixel);
}

void CheckUpdate(const fuzz::HostFolder& folder, const Rectangle& r, const std::string& before)
{
    const int bytesPerPixel = GetPixelFormatInfo(r.format).bytesPerPixel;
    const int stride = r.width + r.extraStride;
    const std::vector<uint8_t> source = Source(r.width, r.height, stride, bytesPerPixel);
    const std::string path = folder.Path("rect.tga");
    const bool updated = UpdateTgaFileRect(source.data(), path.c_str(), r.x, r.y, r.width, r.height, stride, r.format);
    const std::string after = ReadFile(path);
    FUZZ_CHECK(after.size() == before.size());
    if (!updated)
    {
        FUZZ_CHECK(after == before);
        return;
    }
    for (int row = 0; row < r.height; ++row)
    {
        const size_t at = PixelOffset(after, r.x, r.y + row, bytesPerPixel);
        const size_t rowBytes = size_t(r.width) * size_t(bytesPerPixel);
        FUZZ_CHECK(at + rowBytes <= after.size());
        FUZZ_CHECK(memcmp(after.data() + at, source.data() + size_t(row) * size_t(stride) * size_t(bytesPerPixel),
                          rowBytes) == 0);
    }
}

void CheckBlend(const fuzz::HostFolder& folder, const Rectangle& r, const std::string& before)
{
    const int bytesPerPixel = GetPixelFormatInfo(r.format).bytesPerPixel;
    const int grownWidth = r.width + 2 * r.featherX;
    const int grownHeight = r.height + 2 * r.featherY;
    const int stride = grownWidth + r.extraStride;
    const std::vector<uint8_t> source = Source(grownWidth, grownHeight, stride, bytesPerPixel);
    const std::string path = folder.Path("rect.tga");
    const bool blended = BlendTgaFileRect(source.data(), path.c_str(), r.x, r.y, r.width, r.height, r.featherX,
                                          r.featherY, stride, r.format);
    const std::string after = ReadFile(path);
    FUZZ_CHECK(after.size() == before.size());
    if (!blended)
        FUZZ_CHECK(after == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size < size_t(kArgumentBytes))
        return 0;
    const Rectangle rectangle = ReadArguments(data);
    fuzz::HostFolder& folder = fuzz::HostFolder::Get();
    const std::string file(reinterpret_cast<const char*>(data + kArgumentBytes), size - kArgumentBytes);

    folder.WriteFile("rect.tga", data + kArgumentBytes, file.size());
    CheckUpdate(folder, rectangle, file);
    folder.WriteFile("rect.tga", data + kArgumentBytes, file.size());
    CheckBlend(folder, rectangle, file);
    return 0;
}
