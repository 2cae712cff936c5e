/*
 * Implements a tree of named, typed values in which m_pSub leads to a node's first child and
 * m_pPeer to its next sibling. Reads and writes by path go from component to symbol to child:
 * names become host symbols through a per-thread cache, and children are compared by symbol rather
 * than by text. A node owns its text, wide text and 64-bit value in separate g_pMemAlloc blocks,
 * except text kept inside the node, while the nodes themselves come from keynodememory. Destroying
 * a node takes its children and its following siblings with it, so code that unlinks one must
 * clear its links first. ReadString and ReadWideString may convert the stored value in place; the
 * other readers leave it as it is.
 */
#include "foundation/keyvalues.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/keynamehash.h"
#include "foundation/keynodememory.h"
#include "foundation/numericcast.h"
#include "keel/memalloc.h"

namespace {

// Longest path component looked up.
constexpr int kMaxComponentLength = 255;

// The copy comes from g_pMemAlloc, so it has to go back through FreeBlock and not through the node
// memory functions. A null text is not accepted; callers put an empty string in its place.
char* CopyText(const char* text)
{
    size_t bytes = strlen(text) + 1;
    char* copy = static_cast<char*>(g_pMemAlloc->Alloc(bytes));
    memcpy(copy, text, bytes);
    return copy;
}

wchar_t* CopyWideText(const wchar_t* text)
{
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = static_cast<wchar_t*>(g_pMemAlloc->Alloc(bytes));
    memcpy(copy, text, bytes);
    return copy;
}

void FreeBlock(void* block)
{
    if (block)
        g_pMemAlloc->Free(block);
}

// The host's symbols of names looked up by path or given to new keys, per
// thread and without a lock. The host keeps a name's symbols for the life of
// the process, so a name is asked for again only once another name took its
// entry; a name the host does not know yet is not kept, since a later lookup
// may find it.
class LookupSymbolCache
{
public:
    // The symbol ignoring letter case.
    HKeySymbol Find(const char* name, size_t length, bool create)
    {
        // An entry has 23 bytes for the name, so names of up to 22 bytes are cached and longer
        // ones go to the host each time. The bound also keeps length + 1 within the entry's
        // one-byte length. The host gets no length, so name must be null-terminated.
        if (length >= sizeof(Entry::text))
            return KeyValuesSystem()->GetSymbolForString(name, create);
        Entry& entry = EntryOf(name, length);
        if (Holds(entry, name, length))
            return entry.symbol;
        const HKeySymbol symbol = KeyValuesSystem()->GetSymbolForString(name, create);
        // The case-preserving symbol is not known here. Marking it invalid makes a later FindBoth
        // of the same name ask the host for it rather than return a wrong one.
        if (symbol != INVALID_KEY_SYMBOL)
            Keep(entry, name, length, symbol, INVALID_KEY_SYMBOL);
        return symbol;
    }

    // Both symbols of a name, made when new: the one of the name as written
    // is returned, the one ignoring letter case goes to nameSymbol.
    HKeySymbol FindBoth(const char* name, size_t length, HKeySymbol& nameSymbol)
    {
        if (length >= sizeof(Entry::text))
            return KeyValuesSystem()->GetSymbolForStringCaseSensitive(nameSymbol, name, true);
        Entry& entry = EntryOf(name, length);
        // The cache is keyed by the exact bytes, so "Name" and "name" are different entries even
        // where the host gives them one case-insensitive symbol. An entry filled by Find lacks the
        // case symbol and counts as a miss here.
        if (Holds(entry, name, length) && entry.caseSymbol != INVALID_KEY_SYMBOL)
        {
            nameSymbol = entry.symbol;
            return entry.caseSymbol;
        }
        const HKeySymbol caseSymbol = KeyValuesSystem()->GetSymbolForStringCaseSensitive(nameSymbol, name, true);
        if (nameSymbol != INVALID_KEY_SYMBOL && caseSymbol != INVALID_KEY_SYMBOL)
            Keep(entry, name, length, nameSymbol, caseSymbol);
        return caseSymbol;
    }

private:
    // Must stay a power of two, since EntryOf masks the hash with kEntries - 1: a hash ending in
    // 0x1F2 lands in entry 0xF2, which is 242.
    static constexpr uint32_t kEntries = 256;

    // Each hash slot has one entry, so a name that falls on a taken slot replaces the one before
    // it.
    struct Entry
    {
        uint32_t hash;
        HKeySymbol symbol;
        HKeySymbol caseSymbol;  // INVALID_KEY_SYMBOL until asked for
        uint8_t length;         // the name's length + 1; 0 for a free entry
        char text[23];
    };

    // Also leaves the hash in m_nHash, which Holds and Keep read. Both must therefore follow an
    // EntryOf call for the same name, with no call for another name in between.
    Entry& EntryOf(const char* name, size_t length)
    {
        m_nHash = HashKeyName(name, length);
        return m_Entries[m_nHash & (kEntries - 1)];
    }
    bool Holds(const Entry& entry, const char* name, size_t length) const
    {
        // Comparing with length + 1 keeps a free entry, whose length is 0, from matching an empty
        // name, which is stored as 1. The bytes are compared last, once length and hash agree.
        return entry.length == length + 1 && entry.hash == m_nHash && memcmp(entry.text, name, length) == 0;
    }
    void Keep(Entry& entry, const char* name, size_t length, HKeySymbol symbol, HKeySymbol caseSymbol)
    {
        entry.hash = m_nHash;
        entry.length = uint8_t(length + 1);
        memcpy(entry.text, name, length);
        entry.symbol = symbol;
        entry.caseSymbol = caseSymbol;
    }

    uint32_t m_nHash = 0;  // of the name EntryOf was last given
    Entry m_Entries[kEntries] = {};
};

LookupSymbolCache& ThreadSymbolCache()
{
    static thread_local LookupSymbolCache cache;
    return cache;
}

HKeySymbol LookupSymbol(const char* name, size_t length, bool create)
{
    return ThreadSymbolCache().Find(name, length, create);
}

// strtol's result in the int range, as on the 32-bit deliverable.
int ClampLong(long value)
{
    // Matters where long has 64 bits: 3000000000 becomes 2147483647. Where long has 32 bits,
    // strtol has already limited the value.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

}  // namespace

// ---- Life cycle --------------------------------------------------------------------

void* KeyValues::operator new(size_t size)
{
    return keynodememory::AllocateOwn(size);
}

// The extra arguments are ignored. Both forms of new must use AllocateOwn, because freeing a node
// reads the header that it puts in front of the memory.
void* KeyValues::operator new(size_t size, int, const char*, int)
{
    return keynodememory::AllocateOwn(size);
}

// Works for nodes carved from an arena as well as for those made by new, as Free tells them apart
// by the header.
void KeyValues::operator delete(void* memory)
{
    keynodememory::Free(memory);
}

// The counterpart of the four-argument new, which the language calls if a constructor throws in
// such an expression.
void KeyValues::operator delete(void* memory, int, const char*, int)
{
    keynodememory::Free(memory);
}

KeyValues::KeyValues(const char* name) : KeyValues()
{
    Rename(name);
}

KeyValues::KeyValues(const char* name, const char* firstKey, int firstValue) : KeyValues(name)
{
    WriteInt(firstKey, firstValue);
}

KeyValues::KeyValues(const char* name, const char* firstKey, int firstValue, const char* secondKey, int secondValue)
    : KeyValues(name)
{
    WriteInt(firstKey, firstValue);
    WriteInt(secondKey, secondValue);
}

KeyValues::KeyValues(const char* name, const char* firstKey, const char* firstValue) : KeyValues(name)
{
    WriteString(firstKey, firstValue);
}

KeyValues::KeyValues(const char* name, const char* firstKey, const char* firstValue, const char* secondKey,
                     const char* secondValue)
    : KeyValues(name)
{
    WriteString(firstKey, firstValue);
    WriteString(secondKey, secondValue);
}

KeyValues::KeyValues(const char* name, const char* firstKey, const wchar_t* firstValue) : KeyValues(name)
{
    WriteWideString(firstKey, firstValue);
}

// One batch serves the whole walk, and its destructor settles the count of the last block after
// the node itself has been freed.
void KeyValues::Destroy(KeyValues* node)
{
    KeyNodeFreeBatch batch;
    DestroyInto(node, batch);
}

// Takes the siblings after node along with its children, so a node that is to go alone must have
// m_pPeer cleared before. The destructor is called by hand because batch.Free gives back memory
// and runs no destructor.
void KeyValues::DestroyInto(KeyValues* node, KeyNodeFreeBatch& batch)
{
    if (!node)
        return;
    node->RemoveEverythingInto(batch);
    node->~KeyValues();
    batch.Free(node);
}

// Frees the list from first up to a null link or stop, where stop is the node the list hangs from.
// Calls nest with the depth of the tree, not with the length of a list.
void KeyValues::DestroyChain(KeyValues* first, const KeyValues* stop, KeyNodeFreeBatch& batch)
{
    // One node at a time, so that long sibling lists do not nest calls.
    KeyValues* node = first;
    while (node && node != stop)
    {
        // Read now, since node's memory is gone by the time the loop moves on.
        KeyValues* const next = node->m_pPeer;
        // The keys of a tree read from text are nearly all values whose
        // text, if any, lies in the node itself, or blocks: with nothing of
        // their own to free, they go straight back after their children,
        // without the node being written to.
        if (!node->m_wsValue && (!node->m_sValue || node->HasInlineText()))
        {
            if (node->m_pSub)
                DestroyChain(node->m_pSub, node, batch);
            node->~KeyValues();
            batch.Free(node);
        }
        else
        {
            // Without this, DestroyInto would free the rest of the list as well, and next would
            // point to freed memory.
            node->m_pPeer = nullptr;
            DestroyInto(node, batch);
        }
        node = next;
    }
}

void KeyValues::RemoveEverything()
{
    KeyNodeFreeBatch batch;
    RemoveEverythingInto(batch);
}

// Frees the children, the siblings after this node and the value strings, but keeps the name and
// m_iDataType. Both links are cleared before the walks, so the node does not point to nodes
// already freed.
void KeyValues::RemoveEverythingInto(KeyNodeFreeBatch& batch)
{
    KeyValues* children = m_pSub;
    KeyValues* siblings = m_pPeer;
    m_pSub = nullptr;
    m_pPeer = nullptr;
    DestroyChain(children, this, batch);
    DestroyChain(siblings, this, batch);
    FreeValueStrings();
}

// Forgets the pointers without freeing anything, so whatever they own must have been freed or
// handed to another node beforehand.
void KeyValues::ClearFields()
{
    m_sValue = nullptr;
    m_wsValue = nullptr;
    m_pValue = nullptr;
    m_iDataType = TYPE_NONE;
    m_bHasEscapeSequences = 0;
    m_pPeer = nullptr;
    m_pSub = nullptr;
    m_pChain = nullptr;
    SetSymbols(INVALID_KEY_SYMBOL, INVALID_KEY_SYMBOL);
}

void KeyValues::FreeValueStrings()
{
    // Inline text is part of the node's own memory and was not allocated by g_pMemAlloc, so it
    // must not be given to it. The pointer is cleared below in either case, which also keeps a
    // second call harmless.
    if (!HasInlineText())
        FreeBlock(m_sValue);
    FreeBlock(m_wsValue);
    m_sValue = nullptr;
    m_wsValue = nullptr;
}

// For TYPE_UINT64, m_sValue points to the eight raw bytes of the number, not to text. Call this
// for that type alone, as another leaves the pointer null or on a string.
uint64_t KeyValues::StoredUint64() const
{
    uint64_t value;
    memcpy(&value, m_sValue, sizeof(value));
    return value;
}

// Overwrites m_sValue without freeing it, so ResetValue has to come first, as in WriteUint64.
void KeyValues::StoreUint64(uint64_t value)
{
    m_sValue = static_cast<char*>(g_pMemAlloc->Alloc(sizeof(value)));
    memcpy(m_sValue, &value, sizeof(value));
}

// Frees the old strings at once. A new value that may come from them must be copied before this
// call.
void KeyValues::ResetValue(types_t type)
{
    FreeValueStrings();
    m_iDataType = static_cast<unsigned char>(type);
}

// ---- Name ----------------------------------------------------------------------------

void KeyValues::Rename(const char* name)
{
    // A null name is stored as an empty one.
    const char* text = name ? name : "";
    HKeySymbol nameSymbol = INVALID_KEY_SYMBOL;
    const HKeySymbol caseSymbol = ThreadSymbolCache().FindBoth(text, strlen(text), nameSymbol);
    SetSymbols(nameSymbol, caseSymbol);
}

// Uses the case-preserving symbol, so the name comes back as it was written. The string belongs to
// the host's symbol table, and the caller must not free it.
const char* KeyValues::KeyName() const
{
    HKeySymbol symbol = GetCaseSymbol();
    return symbol == INVALID_KEY_SYMBOL ? "" : KeyValuesSystem()->GetStringForSymbol(symbol);
}

// ---- Navigation -----------------------------------------------------------------------

KeyValues* KeyValues::LastChild() const
{
    // Walks the whole child list, so appending in a loop through it costs more with each child;
    // CopyChildren keeps its own tail for that reason.
    KeyValues* last = m_pSub;
    while (last && last->m_pPeer)
        last = last->m_pPeer;
    return last;
}

// On true, previous is null if child comes first. On false it is left at the last child, so
// callers must test the result before using it.
bool KeyValues::FindPreviousChild(const KeyValues* child, KeyValues** previous) const
{
    *previous = nullptr;
    for (KeyValues* node = m_pSub; node; node = node->m_pPeer)
    {
        if (node == child)
            return true;
        *previous = node;
    }
    return false;
}

// The child's own m_pPeer is not touched: a node that heads a list brings the whole list in, which
// CopyTree relies on.
void KeyValues::AppendChild(KeyValues* child)
{
    KeyValues* last = LastChild();
    if (last)
        last->m_pPeer = child;
    else
        m_pSub = child;
}

// The child is not freed and passes to the caller. Nothing happens if it is null or not a direct
// child.
void KeyValues::DetachChild(KeyValues* child)
{
    KeyValues* previous;
    if (!child || !FindPreviousChild(child, &previous))
        return;
    if (previous)
        previous->m_pPeer = child->m_pPeer;
    else
        m_pSub = child->m_pPeer;
    // A later Destroy of the child would otherwise free the siblings that stay here.
    child->m_pPeer = nullptr;
}

KeyValues* KeyValues::CreateChild(const char* name)
{
    KeyValues* child = new KeyValues(name);
    child->m_bHasEscapeSequences = m_bHasEscapeSequences;
    AppendChild(child);
    return child;
}

KeyValues* KeyValues::CreateNumberedChild()
{
    // The largest of every child's number (a name that is no number counts as
    // 0), so negative names count too; 0 for no children gives "1".
    long largest = 0;
    // Lets the first child replace the starting 0 even when its number is negative: a lone "-7"
    // gives "-6", while "3", "-7" and "abc" give "4".
    bool first = true;
    for (KeyValues* child = m_pSub; child; child = child->m_pPeer)
    {
        long number = strtol(child->KeyName(), nullptr, 10);
        if (first || number > largest)
            largest = number;
        first = false;
    }
    // Keeps the + 1 below within int: 2147483647 is lowered to 2147483646 and the name becomes
    // "2147483647".
    if (largest >= INT_MAX)
        largest = INT_MAX - 1;
    if (largest < INT_MIN)
        largest = INT_MIN;
    char name[16];
    snprintf(name, sizeof(name), "%d", int(largest) + 1);
    return CreateChild(name);
}

// Follows path one component at a time: "a/b" finds a under this node and then b under a. A null
// or empty path gives this node, and a trailing slash changes nothing. An empty component, as in
// "a//b", is looked up as a key with an empty name.
KeyValues* KeyValues::LookupPathComponents(const char* path, bool create)
{
    KeyValues* node = this;
    const char* rest = path;
    while (rest && *rest)
    {
        const char* slash = strchr(rest, '/');
        size_t length = slash ? size_t(slash - rest) : strlen(rest);
        char name[kMaxComponentLength + 1];
        // A longer component is cut to 255 bytes, yet the walk skips past all of it, so names that
        // agree in their first 255 bytes lead to the same key.
        size_t kept = length < size_t(kMaxComponentLength) ? length : size_t(kMaxComponentLength);
        memcpy(name, rest, kept);
        name[kept] = '\0';

        // Without create, a name the host has no symbol for cannot belong to any child, so the
        // search ends without walking the list. The result can be null with create too, which is
        // why the writers test it.
        HKeySymbol symbol = LookupSymbol(name, kept, create);
        if (symbol == INVALID_KEY_SYMBOL)
            return nullptr;
        KeyValues* found = node->FindChildBySymbol(symbol);
        if (!found)
        {
            if (!create)
                return nullptr;
            found = new KeyValues(name);
            node->AppendChild(found);
            // A node that gains a child by path becomes a block. A text it held stays owned
            // through m_sValue until FreeValueStrings runs.
            node->m_iDataType = TYPE_NONE;
        }
        node = found;
        rest = slash ? slash + 1 : nullptr;
    }
    return node;
}

KeyValues* KeyValues::FindChildBySymbol(HKeySymbol symbol) const
{
    // The symbol as the name field holds it, compared with each child's field
    // as it stands; no child holds a symbol the field cannot.
    if (symbol != INVALID_KEY_SYMBOL && (symbol < 0 || uint32_t(symbol) >= kNoSymbol24))
        return nullptr;
    const uint32_t field = symbol == INVALID_KEY_SYMBOL ? kNoSymbol24 : uint32_t(symbol);
    // The first match wins, so of several children with the same name a path reaches the earliest.
    // Names that differ just in letter case match as well.
    for (KeyValues* child = m_pSub; child; child = child->m_pPeer)
    {
        if (child->m_iKeyName == field)
            return child;
    }
    return nullptr;
}

// With two children, index 2 puts the new one last, while index 3 does nothing. In that case the
// child still belongs to the caller, who gets no sign of it.
void KeyValues::InsertChildAt(int index, KeyValues* child)
{
    if (!child || index < 0)
        return;
    if (index == 0)
    {
        child->m_pPeer = m_pSub;
        m_pSub = child;
        return;
    }
    KeyValues* before = m_pSub;
    for (int i = 1; before && i < index; ++i)
        before = before->m_pPeer;
    if (!before)
        return;
    child->m_pPeer = before->m_pPeer;
    before->m_pPeer = child;
}

bool KeyValues::HasChild(const KeyValues* child) const
{
    KeyValues* previous;
    return child && FindPreviousChild(child, &previous);
}

// Does not free oldChild, which leaves the tree with its own children and passes to the caller.
// The m_pPeer of newChild is overwritten, so it must not be linked into another list.
void KeyValues::ReplaceChild(KeyValues* oldChild, KeyValues* newChild)
{
    KeyValues* previous;
    if (!oldChild || !newChild || !FindPreviousChild(oldChild, &previous))
        return;
    newChild->m_pPeer = oldChild->m_pPeer;
    if (previous)
        previous->m_pPeer = newChild;
    else
        m_pSub = newChild;
    oldChild->m_pPeer = nullptr;
}

// Puts the child's children in its place and frees the child: eliding B from A, B(x, y), C leaves
// A, x, y, C. A child without children is simply removed.
void KeyValues::ElideChild(KeyValues* child)
{
    KeyValues* previous;
    if (!child || !FindPreviousChild(child, &previous))
        return;
    KeyValues* replacement = child->m_pSub ? child->m_pSub : child->m_pPeer;
    if (child->m_pSub)
        child->LastChild()->m_pPeer = child->m_pPeer;
    if (previous)
        previous->m_pPeer = replacement;
    else
        m_pSub = replacement;
    // Both links now belong to this node's list, and Destroy would follow them and free nodes
    // still in use.
    child->m_pSub = nullptr;
    child->m_pPeer = nullptr;
    Destroy(child);
}

// Unlike RemoveEverything, leaves the siblings and the value strings alone, but turns the node
// into a block.
void KeyValues::ClearChildren()
{
    KeyValues* children = m_pSub;
    m_pSub = nullptr;
    KeyNodeFreeBatch batch;
    DestroyChain(children, this, batch);
    m_iDataType = TYPE_NONE;
}

// TYPE_NONE is what marks a block here and in the three walks below, so a key whose value was
// never set counts as a block too.
KeyValues* KeyValues::FirstBlockChild() const
{
    KeyValues* child = m_pSub;
    while (child && child->m_iDataType != TYPE_NONE)
        child = child->m_pPeer;
    return child;
}

KeyValues* KeyValues::NextBlockSibling() const
{
    KeyValues* sibling = m_pPeer;
    while (sibling && sibling->m_iDataType != TYPE_NONE)
        sibling = sibling->m_pPeer;
    return sibling;
}

KeyValues* KeyValues::FirstValueChild() const
{
    KeyValues* child = m_pSub;
    while (child && child->m_iDataType == TYPE_NONE)
        child = child->m_pPeer;
    return child;
}

KeyValues* KeyValues::NextValueSibling() const
{
    KeyValues* sibling = m_pPeer;
    while (sibling && sibling->m_iDataType == TYPE_NONE)
        sibling = sibling->m_pPeer;
    return sibling;
}

// ---- Getters ----------------------------------------------------------------------------

KeyValues::types_t KeyValues::GetValueType(const char* path)
{
    // A missing key and a block both give TYPE_NONE; callers that must tell them apart need
    // another lookup.
    KeyValues* key = LookupPath(path, false);
    return key ? static_cast<types_t>(key->m_iDataType) : TYPE_NONE;
}

bool KeyValues::IsEmpty(const char* path)
{
    KeyValues* key = LookupPath(path, false);
    return !key || (key->m_iDataType == TYPE_NONE && !key->m_pSub);
}

// A number or wide text is converted and stored back, so the key is TYPE_STRING afterwards: a
// float 1.5 becomes "1.500000" for later reads too. The returned text belongs to the key and lasts
// until its value is replaced. Blocks and colours give the default.
const char* KeyValues::ReadString(const char* path, const char* defaultValue)
{
    KeyValues* key = LookupPath(path, false);
    if (!key)
        return defaultValue;
    char text[512];
    switch (key->m_iDataType)
    {
    case TYPE_STRING:
        return key->m_sValue ? key->m_sValue : "";
    case TYPE_INT:
    case TYPE_POINTER:
        snprintf(text, 64, "%d", key->m_iValue);
        break;
    case TYPE_FLOAT:
        snprintf(text, 64, "%f", double(key->m_flValue));
        break;
    case TYPE_UINT64:
        snprintf(text, 64, "%lld", static_cast<long long>(key->StoredUint64()));
        break;
    case TYPE_WIDESTRING:
        if (V_UnicodeToUTF8(key->m_wsValue, text, int(sizeof(text))) == 0)
            return defaultValue;
        break;
    default:
        return defaultValue;
    }
    key->SetStringValue(text);
    return key->m_sValue;
}

int KeyValues::ReadInt(const char* path, int defaultValue)
{
    const KeyValues* key = LookupPath(path, false);
    return key ? key->ValueAsInt() : defaultValue;
}

int KeyValues::ValueAsInt() const
{
    switch (m_iDataType)
    {
    // Reads leading decimal digits and ignores the rest: "12abc" gives 12, while "abc" and "0x10"
    // give 0. The default is used for a missing key, not for text without a number.
    case TYPE_STRING: return ClampLong(strtol(m_sValue, nullptr, 10));
    case TYPE_FLOAT: return SaturatingFloatToInt(m_flValue);
    case TYPE_WIDESTRING: return ClampLong(wcstol(m_wsValue, nullptr, 10));
    case TYPE_UINT64: return 0;
    default: return m_iValue;  // int, pointer, colour and a value never set
    }
}

float KeyValues::ReadFloat(const char* path, float defaultValue)
{
    const KeyValues* key = LookupPath(path, false);
    return key ? key->ValueAsFloat() : defaultValue;
}

float KeyValues::ValueAsFloat() const
{
    switch (m_iDataType)
    {
    case TYPE_STRING: return float(strtod(m_sValue, nullptr));
    case TYPE_INT: return float(m_iValue);
    case TYPE_FLOAT: return m_flValue;
    case TYPE_WIDESTRING: return wcstof(m_wsValue, nullptr);
    case TYPE_UINT64: return float(StoredUint64());
    default: return 0.0f;
    }
}

uint64_t KeyValues::ReadUint64(const char* path, uint64_t defaultValue)
{
    const KeyValues* key = LookupPath(path, false);
    return key ? key->ValueAsUint64() : defaultValue;
}

uint64_t KeyValues::ValueAsUint64() const
{
    switch (m_iDataType)
    {
    case TYPE_STRING: return uint64_t(strtoll(m_sValue, nullptr, 10));
    case TYPE_FLOAT: return uint64_t(int64_t(SaturatingFloatToInt(m_flValue)));
    case TYPE_WIDESTRING: return uint64_t(wcstoll(m_wsValue, nullptr, 10));
    case TYPE_UINT64: return StoredUint64();
    // An int of -1 becomes 18446744073709551615, the same bits a signed 64-bit -1 has.
    default: return uint64_t(int64_t(m_iValue));  // sign-extended
    }
}

void* KeyValues::ReadPointer(const char* path, void* defaultValue)
{
    KeyValues* key = LookupPath(path, false);
    if (!key)
        return defaultValue;
    // A key of another type gives null, not the default, which is kept for a missing key.
    return key->m_iDataType == TYPE_POINTER ? key->m_pValue : nullptr;
}

// Like ReadString, stores the converted text in the key, which then owns what is returned and has
// TYPE_WIDESTRING.
const wchar_t* KeyValues::ReadWideString(const char* path, const wchar_t* defaultValue)
{
    KeyValues* key = LookupPath(path, false);
    if (!key)
        return defaultValue;
    wchar_t text[64];
    switch (key->m_iDataType)
    {
    case TYPE_WIDESTRING:
        return key->m_wsValue;
    case TYPE_STRING:
    {
        // The first call just measures. Text that is not valid in the current locale gives
        // size_t(-1), and the default is returned with the key unchanged.
        size_t length = mbstowcs(nullptr, key->m_sValue, 0);
        if (length == size_t(-1))
            return defaultValue;
        wchar_t* wide = static_cast<wchar_t*>(g_pMemAlloc->Alloc((length + 1) * sizeof(wchar_t)));
        mbstowcs(wide, key->m_sValue, length + 1);
        // Has to follow the conversion, since it frees the narrow text that was being read.
        key->ResetValue(TYPE_WIDESTRING);
        key->m_wsValue = wide;
        return wide;
    }
    case TYPE_INT:
    case TYPE_POINTER:
        swprintf(text, 64, L"%d", key->m_iValue);
        break;
    case TYPE_FLOAT:
        swprintf(text, 64, L"%f", double(key->m_flValue));
        break;
    case TYPE_UINT64:
        swprintf(text, 64, L"%lld", static_cast<long long>(key->StoredUint64()));
        break;
    default:
        return defaultValue;
    }
    // The null path addresses the key itself rather than a child.
    key->WriteWideString(nullptr, text);
    return key->m_wsValue;
}

Color32_t KeyValues::ReadColor(const char* path, Color32_t defaultValue)
{
    Color32_t color = defaultValue;
    KeyValues* key = LookupPath(path, false);
    if (!key)
        return color;
    switch (key->m_iDataType)
    {
    case TYPE_STRING:
    {
        float numbers[4];
        // Text "255 128" with a default of 0 0 0 255 gives 255 128 0 255. Empty text makes sscanf
        // return a negative count, so the loop below does not run.
        int count = sscanf(key->m_sValue, "%f %f %f %f", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
        unsigned char* components[4] = {&color.r, &color.g, &color.b, &color.a};
        // Components the text does not supply keep the default's values.
        for (int i = 0; i < count; ++i)
            *components[i] = static_cast<unsigned char>(SaturatingFloatToInt(numbers[i]) & 0xFF);
        break;
    }
    case TYPE_INT:
        // A single number sets red alone, and just its low byte: 300 gives 44. The other
        // components keep the default's values.
        color.r = static_cast<unsigned char>(key->m_iValue & 0xFF);
        break;
    case TYPE_FLOAT:
        color.r = static_cast<unsigned char>(SaturatingFloatToInt(key->m_flValue) & 0xFF);
        break;
    case TYPE_COLOR:
        color = Color32_t{key->m_Color[0], key->m_Color[1], key->m_Color[2], key->m_Color[3]};
        break;
    default:
        break;
    }
    return color;
}

// ---- Setters ------------------------------------------------------------------------------

void KeyValues::SetStringValue(const char* value)
{
    // Copy first: value may be this node's own text.
    char* copy = CopyText(value ? value : "");
    ResetValue(TYPE_STRING);
    m_sValue = copy;
}

void KeyValues::WriteString(const char* path, const char* value)
{
    if (KeyValues* key = LookupPath(path, true))
        key->SetStringValue(value);
}

void KeyValues::WriteInt(const char* path, int value)
{
    if (KeyValues* key = LookupPath(path, true))
    {
        // An earlier text is not freed here. It stays owned through m_sValue, and m_iDataType
        // decides which of the two is read.
        key->m_iValue = value;
        key->m_iDataType = TYPE_INT;
    }
}

void KeyValues::WriteFloat(const char* path, float value)
{
    if (KeyValues* key = LookupPath(path, true))
    {
        key->m_flValue = value;
        key->m_iDataType = TYPE_FLOAT;
    }
}

void KeyValues::WriteUint64(const char* path, uint64_t value)
{
    if (KeyValues* key = LookupPath(path, true))
    {
        key->ResetValue(TYPE_UINT64);
        key->StoreUint64(value);
    }
}

void KeyValues::WriteWideString(const char* path, const wchar_t* value)
{
    if (KeyValues* key = LookupPath(path, true))
    {
        // Copied before ResetValue, because value may be the key's own wide text as returned by
        // ReadWideString.
        wchar_t* copy = CopyWideText(value ? value : L"");
        key->ResetValue(TYPE_WIDESTRING);
        key->m_wsValue = copy;
    }
}

void KeyValues::WritePointer(const char* path, void* value)
{
    if (KeyValues* key = LookupPath(path, true))
    {
        key->m_pValue = value;
        key->m_iDataType = TYPE_POINTER;
    }
}

void KeyValues::WriteColor(const char* path, Color32_t value)
{
    if (KeyValues* key = LookupPath(path, true))
    {
        key->m_Color[0] = value.r;
        key->m_Color[1] = value.g;
        key->m_Color[2] = value.b;
        key->m_Color[3] = value.a;
        key->m_iDataType = TYPE_COLOR;
    }
}

// ---- Copying and merging --------------------------------------------------------------------

void KeyValues::CopyValueFrom(const KeyValues* source, bool numbersAsText)
{
    // Frees this node's strings before the source is read, so source must be a different node.
    ResetValue(static_cast<types_t>(source->m_iDataType));
    // Exactly enough for the longest float: a sign, 39 digits, the point, six decimals and the
    // terminator make 48.
    char number[48];
    switch (source->m_iDataType)
    {
    case TYPE_STRING:
        m_sValue = CopyText(source->m_sValue ? source->m_sValue : "");
        break;
    case TYPE_WIDESTRING:
        m_wsValue = CopyWideText(source->m_wsValue ? source->m_wsValue : L"");
        break;
    case TYPE_UINT64:
        // Copied by size and not with CopyText, since the number's bytes may include zeros that
        // would end a string early.
        m_sValue = static_cast<char*>(g_pMemAlloc->Alloc(sizeof(uint64_t)));
        memcpy(m_sValue, source->m_sValue, sizeof(uint64_t));
        break;
    case TYPE_INT:
        m_iValue = source->m_iValue;
        // The type stays TYPE_INT and the text is kept beside the number: 7 leaves 7 in m_iValue
        // and "7" in m_sValue.
        if (numbersAsText)
        {
            snprintf(number, sizeof(number), "%d", m_iValue);
            m_sValue = CopyText(number);
        }
        break;
    case TYPE_FLOAT:
        m_flValue = source->m_flValue;
        if (numbersAsText)
        {
            snprintf(number, sizeof(number), "%f", double(m_flValue));
            m_sValue = CopyText(number);
        }
        break;
    case TYPE_POINTER:
        m_pValue = source->m_pValue;
        break;
    case TYPE_COLOR:
        memcpy(m_Color, source->m_Color, sizeof(m_Color));
        break;
    default:
        break;
    }
}

// Copies the name, value and children but not the siblings, so the result stands alone and belongs
// to the caller.
KeyValues* KeyValues::Clone() const
{
    KeyValues* copy = new KeyValues();
    copy->SetSymbols(GetNameSymbol(), GetCaseSymbol());
    copy->CopyValueFrom(this, false);
    copy->CopyChildren(this);
    return copy;
}

// Adds the copies after the children already here. The source must be another node, or the walk
// would keep meeting the copies it has just added.
void KeyValues::CopyChildren(const KeyValues* source)
{
    if (!source)
        return;
    KeyValues* last = LastChild();
    for (const KeyValues* child = source->m_pSub; child; child = child->m_pPeer)
    {
        KeyValues* copy = child->Clone();
        if (last)
            last->m_pPeer = copy;
        else
            m_pSub = copy;
        last = copy;
    }
}

// Adds what is missing and leaves existing values as they are: a=1 merged with a=2, b=3 gives a=1,
// b=3. Names must match in letter case, unlike in path lookup. A name repeated in base merges into
// the copy made for its first occurrence.
void KeyValues::MergeFrom(const KeyValues* base)
{
    if (!base || base == this)
        return;
    for (const KeyValues* baseChild = base->m_pSub; baseChild; baseChild = baseChild->m_pPeer)
    {
        KeyValues* mine = m_pSub;
        // Equal case-preserving symbols are names equal byte for byte.
        while (mine && mine->GetCaseSymbol() != baseChild->GetCaseSymbol())
            mine = mine->m_pPeer;
        if (mine)
            mine->MergeFrom(baseChild);
        else
            AppendChild(baseChild->Clone());
    }
}

// Copies source into this node, and each sibling after source into a new node at the end of this
// node's own sibling list. Numbers also get their text form.
void KeyValues::CopyTree(const KeyValues* source)
{
    if (!source)
        return;
    KeyValues* lastSibling = this;
    while (lastSibling->m_pPeer)
        lastSibling = lastSibling->m_pPeer;
    KeyValues* target = this;
    for (const KeyValues* from = source; from; from = from->m_pPeer)
    {
        if (from != source)
        {
            target = new KeyValues();
            lastSibling->m_pPeer = target;
            lastSibling = target;
        }
        target->SetSymbols(from->GetNameSymbol(), from->GetCaseSymbol());
        target->CopyValueFrom(from, true);
        if (from->m_pSub)
        {
            // This node becomes the copy of the first child, not an extra level: for children x,
            // y, z it takes x, CopyTree hangs y and z behind it, and AppendChild links all three
            // at once.
            KeyValues* children = new KeyValues();
            children->CopyTree(from->m_pSub);
            target->AppendChild(children);
        }
    }
}

// Moves ownership of strings, children and siblings from source. What this node held before is
// overwritten without being freed, so it must be emptied first.
void KeyValues::TakeFieldsFrom(KeyValues* source)
{
    SetSymbols(source->GetNameSymbol(), source->GetCaseSymbol());
    // Text kept in the source node's own memory goes when that node does.
    m_sValue = source->HasInlineText() ? CopyText(source->m_sValue) : source->m_sValue;
    m_wsValue = source->m_wsValue;
    memcpy(&m_pValue, &source->m_pValue, sizeof(m_pValue));  // the whole value storage
    m_iDataType = source->m_iDataType;
    m_bHasEscapeSequences = source->m_bHasEscapeSequences;
    m_pPeer = source->m_pPeer;
    m_pSub = source->m_pSub;
    m_pChain = source->m_pChain;
    // Leaves source an empty shell, so destroying it cannot free what this node now owns.
    source->ClearFields();
}

void KeyValues::AssignFrom(const KeyValues* source)
{
    // Copy before clearing: source may lie inside what is cleared.
    KeyValues* copy = new KeyValues();
    copy->CopyTree(source);
    // Also frees the siblings after this node; copies of source's siblings take their place. With
    // a null source the node ends up without name, value, children or siblings.
    RemoveEverything();
    ClearFields();
    TakeFieldsFrom(copy);
    Destroy(copy);
}
