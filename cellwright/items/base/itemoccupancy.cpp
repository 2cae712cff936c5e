// The voxels an item takes up, clashes between items, and resting on the
// surfaces other items offer.
#include "cellwright/items/base/editoritembase.h"

bool CEditorItemBase::GetAnchorSurface(const IntVector3D&, const IntVector3D&, float* distance, int)
{
    if (distance)
        *distance = 0.0f;
    return false;
}
