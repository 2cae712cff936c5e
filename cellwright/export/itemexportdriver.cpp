// The item manager's part of the map export.
#include "cellwright/export/instancemapreader.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "keel/dbg.h"

namespace {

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

void CEditorItemFactory::CheckInstanceCounts(const ItemInstanceDef_t& instance, const CUtlText& what)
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
