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

// The byte masks of two sixteen-byte compares as one 32-bit mask.
uint32_t MaskOf32SSE2(__m128i low, __m128i high)
{
    return uint32_t(_mm_movemask_epi8(low)) | (uint32_t(_mm_movemask_epi8(high)) << 16);
}

// Bit i set for a "1" at cells[i], over thirty-two bytes.
uint32_t OnesOf32SSE2(const char* cells)
{
    const __m128i one = _mm_set1_epi8('1');
    return MaskOf32SSE2(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), one),
                        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16)), one));
}

// The bytes the writer puts before each of a run of things numbered 0 to
// 25, each matched with one sixteen-byte compare where the general reads
// skip blanks and test byte by byte.
struct WrittenStarts
{
    alignas(16) char bytes[kMaxChamberSize + 1][16];
    int length[kMaxChamberSize + 1];
    unsigned compared[kMaxChamberSize + 1];  // a bit per byte of the start, for its compare

    // Before the cells of the row "Y<y>": line break, indentation four
    // blocks deep, name, blanks, quote and prefix.
    static const WrittenStarts& OfRows()
    {
        static const WrittenStarts starts("\n\t\t\t\t\"Y%d\"\t\t\"%s", g_VoxelRowPrefix);
        return starts;
    }

    // The Z block "Z<z>" up to its "{": line break, indentation three blocks
    // deep, name, line break, indentation and "{".
    static const WrittenStarts& OfZBlocks()
    {
        static const WrittenStarts starts("\n\t\t\t\"Z%d\"\n\t\t\t%s", "{");
        return starts;
    }

    // Whether the sixteen bytes from text begin with the start of number n.
    bool BeginSSE2(const char* text, int n) const
    {
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[n])));
        return length[n] != 0 && (unsigned(_mm_movemask_epi8(same)) & compared[n]) == compared[n];
    }

private:
    // format takes the number and then last.
    WrittenStarts(const char* format, const char* last)
    {
        for (int n = 0; n <= kMaxChamberSize; ++n)
        {
            char text[32];
            const int written = V_FormatBounded(text, sizeof(text), format, n, last);
            // A start longer than one compare is never matched.
            length[n] = written > 0 && written <= int(sizeof(bytes[n])) ? written : 0;
            memset(bytes[n], 0, sizeof(bytes[n]));
            memcpy(bytes[n], text, size_t(length[n]));
            compared[n] = (1u << length[n]) - 1;
        }
    }
};

// Clears the flag's rows of the z-th block from "Y<fromY>" up, which the
// file does not have.
void ClearRowsFrom(VoxelFlagBits& rows, int z, int flag, int fromY)
{
    for (int y = fromY; y <= kMaxChamberSize; ++y)
        rows.bits[z][y][flag] = 0;
}

// A whole Z block's rows in the writer's form, as the bytes from just after
// the block's "{" through its "}": the rows from "Y<top>" down to "Y0", each
// as WrittenRow reads it with the same number of cells, then the line of the
// "}". A file's blocks all share one layout, so after the first block is read
// the others are checked against it with one masked compare per sixteen
// bytes and their digits taken from where they must lie, where reading row
// by row paid for each row's start, length and next place on its own.
class WrittenZBlockLayout
{
public:
    bool IsLaid() const { return m_nTop >= 0; }

    void Lay(int top, int cellCount, const WrittenStarts& starts)
    {
        memset(m_Bytes, 0, sizeof(m_Bytes));
        memset(m_Compared, 0, sizeof(m_Compared));
        size_t at = 0;
        for (int y = top; y >= 0; --y)
        {
            if (starts.length[y] == 0)
                return;
            Put(at, starts.bytes[y], size_t(starts.length[y]), kWholeByte);
            m_DigitsAt[y] = at;
            // A cell is "0" or "1", which differ in their lowest bit alone.
            memset(m_Bytes + at, '0', size_t(cellCount));
            memset(m_Compared + at, kAllButLowestBit, size_t(cellCount));
            at += size_t(cellCount);
            Put(at, "\"", 1, kWholeByte);
        }
        Put(at, kClosingLine, sizeof(kClosingLine) - 1, kWholeByte);
        m_nLength = at;
        m_nComparedLength = (at + kComparedStep - 1) / kComparedStep * kComparedStep;
        // The last row's cells are loaded thirty-two bytes at a time.
        const size_t lastCellsEnd = m_DigitsAt[0] + 32;
        m_nReadLength = lastCellsEnd > m_nComparedLength ? lastCellsEnd : m_nComparedLength;
        m_nTop = top;
        m_nCells = cellCount;
        m_CellMask = cellCount < 32 ? (uint32_t(1) << cellCount) - 1 : UINT32_MAX;
    }

    int CellCount() const { return m_nCells; }

    // The length of the block's bytes from text when they are exactly this
    // layout, its rows then in rows' z-th block of the flag (rows above the
    // top cleared); 0, with nothing stored, for any other bytes, or when
    // fewer bytes than a read loads are available.
    size_t Read(const char* text, size_t available, int z, int flag, VoxelFlagBits& rows) const
    {
        if (!IsLaid() || available < m_nReadLength || !MatchesSSE2(text))
            return 0;
        for (int y = m_nTop; y >= 0; --y)
            rows.bits[z][y][flag] = OnesOf32SSE2(text + m_DigitsAt[y]) & m_CellMask;
        ClearRowsFrom(rows, z, flag, m_nTop + 1);
        return m_nLength;
    }

private:
    // The bytes after the last row: the line of the block's "}", three blocks deep.
    static constexpr char kClosingLine[] = "\n\t\t\t}";
    static constexpr unsigned char kWholeByte = 0xFF;
    static constexpr unsigned char kAllButLowestBit = 0xFE;
    static constexpr size_t kMostRowBytes = sizeof(WrittenStarts::bytes[0]) + kMostRowCells + 1;
    static constexpr size_t kMostBytes = (kMaxChamberSize + 1) * kMostRowBytes + sizeof(kClosingLine) - 1;
    static constexpr size_t kComparedStep = 4 * 16;  // four sixteen-byte compares a step
    static constexpr size_t kRoom = (kMostBytes + kComparedStep - 1) / kComparedStep * kComparedStep;

    void Put(size_t& at, const char* bytes, size_t length, unsigned char compared)
    {
        memcpy(m_Bytes + at, bytes, length);
        memset(m_Compared + at, compared, length);
        at += length;
    }

    // Whether the block's bytes from text match: each sixteen masked by
    // which of their bits count and compared, the differences gathered and
    // tested once at the end, four blocks a step so that the loop costs
    // little beside the compares. The bytes past the block count for nothing.
    bool MatchesSSE2(const char* text) const
    {
        __m128i differ = _mm_setzero_si128();
        for (size_t at = 0; at < m_nComparedLength; at += kComparedStep)
        {
            const __m128i low = _mm_or_si128(DifferenceSSE2(text, at), DifferenceSSE2(text, at + 16));
            const __m128i high = _mm_or_si128(DifferenceSSE2(text, at + 32), DifferenceSSE2(text, at + 48));
            differ = _mm_or_si128(differ, _mm_or_si128(low, high));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
    }

    // The bits of the sixteen bytes at at that differ from the layout's.
    __m128i DifferenceSSE2(const char* text, size_t at) const
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i compared = _mm_load_si128(reinterpret_cast<const __m128i*>(m_Compared + at));
        const __m128i expected = _mm_load_si128(reinterpret_cast<const __m128i*>(m_Bytes + at));
        return _mm_xor_si128(_mm_and_si128(bytes, compared), expected);
    }

    alignas(16) char m_Bytes[kRoom];
    alignas(16) unsigned char m_Compared[kRoom];  // which bits of each byte must match; none past the end
    size_t m_DigitsAt[kMaxChamberSize + 1];       // where row y's cells start
    size_t m_nLength = 0;
    size_t m_nComparedLength = 0;
    size_t m_nReadLength = 0;  // the bytes a read loads from the text
    int m_nTop = -1;           // none laid out yet
    int m_nCells = 0;
    uint32_t m_CellMask = 0;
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
        const int startLength = m_RowStarts.length[y];
        if (m_pEnd - m_p < 16 + 32 || !m_RowStarts.BeginSSE2(m_p, y))
            return false;
        const int count = QuotedCellsOf32SSE2(m_p + startLength, bits);
        if (count < 0 || count != m_nRowCells)
            return false;
        m_p += startLength + m_nRowCells + 1;
        return true;
    }

    // The Z block "Z<z>" named and opened in exactly the bytes the writer
    // gives it; false, with nothing read, for a block in any other form.
    bool WrittenZBlockStart(int z)
    {
        if (z > kMaxChamberSize || m_pEnd - m_p < 16 || !m_ZBlockStarts.BeginSSE2(m_p, z))
            return false;
        m_p += m_ZBlockStarts.length[z];
        return true;
    }

    // A whole Z block after its "{", through its "}", in the layout of the
    // block read row by row before it; the block's rows then in rows, those
    // above its top cleared. False, with nothing read, for a block in any
    // other form, or before a block has been read row by row.
    bool WrittenZBlock(int z, int flag, VoxelFlagBits& rows)
    {
        const size_t length = m_ZBlockLayout.Read(m_p, size_t(m_pEnd - m_p), z, flag, rows);
        if (length == 0)
            return false;
        m_p += length;
        m_nRowCells = m_ZBlockLayout.CellCount();
        return true;
    }

    // Lays the Z blocks that follow out like the one just read row by row
    // from "Y<top>" down, unless an earlier block has set their layout.
    void LayZBlocksOut(int top)
    {
        if (!m_ZBlockLayout.IsLaid())
            m_ZBlockLayout.Lay(top, m_nRowCells, m_RowStarts);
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
        const uint32_t ones = OnesOf32SSE2(cells);
        // "0" and "1" differ in their lowest bit alone.
        const __m128i notLowest = _mm_set1_epi8(char(0xFE));
        const uint32_t digits = MaskOf32SSE2(_mm_cmpeq_epi8(_mm_and_si128(low, notLowest), _mm_set1_epi8('0')),
                                             _mm_cmpeq_epi8(_mm_and_si128(high, notLowest), _mm_set1_epi8('0')));
        const int count = digits == UINT32_MAX ? 32 : __builtin_ctz(~digits);
        if (count > kMostRowCells || cells[count] != '"')
            return -1;
        bits = ones & ((uint32_t(1) << count) - 1);
        return count;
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
    const WrittenStarts& m_RowStarts = WrittenStarts::OfRows();
    const WrittenStarts& m_ZBlockStarts = WrittenStarts::OfZBlocks();
    int m_nRowCells = -1;  // the cells of the last row read; none yet
    WrittenZBlockLayout m_ZBlockLayout;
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

// The rows of one Z block, from the top one down to "Y0", after its "{".
bool ReadZBlockRows(WrittenTextCursor& cursor, int z, int flag, VoxelFlagBits& rows)
{
    if (cursor.WrittenZBlock(z, flag, rows))
        return true;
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
    if (!cursor.Brace('}'))
        return false;
    cursor.LayZBlocksOut(top);
    return true;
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
        for (;; ++z)
        {
            if (!cursor.WrittenZBlockStart(z))
            {
                if (cursor.Brace('}'))
                    break;
                if (z > kMaxChamberSize || !cursor.QuotedNumbered('Z', z) || !cursor.Brace('{'))
                    return false;
            }
            if (!ReadZBlockRows(cursor, z, flag, rows))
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
