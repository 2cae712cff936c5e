// Screenshots and chamber thumbnails: the host's current frame cut to a
// 555 x 312 picture and written as a JPEG file. The encoder collects the file
// in memory through our own libjpeg destination, so that the file system sees
// the whole file in one write.
#pragma once

#include <setjmp.h>
#include <stdio.h>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include "foundation/interface.h"
#include "foundation/replacingfile.h"
#include "foundation/utltext.h"

class CUtlBuffer;

// Every screenshot has this size, whatever the screen's.
constexpr int kScreenshotWidth = 555;
constexpr int kScreenshotHeight = 312;

// Reads the screen, scales it with a box filter until it covers 555 x 312
// with its aspect kept, cuts out the middle and writes it as a JPEG file at
// path; only the middle is ever scaled. False, with nothing written, when the
// screen has no area or the picture cannot be made; false after a warning
// when the middle shows less than 16 screen pixels along a side, when the
// screen is too large, or when the file cannot be written. A link at path is
// followed or replaced as linkAtName says.
bool WriteScreenshotJpeg(const CUtlText& path, LinkAtName linkAtName = LinkAtName::Follow);

// Encodes a 555 x 312 RGBA8888 picture (rows packed) at quality 100 and
// writes it at path on "LOCAL", replacing the old file only once the new one
// is complete. True when it FAILED: out of memory, a libjpeg error (whose
// message is printed) or a file that cannot be written.
bool EncodeJpegToFile(const unsigned char* pixels, const CUtlText& path, LinkAtName linkAtName = LinkAtName::Follow);

// libjpeg's destination record followed by where the encoded bytes go.
struct UtlBufferDestinationMgr
{
    jpeg_destination_mgr pub;
    CUtlBuffer* buffer;
    JOCTET* chunk;  // the 4096-byte block libjpeg writes into
};

// libjpeg's standard error manager followed by the encoder's jump point.
struct JpegWriterErrorMgr
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Makes a compress object write into buffer, which grows by the block as
// libjpeg fills it. The record is made once per compress object; calling
// again points it at another buffer.
extern "C" CW_EXPORT void jpeg_UtlBuffer_dest(j_compress_ptr cinfo, CUtlBuffer* buffer);

// libjpeg's callbacks of that destination.
void UtlBufferDest_InitDestination(j_compress_ptr cinfo);
boolean UtlBufferDest_EmptyOutputBuffer(j_compress_ptr cinfo);
void UtlBufferDest_TermDestination(j_compress_ptr cinfo);

// libjpeg's error exit for the encoder: prints libjpeg's message and jumps
// back to the jump point of the JpegWriterErrorMgr the object was given.
[[noreturn]] void JpegWriter_ErrorExit(j_common_ptr cinfo);
