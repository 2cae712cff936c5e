#include "cellwright/core/editorutils.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/spareitemblocks.h"

void CEditorItemFactory::WarnMissingClass(int definitionIndex)
{
    if (m_ClasslessDefinitionsWarned.Find(definitionIndex) >= 0)
        return;
    m_ClasslessDefinitionsWarned.AddToTail(definitionIndex);
    CEditorLogLine line;
    line.AppendCString(" Item type");
    line.AppendCString(" ");
    line.AppendText(GetItemDefinition(definitionIndex)->type);
    line.AppendCString(" names no item class; it is placed as a plain item.");
}

CEditorItemBase* CEditorItemFactory::CreateItem(int definitionIndex, const IntVector3D& voxel,
                                                const IntVector3D& angles)
{
    return CreateAndSetUpItem(definitionIndex, voxel, OrientationOfAngles(angles), false);
}

CEditorItemBase* CEditorItemFactory::CreateLoadedItem(int definitionIndex, const IntVector3D& voxel,
                                                      const ItemOrientation_t& orientation)
{
    return CreateAndSetUpItem(definitionIndex, voxel, orientation, true);
}

CEditorItemBase* CEditorItemFactory::CreateAndSetUpItem(int definitionIndex, const IntVector3D& voxel,
                                                        const ItemOrientation_t& orientation, bool loaded)
{
    if (definitionIndex < 0 || definitionIndex >= GetItemDefinitionCount())
        return nullptr;
    EditorItemDef_t* definition = GetItemDefinition(definitionIndex);
    if (!definition->createFn)
        WarnMissingClass(definitionIndex);
    // The export's temporary plain items take the blocks of the last
    // export's, which it kept instead of freeing, and the plain items read
    // from a file those of the items the file replaced.
    const bool plain =
        !definition->createFn || definition->createFn == &CEditorItemFactory::CreateItemOfClass<CEditorItemBase>;
    CEditorItemBase* item = plain && (m_bExportRunning || loaded) ? NewPlainItemInSpareBlock(definition) : nullptr;
    if (!item)
        item = definition->createFn ? (this->*definition->createFn)() : CreateItemOfClass<CEditorItemBase>();
    // Only the plain class computes its voxels from nothing but its placement
    // and definition, with no state of its own that the computation sets.
    if (loaded && plain)
        item->SetupForFileValues(m_nNextItemID++, voxel, orientation, definition);
    else
        item->Setup(m_nNextItemID++, voxel, orientation, definition);
    m_Items.AddToTail(item);
    item->OnCreated();
    // A class that cannot stand on its definition marks the new item
    // deleted; it goes again before anyone holds it.
    if (item->IsDeleted())
    {
        DeleteItem(item, true);
        return nullptr;
    }
    RequestItemGridRebuild();
    return item;
}

CEditorItemBase* CEditorItemFactory::CreateItemByType(const CUtlText& typeName, const IntVector3D& voxel,
                                                      const IntVector3D& angles)
{
    return CreateItem(FindItemDefinitionIndex(typeName), voxel, angles);
}

void CEditorItemFactory::ChangeItemType(CEditorItemBase* item, const CUtlText& typeName)
{
    const int index = FindItemDefinitionIndex(typeName);
    if (item && index >= 0)
        item->SetDefinition(GetItemDefinition(index));
}

CEditorItemBase* CEditorItemFactory::FindItemByID(int id) const
{
    for (int i = 0; i < m_Items.Count(); ++i)
        if (m_Items[i]->GetID() == id)
            return m_Items[i];
    return nullptr;
}

int CEditorItemFactory::IndexOfItem(const CEditorItemBase* item) const
{
    if (!item || item->IsDeleted())
        return -1;
    for (int i = 0; i < m_Items.Count(); ++i)
        if (m_Items[i] == item)
            return i;
    return -1;
}
