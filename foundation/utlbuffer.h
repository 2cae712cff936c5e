// Byte and text buffer with separate read (get) and write (put) positions.
//
// The memory is either owned and growable or the caller's. Overflows are not
// fatal: they set error bits and go through overridable handlers, which is
// how a file-backed buffer slides a window over a file. Text mode adds
// whitespace and comment skipping, token and line reading, quoted strings
// with escapes, automatic indentation after line breaks and printf-style
// output. Whitespace everywhere here is exactly the bytes 9 to 13 and 32.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include "foundation/utldynarray.h"
#include "keel/dbg.h"

// ---- Escape tables of quoted text ----------------------------------------------

// Which characters of a quoted text are written as the escape character
// followed by a replacement text, and how such sequences are read back.
class CUtlCharConversion
{
public:
    struct ConversionArray_t
    {
        char m_nActualChar;
        const char* m_pReplacementString;
    };

    // rows must outlive the conversion; so must the delimiter.
    CUtlCharConversion(char escapeChar, const char* delimiter, int count, const ConversionArray_t* rows);

    // The character whose replacement is the text after an escape character,
    // with the replacement's length in *length; 0 and 0 when none matches.
    // The base class compares the whole text with every replacement.
    virtual char MatchEscape(const char* text, int* length);

    char GetEscapeChar() const { return m_nEscapeChar; }
    const char* GetDelimiter() const { return m_pDelimiter; }
    int GetDelimiterLength() const { return m_nDelimiterLength; }
    // Null and 0 for a character that is written unchanged.
    const char* GetReplacementText(char c) const { return m_Replacements[static_cast<unsigned char>(c)].m_pText; }
    int GetReplacementLength(char c) const { return m_Replacements[static_cast<unsigned char>(c)].m_nLength; }
    int GetMaxReplacementLength() const { return m_nMaxReplacementLength; }

protected:
    ~CUtlCharConversion() = default;

    struct Replacement_t
    {
        int m_nLength;
        const char* m_pText;
    };

    char m_nEscapeChar;
    const char* m_pDelimiter;
    int m_nDelimiterLength;
    int m_nCount;
    int m_nMaxReplacementLength;
    char m_List[256];  // characters that have a replacement, in row order
    Replacement_t m_Replacements[256];
};

// C escapes: one-character replacements looked up by their first character.
class CUtlCStringConversion : public CUtlCharConversion
{
public:
    CUtlCStringConversion(char escapeChar, const char* delimiter, int count, const ConversionArray_t* rows);
    char MatchEscape(const char* text, int* length) override;

private:
    char m_Reverse[256];  // first character of a replacement -> the character it stands for
};

// Quoted text without escapes: nothing after the escape character matches.
class CUtlNoEscConversion : public CUtlCharConversion
{
public:
    using CUtlCharConversion::CUtlCharConversion;
    char MatchEscape(const char* text, int* length) override;
};

// Backslash escapes of the 11 C control and quote characters, delimited by '"'.
CUtlCharConversion* CStringEscapeConversion();
// '"'-delimited text read and written unchanged.
CUtlCharConversion* QuotedNoEscapeConversion();

// ---- The buffer ------------------------------------------------------------------

class CUtlBuffer
{
public:
    // Origins of MoveReadPosition and MoveWritePosition.
    enum SeekType_t { SEEK_HEAD = 0, SEEK_CURRENT = 1, SEEK_TAIL = 2 };

    enum BufferFlags_t
    {
        TEXT_BUFFER = 0x1,
        GROWABLE_EXTERNAL = 0x2,  // caller memory may be replaced by owned memory when it must grow
        CRLF_LINES = 0x4,         // text lines end in CR LF
        READ_ONLY_BUFFER = 0x8,
        NO_AUTO_TABS = 0x10,
    };

    enum ErrorFlags_t
    {
        PUT_OVERFLOW_ERROR = 0x1,
        GET_OVERFLOW_ERROR = 0x2,
        FILE_OPEN_ERROR = 0x4,
    };

    // Called with the byte count that did not fit; a negative count on the put
    // side is a seek to position -(count + 1). Returns whether it can go on.
    typedef bool (CUtlBuffer::*OverflowHandler_t)(int count);

    // Owned memory; initialSize bytes are allocated at once when not 0.
    explicit CUtlBuffer(int growSize = 0, int initialSize = 0, int flags = 0);
    // Over caller memory that is never freed by the buffer. Read-only: every
    // byte is readable data; otherwise the buffer starts empty.
    CUtlBuffer(void* data, int size, int flags);
    ~CUtlBuffer();
    CUtlBuffer(const CUtlBuffer&) = delete;
    CUtlBuffer& operator=(const CUtlBuffer&) = delete;

    // ---- Memory ----
    // Points the buffer at caller memory with initialPut bytes of data in it.
    void UseExternalMemory(void* data, int size, int initialPut, int flags);
    // The same, but the block becomes the buffer's own: it must come from the
    // host allocator and is freed with the buffer.
    void AdoptMemory(void* data, int size, int initialPut, int flags);
    // Makes the memory hold at least count + 1 bytes (room for a terminator).
    void ReserveBytes(int count);
    // Hands owned memory to the caller (who frees it through the host
    // allocator) and empties the buffer; null for caller memory.
    void* DetachMemory();
    // Empties the buffer: positions, end of data and errors back to 0.
    void Clear();
    // Clear, and owned memory is released.
    void Purge();

    void SetTextMode(bool text, bool crlf);
    void SetOverflowHandlers(OverflowHandler_t getHandler, OverflowHandler_t putHandler);
    // Both set swapping and the big-endian target together.
    void SetByteSwap(bool swap) { m_ByteOrder = swap ? (BYTE_SWAP | TARGET_BIG_ENDIAN) : 0; }
    void SetTargetBigEndian(bool bigEndian) { SetByteSwap(bigEndian); }
    bool IsTargetBigEndian() const { return (m_ByteOrder & TARGET_BIG_ENDIAN) != 0; }
    bool IsSwapping() const { return (m_ByteOrder & BYTE_SWAP) != 0; }

    // ---- State ----
    bool IsValid() const { return m_Error == 0; }
    unsigned char GetErrorBits() const { return m_Error; }
    int GetFlags() const { return m_Flags; }
    bool IsText() const { return (m_Flags & TEXT_BUFFER) != 0; }
    bool ContainsCRLF() const { return IsText() && (m_Flags & CRLF_LINES) != 0; }
    bool IsReadOnly() const { return (m_Flags & READ_ONLY_BUFFER) != 0; }
    bool IsExternallyAllocated() const { return m_Memory.IsExternallyAllocated(); }
    bool IsGrowable() const { return !IsExternallyAllocated() || (m_Flags & GROWABLE_EXTERNAL) != 0; }
    int TellGet() const { return m_Get; }
    int TellPut() const { return m_Put; }
    // One past the highest position written; reads never pass it.
    int TellMaxPut() const { return m_nEndOfData; }
    int GetBytesRemaining() const { return m_nEndOfData - m_Get; }
    // Bytes of memory held.
    int Size() const { return m_Memory.NumAllocated(); }
    void* Base() { return m_Memory.Base(); }
    const void* Base() const { return m_Memory.Base(); }
    // The memory as a C string ("" when there is none): the byte after the
    // data is 0 wherever the memory has room for it.
    const char* String() const { return m_Memory.Base() ? reinterpret_cast<const char*>(m_Memory.Base()) : ""; }

    // ---- Positions and checks ----
    void MoveReadPosition(SeekType_t origin, int offset);
    void MoveWritePosition(SeekType_t origin, int offset);
    // Raises the end of data to position, terminating the data when it can.
    void ExtendWritten(int position);
    bool CanRead(int count);
    // CanRead of offset + count without leaving a get error behind.
    bool CanPeek(int offset, int count);
    // Clamps *count to the readable bytes from get + offset; false when none.
    bool PeekAvailable(int offset, int* count);
    // Address of the byte at get + offset when maxSize bytes from there can be peeked.
    const void* PeekPointer(int maxSize, int offset = 0);
    // Whether writes go to memory that grows as they need (not to fixed
    // memory, and not on to a file through another put-overflow handler).
    bool GrowsInMemory() const;
    // The data from the get position to the end of the data, and its length,
    // when all of it is in memory already (no window has to move); else null.
    const char* ResidentReadData(int* length);
    bool CanWrite(int count);
    bool NotifyGetOverflow(int count) { return (this->*m_GetOverflowHandler)(count); }
    bool NotifyPutOverflow(int count) { return (this->*m_PutOverflowHandler)(count); }

    // ---- Binary reading and writing ----
    void ReadBytes(void* dest, int count);
    // Copies what is there of count bytes; returns how many.
    int ReadUpTo(void* dest, int count);
    // Case-sensitive comparison of at most length characters at get + offset.
    bool PeekMatches(int offset, const char* text, int length);
    void WriteBytes(const void* src, int count);

    char GetChar();
    unsigned char GetUnsignedChar() { return static_cast<unsigned char>(GetChar()); }
    // In text mode the byte is preceded by the indentation after a line feed.
    void PutChar(char c);
    void PutUnsignedChar(unsigned char c) { PutChar(static_cast<char>(c)); }

    // Binary: little-endian, byte-swapped while swapping is on. Text: decimal
    // (or "%f") numbers as ScanFormatted and WriteFormatted read and write them.
    short GetShort() { return GetTyped<short>("%hd"); }
    unsigned short GetUnsignedShort() { return GetTyped<unsigned short>("%hu"); }
    int GetInt() { return GetTyped<int>("%d"); }
    unsigned int GetUnsignedInt() { return GetTyped<unsigned int>("%u"); }
    int64_t GetInt64() { return GetTyped<long long>("%lld"); }
    float GetFloat() { return GetTyped<float>("%f"); }
    double GetDouble() { return GetTyped<double>("%lf"); }
    void PutShort(short value) { PutTyped(value, "%d"); }
    void PutUnsignedShort(unsigned short value) { PutTyped(value, "%u"); }
    void PutInt(int value) { PutTyped(value, "%d"); }
    void PutUnsignedInt(unsigned int value) { PutTyped(value, "%u"); }
    void PutInt64(int64_t value) { PutTyped(static_cast<long long>(value), "%lld"); }
    void PutFloat(float value) { PutTyped(value, "%f"); }
    void PutDouble(double value) { PutTyped(value, "%f"); }

    // ---- Text reading ----
    // These return at once with an empty result while any error bit is set.
    void SkipWhitespace();
    // Skips a "//" comment up to and including its line feed.
    bool SkipLineComment();
    // First offset at or after offset that is not whitespace (text mode; else 0).
    int PeekSkipWhitespace(int offset);
    // Length + 1 of the next string (binary: up to a NUL; text: a word after
    // whitespace); 0 when nothing is left.
    int PeekTextLength();
    // Length + 1 of the next line including its line-break character.
    int PeekLineLength();
    // Reads the next string into dest, cut to destSize - 1 characters (the
    // rest is skipped). A destSize below 1 writes nothing and skips the string.
    void ReadText(char* dest, int destSize);
    // Reads the next line with its line-break character into dest; a longer
    // line is cut and its rest skipped, all but a final line-break character.
    void ReadLine(char* dest, int destSize);
    // One character, decoding an escape sequence.
    char ReadEscapedChar(CUtlCharConversion* conversion);
    char ReadDelimitedChar(CUtlCharConversion* conversion);
    // A delimited (quoted) text with escapes decoded. dest is left untouched
    // when no delimiter follows; characters beyond destSize - 1 are dropped.
    void ReadDelimitedText(CUtlCharConversion* conversion, char* dest, int destSize);
    // Decoded length + 1 (actualSize) or stored length with delimiters + 1.
    int PeekDelimitedLength(CUtlCharConversion* conversion, bool actualSize = true);
    // Moves past the next occurrence of text (letter case ignored); false and
    // no move when there is none.
    bool SkipPastText(const char* text);
    // Reads the text between startText and endText, trailing whitespace trimmed.
    bool ReadBetween(const char* startText, const char* endText, char* dest, int destSize);
    // One console-style token; its length, -1 when there is none, destSize
    // when it did not fit (cut to destSize - 1 characters). breakSet is a
    // 256-entry table, non-zero for characters that are tokens on their own;
    // null means none.
    int ReadBreakToken(const char* breakSet, char* dest, int destSize, bool skipComments);
    // scanf-like reading of text: c, d, i, u, x, hd, hi, hu, I64d, lld, f, lf
    // and s. A string needs a width ("%63s" for a 64-byte destination); a bare
    // "%s" cannot be bounded and ends the scan. Returns the conversions made.
    int ScanFormatted(const char* format, ...);
    int ScanFormattedV(const char* format, va_list args);
    // Hands out the next line in place, with its line-break character.
    bool TakeLine(const char** line, int* length);
    // The next line in place with its line-break character replaced by NUL;
    // null at the end.
    const char* TakeLineText();

    // ---- Text writing ----
    // Binary: the text and its NUL. Text: the characters, indented after line feeds.
    void WriteText(const char* text);
    void WriteFormatted(const char* format, ...) KEEL_PRINTF(2, 3);
    void VaPrintf(const char* format, va_list args) KEEL_PRINTF(2, 0);
    void WriteDelimitedChar(CUtlCharConversion* conversion, char c);
    // The text between delimiters with its escapes; nothing is indented
    // inside the delimiters, so the text reads back unchanged.
    void WriteDelimitedText(CUtlCharConversion* conversion, const char* text);
    // Copies this text buffer into out with the other line-end convention.
    bool ConvertLineEndings(CUtlBuffer& out);

    // Indentation: tab characters written after each line feed in text mode.
    void PushTab() { ++m_nTab; }
    void PopTab() { if (m_nTab > 0) --m_nTab; }
    int GetTabDepth() const { return m_nTab; }
    void SetTabDepth(int depth) { m_nTab = depth > 0 ? depth : 0; }

protected:
    enum ByteOrder_t { BYTE_SWAP = 0x1, TARGET_BIG_ENDIAN = 0x2 };

    // Default handlers: a memory buffer has nothing more to read, and grows
    // owned (or growable caller) memory when a write does not fit.
    bool RefuseGetOverflow(int count);
    bool GrowOnPutOverflow(int count);
    // Replaces caller memory by an owned copy of the same size.
    void CopyExternalToOwned();

    bool InWindow(int64_t position, int64_t count) const
    {
        return position >= m_nWindowOffset && position - m_nWindowOffset + count <= m_Memory.NumAllocated();
    }
    unsigned char* MemoryAt(int position) { return m_Memory.Base() + (position - m_nWindowOffset); }

    CUtlDynStorage<unsigned char> m_Memory;
    int m_Get;
    int m_Put;
    unsigned char m_Error;
    unsigned char m_Flags;
    int m_nTab;
    int m_nEndOfData;
    int m_nWindowOffset;  // position of the memory's first byte
    OverflowHandler_t m_GetOverflowHandler;
    OverflowHandler_t m_PutOverflowHandler;
    unsigned char m_ByteOrder;

private:
    void ConstructOnMemory(void* data, int size, int flags);
    // Frees owned memory, then holds data (owned or not by growSize) with
    // initialPut bytes of data in it.
    void PointAtMemory(void* data, int size, int initialPut, int flags, int growSize);
    // The position an origin and offset name, from current for SEEK_CURRENT;
    // current for an unknown origin.
    int64_t ResolvePosition(SeekType_t origin, int offset, int current) const;
    // Forgets the memory without freeing it.
    void ReleaseMemoryPointer();
    // Whether count bytes at position lie in the memory, after asking notify
    // when they do not; sets error when they cannot be had.
    bool MakeResident(int position, int count, bool (CUtlBuffer::*notify)(int), unsigned char error);
    bool PeekByte(int offset, unsigned char* out);
    // Empties dest and measures the next string with measure (its length + 1):
    // the characters to keep within destSize, or -1 (get error set when nothing
    // was there). *characters receives the string's length.
    int BeginBoundedRead(char* dest, int destSize, int (CUtlBuffer::*measure)(), int* characters);
    // Counts the bytes from get + offset while keepGoing holds, peeking at most
    // 128 bytes at a time; *hitEnd says whether the data ran out first.
    template <class Predicate>
    int PeekWhile(int offset, Predicate keepGoing, bool* hitEnd);
    // Advances the get position over count bytes known to be readable.
    void SkipReadable(int count) { m_Get += count; }
    // Tabs after a line feed, in text mode with tabs on.
    void ApplyIndentation();
    bool IndentationActive() const { return IsText() && !(m_Flags & NO_AUTO_TABS) && m_nTab > 0; }
    void WriteEscapedChar(CUtlCharConversion* conversion, char c);
    template <class T, class Parse>
    bool ScanNumber(T* out, Parse parse);
    // Steps of ScanFormattedV: a format character other than '%' (a space
    // skips whitespace, anything else must come next), a conversion's
    // letters, which format moves past, and the conversion of the next
    // value into the next destination of args.
    enum class FormatConversion;
    bool MatchFormatCharacter(char expected);
    static FormatConversion ReadFormatConversion(const char*& format);
    bool ScanConversion(FormatConversion conversion, int width, va_list* args);

    template <class T>
    T GetTyped(const char* textFormat);
    template <class T>
    void PutTyped(T value, const char* textFormat);
    template <class T>
    static T SwapBytes(T value);
};

template <class T>
T CUtlBuffer::SwapBytes(T value)
{
    unsigned char bytes[sizeof(T)];
    memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
    {
        unsigned char keep = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = keep;
    }
    memcpy(&value, bytes, sizeof(T));
    return value;
}

template <class T>
T CUtlBuffer::GetTyped(const char* textFormat)
{
    T value = 0;
    if (IsText())
    {
        ScanFormatted(textFormat, &value);
        return value;
    }
    if (!CanRead(int(sizeof(T))))
        return value;
    memcpy(&value, MemoryAt(m_Get), sizeof(T));
    m_Get += int(sizeof(T));
    return IsSwapping() ? SwapBytes(value) : value;
}

template <class T>
void CUtlBuffer::PutTyped(T value, const char* textFormat)
{
    if (IsText())
    {
        WriteFormatted(textFormat, value);
        return;
    }
    if (IsSwapping())
        value = SwapBytes(value);
    if (!CanWrite(int(sizeof(T))))
        return;
    memcpy(MemoryAt(m_Put), &value, sizeof(T));
    m_Put += int(sizeof(T));
    ExtendWritten(m_Put);
}
