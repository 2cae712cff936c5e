/*
 * Implements the C-string helpers: comparing, changing case, searching, bounded writing, parsing
 * and printing numbers, slicing and splitting. Bounded copies and appends, narrow and wide, end in
 * the templates CopyBoundedChars and AppendBoundedChars; the wide entry points first turn a byte
 * size into a character count. Integer and float parsing start in ParseMagnitude, and decimal
 * floats are then read again by ParseDecimalFraction. Both kinds of splitting run
 * ForEachSplitPiece and differ in what they do with a piece. The shared mutable state is two rings
 * of result buffers behind the prettifiers, so a returned pointer is overwritten by the eighth
 * later call.
 */
#include "foundation/strtools.h"

#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <wctype.h>

#include "foundation/textencoding.h"

namespace {

// ---- Shared character helpers ---------------------------------------------------

inline char FoldToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char FoldToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// The identity fold, which lets CompareFoldedN serve the case-sensitive comparison too.
inline char KeepCase(char c) { return c; }

inline int TextLength(const char* s) { return int(strlen(s)); }
inline int TextLength(const wchar_t* s) { return int(wcslen(s)); }

// Length of s, looking at no more than capacity characters.
template <class C>
int BoundedLength(const C* s, int capacity)
{
    // Returns capacity itself when no terminator lies within it, so nothing past the buffer is
    // read.
    int length = 0;
    while (length < capacity && s[length])
        ++length;
    return length;
}

// Null sorts before any text; two nulls are equal. Sets handled when either is null.
int CompareNulls(const char* a, const char* b, bool& handled)
{
    // The result means something only when handled is set: with two non-null texts this still
    // returns 1, and the caller must go on to compare.
    handled = !a || !b;
    if (!a && !b)
        return 0;
    return a ? 1 : -1;
}

// At most count characters compared as signed chars after fold; -1, 0 or 1.
template <char (*Fold)(char)>
int CompareFoldedN(const char* a, const char* b, int count)
{
    // Tested before the null check, so a count of 0 makes even a null and a text equal.
    if (count < 1)
        return 0;
    bool handled;
    int nullOrder = CompareNulls(a, b, handled);
    if (handled)
        return nullOrder;
    for (int i = 0; i < count; ++i)
    {
        // Signed comparison puts bytes from 0x80 up before ASCII, while V_CompareNoCase compares
        // unsigned and puts them after it.
        signed char ca = static_cast<signed char>(Fold(a[i]));
        signed char cb = static_cast<signed char>(Fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both characters are equal here, so one zero test shows that both texts ended together.
        if (!ca)
            return 0;
    }
    return 0;
}

// Runs transform over the characters up to the terminator and returns s, so calls can be chained;
// a null s comes back as null.
template <class C, class Transform>
C* TransformInPlace(C* s, Transform transform)
{
    if (s)
    {
        for (C* p = s; *p; ++p)
            *p = transform(*p);
    }
    return s;
}

// strncpy of capacity characters, then the last one terminated.
template <class C>
C* CopyBoundedChars(C* dest, const C* src, int capacity)
{
    if (!dest || capacity <= 0)
        return dest;
    // A null src copies nothing, and the fill loop below then leaves dest as an all-zero, empty
    // text.
    int i = 0;
    if (src)
    {
        for (; i < capacity && src[i]; ++i)
            dest[i] = src[i];
    }
    // Writes the whole capacity even for a short src, so the capacity passed in must really belong
    // to dest.
    for (; i < capacity; ++i)
        dest[i] = 0;
    // Matters when src has capacity or more characters, as the copy loop then fills the last slot
    // too: "hello" into 4 characters becomes "hel".
    dest[capacity - 1] = 0;
    return dest;
}

template <class C>
C* AppendBoundedChars(C* dest, const C* src, int capacity, int maxChars)
{
    if (!dest || !src || capacity <= 0)
        return dest;
    const int destLength = BoundedLength(dest, capacity);
    // 64 bits wide so that adding destLength below cannot overflow an int.
    int64_t count = TextLength(src);
    if (maxChars >= 0 && maxChars < count)
        count = maxChars;
    // Cuts the append to what fits beside the terminator: with capacity 8, "hello" plus "world"
    // gives 5 + 5 >= 8, so count becomes 8 - 1 - 5 = 2 and the result is "hellowo".
    if (destLength + count >= capacity)
        count = int64_t(capacity) - 1 - destLength;
    if (count > 0)
    {
        // memmove: src may be a part of dest itself.
        memmove(dest + destLength, src, size_t(count) * sizeof(C));
        // The move copied no terminator and may have overwritten the old one, so the text is ended
        // again here.
        dest[destLength + count] = 0;
        dest[capacity - 1] = 0;
    }
    return dest;
}

// Appends count characters at dest + written when they all fit with a
// terminator; otherwise terminates dest where it is and returns false.
bool AppendWhole(char* dest, int destSize, int& written, const char* chars, int count)
{
    // Expects written < destSize. A piece goes in whole or not at all, and since dest is
    // terminated either way, it holds valid text after a refusal.
    if (count > destSize - 1 - written)
    {
        dest[written] = '\0';
        return false;
    }
    memcpy(dest + written, chars, size_t(count));
    written += count;
    dest[written] = '\0';
    return true;
}

// Writes text into out with a ',' before every group of three digits of its
// integer part (the digits up to the first '.' or ' ').
void GroupThousands(const char* text, char* out, int outSize)
{
    // The sign is stepped over so that it doesn't count as a digit; otherwise "-123" would come
    // out as "-,123".
    const char* digits = text + (text[0] == '-' ? 1 : 0);
    const int digitCount = int(strcspn(digits, ". "));
    char grouped[160];
    int written = 0;
    if (digits != text)
        grouped[written++] = '-';
    // One pass adds up to a comma and a digit, so stopping 2 short of the end leaves room for both
    // and for the terminator.
    for (int i = 0; i < digitCount && written < int(sizeof(grouped)) - 2; ++i)
    {
        // A comma goes where the digits still to come form whole groups: for "1234567" that is at
        // i = 1 (6 left) and i = 4 (3 left), giving "1,234,567".
        if (i > 0 && (digitCount - i) % 3 == 0)
            grouped[written++] = ',';
        grouped[written++] = digits[i];
    }
    grouped[written] = '\0';
    V_CopyBounded(out, grouped, outSize);
    // The fraction and unit follow ungrouped, and whatever exceeds outSize is cut.
    V_AppendBounded(out, digits + digitCount, outSize);
}

// Rotating result buffers of a prettifier: each call takes the next one.
struct RotatingBuffers
{
    char text[8][32];
    int next;
    char* Take()
    {
        char* buffer = text[next];
        next = (next + 1) % 8;
        return buffer;
    }
};

// Each prettifier has its own ring, so printing numbers doesn't use up the buffers of memory
// texts. Static storage starts next at 0.
RotatingBuffers s_PrettyMemory;
RotatingBuffers s_PrettyNumber;

// The value of a hex number ("0x..."), a quoted character ("'c") or decimal
// digits at s, which moves behind what was read. Wraps silently past 64 bits.
uint64_t ParseMagnitude(const char*& s, bool& isDecimal)
{
    uint64_t value = 0;
    isDecimal = false;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    {
        s += 2;
        // A negative nibble marks the first character that is no hex digit and ends the loop;
        // "0x1F" gives 1 * 16 + 15 = 31.
        for (int nibble; (nibble = HexDigitValueStrict(*s)) >= 0; ++s)
            value = value * 16 + uint64_t(nibble);
        return value;
    }
    if (s[0] == '\'')
    {
        // Read as unsigned so that a byte from 0x80 up gives 128 to 255 and not a negative value.
        value = static_cast<unsigned char>(s[1]);
        // A lone quote at the end of the text gives 0 and moves by one, so s stops on the
        // terminator and not behind it.
        s += s[1] ? 2 : 1;
        return value;
    }
    // Also set when there are no digits at all; the value is then 0 and s has not moved.
    isDecimal = true;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = value * 10 + uint64_t(*s - '0');
    return value;
}

// Decimal digits with '.' marks and a lower-case 'e' exponent, in double precision.
double ParseDecimalFraction(const char* s)
{
    double value = 0.0;
    int decimals = 0;
    bool marked = false;
    for (;; ++s)
    {
        if (*s >= '0' && *s <= '9')
        {
            // Digits on both sides of the mark are gathered as one whole number, and decimals
            // records how many divisions by ten are owed at the end. For "12.5e2" value is 125
            // with decimals 1, the exponent makes it 12500, and the last loop gives 1250.
            value = value * 10.0 + (*s - '0');
            if (marked)
                ++decimals;
        }
        else if (*s == '.')
        {
            marked = true;  // a later '.' moves the mark
            decimals = 0;
        }
        else
        {
            break;
        }
    }
    if (*s == 'e')
    {
        // V_ParseInt64 takes a '-' but no '+', so "5e-1" scales by 0.1, while "5e+1" reads
        // exponent 0 and stays 5.
        int64_t exponent = V_ParseInt64(s + 1);
        if (exponent != 0)
            value *= pow(10.0, double(exponent));
    }
    for (; decimals > 0; --decimals)
        value /= 10.0;
    return value;
}

// Calls onPiece(offset, length) for each non-empty piece of text between the
// separators (earliest occurrence wins, then the one listed first).
template <class OnPiece>
void ForEachSplitPiece(const char* text, const char* const* separators, int count, OnPiece onPiece)
{
    // Measured first: onPiece may terminate pieces inside text.
    const int length = V_SafeLength(text);
    // Traced for "a,,b" split at ",": the hit at 1 reports piece (0, 1), the hit at 2 lies right
    // at position and reports nothing, and the rest is reported as (3, 1).
    int position = 0;
    for (;;)
    {
        const char* rest = text + position;
        const char* best = nullptr;
        int bestLength = 0;
        for (int i = 0; separators && i < count; ++i)
        {
            // A null or empty separator is not found, so it splits nothing and position moves
            // forward on every pass.
            const char* hit = V_FindSubstringNoCase(rest, separators[i]);
            // The strict < keeps the separator listed first when two match at the same place, so a
            // longer one must be listed before its own prefix to win.
            if (hit && (!best || hit < best))
            {
                best = hit;
                bestLength = V_SafeLength(separators[i]);
            }
        }
        if (!best)
            break;
        if (best != rest)
            onPiece(position, int(best - rest));
        // Moves on from behind the separator, so a terminator that onPiece wrote over the
        // separator's first character is not met again.
        position = int(best - text) + bestLength;
    }
    if (position < length)
        onPiece(position, length - position);
}

}  // namespace

// ---- Memory and length -------------------------------------------------------

void V_MemSet(void* dest, int value, size_t count) { memset(dest, value, count); }
// The ranges must not overlap; V_MemMove handles ranges that do.
void V_MemCopy(void* dest, const void* src, size_t count) { memcpy(dest, src, count); }
void V_MemMove(void* dest, const void* src, size_t count) { memmove(dest, src, count); }
int V_MemCompare(const void* a, const void* b, size_t count) { return memcmp(a, b, count); }
int V_SafeLength(const char* s) { return s ? TextLength(s) : 0; }
// Nothing limits the copy: dest must have room for src and its terminator, and neither pointer may
// be null.
char* V_CopyUnbounded(char* dest, const char* src) { return strcpy(dest, src); }
int V_WideLength(const wchar_t* s) { return TextLength(s); }

// ---- Comparison and case -------------------------------------------------------

int V_Compare(const char* a, const char* b)
{
    bool handled;
    int nullOrder = CompareNulls(a, b, handled);
    return handled ? nullOrder : strcmp(a, b);
}

int V_CompareNoCase(const char* a, const char* b)
{
    bool handled;
    int nullOrder = CompareNulls(a, b, handled);
    if (handled)
        return nullOrder;
    for (;; ++a, ++b)
    {
        // Folds to lower case, while V_CompareNoCaseN folds to upper, so the two order the
        // characters between 'Z' and 'a' differently: '_' (95) comes before "a" here (97) but
        // after it there (65). Don't mix them on one sorted list.
        int ca = static_cast<unsigned char>(FoldToLower(*a));
        int cb = static_cast<unsigned char>(FoldToLower(*b));
        // Returns the difference of the characters and not just -1, 0 or 1, so callers should test
        // the sign.
        if (ca != cb || !ca)
            return ca - cb;
    }
}

int V_CompareN(const char* a, const char* b, int count) { return CompareFoldedN<KeepCase>(a, b, count); }
int V_CompareNoCaseN(const char* a, const char* b, int count) { return CompareFoldedN<FoldToUpper>(a, b, count); }

int V_CompareCaseFold(const char* a, const char* b)
{
    if (V_Compare(a, b) == 0)
        return 0;
    // A null against a text ends up as -1 on either side, so the result tells kinds of equality
    // apart and can't be used for sorting.
    return V_CompareNoCase(a, b) == 0 ? 1 : -1;
}

// Gives equality, not an order, and unlike the narrow comparisons needs two non-null texts.
int V_WideCompare(const wchar_t* a, const wchar_t* b) { return wcscmp(a, b) == 0 ? 0 : -1; }

char* V_LowerInPlace(char* s)
{
    // tolower accepts only unsigned char values and EOF, so a negative char has to be converted
    // first. It follows the C locale, unlike FoldToLower.
    return TransformInPlace(s, [](char c) { return char(tolower(static_cast<unsigned char>(c))); });
}

char* V_UpperInPlace(char* s)
{
    return TransformInPlace(s, [](char c) { return char(toupper(static_cast<unsigned char>(c))); });
}

wchar_t* V_WideLowerInPlace(wchar_t* s)
{
    return TransformInPlace(s, [](wchar_t c) { return wchar_t(towlower(wint_t(c))); });
}

wchar_t* V_WideUpperInPlace(wchar_t* s)
{
    return TransformInPlace(s, [](wchar_t c) { return wchar_t(towupper(wint_t(c))); });
}

char* V_LowerBounded(char* s, int size)
{
    if (!s || size <= 0)
        return s;
    int i = 0;
    for (; i < size - 1 && s[i]; ++i)
        s[i] = char(tolower(static_cast<unsigned char>(s[i])));
    // Reached when the text has size - 1 or more characters: with size 4, "ABCDE" becomes "abc". A
    // shorter text keeps its own terminator.
    if (i == size - 1)
        s[i] = '\0';
    return s;
}

// ---- Search ----------------------------------------------------------------------

const char* V_FindSubstring(const char* haystack, const char* needle) { return strstr(haystack, needle); }

const char* V_FindLastChar(const char* s, char c)
{
    for (int i = V_SafeLength(s) - 1; i >= 0; --i)
    {
        if (s[i] == c)
            return s + i;
    }
    return nullptr;
}

const char* V_FindSubstringNoCaseN(const char* haystack, const char* needle, int count)
{
    if (!haystack || !needle || !*haystack || !*needle || count < 1)
        return nullptr;
    const int needleLength = TextLength(needle);
    // start + needleLength <= count keeps the whole match, and so every read of haystack, within
    // the first count characters.
    for (int start = 0; start + needleLength <= count && haystack[start]; ++start)
    {
        int i = 0;
        // The end of haystack differs from any remaining needle character, so the loop stops there
        // without a separate test.
        while (needle[i] && FoldToLower(haystack[start + i]) == FoldToLower(needle[i]))
            ++i;
        if (!needle[i])
            return haystack + start;
    }
    return nullptr;
}

const char* V_FindSubstringNoCase(const char* haystack, const char* needle)
{
    // INT_MAX stands for no limit; the search then ends at the terminator of haystack.
    return V_FindSubstringNoCaseN(haystack, needle, INT_MAX);
}

const char* V_FindCharN(const char* s, char c, int count)
{
    // Stops at the terminator before comparing it, so searching for '\0' gives null.
    for (int i = 0; s && i < count && s[i]; ++i)
    {
        if (s[i] == c)
            return s + i;
    }
    return nullptr;
}

const char* V_StringAfterPrefixNoCase(const char* s, const char* prefix)
{
    if (!s || !prefix)
        return nullptr;
    for (; *prefix; ++s, ++prefix)
    {
        // When s is shorter than prefix, its terminator fails this comparison, so s is not read
        // past its end. An empty prefix matches and returns s itself.
        if (tolower(static_cast<unsigned char>(*s)) != tolower(static_cast<unsigned char>(*prefix)))
            return nullptr;
    }
    return s;
}

const char* V_StringAfterPrefix(const char* s, const char* prefix)
{
    if (!s || !prefix)
        return nullptr;
    const size_t length = strlen(prefix);
    return strncmp(s, prefix, length) == 0 ? s + length : nullptr;
}

// ---- Bounded copy, append and format ------------------------------------------

char* V_CopyBounded(char* dest, const char* src, int destSize) { return CopyBoundedChars(dest, src, destSize); }

wchar_t* V_WideCopyBounded(wchar_t* dest, const wchar_t* src, int destBytes)
{
    // The division rounds down, so leftover bytes go unused: 10 bytes hold 2 wide characters
    // including the terminator.
    return CopyBoundedChars(dest, src, destBytes / int(sizeof(wchar_t)));
}

char* V_AppendBounded(char* dest, const char* src, int destSize, int maxChars)
{
    return AppendBoundedChars(dest, src, destSize, maxChars);
}

wchar_t* V_WideAppendBounded(wchar_t* dest, const wchar_t* src, int destBytes, int maxChars)
{
    return AppendBoundedChars(dest, src, destBytes / int(sizeof(wchar_t)), maxChars);
}

int V_FormatArgsBounded(char* buf, int size, const char* format, va_list args, bool* failed)
{
    // A negative size would turn into a huge size_t, so it counts as 0 and nothing is written.
    const int capacity = size > 0 ? size : 0;
    const int result = vsnprintf(buf, size_t(capacity), format, args);
    // A formatter failure returns size, which callers testing for result >= size also see as
    // truncation; failed tells the two apart.
    if (failed)
        *failed = result < 0;
    if (result >= 0)
        return result;
    if (capacity > 0)
        buf[capacity - 1] = '\0';
    return size;
}

int V_FormatArgs(char* buf, int size, const char* format, va_list args)
{
    return V_FormatArgsBounded(buf, size, format, args, nullptr);
}

int V_FormatBounded(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = V_FormatArgsBounded(buf, size, format, args, nullptr);
    va_end(args);
    return result;
}

int V_WideFormatBounded(wchar_t* buf, int count, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vswprintf(buf, size_t(count > 0 ? count : 0), format, args);
    va_end(args);
    // vswprintf reports a result that doesn't fit as negative instead of giving the needed length,
    // so truncation and failure both return count here.
    if (result < 0 || (count > 0 && result >= count))
    {
        if (count > 0)
            buf[count - 1] = L'\0';
        return count;
    }
    return result;
}

bool V_ReplaceAll(const char* src, const char* find, const char* replace, char* dest, int destSize,
                  bool caseSensitive)
{
    if (!dest || destSize <= 0)
        return false;
    // Written before src is read, so src and dest must be different buffers.
    dest[0] = '\0';
    if (!src)
        return true;
    const int findLength = V_SafeLength(find);
    const int replaceLength = V_SafeLength(replace);
    int written = 0;
    // A null or empty find skips the loop, and src is simply copied.
    while (findLength > 0)
    {
        const char* hit = caseSensitive ? strstr(src, find) : V_FindSubstringNoCase(src, find);
        if (!hit)
            break;
        const int before = int(hit - src);
        // Either append can fail: if the replacement doesn't fit, dest keeps the text before the
        // hit without a part of the replacement.
        if (!AppendWhole(dest, destSize, written, src, before) ||
            !AppendWhole(dest, destSize, written, replace, replaceLength))
            return false;
        // Goes on behind the match in src, so replacement text is not searched again; replacing
        // "a" by "aa" in "aba" ends with "aabaa".
        src = hit + findLength;
    }
    V_CopyBounded(dest + written, src, destSize - written);
    // Compares the full length of the rest with the space that was left, since the bounded copy
    // above cuts without telling.
    return V_SafeLength(src) < destSize - written;
}

char* V_DuplicateN(const char* s, int count)
{
    // Measures all of s even when count is small, so s must be terminated. A null s gives an empty
    // copy, which must be freed as well.
    int length = V_SafeLength(s);
    if (count >= 0 && count < length)
        length = count;
    char* copy = new char[size_t(length) + 1];
    V_CopyBounded(copy, s ? s : "", length + 1);
    return copy;
}

// ---- Numbers -------------------------------------------------------------------

int64_t V_ParseInt64(const char* s)
{
    if (!s)
        return 0;
    const bool negative = *s == '-';
    if (negative)
        ++s;
    bool isDecimal;
    const uint64_t magnitude = ParseMagnitude(s, isDecimal);
    // Negating while unsigned wraps instead of overflowing, so the lowest 64-bit value can be
    // parsed too.
    return int64_t(negative ? 0 - magnitude : magnitude);
}

uint64_t V_ParseUInt64(const char* s)
{
    if (!s)
        return 0;
    bool isDecimal;
    return ParseMagnitude(s, isDecimal);
}

float V_ParseFloat(const char* s)
{
    if (!s)
        return 0.0f;
    const bool negative = *s == '-';
    if (negative)
        ++s;
    double value;
    // ParseMagnitude moves cursor and leaves s at the first digit, because a decimal number is
    // read again from there with its fraction and exponent. Hex and character values take the
    // result directly: "0x10" gives 16.
    const char* cursor = s;
    bool isDecimal;
    const uint64_t whole = ParseMagnitude(cursor, isDecimal);
    value = isDecimal ? ParseDecimalFraction(s) : double(whole);
    return float(negative ? -value : value);
}

void V_TrimTrailingZeros(char* number)
{
    // Without a '.' the zeros belong to the whole number, so "100" must stay as it is.
    if (!number || !strchr(number, '.'))
        return;
    int length = TextLength(number);
    // Keeping at least one character stops the text from becoming empty; ".0" ends as ".".
    while (length > 1 && number[length - 1] == '0')
        number[--length] = '\0';
    if (length > 1 && number[length - 1] == '.')
        number[--length] = '\0';
}

const char* V_PrettifyMemory(float bytes, int decimals, bool powersOfTwo)
{
    const double megabyte = powersOfTwo ? 1048576.0 : 1000000.0;
    const double kilobyte = powersOfTwo ? 1024.0 : 1000.0;
    double value = bytes;
    const char* unit = " bytes";
    // The limit itself stays in the smaller unit: 1000000 bytes in powers of ten print as "1,000
    // KB". Negative values are below both limits and stay in bytes.
    if (value > megabyte)
    {
        value /= megabyte;
        unit = " MB";
    }
    else if (value > kilobyte)
    {
        value /= kilobyte;
        unit = " KB";
    }

    char text[128];
    const double nearestWhole = floor(value + 0.5) + 0.0;  // + 0.0 turns -0 into 0
    // Values this close to a whole number drop their decimals: 2000 gives "2 KB", while 1500 with
    // 2 decimals gives "1.50 KB", as zeros are not trimmed here.
    if (fabs(value - nearestWhole) < 0.00001)
    {
        V_FormatBounded(text, sizeof(text), "%.0f%s", nearestWhole, unit);
    }
    else
    {
        char format[16];
        int places = decimals < 0 ? 0 : (decimals > 16 ? 16 : decimals);
        // The number of places is built into a second format: 2 yields "%.2f%s". Limiting it to 0
        // to 16 keeps that format within its 16 bytes.
        V_FormatBounded(format, sizeof(format), "%%.%if%%s", places);
        V_FormatBounded(text, sizeof(text), format, value, unit);
    }
    char* out = s_PrettyMemory.Take();
    GroupThousands(text, out, sizeof(s_PrettyMemory.text[0]));
    return out;
}

const char* V_PrettifyNumber(int64_t value)
{
    char text[32];
    V_FormatBounded(text, sizeof(text), "%lld", static_cast<long long>(value));
    char* out = s_PrettyNumber.Take();
    GroupThousands(text, out, sizeof(s_PrettyNumber.text[0]));
    return out;
}

// ---- Slicing -------------------------------------------------------------------

int WrapNegativeTextIndex(int index, int length)
{
    if (index >= 0)
        return index;
    if (length <= 0)
        return 0;  // an empty text has no index to wrap to
    // The result lies in 1 to length: with length 5, -2 gives 3, and -7 gives 5 - 2 = 3 as well.
    // The 64-bit negation is needed because -INT_MIN doesn't fit an int.
    return length - int((-int64_t(index)) % length);
}

void V_StrSlice(const char* s, int start, int end, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return;
    out[0] = '\0';
    const int length = V_SafeLength(s);
    start = WrapNegativeTextIndex(start, length);
    // This also returns for an empty or null text, which keeps the modulo below from dividing by
    // zero.
    if (start >= length)
        return;
    end = end < 0 ? WrapNegativeTextIndex(end, length) : (end > length ? end % length : end);
    if (end <= start)
        return;
    // The capacity passed on is the slice length plus the terminator, so the copy ends at the
    // slice or at outSize, whichever comes first. "abcdef" from 1 to -2 has end 4, capacity 4 and
    // the result "bcd".
    V_CopyBounded(out, s + start, (end - start + 1 < outSize) ? end - start + 1 : outSize);
}

void V_StrLeft(const char* s, int count, char* out, int outSize)
{
    // A negative count drops characters from the end: -2 on "hello" slices to 3 and gives "hel".
    if (count != 0)
        V_StrSlice(s, 0, count, out, outSize);
    else if (out && outSize > 0)
        out[0] = '\0';
}

void V_StrRight(const char* s, int count, char* out, int outSize)
{
    const int length = V_SafeLength(s);
    if (count >= length)
        V_CopyBounded(out, s, outSize);
    else if (count == INT_MIN)
        V_StrSlice(s, length, length, out, outSize);  // -count would not fit: nothing is that far right
    else
        V_StrSlice(s, -count, length, out, outSize);
}

// ---- Splitting -------------------------------------------------------------------

CSplitText::CSplitText(const char* text, const char* separator) : m_pCopy(nullptr)
{
    // The address of the parameter serves as an array of one separator; it is used only during
    // this call.
    Split(text, &separator, 1);
}

CSplitText::CSplitText(const char* text, const char* const* separators, int count) : m_pCopy(nullptr)
{
    Split(text, separators, count);
}

CSplitText::~CSplitText()
{
    // The pieces point into this one block, so they must not be freed singly, and pointers taken
    // from this object end with it.
    delete[] m_pCopy;
    m_Pieces.Purge();
}

void CSplitText::Split(const char* text, const char* const* separators, int count)
{
    // A null text becomes an empty copy, so m_pCopy is valid and there are no pieces.
    m_pCopy = V_DuplicateN(text);
    m_Pieces.Purge();
    ForEachSplitPiece(m_pCopy, separators, count, [this](int offset, int length) {
        // Overwrites the first character of the separator, or the terminator after the last piece,
        // so a piece needs no storage of its own.
        m_pCopy[offset + length] = '\0';
        m_Pieces.AddToTail(m_pCopy + offset);
    });
}

void V_SplitTextCopies(const char* text, const char* const* separators, int count, CUtlDynArray<char*>& out)
{
    out.Purge();
    if (!text)
        return;
    // text stays unchanged here, since a piece is copied by offset and length and not terminated
    // in place.
    ForEachSplitPiece(text, separators, count,
                      [&](int offset, int length) { out.AddToTail(V_DuplicateN(text + offset, length)); });
}

void V_SplitTextCopies(const char* text, const char* separator, CUtlDynArray<char*>& out)
{
    V_SplitTextCopies(text, &separator, 1, out);
}
