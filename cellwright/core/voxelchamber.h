// The voxel chamber: the one box of solid and open voxels the editor edits,
// reached through the global g_VoxelTestChamber.
//
// Voxel (x, y, z) is the unit cube from (x, y, z) to (x + 1, y + 1, z + 1),
// z up. The chamber is the box of voxels from (0, 0, 0) to its size minus 1;
// every voxel outside it counts as solid.
//
// Two ways of naming a wall square, kept apart everywhere:
// - Face f of an open voxel v (editing, drawing, wall flags): the wall whose
//   normal g_OrientationNormals[f] points into v; the solid behind it is
//   v - normal(f). Face 0 is v's low x side, face 3 its high x side.
// - Side d of voxel v (the map export's face ids): the square of v's
//   boundary in the direction normal(d). Face f of v is side (f + 3) mod 6.
//
// A wall is stored once, in the cell on its high side: cell (x, y, z) holds
// the walls on its own low x, low y and low z sides. The far walls of a
// chamber of size 25 therefore live in cells at index 25, which is why the
// grid has 26 cells per axis.
#pragma once

#include <stdint.h>

#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelselection.h"
#include "foundation/replacingfile.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CBatchGeometry;
struct ChamberTrailingKey;
class CEditorItemBase;
struct CExportCounts;
class CUtlBuffer;
class KeyValues;
class KeyValuesTextWriter;
struct CVoxelFaceSurface;
struct SurfacePathNode_t;
struct ItemVoxel_t;
struct VoxelFlagBits;

constexpr int kVoxelGridCells = 26;  // cells per axis of the voxel grid
constexpr int kMaxChamberSize = 25;  // voxels per axis of the largest chamber
constexpr int kSmallGridCells = 95;  // cells per axis of the fine item grid
constexpr IntVector3D kDefaultChamberSize(8, 6, 4);

// Tile grids of a wall: the map export picks a wall's material by its grid
// (the item definition file's Grid styles).
enum WallTileGrid
{
    WALL_TILE_GRID_1X1 = 0,
    WALL_TILE_GRID_2X1 = 1,
    WALL_TILE_GRID_2X2 = 2,
    WALL_TILE_GRID_4X4 = 3,  // the small tiles beside light panels and hazard fields
    WALL_TILE_GRID_4X4_CHECKERED = 4,
    WALL_TILE_GRID_DEFAULT = 5,
};

// The goo states of a cell.
constexpr int32_t kGooNone = 0;
constexpr int32_t kGooFilled = 1;
constexpr int32_t kGooTop = 2;  // the goo's top surface lies in this voxel

// One cell of the voxel grid: the voxel's own state and the three walls on
// its low x, y and z sides (index 0, 1, 2).
struct VoxelCell_t
{
    bool solid;
    int32_t gooState;  // 0 none, 1 filled, 2 goo whose top surface lies here
    bool quindleable[3];
    uint8_t wallVariationFlags[3];
    int8_t wallVariationVariants[3];  // 0, 1 or 2
    // Cached by UpdateVoxelCachedData: bit f set when the voxel is open and
    // its face f has a solid voxel behind it, and per face four 2-bit corner
    // shading codes (bits 0-1, 2-3, 4-5, 6-7).
    uint8_t faceBits;
    uint8_t edgeCodes[6];
    CVoxelFaceSurface* surfaces[6];  // route-search grid per face, or null
};

// One item occupying one voxel of the fine item grid.
struct SmallGridEntry_t
{
    CEditorItemBase* item;
    ItemVoxel_t* itemVoxel;  // the item's record of this voxel
};

// An export id handed out for a voxel side beyond the fixed face ids.
struct ExtraFaceID_t
{
    int32_t id;
    IntVector3D voxel;
    int32_t side;  // side convention
};

// Calls fn(voxel) for every voxel of the box from mins to maxs inclusive, x
// outermost and z innermost.
template <class Fn>
void ForEachVoxelInBox(const IntVector3D& mins, const IntVector3D& maxs, Fn fn)
{
    for (int x = mins.x; x <= maxs.x; ++x)
        for (int y = mins.y; y <= maxs.y; ++y)
            for (int z = mins.z; z <= maxs.z; ++z)
                fn(IntVector3D(x, y, z));
}

class CVoxelTestChamber
{
public:
    // Only for objects of static storage, which start zeroed: the grids are
    // not cleared again.
    CVoxelTestChamber();
    ~CVoxelTestChamber();
    CVoxelTestChamber(const CVoxelTestChamber&) = delete;
    CVoxelTestChamber& operator=(const CVoxelTestChamber&) = delete;

    // ---- Reset and the default chamber ------------------------------------------------

    // Size 8 x 6 x 4 with every voxel open and without goo; releases the
    // route-search surfaces and empties the fine item grid. Wall flags and
    // cached faces stay.
    void ResetGrid();
    // The default room with its doors and observation room, and an empty
    // undo history.
    void NewChamber();
    void CreateDefaultChamber();

    // ---- State flags --------------------------------------------------------------------

    void SetModified(bool modified) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }
    void SetPreviewDirty(bool dirty) { m_bPreviewDirty = dirty; }
    bool IsPreviewDirty() const { return m_bPreviewDirty; }
    void SetPublishPending(bool pending) { m_bPublishPending = pending; }
    bool IsPublishPending() const { return m_bPublishPending; }
    // An edit was committed, undone or redone: the chamber has unsaved
    // changes and needs a new compile.
    void MarkModified();
    // After loading or building a chamber: nothing unsaved, and the cached
    // faces are rebuilt before the next drawing.
    void ClearModifiedFlags();

    void SetCompileTime(float seconds) { m_flCompileTime = seconds; }
    float GetCompileTime() const { return m_flCompileTime; }
    int GetCompileTimeMs() const;

    // ---- Fine item grid ------------------------------------------------------------------

    // Records an item in a voxel -35..59 on each axis; voxels beyond are
    // ignored with a warning.
    void AddSmallGridEntry(const IntVector3D& voxel, const SmallGridEntry_t& entry);
    void ClearSmallGrid();
    // The item has an embedded voxel there.
    bool IsVoxelOccupiedByItem(const IntVector3D& voxel, const CEditorItemBase* item) const;
    // The entries of the voxel, or null when none was ever added or the voxel
    // lies beyond the grid.
    const CUtlDynArray<SmallGridEntry_t>* GetSmallGridCell(const IntVector3D& voxel) const;

    // ---- Per-tick update and budget ------------------------------------------------------

    // One slice of the surface graph, then the budget totals.
    void Update();
    // Counts a map export and sums its statistics into the budget totals,
    // through the budget counter; without one the totals stay as they are.
    void ComputeBudgetTotals();
    // The map export sits above the chamber: it installs the function that
    // counts an export and sets the totals. Null installs none.
    using BudgetCounter = void (*)(CVoxelTestChamber& chamber);
    static void SetBudgetCounter(BudgetCounter counter);
    void SetBudgetTotals(int entities, int brushes, int brushSides, int overlays);
    int GetBudgetEntities() const { return m_nBudgetEntities; }
    int GetBudgetBrushes() const { return m_nBudgetBrushes; }
    int GetBudgetBrushSides() const { return m_nBudgetBrushSides; }
    int GetBudgetOverlays() const { return m_nBudgetOverlays; }

    // ---- Selection -----------------------------------------------------------------------

    CVoxelSelection& GetSelection() { return m_Selection; }
    const CVoxelSelection& GetSelection() const { return m_Selection; }
    // Share 0..1 of quindleable walls in the box: of all six walls of every
    // voxel, or of the selection end corner's face only.
    float GetQuindleableFraction(const IntVector3D& mins, const IntVector3D& maxs, bool allFaces) const;
    float GetSelectionQuindleableFraction(bool allFaces) const;
    float GetSelectionSolidFraction() const;
    int CountItemsInSelection() const;
    // Selects the flat patch of walls around the end corner that lie in its
    // wall's plane, through the worker's flood over that plane.
    void SelectCoplanarSurface();
    void SelectCoplanarSurfaceWorker();
    // Records a move of the selection corners.
    void SetSelectionWithUndo(const IntVector3D& startVoxel, int startFace, const IntVector3D& endVoxel,
                              int endFace);

    // ---- Selection tests and recorded edits ------------------------------------------------
    // Every edit below changes the chamber only by recording actions with the
    // undo manager, in the order given; boxes are walked x outermost, z
    // innermost, bounds inclusive.

    bool IsVoxelInSelection(const IntVector3D& voxel) const;
    // The voxel lies in the box on its side facing the face's normal: faces
    // 0..2 the low side, 3..5 the high side; other faces never.
    bool IsVoxelOnSelectionFace(const IntVector3D& voxel, int face) const;
    bool IsSelectionAllSolid() const;
    bool IsSelectionEnd(const IntVector3D& voxel) const { return voxel == m_Selection.GetEnd().voxel; }
    // A block selection covering the whole chamber.
    bool IsWholeChamberSelected() const;
    void MoveSelectionWithUndo(const IntVector3D& delta);
    // Selects every voxel of the chamber and the items on the selection's face.
    void SelectWholeChamber();

    // A solid voxel with at least one open neighbour.
    bool IsExposedSolid(const IntVector3D& voxel) const;
    bool IsNearSurface(const IntVector3D& voxel) const;
    // An exposed solid that no item is embedded in: the map export writes a
    // brush for it.
    bool ShouldExportVoxelBrush(int x, int y, int z) const;
    // Whether goo spreading from start may fill the voxel: open, inside, not
    // above the start, and not already filled unless it holds a goo surface
    // below the start's level.
    bool CanGooFill(const IntVector3D& voxel, const IntVector3D& start) const;
    // Drains every voxel; not recorded.
    void ClearGoo();
    // Fills the basin reachable from start at or below start's level: voxels
    // at start's level get the goo's top surface, lower ones are filled. Goo
    // already there is walked through, so the result is the same whatever
    // order several starts flood in. Not recorded.
    void FloodFillGoo(const IntVector3D& start);
    // The goo's walls in the normal pass; in the picking pass, while an item
    // that may stand on goo is dragged, its top squares as chamber surfaces.
    void RenderGooSurfaces() const;

    // Records the solid change when the voxel's state differs.
    void SetSolidWithUndo(const IntVector3D& voxel, bool solid, bool deleteItems);
    // With keepSolidity each voxel keeps its state (only its items go).
    void SetRegionSolid(const IntVector3D& mins, const IntVector3D& maxs, bool solid, bool deleteItems,
                        bool keepSolidity);
    // Grows or shrinks the chamber by delta; growth on a high side fills the
    // new layer solid.
    void ResizeWithUndo(const IntVector3D& delta);
    // Copies the wall flags of face and of the four walls around it from one
    // voxel to another.
    void CopyWallFlagsWithUndo(const IntVector3D& from, const IntVector3D& to, int face);
    // Opens the voxels of the box shifted by delta (solid ones only when
    // forced), carrying the wall flags along.
    void CarveRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs, const IntVector3D& delta, bool force);
    // Fills the voxels of the box whose voxel behind (v - delta) is solid.
    void FillRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs, const IntVector3D& delta);
    // Gives the target the source's solid state and the wall flags with it.
    void MoveVoxelWithUndo(const IntVector3D& from, const IntVector3D& to);
    // Moves the box by a unit axis delta, farthest layer first so that no
    // voxel is overwritten before it moved; other deltas do nothing.
    void MoveRegionVoxelsWithUndo(const IntVector3D& mins, const IntVector3D& maxs, const IntVector3D& delta);
    // Wall flags of the selection box: of the end corner's face, or of all
    // six faces of every voxel.
    void SetSelectionQuindleable(bool value);
    void SetSelectionAllFacesQuindleable(bool value);
    void ToggleSelectionQuindleable();
    void ToggleSelectionAllFacesQuindleable();

    // ---- Item operations ---------------------------------------------------------------
    // The items are reached through ChamberItems(). The operations that only
    // act on items are defined by the item framework (chamberitemoperations.cpp),
    // which the chamber itself never calls into.

    // Walks from start in steps of step and answers (and writes to out, when
    // given) the last voxel before a solid one, before goo with stopAtGoo,
    // or, with blockFlags, before a step that a barrier or light bridge
    // other than item stops. The start is never tested; a zero step answers
    // the start.
    IntVector3D TraceToObstruction(CEditorItemBase* item, const IntVector3D& start, const IntVector3D& step,
                                   IntVector3D* out, int blockFlags, bool stopAtGoo) const;
    // The trace from the item's voxel along its up vector.
    IntVector3D TraceItemToObstruction(CEditorItemBase* item, IntVector3D* out, int blockFlags,
                                       bool stopAtGoo) const;
    // Empties the selected block (with keepVoxels only its items go) and,
    // for a block selection, first removes the items standing on the
    // block's outer faces, with their connections.
    void ClearSelectedRegion(bool keepVoxels);

    // Links the two items, the one that can send as the sender; a link into a
    // tractor beam is left to the menu that asks for its kind. Nothing happens
    // for an item with itself or a pair that cannot be linked.
    void ConnectItems(CEditorItemBase* a, CEditorItemBase* b, int type);
    // A new item of that type at the selection's start voxel, recorded as
    // added; null (and nothing recorded) when the type cannot be created.
    CEditorItemBase* AddItemAtSelection(const CUtlText& typeName);
    // A new item of the palette's type and subtype on the face of the voxel
    // whose normal is given, with the items its type brings along, recorded
    // as added: what a drag from the palette puts down. It is placed for good
    // (OnPlaced) where the drag that carries it on ends. Null, and nothing
    // recorded, when an item with that facing already stands there or the
    // type cannot be created.
    CEditorItemBase* AddPaletteItemOnSurface(int typeIndex, int subtypeIndex, const IntVector3D& voxel,
                                             const IntVector3D& normal);
    // Adds, selects and places one item of a built-in choice: n 0 the next
    // definition in turn, 1..9 a fixed type, above 9 the definition of index
    // n. Nothing is added (and a warning is logged) when there is no such
    // definition.
    void AddStockItem(int n);
    // Moves the item unless it already stands there; records nothing. Always
    // answers false.
    bool MoveItem(CEditorItemBase* item, const IntVector3D& voxel, const QVector3D& offset, const IntVector3D& up);
    // Records the change of the item's handle position; a null item does
    // nothing.
    void SetItemConfigWithUndo(CEditorItemBase* item, int config);
    // Deletes the item found at the voxel, if any.
    void DeleteItemAt(const IntVector3D& voxel);

    // ---- Voxels and walls ----------------------------------------------------------------

    const IntVector3D& ChamberSize() const { return m_ChamberSize; }
    // Each component clamped to 1..25; voxels are not touched.
    void SetChamberSize(const IntVector3D& size);

    bool IsInBounds(const IntVector3D& voxel) const
    {
        return voxel.x >= 0 && voxel.y >= 0 && voxel.z >= 0 && voxel.x < m_ChamberSize.x &&
               voxel.y < m_ChamberSize.y && voxel.z < m_ChamberSize.z;
    }
    bool IsRangeInBounds(const IntVector3D& mins, const IntVector3D& maxs) const;
    bool IsSolid(const IntVector3D& voxel) const { return !IsInBounds(voxel) || CellAt(voxel).solid; }
    bool IsGoo(const IntVector3D& voxel) const { return IsInBounds(voxel) && CellAt(voxel).gooState != 0; }
    // Goo fills the voxel, rather than having its surface there.
    bool IsGooFilled(const IntVector3D& voxel) const
    {
        return IsInBounds(voxel) && CellAt(voxel).gooState == kGooFilled;
    }
    // Writes the solid flag of a voxel inside the chamber and has the cached
    // faces rebuilt; nothing else.
    void SetSolid(const IntVector3D& voxel, bool solid);

    // Wall flags by face (0..5). Both names of a wall read the same flag,
    // also from outside the chamber.
    bool IsQuindleable(const IntVector3D& voxel, int face) const;
    // Face 6 writes all six walls of the voxel. Voxels outside the chamber
    // and other faces write nothing.
    void SetQuindleable(const IntVector3D& voxel, int face, bool value);
    // The same as an undoable action; nothing is recorded when the flag
    // already has that value.
    void RecordSetQuindleable(const IntVector3D& voxel, int face, bool value);
    // The tile variant and shading flag of a wall; floors and ceilings
    // always use variant 3. Outside the chamber: variant 0, flag true.
    void GetWallTextureInfo(const IntVector3D& voxel, int face, int& variant, bool& flag) const;
    // Every voxel of the border layer is solid: side 0..2 the layer at 0,
    // side 3..5 the layer at size - 1 of axis side mod 3; other sides true.
    bool IsBorderLayerSolid(int side) const;

    // Cached faces; callers pass voxels inside the chamber.
    bool IsSurfaceFace(const IntVector3D& voxel, int face) const
    {
        return (CellAt(voxel).faceBits >> face) & 1;
    }
    void GetFaceEdgeCodes(const IntVector3D& voxel, int face, int& c0, int& c1, int& c2, int& c3) const;
    CVoxelFaceSurface* GetFaceSurface(const IntVector3D& voxel, int face) const
    {
        return CellAt(voxel).surfaces[face];
    }

    // The cell of grid index 0..25 on each axis, unchecked.
    VoxelCell_t& CellAt(const IntVector3D& index) { return m_Grid[index.x][index.y][index.z]; }
    const VoxelCell_t& CellAt(const IntVector3D& index) const { return m_Grid[index.x][index.y][index.z]; }
    static bool IsGridIndex(const IntVector3D& index)
    {
        return index >= IntVector3D(0, 0, 0) && index < IntVector3D(kVoxelGridCells, kVoxelGridCells, kVoxelGridCells);
    }

    // ---- Voxel cache and export face ids ----------------------------------------------------

    // Recomputes the face bits and corner codes of every voxel of the chamber.
    void UpdateVoxelCachedData();
    // Counts those recomputations: drawing kept from the face bits is
    // current while the count and the chamber size are those it was made at.
    uint32_t GetFaceBitsGeneration() const { return m_nFaceBitsGeneration; }
    // The id of the square on side 0..5 of the voxel (side convention); the
    // two names of a square give one id. 0 for other sides.
    static int GetFaceID(int x, int y, int z, int side);
    static int GetFaceID(const IntVector3D& voxel, int side) { return GetFaceID(voxel.x, voxel.y, voxel.z, side); }
    // Ids handed out by an export start above every face id.
    void ResetExportIDs();
    int AllocateExportID();
    // An export id for an extra face on that voxel side.
    int AllocateFaceID(const IntVector3D& voxel, int side);
    // The square's face id, then the extra ids on the same voxel side.
    void GetFaceIDs(const IntVector3D& voxel, int side, CUtlDynArray<int>& ids) const;
    // Forgets the extra ids and releases their storage.
    void ClearExtraFaceIDs() { m_ExtraFaceIDs.Purge(); }
    // Forgets the extra ids and keeps their storage for the next export's;
    // every export starts so.
    void RestartExtraFaceIDs() { m_ExtraFaceIDs.RemoveAll(); }

    // ---- Surface graph and map export -------------------------------------------------------

    // Restarts the surface graph's passes and asks the item manager to
    // refresh every connection.
    void MarkGeometryChanged();
    bool IsSurfacePassDone(int pass) const { return pass == 1 ? m_bSurfacePass1Done : m_bSurfacePass2Done; }
    // One time slice of the surface graph: of pass 1 (nodes) until it is
    // done, then of pass 2 (links); nothing once both are done.
    void UpdateSurfaceCache();
    void BuildSurfacesStep();
    void LinkSurfacesStep();
    // Whatever is left of both passes at once, without the frame's budget:
    // for work that needs the whole graph before the next tick.
    void FinishSurfacePasses();
    // Clears the route-search state of every node; blocking and links stay.
    void ResetSurfaceNodes();
    // The same for a route search starting: only the nodes searches have
    // written since the last reset, which after a search that ended early
    // are few; every node when those are not known.
    void ResetSearchedSurfaceNodes();
    // Called before a route search writes the node's search state, so that
    // the next reset finds it; a node already written is listed already.
    void NoteSurfaceNodeSearched(SurfacePathNode_t* node);
    // Node memory is about to be released: the list of searched nodes may
    // not point into it, so the next reset clears every node.
    void ForgetSearchedSurfaceNodes();
    // The node of the wall nearest to the point, or null when the wall has no
    // nodes.
    SurfacePathNode_t* GetSurfaceNode(const IntVector3D& voxel, int face, const QVector3D& point) const;
    // Whether an antline may pass that point of the wall: no goo and no item
    // that blocks antlines on the wall's cell there.
    bool IsSurfacePointFree(const IntVector3D& voxel, int face, const QVector3D& point) const;
    bool IsSurfaceNodeFree(const SurfacePathNode_t* node) const;
    // Marks the nodes the last route search expanded, during the normal
    // drawing pass once the graph is built.
    void DrawSurfaceNodeDebug() const;
    int GetRouteDistanceMax() const { return m_nRouteDistanceMax; }
    void SetRouteDistanceMax(int distance) { m_nRouteDistanceMax = distance; }
    // ---- Map source export -----------------------------------------------------------------
    // The map export library above the chamber defines these; nothing in
    // this library calls them. Sides use the side convention.

    // The map source text of the chamber and its items appended to output;
    // with no output only counts into the export statistics. Export ids,
    // extra face ids and statistics start afresh.
    void GetKMXExportString(CUtlText* output);
    // The fixed opening and closing blocks of every document.
    static const CUtlText& KMXHeader();
    static const CUtlText& KMXFooter();
    // The world block: worldspawn keys, the voxel brushes, the items' world
    // solids and the goo volumes. Starts by refilling the small-grid items.
    void KMXWorld(CUtlText* output);
    // Writes the document to the file; false, with the message "Can't write
    // file" and the path, when the file cannot be written.
    bool ExportFile(const char* path);
    // Whether a small-grid item stands on, or a hazard field spans, the wall
    // on that side of the voxel. False for sides outside 0..5.
    bool HasSmallGridItem(const IntVector3D& voxel, int side) const;
    // The wall material of a side by its wall flag and tile grid
    // (WallTileGrid): a read-only text over the material table's own name,
    // which every export asks for per item face.
    static CUtlText GetFaceMaterial(int side, bool quindleable, int tileGrid);
    // One "side" block of the voxel's brush; allocates an export id for a
    // hidden side. Empty for sides outside 0..5.
    CUtlText FormatKMXVoxelSide(int x, int y, int z, int side, bool quindleable);
    // The voxel's brush: with output its "solid" block; always one brush and
    // six sides into counts.
    void WriteKMXVoxelSolid(int x, int y, int z, CExportCounts& counts, CUtlText* output);
    // Point lights through the open space of the chamber, brighter where
    // more of the walls around accept quindle shots. Not part of the
    // document.
    void AutoLightAmbient(CUtlText* output) const;

    // The items whose walls get small tiles, as the last map export's world
    // block listed them.
    const CUtlDynArray<CEditorItemBase*>& GetSmallGridItems() const { return m_SmallGridItems; }
    CUtlDynArray<CEditorItemBase*>& GetSmallGridItems() { return m_SmallGridItems; }
    // Frees the lists the map export keeps here between runs: the extra
    // face ids and the small-grid items.
    void ReleaseExportLists();

    // ---- Extrusion steps and block moves ----------------------------------------------------
    // Each step first checks whether it can be made; a refused step records
    // nothing. An accepted one records all its changes in one extrusion batch,
    // so that a drag can take its steps back one at a time. A step that needs
    // room beyond the border grows the chamber by one layer, up to
    // kMaxChamberSize voxels on the axis. Directions are unit axis vectors.

    // How many voxels lie between the voxel and the border behind it, seen
    // along the direction: x for +x, size.x - x - 1 for -x.
    int DistanceToWall(const IntVector3D& voxel, const IntVector3D& direction) const;
    // The chamber's size along the direction's axis.
    int GetExtent(const IntVector3D& direction) const;
    // False when room behind the voxel would need a growth past the largest
    // chamber.
    bool CanGrowFrom(const IntVector3D& voxel, const IntVector3D& direction) const;
    bool CanGrowSelection(const IntVector3D& mins, const IntVector3D& direction) const;
    // The selection lies inside the chamber, does not span it, and no anchor
    // of an item in it would land in a solid voxel when pulled.
    bool CanPullSelection() const;
    // The box's own layer on the side the direction points to (leading) and
    // on the opposite side (trailing); each output is written when given.
    static void ComputeMoveSlabs(const IntVector3D& mins, const IntVector3D& maxs, const IntVector3D& direction,
                                 IntVector3D* leadingMins, IntVector3D* leadingMaxs, IntVector3D* trailingMins,
                                 IntVector3D* trailingMaxs);
    // The layer of voxels just outside the box on side 0..5, as wide as the box.
    static void GetOutsideLayer(const IntVector3D& mins, const IntVector3D& maxs, int side, IntVector3D& layerMins,
                                IntVector3D& layerMaxs);
    // Whether the items anchored in the outside layer on the side facing can
    // go along with a block moving by delta.
    bool CanMoveItemsInSlab(const IntVector3D& slabMins, const IntVector3D& slabMaxs, const IntVector3D& facing,
                            const IntVector3D& delta) const;
    bool CanMoveSelectedVoxels(const IntVector3D& mins, const IntVector3D& maxs, const IntVector3D& delta) const;
    // Records moves by delta: with all, of every live item (not notified);
    // otherwise of the items anchored in the box and, for a block selection,
    // of those standing on its outer faces, leaving handle items alone. A
    // facing filter keeps only the items with that up vector.
    void MoveItemsInRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs, const IntVector3D& delta,
                                   bool all, const IntVector3D* facing);
    // Moves the box's voxels and items by delta, opening the way ahead and
    // closing the wall behind.
    void MoveRegionWithUndo(const IntVector3D& mins, const IntVector3D& maxs, const IntVector3D& delta, bool all);
    // Grows the chamber when voxel - direction lies beyond the border: on the
    // low side everything (voxels, items, antlines, selection, camera)
    // shifts along so that the new solid layer is at index 0. True when it
    // grew.
    bool MakeRoomForMove(const IntVector3D& voxel, const IntVector3D& direction);
    // Pushes the selected wall back into the solid, pulls it into the room,
    // or moves the selected block by one voxel; false when refused.
    bool PushSelectedSurface();
    bool PullSelectedSurface();
    bool MoveSelectedVoxels(const IntVector3D& delta);
    // Removes border layers that are solid throughout, shifting the contents
    // on a low side; never below one voxel on an axis.
    void TrimSolidBorders();

    // ---- Chamber files ------------------------------------------------------------------------

    // Saves the chamber, the puzzle record and the items; false when the
    // file could not be written. A link at the path is followed or replaced
    // as linkAtName says.
    bool WriteFile(const CUtlText& path, LinkAtName linkAtName = LinkAtName::Follow);
    // The same with the count keys of trailing last in the root, where
    // readers of the chamber pass them by. A key whose value is empty is not
    // written: an autosave of work never saved has neither of its keys.
    bool WriteFile(const CUtlText& path, const ChamberTrailingKey* trailing, int count,
                   LinkAtName linkAtName = LinkAtName::Follow);
    // The text WriteFile writes, put into the buffer; false when memory ran out.
    bool WriteText(CUtlBuffer& text);
    // Opens a chamber file, upgrading an older version first. False when the
    // file cannot be read or is refused; then the chamber, the puzzle record
    // and the unsaved-work flags stay as they were. A file cut short opens
    // with what was read of it whole, says in one line what was not, and
    // counts as unsaved work; nothing is written back over it.
    bool ReadFile(const CUtlText& path);
    // What a read does with a chamber file cut short.
    enum class CutFile
    {
        OpenWhatWasRead,
        Refuse,  // quietly: the caller says what became of the file
    };
    bool ReadFile(const CUtlText& path, CutFile cutFile);
    // The chamber file the last read met was cut short: opened with what was
    // read, or refused with its reason said (by the caller that refuses
    // every cut file). False for a file that is no chamber at all.
    bool WasLastFileCutShort() const { return m_bLastFileCutShort; }

    // ---- Developer fixtures -------------------------------------------------------------------

    void InitializeBox();
    void FillAxisTestPattern();
    void FillRandom();
    // One line per x of the z = 0 layer: "*" for solid, " " for open.
    CUtlText DumpSliceText() const;

private:
    // ResetGrid and SetChamberSize(size) in one sweep over the grid, the
    // cells from 0 to size taking the flags of a chamber file's rows on the
    // way (none when rows is null): the grid is larger than the caches, and
    // a second sweep would read it all again. Bits past the size are not read.
    void ResetGridToFileFlags(const IntVector3D& size, const VoxelFlagBits* rows);
    // The chamber file's whole text, written line by line.
    void WriteChamberText(KeyValuesTextWriter& out, const ChamberTrailingKey* trailing = nullptr, int count = 0);
    // The byte of a wall flag, for a voxel inside the chamber and face 0..5.
    bool& WallFlag(const IntVector3D& voxel, int face);
    // Records the removal of the deletable items at the voxel (those facing
    // the end corner's face under a surface selection) and of their
    // connections.
    void RecordItemRemovalsAt(const IntVector3D& voxel);
    // The deletable items standing on an outer face of the selection box,
    // facing away from it, each once.
    void CollectItemsOnOuterFaces(CUtlDynArray<CEditorItemBase*>& items) const;
    // Calls fn(voxel) for every voxel of the selection box.
    template <class Fn>
    void ForEachSelectedVoxel(Fn fn) const
    {
        ForEachVoxelInBox(m_Selection.GetMins(), m_Selection.GetMaxs(), fn);
    }
    void FillChamber(bool solid);
    // ResetGrid's change to one cell of the box it opens; surfaces is false
    // when no surface exists anywhere.
    void ResetCell(VoxelCell_t& cell, bool surfaces)
    {
        cell.solid = false;
        cell.gooState = kGooNone;
        // The surfaces are dropped here, and the callers replace every item
        // and connection (whose route searches use the surfaces' nodes) in
        // the same step.
        if (surfaces)
            ReleaseFaceSurfaces(cell);
    }
    void ReleaseFaceSurfaces(VoxelCell_t& cell)
    {
        // Most cells of a reset have none: those are only read.
        if (HasFaceSurfaces(cell))
            DeleteFaceSurfaces(cell);
    }
    static bool HasFaceSurfaces(const VoxelCell_t& cell)
    {
        uintptr_t any = 0;
        for (const CVoxelFaceSurface* surface : cell.surfaces)
            any |= reinterpret_cast<uintptr_t>(surface);
        return any != 0;
    }
    void DeleteFaceSurfaces(VoxelCell_t& cell);
    // The surface graph's passes: visit(voxel) for each voxel from the
    // progress voxel on, while the frame's budget lasts or to the pass's end.
    enum SurfacePassPacing
    {
        kFrameSlice,
        kWholePass,
    };
    template <class Fn>
    void RunSurfacePass(bool& done, SurfacePassPacing pacing, Fn visit);
    void BuildSurfaces(SurfacePassPacing pacing);
    void LinkSurfaces(SurfacePassPacing pacing);
    void BuildVoxelSurfaces(const IntVector3D& voxel);
    void BuildSurfaceNodes(const IntVector3D& voxel, CVoxelFaceSurface& surface) const;
    // Whether an item in the voxel keeps antlines off some of its walls.
    bool HasAntlineBlocker(const IntVector3D& voxel) const;
    void LinkVoxelSurfaces(const IntVector3D& voxel);
    // The surface across the edge of a wall, and the voxel that holds it.
    CVoxelFaceSurface* FindSurfaceAcrossEdge(const IntVector3D& voxel, int face, const IntVector3D& edge,
                                             IntVector3D& across) const;
    void LinkSurfaceNodes(CVoxelFaceSurface& surface, const IntVector3D edges[4], const IntVector3D across[4]);
    IntVector3D VoxelOfCell(const VoxelCell_t* cell) const;
    void DrawGooWalls() const;
    void DrawGooPickingSquares() const;
    void AddNodeDebugMarker(const SurfacePathNode_t& node, int face, CBatchGeometry& quads,
                            CBatchGeometry& triangles) const;
    static IntVector3D SmallGridIndex(const IntVector3D& voxel) { return voxel + IntVector3D(35, 35, 35); }
    static bool IsSmallGridIndex(const IntVector3D& index)
    {
        return index >= IntVector3D(0, 0, 0) && index < IntVector3D(kSmallGridCells, kSmallGridCells, kSmallGridCells);
    }

    CVoxelSelection m_Selection;
    float m_flCompileTime;
    CUtlDynArray<CEditorItemBase*> m_SmallGridItems;
    int32_t m_nExportIDCounter;
    VoxelCell_t m_Grid[kVoxelGridCells][kVoxelGridCells][kVoxelGridCells];
    CUtlDynArray<SmallGridEntry_t>* m_SmallGrid[kSmallGridCells][kSmallGridCells][kSmallGridCells];
    CUtlDynArray<IntVector3D> m_OccupiedSmallGridCells;
    CUtlDynArray<ExtraFaceID_t> m_ExtraFaceIDs;
    IntVector3D m_ChamberSize;
    bool m_bModified;
    bool m_bPreviewDirty;
    bool m_bPublishPending;
    bool m_bSurfacePass1Done;
    bool m_bSurfacePass2Done;
    bool m_bLastFileCutShort = false;
    IntVector3D m_SurfacePassProgress;
    // The nodes route searches have written since the last reset. Only
    // while known does every other node hold the reset state; node memory
    // released under the list makes it unknown.
    CUtlDynArray<SurfacePathNode_t*> m_SearchedSurfaceNodes;
    bool m_bSearchedNodesKnown = false;
    int32_t m_nRouteDistanceMax;
    int32_t m_nBudgetEntities;
    int32_t m_nBudgetBrushes;
    int32_t m_nBudgetBrushSides;
    int32_t m_nBudgetOverlays;
    uint32_t m_nFaceBitsGeneration = 0;
};

extern CVoxelTestChamber g_VoxelTestChamber;

// Whether the frame still has time for surface and route work: true while
// the time since the frame's first call is below the larger of 10 ms and
// 30% of the last frame. Every caller in one frame shares the budget.
bool IsWithinFrameTimeBudget();
