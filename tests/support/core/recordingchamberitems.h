// The items of a chamber tested without the item framework: none stand in it,
// and the requests and notices the chamber sends up to the items it would
// have are recorded.
#pragma once

#include <vector>

#include "cellwright/core/nochamberitems.h"

class RecordingChamberItems final : public CNoChamberItems
{
public:
    // Stands in for the items while it lives.
    RecordingChamberItems() { SetChamberItems(this); }
    ~RecordingChamberItems() { SetChamberItems(nullptr); }
    RecordingChamberItems(const RecordingChamberItems&) = delete;
    RecordingChamberItems& operator=(const RecordingChamberItems&) = delete;

    void NotifySurfaceChanged(const IntVector3D& voxel) override { surfaceChanges.push_back(voxel); }
    void RequestItemGridRebuild() override { ++itemGridRebuildRequests; }
    void RequestAnchorUpdate() override { ++anchorUpdateRequests; }

    std::vector<IntVector3D> surfaceChanges;
    int itemGridRebuildRequests = 0;
    int anchorUpdateRequests = 0;
};
