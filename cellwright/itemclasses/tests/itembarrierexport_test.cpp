// What glass and grating barriers write into the map source: their
// instances and panel brushes, and the frame pieces and lighting entities
// of all barriers together, over the project's own item definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierextent.h"
#include "cellwright/itemclasses/tests/barriertestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

using namespace barriertest;

EditorItemDef_t& BarrierDefinition() { return *Factory().FindItemDefinition(CUtlText("ITEM_BARRIER")); }

// The per-item export of the barriers given, then the run over all of
// them, as the item manager writes them; every count added goes to counts.
void ExportBarriers(const std::vector<CItemBarrierAnchor*>& barriers, CExportCounts& counts, CUtlText* output)
{
    ResetMapExportState(g_ExportStats);
    CExportCounts& typeCounts = *g_ExportStats.CountsAt(BarrierDefinition().index);
    for (CItemBarrierAnchor* barrier : barriers)
        barrier->ExportInstance(&typeCounts, output);
    CItemBarrierAnchor::ExportBarrierRuns(output);
    counts = typeCounts;
}

std::string ExportText(const std::vector<CItemBarrierAnchor*>& barriers, CExportCounts* counts = nullptr)
{
    return ExportBothWays([&](CExportCounts& c, CUtlText* out) { ExportBarriers(barriers, c, out); }, counts);
}

// The entities of the text, each as its lines from "entity" to its closing brace.
std::vector<std::string> Entities(const std::string& text)
{
    std::vector<std::string> entities;
    for (size_t at = text.find("entity\n"); at != std::string::npos;)
    {
        const size_t next = text.find("\nentity\n", at);
        entities.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
        at = next == std::string::npos ? next : next + 1;
    }
    return entities;
}

// One line per frame piece of the text: "file origin angles".
std::vector<std::string> FramePieces(const std::string& text)
{
    std::vector<std::string> pieces;
    for (const std::string& entity : Entities(text))
        if (ValueOf(entity, "file").find("barrier_frame") != std::string::npos)
            pieces.push_back(ValueOf(entity, "file") + " " + ValueOf(entity, "origin") + " " +
                             ValueOf(entity, "angles"));
    return pieces;
}

// The frame piece line of instance n at the voxel, turned to face d on a
// barrier facing forward.
std::string Piece(int n, const IntVector3D& voxel, const IntVector3D& d, const IntVector3D& forward = kEast)
{
    IntVector3D angles;
    IntAxesToAngles(d, forward, angles);
    const IntVector3D origin = voxel * 128 + BarrierDefinition().offset;
    return std::string(BarrierDefinition().instances[n].name.Text()) + " " + std::to_string(origin.x) + " " +
           std::to_string(origin.y) + " " + std::to_string(origin.z) + " " + std::to_string(angles.x) + " " +
           std::to_string(angles.y) + " " + std::to_string(angles.z);
}

std::vector<std::string> ValuesOf(const std::string& text, const std::string& key)
{
    std::vector<std::string> values;
    for (const std::string& entity : Entities(text))
        values.push_back(ValueOf(entity, key));
    return values;
}

// A 6 x 6 x 4 chamber over a solid floor layer, and the project's items.
class BarrierExport : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        WarmUpOnce();
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        BuildWorld();
        keeltest::ClearLog();
    }
    // The export's lasting tables are built on first use, outside any test.
    static void WarmUpOnce()
    {
        WarmUpExportOnce([] {
            BuildWorld();
            ExportText({AddBarrier(IntVector3D(2, 3, 1))});
            CUtlText document;
            g_VoxelTestChamber.GetKMXExportString(&document);
        });
    }
    void TearDown() override
    {
        g_ExportStats.itemTypes.Purge();
        g_ExportStats.unknownTypes.Purge();
        FreshExportIdsTest<EditorWorldTest>::TearDown();
    }
};

// Checked once by hand, then pinned: the instance with its connections block
// (the links to the extents, which write no lines) and its barrier type, the
// glass brush one unit inside the voxel's west face, the four frame edges
// with their eight pieces, and the lighting entity 0.45 voxel behind the
// voxel's centre.
TEST_F(BarrierExport, OneGlassVoxelMatchesItsPinnedText)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* glass = AddBarrier(v);
    CExportCounts counts{};
    const std::string text = ExportText({glass}, &counts);
    EXPECT_EQ(text, ReadFixtureFile("items/barrier_glass_export.kmx"));

    EXPECT_EQ(ValuesOf(text, "classname"),
              (std::vector<std::string>{"func_instance", "func_detail", "func_instance", "func_instance",
                                        "func_instance", "func_instance", "func_instance", "func_instance",
                                        "func_instance", "func_instance", "info_lighting"}));
    const std::vector<std::string> expected = {
        Piece(1, v, kUp),          Piece(5, v, kUp),          Piece(3, v, kEastRight), Piece(5, v, kEastRight),
        Piece(3, v, -kUp),         Piece(5, v, -kUp),         Piece(3, v, -kEastRight), Piece(7, v, -kEastRight),
    };
    EXPECT_EQ(FramePieces(text), expected);
    EXPECT_EQ(ValueOf(Entities(text).back(), "origin"), "262.4 448 192") << "(V + 0.5 - 0.45 F) x 128";
    EXPECT_EQ(ValueOf(Entities(text).back(), "targetname"), "barrier" + std::to_string(glass->GetID()) + "-lighting");
    EXPECT_EQ(CountOf(text, "glass/glasswindow007a_less_shiny"), 2u) << "front and back";

    // Ten instances with their own entities, the panel entity and the lighting.
    const ItemInstanceDef_t* instances = BarrierDefinition().instances.Base();
    int expectedEntities = 2;
    for (int n : {0, 1, 5, 3, 5, 3, 5, 3, 7})
        expectedEntities += 1 + instances[n].entityCount;
    EXPECT_EQ(counts.entities, expectedEntities);
    EXPECT_EQ(counts.brushes, 1);
}

TEST_F(BarrierExport, OneGratingVoxelMatchesItsPinnedText)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* grating = AddBarrier(v, BARRIER_TYPE_GRATING);
    const std::string text = ExportText({grating});
    EXPECT_EQ(text, ReadFixtureFile("items/barrier_grating_export.kmx"));
    const std::string panel = Entities(text)[1];
    EXPECT_EQ(ValueOf(panel, "classname"), "func_brush");
    EXPECT_EQ(ValueOf(panel, "renderfx"), "14");
    EXPECT_EQ(ValueOf(panel, "lightcomp_brush_cast_shadows"), "0");
    EXPECT_EQ(ValueOf(panel, "origin"), "442 448 192") << "(V + 0.5 + 0.95 F) x 128, rounded";
    EXPECT_EQ(CountOf(panel, "metal/metalgrate018"), 2u);
    EXPECT_EQ(FramePieces(text).size(), 8u);
}

// All grating panels of a barrier move as one entity: they share the
// anchor's origin, wherever their voxel lies.
TEST_F(BarrierExport, GratingPanelsShareTheAnchorsOrigin)
{
    CItemBarrierAnchor* grating = AddBarrier(IntVector3D(2, 3, 1), BARRIER_TYPE_GRATING, kEast, {1, 2, 1});
    const std::string text = ExportText({grating});
    std::vector<std::string> origins;
    for (const std::string& entity : Entities(text))
        if (ValueOf(entity, "classname") == "func_brush")
            origins.push_back(ValueOf(entity, "origin"));
    EXPECT_EQ(origins, std::vector<std::string>(9, "442 448 192")) << "3 x 3 voxels";
}

// Instances go on every open voxel of the span, panels and frame only where
// the barrier owns the voxel; the lighting sits at the open voxel closest to
// the span's middle.
TEST_F(BarrierExport, SpanInstancesSkipSolidVoxelsAndTheLightingFindsTheMiddle)
{
    editorworld::SetSolid(IntVector3D(2, 2, 2), true);
    CItemBarrierAnchor* glass = AddBarrier(IntVector3D(2, 3, 1), BARRIER_TYPE_GLASS, kEast, {1, 2, 1});
    const std::string text = ExportText({glass});
    std::vector<std::string> instanceOrigins;
    for (const std::string& entity : Entities(text))
        if (ValueOf(entity, "file") == BarrierDefinition().instances[0].name.Text())
            instanceOrigins.push_back(ValueOf(entity, "origin"));
    // x, then y, then z; (2, 2, 2) is solid.
    const std::vector<std::string> expected = {"256 256 128", "256 256 384", "256 384 128", "256 384 256",
                                               "256 384 384", "256 512 128", "256 512 256", "256 512 384"};
    EXPECT_EQ(instanceOrigins, expected);
    EXPECT_EQ(CountOf(text, "\"func_detail\""), 8u);
    EXPECT_EQ(ValueOf(Entities(text).back(), "origin"), "262.4 448 320") << "the middle voxel (2, 3, 2)";
}

TEST_F(BarrierExport, OfTwoSameTypeBarriersOverOneVoxelOnlyTheLowerIdWritesPanelAndFrame)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* first = AddBarrier(v);
    CItemBarrierAnchor* second = AddBarrier(v);
    ASSERT_LT(first->GetID(), second->GetID());
    CExportCounts both{};
    const std::string text = ExportText({second, first}, &both);
    EXPECT_EQ(CountOf(text, "\"func_detail\""), 1u);
    EXPECT_EQ(FramePieces(text).size(), 8u);
    EXPECT_EQ(CountOf(text, BarrierDefinition().instances[0].name.Text()), 2u) << "each writes its instance";
    EXPECT_EQ(CountOf(text, "\"targetname\" \"barrier" + std::to_string(first->GetID()) + "-lighting\""), 1u);
    EXPECT_EQ(CountOf(text, "\"targetname\" \"barrier" + std::to_string(second->GetID()) + "-lighting\""), 1u);

    // With an error that blocks it, the first gives the voxel up to the second.
    first->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    ASSERT_FALSE(first->HasNoBlockingErrors());
    const std::string withError = ExportText({first, second});
    EXPECT_EQ(CountOf(withError, "\"func_detail\""), 1u);
    EXPECT_EQ(FramePieces(withError).size(), 8u);
    EXPECT_EQ(CountOf(withError, "-lighting\""), 2u);
    // Alone, a barrier with such an error writes instances and lighting only.
    g_EditorItemFactory.DeleteItem(second, true);
    const std::string alone = ExportText({first});
    EXPECT_EQ(CountOf(alone, "\"func_detail\""), 0u);
    EXPECT_TRUE(FramePieces(alone).empty());
    EXPECT_EQ(CountOf(alone, "-lighting\""), 1u);
}

// Side by side in one plane: barriers of one type carry the panel on across
// their common edge, barriers of two types each close it with a border.
TEST_F(BarrierExport, TwoTypesSideBySideEachGetABorderOnTheCommonEdge)
{
    const IntVector3D v(2, 3, 1);
    const IntVector3D w = v + kEastRight;
    for (const int secondType : {BARRIER_TYPE_GLASS, BARRIER_TYPE_GRATING})
    {
        SCOPED_TRACE(secondType);
        CItemBarrierAnchor* left = AddBarrier(v);
        CItemBarrierAnchor* right = AddBarrier(w, secondType);
        const std::vector<std::string> pieces = FramePieces(ExportText({left, right}));
        const auto has = [&](const std::string& piece) {
            return std::find(pieces.begin(), pieces.end(), piece) != pieces.end();
        };
        const bool border = secondType != BARRIER_TYPE_GLASS;
        EXPECT_EQ(has(Piece(5, v, kEastRight)) || has(Piece(6, v, kEastRight)), border) << "v's right edge";
        EXPECT_EQ(has(Piece(1, w, -kEastRight)) || has(Piece(3, w, -kEastRight)), border) << "w's left edge";
        EXPECT_EQ(pieces.size(), border ? 16u : 12u);
        Factory().DeleteItem(left, true);
        Factory().DeleteItem(right, true);
    }
}

TEST_F(BarrierExport, AnEmptyTargetNameStillNamesTheLightingEntity)
{
    BarrierDefinition().targetName = "";
    CItemBarrierAnchor* glass = AddBarrier(IntVector3D(2, 3, 1));
    const std::string text = ExportText({glass});
    EXPECT_EQ(ValueOf(Entities(text).back(), "targetname"), std::to_string(glass->GetID()) + "-lighting");
    EXPECT_EQ(ValueOf(Entities(text).front(), "targetname"), "(missing)") << "the instances go unnamed";
}

// A definition that lists fewer frame pieces than the barrier uses: the
// missing pieces are left out, text and counts alike, and the rest stay whole.
TEST_F(BarrierExport, FramePiecesTheDefinitionDoesNotListAreLeftOut)
{
    BarrierDefinition().instances.SetCount(4);
    CItemBarrierAnchor* glass = AddBarrier(IntVector3D(2, 3, 1));
    CExportCounts counts{};
    const std::string text = ExportText({glass}, &counts);
    EXPECT_EQ(FramePieces(text).size(), 4u) << "pieces 1 and 3 of the four edges";
    EXPECT_EQ(CountOf(text, "entity\n"), CountOf(text, "\teditor\n")) << "every entity is closed";
    EXPECT_EQ(CountOf(text, "\"angles\""), 5u) << "the instance and the four pieces";

    BarrierDefinition().instances.SetCount(0);
    const std::string none = ExportText({glass}, &counts);
    EXPECT_EQ(CountOf(none, "\"func_instance\""), 0u);
    EXPECT_EQ(CountOf(none, "\"func_detail\""), 0u) << "a barrier without instances writes no panels";
    EXPECT_EQ(CountOf(none, "-lighting\""), 1u);
}

// The item manager writes the frame and lighting after every item's own
// entities, and its counting pass adds what its text pass writes.
TEST_F(BarrierExport, TheChamberWritesTheFrameAfterEveryItem)
{
    CItemBarrierAnchor* glass = AddBarrier(IntVector3D(2, 3, 1), BARRIER_TYPE_GLASS, kEast, {1, 1, 0});
    IntVector3D angles;
    IntAxesToAngles(kEast, kUp, angles);
    CEditorItemBase* cube = Factory().CreateItemByType(CUtlText("ITEM_CUBE"), IntVector3D(4, 4, 1), angles);
    ASSERT_NE(cube, nullptr);
    Factory().RebuildItemGrid();

    CUtlText document;
    g_VoxelTestChamber.GetKMXExportString(&document);
    const std::string text = document.Text();
    const size_t cubeAt = text.find("\"targetname\" \"" + std::string(cube->GetDefinition()->targetName.Text()) +
                                    std::to_string(cube->GetID()) + "\"");
    const size_t firstPiece = text.find("barrier_frame");
    ASSERT_NE(cubeAt, std::string::npos);
    ASSERT_NE(firstPiece, std::string::npos);
    EXPECT_LT(cubeAt, firstPiece);
    EXPECT_LT(firstPiece, text.find("-lighting"));
    const CExportCounts written = *g_ExportStats.CountsAt(glass->GetDefinition()->index);

    g_VoxelTestChamber.GetKMXExportString(nullptr);
    const CExportCounts counted = *g_ExportStats.CountsAt(glass->GetDefinition()->index);
    EXPECT_EQ(counted.entities, written.entities);
    EXPECT_EQ(counted.brushes, written.brushes);
    EXPECT_EQ(counted.brushSides, written.brushSides);
    EXPECT_EQ(written.brushes, 4) << "2 x 2 panels";
}

}  // namespace
