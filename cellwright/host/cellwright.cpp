#include "cellwright/host/cellwright.h"

#include "cellwright/core/immdraw.h"
#include "cellwright/core/qevents.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/convarref.h"
#include "foundation/pathtools.h"
#include "host/hostinterfaces.h"
#include "host/hostpanel.h"
#include "host/scheme.h"

namespace {

CCellwright s_Cellwright;

// The scheme's fonts for the widgets' font slots, in the order they are
// looked up; slots 4 and 5 are filled the other way round.
struct SchemeFont
{
    int slot;
    const char* name;
    int flag;
};
constexpr SchemeFont kSchemeFonts[] = {
    {0, "FriendsListStatusLine", 1}, {1, "ConfirmationText", 1},        {2, "FriendsList", 1},
    {3, "CellwrightUISmall", 0},     {5, "FriendsListStatusLine", 1},   {4, "CellwrightUISmallItalic", 0},
    {6, "CellwrightUIMenuBold", 0},  {7, "CellwrightUIMedium", 0},
};
static_assert(sizeof(kSchemeFonts) / sizeof(kSchemeFonts[0]) == kUIFontCount, "one scheme font per slot");

}  // namespace

CCellwright* g_pCellwright = &s_Cellwright;

CCellwright::CCellwright() : m_pDrawState(new CImmDrawState()) { AddBuiltInAssets(); }

CCellwright::~CCellwright()
{
    // Events the host queued after the last frame are never dispatched.
    IQEvent* event;
    while (m_EventQueue.Pop(&event))
        delete event;
    DeleteModelsAndTextures();
    delete m_pMainWindow;
    m_pMainWindow = nullptr;
    delete m_pDrawState;
    m_pDrawState = nullptr;
}

void CCellwright::SetHostInterfaces(IHostFileSystem* files, IHostEngineClient* engine, IHostMaterialSystem* materials,
                                    IHostFrameGlobals* frameGlobals, IHostModelCache* modelCache,
                                    IHostModelInfo* modelInfo, IHostModelRender* modelRender,
                                    IHostStudioRender* studioRender, IHostSurface* surface, IHostInput* input,
                                    IHostLocalize* localize, IHostProcesses* processes, IHostConsoleVars* consoleVars,
                                    IHostGameEvents* gameEvents)
{
    g_pHostFiles = files;
    g_pHostEngine = engine;
    g_pHostMaterials = materials;
    g_pHostFrameGlobals = frameGlobals;
    g_pHostModelCache = modelCache;
    g_pHostModelInfo = modelInfo;
    g_pHostModelRender = modelRender;
    g_pHostStudioRender = studioRender;
    g_pHostSurface = surface;
    g_pHostInput = input;
    g_pHostLocalize = localize;
    g_pHostProcesses = processes;
    g_pHostConsoleVars = consoleVars;
    g_pHostGameEvents = gameEvents;
}

void CCellwright::ApplySchemeSettings(IHostScheme* scheme)
{
    // The widgets come with the view that Init makes.
    if (!m_pMainWindow || !m_pMainWindow->GetViewport())
        return;
    CEditorUIManager& widgets = m_pMainWindow->GetViewport()->GetUIManager();
    for (const SchemeFont& font : kSchemeFonts)
    {
        const int handle = scheme->GetFont(font.name, font.flag);
        widgets.SetFontHandle(font.slot, &handle);
    }
    int width = 0, height = 0;
    g_pHostEngine->GetScreenSize(width, height);
    widgets.SetScreenSize(width, height);
}

void CCellwright::FinishInit()
{
    m_bInitialised = true;
    Update(true);
    if (m_bShowing && m_pHostPanel && ConVarRef("cellwright_play_sounds").GetInt() != 0)
        m_pHostPanel->PlaySound("JqEditor.OnEditorStartup");
}

void CCellwright::Close()
{
    m_EventQueue.Push(new QEvent(QEvent::Close));
    DispatchQueuedEvents();
}

void CCellwright::RequestScreenshot(ScreenshotDoneFn done, bool nameAfterChamber, bool keepHighlights)
{
    CQJqEditorMainWindow* window = GetMainWindow();
    if (!window)
        return;
    PuzzleInfo& info = window->GetPuzzleInfo();
    CUtlText path = g_GameDir;
    path.AppendCString("puzzles\\");
    path.AppendText(info.folder);
    if (nameAfterChamber && info.savePath.CharCount() > 0)
    {
        char baseName[1024];
        V_BaseNameNoExtension(info.savePath, baseName, sizeof(baseName));
        path.AppendCString(baseName);
        path.AppendCString(".jpg");
    }
    else
    {
        path.AppendCString("untitled.jpg");
    }
    info.screenshotPath = path;
    m_bScreenshotPending = true;
    m_bScreenshotKeepHighlights = keepHighlights;
    m_pfnScreenshotDone = done;
}
