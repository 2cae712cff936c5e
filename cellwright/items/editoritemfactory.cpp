/*
 * Starts up and tears down the item manager and answers look-ups into the item and auxiliary-model
 * records it owns. Init drops what an earlier session left, rebuilds the class, property and
 * connection-type tables, and then loads the definitions. Look-ups hand out pointers to the
 * manager's own records, which last only until the definitions are next cleared. The viewport's
 * model handles are written into those same records later and read back from them.
 */
#include "cellwright/items/editoritemfactory.h"

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/baserenderable.h"
#include "cellwright/items/chamberitemlink.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/itemlog.h"

CEditorItemFactory g_EditorItemFactory;

namespace {

// The chamber reaches its items through the item manager from the manager's
// construction to its destruction; this object is built right after it and
// destroyed right before it.
struct ChamberItemsConnection
{
    ChamberItemsConnection() { SetChamberItems(&ItemManagerChamberItems()); }
    ~ChamberItemsConnection() { SetChamberItems(nullptr); }
    ChamberItemsConnection(const ChamberItemsConnection&) = delete;
    ChamberItemsConnection& operator=(const ChamberItemsConnection&) = delete;
};

// Must stay defined below g_EditorItemFactory: globals of one source file are constructed in the
// order they are defined and destroyed in reverse.
ChamberItemsConnection g_ChamberItemsConnection;

}  // namespace

CEditorItemFactory::CEditorItemFactory()
{
    for (ItemPropertyInfo_t& row : m_PropertyTable)
    {
        row.key = "NOT_INITIALIZED";
        row.instanceVariable = "NOT_INITIALIZED";
        row.itemFileKey = "NOT_INITIALIZED";
        row.defaultValue = "NOT_INITIALIZED";
        row.flags = 0;
    }
}

// The chamber may already be gone at unload, so only the items and
// connections themselves are destroyed.
CEditorItemFactory::~CEditorItemFactory()
{
    // Items go before the definitions, because an item refers to its definition by pointer.
    DestroyAllItemsAndConnections();
    ClearItemDefinitions();
}

void CEditorItemFactory::Init()
{
    // A manager started again must not keep the items of the session before
    // nor read every definition a second time.
    Clear();
    ClearItemDefinitions();
    m_ItemClasses.RemoveAll();
    // A definition's createFn depends on its class name, so the classes are registered before the
    // definitions load.
    RegisterItemClasses();
    BuildPropertyTable();
    BuildConnectionTypeTable();
    LoadItemDefinitions();
}

void CEditorItemFactory::ClearItemDefinitions()
{
    // Counts up on every clear, even of empty lists, so a changed number means that definition
    // pointers taken earlier are stale.
    ++m_nItemDefinitionGeneration;
    // The lists hold plain pointers and Purge frees only the array, so each record is deleted
    // first.
    for (int i = 0; i < m_ItemDefinitions.Count(); ++i)
        delete m_ItemDefinitions[i];
    m_ItemDefinitions.Purge();
    m_ClasslessDefinitionsWarned.Purge();
    for (int i = 0; i < m_RenderableDefinitions.Count(); ++i)
        delete m_RenderableDefinitions[i];
    m_RenderableDefinitions.Purge();
}

// ---- Definition look-ups ------------------------------------------------------------

EditorItemDef_t* CEditorItemFactory::GetItemDefinition(int index) const
{
    if (m_ItemDefinitions.IsEmpty())
        return nullptr;
    // An index out of range yields the first definition, not null: with 40 records, both -1 and 40
    // give record 0.
    return m_ItemDefinitions[m_ItemDefinitions.IsValidIndex(index) ? index : 0];
}

int CEditorItemFactory::FindItemDefinitionIndex(const CUtlText& typeName) const
{
    for (int i = 0; i < m_ItemDefinitions.Count(); ++i)
        if (m_ItemDefinitions[i]->type.IsEqual(typeName))
            return i;
    LogItemMessage({"Unrecognised item type:", typeName.Text()});
    return -1;
}

EditorItemDef_t* CEditorItemFactory::FindItemDefinition(const CUtlText& typeName) const
{
    // An unknown name becomes -1 and so the first definition. Ask IsKnownItemType to tell the two
    // apart; it also logs a miss.
    return GetItemDefinition(FindItemDefinitionIndex(typeName));
}

bool CEditorItemFactory::IsKnownItemType(const CUtlText& typeName) const
{
    return FindItemDefinitionIndex(typeName) != -1;
}

EditorRenderableDef_t* CEditorItemFactory::GetRenderableDefinition(int index) const
{
    // Unlike GetItemDefinition, a bad index gives null here.
    return m_RenderableDefinitions.IsValidIndex(index) ? m_RenderableDefinitions[index] : nullptr;
}

EditorRenderableDef_t* CEditorItemFactory::FindRenderableDefinition(const CUtlText& name) const
{
    for (int i = 0; i < m_RenderableDefinitions.Count(); ++i)
        if (m_RenderableDefinitions[i]->type.IsEqual(name))
            return m_RenderableDefinitions[i];
    return nullptr;
}

CBaseRenderable* CEditorItemFactory::CreateRenderable(const CUtlText& name) const
{
    // An unknown name passes a null definition to the constructor. The caller owns the new object.
    return new CBaseRenderable(FindRenderableDefinition(name));
}

void CEditorItemFactory::LoadRenderableModels()
{
    IEditorViewServices* viewport = FindEditorViewport();
    // Without a viewport the handles stay as they were, so the call has to be repeated once there
    // is one.
    if (!viewport)
        return;
    for (int i = 0; i < m_RenderableDefinitions.Count(); ++i)
        m_RenderableDefinitions[i]->modelHandle = viewport->GetModelId(m_RenderableDefinitions[i]->model.Text());
}

bool CEditorItemFactory::HasPaintSplatItems() const
{
    // Looked up by index, since FindItemDefinition would answer with record 0 for a missing type
    // and its items would count as splats.
    const int splat = FindItemDefinitionIndex(CUtlText("ITEM_PAINT_SPLAT"));
    if (splat < 0)
        return false;
    for (int i = 0; i < m_Items.Count(); ++i)
        if (m_Items[i]->GetDefinition() == m_ItemDefinitions[splat])
            return true;
    return false;
}

// ---- Subtype models -----------------------------------------------------------------

namespace {

EditorItemSubType_t* FindSubType(const CUtlDynArray<EditorItemDef_t*>& definitions, int definition, int subType)
{
    if (!definitions.IsValidIndex(definition) || !definitions[definition]->subTypes.IsValidIndex(subType))
        return nullptr;
    return &definitions[definition]->subTypes[subType];
}

}  // namespace

void CEditorItemFactory::GetSubTypeModelInfo(int definition, int subType, int& mesh, int& pickMesh,
                                             int& texture) const
{
    // Zeroed first, so a bad index or a subtype without models leaves the caller three zeros.
    mesh = pickMesh = texture = 0;
    const EditorItemSubType_t* found = FindSubType(m_ItemDefinitions, definition, subType);
    if (!found || found->models.IsEmpty())
        return;
    // Only the first model is read; values stored for model 1 or later are not returned here.
    const int* info = found->models[0].modelInfo;
    mesh = info[0];
    pickMesh = info[1];
    texture = info[2];
}

void CEditorItemFactory::SetSubTypeModelInfo(int definition, int subType, int model, int mesh, int pickMesh,
                                             int texture)
{
    EditorItemSubType_t* found = FindSubType(m_ItemDefinitions, definition, subType);
    if (!found || !found->models.IsValidIndex(model))
        return;
    // The slot order must match the one GetSubTypeModelInfo reads.
    int* info = found->models[model].modelInfo;
    info[0] = mesh;
    info[1] = pickMesh;
    info[2] = texture;
}
