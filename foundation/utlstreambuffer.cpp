/*
 * Runs a buffer's reads and writes through a file that may be larger than its memory. The get
 * handler carries the unread tail of the window to the front and refills the rest; the put handler
 * grows the window if needed and flushes what is pending. Both reach the file through
 * OpenDelayedFile, so a delayed name is opened by the first transfer. Transfers continue at the
 * file's own position, so a jump has to pair a new window offset with a seek.
 */
#include "foundation/utlstreambuffer.h"

#include "foundation/strtools.h"
#include "host/hostinterfaces.h"

namespace {

// Buffer positions are signed ints, so a size past their range is cut off: 3000000000 becomes
// 2147483647 instead of turning negative.
int ClampFileSize(unsigned size)
{
    return size > unsigned(INT32_MAX) ? INT32_MAX : int(size);
}

}  // namespace

CUtlStreamBuffer::CUtlStreamBuffer()
    : CUtlBuffer(kWindowStep, kWindowStep, 0),
      m_hFileHandle(FILESYSTEM_INVALID_HANDLE),
      m_pFileName(nullptr),
      m_pPath(nullptr),
      m_nOpenOptions(0),
      m_bWriteFailed(false)
{
    InstallStreamHandlers();
}

CUtlStreamBuffer::CUtlStreamBuffer(const char* fileName, const char* pathId, int flags, bool delayOpen,
                                   int openOptions)
    : CUtlBuffer(kWindowStep, kWindowStep, flags),
      m_hFileHandle(FILESYSTEM_INVALID_HANDLE),
      m_pFileName(nullptr),
      m_pPath(nullptr),
      m_nOpenOptions(openOptions),
      m_bWriteFailed(false)
{
    if (IsText())
    {
        Warning("CUtlStreamBuffer does not support TEXT_BUFFER's use CUtlBuffer\n");
        m_Error |= FILE_OPEN_ERROR;
        return;
    }
    InstallStreamHandlers();

    if (delayOpen)
    {
        m_pFileName = V_DuplicateN(fileName);
        m_pPath = V_DuplicateN(pathId ? pathId : "");
        if (IsReadOnly())
        {
            // The size is unknown until the file opens at the first read; the
            // window starts out holding no position at all, so that read
            // reaches the handler.
            m_nEndOfData = INT32_MAX;
            m_nWindowOffset = INT32_MAX;
        }
        return;
    }

    OpenNow(fileName, pathId, openOptions);
}

CUtlStreamBuffer::~CUtlStreamBuffer()
{
    // The result is dropped here; a caller that must know whether the last bytes arrived calls
    // Close itself.
    Close();
}

void CUtlStreamBuffer::InstallStreamHandlers()
{
    SetOverflowHandlers(static_cast<OverflowHandler_t>(&CUtlStreamBuffer::StreamGetOverflow),
                        static_cast<OverflowHandler_t>(&CUtlStreamBuffer::StreamPutOverflow));
}

FileHandle_t CUtlStreamBuffer::OpenFile(const char* fileName, const char* pathId, int openOptions)
{
    if ((m_Error & FILE_OPEN_ERROR) || !g_pHostFiles)
        return FILESYSTEM_INVALID_HANDLE;
    const char mode[3] = {IsReadOnly() ? 'r' : 'w', IsText() && !(m_Flags & CRLF_LINES) ? 't' : 'b', '\0'};
    return g_pHostFiles->OpenEx(fileName, mode, unsigned(openOptions), pathId);
}

bool CUtlStreamBuffer::OpenDelayedFile()
{
    if (m_hFileHandle)
        return true;
    if (!m_pFileName)
        return false;
    m_hFileHandle = OpenFile(m_pFileName, m_pPath, m_nOpenOptions);
    if (!m_hFileHandle)
    {
        // A missing file is a failed transfer of this stream, not of the process.
        Warning(IsReadOnly() ? "Unable to read file %s!\n" : "Unable to write file %s!\n", m_pFileName);
        m_Error |= FILE_OPEN_ERROR;
        return false;
    }
    ForgetDelayedName();
    if (IsReadOnly())
        m_nEndOfData = ClampFileSize(g_pHostFiles->Size(m_hFileHandle));
    // SeekFile does nothing without a handle, so a first read at position 5000 moved only the
    // window offset and gets its file seek here.
    if (m_nWindowOffset != 0)
        SeekFile(m_nWindowOffset);
    return true;
}

void CUtlStreamBuffer::ForgetDelayedName()
{
    delete[] m_pFileName;
    delete[] m_pPath;
    m_pFileName = nullptr;
    m_pPath = nullptr;
}

void CUtlStreamBuffer::Open(const char* fileName, const char* pathId, int flags, int openOptions)
{
    // Close comes before the resets because it flushes by the old flags, put position and window
    // offset. It also clears FILE_OPEN_ERROR, which would make OpenFile refuse the new name.
    Close();
    m_Get = 0;
    m_Put = 0;
    m_nTab = 0;
    m_nWindowOffset = 0;
    m_nEndOfData = 0;
    m_Flags = static_cast<unsigned char>(flags);
    m_nOpenOptions = openOptions;
    InstallStreamHandlers();
    if (m_Memory.NumAllocated() > 0)
        m_Memory[0] = 0;
    OpenNow(fileName, pathId, openOptions);
}

void CUtlStreamBuffer::OpenNow(const char* fileName, const char* pathId, int openOptions)
{
    m_hFileHandle = OpenFile(fileName, pathId, openOptions);
    if (!m_hFileHandle)
        m_Error |= FILE_OPEN_ERROR;
    else if (IsReadOnly())
        BeginReading();
}

bool CUtlStreamBuffer::Close()
{
    bool complete = !m_bWriteFailed;
    // Only pending bytes force a delayed file open here. After an earlier failed flush nothing
    // more is written and the result is already false.
    if (!IsReadOnly() && m_Put > m_nWindowOffset && !m_bWriteFailed)
        complete = OpenDelayedFile() && FlushWindow();
    // A written file is complete only when its close stored what was buffered.
    if (m_hFileHandle && g_pHostFiles && !g_pHostFiles->Close(m_hFileHandle) && !IsReadOnly())
        complete = false;
    m_hFileHandle = FILESYSTEM_INVALID_HANDLE;
    ForgetDelayedName();
    m_Error = 0;
    m_bWriteFailed = false;
    return complete;
}

bool CUtlStreamBuffer::IsOpen() const
{
    return m_hFileHandle != FILESYSTEM_INVALID_HANDLE || m_pFileName != nullptr;
}

void CUtlStreamBuffer::BeginReading()
{
    m_nEndOfData = ClampFileSize(g_pHostFiles->Size(m_hFileHandle));
    int first = m_nEndOfData < m_Memory.NumAllocated() ? m_nEndOfData : m_Memory.NumAllocated();
    ReadBytesFromFile(first, 0);
}

int CUtlStreamBuffer::ReadBytesFromFile(int count, int readOffset)
{
    if (!m_hFileHandle && !m_pFileName)
    {
        Warning("File has not been opened!\n");
        return 0;
    }
    if (!OpenDelayedFile() || count <= 0)
        return 0;

    int read = g_pHostFiles->Read(m_Memory.Base() + readOffset, count, m_hFileHandle);
    if (read < 0)
        read = 0;
    // A short or failed read is taken as the end of the file, so the end of data moves down, never
    // up. With m_Get at 20000, 100 bytes kept and 50 read, it becomes at most 20150.
    if (read < count)
    {
        int64_t end = int64_t(m_Get) + readOffset + read;
        if (end < m_nEndOfData)
            m_nEndOfData = int(end);
    }
    if (readOffset + read < m_Memory.NumAllocated())
        m_Memory[readOffset + read] = 0;
    return read;
}

// The file must already be open. After a successful write the window is empty and its first byte
// stands for the put position.
bool CUtlStreamBuffer::FlushWindow()
{
    int pending = m_Put - m_nWindowOffset;
    if (pending > 0)
    {
        int written = g_pHostFiles ? g_pHostFiles->Write(m_Memory.Base(), pending, m_hFileHandle) : 0;
        if (written != pending)
        {
            // Part of the window may be in the file now; writing it again
            // would duplicate it, so the stream takes no more bytes.
            m_bWriteFailed = true;
            return false;
        }
    }
    m_nWindowOffset = m_Put;
    return true;
}

// Grows in whole steps and by at least one: from 16384, a count of 16384 gives 32768 and 40000
// gives 49152. A size past INT32_MAX leaves the window as it was.
void CUtlStreamBuffer::GrowWindow(int count)
{
    int size = m_Memory.NumAllocated();
    if (count < size)
        return;
    int64_t grown = int64_t(size) + (int64_t(count - size) / kWindowStep + 1) * kWindowStep;
    if (grown <= INT32_MAX)
        m_Memory.Reallocate(int(grown));
}

void CUtlStreamBuffer::SeekFile(int position)
{
    if (m_hFileHandle && g_pHostFiles)
        g_pHostFiles->Seek(m_hFileHandle, position);
}

bool CUtlStreamBuffer::StreamGetOverflow(int count)
{
    if (m_Error || !IsReadOnly())
        return false;

    int remaining = 0;
    if (count < 0 || !InWindow(m_Get, 0))
    {
        // A seek, or a jump past the window: nothing of it stays.
        m_nWindowOffset = m_Get;
        SeekFile(m_Get);
    }
    else
    {
        // With the window at 0, 16384 bytes of memory, m_Get at 16380 and a count of 8, the last 4
        // bytes move to the front, 16380 more are requested behind them, and the window offset
        // becomes 16380.
        int64_t windowEnd = int64_t(m_nWindowOffset) + m_Memory.NumAllocated();
        if (windowEnd > m_nEndOfData)
            windowEnd = m_nEndOfData;
        remaining = windowEnd > m_Get ? int(windowEnd - m_Get) : 0;
        if (remaining > 0 && m_Get != m_nWindowOffset)
            V_MemMove(m_Memory.Base(), MemoryAt(m_Get), size_t(remaining));
    }

    if (count > 0)
        GrowWindow(count);

    int read = ReadBytesFromFile(m_Memory.NumAllocated() - remaining, remaining);
    if (read == 0)
        return false;
    m_nWindowOffset = m_Get;
    // Near the end of the file the window can slide and still hold fewer than count bytes, which
    // is reported as false.
    return remaining + read >= count;
}

bool CUtlStreamBuffer::StreamPutOverflow(int count)
{
    if (m_Error || IsReadOnly() || m_bWriteFailed)
        return false;
    // Growing first lets one large put fit a single window: 20000 bytes ask for 20002 and take a
    // window of 16384 to 32768.
    if (count > 0)
        GrowWindow(count > INT32_MAX - 2 ? INT32_MAX : count + 2);
    if (m_Put <= m_nWindowOffset && count >= 0)
        return true;
    if (!OpenDelayedFile() || !FlushWindow())
        return false;
    if (count < 0)
    {
        // MoveWritePosition asks to continue at -(count + 1).
        int position = -(count + 1);
        // The encoding makes position 0 a negative count too: -1 means 0 and -101 means 100. The
        // flush had to come first, while the file still stood at the old window's position.
        m_nWindowOffset = position;
        SeekFile(position);
    }
    return true;
}
