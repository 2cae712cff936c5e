// The selected item's movement handle and the selection carat: which meshes
// stand where in which colour, and what the picking pass returns for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/viewport/tests/handlestestutil.h"

namespace {

using coretest::NearlyEqual;
using handlestest::CaratViewport;
using handlestest::MeshDraw;
using handlestest::MeshModel;
using handlestest::PickAt;
using handlestest::PickNames;

// Used as the camera's forward vector: against an item whose up is +z the dot product is -1, where
// handles are fully faded in.
const QVector3D kDown(0, 0, -1);

// Handles are looked at in two ways. view.meshes lists the meshes handed over for drawing, with
// colour, position, angles and render name; PickAt runs a picking pass at a pixel and returns the
// names it hit. The list grows from call to call, so tests clear it between draws.
class Handles : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The drawing layer asks the registered view for its camera.
        SetEditorViewServices(&view);
        // The interaction state is a global that decides alpha, meshes and picking, so each test
        // starts from idle and TearDown returns to it.
        g_InteractionState = INTERACTION_IDLE;
        editorworld::ResetChamber(IntVector3D(8, 8, 4));
    }
    void TearDown() override
    {
        g_InteractionState = INTERACTION_IDLE;
        DrawTest::TearDown();
    }

    // A floor item at (3, 3, 0) with that handle, facing +x.
    CEditorItemBase* AddHandleItem(const char* handle)
    {
        editorworld::ItemSpec spec;
        spec.voxel = IntVector3D(3, 3, 0);
        spec.movementHandle = handle;
        return editorworld::AddItem(spec);
    }

    CaratViewport view;
};

// ---- Fade and alpha -----------------------------------------------------------------------------

TEST_F(Handles, HandleFadesInAsItsUpSideTurnsToTheCamera)
{
    CEditorItemBase* item = AddHandleItem("HANDLE_4_DIRECTIONS");
    // The fade runs from -0.1 to -0.15: at -0.1375 it is 0.0375 / 0.05 = 0.75, and 155 x 0.75 =
    // 116.25 becomes 116. While an item or a copy is dragged the full value is 50, so the same
    // angle gives 37.5, cut to 37. The ghost values 54 and 17 are about 35% of 155 and 50, with no
    // fade applied.
    struct Case
    {
        float facing;  // item up . camera forward
        int state;
        int passBits;
        int alpha;  // -1: nothing drawn
    } const cases[] = {
        {-0.05f, INTERACTION_IDLE, PASS_BIT_TRANSLUCENT, -1},
        {-0.1f, INTERACTION_IDLE, PASS_BIT_TRANSLUCENT, -1},
        {-0.1375f, INTERACTION_IDLE, PASS_BIT_TRANSLUCENT, 116},  // three quarters faded in
        {-0.15f, INTERACTION_IDLE, PASS_BIT_TRANSLUCENT, 155},
        {-1.0f, INTERACTION_IDLE, PASS_BIT_TRANSLUCENT, 155},
        {-0.1375f, INTERACTION_ITEM_DRAG, PASS_BIT_TRANSLUCENT, 37},
        {-1.0f, INTERACTION_COPY_DRAG, PASS_BIT_TRANSLUCENT, 50},
        {-0.1375f, INTERACTION_IDLE, PASS_BIT_GHOST, 54},  // the ghost ignores the fade
        {-1.0f, INTERACTION_ITEM_DRAG, PASS_BIT_GHOST, 17},
        {-1.0f, INTERACTION_IDLE, PASS_BIT_OPAQUE | PASS_BIT_NORMAL, -1},
    };
    for (const Case& c : cases)
    {
        view.meshes.clear();
        // Builds a unit vector whose z is the wanted facing. The item's up is +z, so the dot
        // product is exactly that number: -0.1375 goes with y of about 0.9905.
        view.SetForward(QVector3D(0, sqrtf(1.0f - c.facing * c.facing), c.facing));
        view.SetPassBits(c.passBits);
        g_InteractionState = c.state;
        view.DrawHandles(item);
        if (c.alpha < 0)
        {
            EXPECT_TRUE(view.meshes.empty()) << c.facing;
            continue;
        }
        // Stops the test on a wrong count, since the next line reads the first entry.
        ASSERT_EQ(view.meshes.size(), 1u) << c.facing;
        EXPECT_EQ(view.meshes[0].colour, (ColorRGBA{255, 255, 255, uint8_t(c.alpha)})) << c.facing << " " << c.state;
    }
    // A null item is a valid argument and draws nothing.
    view.meshes.clear();
    view.DrawHandles(nullptr);
    EXPECT_TRUE(view.meshes.empty());
}

// ---- Meshes by type -----------------------------------------------------------------------------

TEST_F(Handles, EachHandleTypeDrawsItsMeshesWhereTheItemStands)
{
    // The item stands at (3, 3, 0) lifted 0.25 along +z, facing +x: its
    // handle's centre P is (3.5, 3.5, 0.75); meshes are handed P - 0.5.
    const QVector3D kLift(0, 0, 0.25f);
    const QVector3D corner(3, 3, 0.25f);
    const QVector3D forward(1, 0, 0), up(0, 0, 1);
    // White at 155 is the idle look. During a handle drag the grip turns nearly opaque white at
    // 255 and is drawn after the tinted mesh that shows the positions.
    const ColorRGBA white = {255, 255, 255, 155};
    const ColorRGBA grip = {255, 250, 250, 255};
    const ColorRGBA tint = {255, 255, 128, 155};
    const ColorRGBA strongTint = {255, 255, 128, 255};
    // The row is an index into the handle mesh table. It gives both the model to expect and the
    // pick mesh, which is 200 + row.
    struct Expected
    {
        int row;
        ColorRGBA colour;
        QVector3D position;
    };
    // Positions are written as offsets from the corner: the idle four-way grip sits at (3 - 0.58,
    // 3, 0.25 - 0.32) = (2.42, 3, -0.07). The handle position and the local offset move a grip
    // too: with five positions the centre gives (3, 3, 0), but position 0 gives (2.5, 3, 0). Shift
    // matters for the rotation handle, which swaps to its 45-degree mesh.
    struct Case
    {
        const char* handle;
        int state;
        bool shift;
        QVector3D offset;
        int handlePosition;
        std::vector<Expected> meshes;
    } const cases[] = {
        {"HANDLE_4_DIRECTIONS", INTERACTION_IDLE, false, kLift, 0,
         {{HANDLE_MESH_GRIP_ARROW, white, corner - forward * 0.58f - up * 0.32f}}},
        {"HANDLE_4_DIRECTIONS", INTERACTION_HANDLE_DRAG, false, kLift, 0,
         {{HANDLE_MESH_POS_4WAY, tint, corner}, {HANDLE_MESH_GRIP_ARROW, grip, corner - forward * 0.58f - up * 0.32f}}},
        {"HANDLE_36_DIRECTIONS", INTERACTION_IDLE, false, kLift, 0, {{HANDLE_MESH_ROTATION_GRIP, white, corner}}},
        {"HANDLE_36_DIRECTIONS", INTERACTION_HANDLE_DRAG, false, kLift, 0, {{HANDLE_MESH_ROTATION, white, corner}}},
        {"HANDLE_36_DIRECTIONS", INTERACTION_HANDLE_DRAG, true, kLift, 0, {{HANDLE_MESH_ROTATION_45, white, corner}}},
        // Eight positions: the grip is centred while the offset's length is 1/8.
        {"HANDLE_8_POSITIONS", INTERACTION_IDLE, false, QVector3D(0.125f, 0, 0), 0,
         {{HANDLE_MESH_6WAY_GRIP, white, QVector3D(3, 3, 0)}}},
        {"HANDLE_8_POSITIONS", INTERACTION_HANDLE_DRAG, false, kLift, 0,
         {{HANDLE_MESH_6WAY, strongTint, corner}, {HANDLE_MESH_6WAY_GRIP, grip, corner - forward * 0.35f}}},
        {"HANDLE_6_POSITIONS", INTERACTION_IDLE, false, QVector3D(0, 0, 0), 0,
         {{HANDLE_MESH_6WAY_GRIP, white, QVector3D(3, 3, 0)}}},
        {"HANDLE_6_POSITIONS", INTERACTION_IDLE, false, kLift, 0,
         {{HANDLE_MESH_6WAY_GRIP, white, corner - forward * 0.4f}}},
        {"HANDLE_5_POSITIONS", INTERACTION_IDLE, false, kLift, kHandlePositionFiveCentre,
         {{HANDLE_MESH_GRIP_DIAMOND, white, corner - up * 0.25f}}},
        {"HANDLE_5_POSITIONS", INTERACTION_HANDLE_DRAG, false, kLift, 0,
         {{HANDLE_MESH_5WAY, strongTint, corner},
          {HANDLE_MESH_GRIP_DIAMOND, grip, corner - forward * 0.5f - up * 0.25f}}},
    };
    view.SetForward(kDown);
    view.SetPassBits(PASS_BIT_TRANSLUCENT);
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.handle) + " state " + std::to_string(c.state);
        // Each round starts from an empty world, so its item does not share the voxel with the one
        // before. The view is then registered again and the chamber rebuilt, as in SetUp.
        editorworld::Clear();
        SetEditorViewServices(&view);
        editorworld::ResetChamber(IntVector3D(8, 8, 4));
        CEditorItemBase* item = AddHandleItem(c.handle);
        item->SetHandlePosition(c.handlePosition);
        item->SetLocalOffset(c.offset);
        // The expected positions are written for forward = +x, so another facing would make all of
        // them meaningless.
        ASSERT_EQ(item->GetForwardVector(), IntVector3D(1, 0, 0));
        view.meshes.clear();
        view.SetShift(c.shift);
        g_InteractionState = c.state;
        view.DrawHandles(item);
        // The order of the meshes counts as well, because they are compared index by index below.
        ASSERT_EQ(view.meshes.size(), c.meshes.size()) << name;
        for (size_t i = 0; i < c.meshes.size(); ++i)
        {
            const MeshDraw& drawn = view.meshes[i];
            EXPECT_EQ(drawn.mesh, MeshModel(c.meshes[i].row)) << name << " mesh " << i;
            EXPECT_EQ(drawn.pickMesh, 200 + c.meshes[i].row) << name;
            EXPECT_EQ(drawn.colour, c.meshes[i].colour) << name << " mesh " << i;
            EXPECT_TRUE(NearlyEqual(drawn.position, c.meshes[i].position, 1e-5f)) << name << " mesh " << i;
            EXPECT_EQ(drawn.renderName, RENDER_NAME_ITEM_HANDLE) << name;
        }
    }
}

TEST_F(Handles, TheRotationHandleTurnsByTheItemsFacing)
{
    CEditorItemBase* item = AddHandleItem("HANDLE_36_DIRECTIONS");
    item->SetHandlePosition(9);
    const IntVector3D facing = RoundToIntVector3D(item->GetFacing());
    // With a zero facing the sum below would equal the item's own angles, and the test would pass
    // without any turn.
    ASSERT_FALSE(facing.IsZero());
    view.SetForward(kDown);
    view.SetPassBits(PASS_BIT_TRANSLUCENT);
    view.DrawHandles(item);
    ASSERT_EQ(view.meshes.size(), 1u);
    EXPECT_EQ(view.meshes[0].angles, item->GetAngles() + facing);
}

// ---- The catapult's handle ----------------------------------------------------------------------

class CatapultHandle : public Handles
{
protected:
    void SetUp() override
    {
        // Registered before the allocation count starts: the registry keeps it.
        g_EditorItemFactory.RegisterItemClass("CatapultUnderTest", &CEditorItemFactory::CreateItemOfClass<CItemCatapult>);
        Handles::SetUp();
        editorworld::ItemSpec spec;
        // Has to match the name registered above, so that the factory creates a catapult. The
        // static_cast below is unchecked and rests on that.
        spec.itemClass = "CatapultUnderTest";
        spec.voxel = IntVector3D(1, 1, 0);
        // Launched from (1.5, 1.5, 0) to the target's floor at (3.5, 3.5, 0)
        // at this speed, the flight tops out at (2.5, 2.5, 3).
        spec.properties = {{ITEM_PROPERTY_CATAPULT_SPEED, "160"}};
        catapult = static_cast<CItemCatapult*>(editorworld::AddItem(spec));
        target = AddHandleItem("HANDLE_CATAPULT");
        // The link runs from the catapult to its target. The tests draw the target's handle, which
        // has to find the catapult through this connection.
        editorworld::Connect(catapult, target, CONNECTION_CATAPULT_TARGET);
    }

    CItemCatapult* catapult = nullptr;
    CEditorItemBase* target = nullptr;
};

TEST_F(CatapultHandle, ASphereCentredOnTheApexWhateverTheTargetFaces)
{
    // This handle fades the other way round from the rest. With forward +x the dot product is 0,
    // where other handles are hidden, and this one is drawn; from straight above it disappears.
    // The band case has z = -0.12, whose square is the 0.0144 under the root. An error on the
    // catapult hides it, and so does an item drag while picking.
    struct Case
    {
        const char* name;
        QVector3D forward;
        int passBits;
        int state;
        bool errorFlag3;
        bool drawn;
    } const cases[] = {
        {"seen from the side, target facing away", QVector3D(1, 0, 0), PASS_BIT_TRANSLUCENT, INTERACTION_IDLE, false, true},
        {"in the fade band", QVector3D(0, sqrtf(1 - 0.0144f), -0.12f), PASS_BIT_GHOST, INTERACTION_IDLE, false, true},
        {"seen from straight above", kDown, PASS_BIT_TRANSLUCENT, INTERACTION_IDLE, false, false},
        {"catapult in error", QVector3D(1, 0, 0), PASS_BIT_TRANSLUCENT, INTERACTION_IDLE, true, false},
        {"picked during a handle drag", QVector3D(1, 0, 0), PASS_BIT_PICKING, INTERACTION_HANDLE_DRAG, false, true},
        {"picked during an item drag", QVector3D(1, 0, 0), PASS_BIT_PICKING, INTERACTION_ITEM_DRAG, false, false},
    };
    for (const Case& c : cases)
    {
        view.meshes.clear();
        view.SetForward(c.forward);
        view.SetPassBits(c.passBits);
        g_InteractionState = c.state;
        // Written in both directions every round, so the error case does not carry over to the
        // picking cases after it.
        catapult->SetErrorFlag(3, c.errorFlag3);
        view.DrawHandles(target);
        if (!c.drawn)
        {
            EXPECT_TRUE(view.meshes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(view.meshes.size(), 1u) << c.name;
        EXPECT_EQ(view.meshes[0].mesh, MeshModel(HANDLE_MESH_GRIP_SPHERE)) << c.name;
        EXPECT_EQ(view.meshes[0].renderName, RENDER_NAME_HANDLE_DIR) << c.name;
        // The apex (2.5, 2.5, 3) less 0.5 on each axis, as meshes are handed their centre minus
        // half a voxel.
        EXPECT_TRUE(NearlyEqual(view.meshes[0].position, QVector3D(2, 2, 2.5f))) << c.name;
        EXPECT_EQ(view.meshes[0].angles, IntVector3D(0, 0, 0)) << c.name;
        // Alpha is left out of the comparison, since the cases differ in pass and state.
        EXPECT_EQ(view.meshes[0].colour.r, 255) << c.name;
        EXPECT_EQ(view.meshes[0].colour.g, 228) << c.name;
        EXPECT_EQ(view.meshes[0].colour.b, 68) << c.name;
    }
}

TEST_F(CatapultHandle, NothingWithoutACatapult)
{
    // Stands in the same voxel as the connected target but has no connection of its own. Forward
    // and pass match the first drawn case above, so the empty list comes from the missing catapult
    // alone.
    CEditorItemBase* lone = AddHandleItem("HANDLE_CATAPULT");
    view.SetForward(QVector3D(1, 0, 0));
    view.SetPassBits(PASS_BIT_TRANSLUCENT);
    view.DrawHandles(lone);
    EXPECT_TRUE(view.meshes.empty());
}

// ---- Pick zones, picked for real ----------------------------------------------------------------

class HandlePicking : public Handles
{
protected:
    void SetUp() override
    {
        Handles::SetUp();
        // Straight down onto the handle's centre from close by.
        view.Look(kCentre, 0.0f, 90.0f, 6.0f);
        // In this state the picking pass draws the zones around the handle; outside a handle drag
        // it draws the handle's meshes.
        g_InteractionState = INTERACTION_HANDLE_DRAG;
    }

    // The names under the point at that angle (degrees from +y towards +x)
    // and radius around the handle, in its zone plane.
    std::vector<PickNames> PickAround(CEditorItemBase* item, float degrees, float radius, float planeZ = -0.25f)
    {
        // Sine goes to x and cosine to y, so 0 degrees is +y, 90 is +x and -90 is -x. With the
        // default plane the point lies at z = 0.5 - 0.25 = 0.25.
        const float t = degrees * float(M_PI) / 180.0f;
        const QVector3D point = kCentre + QVector3D(radius * sinf(t), radius * cosf(t), planeZ);
        // The point is turned into a pixel first, so a hit tests the zones through the same
        // projection a real pointer uses.
        return PickAt(view, view.PixelOf(point), [&] { view.DrawHandles(item); });
    }

    // The one hit's names after the handle's render name, or a failure.
    static std::vector<uint32_t> SingleHit(const std::vector<PickNames>& hits)
    {
        // Any other number of hits is reported and answered with an empty list, so the caller's
        // comparison fails too but its loop goes on to the remaining angles.
        if (hits.size() != 1)
        {
            ADD_FAILURE() << hits.size() << " hits";
            return {};
        }
        return hits[0];
    }

    // The middle of voxel (3, 3, 0), where AddHandleItem puts the item. The camera target and the
    // zone radii are both measured from here.
    const QVector3D kCentre = QVector3D(3.5f, 3.5f, 0.5f);
};

TEST_F(HandlePicking, PositionHandleRingsNameTheQuarterTurnsAndThePositionsBetween)
{
    // Names count in 36ths of a turn, so a quarter is 9. The outer ring at radius 1.5 names the
    // quarter itself and the inner one at 0.3 adds 4: for quarter 2, facing +x, that is 18 and 22.
    CEditorItemBase* item = AddHandleItem("HANDLE_8_POSITIONS");
    // Quarter q is centred at 90 q - 90 degrees: -x, +y, +x, -y.
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        const float degrees = 90.0f * float(quarter) - 90.0f;
        EXPECT_EQ(SingleHit(PickAround(item, degrees, 1.5f)),
                  (std::vector<uint32_t>{RENDER_NAME_ITEM_HANDLE, uint32_t(9 * quarter)}))
            << quarter;
        EXPECT_EQ(SingleHit(PickAround(item, degrees, 0.3f)),
                  (std::vector<uint32_t>{RENDER_NAME_ITEM_HANDLE, uint32_t(9 * quarter + 4)}))
            << quarter;
    }
    // The diagonals between the sectors pick nothing close in.
    EXPECT_TRUE(PickAround(item, 45.0f, 0.3f).empty());
}

TEST_F(HandlePicking, FivePositionHandleHasACentreAndADeadZoneBetween)
{
    // Three radii are tried: 1.0 in the outer zone, 0.1 in the centre and 0.2 in the ring between
    // them.
    CEditorItemBase* item = AddHandleItem("HANDLE_5_POSITIONS");
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        const float degrees = 90.0f * float(quarter) - 90.0f;
        EXPECT_EQ(SingleHit(PickAround(item, degrees, 1.0f)),
                  (std::vector<uint32_t>{RENDER_NAME_ITEM_HANDLE, uint32_t(9 * quarter)}));
        // The centre zone replaces the handle's render name with its own but still carries the
        // quarter, so a pick there has two names as well.
        EXPECT_EQ(SingleHit(PickAround(item, degrees, 0.1f)),
                  (std::vector<uint32_t>{RENDER_NAME_CENTER, uint32_t(9 * quarter)}));
        EXPECT_EQ(SingleHit(PickAround(item, degrees, 0.2f)), (std::vector<uint32_t>{RENDER_NAME_DEADZONE}))
            << "the dead zone carries no position";
    }
}

TEST_F(HandlePicking, FourDirectionHandleZonesLieLowerDown)
{
    // These zones are tried at z = 0.5 - 0.4 = 0.1 instead of 0.25. From a camera this close, the
    // same point at another height would show at a different pixel.
    CEditorItemBase* item = AddHandleItem("HANDLE_4_DIRECTIONS");
    for (int quarter = 0; quarter < 4; ++quarter)
        EXPECT_EQ(SingleHit(PickAround(item, 90.0f * float(quarter) - 90.0f, 2.0f, -0.4f)),
                  (std::vector<uint32_t>{RENDER_NAME_ITEM_HANDLE, uint32_t(9 * quarter)}));
}

TEST_F(HandlePicking, RotationZonesStepByFiveDegreesOrByEighthsWithShift)
{
    CEditorItemBase* item = AddHandleItem("HANDLE_36_DIRECTIONS");
    // Sector i is centred at 5 i - 90 degrees (eighths: 45 i - 90).
    struct Case
    {
        bool shift;
        float degrees;
        uint32_t name;
    } const cases[] = {
        {false, -90.0f, 0}, {false, -85.0f, 1}, {false, 0.0f, 18}, {false, 180.0f, 54}, {false, 265.0f, 71},
        {true, -90.0f, 0},  {true, -45.0f, 9},  {true, 0.0f, 18},  {true, 225.0f, 63},
    };
    // The name stays in 5-degree units in both modes, so the two can be read alike. Without shift
    // 265 degrees is (265 + 90) / 5 = 71. With shift 225 degrees is eighth (225 + 90) / 45 = 7,
    // named 7 x 9 = 63.
    for (const Case& c : cases)
    {
        view.SetShift(c.shift);
        EXPECT_EQ(SingleHit(PickAround(item, c.degrees, 3.0f)),
                  (std::vector<uint32_t>{RENDER_NAME_ITEM_HANDLE, c.name}))
            << c.shift << " " << c.degrees;
    }
}

TEST_F(HandlePicking, ItemHandlesPickTheirMeshesOutsideAHandleDragAndNothingDuringAnItemDrag)
{
    CEditorItemBase* item = AddHandleItem("HANDLE_4_DIRECTIONS");
    // Overrides the handle drag that SetUp put in place, so that the grip's mesh takes the place
    // of the zones.
    g_InteractionState = INTERACTION_IDLE;
    view.SetPassBits(PASS_BIT_PICKING);
    view.DrawHandles(item);
    ASSERT_EQ(view.meshes.size(), 1u);
    EXPECT_EQ(view.meshes[0].renderName, RENDER_NAME_ITEM_HANDLE);
    view.meshes.clear();
    g_InteractionState = INTERACTION_ITEM_DRAG;
    view.DrawHandles(item);
    EXPECT_TRUE(view.meshes.empty());
}

// ---- The carat ----------------------------------------------------------------------------------

class Carat : public Handles
{
protected:
    void SetUp() override
    {
        Handles::SetUp();
        // Seen obliquely from 30 voxels away, so neither the floor nor a wall is head-on; a
        // surface seen head-on cannot be dragged and would hide the handles.
        view.Look(QVector3D(4, 4, 2), 30.0f, 40.0f, 30.0f);
    }
};

TEST_F(Carat, CaratHandlesShowInTheNormalAndPickingPassesWhenTheCaratCanBeDragged)
{
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(2, 2, 1), 5);
    // Two states differ from a plain yes or no: during a surface selection the handles show but
    // cannot be picked, and during a carat drag they stay visible.
    struct Case
    {
        int passBits;
        int state;
        bool shown;
    } const cases[] = {
        {PASS_BIT_NORMAL, INTERACTION_IDLE, true},
        {PASS_BIT_PICKING, INTERACTION_IDLE, true},
        {PASS_BIT_GLOW, INTERACTION_IDLE, false},
        {PASS_BIT_DEPTH_SHADOW, INTERACTION_IDLE, false},
        {PASS_BIT_NORMAL, INTERACTION_HANDLE_DRAG, false},
        {PASS_BIT_NORMAL, INTERACTION_ITEM_DRAG, false},
        {PASS_BIT_NORMAL, INTERACTION_COPY_DRAG, false},
        {PASS_BIT_NORMAL, INTERACTION_RESERVED_12, false},
        {PASS_BIT_NORMAL, INTERACTION_CONNECTING, false},  // the carat cannot be dragged
        {PASS_BIT_NORMAL, INTERACTION_PLACING, false},
        {PASS_BIT_NORMAL, INTERACTION_SURFACE_SELECTION, true},
        {PASS_BIT_PICKING, INTERACTION_SURFACE_SELECTION, false},
        {PASS_BIT_NORMAL, INTERACTION_CARAT_DRAG, true},
    };
    for (const Case& c : cases)
    {
        view.SetPassBits(c.passBits);
        g_InteractionState = c.state;
        EXPECT_EQ(view.ShouldDrawCaratHandles(), c.shown) << c.passBits << " " << c.state;
    }
    // Back to the first combination above, which does show the handles, so the answer below
    // depends on the selection alone.
    g_InteractionState = INTERACTION_IDLE;
    view.SetPassBits(PASS_BIT_NORMAL);
    // The unset voxel at both ends is how a selection is emptied.
    Select(kUnsetSelectionVoxel, 0, kUnsetSelectionVoxel, 0);
    EXPECT_FALSE(view.ShouldDrawCaratHandles()) << "no selection";
}

TEST_F(Carat, AWallSeenHeadOnCannotBeDragged)
{
    // Face 0 of the wall at x = 0 looks along +x, so a camera looking along -x sees it exactly
    // head-on.
    Select(IntVector3D(0, 1, 1), 0, IntVector3D(0, 2, 2), 0);
    view.SetForward(QVector3D(-1, 0, 0));
    EXPECT_FALSE(view.CanDragCarat());
    // About 16 degrees off the normal is enough to allow a drag. The y component keeps the vector
    // at unit length.
    view.SetForward(QVector3D(-0.96f, sqrtf(1 - 0.96f * 0.96f), 0));
    EXPECT_TRUE(view.CanDragCarat());
    view.SetForward(kDown);
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(2, 2, 1), 5);
    EXPECT_TRUE(view.CanDragCarat()) << "a block has no face to see head-on";
    // The block and the view were accepted just above, so a refusal here can come from the
    // interaction state alone.
    for (int state : {INTERACTION_RESERVED_19, INTERACTION_RESERVED_20})
    {
        g_InteractionState = state;
        EXPECT_FALSE(view.CanDragCarat()) << state;
    }
}

TEST_F(Carat, CornerKnobsSitJustOutsideABlocksCornersAndLightUpWhenHovered)
{
    Select(IntVector3D(1, 2, 0), 2, IntVector3D(3, 4, 1), 5);
    view.SetPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    // One knob is hovered and the other is not, so a single call shows both the bright and the
    // plain yellow.
    view.SetHoverPick(RENDER_NAME_HANDLE_CARAT_MAXS);
    view.DrawSelectionResizeHandles(false);
    ASSERT_EQ(view.meshes.size(), 2u);
    EXPECT_EQ(view.meshes[0].mesh, MeshModel(HANDLE_MESH_GRIP_RESIZE));
    EXPECT_EQ(view.meshes[0].renderName, RENDER_NAME_HANDLE_CARAT_MINS);
    // The box's low corner is (1, 2, 0). Adding the half voxel back to the mesh position gives
    // (0.95, 1.95, -0.05), which is 0.05 outside on each axis.
    EXPECT_TRUE(NearlyEqual(view.meshes[0].position, QVector3D(0.45f, 1.45f, -0.55f)));
    EXPECT_EQ(view.meshes[0].colour, (ColorRGBA{240, 210, 0, 255}));
    EXPECT_EQ(view.meshes[1].renderName, RENDER_NAME_HANDLE_CARAT_MAXS);
    // The high corner is one past the last voxel, (4, 5, 2), and the knob's centre comes to (4.05,
    // 5.05, 2.05).
    EXPECT_TRUE(NearlyEqual(view.meshes[1].position, QVector3D(3.55f, 4.55f, 1.55f)));
    EXPECT_EQ(view.meshes[1].colour, (ColorRGBA{255, 255, 0, 255}));

    view.meshes.clear();
    view.DrawSelectionResizeHandles(true);
    ASSERT_EQ(view.meshes.size(), 2u);
    EXPECT_EQ(view.meshes[0].colour.a, 128) << "the ghost phase";

    // None for a surface, during a carat drag or a handle drag.
    struct Case
    {
        bool surface;
        int state;
    } const none[] = {{true, INTERACTION_IDLE}, {false, INTERACTION_CARAT_DRAG}, {false, INTERACTION_HANDLE_DRAG}};
    // The ghost argument stays false here, and the picking pass is tried too: a knob that is not
    // shown must not be pickable either.
    for (const Case& c : none)
    {
        if (c.surface)
            Select(IntVector3D(1, 2, 0), 2, IntVector3D(3, 4, 0), 2);
        else
            Select(IntVector3D(1, 2, 0), 2, IntVector3D(3, 4, 1), 5);
        g_InteractionState = c.state;
        for (int bits : {PASS_BIT_NORMAL, PASS_BIT_PICKING})
        {
            view.meshes.clear();
            view.SetPassBits(bits);
            view.DrawSelectionResizeHandles(false);
            EXPECT_TRUE(view.meshes.empty()) << c.surface << " " << c.state << " " << bits;
        }
    }
}

// Whether any vertex drawn has exactly that colour.
bool DrewColour(const std::vector<standin::RecordedDraw>& draws, const ColorRGBA& colour)
{
    for (const standin::RecordedDraw& draw : draws)
        for (const standin::RecordedVertex& v : draw.vertices)
            if (drawtest::UnpackColor(v.color) == colour)
                return true;
    return false;
}

TEST_F(Carat, TheCaratBrightensWhileItsEdgesAreHoveredAndNothingIsDragged)
{
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(2, 2, 1), 5);
    view.BeginRenderPass(RENDER_PASS_NORMAL);
    // Hovering the edges brightens the carat while the drag marker is 0. A marker of 2 keeps the
    // plain yellow in spite of the hover, and so does hovering a surface.
    struct Case
    {
        int hoverPick;
        int dragMarker;
        ColorRGBA strongYellow;
    } const cases[] = {
        {RENDER_NAME_HANDLE_EXTRUDE, 0, {255, 255, 102, 225}},
        {RENDER_NAME_HANDLE_EXTRUDE, 2, {255, 228, 68, 225}},
        {RENDER_NAME_SURFACE, 0, {255, 228, 68, 225}},
    };
    for (const Case& c : cases)
    {
        // DrewColour searches everything recorded, so a colour left from the round before would
        // let a wrong one pass.
        Render().ClearRecording();
        view.SetHoverPick(c.hoverPick);
        view.SetDragMarker(c.dragMarker);
        view.DrawCarat();
        EXPECT_TRUE(DrewColour(Draws(), c.strongYellow)) << c.hoverPick << " " << c.dragMarker;
    }
    view.EndRenderPass();
}

TEST_F(Carat, BlockCaratShadesTheSolidVoxelsBoundaryFaces)
{
    // The box spans two voxels along x and just the first is solid. Its +x side faces the second
    // voxel inside the box and is not shaded, which leaves 6 - 1 = 5 faces, or 20 vertices.
    editorworld::SetSolid(IntVector3D(1, 1, 0), true);
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(2, 1, 0), 5);
    view.BeginRenderPass(RENDER_PASS_NORMAL);
    view.DrawCarat();
    view.EndRenderPass();
    // The solid voxel's five faces on the box's boundary, as quads in the shade.
    size_t shaded = 0;
    for (const standin::RecordedDraw& draw : Draws())
        for (size_t i = 0; i < draw.vertices.size(); ++i)
            shaded += drawtest::UnpackColor(draw.vertices[i].color) == ColorRGBA{58, 56, 56, 128} ? 1 : 0;
    EXPECT_EQ(shaded, 5u * 4u);

    Render().ClearRecording();
    // With selection faces switched off the shade must be gone completely, though the same voxel
    // is still solid and selected.
    view.Settings().selectionFaces = false;
    view.BeginRenderPass(RENDER_PASS_NORMAL);
    view.DrawCarat();
    view.EndRenderPass();
    EXPECT_FALSE(DrewColour(Draws(), ColorRGBA{58, 56, 56, 128}));
}

class CaratPicking : public Handles
{
protected:
    void SetUp() override
    {
        Handles::SetUp();
        view.Look(QVector3D(4, 4, 2), 30.0f, 40.0f, 20.0f);
    }

    std::vector<PickNames> PickPoint(const QVector3D& point)
    {
        // Draws the whole carat in the picking pass, so the hits show what lies under the point
        // and not what was asked for.
        return PickAt(view, view.PixelOf(point), [&] { view.DrawCarat(); });
    }
};

TEST_F(CaratPicking, TheCaratsEdgesPickAsTheExtrudeHandle)
{
    const std::vector<uint32_t> extrude = {RENDER_NAME_HANDLE_EXTRUDE};
    // A block: every one of its twelve edges.
    Select(IntVector3D(2, 2, 1), 2, IntVector3D(4, 5, 2), 5);
    // The box ends one past its last voxel: the maximum (4, 5, 2) puts the high corner at (5, 6,
    // 3).
    const QVector3D lo(2, 2, 1), hi(5, 6, 3);
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner)
        {
            // Starts at the middle of the box and moves the two other coordinates to a side,
            // chosen by the two bits of the corner number. Axis 0 with corner 1 gives (3.5, 6, 1),
            // the middle of an edge along x. Three axes with four corners make twelve edges.
            QVector3D mid = (lo + hi) * 0.5f;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            mid[u] = (corner & 1) ? hi[u] : lo[u];
            mid[v] = (corner & 2) ? hi[v] : lo[v];
            const std::vector<PickNames> hits = PickPoint(mid);
            // More than one hit is accepted for a block, and the first is compared.
            ASSERT_FALSE(hits.empty()) << axis << " " << corner;
            EXPECT_EQ(hits[0], extrude);
        }
    EXPECT_TRUE(PickPoint((lo + hi) * 0.5f + QVector3D(0, 0, 1.5f)).empty()) << "the middle of the top face";

    // A floor patch: the four edges of its rectangle on the floor.
    Select(IntVector3D(2, 2, 0), 2, IntVector3D(4, 5, 0), 2);
    // The patch covers x from 2 to 5 and y from 2 to 6, and each point lies along one of its
    // sides.
    for (const QVector3D& edge : {QVector3D(2, 4, 0), QVector3D(5, 4, 0), QVector3D(3.5f, 2, 0), QVector3D(3.5f, 6, 0)})
    {
        const std::vector<PickNames> hits = PickPoint(edge);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0], extrude);
    }

    // The whole chamber has no edge to drag.
    g_VoxelTestChamber.SelectWholeChamber();
    EXPECT_TRUE(PickPoint(QVector3D(0, 4, 0)).empty());
}

}  // namespace
