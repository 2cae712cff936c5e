// The editorworld helpers on the editor's own chamber and undo manager.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/core/voxelfacesurface.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"

namespace editorworld {

void ResetChamber(const IntVector3D& size)
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    chamber.ResetGrid();
    // Every cell, the far ones too, loses its walls and cached faces.
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
            {
                VoxelCell_t& cell = chamber.CellAt(IntVector3D(x, y, z));
                for (CVoxelFaceSurface* surface : cell.surfaces)
                    delete surface;
                cell = VoxelCell_t{};
            }
    chamber.SetChamberSize(size);
    chamber.GetSelection() = CVoxelSelection();
    chamber.SetModified(false);
    chamber.SetPreviewDirty(false);
    chamber.SetPublishPending(false);
    chamber.SetCompileTime(0.0f);
    chamber.ClearExtraFaceIDs();
    chamber.ResetExportIDs();
}

void SetSolid(const IntVector3D& voxel, bool solid) { g_VoxelTestChamber.SetSolid(voxel, solid); }

void SetFloorSlab(int width, int depth)
{
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < depth; ++y)
            SetSolid(IntVector3D(x, y, 0), true);
}

void Clear()
{
    // What lives above the chamber goes first: a new view resets the chamber
    // and records a selection change, which the steps below clear again.
    if (editorworld_detail::Hooks().clearAbove)
        editorworld_detail::Hooks().clearAbove();
    CEditorActionManager::GetInstance()->Clear();
    ResetChamber(kDefaultChamberSize);
    ResetEntryObject();
    ClearHandledEvents();
    editorworld_detail::ResetMainWindow();
}

}  // namespace editorworld
