// The map-source file being written: the bytes collect in a buffer that is
// written to the path in one piece.
#pragma once

#include "foundation/utlbuffer.h"
#include "foundation/utltext.h"

struct CExportFileBuffer
{
    CUtlText m_Path;
    bool m_bFileCreated = false;
    CUtlBuffer m_Buffer;  // binary, no initial size, no grow step
    int m_nMode = 2;      // write
};
