// A whole file in memory: read at once when opened for reading, written at
// once when an object opened for writing is closed.
#pragma once

#include "foundation/utlbuffer.h"
#include "foundation/utltext.h"

class CQFile
{
public:
    enum OpenMode { kNotOpen = 0, kRead = 1, kWrite = 2 };

    explicit CQFile(const CUtlText& path) : m_Path(path) {}
    ~CQFile() { Close(); }
    CQFile(const CQFile&) = delete;
    CQFile& operator=(const CQFile&) = delete;

    // Loads the whole file; false when it cannot be read.
    bool OpenForReading();
    // Collects what is put into the buffer until Close writes it.
    void OpenForWriting();
    // Writes the buffer in write mode, the old file replaced only once the
    // new one is complete; then frees the content. False when a write failed.
    bool Close();

    bool IsOpen() const { return m_bOpen; }
    CUtlBuffer& Content() { return m_Content; }
    const CUtlText& Path() const { return m_Path; }

    // Whether the file or folder exists; one trailing separator is ignored.
    static bool Exists(const char* path);

private:
    CUtlText m_Path;
    bool m_bOpen = false;
    CUtlBuffer m_Content;
    int m_nMode = kNotOpen;
};
