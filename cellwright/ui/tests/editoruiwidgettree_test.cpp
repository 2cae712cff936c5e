// The UI manager with its widget tree: what Init builds, how a press closes
// menus and the palette before it reaches the widgets, the hover test, the
// chrome's fade, painting, the region under a point and the connection view.
#include <gtest/gtest.h>

#include <wchar.h>

#include <string>
#include <utility>
#include <vector>

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruibordercontrols.h"
#include "cellwright/ui/editoruiconnectionview.h"
#include "cellwright/ui/editoruidraggablebutton.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimainmenu.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/editoruitoolbar.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "foundation/utltext.h"

namespace {

using uitest::Log;
using uitest::Mouse;
using Strings = std::vector<std::string>;

class WidgetTreeTest : public uitest::MenuUITest
{
protected:
    void SetUp() override
    {
        MenuUITest::SetUp();
        Manager().Init(kScreenWidth, kScreenHeight);
    }

    // A menu open at (x, y) with one titled submenu holding one entry, so
    // that it covers a rectangle there.
    CEditorUIMenu* OpenMenuAt(CEditorUIMenu* menu, int x, int y)
    {
        CEditorUISubMenu* subMenu = new CEditorUISubMenu("#QUINDLE2_Trialsmith_Title");
        subMenu->AddEntry(new CEditorUISubMenuItem("#QUINDLE2_Trialsmith_Entry", subMenu));
        menu->AddSubMenu(subMenu);
        menu->ShowAt(x, y, kScreenWidth, kScreenHeight);
        menu->SetActive(true);
        return menu;
    }

    // Puts the widget at that rectangle and logs its press, click and move
    // callbacks under its own slot numbers.
    static void PlaceLogged(CEditorUIPanel* widget, int x, int y, int w, int h)
    {
        widget->SetPos(x, y);
        widget->SetSize(w, h);
        for (int slot : {UI_CALLBACK_PRESSED, UI_CALLBACK_CLICKED, UI_CALLBACK_MOVED})
            widget->SetCallback(slot, uitest::LogCallback);
    }

    // A sender and a receiver that may be connected.
    static std::pair<CEditorItemBase*, CEditorItemBase*> ConnectablePair()
    {
        editorworld::ItemSpec spec = editorworld::ConnectableSpec(true, false);
        spec.voxel = IntVector3D(1, 1, 0);
        CEditorItemBase* sender = editorworld::AddItem(spec);
        spec = editorworld::ConnectableSpec(false, true);
        spec.voxel = IntVector3D(3, 1, 0);
        return {sender, editorworld::AddItem(spec)};
    }

    // The palette open, with no slide.
    void ExpandPaletteAtOnce()
    {
        editorworld::SetUIAnimationsEnabled(false);
        Manager().GetPalette()->Expand();
        editorworld::SetUIAnimationsEnabled(true);
    }
};

TEST_F(WidgetTreeTest, InitBuildsTheWidgetsAndInactiveMenusAndLoadsTheImagesInOrder)
{
    CEditorUIManager& ui = Manager();
    ASSERT_NE(ui.GetMainMenu(), nullptr);
    ASSERT_NE(ui.GetPalette(), nullptr);
    ASSERT_NE(ui.GetToolbar(), nullptr);
    ASSERT_NE(ui.GetConnectionView(), nullptr);
    ASSERT_NE(ui.GetBorderControls(), nullptr);
    ASSERT_NE(ui.GetBudgetBar(), nullptr);
    EXPECT_FALSE(ui.GetContextMenu()->IsActive());
    for (int menu = 0; menu < kDropDownMenuCount; ++menu)
    {
        ASSERT_NE(ui.GetDropDownMenu(menu), nullptr);
        EXPECT_FALSE(ui.GetDropDownMenu(menu)->IsActive()) << menu;
    }
    EXPECT_EQ(ui.GetDropDownMenu(3), nullptr);

    // The palette, main menu and toolbar leave presses to their buttons.
    EXPECT_FALSE(ui.GetPalette()->CapturesOnPress());
    EXPECT_FALSE(ui.GetMainMenu()->CapturesOnPress());
    EXPECT_FALSE(ui.GetToolbar()->CapturesOnPress());
    EXPECT_FALSE(ui.GetBorderControls()->CapturesOnPress());

    const Strings expected = {
        "palette/undo_arrow.png",
        "palette/redo_arrow.png",
        "palette/checkbox_checked.png",
        "palette/checkbox_unchecked.png",
        "palette/checkbox_partial.png",
        "palette/menu_item_checkmark.png",
        "palette/extrude_icon.png",
        "palette/carve_icon.png",
        "palette/timer_button_up.png",
        "palette/timer_button_down.png",
        "palette/flyout_menu_icon.png",
        "palette/menu_item_radiobutton_unselected.png",
        "palette/item_error_icon.png",
        "palette/lcd_start.png",
        "palette/lcdnoreset.png",
        "palette/lcdtimer.png",
        "palette/lcd_null.png",
        "palette/lcd0000.png",
        "palette/lcd0001.png",
        "palette/lcd0002.png",
        "palette/lcd0003.png",
        "palette/lcd0004.png",
        "palette/lcd0005.png",
        "palette/lcd0006.png",
        "palette/lcd0007.png",
        "palette/lcd0008.png",
        "palette/lcd0009.png",
        // Then the widgets' own, as each Init asks.
        "palette/mainmenu.png",
        "palette/_blank.png",  // the palette's empty slots
        "palette/toolbar_play.png",
        "palette/toolbar_undo.png",
        "palette/toolbar_redo.png",
        "palette/toolbar_view.png",
        "palette/menu_rounded_edge.png",
        "palette/budget_warning.png",
        "palette/budget_error.png",
    };
    ASSERT_EQ(m_View.m_TextureIds.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m_View.m_TextureIds[expected[i]], int(i) + 1) << expected[i];
    for (int image = 0; image < kUIImageCount; ++image)
        EXPECT_EQ(ui.GetImage(image), image + 1);

    int width = 0, height = 0;
    ui.GetScreenSize(&width, &height);
    EXPECT_EQ(width, kScreenWidth);
    EXPECT_EQ(height, kScreenHeight);
}

TEST_F(WidgetTreeTest, APressOutsideAnOpenMenuClosesItAndReachesTheWidgetsUnderItInTheSameEvent)
{
    CEditorUIManager& ui = Manager();
    PlaceLogged(ui.GetToolbar(), 400, 0, 200, 40);
    CEditorUIMenu* file = OpenMenuAt(ui.GetDropDownMenu(0), 10, 100);
    ASSERT_FALSE(file->IsPointInside(450, 20));
    ExpandPaletteAtOnce();
    Log().clear();

    ui.OnMousePressed(Mouse(450, 20, true));
    EXPECT_FALSE(file->IsActive());
    EXPECT_EQ(Log(), (Strings{"cb6", "cb1 0"})) << "the toolbar got the press";
    EXPECT_EQ(ui.GetPalette()->GetSlideState(), kPaletteSlideCollapsing) << "animated, as it lay off the palette";

    // The context root also drops what it held, and a pending tractor-beam
    // connection is made then.
    const auto [sender, receiver] = ConnectablePair();
    ui.ShowTractorBeamConnectionMenu(sender, receiver);
    CEditorUIMenu* context = ui.GetContextMenu();
    ASSERT_TRUE(context->IsActive());
    ui.OnMousePressed(Mouse(450, 20, true));
    EXPECT_FALSE(context->IsActive());
    EXPECT_TRUE(context->GetSubMenus().IsEmpty());
    EXPECT_NE(g_EditorItemFactory.FindConnection(sender, receiver), nullptr);
}

TEST_F(WidgetTreeTest, AnOpenMenuKeepsMovesAndPressesInsideItFromTheWidgetsUnderIt)
{
    CEditorUIManager& ui = Manager();
    CEditorUIMenu* edit = OpenMenuAt(ui.GetDropDownMenu(1), 10, 200);
    const int x = edit->GetX() + 5, y = edit->GetY() + 5;
    ASSERT_TRUE(edit->IsPointInside(x, y));
    // The open palette and the toolbar lie under the menu.
    PlaceLogged(ui.GetPalette(), 0, 0, 400, kScreenHeight);
    PlaceLogged(ui.GetToolbar(), 0, 0, 400, kScreenHeight);
    ExpandPaletteAtOnce();
    ASSERT_TRUE(ui.GetPalette()->IsPointOverPalette(x, y));
    Log().clear();

    ui.OnMouseMoved(Mouse(x, y));
    ui.OnMousePressed(Mouse(x, y, true));
    ui.OnMouseReleased(Mouse(x, y));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(edit->IsActive());
    EXPECT_TRUE(ui.GetPalette()->IsExpanded()) << "the press lay on the palette";
    EXPECT_EQ(ui.GetPalette()->GetSlideState(), kPaletteSlideIdle);
}

TEST_F(WidgetTreeTest, APressOnEmptySpaceIsLeftToTheView)
{
    EXPECT_FALSE(Manager().OnMousePressed(Mouse(700, 500, true)));
    EXPECT_FALSE(Manager().OnMouseReleased(Mouse(700, 500)));
    EXPECT_EQ(Manager().GetCapturedWidget(), nullptr);
}

TEST_F(WidgetTreeTest, TheHoverTestRunsOnceThePointerMovedAndCountsOnlyWidgetsThatTakePressesAndOpenMenus)
{
    CEditorUIManager& ui = Manager();
    CEditorUIPanel* button = ui.CreatePushButton();
    button->SetPos(100, 100);
    button->SetSize(50, 50);
    ui.GetPalette()->SetPos(0, 0);
    ui.GetPalette()->SetSize(60, kScreenHeight);

    ui.SetMousePosition(120, 120);
    ui.Think();
    EXPECT_FALSE(ui.IsMouseOverUI()) << "no move has reached the widgets yet";

    struct Case
    {
        const char* what;
        int x, y;
        bool over;
    };
    const Case cases[] = {
        {"a button", 110, 110, true},
        {"the palette, which takes no presses", 20, 300, false},
        {"empty space", 700, 500, false},
    };
    for (const Case& c : cases)
    {
        ui.OnMouseMoved(Mouse(c.x, c.y));
        EXPECT_FALSE(c.over && ui.IsMouseOverUI()) << c.what << ": not before the step";
        ui.Think();
        EXPECT_EQ(ui.IsMouseOverUI(), c.over) << c.what;
    }

    // A stored position counts from now on, with no further move.
    ui.SetMousePosition(110, 110);
    ui.Think();
    EXPECT_TRUE(ui.IsMouseOverUI());
    button->SetVisible(false);
    ui.Think();
    EXPECT_FALSE(ui.IsMouseOverUI()) << "a hidden button";

    CEditorUIMenu* help = OpenMenuAt(ui.GetDropDownMenu(2), 500, 300);
    ui.SetMousePosition(help->GetX() + 5, help->GetY() + 5);
    ui.Think();
    EXPECT_TRUE(ui.IsMouseOverUI()) << "an open menu";
}

// The chrome fades only while the host services say the editor shows.
class ChromeFade : public WidgetTreeTest
{
protected:
    void SetUp() override
    {
        WidgetTreeTest::SetUp();
        editorworld::SetEditorShown(true);
    }

    // Steps the clock to the time and lets the widgets think with the
    // pointer in that camera zone.
    float FadeAt(double time, int zone)
    {
        g_EditorTime = time;
        m_View.m_nCameraZone = zone;
        Manager().Think();
        return Manager().GetFade();
    }
};

TEST_F(ChromeFade, TheChromeFadesInOverACameraZoneAndOutAfterLeavingItOverAFifthOfASecond)
{
    struct Step
    {
        double time;
        int zone;
        float fade;
    };
    const Step steps[] = {
        {0.0, 0, 0.0f},
        {1.0, 3, 0.0f},   // entering starts the fade-in
        {1.1, 3, 0.5f},
        {1.3, 3, 1.0f},
        {1.4, 1, 1.0f},   // another zone keeps it
        {2.0, 0, 1.0f},   // leaving starts the fade-out from 1
        {2.05, 0, 0.75f},
        {2.1, 0, 0.5f},
        {2.3, 0, 0.0f},
        // A reversal during a fade jumps to the far end of the new one.
        {3.0, 4, 0.0f},
        {3.1, 4, 0.5f},
        {3.1, 0, 1.0f},
        {3.2, 0, 0.5f},
    };
    for (const Step& step : steps)
        EXPECT_NEAR(FadeAt(step.time, step.zone), step.fade, 1e-4f) << step.time << " zone " << step.zone;
}

TEST_F(ChromeFade, TheFadeIsZeroAtOnceWhileTheEditorIsHiddenAndOneWhileADropDownMenuIsOpen)
{
    FadeAt(1.0, 3);
    EXPECT_NEAR(FadeAt(1.3, 3), 1.0f, 1e-4f);
    editorworld::SetEditorShown(false);
    EXPECT_EQ(FadeAt(1.31, 3), 0.0f);
    editorworld::SetEditorShown(true);

    Manager().SetFade(0.25f);
    EXPECT_EQ(Manager().GetFade(), 0.25f);
    Manager().GetDropDownMenu(1)->SetActive(true);
    EXPECT_EQ(Manager().GetFade(), 1.0f);
    Manager().GetContextMenu()->SetActive(true);
    Manager().GetDropDownMenu(1)->SetActive(false);
    EXPECT_EQ(Manager().GetFade(), 0.25f) << "the context menu is no drop-down";
}

TEST_F(WidgetTreeTest, TheRegionUnderAPointFollowsStripsToolbarMainMenuPaletteInThatOrder)
{
    CEditorUIManager& ui = Manager();
    CEditorUIPanel* const widgets[] = {ui.GetToolbar(), ui.GetMainMenu()};
    // A pan strip wins over the widgets under it.
    for (CEditorUIPanel* widget : widgets)
    {
        widget->SetPos(0, 0);
        widget->SetSize(kScreenWidth, 100);
    }
    EXPECT_EQ(ui.GetRegionAtPoint(kScreenWidth - 1, 50), UI_REGION_PAN_STRIP);
    // All three widgets cover the point, which lies on the palette's handle.
    const int x = 5, y = kScreenHeight / 2;
    ASSERT_TRUE(ui.GetPalette()->IsPointInHandle(x, y));
    for (CEditorUIPanel* widget : widgets)
        widget->SetPos(0, y - 50);
    EXPECT_EQ(ui.GetRegionAtPoint(x, y), UI_REGION_TOP);
    ui.GetToolbar()->SetPos(500, 0);
    EXPECT_EQ(ui.GetRegionAtPoint(x, y), UI_REGION_MAIN_MENU);
    ui.GetMainMenu()->SetPos(500, 0);
    EXPECT_EQ(ui.GetRegionAtPoint(x, y), UI_REGION_PALETTE);
    EXPECT_EQ(ui.GetRegionAtPoint(300, 300), UI_REGION_NONE);
}

TEST_F(WidgetTreeTest, AResizeLaysOutTheHiddenMenusToo)
{
    CEditorUIManager& ui = Manager();
    CEditorUISubMenu* subMenu = new CEditorUISubMenu("#QUINDLE2_Trialsmith_Title");
    ui.GetDropDownMenu(2)->AddSubMenu(subMenu);
    ASSERT_FALSE(ui.GetDropDownMenu(2)->IsActive());
    int width = 0, height = 0;
    subMenu->GetTitleLabel()->GetSize(&width, &height);
    EXPECT_EQ(height, editorworld::kTextPixelHeight);

    // The scheme gives the title font taller glyphs.
    const int titleFontHandle = *ui.GetFontHandle(3);
    editorworld::SetFontTextHeight(titleFontHandle, 30);
    ui.SetScreenSize(800, 600);
    subMenu->GetTitleLabel()->GetSize(&width, &height);
    EXPECT_EQ(height, 30);
}

TEST_F(WidgetTreeTest, ClosingAllMenusAsksEachToCloseAndMakesAPendingTractorBeamConnection)
{
    CEditorUIManager& ui = Manager();
    EXPECT_FALSE(ui.CloseAllMenus()) << "none was open";

    CEditorUIMenu* file = OpenMenuAt(ui.GetDropDownMenu(0), 10, 100);
    EXPECT_TRUE(ui.CloseAllMenus());
    EXPECT_TRUE(file->IsCloseRequested());
    file->Think();
    EXPECT_FALSE(file->IsActive());

    const auto [sender, receiver] = ConnectablePair();
    ui.ShowTractorBeamConnectionMenu(sender, receiver);
    ui.CloseAllMenus();
    EXPECT_FALSE(ui.IsConnectionPending());
    EXPECT_NE(g_EditorItemFactory.FindConnection(sender, receiver), nullptr);
}

TEST_F(WidgetTreeTest, StartingAPlacementClosesThePaletteAndReleasesACaptureOnlyFromAHiddenWidget)
{
    CEditorUIManager& ui = Manager();
    CEditorUIDraggableButton* button = ui.CreateDraggableButton();
    EXPECT_EQ(button->GetPalette(), ui.GetPalette());
    int type = 0, subtype = 0;
    button->GetPaletteItem(&type, &subtype);
    EXPECT_EQ(type, -1) << "an empty slot";

    ui.SetCapturedWidget(button);
    ui.GetPalette()->Expand();
    ASSERT_EQ(ui.GetPalette()->GetSlideState(), kPaletteSlideExpanding);
    ui.CollapsePaletteAndReleaseCapture();
    EXPECT_FALSE(ui.GetPalette()->IsExpanded()) << "closed at once, with no slide";
    EXPECT_EQ(ui.GetPalette()->GetSlideState(), kPaletteSlideIdle);
    EXPECT_EQ(ui.GetCapturedWidget(), button);
    button->SetVisible(false);
    ui.CollapsePaletteAndReleaseCapture();
    EXPECT_EQ(ui.GetCapturedWidget(), nullptr);
    EXPECT_FALSE(button->IsCaptured());
}

TEST_F(WidgetTreeTest, TheConnectionViewShowsFromTheSelectedItemAndHidesEmpty)
{
    CEditorUIManager& ui = Manager();
    CEditorUIConnectionView* view = ui.GetConnectionView();
    CEditorItemBase* source = editorworld::AddItem(editorworld::ConnectableSpec(true, false));
    CEditorItemBase* target = editorworld::AddItem(editorworld::ConnectableSpec(false, true));
    g_EditorItemFactory.SelectItem(source);

    view->SetTarget(target);
    ui.ShowConnectionView();
    EXPECT_TRUE(view->IsVisible());
    EXPECT_TRUE(view->IsActive());
    EXPECT_EQ(view->GetSource(), source);
    EXPECT_EQ(view->GetTarget(), nullptr);
    ui.SetConnectionViewTarget(target);
    EXPECT_EQ(view->GetTarget(), target);

    ui.HideConnectionView();
    EXPECT_FALSE(view->IsVisible());
    EXPECT_FALSE(view->IsActive());
    EXPECT_EQ(view->GetSource(), nullptr);
    EXPECT_EQ(view->GetTarget(), nullptr);
}

TEST_F(WidgetTreeTest, APaintDrawsWidgetsThenMenusAndQueuesEachVisibleLabelOnce)
{
    CEditorUIManager& ui = Manager();
    CEditorUIPanel* panel = ui.CreatePanel();
    panel->SetPos(1, 2);
    panel->SetSize(3, 4);
    const CEditorUISubMenu* subMenu = OpenMenuAt(ui.GetDropDownMenu(0), 10, 100)->GetSubMenus()[0];
    CEditorUILabel* label = ui.CreateLabel();
    label->SetText("#QUINDLE2_Trialsmith_Label", false);
    label->SetVisible(true);

    for (int paint = 0; paint < 2; ++paint)
    {
        m_View.m_Draws.clear();
        ui.Paint();
        // The panel's rectangle, then the menu's over it.
        size_t panelDraw = m_View.m_Draws.size(), menuDraw = m_View.m_Draws.size();
        for (size_t i = 0; i < m_View.m_Draws.size(); ++i)
        {
            const uitest::Draw& draw = m_View.m_Draws[i];
            if (draw.x == 1 && draw.y == 2 && draw.w == 3 && draw.h == 4)
                panelDraw = i;
            else if (draw.x == subMenu->GetX() && draw.y == subMenu->GetY() && menuDraw == m_View.m_Draws.size())
                menuDraw = i;
        }
        ASSERT_LT(menuDraw, m_View.m_Draws.size());
        EXPECT_LT(panelDraw, menuDraw);

        const CUtlDynArray<UITextDrawCommand>& queue = ui.GetTextDrawQueue();
        ASSERT_GT(queue.Count(), 0);
        // The free label comes last, after the menu's own texts, and once.
        EXPECT_STREQ(queue[queue.Count() - 1].text, L"#QUINDLE2_Trialsmith_Label");
        int labelRows = 0;
        for (int i = 0; i < queue.Count(); ++i)
            labelRows += wcscmp(queue[i].text, L"#QUINDLE2_Trialsmith_Label") == 0;
        EXPECT_EQ(labelRows, 1) << "paint " << paint;
    }
}

}  // namespace
