// The chamber object: construction, reset, the default room, state flags,
// the fine item grid, the per-tick update and the developer fixtures.
#include "cellwright/core/voxelchamber.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelfacesurface.h"
#include "keel/dbg.h"
#include "keel/platform.h"

// Resets the chamber, builds its default room and keeps its change flags, fine item grid and
// budget totals. NewChamber runs the whole sequence: ResetGrid sets the size and opens the cells,
// CreateDefaultChamber places walls and items by that size, and MarkGeometryChanged restarts the
// surface passes that Update then advances. The item grid is paired with a list of its used cells,
// and clearing frees only what that list names. The fixtures at the end write solid flags
// directly, without undo records.
CVoxelTestChamber g_VoxelTestChamber;

namespace {

// Constant-initialised, so a counter installed while another file's statics are being constructed
// is not overwritten.
CVoxelTestChamber::BudgetCounter g_pfnBudgetCounter = nullptr;

// Covers the three walls this cell stores, on its low sides. The voxel's high walls belong to the
// next cells up each axis.
void SetAllWallFlags(VoxelCell_t& cell, bool quindleable)
{
    for (bool& flag : cell.quindleable)
        flag = quindleable;
}

}  // namespace

// ResetExportIDs leaves the counter at 59053, one above GetFaceID(26, 26, 26, 5) = 59052, so the
// first id handed out is 59054.
CVoxelTestChamber::CVoxelTestChamber()
    : m_flCompileTime(0.0f),
      m_ChamberSize(kDefaultChamberSize),
      m_bModified(false),
      m_bPreviewDirty(false),
      m_bPublishPending(false),
      m_bSurfacePass1Done(false),
      m_bSurfacePass2Done(false),
      m_nRouteDistanceMax(0),
      m_nBudgetEntities(0),
      m_nBudgetBrushes(0),
      m_nBudgetBrushSides(0),
      m_nBudgetOverlays(0)
{
    // The voxel grid and the item grid are left as they are: the one chamber
    // is a static object and starts zeroed, and writing its megabytes of
    // zeroes again would only make the system give the library every page
    // of them at load.
    ResetExportIDs();
}

CVoxelTestChamber::~CVoxelTestChamber()
{
    // Every item-grid cell in use is listed, so the untouched pages of the
    // grid stay untouched at unload too.
    ClearSmallGrid();
    ReleaseExportLists();
    ReleaseKeptChamberFileText();
}

// Once the extra ids are gone, GetFaceIDs answers just the fixed id of a square.
void CVoxelTestChamber::ReleaseExportLists()
{
    ClearExtraFaceIDs();
    m_SmallGridItems.Purge();
}

// ---- Reset and the default chamber ----------------------------------------------------

void CVoxelTestChamber::DeleteFaceSurfaces(VoxelCell_t& cell)
{
    // Comes before the deletes, while the nodes the search list points to still exist.
    ForgetSearchedSurfaceNodes();
    for (CVoxelFaceSurface*& surface : cell.surfaces)
    {
        delete surface;
        // HasFaceSurfaces and GetFaceSurface go by these pointers, so a deleted surface must read
        // as null.
        surface = nullptr;
    }
}

// Sweeps all 25 x 25 x 25 voxels and not just the default size, so nothing of a larger earlier
// chamber remains when this one grows.
void CVoxelTestChamber::ResetGrid()
{
    m_ChamberSize = kDefaultChamberSize;
    const IntVector3D last(kMaxChamberSize - 1, kMaxChamberSize - 1, kMaxChamberSize - 1);
    // Asked once for the sweep: with no surface alive, ResetCell need not read the six pointers of
    // each cell.
    const bool surfaces = CVoxelFaceSurface::LiveCount() > 0;
    ForEachVoxelInBox(IntVector3D(), last,
                      [this, surfaces](const IntVector3D& voxel) { ResetCell(CellAt(voxel), surfaces); });
    ClearSmallGrid();
    ReleaseKeptChamberFileText();
}

// ResetGrid must run first: CreateDefaultChamber opens just the default box and takes the item
// positions from m_ChamberSize.
void CVoxelTestChamber::NewChamber()
{
    ResetGrid();
    CreateDefaultChamber();
    m_flCompileTime = 15.0f;
    MarkGeometryChanged();
}

void CVoxelTestChamber::CreateDefaultChamber()
{
    ForEachVoxelInBox(IntVector3D(), kDefaultChamberSize - IntVector3D(1, 1, 1),
                 [this](const IntVector3D& voxel) { CellAt(voxel).solid = false; });
    const IntVector3D last(kMaxChamberSize - 1, kMaxChamberSize - 1, kMaxChamberSize - 1);
    ForEachVoxelInBox(IntVector3D(), last, [this](const IntVector3D& cell) { SetAllWallFlags(CellAt(cell), true); });
    // Two patches of plain walls: around the entrance corner, and at the
    // far corner by the exit.
    ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(2, 2, 2),
                 [this](const IntVector3D& cell) { SetAllWallFlags(CellAt(cell), false); });
    // Index 8 on x and 6 on y lie one past the 8 x 6 room, because those cells hold its far walls.
    ForEachVoxelInBox(IntVector3D(5, 5, 0), IntVector3D(8, 6, 1),
                 [this](const IntVector3D& cell) { SetAllWallFlags(CellAt(cell), false); });
    // The ceiling: face 5 of the voxels at z = 3, stored in the cells at z = 4. SetQuindleable
    // ignores voxels outside the chamber, so the size must already be set.
    for (int x = 0; x < kDefaultChamberSize.x; ++x)
        for (int y = 0; y < kDefaultChamberSize.y; ++y)
            SetQuindleable(IntVector3D(x, y, kDefaultChamberSize.z - 1), 5, false);
    ClearModifiedFlags();

    // Items first: the history may point at them, and clearing it never
    // touches them.
    ChamberItems().ClearItems();
    CEditorActionManager::GetInstance()->Clear();

    // With the default 8 x 6 x 4 the exit door lands at (6, 5, 0) and the observation room at (7,
    // 2, 3).
    const IntVector3D size = m_ChamberSize;
    struct
    {
        const char* type;
        IntVector3D voxel;
        IntVector3D angles;
    } const items[] = {
        {"ITEM_ENTRY_DOOR", IntVector3D(1, 0, 0), IntVector3D(-90, -90, 0)},
        {"ITEM_EXIT_DOOR", IntVector3D(size.x - 2, size.y - 1, 0), IntVector3D(-90, 90, 0)},
        {"ITEM_OBSERVATION_ROOM", IntVector3D(size.x - 1, size.y / 2 - 1, size.z - 1), IntVector3D(-90, 0, 0)},
    };
    for (const auto& spec : items)
        ChamberItems().AddDefaultItem(spec.type, spec.voxel, spec.angles);
    ChamberItems().RequestItemGridRebuild();
}

// ---- State flags --------------------------------------------------------------------------

void CVoxelTestChamber::MarkModified()
{
    // The flags are set even when there is no main window to tell.
    m_bModified = true;
    m_bPreviewDirty = true;
    if (IEditorHostServices* window = FindEditorMainWindow())
        window->MarkModified();
}

void CVoxelTestChamber::ClearModifiedFlags()
{
    m_bModified = false;
    m_bPreviewDirty = false;
    m_bPublishPending = false;
    // Set to true, unlike the flags above: the viewport has to rebuild what it draws from the
    // replaced voxels.
    if (IEditorViewServices* viewport = FindEditorViewport())
        viewport->SetGeometryDirty(true);
}

// Fractions of a millisecond are cut off, not rounded: 0.0015 s gives 1.
int CVoxelTestChamber::GetCompileTimeMs() const
{
    const float milliseconds = m_flCompileTime * 1000.0f;
    return int(milliseconds);
}

// ---- Fine item grid -----------------------------------------------------------------------

void CVoxelTestChamber::AddSmallGridEntry(const IntVector3D& voxel, const SmallGridEntry_t& entry)
{
    // The offset of 35 maps voxel -35 to index 0 and 59 to 94; voxel 60 gives 95 and is refused.
    const IntVector3D index = SmallGridIndex(voxel);
    if (!IsSmallGridIndex(index))
    {
        Warning("Item voxel (%d, %d, %d) lies outside the item grid and is ignored\n", voxel.x, voxel.y, voxel.z);
        return;
    }
    CUtlDynArray<SmallGridEntry_t>*& cell = m_SmallGrid[index.x][index.y][index.z];
    // Arrays are made on a cell's first entry, so unused cells cost one null pointer each.
    if (!cell)
        cell = new CUtlDynArray<SmallGridEntry_t>();
    cell->AddToTail(entry);
    // Listed once per entry, so a voxel holding two entries appears twice.
    m_OccupiedSmallGridCells.AddToTail(index);
}

// Visits the listed cells instead of all 857,375 pointers of the grid. Arrays obtained from
// GetSmallGridCell are invalid afterwards.
void CVoxelTestChamber::ClearSmallGrid()
{
    for (int i = 0; i < m_OccupiedSmallGridCells.Count(); ++i)
    {
        const IntVector3D& index = m_OccupiedSmallGridCells[i];
        CUtlDynArray<SmallGridEntry_t>*& cell = m_SmallGrid[index.x][index.y][index.z];
        delete cell;  // an index listed twice finds null the second time
        cell = nullptr;
    }
    m_OccupiedSmallGridCells.Purge();
}

const CUtlDynArray<SmallGridEntry_t>* CVoxelTestChamber::GetSmallGridCell(const IntVector3D& voxel) const
{
    const IntVector3D index = SmallGridIndex(voxel);
    return IsSmallGridIndex(index) ? m_SmallGrid[index.x][index.y][index.z] : nullptr;
}

// Follows the entry's itemVoxel pointer, so an item's voxel records must outlive its entries in
// the grid. The search goes on past an entry that is not embedded, since the same item may have
// another one here.
bool CVoxelTestChamber::IsVoxelOccupiedByItem(const IntVector3D& voxel, const CEditorItemBase* item) const
{
    const CUtlDynArray<SmallGridEntry_t>* cell = GetSmallGridCell(voxel);
    if (!cell)
        return false;
    for (int i = 0; i < cell->Count(); ++i)
    {
        const SmallGridEntry_t& entry = (*cell)[i];
        if (entry.item == item && entry.itemVoxel->embedded)
            return true;
    }
    return false;
}

// ---- Per-tick update and budget ----------------------------------------------------------

void CVoxelTestChamber::Update()
{
    UpdateSurfaceCache();
    ComputeBudgetTotals();
}

void CVoxelTestChamber::SetBudgetCounter(BudgetCounter counter) { g_pfnBudgetCounter = counter; }

// The counter receives the chamber itself and can report through SetBudgetTotals. Update calls
// this every time, so the counter's cost recurs with each tick.
void CVoxelTestChamber::ComputeBudgetTotals()
{
    if (g_pfnBudgetCounter)
        g_pfnBudgetCounter(*this);
}

void CVoxelTestChamber::SetBudgetTotals(int entities, int brushes, int brushSides, int overlays)
{
    m_nBudgetEntities = entities;
    m_nBudgetBrushes = brushes;
    m_nBudgetBrushSides = brushSides;
    m_nBudgetOverlays = overlays;
}

// Progress goes back to the origin together with the done flags; otherwise the restarted pass 1
// would begin midway and skip the voxels before that point. The items are told last, when both
// passes already read as not done.
void CVoxelTestChamber::MarkGeometryChanged()
{
    m_bSurfacePass1Done = false;
    m_bSurfacePass2Done = false;
    m_SurfacePassProgress = IntVector3D();
    ChamberItems().OnGeometryChanged();
}

// ---- Developer fixtures -------------------------------------------------------------------

void CVoxelTestChamber::FillChamber(bool solid)
{
    // The box's bounds are inclusive, hence size minus 1. Goo, wall flags and cached faces keep
    // their values.
    ForEachVoxelInBox(IntVector3D(), m_ChamberSize - IntVector3D(1, 1, 1),
                 [this, solid](const IntVector3D& voxel) { CellAt(voxel).solid = solid; });
}

void CVoxelTestChamber::InitializeBox()
{
    {
        CEditorLogLine line(" CVoxelTestChamber::InitializeBox()");
        for (int value : {m_ChamberSize.x, m_ChamberSize.y, m_ChamberSize.z})
        {
            line.AppendChar(' ');
            line.AppendInt(value);
        }
    }

    FillChamber(false);
    const IntVector3D& size = m_ChamberSize;
    // Clips a block to the chamber. In the default 8 x 6 x 4 the block starting at (7, 6, 2) sets
    // nothing, as its y begins at 6.
    auto makeSolidBelowSize = [this](const IntVector3D& voxel) {
        if (voxel < m_ChamberSize)
            CellAt(voxel).solid = true;
    };
    ForEachVoxelInBox(IntVector3D(0, 0, 0), IntVector3D(3, 3, 1), makeSolidBelowSize);
    // Not clipped: index 2 exists in the grid at any chamber size, and IsSolid does not read cells
    // outside the chamber.
    CellAt(IntVector3D(0, 0, 2)).solid = true;
    if (size.x >= 2 && size.y >= 8)
        ForEachVoxelInBox(IntVector3D(1, 7, 1), IntVector3D(2, 7, 4), makeSolidBelowSize);
    if (size.x >= 8)
        ForEachVoxelInBox(IntVector3D(7, 6, 2), IntVector3D(9, 11, 5), makeSolidBelowSize);
    // This block ignores the chamber size; its cells lie inside the grid.
    if (size.z > 6)
        ForEachVoxelInBox(IntVector3D(6, 0, 6), IntVector3D(21, 3, 6),
                     [this](const IntVector3D& voxel) { CellAt(voxel).solid = true; });
}

// Every third layer gets a solid row along x and one along y, with the corner at (0, 0) left open.
// An 8 x 6 x 4 chamber gets layers 0 and 3 with 7 + 5 solid voxels each.
void CVoxelTestChamber::FillAxisTestPattern()
{
    FillChamber(false);
    for (int z = 0; z < m_ChamberSize.z; z += 3)
    {
        for (int x = 1; x < m_ChamberSize.x; ++x)
            CellAt(IntVector3D(x, 0, z)).solid = true;
        for (int y = 1; y < m_ChamberSize.y; ++y)
            CellAt(IntVector3D(0, y, z)).solid = true;
    }
}

void CVoxelTestChamber::FillRandom()
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    // Going through int64_t lets a long uptime wrap in unsigned; converting an out-of-range double
    // directly would be undefined.
    const unsigned milliseconds = unsigned(int64_t(Plat_FloatTime() * 1000.0));
    // Reseeds the generator for the whole process, so other users of rand() are affected as well.
    srand(unsigned(address) + milliseconds);
    ForEachVoxelInBox(IntVector3D(), m_ChamberSize - IntVector3D(1, 1, 1), [this](const IntVector3D& voxel) {
        // Where RAND_MAX is 2147483647, draws up to 214748364 make the voxel solid, about one in
        // ten.
        CellAt(voxel).solid = double(rand()) * (1.0 / 2147483648.0) < 0.1;
    });
}

// The text opens with a line break, and y runs along each line. The default chamber gives 1 + 8 *
// 7 = 57 characters.
CUtlText CVoxelTestChamber::DumpSliceText() const
{
    CUtlText text("\n");
    for (int x = 0; x < m_ChamberSize.x; ++x)
    {
        for (int y = 0; y < m_ChamberSize.y; ++y)
            text.AppendChar(CellAt(IntVector3D(x, y, 0)).solid ? '*' : ' ');
        text.AppendChar('\n');
    }
    return text;
}
