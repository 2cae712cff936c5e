// KeyValues trees in a compact binary form, patched by update/delete/borrow
// trees, built from one-line brace text, cleaned of suffixed keys and
// unpacked into plain structures.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "foundation/keyvalues.h"
#include "foundation/keyvalues_tools.h"
#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

// Ends a sibling list in the binary form.
constexpr unsigned char kEndOfList = 11;
// Names and texts read from the binary form keep at most 1,023 characters,
// as many as the text reader keeps.
constexpr int kBinaryTextSize = 1024;
// A wide-string count is a signed 16-bit number.
constexpr int kMaxWideCharacters = 32767;
constexpr int kWordSize = 256;
// A key name that loses its suffix is kept up to 127 characters, plus the terminator.
constexpr int kSuffixNameSize = 128;

// ---- Binary writing ------------------------------------------------------------------

void WriteBinaryList(CUtlBuffer& out, KeyValues* node);

// Writes only the part after the type code and name, which WriteBinaryList has already put out.
// Each layout has to mirror the matching case in ReadBinaryValue, since the form stores no value
// sizes that would let a reader skip a mismatch.
void WriteBinaryValue(CUtlBuffer& out, KeyValues* node)
{
    switch (node->GetValueType())
    {
    case KeyValues::TYPE_NONE: WriteBinaryList(out, node->FirstChild()); break;
    case KeyValues::TYPE_STRING: out.WriteText(node->ReadString(nullptr, "")); break;
    case KeyValues::TYPE_INT:
    case KeyValues::TYPE_POINTER: out.PutInt(node->ReadInt()); break;
    case KeyValues::TYPE_FLOAT: out.PutFloat(node->ReadFloat()); break;
    case KeyValues::TYPE_WIDESTRING:
    {
        const wchar_t* text = node->ReadWideString(nullptr, L"");
        size_t length = wcslen(text);
        // Longer text cannot be counted in 16 bits: its end is cut.
        int count = length > size_t(kMaxWideCharacters) ? kMaxWideCharacters : int(length);
        out.PutShort(static_cast<short>(count));
        // Each character goes out as its low 16 bits, so the form uses two bytes per character
        // whatever the width of wchar_t.
        for (int i = 0; i < count; ++i)
            out.PutShort(static_cast<short>(text[i] & 0xFFFF));
        break;
    }
    case KeyValues::TYPE_COLOR:
    {
        Color32_t color = node->ReadColor();
        // The components are listed one by one to fix the order in the form as r, g, b, a,
        // independent of how Color32_t is laid out.
        const unsigned char bytes[4] = {color.r, color.g, color.b, color.a};
        out.WriteBytes(bytes, 4);
        break;
    }
    case KeyValues::TYPE_UINT64: out.PutInt64(int64_t(node->ReadUint64())); break;
    default: break;
    }
}

// Puts each sibling out as type code, name and value, then one end marker. An int key "a" holding
// 5 becomes the byte 2, the name, the int 5 and the byte 11. A null node gives the marker alone,
// which is how an empty block is stored. The marker can share the type code's place because type
// codes stay below TYPE_NUMTYPES, which is 8.
void WriteBinaryList(CUtlBuffer& out, KeyValues* node)
{
    for (; node && out.IsValid(); node = node->NextSibling())
    {
        out.PutUnsignedChar(static_cast<unsigned char>(node->GetValueType()));
        out.WriteText(node->KeyName());
        WriteBinaryValue(out, node);
    }
    out.PutUnsignedChar(kEndOfList);
}

// Looks at the next byte without consuming it; when no byte can be peeked the answer is false.
bool NextByteIs(CUtlBuffer& in, unsigned char value)
{
    const void* next = in.PeekPointer(1, 0);
    return next && *static_cast<const unsigned char*>(next) == value;
}

// ---- Patches -------------------------------------------------------------------------------

enum PatchMode_t { PATCH_ALL = 0, PATCH_UPDATE = 1, PATCH_DELETE = 2, PATCH_BORROW = 3 };

// Detaching comes first because Destroy also frees every sibling after the node: without it, the
// rest of the parent's children would go too.
void RemoveChild(KeyValues* parent, KeyValues* child)
{
    parent->DetachChild(child);
    KeyValues::Destroy(child);
}

// A block is never removed or replaced as a whole: an existing one is patched key by key in the
// same mode. A delete patch holding block "a" with value key "b" therefore removes "b" from "a"
// and keeps "a". A block the target lacks is added only by an update.
void ApplyBlockPatch(KeyValues* target, KeyValues* patchBlock, int mode)
{
    KeyValues* existing = target->LookupPath(patchBlock->KeyName(), false);
    if (existing)
        existing->ApplyPatch(patchBlock, mode);
    else if (mode == PATCH_UPDATE)
        target->AppendChild(patchBlock->Clone());
}

// The old key is removed in every mode, and the patch's value is not compared with it. In delete
// mode that is all; update and borrow then append a clone, so a replaced key moves to the end of
// the children.
void ApplyValuePatch(KeyValues* target, KeyValues* patchValue, int mode)
{
    KeyValues* existing = target->LookupPath(patchValue->KeyName(), false);
    if (existing)
        RemoveChild(target, existing);
    // Here existing only tells whether the key was there, as its node is already freed. For a key
    // "x" the target lacks, update adds it and borrow does nothing.
    if (mode == PATCH_UPDATE || (mode == PATCH_BORROW && existing))
        target->AppendChild(patchValue->Clone());
}

// ---- Brace text -------------------------------------------------------------------------------

bool IsWordSpace(char c)
{
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

// The next whitespace-separated word, cut to 255 characters, into word; its
// first character's position in *start. Returns the text after it, or null
// when no word is left.
const char* NextWord(const char* text, char* word, const char** start)
{
    while (*text && IsWordSpace(*text))
        ++text;
    if (!*text)
        return nullptr;
    *start = text;
    int length = 0;
    for (; *text && !IsWordSpace(*text); ++text)
    {
        // Characters beyond the buffer are still stepped over, so the tail of an overlong word is
        // not taken for the next word.
        if (length < kWordSize - 1)
            word[length++] = *text;
    }
    word[length] = '\0';
    return text;
}

// Declared early because it and ReadChildFromString call each other, one pair of calls per nesting
// level.
const char* FillFromString(KeyValues* node, const char* text, int depth);

// Reads a nested block into a new child of node; the text after it.
const char* ReadChildFromString(KeyValues* node, const char* name, const char* text, int depth)
{
    // Answering with the end of the text makes every enclosing FillFromString run out of words and
    // return, so parsing stops at once while the keys read so far stay in the tree.
    if (depth + 1 > KeyValues::MAX_BLOCK_DEPTH)
    {
        Warning("KeyValues::FromString: blocks nested deeper than %d\n", KeyValues::MAX_BLOCK_DEPTH);
        return text + strlen(text);
    }
    KeyValues* child = new KeyValues(name);
    text = FillFromString(child, text, depth + 1);
    node->AppendChild(child);
    return text;
}

void StoreWordValue(KeyValues* node, const char* key, const char* value)
{
    // The marker is five characters long, hence value + 5: "#int#42" stores the int 42, and
    // "#int#" without digits stores 0. The "#empty#" marker exists because a word split at
    // whitespace can never be empty itself.
    if (V_StringAfterPrefixNoCase(value, "#int#"))
        node->WriteInt(key, int(strtol(value + 5, nullptr, 10)));
    else if (V_CompareNoCase(value, "#empty#") == 0)
        node->WriteString(key, "");
    else
        node->WriteString(key, value);
}

// Reads key and value words in turn until a closing brace or the end of the text. A brace counts
// only as the first character of a word: in "a 1}" the value is "1}" and the block stays open. "a
// 1 b { c #int#2 }" gives the text key "a" and a block "b" holding the int key "c".
const char* FillFromString(KeyValues* node, const char* text, int depth)
{
    char key[kWordSize];
    char value[kWordSize];
    const char* start = text;
    for (;;)
    {
        const char* after = NextWord(text, key, &start);
        if (!after)
            return text + strlen(text);
        // Parsing goes on right after the brace, not after the word, so that "}}" closes two
        // blocks.
        if (key[0] == '}')
            return start + 1;
        // A brace where a key should stand opens a block with an empty name.
        if (key[0] == '{')
        {
            text = ReadChildFromString(node, "", start + 1, depth);
            continue;
        }
        // A last key with no word after it is dropped.
        const char* valueAfter = NextWord(after, value, &start);
        if (!valueAfter)
            return after + strlen(after);
        // The brace stands in place of the value: "{ a }" gives "a" an empty text and closes the
        // block.
        if (value[0] == '}')
        {
            node->WriteString(key, "");
            return start + 1;
        }
        if (value[0] == '{')
        {
            text = ReadChildFromString(node, key, start + 1, depth);
            continue;
        }
        StoreWordValue(node, key, value);
        text = valueAfter;
    }
}

// ---- Unpacking ------------------------------------------------------------------------------

// Reads count floats from "a b c ..." into out; all stay 0 unless every one was read.
void ScanFloats(const char* text, float* out, int count)
{
    // There is room for four numbers, so count must not exceed 4. Extra numbers in the text are
    // ignored, while "1 2" with a count of 3 gives three zeros; an empty text makes sscanf return
    // a negative number, which also gives zeros.
    float values[4] = {0, 0, 0, 0};
    int read = sscanf(text ? text : "", "%f %f %f %f", &values[0], &values[1], &values[2], &values[3]);
    for (int i = 0; i < count; ++i)
        out[i] = read >= count ? values[i] : 0.0f;
}

// Writes three floats scaled from 0..255 to 0..1 and leaves alpha out. The default text uses the
// same 0..255 scale: "255 51 0" gives 1, 0.2 and 0.
void UnpackColor(KeyValues* node, const UnpackField& field, float* out)
{
    const float scale = 1.0f / 255.0f;
    if (node->LookupPath(field.m_pKeyName, false))
    {
        Color32_t color = node->ReadColor(field.m_pKeyName, Color32_t{0, 0, 0, 0});
        out[0] = color.r * scale;
        out[1] = color.g * scale;
        out[2] = color.b * scale;
        return;
    }
    float values[3] = {0, 0, 0};
    // Unlike in ScanFloats, a partial default counts: "255" alone gives 1, 0, 0.
    if (field.m_pDefaultValue)
        sscanf(field.m_pDefaultValue, "%f %f %f", &values[0], &values[1], &values[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = values[i] * scale;
}

void UnpackOneField(KeyValues* node, const UnpackField& field, char* dest)
{
    const char* defaultText = field.m_pDefaultValue;
    // The vector and color cases write through this pointer, so their fields must be aligned for
    // float; the single float and int are copied with memcpy and need no alignment.
    float* floats = reinterpret_cast<float*>(dest);
    // The key's text, or the default's; numbers become text keys on the way.
    auto fieldText = [&]() { return node->ReadString(field.m_pKeyName, defaultText ? defaultText : ""); };
    switch (field.m_nFieldType)
    {
    case UNPACK_TYPE_FLOAT:
    {
        float value = node->ReadFloat(field.m_pKeyName, defaultText ? float(strtod(defaultText, nullptr)) : 0.0f);
        memcpy(dest, &value, sizeof(value));
        break;
    }
    case UNPACK_TYPE_INT:
    {
        int value = node->ReadInt(field.m_pKeyName, defaultText ? int(strtol(defaultText, nullptr, 10)) : 0);
        memcpy(dest, &value, sizeof(value));
        break;
    }
    case UNPACK_TYPE_STRING:
        // With no room even for a terminator, nothing is written.
        if (field.m_nFieldSize > 0)
            V_CopyBounded(dest, fieldText(), field.m_nFieldSize);
        break;
    case UNPACK_TYPE_VECTOR_COLOR: UnpackColor(node, field, floats); break;
    case UNPACK_TYPE_VECTOR: ScanFloats(fieldText(), floats, 3); break;
    case UNPACK_TYPE_FOUR_FLOATS: ScanFloats(fieldText(), floats, 4); break;
    case UNPACK_TYPE_TWO_FLOATS: ScanFloats(fieldText(), floats, 2); break;
    default: break;
    }
}

}  // namespace

// ---- Binary form ------------------------------------------------------------------------------

bool KeyValues::WriteAsBinary(CUtlBuffer& out)
{
    if (out.IsText() || !out.IsValid())
        return false;
    WriteBinaryList(out, this);
    return out.IsValid();
}

bool KeyValues::ReadAsBinary(CUtlBuffer& in)
{
    return ReadBinaryList(in, 0);
}

bool KeyValues::ReadBinaryList(CUtlBuffer& in, int depth)
{
    if (in.IsText() || !in.IsValid())
        return false;
    // The order matters: ClearFields drops the pointers without freeing, so whatever they own has
    // to be freed before it.
    RemoveEverything();
    ClearFields();

    unsigned char type = in.GetUnsignedChar();
    // A list with nothing but the marker leaves this node cleared and unnamed.
    if (type == kEndOfList)
        return in.IsValid();

    // Shared by names and text values: Rename has turned the name into symbols before
    // ReadBinaryValue overwrites it. Each nesting level has its own buffer, and the depth limit
    // allows 65 levels (0 to 64), so these take at most 65 KB of stack.
    char text[kBinaryTextSize];
    for (KeyValues* node = this;;)
    {
        // Set before the value is read, because ReadBinaryValue chooses the layout by it.
        node->m_iDataType = type;
        in.ReadText(text, sizeof(text));
        node->Rename(text);
        if (!node->ReadBinaryValue(in, depth, text, int(sizeof(text))) || !in.IsValid())
            return false;

        type = in.GetUnsignedChar();
        if (!in.IsValid())
            return false;
        if (type == kEndOfList)
            return true;
        // Linked before it is filled, so that after a read error the partial node still belongs to
        // the list and is freed with it.
        node->m_pPeer = new KeyValues("");
        node = node->m_pPeer;
    }
}

// Relies on a freshly cleared node, as StoreUint64 needs empty string storage. Most cases answer
// true even if the buffer ran short; the caller's check of in.IsValid() catches that.
bool KeyValues::ReadBinaryValue(CUtlBuffer& in, int depth, char* text, int textSize)
{
    switch (m_iDataType)
    {
    case TYPE_NONE: return ReadBinaryBlock(in, depth);
    case TYPE_STRING:
        in.ReadText(text, textSize);
        SetStringValue(text);
        return true;
    case TYPE_INT: m_iValue = in.GetInt(); return true;
    case TYPE_FLOAT: m_flValue = in.GetFloat(); return true;
    // Going through uint32_t prevents sign extension: 0x80000000 stays that value in a 64-bit
    // pointer instead of gaining a high half of ones.
    case TYPE_POINTER: m_pValue = reinterpret_cast<void*>(uintptr_t(uint32_t(in.GetInt()))); return true;
    case TYPE_COLOR: in.ReadBytes(m_Color, 4); return true;
    case TYPE_WIDESTRING: return ReadBinaryWideString(in);
    case TYPE_UINT64: StoreUint64(uint64_t(in.GetInt64())); return true;
    default: return false;  // an unknown type code: the data is damaged
    }
}

bool KeyValues::ReadBinaryBlock(CUtlBuffer& in, int depth)
{
    if (NextByteIs(in, kEndOfList))
    {
        // An empty block: no unnamed child stands for it.
        in.GetUnsignedChar();
        return true;
    }
    // Tested after the empty block, so an empty block is accepted even at depth 64, where one with
    // keys is refused.
    if (depth + 1 > MAX_BLOCK_DEPTH)
        return false;
    m_pSub = new KeyValues("");
    return m_pSub->ReadBinaryList(in, depth + 1);
}

bool KeyValues::ReadBinaryWideString(CUtlBuffer& in)
{
    const int count = in.GetShort();
    // A negative count cannot be a string's length: the data is damaged.
    if (count < 0)
        return false;
    // The count is at most 32,767, so adding one for the terminator cannot overflow.
    m_wsValue = static_cast<wchar_t*>(g_pMemAlloc->Alloc(sizeof(wchar_t) * size_t(count + 1)));
    for (int i = 0; i < count; ++i)
        m_wsValue[i] = wchar_t(in.GetShort());
    m_wsValue[count] = 0;
    return true;
}

// ---- Patches ------------------------------------------------------------------------------------

void KeyValues::ApplyPatch(KeyValues* patch, int mode)
{
    if (!patch)
        return;
    if (mode == PATCH_ALL)
    {
        // The order must follow PatchMode_t, as the mode is PATCH_UPDATE + i: "delete" at index 1
        // gives 2. It is also the order of application, so a value key added by "update" is
        // removed again if "delete" names it.
        static const char* const blocks[] = {"update", "delete", "borrow"};
        for (int i = 0; i < 3; ++i)
        {
            KeyValues* part = patch->LookupPath(blocks[i], false);
            if (part)
                ApplyPatch(part, PATCH_UPDATE + i);
        }
        return;
    }
    // Blocks go before values: when a patch has both under one name, the value ends up replacing
    // the patched block.
    for (KeyValues* block = patch->FirstBlockChild(); block; block = block->NextBlockSibling())
        ApplyBlockPatch(this, block, mode);
    for (KeyValues* value = patch->FirstValueChild(); value; value = value->NextValueSibling())
        ApplyValuePatch(this, value, mode);
}

// ---- Brace text and suffixes -----------------------------------------------------------------------

KeyValues* KeyValues::FromString(const char* name, const char* text, const char** end)
{
    KeyValues* node = new KeyValues(name ? name : "");
    // A closing brace at the top level ends parsing too: for "a 1 } rest", *end points at " rest".
    const char* stop = FillFromString(node, text ? text : "", 0);
    if (end)
        *end = stop;
    return node;
}

bool KeyValues::ProcessSuffixKeys(const char* suffix)
{
    if (!suffix)
        return false;
    const int suffixLength = int(strlen(suffix));
    for (KeyValues* child = FirstChild(); child; child = child->NextSibling())
    {
        // Deeper keys are handled before this child's own name.
        child->ProcessSuffixKeys(suffix);
        const char* name = child->KeyName();
        const char* found = V_FindSubstringNoCase(name, suffix);
        if (suffixLength == 0 || !found || found[suffixLength] != '\0')
            continue;
        char shortName[kSuffixNameSize];
        // The size counts the terminator: "wide_x" with the suffix "_x" copies with size 5, giving
        // "wide".
        V_CopyBounded(shortName, name, int(found - name) + 1 < kSuffixNameSize ? int(found - name) + 1
                                                                                 : kSuffixNameSize);
        KeyValues* replaced = LookupPath(shortName, false);
        // The suffixed key wins over a plain one of the same name. The child itself is never
        // removed here, so the loop can still step on from it.
        if (replaced && replaced != child)
            RemoveChild(this, replaced);
        child->Rename(shortName);
    }
    // Tells whether the node has children, not whether a key was renamed.
    return FirstChild() != nullptr;
}

// ---- Unpacking ----------------------------------------------------------------------------------------

void KeyValues::UnpackIntoStructure(const UnpackField* table, void* dest)
{
    char* base = static_cast<char*>(dest);
    // The table ends at the first entry without a key name; a null table writes nothing. Offsets
    // count bytes from dest.
    for (const UnpackField* field = table; field && field->m_pKeyName; ++field)
        UnpackOneField(this, *field, base + field->m_nFieldOffset);
}
