// This program routes every allocation through the host allocator, so that
// its count of live blocks sees the widgets and label texts too.
#include <gtest/gtest.h>

#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruipushbutton.h"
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

TEST(CEditorUIManager, DestroyingTheManagerLeavesNoAllocation)
{
    editorworld::SetTranslation("#QUINDLE2_Trialsmith_Known", L"Known");
    const int64_t before = keeltest::GetAllocStats().liveBlocks;
    const int64_t badFreesBefore = keeltest::GetAllocStats().badFrees;
    BuildAndDestroyAManager();
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, before);
    EXPECT_EQ(keeltest::GetAllocStats().badFrees, badFreesBefore);
    EXPECT_EQ(g_pEditorUIManager, nullptr) << "the global forgets a destroyed manager";
}

}  // namespace
