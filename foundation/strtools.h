// C-string tools used everywhere instead of the C library directly: null-safe
// wrappers, bounded copy, append and format with exact termination rules,
// ASCII case folding, number parsing and a few text producers.
//
// Conventions: every size argument is the capacity of the destination in
// bytes including the terminator; wide characters are 4 bytes and their sizes
// are given in bytes too. "NoCase" folds only A to Z unless a function says
// it uses tolower. Bounded results are always terminated.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "foundation/utldynarray.h"
#include "keel/dbg.h"

static_assert(sizeof(wchar_t) == 4, "wide characters are 4 bytes on every supported platform");

// ---- Memory and length -------------------------------------------------------
void V_MemSet(void* dest, int value, size_t count);
void V_MemCopy(void* dest, const void* src, size_t count);
void V_MemMove(void* dest, const void* src, size_t count);
int V_MemCompare(const void* a, const void* b, size_t count);
// strlen, or 0 for null.
int V_SafeLength(const char* s);
char* V_CopyUnbounded(char* dest, const char* src);
int V_WideLength(const wchar_t* s);

// ---- Comparison and case -----------------------------------------------------
int V_Compare(const char* a, const char* b);
// Folds A-Z; null sorts before any text and equals null.
int V_CompareNoCase(const char* a, const char* b);
// At most count characters as signed chars; -1, 0 or 1.
int V_CompareN(const char* a, const char* b, int count);
int V_CompareNoCaseN(const char* a, const char* b, int count);
// 0 identical, 1 equal only after folding A-Z, -1 different.
int V_CompareCaseFold(const char* a, const char* b);
// 0 equal, -1 otherwise.
int V_WideCompare(const wchar_t* a, const wchar_t* b);
char* V_LowerInPlace(char* s);
char* V_UpperInPlace(char* s);
wchar_t* V_WideLowerInPlace(wchar_t* s);
wchar_t* V_WideUpperInPlace(wchar_t* s);
// Lower-cases at most size - 1 characters and terminates when the text was
// at least that long.
char* V_LowerBounded(char* s, int size);

// ---- Search --------------------------------------------------------------------
const char* V_FindSubstring(const char* haystack, const char* needle);
inline char* V_FindSubstring(char* haystack, const char* needle)
{
    return const_cast<char*>(V_FindSubstring(static_cast<const char*>(haystack), needle));
}
// Last c among the characters of s (never the terminator); null when none.
const char* V_FindLastChar(const char* s, char c);
// Null for a null or empty haystack or needle, and when nothing is found.
const char* V_FindSubstringNoCase(const char* haystack, const char* needle);
inline char* V_FindSubstringNoCase(char* haystack, const char* needle)
{
    return const_cast<char*>(V_FindSubstringNoCase(static_cast<const char*>(haystack), needle));
}
// Only an occurrence lying wholly within the first count characters counts.
const char* V_FindSubstringNoCaseN(const char* haystack, const char* needle, int count);
const char* V_FindCharN(const char* s, char c, int count);
// Position just after prefix when s starts with it (tolower comparison), else null.
const char* V_StringAfterPrefixNoCase(const char* s, const char* prefix);
inline char* V_StringAfterPrefixNoCase(char* s, const char* prefix)
{
    return const_cast<char*>(V_StringAfterPrefixNoCase(static_cast<const char*>(s), prefix));
}
const char* V_StringAfterPrefix(const char* s, const char* prefix);

// ---- Bounded copy, append and format ------------------------------------------
// strncpy semantics (the rest of dest is zero-filled), always terminated.
char* V_CopyBounded(char* dest, const char* src, int destSize);
wchar_t* V_WideCopyBounded(wchar_t* dest, const wchar_t* src, int destBytes);
// Appends all of src (maxChars -1) or at most maxChars characters, as many as fit.
char* V_AppendBounded(char* dest, const char* src, int destSize, int maxChars = -1);
wchar_t* V_WideAppendBounded(wchar_t* dest, const wchar_t* src, int destBytes, int maxChars = -1);
// Returns the untruncated length (which may exceed size - 1), or size when
// the formatter failed.
int V_FormatBounded(char* buf, int size, const char* format, ...) KEEL_PRINTF(3, 4);
int V_FormatArgs(char* buf, int size, const char* format, va_list args) KEEL_PRINTF(3, 0);
int V_FormatArgsBounded(char* buf, int size, const char* format, va_list args, bool* failed) KEEL_PRINTF(3, 0);
// count is in wide characters.
int V_WideFormatBounded(wchar_t* buf, int count, const wchar_t* format, ...);
// Copies src into dest with every occurrence of find replaced; false when the
// result did not fit (dest then holds what fitted).
bool V_ReplaceAll(const char* src, const char* find, const char* replace, char* dest, int destSize,
                  bool caseSensitive);
// A new[] copy of all of s (count -1) or of at most count characters; the
// caller frees it with delete[].
char* V_DuplicateN(const char* s, int count = -1);

// ---- Numbers -------------------------------------------------------------------
// Optional '-', then "0x" hex digits, a quote and a character, or decimal
// digits. No whitespace, no '+'.
int64_t V_ParseInt64(const char* s);
uint64_t V_ParseUInt64(const char* s);
// Digits with an optional '.', and an exponent after a lower-case 'e' only.
float V_ParseFloat(const char* s);
// "1.500" -> "1.5", "2.0" -> "2".
void V_TrimTrailingZeros(char* number);
// "1.5 MB", "12 KB", "1,234 bytes"; valid until 8 more calls.
const char* V_PrettifyMemory(float bytes, int decimals = 2, bool powersOfTwo = false);
// "-1,234,567"; valid until 8 more calls.
const char* V_PrettifyNumber(int64_t value);

// ---- Slicing -------------------------------------------------------------------
// A negative index counted from the end of a text of the given length:
// length - (-index mod length). An empty text wraps every index to 0.
int WrapNegativeTextIndex(int index, int length);
// Characters [start, end) of s; negative indices count from the end.
void V_StrSlice(const char* s, int start, int end, char* out, int outSize);
void V_StrLeft(const char* s, int count, char* out, int outSize);
void V_StrRight(const char* s, int count, char* out, int outSize);

// ---- Splitting -----------------------------------------------------------------
// A text split at separators (case-insensitive) into its non-empty pieces,
// which point into an owned copy of the text.
class CSplitText
{
public:
    CSplitText(const char* text, const char* separator);
    CSplitText(const char* text, const char* const* separators, int count);
    ~CSplitText();
    CSplitText(const CSplitText&) = delete;
    CSplitText& operator=(const CSplitText&) = delete;

    int Count() const { return m_Pieces.Count(); }
    const char* operator[](int index) const { return m_Pieces[index]; }
    const CUtlDynArray<char*>& Pieces() const { return m_Pieces; }

private:
    void Split(const char* text, const char* const* separators, int count);

    CUtlDynArray<char*> m_Pieces;
    char* m_pCopy;
};

// The same split into separate new[] copies; out is purged first and the
// caller frees every piece with delete[].
void V_SplitTextCopies(const char* text, const char* const* separators, int count, CUtlDynArray<char*>& out);
void V_SplitTextCopies(const char* text, const char* separator, CUtlDynArray<char*>& out);

// ---- Fixed formatted text --------------------------------------------------------
// A formatted text of fixed capacity; longer results are cut silently.
template <int SIZE>
class CFmtStrN
{
public:
    CFmtStrN(const char* format, ...) KEEL_PRINTF(2, 3)
    {
        SetQuietTruncation();
        va_list args;
        va_start(args, format);
        V_FormatArgsBounded(m_szBuf, SIZE - 1, format, args, nullptr);
        va_end(args);
        m_szBuf[SIZE - 1] = '\0';
        m_nLength = V_SafeLength(m_szBuf);
    }
    virtual void SetQuietTruncation() { m_bQuietTruncation = true; }

    const char* Get() const { return m_szBuf; }
    operator const char*() const { return m_szBuf; }
    int Length() const { return m_nLength; }

private:
    bool m_bQuietTruncation;
    char m_szBuf[SIZE];
    int m_nLength;
};
