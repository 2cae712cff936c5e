// A human-readable listing of a KeyValues tree through a dump context.
#include <stdio.h>
#include <wchar.h>

#include "foundation/convarref.h"
#include "foundation/keyvalues.h"
#include "foundation/keyvalues_tools.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

// Formats "%ls [wstring, len = %d]" into memory of its own size.
char* FormatWideValue(const wchar_t* text)
{
    // Four bytes per character cover its longest UTF-8 form, and 64 more the suffix and
    // terminator: a length of 5 gives 84 bytes, 20 of them needed for the suffix and its NUL.
    int length = int(wcslen(text));
    size_t size = size_t(length) * 4 + 64;
    char* formatted = static_cast<char*>(g_pMemAlloc->Alloc(size));
    // A negative result means a character has no form in the current locale; the value then prints
    // as empty text.
    if (snprintf(formatted, size, "%ls [wstring, len = %d]", text, length) < 0)
        formatted[0] = '\0';
    return formatted;
}

}  // namespace

// Writes a block's own values before its nested blocks, both one level deeper than its name. The
// first false from the context ends the whole walk, and blocks already begun then get no KvEndKey.
bool KeyValues::Dump(IKeyValuesDumpContext* context, int depth)
{
    if (!context->KvBeginKey(this, depth))
        return false;
    for (KeyValues* value = FirstValueChild(); value; value = value->NextValueSibling())
    {
        if (!context->KvWriteValue(value, depth + 1))
            return false;
    }
    for (KeyValues* block = FirstBlockChild(); block; block = block->NextBlockSibling())
    {
        if (!block->Dump(context, depth + 1))
            return false;
    }
    return context->KvEndKey(this, depth);
}

bool IKeyValuesDumpContextAsText::KvBeginKey(KeyValues* key, int depth)
{
    if (!KvWriteIndent(depth))
        return false;
    if (!key)
        return KvWriteText("<< NULL >>\n");
    return KvWriteText(key->KeyName()) && KvWriteText(" {\n");
}

bool IKeyValuesDumpContextAsText::KvWriteValue(KeyValues* key, int depth)
{
    if (!KvWriteIndent(depth))
        return false;
    if (!key)
        return KvWriteText("<< NULL >>\n");
    if (!KvWriteText(key->KeyName()) || !KvWriteText(" "))
        return false;

    // Stays empty for texts, which are written directly because they may exceed 128 bytes, and for
    // types without a case; the last line then adds just the line break.
    char text[128] = "";
    switch (key->GetValueType())
    {
    case KeyValues::TYPE_STRING:
        if (!KvWriteText(key->ReadString(nullptr, "")))
            return false;
        break;
    case KeyValues::TYPE_INT:
    {
        int value = key->ReadInt();
        // The hexadecimal form shows the bit pattern, so -1 prints as "int( -1 = 0xFFFFFFFF )".
        snprintf(text, sizeof(text), "int( %d = 0x%X )", value, unsigned(value));
        break;
    }
    case KeyValues::TYPE_FLOAT: snprintf(text, sizeof(text), "float( %f )", double(key->ReadFloat())); break;
    case KeyValues::TYPE_POINTER: snprintf(text, sizeof(text), "ptr( 0x%p )", key->ReadPointer()); break;
    case KeyValues::TYPE_WIDESTRING:
    {
        char* formatted = FormatWideValue(key->ReadWideString(nullptr, L""));
        bool written = KvWriteText(formatted);
        g_pMemAlloc->Free(formatted);
        if (!written)
            return false;
        break;
    }
    case KeyValues::TYPE_UINT64:
    {
        unsigned long long value = key->ReadUint64();
        snprintf(text, sizeof(text), "u64( %lld = 0x%llX )", static_cast<long long>(value), value);
        break;
    }
    default: break;
    }
    return (!text[0] || KvWriteText(text)) && KvWriteText("\n");
}

bool IKeyValuesDumpContextAsText::KvEndKey(KeyValues* key, int depth)
{
    // KvBeginKey opened no brace for a null key, so none is closed.
    if (!key)
        return true;
    return KvWriteIndent(depth) && KvWriteText("}\n");
}

bool IKeyValuesDumpContextAsText::KvWriteIndent(int depth)
{
    for (int i = 0; i < depth; ++i)
    {
        if (!KvWriteText("  "))
            return false;
    }
    return true;
}

bool CKeyValuesDumpContextAsDevMsg::KvBeginKey(KeyValues* key, int depth)
{
    static ConVarRef developer("developer", true);
    // Returning false here makes Dump stop before this block's name is written: level 2 with
    // developer at 1 prints nothing. An unbound variable doesn't block the output.
    if (developer.IsBound() && developer.GetInt() < m_nDeveloperLevel)
        return false;
    return IKeyValuesDumpContextAsText::KvBeginKey(key, depth);
}

bool CKeyValuesDumpContextAsDevMsg::KvWriteText(const char* text)
{
    // The text goes in as an argument, so a percent sign in a key or value prints as it is.
    if (m_nDeveloperLevel <= 0)
        Msg("%s", text);
    else
        DevMsg("%s", text);
    return true;
}
