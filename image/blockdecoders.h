// Decoders of block-compressed textures (4 x 4 pixels per block, blocks stored
// row after row with nothing between them). The library reads these formats
// but never writes them.
//
// Every decoder reads BlockCountAlong(width) x BlockCountAlong(height) blocks
// and writes the pixels of those blocks that lie inside a tightly packed
// width x height destination. An image of 4 or more pixels along a side that
// is not a multiple of 4 has no blocks for its last pixels; they are left as
// they were.
//
// DXT1 and the colour half of DXT5 carry two BGR565 end colours and 2-bit
// indices; the alpha half of DXT5 and the channel formats carry two 8-bit end
// values and 3-bit indices. ATI2N is the one-channel format (8 bytes a block),
// ATI1N the two-channel format (16 bytes a block).
#pragma once

// Pixels are packed as ConvertPixelFormat packs an RGBA8888 pixel, except that
// the BGRA8888 decoders also serve BGRX8888 (the fourth byte holds alpha) and
// the BGRA5551 decoders also serve BGRX5551 (bit 15 holds the alpha bit).
void DecodeDXT1ToRGBA8888(const void* blocks, void* destination, int width, int height);
void DecodeDXT1ToBGRA8888(const void* blocks, void* destination, int width, int height);
void DecodeDXT1ToRGB888(const void* blocks, void* destination, int width, int height);
void DecodeDXT1ToBGR888(const void* blocks, void* destination, int width, int height);
void DecodeDXT1ToBGR565(const void* blocks, void* destination, int width, int height);
void DecodeDXT1ToBGRA5551(const void* blocks, void* destination, int width, int height);
void DecodeDXT1ToBGRA4444(const void* blocks, void* destination, int width, int height);

void DecodeDXT5ToRGBA8888(const void* blocks, void* destination, int width, int height);
void DecodeDXT5ToBGRA8888(const void* blocks, void* destination, int width, int height);
void DecodeDXT5ToRGB888(const void* blocks, void* destination, int width, int height);
void DecodeDXT5ToBGR888(const void* blocks, void* destination, int width, int height);
void DecodeDXT5ToBGR565(const void* blocks, void* destination, int width, int height);
void DecodeDXT5ToBGRA5551(const void* blocks, void* destination, int width, int height);
void DecodeDXT5ToBGRA4444(const void* blocks, void* destination, int width, int height);

// ATI2N (twoChannels false) or ATI1N (twoChannels true) into BGRA8888: red
// from the first channel, green from the second or 0, blue and alpha 0.
void DecodeChannelBlocksToBGRA8888(const void* blocks, void* destination, int width, int height,
                                   bool twoChannels);
