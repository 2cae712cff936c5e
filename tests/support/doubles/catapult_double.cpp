// Double of the catapult's launch-speed update: it notes the last arc height
// each catapult was given.
#include <map>

#include "cellwright/items/classes/itemcatapult.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

std::map<const CItemCatapult*, float> g_CatapultHeights;

}  // namespace

void CItemCatapult::UpdateLaunchSpeed(const float* newHeight)
{
    if (newHeight)
        g_CatapultHeights[this] = *newHeight;
}

namespace editorworld {

float CatapultHeight(const CItemCatapult* catapult)
{
    const auto found = g_CatapultHeights.find(catapult);
    return found == g_CatapultHeights.end() ? 0.0f : found->second;
}

}  // namespace editorworld

namespace editorworld_detail {

void ClearCatapultHeights() { g_CatapultHeights.clear(); }

}  // namespace editorworld_detail
