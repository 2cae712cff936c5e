// The palette driven by the host's mouse through the entry object's queue
// and the viewport: the handle opens the drawer, its buttons ignore the
// pointer until the drawer is fully open, a click starts placing the item
// and a press moved more than 8 pixels drags it out, either closing the
// drawer; the name line shows the hovered item's tooltip.
#include <gtest/gtest.h>

#include <wchar.h>

#include <string>
#include <vector>

#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruidraggablebutton.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

// The viewport's own UI manager with its widget tree on a 1024 x 768 screen,
// the editor clock at 0, and one palette item on slot 0 whose model the
// view has loaded; slot 1 is empty. Buttons are 64 pixels wide from x 25,
// rows start at y 120.
class QueuedPaletteTest : public ChamberInputTest
{
protected:
    static constexpr int kCubeModel = 41;

    void SetUp() override
    {
        ChamberInputTest::SetUp();
        editorworld::SetPaletteItemDefinitions({{"ITEM_CUBE_TEST", {{"palette/cube.png", "0 0 0", "#TIP_CUBE"}}}});
        g_EditorItemFactory.GetItemDefinition(0)->subTypes[0].models[0].modelInfo[0] = kCubeModel;
        editorworld::SetPickedHits({});
        g_pEditorUIManager = &Manager();
        uitest::GiveFontHandles(Manager());
        g_flEditorTime = 0.0;
        Manager().Init(1024, 768);
    }

    void TearDown() override
    {
        g_pEditorUIManager = nullptr;
        g_flEditorTime = 0.0;
        ChamberInputTest::TearDown();
    }

    static CEditorUIManager& Manager() { return GetEditorViewport()->GetUIManager(); }
    static CEditorUIPalette& Palette() { return *Manager().GetPalette(); }
    static CQJqEditorViewport& View() { return *GetEditorViewport(); }

    static void OpenAtOnce()
    {
        editorworld::SetUIAnimationsEnabled(false);
        Palette().Expand();
        editorworld::SetUIAnimationsEnabled(true);
    }

    static void ThinkAt(double time)
    {
        g_flEditorTime = time;
        Manager().Think();
    }

    // The middle of a slot's button.
    static int CentreX(int slot) { return 25 + (slot % 4) * 65 + 32; }
    static int CentreY(int slot) { return 120 + (slot / 4) * 65 + 32; }

    // The pointer rests on the slot's button, then presses there.
    void PressOn(int slot)
    {
        QueuedMove(CentreX(slot), CentreY(slot));
        QueuedPress(HOST_MOUSE_LEFT, CentreX(slot), CentreY(slot));
    }

    // What the name line would draw now: its text, or "(hidden)".
    static std::wstring HoverNameShown()
    {
        const CEditorUILabel* label = Palette().GetHoverNameLabel();
        if (!label->IsVisible())
            return L"(hidden)";
        Manager().Paint();
        int x = 0, y = 0;
        label->GetPos(&x, &y);
        const CUtlDynArray<UITextDrawCommand>& rows = Manager().GetTextDrawQueue();
        for (int i = 0; i < rows.Count(); ++i)
            if (rows[i].x == x && rows[i].y == y)
                return rows[i].text;
        return L"(no row)";
    }

    static size_t SoundCount() { return editorworld::SoundsPlayed().size(); }
    static std::string LastSound()
    {
        return editorworld::SoundsPlayed().empty() ? std::string() : editorworld::SoundsPlayed().back();
    }
};

TEST_F(QueuedPaletteTest, TheHandleOpensTheDrawerWhoseButtonsIgnorePressesMovesAndHoversUntilItIsFullyOpen)
{
    QueuedMove(5, 384);
    ASSERT_EQ(Palette().GetSlideState(), kPaletteSlideExpanding);
    EXPECT_EQ(LastSound(), "JqEditor.MenuFocus");
    const size_t sounds = SoundCount();

    // Hovered, pressed and dragged 20 pixels while the drawer slides.
    CEditorUIDraggableButton* button = Palette().GetSlotButton(0);
    PressOn(0);
    QueuedMove(CentreX(0) + 20, CentreY(0));
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(button->GetPressState(), kPushButtonIdle);
    EXPECT_EQ(SoundCount(), sounds);
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
    QueuedRelease(HOST_MOUSE_LEFT, CentreX(0), CentreY(0));
    EXPECT_EQ(g_InteractionState, INTERACTION_IDLE) << "no click either";
    EXPECT_TRUE(Palette().IsExpanded());

    // Open, a fresh entry is heard.
    ThinkAt(0.2);
    ASSERT_FALSE(Palette().IsNotFullyOpen());
    QueuedMove(CentreX(0), 700);
    QueuedMove(CentreX(0), CentreY(0));
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(SoundCount(), sounds + 1);
    EXPECT_EQ(LastSound(), "JqEditor.MenuFocus");
}

TEST_F(QueuedPaletteTest, AClickStartsPlacingAndAMoveOfMoreThanEightPixelsDragsTheItemOutEachClosingTheDrawer)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(2, 2, 0);
    CEditorItemBase* standing = editorworld::AddItem(spec);
    struct Case
    {
        const char* what;
        int dx, dy;
        int state;
    };
    const Case cases[] = {
        {"a click", 0, 0, INTERACTION_PLACING},
        {"moved 8 pixels, squared 64: still a click", 8, 0, INTERACTION_PLACING},
        {"moved to squared 65", 8, 1, INTERACTION_PALETTE_DRAG},
        {"moved to squared 65 up and left", -1, -8, INTERACTION_PALETTE_DRAG},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_EditorItemFactory.SelectItem(standing);
                OpenAtOnce();
        PressOn(0);
        const int x = CentreX(0) + c.dx, y = CentreY(0) + c.dy;
        QueuedMove(x, y);
        if (c.state == INTERACTION_PALETTE_DRAG)
        {
            EXPECT_EQ(g_InteractionState, INTERACTION_PALETTE_DRAG);
            EXPECT_EQ(View().GetPaletteState().draggedTypeIndex, 0);
        }
        else
        {
            EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
            QueuedRelease(HOST_MOUSE_LEFT, x, y);
            EXPECT_EQ(g_InteractionState, INTERACTION_PLACING);
            EXPECT_EQ(View().GetPaletteState().cursorGhost.model, kCubeModel);
        }
        EXPECT_EQ(LastSound(), "JqEditor.MenuSelect");
        EXPECT_EQ(g_EditorItemFactory.GetSelectedItem(), nullptr) << "the selection was cleared";
        EXPECT_FALSE(Palette().IsExpanded());
        EXPECT_EQ(Palette().GetSlideState(), kPaletteSlideIdle) << "closed at once";
        EXPECT_FALSE(Palette().GetSlotButton(0)->IsVisible());
        EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);

        if (c.state == INTERACTION_PALETTE_DRAG)
            QueuedRelease(HOST_MOUSE_LEFT, x, y);
        View().CancelInteraction();
        ASSERT_EQ(g_InteractionState, INTERACTION_IDLE);
    }
}

TEST_F(QueuedPaletteTest, AnEmptySlotPlaysTheFocusSoundAndAClickOrDragOnItOnlyClosesTheDrawer)
{
    for (int drag = 0; drag < 2; ++drag)
    {
        SCOPED_TRACE(drag ? "drag" : "click");
        OpenAtOnce();
        // Off the buttons first: the last run left the pointer on the
        // button it hid.
        QueuedMove(600, 700);
        const size_t sounds = SoundCount();
        PressOn(1);
        EXPECT_EQ(SoundCount(), sounds + 1);
        EXPECT_EQ(LastSound(), "JqEditor.MenuFocus");
        const int x = CentreX(1) + (drag ? 20 : 0);
        QueuedMove(x, CentreY(1));
        QueuedRelease(HOST_MOUSE_LEFT, x, CentreY(1));
        EXPECT_FALSE(Palette().IsExpanded());
        EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
        EXPECT_EQ(g_InteractionState, INTERACTION_IDLE);
        EXPECT_EQ(SoundCount(), sounds + 1) << "no select sound";
    }
}

TEST_F(QueuedPaletteTest, TheNameLineShowsTheHoveredButtonsTooltipLocalisedAndNothingForAnEmptySlot)
{
    editorworld::SetTranslation("#TIP_CUBE", L"Weighted cube");
    OpenAtOnce();
    struct Case
    {
        int slot;
        const wchar_t* shown;
    };
    const Case cases[] = {{0, L"Weighted cube"}, {1, L""}};
    for (const Case& c : cases)
    {
        // The name line follows the palette's own moves, after the button
        // has heard of the pointer.
        QueuedMove(CentreX(c.slot), CentreY(c.slot));
        QueuedMove(CentreX(c.slot) + 1, CentreY(c.slot));
        EXPECT_EQ(HoverNameShown(), c.shown) << c.slot;
        QueuedMove(89, CentreY(c.slot));  // the gap after the first column
        EXPECT_EQ(HoverNameShown(), L"(hidden)") << c.slot;
    }
}

TEST_F(QueuedPaletteTest, TheHandleLeavesTheDrawerShutWhileAnItemIsPlacedOrCopyDragged)
{
    for (int state : {INTERACTION_PLACING, INTERACTION_COPY_DRAG})
    {
        g_InteractionState = state;
        QueuedMove(5, 384);
        EXPECT_FALSE(Palette().IsExpanded()) << state;
        QueuedMove(600, 384);
    }
    g_InteractionState = INTERACTION_IDLE;
    QueuedMove(5, 384);
    EXPECT_TRUE(Palette().IsExpanded());
}

}  // namespace
