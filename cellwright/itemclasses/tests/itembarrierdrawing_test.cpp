// How glass and grating barriers draw, as the host's render context records
// it: the model, the frame bars, the panels and their pick targets, and the
// guide lines of a selected barrier.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cellwright/core/linedraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/itemclasses/itembarrierextent.h"
#include "cellwright/itemclasses/tests/barriertestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

using namespace barriertest;

constexpr int kNormalOpaque = PASS_BIT_NORMAL | PASS_BIT_OPAQUE;
constexpr int kNormalTranslucent = PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT;

size_t VertexCount(const std::vector<standin::RecordedDraw>& draws)
{
    size_t count = 0;
    for (const standin::RecordedDraw& draw : draws)
        count += draw.vertices.size();
    return count;
}

std::set<std::vector<int>> ColoursOf(const standin::RecordedDraw& draw)
{
    std::set<std::vector<int>> colours;
    for (const standin::RecordedVertex& v : draw.vertices)
    {
        const ColorRGBA c = drawtest::UnpackColor(v.color);
        colours.insert({c.r, c.g, c.b, c.a});
    }
    return colours;
}

// A 6 x 6 x 4 chamber over a solid floor layer, the project's items, and a
// camera looking north along +y.
class BarrierDrawing : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        BuildWorld();
        keeltest::ClearLog();
        Look(QVector3D(0, 1, 0));
    }
    void TearDown() override
    {
        Factory().SetCurrentItem(nullptr);
        ImmDraw_RenderMode(IMMDRAW_RENDER);
        DrawTest::TearDown();
    }

    void Look(const QVector3D& forward)
    {
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(3, -20, 2) - forward * 10.0f;
        camera.forward = forward;
        camera.up = forward.z == 0.0f ? QVector3D(0, 0, 1) : QVector3D(0, 1, 0);
        editorworld::SetRenderCamera(camera);
    }

    // The frame bars of the barrier, drawn in a normal pass.
    std::vector<standin::RecordedDraw> Frame(CItemBarrierAnchor* barrier)
    {
        editorworld::SetRenderPassBits(kNormalOpaque);
        Render().ClearRecording();
        barrier->DrawFrame();
        return Draws();
    }

    std::vector<standin::RecordedDraw> Panels(CItemBarrierAnchor* barrier, int passBits = kNormalTranslucent)
    {
        editorworld::SetRenderPassBits(passBits);
        Render().ClearRecording();
        // The view's own name, which the barrier's render name replaces.
        ImmDraw_PushName(0);
        barrier->DrawPanels();
        ImmDraw_PopName();
        return Draws();
    }
};

TEST_F(BarrierDrawing, OneVoxelGivesTheModelSetBackFourBarsAndOneTwoFacedPanel)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* glass = AddBarrier(v);
    editorworld::SetRenderPassBits(kNormalOpaque);
    editorworld::ClearItemDrawing();
    glass->DrawModel();
    ASSERT_EQ(editorworld::ItemMeshDraws().size(), 1u);
    const editorworld::ItemMeshDraw& model = editorworld::ItemMeshDraws()[0];
    EXPECT_NEAR(model.position.x, 1.55f, 1e-5f) << "0.45 voxel back along F";
    EXPECT_EQ(model.position.y, 3.0f);
    EXPECT_EQ(model.renderName, RENDER_NAME_MODEL);
    EXPECT_EQ(model.itemId, glass->GetID());
    ASSERT_EQ(Draws().size(), 1u) << "the frame in one batch";
    EXPECT_EQ(Draws()[0].vertices.size(), 4u * 3u * 4u) << "four bars of three quads";

    // Every bar stands on the voxel's border, from just in front of its
    // middle back to the panel.
    for (const QVector3D& p : drawtest::Positions(Draws()[0]))
    {
        EXPECT_GE(p.x, 2.03f - 1e-5f);
        EXPECT_LE(p.x, 2.53f + 1e-5f);
        EXPECT_GE(p.y, 3.0f - 1e-5f);
        EXPECT_LE(p.y, 4.0f + 1e-5f);
    }

    const std::vector<standin::RecordedDraw> panels = Panels(glass);
    ASSERT_EQ(panels.size(), 1u);
    ASSERT_EQ(panels[0].vertices.size(), 8u) << "both windings";
    for (const QVector3D& p : drawtest::Positions(panels[0]))
        EXPECT_NEAR(p.x, 2.08f, 1e-5f) << "0.42 voxel behind the centre";
    EXPECT_FALSE(panels[0].depthWrite) << "translucent panels leave the depth buffer alone";
}

// Same-type barriers carry the panel on without a bar between them; a
// solid voxel in the span ends the panel with a bar.
TEST_F(BarrierDrawing, BarsFollowTheBorderOfThePanelsAndTheSolidVoxels)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* left = AddBarrier(v);
    CItemBarrierAnchor* right = AddBarrier(v + kEastRight);
    EXPECT_EQ(VertexCount(Frame(left)), 3u * 12u);
    EXPECT_EQ(VertexCount(Frame(right)), 3u * 12u);

    // Another type beside it is no continuation.
    right->SetSubType(BARRIER_TYPE_GRATING);
    EXPECT_EQ(VertexCount(Frame(left)), 4u * 12u);
    Factory().DeleteItem(right, true);

    // Reaching into a solid voxel on the right: its one open voxel gets a
    // bar against the solid one too.
    left->SetSubType(BARRIER_TYPE_GRATING);
    editorworld::SetSolid(v + kUp + kEastRight, true);
    CItemBarrierAnchor* wide = AddBarrier(v + kUp, BARRIER_TYPE_GLASS, kEast, {1, 0, 0});
    EXPECT_EQ(VertexCount(Frame(wide)), 4u * 12u);
}

// The bars of a barrier's voxel that another barrier owns are drawn by
// that barrier only; a barrier with a blocking error still draws what no
// one else owns, in red.
TEST_F(BarrierDrawing, OwnersDrawTheirVoxelsAndErrorsShowInRed)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* first = AddBarrier(v);
    CItemBarrierAnchor* second = AddBarrier(v);
    EXPECT_EQ(VertexCount(Frame(first)), 48u);
    EXPECT_TRUE(Frame(second).empty());
    EXPECT_TRUE(Panels(second).empty());

    // Each passes over the other's blocking error, never its own.
    first->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    EXPECT_EQ(VertexCount(Frame(first)), 48u);
    EXPECT_EQ(VertexCount(Frame(second)), 48u);
    second->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, true);
    EXPECT_EQ(VertexCount(Frame(first)), 48u);
    EXPECT_EQ(VertexCount(Frame(second)), 48u);
    Factory().DeleteItem(second, true);

    const std::vector<standin::RecordedDraw> red = Frame(first);
    ASSERT_EQ(red.size(), 1u);
    // The top, then the two slopes of the y bars (lifted by 30 and 15) and
    // of the z bars (by 60 and 30).
    const std::set<std::vector<int>> redShades = {
        {255, 100, 100, 255}, {220, 130, 130, 255}, {165, 115, 115, 255}, {250, 160, 160, 255}, {180, 130, 130, 255},
    };
    EXPECT_EQ(ColoursOf(red[0]), redShades);

    first->SetErrorFlag(ITEM_ERROR_INVALID_POSITION, false);
    first->SetSubType(BARRIER_TYPE_GRATING);
    const std::set<std::vector<int>> greyShades = {
        {150, 150, 150, 150}, {130, 130, 130, 255}, {90, 90, 90, 255}, {160, 160, 160, 255}, {105, 105, 105, 255},
    };
    EXPECT_EQ(ColoursOf(Frame(first)[0]), greyShades);
}

TEST_F(BarrierDrawing, FrameBarsArePickedAsTheBarrierAndItsVoxel)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* glass = AddBarrier(v);
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    ImmDraw_RenderMode(IMMDRAW_SELECT);
    Render().ClearRecording();
    ImmDraw_PushName(0);
    glass->DrawFrame();
    ImmDraw_PopName();
    ASSERT_EQ(Draws().size(), 4u) << "one batch per bar";
    std::set<uint32_t> faces;
    for (const standin::RecordedDraw& bar : Draws())
    {
        ASSERT_EQ(bar.names.size(), 7u);
        EXPECT_EQ(bar.names[0], unsigned(RENDER_NAME_NO_MOVE_MODEL));
        EXPECT_EQ(std::vector<uint32_t>(bar.names.begin() + 1, bar.names.begin() + 6),
                  (std::vector<uint32_t>{unsigned(glass->GetID()), 2, 3, 1, 0}));
        faces.insert(bar.names[6]);
        EXPECT_EQ(ColoursOf(bar), (std::set<std::vector<int>>{{255, 255, 255, 255}}));
    }
    const std::set<uint32_t> inPlane = {unsigned(OrientationFromNormal(-kUp)), unsigned(OrientationFromNormal(kUp)),
                                        unsigned(OrientationFromNormal(kEastRight)),
                                        unsigned(OrientationFromNormal(-kEastRight))};
    EXPECT_EQ(faces, inPlane);
    EXPECT_TRUE(Render().NameStack().empty()) << "every pushed name is popped";
}

// Panels are pick targets only for an item that may stand on barriers,
// dragged, and accepting the face the panel shows the camera.
TEST_F(BarrierDrawing, PanelsArePickedOnlyWhileAnAnchorableItemIsDragged)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* glass = AddBarrier(v);
    IntVector3D angles;
    CEditorItemBase* cube = Factory().CreateItemByType(CUtlText("ITEM_CUBE"), IntVector3D(4, 4, 1), angles);
    CEditorItemBase* button = Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(4, 2, 1), angles);
    ASSERT_TRUE(cube && button);
    ImmDraw_RenderMode(IMMDRAW_SELECT);

    struct Case
    {
        const char* what;
        CEditorItemBase* selected;
        int interaction;
        int invalidSurface;
        QVector3D view;
        bool picked;
    } const cases[] = {
        {"cube dragged, seen from the west", cube, INTERACTION_ITEM_DRAG, 0, {1, 0, 0}, true},
        {"cube copied, seen from the east", cube, INTERACTION_COPY_DRAG, 0, {-1, 0, 0}, true},
        {"cube selected, not dragged", cube, INTERACTION_IDLE, 0, {1, 0, 0}, false},
        {"cube that refuses walls", cube, INTERACTION_ITEM_DRAG, INVALID_SURFACE_WALL, {1, 0, 0}, false},
        {"button dragged", button, INTERACTION_ITEM_DRAG, 0, {1, 0, 0}, false},
        {"nothing selected", nullptr, INTERACTION_ITEM_DRAG, 0, {1, 0, 0}, false},
        {"the barrier itself", glass, INTERACTION_ITEM_DRAG, 0, {1, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Factory().SetCurrentItem(c.selected);
        editorworld::SetInteractionState(c.interaction);
        cube->GetDefinition()->invalidSurface = c.invalidSurface;
        Look(c.view);
        const std::vector<standin::RecordedDraw> panels = Panels(glass, PASS_BIT_PICKING);
        if (!c.picked)
        {
            EXPECT_TRUE(panels.empty());
            continue;
        }
        ASSERT_EQ(panels.size(), 1u);
        // Seen from the west the panel's west face is hit, named after the
        // voxel in front of it.
        const bool fromWest = c.view.x > 0.0f;
        const IntVector3D named = fromWest ? v - kEast : v;
        EXPECT_EQ(panels[0].names,
                  (std::vector<uint32_t>{RENDER_NAME_ITEM_SURFACE,
                                         unsigned(OrientationFromNormal(fromWest ? -kEast : kEast)),
                                         unsigned(named.x), unsigned(named.y), unsigned(named.z), 0}));
        EXPECT_EQ(ColoursOf(panels[0]), (std::set<std::vector<int>>{{255, 255, 255, 255}}));
    }
}

TEST_F(BarrierDrawing, GlassIsBrightestSeenHeadOnAndFadesWhenNotSelected)
{
    CItemBarrierAnchor* glass = AddBarrier(IntVector3D(2, 3, 1));
    struct Case
    {
        QVector3D view;
        int selection;
        std::vector<int> colour;
    } const cases[] = {
        {{1, 0, 0}, kItemSelected, {58, 164, 240, 120}},
        {{-1, 0, 0}, kItemSelected, {58, 164, 240, 120}},
        {{0, 1, 0}, kItemSelected, {43, 123, 180, 120}},
        {{0, 1, 0}, kItemNotSelected, {43, 123, 180, 36}},
    };
    for (const Case& c : cases)
    {
        glass->SetSelectionState(c.selection);
        Look(c.view);
        const std::vector<standin::RecordedDraw> panels = Panels(glass);
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(ColoursOf(panels[0]), std::set<std::vector<int>>{c.colour});
    }
    // A selected extent lights the whole barrier up.
    glass->SetSelectionState(kItemNotSelected);
    glass->GetExtent(0)->SetSelectionState(kItemSelected);
    EXPECT_EQ(ColoursOf(Panels(glass)[0]), (std::set<std::vector<int>>{{43, 123, 180, 120}}));
}

TEST_F(BarrierDrawing, GratingPanelsUseTheGrateTexture)
{
    editorworld::SetTextureCacheCount(3);
    editorworld::StartViewport();
    CItemBarrierAnchor* grating = AddBarrier(IntVector3D(2, 3, 1), BARRIER_TYPE_GRATING, kEast, {1, 0, 0});
    const std::vector<standin::RecordedDraw> panels = Panels(grating);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].vertices.size(), 2u * 2u * 12u) << "two voxels, two faces, four triangles each";
    EXPECT_EQ(ColoursOf(panels[0]), (std::set<std::vector<int>>{{255, 255, 255, 255}}));
    EXPECT_EQ(ImmDraw_State().m_nBoundTexture, 3) << "the grate's row, the first the start-up registers";
}

TEST_F(BarrierDrawing, GuideLinesCrossTheSelectedBarrier)
{
    const IntVector3D v(2, 3, 1);
    CItemBarrierAnchor* glass = AddBarrier(v, BARRIER_TYPE_GLASS, kEast, {1, 2, 1});
    editorworld::SetRenderPassBits(kNormalTranslucent);
    Render().ClearRecording();
    glass->DrawSpanGuides(false);
    EXPECT_TRUE(Draws().empty()) << "not selected";

    glass->SetSelectionState(kItemSelected);
    glass->DrawSpanGuides(false);
    ASSERT_EQ(Draws().size(), 2u) << "wide, then thin";
    EXPECT_EQ(ColoursOf(Draws()[0]), (std::set<std::vector<int>>{{97, 190, 237, 115}}));
    EXPECT_EQ(ColoursOf(Draws()[1]), (std::set<std::vector<int>>{{224, 239, 246, 225}}));
    // The thin lines: right edge to left edge, bottom edge to top edge, on the panel.
    const std::vector<QVector3D> ends = drawtest::Positions(Draws()[1]);
    ASSERT_EQ(ends.size(), 4u);
    const float x = 2.05f;
    const QVector3D expected[4] = {{x, 2.0f, 1.5f}, {x, 5.0f, 1.5f}, {x, 3.5f, 1.0f}, {x, 3.5f, 4.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(ends[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(ends[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(ends[i].z, expected[i].z, 1e-5f) << i;
    }
    EXPECT_EQ(g_nLineWidth, 1);

    Render().ClearRecording();
    glass->SetSubType(BARRIER_TYPE_GRATING);
    glass->DrawThirdPass();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(ColoursOf(Draws()[0]), (std::set<std::vector<int>>{{255, 241, 183, 70}}));

    // The passes draw only in the normal pass.
    editorworld::SetRenderPassBits(PASS_BIT_GLOW | PASS_BIT_TRANSLUCENT);
    Render().ClearRecording();
    glass->DrawSecondPass();
    glass->DrawThirdPass();
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
