/*
 * Stores names back to back in one character buffer, each with its terminator, and uses a name's
 * byte offset as its symbol; offsets stay valid if the buffer moves. Hash buckets hold the offsets
 * for lookup, and one mutex covers both buffer and buckets. The functions at the end choose
 * whether GetKeyNameLookups hands out this table or the host's.
 */
#include "foundation/growablenametable.h"

#include <string.h>

#include "foundation/hash.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "keel/keyvaluessystem.h"

GrowableNameTable::GrowableNameTable()
{
    m_Text.Storage().Grow(INITIAL_BYTES);
}

// The caller holds the mutex. Absence is -1 because 0 is the first name's offset.
int GrowableNameTable::Find(const char* name, unsigned bucket)
{
    const CUtlDynArray<int>& offsets = m_Buckets[bucket];
    for (int i = 0; i < offsets.Count(); ++i)
    {
        if (strcasecmp(m_Text.Base() + offsets[i], name) == 0)
            return offsets[i];
    }
    return -1;
}

int GrowableNameTable::GetSymbolForString(const char* name, bool create)
{
    if (!name)
        return -1;
    CAutoLockT<CThreadFastMutex> lock(m_Mutex);
    // The hash ignores ASCII case as the comparison in Find does, so "Name" and "NAME" meet in one
    // bucket.
    unsigned bucket = HashTextCaselessMul33(name) % BUCKET_COUNT;
    int found = Find(name, bucket);
    if (found != -1 || !create)
        return found;
    int offset = m_Text.Count();
    int length = int(strlen(name)) + 1;
    if (!m_Text.AddElementsToTail(length))
        return -1;
    // Base is read again after the growth, which may have moved the buffer.
    memcpy(m_Text.Base() + offset, name, size_t(length));
    m_Buckets[bucket].AddToTail(offset);
    return offset;
}

const char* GrowableNameTable::GetStringForSymbol(int symbol)
{
    CAutoLockT<CThreadFastMutex> lock(m_Mutex);
    if (symbol < 0 || symbol >= m_Text.Count())
        return "";
    // A name starts at 0 or right after a terminator: with "Name" stored first, 5 can start a name
    // but 2 yields "".
    if (symbol > 0 && m_Text[symbol - 1] != '\0')
        return "";
    return m_Text.Base() + symbol;
}

namespace {

GrowableNameTable& GrowableTable()
{
    // Built on first use: the 512 KB buffer is taken only when switched on.
    static GrowableNameTable table;
    return table;
}

int HostNameToSymbol(const char* name, bool create)
{
    return KeyValuesSystem()->GetSymbolForString(name, create);
}

const char* HostSymbolToName(int symbol)
{
    return KeyValuesSystem()->GetStringForSymbol(symbol);
}

int GrowableNameToSymbol(const char* name, bool create)
{
    return GrowableTable().GetSymbolForString(name, create);
}

const char* GrowableSymbolToName(int symbol)
{
    return GrowableTable().GetStringForSymbol(symbol);
}

KeyNameLookups g_KeyNameLookups = {HostNameToSymbol, HostSymbolToName};

}  // namespace

const KeyNameLookups& GetKeyNameLookups()
{
    return g_KeyNameLookups;
}

void KeyValues::UseGrowableNameTable(bool use)
{
    g_KeyNameLookups = use ? KeyNameLookups{GrowableNameToSymbol, GrowableSymbolToName}
                           : KeyNameLookups{HostNameToSymbol, HostSymbolToName};
}
