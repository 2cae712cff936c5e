// The puzzle item classes as the item manager's registry finds them.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/itemclasses/itemangledpanel.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierextent.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/itemclasses/itembuttonfloor.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/itemcatapulttarget.h"
#include "cellwright/itemclasses/itemclassrows.h"
#include "cellwright/itemclasses/itemcube.h"
#include "cellwright/itemclasses/itemcubedropper.h"
#include "cellwright/itemclasses/itemdoor.h"
#include "cellwright/itemclasses/itemdoorexit.h"
#include "cellwright/itemclasses/itemgoo.h"
#include "cellwright/itemclasses/itemlaseremitter.h"
#include "cellwright/itemclasses/itemlightbridge.h"
#include "cellwright/itemclasses/itemlightstrip.h"
#include "cellwright/itemclasses/itempaintdropper.h"
#include "cellwright/itemclasses/itempaintsplat.h"
#include "cellwright/itemclasses/itempanelflip.h"
#include "cellwright/itemclasses/itempedestalbutton.h"
#include "cellwright/itemclasses/itemturret.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itempistonplatformextent.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/itemclasses/itemstairs.h"
#include "cellwright/itemclasses/itemtbeam.h"
#include "tests/support/editorworld.h"

namespace {

// The row makes an item of exactly that class: a subclass does not pass, so
// a row that makes the wrong class of a family is caught as well.
template <class ItemClass>
bool CreatesClass(const CEditorItemFactory& factory, const char* key)
{
    // The lookup yields a pointer to a member function of the factory, or null for a key that no
    // row carries. Null has to be caught here, because the next step calls through the pointer.
    const ItemCreateFn create = factory.FindItemClass(key);
    if (!create)
        return false;
    // The creator is called with .* on the factory passed in. The const_cast is there because the
    // helper takes a const factory, while a creator may be a non-const member. The unique_ptr owns
    // the new item and deletes it on return, so the check leaves nothing behind.
    std::unique_ptr<CEditorItemBase> item((const_cast<CEditorItemFactory&>(factory).*create)());
    // The null test comes first, as typeid on a dereferenced null pointer throws std::bad_typeid.
    return item && typeid(*item) == typeid(ItemClass);
}

using ItemClassRows = EditorWorldTest;

// Reads the whole table back through a factory of its own rather than the global one. A new row
// fails the count until it is added here.
TEST_F(ItemClassRows, InstalledRowsJoinEveryRegistrationAfterTheBase)
{
    // The rows are handed over before RegisterItemClasses runs, as registration is the step that
    // takes them into the factory.
    InstallItemClasses();
    CEditorItemFactory factory;
    factory.RegisterItemClasses();
    // The base class plus 29 rows. Each of the 30 has one expectation below, so a row that is
    // dropped or added shows up in the count even if no key below names it.
    EXPECT_EQ(factory.GetItemClassCount(), 30);
    EXPECT_TRUE(CreatesClass<CEditorItemBase>(factory, "ItemBase"));
    EXPECT_TRUE(CreatesClass<CItemAngledPanel>(factory, "ItemAngledPanel"));
    EXPECT_TRUE(CreatesClass<CItemBarrierHazard>(factory, "ItemBarrierHazard"));
    EXPECT_TRUE(CreatesClass<CItemBarrierHazardExtent>(factory, "ItemBarrierHazardExtent"));
    // The key is not the class name without its C here, as it is in the other rows: the plain
    // barrier key makes the anchor, and the extent has a key of its own.
    EXPECT_TRUE(CreatesClass<CItemBarrierAnchor>(factory, "ItemBarrier"));
    EXPECT_TRUE(CreatesClass<CItemGoo>(factory, "ItemGoo"));
    EXPECT_TRUE(CreatesClass<CItemLaserEmitter>(factory, "ItemLaserEmitter"));
    EXPECT_TRUE(CreatesClass<CItemLightBridge>(factory, "ItemLightBridge"));
    EXPECT_TRUE(CreatesClass<CItemLightStrip>(factory, "ItemLightStrip"));
    EXPECT_TRUE(CreatesClass<CItemTurret>(factory, "ItemTurret"));
    EXPECT_TRUE(CreatesClass<CItemBarrierExtent>(factory, "ItemBarrierExtent"));
    EXPECT_TRUE(CreatesClass<CItemButtonFloor>(factory, "ItemButtonFloor"));
    EXPECT_TRUE(CreatesClass<CItemCube>(factory, "ItemCube"));
    EXPECT_TRUE(CreatesClass<CItemCubeDropper>(factory, "ItemCubeDropper"));
    EXPECT_TRUE(CreatesClass<CItemCatapult>(factory, "ItemCatapult"));
    EXPECT_TRUE(CreatesClass<CItemCatapultTarget>(factory, "ItemCatapultTarget"));
    // The four doors have a key and a class each. Since the types are compared exactly, a row that
    // makes the plain door for a coop key fails.
    EXPECT_TRUE(CreatesClass<CItemEntranceDoor>(factory, "ItemEntranceDoor"));
    EXPECT_TRUE(CreatesClass<CItemCoopEntranceDoor>(factory, "ItemCoopEntranceDoor"));
    EXPECT_TRUE(CreatesClass<CItemExitDoor>(factory, "ItemExitDoor"));
    EXPECT_TRUE(CreatesClass<CItemCoopExitDoor>(factory, "ItemCoopExitDoor"));
    EXPECT_TRUE(CreatesClass<CItemPaintDropper>(factory, "ItemPaintDropper"));
    EXPECT_TRUE(CreatesClass<CItemPaintSplat>(factory, "ItemPaintSplat"));
    EXPECT_TRUE(CreatesClass<CItemPistonPlatform>(factory, "ItemPistonPlatform"));
    EXPECT_TRUE(CreatesClass<CItemPistonPlatformExtent>(factory, "ItemPistonPlatformExtent"));
    EXPECT_TRUE(CreatesClass<CItemRailPlatform>(factory, "ItemRailPlatform"));
    EXPECT_TRUE(CreatesClass<CItemRailPlatformExtent>(factory, "ItemRailPlatformExtent"));
    EXPECT_TRUE(CreatesClass<CItemTBeam>(factory, "ItemTBeam"));
    EXPECT_TRUE(CreatesClass<CItemPanelFlip>(factory, "ItemPanelFlip"));
    EXPECT_TRUE(CreatesClass<CItemPedestalButton>(factory, "ItemPedestalButton"));
    EXPECT_TRUE(CreatesClass<CItemStairs>(factory, "ItemStairs"));
}

TEST_F(ItemClassRows, WithoutInstalledRowsOnlyTheBaseIsRegistered)
{
    // The rows are set through a static call, so they outlive this test's factory and would stay
    // null for whatever runs next in the process.
    CEditorItemFactory::SetItemClassRows(nullptr);
    CEditorItemFactory factory;
    factory.RegisterItemClasses();
    // Puts the rows back before the first expectation. The local factory has already registered,
    // so its count below must still be 1.
    InstallItemClasses();
    EXPECT_EQ(factory.GetItemClassCount(), 1);
    // The keys are in lower case here and in mixed case above: the lookup ignores case. The null
    // result for the barrier therefore means a missing row, not a spelling that differs.
    EXPECT_TRUE(CreatesClass<CEditorItemBase>(factory, "itembase"));
    EXPECT_EQ(factory.FindItemClass("itembarrier"), nullptr);
}

}  // namespace
