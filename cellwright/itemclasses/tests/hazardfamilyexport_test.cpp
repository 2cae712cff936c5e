// The map text of the goo, the two laser emitters, the light strip and the
// turret as our own item definitions have them: each writes its default
// instance. The texts were checked once by hand, then pinned.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "tests/support/fixturefile.h"

namespace {

class HazardFamilyExport : public HazardFieldTest<FreshExportIdsTest<EditorWorldTest>>
{
protected:
    void SetUp() override
    {
        // Built before the test's allocations are counted.
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        HazardFieldTest::SetUp();
    }
};

TEST_F(HazardFamilyExport, DefaultInstancesMatchTheirPinnedTexts)
{
    struct Case
    {
        const char* fixture;
        const char* type;
        IntVector3D voxel, forward, up;
        int handlePosition;  // -1 keeps the item's own
    } const cases[] = {
        // Standing in a pit on the floor, no replacement lines.
        {"items/goo_export.kmx", "ITEM_GOO", {1, 2, 0}, {1, 0, 0}, {0, 0, 1}, -1},
        // On a wall facing +y: $connectioncount 0 and $start_enabled 1.
        {"items/laser_emitter_center_export.kmx", "ITEM_LASER_EMITTER_CENTER", {2, 0, 1}, {1, 0, 0}, {0, 1, 0}, -1},
        // The handle's first position turns the centred emitter into the offset one.
        {"items/laser_emitter_offset_export.kmx", "ITEM_LASER_EMITTER_CENTER", {2, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0},
        // On a ceiling, an eighth of a voxel back from the face centre.
        {"items/light_strip_export.kmx", "ITEM_LIGHT_STRIP", {3, 3, 2}, {1, 0, 0}, {0, 0, -1}, -1},
        // Facing -x: yaw 180.
        {"items/turret_export.kmx", "ITEM_TURRET", {3, 1, 0}, {-1, 0, 0}, {0, 0, 1}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        Restart(IntVector3D(5, 4, 3));
        IntVector3D angles;
        IntAxesToAngles(c.forward, c.up, angles);
        CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(c.type), c.voxel, angles);
        ASSERT_NE(item, nullptr);
        if (c.handlePosition >= 0)
            item->SetHandlePosition(c.handlePosition);
        const std::string text =
            ExportBothWays([&](CExportCounts& counts, CUtlText* out) { item->ExportInstance(&counts, out); });
        EXPECT_EQ(text, ReadFixtureFile(c.fixture));
    }
}

}  // namespace
