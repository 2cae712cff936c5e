// The flip panel: a wall, floor or ceiling tile that turns over by half a
// turn so that its other face looks into the room. In the editor it is a
// plain surface item; in the map it is its instance beside a rotating door
// brush cut from the two faces of the wall it sits on.
#pragma once

#include "cellwright/items/editoritembase.h"

class CItemPanelFlip : public CEditorItemBase
{
public:
    // The panel turns inside the wall, so only goo filling its own voxel
    // drowns it: any other goo error is cleared after the refresh, whose
    // icon and sound for it are not taken back.
    void RefreshErrorState() override;
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    // The definition's voxels, solid, colliding with all but physics objects.
    void RefreshOccupiedVoxels() override;

    // The door's "spawnflags": which axis it turns about.
    int GetDoorSpawnFlags() const;
    // The rotating door's origin in map units, just behind the face plane.
    IntVector3D GetDoorOrigin() const;

private:
    void ExportInstanceEntity(CExportCounts* counts, CUtlText* output);
    void ExportRotatingDoor(CExportCounts* counts, CUtlText* output);
    // The centre of the wall face the panel covers, in map units.
    IntVector3D GetFaceCentre() const;
};
