// A CUtlBuffer over a file of the host file system.
//
// The buffer's memory is a window onto the file: positions are file
// positions, and the window offset is the file position of the memory's
// first byte. The stream replaces the buffer's overflow handlers: a read that
// leaves the window slides it forward and refills it from the file, a write
// that does not fit flushes the window to the file. Callers use the ordinary
// buffer operations and never see the window.
//
// Binary only: text mode is refused at construction (FILE_OPEN_ERROR).
#pragma once

#include "foundation/utlbuffer.h"
#include "host/filesystem.h"

class CUtlStreamBuffer : public CUtlBuffer
{
public:
    // A stream with no file; Open gives it one.
    CUtlStreamBuffer();
    // Opens fileName now, or with delayOpen at the first transfer. A
    // READ_ONLY_BUFFER stream reads the file; any other writes it.
    CUtlStreamBuffer(const char* fileName, const char* pathId, int flags = 0, bool delayOpen = false,
                     int openOptions = 0);
    ~CUtlStreamBuffer();

    // Closes any file, then opens fileName at once with the given flags.
    void Open(const char* fileName, const char* pathId, int flags, int openOptions = 0);
    // Writes what is left in the window (a writable stream), closes the file
    // and clears the error bits. False when written bytes did not reach the
    // file, now or at an earlier flush.
    bool Close();
    // A file is open or a delayed one is waiting.
    bool IsOpen() const;

private:
    static constexpr int kWindowStep = 16384;

    void InstallStreamHandlers();
    // Opens with the two-letter mode the flags call for; null on failure or
    // while FILE_OPEN_ERROR is set.
    FileHandle_t OpenFile(const char* fileName, const char* pathId, int openOptions);
    // Opens the delayed file now; false (FILE_OPEN_ERROR set) when it cannot be.
    bool OpenDelayedFile();
    // Opens at once; FILE_OPEN_ERROR on failure, else a read-only stream
    // reads its first window.
    void OpenNow(const char* fileName, const char* pathId, int openOptions);
    void ForgetDelayedName();
    // Takes the file's size as the end of data and reads the first window.
    void BeginReading();
    // Reads count bytes from the file into the window at readOffset.
    int ReadBytesFromFile(int count, int readOffset);
    // Writes the bytes between the window offset and the put position.
    bool FlushWindow();
    // Makes the window hold more than count bytes.
    void GrowWindow(int count);
    void SeekFile(int position);

    bool StreamGetOverflow(int count);
    bool StreamPutOverflow(int count);

    FileHandle_t m_hFileHandle;
    char* m_pFileName;  // kept only while opening is delayed
    char* m_pPath;
    int m_nOpenOptions;
    bool m_bWriteFailed;  // a flush lost bytes: the file is incomplete
};
