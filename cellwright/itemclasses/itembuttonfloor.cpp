/*
 * Turns the button's type property and the surface it stands on into one instance number, which
 * the export passes on.
 */
#include "cellwright/itemclasses/itembuttonfloor.h"

#include "cellwright/export/kmxentity.h"
#include "foundation/strtools.h"

namespace
{
// Each type has two instances, the one for a quindleable floor first.
constexpr int kInstancesPerButtonType = 2;
}  // namespace

int CItemButtonFloor::GetInstanceIndex() const
{
    const int64_t type = V_ParseInt64(GetPropertyText(ITEM_PROPERTY_BUTTON_TYPE));
    // Compared at 64 bits, before the narrowing to int, so a huge number cannot wrap into a valid
    // row.
    const bool known = type >= kFloorButtonWeighted && type <= kFloorButtonSphere;
    const int row = known ? int(type) : kFloorButtonWeighted;
    // A cube button (1) gives 2 on a quindleable surface, else 3.
    return row * kInstancesPerButtonType + (IsOnQuindleableSurface() ? 0 : 1);
}

void CItemButtonFloor::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    ExportItemInstance(this, counts, output, GetInstanceIndex());
}
