// The signage table: its material names, the textures it asks the view's
// texture cache for, and the sequence of shapes handed to connections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/signagetable.h"
#include "tests/support/editorworld.h"

namespace {

using SignageTable = EditorWorldTest;

// The three getters are checked side by side from one table, with indices inside and outside each
// group. The indicator group has slots 0 to 2 and the signage group 0 to 3, yet their last slots
// are empty, so an empty name alone does not mean the index was out of range.
TEST_F(SignageTable, MaterialsByGroupAndIndex)
{
    const CSignageTable& table = GetSignageTable();
    struct Case
    {
        // A pointer to a member function lets one row name the getter it tests, so a new case is
        // one more row and no extra code.
        const CUtlText& (CSignageTable::*get)(int) const;
        int index;
        const char* material;
    } const cases[] = {
        {&CSignageTable::GetIndicatorLightMaterial, 0, "signage/indicator_lights/indicator_lights_floor"},
        {&CSignageTable::GetIndicatorLightMaterial, 1, "signage/indicator_lights/indicator_lights_corner_floor"},
        {&CSignageTable::GetIndicatorLightMaterial, 2, ""},
        {&CSignageTable::GetShapeMaterial, 0, "signage/shape05"},
        {&CSignageTable::GetShapeMaterial, 2, "signage/shape01"},
        {&CSignageTable::GetShapeMaterial, 4, "signage/signage_shape_slash"},
        {&CSignageTable::GetShapeMaterial, 5, "signage/shape03"},
        {&CSignageTable::GetShapeMaterial, 9, "signage/signage_shape_wavy"},
        {&CSignageTable::GetSignageMaterial, 0, "signage/signage_exit"},
        {&CSignageTable::GetSignageMaterial, 1, "signage/signage_overlay_arrow"},
        {&CSignageTable::GetSignageMaterial, 2, ""},
        {&CSignageTable::GetSignageMaterial, 3, ""},
        // Outside the groups: empty, never a neighbour's text.
        {&CSignageTable::GetShapeMaterial, 10, ""},
        {&CSignageTable::GetShapeMaterial, -1, ""},
        {&CSignageTable::GetIndicatorLightMaterial, 3, ""},
        {&CSignageTable::GetSignageMaterial, 4, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ((table.*c.get)(c.index).Text(), c.material) << c.index;
}

TEST_F(SignageTable, LoadTexturesAsksForEveryImageInItsFixedOrder)
{
    // The cache count decides the index the first requested image gets. Starting at 40 rather than
    // 0 keeps real indices apart from the 0 that an index out of range returns.
    editorworld::SetTextureCacheCount(40);
    CSignageTable& table = GetSignageTable();
    table.LoadTextures();
    const std::vector<std::string> expected = {
        "antline_circle_full.png",         "antline_circle_lumora.png",   "antline_circle_hollow.png",
        "signage_indicator_unchecked.png", "signage_indicator_timer.png", "signage_shape_box.png",
        "signage_shape_cross.png",         "signage_shape_dot.png",       "signage_shape_moon.png",
        "signage_shape_slash.png",         "signage_shape_triangle.png",  "signage_shape_sine.png",
        "signage_shape_star.png",          "signage_shape_circle.png",    "signage_shape_wavy.png",
        "signage_doorexit02.png",          "signage_doorexit01.png",      "signage_doorexit_coop_orange.png",
        "signage_doorexit_coop_blue.png",
    };
    // The whole sequence is compared, so a swapped, missing or repeated request fails here even if
    // the slot checks below would still pass.
    EXPECT_EQ(editorworld::TextureNamesRequested(), expected);
    // Each slot keeps the index the cache gave its image.
    EXPECT_EQ(table.GetAntlineTexture(0), 40);
    EXPECT_EQ(table.GetAntlineTexture(2), 42);
    // The indices run on across the groups in request order: three antline images take 40 to 42,
    // so the two indicators start at 43, the ten shapes at 45 and the four door exits at 55,
    // ending at 58.
    EXPECT_EQ(table.GetIndicatorTexture(0), 43);
    EXPECT_EQ(table.GetIndicatorTexture(1), 44);
    EXPECT_EQ(table.GetShapeTexture(0), 45);
    EXPECT_EQ(table.GetShapeTexture(4), 49);  // the slash, as its material
    EXPECT_EQ(table.GetShapeTexture(9), 54);
    EXPECT_EQ(table.GetDoorExitTexture(0), 55);
    EXPECT_EQ(table.GetDoorExitTexture(3), 58);
    for (int outside : {-1, 3})
        EXPECT_EQ(table.GetAntlineTexture(outside), 0);
    EXPECT_EQ(table.GetShapeTexture(10), 0);
    EXPECT_EQ(table.GetIndicatorTexture(2), 0);
    EXPECT_EQ(table.GetDoorExitTexture(4), 0);
}

TEST_F(SignageTable, ShapesCycleAndRestartAfterAChamberEdit)
{
    CSignageTable& table = GetSignageTable();
    // The expected run starts at 0, so the sequence is put back first, wherever it stood before.
    table.ResetShapeIndex();
    std::vector<int> shapes;
    for (int i = 0; i < 11; ++i)
        shapes.push_back(table.NextShapeIndex());
    EXPECT_EQ(shapes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    // This call takes shape 1, so without a restart the next one would give 2. The 0 expected
    // below can then come only from the chamber edit.
    table.NextShapeIndex();
    g_VoxelTestChamber.MarkGeometryChanged();
    EXPECT_EQ(table.NextShapeIndex(), 0);
}

}  // namespace
