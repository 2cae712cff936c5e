// What the paint dropper and splat tests share: a chamber over the project's
// item definitions, pairs made as a chamber file gives them, and the faces
// the items stand on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itempaintdropper.h"
#include "cellwright/itemclasses/itempaintsplat.h"
#include "cellwright/itemclasses/tests/projectitemstest.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace painttest {

// The chamber: 10 x 10 voxels, 8 high; floor faces at z 0, ceiling voxels
// at z 7, the west wall behind x 0 and the east wall behind x 9.
const IntVector3D kChamber(10, 10, 8);
constexpr int kTopZ = 7;
const IntVector3D kFloor(0, 0, 1);
const IntVector3D kCeiling(0, 0, -1);
const IntVector3D kWestWall(1, 0, 0);  // the face of the wall at x 0, facing east
const IntVector3D kEastWall(-1, 0, 0);

// A forward axis that lies in the face with that normal.
inline IntVector3D ForwardOn(const IntVector3D& up) { return up.z != 0 ? IntVector3D(1, 0, 0) : IntVector3D(0, 0, -1); }

inline IntVector3D AnglesOn(const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(ForwardOn(up), up, angles);
    return angles;
}

inline CEditorActionManager& History() { return *CEditorActionManager::GetInstance(); }
inline CEditorItemFactory& Factory() { return g_EditorItemFactory; }

inline std::string Property(const CEditorItemBase* item, int property)
{
    return item->GetPropertyValue(property).Text();
}

// A pair as a chamber file gives it: both items placed, then linked.
inline CItemPaintDropper* AddPair(const IntVector3D& dropperVoxel, const IntVector3D& dropperUp,
                                  const IntVector3D& splatVoxel, const IntVector3D& splatUp, bool enabled = true)
{
    auto* dropper = dynamic_cast<CItemPaintDropper*>(
        Factory().CreateItemByType(CUtlText(kPaintDropperItemType), dropperVoxel, AnglesOn(dropperUp)));
    auto* splat = dynamic_cast<CItemPaintSplat*>(
        Factory().CreateItemByType(CUtlText(kPaintSplatItemType), splatVoxel, AnglesOn(splatUp)));
    EXPECT_TRUE(dropper && splat) << "the definitions' classes build the pair";
    if (!dropper || !splat)
        return nullptr;
    Factory().CreateConnection(splat, dropper, CONNECTION_PAINT_DROPPER, true, false);
    if (!enabled)
    {
        dropper->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
        splat->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, CUtlText("0"), true);
    }
    return dropper;
}

// The item grid and every error state, as the next update leaves them.
inline void RefreshItems()
{
    Factory().RebuildItemGrid();
}

// A world over the project's definitions.
class PaintTest : public ProjectItemsTest
{
protected:
    PaintTest() : ProjectItemsTest(kChamber) {}
};

}  // namespace painttest
