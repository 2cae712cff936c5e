/*
 * Ties the names of item classes to the functions that create them, and hooks the barrier export
 * into the map export. InstallItemClasses hands over two function pointers and creates no item
 * itself; the rows come into being when AddItemClassRows is called with a factory. It has to run
 * before items are created by class name or a map is exported, or the rows and the barrier pass
 * are not there.
 */
#include "cellwright/items/classes/itemclassrows.h"

#include "cellwright/export/itemexportdriver.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/classes/itemangledpanel.h"
#include "cellwright/items/classes/itembarrieranchor.h"
#include "cellwright/items/classes/itembarrierextent.h"
#include "cellwright/items/classes/itembarrierhazard.h"
#include "cellwright/items/classes/itembarrierhazardextent.h"
#include "cellwright/items/classes/itembuttonfloor.h"
#include "cellwright/items/classes/itemcube.h"
#include "cellwright/items/classes/itemcubedropper.h"
#include "cellwright/items/classes/itemdoor.h"
#include "cellwright/items/classes/itemdoorexit.h"
#include "cellwright/items/classes/itemcatapult.h"
#include "cellwright/items/classes/itemcatapulttarget.h"
#include "cellwright/items/classes/itemgoo.h"
#include "cellwright/items/classes/itemlaseremitter.h"
#include "cellwright/items/classes/itemlightbridge.h"
#include "cellwright/items/classes/itemlightstrip.h"
#include "cellwright/items/classes/itempaintdropper.h"
#include "cellwright/items/classes/itempaintsplat.h"
#include "cellwright/items/classes/itempanelflip.h"
#include "cellwright/items/classes/itempedestalbutton.h"
#include "cellwright/items/classes/itempistonplatform.h"
#include "cellwright/items/classes/itempistonplatformextent.h"
#include "cellwright/items/classes/itemrailplatform.h"
#include "cellwright/items/classes/itemrailplatformextent.h"
#include "cellwright/items/classes/itemstairs.h"
#include "cellwright/items/classes/itemtbeam.h"
#include "cellwright/items/classes/itemturret.h"

// A new item class needs its header included above, since the template needs the full type, and
// one row here. The name is a plain string that the compiler does not check against the class, so
// a misspelt one still builds. No two rows share a name, and none may, or one name would stand for
// two classes.
void AddItemClassRows(CEditorItemFactory& factory)
{
    factory.RegisterItemClass("itemangledpanel", &CEditorItemFactory::CreateItemOfClass<CItemAngledPanel>);
    factory.RegisterItemClass("itembarrierhazard", &CEditorItemFactory::CreateItemOfClass<CItemBarrierHazard>);
    factory.RegisterItemClass("itembarrierhazardextent",
                              &CEditorItemFactory::CreateItemOfClass<CItemBarrierHazardExtent>);
    // The row name is not always the class name in lower case: this one creates the anchor, and
    // its handles have the row below.
    factory.RegisterItemClass("itembarrier", &CEditorItemFactory::CreateItemOfClass<CItemBarrierAnchor>);
    factory.RegisterItemClass("itembarrierextent", &CEditorItemFactory::CreateItemOfClass<CItemBarrierExtent>);
    factory.RegisterItemClass("itembuttonfloor", &CEditorItemFactory::CreateItemOfClass<CItemButtonFloor>);
    factory.RegisterItemClass("itemcube", &CEditorItemFactory::CreateItemOfClass<CItemCube>);
    // CItemBaseDropper has no row, as it only holds what this dropper and the paint dropper share.
    factory.RegisterItemClass("itemcubedropper", &CEditorItemFactory::CreateItemOfClass<CItemCubeDropper>);
    factory.RegisterItemClass("itemcatapult", &CEditorItemFactory::CreateItemOfClass<CItemCatapult>);
    // This name is not the definition type: a catapult asks for its target as
    // ITEM_CATAPULT_TARGET, so the two strings are changed separately. The far halves of pairs
    // have rows of their own because they are full items, joined to their partner only by a
    // connection.
    factory.RegisterItemClass("itemcatapulttarget", &CEditorItemFactory::CreateItemOfClass<CItemCatapultTarget>);
    // The four doors are separate classes with a row each, although they come from fewer headers.
    factory.RegisterItemClass("itemcoopentrancedoor",
                              &CEditorItemFactory::CreateItemOfClass<CItemCoopEntranceDoor>);
    factory.RegisterItemClass("itemcoopexitdoor", &CEditorItemFactory::CreateItemOfClass<CItemCoopExitDoor>);
    factory.RegisterItemClass("itementrancedoor", &CEditorItemFactory::CreateItemOfClass<CItemEntranceDoor>);
    factory.RegisterItemClass("itemexitdoor", &CEditorItemFactory::CreateItemOfClass<CItemExitDoor>);
    factory.RegisterItemClass("itemgoo", &CEditorItemFactory::CreateItemOfClass<CItemGoo>);
    factory.RegisterItemClass("itemlaseremitter", &CEditorItemFactory::CreateItemOfClass<CItemLaserEmitter>);
    factory.RegisterItemClass("itemlightbridge", &CEditorItemFactory::CreateItemOfClass<CItemLightBridge>);
    factory.RegisterItemClass("itemlightstrip", &CEditorItemFactory::CreateItemOfClass<CItemLightStrip>);
    factory.RegisterItemClass("itempaintdropper", &CEditorItemFactory::CreateItemOfClass<CItemPaintDropper>);
    factory.RegisterItemClass("itempaintsplat", &CEditorItemFactory::CreateItemOfClass<CItemPaintSplat>);
    factory.RegisterItemClass("itempanelflip", &CEditorItemFactory::CreateItemOfClass<CItemPanelFlip>);
    factory.RegisterItemClass("itempedestalbutton", &CEditorItemFactory::CreateItemOfClass<CItemPedestalButton>);
    factory.RegisterItemClass("itempistonplatform", &CEditorItemFactory::CreateItemOfClass<CItemPistonPlatform>);
    factory.RegisterItemClass("itempistonplatformextent",
                              &CEditorItemFactory::CreateItemOfClass<CItemPistonPlatformExtent>);
    factory.RegisterItemClass("itemrailplatform", &CEditorItemFactory::CreateItemOfClass<CItemRailPlatform>);
    factory.RegisterItemClass("itemrailplatformextent",
                              &CEditorItemFactory::CreateItemOfClass<CItemRailPlatformExtent>);
    factory.RegisterItemClass("itemstairs", &CEditorItemFactory::CreateItemOfClass<CItemStairs>);
    factory.RegisterItemClass("itemtbeam", &CEditorItemFactory::CreateItemOfClass<CItemTBeam>);
    factory.RegisterItemClass("itemturret", &CEditorItemFactory::CreateItemOfClass<CItemTurret>);
}

void InstallItemClasses()
{
    // Passes the function itself, not its result, so no row is added at this point.
    CEditorItemFactory::SetItemClassRows(&AddItemClassRows);
    // Barriers are exported by a pass of their own, set apart from the creation rows; without this
    // call that pass would not be installed.
    SetItemClassExportPass(&CItemBarrierAnchor::ExportBarrierRuns);
}
