/*
 * Streams the exported text into a temporary file and finally swaps it in for the old one. Probe
 * opens the file, Drain appends each chunk, and Write adds m_Buffer last, so buffered bytes follow
 * all drained text.
 */
#include "cellwright/export/exportfilebuffer.h"

#include "host/hostinterfaces.h"

namespace {

constexpr int kWriteMode = 2;

bool WriteBuffer(IHostFileSystem& files, FileHandle_t file, const CUtlBuffer& buffer)
{
    // An empty buffer succeeds without a file call; a short write counts as failure.
    const int size = buffer.TellPut();
    return buffer.IsValid() && (size == 0 || files.Write(buffer.Base(), size, file) == size);
}

}  // namespace

bool CExportFileBuffer::Probe()
{
    m_File.emplace(g_pHostFiles, m_Path.Text(), nullptr);
    m_bFileCreated = m_File->IsOpen();
    m_Buffer.Clear();
    m_Buffer.MoveWritePosition(CUtlBuffer::SEEK_HEAD, 0);
    return m_bFileCreated;
}

void CExportFileBuffer::Drain(CUtlText& text)
{
    const int size = text.CharCount();
    if (!m_bFileCreated || m_nMode != kWriteMode)
        m_bDrainFailed = true;
    else if (!m_bDrainFailed && size > 0)
        m_bDrainFailed = g_pHostFiles->Write(text.Text(), size, m_File->Handle()) != size;
    // Emptied, its memory kept for the next chunk.
    text.SetSize(0);
}

bool CExportFileBuffer::Write()
{
    if (!m_bFileCreated || m_nMode != kWriteMode)
        return false;
    // After a failed drain the buffer is not written, but Commit still runs and is told of the
    // failure.
    return m_File->Commit(!m_bDrainFailed && WriteBuffer(*g_pHostFiles, m_File->Handle(), m_Buffer));
}

void AppendTextToWriterBuffer(CExportFileBuffer& writer, const CUtlText& text)
{
    writer.m_Buffer.WriteBytes(text.Text(), text.CharCount());
}
