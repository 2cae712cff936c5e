// The JPEG screenshot writer: capture, scale to cover, crop, encode, write.
#include "cellwright/host/screenshotjpeg.h"

#include <stdint.h>

#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "host/hostinterfaces.h"
#include "image/imageloader.h"
#include "image/pixelconvert.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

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

// The least a screen must show across the screenshot's shape, in screen
// pixels along either side: below it the screenshot would be a pixel or two
// of the screen blown up (a 1 x 1080 screen shows 1 x 0.56).
constexpr float kMinimumShownScreenPixels = 16.0f;

size_t RgbaBytes(int width, int height) { return size_t(width) * size_t(height) * kRgbaPixelBytes; }

// The size the screen is scaled to: the smallest that covers the screenshot
// with the screen's aspect kept. Computed in floats, as the sides may not
// fit an int.
void CoveringSize(int screenWidth, int screenHeight, float& width, float& height)
{
    const float aspect = float(screenWidth) / float(screenHeight);
    width = float(kScreenshotWidth);
    height = float(kScreenshotHeight);
    if (aspect < kScreenshotAspect)
        height = float(int64_t(float(kScreenshotWidth) / aspect));
    else if (aspect > kScreenshotAspect)
        width = float(int64_t(aspect * float(kScreenshotHeight)));
}

// The middle screenshot-sized window of the screen scaled to cover it, or
// false after a message when the screen cannot give a screenshot.
bool MiddleOfCoveringSize(int screenWidth, int screenHeight, ResampleWindow& window)
{
    float width = 0.0f, height = 0.0f;
    CoveringSize(screenWidth, screenHeight, width, height);
    const float shownWidth = float(screenWidth) * float(kScreenshotWidth) / width;
    const float shownHeight = float(screenHeight) * float(kScreenshotHeight) / height;
    if (shownWidth < kMinimumShownScreenPixels || shownHeight < kMinimumShownScreenPixels)
    {
        Warning("Cannot take a screenshot of a %d x %d screen: the middle it shows is less than %d pixels wide or "
                "high\n",
                screenWidth, screenHeight, int(kMinimumShownScreenPixels));
        return false;
    }
    // The scaled screen's sides must fit the resample, and an int.
    if (width > float(kMaxResampleDimension) || height > float(kMaxResampleDimension) ||
        size_t(screenWidth) > SIZE_MAX / kRgbaPixelBytes / size_t(screenHeight))
    {
        Warning("Cannot take a screenshot of a %d x %d screen: it is too large\n", screenWidth, screenHeight);
        return false;
    }
    window.scaledWidth = int(width);
    window.scaledHeight = int(height);
    window.left = (window.scaledWidth - kScreenshotWidth) / 2;
    window.top = (window.scaledHeight - kScreenshotHeight) / 2;
    window.width = kScreenshotWidth;
    window.height = kScreenshotHeight;
    return true;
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
    cinfo.input_components = kRgbPixelBytes;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(kScreenshotWidth) * kRgbPixelBytes;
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
    const HostBlock rgb(size_t(kScreenshotWidth) * kScreenshotHeight * kRgbPixelBytes);
    if (!rgb.Bytes())
        return false;
    ConvertPixelFormat(pixels, PixelFormat::RGBA8888, rgb.Bytes(), PixelFormat::RGB888, kScreenshotWidth,
                       kScreenshotHeight, 0, 0);
    return CompressRgbRows(rgb.Bytes(), &buffer) && buffer.IsValid();
}

bool WriteBufferAsFile(const CUtlBuffer& buffer, const CUtlText& path, LinkAtName linkAtName)
{
    CReplacingFileWriter file(g_pHostFiles, path, "LOCAL", linkAtName);
    if (!file.IsOpen())
        return false;
    const int size = buffer.TellPut();
    return file.Commit(g_pHostFiles->Write(buffer.Base(), size, file.Handle()) == size);
}

}  // namespace

bool WriteScreenshotJpeg(const CUtlText& path, LinkAtName linkAtName)
{
    int screenWidth = 0, screenHeight = 0;
    g_pHostSurface->GetScreenSize(screenWidth, screenHeight);
    // A screen without area has no aspect to keep.
    if (screenWidth < 1 || screenHeight < 1)
        return false;
    // Only the middle of the scaled screen is made: a screen far from the
    // screenshot's shape would scale to a picture of gigabytes.
    ResampleWindow middle{};
    if (!MiddleOfCoveringSize(screenWidth, screenHeight, middle))
        return false;
    const HostBlock capture(RgbaBytes(screenWidth, screenHeight));
    const HostBlock screenshot(RgbaBytes(kScreenshotWidth, kScreenshotHeight));
    if (!capture.Bytes() || !screenshot.Bytes())
        return false;

    g_pHostMaterials->GetRenderContext()->ReadPixels(0, 0, screenWidth, screenHeight, capture.Bytes(),
                                                     HOST_IMAGE_FORMAT_RGBA8888);
    if (BoxFilterResampleWindowRGBA(capture.Bytes(), screenWidth, screenHeight, middle, screenshot.Bytes()) !=
        IMAGE_RESULT_OK)
        return false;
    if (EncodeJpegToFile(screenshot.Bytes(), path, linkAtName))
    {
        Warning("Failed to write JPEG file %s to disk!\n", path.Text());
        return false;
    }
    return true;
}

bool EncodeJpegToFile(const unsigned char* pixels, const CUtlText& path, LinkAtName linkAtName)
{
    CUtlBuffer buffer;
    return !EncodeScreenshot(pixels, buffer) || !WriteBufferAsFile(buffer, path, linkAtName);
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
