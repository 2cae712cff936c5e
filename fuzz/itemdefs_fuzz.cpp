// Item definition text from a buffer, as the editor reads its definition
// file. Every definition read has a type and knows its place in the list,
// and the connection point groups grow only as far as a point that was kept.
// An item of each definition that has connection points then lays them out
// in an empty chamber, so the sanitizers see the points' voxel arithmetic.
#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemclassrows.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "fuzz/fuzzsupport.h"
#include "tests/support/editorworld.h"

namespace {

// The tables the reader looks property and connection names up in, as the
// editor builds them before reading the file.
void BuildFactoryTables()
{
    InstallItemClasses();
    g_EditorItemFactory.RegisterItemClasses();
    g_EditorItemFactory.BuildPropertyTable();
    g_EditorItemFactory.BuildConnectionTypeTable();
}

void CheckDefinition(const EditorItemDef_t& definition, int index)
{
    FUZZ_CHECK(definition.index == index);
    FUZZ_CHECK(definition.type.CharCount() > 0);
    const CUtlDynArray<CUtlDynArray<ItemConnectionPointDef_t>>& groups = definition.connectionPointGroups;
    FUZZ_CHECK(groups.Count() == 0 || groups[groups.Count() - 1].Count() > 0);
}

void LayOutConnectionPoints(int definitionIndex)
{
    if (g_EditorItemFactory.GetItemDefinition(definitionIndex)->connectionPointGroups.Count() == 0)
        return;
    CEditorItemBase* item = g_EditorItemFactory.CreateItem(definitionIndex, IntVector3D(1, 1, 0), IntVector3D());
    if (item)
        item->GetConnectionPointCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    static const bool tablesBuilt = (BuildFactoryTables(), true);
    (void)tablesBuilt;
    g_EditorItemFactory.ClearItemDefinitions();
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, true));
    g_EditorItemFactory.ReadItemDefinitions(*buffer);
    for (int i = 0; i < g_EditorItemFactory.GetItemDefinitionCount(); ++i)
    {
        const EditorItemDef_t* definition = g_EditorItemFactory.GetItemDefinition(i);
        FUZZ_CHECK(definition != nullptr);
        CheckDefinition(*definition, i);
    }
    editorworld::ResetChamber(kDefaultChamberSize);
    for (int i = 0; i < g_EditorItemFactory.GetItemDefinitionCount(); ++i)
        LayOutConnectionPoints(i);
    g_EditorItemFactory.Clear();
    g_EditorItemFactory.ClearItemDefinitions();
    return 0;
}
