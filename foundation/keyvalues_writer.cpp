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

// "%f", which is how floats are written; when that text would read back as
// another float (tiny values), the shortest text that reads back exactly.
// The formatting is printf's, done without the C library's locale machinery;
// the read-back is strtod's (to double, then to float).
// Whether a float's value is a whole number of millionths, which "%f"
// writes exactly, so that the text reads back as the same float without
// reading it back. A float has 24 significant bits and a million 20, so the
// product is exact in a double's 53.
bool IsWholeMillionths(double value)
{
    const double millionths = value * 1e6;
    return millionths == floor(millionths);
}

int FormatFloat(float value, char* text, size_t size)
{
    const double wide = double(value);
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

char* PutIndent(char* at, int depth)
{
    // Copied from a row of tabs: one copy where a store per tab took a branch each.
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int kTabs = int(sizeof(tabs) - 1);
    for (; depth > kTabs; depth -= kTabs, at += kTabs)
        memcpy(at, tabs, kTabs);
    if (depth > 0)
    {
        memcpy(at, tabs, size_t(depth));
        at += depth;
    }
    return at;
}

// The room holds two bytes per character: a backslash is stored before
// every character and kept only where one is due, so the loop has no branch.
char* PutEscaped(char* at, const char* text, size_t length, bool escapes)
{
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        *at = '\\';
        at += (c == '"') | (escapes & (c == '\\'));
        *at++ = c;
    }
    return at;
}

// The most bytes an indent and a quoted, escaped text of length take.
size_t QuotedRoom(int depth, size_t length)
{
    return size_t(depth > 0 ? depth : 0) + 2 * length + 2;
}

}  // namespace

KeyValuesTextWriter::KeyValuesTextWriter(CUtlBuffer& buffer, bool escapes)
    : m_Buffer(buffer), m_nPut(size_t(buffer.TellPut())), m_bEscapes(escapes)
{
}

void KeyValuesTextWriter::Append(const char* text, size_t length)
{
    if (char* room = Room(length))
    {
        memcpy(room, text, length);
        m_nPut += length;
    }
}

const KeyValuesTextWriter::NameEntry& KeyValuesTextWriter::NameOf(const KeyValues* node)
{
    const HKeySymbol symbol = node->GetCaseSymbol();
    NameEntry& entry = m_Names[uint32_t(symbol) % kNameEntries];
    if (!entry.text || entry.symbol != symbol)
    {
        entry.symbol = symbol;
        entry.text = node->KeyName();
        entry.length = strlen(entry.text);
        entry.quotedLength = 0;
        if (2 * entry.length + 2 <= sizeof(entry.quoted))
        {
            char* at = entry.quoted;
            *at++ = '"';
            at = PutEscaped(at, entry.text, entry.length, m_bEscapes);
            *at++ = '"';
            entry.quotedLength = size_t(at - entry.quoted);
        }
    }
    return entry;
}

char* KeyValuesTextWriter::PutQuotedName(char* at, const NameEntry& name) const
{
    if (name.quotedLength > 0)
    {
        memcpy(at, name.quoted, name.quotedLength);
        return at + name.quotedLength;
    }
    *at++ = '"';
    at = PutEscaped(at, name.text, name.length, m_bEscapes);
    *at++ = '"';
    return at;
}

void KeyValuesTextWriter::BeginNodeBlock(const KeyValues* node, int depth)
{
    const NameEntry& name = NameOf(node);
    char* room = Room(2 * QuotedRoom(depth, name.length) + 2);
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

void KeyValuesTextWriter::WriteNodeKeyLine(const KeyValues* node, int depth, const char* value, size_t valueLength)
{
    const NameEntry& name = NameOf(node);
    char* room = Room(QuotedRoom(depth, name.length) + QuotedRoom(0, valueLength) + 3);
    if (!room)
        return;
    char* at = PutIndent(room, depth);
    at = PutQuotedName(at, name);
    *at++ = '\t';
    *at++ = '\t';
    *at++ = '"';
    at = PutEscaped(at, value, valueLength, m_bEscapes);
    *at++ = '"';
    *at++ = '\n';
    Advance(size_t(at - room));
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
    const size_t nameLength = strlen(name);
    char* room = Room(2 * QuotedRoom(depth, nameLength) + 2);
    if (!room)
        return;
    char* at = PutIndent(room, depth);
    *at++ = '"';
    at = PutEscaped(at, name, nameLength, m_bEscapes);
    *at++ = '"';
    *at++ = '\n';
    at = PutIndent(at, depth);
    *at++ = '{';
    *at++ = '\n';
    Advance(size_t(at - room));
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

void KeyValuesTextWriter::WriteKeyLine(int depth, const char* name, size_t nameLength, const char* value,
                                       size_t valueLength)
{
    char* room = Room(QuotedRoom(depth, nameLength) + QuotedRoom(0, valueLength) + 3);
    if (!room)
        return;
    char* at = PutIndent(room, depth);
    *at++ = '"';
    at = PutEscaped(at, name, nameLength, m_bEscapes);
    *at++ = '"';
    *at++ = '\t';
    *at++ = '\t';
    *at++ = '"';
    at = PutEscaped(at, value, valueLength, m_bEscapes);
    *at++ = '"';
    *at++ = '\n';
    Advance(size_t(at - room));
}

void KeyValuesTextWriter::WriteStringKey(int depth, const char* name, const char* value)
{
    if (value && *value)
        WriteKeyLine(depth, name, strlen(name), value, strlen(value));
}

void KeyValuesTextWriter::WriteIntKey(int depth, const char* name, int value)
{
    char number[16];
    const std::to_chars_result written = std::to_chars(number, number + sizeof(number), value);
    WriteKeyLine(depth, name, strlen(name), number, size_t(written.ptr - number));
}

void KeyValuesTextWriter::WriteUint64Key(int depth, const char* name, uint64_t value)
{
    char number[32];
    WriteKeyLine(depth, name, strlen(name), number, size_t(FormatUint64(value, number)));
}

void KeyValuesTextWriter::WriteFloatKey(int depth, const char* name, float value)
{
    char number[64];
    WriteKeyLine(depth, name, strlen(name), number, size_t(FormatFloat(value, number, sizeof(number))));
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

bool KeyValuesTextWriter::SaveToFile(IHostFileSystem* fileSystem, const char* path, const char* pathId)
{
    // The text goes to a file beside the old one, which is replaced only
    // once the whole text was stored: a full disk never leaves a cut file.
    CReplacingFileWriter writer(fileSystem, path, pathId);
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
    if (char* room = out.Room(size_t(depth > 0 ? depth : 0)))
        out.Advance(size_t(PutIndent(room, depth) - room));
}

void KeyValues::WriteEscapedText(KeyValuesTextWriter& out, const char* text, size_t length, bool escapes)
{
    if (char* room = out.Room(2 * length))
        out.Advance(size_t(PutEscaped(room, text, length, escapes) - room));
}

// One key line: indent, quoted name, two tabs, quoted value.
void KeyValues::WriteKeyLine(KeyValuesTextWriter& out, int depth, const char* value, size_t valueLength) const
{
    out.WriteNodeKeyLine(this, depth, value, valueLength);
}

void KeyValues::WriteValueLine(KeyValuesTextWriter& out, int depth)
{
    char number[64];
    switch (m_iDataType)
    {
    case TYPE_STRING:
        if (m_sValue && *m_sValue)
            WriteKeyLine(out, depth, m_sValue, strlen(m_sValue));
        break;
    case TYPE_INT:
    {
        const std::to_chars_result written = std::to_chars(number, number + sizeof(number), m_iValue);
        WriteKeyLine(out, depth, number, size_t(written.ptr - number));
        break;
    }
    case TYPE_FLOAT:
        WriteKeyLine(out, depth, number, size_t(FormatFloat(m_flValue, number, sizeof(number))));
        break;
    case TYPE_UINT64:
        WriteKeyLine(out, depth, number, size_t(FormatUint64(StoredUint64(), number)));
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
