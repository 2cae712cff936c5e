// This program routes every allocation through the host allocator, so that
// its count of live blocks sees the widgets and label texts too.
#include <gtest/gtest.h>

#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruidraggablebutton.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/editoruitimeritem.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "standin/keel/testcontrol.h"

namespace {

using uitest::Mouse;

// Widgets of each kind, texts translated and not, queued rows, a press
// in flight: the manager's full set of things to free.
void BuildAndDestroyAManager()
{
    CEditorUIManager manager;
    g_pEditorUIManager = &manager;
    const int font = 1;
    manager.SetFontHandle(1, &font);

    CEditorUILabel* label = manager.CreateLabel();
    label->SetText("#QUINDLE2_Trialsmith_Known", true);
    label->AppendText(" and more", false);
    label->SetVisible(true);
    label->Paint();

    CEditorUIPushButton* button = manager.CreatePushButton();
    button->SetText("#QUINDLE2_Trialsmith_Unknown", 1);
    button->SetText("#QUINDLE2_Trialsmith_Known", 1);
    button->SetPos(0, 0);
    manager.CreatePanel()->SetSize(500, 500);
    manager.OnMousePressed(Mouse(5, 5, true));
}

// A menu of every kind of entry, one of them with its flyout open and a
// press on it in flight, and a second menu emptied once and filled again.
void BuildAndDestroyAManagerWithMenus()
{
    CEditorUIManager manager;
    g_pEditorUIManager = &manager;
    const int font = 1;
    for (int index = 0; index < kUIFontCount; ++index)
        manager.SetFontHandle(index, &font);

    CEditorUIMenu* menu = manager.CreateMenu();
    CEditorUISubMenu* subMenu = new CEditorUISubMenu("#QUINDLE2_Trialsmith_Known");
    CEditorUISubMenuItem* withFlyout = new CEditorUISubMenuItem("#QUINDLE2_Trialsmith_Unknown", subMenu);
    CEditorUISubMenu* flyout = new CEditorUISubMenu("");
    flyout->AddEntry(new CEditorUISubMenuItem("#QUINDLE2_Trialsmith_Known", flyout));
    withFlyout->SetFlyout(flyout);
    withFlyout->SetShortcutText(3, "");
    subMenu->AddEntry(withFlyout);
    subMenu->AddSeparator();
    CEditorUISubMenuItem* checked = new CEditorUISubMenuItem("#QUINDLE2_Trialsmith_Known", subMenu);
    checked->AttachCheckBox(new CEditorUICheckBox(1, 2, 3));
    checked->SetCheckWidget(new CEditorUICheckBox(1, 2, 3));
    subMenu->AddEntry(checked);
    subMenu->AddEntry(new CEditorUITimerItem("#QUINDLE2_Trialsmith_Known", subMenu));
    menu->AddSubMenu(subMenu);
    menu->ShowAt(10, 10, 1024, 768);
    const double startTime = g_EditorTime;
    g_EditorTime += 1.0;
    menu->Think();
    const int x = withFlyout->GetX() + 2, y = withFlyout->GetY() + 2;
    manager.OnMouseMoved(Mouse(x, y));
    manager.OnMousePressed(Mouse(x, y, true));
    menu->Think();
    g_EditorTime = startTime;

    CEditorUIMenu* refilled = manager.CreateMenu();
    refilled->AddSubMenu(new CEditorUISubMenu("#QUINDLE2_Trialsmith_Known"));
    refilled->Clear();
    refilled->AddSubMenu(new CEditorUISubMenu("#QUINDLE2_Trialsmith_Unknown"));
}

// The whole widget tree with an item button made later, a menu open and a
// press in flight on a widget.
void BuildAndDestroyAManagerWithItsWidgetTree()
{
    CEditorUIManager manager;
    g_pEditorUIManager = &manager;
    const int font = 1;
    for (int index = 0; index < kUIFontCount; ++index)
        manager.SetFontHandle(index, &font);
    manager.Init(1024, 768);
    manager.CreateDraggableButton()->SetSize(20, 20);
    // The press lands on the palette too, which stays as it is.
    manager.GetPalette()->SetSize(20, 20);
    manager.GetDropDownMenu(0)->AddSubMenu(new CEditorUISubMenu("#QUINDLE2_Trialsmith_Known"));
    manager.OnMousePressed(Mouse(5, 5, true));
    manager.GetDropDownMenu(0)->SetActive(true);
}

// Every allocation the build made is freed, each exactly once, and the
// global forgets the destroyed manager.
void ExpectNothingLeftAfter(void (*buildAndDestroy)())
{
    editorworld::SetTranslation("#QUINDLE2_Trialsmith_Known", L"Known");
    const int64_t before = keeltest::GetAllocStats().liveBlocks;
    const int64_t badFreesBefore = keeltest::GetAllocStats().badFrees;
    buildAndDestroy();
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, before);
    EXPECT_EQ(keeltest::GetAllocStats().badFrees, badFreesBefore);
    EXPECT_EQ(g_pEditorUIManager, nullptr);
}

TEST(CEditorUIManager, DestroyingTheManagerLeavesNoAllocation) { ExpectNothingLeftAfter(BuildAndDestroyAManager); }

TEST(CEditorUIManager, DestroyingTheManagerLeavesNoMenuAllocation)
{
    ExpectNothingLeftAfter(BuildAndDestroyAManagerWithMenus);
}

TEST(CEditorUIManager, DestroyingTheManagerWithItsWidgetTreeLeavesNoAllocation)
{
    ExpectNothingLeftAfter(BuildAndDestroyAManagerWithItsWidgetTree);
}

}  // namespace
