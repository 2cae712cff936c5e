// How a rail platform and its handles draw, as the host's render context
// records it: which handles show for a rail and where, the rail pieces, and
// the pick targets of a handle drag and of a wall platform's top.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/itemclasses/tests/handledrawtest.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

const IntVector3D kUp(0, 0, 1);
const IntVector3D kNorth(0, 1, 0);
constexpr int kNormalTranslucent = PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT;

class RailDrawing : public HandleDrawTest
{
protected:
    void SetUp() override
    {
        HandleDrawTest::SetUp();
        editorworld::SetRenderPassBits(kNormalTranslucent);
    }

    // A floor platform facing north at (3, 3, 0) unless told otherwise.
    CItemRailPlatform* AddPlatform(const IntVector3D& voxel = IntVector3D(3, 3, 0),
                                   const IntVector3D& forward = kNorth, const IntVector3D& up = kUp)
    {
        IntVector3D angles;
        IntAxesToAngles(forward, up, angles);
        auto* platform = dynamic_cast<CItemRailPlatform*>(
            Factory().CreateItemByType(CUtlText("ITEM_RAIL_PLATFORM"), voxel, angles));
        EXPECT_NE(platform, nullptr);
        if (platform)
            platform->CreateLinkedItems();
        return platform;
    }

    static CItemRailPlatformExtent* HandleToward(const CItemRailPlatform* platform, const IntVector3D& direction)
    {
        for (int i = 0; i < CItemRailPlatform::kExtentCount; ++i)
            if (platform->GetExtent(i)->GetForwardVector() == direction)
                return platform->GetExtent(i);
        return nullptr;
    }

    static int MeshOf(const CEditorItemBase* item, int model)
    {
        int info[3];
        item->GetSubTypeModelInfo(model, info);
        return info[0];
    }

    // The handles that draw in the second pass, by the way they point.
    static std::vector<IntVector3D> DrawnHandles(const CItemRailPlatform* platform)
    {
        std::vector<IntVector3D> drawn;
        for (int i = 0; i < CItemRailPlatform::kExtentCount; ++i)
        {
            editorworld::ClearItemDrawing();
            platform->GetExtent(i)->DrawSecondPass();
            if (!editorworld::ItemMeshDraws().empty())
                drawn.push_back(platform->GetExtent(i)->GetForwardVector());
        }
        return drawn;
    }
};

TEST_F(RailDrawing, OnceARailIsPulledOutOnlyTheHandlesAlongItShow)
{
    CItemRailPlatform* platform = AddPlatform();
    const IntVector3D right = platform->GetRightVector();
    HandleToward(platform, right)->OrientToSurface(IntVector3D(3, 3, 0) + right * 2, kUp);
    EXPECT_TRUE(DrawnHandles(platform).empty()) << "nothing shows while unselected";

    platform->SetSelectionState(kItemSelected);
    EXPECT_EQ(DrawnHandles(platform), (std::vector<IntVector3D>{right, right * -1}));
    // A pulled-out handle is drawn half a voxel back toward the platform.
    editorworld::ClearItemDrawing();
    HandleToward(platform, right)->DrawThirdPass();
    ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u);
    const QVector3D expected = ToQVector3D(IntVector3D(3, 3, 0) + right * 2) - ToQVector3D(right) * 0.5f;
    EXPECT_NEAR(editorworld::ItemMeshDraws()[0].position.x, expected.x, 1e-4f);
    EXPECT_NEAR(editorworld::ItemMeshDraws()[0].position.y, expected.y, 1e-4f);
    EXPECT_EQ(editorworld::ItemMeshDraws()[0].renderName, RENDER_NAME_GHOST_MODEL);

    // The picking pass draws the same handles, so hidden ones cannot be picked.
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    for (int i = 0; i < CItemRailPlatform::kExtentCount; ++i)
    {
        CItemRailPlatformExtent* handle = platform->GetExtent(i);
        editorworld::ClearItemDrawing();
        handle->DrawModel();
        EXPECT_EQ(editorworld::ItemMeshDraws().size(), handle->GetForwardVector().Dot(right) != 0 ? 1u : 0u) << i;
    }
    editorworld::SetRenderPassBits(kNormalTranslucent);

    // Without oscillation the handle against the rail's axis hides as well.
    platform->SetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE, CUtlText("0"), false);
    const IntVector3D axis = platform->GetTravelAxis();
    EXPECT_EQ(DrawnHandles(platform), (std::vector<IntVector3D>{axis.Dot(right) > 0 ? right : right * -1}));
}

TEST_F(RailDrawing, WithoutARailAHandleFacingAWallDoesNotShow)
{
    CItemRailPlatform* platform = AddPlatform();
    editorworld::SetSolid(IntVector3D(3, 4, 0), true);
    platform->SetSelectionState(kItemSelected);
    const std::vector<IntVector3D> drawn = DrawnHandles(platform);
    EXPECT_EQ(drawn.size(), 3u);
    for (const IntVector3D& forward : drawn)
        EXPECT_NE(forward, kNorth);

    // Outside the picking pass the model slot draws nothing.
    editorworld::ClearItemDrawing();
    platform->GetExtent(1)->DrawModel();
    EXPECT_TRUE(editorworld::ItemMeshDraws().empty());
}

TEST_F(RailDrawing, APlatformDrawsARailPieceUnderItAndOnEachRailVoxel)
{
    CItemRailPlatform* platform = AddPlatform();
    const IntVector3D right = platform->GetRightVector();
    HandleToward(platform, right)->OrientToSurface(IntVector3D(3, 3, 0) + right * 2, kUp);
    editorworld::ClearItemDrawing();
    platform->DrawModel();
    std::vector<QVector3D> pieces;
    for (const editorworld::ItemMeshDraw& draw : editorworld::ItemMeshDraws())
        if (draw.renderName == RENDER_NAME_NO_MOVE_MODEL)
            pieces.push_back(draw.position);
    ASSERT_EQ(pieces.size(), 3u);
    // Under the platform, then from the handle back toward it.
    const IntVector3D expected[] = {IntVector3D(3, 3, 0), IntVector3D(3, 3, 0) + right * 2,
                                    IntVector3D(3, 3, 0) + right};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(pieces[i].x, float(expected[i].x), 1e-4f) << i;
        EXPECT_NEAR(pieces[i].y, float(expected[i].y), 1e-4f) << i;
    }
}

TEST_F(RailDrawing, ARailPieceInGooDrawsTheGooModel)
{
    // Distinct meshes per entry: the stand-in models would give every entry the same one.
    const int definition = Factory().FindItemDefinitionIndex("ITEM_RAIL_PLATFORM");
    for (int entry = 0; entry < 3; ++entry)
        Factory().SetSubTypeModelInfo(definition, 0, entry, 100 + entry, 200 + entry, 300 + entry);
    CItemRailPlatform* platform = AddPlatform();
    const IntVector3D right = platform->GetRightVector();
    HandleToward(platform, right)->OrientToSurface(IntVector3D(3, 3, 0) + right * 2, kUp);
    g_VoxelTestChamber.CellAt(IntVector3D(3, 3, 0) + right).gooState = kGooFilled;
    editorworld::ClearItemDrawing();
    platform->DrawModel();
    std::vector<int> meshes;
    for (const editorworld::ItemMeshDraw& draw : editorworld::ItemMeshDraws())
        meshes.push_back(draw.mesh);
    // The platform, the piece under it, the far end, the goo voxel next to the platform.
    EXPECT_EQ(meshes, (std::vector<int>{100, 101, 101, 102}));
    EXPECT_EQ(editorworld::ItemMeshDraws().back().texture, 302);
}

TEST_F(RailDrawing, ADraggedHandleIsPickedAlongItsLineAsItsVoxelOrItsNeighbours)
{
    CItemRailPlatform* platform = AddPlatform();
    CItemRailPlatformExtent* handle = HandleToward(platform, IntVector3D(1, 0, 0));
    ASSERT_NE(handle, nullptr);
    handle->OrientToSurface(IntVector3D(5, 3, 0), kUp);
    BeginPicking();
    handle->SetSelectionState(kItemSelected);
    handle->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "selected but not dragged";
    editorworld::SetInteractionState(INTERACTION_COPY_DRAG);
    handle->SetSelectionState(kItemNotSelected);
    handle->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "dragged but not selected";

    handle->SetSelectionState(kItemSelected);
    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    ImmDraw_PushName(0);
    handle->DrawWhileEditing();
    ImmDraw_PopName();
    const std::vector<DrawnBounds> strips = ExpectPickStrips(
        unsigned(OrientationFromNormal(kUp)), {IntVector3D(5, 3, 0), IntVector3D(6, 3, 0), IntVector3D(4, 3, 0)});
    ASSERT_EQ(strips.size(), 3u);
    // Along x from the handle's voxel centre, 5.5; across the view (which
    // looks along y) the strips stand upright.
    const float reaches[3][2] = {{5.0f, 6.5f}, {6.5f, 106.75f}, {-95.25f, 5.0f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(strips[i].low.x, reaches[i][0], 1e-4f) << i;
        EXPECT_NEAR(strips[i].high.x, reaches[i][1], 1e-4f) << i;
        EXPECT_NEAR(strips[i].low.y, 3.5f, 1e-4f) << i;
        EXPECT_NEAR(strips[i].high.y, 3.5f, 1e-4f) << i;
        EXPECT_NEAR(strips[i].low.z, 0.5f - 100.0f, 1e-3f) << i;
        EXPECT_NEAR(strips[i].high.z, 0.5f + 100.0f, 1e-3f) << i;
    }
    EXPECT_TRUE(Render().NameStack().empty());
}

TEST_F(RailDrawing, AWallPlatformOffersItsTopToAnItemThatStandsOnPlatforms)
{
    // On the wall x = 0, facing down, so its top faces up.
    const IntVector3D v(1, 3, 4);
    CItemRailPlatform* wall = AddPlatform(v, IntVector3D(0, 0, -1), IntVector3D(1, 0, 0));
    CItemRailPlatform* floor = AddPlatform();
    CEditorItemBase* cube = AddCube();
    ASSERT_NE(cube, nullptr);
    BeginPicking();
    wall->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "nothing selected";

    Factory().SetCurrentItem(cube);
    ImmDraw_PushName(0);
    floor->DrawWhileEditing();
    EXPECT_TRUE(Draws().empty()) << "a floor platform offers nothing";
    wall->DrawWhileEditing();
    ImmDraw_PopName();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].names,
              (std::vector<uint32_t>{RENDER_NAME_ITEM_SURFACE, unsigned(OrientationFromNormal(kUp)), 1, 3, 5}));
    const std::vector<QVector3D> corners = drawtest::Positions(Draws()[0]);
    ASSERT_EQ(corners.size(), 4u);
    for (const QVector3D& p : corners)
    {
        EXPECT_NEAR(p.z, 5.0f, 1e-4f);
        // A fifth of a voxel out from the wall, a voxel wide.
        EXPECT_TRUE(std::abs(p.x - 1.2f) < 1e-4f || std::abs(p.x - 2.2f) < 1e-4f) << p.x;
        EXPECT_TRUE(p.y == 3.0f || p.y == 4.0f) << p.y;
    }
}

}  // namespace
