// The File, Edit and Help menus and the context menus driven by the host's
// mouse through the entry object's queue and the viewport: what each menu
// holds when it opens, right clicks over the background, items, the
// selection, open menus and the palette, live previews in flyouts, and the
// choice of connection kind into a tractor beam.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/itemdisplaynames.h"
#include "cellwright/host/tests/inputtestutil.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/ui/chamberfilelist.h"
#include "cellwright/ui/editoruicheckbox.h"
#include "cellwright/ui/editoruimainmenu.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/tests/uitestworld.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

using Hit = editorworld::PickHit;
using Strings = std::vector<std::string>;

// The pick result for one face of a voxel. The coordinates are cast to unsigned, so they must not
// be negative.
Hit Surface(int face, const IntVector3D& voxel)
{
    return Hit{{RENDER_NAME_SURFACE, unsigned(face), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z), 0,
                0xFFFFFFFFu}};
}

// Identifies the item by its ID, so the item must already have been added when the hit is built.
Hit Model(const CEditorItemBase* item) { return Hit{{RENDER_NAME_MODEL, unsigned(item->GetID())}}; }

// A context-menu token without its common prefix.
std::string Token(const std::string& word) { return "#QUINDLE2_Trialsmith_ContextMenu_" + word; }

// The entries of a submenu, top to bottom, by their texts as shown, "-" for
// a separator and " (off)" after a disabled entry.
Strings Describe(const CEditorUISubMenu* submenu)
{
    Strings lines;
    const CUtlDynArray<CEditorUISubMenuItem*>& entries = submenu->GetEntries();
    for (int i = 0; i < entries.Count(); ++i)
    {
        lines.push_back(editorworld::LabelText(entries[i]->GetTextLabel()) + (entries[i]->IsDisabled() ? " (off)" : ""));
        // IsSeparatorAfter takes the number of entries above the line, not an index: for i = 0 it
        // asks about 1. The last entry is not asked about, so a separator at the very end would
        // not be listed.
        if (i + 1 < entries.Count() && submenu->IsSeparatorAfter(i + 1))
            lines.push_back("-");
    }
    return lines;
}

// The game's English texts of the context-menu tokens, by token with its
// leading '#'.
std::map<std::string, std::string> EnglishMenuTexts()
{
    std::map<std::string, std::string> texts;
    std::ifstream file(std::string(CW_SOURCE_ROOT) + "/standin/game/localisation/contextmenus_english.txt");
    EXPECT_TRUE(file.is_open());
    const std::string text(std::istreambuf_iterator<char>(file), {});
    // Captures the token and its text from a row of two quoted strings. Tokens without the
    // QUINDLE2_ prefix are skipped, and a text ends at the first quote.
    const std::regex row("\"(QUINDLE2_[A-Za-z0-9_]+)\"\\s+\"([^\"]*)\"");
    // The file has its tokens without '#', while labels carry it, so it is put in front here.
    // Where a token appears twice the later row wins.
    for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
        texts["#" + (*it)[1].str()] = (*it)[2];
    return texts;
}

// Gives the host the English texts of the context-menu tokens.
void TranslateContextMenus()
{
    // Widens the text one char at a time, which suits plain ASCII texts.
    for (const auto& [token, value] : EnglishMenuTexts())
        editorworld::SetTranslation(token, std::wstring(value.begin(), value.end()));
}

// Gives the item's definition a subtype 0 with that name token.
void NameSubType(CEditorItemBase* item, const char* name)
{
    EditorItemDef_t* definition = item->GetDefinition();
    // Grows the list only when it is empty, so index 0 is valid below and subtypes that are
    // already there are kept.
    if (definition->subTypes.IsEmpty())
        definition->subTypes.SetCount(1);
    definition->subTypes[0].name = name;
}

// Answers -1 when the entry's check widget is missing or is something other than a check box, such
// as the arrow of the Undo entry.
int CheckStateOf(const CEditorUISubMenuItem* entry)
{
    const CEditorUICheckBox* box = dynamic_cast<const CEditorUICheckBox*>(entry->GetCheckWidget());
    return box ? box->GetCheckState() : -1;
}

// The viewport's own UI manager with its widget tree on a 1024 x 768 screen,
// menus opening without their animation, and a game folder whose "GAME"
// search path holds the puzzles folder.
class QueuedMenusTest : public ChamberInputTest
{
protected:
    // The base class goes first because Manager() reaches through the viewport. The global pointer
    // is then aimed at the viewport's own manager, and the fonts are given before Init lays the
    // widgets out. The clock starts at zero so that hover times count from a known point.
    void SetUp() override
    {
        ChamberInputTest::SetUp();
        editorworld::SetPickedHits({});
        editorworld::SetUIAnimationsEnabled(false);
        g_pEditorUIManager = &Manager();
        uitest::GiveFontHandles(Manager());
        g_flEditorTime = 0.0;
        Manager().Init(1024, 768);
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/cw_menus_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Game.Files().AddSearchPath(m_Root, "GAME");
        CEditorActionManager::GetInstance()->FlushBatches();
    }

    // Lets go of the global manager pointer before the base class takes its world down. This also
    // runs when SetUp stopped at mkdtemp; m_Root is then still empty and the command removes
    // nothing.
    void TearDown() override
    {
        g_pEditorUIManager = nullptr;
        g_flEditorTime = 0.0;
        const std::string command = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        ChamberInputTest::TearDown();
    }

    static CEditorUIManager& Manager() { return GetEditorViewport()->GetUIManager(); }
    static CQJqEditorViewport& View() { return *GetEditorViewport(); }
    static CEditorActionManager& Actions() { return *CEditorActionManager::GetInstance(); }
    static PuzzleInfo& Puzzle() { return FindEditorMainWindow()->GetPuzzleInfo(); }

    // Makes one level only, so a test must make puzzles before puzzles/mine. The result is not
    // checked here.
    void MakeFolder(const std::string& relative) const { mkdir((m_Root + "/" + relative).c_str(), 0755); }
    // Creates an empty file, since the tests need its name and not its contents. The assertion
    // leaves just this helper; the calling test goes on.
    void MakeFile(const std::string& relative) const
    {
        FILE* file = fopen((m_Root + "/" + relative).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }

    // Moves first, so the widgets know what is under the pointer when the press arrives. Hits set
    // earlier stay in force, because this does not change them.
    void LeftClick(int x, int y)
    {
        QueuedMove(x, y);
        QueuedPress(HOST_MOUSE_LEFT, x, y);
        QueuedRelease(HOST_MOUSE_LEFT, x, y);
    }
    // The hits must be set before the press, since the picking happens while the events are
    // handled. They stay set afterwards, until the next call replaces them.
    void RightClick(int x, int y, const std::vector<Hit>& hits)
    {
        editorworld::SetPickedHits(hits);
        QueuedPress(HOST_MOUSE_RIGHT, x, y);
        QueuedRelease(HOST_MOUSE_RIGHT, x, y);
    }
    // A left press where no menu is: it closes the context menu.
    void PressElsewhere() { QueuedPress(HOST_MOUSE_LEFT, 1000, 700); QueuedRelease(HOST_MOUSE_LEFT, 1000, 700); }

    // Clicks the main menu bar's button of that menu.
    void ClickMenuButton(int index)
    {
        // Aims at the middle of the button as it is laid out now, so no screen positions are
        // written into the tests. Index 0 is File, 1 is Edit and 2 is Help.
        const CEditorUIPushButton* button = Manager().GetMainMenu()->GetButton(index);
        LeftClick(button->GetX() + button->GetWidth() / 2, button->GetY() + button->GetHeight() / 2);
    }
    // The menu has to have been opened before, because its first submenu is read without a check.
    // The pointer should not be kept over a new opening, which may build the submenu again.
    static CEditorUISubMenu* DropDown(int index) { return Manager().GetDropDownMenu(index)->GetSubMenus()[0]; }

    // The pointer rests on the entry; the editor clock moves on by seconds
    // with a widget step.
    void HoverEntry(const CEditorUIPanel* entry, double seconds = 0.0)
    {
        // Five pixels in from the left edge and halfway down, which is inside the entry itself and
        // not in a flyout beside it.
        QueuedMove(entry->GetX() + 5, entry->GetY() + entry->GetHeight() / 2);
        // With zero seconds neither the clock nor the widgets advance, so the test sees what the
        // pointer's move does by itself. Flyouts that open after a delay need a positive time.
        if (seconds > 0.0)
        {
            g_flEditorTime += seconds;
            Manager().Think();
        }
    }

    // With an item menu present, 0 is the item's submenu and 1 the selection's; otherwise the
    // chamber's or the selection's own submenu is at 0.
    static CEditorUISubMenu* ContextSubMenu(int index) { return Manager().GetContextMenu()->GetSubMenus()[index]; }
    // Compares the text as shown with the raw token, so it finds an entry only while that token
    // has no translation. Answers null when there is no match, and callers that may miss have to
    // check.
    static CEditorUISubMenuItem* EntryNamed(const CEditorUISubMenu* submenu, const std::string& word)
    {
        const CUtlDynArray<CEditorUISubMenuItem*>& entries = submenu->GetEntries();
        for (int i = 0; i < entries.Count(); ++i)
            if (editorworld::LabelText(entries[i]->GetTextLabel()) == Token(word))
                return entries[i];
        return nullptr;
    }

    // A selected item at the voxel with those properties; subtype named.
    static CEditorItemBase* AddItem(const IntVector3D& voxel, const std::vector<std::pair<int, std::string>>& properties,
                                    bool canSend = true, bool canReceive = true)
    {
        // An item that can neither send nor receive gets no entry for connecting, which is why
        // several tests pass false twice to keep the expected menu short.
        editorworld::ItemSpec spec = editorworld::ConnectableSpec(canSend, canReceive);
        spec.voxel = voxel;
        spec.properties = properties;
        return editorworld::AddItem(spec);
    }

    // Right-clicks the item and answers its submenu.
    CEditorUISubMenu* ItemMenuOf(CEditorItemBase* item)
    {
        // Selects the floor face of the item's own voxel first, so the click finds the item inside
        // the selection and the selection's submenu joins the item's.
        g_VoxelTestChamber.SetSelectionWithUndo(item->GetVoxelPosition(), 2, item->GetVoxelPosition(), 2);
        RightClick(300, 300, {Model(item)});
        // Two submenus are expected, the item's and the selection's. Any other count answers null,
        // so the caller's assertion stops the test before an invalid index is used.
        if (Manager().GetContextMenu()->GetSubMenus().Count() != 2)
            return nullptr;
        return ContextSubMenu(0);
    }

    std::string m_Root;
};

// ---- The drop-down menus ---------------------------------------------------------------------

TEST_F(QueuedMenusTest, FileOpensWithOpenEnabledOnlyForAChamberFileAndTheCoopBoxOfTheChamber)
{
    // The puzzle's folder ends in a backslash while the files are made under puzzles/mine with
    // plain slashes. Open becoming enabled in the second round shows that the menu finds them all
    // the same.
    Puzzle().folder = "mine\\";
    MakeFolder("puzzles");
    MakeFolder("puzzles/mine");
    // Lies in the folder from the first round on, where Open is still expected off: a file of
    // another kind does not count.
    MakeFile("puzzles/mine/notes.txt");
    editorworld::SetKeyBindingText(EDITOR_COMMAND_FILE_NEW, "Ctrl+N");

    struct Case
    {
        bool coop;
        const char* addFile;
        bool openEnabled;
        int coopState;
    };
    // The rounds build on each other. The first sees the text file alone, the second adds a
    // chamber file and turns coop on, so both Open and the check box must change.
    for (const Case& c : {Case{false, nullptr, false, kCheckBoxUnchecked}, Case{true, "puzzles/mine/a.jqc", true,
                                                                                  kCheckBoxChecked}})
    {
        Puzzle().coop = c.coop;
        if (c.addFile)
            MakeFile(c.addFile);
        // Closes the menu left by the round before and lets the widgets take that in, so that the
        // click opens a newly built menu instead of acting on the old one.
        editorworld::SetUIMenusOpen(false);
        Manager().Think();
        ClickMenuButton(0);
        ASSERT_EQ(uitest::ActiveDropDownMenu(Manager()), 0);
        const CEditorUISubMenu* file = DropDown(0);
        const std::string off = c.openEnabled ? "" : " (off)";
        EXPECT_EQ(Describe(file), (Strings{"#QUINDLE2_Trialsmith_MainMenu_NewChamber",
                                           "#QUINDLE2_Trialsmith_MainMenu_OpenChamber" + off,
                                           "#QUINDLE2_Trialsmith_MainMenu_Save", "#QUINDLE2_Trialsmith_MainMenu_SaveAs",
                                           Token("coop_puzzle"), "-", "#QUINDLE2_Trialsmith_MainMenu_Game_View",
                                           "#QUINDLE2_Trialsmith_MainMenu_Rebuild_Button",
                                           "#QUINDLE2_Trialsmith_MainMenu_Publish", "-",
                                           "#QUINDLE2_Trialsmith_MainMenu_Exit_Button"}));
        // Entry 4 is the coop box. GetEntries holds no separators, so the index differs from a row
        // of Describe once a separator has come before.
        EXPECT_EQ(CheckStateOf(file->GetEntries()[4]), c.coopState) << "never partial";
        EXPECT_EQ(file->GetX(), Manager().GetMainMenu()->GetButton(0)->GetX() + 1) << "under its button";
    }
}

TEST_F(QueuedMenusTest, ChamberFilesAreListedWithTheirPathsPartsPatternByPattern)
{
    MakeFolder("puzzles");
    MakeFolder("puzzles/mine");
    MakeFile("puzzles/mine/b.jqc");
    MakeFile("puzzles/mine/a.v2.jqc");
    MakeFile("puzzles/mine/notes.txt");
    CUtlDynArray<CUtlText> patterns;
    // The patterns bring the slash with them, because the folder is passed without one at its end.
    patterns.AddToTail("/*.jqc");
    patterns.AddToTail("/*.txt");
    CUtlDynArray<FoundFileInfo_t> found;
    found.AddToTail(FoundFileInfo_t());  // emptied first
    ListChamberFiles(found, "puzzles/mine", patterns);

    Strings rows;
    for (int i = 0; i < found.Count(); ++i)
        rows.push_back(std::string(found[i].directory.Text()) + " | " + found[i].baseName.Text() + " | " +
                       found[i].extension.Text() + " | " + found[i].fileName.Text() + " | " +
                       found[i].fullPath.Text());
    const std::string folder = m_Root + "/puzzles/mine";
    // The files were made as b and then a.v2, yet a.v2 is listed first; the text file comes last
    // because its pattern does. The base name ends at the last dot, so a.v2.jqc gives a.v2 and
    // jqc.
    EXPECT_EQ(rows, (Strings{folder + " | a.v2 | jqc | a.v2.jqc | " + folder + "/a.v2.jqc",
                             folder + " | b | jqc | b.jqc | " + folder + "/b.jqc",
                             folder + " | notes | txt | notes.txt | " + folder + "/notes.txt"}));
    EXPECT_EQ(m_Game.Files().OpenFindCount(), 0) << "every listing run to its end";
}

TEST_F(QueuedMenusTest, FileClickedAgainStaysAsItWasAndEditReplacesIt)
{
    // A click on File closes it at the press and opens it again at the
    // release; asked to open while it is open, it is left as it is.
    ClickMenuButton(0);
    // Kept as text and not as a pointer, because the click that follows closes this menu and opens
    // it again.
    const Strings entries = Describe(DropDown(0));
    ClickMenuButton(0);
    EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), 0);
    EXPECT_EQ(Describe(DropDown(0)), entries);
    const CEditorUISubMenu* file = DropDown(0);
    // Opens the menu directly, past the button, whose press would have closed it. The same submenu
    // pointer afterwards proves that nothing was rebuilt.
    Manager().OpenDropDownMenu(0);
    EXPECT_EQ(DropDown(0), file) << "not built again";

    editorworld::SetKeyBindingText(EDITOR_COMMAND_UNDO, "Ctrl+Z");
    ClickMenuButton(1);
    EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), 1);
    const CEditorUISubMenu* edit = DropDown(1);
    EXPECT_EQ(Describe(edit), (Strings{"#QUINDLE2_Trialsmith_MainMenu_Undo_Button",
                                       "#QUINDLE2_Trialsmith_MainMenu_Redo_Button", "-", Token("select_all")}));
    // The shortcut column: a bound key, and "key" for an action bound to none.
    const CEditorUIPushButton* undoArrow = dynamic_cast<const CEditorUIPushButton*>(edit->GetEntries()[0]->GetCheckWidget());
    // Undo carries a push button with a picture in the place where other entries have a check box,
    // so the cast is to that type.
    ASSERT_NE(undoArrow, nullptr);
    EXPECT_EQ(undoArrow->GetImage(), Manager().GetImage(UI_IMAGE_UNDO_ARROW));
    // The shortcut texts are read from the queue of drawn text, so the manager has to paint once
    // before the queue is looked at.
    Manager().Paint();
    // Bars on both sides make the searches below match whole texts only: a drawn text that merely
    // contains key would not satisfy |key|.
    std::wstring shown = L"|";
    for (int i = 0; i < Manager().GetTextDrawQueue().Count(); ++i)
        shown += std::wstring(Manager().GetTextDrawQueue()[i].text) + L"|";
    EXPECT_NE(shown.find(L"|Ctrl+Z|"), std::wstring::npos);
    EXPECT_NE(shown.find(L"|key|"), std::wstring::npos) << "redo has no binding";

    ClickMenuButton(2);
    EXPECT_EQ(Describe(DropDown(2)),
              (Strings{"#QUINDLE2_Trialsmith_HelpMenu_Home", "-", "#QUINDLE2_Trialsmith_HelpMenu_Hints",
                       "#QUINDLE2_Trialsmith_HelpMenu_Keys", "#QUINDLE2_Trialsmith_HelpMenu_Wiki"}));
}

TEST_F(QueuedMenusTest, WhileOneMenuIsOpenThePointerOnAnotherButtonOpensItWithoutAClick)
{
    const auto moveOnto = [&](int index) {
        const CEditorUIPushButton* button = Manager().GetMainMenu()->GetButton(index);
        QueuedMove(button->GetX() + button->GetWidth() / 2, button->GetY() + button->GetHeight() / 2);
        Manager().Think();  // the frame's widget step after the move
    };
    // Covers the state with no menu open, so it has to come before the first click.
    moveOnto(1);
    EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), -1) << "nothing open: hovering opens nothing";

    ClickMenuButton(0);
    Manager().Think();
    ASSERT_EQ(uitest::ActiveDropDownMenu(Manager()), 0);
    moveOnto(1);
    EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), 1);
    // The active index names one menu only, so this also makes sure that the menu the pointer came
    // from has been closed.
    EXPECT_FALSE(Manager().GetDropDownMenu(0)->IsActive());
    moveOnto(2);
    EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), 2);
    moveOnto(0);
    EXPECT_EQ(uitest::ActiveDropDownMenu(Manager()), 0);
}

// ---- Right clicks ----------------------------------------------------------------------------

TEST_F(QueuedMenusTest, ARightClickOnTheBackgroundShowsTheChamberAloneAndNothingOverAnOpenMenuOrThePalette)
{
    // No hits means that the pointer is over the background, which leaves the chamber as the one
    // thing the menu can be about.
    RightClick(500, 400, {});
    EXPECT_EQ(editorworld::ContextMenuTitles(), Strings{Token("chamber")});
    EXPECT_EQ(Describe(ContextSubMenu(0)), (Strings{Token("undo"), Token("redo"), "-", Token("select_all")}));
    PressElsewhere();
    Manager().Think();

    // Over the open Edit menu.
    ClickMenuButton(1);
    // Index 2 is the third entry after Undo and Redo; the separator between them takes up no
    // index.
    const CEditorUISubMenuItem* selectAll = DropDown(1)->GetEntries()[2];
    RightClick(selectAll->GetX() + 5, selectAll->GetY() + 2, {});
    EXPECT_TRUE(editorworld::ContextMenuTitles().empty());
    editorworld::SetUIMenusOpen(false);
    Manager().Think();

    // Over the open palette's body.
    editorworld::SetUIAnimationsEnabled(false);
    // With animations off the palette need not be given clock time to open, so the point at 60,
    // 300 lies on its body for the next click.
    Manager().GetPalette()->Expand();
    RightClick(60, 300, {});
    EXPECT_TRUE(editorworld::ContextMenuTitles().empty());
}

TEST_F(QueuedMenusTest, AnItemMenuListsErrorsConnectVisibilityConnectionsPropertiesAndDeleteOverTheSelectionMenu)
{
    // The properties are given in another order than the menu shows them, so the order comes from
    // the menu. The target name is given too but gets no entry, as the expected list shows.
    CEditorItemBase* item = AddItem(IntVector3D(2, 2, 0), {{ITEM_PROPERTY_START_REVERSED, "1"},
                                                           {ITEM_PROPERTY_TIMER_DELAY, "7"},
                                                           {ITEM_PROPERTY_CUBE_TYPE, "4"},
                                                           {ITEM_PROPERTY_TARGET_NAME, "x"}});
    CEditorItemBase* other = AddItem(IntVector3D(5, 5, 0), {});
    NameSubType(other, "#OTHER_NAME");
    // Without a connection there would be nothing to remove, and the entry for removing
    // connections could not be expected below.
    editorworld::Connect(other, item, CONNECTION_STANDARD);

    CEditorUISubMenu* menu = ItemMenuOf(item);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(editorworld::ContextMenuTitles(), (Strings{Token("item"), Token("surface")}));
    EXPECT_EQ(menu->GetErrorItem(), item);
    EXPECT_EQ(Describe(menu), (Strings{Token("connect_to"), Token("connection_visibility"), Token("remove_connections"),
                                       "-", Token("cube_type"), Token("start_reversed"), Token("timer_delay"), "-",
                                       Token("delete_item")}));
    // The fifth cube type is the turret cube.
    const CEditorUISubMenu* cubes = EntryNamed(menu, "cube_type")->GetFlyout();
    // The flyout's index is the property's value, so a cube type of 4 must have entry 4 selected.
    EXPECT_EQ(cubes->GetSelectedIndex(), 4);
    EXPECT_EQ(editorworld::LabelText(cubes->GetEntries()[4]->GetTextLabel()), Token("cube_type_turret"));
    EXPECT_EQ(CheckStateOf(EntryNamed(menu, "start_reversed")), kCheckBoxChecked);
}

TEST_F(QueuedMenusTest, ItemsInTheSelectionWithoutAClickedOneGiveACountedMenuWithDeleteAlone)
{
    // The English texts are needed because the title is built with the number of items in it. The
    // expected texts are therefore words here and not tokens.
    TranslateContextMenus();
    for (bool deletable : {true, false})
    {
        // The items of the first round stay in the chamber, so the second round uses row 3 and
        // selects nothing that can be deleted.
        const int y = deletable ? 1 : 3;
        for (int x = 1; x <= 3; ++x)
        {
            editorworld::ItemSpec spec;
            spec.voxel = IntVector3D(x, y, 0);
            spec.deletable = deletable;
            editorworld::AddItem(spec);
        }
        g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(1, y, 0), 2, IntVector3D(3, y, 0), 2);
        Manager().SetMousePosition(500, 400);
        // The null item stands for a menu opened with no item clicked. Items are then found
        // through the selection, and all three share one submenu.
        Manager().OpenContextMenu(nullptr, false);
        ASSERT_EQ(Manager().GetContextMenu()->GetSubMenus().Count(), 2);
        EXPECT_EQ(editorworld::LabelText(ContextSubMenu(0)->GetTitleLabel()), "3 items");
        EXPECT_EQ(Describe(ContextSubMenu(0)), Strings{deletable ? "Delete items" : "Delete items (off)"});
        Manager().CloseContextMenu();
    }
}

// A menu that chooses an item's variant names each choice as the palette,
// the item's messages and the published chamber's tags name that variant;
// the cube menu of a dropper names the cube it drops.
TEST_F(QueuedMenusTest, AVariantMenuNamesEachChoiceAsTheItemIsNamedEverywhereElse)
{
    const std::pair<int, const char*> variantMenus[] = {{ITEM_PROPERTY_BUTTON_TYPE, "button_type"},
                                                        {ITEM_PROPERTY_CUBE_TYPE, "cube_type"},
                                                        {ITEM_PROPERTY_BARRIER_HAZARD_TYPE, "barrier_hazard_type"},
                                                        {ITEM_PROPERTY_BARRIER_TYPE, "barrier_type"},
                                                        {ITEM_PROPERTY_PAINT_TYPE, "paint_type"}};
    // One item gets all five properties, so a single menu holds every flyout that the loop below
    // needs.
    std::vector<std::pair<int, std::string>> properties;
    for (const auto& [property, word] : variantMenus)
        properties.push_back({property, "0"});
    CEditorUISubMenu* menu = ItemMenuOf(AddItem(IntVector3D(2, 2, 0), properties, false, false));
    ASSERT_NE(menu, nullptr);
    // The English texts are looked up here and not given to the host, since EntryNamed would no
    // longer find the entries once they were translated.
    const std::map<std::string, std::string> english = EnglishMenuTexts();

    int rowsCompared = 0;
    for (const ItemTypeDisplayName_t& row : g_ItemTypeDisplayNames)
    {
        // A negative index marks a row whose name does not depend on a property, so there is no
        // choice to compare it with.
        if (row.propertyIndex < 0)
            continue;
        const auto menuOf = std::find_if(std::begin(variantMenus), std::end(variantMenus),
                                         [&](const auto& entry) { return entry.first == row.propertyIndex; });
        ASSERT_NE(menuOf, std::end(variantMenus)) << row.displayName.Text() << ": no menu chooses it";
        const CEditorUISubMenuItem* entry = EntryNamed(menu, menuOf->second);
        ASSERT_NE(entry, nullptr) << menuOf->second;
        const CUtlDynArray<CEditorUISubMenuItem*>& choices = entry->GetFlyout()->GetEntries();
        // The row's property value doubles as the index into the flyout. Adding or moving a choice
        // in the menu therefore needs the same change in the table of names.
        const int value = atoi(row.propertyValue.Text());
        ASSERT_TRUE(choices.IsValidIndex(value)) << row.displayName.Text();
        const auto text = english.find(editorworld::LabelText(choices[value]->GetTextLabel()));
        ASSERT_NE(text, english.end()) << row.displayName.Text() << ": the game has no text for its choice";
        const bool dropper = std::string(row.itemType.Text()) == "ITEM_DROPPER_CUBE";
        // The cube menu names the bare cube, so a dropper's row must read as that text followed by
        // Dropper; other rows must match the text exactly.
        EXPECT_EQ(dropper ? text->second + " Dropper" : text->second, row.displayName.Text()) << row.itemType.Text();
        ++rowsCompared;
    }
    // Guards against a loop that passes because it skipped rows: 3 + 5 + 5 + 2 + 2 + 4 = 21. A new
    // variant has to be counted here as well.
    EXPECT_EQ(rowsCompared, 21) << "three buttons, five cubes, five droppers, two fields, two barriers, four gels";
}

TEST_F(QueuedMenusTest, DisablingRulesGreyEntriesAndTogglingADropperEnablesThemAtOnce)
{
    // With oscillation off the entry for starting active is greyed, although its own value is 1:
    // the rule looks at the other property.
    CEditorItemBase* rail = AddItem(IntVector3D(4, 4, 0), {{ITEM_PROPERTY_RAIL_OSCILLATE, "0"},
                                                           {ITEM_PROPERTY_RAIL_START_ACTIVE, "1"}});
    const CEditorUISubMenu* railMenu = ItemMenuOf(rail);
    ASSERT_NE(railMenu, nullptr);
    EXPECT_FALSE(EntryNamed(railMenu, "rail_oscillate")->IsDisabled());
    EXPECT_TRUE(EntryNamed(railMenu, "rail_start_active")->IsDisabled());
    // The rail's menu has to be gone before the next right click, since a click over an open menu
    // opens nothing.
    PressElsewhere();
    Manager().Think();

    // The dropper starts switched off, which greys both paint entries whatever their own values
    // are.
    CEditorItemBase* dropper = AddItem(IntVector3D(2, 2, 0), {{ITEM_PROPERTY_DROPPER_ENABLED, "0"},
                                                              {ITEM_PROPERTY_ALLOW_STREAK_PAINT, "1"},
                                                              {ITEM_PROPERTY_PAINT_FLOW_TYPE, "2"}},
                                       false, false);
    CEditorUISubMenu* menu = ItemMenuOf(dropper);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Describe(menu), (Strings{Token("connection_visibility"), "-", Token("dropper_enabled"),
                                       Token("allow_streak_paint") + " (off)", Token("paint_flow_type") + " (off)",
                                       "-", Token("delete_item")}));
    // A click on dropper enabled switches it on and the dependants with it;
    // the menu closes at its next step.
    const CEditorUISubMenuItem* toggle = EntryNamed(menu, "dropper_enabled");
    // Clicks near the right end of the entry, away from its check box, so the whole row has to act
    // as the switch.
    LeftClick(toggle->GetX() + toggle->GetWidth() - 5, toggle->GetY() + toggle->GetHeight() / 2);
    EXPECT_EQ(std::string(dropper->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).Text()), "1");
    // Reads the same submenu again before any widget step, while it still exists. It shows that
    // the entries were enabled in place and not by opening the menu anew.
    EXPECT_EQ(Describe(menu), (Strings{Token("connection_visibility"), "-", Token("dropper_enabled"),
                                       Token("allow_streak_paint"), Token("paint_flow_type"), "-",
                                       Token("delete_item")}));
}

TEST_F(QueuedMenusTest, HoveringAnAnglePreviewsItAndLeavingTheFlyoutPutsTheOldOneBack)
{
    CEditorItemBase* panel = AddItem(IntVector3D(2, 2, 0), {{ITEM_PROPERTY_ANGLED_PANEL_TYPE, "0"}}, false, false);
    CEditorUISubMenu* menu = ItemMenuOf(panel);
    ASSERT_NE(menu, nullptr);
    CEditorUISubMenuItem* angle = EntryNamed(menu, "angled_panel_type");
    // Half a second of hovering and one widget step open the flyout; without that its entries
    // could not be pointed at.
    HoverEntry(angle, 0.5);
    CEditorUISubMenu* flyout = angle->GetFlyout();
    ASSERT_TRUE(flyout->IsActive());

    // No time passes, so the move alone must write the previewed value into the item. Entry 3
    // stands for the value 3.
    HoverEntry(flyout->GetEntries()[3]);
    EXPECT_EQ(std::string(panel->GetPropertyValue(ITEM_PROPERTY_ANGLED_PANEL_TYPE).Text()), "3") << "30 degrees";
    // Forty pixels past the flyout's right edge the pointer is on no entry. Nothing was clicked,
    // so the value must return to 0.
    QueuedMove(flyout->GetX() + flyout->GetWidth() + 40, flyout->GetY() + 2);
    EXPECT_EQ(std::string(panel->GetPropertyValue(ITEM_PROPERTY_ANGLED_PANEL_TYPE).Text()), "0");
}

TEST_F(QueuedMenusTest, ConnectionsListStandardAndPolarityOnesByTheOtherItemsName)
{
    editorworld::SetTranslation(Token("polarity"), L"polarity");
    CEditorItemBase* item = AddItem(IntVector3D(2, 2, 0), {});
    std::vector<CEditorItemBase*> senders;
    // Makes one sender for every connection type from 0 up to polarity, which is 8. Of these nine
    // connections just the first and the last may be listed, so the types between them must be
    // left out.
    for (int type = 0; type <= CONNECTION_TBEAM_POLARITY; ++type)
    {
        senders.push_back(AddItem(IntVector3D(type, 6, 0), {}));
        // The type number is part of the sender's name, so the expected list shows directly which
        // types were let through.
        NameSubType(senders.back(), ("#SENDER_" + std::to_string(type)).c_str());
        editorworld::Connect(senders.back(), item, type);
    }
    CEditorUISubMenu* menu = ItemMenuOf(item);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Describe(EntryNamed(menu, "remove_connections")->GetFlyout()),
              (Strings{"#SENDER_0", "#SENDER_8, polarity"}));
}

TEST_F(QueuedMenusTest, TheSelectionMenuGreysExtrudeAndFillWhereTheyCannotWorkAndShowsAPartialQuindleableBox)
{
    // A surface of two floor faces, one of them quindleable, under an open chamber.
    editorworld::ResetChamber(IntVector3D(3, 3, 3));
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(0, 0, 0), 2, IntVector3D(1, 0, 0), 2);
    g_VoxelTestChamber.SetQuindleable(IntVector3D(0, 0, 0), 2, true);
    // One of the two selected faces is quindleable, 1 / 2 = 0.5, which a float holds exactly.
    // Anything strictly between none and all is what makes the box partial.
    ASSERT_EQ(g_VoxelTestChamber.GetSelectionQuindleableFraction(false), 0.5f);
    // The clicked face is one of the two selected ones, so the menu is about the selection as it
    // stands.
    RightClick(500, 400, {Surface(2, IntVector3D(0, 0, 0))});
    ASSERT_EQ(editorworld::ContextMenuTitles(), Strings{Token("surface")});
    // Asserted before the entries are compared, so that a failure tells a wrong chamber setup from
    // a wrong menu.
    ASSERT_TRUE(g_VoxelTestChamber.CanPullSelection());
    EXPECT_EQ(Describe(ContextSubMenu(0)), (Strings{Token("quindleable"), "-", Token("extrude"), Token("carve")}));
    EXPECT_EQ(CheckStateOf(ContextSubMenu(0)->GetEntries()[0]), kCheckBoxPartial);
    PressElsewhere();
    Manager().Think();

    // An item in the selection whose voxel has solid on both sides cannot
    // be pulled either way.
    AddItem(IntVector3D(0, 0, 0), {});
    editorworld::SetSolid(IntVector3D(0, 0, 1), true);
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(0, 0, 0), 2, IntVector3D(1, 0, 0), 2);
    ASSERT_FALSE(g_VoxelTestChamber.CanPullSelection());
    // The item in the selection now has a submenu of its own at 0, so the surface menu has moved
    // to index 1.
    Manager().OpenContextMenu(nullptr, false);
    EXPECT_EQ(Describe(ContextSubMenu(1)),
              (Strings{Token("quindleable"), "-", Token("extrude") + " (off)", Token("carve")}));
    Manager().CloseContextMenu();
    // Opens the voxel again, so that the next case depends on the selection alone and not on the
    // blocked item.
    editorworld::SetSolid(IntVector3D(0, 0, 1), false);

    // For the whole chamber the last two entries become fill and void, and fill is the one greyed.
    g_VoxelTestChamber.SelectWholeChamber();
    Manager().OpenContextMenu(nullptr, false);
    EXPECT_EQ(Describe(ContextSubMenu(1)), (Strings{Token("quindleable"), "-", Token("fill") + " (off)", Token("void")}))
        << "below the menu of the item in it";
}

// ---- The tractor-beam connection -------------------------------------------------------------

TEST_F(QueuedMenusTest, ATractorBeamConnectionWaitsForItsKindAndIsMadeWhenTheMenuCloses)
{
    struct Case
    {
        const char* what;
        bool hoverPolarity;
        bool deleteReceiver;
        // The number of connections the case adds. When it is 0 the expected type is not looked
        // at.
        int connections;
        int type;
    };
    int row = 0;
    for (const Case& c : {Case{"pressing elsewhere", false, false, 1, CONNECTION_STANDARD},
                          Case{"after hovering polarity", true, false, 1, CONNECTION_TBEAM_POLARITY},
                          Case{"the receiver deleted meanwhile", false, true, 0, 0}})
    {
        // Items of earlier rounds stay in the chamber, so each round takes a row of its own: 2, 4
        // and 6.
        row += 2;
        CEditorItemBase* source = AddItem(IntVector3D(1, row, 0), {}, true, false);
        editorworld::ItemSpec spec = editorworld::ConnectableSpec(false, true);
        spec.voxel = IntVector3D(5, row, 0);
        // The receiver's type is what brings up the question of the connection's kind; the source
        // is an ordinary sender.
        spec.type = "ITEM_TBEAM";
        CEditorItemBase* beam = editorworld::AddItem(spec);
        g_VoxelTestChamber.SetSelectionWithUndo(source->GetVoxelPosition(), 2, source->GetVoxelPosition(), 2);
        g_EditorItemFactory.SelectItem(source);
        // Closes the batch holding the setup, so that the undo at the end takes back the
        // connection and not the items as well.
        Actions().FlushBatches();
        // Compared as a difference, so a round does not depend on what the earlier ones left
        // behind.
        const int connectionsBefore = g_EditorItemFactory.GetConnectionCount();

        // Connection mode starts from the selected source; the click on the beam's model then
        // names the receiver and opens the menu.
        View().BeginConnectionMode();
        editorworld::SetPickedHits({Model(beam)});
        QueuedMove(400, 300);
        QueuedPress(HOST_MOUSE_LEFT, 400, 300);
        QueuedRelease(HOST_MOUSE_LEFT, 400, 300);
        ASSERT_EQ(editorworld::TractorBeamMenus().size(), 1u) << c.what;
        ASSERT_EQ(editorworld::ContextMenuTitles(), Strings{Token("Tbeam_connection")}) << c.what;
        // The choice is still open at this point, so no connection may exist yet.
        EXPECT_EQ(g_EditorItemFactory.FindConnection(source, beam), nullptr) << c.what;

        // Entry 1 is polarity. It is only hovered, never clicked, and closing the menu must still
        // take it; without hovering the standard kind is made.
        if (c.hoverPolarity)
            HoverEntry(ContextSubMenu(0)->GetEntries()[1]);
        // The receiver goes away while the menu still waits for an answer. Closing the menu must
        // then make no connection, and this round does not use beam again.
        if (c.deleteReceiver)
            g_EditorItemFactory.DeleteItem(beam, true);
        // Takes the beam out from under the pointer, so the press that closes the menu lands on
        // nothing.
        editorworld::SetPickedHits({});
        PressElsewhere();
        // The press asks the menu to close; this widget step finishes it, and the checks below
        // rely on that.
        Manager().Think();
        EXPECT_TRUE(editorworld::TractorBeamMenus().empty()) << c.what;
        EXPECT_EQ(g_EditorItemFactory.GetConnectionCount(), connectionsBefore + c.connections) << c.what;
        if (c.connections == 0)
            continue;
        const CEditorItemConnection* made = g_EditorItemFactory.FindConnection(source, beam);
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->GetType(), c.type) << c.what;
        // Ends the batch with the new connection in it, so that a single undo removes exactly
        // that.
        Actions().FlushBatches();
        Actions().Undo();
        EXPECT_EQ(g_EditorItemFactory.FindConnection(source, beam), nullptr) << c.what << ": undone";
    }
}

}  // namespace
