// KeyValues trees as tree text, in the form the reader reads back.
//
// Every name and value is written in double quotes; a block is its name on
// one line, then '{', its children indented by one more tab, and '}'. Quotes
// are always escaped; backslashes too when the tree is written with escapes,
// which the node the write starts at decides for the whole tree, just as the
// root's flag decides it for a whole read.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "foundation/keyvalues.h"
#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "host/filesystem.h"
#include "keel/dbg.h"
#include "keel/keyvaluessystem.h"
#include "keel/memalloc.h"

namespace {

// Where the text goes: a host file, a buffer, or both. ok turns false at the
// first write that falls short, and nothing more is written.
struct TextTarget
{
    IHostFileSystem* fileSystem;
    FileHandle_t file;
    CUtlBuffer* buffer;
    bool ok;
};

void WriteTextTo(TextTarget& target, const char* data, int length)
{
    if (!target.ok || length <= 0)
        return;
    if (target.fileSystem && target.fileSystem->Write(data, length, target.file) != length)
        target.ok = false;
    if (target.buffer)
    {
        target.buffer->WriteBytes(data, length);
        if (!target.buffer->IsValid())
            target.ok = false;
    }
}

void WriteLiteral(TextTarget& target, const char* text)
{
    WriteTextTo(target, text, int(strlen(text)));
}

void WriteIndent(TextTarget& target, int depth)
{
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    const int perWrite = int(sizeof(tabs) - 1);
    for (; depth > 0; depth -= perWrite)
        WriteTextTo(target, tabs, depth < perWrite ? depth : perWrite);
}

// The text with a backslash before each double quote and, with escapes,
// before each backslash; nothing else changes.
void WriteEscapedText(TextTarget& target, const char* text, bool escapes)
{
    const char* run = text;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '"' || (escapes && *p == '\\'))
        {
            WriteTextTo(target, run, int(p - run));
            WriteLiteral(target, "\\");
            run = p;
        }
    }
    WriteTextTo(target, run, int(strlen(run)));
}

void WriteQuoted(TextTarget& target, const char* text, bool escapes)
{
    WriteLiteral(target, "\"");
    WriteEscapedText(target, text, escapes);
    WriteLiteral(target, "\"");
}

// One key line: indent, quoted name, two tabs, quoted value.
void WriteKeyLine(TextTarget& target, const KeyValues* key, int depth, const char* value, bool escapes)
{
    WriteIndent(target, depth);
    WriteQuoted(target, key->KeyName(), escapes);
    WriteLiteral(target, "\t\t");
    WriteQuoted(target, value, escapes);
    WriteLiteral(target, "\n");
}

// "%f", which is how floats are written; when that text would read back as
// another float (tiny values), the shortest text that reads back exactly.
void FormatFloat(float value, char* text, size_t size)
{
    snprintf(text, size, "%f", double(value));
    float readBack = float(strtod(text, nullptr));
    if (memcmp(&readBack, &value, sizeof(value)) == 0 || (isnan(readBack) && isnan(value)))
        return;
    for (int digits = 1; digits <= 9; ++digits)
    {
        snprintf(text, size, "%.*g", digits, double(value));
        readBack = float(strtod(text, nullptr));
        if (memcmp(&readBack, &value, sizeof(value)) == 0)
            return;
    }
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

void WriteValueLine(TextTarget& target, KeyValues* key, int depth, bool escapes)
{
    char number[64];
    switch (key->GetValueType())
    {
    case KeyValues::TYPE_STRING:
    {
        const char* value = key->ReadString(nullptr, "");
        if (*value)
            WriteKeyLine(target, key, depth, value, escapes);
        break;
    }
    case KeyValues::TYPE_INT:
        snprintf(number, sizeof(number), "%d", key->ReadInt());
        WriteKeyLine(target, key, depth, number, escapes);
        break;
    case KeyValues::TYPE_FLOAT:
        FormatFloat(key->ReadFloat(), number, sizeof(number));
        WriteKeyLine(target, key, depth, number, escapes);
        break;
    case KeyValues::TYPE_UINT64:
        snprintf(number, sizeof(number), "0x%016llX", static_cast<unsigned long long>(key->ReadUint64()));
        WriteKeyLine(target, key, depth, number, escapes);
        break;
    case KeyValues::TYPE_WIDESTRING:
    {
        char* utf8 = WideToUTF8Copy(key->ReadWideString(nullptr, L""));
        if (utf8)
        {
            WriteKeyLine(target, key, depth, utf8, escapes);
            g_pMemAlloc->Free(utf8);
        }
        break;
    }
    case KeyValues::TYPE_COLOR:
        DevMsg("KeyValues::RecursiveSaveToFile: TODO, missing code for TYPE_COLOR.\n");
        break;
    default:
        // Empty text, pointers and empty blocks have nothing to write.
        break;
    }
}

void SaveBlock(TextTarget& target, KeyValues* block, int depth, bool escapes)
{
    WriteIndent(target, depth);
    WriteQuoted(target, block->KeyName(), escapes);
    WriteLiteral(target, "\n");
    WriteIndent(target, depth);
    WriteLiteral(target, "{\n");
    for (KeyValues* child = block->FirstChild(); child && target.ok; child = child->NextSibling())
    {
        if (child->FirstChild())
            SaveBlock(target, child, depth + 1, escapes);
        else
            WriteValueLine(target, child, depth + 1, escapes);
    }
    WriteIndent(target, depth);
    WriteLiteral(target, "}\n");
}

}  // namespace

bool KeyValues::SaveToFile(IHostFileSystem* fileSystem, const char* path, const char* pathId)
{
    // The tree goes to a file beside the old one, which is replaced only
    // once the whole tree was stored: a full disk never leaves a cut file.
    CReplacingFileWriter writer(fileSystem, path, pathId);
    if (!writer.IsOpen())
    {
        DevMsg("KeyValues::SaveToFile: couldn't open file \"%s\" in path \"%s\".\n", path ? path : "NULL",
               pathId ? pathId : "NULL");
        return false;
    }
    TextTarget target{fileSystem, writer.Handle(), nullptr, true};
    SaveBlock(target, this, 0, EscapesEnabled());
    if (!writer.Commit(target.ok))
    {
        Warning("KeyValues::SaveToFile: couldn't write all of file \"%s\" in path \"%s\".\n", path ? path : "NULL",
                pathId ? pathId : "NULL");
        return false;
    }
    return true;
}

bool KeyValues::RecursiveSaveToBuffer(CUtlBuffer& out, int depth)
{
    TextTarget target{nullptr, FILESYSTEM_INVALID_HANDLE, &out, true};
    SaveBlock(target, this, depth, EscapesEnabled());
    return target.ok;
}
