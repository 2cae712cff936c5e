// The map-source file being written: the document streams into a temporary
// file beside the path as it is built (and bytes collected in the buffer
// follow it), which takes the old file's place only once it holds every byte.
#pragma once

#include <optional>

#include "cellwright/export/kmxtext.h"
#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "foundation/utltext.h"

struct CExportFileBuffer final : IKMXTextSink
{
    // Opens the temporary file beside the path, so that a file that cannot
    // be written shows before any text is built, then empties the buffer.
    // Notes and returns whether the file could be created; the old file at
    // the path is not touched.
    bool Probe();
    // Writes the text's characters to the file opened by Probe and empties
    // the text. After a failed write nothing more is written, and Write
    // fails.
    void Drain(CUtlText& text) override;
    // Writes the buffer to the file opened by Probe and puts it in place of
    // the old one; false when it could not be written whole (the old file,
    // or the absence of one, then stays as it was).
    bool Write();

    CUtlText m_Path;
    bool m_bFileCreated = false;
    bool m_bDrainFailed = false;
    CUtlBuffer m_Buffer;  // binary, no initial size, no grow step
    int m_nMode = 2;      // write
    std::optional<CReplacingFileWriter> m_File;
};

// Appends the text's characters, without a terminator, to the file's bytes.
void AppendTextToWriterBuffer(CExportFileBuffer& writer, const CUtlText& text);
