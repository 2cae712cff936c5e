#include "cellwright/items/base/spareitemblocks.h"

#include <new>
#include <typeinfo>

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "foundation/utldynarray.h"

namespace {

// Set when the lists are destroyed at exit. The item manager, a global of
// its own, clears its items after that; a flag outside the lists, since what
// their destructor writes into them the optimiser may drop.
bool g_bSpareBlocksDestroyed = false;

// No more than one export's temporary items and connections at once, or the
// plain items of the chamber a read replaced; they go when the item manager
// clears its items, or at exit.
class CSpareItemBlocks
{
public:
    ~CSpareItemBlocks()
    {
        Release();
        g_bSpareBlocksDestroyed = true;
    }
    // The lists' own memory goes too: nothing is kept once items are cleared.
    void Release()
    {
        for (int i = 0; i < m_Items.Count(); ++i)
            delete m_Items[i];
        m_Items.Purge();
        for (int i = 0; i < m_AntLineBlocks.Count(); ++i)
            ::operator delete(m_AntLineBlocks[i]);
        m_AntLineBlocks.Purge();
    }
    CUtlDynArray<CEditorItemBase*> m_Items;  // restarted, each as a new plain item
    CUtlDynArray<void*> m_AntLineBlocks;
};

// The lists, or null once they are destroyed: items are then freed plainly.
CSpareItemBlocks* SpareBlocks()
{
    static CSpareItemBlocks blocks;
    return g_bSpareBlocksDestroyed ? nullptr : &blocks;
}

template <class T>
T TakeTail(CUtlDynArray<T>& list)
{
    T last = list.Tail();
    list.Remove(list.Count() - 1);
    return last;
}

}  // namespace

CEditorItemBase* NewPlainItemInSpareBlock()
{
    CSpareItemBlocks* spare = SpareBlocks();
    return spare && spare->m_Items.Count() > 0 ? TakeTail(spare->m_Items) : nullptr;
}

bool DestroyIntoSpareBlock(CEditorItemBase* item)
{
    CSpareItemBlocks* spare = SpareBlocks();
    // Only the plain class's whole state is known to a restart.
    if (!spare || typeid(*item) != typeid(CEditorItemBase))
        return false;
    item->RestartKeepingMemory();
    spare->m_Items.AddToTail(item);
    return true;
}

CEditorItemConnectionAntLine* NewAntLineInSpareBlock()
{
    CSpareItemBlocks* spare = SpareBlocks();
    if (!spare || spare->m_AntLineBlocks.Count() == 0)
        return nullptr;
    return new (TakeTail(spare->m_AntLineBlocks)) CEditorItemConnectionAntLine;
}

bool DestroyIntoSpareBlock(CEditorItemConnection* connection)
{
    CSpareItemBlocks* spare = SpareBlocks();
    // Only a block of the ant line's size may take an ant line again.
    if (!spare || typeid(*connection) != typeid(CEditorItemConnectionAntLine))
        return false;
    connection->~CEditorItemConnection();
    spare->m_AntLineBlocks.AddToTail(connection);
    return true;
}

void ReserveSpareItemBlocks(int items, int antLines)
{
    if (CSpareItemBlocks* spare = SpareBlocks())
    {
        spare->m_Items.EnsureCapacity(spare->m_Items.Count() + items);
        spare->m_AntLineBlocks.EnsureCapacity(spare->m_AntLineBlocks.Count() + antLines);
    }
}

void ReleaseSpareItemBlocks()
{
    if (CSpareItemBlocks* spare = SpareBlocks())
        spare->Release();
}
