// Symbol tables: strings mapped to 16-bit handles that stay valid until the
// dictionary is cleared. Each string is stored once, in pooled blocks that
// never move, and the tree orders them by a 16-bit hash first and by text
// only among equal hashes.
#pragma once

#include "foundation/utldynarray.h"
#include "foundation/utlrbtree.h"

typedef unsigned short UtlSymId_t;
constexpr UtlSymId_t UTL_INVAL_SYMBOL = 0xFFFF;

class CUtlSymbolDictionary;

// A handle: the index of the string's node in its dictionary's tree.
class CUtlSymbol
{
public:
    CUtlSymbol() : m_Id(UTL_INVAL_SYMBOL) {}
    CUtlSymbol(UtlSymId_t id) : m_Id(id) {}
    // The symbol of text in the process-wide dictionary, added when new.
    explicit CUtlSymbol(const char* text);

    // The symbol of text, or the invalid symbol when it is absent or null.
    static CUtlSymbol Find(CUtlSymbolDictionary& dictionary, const char* text);
    // The existing symbol of text or a new one; invalid for a null text.
    static CUtlSymbol AddString(CUtlSymbolDictionary& dictionary, const char* text);

    // ---- The process-wide dictionary, guarded by its read/write lock ----
    // The text of this symbol there ("" for the invalid symbol).
    const char* Text() const;
    // The same without locking, for callers inside BeginSharedRead/EndSharedRead.
    const char* TextUnlocked() const;
    // Case-sensitive; false for the invalid symbol or a null text.
    bool EqualsText(const char* text) const;
    static CUtlSymbolDictionary* SharedDictionary();
    // Hold the read lock across many TextUnlocked calls.
    static void BeginSharedRead();
    static void EndSharedRead();

    bool IsValid() const { return m_Id != UTL_INVAL_SYMBOL; }
    operator UtlSymId_t() const { return m_Id; }
    bool operator==(CUtlSymbol other) const { return m_Id == other.m_Id; }
    bool operator!=(CUtlSymbol other) const { return m_Id != other.m_Id; }

private:
    UtlSymId_t m_Id;
};

class CUtlSymbolDictionary
{
public:
    CUtlSymbolDictionary(int growSize, int initialSize, bool caseInsensitive);
    ~CUtlSymbolDictionary();
    CUtlSymbolDictionary(const CUtlSymbolDictionary&) = delete;
    CUtlSymbolDictionary& operator=(const CUtlSymbolDictionary&) = delete;

    // The stored text; "" for the invalid symbol and for symbols this
    // dictionary does not hold.
    const char* Text(CUtlSymbol symbol) const;
    // Forgets every symbol and frees every pool block.
    void ClearAll();

    int Count() const { return m_Lookup.Count(); }
    bool IsCaseInsensitive() const { return m_bInsensitive; }
    // Pool blocks, for inspection: count, and room and bytes used of one.
    int PoolCount() const { return m_StringPools.Count(); }
    int PoolRoom(int pool) const { return m_StringPools[pool]->m_nRoom; }
    int PoolUsed(int pool) const { return m_StringPools[pool]->m_nUsed; }
    // The first pool block with at least bytes free, or -1.
    int FindPoolWithSpace(int bytes) const;

private:
    friend class CUtlSymbol;

    // Where an entry lies: pool block and byte offset in its data area.
    // {0xFFFF, 0xFFFF} stands for the key of the lookup in progress.
    struct StringLocation_t
    {
        unsigned short m_iPool;
        unsigned short m_iOffset;
    };

    // Compares locations through the dictionary that owns the tree.
    struct LocationLess
    {
        const CUtlSymbolDictionary* m_pDictionary;
        bool operator()(const StringLocation_t& a, const StringLocation_t& b) const
        {
            return m_pDictionary->IsLess(a, b);
        }
    };

    // One allocation: this header, then the data area. An entry there is its
    // 16-bit hash, the text and its NUL, padded to an even length.
    struct StringPool_t
    {
        int m_nRoom;
        int m_nUsed;
        char m_Data[1];
    };

    static constexpr unsigned short kSearchKey = 0xFFFF;
    static constexpr int kMinPoolBytes = 2048;

    unsigned short HashOf(const char* text) const;
    bool IsLess(const StringLocation_t& a, const StringLocation_t& b) const;
    // Hash and text an entry location stands for.
    void Resolve(const StringLocation_t& location, unsigned short* hash, const char** text) const;
    const char* EntryAt(const StringLocation_t& location) const;
    CUtlSymbol FindSymbol(const char* text);
    CUtlSymbol AddSymbol(const char* text);
    // Stores the entry in a pool with room (a new one when none has it).
    StringLocation_t StoreEntry(const char* text, int length);
    void FreePools();

    CUtlRBTree<StringLocation_t, LocationLess> m_Lookup;
    bool m_bInsensitive;
    unsigned short m_nUserSearchStringHash;
    const char* m_pUserSearchString;
    CUtlDynArray<StringPool_t*> m_StringPools;
};
