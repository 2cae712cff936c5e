// CUtlText: the owning string of the system. A byte block on CUtlDynStorage
// plus a byte count that includes the terminating NUL, so an empty text
// (size 0) needs no memory and reads as "".
//
// The byte layer (SetSize, SetBytes, CopyAssign, ...) copies bytes as they
// are; the text layer keeps the byte at size - 1 a NUL. Copies are deep.
// A text may be moved bitwise: it never points into itself.
#pragma once

#include <limits.h>

#include "foundation/utldynarray.h"
#include "keel/dbg.h"

class CUtlText
{
public:
    enum ByteCopy_t { BYTE_COPY };

    CUtlText();
    CUtlText(int growSize, int initialCapacity);
    CUtlText(const char* value);  // implicit: texts are built from C strings everywhere
    // Holds other's characters up to its first NUL.
    CUtlText(const CUtlText& other);
    // Holds other's bytes exactly, its size included.
    CUtlText(const CUtlText& other, ByteCopy_t);
    // Over caller memory that is never grown or freed: writable memory of
    // capacity bytes with initialSize bytes in use, or read-only memory of size bytes.
    CUtlText(void* memory, int capacity, int initialSize);
    CUtlText(const void* memory, int size);
    ~CUtlText();

    // A read-only text over s's own characters, for handing a C string to
    // text parameters without copying it; valid only while s is. Null gives
    // an empty text.
    static CUtlText Borrowed(const char* s);

    // Assignment between texts takes the other's size over exactly.
    CUtlText& operator=(const CUtlText& other) { return CopyAssign(other); }
    CUtlText& operator=(const char* s);

    // Empties the text and releases owned memory.
    void Purge();

    // ---- Byte layer ----------------------------------------------------------------
    // Bytes in use, the terminator included (0 when empty).
    int Size() const { return m_nSize; }
    int NumAllocated() const { return m_Memory.NumAllocated(); }
    // Sets the byte count, growing owned memory as needed; caller memory clamps it.
    void SetSize(int size);
    // Makes owned memory hold at least count bytes, exactly count when it
    // grows (not the next doubling); the text is unchanged. A writer that
    // knows about how long its text will be spares the copies of growing
    // step by step, and the oversized block.
    void Reserve(int count);
    // SetSize(length + 1) for a positive length, else SetSize(0).
    void Resize(int length);
    // bytes may lie in this text's own buffer.
    void SetBytes(const void* bytes, int count);
    void CopyBytesOut(void* dest, int destSize) const;
    // Same size and same bytes.
    bool IsEqual(const CUtlText& other) const;
    CUtlText& CopyAssign(const CUtlText& other);

    // ---- Text layer ------------------------------------------------------------------
    // Never null.
    const char* Text() const;
    operator const char*() const { return Text(); }
    int CharCount() const;
    // The buffer, after giving an empty text its terminator.
    char* WritableText();
    void SetText(const char* s);
    // count characters at chars, then a NUL; a count below 1 empties the text.
    void SetDirect(const char* chars, int count);
    // Formats into at most 4094 characters; returns the formatter's length,
    // or 4095 when the text was cut.
    int AssignFormatted(const char* format, ...) KEEL_PRINTF(2, 3);
    CUtlText& AppendChar(char c);
    CUtlText& AppendCString(const char* s);
    CUtlText& AppendText(const CUtlText& other);
    void AppendDouble(double value);
    void AppendInt(int value);
    bool EqualsCString(const char* s) const;
    // A new text: this one followed by s.
    CUtlText Concat(const char* s) const;
    CUtlText operator+(const char* s) const { return Concat(s); }
    CUtlText WithCharReplaced(char from, char to) const;
    void ToLower();
    // Removes one trailing '/' or '\\'.
    void TrimTrailingSeparator();

    // Flag of MatchesPattern: a '*' does not reach over a '/' of the text.
    enum { PATTERN_DIRECTORY_CONFINED = 1 };
    // '*' matches any run; pieces between stars are found leftmost, without
    // backtracking.
    bool MatchesPattern(const CUtlText& pattern, int flags = 0) const;

    // Characters [start, end); a negative index counts from the end (-1 is
    // the last character), INT_MAX as end means the end of the text.
    CUtlText Slice(int start, int end = INT_MAX) const;
    CUtlText Left(int count) const { return Slice(0, count); }
    CUtlText Right(int count) const;

    // ---- Paths ------------------------------------------------------------------------
    static CUtlText PathJoin(const char* directory, const char* file);
    CUtlText StripLastDir() const;
    CUtlText UnqualifiedFileName() const;
    // Empty when the path cannot be made absolute.
    CUtlText AbsolutePath(const char* base) const;

private:
    char* Base() { return m_Memory.Base(); }
    const char* Base() const { return m_Memory.Base(); }
    // Offset of p in this text's buffer, or -1 when it points elsewhere.
    int OffsetInBuffer(const void* p) const;
    CUtlText& AppendChars(const char* chars, int count);

    CUtlDynStorage<char> m_Memory;
    int m_nSize;
};
