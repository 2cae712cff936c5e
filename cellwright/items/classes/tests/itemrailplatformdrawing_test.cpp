// How a rail platform's handles draw, as the host's render context records
// it: which handles show for a rail and where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemtables.h"
#include "cellwright/items/base/tests/itemtestutil.h"
#include "cellwright/items/classes/itemrailplatform.h"
#include "cellwright/items/classes/itemrailplatformextent.h"
#include "tests/support/editorworld.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

const IntVector3D kUp(0, 0, 1);
const IntVector3D kNorth(0, 1, 0);
// Has no picking bit, which the check that a handle's DrawModel draws nothing relies on.
constexpr int kNormalTranslucent = PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT;

// Gives each test an empty draw setup in an 8x8x8 chamber with item definitions read from the
// content file. Tests pose a platform and its handles, call a draw method directly and then
// inspect the meshes that were recorded.
class RailDrawing : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        editorworld::ResetChamber(IntVector3D(8, 8, 8));
        // The factory is global, so definitions left by an earlier test are dropped before the
        // file is read again.
        Factory().ClearItemDefinitions();
        ReadDefinitionText(Factory(), ReadSourceFile("content/editoritems.txt"));
        keeltest::ClearLog();
        editorworld::SetRenderPassBits(kNormalTranslucent);
    }

    // A floor platform facing north at (3, 3, 0).
    CItemRailPlatform* AddPlatform()
    {
        IntVector3D angles;
        IntAxesToAngles(kNorth, kUp, angles);
        auto* platform = dynamic_cast<CItemRailPlatform*>(
            Factory().CreateItemByType(CUtlText("ITEM_RAIL_PLATFORM"), IntVector3D(3, 3, 0), angles));
        EXPECT_NE(platform, nullptr);
        // Creating the platform by type is not enough for these tests: this call supplies the
        // handles that GetExtent hands out.
        if (platform)
            platform->CreateLinkedItems();
        return platform;
    }

    // Finds a handle by its facing, so tests need not know which index points which way.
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
            // Cleared before each handle, so a nonempty list can only come from the handle just
            // drawn. Earlier recorded draws are lost to the caller.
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
    // Sets the handle's voxel directly, without a recorded move, and makes a rail two voxels long.
    HandleToward(platform, right)->OrientToSurface(IntVector3D(3, 3, 0) + right * 2, kUp);
    EXPECT_TRUE(DrawnHandles(platform).empty()) << "nothing shows while unselected";

    platform->SetSelectionState(kItemSelected);
    // The comparison is ordered: handles are listed by index, so the one toward right must come
    // before its opposite. The two across the rail must be missing.
    EXPECT_EQ(DrawnHandles(platform), (std::vector<IntVector3D>{right, right * -1}));
    // A pulled-out handle is drawn half a voxel back toward the platform.
    editorworld::ClearItemDrawing();
    HandleToward(platform, right)->DrawThirdPass();
    ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u);
    // Two voxels out less half a voxel puts the mesh 1.5 voxels from the platform along right.
    const QVector3D expected = ToQVector3D(IntVector3D(3, 3, 0) + right * 2) - ToQVector3D(right) * 0.5f;
    EXPECT_NEAR(editorworld::ItemMeshDraws()[0].position.x, expected.x, 1e-4f);
    EXPECT_NEAR(editorworld::ItemMeshDraws()[0].position.y, expected.y, 1e-4f);
    EXPECT_EQ(editorworld::ItemMeshDraws()[0].renderName, RENDER_NAME_GHOST_MODEL);

    // Without oscillation the handle against the rail's axis hides as well.
    platform->SetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE, CUtlText("0"), false);
    const IntVector3D axis = platform->GetTravelAxis();
    // The axis may run either way along the rail, so the expected handle is picked by its sign
    // against right instead of being fixed.
    EXPECT_EQ(DrawnHandles(platform), (std::vector<IntVector3D>{axis.Dot(right) > 0 ? right : right * -1}));
}

TEST_F(RailDrawing, WithoutARailAHandleFacingAWallDoesNotShow)
{
    CItemRailPlatform* platform = AddPlatform();
    // This is the voxel directly north of the platform at (3, 3, 0), so the north handle has no
    // room to be pulled out.
    editorworld::SetSolid(IntVector3D(3, 4, 0), true);
    platform->SetSelectionState(kItemSelected);
    const std::vector<IntVector3D> drawn = DrawnHandles(platform);
    // The count shows that just one handle dropped out, and the loop below shows that it is the
    // north one.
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
    // DrawModel may record other meshes too, so rail pieces are told apart by their render name.
    for (const editorworld::ItemMeshDraw& draw : editorworld::ItemMeshDraws())
        if (draw.renderName == RENDER_NAME_NO_MOVE_MODEL)
            pieces.push_back(draw.position);
    // One piece under the platform and one for each of the two rail voxels. It asserts rather than
    // expects because the loop below indexes three entries.
    ASSERT_EQ(pieces.size(), 3u);
    // Under the platform, then from the handle back toward it.
    const IntVector3D expected[] = {IntVector3D(3, 3, 0), IntVector3D(3, 3, 0) + right * 2,
                                    IntVector3D(3, 3, 0) + right};
    // Compares in draw order, so a change in the order of the pieces fails here even if the same
    // voxels are covered. Height is left out of the comparison.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(pieces[i].x, float(expected[i].x), 1e-4f) << i;
        EXPECT_NEAR(pieces[i].y, float(expected[i].y), 1e-4f) << i;
    }
}

}  // namespace
