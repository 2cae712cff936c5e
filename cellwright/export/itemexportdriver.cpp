// The item manager's part of the map export: the items' world solids, the
// goo damage triggers, the temporary lights and indicator items that exist
// only while the items are written, every item's and connection's entities,
// and the check of the instance maps against the definition file.
#include "cellwright/export/itemexportdriver.h"

#include <initializer_list>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/infooverlay.h"
#include "cellwright/export/instancemapreader.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/itemdefaultexport.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/keptexportmemory.h"
#include "foundation/profilescope.h"
#include "keel/dbg.h"

namespace {

ItemClassExportPass g_pfnItemClassExportPass = nullptr;
unsigned int g_nItemExportRunNumber = 0;

// The counts record of the item's type; null for an item without a
// definition the statistics know.
CExportCounts* CountsOfItem(const CEditorItemBase* item)
{
    const EditorItemDef_t* definition = item->GetDefinition();
    if (!definition || !g_ExportStats.itemTypes.IsValidIndex(definition->index))
        return nullptr;
    return g_ExportStats.CountsAt(definition->index);
}

// Whether items of the type can be created. The counting pass asks on every
// tick: a missing type is reported once (by the statistics' look-up), not
// once per voxel.
bool CanCreateItemsOfType(const CEditorItemFactory& factory, const char* type)
{
    for (int i = 0; i < factory.GetItemDefinitionCount(); ++i)
        if (factory.GetItemDefinition(i)->type.EqualsCString(type))
            return true;
    g_ExportStats.CountsForItemType(CUtlText::Borrowed(type));
    return false;
}

// ---- Goo triggers ---------------------------------------------------------------------

struct GooTrigger
{
    const char* className;
    const char* const* keys;  // key, value, key, value ..., null
    bool dissolves;           // the connections that take what falls in
    float depth;              // how far the box top sits below the run's top, in voxels
};

const char* const kHurtKeys[] = {"damage",     "1000", "damagecap", "1000", "damagemodel",   "0",
                                 "damagetype", "262144", "nodmgforce", "0", "spawnflags", "4097",
                                 "StartDisabled", "0", nullptr};
const char* const kDissolveKeys[] = {"spawnflags", "4104", "StartDisabled", "0", "wait", "0.1", nullptr};

const GooTrigger kGooTriggers[] = {
    {"trigger_hurt", kHurtKeys, false, 0.4f},
    {"trigger_multiple", kDissolveKeys, true, 0.8f},
};

CUtlText OutputValue(std::initializer_list<const char*> fields)
{
    CUtlText value;
    bool first = true;
    for (const char* field : fields)
    {
        if (!first)
            value.AppendText(GetConnectionFieldSeparator());
        value.AppendCString(field);
        first = false;
    }
    return value;
}

void AppendDissolveConnections(CUtlText& out)
{
    AppendKMXLine(out, 1, "connections");
    AppendKMXLine(out, 1, "{");
    AppendKMXKeyValue(out, 2, "OnStartTouch", OutputValue({"!activator", "SilentDissolve", "", "0", "-1"}));
    AppendKMXKeyValue(out, 2, "OnStartTouch", OutputValue({"!activator", "Kill", "", "0.1", "-1"}));
    AppendKMXLine(out, 1, "}");
}

void ExportGooTrigger(const GooTrigger& trigger, const IntVector3D& origin, const IntVector3D& start,
                      const IntVector3D& end, CExportCounts& counts, CUtlText* output)
{
    WriteKMXEntityHeader(trigger.className, "", &counts, output);
    if (output)
    {
        for (const char* const* key = trigger.keys; *key; key += 2)
            AppendKMXKeyValue(*output, 1, key[0], key[1]);
        AppendKMXIntVectorKeyValue(*output, "origin", origin, 1);
        if (trigger.dissolves)
            AppendDissolveConnections(*output);
    }
    ExportTriggerBoxSolid(start, end, trigger.depth, counts, output);
    if (output)
        AppendKMXLine(*output, 0, "}");
}

// ---- Temporary items ------------------------------------------------------------------

bool SendsOnAntLines(const CEditorItemBase* item)
{
    return item->CountOutputsOfType(CONNECTION_STANDARD) > 0 || item->CountOutputsOfType(CONNECTION_TBEAM_POLARITY) > 0;
}

CEditorItemConnection* FirstInput(const CEditorItemBase* item)
{
    const CUtlDynArray<CEditorItemConnection*>& inputs = item->GetInputConnections();
    return inputs.Count() > 0 ? inputs[0] : nullptr;
}

// ---- Phases of the items' export -------------------------------------------------------

// The goo triggers over every run of goo surface voxels along y, z
// outermost, then x; none without goo items.
void ExportGooTriggerRuns(CEditorItemFactory& factory, CUtlText* output)
{
    static CKeptExportList<CEditorItemBase*> s_GooItems;
    CUtlDynArray<CEditorItemBase*>& gooItems = s_GooItems.Emptied();
    const CUtlText gooType = CUtlText::Borrowed("ITEM_GOO");
    factory.CollectItemsOfType(gooType, gooItems);
    CExportCounts& gooCounts = *g_ExportStats.CountsForItemType(gooType);
    if (gooItems.Count() == 0)
        return;
    const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
    for (int z = 0; z < size.z; ++z)
        for (int x = 0; x < size.x; ++x)
        {
            IntVector3D runStart(-1, -1, -1);
            IntVector3D runEnd(-1, -1, -1);
            for (int y = 0; y < size.y; ++y)
            {
                const IntVector3D voxel(x, y, z);
                if (g_VoxelTestChamber.CellAt(voxel).gooState == kGooTop)
                {
                    if (runStart.x < 0)
                        runStart = voxel;
                    runEnd = voxel;
                }
                else if (runStart.x >= 0)
                {
                    factory.ExportGooTriggers(runStart, runEnd, gooCounts, output);
                    runStart = runEnd = IntVector3D(-1, -1, -1);
                }
            }
            if (runStart.x >= 0)
                factory.ExportGooTriggers(runStart, runEnd, gooCounts, output);
        }
}

// The automatic point lights of the export, appended to lights in the same
// voxel order as the goo runs.
void CreatePointLightsForExport(CEditorItemFactory& factory, CUtlDynArray<CEditorItemBase*>& lights)
{
    if (!CanCreateItemsOfType(factory, "ITEM_POINT_LIGHT"))
        return;
    const IntVector3D& size = g_VoxelTestChamber.ChamberSize();
    for (int z = 0; z < size.z; ++z)
        for (int x = 0; x < size.x; ++x)
            for (int y = 0; y < size.y; ++y)
                factory.AddPointLightAt(x, y, z, lights);
}

// Every live item's entities and overlays, each item prepared before the
// first is written and finished after the last, then what item classes
// write together.
void ExportLiveItems(CEditorItemFactory& factory, CUtlText* output)
{
    for (int i = 0; i < factory.GetItemCount(); ++i)
        if (!factory.GetItem(i)->IsDeleted())
            factory.GetItem(i)->PrepareForExport();
    for (int i = 0; i < factory.GetItemCount(); ++i)
    {
        CEditorItemBase* item = factory.GetItem(i);
        CExportCounts* counts = CountsOfItem(item);
        if (item->IsDeleted() || !counts)
            continue;
        item->Export(counts, output);
        item->ExportOverlays(counts, output);
    }
    for (int i = 0; i < factory.GetItemCount(); ++i)
        if (!factory.GetItem(i)->IsDeleted())
            factory.GetItem(i)->FinishExport();
    if (g_pfnItemClassExportPass)
        g_pfnItemClassExportPass(output);
}

void WarnCountMismatch(const char* prefix, const CUtlText& what, int expected, int counted, const CUtlText& map)
{
    CUtlText text(prefix);
    text.AppendText(what);
    text.AppendCString(" with ");
    text.AppendInt(expected);
    text.AppendCString(" from editoritems.txt and ");
    text.AppendInt(counted);
    text.AppendCString(" from ");
    text.AppendText(map);
    text.AppendChar('\n');
    Warning("%s", text.Text());
}

}  // namespace

void SetItemClassExportPass(ItemClassExportPass pass) { g_pfnItemClassExportPass = pass; }

unsigned int GetItemExportRunNumber() { return g_nItemExportRunNumber; }

void CEditorItemFactory::ExportWorldSolidsForItems(CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CEditorItemFactory::ExportWorldSolidsForItems");
    for (int i = 0; i < GetItemCount(); ++i)
    {
        CEditorItemBase* item = GetItem(i);
        if (CExportCounts* counts = CountsOfItem(item))
            item->ExportWorldSolidsForItem(counts, output);
    }
}

void CEditorItemFactory::ExportGooTriggers(const IntVector3D& start, const IntVector3D& end, CExportCounts& counts,
                                           CUtlText* output)
{
    const IntVector3D origin = start * kVoxelUnits + IntVector3D(kHalfVoxelUnits, kHalfVoxelUnits, kHalfVoxelUnits);
    for (const GooTrigger& trigger : kGooTriggers)
        ExportGooTrigger(trigger, origin, start, end, counts, output);
}

void CEditorItemFactory::CreateIndicatorItemsForExport(CUtlDynArray<CEditorItemBase*>& indicators)
{
    const char* const toggleType = "ITEM_INDICATOR_TOGGLE";
    const bool canCreateToggles = CanCreateItemsOfType(*this, toggleType);
    const int itemCount = GetItemCount();
    for (int i = 0; i < itemCount && canCreateToggles; ++i)
    {
        CEditorItemBase* sender = GetItem(i);
        if (!SendsOnAntLines(sender))
            continue;
        CEditorItemBase* toggle =
            CreateItemByType(CUtlText::Borrowed(toggleType), sender->GetVoxelPosition(), IntVector3D());
        if (!toggle)
            continue;
        indicators.AddToTail(toggle);
        CreateConnection(sender, toggle, CONNECTION_STANDARD, false, false);
        char nameBuffer[kKMXNameBufferSize];
        toggle->SetPropertyValue(ITEM_PROPERTY_INDICATOR_NAME,
                                 KMXIndicatorName(sender->GetDefinition()->targetName, sender->GetID(), nameBuffer),
                                 true);
    }
    // Connections made here end at indicator items, which show no
    // indicators of their own: only those from before are asked.
    const int connectionCount = GetConnectionCount();
    for (int i = 0; i < connectionCount; ++i)
    {
        CEditorItemConnection* connection = GetConnection(i);
        if (!IsAntLineType(connection->GetType()))
            continue;
        CEditorItemConnectionAntLine* antLine = dynamic_cast<CEditorItemConnectionAntLine*>(connection);
        CEditorItemBase* panel = antLine ? antLine->CreateIndicatorPanelItem() : nullptr;
        if (!panel)
            continue;
        indicators.AddToTail(panel);
        CreateConnection(connection->GetSender(), panel, CONNECTION_STANDARD, false, false);
    }
}

void CEditorItemFactory::ExportItemsToKMX(CUtlText* output)
{
    PANELKIT_PROFILE_SCOPE("CEditorItemFactory::ExportItemsToKMX");
    // The temporary items take ids of their own; the next real item gets the
    // id it would have had, however many exports ran in between.
    const int nextItemID = GetNextItemID();
    ++g_nItemExportRunNumber;
    SetExportRunning(true);
    // The items' and the antlines' overlays share one pair of lists.
    const CKMXOverlayListsScope overlayLists;

    ExportGooTriggerRuns(*this, output);
    static CKeptExportList<CEditorItemBase*> s_Lights;
    static CKeptExportList<CEditorItemBase*> s_Indicators;
    CUtlDynArray<CEditorItemBase*>& lights = s_Lights.Emptied();
    CUtlDynArray<CEditorItemBase*>& indicators = s_Indicators.Emptied();
    CreatePointLightsForExport(*this, lights);
    CreateIndicatorItemsForExport(indicators);

    ExportLiveItems(*this, output);

    // Forced: the indicator types are not deletable, and an indicator left
    // behind would be saved with the chamber.
    for (int i = indicators.Count() - 1; i >= 0; --i)
    {
        if (CEditorItemConnection* input = FirstInput(indicators[i]))
            DeleteConnection(input);
        DeleteItem(indicators[i], true);
    }
    for (int i = 0; i < GetConnectionCount(); ++i)
        GetConnection(i)->Export(&g_ExportStats.connections, output);
    for (int i = lights.Count() - 1; i >= 0; --i)
        DeleteItem(lights[i], true);

    SetExportRunning(false);
    SetNextItemID(nextItemID);
}

void CEditorItemFactory::CheckInstanceCounts(const ItemInstanceDef_t& instance, const CUtlText& what) const
{
    if (instance.name.CharCount() == 0)
        return;
    const CInstanceMapTree map(instance.name.Text());
    const int entities = CountKMXKeys(map.Root(), "entity", true);
    const int brushes = CountKMXKeys(map.Root(), "solid", true);
    const int brushSides = CountKMXBrushSides(map.Root());
    if (entities != instance.entityCount)
        WarnCountMismatch("Entity count mismatch for ", what, instance.entityCount, entities, instance.name);
    if (brushes != instance.brushCount)
        WarnCountMismatch("Brush count mismatch for ", what, instance.brushCount, brushes, instance.name);
    if (brushSides != instance.brushSideCount)
        WarnCountMismatch("Brush side count mismatch for ", what, instance.brushSideCount, brushSides,
                          instance.name);
}
