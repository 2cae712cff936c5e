/*
 * Keeps a run of bytes with separate read and write positions, over memory that is owned, borrowed
 * or a window onto larger data. Reads and writes are checked by CanRead and CanWrite, which ask
 * MakeResident for the bytes; its overflow handler may grow the block or move the window, so an
 * address is taken after the check. Writing moves the end of data through ExtendWritten, which
 * puts a zero byte behind it where there is room. Text readers measure by peeking, then consume.
 * Error bits stick, so a series of calls can be checked once at its end.
 */
#include "foundation/utlbuffer.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include "keel/memalloc.h"

namespace {

// Peeks of the length scans and the number parsers stay this small, so that a
// file-backed buffer only has to hold a small window.
constexpr int kPeekStep = 128;
// Longest escape replacement a read can match.
constexpr int kMaxEscapeLength = 32;
// Counts the terminator, so a result of up to 8191 characters is formatted on the stack.
constexpr int kFormatStackSize = 8192;

bool IsWhitespace(unsigned char c)
{
    // The range 9 to 13 holds tab, line feed, vertical tab, form feed and carriage return. Zero is
    // not whitespace, so whitespace scans stop at a terminator.
    return c == ' ' || (c >= 9 && c <= 13);
}

bool IsLineBreak(unsigned char c)
{
    return c == '\n' || c == '\r';
}

// Saturates instead of wrapping: positions are added up in 64 bits, and a sum past the int range
// must stay too large rather than turn negative.
int ClampToInt(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
}

}  // namespace

// ---- Escape tables ----------------------------------------------------------------

CUtlCharConversion::CUtlCharConversion(char escapeChar, const char* delimiter, int count,
                                       const ConversionArray_t* rows)
    : m_nEscapeChar(escapeChar),
      m_pDelimiter(delimiter),
      m_nDelimiterLength(int(strlen(delimiter))),
      m_nCount(count),
      m_nMaxReplacementLength(0)
{
    // m_List keeps the characters in row order, while m_Replacements is indexed by the character
    // itself. Entries without a row stay zeroed, and a replacement length of zero makes
    // WriteEscapedChar write the character as it is.
    memset(m_List, 0, sizeof(m_List));
    memset(m_Replacements, 0, sizeof(m_Replacements));
    for (int i = 0; i < count; ++i)
    {
        // The cast keeps characters above 127 from becoming negative indexes.
        unsigned char c = static_cast<unsigned char>(rows[i].m_nActualChar);
        m_List[i] = rows[i].m_nActualChar;
        Replacement_t& replacement = m_Replacements[c];
        // The pointer is stored, not the text, so the replacement strings must live as long as the
        // table.
        replacement.m_pText = rows[i].m_pReplacementString;
        replacement.m_nLength = int(strlen(replacement.m_pText));
        if (replacement.m_nLength > m_nMaxReplacementLength)
            m_nMaxReplacementLength = replacement.m_nLength;
    }
}

char CUtlCharConversion::MatchEscape(const char* text, int* length)
{
    for (int i = 0; i < m_nCount; ++i)
    {
        const Replacement_t& replacement = m_Replacements[static_cast<unsigned char>(m_List[i])];
        if (strcmp(text, replacement.m_pText) == 0)
        {
            *length = replacement.m_nLength;
            return m_List[i];
        }
    }
    *length = 0;
    // With a length of zero, ReadEscapedChar consumes nothing beyond the escape character itself.
    return '\0';
}

CUtlCStringConversion::CUtlCStringConversion(char escapeChar, const char* delimiter, int count,
                                             const ConversionArray_t* rows)
    : CUtlCharConversion(escapeChar, delimiter, count, rows)
{
    // Reading needs the opposite direction: the first character of a replacement leads straight to
    // the character it stands for. Of two rows whose replacements begin alike, the later one wins.
    memset(m_Reverse, 0, sizeof(m_Reverse));
    for (int i = 0; i < count; ++i)
    {
        unsigned char first = static_cast<unsigned char>(rows[i].m_pReplacementString[0]);
        m_Reverse[first] = rows[i].m_nActualChar;
    }
}

// Takes one table lookup instead of a search through the rows. For the text "n" the C table gives
// a line feed and length 1; a zero entry means that no escape begins with this character.
char CUtlCStringConversion::MatchEscape(const char* text, int* length)
{
    char c = m_Reverse[static_cast<unsigned char>(text[0])];
    *length = c != '\0' ? 1 : 0;
    return c;
}

char CUtlNoEscConversion::MatchEscape(const char*, int* length)
{
    *length = 0;
    return '\0';
}

// Hands out one shared table, built on the first call, with the double quote as delimiter. The
// caller does not own it.
CUtlCharConversion* CStringEscapeConversion()
{
    static const CUtlCharConversion::ConversionArray_t rows[] = {
        {'\n', "n"}, {'\t', "t"}, {'\v', "v"}, {'\b', "b"}, {'\r', "r"},   {'\f', "f"},
        {'\a', "a"}, {'\\', "\\"}, {'?', "?"}, {'\'', "\'"}, {'"', "\""},
    };
    static CUtlCStringConversion conversion('\\', "\"", int(sizeof(rows) / sizeof(rows[0])), rows);
    return &conversion;
}

// For quoted text in which a backslash is an ordinary character: the escape character is 0x7F, so
// a quoted C:\new keeps its backslash and its n.
CUtlCharConversion* QuotedNoEscapeConversion()
{
    static const CUtlCharConversion::ConversionArray_t rows[] = {{0x7F, ""}};
    static CUtlNoEscConversion conversion(0x7F, "\"", 1, rows);
    return &conversion;
}

// ---- Construction and memory ----------------------------------------------------------

CUtlBuffer::CUtlBuffer(int growSize, int initialSize, int flags)
    : m_Memory(growSize > 0 ? growSize : 0),
      m_Get(0),
      m_Put(0),
      m_Error(0),
      m_Flags(static_cast<unsigned char>(flags)),
      m_nTab(0),
      m_nEndOfData(-1),
      m_nWindowOffset(0),
      m_GetOverflowHandler(&CUtlBuffer::RefuseGetOverflow),
      m_PutOverflowHandler(&CUtlBuffer::GrowOnPutOverflow),
      m_ByteOrder(0)
{
    if (initialSize > 0)
        m_Memory.Reallocate(initialSize);
    // The end of data is still -1 here, so ExtendWritten(0) sees an advance and writes the first
    // terminator. Without memory, or when read-only, nothing may be written and the end is set
    // directly.
    if (initialSize > 0 && !IsReadOnly())
        ExtendWritten(0);
    else
        m_nEndOfData = 0;
}

CUtlBuffer::CUtlBuffer(void* data, int size, int flags) : CUtlBuffer(0, 0, 0)
{
    ConstructOnMemory(data, size, flags);
}

void CUtlBuffer::ConstructOnMemory(void* data, int size, int flags)
{
    m_Memory.SetExternalBuffer(static_cast<unsigned char*>(data), size > 0 ? size : 0);
    m_Flags = static_cast<unsigned char>(flags);
    // A read-only block arrives full: all of it counts as data, with the write position at its
    // end.
    if (IsReadOnly())
    {
        m_Put = m_Memory.NumAllocated();
        m_nEndOfData = m_Put;
        return;
    }
    // A writable block starts empty whatever it holds. The -1 lets ExtendWritten(0) count as an
    // advance, which replaces the first byte with a terminator.
    m_nEndOfData = -1;
    ExtendWritten(0);
}

CUtlBuffer::~CUtlBuffer()
{
    m_Memory.Purge();
}

void CUtlBuffer::ReleaseMemoryPointer()
{
    // The grow size doubles as the ownership mark, so it is saved before the marker overwrites it
    // and put back once the block is forgotten.
    int growSize = m_Memory.GrowSize();
    // Marked as someone else's, the block is forgotten without being freed.
    m_Memory.SetGrowSize(CUtlDynStorage<unsigned char>::EXTERNAL_BUFFER_MARKER);
    m_Memory.SetExternalBuffer(nullptr, 0);
    m_Memory.SetGrowSize(growSize);
}

// Replaces memory, positions, flags and errors together, so nothing of the former contents shows
// through. The first initialPut bytes count as data already written; a negative value counts as
// none.
void CUtlBuffer::PointAtMemory(void* data, int size, int initialPut, int flags, int growSize)
{
    m_Memory.SetExternalBuffer(static_cast<unsigned char*>(data), size > 0 ? size : 0);
    // Set before the terminator is written, which may grow the block.
    m_Memory.SetGrowSize(growSize);
    m_Get = 0;
    m_Put = initialPut > 0 ? initialPut : 0;
    m_nTab = 0;
    m_Error = 0;
    m_nWindowOffset = 0;
    m_Flags = static_cast<unsigned char>(flags);
    // Makes the data end advance even for an initialPut of 0, so a terminator is written behind
    // the data. If a borrowed block of 16 bytes is full with initialPut 16 and may not grow, the
    // terminator is dropped without an error.
    m_nEndOfData = -1;
    ExtendWritten(m_Put);
}

// The marker as grow size leaves the block in the caller's ownership.
void CUtlBuffer::UseExternalMemory(void* data, int size, int initialPut, int flags)
{
    PointAtMemory(data, size, initialPut, flags, CUtlDynStorage<unsigned char>::EXTERNAL_BUFFER_MARKER);
}

// A borrowed buffer's grow size is the marker itself, and passing that on would mark the adopted
// block as borrowed too, so 0 takes its place.
void CUtlBuffer::AdoptMemory(void* data, int size, int initialPut, int flags)
{
    // Owned from now on, whatever the buffer held before.
    PointAtMemory(data, size, initialPut, flags, m_Memory.IsExternallyAllocated() ? 0 : m_Memory.GrowSize());
}

// Base and size must be read before ReleaseMemoryPointer forgets them. The grow size of 0 then
// marks the coming block as owned. The whole external block is copied, not just the written part,
// and it stays with its owner, unfreed.
void CUtlBuffer::CopyExternalToOwned()
{
    const unsigned char* external = m_Memory.Base();
    int size = m_Memory.NumAllocated();
    ReleaseMemoryPointer();
    m_Memory.SetGrowSize(0);
    if (size > 0 && m_Memory.Reallocate(size))
        memcpy(m_Memory.Base(), external, size_t(size));
}

void CUtlBuffer::ReserveBytes(int count)
{
    // INT32_MAX is refused because the extra byte for the terminator would overflow the int:
    // reserving 100 bytes asks for 101.
    if (count < 0 || count == INT32_MAX)
        return;
    int needed = count + 1;
    if (m_Memory.NumAllocated() >= needed)
        return;
    if (IsExternallyAllocated())
    {
        if (!(m_Flags & GROWABLE_EXTERNAL))
            return;
        // Only an owned block may change its size, so the borrowed one is copied first.
        CopyExternalToOwned();
    }
    m_Memory.Reallocate(needed);
}

// Passes ownership of the block to the caller. A borrowed block is not the buffer's to give away,
// so the result is null then, though the positions and errors are reset all the same.
void* CUtlBuffer::DetachMemory()
{
    m_Get = 0;
    m_Put = 0;
    m_nTab = 0;
    m_Error = 0;
    m_nWindowOffset = 0;
    if (IsExternallyAllocated())
        return nullptr;
    void* memory = m_Memory.Base();
    ReleaseMemoryPointer();
    // The data left with the memory.
    m_nEndOfData = 0;
    return memory;
}

// Forgets the data but keeps the block, the flags and the indentation depth, so the buffer can be
// filled again without allocating.
void CUtlBuffer::Clear()
{
    m_Get = 0;
    m_Put = 0;
    m_Error = 0;
    m_nWindowOffset = 0;
    m_nEndOfData = 0;
    // Terminate the empty data where there is memory, without allocating any.
    if (!IsReadOnly() && InWindow(0, 1))
        *MemoryAt(0) = 0;
}

void CUtlBuffer::Purge()
{
    // The block goes first, so that Clear judges by the memory left afterwards and writes no
    // terminator into a freed block.
    m_Memory.Purge();
    Clear();
}

// Sets or clears both flags on each call and leaves the others alone, so passing false for crlf
// also removes a mark set earlier.
void CUtlBuffer::SetTextMode(bool text, bool crlf)
{
    m_Flags = static_cast<unsigned char>(text ? (m_Flags | TEXT_BUFFER) : (m_Flags & ~TEXT_BUFFER));
    m_Flags = static_cast<unsigned char>(crlf ? (m_Flags | CRLF_LINES) : (m_Flags & ~CRLF_LINES));
}

// A handler receives the number of bytes wanted at the current position, or a negative number when
// a position moves: -1 for reading, -(position + 1) for writing.
void CUtlBuffer::SetOverflowHandlers(OverflowHandler_t getHandler, OverflowHandler_t putHandler)
{
    m_GetOverflowHandler = getHandler;
    m_PutOverflowHandler = putHandler;
}

// ---- Overflow handlers -------------------------------------------------------------------

bool CUtlBuffer::RefuseGetOverflow(int)
{
    // Plain memory has nowhere to fetch more data from, so a read outside the block fails.
    return false;
}

bool CUtlBuffer::GrowOnPutOverflow(int count)
{
    if (IsExternallyAllocated())
    {
        if (!(m_Flags & GROWABLE_EXTERNAL))
            return false;
        CopyExternalToOwned();
    }
    // A negative count announces a seek and asks for no bytes.
    if (count < 0)
        return true;
    // Counts from the window's start, in 64 bits. With the write position at 100, no window
    // offset, 20 bytes wanted and 110 allocated, 120 are needed and the block is asked to grow by
    // 10.
    int64_t needed = int64_t(m_Put) - m_nWindowOffset + count;
    if (needed > INT32_MAX)
        return false;
    if (needed > m_Memory.NumAllocated())
        m_Memory.Grow(int(needed - m_Memory.NumAllocated()));
    // Growing may have failed, so the result is judged by what is allocated now.
    return needed <= m_Memory.NumAllocated();
}

// ---- Positions and checks ----------------------------------------------------------------

int64_t CUtlBuffer::ResolvePosition(SeekType_t origin, int offset, int current) const
{
    switch (origin)
    {
    case SEEK_HEAD: return offset;
    case SEEK_CURRENT: return int64_t(current) + offset;
    // Added in 64 bits, so that a large offset cannot wrap round to a valid position.
    case SEEK_TAIL: return int64_t(m_nEndOfData) - offset;
    default: return current;
    }
}

void CUtlBuffer::MoveReadPosition(SeekType_t origin, int offset)
{
    int64_t position = ResolvePosition(origin, offset, m_Get);
    // A target past the end is stored with the error set, while one before the start leaves the
    // position as it was. With 50 bytes of data, seeking to 60 does the first; seeking back to 10
    // then clears the error and reading can go on.
    if (position < 0 || position > m_nEndOfData)
    {
        // Before the start is as much outside the data as past its end.
        if (position >= 0)
            m_Get = ClampToInt(position);
        m_Error |= GET_OVERFLOW_ERROR;
        return;
    }
    m_Get = int(position);
    m_Error &= ~GET_OVERFLOW_ERROR;
    // The target is inside the data but outside the window, so the handler gets the chance to move
    // the window there.
    if (!InWindow(m_Get, 0))
        NotifyGetOverflow(-1);
}

void CUtlBuffer::MoveWritePosition(SeekType_t origin, int offset)
{
    // INT32_MAX itself is refused, because position + 1 must still fit an int below.
    int64_t position = ResolvePosition(origin, offset, m_Put);
    if (position < 0 || position >= INT32_MAX)
    {
        m_Error |= PUT_OVERFLOW_ERROR;
        return;
    }
    // The added 1 keeps the number negative for position 0, which is passed as -1; position 41 is
    // passed as -42. The handler runs before m_Put changes, so it still sees the old position.
    NotifyPutOverflow(-int(position + 1));
    m_Put = int(position);
    // Seeking past the end extends the data. Only a terminator is written, at the new position;
    // the bytes in between are not filled here.
    ExtendWritten(m_Put);
}

void CUtlBuffer::ExtendWritten(int position)
{
    // The end only moves forward, so overwriting earlier bytes does not shorten the data.
    if (position <= m_nEndOfData)
        return;
    if (!IsReadOnly() && !(m_Error & PUT_OVERFLOW_ERROR))
    {
        // Asks for one byte beyond the data when position equals m_Put. CanWrite may move the
        // block, which is why the address is taken afterwards. An earlier write error skips this
        // branch, so the error cleared below can only be the one raised here.
        bool room = position < m_Put || CanWrite(position - m_Put + 1);
        if (room && InWindow(position, 1))
            *MemoryAt(position) = 0;
        else if (!room)
            m_Error &= ~PUT_OVERFLOW_ERROR;  // only the terminator did not fit
    }
    m_nEndOfData = position;
}

bool CUtlBuffer::CanRead(int count)
{
    // The error sticks: once a read has failed, later ones fail too, even if they ask for less,
    // until a valid MoveReadPosition or a reset clears it.
    if (m_Error & GET_OVERFLOW_ERROR)
        return false;
    // Nothing is handed out in part: with 3 bytes left, a request for 4 fails and consumes none.
    if (int64_t(m_Get) + count > m_nEndOfData)
    {
        m_Error |= GET_OVERFLOW_ERROR;
        return false;
    }
    return MakeResident(m_Get, count, &CUtlBuffer::NotifyGetOverflow, GET_OVERFLOW_ERROR);
}

// Handlers are given the count but not the position, so position must be the current m_Get or
// m_Put that the handler works from.
bool CUtlBuffer::MakeResident(int position, int count, bool (CUtlBuffer::*notify)(int), unsigned char error)
{
    // The window test first: plain memory buffers never get past it.
    if (InWindow(position, count))
        return true;
    // A handler may claim success without making room; trust only the window.
    if ((this->*notify)(count) && InWindow(position, count))
        return true;
    m_Error |= error;
    return false;
}

bool CUtlBuffer::CanPeek(int offset, int count)
{
    if (m_Error & GET_OVERFLOW_ERROR)
        return false;
    // The range is counted from m_Get, so offset 4 with count 2 needs six readable bytes.
    bool readable = CanRead(ClampToInt(int64_t(offset) + count));
    // A failed peek is not a read error. Clearing the bit cannot hide an older error, since that
    // case has already returned.
    m_Error &= ~GET_OVERFLOW_ERROR;
    return readable;
}

// Trims the count to what can be handed out at the offset; on success it is at least 1. With 100
// bytes of data, m_Get at 90 and offset 4, a request for 128 becomes 6.
bool CUtlBuffer::PeekAvailable(int offset, int* count)
{
    int64_t start = int64_t(m_Get) + offset;
    if (offset < 0 || start >= m_nEndOfData || *count <= 0)
    {
        *count = 0;
        return false;
    }
    if (*count > m_nEndOfData - start)
        *count = int(m_nEndOfData - start);
    // The result is ignored on purpose: even if the full count does not fit the window, the part
    // that is in memory can be used. The call may move the window, so the amount in memory is
    // worked out after it.
    CanPeek(offset, *count);
    // Only what the memory holds can be handed out.
    int64_t inMemory = start >= m_nWindowOffset ? m_nWindowOffset + int64_t(m_Memory.NumAllocated()) - start : 0;
    if (*count > inMemory)
        *count = int(inMemory > 0 ? inMemory : 0);
    return *count != 0;
}

// Gives all maxSize bytes or null. The pointer lasts until a call that moves the window or the
// block.
const void* CUtlBuffer::PeekPointer(int maxSize, int offset)
{
    if (offset < 0 || !CanPeek(offset, maxSize))
        return nullptr;
    return MemoryAt(m_Get + offset);
}

bool CUtlBuffer::GrowsInMemory() const
{
    // True while the data lies in one block from position 0 and the default handler grows it; a
    // custom handler or a shifted window rules that out.
    return IsValid() && !IsReadOnly() && IsGrowable() && m_nWindowOffset == 0 &&
           m_PutOverflowHandler == &CUtlBuffer::GrowOnPutOverflow;
}

const char* CUtlBuffer::ResidentReadData(int* length)
{
    // Negative after a seek past the end. No handler is called here, so a remainder that is only
    // partly in the window gives null.
    const int count = m_nEndOfData - m_Get;
    if (count < 0 || !m_Memory.Base() || !InWindow(m_Get, count))
        return nullptr;
    *length = count;
    return reinterpret_cast<const char*>(MemoryAt(m_Get));
}

bool CUtlBuffer::CanWrite(int count)
{
    if (m_Error & PUT_OVERFLOW_ERROR)
        return false;
    if (IsReadOnly())
    {
        m_Error |= PUT_OVERFLOW_ERROR;
        return false;
    }
    return MakeResident(m_Put, count, &CUtlBuffer::NotifyPutOverflow, PUT_OVERFLOW_ERROR);
}

bool CUtlBuffer::PeekByte(int offset, unsigned char* out)
{
    int count = 1;
    if (!PeekAvailable(offset, &count))
        return false;
    *out = *MemoryAt(m_Get + offset);
    return true;
}

// Counts the bytes from offset that the predicate accepts, without consuming them. For "abc" and a
// line feed, a test for "not a line feed" returns 3 with hitEnd false; without the line feed it
// returns 3 with hitEnd true.
template <class Predicate>
int CUtlBuffer::PeekWhile(int offset, Predicate keepGoing, bool* hitEnd)
{
    int count = 0;
    for (;;)
    {
        int chunk = kPeekStep;
        if (!PeekAvailable(offset + count, &chunk))
        {
            *hitEnd = true;
            return count;
        }
        // Fetched again for each chunk, because PeekAvailable may have moved the window.
        const unsigned char* bytes = MemoryAt(m_Get + offset + count);
        for (int i = 0; i < chunk; ++i)
        {
            if (!keepGoing(bytes[i]))
            {
                *hitEnd = false;
                return count + i;
            }
        }
        count += chunk;
    }
}

// ---- Binary reading and writing ------------------------------------------------------------

void CUtlBuffer::ReadBytes(void* dest, int count)
{
    // Copies all count bytes or none; on failure dest stays untouched and the error bit tells. A
    // count below 1 does nothing and is no error.
    if (count < 1 || !CanRead(count))
        return;
    memcpy(dest, MemoryAt(m_Get), size_t(count));
    m_Get += count;
}

// Unlike ReadBytes, takes what it can get and raises no error at the end. The result may be less
// than the data left when the window is smaller, so callers that want everything must repeat the
// call until it returns 0.
int CUtlBuffer::ReadUpTo(void* dest, int count)
{
    if (!PeekAvailable(0, &count))
        return 0;
    memcpy(dest, MemoryAt(m_Get), size_t(count));
    m_Get += count;
    return count;
}

// Compares with regard to case. Text cut short by the end of data is no match and raises no error.
bool CUtlBuffer::PeekMatches(int offset, const char* text, int length)
{
    if (offset < 0 || length < 0 || !CanPeek(offset, length))
        return false;
    return strncmp(reinterpret_cast<const char*>(MemoryAt(m_Get + offset)), text, size_t(length)) == 0;
}

// Writes all bytes or none. src must not point into this buffer's own block, since CanWrite may
// move it before the copy.
void CUtlBuffer::WriteBytes(const void* src, int count)
{
    if (count <= 0 || !CanWrite(count))
        return;
    memcpy(MemoryAt(m_Put), src, size_t(count));
    m_Put += count;
    ExtendWritten(m_Put);
}

// A zero may be a byte of the data or a failed read; only the error bit tells them apart.
char CUtlBuffer::GetChar()
{
    if (!CanRead(1))
        return '\0';
    char c = static_cast<char>(*MemoryAt(m_Get));
    ++m_Get;
    return c;
}

void CUtlBuffer::PutChar(char c)
{
    ApplyIndentation();
    WriteBytes(&c, 1);
}

// ---- Text reading ------------------------------------------------------------------------------

void CUtlBuffer::SkipWhitespace()
{
    // In binary mode a byte that looks like a blank is data and must not be lost.
    if (!IsText() || m_Error)
        return;
    bool hitEnd;
    SkipReadable(PeekWhile(0, IsWhitespace, &hitEnd));
}

bool CUtlBuffer::SkipLineComment()
{
    if (!IsText() || m_Error || !PeekMatches(0, "//", 2))
        return false;
    SkipReadable(2);
    bool hitEnd;
    int length = PeekWhile(0, [](unsigned char c) { return c != '\n'; }, &hitEnd);
    // The line feed belongs to the comment, but a comment on the last line may end without one.
    SkipReadable(hitEnd ? length : length + 1);
    return true;
}

// Returns an offset from m_Get, not a number of blanks: in text mode, offset 2 with three blanks
// there gives 5.
int CUtlBuffer::PeekSkipWhitespace(int offset)
{
    if (!IsText())
        return 0;
    if (m_Error)
        return offset;
    bool hitEnd;
    return offset + PeekWhile(offset, IsWhitespace, &hitEnd);
}

// The result includes a terminator, and 0 means that there is nothing to read. In text mode
// leading whitespace is passed over uncounted: two blanks and "map" give 4.
int CUtlBuffer::PeekTextLength()
{
    if (m_Error)
        return 0;
    bool hitEnd;
    int length;
    if (IsText())
    {
        int start = PeekSkipWhitespace(0);
        length = PeekWhile(start, [](unsigned char c) { return c != 0 && !IsWhitespace(c); }, &hitEnd);
    }
    else
    {
        length = PeekWhile(0, [](unsigned char c) { return c != 0; }, &hitEnd);
    }
    // A binary buffer standing on a zero byte gives 1, an empty string, which differs from the 0
    // at the end of data.
    return hitEnd && length == 0 ? 0 : length + 1;
}

// Counts the line's characters, its line break if there is one, and a terminator: "ab" with a line
// feed gives 4, "ab" at the end of data 3, and no data 0.
int CUtlBuffer::PeekLineLength()
{
    if (m_Error)
        return 0;
    bool hitEnd;
    int length = PeekWhile(0, [](unsigned char c) { return c != 0 && !IsLineBreak(c); }, &hitEnd);
    if (hitEnd)
        return length ? length + 1 : 0;
    unsigned char stop = 0;
    PeekByte(length, &stop);
    // One break character is counted, so of a carriage return and line feed pair only the carriage
    // return belongs to this line.
    return IsLineBreak(stop) ? length + 2 : length + 1;
}

// Shared start of ReadText and ReadLine. Returns how many characters fit dest, or -1 when nothing
// can be read. A measured length of 10 means 9 characters; a dest of 6 bytes keeps 5 of them, and
// the caller skips the other 4.
int CUtlBuffer::BeginBoundedRead(char* dest, int destSize, int (CUtlBuffer::*measure)(), int* characters)
{
    // Emptied before anything can fail, so a failed read leaves an empty string.
    if (dest && destSize > 0)
        dest[0] = '\0';
    if (m_Error)
        return -1;
    int length = (this->*measure)();
    if (length == 0)
    {
        m_Error |= GET_OVERFLOW_ERROR;
        return -1;
    }
    *characters = length - 1;
    if (!dest || destSize < 1)
        return 0;
    return *characters < destSize - 1 ? *characters : destSize - 1;
}

void CUtlBuffer::ReadText(char* dest, int destSize)
{
    int characters;
    int kept = BeginBoundedRead(dest, destSize, &CUtlBuffer::PeekTextLength, &characters);
    if (kept < 0)
        return;
    // The measured length leaves out the leading whitespace, so that must be consumed before the
    // characters are read.
    SkipWhitespace();
    ReadBytes(dest, kept);
    SkipReadable(characters - kept);
    if (destSize > 0)
        dest[kept] = '\0';
    unsigned char terminator;
    // Binary strings are stored with their terminator, which must be consumed too, or the next
    // read would start on it.
    if (!IsText() && PeekByte(0, &terminator) && terminator == 0)
        SkipReadable(1);
}

void CUtlBuffer::ReadLine(char* dest, int destSize)
{
    int lineBytes;
    int kept = BeginBoundedRead(dest, destSize, &CUtlBuffer::PeekLineLength, &lineBytes);
    if (kept < 0)
        return;
    // With "abcdef" and a line feed read into 4 bytes, 3 characters are kept and 4 remain. The
    // line feed is held back, so 3 are skipped and the next call reads the line feed alone.
    int skipped = lineBytes - kept;
    unsigned char last = 0;
    // A cut line leaves its line-break character to be read next.
    if (skipped > 0 && PeekByte(lineBytes - 1, &last) && IsLineBreak(last))
        --skipped;
    ReadBytes(dest, kept);
    SkipReadable(skipped);
    if (destSize > 0)
        dest[kept] = '\0';
}

char CUtlBuffer::ReadEscapedChar(CUtlCharConversion* conversion)
{
    char c = GetChar();
    if (c != conversion->GetEscapeChar())
        return c;
    int count = conversion->GetMaxReplacementLength();
    if (count > kMaxEscapeLength)
        count = kMaxEscapeLength;
    // At the end of data fewer bytes than the longest replacement may be left; the match then
    // works on those.
    if (!PeekAvailable(0, &count))
        return '\0';
    char text[kMaxEscapeLength + 1];
    memcpy(text, MemoryAt(m_Get), size_t(count));
    text[count] = '\0';
    int length = 0;
    char match = conversion->MatchEscape(text, &length);
    SkipReadable(length < count ? length : count);
    // An unknown escape gives a zero character, and what follows the escape character is read next
    // as ordinary text.
    return match;
}

char CUtlBuffer::ReadDelimitedChar(CUtlCharConversion* conversion)
{
    if (!IsText() || !conversion)
        return GetChar();
    return ReadEscapedChar(conversion);
}

void CUtlBuffer::ReadDelimitedText(CUtlCharConversion* conversion, char* dest, int destSize)
{
    if (!IsText() || !conversion)
    {
        ReadText(dest, destSize);
        return;
    }
    bool canStore = dest && destSize > 0;
    if (m_Error)
    {
        if (canStore)
            dest[0] = '\0';
        return;
    }
    SkipWhitespace();
    const char* delimiter = conversion->GetDelimiter();
    int delimiterLength = conversion->GetDelimiterLength();
    if (!PeekMatches(0, delimiter, delimiterLength))
        return;
    SkipReadable(delimiterLength);
    int stored = 0;
    for (;;)
    {
        // The delimiter is looked for before each character is decoded. An escaped quote is
        // consumed together with its backslash by ReadEscapedChar, so it never reaches this test
        // and does not end the text.
        if (PeekMatches(0, delimiter, delimiterLength))
        {
            SkipReadable(delimiterLength);
            break;
        }
        char c = ReadEscapedChar(conversion);
        if (m_Error)
            break;  // no closing delimiter: the text ran to the end
        // Characters that do not fit are still read and dropped, so the position ends behind the
        // closing delimiter however small dest is.
        if (canStore && stored < destSize - 1)
            dest[stored++] = c;
    }
    if (canStore)
        dest[stored] = '\0';
}

// Walks the text as ReadDelimitedText would, without consuming it. Both results include a
// terminator: for the six bytes "a\nb", quotes included and with \n as an escape, actualSize gives
// 4 for the decoded text, and otherwise the result is 7.
int CUtlBuffer::PeekDelimitedLength(CUtlCharConversion* conversion, bool actualSize)
{
    if (!IsText() || !conversion)
        return PeekTextLength();
    if (m_Error)
        return 0;
    const char* delimiter = conversion->GetDelimiter();
    int delimiterLength = conversion->GetDelimiterLength();
    int start = PeekSkipWhitespace(0);
    if (!PeekMatches(start, delimiter, delimiterLength))
        return 0;
    int offset = start + delimiterLength;
    int decoded = 0;
    for (;;)
    {
        if (PeekMatches(offset, delimiter, delimiterLength))
        {
            offset += delimiterLength;
            break;
        }
        unsigned char c;
        if (!PeekByte(offset, &c))
            break;
        ++offset;
        ++decoded;
        if (c != static_cast<unsigned char>(conversion->GetEscapeChar()))
            continue;
        int count = conversion->GetMaxReplacementLength();
        if (count > kMaxEscapeLength)
            count = kMaxEscapeLength;
        if (!PeekAvailable(offset, &count))
            continue;
        char text[kMaxEscapeLength + 1];
        memcpy(text, MemoryAt(m_Get + offset), size_t(count));
        text[count] = '\0';
        int length = 0;
        conversion->MatchEscape(text, &length);
        // Must advance just as ReadEscapedChar does, or the measured length would not match what
        // is read.
        offset += length < count ? length : count;
    }
    return actualSize ? decoded + 1 : offset - start + 1;
}

// Searches without regard to case and leaves the read position behind the match, or where it was
// if there is none. Null text fails; empty text succeeds without moving.
bool CUtlBuffer::SkipPastText(const char* text)
{
    int textLength = text ? int(strlen(text)) : 0;
    if (textLength == 0)
        return text != nullptr;
    int start = m_Get;
    for (;;)
    {
        int64_t dataLeft = int64_t(m_nEndOfData) - m_Get;
        if (dataLeft < textLength)
            break;
        // Examine what the memory holds from here, at least the text's length.
        int64_t inMemory = m_nWindowOffset + int64_t(m_Memory.NumAllocated()) - m_Get;
        // The window may hold fewer bytes than the text is long; asking for at least the text's
        // length then makes the handler bring in more.
        int examined = int(inMemory < dataLeft ? inMemory : dataLeft);
        if (examined < textLength)
            examined = textLength;
        if (!CanPeek(0, examined))
            break;
        const unsigned char* bytes = MemoryAt(m_Get);
        for (int i = 0; i + textLength <= examined; ++i)
        {
            int matched = 0;
            while (matched < textLength &&
                   tolower(bytes[i + matched]) == tolower(static_cast<unsigned char>(text[matched])))
                ++matched;
            if (matched == textLength)
            {
                SkipReadable(i + textLength);
                return true;
            }
        }
        // Everything left was searched. Otherwise the position moves on by at least one byte, so
        // the loop ends: with 10 bytes examined for a text of 3, it moves 8 and looks at the last
        // 2 again.
        if (examined >= dataLeft)
            break;
        // Overlap by the text's length less one, so a match across windows is found.
        SkipReadable(examined - textLength + 1);
    }
    // Set directly, without telling the handler; the next read asks for the window it needs.
    m_Get = start;
    return false;
}

bool CUtlBuffer::ReadBetween(const char* startText, const char* endText, char* dest, int destSize)
{
    if (!dest || destSize < 1)
        return false;
    dest[0] = '\0';
    if (!endText)
        return false;
    // Both are restored by fail, so a caller can try another pattern from the same place.
    const int start = m_Get;
    const unsigned char errors = m_Error;
    auto fail = [&]() {
        m_Get = start;
        m_Error = errors;
        dest[0] = '\0';
        return false;
    };

    SkipWhitespace();
    for (const char* s = startText; s && *s; ++s)
    {
        unsigned char expected = static_cast<unsigned char>(*s);
        // A blank in startText matches any run of whitespace, also an empty one.
        if (IsWhitespace(expected))
        {
            SkipWhitespace();
            continue;
        }
        unsigned char c;
        if (!PeekByte(0, &c) || tolower(c) != tolower(expected))
            return fail();
        SkipReadable(1);
    }
    SkipWhitespace();
    const int textStart = m_Get;
    if (!SkipPastText(endText))
        return fail();
    const int textEnd = m_Get;
    // If "abc ;" follows the start text and endText is ";", the search ends 5 bytes on, which
    // leaves 4 between. Trimming the blank below gives "abc".
    const int between = textEnd - int(strlen(endText)) - textStart;
    int kept = between < destSize - 1 ? between : destSize - 1;
    m_Get = textStart;
    ReadBytes(dest, kept);
    if (!IsValid())
        return fail();
    while (kept > 0 && IsWhitespace(static_cast<unsigned char>(dest[kept - 1])))
        --kept;
    dest[kept] = '\0';
    // Goes behind the end text even when dest was too small for all that lies between.
    m_Get = textEnd;
    return true;
}

// Returns the token's length, -1 when there is none, or destSize when the token had to be cut.
int CUtlBuffer::ReadBreakToken(const char* breakSet, char* dest, int destSize, bool skipComments)
{
    if (m_Error || !dest || destSize < 1)
        return -1;
    // Whitespace may stand before and after each comment, so both are skipped in turn until no
    // comment follows.
    do
    {
        SkipWhitespace();
    } while (skipComments && SkipLineComment());

    unsigned char c;
    if (!PeekByte(0, &c) || c == 0)
        return -1;
    SkipReadable(1);

    // breakSet is a table indexed by character value, with nonzero marking a break character, so
    // it needs 256 entries. Null means no break characters.
    auto isBreak = [breakSet](unsigned char ch) { return breakSet && breakSet[ch]; };
    int length = 0;
    // Stores one character; false once the token has reached destSize characters.
    auto store = [&](unsigned char ch) {
        // With a destSize of 4, "abc" fits and returns 3. The fourth character of "abcd" fills the
        // array, is replaced by the terminator and makes the caller return 4, so a result equal to
        // destSize means a cut token.
        dest[length++] = static_cast<char>(ch);
        if (length < destSize)
            return true;
        dest[destSize - 1] = '\0';
        return false;
    };

    // Inside quotes, blanks and break characters are part of the token. The quotes are consumed
    // but not stored, and the end of data closes the token too.
    if (c == '"')
    {
        while (PeekByte(0, &c))
        {
            SkipReadable(1);
            if (c == '"' || c == 0)
                break;
            if (!store(c))
                return destSize;
        }
        dest[length] = '\0';
        return length;
    }
    if (!store(c))
        return destSize;
    // A break character is a token of its own, even with more text right behind it.
    if (!isBreak(c))
    {
        // The character that ends the token is left for the next call. Compared as signed, bytes
        // from 128 up are negative and end it like a blank.
        while (PeekByte(0, &c) && !isBreak(c) && c != '"' && static_cast<signed char>(c) > 32)
        {
            SkipReadable(1);
            if (!store(c))
                return destSize;
        }
    }
    dest[length] = '\0';
    return length;
}

template <class T, class Parse>
bool CUtlBuffer::ScanNumber(T* out, Parse parse)
{
    char window[kPeekStep + 1];
    int count = kPeekStep;
    if (!PeekAvailable(0, &count))
    {
        *out = 0;
        return false;
    }
    // The C parsers need terminated text, which the window does not promise, so up to 128 bytes
    // are copied and terminated here.
    memcpy(window, MemoryAt(m_Get), size_t(count));
    window[count] = '\0';
    char* end = window;
    T value = static_cast<T>(parse(window, &end));
    // No number was found: nothing is consumed and the destination keeps its value, unlike at the
    // end of data, where it is set to 0.
    if (end == window)
        return false;
    *out = value;
    SkipReadable(int(end - window));
    return true;
}

int CUtlBuffer::ScanFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = ScanFormattedV(format, args);
    va_end(args);
    return count;
}

// The conversions ScanFormattedV knows, by what their destination is.
enum class CUtlBuffer::FormatConversion
{
    Char,
    Int,
    UnsignedInt,
    HexUnsignedInt,
    Short,
    UnsignedShort,
    LongLong,
    UnsignedLongLong,  // known, never converted
    Float,
    Double,
    Text,  // needs a width: a destination's size
    Unknown,
};

namespace {

// These wrappers fix the base and give the C parsers one form that ScanNumber can call. Since %i
// also uses base 10, it reads "0x10" as 0 and stops before the x.
long ParseDecimalLong(const char* text, char** end) { return strtol(text, end, 10); }
unsigned long ParseDecimalUnsigned(const char* text, char** end) { return strtoul(text, end, 10); }
unsigned long ParseHexUnsigned(const char* text, char** end) { return strtoul(text, end, 16); }
long long ParseDecimalLongLong(const char* text, char** end) { return strtoll(text, end, 10); }
double ParseDouble(const char* text, char** end) { return strtod(text, end); }

// A conversion's width: the digits at format, which it moves past.
int ReadFormatWidth(const char*& format)
{
    // Stays 0 without digits, which ScanConversion takes as no width.
    int width = 0;
    for (; *format >= '0' && *format <= '9'; ++format)
    {
        // The largest width still multiplied is 99999999, so the result is at most 999999999, and
        // adding 1 for a terminator fits too.
        if (width < 100000000)  // wider than any destination; keeps the int in range
            width = width * 10 + (*format - '0');
    }
    return width;
}

}  // namespace

// Moves format past the spelling it finds; an unknown one leaves it in place, and the scan ends
// there.
CUtlBuffer::FormatConversion CUtlBuffer::ReadFormatConversion(const char*& format)
{
    struct Spelling
    {
        const char* letters;
        FormatConversion conversion;
    };
    // Longer spellings before the shorter ones they begin with.
    static const Spelling kSpellings[] = {
        {"I64d", FormatConversion::LongLong},
        {"I64u", FormatConversion::UnsignedLongLong},
        {"lld", FormatConversion::LongLong},
        {"lf", FormatConversion::Double},
        {"hd", FormatConversion::Short},
        {"hi", FormatConversion::Short},
        {"hu", FormatConversion::UnsignedShort},
        {"c", FormatConversion::Char},
        {"d", FormatConversion::Int},
        {"i", FormatConversion::Int},
        {"u", FormatConversion::UnsignedInt},
        {"x", FormatConversion::HexUnsignedInt},
        {"f", FormatConversion::Float},
        {"s", FormatConversion::Text},
    };
    for (const Spelling& spelling : kSpellings)
    {
        const size_t length = strlen(spelling.letters);
        if (strncmp(format, spelling.letters, length) == 0)
        {
            format += length;
            return spelling.conversion;
        }
    }
    return FormatConversion::Unknown;
}

// The list is passed by pointer, so that each destination taken here is also gone for the caller's
// next conversion. False ends the scan.
bool CUtlBuffer::ScanConversion(FormatConversion conversion, int width, va_list* args)
{
    switch (conversion)
    {
    case FormatConversion::Char:
    {
        // Leading whitespace is not skipped, so a blank or a line feed is a valid result.
        char* dest = va_arg(*args, char*);
        if (!CanRead(1))
            return false;
        *dest = GetChar();
        return true;
    }
    case FormatConversion::Int:
        return ScanNumber(va_arg(*args, int*), ParseDecimalLong);
    case FormatConversion::UnsignedInt:
        return ScanNumber(va_arg(*args, unsigned int*), ParseDecimalUnsigned);
    case FormatConversion::HexUnsignedInt:
        return ScanNumber(va_arg(*args, unsigned int*), ParseHexUnsigned);
    case FormatConversion::Short:
        return ScanNumber(va_arg(*args, short*), ParseDecimalLong);
    case FormatConversion::UnsignedShort:
        return ScanNumber(va_arg(*args, unsigned short*), ParseDecimalUnsigned);
    case FormatConversion::LongLong:
        return ScanNumber(va_arg(*args, long long*), ParseDecimalLongLong);
    case FormatConversion::UnsignedLongLong:
        *va_arg(*args, unsigned long long*) = 0;
        return false;
    case FormatConversion::Float:
        return ScanNumber(va_arg(*args, float*), ParseDouble);
    case FormatConversion::Double:
        return ScanNumber(va_arg(*args, double*), ParseDouble);
    case FormatConversion::Text:
        // Without a width the destination's size is unknown, so nothing may
        // be written.
        if (width <= 0)
            return false;
        // The width excludes the terminator: %31s needs a destination of 32 bytes. Longer text is
        // cut and its rest skipped.
        ReadText(va_arg(*args, char*), width + 1);
        return IsValid();
    case FormatConversion::Unknown:
        break;
    }
    return false;
}

bool CUtlBuffer::MatchFormatCharacter(char expected)
{
    // A space in the format matches any run of whitespace, also an empty one; other characters
    // must match exactly.
    if (expected == ' ')
    {
        SkipWhitespace();
        return true;
    }
    unsigned char c;
    if (!PeekByte(0, &c) || c != static_cast<unsigned char>(expected))
        return false;
    SkipReadable(1);
    return true;
}

int CUtlBuffer::ScanFormattedV(const char* format, va_list args)
{
    if (!IsText() || m_Error || !format)
        return 0;
    // A copy that the conversions can take their destinations from in turn.
    va_list destinations;
    va_copy(destinations, args);
    int converted = 0;
    for (const char* f = format; *f;)
    {
        // Checked before each format element, so running out early sets the error but keeps the
        // count. "%d %d" on the text "7" stores 7, stops at the space and returns 1.
        if (m_Get >= m_nEndOfData)
        {
            m_Error |= GET_OVERFLOW_ERROR;
            break;
        }
        const char fc = *f++;
        if (fc != '%')
        {
            if (!MatchFormatCharacter(fc))
                break;
            continue;
        }
        // Read before any conversion, but only text uses it.
        const int width = ReadFormatWidth(f);
        if (!ScanConversion(ReadFormatConversion(f), width, &destinations))
            break;
        ++converted;
    }
    va_end(destinations);
    return converted;
}

// The line is a pointer into the buffer, not a copy, and includes its line break. PeekLineLength
// also counts a terminator, so a result of 2 stands for one byte, the least that makes a line.
bool CUtlBuffer::TakeLine(const char** line, int* length)
{
    int lineLength = PeekLineLength();
    const void* start = lineLength >= 2 ? PeekPointer(lineLength - 1) : nullptr;
    if (!start)
    {
        // No data, a zero byte at the start or a line too long for the window all end the reading
        // for good.
        m_Get = m_nEndOfData;
        return false;
    }
    *line = static_cast<const char*>(start);
    *length = lineLength - 1;
    SkipReadable(lineLength - 1);
    return true;
}

const char* CUtlBuffer::TakeLineText()
{
    const char* line;
    int length;
    if (!TakeLine(&line, &length))
        return nullptr;
    char* text = const_cast<char*>(line);
    if (IsLineBreak(static_cast<unsigned char>(text[length - 1])))
    {
        // The break is overwritten in the buffer itself, which avoids a copy but changes the data
        // for later readers.
        text[length - 1] = '\0';
        return text;
    }
    // The last line without a line break: its terminator follows the data.
    if (!InWindow(m_Get, 1))
        return nullptr;
    *MemoryAt(m_Get) = 0;
    return text;
}

// ---- Text writing ------------------------------------------------------------------------------

void CUtlBuffer::ApplyIndentation()
{
    // Tabs are due only right behind a line feed, so the very first line gets none. The window
    // test is needed because the byte before the write position may have left memory.
    if (!IndentationActive() || m_Put <= 0 || !InWindow(m_Put - 1, 1) || *MemoryAt(m_Put - 1) != '\n')
        return;
    const char tab = '\t';
    for (int i = 0; i < m_nTab; ++i)
        WriteBytes(&tab, 1);
}

void CUtlBuffer::WriteText(const char* text)
{
    if (!IsText())
    {
        // Binary strings are stored with their terminator, and null is stored as an empty one.
        WriteBytes(text ? text : "", text ? int(strlen(text)) + 1 : 1);
        return;
    }
    if (!text)
        return;
    if (!IndentationActive())
    {
        WriteBytes(text, int(strlen(text)));
        return;
    }
    while (*text)
    {
        const char* lineFeed = strchr(text, '\n');
        // Each piece ends with its line feed, so the next round finds one before the write
        // position and indents. At depth 1, "a", a line feed and "b" put a tab before the "b".
        int length = lineFeed ? int(lineFeed - text) + 1 : int(strlen(text));
        ApplyIndentation();
        WriteBytes(text, length);
        text += length;
    }
}

void CUtlBuffer::WriteFormatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VaPrintf(format, args);
    va_end(args);
}

void CUtlBuffer::VaPrintf(const char* format, va_list args)
{
    char text[kFormatStackSize];
    va_list retry;
    // The first vsnprintf uses up args, so the copy for a second pass must be made before it.
    va_copy(retry, args);
    // The returned length is that of the full text even when it was cut, so it also tells how much
    // heap memory the second pass needs.
    int length = vsnprintf(text, sizeof(text), format, args);
    if (length < 0)
    {
        Warning("CUtlBuffer::VaPrintf: cannot format \"%s\"\n", format);
    }
    else if (length < kFormatStackSize)
    {
        WriteText(text);
    }
    else
    {
        // Rare long results are formatted on the heap rather than refused.
        char* longText = static_cast<char*>(g_pMemAlloc->Alloc(size_t(length) + 1));
        vsnprintf(longText, size_t(length) + 1, format, retry);
        WriteText(longText);
        g_pMemAlloc->Free(longText);
    }
    va_end(retry);
}

void CUtlBuffer::WriteEscapedChar(CUtlCharConversion* conversion, char c)
{
    int length = conversion->GetReplacementLength(c);
    if (length == 0)
    {
        WriteBytes(&c, 1);
        return;
    }
    char escape = conversion->GetEscapeChar();
    WriteBytes(&escape, 1);
    // Written as raw bytes, so no indentation gets into the quoted text. With the C table a line
    // feed becomes a backslash and an n.
    WriteBytes(conversion->GetReplacementText(c), length);
}

void CUtlBuffer::WriteDelimitedChar(CUtlCharConversion* conversion, char c)
{
    if (!IsText() || !conversion)
    {
        PutChar(c);
        return;
    }
    ApplyIndentation();
    WriteEscapedChar(conversion, c);
}

void CUtlBuffer::WriteDelimitedText(CUtlCharConversion* conversion, const char* text)
{
    if (!IsText() || !conversion)
    {
        WriteText(text);
        return;
    }
    // Indents before the opening delimiter only. Null text is written as an empty pair of
    // delimiters.
    ApplyIndentation();
    WriteBytes(conversion->GetDelimiter(), conversion->GetDelimiterLength());
    for (const char* c = text; c && *c; ++c)
        WriteEscapedChar(conversion, *c);
    WriteBytes(conversion->GetDelimiter(), conversion->GetDelimiterLength());
}

bool CUtlBuffer::ConvertLineEndings(CUtlBuffer& out)
{
    // The source must lie in memory from position 0, and the two buffers must differ both in
    // identity and in their kind of line end; otherwise out is left as it was.
    if (!IsText() || !out.IsText() || ContainsCRLF() == out.ContainsCRLF() || m_nWindowOffset != 0 || &out == this)
        return false;
    const bool fromCRLF = ContainsCRLF();
    const int end = m_nEndOfData < m_Memory.NumAllocated() ? m_nEndOfData : m_Memory.NumAllocated();
    const unsigned char* source = m_Memory.Base();

    out.Clear();
    out.ReserveBytes(end);
    int getShift = 0;
    int putShift = 0;
    int copiedUpTo = 0;  // source bytes before this are written
    for (int i = 0; i < end; ++i)
    {
        // Only a full pair is converted; a lone carriage return is copied as it stands.
        bool pair = fromCRLF && source[i] == '\r' && i + 1 < end && source[i + 1] == '\n';
        bool lineFeed = !fromCRLF && source[i] == '\n';
        if (!pair && !lineFeed)
            continue;
        out.WriteBytes(source + copiedUpTo, i - copiedUpTo);
        out.WriteBytes(fromCRLF ? "\n" : "\r\n", fromCRLF ? 1 : 2);
        copiedUpTo = i + (pair ? 2 : 1);
        // Positions after the converted line end move with it.
        int shift = pair ? -1 : 1;
        // Reading "a", a pair and "b" with the read position at 3, before the "b", the pair ends
        // at 3 and the shift is -1. The new position 2 is again before the "b".
        if (copiedUpTo <= m_Get)
            getShift += shift;
        if (copiedUpTo <= m_Put)
            putShift += shift;
        // The loop adds 1, so the scan goes on at copiedUpTo.
        i = copiedUpTo - 1;
    }
    out.WriteBytes(source + copiedUpTo, end - copiedUpTo);
    // The writes left out's positions at 0 and at its end, so both are replaced by the source's
    // positions, moved by the line ends before them.
    out.m_Get = m_Get + getShift;
    out.m_Put = m_Put + putShift;
    return true;
}
