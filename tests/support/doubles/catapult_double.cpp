// Double of the catapult's launch-speed update, which notes the last arc
// height each catapult was given, and of its trajectory apex, which answers
// what a test set.
#include <map>

#include "cellwright/items/classes/itemcatapult.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

std::map<const CItemCatapult*, float> g_CatapultHeights;
std::map<const CItemCatapult*, QVector3D> g_CatapultApexes;

}  // namespace

void CItemCatapult::UpdateLaunchSpeed(const float* newHeight)
{
    if (newHeight)
        g_CatapultHeights[this] = *newHeight;
}

// Unless a test set one, the point one voxel above the catapult's voxel centre.
QVector3D CItemCatapult::GetTrajectoryApex()
{
    const auto found = g_CatapultApexes.find(this);
    if (found != g_CatapultApexes.end())
        return found->second;
    return ToQVector3D(GetVoxelPosition()) + QVector3D(0.5f, 0.5f, 1.5f);
}

namespace editorworld {

void SetCatapultApex(const CItemCatapult* catapult, const QVector3D& apex) { g_CatapultApexes[catapult] = apex; }

float CatapultHeight(const CItemCatapult* catapult)
{
    const auto found = g_CatapultHeights.find(catapult);
    return found == g_CatapultHeights.end() ? 0.0f : found->second;
}

}  // namespace editorworld

namespace editorworld_detail {

void ClearCatapultHeights()
{
    g_CatapultHeights.clear();
    g_CatapultApexes.clear();
}

}  // namespace editorworld_detail
