/*
 * Converts text between the locale's multibyte form, wide characters, UTF-8 and UCS-2, and adds
 * hex, escape, list-parsing, block-copy and line-break helpers. The multibyte functions share one
 * template around the C runtime, so their result depends on the current locale. The UCS-2 and
 * UTF-8 functions go through one iconv wrapper whose three-way status is turned into the return
 * value at the end. The line-break rules look characters up in two sorted tables, and
 * V_CanBreakBetween combines them for a pair. Apart from the locale the functions share no
 * changing state, so they need no order of calls.
 */
#include "foundation/textencoding.h"

#include <iconv.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

#include <algorithm>
#include <iterator>

#include "foundation/strtools.h"

namespace {

// ---- Locale conversions ---------------------------------------------------------------

size_t MultiByteToWideChars(wchar_t* dest, const char* src, size_t count) { return mbstowcs(dest, src, count); }
// wcstombs stops before a character whose bytes would not all fit, which is why a cut never falls
// inside a multibyte character.
size_t WideToMultiByteChars(char* dest, const wchar_t* src, size_t count) { return wcstombs(dest, src, count); }

// Converts src into dest of capacity units, keeping one for the terminator.
template <class Out, class In, size_t (*Convert)(Out*, const In*, size_t)>
int ConvertTerminated(const In* src, Out* dest, int capacity)
{
    // Without room for even a terminator dest is left untouched; past this point it holds a
    // terminated string on every return.
    if (!dest || capacity <= 0)
        return 0;
    dest[0] = 0;
    if (!src)
        return 0;
    // The runtime writes no terminator when it fills the space it was given, so one unit is held
    // back and the end is set below. With capacity 4, "hello" gives three characters and dest[3]
    // becomes 0.
    const size_t count = Convert(dest, src, size_t(capacity - 1));
    if (count == size_t(-1))
    {
        dest[0] = 0;  // the units behind the invalid one were never written
        return -1;
    }
    dest[count] = 0;
    return int(count);
}

// ---- iconv ------------------------------------------------------------------------------

enum class IconvStatus { Unavailable, Failed, Converted };

// One iconv call over the whole input; outLeft receives the output bytes left over.
IconvStatus ConvertWithIconv(const char* toCode, const char* fromCode, const void* in, size_t inBytes, void* out,
                             size_t outBytes, size_t& outLeft)
{
    // Set before iconv_open can fail, so that the caller reads a defined value even when no
    // conversion took place.
    outLeft = outBytes;
    iconv_t conversion = iconv_open(toCode, fromCode);
    if (conversion == iconv_t(-1) || !conversion)
        return IconvStatus::Unavailable;
    char* inCursor = const_cast<char*>(static_cast<const char*>(in));
    char* outCursor = static_cast<char*>(out);
    size_t inLeft = inBytes;
    // iconv moves the cursors and lowers outLeft even when it stops early, for invalid input or a
    // full output. That is how a failed call still tells how much was produced.
    const size_t result = iconv(conversion, &inCursor, &inLeft, &outCursor, &outLeft);
    iconv_close(conversion);
    // Any result other than -1 counts characters converted in a non-reversible way, so it is a
    // success too.
    return result == size_t(-1) ? IconvStatus::Failed : IconvStatus::Converted;
}

// Converts into out of capacity units of unitBytes each, keeping the last
// unit for a terminator written right behind what was produced.
IconvStatus ConvertTerminatedWithIconv(const char* toCode, const char* fromCode, const void* in, size_t inBytes,
                                       void* out, int capacity, size_t unitBytes, size_t& left)
{
    // capacity must be at least 1, or the subtraction wraps round; the callers return early
    // otherwise. Eight units of 2 bytes give 14 bytes of room.
    const size_t room = (size_t(capacity) - 1) * unitBytes;
    IconvStatus status = ConvertWithIconv(toCode, fromCode, in, inBytes, out, room, left);
    // After a failure the part that fitted is kept and terminated. With 14 bytes of room and 4
    // left, 10 were produced and the terminator takes bytes 10 and 11. An unavailable conversion
    // produces nothing, so the terminator goes to the start.
    const size_t produced = status == IconvStatus::Unavailable ? 0 : room - left;
    memset(static_cast<char*>(out) + produced, 0, unitBytes);
    return status;
}

// Counts 16-bit units before the terminator. The limit is tested first, so text[maxChars] is never
// read.
size_t UCS2Length(const unsigned short* text, size_t maxChars)
{
    size_t length = 0;
    while (length < maxChars && text[length])
        ++length;
    return length;
}

// Callers work out convertedValue before they know the status; it counts only when the whole input
// was converted.
int IconvResult(IconvStatus status, int convertedValue)
{
    switch (status)
    {
    case IconvStatus::Unavailable: return -1;
    case IconvStatus::Failed: return 0;
    case IconvStatus::Converted: break;
    }
    return convertedValue;
}

// ---- Line-breaking tables -----------------------------------------------------------

// Characters a line may not end with: opening brackets and quotes, currency signs.
constexpr wchar_t kNoLineEnd[] = {
    0x0028, 0x002A, 0x003C, 0x005B, 0x005C, 0x007B, 0x00A3, 0x00A5, 0x00AB, 0x00AC, 0x00B7, 0x02C6, 0x2018,
    0x201A, 0x201C, 0x201E, 0x2039, 0x20A9, 0x20AC, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016,
    0x3018, 0x301A, 0x301D, 0xFE35, 0xFE37, 0xFE39, 0xFE3B, 0xFE3D, 0xFE3F, 0xFE41, 0xFE43, 0xFE59, 0xFE5B,
    0xFE5D, 0xFF04, 0xFF08, 0xFF1C, 0xFF3B, 0xFF5B, 0xFF5F, 0xFF62, 0xFFE1, 0xFFE5, 0xFFE6,
};

// Characters a line may not start with: closing punctuation and brackets,
// dashes, ellipses, small kana and the prolonged sound mark.
constexpr wchar_t kNoLineStart[] = {
    0x0021, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003E, 0x003F, 0x005D, 0x007D, 0x00A2, 0x00A8,
    0x00B0, 0x00BB, 0x02C7, 0x02C9, 0x2010, 0x2013, 0x2014, 0x2015, 0x2016, 0x2019, 0x201D, 0x2024, 0x2025,
    0x2026, 0x2030, 0x2032, 0x2033, 0x203A, 0x203C, 0x2047, 0x2048, 0x2049, 0x2103, 0x2236, 0x3001, 0x3002,
    0x3003, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x301C, 0x301E,
    0x301F, 0x303B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095,
    0x3096, 0x309B, 0x309C, 0x309D, 0x309E, 0x30A0, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3,
    0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0x31F0, 0x31F1, 0x31F2, 0x31F3,
    0x31F4, 0x31F5, 0x31F6, 0x31F7, 0x31F8, 0x31F9, 0x31FA, 0x31FB, 0x31FC, 0x31FD, 0x31FE, 0x31FF, 0xFE19,
    0xFE30, 0xFE31, 0xFE32, 0xFE36, 0xFE38, 0xFE3A, 0xFE3C, 0xFE3E, 0xFE40, 0xFE42, 0xFE44, 0xFE4F, 0xFE50,
    0xFE51, 0xFE52, 0xFE54, 0xFE55, 0xFE56, 0xFE57, 0xFE5A, 0xFE5C, 0xFE5E, 0xFF01, 0xFF02, 0xFF05, 0xFF07,
    0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1E, 0xFF1F, 0xFF3D, 0xFF40, 0xFF5C, 0xFF5D, 0xFF5E, 0xFF60,
    0xFF61, 0xFF63, 0xFF64,
};

// Strict order also rules out a duplicate entry. It is constexpr so that the assertions below can
// run it while compiling.
template <size_t N>
constexpr bool IsStrictlyAscending(const wchar_t (&table)[N])
{
    for (size_t i = 1; i < N; ++i)
    {
        if (!(table[i - 1] < table[i]))
            return false;
    }
    return true;
}

// The sizes catch an entry lost or added by accident; a deliberate change to a table has to change
// its number here as well.
static_assert(std::size(kNoLineEnd) == 50, "no-line-end table size");
static_assert(std::size(kNoLineStart) == 146, "no-line-start table size");
static_assert(IsStrictlyAscending(kNoLineEnd), "binary search needs a sorted table");
static_assert(IsStrictlyAscending(kNoLineStart), "binary search needs a sorted table");

// Works only on a table in ascending order, which the assertions above guarantee for both tables.
template <size_t N>
bool InTable(const wchar_t (&table)[N], wchar_t c)
{
    return std::binary_search(std::begin(table), std::end(table), c);
}

constexpr wchar_t kIdeographicFullStop = 0x3002;

// Escaped characters and the letter written after the backslash.
const char kEscapePairs[] = "\tt\nn\rr\"\"\\\\";

// Returns the pair itself, so that pair[1] is the letter to write. Stepping by two compares only
// the first of each pair: a tab matches, a plain 't' does not.
const char* FindEscape(char c)
{
    for (const char* pair = kEscapePairs; *pair; pair += 2)
    {
        if (*pair == c)
            return pair;
    }
    return nullptr;
}

}  // namespace

// ---- Multibyte and wide text ------------------------------------------------------------

int V_MultiByteToWide(const char* src, int /*srcLength*/, wchar_t* dest, int destBytes)
{
    // The length is dropped, so src has to be terminated.
    return V_MultiByteToWideTerminated(src, dest, destBytes);
}

int V_MultiByteToWideTerminated(const char* src, wchar_t* dest, int destBytes)
{
    // The cast to int keeps the division signed: a negative destBytes stays negative or becomes 0
    // and is refused, instead of turning into a huge capacity. Ten bytes hold two 4-byte units,
    // one character and the terminator.
    return ConvertTerminated<wchar_t, char, MultiByteToWideChars>(src, dest, destBytes / int(sizeof(wchar_t)));
}

int V_WideToMultiByte(const wchar_t* src, int /*srcLength*/, char* dest, int destSize)
{
    return V_WideToMultiByteTerminated(src, dest, destSize);
}

int V_WideToMultiByteTerminated(const wchar_t* src, char* dest, int destSize)
{
    return ConvertTerminated<char, wchar_t, WideToMultiByteChars>(src, dest, destSize);
}

// ---- Unicode forms through iconv ---------------------------------------------------------

int V_UCS2ToWide(const void* ucs2, wchar_t* dest, int bytes)
{
    // The same bytes limits both the input read and the output written. With 16 bytes at most
    // eight UCS-2 units are read, but only three wide characters and a terminator fit.
    const int capacity = bytes / int(sizeof(wchar_t));
    if (!dest || capacity <= 0)
        return 0;
    dest[0] = 0;
    if (!ucs2)
        return 0;
    // The text up to its terminator, read no further than bytes.
    const size_t inBytes = 2 * UCS2Length(static_cast<const unsigned short*>(ucs2), size_t(bytes) / 2);
    size_t left;
    IconvStatus status = ConvertTerminatedWithIconv("UCS-4LE", "UCS-2LE", ucs2, inBytes, dest, capacity,
                                                    sizeof(wchar_t), left);
    // The unit kept for the terminator is not part of what is left: "ab" into 16 bytes has 12
    // bytes of room, uses 8 and returns 4.
    return IconvResult(status, int(left));
}

int V_WideToUCS2(const wchar_t* src, int srcBytes, void* dest, int destBytes)
{
    if (!src || !dest || srcBytes < 0 || destBytes < 0)
        return 0;
    // Nothing here looks for a terminator: one that srcBytes includes is converted like any other
    // character, and without it dest ends unterminated.
    size_t left;
    IconvStatus status =
        ConvertWithIconv("UCS-2LE", "UTF-32LE", src, size_t(srcBytes), dest, size_t(destBytes), left);
    return IconvResult(status, srcBytes / int(sizeof(wchar_t)));
}

int V_UCS2ToUTF8(const unsigned short* ucs2, char* dest, int destSize)
{
    if (!dest || destSize <= 0)
        return 0;
    dest[0] = '\0';
    if (!ucs2)
        return 0;
    // The limit only keeps the doubling from overflowing; in practice the terminator ends the
    // count, so ucs2 must have one.
    const size_t inBytes = 2 * UCS2Length(ucs2, SIZE_MAX / 2);
    size_t left;
    IconvStatus status = ConvertTerminatedWithIconv("UTF-8", "UCS-2LE", ucs2, inBytes, dest, destSize, 1, left);
    return IconvResult(status, int(left));
}

int V_UTF8ToUCS2(const char* utf8, int length, unsigned short* dest, int destBytes)
{
    // An odd last byte is not used: 9 bytes make four units, three for text and one for the
    // terminator.
    const int capacity = destBytes / 2;
    if (!dest || capacity <= 0)
        return 0;
    dest[0] = 0;
    // dest is already an empty string here, so a null text or a negative length does not leave old
    // contents behind.
    if (!utf8 || length < 0)
        return 0;
    size_t left;
    IconvStatus status =
        ConvertTerminatedWithIconv("UCS-2LE", "UTF-8", utf8, size_t(length), dest, capacity, 2, left);
    return IconvResult(status, length);
}

// ---- Hex -----------------------------------------------------------------------------------

int HexDigitValueStrict(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexDigitValue(char c)
{
    const int value = HexDigitValueStrict(c);
    // Callers cannot tell a bad digit by its sign here; V_HexDecode uses the strict form for that
    // reason.
    return value >= 0 ? value : 48;
}

void V_HexTextToBytes(const char* hex, int hexLength, unsigned char* out, int outSize)
{
    if (!out || outSize <= 0)
        return;
    memset(out, 0, size_t(outSize));
    // Clearing the lowest bit drops an unpaired last digit: "abc" decodes to the single byte 0xAB.
    // A negative hexLength stays negative, so the loop does not run. Bad digits do not stop the
    // decoding: "0g" gives 0 * 16 + 48 = 48.
    int digits = std::min(hexLength, V_SafeLength(hex)) & ~1;
    for (int i = 0; i < digits / 2 && i < outSize; ++i)
        out[i] = static_cast<unsigned char>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
}

void V_BytesToHexText(const unsigned char* bytes, int count, char* out, int outSize)
{
    if (!out || outSize <= 0)
        return;
    out[0] = '\0';
    for (int i = 0; i < count; ++i)
    {
        // Two digits and the terminator; a byte never needs more.
        char piece[3];
        V_FormatBounded(piece, sizeof(piece), "%02x", bytes[i]);
        V_AppendBounded(out, piece, outSize, -1);
    }
}

bool V_HexDecode(const char* hex, unsigned char* out, int count)
{
    // The exact length is checked before any digit is read, so the loop's indexes stay inside hex.
    if (count < 0 || V_SafeLength(hex) != 2 * count)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const int high = HexDigitValueStrict(hex[2 * i]);
        const int low = HexDigitValueStrict(hex[2 * i + 1]);
        // Bytes decoded before the bad digit stay in out: "1F2g" with count 2 returns false with
        // out[0] already 0x1F.
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

bool V_HexEncode(char* out, const unsigned char* bytes, int count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i)
    {
        // The high half comes first: 0x3C becomes '3' then 'C'.
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    // A negative count writes just the terminator at out[0], as a count of 0 does.
    out[2 * (count > 0 ? count : 0)] = '\0';
    return true;
}

// ---- Escapes and parsing ---------------------------------------------------------------

char* V_EscapeText(const char* s)
{
    if (!s)
        s = "";
    // The first pass counts the extra backslashes so that the copy is allocated once at its exact
    // size: three characters a"b need 3 + 1 + 1 = 5 bytes. Both passes must use the same
    // FindEscape test, or the second would overrun the block.
    size_t escapes = 0;
    for (const char* p = s; *p; ++p)
        escapes += FindEscape(*p) ? 1 : 0;
    char* escaped = new char[strlen(s) + escapes + 1];
    char* out = escaped;
    for (const char* p = s; *p; ++p)
    {
        if (const char* pair = FindEscape(*p))
        {
            *out++ = '\\';
            *out++ = pair[1];
        }
        else
        {
            *out++ = *p;
        }
    }
    *out = '\0';
    return escaped;
}

void V_ParseIntList(int* values, int count, const char* text)
{
    char buffer[128];
    // Parsing works on a bounded copy, so a number cut by the end of the buffer is read from the
    // digits that remain.
    V_CopyBounded(buffer, text ? text : "", sizeof(buffer));
    int read = 0;
    for (const char* cursor = buffer; read < count && *cursor;)
    {
        // strtol stops at the first character that is no digit, and the rest up to the next space
        // is skipped. "12 7x 9" with count 4 gives 12, 7, 9 and then 0 from the fill below.
        values[read++] = int(strtol(cursor, nullptr, 10));
        const char* space = strchr(cursor, ' ');
        if (!space)
            break;
        cursor = space + 1;
    }
    for (; read < count; ++read)
        values[read] = 0;
}

void V_ParseColor4(unsigned char* out, const char* text)
{
    int values[4];
    V_ParseIntList(values, 4, text);
    // Values wrap instead of being clamped: 300 becomes 44 and -1 becomes 255. A missing number
    // leaves its byte 0.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(values[i] & 0xFF);
}

void V_CopyStrided(void* dest, const void* src, int rowBytes, int rows, int slices, int srcRowStride,
                   int srcSliceStride, int destRowStride, int destSliceStride)
{
    if (!rowBytes || !rows || !slices)
        return;
    unsigned char* destSlice = static_cast<unsigned char*>(dest);
    const unsigned char* srcSlice = static_cast<const unsigned char*>(src);
    // Only when rows have no gaps on either side can a memcpy span more than one row without
    // touching padding.
    const bool packedRows = srcRowStride == rowBytes && destRowStride == rowBytes;
    const size_t sliceBytes = size_t(rowBytes) * size_t(rows);
    // Slices packed back to back on both sides are one block.
    if (packedRows && srcSliceStride == destSliceStride && size_t(srcSliceStride) == sliceBytes)
    {
        // Rows of 4 bytes, 3 rows and slice strides of 12 make 2 slices one copy of 24 bytes. As
        // with the other copies here, source and destination must not overlap.
        memcpy(destSlice, srcSlice, sliceBytes * size_t(slices));
        return;
    }
    for (int slice = 0; slice < slices; ++slice)
    {
        if (packedRows)
        {
            memcpy(destSlice, srcSlice, sliceBytes);
        }
        else
        {
            unsigned char* destRow = destSlice;
            const unsigned char* srcRow = srcSlice;
            // Only rowBytes are written per row, so the padding between destination rows keeps its
            // contents.
            for (int row = 0; row < rows; ++row, destRow += destRowStride, srcRow += srcRowStride)
                memcpy(destRow, srcRow, size_t(rowBytes));
        }
        destSlice += destSliceStride;
        srcSlice += srcSliceStride;
    }
}

void V_CollapseCRLF(char* text)
{
    if (!text)
        return;
    char* out = text;
    for (const char* in = text; *in; ++in)
    {
        // Looking one ahead is within the text, since in[0] is not the terminator. Only the
        // carriage return right before a line feed goes: "\r\r\n" becomes "\r\n", and a lone one
        // stays. out never gets ahead of in, which makes the in-place copy work.
        if (in[0] == '\r' && in[1] == '\n')
            continue;
        *out++ = *in;
    }
    *out = '\0';
}

// ---- Line breaking ---------------------------------------------------------------------------

bool V_CanBreakAfter(wchar_t c) { return c != L'$' && !InTable(kNoLineEnd, c); }

// The space is not in the table and is tested apart: a break belongs after a space, not in front
// of it.
bool V_CanBreakBefore(wchar_t c) { return c != L' ' && !InTable(kNoLineStart, c); }

bool V_CanSplitRepeated(wchar_t c) { return c != L'-' && c != L'.' && c != kIdeographicFullStop; }

bool V_IsBreakingSpace(wchar_t c)
{
    // Both are excluded by value, so the answer for them does not depend on how the locale's
    // iswspace classes them.
    const wchar_t noBreakSpace = 0x00A0;
    const wchar_t narrowNoBreakSpace = 0x202F;
    return c != noBreakSpace && c != narrowNoBreakSpace && iswspace(wint_t(c));
}

bool V_CanBreakBetween(const wchar_t* pair)
{
    // The second test makes the end of the text no break position, and the order keeps pair[1]
    // from being read behind a terminator.
    if (!pair || !pair[0] || !pair[1])
        return false;
    const wchar_t first = pair[0];
    const wchar_t second = pair[1];
    // Two ASCII characters are refused here whatever they are, even a letter and a space, so this
    // function alone does not find the breaks in plain ASCII text.
    if (first <= 127 && second <= 127)
        return false;
    if (iswalnum(wint_t(first)) && iswalnum(wint_t(second)))
        return false;
    // Order within the pair matters: 0x2014 followed by 'A' may break, but 'A' followed by 0x2014
    // may not, because 0x2014 is in kNoLineStart.
    if (!V_CanBreakAfter(first) || !V_CanBreakBefore(second))
        return false;
    return !(first == second && !V_CanSplitRepeated(first));
}
