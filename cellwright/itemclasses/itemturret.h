// The turret: a standing item whose aim follows the yaw of its Facing. While
// a turret is selected, every turret of its type shows its field of view as
// a flat fan, the selected one brighter.
#pragma once

#include "cellwright/items/editoritembase.h"

class CItemTurret : public CEditorItemBase
{
public:
    void DrawSecondPass() override;

    // The fan's inner and outer points at the angle (degrees, turned further
    // by the Facing's yaw) and length (voxels) from the voxel column's centre.
    void GetFanPoints(float angle, float length, QVector3D& inner, QVector3D& outer) const;
};
