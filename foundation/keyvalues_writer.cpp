// KeyValues trees as tree text, in the form the reader reads back.
//
// Every name and value is written in double quotes; a block is its name on
// one line, then '{', its children indented by one more tab, and '}'. Quotes
// are always escaped; backslashes too when the tree is written with escapes,
// which the node the write starts at decides for the whole tree, just as the
// root's flag decides it for a whole read.
//
// The text is collected in memory and handed to the file or buffer in one
// write.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <emmintrin.h>

#include <charconv>
#include <system_error>

#include "foundation/keyvalues.h"
#include "foundation/keyvalues_textwriter.h"
#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "host/filesystem.h"
#include "keel/dbg.h"
#include "keel/keyvaluessystem.h"
#include "keel/memalloc.h"

namespace {

// Whether a float's value is a whole number of millionths, which "%f"
// writes exactly, so that the text reads back as the same float without
// reading it back. A float has 24 significant bits and a million 20, so the
// product is exact in a double's 53.
bool IsWholeMillionths(double value)
{
    const double millionths = value * 1e6;
    return millionths == floor(millionths);
}

// Below this many millionths a value's count of them fits an int64_t.
constexpr double kMillionthsThatFitInt64 = 9223372036854775808.0;  // 2^63

// "%f" of a value of a whole number of millionths, given as its sign and
// that number: exact, so byte for byte what printf writes (a negative zero
// too), and made by integer formatting alone.
int FormatWholeMillionths(bool negative, uint64_t millionths, char* text)
{
    char* at = text;
    if (negative)
        *at++ = '-';
    at = std::to_chars(at, at + 20, millionths / 1000000u).ptr;
    *at++ = '.';
    // Each digit from its own division by a constant, so that none waits on
    // the one before.
    const uint32_t fraction = uint32_t(millionths % 1000000u);
    at[0] = char('0' + fraction / 100000);
    at[1] = char('0' + fraction / 10000 % 10);
    at[2] = char('0' + fraction / 1000 % 10);
    at[3] = char('0' + fraction / 100 % 10);
    at[4] = char('0' + fraction / 10 % 10);
    at[5] = char('0' + fraction % 10);
    return int(at + 6 - text);
}

// "%f", which is how floats are written; when that text would read back as
// another float (tiny values), the shortest text that reads back exactly.
// The formatting is printf's, done without the C library's locale machinery;
// the read-back is strtod's (to double, then to float).
int FormatFloat(float value, char* text, size_t size)
{
    const double wide = double(value);
    const double millionths = fabs(wide) * 1e6;
    if (millionths < kMillionthsThatFitInt64 && double(int64_t(millionths)) == millionths)
        return FormatWholeMillionths(signbit(wide), uint64_t(millionths), text);
    std::to_chars_result written = std::to_chars(text, text + size, wide, std::chars_format::fixed, 6);
    if (written.ec != std::errc())
        return snprintf(text, size, "%f", wide);
    if (isnan(value) || isinf(value) || IsWholeMillionths(wide))
        return int(written.ptr - text);
    double readBack = 0.0;
    std::from_chars(text, written.ptr, readBack);
    const float narrowed = float(readBack);
    if (memcmp(&narrowed, &value, sizeof(value)) == 0)
        return int(written.ptr - text);
    for (int digits = 1; digits <= 9; ++digits)
    {
        written = std::to_chars(text, text + size, wide, std::chars_format::general, digits);
        std::from_chars(text, written.ptr, readBack);
        const float shorter = float(readBack);
        if (memcmp(&shorter, &value, sizeof(value)) == 0)
            break;
    }
    return int(written.ptr - text);
}

// "0x" and sixteen upper-case hex digits: the form the reader types back as 64-bit.
int FormatUint64(uint64_t value, char* text)
{
    static const char digits[] = "0123456789ABCDEF";
    text[0] = '0';
    text[1] = 'x';
    for (int i = 17; i >= 2; --i, value >>= 4)
        text[i] = digits[value & 0xF];
    return 18;
}

// A wide value as UTF-8 in memory of its own; null when it converts to nothing.
char* WideToUTF8Copy(const wchar_t* wide)
{
    int size = int(wcslen(wide)) * 4 + 1;
    char* utf8 = static_cast<char*>(g_pMemAlloc->Alloc(size_t(size)));
    if (V_UnicodeToUTF8(wide, utf8, size) <= 0 || utf8[0] == '\0')
    {
        g_pMemAlloc->Free(utf8);
        return nullptr;
    }
    return utf8;
}

}  // namespace

// The pieces of a line are copied into room reserved for the whole line
// at once, so that no small piece costs a call of its own.
namespace {

// Blocks of sixteen bytes go over in one SSE2 copy each, which costs what a
// copy of one byte does; a line's room has this much more past its end, since
// the last block may store bytes beyond the piece that the next piece then
// overwrites.
constexpr size_t kSse2BlockBytes = sizeof(__m128i);

inline __attribute__((always_inline)) void StoreBlock(char* at, const char* from)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

inline __attribute__((always_inline)) char* PutIndent(char* at, int depth)
{
    static const char tabs[kSse2BlockBytes] = {'\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                           '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
    for (; depth > int(kSse2BlockBytes); depth -= int(kSse2BlockBytes), at += kSse2BlockBytes)
        StoreBlock(at, tabs);
    StoreBlock(at, tabs);
    return at + (depth > 0 ? depth : 0);
}

// The bytes of a block of sixteen that need a backslash before them.
unsigned BackslashedMask(__m128i bytes, bool escapes)
{
    __m128i due = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    if (escapes)
        due = _mm_or_si128(due, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    return unsigned(_mm_movemask_epi8(due));
}

bool NeedsBackslash(char c, bool escapes) { return c == '"' || (escapes && c == '\\'); }

// Text rarely holds a quote or backslash: whole blocks of sixteen without
// one go over in one copy, the rest byte by byte.
inline __attribute__((always_inline)) char* PutEscaped(char* at, const char* text, size_t length, bool escapes)
{
    size_t i = 0;
    for (; i + kSse2BlockBytes <= length; i += kSse2BlockBytes, at += kSse2BlockBytes)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (BackslashedMask(bytes, escapes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
    }
    for (; i < length; ++i)
    {
        const char c = text[i];
        if (NeedsBackslash(c, escapes))
            *at++ = '\\';
        *at++ = c;
    }
    return at;
}

// The most bytes an indent and a quoted, escaped text of length take, with
// the room the last block copy may store past them.
size_t QuotedRoom(int depth, size_t length)
{
    return size_t(depth > 0 ? depth : 0) + 2 * length + 2 + kSse2BlockBytes;
}

// The most bytes a number's text takes. Numbers are formatted straight into
// the line, since their text never needs a backslash: a copy from a buffer
// just written would wait for the buffer's stores.
constexpr size_t kNumberTextBytes = 64;

size_t PutIntText(char* at, int value)
{
    return size_t(std::to_chars(at, at + kNumberTextBytes, value).ptr - at);
}

size_t PutFloatText(char* at, float value) { return size_t(FormatFloat(value, at, kNumberTextBytes)); }

size_t PutUint64Text(char* at, uint64_t value) { return size_t(FormatUint64(value, at)); }

}  // namespace

KeyValuesTextWriter::KeyValuesTextWriter(CUtlBuffer& buffer, bool escapes)
    : m_Buffer(buffer), m_nPut(size_t(buffer.TellPut())), m_bEscapes(escapes)
{
}

// Inline in every line writer: a call's frame would cost as much as the
// line's copies.
inline __attribute__((always_inline)) const KeyValuesTextWriter::NameEntry& KeyValuesTextWriter::NameOf(
    const KeyValues* node)
{
    const HKeySymbol symbol = node->GetCaseSymbol();
    NameEntry& entry = m_Names[uint32_t(symbol) % kNameEntries];
    if (!entry.text || entry.symbol != symbol)
    {
        entry.symbol = symbol;
        entry.text = node->KeyName();
        entry.length = strlen(entry.text);
        QuoteName(entry, m_bEscapes);
    }
    return entry;
}

void KeyValuesTextWriter::QuoteName(NameEntry& entry, bool escapes)
{
    entry.quotedLength = 0;
    if (2 * entry.length + 2 > sizeof(entry.quoted))
        return;
    char* at = entry.quoted;
    *at++ = '"';
    at = PutEscaped(at, entry.text, entry.length, escapes);
    *at++ = '"';
    entry.quotedLength = size_t(at - entry.quoted);
}

KeyValuesTextWriter::KeyName::KeyName(const char* name, bool escapes)
{
    m_Entry.text = name;
    m_Entry.length = strlen(name);
    QuoteName(m_Entry, escapes);
}

KeyValuesTextWriter::NameEntry KeyValuesTextWriter::UncachedName(const char* name, size_t length)
{
    NameEntry entry;
    entry.text = name;
    entry.length = length;
    return entry;
}

inline __attribute__((always_inline)) char* KeyValuesTextWriter::PutQuotedName(char* at, const NameEntry& name) const
{
    static_assert(sizeof(name.quoted) % kSse2BlockBytes == 0, "a cached name is copied in whole blocks");
    if (name.quotedLength > 0)
    {
        for (size_t copied = 0; copied < name.quotedLength; copied += kSse2BlockBytes)
            StoreBlock(at + copied, name.quoted + copied);
        return at + name.quotedLength;
    }
    *at++ = '"';
    at = PutEscaped(at, name.text, name.length, m_bEscapes);
    *at++ = '"';
    return at;
}

void KeyValuesTextWriter::PutBlockStart(int depth, const NameEntry& name)
{
    char* const room = Room(2 * QuotedRoom(depth, name.length) + 2);
    if (!room)
        return;
    char* at = PutIndent(room, depth);
    at = PutQuotedName(at, name);
    *at++ = '\n';
    at = PutIndent(at, depth);
    *at++ = '{';
    *at++ = '\n';
    Advance(size_t(at - room));
}

inline __attribute__((always_inline)) char* KeyValuesTextWriter::StartKeyLine(int depth, const NameEntry& name,
                                                                               size_t valueLength)
{
    char* at = Room(QuotedRoom(depth, name.length) + QuotedRoom(0, valueLength) + 3);
    if (!at)
        return nullptr;
    at = PutIndent(at, depth);
    at = PutQuotedName(at, name);
    *at++ = '\t';
    *at++ = '\t';
    *at++ = '"';
    return at;
}

inline __attribute__((always_inline)) void KeyValuesTextWriter::EndKeyLine(char* at)
{
    *at++ = '"';
    *at++ = '\n';
    m_nPut = size_t(at - static_cast<char*>(m_Buffer.Base()));
}

void KeyValuesTextWriter::BeginNodeBlock(const KeyValues* node, int depth) { PutBlockStart(depth, NameOf(node)); }

inline __attribute__((always_inline)) void KeyValuesTextWriter::WriteNodeKeyLine(const KeyValues* node, int depth,
                                                                                   const char* value,
                                                                                   size_t valueLength)
{
    if (char* at = StartKeyLine(depth, NameOf(node), valueLength))
        EndKeyLine(PutEscaped(at, value, valueLength, m_bEscapes));
}

template <class Value>
inline __attribute__((always_inline)) void KeyValuesTextWriter::WriteNumberLine(int depth, const NameEntry& name,
                                                                                  Value value,
                                                                                  size_t (*putText)(char*, Value))
{
    if (char* at = StartKeyLine(depth, name, kNumberTextBytes))
        EndKeyLine(at + putText(at, value));
}

void KeyValuesTextWriter::WriteNodeIntLine(const KeyValues* node, int depth, int value)
{
    WriteNumberLine(depth, NameOf(node), value, PutIntText);
}

void KeyValuesTextWriter::WriteNodeFloatLine(const KeyValues* node, int depth, float value)
{
    WriteNumberLine(depth, NameOf(node), value, PutFloatText);
}

void KeyValuesTextWriter::WriteNodeUint64Line(const KeyValues* node, int depth, uint64_t value)
{
    WriteNumberLine(depth, NameOf(node), value, PutUint64Text);
}

// Most texts of a tree are short and plain: their end and the absence of a
// quote or backslash show in one SSE2 test of sixteen bytes, which then go
// over in one copy, in place of a strlen and a byte loop.
void KeyValuesTextWriter::WriteNodeTextLine(const KeyValues* node, int depth, const char* text)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    if (ends == 0)
    {
        WriteNodeKeyLine(node, depth, text, strlen(text));
        return;
    }
    const unsigned length = unsigned(__builtin_ctz(ends));
    if (length == 0)
        return;  // an empty text is left out
    char* at = StartKeyLine(depth, NameOf(node), length);
    if (!at)
        return;
    if ((BackslashedMask(bytes, m_bEscapes) & ((1u << length) - 1)) == 0)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
        at += length;
    }
    else
    {
        at = PutEscaped(at, text, length, m_bEscapes);
    }
    EndKeyLine(at);
}

bool KeyValuesTextWriter::Grow(size_t count)
{
    const size_t needed = m_nPut + count + 1;
    size_t capacity = size_t(m_Buffer.Size()) * 2;
    if (capacity < 65536)
        capacity = 65536;
    if (capacity < needed)
        capacity = needed;
    if (m_bOutOfMemory || capacity > size_t(INT32_MAX))
    {
        m_bOutOfMemory = true;
        return false;
    }
    m_Buffer.ReserveBytes(int(capacity) - 1);
    m_bOutOfMemory = size_t(m_Buffer.Size()) < needed;
    return !m_bOutOfMemory;
}

void KeyValuesTextWriter::BeginBlock(int depth, const char* name)
{
    PutBlockStart(depth, UncachedName(name, strlen(name)));
}

void KeyValuesTextWriter::EndBlock(int depth)
{
    char* room = Room(QuotedRoom(depth, 0));
    if (!room)
        return;
    char* at = PutIndent(room, depth);
    *at++ = '}';
    *at++ = '\n';
    Advance(size_t(at - room));
}

void KeyValuesTextWriter::WriteTextLine(int depth, const NameEntry& name, const char* value, size_t valueLength)
{
    if (char* at = StartKeyLine(depth, name, valueLength))
        EndKeyLine(PutEscaped(at, value, valueLength, m_bEscapes));
}

void KeyValuesTextWriter::WriteKeyLine(int depth, const char* name, size_t nameLength, const char* value,
                                       size_t valueLength)
{
    WriteTextLine(depth, UncachedName(name, nameLength), value, valueLength);
}

void KeyValuesTextWriter::WriteStringKey(int depth, const char* name, const char* value)
{
    if (value && *value)
        WriteKeyLine(depth, name, strlen(name), value, strlen(value));
}

void KeyValuesTextWriter::WriteIntKey(int depth, const char* name, int value)
{
    WriteNumberLine(depth, UncachedName(name, strlen(name)), value, PutIntText);
}

void KeyValuesTextWriter::BeginBlock(int depth, const KeyName& name) { PutBlockStart(depth, name.m_Entry); }

void KeyValuesTextWriter::WriteStringKey(int depth, const KeyName& name, const char* value)
{
    if (value && *value)
        WriteTextLine(depth, name.m_Entry, value, strlen(value));
}

void KeyValuesTextWriter::WriteIntKey(int depth, const KeyName& name, int value)
{
    WriteNumberLine(depth, name.m_Entry, value, PutIntText);
}

void KeyValuesTextWriter::WriteUint64Key(int depth, const char* name, uint64_t value)
{
    WriteNumberLine(depth, UncachedName(name, strlen(name)), value, PutUint64Text);
}

void KeyValuesTextWriter::WriteFloatKey(int depth, const char* name, float value)
{
    WriteNumberLine(depth, UncachedName(name, strlen(name)), value, PutFloatText);
}

void KeyValuesTextWriter::WriteNode(KeyValues* node, int depth)
{
    if (node->FirstChild())
        node->RecursiveSaveToFile(*this, depth);
    else
        node->WriteValueLine(*this, depth);
}

bool KeyValuesTextWriter::Finish()
{
    if (m_bOutOfMemory)
        return false;
    m_Buffer.MoveWritePosition(CUtlBuffer::SEEK_HEAD, int(m_nPut));
    return m_Buffer.IsValid();
}

bool KeyValuesTextWriter::SaveToFile(IHostFileSystem* fileSystem, const char* path, const char* pathId,
                                     LinkAtName linkAtName)
{
    // The text goes to a file beside the old one, which is replaced only
    // once the whole text was stored: a full disk never leaves a cut file.
    CReplacingFileWriter writer(fileSystem, path, pathId, linkAtName);
    if (!writer.IsOpen())
    {
        DevMsg("KeyValues::SaveToFile: couldn't open file \"%s\" in path \"%s\".\n", path ? path : "NULL",
               pathId ? pathId : "NULL");
        return false;
    }
    const bool complete = Finish() && KeyValues::WriteTextTo(fileSystem, writer.Handle(), nullptr,
                                                             static_cast<const char*>(m_Buffer.Base()),
                                                             m_Buffer.TellPut());
    if (!writer.Commit(complete))
    {
        Warning("KeyValues::SaveToFile: couldn't write all of file \"%s\" in path \"%s\".\n", path ? path : "NULL",
                pathId ? pathId : "NULL");
        return false;
    }
    return true;
}

void KeyValues::WriteIndent(KeyValuesTextWriter& out, int depth)
{
    if (char* room = out.Room(size_t(depth > 0 ? depth : 0) + kSse2BlockBytes))
        out.Advance(size_t(PutIndent(room, depth) - room));
}

void KeyValues::WriteEscapedText(KeyValuesTextWriter& out, const char* text, size_t length, bool escapes)
{
    if (char* room = out.Room(2 * length + kSse2BlockBytes))
        out.Advance(size_t(PutEscaped(room, text, length, escapes) - room));
}

// One key line: indent, quoted name, two tabs, quoted value.
void KeyValues::WriteKeyLine(KeyValuesTextWriter& out, int depth, const char* value, size_t valueLength) const
{
    out.WriteNodeKeyLine(this, depth, value, valueLength);
}

void KeyValues::WriteValueLine(KeyValuesTextWriter& out, int depth)
{
    static_assert(kInlineTextReadableBytes >= kSse2BlockBytes, "a node's own text is read as one block");
    switch (m_iDataType)
    {
    case TYPE_STRING:
        if (HasInlineText())
            out.WriteNodeTextLine(this, depth, m_sValue);
        else if (m_sValue && *m_sValue)
            WriteKeyLine(out, depth, m_sValue, strlen(m_sValue));
        break;
    case TYPE_INT:
        out.WriteNodeIntLine(this, depth, m_iValue);
        break;
    case TYPE_FLOAT:
        out.WriteNodeFloatLine(this, depth, m_flValue);
        break;
    case TYPE_UINT64:
        out.WriteNodeUint64Line(this, depth, StoredUint64());
        break;
    case TYPE_WIDESTRING:
        if (char* utf8 = WideToUTF8Copy(m_wsValue ? m_wsValue : L""))
        {
            WriteKeyLine(out, depth, utf8, strlen(utf8));
            g_pMemAlloc->Free(utf8);
        }
        break;
    case TYPE_COLOR:
        DevMsg("KeyValues::RecursiveSaveToFile: TODO, missing code for TYPE_COLOR.\n");
        break;
    default:
        // Empty text, pointers and empty blocks have nothing to write.
        break;
    }
}

void KeyValues::RecursiveSaveToFile(KeyValuesTextWriter& out, int depth)
{
    out.BeginNodeBlock(this, depth);
    for (KeyValues* child = m_pSub; child; child = child->m_pPeer)
        out.WriteNode(child, depth + 1);
    out.EndBlock(depth);
}

bool KeyValues::WriteTextTo(IHostFileSystem* fileSystem, void* file, CUtlBuffer* out, const char* data, int length)
{
    if (fileSystem && length > 0 && fileSystem->Write(data, length, file) != length)
        return false;
    if (out)
    {
        out->WriteBytes(data, length);
        return out->IsValid();
    }
    return true;
}

bool KeyValues::SaveToFile(IHostFileSystem* fileSystem, const char* path, const char* pathId)
{
    CUtlBuffer text;
    KeyValuesTextWriter out(text, EscapesEnabled());
    RecursiveSaveToFile(out, 0);
    return out.SaveToFile(fileSystem, path, pathId);
}

bool KeyValues::RecursiveSaveToBuffer(CUtlBuffer& out, int depth)
{
    if (out.GrowsInMemory())
    {
        KeyValuesTextWriter writer(out, EscapesEnabled());
        RecursiveSaveToFile(writer, depth);
        return writer.Finish();
    }
    // A buffer of fixed memory, or one that passes its bytes on to a file,
    // takes the text through its own write.
    CUtlBuffer text;
    KeyValuesTextWriter writer(text, EscapesEnabled());
    RecursiveSaveToFile(writer, depth);
    return writer.Finish() && WriteTextTo(nullptr, nullptr, &out, static_cast<const char*>(text.Base()), text.TellPut());
}
