#include "cellwright/export/exportfilebuffer.h"

#include "foundation/wholefile.h"

namespace {

constexpr int kWriteMode = 2;

bool WriteBuffer(const CUtlText& path, const CUtlBuffer& buffer)
{
    return WriteWholeFile(path.Text(), buffer.Base(), buffer.TellPut());
}

}  // namespace

bool CExportFileBuffer::Probe()
{
    m_Buffer.PutChar('\0');
    m_bFileCreated = WriteBuffer(m_Path, m_Buffer);
    m_Buffer.Clear();
    m_Buffer.MoveWritePosition(CUtlBuffer::SEEK_HEAD, 0);
    return m_bFileCreated;
}

bool CExportFileBuffer::Write()
{
    return m_bFileCreated && m_nMode == kWriteMode && m_Buffer.IsValid() && WriteBuffer(m_Path, m_Buffer);
}

void AppendTextToWriterBuffer(CExportFileBuffer& writer, const CUtlText& text)
{
    writer.m_Buffer.WriteBytes(text.Text(), text.CharCount());
}
