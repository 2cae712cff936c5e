// Shared access of the editor core tests to the one chamber, the undo manager
// and the selection box, and a snapshot of the chamber's voxels.
#pragma once

#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"

inline CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }
inline CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

inline void Select(const IntVector3D& start, int startFace, const IntVector3D& end, int endFace)
{
    Chamber().GetSelection().SetStart(SelectionCorner_t{start, startFace});
    Chamber().GetSelection().SetEnd(SelectionCorner_t{end, endFace});
}

// Everything an edit may change, over the whole grid (also beyond the
// current size, where a shrink leaves voxels to come back on regrowth).
struct ChamberSnapshot
{
    IntVector3D size;
    std::vector<int> cells;

    static ChamberSnapshot Take()
    {
        ChamberSnapshot shot;
        shot.size = Chamber().ChamberSize();
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z)
                {
                    const VoxelCell_t& cell = Chamber().CellAt(IntVector3D(x, y, z));
                    shot.cells.push_back(cell.solid | cell.quindleable[0] << 1 | cell.quindleable[1] << 2 |
                                         cell.quindleable[2] << 3 | cell.gooState << 4);
                }
        return shot;
    }
    bool operator==(const ChamberSnapshot& o) const { return size == o.size && cells == o.cells; }
};
