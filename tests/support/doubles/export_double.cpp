// Doubles of the item manager's map export and of the signage table: items
// add nothing to the document.
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/signagetable.h"

void CEditorItemFactory::ExportItemsToKMX(CUtlText*) {}

void CEditorItemFactory::ExportWorldSolidsForItems(CUtlText*) {}

CSignageTable& GetSignageTable()
{
    static CSignageTable table;
    return table;
}
