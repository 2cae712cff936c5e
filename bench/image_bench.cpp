// The screenshot writer on a 1920 x 1080 frame (read-back, box filter to
// 555 x 312, RGB conversion, JPEG encoding at quality 100, the file replaced
// on a memory file system) against the same steps the plain way, its
// resample against a plain rows-then-columns filter, a run-length TGA read
// against a plain decoder, and the JPEG RGBA decode against libjpeg's own
// RGBA output.
#include <benchmark/benchmark.h>

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/benchgamefolder.h"
#include "bench/ratioreport.h"
#include "cellwright/host/screenshotjpeg.h"
#include "foundation/utlbuffer.h"
#include "foundation/utltext.h"
#include "image/imageloader.h"
#include "image/pixelconvert.h"
#include "image/tga.h"

namespace {

// Feeds fixed, generated input through the image code and through plain counterparts, so that each
// figure has a yardstick measured on the same bytes. Frame, RunLengthTga and FrameJpeg build their
// input on first use and keep it; the benchmarks fetch it before their loops, which leaves the
// building untimed. The rendered frame goes through the filters and the screenshot paths, and
// FrameJpeg compresses it once for the two decoders. EncodeJpeg serves both that step and the
// plain screenshot. At the end, main hands the benchmarks' names over in pairs, library code first
// and yardstick second.
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kShotWidth = 555;
constexpr int kShotHeight = 312;

// A frame with smooth gradients, hard edges and some texture, as a rendered
// chamber view has.
const std::vector<unsigned char>& Frame()
{
    // The seed is fixed, so every run measures the same pixels.
    static const std::vector<unsigned char> frame = [] {
        std::vector<unsigned char> pixels(size_t(kFrameWidth) * kFrameHeight * 4);
        unsigned noise = 12345;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
            {
                // A linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition.
                // The pixels take the top bits because the low bits of such a generator repeat
                // after short periods.
                noise = noise * 1103515245u + 12345u;
                unsigned char* p = &pixels[(size_t(y) * kFrameWidth + x) * 4];
                // A checkerboard of 160 x 120 cells: pixel (0, 0) sums to 0 and is wall, (160, 0)
                // sums to 1 and is not, (160, 120) sums to 2 and is wall again.
                const bool wall = ((x / 160) + (y / 120)) % 2 == 0;
                // The gradient reaches 254 at x = 1919 and the noise adds up to 15, so the mask
                // can wrap near the right edge: 254 + 15 = 269 becomes 13.
                p[0] = (unsigned char)((x * 255 / kFrameWidth + (noise >> 28)) & 0xFF);
                // Stays within a byte without a mask: walls fall from 200 to 200 - 1079 / 8 = 66,
                // the rest lies between 60 and 67.
                p[1] = (unsigned char)(wall ? 200 - y / 8 : 60 + (noise >> 29));
                p[2] = (unsigned char)((y * 255 / kFrameHeight) ^ (wall ? 0 : 0x40));
                p[3] = 255;
            }
        return pixels;
    }();
    return frame;
}

// ---- JPEG encoding at a quality, through libjpeg's memory destination ----

struct EncoderErrors
{
    // Must stay the first member: libjpeg knows only the address of this manager, and
    // EncoderErrorExit casts that address back to the whole struct to reach the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Takes the place of libjpeg's default handler, which ends the process. A handler of this kind
// must not return to the library, so it jumps to the setjmp in EncodeJpeg, which then takes the
// branch that returns no bytes.
void EncoderErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<EncoderErrors*>(cinfo->err)->jump, 1);
}

// RGB rows to a JPEG in memory; empty on failure.
std::vector<unsigned char> EncodeJpeg(const unsigned char* rgb, int width, int height, int quality)
{
    jpeg_compress_struct cinfo;
    EncoderErrors errors;
    // jpeg_std_error fills in every handler, so the override of error_exit has to come after it.
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = EncoderErrorExit;
    // A null pointer and a zero size make jpeg_mem_dest allocate the output buffer itself and grow
    // it as needed.
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&cinfo);
        free(memory);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults are derived from the input colour space, which therefore has to be set before
    // this call. They also include a quality, so the caller's quality is applied afterwards.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg advances next_scanline with each row written, so the loop keeps no counter of its
    // own.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // The library's row type is not const, but compression only reads the row.
        JSAMPROW row = const_cast<unsigned char*>(rgb + size_t(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the last bytes and stores the final address and length in memory and size;
    // neither may be used before this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> bytes(memory, memory + size);
    // The buffer belongs to the caller, and jpeg_destroy_compress does not release it, hence the
    // copy into the vector and the free here.
    free(memory);
    return bytes;
}

void BM_BoxFilterScreenshot(benchmark::State& state)
{
    const std::vector<unsigned char>& frame = Frame();
    // Allocated outside the loop, so only the filter is timed.
    std::vector<unsigned char> shot(size_t(kShotWidth) * kShotHeight * 4);
    for (auto _ : state)
    {
        BoxFilterResampleRGBA(frame.data(), kFrameWidth, kFrameHeight, shot.data(), kShotWidth, kShotHeight);
        benchmark::DoNotOptimize(shot.data());
    }
}
BENCHMARK(BM_BoxFilterScreenshot)->Unit(benchmark::kMillisecond);

// The yardstick: an area filter over rows, then over columns, each weight
// computed once per destination row or column.
struct Tap
{
    // Index of the source row or column this tap reads.
    int cell;
    // The share of the destination cell that the source cell covers; the weights of one
    // destination cell add up to about 1.
    float weight;
};

// For each destination cell, lists the source cells under it with their shares. With 1920 to 555
// the scale is about 3.459, so destination 0 spans 0 to 3.459: cells 0, 1 and 2 weigh 1 / 3.459 =
// 0.289 each, and cell 3 weighs 0.459 / 3.459 = 0.133.
std::vector<std::vector<Tap>> AreaTaps(int sourceSize, int destinationSize)
{
    const float scale = float(sourceSize) / float(destinationSize);
    std::vector<std::vector<Tap>> taps;
    taps.resize(size_t(destinationSize));
    for (int i = 0; i < destinationSize; ++i)
    {
        float start = (float(i) + 0.5f) * scale - 0.5f * scale;
        float end = (float(i) + 0.5f) * scale + 0.5f * scale;
        start = start < 0.0f ? 0.0f : start;
        // Rounding may push the last span slightly past the source; without the limit a tap could
        // name a cell beyond the last one.
        end = end > float(sourceSize) ? float(sourceSize) : end;
        for (float at = start; at < end;)
        {
            const int cell = int(at);
            // Each piece ends at the next whole cell or at the end of the span, whichever comes
            // first, so the position moves on every turn and the loop ends exactly at the span's
            // end.
            const float cellEnd = float(cell + 1) < end ? float(cell + 1) : end;
            taps[size_t(i)].push_back({cell, (cellEnd - at) / scale});
            at = cellEnd;
        }
    }
    return taps;
}

void SeparableAreaFilter(const unsigned char* source, int sourceWidth, int sourceHeight, unsigned char* destination,
                         int destinationWidth, int destinationHeight, std::vector<float>& rowSums)
{
    // Both tables are built on the first call, from the sizes passed then, and kept. A call with
    // other sizes would still use the old tables; both callers here pass the frame's and the
    // screenshot's sizes.
    static const std::vector<std::vector<Tap>> columnTaps = AreaTaps(sourceWidth, destinationWidth);
    static const std::vector<std::vector<Tap>> rowTaps = AreaTaps(sourceHeight, destinationHeight);
    // Gives the caller's scratch vector room for one source row of four channels; passing the same
    // vector again reuses its memory.
    rowSums.assign(size_t(sourceWidth) * 4, 0.0f);
    for (int row = 0; row < destinationHeight; ++row)
    {
        std::fill(rowSums.begin(), rowSums.end(), 0.0f);
        // First pass: the source rows under this destination row are blended into one full-width
        // row of floats, which the loop over columns then narrows.
        for (const Tap& tap : rowTaps[size_t(row)])
        {
            const unsigned char* line = source + size_t(tap.cell) * sourceWidth * 4;
            for (int i = 0; i < sourceWidth * 4; ++i)
                rowSums[size_t(i)] += float(line[i]) * tap.weight;
        }
        unsigned char* out = destination + size_t(row) * destinationWidth * 4;
        for (int column = 0; column < destinationWidth; ++column)
        {
            float sums[4] = {};
            for (const Tap& tap : columnTaps[size_t(column)])
                for (int c = 0; c < 4; ++c)
                    sums[c] += rowSums[size_t(tap.cell) * 4 + c] * tap.weight;
            for (int c = 0; c < 4; ++c)
            {
                // Adding 0.5 rounds to nearest. Float error can carry a white area just over 255,
                // hence the upper limit; samples and weights are never negative, so no lower one
                // is needed.
                const int value = int(sums[c] + 0.5f);
                out[column * 4 + c] = (unsigned char)(value > 255 ? 255 : value);
            }
        }
    }
}

void BM_SeparableFilterScreenshot(benchmark::State& state)
{
    const std::vector<unsigned char>& frame = Frame();
    std::vector<unsigned char> shot(size_t(kShotWidth) * kShotHeight * 4);
    std::vector<float> rowSums;
    for (auto _ : state)
    {
        SeparableAreaFilter(frame.data(), kFrameWidth, kFrameHeight, shot.data(), kShotWidth, kShotHeight, rowSums);
        benchmark::DoNotOptimize(shot.data());
    }
}
BENCHMARK(BM_SeparableFilterScreenshot)->Unit(benchmark::kMillisecond);

// ---- The whole screenshot ----

// The screenshot writer itself, as the editor calls it, over a headless
// game that shows the frame; the file goes to a memory file system, where
// replacing it costs no disk wait.
void BM_ScreenshotPath(benchmark::State& state)
{
    BenchGameFolder folder(MemoryFolderParent());
    folder.Game().Files().AddSearchPath(folder.Root(), "LOCAL");
    folder.Game().Engine().SetScreenSize(kFrameWidth, kFrameHeight);
    standin::RenderContext& render = folder.Game().Render();
    render.SetViewport(kFrameWidth, kFrameHeight);
    render.SetCounting(true);  // no log line per read-back
    const std::vector<unsigned char>& frame = Frame();
    // Copied once before the loop, so filling the frame is not part of the measured time.
    memcpy(render.FramePixels(), frame.data(), frame.size());
    const CUtlText path("screenshot.jpg");  // in the "LOCAL" folder
    for (auto _ : state)
    {
        if (!WriteScreenshotJpeg(path))
            state.SkipWithError("the screenshot could not be written");
    }
}
BENCHMARK(BM_ScreenshotPath)->Unit(benchmark::kMillisecond);

// The yardstick: the same steps the plain way, a copy of the frame, the
// plain rows-then-columns filter above, a byte loop to RGB, libjpeg into its
// own memory destination and one fwrite into a file in the same folder.
void BM_PlainScreenshotPath(benchmark::State& state)
{
    const BenchGameFolder folder(MemoryFolderParent());
    const std::string path = folder.PathOf("plain.jpg");
    const std::vector<unsigned char>& frame = Frame();
    std::vector<unsigned char> capture(frame.size());
    std::vector<unsigned char> shot(size_t(kShotWidth) * kShotHeight * 4);
    std::vector<unsigned char> rgb(size_t(kShotWidth) * kShotHeight * 3);
    std::vector<float> rowSums;
    for (auto _ : state)
    {
        // Plays the part of the read-back, so that the plain path also pays for moving a whole
        // frame.
        memcpy(capture.data(), frame.data(), frame.size());
        SeparableAreaFilter(capture.data(), kFrameWidth, kFrameHeight, shot.data(), kShotWidth, kShotHeight,
                            rowSums);
        // Copies three of every four bytes, which drops alpha.
        for (size_t pixel = 0; pixel < size_t(kShotWidth) * kShotHeight; ++pixel)
            memcpy(&rgb[pixel * 3], &shot[pixel * 4], 3);
        const std::vector<unsigned char> jpeg = EncodeJpeg(rgb.data(), kShotWidth, kShotHeight, 100);
        FILE* file = fopen(path.c_str(), "wb");
        bool written = file && !jpeg.empty() && fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
        // fclose flushes what fwrite left buffered, so a failed write may show only here. It runs
        // whenever the file was opened, even after a short write.
        if (file && fclose(file) != 0)
            written = false;
        if (!written)
            state.SkipWithError("the plain screenshot could not be written");
    }
}
BENCHMARK(BM_PlainScreenshotPath)->Unit(benchmark::kMillisecond);

// ---- Run-length TGA ----

constexpr int kTgaSide = 1024;

// A 1024 x 1024 32-bit run-length TGA, bottom-up, of runs and literal
// stretches of varied lengths.
const std::vector<unsigned char>& RunLengthTga()
{
    static const std::vector<unsigned char> file = [] {
        // Fields left at zero matter too: no identification text or colour map follows the header,
        // so the packets start right after it, and the origin is the bottom left.
        std::vector<unsigned char> bytes(TGA_FILE_HEADER_SIZE, 0);
        bytes[2] = 10;
        // Width and height are stored low byte first: 1024 becomes 0, 4.
        bytes[12] = kTgaSide & 0xFF;
        bytes[13] = kTgaSide >> 8;
        bytes[14] = kTgaSide & 0xFF;
        bytes[15] = kTgaSide >> 8;
        bytes[16] = 32;
        unsigned noise = 777;
        const int total = kTgaSide * kTgaSide;
        for (int done = 0; done < total;)
        {
            noise = noise * 1103515245u + 12345u;
            int count = 1 + int((noise >> 16) % 128);
            // Shortens the last packet so that the packets add up to exactly the image's pixels.
            // Nothing stops a packet at the end of a row, so a reader must carry runs across rows.
            if (count > total - done)
                count = total - done;
            const bool run = (noise >> 8) & 1;
            // The top bit marks a run and the low seven bits hold the count less one: a run of 5
            // is 0x84, a literal stretch of 128 is 0x7F.
            bytes.push_back((unsigned char)((run ? 0x80 : 0) | (count - 1)));
            // A run stores its pixel once, a literal stretch stores every pixel.
            for (int i = 0; i < (run ? 1 : count); ++i)
            {
                noise = noise * 1103515245u + 12345u;
                for (int c = 0; c < 4; ++c)
                    bytes.push_back((unsigned char)(noise >> (8 * c)));
            }
            done += count;
        }
        return bytes;
    }();
    return file;
}

void BM_RunLengthTgaRead(benchmark::State& state)
{
    const std::vector<unsigned char>& file = RunLengthTga();
    for (auto _ : state)
    {
        // A new buffer over the same bytes each time, so every read starts at the header.
        CUtlBuffer buffer(const_cast<unsigned char*>(file.data()), int(file.size()), CUtlBuffer::READ_ONLY_BUFFER);
        CUtlDynStorage<uint8_t> pixels;
        int width = 0, height = 0;
        if (!ReadTgaToMemory(buffer, pixels, width, height))
            state.SkipWithError("the TGA could not be read");
        benchmark::DoNotOptimize(pixels.Base());
    }
}
BENCHMARK(BM_RunLengthTgaRead)->Unit(benchmark::kMillisecond);

// The yardstick: a plain 32-bit run-length decoder into top-down RGBA.
unsigned char* BottomUpPixel(unsigned char* rgba, int index)
{
    // Maps a pixel's place in the file to its top-down place: index 0 goes to row 1023, index 1024
    // to row 1022, both in column 0.
    return rgba + (size_t(kTgaSide - 1 - index / kTgaSide) * kTgaSide + size_t(index % kTgaSide)) * 4;
}

// Expects the layout RunLengthTga writes, with the side fixed at kTgaSide and no header field
// checked. Returns false when the data ends before every pixel is filled.
bool PlainRunLengthDecode(const unsigned char* data, size_t size, unsigned char* rgba)
{
    const unsigned char* in = data + TGA_FILE_HEADER_SIZE;
    const unsigned char* end = data + size;
    const int total = kTgaSide * kTgaSide;
    for (int done = 0; done < total;)
    {
        if (in >= end)
            return false;
        const int head = *in++;
        int count = (head & 0x7F) + 1;
        // Keeps a packet that claims too many pixels from writing past the image.
        if (count > total - done)
            count = total - done;
        const bool run = (head & 0x80) != 0;
        // Checks that the packet's whole payload is present before any of it is read.
        if (end - in < (run ? 4 : count * 4))
            return false;
        for (int i = 0; i < count; ++i)
        {
            // A run rereads the same four bytes for each of its pixels.
            const unsigned char* pixel = run ? in : in + i * 4;
            unsigned char* out = BottomUpPixel(rgba, done + i);
            // The file stores blue first, so the first and third bytes trade places.
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            out[3] = pixel[3];
        }
        in += run ? 4 : count * 4;
        done += count;
    }
    return true;
}

void BM_PlainRunLengthDecode(benchmark::State& state)
{
    const std::vector<unsigned char>& file = RunLengthTga();
    for (auto _ : state)
    {
        // Allocated inside the loop because the reader it is compared with also starts from empty
        // storage each time.
        std::vector<unsigned char> rgba(size_t(kTgaSide) * kTgaSide * 4);
        if (!PlainRunLengthDecode(file.data(), file.size(), rgba.data()))
            state.SkipWithError("the TGA could not be decoded");
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_PlainRunLengthDecode)->Unit(benchmark::kMillisecond);

// ---- JPEG decoding to RGBA ----

const std::vector<unsigned char>& FrameJpeg()
{
    static const std::vector<unsigned char> jpeg = [] {
        const std::vector<unsigned char>& frame = Frame();
        std::vector<unsigned char> rgb(size_t(kFrameWidth) * kFrameHeight * 3);
        ConvertPixelFormat(frame.data(), PixelFormat::RGBA8888, rgb.data(), PixelFormat::RGB888, kFrameWidth,
                           kFrameHeight, 0, 0);
        return EncodeJpeg(rgb.data(), kFrameWidth, kFrameHeight, 90);
    }();
    return jpeg;
}

void BM_DecodeJpegMemoryRGBA(benchmark::State& state)
{
    const std::vector<unsigned char>& jpeg = FrameJpeg();
    // Points into the kept JPEG without copying it; those bytes live until the program ends.
    const ImageMemoryBlock_t block{jpeg.data(), int(jpeg.size())};
    for (auto _ : state)
    {
        CUtlBuffer out;
        int width = 0, height = 0;
        if (DecodeJpegMemoryRGBA(block, out, width, height) != IMAGE_RESULT_OK)
            state.SkipWithError("the JPEG could not be decoded");
        benchmark::DoNotOptimize(out.Base());
    }
}
BENCHMARK(BM_DecodeJpegMemoryRGBA)->Unit(benchmark::kMillisecond);

// The yardstick: libjpeg's own RGBA output straight into the rows.
void BM_LibjpegDirectRGBA(benchmark::State& state)
{
    const std::vector<unsigned char>& jpeg = FrameJpeg();
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        // Has to come after jpeg_read_header, which chooses a default output space, and before
        // jpeg_start_decompress, which fixes it. This colour space is an extension of
        // libjpeg-turbo.
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        // The output size is known only once decompression has started.
        std::vector<unsigned char> rgba(size_t(cinfo.output_width) * cinfo.output_height * 4);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW row = rgba.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_LibjpegDirectRGBA)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Benchmarks are registered under their functions' names, so renaming a function means
    // changing its string here as well.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ScreenshotPath", "BM_PlainScreenshotPath", 1.0, true},
                                    {"BM_BoxFilterScreenshot", "BM_SeparableFilterScreenshot", 0.0},
                                    {"BM_RunLengthTgaRead", "BM_PlainRunLengthDecode", 2.0},
                                    {"BM_DecodeJpegMemoryRGBA", "BM_LibjpegDirectRGBA", 0.0}});
}
