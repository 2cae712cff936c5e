// TGA images: reading uncompressed and run-length true-colour, grey and
// colour-mapped images from buffers and files into RGBA8888 (optionally
// converted to another format, with mipmaps), writing TGA images to buffers
// and files, and updating or blending a rectangle of an existing TGA file in
// place.
//
// Each read keeps its palette and run-length state to itself, so reads may
// run on several threads at once. Files go through the host file system.
//
// Malformed data is refused, never read or written out of bounds: headers
// whose pixels an int cannot count, images with no pixels, pixel data or
// run-length packets that end before the image does, colour maps of entry
// sizes other than 8, 24 or 32 bits, pictures larger than kMaxImageSide on a
// side, rectangles outside the file's image, and files for a rectangle that
// are shorter than their image. The picture's memory is only
// taken once the data is known to be long enough to fill it.
#pragma once

#include <stdint.h>

#include "foundation/utldynarray.h"
#include "image/imageloader.h"
#include "image/pixelconvert.h"
#include "image/pixelformat.h"

class CUtlBuffer;

// What one read carries from row to row: the colour map as RGBA8888 entries
// and the run-length packet that a row ended inside.
struct TgaReadState
{
    uint8_t palette[256][4] = {};
    int packetRemaining = 0;  // pixels of the packet still to come
    bool packetIsRun = false;
    uint8_t runPixel[4] = {};  // the run's pixel as RGBA8888
};

int TgaHeaderSize();
// Reads the 18 header bytes (TgaFileHeader_t) at the get position; false when
// fewer remain.
bool ReadTgaHeader(CUtlBuffer& buffer, TgaFileHeader_t& header);

// Size and native format of the image at the get position (which moves past
// the header): types 1, 3 and 9 give I8, types 2 and 10 ABGR8888 (32 bits)
// or BGR888 (24 bits); gamma 2.2.
bool ReadTgaInfo(CUtlBuffer& buffer, int& width, int& height, PixelFormat& format, float& gamma);
bool ReadTgaFileInfo(const char* path, int& width, int& height, PixelFormat& format, float& gamma);

// Reads size bytes of the file (-1: all of it) into memory, which grows when
// it is owned and too small. True when every byte was read; fileBytes (when
// given) receives the count.
bool ReadFileToMemory(const char* path, CUtlDynStorage<uint8_t>& memory, int size, int* fileBytes = nullptr);

// Reads the image at the get position into destination, converted to format
// with the destination gamma, and (with mipmaps) every mip level after it.
// False for refused or malformed images and for a destination of fewer
// pixels than the image.
bool ReadTga(uint8_t* destination, CUtlBuffer& buffer, int destinationWidth, int destinationHeight,
             PixelFormat format, float destinationGamma, bool mipmaps);
bool ReadTgaFile(uint8_t* destination, const char* path, int destinationWidth, int destinationHeight,
                 PixelFormat format, float destinationGamma, bool mipmaps);

// RGBA8888 pixels of the image into memory (grown to width x height x 4
// bytes when owned).
bool ReadTgaToMemory(CUtlBuffer& buffer, CUtlDynStorage<uint8_t>& memory, int& width, int& height);
bool ReadTgaFileToMemory(const char* path, CUtlDynStorage<uint8_t>& memory, int& width, int& height);

// The pixel rows that follow the header, image ID and colour map (whose
// palette the state holds), as RGBA8888 rows top to bottom.
bool DecodeTgaPixels(CUtlBuffer& buffer, const TgaFileHeader_t& header, TgaReadState& state,
                     CUtlDynStorage<uint8_t>& memory);
// One run-length row as its plain bytes: width pixels of bitsPerPixel / 8
// bytes each (8, 16, 24 or 32 bits), in the file's order, as an
// uncompressed image stores them. A packet may carry over into the next row
// through the state. False when the data ends first or for another depth.
bool DecodeTgaRleRow(CUtlBuffer& buffer, TgaReadState& state, int width, int bitsPerPixel, uint8_t* out);

// Appends a TGA of the pixels (converted from sourceFormat) to the buffer.
// Destination formats: RGBA8888 (written as BGRA8888), RGB888 and BGR888
// (written as BGR888), BGRA8888, and I8 (8-bit, read back as grey).
bool WriteTgaToBuffer(const uint8_t* pixels, CUtlBuffer& buffer, int width, int height, PixelFormat sourceFormat,
                      PixelFormat destinationFormat);
void PutTgaShort(uint16_t value, CUtlBuffer& buffer);

// Formats RGBA8888 (written as BGRA8888), BGR888, I8 and BGRA8888; rows are
// rowStride bytes apart (0 or less: tightly packed). False when the file
// cannot be opened or written.
bool WriteTgaFile(const char* path, int width, int height, PixelFormat format, const uint8_t* pixels, int rowStride);
// An image of zero bytes in I8, BGRA8888 or BGR888.
bool WriteBlankTgaFile(const char* path, int width, int height, PixelFormat format);

// Writes a width x height rectangle at (x, y) of an uncompressed top-down file
// in place; the source is in the file's byte order, rows sourceStride pixels
// apart. The format must match the file's depth (I8 8, BGRA8888 32, BGR888 24
// bits), else "TGA doesn't match source data." is printed.
bool UpdateTgaFileRect(const uint8_t* pixels, const char* path, int x, int y, int width, int height,
                       int sourceStride, PixelFormat format);
// Adds the source, weighted by a ramp over the feather widths, to the file's
// pixels in the rectangle grown by the feathers (clipped to the image); the
// source covers the grown rectangle. Colour bytes saturate at 255; a 32-bit
// pixel keeps its fourth byte.
bool BlendTgaFileRect(const uint8_t* pixels, const char* path, int x, int y, int width, int height, int featherX,
                      int featherY, int sourceStride, PixelFormat format);

// Packs RGBA8888 pixels into a destination format, TGA rules: grey keeps the
// value of pixels whose three colours are equal, the blue-screen formats blend
// towards blue by alpha, BGRX8888 and BGRX5551 write an opaque pad. Null for
// formats without a packer; the RGB565 packer writes nothing.
PixelRowConverter GetTgaRowPacker(PixelFormat destinationFormat);
