#include "cellwright/items/base/spareitemblocks.h"

#include <new>
#include <typeinfo>

#include "cellwright/items/base/editoritembase.h"
#include "foundation/utldynarray.h"

namespace {

// No more blocks than one export's temporary items at once; they go when the
// item manager clears its items, or at exit.
class CSpareItemBlocks
{
public:
    ~CSpareItemBlocks() { Release(); }
    // The list's own memory goes too: nothing is kept once items are cleared.
    void Release()
    {
        for (int i = 0; i < m_Blocks.Count(); ++i)
            ::operator delete(m_Blocks[i]);
        m_Blocks.Purge();
    }
    CUtlDynArray<void*> m_Blocks;
};

CSpareItemBlocks& SpareBlocks()
{
    static CSpareItemBlocks blocks;
    return blocks;
}

}  // namespace

CEditorItemBase* NewPlainItemInSpareBlock()
{
    CUtlDynArray<void*>& blocks = SpareBlocks().m_Blocks;
    if (blocks.Count() == 0)
        return nullptr;
    void* block = blocks.Tail();
    blocks.Remove(blocks.Count() - 1);
    return new (block) CEditorItemBase;
}

bool DestroyIntoSpareBlock(CEditorItemBase* item)
{
    // Only a block of the plain class's size may take a plain item again.
    if (typeid(*item) != typeid(CEditorItemBase))
        return false;
    item->~CEditorItemBase();
    SpareBlocks().m_Blocks.AddToTail(item);
    return true;
}

void ReserveSpareItemBlocks(int count)
{
    CUtlDynArray<void*>& blocks = SpareBlocks().m_Blocks;
    blocks.EnsureCapacity(blocks.Count() + count);
}

void ReleaseSpareItemBlocks() { SpareBlocks().Release(); }
