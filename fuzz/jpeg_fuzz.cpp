// JPEG held in memory, decoded to RGBA and to RGB; the pixels appended to
// the output are exactly the size reported.
#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

#include "fuzz/imagefuzz.h"

namespace {

// Pictures past this many pixels (yet within the ceiling) decode correctly
// but take seconds each under the sanitizer; the fuzzer spends its time on
// smaller ones. Larger headers still reach the size checks, which run
// before any decoding.
constexpr int64_t kMaxDecodedPixels = 4 * 1024 * 1024;

struct HeaderErrors
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void QuietErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<HeaderErrors*>(cinfo->err)->jump, 1);
}

void QuietMessage(j_common_ptr) {}

// Whether the header gives a picture within the ceiling yet too large to
// decode often.
bool TooSlowToDecode(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo;
    HeaderErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = QuietErrorExit;
    errors.manager.output_message = QuietMessage;
    volatile bool slow = false;
    if (setjmp(errors.jump) == 0)
    {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
        {
            const unsigned ceiling = unsigned(kMaxImageSide);
            slow = cinfo.image_width <= ceiling && cinfo.image_height <= ceiling &&
                   int64_t(cinfo.image_width) * cinfo.image_height > kMaxDecodedPixels;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return slow;
}

void Decode(const uint8_t* data, size_t size, bool rgba)
{
    CUtlBuffer out;
    int width = 0, height = 0;
    const ImageMemoryBlock_t block{data, int(size)};
    const int result = rgba ? DecodeJpegMemoryRGBA(block, out, width, height)
                            : DecodeJpegMemoryRGB(block, out, width, height);
    if (result != IMAGE_RESULT_OK)
        return;
    const int bytesPerPixel = rgba ? 4 : 3;
    fuzz::CheckWithinCeiling(width, height);
    FUZZ_CHECK(int64_t(out.TellPut()) == int64_t(width) * height * bytesPerPixel);
    fuzz::CheckPicture(width, height, bytesPerPixel, static_cast<const unsigned char*>(out.Base()),
                       size_t(width) * bytesPerPixel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size == 0)
        return 0;
    if (TooSlowToDecode(data, size))
        return 0;
    Decode(data, size, true);
    Decode(data, size, false);
    return 0;
}
