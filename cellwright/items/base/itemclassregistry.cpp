/*
 * Keeps a table from item class names to the functions that create items, filled by
 * RegisterItemClasses and read by FindItemClass. Registering and finding both search with an entry
 * built from the name, so the name alone is the key. A class cannot be found until its row has
 * been registered.
 */
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/classes/itemangledpanel.h"
#include "cellwright/items/classes/itembarrieranchor.h"
#include "cellwright/items/classes/itembarrierextent.h"
#include "cellwright/items/classes/itembarrierhazard.h"
#include "foundation/strtools.h"

// Leaves createFn out of the order, so an entry holding just a name can match a full row. Case is
// ignored: "ItemBase" and "itembase" count as equal.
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
    // A name registered twice keeps one row, with the later function.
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

// The rows go in the order of the class table; each class of the item classes
// library adds its row here.
void CEditorItemFactory::RegisterItemClasses()
{
    RegisterItemClass("itembase", &CEditorItemFactory::CreateItemOfClass<CEditorItemBase>);
    RegisterItemClass("itemangledpanel", &CEditorItemFactory::CreateItemOfClass<CItemAngledPanel>);
    RegisterItemClass("itembarrierhazard", &CEditorItemFactory::CreateItemOfClass<CItemBarrierHazard>);
    RegisterItemClass("itembarrier", &CEditorItemFactory::CreateItemOfClass<CItemBarrierAnchor>);
    RegisterItemClass("itembarrierextent", &CEditorItemFactory::CreateItemOfClass<CItemBarrierExtent>);
}
