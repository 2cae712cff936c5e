// Shared access of the editor core tests to the one chamber, the undo manager
// and the selection box.
#pragma once

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"

inline CVoxelTestChamber& Chamber() { return g_VoxelTestChamber; }
inline CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }

inline void Select(const IntVector3D& start, int startFace, const IntVector3D& end, int endFace)
{
    Chamber().GetSelection().SetStart(SelectionCorner_t{start, startFace});
    Chamber().GetSelection().SetEnd(SelectionCorner_t{end, endFace});
}
