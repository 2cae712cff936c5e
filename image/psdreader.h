// Reading layered-image (PSD) files flattened: the merged image a PSD file
// stores after its layers becomes an RGBA8888 bitmap. Also recognises PSD
// data, reports its size and layout without reading pixels, and looks up
// image resources and the IPTC datasets stored in one.
//
// Layout (big-endian): a 26-byte header ("8BPS", version 1, 6 reserved bytes,
// channel count, height, width, bits per channel, colour mode), then four
// sections each led by a 4-byte length: colour-mode data (an indexed image's
// palette, 256 reds, then greens, then blues), image resources, layer and
// mask information (skipped); then the compression word (0 raw, anything
// else run-length) and the merged image, channel after channel, each height
// rows of width bytes. Run-length data starts with a table of 2-byte row
// sizes for every row of every channel, and packs each row on its own.
//
// Only 8 bits per channel are read, in greyscale, indexed, RGB and CMYK,
// at sides up to kMaxImageSide. Data that cannot hold what the header and section lengths promise is
// refused before any pixel memory is allocated, a run-length packet that
// crosses the end of its row is refused, and so is data that ends early: the
// reader warns and answers false with an empty bitmap. Nothing is ever read
// outside the data.
#pragma once

#include <stdint.h>

#include "foundation/utlbuffer.h"
#include "image/bitmap.h"

constexpr int PSD_HEADER_SIZE = 26;

// Colour modes of the header.
enum PSDColorMode
{
    PSD_MODE_BITMAP = 0,
    PSD_MODE_GREYSCALE = 1,
    PSD_MODE_INDEXED = 2,
    PSD_MODE_RGB = 3,
    PSD_MODE_CMYK = 4,
    PSD_MODE_MULTICHANNEL = 7,
    PSD_MODE_DUOTONE = 8,
    PSD_MODE_LAB = 9,
};

// Row of the channel-to-byte table that takes an extra CMYK channel into alpha.
constexpr int PSD_EXTRA_ALPHA_ROW = 10;

// An indexed image's colours; entries the file does not give are black.
struct PSDPalette_t
{
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
};

// The image-resources section in the buffer's memory; all zero when absent.
struct PSDImageResources_t
{
    int32_t size;
    const uint8_t* data;
};

// One image resource block's data; all zero when not found.
struct PSDResource_t
{
    int32_t id;
    uint32_t size;
    const uint8_t* data;
};

// One IPTC dataset of record 2; all zero when not found.
struct PSDIptcDataset_t
{
    int32_t number;
    uint16_t size;
    const uint8_t* data;
};

// ---- Recognising and describing -----------------------------------------------------

// The header at the get position has the signature, version 1 and 8 bits
// per channel; the get position stays where it was.
bool IsPSDBuffer(CUtlBuffer& buffer);

// Width and height from the header (refused when either is 0 or above
// kMaxImageSide), "RGB888" for three channels and "RGBA8888" otherwise, gamma
// 2.2. The get position stays where it was.
bool ReadPSDInfo(CUtlBuffer& buffer, int& width, int& height, PixelFormat& format, float& gamma);

// The same on the first 26 bytes of a file of the host file system; a file
// that cannot give them is warned about.
bool IsPSDFile(const char* path, const char* pathId);
bool ReadPSDFileInfo(const char* path, const char* pathId, int& width, int& height, PixelFormat& format,
                     float& gamma);

// ---- Reading the merged image ---------------------------------------------------------

// Reads from the get position into an RGBA8888 bitmap (tightly packed).
// Bitmap-mode, duotone and unknown colour modes print "Unsupported PSD color
// mode!"; multichannel and Lab are refused quietly, and so are channel counts
// the colour mode cannot use.
bool ReadPSD(CUtlBuffer& buffer, Bitmap_t& bitmap);
// Reads a file of the host file system through a read-only stream.
bool ReadPSDFile(const char* path, const char* pathId, Bitmap_t& bitmap);

// Reads the first min(channelCount, 4) channels, each into the pixel byte the
// colour mode's table row names, then finishes the pixels. False (warned)
// when the data ends early or a run-length packet crosses its row's end.
bool ReadPSDChannelsRLE(CUtlBuffer& buffer, int channelCount, int modeRow, const PSDPalette_t& palette,
                        Bitmap_t& bitmap);
bool ReadPSDChannelsRaw(CUtlBuffer& buffer, int channelCount, int modeRow, const PSDPalette_t& palette,
                        Bitmap_t& bitmap);
// Turns the stored channel bytes into red, green, blue and alpha: grey made
// RGB, palette indices looked up, CMYK inks (255 = none) made RGB, and alpha
// 255 where the file has no alpha channel.
void FinishPSDPixels(int channelCount, int modeRow, const PSDPalette_t& palette, Bitmap_t& bitmap);

// ---- Image resources and IPTC datasets ------------------------------------------------------

// The image-resources section of the PSD at the get position, which stays
// where it was. The section must lie inside the data.
PSDImageResources_t GetPSDImageResources(CUtlBuffer& buffer);
// The first "8BIM" block with the id; the walk stops at a block without the
// signature or one that leaves the section.
PSDResource_t FindPSDImageResource(const PSDImageResources_t& resources, int id);
// The first dataset of record 2 with the number; the walk stops at an entry
// that leaves the resource's data.
PSDIptcDataset_t FindPSDIptcDataset(const PSDResource_t& resource, int datasetNumber);
