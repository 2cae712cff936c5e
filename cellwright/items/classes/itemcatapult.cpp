#include "cellwright/items/classes/itemcatapult.h"

namespace {

// Heights closer than this count as unchanged.
constexpr float kHeightTolerance = 0.01f;

}  // namespace

// ---- CAdjustCatapultHeight ------------------------------------------------------------------

bool CAdjustCatapultHeight::HasEffect() const
{
    const float difference = m_flNewHeight - m_flOldHeight;
    return difference > kHeightTolerance || difference < -kHeightTolerance;
}

void CAdjustCatapultHeight::Apply(float height) const
{
    if (CEditorItemBase* catapult = m_Catapult.Get())
        static_cast<CItemCatapult*>(catapult)->UpdateLaunchSpeed(&height);
}
