/*
 * Stores text as a byte block plus a count that includes the terminating NUL, and builds
 * assignment, appending, slicing, pattern matching and path editing on top. Sizes are set through
 * SetSize, which grows owned memory but clamps to the capacity of caller memory, so code after it
 * works from m_nSize rather than the size it asked for. Writers that accept a pointer into the
 * text's own buffer record its offset before resizing and rebuild the pointer afterwards. Text
 * reads an empty object as "", while WritableText first gives it a real terminator.
 */
#include "foundation/utltext.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "foundation/pathtools.h"
#include "foundation/strtools.h"

namespace {

// Whether piece (pieceLength characters) matches text at its start.
bool PieceMatchesAt(const char* text, const char* piece, int pieceLength)
{
    // strncmp stops at the text's NUL, so a piece longer than the remaining text fails without
    // reading past the end.
    return strncmp(text, piece, size_t(pieceLength)) == 0;
}

// Leftmost position at or after text where the piece matches; null when
// none, or when the search would have to step over a '/' while confined.
const char* FindPiece(const char* text, const char* piece, int pieceLength, bool confined)
{
    for (const char* position = text;; ++position)
    {
        if (PieceMatchesAt(position, piece, pieceLength))
            return position;
        // Tested only after the match, so a piece that itself begins with '/' can still be found
        // at the slash: confined, "/x" is found in "ab/x" at offset 2.
        if (!*position || (confined && *position == '/'))
            return nullptr;
    }
}

}  // namespace

CUtlText::CUtlText() : m_nSize(0) {}

CUtlText::CUtlText(int growSize, int initialCapacity) : m_Memory(growSize), m_nSize(0)
{
    if (initialCapacity > 0)
        m_Memory.Reallocate(initialCapacity);
}

CUtlText::CUtlText(const char* value) : m_nSize(0) { SetText(value); }

// An empty source arrives here as "", so the copy has size 1 even where the source had size 0. The
// byte copy and assignment between texts keep 0.
CUtlText::CUtlText(const CUtlText& other) : m_nSize(0) { SetText(other.Text()); }

CUtlText::CUtlText(const CUtlText& other, ByteCopy_t) : m_nSize(0) { SetBytes(other.Base(), other.m_nSize); }

CUtlText::CUtlText(void* memory, int capacity, int initialSize)
    : m_Memory(static_cast<char*>(memory), capacity), m_nSize(std::min(std::max(initialSize, 0), capacity))
{
}

CUtlText::CUtlText(const void* memory, int size)
    : m_Memory(const_cast<char*>(static_cast<const char*>(memory)), size, true), m_nSize(size)
{
}

CUtlText::~CUtlText() { Purge(); }

CUtlText CUtlText::Borrowed(const char* s) { return s ? CUtlText(s, V_SafeLength(s) + 1) : CUtlText(); }

CUtlText& CUtlText::operator=(const char* s)
{
    SetText(s);
    return *this;
}

void CUtlText::Purge()
{
    m_nSize = 0;
    m_Memory.Purge();
}

// ---- Byte layer ------------------------------------------------------------------------

int CUtlText::OffsetInBuffer(const void* p) const
{
    // The range covers all allocated bytes, not just those in use. Callers must ask before
    // resizing, because a moved buffer makes the old pointer meaningless.
    const char* bytes = static_cast<const char*>(p);
    if (!bytes || !Base() || bytes < Base() || bytes >= Base() + NumAllocated())
        return -1;
    return int(bytes - Base());
}

void CUtlText::SetSize(int size)
{
    if (size < 0)
        size = 0;
    if (size > NumAllocated())
        m_Memory.Grow(size - NumAllocated());
    m_nSize = std::min(size, NumAllocated());  // caller memory never grows
}

void CUtlText::Reserve(int count)
{
    if (count > NumAllocated())
        m_Memory.Reallocate(count);
}

void CUtlText::Resize(int length)
{
    // A length of INT_MAX is passed on as it is, since adding the terminator would overflow. A
    // length of 5 gives size 6.
    SetSize(length > 0 && length < INT_MAX ? length + 1 : (length > 0 ? INT_MAX : 0));
}

void CUtlText::SetBytes(const void* bytes, int count)
{
    // Growing may move the buffer, and bytes with it when they lie inside.
    if (!bytes)
    {
        SetSize(0);
        return;
    }
    const int ownOffset = OffsetInBuffer(bytes);
    SetSize(count);
    if (m_nSize == 0)
        return;
    const char* source = ownOffset >= 0 ? Base() + ownOffset : static_cast<const char*>(bytes);
    // memmove, because the source may overlap the start of the buffer. The count is m_nSize, which
    // can be below the requested count in caller memory.
    memmove(Base(), source, size_t(m_nSize));
}

void CUtlText::CopyBytesOut(void* dest, int destSize) const
{
    // A destination smaller than the text gets only the leading bytes, with no terminator added.
    const int count = std::min(m_nSize, destSize);
    if (count > 0)
        memcpy(dest, Base(), size_t(count));
}

bool CUtlText::IsEqual(const CUtlText& other) const
{
    // Size 0 and size 1 holding just a NUL differ here, although EqualsCString("") is true for
    // both.
    return m_nSize == other.m_nSize && (m_nSize == 0 || memcmp(Base(), other.Base(), size_t(m_nSize)) == 0);
}

CUtlText& CUtlText::CopyAssign(const CUtlText& other)
{
    SetBytes(other.Base(), other.m_nSize);
    return *this;
}

// ---- Text layer -------------------------------------------------------------------------

const char* CUtlText::Text() const { return m_nSize > 0 ? Base() : ""; }

int CUtlText::CharCount() const { return m_nSize > 0 ? m_nSize - 1 : 0; }

char* CUtlText::WritableText()
{
    if (m_nSize == 0)
    {
        SetSize(1);
        if (m_nSize == 0)
        {
            // Caller memory without a single byte of room.
            static char s_NoRoom[1];
            // The byte is shared by all texts and writable by callers, so it is cleared on each
            // use.
            s_NoRoom[0] = '\0';
            return s_NoRoom;
        }
        Base()[0] = '\0';
    }
    return Base();
}

void CUtlText::SetText(const char* s)
{
    if (!s)
    {
        SetSize(0);
        return;
    }
    SetBytes(s, V_SafeLength(s) + 1);
    if (m_nSize > 0)
        Base()[m_nSize - 1] = '\0';  // caller memory may have cut the text short
}

void CUtlText::SetDirect(const char* chars, int count)
{
    if (count < 1 || !chars)
    {
        SetSize(0);
        return;
    }
    const int ownOffset = OffsetInBuffer(chars);
    Resize(count);
    if (m_nSize == 0)
        return;
    // Keeps one byte for the NUL when caller memory clamped the size: with capacity 4 and count 6,
    // the size is 4, three characters are copied and the NUL goes to index 3.
    const int copied = std::min(count, m_nSize - 1);
    memmove(Base(), ownOffset >= 0 ? Base() + ownOffset : chars, size_t(copied));
    Base()[copied] = '\0';
}

int CUtlText::AssignFormatted(const char* format, ...)
{
    // Formatting into a local buffer first lets the arguments point into this text, which is not
    // touched until SetText.
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int result = vsnprintf(buffer, sizeof(buffer) - 1, format, args);
    va_end(args);
    // The cast turns a negative error result into a huge value, so this one test catches both
    // failure and truncation.
    if (unsigned(result) > sizeof(buffer) - 2)
    {
        buffer[sizeof(buffer) - 1] = '\0';
        result = int(sizeof(buffer) - 1);
    }
    SetText(buffer);
    return result;
}

CUtlText& CUtlText::AppendChars(const char* chars, int count)
{
    const int ownOffset = OffsetInBuffer(chars);
    const int oldLength = CharCount();
    // The sum is taken in 64 bits and capped so that Resize can still add the terminator.
    // Appending "de" to "abc" asks for length 5, hence size 6; two characters go to offset 3 and
    // the NUL to index 5.
    Resize(int(std::min<int64_t>(int64_t(oldLength) + count, INT_MAX - 1)));
    const int newLength = CharCount();
    // Fetched after the resize, which may have moved the buffer. It also gives a writable byte
    // when the size is still 0, so the final NUL has somewhere to go.
    char* text = WritableText();
    const int copied = std::min(count, newLength - oldLength);
    if (copied > 0)
        memmove(text + oldLength, ownOffset >= 0 ? Base() + ownOffset : chars, size_t(copied));
    text[newLength] = '\0';
    return *this;
}

CUtlText& CUtlText::AppendChar(char c) { return AppendChars(&c, 1); }

CUtlText& CUtlText::AppendCString(const char* s) { return AppendChars(s, V_SafeLength(s)); }

CUtlText& CUtlText::AppendText(const CUtlText& other) { return AppendChars(other.Base(), other.CharCount()); }

void CUtlText::AppendDouble(double value)
{
    char buffer[256];
    V_FormatBounded(buffer, sizeof(buffer), "%lg", value);
    buffer[sizeof(buffer) - 1] = '\0';
    AppendCString(buffer);
}

void CUtlText::AppendInt(int value)
{
    // Exactly enough for "-2147483648", 11 characters and the NUL, with a 32-bit int.
    char buffer[12];
    V_FormatBounded(buffer, sizeof(buffer), "%d", value);
    buffer[sizeof(buffer) - 1] = '\0';
    AppendCString(buffer);
}

bool CUtlText::EqualsCString(const char* s) const { return strcmp(Text(), s ? s : "") == 0; }

CUtlText CUtlText::Concat(const char* s) const
{
    CUtlText result(*this);
    result.AppendCString(s);
    return result;
}

CUtlText CUtlText::WithCharReplaced(char from, char to) const
{
    CUtlText result(*this);
    char* text = result.WritableText();
    for (int i = 0; i < result.CharCount(); ++i)
    {
        if (text[i] == from)
            text[i] = to;
    }
    return result;
}

void CUtlText::ToLower()
{
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the unsigned cast.
    for (int i = CharCount() - 1; i >= 0; --i)
        Base()[i] = char(tolower(static_cast<unsigned char>(Base()[i])));
}

void CUtlText::TrimTrailingSeparator()
{
    // Size 2 is the least that holds a character before the NUL. "maps/" goes from size 6 to 5,
    // and a lone "/" becomes "" with size 1.
    if (m_nSize >= 2 && IsPathSeparator(Base()[m_nSize - 2]))
    {
        Base()[m_nSize - 2] = '\0';
        --m_nSize;
    }
}

bool CUtlText::MatchesPattern(const CUtlText& pattern, int flags) const
{
    const bool confined = (flags & PATTERN_DIRECTORY_CONFINED) != 0;
    const char* text = Text();
    const char* rule = pattern.Text();
    // True once a star has been passed: the next piece may then start further on instead of
    // exactly at text. For "a*c" against "abc", 'a' must match at offset 0, then "c" is searched
    // from offset 1 and found at 2, and both strings end together.
    bool floating = false;
    for (;;)
    {
        if (*rule == '*')
        {
            while (*rule == '*')
                ++rule;
            if (!*rule)
                return true;  // a trailing star takes the rest of the text
            floating = true;
            continue;
        }
        if (!*rule)
            return !*text;
        // At least 1, because the rule is neither at its end nor at a star here, so each pass
        // advances.
        const int pieceLength = int(strcspn(rule, "*"));
        if (floating)
            text = FindPiece(text, rule, pieceLength, confined);
        else if (!PieceMatchesAt(text, rule, pieceLength))
            text = nullptr;
        if (!text)
            return false;
        text += pieceLength;
        rule += pieceLength;
        floating = false;
    }
}

CUtlText CUtlText::Slice(int start, int end) const
{
    const int length = CharCount();
    const int from = start < 0 ? WrapNegativeTextIndex(start, length) : std::min(start, length);
    int to;
    if (end == INT_MAX)
        to = length;
    else
        to = end < 0 ? WrapNegativeTextIndex(end, length) : std::min(end, length);
    // Empty and reversed ranges end here. For "hello", Slice(1, 3) gives "el" and Slice(-3, -1)
    // covers offsets 2 to 4, giving "ll".
    if (from >= to)
        return CUtlText("");
    CUtlText result;
    result.SetDirect(Text() + from, to - from);
    return result;
}

CUtlText CUtlText::Right(int count) const
{
    // -INT_MIN does not fit; nothing lies that far to the right.
    return count == INT_MIN ? CUtlText("") : Slice(-count, INT_MAX);
}

// ---- Paths ------------------------------------------------------------------------------

CUtlText CUtlText::PathJoin(const char* directory, const char* file)
{
    char buffer[kPathBufferSize];
    V_ComposeFileName(directory, file, buffer, sizeof(buffer));
    return CUtlText(buffer);
}

CUtlText CUtlText::StripLastDir() const
{
    CUtlText result(*this);
    char* path = result.WritableText();
    V_StripLastDir(path, result.Size());
    V_TrimTrailingSeparator(path);
    // The path calls edit the characters through a raw pointer and leave m_nSize alone, so the
    // size is measured again to put the NUL back at size - 1.
    result.SetSize(V_SafeLength(path) + 1);
    return result;
}

CUtlText CUtlText::UnqualifiedFileName() const { return CUtlText(V_UnqualifiedFileName(Text())); }

CUtlText CUtlText::AbsolutePath(const char* base) const
{
    char buffer[kPathBufferSize];
    V_MakeAbsolutePath(buffer, sizeof(buffer), Text(), base);
    return CUtlText(buffer);
}
