// The connection view: its anchor on the source item, the band it draws to
// the pointer for a target that can or cannot take the connection, nothing
// while the source lies behind the eye, and items the item manager takes
// away.
#include <gtest/gtest.h>

#include <vector>

#include "cellwright/ui/editoruiconnectionview.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/tests/uitestworld.h"

namespace {

// Fixture with a source and two possible targets in one row of voxels. The source and m_pSender
// are built with the same connection flags, so they cannot be joined, while m_pReceiver has the
// opposite ones and can take the connection.
class ConnectionViewTest : public uitest::MenuUITest
{
protected:
    void SetUp() override
    {
        MenuUITest::SetUp();
        Manager().Init(kScreenWidth, kScreenHeight);
        m_pView = Manager().GetConnectionView();
        editorworld::ItemSpec spec = editorworld::ConnectableSpec(true, false);
        spec.voxel = IntVector3D(2, 3, 1);
        m_pSource = editorworld::AddItem(spec);
        spec = editorworld::ConnectableSpec(false, true);
        spec.voxel = IntVector3D(6, 3, 1);
        m_pReceiver = editorworld::AddItem(spec);
        spec = editorworld::ConnectableSpec(true, false);
        spec.voxel = IntVector3D(8, 3, 1);
        m_pSender = editorworld::AddItem(spec);
        // The view is switched on by hand here, and the tests start from that state; the last one
        // checks that the view switches itself off.
        m_pView->SetVisible(true);
        m_pView->SetActive(true);
    }

    // Paints once with the pointer there and returns that paint's draws alone. It runs no Think,
    // so a test that changes the view's depth has to call Think itself first.
    std::vector<uitest::Draw> PaintWithPointerAt(int x, int y)
    {
        Manager().SetMousePosition(x, y);
        m_View.m_Draws.clear();
        m_pView->Paint();
        return m_View.m_Draws;
    }

    CEditorUIConnectionView* m_pView = nullptr;
    CEditorItemBase* m_pSource = nullptr;
    CEditorItemBase* m_pReceiver = nullptr;
    CEditorItemBase* m_pSender = nullptr;
};

// The recording view puts a world point at ten pixels a unit across x and y.
TEST_F(ConnectionViewTest, TheAnchorIsTheMiddleOfTheSourcesVoxelHalfAVoxelOffItsFace)
{
    struct Case
    {
        IntVector3D up;
        int x, y;
    };
    // The middle of voxel (2, 3) is (2.5, 3.5), seen at (25, 35). The anchor lies half a voxel
    // from it against the up direction: up along +x gives 2.5 - 0.5 = 2.0 and so 20, up along -y
    // gives 3.5 + 0.5 = 4.0 and so 40. Up along z changes neither coordinate in this projection.
    for (const Case& c : {Case{IntVector3D(0, 0, 1), 25, 35}, Case{IntVector3D(1, 0, 0), 20, 35},
                          Case{IntVector3D(0, -1, 0), 25, 40}})
    {
        editorworld::ItemSpec spec = editorworld::ConnectableSpec(true, false);
        spec.voxel = IntVector3D(2, 3, 1);
        spec.up = c.up;
        m_pView->SetSource(editorworld::AddItem(spec));
        int x = 0, y = 0;
        // Read with no Think in between, so the anchor must already be right once SetSource has
        // returned.
        m_pView->GetAnchor(&x, &y);
        EXPECT_EQ(x, c.x) << c.up.x << c.up.y << c.up.z;
        EXPECT_EQ(y, c.y) << c.up.x << c.up.y << c.up.z;
        EXPECT_TRUE(m_pView->IsAnchorInFront());
    }
}

// The band is an L: a bar across from the anchor to the pointer's column, then a bar down or up to
// the pointer. For a recorded thick line, x and y are its start while w and h hold its end point,
// not a size.
TEST_F(ConnectionViewTest, TheBandIsBrightAndThickWithSquaresOnlyForATargetThatCanTakeTheConnection)
{
    const ColorRGBA dim = {32, 106, 112, 230}, bright = {0, 208, 214, 255};
    m_pView->SetSource(m_pSource);  // anchor (25, 35), above the pointer
    struct Case
    {
        CEditorItemBase* target;
        bool connectable;
    };
    // No target and a target that cannot take the connection must look the same, so both rows
    // expect the dim style.
    for (const Case& c : {Case{nullptr, false}, Case{m_pSender, false}, Case{m_pReceiver, true}})
    {
        m_pView->SetTarget(c.target);
        const std::vector<uitest::Draw> draws = PaintWithPointerAt(200, 100);
        const ColorRGBA colour = c.connectable ? bright : dim;
        const int thickness = c.connectable ? 4 : 2;
        for (const uitest::Draw& draw : draws)
            EXPECT_EQ(draw.colour, colour) << c.connectable;
        std::vector<uitest::Draw> bars, squares;
        // Thick lines go to bars and whatever else was drawn to squares, which lets the dim case
        // prove that no filled square slipped in.
        for (const uitest::Draw& draw : draws)
            (draw.kind == "thickline" ? bars : squares).push_back(draw);
        ASSERT_GE(bars.size(), 2u);
        EXPECT_EQ(bars[0].x, 25);
        EXPECT_EQ(bars[0].y, 35);
        // The bar runs on by its own thickness, to 202 or 204, which closes the corner with the
        // upright bar. That one starts a pixel lower, at 36.
        EXPECT_EQ(bars[0].w, 200 + thickness) << "across, past the pointer's column";
        EXPECT_EQ(bars[0].h, 35);
        EXPECT_EQ(bars[1].x, 200);
        EXPECT_EQ(bars[1].y, 36);
        EXPECT_EQ(bars[1].h, 100 - 6) << "down to just above the pointer";
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(bars[i].thickness, thickness);
        if (c.connectable)
        {
            ASSERT_EQ(squares.size(), 2u);
            EXPECT_EQ(squares[0].kind, "filled");
            // Both squares are centred on their point: 25 - 7 = 18 for the 14-pixel one at the
            // anchor, 200 - 11 = 189 for the 22-pixel one at the pointer.
            EXPECT_EQ((std::vector<int>{squares[0].x, squares[0].y, squares[0].w, squares[0].h}),
                      (std::vector<int>{18, 28, 14, 14}));
            EXPECT_EQ((std::vector<int>{squares[1].x, squares[1].y, squares[1].w, squares[1].h}),
                      (std::vector<int>{189, 89, 22, 22}));
            EXPECT_EQ(bars.size(), 2u);
        }
        else
        {
            EXPECT_TRUE(squares.empty());
            // A hollow square of four 2-pixel bars around the pointer.
            ASSERT_EQ(bars.size(), 6u);
            // The left side stands 7 pixels from the pointer, at x = 193, and runs from 93 to 107.
            // The right side at x = 207 is recorded from its lower end, 109, up to 93.
            EXPECT_EQ((std::vector<int>{bars[2].x, bars[2].y, bars[2].w, bars[2].h}),
                      (std::vector<int>{193, 93, 193, 107}));
            EXPECT_EQ((std::vector<int>{bars[4].x, bars[4].y, bars[4].w, bars[4].h}),
                      (std::vector<int>{207, 109, 207, 93}));
        }
    }

    // Below the pointer the vertical bar stops 8 pixels past it instead.
    m_pView->SetTarget(nullptr);
    const std::vector<uitest::Draw> draws = PaintWithPointerAt(10, 10);
    // With the pointer on the left, the bar ends exactly at its column; the extra thickness is
    // added when the band runs to the right.
    EXPECT_EQ(draws.at(0).w, 10) << "the pointer is left of the anchor";
    EXPECT_EQ(draws.at(1).h, 10 + 8);
}

// A point behind the eye would still project to some screen position, so the view has to test the
// depth as well. Depth 0 already counts as not in front.
TEST_F(ConnectionViewTest, NothingIsDrawnWhileTheSourceLiesAtOrBehindTheEye)
{
    m_pView->SetSource(m_pSource);
    m_pView->SetTarget(m_pReceiver);
    for (float depth : {0.0f, -3.0f})
    {
        m_View.m_flDepth = depth;
        m_pView->Think();
        EXPECT_FALSE(m_pView->IsAnchorInFront()) << depth;
        EXPECT_TRUE(PaintWithPointerAt(200, 100).empty()) << depth;
    }
    // The state is not sticky: source and target were kept, so the band returns after the next
    // Think.
    m_View.m_flDepth = 2.0f;
    m_pView->Think();
    EXPECT_FALSE(PaintWithPointerAt(200, 100).empty()) << "back in front";
}

TEST_F(ConnectionViewTest, AnItemTakenAwayIsDroppedAndLosingTheSourceHidesTheBand)
{
    m_pView->SetSource(m_pSource);
    m_pView->SetTarget(m_pReceiver);
    // The view is told about removed items it never referred to, and must then leave its own
    // pointers alone.
    Manager().OnItemRemoved(m_pSender);
    EXPECT_EQ(m_pView->GetTarget(), m_pReceiver) << "an item it does not show";

    Manager().OnItemRemoved(m_pReceiver);
    EXPECT_EQ(m_pView->GetTarget(), nullptr);
    EXPECT_TRUE(m_pView->IsVisible());
    EXPECT_FALSE(PaintWithPointerAt(200, 100).empty()) << "the band alone";

    // The source goes last, after the band was shown to survive without a target. With no source
    // there is no anchor, so the view clears the pointer and turns itself off instead of waiting
    // for another source.
    Manager().OnItemRemoved(m_pSource);
    EXPECT_EQ(m_pView->GetSource(), nullptr);
    EXPECT_FALSE(m_pView->IsVisible());
    EXPECT_FALSE(m_pView->IsActive());
    EXPECT_TRUE(PaintWithPointerAt(200, 100).empty());
}

}  // namespace
