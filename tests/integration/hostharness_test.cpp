// The built plug-in driven the way the game drives it, through a table the
// game declares on its own side: the 54 operations of the entry object read
// from the exported g_pCellwright, in their fixed order. Nothing here
// includes the editor's declaration of that table, so a slot moved, dropped
// or given another signature there shows up as a wrong effect here. The
// headless game is bound through slot 0, and every slot is called and shown
// to do its part, on the headless game or through a slot that answers.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "foundation/keyvalues.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"
#include "host/flashlight.h"
#include "standin/game/headlessgame.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/toolsfolder.h"

namespace fs = std::filesystem;

typedef void (*ScreenshotWritten)(const char* path);

// The editor's operation table as the game knows it; the order is the
// contract, so every slot is listed with its number. Outside the anonymous
// namespace: a type the compiler sees no implementation of in a closed scope
// would have its calls turned into the pure-virtual trap.
class EditorOperations
{
public:
    /* 0 */ virtual void SetHostInterfaces(IHostFileSystem*, IHostEngineClient*, IHostMaterialSystem*,
                                           IHostFrameGlobals*, IHostModelCache*, IHostModelInfo*,
                                           IHostModelRender*, IHostStudioRender*, IHostSurface*, IHostInput*,
                                           IHostLocalize*, IHostProcesses*, IHostConsoleVars*,
                                           IHostGameEvents*) = 0;
    /* 1 */ virtual void ApplySchemeSettings(IHostScheme*) = 0;
    /* 2 */ virtual void SetShowing(bool) = 0;
    /* 3 */ virtual bool UpdateDefault() = 0;
    /* 4 */ virtual bool Update(bool instant) = 0;
    /* 5 */ virtual void RenderCellwright(HostFlashlightState*, IHostTexture* depth, IHostTexture* colour, int) = 0;
    /* 6 */ virtual void RenderCellwrightGlow() = 0;
    /* 7 */ virtual void RenderCellwrightUI(int x, int y) = 0;
    /* 8 */ virtual bool ShouldDrawWorld() = 0;
    /* 9 */ virtual void CaptureFreezeFrame(IHostTexture*) = 0;
    /* 10 */ virtual bool GetFlashlightState(HostFlashlightState*) = 0;
    /* 11 */ virtual void KeyPress(int code) = 0;
    /* 12 */ virtual void KeyRelease(int code) = 0;
    /* 13 */ virtual void MousePress(int button) = 0;
    /* 14 */ virtual void MouseRelease(int button) = 0;
    /* 15 */ virtual void MouseDoubleClick(int button) = 0;
    /* 16 */ virtual void MouseWheel(int steps) = 0;
    /* 17 */ virtual void MouseMove(int x, int y) = 0;
    /* 18 */ virtual void NewPuzzle(bool) = 0;
    /* 19 */ virtual void OpenPuzzle(const char* path) = 0;
    /* 20 */ virtual void SaveFromGame(bool newName) = 0;
    /* 21 */ virtual void Compile() = 0;
    /* 22 */ virtual void CancelCompile() = 0;
    /* 23 */ virtual bool IsCompiling() = 0;
    /* 24 */ virtual void SetActive(bool) = 0;
    /* 25 */ virtual bool IsActive() = 0;
    /* 26 */ virtual bool IsModified() = 0;
    /* 27 */ virtual bool IsPreviewDirty() = 0;
    /* 28 */ virtual bool HasInvalidItems() = 0;
    /* 29 */ virtual bool IsOverBudget() = 0;
    /* 30 */ virtual bool WasJustSaved() = 0;
    /* 31 */ virtual void RequestScreenshot(ScreenshotWritten, bool nameAfterChamber, bool keepHighlights) = 0;
    /* 32 */ virtual PuzzleInfo* GetPuzzleInfo() = 0;
    /* 33 */ virtual void SetPuzzleInfo(const PuzzleInfo*) = 0;
    /* 34 */ virtual bool CancelViewportActivity() = 0;
    /* 35 */ virtual void PlayStartupSound() = 0;
    /* 36 */ virtual void PlayExitSound() = 0;
    /* 37 */ virtual float GetCompileResult(int* exitCode, CUtlText& output, int* step) = 0;
    /* 38 */ virtual void GetPuzzleTags(CUtlDynArray<const char*>& tags) = 0;
    /* 39 */ virtual bool HandleEscape(int code) = 0;
    /* 40 */ virtual bool CanClose() = 0;
    /* 41 */ virtual void Quit() = 0;
    /* 42 */ virtual void Init(IHostPanel*) = 0;
    /* 43 */ virtual void LoadAssets() = 0;
    /* 44 */ virtual void FinishInit() = 0;
    /* 45 */ virtual void Reset() = 0;
    /* 46 */ virtual void Close() = 0;
    /* 47 */ virtual void OpenFromPuzzlesFolder(const char* name) = 0;
    /* 48 */ virtual void SaveToPuzzlesFolder(const char* name) = 0;
    /* 49 */ virtual void ExportToPath(const char* name) = 0;
    /* 50 */ virtual void Publish() = 0;
    /* 51 */ virtual bool Autosave() = 0;
    /* 52 */ virtual void LoadFromKeyValues(KeyValues* tree, const char* path) = 0;
    /* 53 */ virtual bool IsMultiplayerSession() = 0;

protected:
    ~EditorOperations() = default;
};

namespace {

using testing::Contains;
using testing::ElementsAre;
constexpr int kSlotCount = 54;

constexpr float kFrameSeconds = 0.1f;
constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kHostTab = 67;   // the game-view switch
constexpr int kHostCtrl = 83;
constexpr int kHostSpace = 65;

std::string g_ScreenshotWritten;

void OnScreenshotWritten(const char* path) { g_ScreenshotWritten = path ? path : "(null)"; }

class HostHarness : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Tools.MakeWorkingDirectory();
        LayOutContent();
        keeltest::UseManualClock(1000.0);
        m_Game.Files().AddSearchPath(m_Tools.Root() + "quindle2", "GAME");
        m_Game.Files().AddSearchPath(m_Tools.Root() + "quindle2", "MOD");
        m_Game.Engine().SetDirectory("/home/player/");
        m_Game.Engine().SetScreenSize(kScreenWidth, kScreenHeight);
        m_Game.Render().SetViewport(kScreenWidth, kScreenHeight);
        m_Game.ProcessUtilities().UseScripts(true);
        m_Game.Bind();

        m_Library = dlopen(CW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_Library, nullptr) << dlerror();
        auto* exported = static_cast<EditorOperations**>(dlsym(m_Library, "g_pCellwright"));
        ASSERT_NE(exported, nullptr);
        m_Editor = *exported;
        ASSERT_NE(m_Editor, nullptr);
    }

    void TearDown() override
    {
        if (m_Library)
        {
            EXPECT_EQ(dlclose(m_Library), 0);
        }
        m_Game.Unbind();
        keeltest::UseRealClock();
    }

    // The content the editor reads at start-up, where the game keeps it.
    void LayOutContent()
    {
        const std::string content = std::string(CW_SOURCE_ROOT) + "/content/";
        fs::create_directories(m_Tools.Path("quindle2_dlc2/scripts"));
        fs::create_directories(m_Tools.Path("quindle2/scripts"));
        fs::create_directories(m_Tools.Path("quindle2/puzzles/player"));
        fs::create_directories(m_Tools.Path("quindle2/maps/cellwright/player"));
        fs::create_directories(m_Tools.Path("sdk_content/puzzles"));
        fs::copy_file(content + "editoritems.txt", m_Tools.Path("quindle2_dlc2/scripts/editoritems.txt"));
        fs::copy_file(content + "scripts/game_sounds_editor.txt",
                      m_Tools.Path("quindle2/scripts/game_sounds_editor.txt"));
        fs::copy(content + "sdk_content/maps/instances", m_Tools.Path("sdk_content/maps/instances"),
                 fs::copy_options::recursive);
    }

    // The plug-in's code in the slot; null where a part was left unlinked.
    // The table pointer is the object's first word.
    const void* Slot(int slot) const { return (*reinterpret_cast<void* const* const*>(m_Editor))[slot]; }

    void Bind()
    {
        m_Editor->SetHostInterfaces(&m_Game.Files(), &m_Game.Engine(), &m_Game.Materials(), &m_Game.Frame(),
                                    &m_Game.Models(), &m_Game.ModelInformation(), &m_Game.ModelRenderer(),
                                    &m_Game.Studio(), &m_Game.GuiSurface(), &m_Game.InputState(),
                                    &m_Game.Localization(), &m_Game.ProcessUtilities(), &m_Game.Vars(),
                                    &m_Game.Events());
    }

    // The game's start-up order, ending with the editor active and shown.
    void StartShown()
    {
        Bind();
        m_Editor->Init(&m_Game.Panel());
        m_Editor->ApplySchemeSettings(&m_Game.GuiScheme());
        m_Editor->LoadAssets();
        m_Editor->SetActive(true);
        m_Editor->SetShowing(true);
        m_Editor->FinishInit();
        Frame();
        m_Game.Messages().Clear();
    }

    // One host frame: the update and, while it shows, the three passes.
    bool Frame()
    {
        m_Game.Frame().NextFrame(kFrameSeconds);
        m_Game.Render().ClearRecording();
        const bool visible = m_Editor->Update(false);
        // The game draws its own view while asked to and hands it over.
        if (m_Editor->ShouldDrawWorld())
            m_Editor->CaptureFreezeFrame(&m_FrozenFrame);
        if (visible)
        {
            m_Editor->RenderCellwright(nullptr, nullptr, nullptr, 0);
            m_Editor->RenderCellwrightGlow();
            m_Editor->RenderCellwrightUI(0, 0);
        }
        return visible;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    // The pointer moved there, as the game reports it, and a frame.
    void MoveTo(int x, int y)
    {
        m_Game.InputState().SetCursorPos(x, y);
        m_Editor->MouseMove(x, y);
        Frame();
    }

    // A button or key held down in the game's input state, or let go.
    void Hold(int code, bool down)
    {
        if (down)
            m_Game.InputState().Press(code);
        else
            m_Game.InputState().Release(code);
    }

    // A click where the pointer is, a frame for the press and one for the
    // release.
    void Click(int button)
    {
        Hold(button, true);
        m_Editor->MousePress(button);
        Frame();
        Hold(button, false);
        m_Editor->MouseRelease(button);
        Frame();
    }

    // The view's activity cancelled as the game asks for it, at most once a
    // frame.
    bool CancelThenFrame()
    {
        const bool idle = m_Editor->CancelViewportActivity();
        Frame();
        return idle;
    }

    // What the game was told since the last call.
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> messages = m_Game.Messages().Described();
        m_Game.Messages().Clear();
        return messages;
    }

    // Where the frame's draws put their vertices on the screen, in order.
    std::vector<float> ProjectedVertices()
    {
        std::vector<float> positions;
        for (const standin::RecordedDraw& draw : m_Game.Render().Draws())
            for (const standin::RecordedVertex& vertex : draw.vertices)
                for (int axis = 0; axis < 2; ++axis)
                    positions.push_back(vertex.window[axis]);
        return positions;
    }

    // The plug-in's console lines since the last call, for failure messages.
    std::string TakeLog()
    {
        std::string lines;
        for (; m_LogTaken < keeltest::LogCount(); ++m_LogTaken)
            if (const char* text = keeltest::LogAt(m_LogTaken).text)
                lines += text;
        return lines;
    }

    std::string GameFile(const std::string& relative) const { return m_Tools.ReadFile(relative); }

    ToolsFolder m_Tools;
    standin::HeadlessGame m_Game;
    standin::Texture m_FrozenFrame{"_rt_FullScreen"};
    void* m_Library = nullptr;
    EditorOperations* m_Editor = nullptr;
    size_t m_LogTaken = keeltest::LogCount();
};

TEST_F(HostHarness, EverySlotHasItsBody)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_NE(Slot(slot), nullptr) << "slot " << slot;
}

TEST_F(HostHarness, BindingAndStartUpReachTheGame)
{
    Bind();
    for (const int players : {2, 1})
    {
        m_Game.Engine().SetPlayerCount(players);
        const bool multiplayer = m_Editor->IsMultiplayerSession();
        EXPECT_EQ(multiplayer, players > 1) << "the engine bound through slot 0 answers";
    }

    EXPECT_FALSE(m_Editor->Update(false)) << "nothing runs before the start-up is finished";

    m_Editor->Init(&m_Game.Panel());
    EXPECT_EQ(m_Game.Materials().CreatedMaterials("DepthWrite").size(), 1u);
    EXPECT_EQ(m_Game.Materials().CreatedMaterials("FreezeFrame_FullScreen").size(), 1u);

    m_Editor->ApplySchemeSettings(&m_Game.GuiScheme());
    std::vector<std::string> fonts;
    for (const standin::Scheme::Lookup& lookup : m_Game.GuiScheme().Lookups())
        fonts.push_back(lookup.name + " " + std::to_string(lookup.flag));
    EXPECT_THAT(fonts, ElementsAre("FriendsListStatusLine 1", "ConfirmationText 1", "FriendsList 1",
                                   "CellwrightUISmall 0", "FriendsListStatusLine 1", "CellwrightUISmallItalic 0",
                                   "CellwrightUIMenuBold 0", "CellwrightUIMedium 0"));

    m_Editor->LoadAssets();
    EXPECT_FALSE(m_Game.ModelInformation().Calls().empty()) << "the studio models are asked of the game";

    m_Editor->SetActive(true);
    EXPECT_TRUE(m_Editor->IsActive());
    EXPECT_THAT(TakeMessages(), ElementsAre("client cl_cellwright_activate"));

    m_Editor->SetShowing(true);
    m_Editor->FinishInit();
    EXPECT_THAT(TakeMessages(), ElementsAre("console setpause nomsg")) << "the instant frame shows the editor";
    EXPECT_THAT(m_Game.Panel().Sounds(), Contains("JqEditor.OnEditorStartup"));
    EXPECT_TRUE(m_Editor->UpdateDefault()) << "shown";
    EXPECT_TRUE(m_Editor->Update(false));
}

TEST_F(HostHarness, FramesShowDrawAndHideTheEditor)
{
    StartShown();

    // A shown frame: the game leaves its own view to the editor, which draws
    // its three passes.
    m_Game.Frame().NextFrame(kFrameSeconds);
    EXPECT_TRUE(m_Editor->UpdateDefault());
    EXPECT_FALSE(m_Editor->ShouldDrawWorld());
    m_Game.Render().ClearRecording();
    m_Editor->RenderCellwright(nullptr, nullptr, nullptr, 0);
    const size_t sceneDraws = m_Game.Render().Draws().size();
    EXPECT_GT(sceneDraws, 0u) << "the chamber";
    m_Editor->RenderCellwrightGlow();
    m_Editor->RenderCellwrightUI(0, 0);
    EXPECT_GT(m_Game.Render().Draws().size(), sceneDraws) << "the interface";
    EXPECT_TRUE(m_Game.Render().Faults().empty()) << m_Game.Render().Faults().front();

    HostFlashlightState light{};
    EXPECT_TRUE(m_Editor->GetFlashlightState(&light));
    EXPECT_GT(light.farPlane, light.nearPlane) << "the light camera is filled in";

    // Hiding: the first frame marks a freeze frame due, which the game then
    // has the editor copy.
    m_Editor->SetShowing(false);
    EXPECT_THAT(m_Game.Panel().Sounds(), Contains("JqEditor.OnEditorExit"));
    m_Game.Frame().NextFrame(kFrameSeconds);
    EXPECT_TRUE(m_Editor->Update(false));
    EXPECT_TRUE(m_Editor->ShouldDrawWorld()) << "the game draws while the freeze frame is due";
    m_Game.Render().ClearRecording();
    m_Editor->CaptureFreezeFrame(&m_FrozenFrame);
    EXPECT_THAT(m_Game.Render().Calls(), Contains(testing::HasSubstr("CopyRenderTargetToTexture")));
    Frames(4);
    EXPECT_FALSE(m_Editor->UpdateDefault()) << "fully hidden";
    EXPECT_THAT(TakeMessages(), ElementsAre("console unpause nomsg", "client cl_cellwright_start_previewing"));

    m_Editor->PlayExitSound();
    EXPECT_EQ(m_Game.Panel().Sounds().back(), "JqEditor.OnEditorExit");
    m_Editor->SetShowing(true);
    m_Editor->PlayStartupSound();
    EXPECT_EQ(m_Game.Panel().Sounds().back(), "JqEditor.OnEditorStartup");
}

TEST_F(HostHarness, InputReachesTheView)
{
    StartShown();
    Frames(4);

    // The game-view key sends the editor away through the game.
    m_Editor->KeyPress(kHostTab);
    m_Editor->KeyRelease(kHostTab);
    EXPECT_THAT(TakeMessages(), ElementsAre("console cellwright_show 0"));

    // The pointer moved over the chamber's middle, where a right click opens
    // the chamber's menu, which the view then has to close.
    MoveTo(kScreenWidth / 2, kScreenHeight / 2);
    const size_t drawsWithoutMenu = m_Game.Render().Draws().size();
    Click(HOST_MOUSE_RIGHT);
    const size_t drawsWithMenu = m_Game.Render().Draws().size();
    EXPECT_GT(drawsWithMenu, drawsWithoutMenu) << "the menu is drawn";
    EXPECT_FALSE(CancelThenFrame()) << "the menu was open";
    EXPECT_LT(m_Game.Render().Draws().size(), drawsWithMenu) << "and is gone";

    // A double click on a face selects its whole surface, with a sound.
    const size_t soundsBefore = m_Game.Panel().Sounds().size();
    Click(HOST_MOUSE_LEFT);
    Hold(HOST_MOUSE_LEFT, true);
    m_Editor->MouseDoubleClick(HOST_MOUSE_LEFT);
    Frame();
    Hold(HOST_MOUSE_LEFT, false);
    m_Editor->MouseRelease(HOST_MOUSE_LEFT);
    Frame();
    const std::vector<std::string> sounds(m_Game.Panel().Sounds().begin() + long(soundsBefore),
                                          m_Game.Panel().Sounds().end());
    EXPECT_THAT(sounds, Contains("JqEditor.TileDoubleClick"));

    // The wheel moves the camera: the chamber lands elsewhere on the screen.
    const std::vector<float> before = ProjectedVertices();
    m_Editor->MouseWheel(3);
    Frame();
    EXPECT_NE(ProjectedVertices(), before);

    // Control pressed and let go over the chamber: each key event reaches the
    // view, which shows the pointer again for the modifiers it now has.
    const size_t cursorsBefore = m_Game.Panel().Cursors().size();
    Hold(kHostCtrl, true);
    m_Editor->KeyPress(kHostCtrl);
    Frame();
    EXPECT_EQ(m_Game.Panel().Cursors().size(), cursorsBefore + 1);
    Hold(kHostCtrl, false);
    m_Editor->KeyRelease(kHostCtrl);
    Frame();
    EXPECT_EQ(m_Game.Panel().Cursors().size(), cursorsBefore + 2);
}

TEST_F(HostHarness, ChambersOpenSaveAndExport)
{
    StartShown();

    m_Editor->NewPuzzle(true);
    EXPECT_FALSE(m_Editor->IsPreviewDirty());
    m_Editor->NewPuzzle(false);
    EXPECT_TRUE(m_Editor->IsPreviewDirty()) << "nothing compiled for it";
    EXPECT_FALSE(m_Editor->IsModified());
    EXPECT_FALSE(m_Editor->HasInvalidItems());
    EXPECT_FALSE(m_Editor->IsOverBudget());

    PuzzleInfo info;
    info.title = "Harness";
    info.description = "through the game's table";
    m_Editor->SetPuzzleInfo(&info);
    EXPECT_STREQ(m_Editor->GetPuzzleInfo()->title.Text(), "Harness");

    m_Editor->SaveToPuzzlesFolder("sample");
    EXPECT_NE(GameFile("sdk_content/puzzles/sample.jqc").find("\"Harness\""), std::string::npos);

    m_Editor->SaveFromGame(true);
    EXPECT_TRUE(m_Editor->WasJustSaved());
    const std::string saved = m_Editor->GetPuzzleInfo()->savePath.Text();
    EXPECT_FALSE(saved.empty());

    m_Editor->NewPuzzle(false);
    EXPECT_STREQ(m_Editor->GetPuzzleInfo()->title.Text(), "");
    m_Editor->OpenPuzzle(saved.c_str());
    EXPECT_STREQ(m_Editor->GetPuzzleInfo()->title.Text(), "Harness");
    m_Editor->NewPuzzle(false);
    m_Editor->OpenFromPuzzlesFolder("sample");
    EXPECT_STREQ(m_Editor->GetPuzzleInfo()->title.Text(), "Harness");

    m_Editor->ExportToPath("harness");
    bool exported = false;
    for (const auto& entry : fs::recursive_directory_iterator(m_Tools.Root()))
        exported = exported || entry.path().filename() == "harness.kmx";
    EXPECT_TRUE(exported) << "the map source under its name";

    EXPECT_TRUE(m_Editor->Autosave());
    EXPECT_NE(GameFile("quindle2/puzzles/player/autosave.jqc"), "(missing)");

    KeyValues* tree = new KeyValues("quindle2_puzzle");
    tree->WriteInt("Version", 13);
    m_Editor->LoadFromKeyValues(tree, m_Tools.Path("old.jqc").c_str());
    EXPECT_EQ(tree->ReadInt("Version", 0), 14);
    KeyValues::Destroy(tree);

    CUtlDynArray<const char*> tags;
    m_Editor->GetPuzzleTags(tags);
    EXPECT_GT(tags.Count(), 0) << "the player count at least";

    // The screenshot is taken in the next glow pass.
    g_ScreenshotWritten.clear();
    m_Editor->RequestScreenshot(&OnScreenshotWritten, false, false);
    Frame();
    ASSERT_FALSE(g_ScreenshotWritten.empty());
    // The editor writes its paths with backslashes, which the game's file
    // system takes as folder separators.
    std::string written = g_ScreenshotWritten;
    std::replace(written.begin(), written.end(), '\\', '/');
    EXPECT_TRUE(fs::exists(written)) << written;
}

TEST_F(HostHarness, CompilesAreStartedAndCancelled)
{
    StartShown();
    m_Editor->NewPuzzle(false);
    // Each compiler runs until the game is told to stop it.
    standin::ProcessScript busy;
    busy.pollsRunning = 1000;
    busy.stdoutChunks = {"brushes\n"};
    m_Game.ProcessUtilities().QueueScript(busy);
    m_Game.ProcessUtilities().QueueScript(busy);
    const std::vector<standin::ProcessStart>& starts = m_Game.ProcessUtilities().Starts();

    m_Editor->Compile();
    ASSERT_TRUE(m_Editor->IsCompiling()) << TakeLog();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_THAT(starts[0].commandLine, testing::HasSubstr("brushcomp_linux"));
    Frame();
    int exitCode = 0, step = 0;
    CUtlText output;
    const float progress = m_Editor->GetCompileResult(&exitCode, output, &step);
    EXPECT_GT(progress, 0.0f) << "from the output read so far";
    EXPECT_LT(progress, 1.0f);
    EXPECT_GT(step, 0) << "the first compiler's step";

    m_Editor->CancelCompile();
    EXPECT_FALSE(m_Editor->IsCompiling());
    EXPECT_TRUE(m_Game.ProcessUtilities().Trace(0).endedByHost) << "the running compiler is ended";

    m_Editor->NewPuzzle(false);
    m_Editor->Publish();
    EXPECT_TRUE(m_Editor->IsCompiling()) << "publishing compiles" << TakeLog();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_THAT(starts[1].commandLine, testing::HasSubstr("brushcomp_linux"));
    m_Editor->CancelCompile();
    EXPECT_FALSE(m_Editor->IsCompiling());

    // Whatever the frames made of the items, a compile starts exactly when
    // none of them blocks it.
    Frames(3);
    const bool blocked = m_Editor->HasInvalidItems();
    m_Game.ProcessUtilities().QueueScript(busy);
    m_Editor->Compile();
    EXPECT_NE(m_Editor->IsCompiling(), blocked);
    m_Editor->CancelCompile();
}

TEST_F(HostHarness, LeavingResettingClosingAndQuitting)
{
    StartShown();
    m_Editor->NewPuzzle(false);
    Frame();

    // An edit: the floor under the pointer selected and, with Space held,
    // dragged up.
    const int x = kScreenWidth / 2, y = kScreenHeight / 2;
    MoveTo(x, y);
    Click(HOST_MOUSE_LEFT);
    Hold(kHostSpace, true);
    m_Editor->KeyPress(kHostSpace);
    Hold(HOST_MOUSE_LEFT, true);
    m_Editor->MousePress(HOST_MOUSE_LEFT);
    Frame();
    for (int step = 1; step <= 6; ++step)
        MoveTo(x, y - 15 * step);
    Hold(HOST_MOUSE_LEFT, false);
    m_Editor->MouseRelease(HOST_MOUSE_LEFT);
    Hold(kHostSpace, false);
    m_Editor->KeyRelease(kHostSpace);
    Frame();
    ASSERT_TRUE(m_Editor->IsModified()) << TakeLog();

    // With unsaved changes the editor asks the game before it leaves; the
    // window's close warns about them before it returns.
    m_Game.Engine().SetInGame(true);
    EXPECT_FALSE(m_Editor->CanClose()) << "a level is in progress";
    TakeMessages();
    EXPECT_FALSE(m_Editor->HandleEscape(7));
    EXPECT_THAT(TakeMessages(), ElementsAre("console cellwright_quit 7"));
    EXPECT_TRUE(m_Editor->IsActive());
    TakeLog();
    m_Editor->Close();
    EXPECT_THAT(TakeLog(), testing::HasSubstr("has unsaved changes"));

    m_Editor->NewPuzzle(false);
    EXPECT_TRUE(m_Editor->HandleEscape(0)) << "nothing unsaved: the editor leaves";
    EXPECT_FALSE(m_Editor->IsActive());
    EXPECT_TRUE(m_Editor->CanClose());
    m_Editor->SetActive(true);
    TakeMessages();

    m_Editor->Reset();
    EXPECT_THAT(TakeMessages(), ElementsAre("console unpause nomsg"));
    EXPECT_FALSE(m_Editor->Update(false)) << "reset until the next start-up";
    m_Editor->LoadAssets();
    m_Editor->FinishInit();
    EXPECT_TRUE(m_Editor->UpdateDefault());

    m_Editor->Quit();
    EXPECT_FALSE(m_Editor->IsActive());
    EXPECT_THAT(TakeMessages(), Contains("console quit"));
    EXPECT_TRUE(m_Editor->CanClose());
}

}  // namespace
