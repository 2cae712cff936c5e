#include "cellwright/items/base/spareitemblocks.h"

#include <new>
#include <typeinfo>

#include "cellwright/items/base/editoritembase.h"
#include "foundation/utldynarray.h"

namespace {

// Set when the list is destroyed at exit. The item manager, a global of its
// own, clears its items after that; a flag outside the list, since what the
// list's destructor writes into itself the optimiser may drop.
bool g_bSpareBlocksDestroyed = false;

// No more blocks than one export's temporary items at once; they go when the
// item manager clears its items, or at exit.
class CSpareItemBlocks
{
public:
    ~CSpareItemBlocks()
    {
        Release();
        g_bSpareBlocksDestroyed = true;
    }
    // The list's own memory goes too: nothing is kept once items are cleared.
    void Release()
    {
        for (int i = 0; i < m_Blocks.Count(); ++i)
            ::operator delete(m_Blocks[i]);
        m_Blocks.Purge();
    }
    CUtlDynArray<void*> m_Blocks;
};

// The list, or null once it is destroyed: items are then freed plainly.
CSpareItemBlocks* SpareBlocks()
{
    static CSpareItemBlocks blocks;
    return g_bSpareBlocksDestroyed ? nullptr : &blocks;
}

}  // namespace

CEditorItemBase* NewPlainItemInSpareBlock()
{
    CSpareItemBlocks* spare = SpareBlocks();
    if (!spare || spare->m_Blocks.Count() == 0)
        return nullptr;
    CUtlDynArray<void*>& blocks = spare->m_Blocks;
    void* block = blocks.Tail();
    blocks.Remove(blocks.Count() - 1);
    return new (block) CEditorItemBase;
}

bool DestroyIntoSpareBlock(CEditorItemBase* item)
{
    CSpareItemBlocks* spare = SpareBlocks();
    // Only a block of the plain class's size may take a plain item again.
    if (!spare || typeid(*item) != typeid(CEditorItemBase))
        return false;
    item->~CEditorItemBase();
    spare->m_Blocks.AddToTail(item);
    return true;
}

void ReserveSpareItemBlocks(int count)
{
    if (CSpareItemBlocks* spare = SpareBlocks())
        spare->m_Blocks.EnsureCapacity(spare->m_Blocks.Count() + count);
}

void ReleaseSpareItemBlocks()
{
    if (CSpareItemBlocks* spare = SpareBlocks())
        spare->Release();
}
