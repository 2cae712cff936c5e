#include "cellwright/host/cqfile.h"

#include "foundation/utltext.h"

#include "foundation/wholefile.h"
#include "host/hostinterfaces.h"

bool CQFile::OpenForReading()
{
    m_nMode = kRead;
    m_bOpen = ReadWholeFile(m_Path, m_Content);
    return m_bOpen;
}

void CQFile::OpenForWriting()
{
    m_nMode = kWrite;
    m_bOpen = true;
}

bool CQFile::Close()
{
    bool written = true;
    if (m_bOpen && m_nMode == kWrite)
        written = WriteWholeFile(m_Path, m_Content.Base(), m_Content.TellPut());
    m_Content.Purge();
    m_bOpen = false;
    return written;
}

bool CQFile::Exists(const char* path)
{
    if (!path || !g_pHostFiles)
        return false;
    // A folder is asked for without its trailing separator. The text lives
    // in the host's allocator: a standard string is made by the runtime
    // library's allocator and would be freed through ours.
    const CUtlText whole(path);
    const int count = whole.CharCount();
    const bool trailing = count > 0 && (path[count - 1] == '/' || path[count - 1] == '\\');
    const CUtlText trimmed = trailing ? whole.Left(count - 1) : whole;
    return g_pHostFiles->FileExists(trimmed.Text(), nullptr);
}
