// Image files and image bytes to plain RGBA pictures and back: loading by
// file extension (JPEG, PNG, uncompressed TGA; BMP is refused), decoding
// JPEG and PNG held in memory, encoding PNG into a buffer, the area-weighted
// box-filter resample and centring a picture in a larger canvas.
//
// An RGBA picture is width x height pixels of 4 bytes (red, green, blue,
// alpha), rows top to bottom and tightly packed unless a stride is given.
// Pixel memory comes from the host allocator and belongs to the caller after
// a successful load (free it with g_pMemAlloc->Free).
//
// Loaders refuse pictures larger than kMaxImageSide on a side, PNG and JPEG
// pictures of more than kMaxCompressedImagePixels, and pictures whose pixel
// memory an int cannot count (result IMAGE_RESULT_UNSUPPORTED). They never
// read past the end of the data: a TGA file too short for its pixels is
// refused before any pixel memory is taken (IMAGE_RESULT_DECODE_FAILED); a
// PNG or in-memory JPEG that ends early fails to decode; a JPEG file that
// ends early loads with what the decoder makes of the missing rows and a
// console warning.
#pragma once

#include <stdint.h>
#include <stdio.h>

class CUtlBuffer;
struct Bitmap_t;

// Results of the loaders, encoders and the texture conversion chain.
enum ImageResult
{
    IMAGE_RESULT_OK = 0,
    IMAGE_RESULT_OUT_OF_MEMORY = 1,      // or a PNG structure could not be created
    IMAGE_RESULT_READ_FAILED = 2,        // file not opened or read, or a null argument
    IMAGE_RESULT_DECODE_FAILED = 3,
    IMAGE_RESULT_UNSUPPORTED = 4,        // extension, colour layout or size
    IMAGE_RESULT_UNSUPPORTED_TGA = 5,
    IMAGE_RESULT_JPEG_NOT_RGB = 7,
    IMAGE_RESULT_WRITE_FAILED = 8,
    IMAGE_RESULT_CONVERTER_MISSING = 9,
};

// The bytes of one pixel of an RGBA picture, and of the RGB rows a JPEG
// holds.
constexpr int kRgbaPixelBytes = 4;
constexpr int kRgbPixelBytes = 3;

// The largest picture side the editor can use; readers refuse larger pictures.
constexpr int kMaxImageSide = 16384;

// The most pixels a PNG or JPEG may have. Their headers state a size that the
// data may never fill, so the picture's memory is bounded here before a row
// is decoded; the editor's largest pictures (a 4096 x 4096 texture, a
// 2560 x 1600 screenshot) fit.
constexpr int64_t kMaxCompressedImagePixels = int64_t(4096) * 4096;

// ---- Loading by extension ------------------------------------------------------

// "jpg"/"jpeg", "png" and "tga" (any letter case); "bmp", other extensions
// and a path without one give IMAGE_RESULT_UNSUPPORTED.
unsigned char* LoadImageFile(const char* path, int& width, int& height, int& result);

// The file at path opened for reading, its letter case resolved as the
// loaders do; null, with result IMAGE_RESULT_READ_FAILED, for a null path or
// a file that cannot be opened.
FILE* OpenImageFile(const char* path, int& result);

// ---- TGA files: uncompressed true colour, 24 or 32 bits, left to right -----------

struct TgaFileHeader_t
{
    uint8_t idLength;
    uint8_t colorMapType;
    uint8_t imageType;
    uint16_t colorMapFirstIndex;
    uint16_t colorMapLength;
    uint8_t colorMapEntryBits;
    uint16_t xOrigin;
    uint16_t yOrigin;
    uint16_t width;
    uint16_t height;
    uint8_t bitsPerPixel;
    uint8_t descriptor;
};

constexpr int TGA_FILE_HEADER_SIZE = 18;
constexpr uint8_t TGA_DESCRIPTOR_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t TGA_DESCRIPTOR_TOP_TO_BOTTOM = 0x20;

// Reads the 18 little-endian header bytes field by field. False (the header
// zeroed) for a null file or one that ends inside the header.
bool ReadTgaFileHeader(FILE* file, TgaFileHeader_t& header);

// On success the header records 32 bits and top-to-bottom rows, as the
// returned pixels are.
unsigned char* LoadTgaFileRGBA(const char* path, int& width, int& height, int& result, TgaFileHeader_t& header);

// ---- JPEG -------------------------------------------------------------------------------

unsigned char* LoadJpegFileRGBA(const char* path, int& width, int& height, int& result);
// Any three-component output as RGB888 (else IMAGE_RESULT_UNSUPPORTED); with
// requirePowerOfTwo, a width or height that is not a power of two is
// IMAGE_RESULT_UNSUPPORTED as well.
unsigned char* LoadJpegFileRGB(const char* path, int& width, int& height, int& result, bool requirePowerOfTwo);

// A JPEG held in memory, decoded at the buffer's put position, which then
// moves past the pixels.
struct ImageMemoryBlock_t
{
    const unsigned char* data;
    int size;
};
int DecodeJpegMemoryRGBA(const ImageMemoryBlock_t& block, CUtlBuffer& out, int& width, int& height);
int DecodeJpegMemoryRGB(const ImageMemoryBlock_t& block, CUtlBuffer& out, int& width, int& height);

// ---- PNG ----------------------------------------------------------------------------------

unsigned char* LoadPngFileRGBA(const char* path, int& width, int& height, int& result);
// Decodes from the get position; palette, low-depth grey and transparency
// are expanded, 16-bit samples stripped, grey made RGB and alpha added.
unsigned char* DecodePngBufferRGBA(CUtlBuffer& buffer, int& width, int& height, int& result);
// 8-bit RGBA appended at the put position; rowStride 0 or less means width * 4.
int EncodePngToBuffer(const unsigned char* pixels, int width, int height, CUtlBuffer& out, int rowStride);

// ---- BMP: refused --------------------------------------------------------------------------

unsigned char* LoadBmpFileRGBA(const char* path, int& width, int& height, int& result);
int BmpLoaderResult();

// ---- Pixel operations on 4-byte pixels ------------------------------------------------------

// The largest side a resample takes, source or destination: above it a float
// no longer tells neighbouring pixel edges apart, and the walk over source
// cells would stop advancing.
constexpr int kMaxResampleDimension = 1 << 24;

// Area-weighted resample: every destination pixel is the mean of the source
// area it covers, each byte rounded and clamped alike. Null pointers give
// IMAGE_RESULT_READ_FAILED; sizes below 1 write nothing; a size above 2^24
// (beyond what the float walk over source cells can step through) gives
// IMAGE_RESULT_UNSUPPORTED and writes nothing.
int BoxFilterResampleRGBA(const unsigned char* source, int sourceWidth, int sourceHeight, unsigned char* destination,
                          int destinationWidth, int destinationHeight);

// A rectangle of a picture resampled to scaledWidth x scaledHeight.
struct ResampleWindow
{
    int scaledWidth, scaledHeight;
    int left, top, width, height;
};

// The window's pixels of that resample, byte for byte, without making the
// rest: the cost follows the window and the source, however large the
// scaled picture. Rows of window.width pixels, packed. Results as above; a
// window outside the scaled picture gives IMAGE_RESULT_UNSUPPORTED.
int BoxFilterResampleWindowRGBA(const unsigned char* source, int sourceWidth, int sourceHeight,
                                const ResampleWindow& window, unsigned char* destination);

// Zeroes the destination and copies the source into its middle (integer
// halves); a destination smaller than the source gives IMAGE_RESULT_DECODE_FAILED.
int CenterInCanvasRGBA(const unsigned char* source, int sourceWidth, int sourceHeight, unsigned char* destination,
                       int destinationWidth, int destinationHeight);

// ---- Bitmap wrappers ---------------------------------------------------------------------

int LoadImageFileToBitmap(const char* path, Bitmap_t& bitmap);
int LoadPngBufferToBitmap(CUtlBuffer& buffer, Bitmap_t& bitmap);
int EncodeBitmapToPngBuffer(CUtlBuffer& out, const Bitmap_t& bitmap);
// Box-filter resample of source (null or destination itself: the
// destination's own pixels) into destination at the new size.
int ResampleBitmapRGBA(Bitmap_t& destination, int width, int height, Bitmap_t* source = nullptr);
