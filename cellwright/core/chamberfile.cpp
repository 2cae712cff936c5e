// Writing and opening chamber files.
#include "cellwright/core/chamberfile.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include <emmintrin.h>

#if defined(__SANITIZE_ADDRESS__)
#define CW_POISON_FILE_TEXT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CW_POISON_FILE_TEXT 1
#endif
#endif

#ifdef CW_POISON_FILE_TEXT
#include <sanitizer/asan_interface.h>
#endif

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/chamberupgrade.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelblocktext.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "foundation/keyvalues_textwriter.h"
#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "foundation/wholefile.h"
#include "host/hostinterfaces.h"
#include "keel/dbg.h"

const char g_VoxelRowPrefix[] = "f";
const char* const g_VoxelFlagBlockNames[kVoxelFlagBlockCount] = {"Solid", "Quindle0", "Quindle1", "Quindle2"};

void AppendVoxelBlockKey(KeyValues* block, KeyValues*& last, KeyValues* key)
{
    if (last)
        last->SetNextSibling(key);
    else
        block->AppendChild(key);
    last = key;
}

namespace {

// A row's digits are made in two SSE2 blocks, which hold the widest row's.
constexpr size_t kRowDigitBytes = 2 * sizeof(__m128i);
static_assert(kVoxelRowTextSize - 2 <= int(kRowDigitBytes), "a row's digits fit two blocks");

// '0' or '1' for each of the low sixteen bits, lowest first: each byte of the
// block holds the byte of bits it stands for and is tested against its own bit.
__m128i SixteenBitDigits(uint32_t bits)
{
    __m128i bytes = _mm_cvtsi32_si128(int(bits & 0xFFFF));
    bytes = _mm_unpacklo_epi8(bytes, bytes);
    bytes = _mm_unpacklo_epi16(bytes, bytes);
    bytes = _mm_unpacklo_epi32(bytes, bytes);  // the low byte eight times, then the high one
    const __m128i bitOfByte = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(bytes, bitOfByte), bitOfByte);
    return _mm_sub_epi8(_mm_set1_epi8('0'), set);  // a set byte is -1
}

// The digits of bits 0 to 31 of a row's bits: kRowDigitBytes bytes at at.
void PutRowDigits(uint32_t bits, char* at)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), SixteenBitDigits(bits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + sizeof(__m128i)), SixteenBitDigits(bits >> 16));
}

// Room for a row's text: the prefix, every digit PutRowDigits stores, the terminator.
constexpr size_t kRowTextRoom = 1 + kRowDigitBytes + 1;

// Writes the row text of the cells from 0 to lastX of a row's bits: the
// prefix, then "1" or "0" per cell; returns its length. row holds
// kRowTextRoom bytes.
size_t FormatVoxelRow(uint32_t bits, int lastX, char* row)
{
    row[0] = g_VoxelRowPrefix[0];
    PutRowDigits(bits, row + 1);
    const int length = lastX >= 0 ? lastX + 2 : 1;
    row[length] = '\0';
    return size_t(length);
}

// "<letter><number>" for the numbers from 0 to last, each formatted once
// rather than once per block or row that bears it.
class NumberedNames
{
public:
    NumberedNames(char letter, int last)
    {
        for (int number = 0; number <= last; ++number)
        {
            char* const name = m_Names[number];
            name[0] = letter;
            *std::to_chars(name + 1, name + sizeof(m_Names[number]) - 1, number).ptr = '\0';
        }
    }
    const char* Name(int number) const { return m_Names[number]; }

private:
    char m_Names[kMaxChamberSize + 1][8];
};

}  // namespace

namespace {

// A row of cells along x as one byte each, in whole SSE2 blocks.
constexpr int kRowCellBytes = 2 * int(sizeof(__m128i));
static_assert(kVoxelGridCells <= kRowCellBytes, "a row of cells fits two blocks");

// A cell's flags as bits 0 to 3 of one byte, in flag block order.
uint8_t CellFlagBits(const VoxelCell_t& cell)
{
    return uint8_t(cell.solid | cell.quindleable[0] << 1 | cell.quindleable[1] << 2 | cell.quindleable[2] << 3);
}

// Bit x set where byte x of a row of cells' flag bytes has the flag's bit.
uint32_t RowBitsOfFlag(const uint8_t (&cells)[kRowCellBytes], int flag)
{
    const __m128i bit = _mm_set1_epi8(char(1 << flag));
    uint32_t rowBits = 0;
    for (int block = 0; block < 2; ++block)
    {
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(cells) + block);
        rowBits |= uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, bit), bit))) << (16 * block);
    }
    return rowBits;
}

}  // namespace

void VoxelFlagBits::GatherCells(const IntVector3D& size,
                                const VoxelCell_t (&grid)[kVoxelGridCells][kVoxelGridCells][kVoxelGridCells])
{
    // The grid is read in its own order into one flag byte per cell, laid
    // out row by row; each row of bytes then turns into its four sets of
    // bits by one SSE2 mask test per block and flag. Fast since no cell pays
    // a shift by its x and an or into memory for each of its flags.
    memset(bits, 0, sizeof(bits));
    alignas(16) uint8_t rows[kVoxelGridCells][kVoxelGridCells][kRowCellBytes] = {};
    for (int x = 0; x <= size.x; ++x)
        for (int y = 0; y <= size.y; ++y)
        {
            const VoxelCell_t* column = grid[x][y];
            for (int z = 0; z <= size.z; ++z)
                rows[z][y][x] = CellFlagBits(column[z]);
        }
    for (int z = 0; z <= size.z; ++z)
        for (int y = 0; y <= size.y; ++y)
            for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
                bits[z][y][flag] = RowBitsOfFlag(rows[z][y], flag);
}

void AppendVoxelFlagBlocks(KeyValues* voxels, const IntVector3D& size, const VoxelFlagBits& flags)
{
    KeyValues* flagBlocks[kVoxelFlagBlockCount];
    for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
    {
        flagBlocks[flag] = new KeyValues(g_VoxelFlagBlockNames[flag]);
        voxels->AppendChild(flagBlocks[flag]);
    }
    // The rows of one y share their name: each is copied from a key named
    // once here, where naming every row would look its name up again.
    const NumberedNames rowTexts('Y', size.y);
    const NumberedNames zNames('Z', size.z);
    KeyValues* rowNames[kMaxChamberSize + 1];
    for (int y = 0; y <= size.y; ++y)
        rowNames[y] = new KeyValues(rowTexts.Name(y));
    // Every block and row is new and named once, so each is linked after
    // the last one made rather than looked up by name in its block.
    KeyValues* lastZBlocks[kVoxelFlagBlockCount] = {};
    char row[kRowTextRoom];
    for (int z = 0; z <= size.z; ++z)
    {
        KeyValues* zBlocks[kVoxelFlagBlockCount];
        KeyValues* lastRows[kVoxelFlagBlockCount] = {};
        for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
        {
            zBlocks[flag] = new KeyValues(zNames.Name(z));
            AppendVoxelBlockKey(flagBlocks[flag], lastZBlocks[flag], zBlocks[flag]);
        }
        for (int y = size.y; y >= 0; --y)
        {
            for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
            {
                FormatVoxelRow(flags.bits[z][y][flag], size.x, row);
                KeyValues* rowKey = rowNames[y]->Clone();
                rowKey->SetStringValue(row);
                AppendVoxelBlockKey(zBlocks[flag], lastRows[flag], rowKey);
            }
        }
    }
    for (int y = 0; y <= size.y; ++y)
        KeyValues::Destroy(rowNames[y]);
}

namespace {

// The depth of the row lines: under the root, "Voxels", a flag's block and a Z block.
constexpr int kVoxelRowDepth = 4;

// The rows of a Z block as key lines, written straight into the text: a row
// line is the head its y always has (the indent, the quoted name, the value's
// opening quote and prefix), the digits and the closing quote. Neither names
// nor digits ever need a backslash, so nothing is scanned for one.
class VoxelRowLines
{
public:
    using ZBlockBits = uint32_t[kMaxChamberSize + 1][kVoxelFlagBlockCount];

    VoxelRowLines(const NumberedNames& rowNames, int lastY)
    {
        for (int y = 0; y <= lastY; ++y)
            m_HeadLengths[y] = size_t(snprintf(m_Heads[y], sizeof(m_Heads[y]), "%.*s\"%s\"\t\t\"%s", kVoxelRowDepth,
                                               "\t\t\t\t", rowNames.Name(y), g_VoxelRowPrefix));
    }

    // The rows of one Z block of a flag's block, from y = size.y down to 0;
    // rowBits is the block's bits[z].
    void Write(KeyValuesTextWriter& out, const IntVector3D& size, const ZBlockBits& rowBits, int flag) const
    {
        const size_t digitCount = size.x >= 0 ? size_t(size.x + 1) : 0;
        char* const room = out.Room(size_t(size.y + 1) * kMostLineBytes);
        if (!room)
            return;
        char* at = room;
        for (int y = size.y; y >= 0; --y)
        {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_Heads[y]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), head);
            at += m_HeadLengths[y];
            PutRowDigits(rowBits[y][flag], at);
            at += digitCount;
            *at++ = '"';
            *at++ = '\n';
        }
        out.Advance(size_t(at - room));
    }

private:
    // A head and a row's digits are each stored in whole blocks; a line's
    // closing quote and end follow.
    static constexpr size_t kHeadBytes = sizeof(__m128i);
    static constexpr size_t kMostLineBytes = kHeadBytes + kRowDigitBytes + 2;

    char m_Heads[kVoxelGridCells][kHeadBytes] = {};
    size_t m_HeadLengths[kVoxelGridCells] = {};
};

}  // namespace

void WriteVoxelBlock(KeyValuesTextWriter& out, const IntVector3D& size, const VoxelFlagBits& flags)
{
    // The text the tree of AppendVoxelFlagBlocks is written as, one line per
    // row, without making the thousands of keys first. As in that tree, a Z
    // block without rows and a flag block without Z blocks are left out.
    const NumberedNames rowNames('Y', size.y);
    const NumberedNames zNames('Z', size.z);
    const VoxelRowLines rowLines(rowNames, size.y);
    out.BeginBlock(1, "Voxels");
    for (int flag = 0; flag < kVoxelFlagBlockCount && size.z >= 0; ++flag)
    {
        out.BeginBlock(2, g_VoxelFlagBlockNames[flag]);
        for (int z = 0; z <= size.z && size.y >= 0; ++z)
        {
            out.BeginBlock(3, zNames.Name(z));
            rowLines.Write(out, size, flags.bits[z], flag);
            out.EndBlock(3);
        }
        out.EndBlock(2);
    }
    out.EndBlock(1);
}

namespace {

// Shows the busy cursor for the length of a file operation.
class CBusyCursorScope
{
public:
    CBusyCursorScope()
    {
        if (m_pHost)
            m_pHost->PushOverrideCursor(kBusyCursorKind);
    }
    ~CBusyCursorScope()
    {
        if (m_pHost)
            m_pHost->PopBusyCursor();
    }
    CBusyCursorScope(const CBusyCursorScope&) = delete;
    CBusyCursorScope& operator=(const CBusyCursorScope&) = delete;

private:
    // Before the entry object's start-up there is no cursor to show.
    IEditorHostServices* const m_pHost = GetEditorHostServices();
};

// Owns a chamber tree for the length of one call.
class CChamberTree
{
public:
    CChamberTree() : m_pRoot(new KeyValues(kChamberFileRootKey)) { m_pRoot->EnableEscapes(kChamberFileEscapes); }
    ~CChamberTree() { KeyValues::Destroy(m_pRoot); }
    CChamberTree(const CChamberTree&) = delete;
    CChamberTree& operator=(const CChamberTree&) = delete;
    KeyValues* Root() const { return m_pRoot; }

private:
    KeyValues* m_pRoot;
};

// The header of a chamber file, read before anything of it is applied.
struct ChamberFileHeader
{
    int appID = 0;
    int version = 0;
    CUtlText title;
    CUtlText description;
    uint64_t fileID = 0;
    uint64_t createdTime = 0;
    uint64_t modifiedTime = 0;
    bool coop = false;
    float compileTime = kDefaultChamberCompileTime;
    bool previewDirty = true;
};

// The file's compile time within what the editor can count in milliseconds:
// a value the file gives that is no number takes the default.
float ReadCompileTime(KeyValues* root)
{
    const float seconds = root->ReadFloat("CompileTime", kDefaultChamberCompileTime);
    if (std::isnan(seconds))
        return kDefaultChamberCompileTime;
    return std::clamp(seconds, 0.0f, kMaxChamberCompileTime);
}

void ReadHeader(KeyValues* root, ChamberFileHeader& header)
{
    header.appID = root->ReadInt("AppID", 0);
    header.version = root->ReadInt("Version", 0);
    header.title = root->ReadString("Title", "");
    header.description = root->ReadString("Description", "");
    header.fileID = root->ReadUint64("FileID", 0);
    header.createdTime = root->ReadUint64("Timestamp_Created", 0);
    header.modifiedTime = root->ReadUint64("Timestamp_Modified", 0);
    header.coop = root->ReadInt("Coop", 0) != 0;
    header.compileTime = ReadCompileTime(root);
    header.previewDirty = root->ReadInt("PreviewDirty", 1) != 0;
}

// The chamber size the file gives, or false when it gives none the grid can
// hold. A size typed as a number by the reader has no text and gives none.
bool ReadChamberSize(KeyValues* root, IntVector3D& size)
{
    KeyValues* key = root->LookupPath("ChamberSize");
    size = key && key->GetValueType() == KeyValues::TYPE_STRING ? ParseIntVector3D(key->ReadString()) : IntVector3D();
    return size.x >= 1 && size.y >= 1 && size.z >= 1 && size.x <= kMaxChamberSize && size.y <= kMaxChamberSize &&
           size.z <= kMaxChamberSize;
}

// The host's symbols of the row names "Y0" to "Y<lastY>", asked for once per
// file. A Z block's rows are then found in one walk over its keys rather
// than by a lookup by name per row; as with such a lookup, letter case is
// ignored and the first key of a name is the row.
class VoxelRowSymbols
{
public:
    explicit VoxelRowSymbols(int lastY) : m_nRows(lastY + 1)
    {
        char name[16];
        for (int y = 0; y < m_nRows; ++y)
        {
            snprintf(name, sizeof(name), "Y%d", y);
            m_Symbols[y] = KeyValuesSystem()->GetSymbolForString(name, false);
        }
    }

    // rows[flag][y] receives the row "Y<y>" of zBlocks[flag], or null when
    // it has none.
    void FindRows(KeyValues* const (&zBlocks)[kVoxelFlagBlockCount],
                  KeyValues* (&rows)[kVoxelFlagBlockCount][kMaxChamberSize + 1]) const
    {
        int known = 0;
        for (int y = 0; y < m_nRows; ++y)
            known += m_Symbols[y] != INVALID_KEY_SYMBOL ? 1 : 0;
        for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
            FindBlockRows(zBlocks[flag], known, rows[flag]);
    }

private:
    // One Z block's rows, in a walk that stops once every known row is found.
    void FindBlockRows(KeyValues* zBlock, int known, KeyValues* (&rows)[kMaxChamberSize + 1]) const
    {
        for (int y = 0; y < m_nRows; ++y)
            rows[y] = nullptr;
        int missing = known;
        int expected = m_nRows - 1;  // the rows are written from the top down
        for (KeyValues* key = zBlock ? zBlock->FirstChild() : nullptr; key && missing > 0; key = key->NextSibling())
        {
            const int y = RowOf(key->GetNameSymbol(), expected);
            if (y < 0)
                continue;
            if (!rows[y])
            {
                rows[y] = key;
                --missing;
            }
            expected = y - 1;
        }
    }

    // The row a name symbol names, or -1; expected is tried first.
    int RowOf(HKeySymbol symbol, int expected) const
    {
        if (symbol == INVALID_KEY_SYMBOL)
            return -1;
        if (expected >= 0 && m_Symbols[expected] == symbol)
            return expected;
        for (int y = 0; y < m_nRows; ++y)
        {
            if (m_Symbols[y] == symbol)
                return y;
        }
        return -1;
    }

    int m_nRows;
    HKeySymbol m_Symbols[kMaxChamberSize + 1];
};

// Bit i set where cells[i] is "1", for the sixteen cells from cells on: one
// compare and one mask for sixteen cells in place of a test per cell, which
// opens a chamber 10 to 15 % faster.
uint32_t SetCellsOf16SSE2(const char* cells)
{
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8('1'))));
}

// The cells of a row set in the file, bit x for cell x from 0 to lastX. A
// missing row, and the cells past a short row, read as clear.
uint32_t VoxelRowBits(KeyValues* row, int lastX)
{
    static_assert(kMaxChamberSize + 1 <= 32, "a row's bits fit one word, and two sixteen-cell reads cover it");
    const char* text = row ? row->ReadString(nullptr, "") : "";
    const size_t prefixLength = sizeof(g_VoxelRowPrefix) - 1;
    const size_t length = strlen(text);
    if (length <= prefixLength)
        return 0;
    const char* cells = text + prefixLength;
    const size_t count = length - prefixLength < size_t(lastX + 1) ? length - prefixLength : size_t(lastX + 1);
    // The first sixteen cells and the last sixteen, which overlap for rows
    // under 32 cells and agree where they do. Nothing is read past the row's
    // own text.
    if (count >= 16)
        return SetCellsOf16SSE2(cells) | (SetCellsOf16SSE2(cells + count - 16) << (count - 16));
    uint32_t bits = 0;
    for (size_t x = 0; x < count; ++x)
        bits |= uint32_t(cells[x] == '1') << x;
    return bits;
}

// The rows of the four flag blocks of "Voxels" for the cells from 0 to size.
void ReadVoxelFlagRows(KeyValues* voxels, const IntVector3D& size, VoxelFlagBits& rows)
{
    KeyValues* zBlocks[kVoxelFlagBlockCount];
    for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
    {
        KeyValues* flagBlock = voxels->LookupPath(g_VoxelFlagBlockNames[flag]);
        zBlocks[flag] = flagBlock ? flagBlock->FirstChild() : nullptr;
    }
    const VoxelRowSymbols rowSymbols(size.y);
    for (int z = 0; z <= size.z; ++z)
    {
        KeyValues* zRows[kVoxelFlagBlockCount][kMaxChamberSize + 1];
        rowSymbols.FindRows(zBlocks, zRows);
        for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
        {
            for (int y = size.y; y >= 0; --y)
                rows.bits[z][y][flag] = VoxelRowBits(zRows[flag][y], size.x);
            zBlocks[flag] = zBlocks[flag] ? zBlocks[flag]->NextSibling() : nullptr;
        }
    }
}

// The memory each open reads its file into, kept for the next open while it
// holds no more than kMostKeptBytes: a fresh block of the file's size each
// open made the C library merge every small block the last open had freed
// first. Under the address sanitizer what lies past the file's text is
// poisoned while a file is read and all of it between opens, so that a read
// past the text shows as it did in a block of the text's own size.
//
// Release is the one place that frees the buffer: a reset of the chamber and
// the chamber's destructor call it. The object itself has no destructor, so
// that a reset from another global's destructor at unload, in whatever order
// the globals go, finds it as it was and never frees the block again.
class CKeptFileText
{
public:
    constexpr CKeptFileText() = default;
    CKeptFileText(const CKeptFileText&) = delete;
    CKeptFileText& operator=(const CKeptFileText&) = delete;

    // An empty buffer, as a new one would be, to read a file into.
    CUtlBuffer& Begin()
    {
        if (!m_pText)
            m_pText = new CUtlBuffer;
        Unpoison(0);
        m_pText->Clear();
        m_pText->SetTextMode(false, false);
        return *m_pText;
    }

    // The file is in: what lies past its text and the byte after it, which
    // a block of the text's own size would have held, is poisoned.
    void Read() { Poison(m_pText->TellPut() + 1); }

    // Done with the text until the next open.
    void End()
    {
        Unpoison(0);
        if (m_pText->Size() > kMostKeptBytes)
            m_pText->Purge();
        m_pText->Clear();
        Poison(0);
    }

    void Release()
    {
        if (!m_pText)
            return;
        Unpoison(0);
        delete m_pText;
        m_pText = nullptr;
    }

private:
    // A chamber file of the largest grid with a few hundred items fits.
    static constexpr int kMostKeptBytes = 1 << 20;

    void Poison(int from) { MarkFrom(from, true); }
    void Unpoison(int from) { MarkFrom(from, false); }

    // Marks the memory from byte from on as poisoned or not.
    void MarkFrom(int from, bool poisoned)
    {
#ifdef CW_POISON_FILE_TEXT
        if (!m_pText || !m_pText->Base() || from >= m_pText->Size())
            return;
        char* const begin = static_cast<char*>(m_pText->Base()) + from;
        const size_t bytes = size_t(m_pText->Size() - from);
        if (poisoned)
            ASAN_POISON_MEMORY_REGION(begin, bytes);
        else
            ASAN_UNPOISON_MEMORY_REGION(begin, bytes);
#else
        (void)from;
        (void)poisoned;
#endif
    }

    CUtlBuffer* m_pText = nullptr;
};

static_assert(std::is_trivially_destructible<CKeptFileText>::value, "outlives every global that may reset");
CKeptFileText g_KeptFileText;

}  // namespace

void ReleaseKeptChamberFileText() { g_KeptFileText.Release(); }

namespace {

// Loads the chamber tree from the file's text, its voxel rows read from the
// text into written where the file allows (true in voxelsWritten then),
// leaving an empty "Voxels" block in the tree. False when the text ends
// before the tree does: the file was cut short, where cut says (when given:
// the reader's reports of a cut text are then left to the caller).
bool LoadChamberTreeFromText(const CUtlText& path, CUtlBuffer& text, KeyValues* root, VoxelFlagBits* written,
                             bool& voxelsWritten, KeyValues::TextCut* cut)
{
    text.SetTextMode(true, true);
    char* start = text.Base() ? static_cast<char*>(text.Base()) + text.TellGet() : nullptr;
    size_t length = start && text.TellPut() > text.TellGet() ? size_t(text.TellPut() - text.TellGet()) : 0;
    voxelsWritten = written && length > 0 && TakeWrittenVoxelBlock(start, length, *written);
    if (!voxelsWritten)
        return root->LoadWholeFromBuffer(path, text, cut);
    // The text that is left, read in place.
    CUtlBuffer rest(start, int(length), CUtlBuffer::TEXT_BUFFER | CUtlBuffer::CRLF_LINES | CUtlBuffer::READ_ONLY_BUFFER);
    return root->LoadWholeFromBuffer(path, rest, cut);
}

// How far a chamber file could be read.
enum class ChamberFileRead
{
    Whole,
    Unreadable,
    CutShort,
};

// The same from the file.
ChamberFileRead LoadChamberTree(const CUtlText& path, KeyValues* root, VoxelFlagBits* written, bool& voxelsWritten,
                                KeyValues::TextCut* cut)
{
    CUtlBuffer& text = g_KeptFileText.Begin();
    ChamberFileRead result = ChamberFileRead::Unreadable;
    if (ReadWholeFile(path, text))
    {
        g_KeptFileText.Read();
        const bool whole = LoadChamberTreeFromText(path, text, root, written, voxelsWritten, cut);
        result = whole ? ChamberFileRead::Whole : ChamberFileRead::CutShort;
    }
    g_KeptFileText.End();
    return result;
}

bool IsEmptiedVoxelBlock(KeyValues* voxels) { return voxels && voxels->IsEmpty(); }

KeyValues* LastChildOf(KeyValues* block)
{
    KeyValues* last = nullptr;
    for (KeyValues* key = block ? block->FirstChild() : nullptr; key; key = key->NextSibling())
        last = key;
    return last;
}

void DestroyLastChild(KeyValues* block)
{
    if (KeyValues* last = LastChildOf(block))
    {
        block->DetachChild(last);
        KeyValues::Destroy(last);
    }
}

// The block open at that depth where the text ended (1: the root), each the
// last key of the one around it; null when there is none.
KeyValues* OpenBlockAt(KeyValues* root, int depth)
{
    KeyValues* block = root;
    for (int level = 1; block && level < depth; ++level)
        block = LastChildOf(block);
    return block;
}

bool IsNamed(const KeyValues* key, const char* name) { return key && V_CompareNoCase(key->KeyName(), name) == 0; }

// Where in a chamber file its text ended.
struct ChamberFileCut
{
    enum class Part
    {
        Header,          // before its voxels: nothing of the chamber was read
        Voxels,          // inside the voxels
        Items,           // inside the items, or before them
        Connections,     // inside the connections, or before them
        AfterTheChamber, // everything of the chamber was read
    };
    Part part = Part::Header;
};

// Takes out of the tree of a file cut short what the cut left partial, so
// that only what was read whole is applied: the key the text ended in, and
// the item or connection that was still open. Tells where the cut was.
ChamberFileCut TakeWholePartsOfCutTree(KeyValues* root, const KeyValues::TextCut& cut)
{
    // A text that ended in a top-level key after the root's holds the root whole.
    const bool rootOpen = cut.openBlocks >= 1 && !root->NextSibling();
    if (rootOpen && cut.lastKeyCut)
        DestroyLastChild(OpenBlockAt(root, cut.openBlocks));
    KeyValues* const part = rootOpen && cut.openBlocks >= 2 ? LastChildOf(root) : nullptr;
    const bool inItemsOrConnections = IsNamed(part, "Items") || IsNamed(part, "Connections");
    if (inItemsOrConnections && cut.openBlocks >= 3)
        DestroyLastChild(part);

    // The header is told by its keys: its last, the size, or a block after
    // it. A file may have no voxel block, and its items follow the header.
    const bool voxels = root->LookupPath("Voxels") != nullptr;
    const bool items = root->LookupPath("Items") != nullptr;
    const bool connections = root->LookupPath("Connections") != nullptr;
    ChamberFileCut where;
    using Part = ChamberFileCut::Part;
    if (!voxels && !items && !connections && !root->LookupPath("ChamberSize"))
        where.part = Part::Header;
    else if (!rootOpen || (connections && !IsNamed(part, "Connections")))
        where.part = Part::AfterTheChamber;
    else if (IsNamed(part, "Voxels") || (!voxels && !items))
        where.part = Part::Voxels;
    else if (IsNamed(part, "Items") || !items)
        where.part = Part::Items;
    else
        where.part = Part::Connections;
    return where;
}

// "no items", "1 item", "5 items".
CUtlText CountOf(int count, const char* one, const char* many)
{
    CUtlText text;
    if (count == 0)
        text.AssignFormatted("no %s", many);
    else
        text.AssignFormatted("%d %s", count, count == 1 ? one : many);
    return text;
}

// What of the chamber the cut took, as a player reads it: the items and
// wires the chamber opened with, and what was not read.
CUtlText WhatTheCutTook(const ChamberFileCut& where, int items, int wires)
{
    using Part = ChamberFileCut::Part;
    CUtlText took;
    switch (where.part)
    {
    case Part::Header:
    case Part::AfterTheChamber:
        break;
    case Part::Voxels:
        took = "opened without part of its voxels, and all its items and wires";
        break;
    case Part::Items:
        took.AssignFormatted("opened with %s and no wires: the rest of its items and all its wires were not read",
                             CountOf(items, "item", "items").Text());
        break;
    case Part::Connections:
        took.AssignFormatted("opened with its %s and %s: the rest of its wires were not read",
                             CountOf(items, "item", "items").Text(), CountOf(wires, "wire", "wires").Text());
        break;
    }
    return took;
}

// The tree-text reader's reports of the file, read again for them alone.
void SayReaderFaults(const CUtlText& path)
{
    CChamberTree scratch;
    bool voxelsWritten = false;
    LoadChamberTree(path, scratch.Root(), nullptr, voxelsWritten, nullptr);
}

// The one line a chamber file cut short gets, in place of the tree-text
// reader's reports of its end.
void SayChamberFileCut(const CUtlText& path, const ChamberFileCut& where, int items, int wires)
{
    if (where.part == ChamberFileCut::Part::Header)
        Warning("[QUINDLE2 CELLWRIGHT] Chamber file \"%s\" was cut short in its header and is not opened: none of "
                "its chamber was read\n",
                path.Text());
    else if (where.part == ChamberFileCut::Part::AfterTheChamber)
        Warning("[QUINDLE2 CELLWRIGHT] Chamber file \"%s\" was cut short after its chamber: opened with all of it; "
                "its first save makes a new file\n",
                path.Text());
    else
        Warning("[QUINDLE2 CELLWRIGHT] Chamber file \"%s\" was cut short: %s; its first save makes a new file\n",
                path.Text(), WhatTheCutTook(where, items, wires).Text());
}

// The cell whose bit in its rows' bits is cellBit takes its four flags from
// them: a test against a mask fixed for the column, cheaper than shifting
// each flag's bits by the cell's x.
void SetFileFlags(VoxelCell_t& cell, const uint32_t* bits, uint32_t cellBit)
{
    cell.solid = (bits[0] & cellBit) != 0;
    for (int wall = 0; wall < 3; ++wall)
        cell.quindleable[wall] = (bits[1 + wall] & cellBit) != 0;
}

// ResetCell without surfaces and SetFileFlags at once, for the cell whose
// flags are bit x of its four rows' bits (x in cellShift's low quadword).
// One shift and mask of the four rows gives the flags as 0 or 1; the solid
// flag is stored alone, and the last padding byte, the drained goo and the
// quindle flags (bytes 3 to 10) in one eight-byte store: two stores, where
// setting the fields one by one took a test per flag and five stores.
void ResetCellToFileFlagsSSE2(VoxelCell_t& cell, const uint32_t* bits, __m128i cellShift)
{
    static_assert(offsetof(VoxelCell_t, solid) == 0 && offsetof(VoxelCell_t, gooState) == 4 &&
                      offsetof(VoxelCell_t, quindleable) == 8 && sizeof(cell.quindleable) == 3 &&
                      offsetof(VoxelCell_t, wallVariationFlags) == 11,
                  "the solid flag, padding to byte 4, the goo, then the quindle flags up to byte 11");
    static_assert(sizeof(bool) == 1 && kGooNone == 0, "a flag is the byte 0 or 1; no goo is zero bytes");
    const __m128i rows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits));
    const __m128i flags = _mm_and_si128(_mm_srl_epi32(rows, cellShift), _mm_set1_epi32(1));
    const uint8_t solid = uint8_t(_mm_cvtsi128_si32(flags));
    memcpy(&cell.solid, &solid, sizeof(solid));
    // The flags' bytes twice over; the quindle flags of the second time lie
    // in bytes 5 to 7, which go to bytes 8 to 10 of the cell.
    const __m128i words = _mm_packs_epi32(flags, flags);
    const __m128i bytes = _mm_packus_epi16(words, words);
    const __m128i quindleBytes = _mm_setr_epi8(0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(reinterpret_cast<char*>(&cell) + 3),
                     _mm_and_si128(bytes, quindleBytes));
}

// The header keys, in file order.
void WriteHeaderKeys(const CVoxelTestChamber& chamber, KeyValuesTextWriter& out)
{
    out.WriteIntKey(1, "AppID", kChamberFileAppID);
    out.WriteIntKey(1, "Version", kChamberFileVersion);
    IEditorHostServices* window = FindEditorMainWindow();
    const PuzzleInfo noRecord;
    const PuzzleInfo& info = window ? window->GetPuzzleInfo() : noRecord;
    out.WriteUint64Key(1, "FileID", info.fileID);
    out.WriteUint64Key(1, "Timestamp_Created", uint64_t(info.createdTime));
    out.WriteUint64Key(1, "Timestamp_Modified", uint64_t(info.modifiedTime));
    out.WriteFloatKey(1, "CompileTime", chamber.GetCompileTime());
    out.WriteIntKey(1, "Coop", info.coop ? 1 : 0);
    out.WriteStringKey(1, "Title", info.title);
    out.WriteStringKey(1, "Description", info.description);
    out.WriteIntKey(1, "PreviewDirty", chamber.IsPreviewDirty() ? 1 : 0);
    CUtlText size;
    size.AssignFormatted("%d %d %d", chamber.ChamberSize().x, chamber.ChamberSize().y, chamber.ChamberSize().z);
    out.WriteStringKey(1, "ChamberSize", size);
}

// A file that never recorded its times takes the time it was last changed:
// asked of the file system only when the window's record takes the times.
void TakeFileTimes(const ChamberFileHeader& header, const char* path, PuzzleInfo& info)
{
    info.createdTime = int64_t(header.createdTime);
    info.modifiedTime = int64_t(header.modifiedTime);
    if (header.createdTime != 0 && header.modifiedTime != 0)
        return;
    const long fileTime = g_pHostFiles ? g_pHostFiles->GetFileTime(path, "MOD") : 0;
    const int64_t stamp = fileTime > 0 ? int64_t(fileTime) : 0;
    if (header.createdTime == 0)
        info.createdTime = stamp;
    if (header.modifiedTime == 0)
        info.modifiedTime = stamp;
}

void ApplyHeader(const ChamberFileHeader& header, const char* path, CVoxelTestChamber& chamber)
{
    if (IEditorHostServices* window = FindEditorMainWindow())
    {
        PuzzleInfo& info = window->GetPuzzleInfo();
        info.title = header.title;
        window->UpdateWindowTitle();
        info.description = header.description;
        info.fileID = header.fileID;
        TakeFileTimes(header, path, info);
        info.coop = header.coop;
    }
    chamber.SetCompileTime(header.compileTime);
    chamber.SetPreviewDirty(header.previewDirty);
}

}  // namespace

// The text of the chamber's tree, written without building the tree:
// thousands of keys made, written and freed again for one save.
void CVoxelTestChamber::WriteChamberText(KeyValuesTextWriter& out, const ChamberTrailingKey* trailing, int count)
{
    out.BeginBlock(0, kChamberFileRootKey);
    WriteHeaderKeys(*this, out);
    VoxelFlagBits flags;
    flags.GatherCells(m_ChamberSize, m_Grid);
    WriteVoxelBlock(out, m_ChamberSize, flags);
    ChamberItems().WriteItemsText(out, 1);
    for (int i = 0; i < count; ++i)
        out.WriteStringKey(1, trailing[i].name, trailing[i].value);
    out.EndBlock(0);
}

bool CVoxelTestChamber::WriteFile(const CUtlText& path, LinkAtName linkAtName)
{
    return WriteFile(path, nullptr, 0, linkAtName);
}

bool CVoxelTestChamber::WriteFile(const CUtlText& path, const ChamberTrailingKey* trailing, int count,
                                  LinkAtName linkAtName)
{
    CBusyCursorScope busy;
    CUtlBuffer text;
    KeyValuesTextWriter out(text, kChamberFileEscapes);
    WriteChamberText(out, trailing, count);
    return out.SaveToFile(g_pHostFiles, path, nullptr, linkAtName);
}

bool CVoxelTestChamber::WriteText(CUtlBuffer& text)
{
    KeyValuesTextWriter out(text, kChamberFileEscapes);
    WriteChamberText(out);
    return out.Finish();
}

namespace {

// Header keys that tell when and how the chamber was written and compiled,
// not what the player made of it.
const char* const kHeaderKeysBesideTheWork[] = {"Timestamp_Created", "Timestamp_Modified", "CompileTime",
                                                "PreviewDirty",      kAutosaveOfKey,       kAutosaveOfDigestKey};

// One line of a chamber file's text, without its line break.
struct ChamberTextLine
{
    const char* text = nullptr;
    size_t length = 0;
};

// The lines of a text, one after the other.
class ChamberTextLines
{
public:
    ChamberTextLines(const char* text, size_t length) : m_pAt(text), m_pEnd(text + length) {}

    // False once the text is used up.
    bool Next(ChamberTextLine& line)
    {
        if (m_pAt >= m_pEnd)
            return false;
        const char* end = static_cast<const char*>(memchr(m_pAt, '\n', size_t(m_pEnd - m_pAt)));
        const char* next = end ? end + 1 : m_pEnd;
        if (!end)
            end = m_pEnd;
        if (end > m_pAt && end[-1] == '\r')
            --end;
        line = {m_pAt, size_t(end - m_pAt)};
        m_pAt = next;
        return true;
    }

private:
    const char* m_pAt;
    const char* m_pEnd;
};

// The line is the header key of that name, as the writer puts it at depth 1:
// a tab, the quoted name, then the tabs before its value.
bool IsHeaderKeyLine(const ChamberTextLine& line, const char* name)
{
    const size_t nameLength = strlen(name);
    return line.length > nameLength + 3 && line.text[0] == '\t' && line.text[1] == '"' &&
           memcmp(line.text + 2, name, nameLength) == 0 && line.text[nameLength + 2] == '"' &&
           line.text[nameLength + 3] == '\t';
}

bool IsBesideTheWork(const ChamberTextLine& line)
{
    for (const char* key : kHeaderKeysBesideTheWork)
        if (IsHeaderKeyLine(line, key))
            return true;
    return false;
}

// The next line that is part of the player's work; false at the end.
bool NextWorkLine(ChamberTextLines& lines, ChamberTextLine& line)
{
    while (lines.Next(line))
        if (!IsBesideTheWork(line))
            return true;
    return false;
}

}  // namespace

bool ChamberTextsHoldSameWork(const char* a, size_t aLength, const char* b, size_t bLength)
{
    ChamberTextLines aLines(a, aLength), bLines(b, bLength);
    ChamberTextLine aLine, bLine;
    for (;;)
    {
        const bool aMore = NextWorkLine(aLines, aLine);
        const bool bMore = NextWorkLine(bLines, bLine);
        if (aMore != bMore)
            return false;
        if (!aMore)
            return true;
        if (aLine.length != bLine.length || memcmp(aLine.text, bLine.text, aLine.length) != 0)
            return false;
    }
}

namespace {

// The value of the first line of the root key of that name, up to its
// closing quote or the line's end; false when there is no such line with a
// quoted value. closed tells whether the quote was closed.
bool FindRootValue(const char* text, size_t length, const char* name, CUtlText& value, bool& closed)
{
    ChamberTextLines lines(text, length);
    ChamberTextLine line;
    while (lines.Next(line))
    {
        if (!IsHeaderKeyLine(line, name))
            continue;
        // Past the quoted name come tabs, then the quoted value, in which a
        // backslash stands before each quote and backslash of the text.
        const char* at = line.text + strlen(name) + 3;
        const char* const end = line.text + line.length;
        while (at < end && *at == '\t')
            ++at;
        if (at == end || *at != '"')
            return false;
        value = "";
        for (++at; at < end && *at != '"'; ++at)
        {
            if (*at == '\\' && at + 1 < end)
                ++at;
            value.AppendChar(*at);
        }
        closed = at < end;
        return true;
    }
    return false;
}

}  // namespace

bool ChamberTextRootValue(const char* text, size_t length, const char* name, CUtlText& value)
{
    bool closed = false;
    return FindRootValue(text, length, name, value, closed) && closed;
}

int64_t ChamberTextCreationTime(const char* text, size_t length)
{
    // Read as the open reads the file's header, as a key of the root: a line
    // of that name inside an item or a text value is none of the chamber's.
    // The open says what is wrong with the text, so this look says nothing.
    CChamberTree tree;
    CUtlBuffer buffer(const_cast<char*>(text), int(length),
                      CUtlBuffer::TEXT_BUFFER | CUtlBuffer::CRLF_LINES | CUtlBuffer::READ_ONLY_BUFFER);
    KeyValues::TextCut cut;
    if (!tree.Root()->LoadWholeQuietly("", buffer, &cut))
        TakeWholePartsOfCutTree(tree.Root(), cut);
    ChamberFileHeader header;
    ReadHeader(tree.Root(), header);
    return int64_t(header.createdTime);
}

bool CVoxelTestChamber::ReadFile(const CUtlText& path) { return ReadFile(path, CutFile::OpenWhatWasRead); }

bool CVoxelTestChamber::ReadFile(const CUtlText& path, CutFile cutFile)
{
    m_bLastFileCutShort = false;
    CBusyCursorScope busy;
    CChamberTree tree;
    KeyValues* root = tree.Root();
    VoxelFlagBits written;
    bool voxelsWritten = false;
    KeyValues::TextCut textCut;
    ChamberFileRead read = LoadChamberTree(path, root, &written, voxelsWritten, &textCut);
    // Keys merged in from elsewhere into the emptied block would be rows the
    // text did not show: the whole file is then read as a tree.
    if (read == ChamberFileRead::Whole && voxelsWritten && !IsEmptiedVoxelBlock(root->LookupPath("Voxels")))
    {
        root->RemoveEverything();
        read = LoadChamberTree(path, root, nullptr, voxelsWritten, &textCut);
    }
    if (read == ChamberFileRead::Unreadable)
        return false;
    // A file cut short opens with what was read of it whole. What it holds
    // is only part of a chamber, so it is upgraded in memory alone: written
    // back, the part would replace the whole.
    const bool cut = read == ChamberFileRead::CutShort;
    ChamberFileCut where;
    if (cut)
    {
        // A text that is no chamber's is refused, the reader saying what it
        // met, as it does for any such file.
        if (!IsNamed(root, kChamberFileRootKey))
        {
            SayReaderFaults(path);
            return false;
        }
        m_bLastFileCutShort = true;
        if (cutFile == CutFile::Refuse)
            return false;
        where = TakeWholePartsOfCutTree(root, textCut);
        if (where.part == ChamberFileCut::Part::Header)
        {
            SayChamberFileCut(path, where, 0, 0);
            return false;
        }
    }
    const bool upgradeStored = cut ? UpgradeChamberTreeOnly(root) : UpgradeChamberKeyValues(root, path);

    // Nothing is applied until the whole file is known to be loadable, so a
    // refused file leaves the open chamber, its record and its unsaved-work
    // flags as they were.
    ChamberFileHeader header;
    ReadHeader(root, header);
    IntVector3D size;
    if (header.version != kChamberFileVersion || header.appID != kChamberFileAppID || !ReadChamberSize(root, size))
    {
        // No chamber of this editor: the cut is not what keeps it closed.
        m_bLastFileCutShort = false;
        return false;
    }
    ClearModifiedFlags();
    ApplyHeader(header, path, *this);
    // The rows read from the text serve as they are; a file without a
    // "Voxels" block gives its cells no flags.
    VoxelFlagBits treeRows;
    const VoxelFlagBits* rows = voxelsWritten ? &written : nullptr;
    KeyValues* voxels = voxelsWritten ? nullptr : root->LookupPath("Voxels");
    if (voxels)
    {
        ReadVoxelFlagRows(voxels, size, treeRows);
        rows = &treeRows;
    }
    ResetGridToFileFlags(size, rows);
    if (cut)
    {
        ChamberItems().ReadItemsOfCutFile(root);
        SayChamberFileCut(path, where, ChamberItems().GetItemCount(), ChamberItems().GetWireCount());
    }
    else
    {
        ChamberItems().ReadItems(root);
    }
    // An upgrade that only the loaded chamber holds is unsaved work, and so
    // is what was read of a file cut short: the next save writes it.
    if (!upgradeStored || cut)
    {
        SetModified(true);
        if (IEditorHostServices* window = FindEditorMainWindow())
            window->MarkModified();
    }
    return true;
}

void CVoxelTestChamber::ResetGridToFileFlags(const IntVector3D& size, const VoxelFlagBits* rows)
{
    const IntVector3D flagged = rows ? size : IntVector3D(-1, -1, -1);
    const IntVector3D reset(kMaxChamberSize - 1, kMaxChamberSize - 1, kMaxChamberSize - 1);
    const IntVector3D last(flagged.x > reset.x ? flagged.x : reset.x, flagged.y > reset.y ? flagged.y : reset.y,
                           flagged.z > reset.z ? flagged.z : reset.z);
    // Column by column, each cell reset before it takes the file's flags:
    // plain loops over a column's cells rather than two box tests per cell,
    // and one sweep for each answer to whether surfaces exist, so the loops
    // test neither per cell.
    auto sweep = [&](auto surfaces) {
        for (int x = 0; x <= last.x; ++x)
            for (int y = 0; y <= last.y; ++y)
            {
                VoxelCell_t* column = m_Grid[x][y];
                const int lastReset = x <= reset.x && y <= reset.y ? reset.z : -1;
                const int lastFlagged = x <= flagged.x && y <= flagged.y ? flagged.z : -1;
                const int lastBoth = lastReset < lastFlagged ? lastReset : lastFlagged;
                const uint32_t cellBit = uint32_t(1) << x;
                const __m128i cellShift = _mm_cvtsi32_si128(x);
                // Four cells a step: counting the loop took a third of each cell's instructions.
#pragma GCC unroll 4
                for (int z = 0; z <= lastBoth; ++z)
                {
                    // ResetCell's change, its goo and solid flag set with the file's flags.
                    if (surfaces)
                        ReleaseFaceSurfaces(column[z]);
                    ResetCellToFileFlagsSSE2(column[z], rows->bits[z][y], cellShift);
                }
                for (int z = lastBoth + 1; z <= lastReset; ++z)
                    ResetCell(column[z], surfaces);
                for (int z = lastBoth + 1; z <= lastFlagged; ++z)
                    SetFileFlags(column[z], rows->bits[z][y], cellBit);
            }
    };
    if (CVoxelFaceSurface::LiveCount() > 0)
        sweep(std::true_type());
    else
        sweep(std::false_type());
    ClearSmallGrid();
    SetChamberSize(size);
}
