// The entry object as the host drives it: binding, start-up in a temporary
// tools folder, the scheme's fonts, the ready operation, reset, close and
// unload.
#include "cellwright/host/cellwright.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/puzzlemodel.h"
#include "cellwright/host/tests/entryobjecttest.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/tests/gamefolder.h"
#include "host/hostinterfaces.h"
#include "host/hostpanel.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/editorworld.h"
#include "cellwright/items/tests/itemtestutil.h"

namespace {

// The pointers are only stored and compared, never followed, so one byte of a local array is
// enough to stand for each service.
TEST_F(EntryObjectTest, BindingStoresEachHostPointerInItsOwnGlobal)
{
    // Fourteen distinct addresses, so that two swapped arguments show.
    char slots[14];
    ICellwright& host = Entry();
    host.SetHostInterfaces(reinterpret_cast<IHostFileSystem*>(&slots[0]),
                           reinterpret_cast<IHostEngineClient*>(&slots[1]),
                           reinterpret_cast<IHostMaterialSystem*>(&slots[2]),
                           reinterpret_cast<IHostFrameGlobals*>(&slots[3]),
                           reinterpret_cast<IHostModelCache*>(&slots[4]), reinterpret_cast<IHostModelInfo*>(&slots[5]),
                           reinterpret_cast<IHostModelRender*>(&slots[6]),
                           reinterpret_cast<IHostStudioRender*>(&slots[7]), reinterpret_cast<IHostSurface*>(&slots[8]),
                           reinterpret_cast<IHostInput*>(&slots[9]), reinterpret_cast<IHostLocalize*>(&slots[10]),
                           reinterpret_cast<IHostProcesses*>(&slots[11]),
                           reinterpret_cast<IHostConsoleVars*>(&slots[12]),
                           reinterpret_cast<IHostGameEvents*>(&slots[13]));
    // The globals are listed in the argument order of SetHostInterfaces, so bound[i] must equal
    // the address of slots[i]. A swap of two arguments fails at both of their indices.
    const void* const bound[14] = {g_pHostFiles,        g_pHostEngine,       g_pHostMaterials,  g_pHostFrameGlobals,
                                   g_pHostModelCache,   g_pHostModelInfo,    g_pHostModelRender, g_pHostStudioRender,
                                   g_pHostSurface,      g_pHostInput,        g_pHostLocalize,   g_pHostProcesses,
                                   g_pHostConsoleVars,  g_pHostGameEvents};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(bound[i], &slots[i]) << "argument " << i;
    // Until this call the globals point into the local array, which ends with the test, so no host
    // service may be used before it.
    Game().Bind();
}

// The plug-in has no test to install the item classes for it: Init does, so
// that the definitions the window reads name real classes.
TEST_F(EntryObjectTest, InitInstallsTheItemClassesBeforeTheDefinitionsAreRead)
{
    m_Folder.WriteFile("quindle2/readme.txt", "the game folder");
    // Both files have to be in place before Start, because the definitions are read while the
    // window starts up.
    m_Folder.WriteFile("quindle2_dlc2/scripts/editoritems.txt", ReadSourceFile("content/editoritems.txt"));
    // With the rows cleared, a createFn found after Start can only come from classes that Init
    // installed itself.
    CEditorItemFactory::SetItemClassRows(nullptr);
    Start();
    const EditorItemDef_t* door = g_EditorItemFactory.FindItemDefinition("ITEM_ENTRY_DOOR");
    ASSERT_NE(door, nullptr) << "the window read the project's item definitions";
    EXPECT_NE(door->createFn, nullptr) << "the door is made by its own class";
}

TEST_F(EntryObjectTest, InitMakesTheWindowServicesViewAndMaterials)
{
    // The size is set before Start because the starting cursor position is worked out from it. The
    // odd height also shows how the halving rounds.
    Game().Engine().SetScreenSize(1280, 721);
    Start();

    ASSERT_NE(Entry().GetMainWindow(), nullptr);
    EXPECT_EQ(Entry().m_pHostPanel, &Game().Panel());
    EXPECT_NE(FindEditorMainWindow(), nullptr);
    // The fixture's own services must have been replaced by the ones Init makes.
    EXPECT_NE(GetEditorHostServices(), m_pTestServices);
    CQJqEditorViewport* view = Entry().GetMainWindow()->GetViewport();
    EXPECT_EQ(GetEditorViewport(), view);
    EXPECT_EQ(view->GetRenderSettings().facingFadeDistance, 4);
    // The cursor starts at the middle of the screen in whole pixels: 1280 / 2 = 640 and 721 / 2 =
    // 360, with the half pixel dropped.
    EXPECT_EQ(Entry().m_nCursorX, 640);
    EXPECT_EQ(Entry().m_nCursorY, 360);

    // The view's start-up registered its textures and models after the
    // built-in ones.
    EXPECT_STREQ(Entry().m_Models[0]->m_Name, "error.mdl");
    // A count of one would mean that only a built-in entry was there, so more than one shows that
    // the view added its own.
    EXPECT_GT(Entry().m_Textures.Count(), 1);
    EXPECT_GT(Entry().m_Models.Count(), 1);

    EXPECT_STREQ(Entry().m_DepthWriteMaterial.Get()->GetName(), "DepthWrite");
    EXPECT_STREQ(Entry().m_FreezeFrameMaterial.Get()->GetName(), "FreezeFrame_FullScreen");
    EXPECT_STREQ(Entry().m_FlashlightTexture.Get()->GetName(), "effects/flashlight002");
    EXPECT_STREQ(Entry().m_SecurityFlashlightTexture.Get()->GetName(), "effects/flashlight_security001");
    // Finding the material by name is not enough; the count of one also shows that start-up did
    // not create it twice.
    const auto depth = Game().Materials().CreatedMaterials("DepthWrite");
    ASSERT_EQ(depth.size(), 1u);
    const auto freeze = Game().Materials().CreatedMaterials("FreezeFrame_FullScreen");
    ASSERT_EQ(freeze.size(), 1u);
}

TEST_F(EntryObjectTest, AChamberSavedAfterInitOpensAgainWithItsTitle)
{
    Start();
    CQJqEditorMainWindow& window = *Entry().GetMainWindow();
    ASSERT_TRUE(window.NewChamber(false));
    window.GetPuzzleInfo().title = "Two Doors";
    window.GetPuzzleInfo().savePath = (m_Folder.Root() + "/quindle2/puzzles/two_doors.jqc").c_str();
    ASSERT_TRUE(window.Save());

    // A second new chamber blanks the title first, so the title seen after OpenFile must have come
    // from the saved file and not from memory.
    ASSERT_TRUE(window.NewChamber(false));
    EXPECT_STREQ(window.GetPuzzleInfo().title, "");
    window.OpenFile(CUtlText((m_Folder.Root() + "/quindle2/puzzles/two_doors.jqc").c_str()));
    EXPECT_STREQ(window.GetPuzzleInfo().title, "Two Doors");
    // Loading fills the chamber, yet must not leave it marked as having unsaved changes.
    EXPECT_FALSE(g_VoxelTestChamber.IsModified());
}

TEST_F(EntryObjectTest, SchemeFontsFillTheWidgetSlotsInLookupOrder)
{
    ICellwright& host = Entry();
    // Before Init there are no widgets to fill, and the scheme is not asked.
    host.ApplySchemeSettings(&Game().GuiScheme());
    EXPECT_TRUE(Game().GuiScheme().Lookups().empty());

    Start();
    // The size changes after Start, so the 800 by 600 read back from the widgets must have been
    // passed on by ApplySchemeSettings.
    Game().Engine().SetScreenSize(800, 600);
    host.ApplySchemeSettings(&Game().GuiScheme());

    // Each pair is the font name and the flag passed with it. FriendsListStatusLine is looked up
    // twice, at positions 0 and 4, and both calls count.
    const std::vector<std::pair<std::string, int>> expectedLookups = {
        {"FriendsListStatusLine", 1}, {"ConfirmationText", 1},        {"FriendsList", 1},
        {"CellwrightUISmall", 0},     {"FriendsListStatusLine", 1},   {"CellwrightUISmallItalic", 0},
        {"CellwrightUIMenuBold", 0},  {"CellwrightUIMedium", 0},
    };
    const auto& lookups = Game().GuiScheme().Lookups();
    // This stops the test on a different count, since the loop below indexes the expected list by
    // the position of the actual lookup.
    ASSERT_EQ(lookups.size(), expectedLookups.size());
    for (size_t i = 0; i < lookups.size(); ++i)
    {
        EXPECT_EQ(lookups[i].name, expectedLookups[i].first) << i;
        EXPECT_EQ(lookups[i].flag, expectedLookups[i].second) << i;
    }
    CEditorUIManager& widgets = Entry().GetMainWindow()->GetViewport()->GetUIManager();
    // Slot order is not quite lookup order: slot 4 holds the italic font, looked up at position 5,
    // and slot 5 holds FriendsListStatusLine, looked up at position 4.
    const char* const slotFonts[kUIFontCount] = {"FriendsListStatusLine", "ConfirmationText",
                                                 "FriendsList",           "CellwrightUISmall",
                                                 "CellwrightUISmallItalic", "FriendsListStatusLine",
                                                 "CellwrightUIMenuBold",  "CellwrightUIMedium"};
    for (int slot = 0; slot < kUIFontCount; ++slot)
        EXPECT_EQ(*widgets.GetFontHandle(slot), Game().GuiScheme().HandleOf(slotFonts[slot])) << slot;
    int width = 0, height = 0;
    widgets.GetScreenSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(EntryObjectTest, FinishInitRunsAnInstantFrameAndGreetsOnlyAShownEditorWithSounds)
{
    struct Case
    {
        bool showing;
        const char* playSounds;
        bool greeted;
    };
    // The greeting needs both conditions, so each of the last two rows turns off just one of them.
    const Case cases[] = {{true, "1", true}, {true, "0", false}, {false, "1", false}};
    Start();
    for (const Case& c : cases)
    {
        Game().Vars().AddVar("cellwright_play_sounds", c.playSounds);
        // The panel keeps its sounds from one case to the next, so only those added after this
        // count belong to the current case.
        const size_t soundsBefore = Game().Panel().Sounds().size();
        // One started entry serves all the cases, so the state that FinishInit changes is put back
        // by hand before each.
        Entry().m_bInitialised = false;
        Entry().m_bShowing = c.showing;
        Entry().m_flTransition = 0.0f;
        // The frame lasts zero seconds, so a transition that goes from 0 to 1 cannot have got
        // there through elapsed time.
        Game().Frame().NextFrame(0.0f);

        Entry().FinishInit();

        EXPECT_TRUE(Entry().m_bInitialised);
        EXPECT_EQ(Entry().m_nLastFrameCount, Game().Frame().FrameCount()) << "the frame ran";
        EXPECT_EQ(Entry().m_flTransition, c.showing ? 1.0f : 0.0f) << "an instant frame";
        const std::vector<std::string> expected =
            c.greeted ? std::vector<std::string>{"JqEditor.OnEditorStartup"} : std::vector<std::string>{};
        const std::vector<std::string> played(Game().Panel().Sounds().begin() + long(soundsBefore),
                                              Game().Panel().Sounds().end());
        EXPECT_EQ(played, expected) << "showing " << c.showing << ", sounds " << c.playSounds;
    }
}

TEST_F(EntryObjectTest, ResetUnpausesAndUnloadsEveryModelAndTextureMaterial)
{
    Start();
    // The flag is set by hand so that finding it false afterwards proves Reset cleared it.
    Entry().m_bInitialised = true;
    // What a load would have left: a loaded model and a texture with both
    // of its materials.
    CPuzzleModel& model = *Entry().m_Models[0];
    model.m_bLoaded = true;
    CPuzzleTexture& texture = *Entry().m_Textures[0];
    // Both material slots are filled, so that a Reset which empties only one of them fails.
    texture.m_UnlitMaterial.Assign(g_pHostMaterials->FindMaterial("unlit", "test"));
    texture.m_VertexLitMaterial.Assign(g_pHostMaterials->FindMaterial("vertexlit", "test"));

    Entry().Reset();

    EXPECT_FALSE(Entry().m_bInitialised);
    EXPECT_EQ(Game().Engine().Commands().back(), "unpause nomsg");
    EXPECT_FALSE(model.m_bLoaded);
    EXPECT_TRUE(texture.m_UnlitMaterial.IsEmpty());
    EXPECT_TRUE(texture.m_VertexLitMaterial.IsEmpty());
    // The registrations stay; only what was loaded goes.
    EXPECT_STREQ(model.m_Name, "error.mdl");
    EXPECT_STREQ(texture.m_Name, "panelkit/white");
}

TEST_F(EntryObjectTest, CloseReturnsAfterTheWindowHadItsCloseEvent)
{
    Start();
    // An unmodified chamber would give the window nothing to settle, so the flag is raised before
    // closing.
    g_VoxelTestChamber.SetModified(true);
    // The log is emptied so that the single match counted below can only come from Close.
    keeltest::ClearLog();

    Entry().Close();

    // The window settled the unsaved changes before Close returned.
    EXPECT_EQ(LogCountContaining("(Save Changes)"), 1u);
    // The chamber is a global that outlives this test, so the flag is lowered again for whatever
    // runs next.
    g_VoxelTestChamber.SetModified(false);
}

// This fixture is separate from EntryObjectTest so that the test body can create and destroy the
// entry object itself.
class EntryObjectUnloadTest : public RuntimeTest
{
};

TEST_F(EntryObjectUnloadTest, EventsNeverDispatchedAreFreedAtUnload)
{
    GameFolder folder;
    {
        // The inner block destroys the entry before the test body ends, and so before the
        // fixture's check. Nothing drains the queue in between, so the destructor meets all three
        // events still waiting.
        CCellwright entry;
        entry.SetInputEnabled(true);
        entry.MouseMove(10, 20);
        entry.KeyPress(5);
        entry.MouseWheel(1);
    }
    // The balance check of the fixture finds any event left behind.
}

}  // namespace
