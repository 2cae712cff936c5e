/*
 * Ties the class names of editor items to the functions that create them, and hooks those rows and
 * one export pass into the editor. InstallItemClasses only hands over function addresses; the rows
 * are added when AddItemClassRows is called with a factory to fill. The factory and the export
 * driver therefore receive the concrete classes from here, and a new item class needs both its
 * include and its row in this file.
 */
#include "cellwright/itemclasses/itemclassrows.h"

#include "cellwright/export/itemexportdriver.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/itemclasses/itemangledpanel.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierextent.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/itemclasses/itembuttonfloor.h"
#include "cellwright/itemclasses/itemcube.h"
#include "cellwright/itemclasses/itemcubedropper.h"
#include "cellwright/itemclasses/itemdoor.h"
#include "cellwright/itemclasses/itemdoorexit.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/itemcatapulttarget.h"
#include "cellwright/itemclasses/itemgoo.h"
#include "cellwright/itemclasses/itemlaseremitter.h"
#include "cellwright/itemclasses/itemlightbridge.h"
#include "cellwright/itemclasses/itemlightstrip.h"
#include "cellwright/itemclasses/itempaintdropper.h"
#include "cellwright/itemclasses/itempaintsplat.h"
#include "cellwright/itemclasses/itempanelflip.h"
#include "cellwright/itemclasses/itempedestalbutton.h"
#include "cellwright/itemclasses/itempistonplatform.h"
#include "cellwright/itemclasses/itempistonplatformextent.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/itemclasses/itemstairs.h"
#include "cellwright/itemclasses/itemtbeam.h"
#include "cellwright/itemclasses/itemturret.h"

void AddItemClassRows(CEditorItemFactory& factory)
{
    // Each row passes the address of a CreateItemOfClass instantiation, so registering creates no
    // item. The name is plain text that the compiler can't check against the class beside it: a
    // misspelt one still builds, but registers the class under the wrong name. The names are all
    // lower case and no two rows share one.
    factory.RegisterItemClass("itemangledpanel", &CEditorItemFactory::CreateItemOfClass<CItemAngledPanel>);
    factory.RegisterItemClass("itembarrierhazard", &CEditorItemFactory::CreateItemOfClass<CItemBarrierHazard>);
    factory.RegisterItemClass("itembarrierhazardextent",
                              &CEditorItemFactory::CreateItemOfClass<CItemBarrierHazardExtent>);
    // The name and the class differ here: the plain barrier name creates the anchor, while the far
    // end has its own row below. Renaming the string to match the class would change the name it
    // is registered under.
    factory.RegisterItemClass("itembarrier", &CEditorItemFactory::CreateItemOfClass<CItemBarrierAnchor>);
    factory.RegisterItemClass("itembarrierextent", &CEditorItemFactory::CreateItemOfClass<CItemBarrierExtent>);
    factory.RegisterItemClass("itembuttonfloor", &CEditorItemFactory::CreateItemOfClass<CItemButtonFloor>);
    factory.RegisterItemClass("itemcube", &CEditorItemFactory::CreateItemOfClass<CItemCube>);
    factory.RegisterItemClass("itemcubedropper", &CEditorItemFactory::CreateItemOfClass<CItemCubeDropper>);
    // Both ends of the pair need a row, since either can be created first and then make the other.
    // These names are not the definition types the two ends use for that, such as ITEM_CATAPULT.
    factory.RegisterItemClass("itemcatapult", &CEditorItemFactory::CreateItemOfClass<CItemCatapult>);
    factory.RegisterItemClass("itemcatapulttarget", &CEditorItemFactory::CreateItemOfClass<CItemCatapultTarget>);
    // The four doors are separate classes with a row each, though only two door headers are
    // included above, so a class name does not always lead to a header of the same name.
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
    // A platform's extent is an item class of its own, not a state of the platform, so it is
    // registered separately, as the barrier extents are.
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
    // Passes the function without calling it, so no row exists merely because this line has run.
    CEditorItemFactory::SetItemClassRows(&AddItemClassRows);
    // The barrier anchor is the one class here that supplies an export pass in addition to its
    // row. A row only covers creating items, so dropping this line would leave barriers placeable
    // but their pass unregistered.
    SetItemClassExportPass(&CItemBarrierAnchor::ExportBarrierRuns);
}
