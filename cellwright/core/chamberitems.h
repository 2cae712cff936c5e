// What the chamber's edits, queries and files need of the items standing in
// it. The item framework sits above the chamber: the item manager installs
// its side when it is built, and a chamber without it (a test of the chamber
// alone) has no items.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/itemvoxel.h"
#include "foundation/utldynarray.h"

class CEditorItemBase;
class KeyValues;
class KeyValuesTextWriter;

class IChamberItems
{
public:
    // ---- Finding items ----------------------------------------------------------------------

    // Appends, each once, the live items with an anchor voxel in the box
    // (bounds inclusive).
    virtual void CollectItemsInBox(const IntVector3D& mins, const IntVector3D& maxs,
                                   CUtlDynArray<CEditorItemBase*>& items) const = 0;
    // Appends the live items that occupy or stand at the voxel.
    virtual void CollectItemsAtVoxel(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items) const = 0;
    // The live items in the item manager's order; null outside 0..count - 1.
    virtual int GetItemCount() const = 0;
    virtual CEditorItemBase* GetItem(int index) const = 0;
    // Some item has an embedded voxel there.
    virtual bool CheckIfItemEmbeds(int x, int y, int z) const = 0;
    // The items that can stop a trace: the live barriers, then the live
    // light bridges.
    virtual void CollectTraceBlockers(CUtlDynArray<CEditorItemBase*>& blockers) const = 0;
    // The blocker stops a trace with those flags stepping from one voxel
    // into the next.
    virtual bool TestChamberEdit(CEditorItemBase* blocker, const IntVector3D& from, const IntVector3D& to,
                                 int blockFlags) const = 0;
    // The item being dragged may stand on goo.
    virtual bool CanCurrentItemAnchorOnGoo() const = 0;

    // ---- What the chamber reads of an item ----------------------------------------------------

    virtual IntVector3D GetVoxelPosition(const CEditorItemBase* item) const = 0;
    virtual IntVector3D GetUpVector(const CEditorItemBase* item) const = 0;
    virtual bool IsDeletable(const CEditorItemBase* item) const = 0;
    virtual bool IsPseudoHandle(const CEditorItemBase* item) const = 0;
    // Some voxel the item occupies lies in the box (bounds inclusive).
    virtual bool OccupiesVoxelInBox(CEditorItemBase* item, const IntVector3D& mins,
                                    const IntVector3D& maxs) const = 0;
    // The voxels the item occupies, brought up to date first.
    virtual const CUtlDynArray<ItemVoxel_t>& GetOccupiedVoxels(CEditorItemBase* item) const = 0;

    // ---- Recorded edits -------------------------------------------------------------------------

    // Records a move of the item by delta; with notify the item is told.
    virtual void RecordItemMove(CEditorItemBase* item, const IntVector3D& delta, bool notify) = 0;
    // Records the item's removal and disconnects it from every other item;
    // the items it cannot be without (its partners) go with it.
    virtual void RecordItemRemoval(CEditorItemBase* item) = 0;
    // Marks or selects the items on the selection box's face.
    virtual void SelectItemsInSelection() = 0;

    // ---- Changes of the whole chamber ------------------------------------------------------------

    // Destroys every item and connection.
    virtual void ClearItems() = 0;
    // A new item of that type with its linked items, not recorded; nothing
    // when the type cannot be created.
    virtual void AddDefaultItem(const char* type, const IntVector3D& voxel, const IntVector3D& angles) = 0;
    // A wall flag at the voxel changed: the item standing there is told.
    virtual void NotifySurfaceChanged(const IntVector3D& voxel) = 0;
    // The walls changed: the signage shapes start again and every connection
    // is refreshed.
    virtual void OnGeometryChanged() = 0;
    // Records a move by delta of every antline route.
    virtual void TranslateAntLines(const IntVector3D& delta) = 0;
    // Deferred work the item manager's next update serves.
    virtual void RequestItemGridRebuild() = 0;
    virtual void RequestAnchorUpdate() = 0;

    // ---- Chamber files ----------------------------------------------------------------------------

    // The items part of a chamber file, under the file's root.
    virtual void WriteItems(KeyValues* root) = 0;
    // The same as the lines of the file's text, at depth 1 under the root.
    virtual void WriteItemsText(KeyValuesTextWriter& out, int depth) = 0;
    virtual void ReadItems(KeyValues* root) = 0;
    // The same for a file cut short, whose blocks hold what was read whole:
    // every item of them is kept, and a pair whose link the cut took is
    // linked again or made whole.
    virtual void ReadItemsOfCutFile(KeyValues* root) = 0;
    // The live connections a player sees, the wires.
    virtual int GetWireCount() const = 0;

protected:
    ~IChamberItems() = default;
};

// The installed items, or a chamber without any. Never null.
IChamberItems& ChamberItems();
// Null takes the items away again.
void SetChamberItems(IChamberItems* items);
