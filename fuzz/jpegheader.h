// The size a JPEG's header gives, read quietly, for the fuzz targets that
// pass over pictures which decode correctly but too slowly to try often.
#pragma once

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>

#include <jpeglib.h>

#include "image/imageloader.h"

namespace fuzz {

// Pictures past this many pixels (yet within the readers' limits) decode
// correctly but take seconds each under the sanitizer; the fuzzer spends
// its time on smaller ones. Larger headers still reach the size checks,
// which run before any decoding.
constexpr int64_t kMaxDecodedJpegPixels = 4 * 1024 * 1024;

struct QuietJpegErrors
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

inline void QuietJpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<QuietJpegErrors*>(cinfo->err)->jump, 1);
}

inline void QuietJpegMessage(j_common_ptr) {}

// Whether the header gives a picture the readers take, yet too large to
// decode often.
inline bool JpegTooSlowToDecode(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo;
    QuietJpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = QuietJpegErrorExit;
    errors.manager.output_message = QuietJpegMessage;
    volatile bool slow = false;
    if (setjmp(errors.jump) == 0)
    {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
        {
            const unsigned ceiling = unsigned(kMaxImageSide);
            const int64_t pixels = int64_t(cinfo.image_width) * cinfo.image_height;
            slow = cinfo.image_width <= ceiling && cinfo.image_height <= ceiling &&
                   pixels <= kMaxCompressedImagePixels && pixels > kMaxDecodedJpegPixels;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return slow;
}

}  // namespace fuzz
