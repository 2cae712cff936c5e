// Double of the hazard field's span test: a field spans the voxel walls the
// test gives it, and no others.
#include <map>
#include <utility>
#include <vector>

#include "cellwright/items/classes/itembarrierhazard.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

std::map<const CEditorItemBase*, std::vector<std::pair<IntVector3D, IntVector3D>>> g_HazardSpans;

}  // namespace

bool CItemBarrierHazard::SpansVoxelFace(const IntVector3D& voxel, const IntVector3D& dir) const
{
    const auto found = g_HazardSpans.find(this);
    if (found == g_HazardSpans.end())
        return false;
    for (const auto& span : found->second)
        if (span.first == voxel && span.second == dir)
            return true;
    return false;
}

namespace editorworld {

void SetHazardSpans(const CEditorItemBase* hazard, const std::vector<std::pair<IntVector3D, IntVector3D>>& spans)
{
    g_HazardSpans[hazard] = spans;
}

}  // namespace editorworld

namespace editorworld_detail {

void ResetHazardSpans() { g_HazardSpans.clear(); }

}  // namespace editorworld_detail
