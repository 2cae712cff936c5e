// Item drawing: what each pass and phase draws of an item, its tint by
// state, the conflict and embedded-voxel highlights and the drop guides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"

namespace {

// ITEM_LAMP has a model; ITEM_SUNK_PAIR sinks two voxels side by side into
// the wall it stands on.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_LAMP
        Editor { SubType { Model { ModelName "lamp.mdl" } } }
        Exporting { OccupiedVoxels { Voxel { Pos "0 0 0" } } }
    }
    Item
    {
        Type ITEM_SUNK_PAIR
        Exporting
        {
            OccupiedVoxels { Voxel { Pos "0 0 0" } }
            EmbeddedVoxels { Voxel { Pos "0 0 0" } Voxel { Pos "1 0 0" } }
        }
    }
})";

// Every item in one test is drawn with this mesh, pick mesh and texture.
constexpr int kMesh = 11, kPickMesh = 12, kTexture = 13;

// The axes (1, 0, 0) and (0, 0, 1) are turned into angles here, so every item these tests create
// has the same orientation and a test varies only type and voxel. The factory keeps the new item
// in its list, which is how RebuildGrid reaches it later without being handed a pointer.
CEditorItemBase* Create(const char* type, const IntVector3D& voxel)
{
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), angles);
    return g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles);
}

// Empties the grid before adding the items again, so it holds just what the factory's items occupy
// now. Tests that depend on embedded voxels call it after creating their item.
void RebuildGrid()
{
    g_VoxelTestChamber.ClearSmallGrid();
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        g_EditorItemFactory.GetItem(i)->RefreshAndAddToVoxelGrid();
}

// Covers the chamber's whole x and y extent. An item created at z = 1 then stands on solid voxels
// at z = 0, which is where ITEM_SUNK_PAIR's embedded voxels end up.
void SolidFloor()
{
    const IntVector3D size = g_VoxelTestChamber.ChamberSize();
    editorworld::SetFloorSlab(size.x, size.y);
}

// What reaches the item's drawing operations, by pass, phase and interaction.
class PassRecorder : public CEditorItemBase
{
public:
    void DrawModel() override { calls += "model "; }
    void DrawSecondPass() override { calls += "second "; }
    void DrawThirdPass() override { calls += "third "; }
    // The dim flag is written into the name, so the dispatch table can tell a ghost-phase call
    // from a translucent one.
    void DrawConflictingVoxels(bool dim) override { calls += dim ? "conflicts(dim) " : "conflicts "; }
    void DrawEmbeddedVoxels() override { calls += "embedded "; }
    void DrawWhileEditing() override { calls += "editing "; }
    // Lets a case switch the answer on the same item; the glow pass over opaque geometry is where
    // the dispatch table expects it to matter.
    bool AlwaysDrawModel() override { return always; }
    // Names of the operations in call order, each followed by a blank. Comparing the whole string
    // therefore checks order and repeats as well as presence, and it must be cleared before each
    // case.
    std::string calls;
    bool always = false;
};

class ItemDrawing : public DrawTest
{
protected:
    void SetUp() override
    {
        // The dispatch test's definition spells the class PassRecorder and casts the created item
        // to that type, so the cast is valid only if that definition resolves to this
        // registration.
        g_EditorItemFactory.RegisterItemClass("passrecorder", &CEditorItemFactory::CreateItemOfClass<PassRecorder>);
        DrawTest::SetUp();
        ReadDefinitionText(g_EditorItemFactory, kDefinitions);
        // Only the lamp gets a model entry. Its three handles differ from one another, so a mesh,
        // pick mesh or texture passed in the wrong place shows up in the comparison.
        g_EditorItemFactory.SetSubTypeModelInfo(g_EditorItemFactory.FindItemDefinitionIndex(CUtlText("ITEM_LAMP")),
                                                0, 0, kMesh, kPickMesh, kTexture);
    }

    // The drag guide tests, which derive from this fixture, put the clock under manual control.
    // Restoring it here keeps a frozen time from reaching whatever test runs next.
    void TearDown() override
    {
        keeltest::UseRealClock();
        DrawTest::TearDown();
    }

    // Clears the recorded mesh draws first, so what is read afterwards comes from this one Render
    // call. Callers set hover and interaction before calling, so the clearing must leave those as
    // they are.
    static void RenderIn(CEditorItemBase* item, int passBits)
    {
        editorworld::ClearItemDrawing();
        editorworld::SetRenderPassBits(passBits);
        item->Render();
    }

    static int MeshDrawCount() { return int(editorworld::ItemMeshDraws().size()); }
};

// Marks a case where no draw is expected. It cannot be confused with a real tint, since every
// drawn colour in the table has a nonzero alpha.
constexpr ColorRGBA kNone = {0, 0, 0, 0};

// One lamp goes through all the cases, and each case sets selection, error, hover, wall state and
// pass anew, so no row depends on the one before it.
TEST_F(ItemDrawing, ModelTintByStateAndPass)
{
    CEditorItemBase* lamp = Create("ITEM_LAMP", IntVector3D(2, 2, 1));
    // Takes the hover whenever the lamp does not have it. The unhovered rows thus also show that
    // hovering a different item leaves the lamp's tint alone.
    CEditorItemBase* other = Create("ITEM_LAMP", IntVector3D(5, 2, 1));
    const int normal = PASS_BIT_NORMAL | PASS_BIT_OPAQUE;
    const int glow = PASS_BIT_GLOW | PASS_BIT_OPAQUE;

    struct Case
    {
        const char* name;
        int selection;
        bool hovered;
        bool blocked;
        // Applied to face 2 of the lamp's own voxel. In the glow rows it changes the tint: a
        // hovered lamp goes from 70 to 90 in red, green and blue, while alpha stays at 205.
        bool quindleable;
        int passBits;
        ColorRGBA expected;  // kNone: no model drawn
    } const cases[] = {
        {"plain", kItemNotSelected, false, false, false, normal, {240, 240, 240, 255}},
        {"plain, glow pass: not drawn", kItemNotSelected, false, false, true, glow, kNone},
        {"hovered", kItemNotSelected, true, false, false, normal, {255, 255, 255, 255}},
        {"hovered glow", kItemNotSelected, true, false, false, glow, {70, 70, 70, 205}},
        {"hovered glow on a quindleable wall", kItemNotSelected, true, false, true, glow, {90, 90, 90, 205}},
        {"selected", kItemSelected, false, false, false, normal, {255, 246, 214, 255}},
        {"selected glow", kItemSelected, false, false, false, glow, {255, 220, 15, 65}},
        {"marked glow on a quindleable wall", kItemMarked, false, false, true, glow, {238, 198, 0, 95}},
        {"selected and hovered", kItemSelected, true, false, true, normal, {255, 252, 230, 255}},
        {"selected and hovered glow", kItemSelected, true, false, false, glow, {249, 255, 37, 80}},
        {"selected and hovered glow, quindleable", kItemSelected, true, false, true, glow, {249, 235, 17, 115}},
        {"error", kItemNotSelected, false, true, true, normal, {247, 71, 23, 218}},
        {"error glow: drawn although unselected", kItemNotSelected, false, true, false, glow, {255, 41, 13, 115}},
        {"error hovered", kItemNotSelected, true, true, false, normal, {247, 71, 23, 254}},
        {"error hovered glow", kItemNotSelected, true, true, false, glow, {255, 41, 13, 155}},
        {"error selected", kItemSelected, false, true, false, normal, {247, 111, 23, 225}},
        {"error selected glow", kItemSelected, false, true, true, glow, {255, 91, 13, 215}},
        {"error selected hovered", kItemSelected, true, true, false, normal, {255, 131, 33, 254}},
        {"error selected hovered glow", kItemSelected, true, true, false, glow, {255, 91, 13, 251}},
    };
    for (const Case& c : cases)
    {
        lamp->SetSelectionState(c.selection);
        lamp->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, c.blocked);
        editorworld::SetHoveredItem(c.hovered ? lamp : other);
        g_VoxelTestChamber.SetQuindleable(lamp->GetVoxelPosition(), 2, c.quindleable);
        RenderIn(lamp, c.passBits);
        if (c.expected == kNone)
        {
            // Moves on before the colour check, because there is no draw to index.
            EXPECT_EQ(MeshDrawCount(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(MeshDrawCount(), 1) << c.name;
        EXPECT_EQ(editorworld::ItemMeshDraws()[0].colour, c.expected) << c.name;
    }
}

// Counterpart of the row where an unselected lamp with an invalid position is drawn in the glow
// pass: being unpowered is also an error flag, yet the glow pass stays empty and the normal pass
// keeps the default colour.
TEST_F(ItemDrawing, UnpoweredWarningNeitherTintsNorShowsTheModelInTheGlowPass)
{
    CEditorItemBase* lamp = Create("ITEM_LAMP", IntVector3D(2, 2, 1));
    lamp->SetErrorFlag(ITEM_ERROR_UNPOWERED, true);
    RenderIn(lamp, PASS_BIT_GLOW | PASS_BIT_OPAQUE);
    EXPECT_EQ(MeshDrawCount(), 0);
    RenderIn(lamp, PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
    ASSERT_EQ(MeshDrawCount(), 1);
    EXPECT_EQ(editorworld::ItemMeshDraws()[0].colour, g_ItemColorDefault);
}

TEST_F(ItemDrawing, ModelIsDrawnWithItsPlacementAnimationAndModelEntry)
{
    CEditorItemBase* lamp = Create("ITEM_LAMP", IntVector3D(2, 3, 1));
    lamp->SetLocalOffset(QVector3D(0.25f, 0.0f, 0.5f));
    RenderIn(lamp, PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
    ASSERT_EQ(MeshDrawCount(), 1);
    const editorworld::ItemMeshDraw& draw = editorworld::ItemMeshDraws()[0];
    EXPECT_EQ(draw.mesh, kMesh);
    EXPECT_EQ(draw.pickMesh, kPickMesh);
    EXPECT_EQ(draw.texture, kTexture);
    // Voxel (2, 3, 1) plus local offset (0.25, 0, 0.5) gives (2.25, 3, 1.5); no half-voxel
    // centring is added.
    EXPECT_TRUE(coretest::NearlyEqual(draw.position, QVector3D(2.25f, 3.0f, 1.5f)));
    // The expected angles are the item's own angles plus its facing vector rounded to integers,
    // component by component.
    EXPECT_EQ(draw.angles, lamp->GetAngles() + RoundToIntVector3D(lamp->GetFacing()));
    EXPECT_EQ(draw.renderName, RENDER_NAME_MODEL);
    EXPECT_EQ(draw.itemId, lamp->GetID());
    EXPECT_EQ(draw.sequence, lamp->GetCurrentAnimationEntry().sequence);
}

// Runs the real Render on an item whose drawing operations only record themselves, so the table
// shows the dispatch alone. Picking draws the model when idle, but during an item or handle drag
// it calls the editing operation instead. A copy drag in the normal pass still draws the model.
TEST_F(ItemDrawing, RenderDispatchesByPassPhaseAndInteraction)
{
    ReadDefinitionText(g_EditorItemFactory, "ItemData { Item { Type ITEM_RECORDER ItemClass PassRecorder } }");
    auto* item = static_cast<PassRecorder*>(Create("ITEM_RECORDER", IntVector3D(1, 1, 1)));

    struct Case
    {
        int passBits;
        int interaction;
        bool always;
        const char* expected;
    } const cases[] = {
        {PASS_BIT_NORMAL | PASS_BIT_OPAQUE, INTERACTION_IDLE, false, "model "},
        {PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT, INTERACTION_IDLE, false, "conflicts embedded second "},
        {PASS_BIT_NORMAL | PASS_BIT_GHOST, INTERACTION_IDLE, false, "conflicts(dim) embedded third "},
        {PASS_BIT_GLOW | PASS_BIT_OPAQUE, INTERACTION_IDLE, false, ""},
        {PASS_BIT_GLOW | PASS_BIT_OPAQUE, INTERACTION_IDLE, true, "model "},
        {PASS_BIT_GLOW | PASS_BIT_TRANSLUCENT, INTERACTION_IDLE, false, "second "},
        {PASS_BIT_PICKING | PASS_BIT_OPAQUE, INTERACTION_IDLE, false, "model "},
        {PASS_BIT_PICKING | PASS_BIT_OPAQUE, INTERACTION_ITEM_DRAG, false, "editing "},
        {PASS_BIT_PICKING | PASS_BIT_OPAQUE, INTERACTION_HANDLE_DRAG, false, "editing "},
        {PASS_BIT_PICKING | PASS_BIT_TRANSLUCENT, INTERACTION_SURFACE_SELECTION, false, ""},
        {PASS_BIT_NORMAL | PASS_BIT_OPAQUE, INTERACTION_COPY_DRAG, false, "model "},
        {PASS_BIT_DEPTH_SHADOW | PASS_BIT_OPAQUE, INTERACTION_IDLE, false, "model "},
    };
    for (const Case& c : cases)
    {
        item->calls.clear();
        item->always = c.always;
        editorworld::SetInteractionState(c.interaction);
        RenderIn(item, c.passBits);
        // An empty expected string means that Render reached none of the recorded operations.
        EXPECT_EQ(item->calls, c.expected) << "pass bits " << c.passBits << ", interaction " << c.interaction;
    }
}

// The row combining the normal and picking bits expects no icon, so picking wins over normal when
// both are set.
TEST_F(ItemDrawing, StatusIconsDrawOnlyInTheNormalPassOutsidePicking)
{
    CEditorItemBase* lamp = Create("ITEM_LAMP", IntVector3D(2, 2, 1));
    EditorRenderableDef_t icon;
    icon.modelHandle = 3;
    lamp->GetErrorIcon().Attach(&icon, lamp, kRenderableFaceViewer);
    lamp->GetErrorIcon().PlayAnimation(ANIM_ICON_SHOW, false);

    struct Case
    {
        int passBits;
        bool drawn;
    } const cases[] = {
        {PASS_BIT_NORMAL | PASS_BIT_OPAQUE, true},
        {PASS_BIT_NORMAL | PASS_BIT_PICKING, false},
        {PASS_BIT_PICKING, false},
        {PASS_BIT_GLOW, false},
    };
    for (const Case& c : cases)
    {
        Render().ClearRecording();
        editorworld::SetRenderPassBits(c.passBits);
        lamp->DrawStatusIcons();
        // A matrix push stands for an icon being drawn. The recording is cleared for each case, so
        // a push from an earlier row cannot count.
        EXPECT_EQ(drawtest::CountCalls(Render().Calls(), "PushMatrix") > 0, c.drawn) << c.passBits;
    }
}

// Covers three states in turn: neither dragged nor in error gives no outlines, a selected item
// being dragged gives black ones, and a blocking error during the same drag turns them red.
TEST_F(ItemDrawing, DraggedSelectedItemOutlinesItsEmbeddedFacesFaintlyInBlack)
{
    SolidFloor();
    CEditorItemBase* sunk = Create("ITEM_SUNK_PAIR", IntVector3D(2, 2, 1));
    RebuildGrid();

    sunk->DrawEmbeddedVoxels();
    EXPECT_TRUE(editorworld::BackfaceOutlines().empty()) << "neither dragged nor in error";

    sunk->SetSelectionState(kItemSelected);
    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    sunk->DrawEmbeddedVoxels();
    const std::vector<editorworld::BackfaceOutline>& outlines = editorworld::BackfaceOutlines();
    // The item stands at (2, 2, 1) and its embedded offsets (0, 0, 0) and (1, 0, 0) land one voxel
    // lower, at (2, 2, 0) and (3, 2, 0). Two voxels of six faces make twelve outlines, recorded
    // voxel by voxel with faces 0 to 5 in order.
    ASSERT_EQ(outlines.size(), 12u) << "six faces of each embedded voxel";
    for (size_t i = 0; i < outlines.size(); ++i)
    {
        EXPECT_EQ(outlines[i].voxel, i < 6 ? IntVector3D(2, 2, 0) : IntVector3D(3, 2, 0));
        EXPECT_EQ(outlines[i].face, int(i % 6));
        EXPECT_EQ(outlines[i].item, sunk);
        EXPECT_EQ(outlines[i].colour, (ColorRGBA{0, 0, 0, 21}));
    }

    // Without this, the twelve black outlines would still be in the list and the count below would
    // be 24.
    editorworld::ClearItemDrawing();
    sunk->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    g_flEditorTime = 0.0;
    sunk->DrawEmbeddedVoxels();
    ASSERT_EQ(editorworld::BackfaceOutlines().size(), 12u);
    // At the pulse's peak: trunc(200 / 255 x 0.35 x 255.999).
    EXPECT_EQ(editorworld::BackfaceOutlines()[0].colour, (ColorRGBA{255, 0, 0, 70}));
}

// A face towards the solid embedded twin or towards the open cell above is left out, while faces
// against ordinary floor are kept. For the intact voxel this drops +x (1) and +z (4) from 63,
// leaving 58; the ghost phase puts the top back, giving 62.
TEST_F(ItemDrawing, ConflictFaceMaskOnIntactAndCarvedFloor)
{
    SolidFloor();
    CEditorItemBase* sunk = Create("ITEM_SUNK_PAIR", IntVector3D(2, 2, 1));
    RebuildGrid();
    // Faces +x +y +z -x -y -z are bits 1 2 4 8 16 32.
    struct Case
    {
        const char* name;
        bool carved;  // the floor voxel (2, 2, 0) is open
        IntVector3D voxel;
        bool dim;
        int mask;
    } const cases[] = {
        {"solid, beside its solid twin and under the open", false, {2, 2, 0}, false, 2 | 8 | 16 | 32},
        {"the same in the ghost phase shows the top", false, {2, 2, 0}, true, 2 | 4 | 8 | 16 | 32},
        {"carved: every face of the open cell", true, {2, 2, 0}, false, 63},
        {"solid twin of a carved cell hides the face towards it", true, {3, 2, 0}, false, 1 | 2 | 16 | 32},
        {"the twin in the ghost phase", true, {3, 2, 0}, true, 1 | 2 | 4 | 16 | 32},
    };
    for (const Case& c : cases)
    {
        // Sets the voxel solid or open in each case, so a carved row does not leave the floor open
        // for a later one.
        editorworld::SetSolid(IntVector3D(2, 2, 0), !c.carved);
        EXPECT_EQ(sunk->ComputeConflictFaceMask(c.voxel, c.dim), c.mask) << c.name;
    }
}

TEST_F(ItemDrawing, ConflictBoxesPulseWithoutDepthWritesOnlyInError)
{
    SolidFloor();
    CEditorItemBase* sunk = Create("ITEM_SUNK_PAIR", IntVector3D(2, 2, 1));
    editorworld::SetSolid(IntVector3D(2, 2, 0), false);
    RebuildGrid();
    sunk->DrawConflictingVoxels(false);
    EXPECT_TRUE(Draws().empty()) << "no blocking error, no boxes";

    sunk->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    // Fixes the editor time so that the pulse, and with it the expected alpha, is the same on each
    // run.
    g_flEditorTime = 0.0;
    sunk->DrawConflictingVoxels(false);
    // Without this check the loop below would pass with nothing drawn.
    ASSERT_FALSE(Draws().empty());
    for (const standin::RecordedDraw& draw : Draws())
    {
        EXPECT_FALSE(draw.depthWrite);
        ASSERT_FALSE(draw.vertices.empty());
        // trunc(1.0 x 75 / 255 x 255.999) at the pulse's peak.
        EXPECT_EQ(drawtest::UnpackColor(draw.vertices[0].color), (ColorRGBA{255, 0, 0, 75}));
    }
    EXPECT_TRUE(ImmDraw_State().m_bDepthWrite) << "depth writes back on";
}

class DragGuides : public ItemDrawing
{
protected:
    // The clock is set to 100 before OnDragStart, so the drag begins at a known time. Selection
    // and interaction are in place by then too, and the camera mask of 0 leaves no wall out. Tests
    // change one of these at a time.
    void SetUp() override
    {
        ItemDrawing::SetUp();
        editorworld::SetCameraFacingFaces(0);
        editorworld::SetDragGuidesAllowed(true);
        keeltest::UseManualClock(100.0);
        m_pLamp = Create("ITEM_LAMP", IntVector3D(3, 2, 0));
        m_pLamp->SetSelectionState(kItemSelected);
        editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
        m_pLamp->OnDragStart();
    }

    // Seconds count from the start of the drag, not from the previous call, so repeated calls do
    // not add up. The recording is cleared first, leaving only the draws of this moment.
    void DrawAfter(double seconds)
    {
        keeltest::UseManualClock(100.0 + seconds);
        Render().ClearRecording();
        m_pLamp->DrawDragGuides();
    }

    // The fill colours of the guide quads drawn, by their four-byte value.
    std::vector<ColorRGBA> FillColours()
    {
        std::vector<ColorRGBA> colours;
        // Judges each draw by its first vertex and leaves out those with red 75. The fills the
        // tests look for have red 190 or 200, so they pass.
        for (const standin::RecordedDraw& draw : Draws())
            if (!draw.vertices.empty() && drawtest::UnpackColor(draw.vertices[0].color).r != 75)
                colours.push_back(drawtest::UnpackColor(draw.vertices[0].color));
        return colours;
    }

    CEditorItemBase* m_pLamp = nullptr;
};

// The samples fit a fade from 0.1 to 0.2 seconds: at 0.15 it is half done and the peak alpha is
// 32, and by 0.5 it has reached 64.
TEST_F(DragGuides, NothingInTheFirstTenthOfASecondThenFadeIn)
{
    DrawAfter(0.05);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(Render().Calls().empty()) << "not even the depth state changes";
    DrawAfter(0.15);
    ASSERT_FALSE(Draws().empty());
    for (const standin::RecordedDraw& draw : Draws())
        EXPECT_FALSE(draw.depthWrite);
    int halfwayPeak = 0;
    // The alpha also falls with distance, so the largest value singles out the nearest face and
    // leaves only the fade over time to compare.
    for (const ColorRGBA& colour : FillColours())
        halfwayPeak = std::max<int>(halfwayPeak, colour.a);
    EXPECT_EQ(halfwayPeak, 32) << "the item's own floor face at half fade";
    DrawAfter(0.5);
    int fullPeak = 0;
    for (const ColorRGBA& colour : FillColours())
        fullPeak = std::max<int>(fullPeak, colour.a);
    EXPECT_EQ(fullPeak, 64);
}

// The refused rows each differ from the plain dragged row in one setting, so a failure points at
// the condition responsible.
TEST_F(DragGuides, ShowOnlyForTheDraggedSelectedItemWhenAllowed)
{
    struct Case
    {
        const char* name;
        int selection;
        int interaction;
        bool allowed;
        bool drawn;
    } const cases[] = {
        {"dragged", kItemSelected, INTERACTION_ITEM_DRAG, true, true},
        {"copy dragged", kItemSelected, INTERACTION_COPY_DRAG, true, true},
        {"guides switched off", kItemSelected, INTERACTION_ITEM_DRAG, false, false},
        {"marked, not selected", kItemMarked, INTERACTION_ITEM_DRAG, true, false},
        {"not dragging", kItemSelected, INTERACTION_IDLE, true, false},
    };
    for (const Case& c : cases)
    {
        m_pLamp->SetSelectionState(c.selection);
        editorworld::SetInteractionState(c.interaction);
        editorworld::SetDragGuidesAllowed(c.allowed);
        // One second is well past the fade-in, so an empty recording comes from the case's
        // settings and not from the delay.
        DrawAfter(1.0);
        EXPECT_EQ(!Draws().empty(), c.drawn) << c.name;
    }
}

TEST_F(DragGuides, WallsFacingTheCameraGetNoGuides)
{
    g_VoxelTestChamber.UpdateVoxelCachedData();
    // Sets all six face bits, so every wall direction counts as facing the camera.
    editorworld::SetCameraFacingFaces(0x3F);
    DrawAfter(1.0);
    EXPECT_TRUE(FillColours().empty());
}

// Full alpha is 64 and each voxel of distance takes a quarter off: 48 at one voxel, 32 at two and
// 16 at three. The one-second delay puts the fade-in behind, so distance alone sets these values.
TEST_F(DragGuides, FloorGuidesTakeTheFloorColourAndFadeWithDistance)
{
    DrawAfter(1.0);
    std::vector<ColorRGBA> fills = FillColours();
    ASSERT_FALSE(fills.empty());
    int floorFaces = 0;
    for (const ColorRGBA& colour : fills)
        if (colour.r == 190 && colour.g == 210 && colour.b == 230)
            ++floorFaces;
    EXPECT_GT(floorFaces, 0);
    // Floor faces one voxel away: 1 - 0.25 of full; two away: 1 - 0.5.
    bool sawThreeQuarters = false, sawHalf = false;
    for (const ColorRGBA& colour : fills)
    {
        sawThreeQuarters |= colour.r == 190 && colour.a == 48;
        sawHalf |= colour.r == 190 && colour.a == 32;
    }
    EXPECT_TRUE(sawThreeQuarters);
    EXPECT_TRUE(sawHalf);
    // The chamber's -x wall three voxels from the item: a quarter, in the x colour.
    bool sawWall = false;
    // The lamp stands at x = 3, so the wall at the chamber's -x side is three voxels away and its
    // alpha is 64 x 0.25 = 16.
    for (const ColorRGBA& colour : fills)
        sawWall |= colour.r == 200 && colour.g == 220 && colour.a == 16;
    EXPECT_TRUE(sawWall);
}

}  // namespace
