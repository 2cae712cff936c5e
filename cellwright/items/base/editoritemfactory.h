// The item manager: one global object that owns every placed item and
// connection.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/linkseam.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CEditorItemBase;
class CEditorItemConnection;
class KeyValues;
struct EditorItemDef_t;

class CEditorItemFactory
{
public:
    // The first live connection with exactly that sender and receiver, or null.
    CEditorItemConnection* FindConnection(const CEditorItemBase* sender,
                                          const CEditorItemBase* receiver) const CW_LINK_SEAM;

    // Destroys every live and removed item and connection.
    void Clear() CW_LINK_SEAM;

    // The items part of a chamber file: appends the "Items" and
    // "Connections" blocks to the root of the file's tree.
    void WriteItems(KeyValues* root) CW_LINK_SEAM;
    // Replaces every item and connection with those the root's blocks
    // describe; blocks that are missing give none.
    void ReadItems(KeyValues* root) CW_LINK_SEAM;
    // A new live item of the named definition at that voxel, angles in
    // degrees; null when no definition has that type.
    CEditorItemBase* CreateItemByType(const CUtlText& typeName, const IntVector3D& voxel,
                                      const IntVector3D& angles) CW_LINK_SEAM;
    // The first live item occupying or standing at the voxel whose up vector
    // is the normal; a zero normal takes any.
    CEditorItemBase* FindItemAt(const IntVector3D& voxel, const IntVector3D& normal) const CW_LINK_SEAM;
    // Some item has an embedded voxel there.
    bool CheckIfItemEmbeds(int x, int y, int z) const CW_LINK_SEAM;
    // Marks, with undoable selection actions, the items standing on the
    // selection box's face inside the box, or selects the one such item.
    void SelectItemsInSelection() CW_LINK_SEAM;
    // Switches the item to the definition of that type name.
    void ChangeItemType(CEditorItemBase* item, const CUtlText& typeName) CW_LINK_SEAM;
    // Appends the live items that occupy or stand at the voxel.
    void CollectItemsAtVoxel(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items) const CW_LINK_SEAM;
    // Moves the item between the live and the removed list without
    // destroying it.
    void RemoveItem(CEditorItemBase* item) CW_LINK_SEAM;
    void RestoreItem(CEditorItemBase* item) CW_LINK_SEAM;
    // Destroys the item; an item that is not deletable only when forced.
    bool DeleteItem(CEditorItemBase* item, bool force) CW_LINK_SEAM;
    // Moves the connection between the live and the removed list, taking it
    // off its items or adding it back.
    void RemoveConnection(CEditorItemConnection* connection) CW_LINK_SEAM;
    void RestoreConnection(CEditorItemConnection* connection) CW_LINK_SEAM;
    // Detaches the connection unless it is removed, and destroys it.
    void DeleteConnection(CEditorItemConnection* connection) CW_LINK_SEAM;
    // Appends, each once, the live items with an anchor voxel in the box
    // (bounds inclusive).
    void CollectItemsInBox(const IntVector3D& mins, const IntVector3D& maxs,
                           CUtlDynArray<CEditorItemBase*>& items) const CW_LINK_SEAM;

    // ---- Definitions, connecting and placing ----------------------------------------------

    // The definitions read from the item definition file, in file order.
    int GetItemDefinitionCount() const CW_LINK_SEAM;
    // The definition at that index; the first one when the index is out of range.
    EditorItemDef_t* GetItemDefinition(int index) const CW_LINK_SEAM;
    // The index of the definition with that type name; -1 (and a console
    // message) when none has it.
    int FindItemDefinitionIndex(const CUtlText& typeName) const CW_LINK_SEAM;
    // Appends every live item of that type.
    void CollectItemsOfType(const CUtlText& typeName, CUtlDynArray<CEditorItemBase*>& items) const CW_LINK_SEAM;
    // A new live connection from sender to receiver, wired to both items.
    CEditorItemConnection* CreateConnection(CEditorItemBase* sender, CEditorItemBase* receiver, int type,
                                            bool notify, bool refresh) CW_LINK_SEAM;
    // Plays the editor sound of that index (0..21) when it has a name.
    void PlayEditorSound(int index) CW_LINK_SEAM;
    // Records the selection changes that leave only that item (or none) selected.
    void SelectItem(CEditorItemBase* item) CW_LINK_SEAM;
    // Destroys the item FindItemAt finds at the voxel with any normal,
    // unless it would need forcing.
    void DeleteItemAt(const IntVector3D& voxel) CW_LINK_SEAM;

    // ---- The live items in index order, for the chamber's block moves ----
    int GetItemCount() const CW_LINK_SEAM;
    // Null beyond the count.
    CEditorItemBase* GetItem(int index) const CW_LINK_SEAM;
    // Records a move by delta of the route of every standard and polarity
    // antline.
    void TranslateAntLines(const IntVector3D& delta) CW_LINK_SEAM;

    // The item in selection state 2, or null.
    CEditorItemBase* GetCurrentItem() const { return m_pCurrentItem; }
    void SetCurrentItem(CEditorItemBase* item) { m_pCurrentItem = item; }

    // Deferred work that the next per-tick update serves. Edits anywhere in
    // the editor raise these requests; the update takes them one by one.
    // While an export runs, the item-grid rebuild request is held back.
    void RequestItemGridRebuild()
    {
        if (!m_bExportRunning)
            m_bItemGridRebuildRequested = true;
    }
    void RequestConnectionRefresh() { m_bConnectionPointsDirty = true; }
    void RequestAnchorUpdate() { m_bAnchorUpdateRequested = true; }
    bool IsItemGridRebuildRequested() const { return m_bItemGridRebuildRequested; }
    bool IsConnectionRefreshRequested() const { return m_bConnectionPointsDirty; }
    bool IsAnchorUpdateRequested() const { return m_bAnchorUpdateRequested; }
    // Clear the request and answer whether it was set.
    bool TakeItemGridRebuildRequest() { return Take(m_bItemGridRebuildRequested); }
    bool TakeConnectionRefreshRequest() { return Take(m_bConnectionPointsDirty); }
    bool TakeAnchorUpdateRequest() { return Take(m_bAnchorUpdateRequested); }
    bool IsExportRunning() const { return m_bExportRunning; }
    void SetExportRunning(bool running) { m_bExportRunning = running; }

private:
    static bool Take(bool& request)
    {
        const bool was = request;
        request = false;
        return was;
    }

    CEditorItemBase* m_pCurrentItem = nullptr;
    bool m_bItemGridRebuildRequested = true;
    bool m_bExportRunning = false;
    bool m_bConnectionPointsDirty = true;
    bool m_bAnchorUpdateRequested = true;
};

extern CEditorItemFactory g_EditorItemFactory CW_LINK_SEAM;
