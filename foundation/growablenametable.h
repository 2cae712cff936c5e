// An alternative store for tree-text key names: one growing character buffer
// with a hash set of offsets. Names found in it keep their offset as symbol.
// The nodes always take their names from the host key-values system; this
// table only answers once switched on with KeyValues::UseGrowableNameTable.
#pragma once

#include "foundation/utldynarray.h"
#include "keel/threadtools.h"

class GrowableNameTable
{
public:
    enum { INITIAL_BYTES = 512 * 1024, BUCKET_COUNT = 2048 };

    GrowableNameTable();
    ~GrowableNameTable() = default;
    GrowableNameTable(const GrowableNameTable&) = delete;
    GrowableNameTable& operator=(const GrowableNameTable&) = delete;

    // Offset of the name (compared without case), added when create is set;
    // -1 when absent and not created.
    int GetSymbolForString(const char* name, bool create = true);
    // The name at a symbol; "" for an offset that is not the start of a name.
    const char* GetStringForSymbol(int symbol);

private:
    int Find(const char* name, unsigned bucket);

    CThreadFastMutex m_Mutex;
    CUtlDynArray<char> m_Text;
    // Per bucket, the offsets of the names hashed there.
    CUtlDynArray<int> m_Buckets[BUCKET_COUNT];
};

// The lookups the tree-text layer may route its names through.
typedef int (*KeyNameToSymbolFn)(const char* name, bool create);
typedef const char* (*KeySymbolToNameFn)(int symbol);

struct KeyNameLookups
{
    KeyNameToSymbolFn toSymbol;
    KeySymbolToNameFn toName;
};

// The current pair: the host key-values system unless the growable table was
// switched on.
const KeyNameLookups& GetKeyNameLookups();
