/*
 * Maps item class names to the functions that create their items. RegisterItemClasses enters the
 * base class and then calls the function stored by SetItemClassRows, so that one must be set
 * beforehand for its rows to be added.
 */
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/strtools.h"

namespace {

ItemClassRowsFn g_pfnAddItemClassRows = nullptr;

}  // namespace

// Names alone decide, without regard to case: "ItemBase" and "itembase" are equivalent whatever
// their createFn.
bool CompareItemClassName(const ItemClassEntry_t& a, const ItemClassEntry_t& b)
{
    return V_CompareNoCase(a.name.Text(), b.name.Text()) < 0;
}

void CEditorItemFactory::RegisterItemClass(const char* name, ItemCreateFn createFn)
{
    ItemClassEntry_t entry;
    entry.name = name;
    entry.createFn = createFn;
    const auto found = m_ItemClasses.FindElement(entry);
    // Registering a name already present replaces its function, so the last registration wins.
    if (found == m_ItemClasses.InvalidIndex())
        m_ItemClasses.Insert(entry);
    else
        m_ItemClasses.Element(found).createFn = createFn;
}

ItemCreateFn CEditorItemFactory::FindItemClass(const char* name) const
{
    ItemClassEntry_t key;
    key.name = name;
    const auto found = m_ItemClasses.FindElement(key);
    return found == m_ItemClasses.InvalidIndex() ? nullptr : m_ItemClasses.Element(found).createFn;
}

void CEditorItemFactory::SetItemClassRows(ItemClassRowsFn addRows) { g_pfnAddItemClassRows = addRows; }

// The base class's row comes first, as in the class table.
void CEditorItemFactory::RegisterItemClasses()
{
    RegisterItemClass("itembase", &CEditorItemFactory::CreateItemOfClass<CEditorItemBase>);
    if (g_pfnAddItemClassRows)
        g_pfnAddItemClassRows(*this);
}
