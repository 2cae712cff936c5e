// Doubles of the item manager's map export parts that later work builds:
// the barrier frame pieces, which count their calls, and the antline's
// receiver-end indicator panel, created for the connections a test names;
// and of the signage table.
#include <set>

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/signagetable.h"
#include "cellwright/items/classes/itembarrieranchor.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

int g_nBarrierRunExports = 0;
std::set<const CEditorItemConnection*> g_IndicatorPanelConnections;

}  // namespace

void CItemBarrierAnchor::ExportBarrierRuns(CUtlText*) { ++g_nBarrierRunExports; }

CEditorItemBase* CEditorItemConnectionAntLine::CreateIndicatorPanelItem()
{
    if (!g_IndicatorPanelConnections.count(this) || !GetReceiver())
        return nullptr;
    return g_EditorItemFactory.CreateItemByType("ITEM_INDICATOR_PANEL", GetReceiver()->GetVoxelPosition(),
                                                IntVector3D());
}

CSignageTable& GetSignageTable()
{
    static CSignageTable table;
    return table;
}

namespace editorworld {

void SetIndicatorPanel(const CEditorItemConnection* connection, bool panel)
{
    if (panel)
        g_IndicatorPanelConnections.insert(connection);
    else
        g_IndicatorPanelConnections.erase(connection);
}

int BarrierRunExports() { return g_nBarrierRunExports; }

}  // namespace editorworld

namespace editorworld_detail {

void ResetExportDoubles()
{
    g_nBarrierRunExports = 0;
    g_IndicatorPanelConnections.clear();
}

}  // namespace editorworld_detail
