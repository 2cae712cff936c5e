// The JPEG screenshot writer: capture, scale to cover, crop, encode, write.
#include "cellwright/host/screenshotjpeg.h"

#include <string.h>

#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "host/hostinterfaces.h"
#include "image/imageloader.h"
#include "image/pixelconvert.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

constexpr int kRgbaBytes = 4;
constexpr int kRgbBytes = 3;
// The aspect of the screenshot, compared as a float as the screen's is.
constexpr float kScreenshotAspect = float(kScreenshotWidth) / float(kScreenshotHeight);
constexpr int kJpegQuality = 100;
// libjpeg writes into a block of this size, which goes to the buffer whenever it fills.
constexpr int kDestinationChunkBytes = 4096;

// A block of host memory freed when it goes out of scope; empty when the
// allocation failed.
class HostBlock
{
public:
    explicit HostBlock(size_t bytes) : m_pBytes(static_cast<unsigned char*>(g_pMemAlloc->Alloc(bytes))) {}
    ~HostBlock() { g_pMemAlloc->Free(m_pBytes); }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    unsigned char* Bytes() const { return m_pBytes; }

private:
    unsigned char* m_pBytes;
};

size_t RgbaBytes(int width, int height) { return size_t(width) * size_t(height) * kRgbaBytes; }

// The size the screen is scaled to: the smallest that covers the screenshot
// with the screen's aspect kept.
void CoveringSize(int screenWidth, int screenHeight, int& width, int& height)
{
    const float aspect = float(screenWidth) / float(screenHeight);
    width = kScreenshotWidth;
    height = kScreenshotHeight;
    if (aspect < kScreenshotAspect)
        height = int(float(kScreenshotWidth) / aspect);
    else if (aspect > kScreenshotAspect)
        width = int(aspect * float(kScreenshotHeight));
}

// Copies the middle screenshot-sized window of a width x height picture.
void CopyMiddle(const unsigned char* picture, int width, int height, unsigned char* screenshot)
{
    const int top = (height - kScreenshotHeight) / 2;
    const int left = (width - kScreenshotWidth) / 2;
    const size_t rowBytes = size_t(kScreenshotWidth) * kRgbaBytes;
    for (int row = 0; row < kScreenshotHeight; ++row)
    {
        const unsigned char* source = picture + (size_t(top + row) * size_t(width) + size_t(left)) * kRgbaBytes;
        memcpy(screenshot + size_t(row) * rowBytes, source, rowBytes);
    }
}

UtlBufferDestinationMgr* Destination(j_compress_ptr cinfo)
{
    return reinterpret_cast<UtlBufferDestinationMgr*>(cinfo->dest);
}

// Runs libjpeg over the RGB rows into buffer. libjpeg reports errors by
// jumping back here, past every frame in between, so nothing in this
// function or below it may own memory through a destructor: what it takes
// is libjpeg's and goes with the compress object.
bool CompressRgbRows(const unsigned char* rgb, CUtlBuffer* buffer)
{
    jpeg_compress_struct cinfo;
    JpegWriterErrorMgr errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegWriter_ErrorExit;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_UtlBuffer_dest(&cinfo, buffer);
    cinfo.image_width = kScreenshotWidth;
    cinfo.image_height = kScreenshotHeight;
    cinfo.input_components = kRgbBytes;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(kScreenshotWidth) * kRgbBytes;
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // libjpeg takes rows as writable pointers but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The screenshot as a JPEG file in buffer; false when it could not be made.
bool EncodeScreenshot(const unsigned char* pixels, CUtlBuffer& buffer)
{
    const HostBlock rgb(size_t(kScreenshotWidth) * kScreenshotHeight * kRgbBytes);
    if (!rgb.Bytes())
        return false;
    ConvertPixelFormat(pixels, PixelFormat::RGBA8888, rgb.Bytes(), PixelFormat::RGB888, kScreenshotWidth,
                       kScreenshotHeight, 0, 0);
    return CompressRgbRows(rgb.Bytes(), &buffer) && buffer.IsValid();
}

bool WriteBufferAsFile(const CUtlBuffer& buffer, const CUtlText& path)
{
    CReplacingFileWriter file(g_pHostFiles, path, "LOCAL");
    if (!file.IsOpen())
        return false;
    const int size = buffer.TellPut();
    return file.Commit(g_pHostFiles->Write(buffer.Base(), size, file.Handle()) == size);
}

}  // namespace

bool WriteScreenshotJpeg(const CUtlText& path)
{
    int screenWidth = 0, screenHeight = 0;
    g_pHostSurface->GetScreenSize(screenWidth, screenHeight);
    // A screen without area has no aspect to keep.
    if (screenWidth < 1 || screenHeight < 1)
        return false;
    const HostBlock capture(RgbaBytes(screenWidth, screenHeight));
    const HostBlock screenshot(RgbaBytes(kScreenshotWidth, kScreenshotHeight));
    int width = 0, height = 0;
    CoveringSize(screenWidth, screenHeight, width, height);
    const HostBlock scaled(RgbaBytes(width, height));
    if (!capture.Bytes() || !screenshot.Bytes() || !scaled.Bytes())
        return false;

    g_pHostMaterials->GetRenderContext()->ReadPixels(0, 0, screenWidth, screenHeight, capture.Bytes(),
                                                     HOST_IMAGE_FORMAT_RGBA8888);
    if (BoxFilterResampleRGBA(capture.Bytes(), screenWidth, screenHeight, scaled.Bytes(), width, height) !=
        IMAGE_RESULT_OK)
        return false;
    CopyMiddle(scaled.Bytes(), width, height, screenshot.Bytes());
    if (EncodeJpegToFile(screenshot.Bytes(), path))
    {
        Warning("Failed to write JPEG file %s to disk!\n", path.Text());
        return false;
    }
    return true;
}

bool EncodeJpegToFile(const unsigned char* pixels, const CUtlText& path)
{
    CUtlBuffer buffer;
    return !EncodeScreenshot(pixels, buffer) || !WriteBufferAsFile(buffer, path);
}

// ---- libjpeg's side ------------------------------------------------------------

extern "C" void jpeg_UtlBuffer_dest(j_compress_ptr cinfo, CUtlBuffer* buffer)
{
    if (!cinfo->dest)
    {
        void* record = (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                                  sizeof(UtlBufferDestinationMgr));
        cinfo->dest = static_cast<jpeg_destination_mgr*>(record);
    }
    UtlBufferDestinationMgr* destination = Destination(cinfo);
    destination->pub.init_destination = UtlBufferDest_InitDestination;
    destination->pub.empty_output_buffer = UtlBufferDest_EmptyOutputBuffer;
    destination->pub.term_destination = UtlBufferDest_TermDestination;
    destination->buffer = buffer;
}

void UtlBufferDest_InitDestination(j_compress_ptr cinfo)
{
    UtlBufferDestinationMgr* destination = Destination(cinfo);
    destination->chunk = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestinationChunkBytes));
    destination->pub.next_output_byte = destination->chunk;
    destination->pub.free_in_buffer = kDestinationChunkBytes;
}

boolean UtlBufferDest_EmptyOutputBuffer(j_compress_ptr cinfo)
{
    UtlBufferDestinationMgr* destination = Destination(cinfo);
    destination->buffer->WriteBytes(destination->chunk, kDestinationChunkBytes);
    destination->pub.next_output_byte = destination->chunk;
    destination->pub.free_in_buffer = kDestinationChunkBytes;
    return TRUE;
}

void UtlBufferDest_TermDestination(j_compress_ptr cinfo)
{
    UtlBufferDestinationMgr* destination = Destination(cinfo);
    const size_t used = kDestinationChunkBytes - destination->pub.free_in_buffer;
    if (used > 0)
        destination->buffer->WriteBytes(destination->chunk, int(used));
}

void JpegWriter_ErrorExit(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    Warning("%s\n", message);
    longjmp(reinterpret_cast<JpegWriterErrorMgr*>(cinfo->err)->jump, 1);
}
