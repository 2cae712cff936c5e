/*
 * Turns texts into small handles that compare as integers. A text is looked up first and, when
 * new, copied with its hash into a pool block; the tree then stores just the block number and
 * offset, and the node's index is the symbol. Comparisons go back through the dictionary to the
 * pooled bytes. A lookup parks its key in member fields, so even a find changes the dictionary.
 * The process-wide instance is built at first use and comes with a read/write lock.
 */
#include "foundation/utlsymbol.h"

#include <stddef.h>
#include <string.h>

#include <mutex>
#include <new>

#include "foundation/hash.h"
#include "foundation/profilescope.h"
#include "foundation/strtools.h"
#include "keel/memalloc.h"
#include "keel/threadtools.h"

// ---- CUtlSymbolDictionary ------------------------------------------------------------

CUtlSymbolDictionary::CUtlSymbolDictionary(int growSize, int initialSize, bool caseInsensitive)
    : m_Lookup(growSize, initialSize, LocationLess{this}),
      m_bInsensitive(caseInsensitive),
      m_nUserSearchStringHash(0),
      m_pUserSearchString(nullptr),
      m_StringPools(8)
{
}

CUtlSymbolDictionary::~CUtlSymbolDictionary()
{
    ClearAll();
    m_StringPools.Purge();
    m_Lookup.ReleaseMemory();
}

// Texts that compare equal must also hash equal, or IsLess would part them, so the caseless hash
// goes with the caseless comparison there.
unsigned short CUtlSymbolDictionary::HashOf(const char* text) const
{
    return static_cast<unsigned short>(m_bInsensitive ? PermutationHashTextCaseless(text)
                                                      : PermutationHashText(text));
}

const char* CUtlSymbolDictionary::EntryAt(const StringLocation_t& location) const
{
    return m_StringPools[location.m_iPool]->m_Data + location.m_iOffset;
}

void CUtlSymbolDictionary::Resolve(const StringLocation_t& location, unsigned short* hash, const char** text) const
{
    // No stored entry can be mistaken for the key: entries take even lengths, so their offsets are
    // even and never 0xFFFF.
    if (location.m_iPool == kSearchKey && location.m_iOffset == kSearchKey)
    {
        *hash = m_nUserSearchStringHash;
        *text = m_pUserSearchString;
        return;
    }
    const char* entry = EntryAt(location);
    memcpy(hash, entry, sizeof(*hash));
    *text = entry + sizeof(*hash);
}

bool CUtlSymbolDictionary::IsLess(const StringLocation_t& a, const StringLocation_t& b) const
{
    unsigned short hashA, hashB;
    const char* textA;
    const char* textB;
    Resolve(a, &hashA, &textA);
    Resolve(b, &hashB, &textB);
    if (hashA != hashB)
        return hashA < hashB;
    // In a caseless dictionary "Door" and "door" are equal here, so neither is less and a lookup
    // finds the spelling stored first.
    return (m_bInsensitive ? V_CompareNoCase(textA, textB) : strcmp(textA, textB)) < 0;
}

const char* CUtlSymbolDictionary::Text(CUtlSymbol symbol) const
{
    if (!m_Lookup.IsLiveNode(symbol))
        return "";
    unsigned short hash;
    const char* text;
    Resolve(m_Lookup[symbol], &hash, &text);
    return text;
}

int CUtlSymbolDictionary::FindPoolWithSpace(int bytes) const
{
    for (int i = 0; i < m_StringPools.Count(); ++i)
    {
        const StringPool_t* pool = m_StringPools[i];
        if (pool->m_nRoom - pool->m_nUsed >= bytes)
            return i;
    }
    return -1;
}

CUtlSymbol CUtlSymbolDictionary::FindSymbol(const char* text)
{
    CProfileScope scope("CUtlSymbol::Find", "Unaccounted", 1);
    if (!text)
        return CUtlSymbol();
    m_pUserSearchString = text;
    m_nUserSearchStringHash = HashOf(text);
    const StringLocation_t searchKey = {kSearchKey, kSearchKey};
    CUtlSymbol symbol(m_Lookup.FindElement(searchKey));
    // The key belongs to the caller, so the pointer to it must not outlive the lookup.
    m_pUserSearchString = nullptr;
    return symbol;
}

CUtlSymbolDictionary::StringLocation_t CUtlSymbolDictionary::StoreEntry(const char* text, int length)
{
    // Hash, text and NUL, rounded up to an even length.
    const int need = (length + 4) & ~1;
    // Five characters take 8 bytes (2 + 5 + 1); four also take 8, one of them padding.
    int pool = FindPoolWithSpace(need);
    if (pool < 0)
    {
        // A text of 5000 characters gets 5012 bytes: 8 of header and 5004 of data, all used by its
        // entry. The recorded room of 5000 then leaves -4, so no later entry lands there. Only
        // blocks of 2048 bytes are shared, which keeps offsets well within 16 bits.
        const int bytes = length + 12 > kMinPoolBytes ? length + 12 : kMinPoolBytes;
        StringPool_t* block = static_cast<StringPool_t*>(g_pMemAlloc->Alloc(size_t(bytes)));
        // The data area is 4 bytes larger than the room recorded for it.
        block->m_nRoom = bytes - 12;
        block->m_nUsed = 0;
        pool = m_StringPools.AddToTail(block);
    }
    StringPool_t* block = m_StringPools[pool];
    const StringLocation_t location = {static_cast<unsigned short>(pool),
                                       static_cast<unsigned short>(block->m_nUsed)};
    char* entry = block->m_Data + block->m_nUsed;
    const unsigned short hash = HashOf(text);
    memcpy(entry, &hash, sizeof(hash));
    memcpy(entry + sizeof(hash), text, size_t(length) + 1);
    block->m_nUsed += need;
    return location;
}

CUtlSymbol CUtlSymbolDictionary::AddSymbol(const char* text)
{
    CProfileScope scope("CUtlSymbol::AddString", "Unaccounted", 1);
    if (!text)
        return CUtlSymbol();
    // The tree accepts equal elements, so storing each text once rests on this lookup.
    CUtlSymbol existing = FindSymbol(text);
    if (existing.IsValid())
        return existing;
    const size_t length = strlen(text);
    // Offsets are 16-bit and a pool holds one text this long at offset 0;
    // no longer text can be stored.
    if (length > 0x7FFF0000u)
    {
        Warning("CUtlSymbolDictionary: a text of %u characters is too long\n", unsigned(length));
        return CUtlSymbol();
    }
    // The text must be in its pool before the insert, since the tree orders the new location by
    // reading it there.
    return CUtlSymbol(m_Lookup.InsertElement(StoreEntry(text, int(length))));
}

void CUtlSymbolDictionary::FreePools()
{
    for (int i = 0; i < m_StringPools.Count(); ++i)
        g_pMemAlloc->Free(m_StringPools[i]);
    m_StringPools.RemoveAll();
}

// Releasing the node memory restarts the numbering at 0, so a symbol kept from before can name a
// different text later. Pointers returned by Text end with the pool blocks.
void CUtlSymbolDictionary::ClearAll()
{
    m_Lookup.ReleaseMemory();
    FreePools();
}

// ---- CUtlSymbol on a dictionary ------------------------------------------------------

CUtlSymbol CUtlSymbol::Find(CUtlSymbolDictionary& dictionary, const char* text)
{
    return dictionary.FindSymbol(text);
}

CUtlSymbol CUtlSymbol::AddString(CUtlSymbolDictionary& dictionary, const char* text)
{
    return dictionary.AddSymbol(text);
}

// ---- The process-wide dictionary -------------------------------------------------------

namespace {

struct SharedSymbolTable
{
    SharedSymbolTable() : m_Dictionary(0, 32, false) {}
    CUtlSymbolDictionary m_Dictionary;
    CThreadRWLock m_Lock;
};

SharedSymbolTable* g_pSharedSymbols = nullptr;
std::once_flag g_SharedSymbolsCreated;

// Frees the table at unload when it was ever created.
struct SharedSymbolTableReaper
{
    ~SharedSymbolTableReaper()
    {
        if (!g_pSharedSymbols)
            return;
        // The table was constructed in allocator memory, so its destructor is called by hand
        // before the free. The once flag stays set and no new table follows, so shared symbols
        // must not be used after this.
        g_pSharedSymbols->~SharedSymbolTable();
        g_pMemAlloc->Free(g_pSharedSymbols);
        g_pSharedSymbols = nullptr;
    }
} g_SharedSymbolTableReaper;

// Threads that reach the first use together all get the one table.
SharedSymbolTable& SharedTable()
{
    std::call_once(g_SharedSymbolsCreated, [] {
        void* memory = g_pMemAlloc->Alloc(sizeof(SharedSymbolTable));
        g_pSharedSymbols = new (memory) SharedSymbolTable();
    });
    return *g_pSharedSymbols;
}

}  // namespace

CUtlSymbol::CUtlSymbol(const char* text)
{
    SharedSymbolTable& table = SharedTable();
    // Even a text already known needs the write lock, because the lookup stores its key in the
    // dictionary.
    table.m_Lock.LockForWrite();
    m_Id = AddString(table.m_Dictionary, text);
    table.m_Lock.UnlockWrite();
}

const char* CUtlSymbol::Text() const
{
    SharedSymbolTable& table = SharedTable();
    // The lock covers the tree nodes, which can move when another thread adds a symbol. The text
    // stays put in its pool, so the pointer remains good after unlocking, until the dictionary is
    // cleared.
    table.m_Lock.LockForRead();
    const char* text = table.m_Dictionary.Text(*this);
    table.m_Lock.UnlockRead();
    return text;
}

const char* CUtlSymbol::TextUnlocked() const
{
    return SharedTable().m_Dictionary.Text(*this);
}

bool CUtlSymbol::EqualsText(const char* text) const
{
    if (!IsValid() || !text)
        return false;
    return strcmp(Text(), text) == 0;
}

// No lock is taken here, so the caller has to arrange locking around its use of the dictionary.
CUtlSymbolDictionary* CUtlSymbol::SharedDictionary()
{
    return &SharedTable().m_Dictionary;
}

void CUtlSymbol::BeginSharedRead()
{
    SharedTable().m_Lock.LockForRead();
}

void CUtlSymbol::EndSharedRead()
{
    SharedTable().m_Lock.UnlockRead();
}
