#include "cellwright/items/spareitemblocks.h"

#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "foundation/utldynarray.h"

namespace {

// Set when the lists are destroyed at exit. The item manager, a global of
// its own, clears its items after that; a flag outside the lists, since what
// their destructor writes into them the optimiser may drop.
bool g_bSpareBlocksDestroyed = false;

// A kept plain item and the definition of its last life, which is only
// compared, never read.
struct SpareItem
{
    CEditorItemBase* item;
    const EditorItemDef_t* definition;
};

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
            delete m_Items[i].item;
        m_Items.Purge();
        for (int i = 0; i < m_AntLineBlocks.Count(); ++i)
            ::operator delete(m_AntLineBlocks[i]);
        m_AntLineBlocks.Purge();
    }
    CUtlDynArray<SpareItem> m_Items;  // restarted, each as a new plain item
    CUtlDynArray<void*> m_AntLineBlocks;
};

// The lists, or null once they are destroyed: items are then freed plainly.
CSpareItemBlocks* SpareBlocks()
{
    static CSpareItemBlocks blocks;
    return g_bSpareBlocksDestroyed ? nullptr : &blocks;
}

// An append at the tail: the general insert, which also checks for a value
// from inside the list and for elements to move up, took a third of the
// cost of keeping a block.
template <class T>
void Append(CUtlDynArray<T>& list, const T& value)
{
    static_assert(std::is_trivially_copyable<T>::value, "the new tail is assigned, not constructed");
    if (list.AddElementsToTail(1))
        list.Tail() = value;
}

template <class T>
T TakeTail(CUtlDynArray<T>& list)
{
    T last = list.Tail();
    list.Remove(list.Count() - 1);
    return last;
}

// The kept item of that definition nearest the tail moves to the tail, when
// one lies among the last few: the items of a chamber come in a mix of a few
// types, and an item that had the type keeps property texts that its
// defaults and the file's values then find in place. Only a few are looked
// at, so that a mix of many types costs no search of the whole list.
void MoveLikeItemToTail(CUtlDynArray<SpareItem>& items, const EditorItemDef_t* definition)
{
    constexpr int kSearched = 4;
    const int tail = items.Count() - 1;
    for (int i = tail; i >= 0 && i > tail - kSearched; --i)
        if (items[i].definition == definition)
        {
            std::swap(items[i], items[tail]);
            return;
        }
}

}  // namespace

CEditorItemBase* NewPlainItemInSpareBlock(const EditorItemDef_t* definition)
{
    CSpareItemBlocks* spare = SpareBlocks();
    if (!spare || spare->m_Items.Count() == 0)
        return nullptr;
    MoveLikeItemToTail(spare->m_Items, definition);
    return TakeTail(spare->m_Items).item;
}

bool DestroyIntoSpareBlock(CEditorItemBase* item)
{
    CSpareItemBlocks* spare = SpareBlocks();
    // Only the plain class's whole state is known to a restart.
    if (!spare || typeid(*item) != typeid(CEditorItemBase))
        return false;
    const EditorItemDef_t* definition = item->GetDefinition();
    item->RestartKeepingMemory();
    Append(spare->m_Items, SpareItem{item, definition});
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
    Append(spare->m_AntLineBlocks, static_cast<void*>(connection));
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
