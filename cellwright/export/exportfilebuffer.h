// The map-source file being written: the bytes collect in a buffer that is
// written in one piece to a temporary file beside the path, which takes the
// old file's place only once it holds every byte.
#pragma once

#include <optional>

#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "foundation/utltext.h"

struct CExportFileBuffer
{
    // Opens the temporary file beside the path, so that a file that cannot
    // be written shows before any text is built, then empties the buffer.
    // Notes and returns whether the file could be created; the old file at
    // the path is not touched.
    bool Probe();
    // Writes the buffer to the file opened by Probe and puts it in place of
    // the old one; false when it could not be written whole (the old file,
    // or the absence of one, then stays as it was).
    bool Write();

    CUtlText m_Path;
    bool m_bFileCreated = false;
    CUtlBuffer m_Buffer;  // binary, no initial size, no grow step
    int m_nMode = 2;      // write
    std::optional<CReplacingFileWriter> m_File;
};

// Appends the text's characters, without a terminator, to the file's bytes.
void AppendTextToWriterBuffer(CExportFileBuffer& writer, const CUtlText& text);
