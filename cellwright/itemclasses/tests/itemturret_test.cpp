// The turret's field of view: a 120 degree fan shown for every turret of the
// selected turret's type, turned with the Facing's yaw.
#include <gtest/gtest.h>

#include <cmath>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/itemclasses/itemturret.h"
#include "cellwright/itemclasses/tests/hazardtestutil.h"
#include "cellwright/items/editoritemfactory.h"

namespace {

// Checks where the turret's fan reaches and how it is drawn, using a renderer that records its
// draws. The fan tests place items through the item factory, select one and redraw a turret, then
// read the vertices and colours recorded. Selection and render pass bits are shared state that
// decides whether anything is drawn, so each check must follow its own selection and redraw. The
// geometry test needs neither, and asks a turret standing outside the factory for its points.
const IntVector3D kFloor(0, 0, 1);

class TurretFan : public HazardFieldTest<DrawTest>
{
protected:
    void SetUp() override
    {
        HazardFieldTest::SetUp();
        editorworld::SetRenderPassBits(PASS_BIT_NORMAL);
        // Above the floor, looking down on the turrets.
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(3.5f, -4, 6);
        // Forward and up must stay unit length and at right angles: 0.6 * 0.8 - 0.8 * 0.6 = 0.
        // From the eye this ray meets z 0 after 7.5 units, at (3.5, 0.5).
        camera.forward = QVector3D(0, 0.6f, -0.8f);
        camera.up = QVector3D(0, 0.8f, 0.6f);
        editorworld::SetRenderCamera(camera);
    }

    static CEditorItemBase* Place(const char* type, const IntVector3D& voxel)
    {
        const int definition = g_EditorItemFactory.FindItemDefinitionIndex(type);
        CEditorItemBase* item = g_EditorItemFactory.CreateItemFromPalette(definition, 0, voxel);
        EXPECT_NE(item, nullptr) << type;
        // EXPECT_NE records a failure but carries on, so a null item must be skipped here and is
        // handed back for the caller to assert on.
        if (item)
            item->PlaceOnSurface(voxel, kFloor);
        return item;
    }

    void Redraw(CItemTurret* turret)
    {
        // Without this the draws of successive turrets would add up, and the count of two per
        // redraw would fail on the second case.
        Render().ClearRecording();
        turret->DrawSecondPass();
    }
};

// A turret whose Facing the test turns as the handle does.
struct TurnableTurret : CItemTurret
{
    using CEditorItemBase::SetFacingFromHandle;
};

float Yaw(const QVector3D& from, const QVector3D& to) { return std::atan2(to.y - from.y, to.x - from.x) * 57.29578f; }

TEST_F(TurretFan, ReachesFromNearTheTurretToSevenVoxelsAndTurnsWithTheFacingYaw)
{
    TurnableTurret standing;
    TurnableTurret* turret = &standing;
    turret->SetVoxelPosition(IntVector3D(3, 3, 0));
    const QVector3D centre = turret->GetPosition() + QVector3D(0.5f, 0.5f, 0.1825f);
    QVector3D inner, outer;
    turret->GetFanPoints(0.0f, 7.0f, inner, outer);
    EXPECT_NEAR(std::hypot(inner.x - centre.x, inner.y - centre.y), 0.896f, 1e-4f);
    EXPECT_NEAR(std::hypot(outer.x - centre.x, outer.y - centre.y), 7.0f, 1e-4f);
    EXPECT_NEAR(outer.z, centre.z, 1e-5f) << "flat";
    const float straight = Yaw(centre, outer);

    turret->SetFacingFromHandle(3);
    turret->GetFanPoints(0.0f, 7.0f, inner, outer);
    float turned = Yaw(centre, outer) - straight;
    // Yaw gives angles from -180 to 180, so the difference may be a whole turn off: from 170 to
    // -100 it is -270, which less a facing of 90 is -360, and the remainder makes that 0.
    turned = std::remainder(turned - turret->GetFacing().y, 360.0f);
    EXPECT_NEAR(turned, 0.0f, 1e-3f) << "turned by the Facing's yaw";
}

TEST_F(TurretFan, ShowsForEveryTurretOfTheSelectedTurretsTypeAndTheSelectedOneBrighter)
{
    auto* selected = dynamic_cast<CItemTurret*>(Place("ITEM_TURRET", IntVector3D(3, 3, 0)));
    auto* other = dynamic_cast<CItemTurret*>(Place("ITEM_TURRET", IntVector3D(1, 1, 0)));
    CEditorItemBase* button = Place("ITEM_BUTTON_FLOOR", IntVector3D(4, 1, 0));
    ASSERT_TRUE(selected && other && button);

    Redraw(selected);
    EXPECT_TRUE(Draws().empty()) << "nothing selected";

    g_EditorItemFactory.SelectItem(selected);
    struct Case
    {
        CItemTurret* turret;
        uint8_t innerAlpha, outerAlpha, edgeAlpha;
    };
    for (const Case& c : {Case{selected, 95, 30, 130}, Case{other, 30, 10, 100}})
    {
        Redraw(c.turret);
        // An assert, because the lines below index both draws.
        ASSERT_EQ(Draws().size(), 2u);
        const standin::RecordedDraw& fan = Draws()[0];
        EXPECT_EQ(fan.vertices.size(), 48u * 4u) << "24 pieces, both windings";
        EXPECT_FALSE(fan.depthWrite);
        EXPECT_EQ(drawtest::UnpackColor(fan.vertices[0].color), (ColorRGBA{255, 54, 44, c.innerAlpha}));
        EXPECT_EQ(drawtest::UnpackColor(fan.vertices[1].color), (ColorRGBA{215, 54, 44, c.outerAlpha}));
        EXPECT_EQ(drawtest::UnpackColor(Draws()[1].vertices[0].color), (ColorRGBA{255, 24, 24, c.edgeAlpha}));
    }

    g_EditorItemFactory.SelectItem(button);
    Redraw(selected);
    Redraw(other);
    EXPECT_TRUE(Draws().empty()) << "another type selected";

    // The turret is selected again so that only the picking pass can account for an empty
    // recording.
    g_EditorItemFactory.SelectItem(selected);
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    Redraw(selected);
    EXPECT_TRUE(Draws().empty()) << "only in the normal pass";
}

}  // namespace
