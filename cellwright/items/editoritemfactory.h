// The item manager: one global object that owns every placed item and
// connection.
#pragma once

#include <type_traits>

#include "cellwright/core/editorvector.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/itemtables.h"
#include "foundation/utldynarray.h"
#include "foundation/utlrbtree.h"
#include "foundation/utltext.h"

class CBaseRenderable;
class CEditorItemBase;
class CEditorItemConnection;
class CUtlBuffer;
struct CExportCounts;
struct ItemOrientation_t;
class KeyValues;
class KeyValuesTextWriter;

// Where game content is read from: the content root "../", and the scripts
// folder under it, "../quindle2_dlc2/scripts/" (item definitions live there).
extern const CUtlText g_ContentRoot;
extern const CUtlText g_ScriptsFolder;
// The item definition file, under the scripts folder.
constexpr const char* kItemDefinitionFileName = "editoritems.txt";
// The highest connection point priority a definition may use: each priority
// below it costs an empty group, so a huge one would cost the memory of
// millions.
constexpr int kMaxConnectionPointPriority = 255;

// One row of the item-class registry: the lower-case class key of the
// definition file's ItemClass and how to build an object of the class.
struct ItemClassEntry_t
{
    CUtlText name;
    ItemCreateFn createFn = nullptr;
};

// Orders registry rows by name, ignoring letter case.
bool CompareItemClassName(const ItemClassEntry_t& a, const ItemClassEntry_t& b);

class CEditorItemFactory;
// Adds the rows of a library of item classes to a registry.
using ItemClassRowsFn = void (*)(CEditorItemFactory& factory);
// Told, with the context it was set with, of an item about to leave the live
// list or be destroyed, so that code above the item manager drops what it
// keeps of it.
using ItemRemovalNotice = void (*)(void* context, const CEditorItemBase* item);

// The editor sounds the item manager plays by number.
constexpr int kEditorSoundCount = 22;
constexpr int EDITOR_SOUND_EXTRUDE = 3;  // "ExtrudeGeo"
constexpr int EDITOR_SOUND_CARVE = 4;    // "CarveGeo"
constexpr int EDITOR_SOUND_ERROR = 5;
constexpr int EDITOR_SOUND_CORRECTION = 17;
constexpr int EDITOR_SOUND_TILE_PICK = 18;
constexpr int EDITOR_SOUND_TILE_DOUBLE_CLICK = 19;

class CEditorItemFactory
{
public:
    // Every property row reads "NOT_INITIALIZED" until the table is built.
    CEditorItemFactory();
    ~CEditorItemFactory();
    CEditorItemFactory(const CEditorItemFactory&) = delete;
    CEditorItemFactory& operator=(const CEditorItemFactory&) = delete;

    // Builds the tables, then reads the item definition file. Called once,
    // by the main window's constructor.
    void Init();

    // ---- Property and connection-type tables ------------------------------------------

    void BuildPropertyTable();
    // The number of the row whose item-file key is exactly the key; -1 and
    // a console message when none is.
    int FindPropertyIndex(const CUtlText& itemFileKey) const;
    // The property table's row of that property (0..ITEM_PROPERTY_COUNT - 1).
    const ItemPropertyInfo_t& GetPropertyInfo(int property) const;
    void BuildConnectionTypeTable();
    // The connection type whose name is exactly the name; -1 and a console
    // message when none is.
    int FindConnectionTypeIndex(const CUtlText& name) const;
    // The name of a connection type (0..CONNECTION_TYPE_COUNT - 1).
    const CUtlText& GetConnectionTypeName(int type) const;

    // ---- Reading the item definition file ---------------------------------------------

    // Appends the definitions and renderables of the item definition file;
    // a file that cannot be read adds none and says so.
    void LoadItemDefinitions();
    // The same for definition text already in memory.
    void ReadItemDefinitions(CUtlBuffer& text);
    // Appends a connection point to the group of that priority, adding empty
    // groups below it as needed; false, adding nothing, for a priority
    // outside 0..kMaxConnectionPointPriority or one the group list cannot
    // grow to, for a position or signage offset that is not a number or lies
    // further from the item than the item grid is wide, and for a direction
    // with a component outside -1..1.
    static bool AddConnectionPointDef(const QVector3D& pos, const IntVector3D& dir, const QVector3D& signageOffset,
                                      int priority, int groupID, EditorItemDef_t& definition);
    // Forgets every definition and renderable; the next read starts from none.
    void ClearItemDefinitions();

    // ---- Item classes -----------------------------------------------------------------

    // Fills the registry with "itembase" and the rows of the installed item
    // classes; registering again replaces the create functions.
    void RegisterItemClasses();
    // The item classes sit above the framework, which names none of them:
    // their library installs the function that adds their rows, before the
    // first RegisterItemClasses. Null installs none.
    static void SetItemClassRows(ItemClassRowsFn addRows);
    // Adds the class under that key, or gives an existing key this create function.
    void RegisterItemClass(const char* name, ItemCreateFn createFn);
    // The create function registered under the class name in any letter
    // case; null when none is.
    ItemCreateFn FindItemClass(const char* name) const;
    int GetItemClassCount() const { return m_ItemClasses.Count(); }
    // The create functions: an object of that class on the host allocator.
    template <class ItemClass>
    CEditorItemBase* CreateItemOfClass()
    {
        static_assert(AnswersPartnerLinks<ItemClass>(),
                      "an item class that keeps partners says how many partner links it keeps, and the reverse");
        return new ItemClass;
    }
    // Whether the class answers which partners it keeps (HoldsPartner) and
    // how many partner links it keeps (CountPartnerLinksKept) both itself or
    // neither. Keeping partners with the base's count of no links, an open
    // would drop every partner link it has, and then the item; counting
    // links it keeps no partner through, the open would drop them as links
    // that pair nothing.
    template <class ItemClass>
    static constexpr bool AnswersPartnerLinks()
    {
        constexpr bool holds = !std::is_same_v<decltype(&ItemClass::HoldsPartner),
                                               bool (CEditorItemBase::*)(const CEditorItemBase*) const>;
        constexpr bool counts = !std::is_same_v<decltype(&ItemClass::CountPartnerLinksKept),
                                                int (CEditorItemBase::*)(int, const CEditorItemBase*, bool) const>;
        return holds == counts;
    }

    // ---- Creating items and the live list ----------------------------------------------------

    // A new live item of the definition at that index, set up with the next
    // running id; null for an index that names no definition.
    CEditorItemBase* CreateItem(int definitionIndex, const IntVector3D& voxel, const IntVector3D& angles);
    // As CreateItem, for an item of a chamber file whose offset and property
    // values are applied next: a plain item's occupied voxels are left out of
    // date rather than computed for the defaults first, and its property
    // values are left for the caller to set, every one of them.
    CEditorItemBase* CreateLoadedItem(int definitionIndex, const IntVector3D& voxel,
                                      const ItemOrientation_t& orientation);
    // A new live item of the named definition at that voxel, angles in
    // degrees; null when no definition has that type.
    CEditorItemBase* CreateItemByType(const CUtlText& typeName, const IntVector3D& voxel,
                                      const IntVector3D& angles);
    // Switches the item to the definition of that type name; a name that
    // names no definition leaves the item as it is.
    void ChangeItemType(CEditorItemBase* item, const CUtlText& typeName);
    int GetItemCount() const { return m_Items.Count(); }
    // Null outside 0..count - 1.
    CEditorItemBase* GetItem(int index) const { return m_Items.IsValidIndex(index) ? m_Items[index] : nullptr; }
    // The first live item with that id, or null.
    CEditorItemBase* FindItemByID(int id) const;
    // The item's place in the live list; -1 for null, a deleted item or one
    // not in the list.
    int IndexOfItem(const CEditorItemBase* item) const;

    // ---- Editor sounds ------------------------------------------------------------------

    // Names the editor sounds and has the entry object read the sound script.
    void InitEditorSounds();
    // Plays the editor sound of that index (0..21) when it has a name.
    void PlayEditorSound(int index);
    // Plays a named sound while the main window exists and sounds are on.
    void PlaySoundByName(const char* name);

    // ---- Placed items and connections -----------------------------------------------------

    // A new live item of the definition at that index for the palette drag:
    // angles zero, linked items made anew, not placed yet, and the palette's
    // subtype taken when the definition has several.
    CEditorItemBase* CreateItemFromPalette(int definitionIndex, int subType, const IntVector3D& voxel);
    // A copy of the item with its linked items, its addition recorded and
    // not placed yet; a copy that is not fully formed is reported and
    // deleted with its linked items, and null returned.
    CEditorItemBase* CopyItem(CEditorItemBase* item);
    // A point light at the voxel when all three coordinates are multiples
    // of 4 and the voxel is open; appended to the list.
    void AddPointLightAt(int x, int y, int z, CUtlDynArray<CEditorItemBase*>& lights);
    // Empties the list, then fills it with the live items, farthest from
    // the camera first.
    void GetItemsSortedByDistance(CUtlDynArray<CEditorItemBase*>& items) const;
    // The target plays its happy heart when the source could connect to it.
    void ShowHeartIfConnectable(CEditorItemBase* source, CEditorItemBase* target);

    // A new live connection from sender to receiver, wired to both items.
    // fromFile: the chamber-file reader makes it; refresh: tell the chamber
    // its geometry changed so that antline routes see fresh surfaces.
    CEditorItemConnection* CreateConnection(CEditorItemBase* sender, CEditorItemBase* receiver, int type,
                                            bool fromFile, bool refresh);
    // Moves the connection between the live and the removed list, taking it
    // off its items or adding it back; false when it is not in the list it
    // leaves.
    bool RemoveConnection(CEditorItemConnection* connection);
    bool RestoreConnection(CEditorItemConnection* connection);
    // Detaches the connection unless it is removed, and destroys it; one in
    // neither list is left alone.
    void DeleteConnection(CEditorItemConnection* connection);
    int GetConnectionCount() const { return m_Connections.Count(); }
    // Null outside 0..count - 1.
    CEditorItemConnection* GetConnection(int index) const
    {
        return m_Connections.IsValidIndex(index) ? m_Connections[index] : nullptr;
    }
    // The connection's place in the live list; -1 for null or absent.
    int IndexOfConnection(const CEditorItemConnection* connection) const;
    // The first live connection with exactly that sender and receiver, or null.
    CEditorItemConnection* FindConnection(const CEditorItemBase* sender, const CEditorItemBase* receiver) const;
    // What waits in the removed lists for undo.
    int GetRemovedItemCount() const { return m_RemovedItems.Count(); }
    // Null outside 0..count - 1.
    CEditorItemBase* GetRemovedItem(int index) const
    {
        return m_RemovedItems.IsValidIndex(index) ? m_RemovedItems[index] : nullptr;
    }
    int GetRemovedConnectionCount() const { return m_RemovedConnections.Count(); }
    // Records a move by delta of the route of every standard and polarity
    // antline.
    void TranslateAntLines(const IntVector3D& delta);

    // Destroys every live and removed item and connection; ids start again at 0.
    void Clear();

    // The items part of a chamber file: appends the "Items" and
    // "Connections" blocks to the root of the file's tree.
    void WriteItems(KeyValues* root);
    // The same blocks as the text the tree would be written as, at depth
    // (1 under the root), without building the tree.
    void WriteItemsText(KeyValuesTextWriter& out, int depth);
    // Replaces every item and connection with those the root's blocks
    // describe; blocks that are missing give none. Blocks that cannot be
    // loaded are reported and dropped, and items that do not come out whole
    // are deleted with their partners.
    void ReadItems(KeyValues* root);
    // The same for the blocks of a file cut short, which hold what was read
    // whole: an item that lost its partner link to the cut is linked again
    // to the one partner it matches among the items the cut left unpaired,
    // or else makes its partners as its placement from the palette does.
    void ReadItemsOfCutFile(KeyValues* root);
    // The live connections a player sees and makes, the ant lines.
    int GetWireCount() const;
    // Deletes, with their partners and connections and without recording
    // anything, the live items that are not fully formed, until none is
    // left; every item it deletes is reported. True when there was none.
    bool ValidateLoadedItems();
    // Whether the chamber's items can be exported: false while the selected
    // item is still being placed, or when a live item has a blocking error
    // (each reported). Items that are not fully formed are deleted first.
    bool ValidateItems();
    // The first live item occupying or standing at the voxel whose up vector
    // is the normal; a zero normal takes any.
    CEditorItemBase* FindItemAt(const IntVector3D& voxel, const IntVector3D& normal) const;
    // Some item has an embedded voxel there.
    bool CheckIfItemEmbeds(int x, int y, int z) const;
    // Marks, with undoable selection actions, the items standing on the
    // selection box's face inside the box, or selects the one such item;
    // nothing while an item is dragged.
    void SelectItemsInSelection();
    // Appends the live items that occupy or stand at the voxel.
    void CollectItemsAtVoxel(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items) const;
    // Moves the item between the live and the removed list without
    // destroying it; nothing when its deleted flag is already so. An item
    // that refuses its deletion (an enabled dropper switches itself off
    // instead) stays in the live list: false then, and when nothing moved.
    // A removed item is neither selected nor marked, and comes back so.
    bool RemoveItem(CEditorItemBase* item);
    void RestoreItem(CEditorItemBase* item);
    // The one function told of every item removed or destroyed (null for
    // none); a new one replaces the old.
    void SetItemRemovalNotice(ItemRemovalNotice notice, void* context);
    void* GetItemRemovalNoticeContext() const { return m_pRemovalNoticeContext; }
    // Destroys the item with its live connections; an item that is not
    // deletable only when forced. False when nothing was destroyed.
    bool DeleteItem(CEditorItemBase* item, bool force);
    // Appends, each once, the live items with an anchor voxel in the box
    // (bounds inclusive).
    void CollectItemsInBox(const IntVector3D& mins, const IntVector3D& maxs,
                           CUtlDynArray<CEditorItemBase*>& items) const;

    // ---- Definitions, connecting and placing ----------------------------------------------

    // The definitions read from the item definition file, in file order.
    int GetItemDefinitionCount() const { return m_ItemDefinitions.Count(); }
    // Changes whenever definitions are read or forgotten, so that a cache
    // built from one set of definitions can tell that it is stale even when
    // the new set has the same size and reuses the old memory.
    unsigned GetItemDefinitionGeneration() const { return m_nItemDefinitionGeneration; }
    // The definition at that index; the first one when the index is out of
    // range; null when there are none.
    EditorItemDef_t* GetItemDefinition(int index) const;
    // The index of the definition with that type name (exact); -1 (and a
    // console message) when none has it.
    int FindItemDefinitionIndex(const CUtlText& typeName) const;
    // The definition with that type name, or the first one when none has
    // it (with the same message); null when there are none.
    EditorItemDef_t* FindItemDefinition(const CUtlText& typeName) const;
    // Some definition has that type name; a message when none has.
    bool IsKnownItemType(const CUtlText& typeName) const;
    int GetRenderableDefinitionCount() const { return m_RenderableDefinitions.Count(); }
    // The renderable at that index, or null outside the list.
    EditorRenderableDef_t* GetRenderableDefinition(int index) const;
    // The first renderable whose Type is exactly the name, or null.
    EditorRenderableDef_t* FindRenderableDefinition(const CUtlText& name) const;
    // A new icon on the renderable of that name (none when no renderable
    // has it); the caller owns it.
    CBaseRenderable* CreateRenderable(const CUtlText& name) const;
    // Has the viewport load every renderable's model and keeps its handle.
    void LoadRenderableModels();
    // The model information of the subtype's first model: mesh, pick mesh
    // and texture; zeros when it has no model or an index names nothing.
    void GetSubTypeModelInfo(int definition, int subType, int& mesh, int& pickMesh, int& texture) const;
    // Stores the model information of one model entry once its model is
    // loaded; nothing when an index names nothing.
    void SetSubTypeModelInfo(int definition, int subType, int model, int mesh, int pickMesh, int texture);
    // Some other item's voxel clashes with one of the item's in the item grid.
    bool TestItemCollision(CEditorItemBase* item) const;
    // Appends every live item of that type.
    void CollectItemsOfType(const CUtlText& typeName, CUtlDynArray<CEditorItemBase*>& items) const;
    // Some live item is a gel splat; false (with the unrecognised-type
    // message) when no definition has that type.
    bool HasPaintSplatItems() const;
    // Records the selection changes that leave only that item (or none)
    // selected and nothing marked; nothing when the item is selected already.
    void SelectItem(CEditorItemBase* item);
    // Records a change of one property's value text; nothing for no item,
    // and nothing while the history replays, which gives back the values
    // it recorded.
    void SetItemProperty(CEditorItemBase* item, int property, const CUtlText& value);
    // SetItemProperty on the selected item, when there is one.
    void SetSelectedItemProperty(int property, const CUtlText& value);
    // Destroys the item FindItemAt finds at the voxel with any normal,
    // unless it would need forcing.
    bool DeleteItemAt(const IntVector3D& voxel);

    // The item in selection state kItemSelected, or null.
    CEditorItemBase* GetSelectedItem() const { return m_pCurrentItem; }
    void SetCurrentItem(CEditorItemBase* item) { m_pCurrentItem = item; }

    // ---- Map source export -------------------------------------------------------------
    // The map export library above the item manager defines these; nothing
    // in this library calls them. Null output counts only.

    // Every item's entities in the map source text: the goo damage triggers,
    // then every live item's, with the automatic point lights and indicator
    // items that exist only for the call, then the connections'. The item
    // and connection lists and the next item id end as they began.
    void ExportItemsToKMX(CUtlText* output);
    // The solids every live item adds to the world block.
    void ExportWorldSolidsForItems(CUtlText* output);
    // The damage trigger and the dissolving trigger over a run of goo
    // surface voxels from start to end.
    void ExportGooTriggers(const IntVector3D& start, const IntVector3D& end, CExportCounts& counts,
                           CUtlText* output);
    // Appends the temporary indicator items of the export: a toggle for
    // every sender on antlines, and the panels antline ends ask for; each is
    // wired from its sender.
    void CreateIndicatorItemsForExport(CUtlDynArray<CEditorItemBase*>& indicators);
    // Compares the entity, brush and brush-side counts the definition file
    // gives an instance with what its instance map holds; a warning, naming
    // what, for each count that differs.
    void CheckInstanceCounts(const ItemInstanceDef_t& instance, const CUtlText& what) const;

    // ---- Per-frame update -------------------------------------------------------------

    // The deferred work of one frame: re-anchoring, the item grid with every
    // error state, connection points, one connection's route work, then the
    // animations.
    void Update();
    // What the coming ticks would do to the wires, done at once: the
    // requests the next update serves, the rest of the chamber's surface
    // graph, then every pending route search to its end, in the order and
    // with the results of the ticks. A file written right after an edit or
    // an open then shows every wire as it will stand.
    void FinishPendingRouteSearches();
    // Readies the chamber for a file the user asks for (a save, an export,
    // a compile): every pending route search finished, then the counting
    // pass run again, since it derives what the files keep of the wires (a
    // pedestal button's timer sound) and a tick before the routes were found
    // left that stale. What is written then does not hang on the frame.
    void SettleWiresForWriting();
    // Refills the chamber's item grid, then refreshes every error state and
    // plays the requested error and correction sounds once each.
    void RebuildItemGrid();
    // Every live item's connection points out of date, every route reset.
    void MarkAllConnectionPointsDirty();
    void UpdateAllAnchorOffsets();
    // The re-anchoring, item-grid and connection requests, in that order.
    void ServeRequests();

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
    // An item's error state got worse, respectively better: the next item
    // grid rebuild plays the sound once, however many items asked.
    void RequestErrorSound() { m_bErrorSoundRequested = true; }
    void RequestCorrectionSound() { m_bCorrectionSoundRequested = true; }
    bool TakeErrorSoundRequest() { return Take(m_bErrorSoundRequested); }
    bool TakeCorrectionSoundRequest() { return Take(m_bCorrectionSoundRequested); }
    void SetExportRunning(bool running) { m_bExportRunning = running; }
    // The id the next new item gets; the map export puts it back after its
    // temporary items.
    int GetNextItemID() const { return m_nNextItemID; }
    void SetNextItemID(int id) { m_nNextItemID = id; }

private:
    // Unselects and unmarks the item, without a history entry: its removal's
    // undo brings it back unselected.
    void DropFromSelection(CEditorItemBase* item);
    static bool StandsOrOccupies(CEditorItemBase* item, const IntVector3D& voxel);
    // Appends, each once, the owners of the voxel's grid entries that are anchor voxels.
    static void AppendAnchoredOwners(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items);
    static bool Take(bool& request)
    {
        const bool was = request;
        request = false;
        return was;
    }

    // Reading one "Item" block of the definition file into a new definition.
    // The embedded volumes of the whole file draw on one budget of voxels.
    void ReadItemDefinition(KeyValues* item, const char* type, int& embeddedVolumeBudget);
    void ReadEditorBlock(KeyValues* editor, EditorItemDef_t& definition) const;
    void ReadPropertiesBlock(KeyValues* properties, EditorItemDef_t& definition) const;
    void ReadExportingBlock(KeyValues* exporting, EditorItemDef_t& definition, int& embeddedVolumeBudget) const;
    void ReadRenderables(KeyValues* block);

    // Says once per definition that it names no class.
    void WarnMissingClass(int definitionIndex);
    CEditorItemBase* CreateAndSetUpItem(int definitionIndex, const IntVector3D& voxel,
                                        const ItemOrientation_t& orientation, bool loaded);

    // The lists keep their memory where new items are about to fill them,
    // sparing the regrowth of each list as a file's items arrive, and so do
    // the plain items, kept whole for the new plain items to take: the caller
    // releases those that none took.
    void DestroyAllItemsAndConnections(bool keepListMemory = false);
    void ClearItems(bool keepListMemory);
    // Destroys an item of a list that is being cleared; a plain one is kept,
    // with its memory, when asked.
    void DestroyWhileClearing(CEditorItemBase* item, bool keepPlainBlock);
    // Destroys an item that is in neither list any more.
    void DestroyItem(CEditorItemBase* item);
    void NotifyItemRemoval(const CEditorItemBase* item) const;
    // Re-enters the other live items when the grid still holds the item.
    void DropFromItemGrid(const CEditorItemBase* item) const;
    // Deletes the listed items, last first, with their connections, recording
    // nothing; each item is listed once.
    void DiscardItems(const CUtlDynArray<CEditorItemBase*>& items);
    // One round of ValidateLoadedItems: the items not fully formed and their
    // partner groups, each reported and deleted; whether any was.
    bool DiscardIncompleteItems();
    // The items part of a chamber file read as ReadItems says; cutShort as
    // ReadItemsOfCutFile says.
    void ReadItemBlocks(KeyValues* root, bool cutShort);
    // Makes whole the pairs a file cut short left without their links.
    void MendPairsTheCutBroke();
    // Reports each listed item as not fully formed and each member of their
    // partner groups as going with it, then deletes them all, each once.
    void DiscardWithPartners(const CUtlDynArray<CEditorItemBase*>& incomplete);

    CUtlRBTree<ItemClassEntry_t> m_ItemClasses{0, 0, CompareItemClassName};
    int m_nNextItemID = 0;
    CEditorItemBase* m_pCurrentItem = nullptr;
    CUtlDynArray<CEditorItemBase*> m_Items;
    CUtlDynArray<CEditorItemBase*> m_RemovedItems;
    CUtlDynArray<CEditorItemConnection*> m_Connections;
    CUtlDynArray<CEditorItemConnection*> m_RemovedConnections;
    CUtlText m_EditorSoundNames[kEditorSoundCount];
    CUtlDynArray<int> m_ClasslessDefinitionsWarned;
    // Owned; a definition stays where it is while the list grows.
    CUtlDynArray<EditorItemDef_t*> m_ItemDefinitions;
    unsigned m_nItemDefinitionGeneration = 0;
    CUtlDynArray<EditorRenderableDef_t*> m_RenderableDefinitions;
    ItemPropertyInfo_t m_PropertyTable[ITEM_PROPERTY_COUNT];
    CUtlText m_ConnectionTypeNames[CONNECTION_TYPE_COUNT];
    bool m_bItemGridRebuildRequested = true;
    bool m_bExportRunning = false;
    bool m_bConnectionPointsDirty = true;
    bool m_bAnchorUpdateRequested = true;
    bool m_bErrorSoundRequested = false;
    bool m_bCorrectionSoundRequested = false;
    ItemRemovalNotice m_pRemovalNotice = nullptr;
    void* m_pRemovalNoticeContext = nullptr;
};

extern CEditorItemFactory g_EditorItemFactory;

// For drawing far items first: negative when a is farther from the camera
// than b, positive when nearer, 0 only at the same squared distance.
int CompareItemDistanceFromCamera(const CEditorItemBase* a, const CEditorItemBase* b, const QVector3D& camera);
// The same from the viewport's camera.
int CompareItemDistanceFromCamera(const CEditorItemBase* a, const CEditorItemBase* b);
// The order of the file's item indices while a chamber file's items are read.
inline bool CompareFileItemIndex(int a, int b)
{
    return a < b;
}
