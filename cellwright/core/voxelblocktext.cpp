// Reading a chamber file's voxel rows from its text.
#include "cellwright/core/voxelblocktext.h"

#include <stdint.h>
#include <string.h>

#include <emmintrin.h>

#include "foundation/strtools.h"

namespace {

// A row holds at most this many cells; a longer one is left to the tree.
constexpr int kMostRowCells = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The bytes the writer puts before the cells of each row, as a row's
// indentation lies four blocks deep.
struct WrittenRowStarts
{
    alignas(16) char bytes[kMaxChamberSize + 1][16];
    int length[kMaxChamberSize + 1];
    unsigned compared[kMaxChamberSize + 1];  // a bit per byte of the start, for its compare

    static const WrittenRowStarts& Get()
    {
        static const WrittenRowStarts starts;
        return starts;
    }

private:
    WrittenRowStarts()
    {
        for (int y = 0; y <= kMaxChamberSize; ++y)
        {
            char text[32];
            const int written = V_FormatBounded(text, sizeof(text), "\n\t\t\t\t\"Y%d\"\t\t\"%s", y, g_VoxelRowPrefix);
            // A start longer than one compare is never matched.
            length[y] = written > 0 && written <= int(sizeof(bytes[y])) ? written : 0;
            memset(bytes[y], 0, sizeof(bytes[y]));
            memcpy(bytes[y], text, size_t(length[y]));
            compared[y] = (1u << length[y]) - 1;
        }
    }
};

// Reads the plain form of tree text the writer gives a chamber file: quoted
// texts without escapes, braces and blanks. Each read skips the blanks before
// it and fails on anything else, leaving the file to the tree-text reader,
// which also takes comments, unquoted words, conditions and escapes.
class WrittenTextCursor
{
public:
    WrittenTextCursor(const char* text, const char* end) : m_p(text), m_pEnd(end) {}

    const char* Position() const { return m_p; }

    bool Brace(char brace)
    {
        if (!AtBrace(brace))
            return false;
        ++m_p;
        return true;
    }

    bool AtBrace(char brace)
    {
        SkipBlanks();
        return m_p < m_pEnd && *m_p == brace;
    }

    // A quoted text with neither an escape nor a NUL in it.
    bool Quoted(const char*& text, size_t& length)
    {
        if (!OpenQuote())
            return false;
        const char* close = static_cast<const char*>(memchr(m_p, '"', size_t(m_pEnd - m_p)));
        if (!close || memchr(m_p, '\\', size_t(close - m_p)) || memchr(m_p, '\0', size_t(close - m_p)))
            return false;
        text = m_p;
        length = size_t(close - m_p);
        m_p = close + 1;
        return true;
    }

    // The quoted letter and then number in decimal, as the writer names a Z
    // block or a row; number is at most 99.
    bool QuotedNumbered(char letter, int number)
    {
        if (!OpenQuote() || !Take(letter))
            return false;
        if (number >= 10 && !Take(char('0' + number / 10)))
            return false;
        return Take(char('0' + number % 10)) && Take('"');
    }

    // The quoted letter and then a number from 0 to 99 without leading zeros.
    bool QuotedAnyNumbered(char letter, int& number)
    {
        if (!OpenQuote() || !Take(letter) || m_p == m_pEnd || !IsDigit(*m_p))
            return false;
        number = *m_p++ - '0';
        if (number > 0 && m_p < m_pEnd && IsDigit(*m_p))
            number = number * 10 + (*m_p++ - '0');
        return Take('"');
    }

    // A quoted row: the row prefix and then "0" or "1" per cell, bit x of
    // bits set for a "1" at x.
    bool QuotedRow(uint32_t& bits)
    {
        if (!OpenQuote())
            return false;
        for (const char* prefix = g_VoxelRowPrefix; *prefix; ++prefix)
            if (!Take(*prefix))
                return false;
        return RowCells(bits);
    }

    // The row "Y<y>" in exactly the bytes the writer gives it up to its
    // cells (line break, indentation, name, blanks, quote and prefix), then
    // as many cells as the row read before it and the closing quote, bit x
    // of bits set for a "1" at x: one sixteen-byte compare for the start and
    // three thirty-two-byte ones for the cells, where the general reads test
    // byte by byte. The next row's place then follows from lengths known
    // beforehand rather than from the cells just read, so the processor
    // reads rows ahead instead of one after the other. False, with nothing
    // read, for a row in any other form or too near the text's end.
    bool WrittenRow(int y, uint32_t& bits)
    {
        const int startLength = m_Starts.length[y];
        if (m_pEnd - m_p < 16 + 32 || startLength == 0)
            return false;
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p)),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(m_Starts.bytes[y])));
        if ((unsigned(_mm_movemask_epi8(same)) & m_Starts.compared[y]) != m_Starts.compared[y])
            return false;
        const int count = QuotedCellsOf32SSE2(m_p + startLength, bits);
        if (count < 0 || count != m_nRowCells)
            return false;
        m_p += startLength + m_nRowCells + 1;
        return true;
    }

    // The cells of a row after its prefix, and its closing quote.
    bool RowCells(uint32_t& bits)
    {
        if (m_pEnd - m_p > kMostRowCells)
        {
            const int count = QuotedCellsOf32SSE2(m_p, bits);
            if (count < 0)
                return false;
            m_p += count + 1;
            m_nRowCells = count;
            return true;
        }
        bits = 0;
        for (int x = 0; m_p < m_pEnd; ++x, ++m_p)
        {
            const unsigned cell = unsigned(*m_p - '0');
            if (cell > 1)
            {
                m_nRowCells = x;
                return Take('"');
            }
            if (x == kMostRowCells)
                return false;
            bits |= cell << x;
        }
        return false;
    }

private:
    // The number of cells from cells on, at most kMostRowCells, that a
    // closing quote follows, with bit x of bits set for a "1" at x; -1 for
    // more cells or no quote after them. Reads thirty-two bytes: the cells
    // and the ones among them found sixteen at a time by a compare each,
    // where a test per cell took most of the reading.
    static int QuotedCellsOf32SSE2(const char* cells, uint32_t& bits)
    {
        static_assert(kMostRowCells < 32, "two sixteen-byte loads cover the longest row and its quote");
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16));
        const uint32_t ones = OnesOf32(_mm_cmpeq_epi8(low, _mm_set1_epi8('1')),
                                       _mm_cmpeq_epi8(high, _mm_set1_epi8('1')));
        // "0" and "1" differ in their lowest bit alone.
        const __m128i notLowest = _mm_set1_epi8(char(0xFE));
        const uint32_t digits = OnesOf32(_mm_cmpeq_epi8(_mm_and_si128(low, notLowest), _mm_set1_epi8('0')),
                                         _mm_cmpeq_epi8(_mm_and_si128(high, notLowest), _mm_set1_epi8('0')));
        const int count = digits == UINT32_MAX ? 32 : __builtin_ctz(~digits);
        if (count > kMostRowCells || cells[count] != '"')
            return -1;
        bits = ones & ((uint32_t(1) << count) - 1);
        return count;
    }

    static uint32_t OnesOf32(__m128i low, __m128i high)
    {
        return uint32_t(_mm_movemask_epi8(low)) | (uint32_t(_mm_movemask_epi8(high)) << 16);
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipBlanks()
    {
        if (m_pEnd - m_p >= 16)
        {
            m_p += BlanksOf16SSE2(m_p);
            if (m_p < m_pEnd && !IsBlank(*m_p))
                return;
        }
        while (m_p < m_pEnd && IsBlank(*m_p))
            ++m_p;
    }

    // How many of the sixteen bytes from p are blanks before the first that
    // is not: one compare per kind of blank for all sixteen, where the
    // indentation before each row took a test per byte.
    static int BlanksOf16SSE2(const char* p)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blanks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        const unsigned others = ~unsigned(_mm_movemask_epi8(blanks)) & 0xFFFFu;
        return others ? __builtin_ctz(others) : 16;
    }

    bool OpenQuote()
    {
        SkipBlanks();
        return Take('"');
    }

    bool Take(char c)
    {
        if (m_p == m_pEnd || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    const char* m_p;
    const char* const m_pEnd;
    const WrittenRowStarts& m_Starts = WrittenRowStarts::Get();
    int m_nRowCells = -1;  // the cells of the last row read; none yet
};

bool IsNamed(const char* text, size_t length, const char* name)
{
    return length == strlen(name) && memcmp(text, name, length) == 0;
}

bool IsNamedInAnyCase(const char* text, size_t length, const char* name)
{
    return length == strlen(name) && V_CompareNoCaseN(text, name, int(length)) == 0;
}

// Moves the cursor to the "{" of the root's first key named "Voxels" in any
// letter case, which has to be named exactly so and to come after a "Version"
// of the current version. Only keys with quoted values may come before it.
bool FindVoxelBlock(WrittenTextCursor& cursor)
{
    const char* text;
    size_t length;
    // The first key of a file is its root; a name starting with "#" would
    // name a file to include instead.
    if (!cursor.Quoted(text, length) || length == 0 || text[0] == '#' || !cursor.Brace('{'))
        return false;
    char currentVersion[16];
    V_FormatBounded(currentVersion, sizeof(currentVersion), "%d", kChamberFileVersion);
    bool versionSeen = false;
    bool isCurrentVersion = false;
    for (;;)
    {
        if (!cursor.Quoted(text, length) || length == 0)
            return false;
        if (IsNamedInAnyCase(text, length, "Voxels"))
            return IsNamed(text, length, "Voxels") && isCurrentVersion && cursor.AtBrace('{');
        const bool isVersion = !versionSeen && IsNamedInAnyCase(text, length, "Version");
        if (!cursor.Quoted(text, length))
            return false;
        if (isVersion)
        {
            versionSeen = true;
            isCurrentVersion = IsNamed(text, length, currentVersion);
        }
    }
}

// Clears the flag's rows of the z-th block from "Y<fromY>" up, which the
// file does not have.
void ClearRowsFrom(VoxelFlagBits& rows, int z, int flag, int fromY)
{
    for (int y = fromY; y <= kMaxChamberSize; ++y)
        rows.bits[z][y][flag] = 0;
}

// The rows of one Z block, from the top one down to "Y0", after its "{".
bool ReadZBlockRows(WrittenTextCursor& cursor, int z, int flag, VoxelFlagBits& rows)
{
    if (cursor.Brace('}'))
    {
        ClearRowsFrom(rows, z, flag, 0);
        return true;
    }
    int top;
    if (!cursor.QuotedAnyNumbered('Y', top) || top > kMaxChamberSize || !cursor.QuotedRow(rows.bits[z][top][flag]))
        return false;
    for (int y = top - 1; y >= 0; --y)
    {
        uint32_t& bits = rows.bits[z][y][flag];
        if (!cursor.WrittenRow(y, bits) && !(cursor.QuotedNumbered('Y', y) && cursor.QuotedRow(bits)))
            return false;
    }
    ClearRowsFrom(rows, z, flag, top + 1);
    return cursor.Brace('}');
}

// The four flag blocks in file order, each of Z blocks "Z0" on, and the
// "}" that closes the voxel block.
bool ReadFlagBlocks(WrittenTextCursor& cursor, VoxelFlagBits& rows)
{
    for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
    {
        const char* text;
        size_t length;
        if (!cursor.Quoted(text, length) || !IsNamed(text, length, g_VoxelFlagBlockNames[flag]) ||
            !cursor.Brace('{'))
            return false;
        int z = 0;
        for (; !cursor.Brace('}'); ++z)
        {
            if (z > kMaxChamberSize || !cursor.QuotedNumbered('Z', z) || !cursor.Brace('{') ||
                !ReadZBlockRows(cursor, z, flag, rows))
                return false;
        }
        for (; z <= kMaxChamberSize; ++z)
            ClearRowsFrom(rows, z, flag, 0);
    }
    return cursor.Brace('}');
}

}  // namespace

bool TakeWrittenVoxelBlock(char*& text, size_t& length, VoxelFlagBits& rows)
{
    WrittenTextCursor cursor(text, text + length);
    if (!FindVoxelBlock(cursor) || !cursor.Brace('{'))
        return false;
    const size_t headLength = size_t(cursor.Position() - text);
    if (!ReadFlagBlocks(cursor, rows))
        return false;
    // What comes before the block's contents, its "{" last, moves up to the
    // block's own "}": the header's few lines, where moving what follows the
    // block down would move every item. The reader counts no lines, so the
    // block's line breaks need not stay.
    char* const closingBrace = text + (cursor.Position() - 1 - text);
    char* const start = closingBrace - headLength;
    memmove(start, text, headLength);
    length -= size_t(start - text);
    text = start;
    return true;
}
