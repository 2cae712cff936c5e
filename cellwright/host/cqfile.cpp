#include "cellwright/host/cqfile.h"

#include <string>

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
    std::string trimmed(path);
    if (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\'))
        trimmed.pop_back();
    return g_pHostFiles->FileExists(trimmed.c_str(), nullptr);
}
