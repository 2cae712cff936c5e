// The map-source file being written: the bytes collect in a buffer that is
// written to the path in one piece.
#pragma once

#include "foundation/utlbuffer.h"
#include "foundation/utltext.h"

struct CExportFileBuffer
{
    // Writes a single zero byte to the path, so that a file that cannot be
    // written shows before any text is built, then empties the buffer.
    // Notes and returns whether the file could be created.
    bool Probe();
    // Writes the buffer over the file created by Probe; false when it could
    // not be written whole (the file then keeps what Probe wrote).
    bool Write();

    CUtlText m_Path;
    bool m_bFileCreated = false;
    CUtlBuffer m_Buffer;  // binary, no initial size, no grow step
    int m_nMode = 2;      // write
};

// Appends the text's characters, without a terminator, to the file's bytes.
void AppendTextToWriterBuffer(CExportFileBuffer& writer, const CUtlText& text);
