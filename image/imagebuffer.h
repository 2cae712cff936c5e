// Reading an image buffer of any of the formats the library recognises in
// memory: PSD, PFM or TGA, tried in that order.
#pragma once

#include "foundation/utlbuffer.h"
#include "image/bitmap.h"

// What ReadImageBuffer read.
enum ImageBufferKind
{
    IMAGE_BUFFER_FAILED = -1,
    IMAGE_BUFFER_PSD = 0,
    IMAGE_BUFFER_TGA = 1,
    IMAGE_BUFFER_PFM = 2,
};

// A PSD (read into RGBA8888) or PFM (in its own float format) is recognised
// by its header; anything else is taken for a TGA, read in the TGA's own
// format (I8, BGR888 or ABGR8888). On failure the bitmap is left empty.
int ReadImageBuffer(CUtlBuffer& buffer, Bitmap_t& bitmap);
