// Key-values system stand-in: node memory with a live count, and the two
// symbol tables of key names. Symbols are indices into one table of distinct
// spellings; a name's case-insensitive symbol is the first spelling of it
// that was seen, so two names share it exactly when they differ only in case.
#include <ctype.h>
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "keel/keyvaluessystem.h"
#include "standin/keel/testcontrol.h"

namespace {

// Hands out node memory, interns key names as integer symbols and answers true-or-false expression
// names, all through one global object behind one lock. A name lookup goes first to the exact
// index and, when a new spelling is allowed, appends it to the spelling table; the symbol then
// leads through m_CaseInsensitiveOf to the first spelling that matches without case. Both indices
// store only symbol numbers and need the spelling table passed in to compare text. Public methods
// take the lock themselves, and it is not recursive, so they must not call one another.
constexpr int kMaxSymbols = 1 << 24;

pthread_mutex_t g_Lock = PTHREAD_MUTEX_INITIALIZER;

struct Locked
{
    Locked() { pthread_mutex_lock(&g_Lock); }
    ~Locked() { pthread_mutex_unlock(&g_Lock); }
};

// Hashes byte by byte, lowering each byte first when foldCase is set, so "Key" and "KEY" start
// their probe at the same slot. The folding has to agree with the strcasecmp in
// SymbolIndex::Equal, or equal names could be searched for in different places.
uint32_t HashText(const char* text, bool foldCase)
{
    uint32_t hash = 2166136261u;
    for (; *text; ++text)
    {
        // tolower is defined only for unsigned char values and EOF, so a plain char with its high
        // bit set must be converted first.
        unsigned char c = static_cast<unsigned char>(*text);
        if (foldCase)
            c = static_cast<unsigned char>(tolower(c));
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// Open-addressing index from text to symbol, over the shared spelling table.
class SymbolIndex
{
public:
    explicit SymbolIndex(bool foldCase) : m_FoldCase(foldCase) {}

    // Probes linearly from the hashed slot until the name or an empty slot turns up. The mask
    // works because the capacity is a power of two, and the loop ends because Insert keeps at
    // least half of the slots empty.
    int Find(const char* name, char** spellings) const
    {
        if (!m_Capacity)
            return -1;
        size_t slot = HashText(name, m_FoldCase) & (m_Capacity - 1);
        while (m_Slots[slot] != -1)
        {
            if (Equal(spellings[m_Slots[slot]], name))
                return m_Slots[slot];
            slot = (slot + 1) & (m_Capacity - 1);
        }
        return -1;
    }

    // Adds a symbol without looking for a duplicate, so the caller must have had -1 from Find. The
    // text in spellings[symbol] must already be set, because it is hashed here.
    void Insert(int symbol, char** spellings)
    {
        // Keeps the table at most half full: with 256 slots the 128th entry still fits (256 > 256
        // is false), and the 129th doubles the table to 512 first.
        if ((m_Used + 1) * 2 > m_Capacity)
            Rehash(m_Capacity ? m_Capacity * 2 : 256, spellings);
        size_t slot = HashText(spellings[symbol], m_FoldCase) & (m_Capacity - 1);
        while (m_Slots[slot] != -1)
            slot = (slot + 1) & (m_Capacity - 1);
        m_Slots[slot] = symbol;
        ++m_Used;
    }

private:
    bool Equal(const char* a, const char* b) const
    {
        return m_FoldCase ? strcasecmp(a, b) == 0 : strcmp(a, b) == 0;
    }

    // Replaces the slots and inserts every old symbol again, since its position depends on the
    // capacity. Insert cannot call back into a further growth here, because the old entries fill
    // at most a quarter of a doubled table.
    void Rehash(size_t capacity, char** spellings)
    {
        int* old = m_Slots;
        size_t oldCapacity = m_Capacity;
        m_Slots = static_cast<int*>(malloc(capacity * sizeof(int)));
        if (!m_Slots)
            abort();
        // Bytes of 0xff make each int -1, the mark of an empty slot; 0 would not do, as it is a
        // valid symbol.
        memset(m_Slots, 0xff, capacity * sizeof(int));
        m_Capacity = capacity;
        m_Used = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
        {
            if (old[i] != -1)
                Insert(old[i], spellings);
        }
        free(old);
    }

    bool m_FoldCase;
    int* m_Slots = nullptr;
    size_t m_Capacity = 0;
    size_t m_Used = 0;
};

struct ExpressionSymbol
{
    char* name;
    bool value;
};

class StandinKeyValuesSystem final : public IKeyValuesSystem
{
public:
    void* AllocKeyValuesMemory(size_t size) override
    {
        // malloc(0) may return null, which would be mistaken for exhausted memory, so an empty
        // request takes one byte.
        void* memory = malloc(size ? size : 1);
        if (!memory)
            abort();
        Locked lock;
        ++m_NodeMemory;
        return memory;
    }

    void FreeKeyValuesMemory(void* memory) override
    {
        // A null pointer leaves before the count drops, so the count stays level with the blocks
        // handed out.
        if (!memory)
            return;
        {
            Locked lock;
            --m_NodeMemory;
        }
        free(memory);
    }

    HKeySymbol GetSymbolForString(const char* name, bool create) override
    {
        if (!name)
            return INVALID_KEY_SYMBOL;
        Locked lock;
        HKeySymbol exact = FindOrAddExact(name, create);
        // A spelling not seen yet still has the symbol of its other spellings.
        return exact == INVALID_KEY_SYMBOL ? m_Folded.Find(name, m_Spellings) : m_CaseInsensitiveOf[exact];
    }

    // The returned text stays valid after the lock is released: spellings are never freed, and
    // growing the table moves only the array of pointers. A symbol out of range gives an empty
    // string, not null.
    const char* GetStringForSymbol(HKeySymbol symbol) override
    {
        Locked lock;
        if (symbol < 0 || symbol >= m_Count)
            return "";
        return m_Spellings[symbol];
    }

    bool GetKeyValuesExpressionSymbol(const char* name) override
    {
        Locked lock;
        for (size_t i = 0; i < m_ExpressionCount; ++i)
        {
            if (strcasecmp(m_Expressions[i].name, name) == 0)
                return m_Expressions[i].value;
        }
        return false;
    }

    // Reports both symbols in one call. With create false, an unseen spelling of a known name
    // returns INVALID_KEY_SYMBOL while caseInsensitive still receives the shared symbol.
    HKeySymbol GetSymbolForStringCaseSensitive(HKeySymbol& caseInsensitive, const char* name, bool create) override
    {
        caseInsensitive = INVALID_KEY_SYMBOL;
        if (!name)
            return INVALID_KEY_SYMBOL;
        Locked lock;
        HKeySymbol exact = FindOrAddExact(name, create);
        caseInsensitive = exact != INVALID_KEY_SYMBOL ? m_CaseInsensitiveOf[exact] : m_Folded.Find(name, m_Spellings);
        return exact;
    }

    int64_t NodeMemory()
    {
        Locked lock;
        return m_NodeMemory;
    }

    // Overwrites the value when the name is known in any case, so a name has one entry at most;
    // otherwise appends a private copy of the name.
    void SetExpression(const char* name, bool value)
    {
        Locked lock;
        for (size_t i = 0; i < m_ExpressionCount; ++i)
        {
            if (strcasecmp(m_Expressions[i].name, name) == 0)
            {
                m_Expressions[i].value = value;
                return;
            }
        }
        m_Expressions = static_cast<ExpressionSymbol*>(
            realloc(m_Expressions, (m_ExpressionCount + 1) * sizeof(ExpressionSymbol)));
        m_Expressions[m_ExpressionCount++] = ExpressionSymbol{strdup(name), value};
    }

    void ResetExpressions()
    {
        Locked lock;
        for (size_t i = 0; i < m_ExpressionCount; ++i)
            free(m_Expressions[i].name);
        // The array itself is kept, and the next SetExpression reallocates it.
        m_ExpressionCount = 0;
    }

private:
    // Caller holds the lock.
    HKeySymbol FindOrAddExact(const char* name, bool create)
    {
        int exact = m_Exact.Find(name, m_Spellings);
        if (exact != -1 || !create)
            return exact;
        // Symbols are handed out from 0, so the last one possible is 16,777,215.
        if (m_Count == kMaxSymbols)
            abort();  // the 24-bit symbol space is exhausted
        if (m_Count == m_Capacity)
        {
            m_Capacity = m_Capacity ? m_Capacity * 2 : 256;
            m_Spellings = static_cast<char**>(realloc(m_Spellings, size_t(m_Capacity) * sizeof(char*)));
            m_CaseInsensitiveOf = static_cast<int*>(realloc(m_CaseInsensitiveOf, size_t(m_Capacity) * sizeof(int)));
            if (!m_Spellings || !m_CaseInsensitiveOf)
                abort();
        }
        int symbol = m_Count++;
        // The copy must be in the table before either Insert below, which reads the text back
        // through the symbol.
        m_Spellings[symbol] = strdup(name);
        // If "ChamberSize" came first as symbol 0, then "chambersize" becomes symbol 1, finds 0
        // here and records 0 as its case-insensitive symbol. Only first spellings enter m_Folded.
        int folded = m_Folded.Find(name, m_Spellings);
        if (folded == -1)
        {
            folded = symbol;
            m_Folded.Insert(symbol, m_Spellings);
        }
        m_CaseInsensitiveOf[symbol] = folded;
        m_Exact.Insert(symbol, m_Spellings);
        return symbol;
    }

    char** m_Spellings = nullptr;
    int* m_CaseInsensitiveOf = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
    SymbolIndex m_Exact{false};
    SymbolIndex m_Folded{true};
    int64_t m_NodeMemory = 0;
    ExpressionSymbol* m_Expressions = nullptr;
    size_t m_ExpressionCount = 0;
};

StandinKeyValuesSystem g_KeyValuesSystem;

}  // namespace

IKeyValuesSystem* KeyValuesSystem()
{
    return &g_KeyValuesSystem;
}

namespace keeltest {

int64_t GetKeyValuesNodeMemoryCount()
{
    return g_KeyValuesSystem.NodeMemory();
}

void SetExpressionSymbol(const char* name, bool value)
{
    g_KeyValuesSystem.SetExpression(name, value);
}

void ResetExpressionSymbols()
{
    g_KeyValuesSystem.ResetExpressions();
}

}  // namespace keeltest
