// JPEG decoding through libjpeg: files through its standard-I/O source,
// memory blocks through our own source manager. libjpeg reports errors by
// calling the error exit, which jumps back to the caller's set-up point;
// nothing between the set-up and the jump may need a destructor.
#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

#include "foundation/utlbuffer.h"
#include "image/imageloader.h"
#include "image/pixelformat.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

// Working memory the decoder may take besides the picture itself; enough
// for progressive pictures well beyond what the editor shows.
constexpr long kMaxJpegDecoderMemory = 256L * 1024 * 1024;

// libjpeg's error manager with the jump point of the decode in progress.
struct JpegErrorManager_t
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg's messages (warnings about damaged data included) go to the console.
void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Warning("%s\n", text);
}

void JpegErrorExit(j_common_ptr cinfo)
{
    JpegOutputMessage(cinfo);
    longjmp(reinterpret_cast<JpegErrorManager_t*>(cinfo->err)->jump, 1);
}

jpeg_error_mgr* InstallErrorManager(JpegErrorManager_t& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    manager->error_exit = JpegErrorExit;
    manager->output_message = JpegOutputMessage;
    return manager;
}

// ---- Memory source: the whole JPEG is in the block, so a request for more
// data, or for a resynchronisation, answers that there is none. ----

void JpegMemInitSource(j_decompress_ptr)
{
}

boolean JpegMemFillInputBuffer(j_decompress_ptr)
{
    return FALSE;
}

void JpegMemSkipInputData(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0)
        return;
    size_t skip = size_t(count) < source->bytes_in_buffer ? size_t(count) : source->bytes_in_buffer;
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
}

boolean JpegMemResyncToRestart(j_decompress_ptr, int)
{
    return FALSE;
}

void JpegMemTermSource(j_decompress_ptr)
{
}

void InstallMemorySource(jpeg_decompress_struct& cinfo, jpeg_source_mgr& source, const ImageMemoryBlock_t& block)
{
    source.next_input_byte = block.data;
    source.bytes_in_buffer = block.size > 0 ? size_t(block.size) : 0;
    source.init_source = JpegMemInitSource;
    source.fill_input_buffer = JpegMemFillInputBuffer;
    source.skip_input_data = JpegMemSkipInputData;
    source.resync_to_restart = JpegMemResyncToRestart;
    source.term_source = JpegMemTermSource;
    cinfo.src = &source;
}

// Reads the header and starts decompression; IMAGE_RESULT_OK when decoding
// can begin. With rgba, a picture that decodes to RGB is decoded by libjpeg
// straight to RGBA with opaque alpha; any other colour space stays as it is.
int StartDecompress(jpeg_decompress_struct& cinfo, bool rgba)
{
    // The decoder's own working memory (whole-image buffers of progressive
    // pictures) is capped too: past it decoding fails instead of allocating.
    cinfo.mem->max_memory_to_use = kMaxJpegDecoderMemory;
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return IMAGE_RESULT_DECODE_FAILED;
    // Checked before the decoder sets up anything for the picture's size.
    if (cinfo.image_width > unsigned(kMaxImageSide) || cinfo.image_height > unsigned(kMaxImageSide))
    {
        Warning("JPEG: image of %u x %u pixels is larger than %d pixels a side\n", cinfo.image_width,
                cinfo.image_height, kMaxImageSide);
        return IMAGE_RESULT_UNSUPPORTED;
    }
    if (int64_t(cinfo.image_width) * cinfo.image_height > kMaxCompressedImagePixels)
    {
        Warning("JPEG: image of %u x %u pixels has more than %lld pixels\n", cinfo.image_width, cinfo.image_height,
                static_cast<long long>(kMaxCompressedImagePixels));
        return IMAGE_RESULT_UNSUPPORTED;
    }
    if (rgba && cinfo.out_color_space == JCS_RGB)
        cinfo.out_color_space = JCS_EXT_RGBA;
    if (!jpeg_start_decompress(&cinfo))
        return IMAGE_RESULT_DECODE_FAILED;
    return IMAGE_RESULT_OK;
}

// Whether the picture decodes as colour: three-component RGB, or the RGBA
// that StartDecompress asked for in its place.
bool IsRgbOutput(const jpeg_decompress_struct& cinfo)
{
    return (cinfo.out_color_space == JCS_RGB && cinfo.output_components == kRgbPixelBytes) ||
           (cinfo.out_color_space == JCS_EXT_RGBA && cinfo.output_components == kRgbaPixelBytes);
}

// Pixel memory of the output at bytesPerPixel; 0 (warned) when an int cannot count it.
int OutputBytes(const jpeg_decompress_struct& cinfo, PixelFormat format)
{
    int bytes = GetImageMemorySize(int(cinfo.output_width), int(cinfo.output_height), 1, format, false);
    if (bytes <= 0)
        Warning("JPEG: %u x %u pixels are too many to decode\n", cinfo.output_width, cinfo.output_height);
    return bytes;
}

// Decodes every scanline into rows rowBytes apart; false when the data ran
// out before the last line.
bool ReadScanlines(jpeg_decompress_struct& cinfo, unsigned char* pixels, int rowBytes)
{
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW rows[1] = {pixels + size_t(cinfo.output_scanline) * size_t(rowBytes)};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            return false;
    }
    return true;
}

// Room for count bytes at the put position; null when the buffer cannot
// give it (fixed memory, or no memory).
unsigned char* ReserveAtPut(CUtlBuffer& out, int count)
{
    int64_t end = int64_t(out.TellPut()) + count;
    if (out.IsReadOnly() || end >= INT32_MAX)
        return nullptr;
    out.ReserveBytes(int(end));
    if (out.Size() < end || !out.Base())
        return nullptr;
    return static_cast<unsigned char*>(out.Base()) + out.TellPut();
}

}  // namespace

namespace {

bool IsPowerOfTwo(unsigned value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// What a file decode produces: RGBA from RGB output only, or any
// three-component output as RGB (optionally only at power-of-two sizes).
struct JpegFileOutput_t
{
    bool rgba;
    bool requirePowerOfTwo;
};

int CheckFileOutput(const jpeg_decompress_struct& cinfo, const JpegFileOutput_t& output)
{
    if (output.rgba)
        return IsRgbOutput(cinfo) ? IMAGE_RESULT_OK : IMAGE_RESULT_JPEG_NOT_RGB;
    if (output.requirePowerOfTwo && (!IsPowerOfTwo(cinfo.image_width) || !IsPowerOfTwo(cinfo.image_height)))
        return IMAGE_RESULT_UNSUPPORTED;
    return cinfo.output_components == kRgbPixelBytes ? IMAGE_RESULT_OK : IMAGE_RESULT_UNSUPPORTED;
}

unsigned char* LoadJpegFile(const char* path, int& width, int& height, int& result, const JpegFileOutput_t& output)
{
    FILE* file = OpenImageFile(path, result);
    if (!file)
        return nullptr;

    jpeg_decompress_struct cinfo;
    JpegErrorManager_t errors;
    cinfo.err = InstallErrorManager(errors);
    unsigned char* volatile pixels = nullptr;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        fclose(file);
        if (pixels)
            g_pMemAlloc->Free(pixels);
        result = IMAGE_RESULT_DECODE_FAILED;
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);

    const PixelFormat format = output.rgba ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    const int bytesPerPixel = output.rgba ? kRgbaPixelBytes : kRgbPixelBytes;
    int status = StartDecompress(cinfo, output.rgba);
    int bytes = 0;
    if (status == IMAGE_RESULT_OK)
        status = CheckFileOutput(cinfo, output);
    if (status == IMAGE_RESULT_OK && (bytes = OutputBytes(cinfo, format)) <= 0)
        status = IMAGE_RESULT_UNSUPPORTED;
    if (status == IMAGE_RESULT_OK)
    {
        pixels = static_cast<unsigned char*>(g_pMemAlloc->Alloc(size_t(bytes)));
        if (!pixels)
            status = IMAGE_RESULT_OUT_OF_MEMORY;
    }
    if (status == IMAGE_RESULT_OK)
    {
        if (ReadScanlines(cinfo, pixels, int(cinfo.output_width) * bytesPerPixel))
        {
            jpeg_finish_decompress(&cinfo);
            width = int(cinfo.output_width);
            height = int(cinfo.output_height);
        }
        else
        {
            g_pMemAlloc->Free(pixels);
            pixels = nullptr;
            status = IMAGE_RESULT_DECODE_FAILED;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    fclose(file);
    result = status;
    return pixels;
}

}  // namespace

unsigned char* LoadJpegFileRGBA(const char* path, int& width, int& height, int& result)
{
    return LoadJpegFile(path, width, height, result, JpegFileOutput_t{true, false});
}

unsigned char* LoadJpegFileRGB(const char* path, int& width, int& height, int& result, bool requirePowerOfTwo)
{
    return LoadJpegFile(path, width, height, result, JpegFileOutput_t{false, requirePowerOfTwo});
}

namespace {

// The memory decoders differ in the pixel size they produce and in a few
// details of their contracts: the RGBA form insists on RGB
// output (IMAGE_RESULT_JPEG_NOT_RGB) and empties the buffer when the data
// runs out; the RGB form takes any three-component output and reports the
// size before decoding.
int DecodeJpegMemory(const ImageMemoryBlock_t& block, CUtlBuffer& out, int& width, int& height, bool rgba)
{
    if (!block.data)
        return IMAGE_RESULT_READ_FAILED;

    jpeg_decompress_struct cinfo;
    jpeg_source_mgr source;
    JpegErrorManager_t errors;
    cinfo.err = InstallErrorManager(errors);
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return IMAGE_RESULT_DECODE_FAILED;
    }
    jpeg_create_decompress(&cinfo);
    InstallMemorySource(cinfo, source, block);

    int status = StartDecompress(cinfo, rgba);
    if (status == IMAGE_RESULT_OK && rgba && !IsRgbOutput(cinfo))
        status = IMAGE_RESULT_JPEG_NOT_RGB;
    if (status == IMAGE_RESULT_OK && !rgba && cinfo.output_components != kRgbPixelBytes)
        status = IMAGE_RESULT_DECODE_FAILED;
    if (status == IMAGE_RESULT_OK && !rgba)
    {
        width = int(cinfo.output_width);
        height = int(cinfo.output_height);
    }
    const PixelFormat format = rgba ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    const int bytesPerPixel = rgba ? kRgbaPixelBytes : kRgbPixelBytes;
    int bytes = 0;
    unsigned char* pixels = nullptr;
    if (status == IMAGE_RESULT_OK && (bytes = OutputBytes(cinfo, format)) <= 0)
        status = IMAGE_RESULT_UNSUPPORTED;
    if (status == IMAGE_RESULT_OK && !(pixels = ReserveAtPut(out, bytes)))
        status = IMAGE_RESULT_OUT_OF_MEMORY;
    if (status == IMAGE_RESULT_OK)
    {
        if (ReadScanlines(cinfo, pixels, int(cinfo.output_width) * bytesPerPixel))
        {
            if (!rgba)
                jpeg_finish_decompress(&cinfo);
            out.MoveWritePosition(CUtlBuffer::SEEK_CURRENT, bytes);
            width = int(cinfo.output_width);
            height = int(cinfo.output_height);
        }
        else
        {
            if (rgba)
                out.Purge();
            status = IMAGE_RESULT_DECODE_FAILED;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return status;
}

}  // namespace

int DecodeJpegMemoryRGBA(const ImageMemoryBlock_t& block, CUtlBuffer& out, int& width, int& height)
{
    return DecodeJpegMemory(block, out, width, height, true);
}

int DecodeJpegMemoryRGB(const ImageMemoryBlock_t& block, CUtlBuffer& out, int& width, int& height)
{
    return DecodeJpegMemory(block, out, width, height, false);
}
