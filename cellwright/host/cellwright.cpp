#include "cellwright/host/cellwright.h"

#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/qevents.h"
#include "cellwright/export/mapexport.h"
#include "cellwright/itemclasses/itemclassrows.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/host/mappaths.h"
#include "cellwright/host/puzzlesfolder.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/viewport/editorviewport.h"
#include "cellwright/host/puzzlemodel.h"
#include "foundation/convarref.h"
#include "foundation/interface.h"
#include "foundation/keyvalues.h"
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

// The game finds the editor through this symbol.
CW_EXPORT CCellwright* g_pCellwright = &s_Cellwright;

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
    if (GetEditorHostServices() == &m_HostServices)
        SetEditorHostServices(nullptr);
    delete m_pDrawState;
    m_pDrawState = nullptr;
    m_FreezeFrameMaterial.Release(false);
    m_DepthWriteMaterial.Release(false);
    m_FlashlightTexture.Release(false);
    m_SecurityFlashlightTexture.Release(false);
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
    g_pHostSurface->GetScreenSize(width, height);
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
    info.screenshotPath = ScreenshotPathOf(info, nameAfterChamber);
    m_bScreenshotPending = true;
    m_bScreenshotKeepHighlights = keepHighlights;
    m_pfnScreenshotDone = done;
}

namespace {

// The view's facing fade once the editor has started: walls turning away
// from the camera fade over this many steps instead of switching at once.
constexpr int kStartupFacingFadeDistance = 4;

// The material of the depth shadow pass.
void MakeDepthWriteMaterial(MaterialHolder& holder)
{
    KeyValues* description = new KeyValues("DepthWrite");
    description->WriteInt("$no_fullbright", 1);
    description->WriteInt("$alphatest", 0);
    description->WriteInt("$nocull", 0);
    holder.InitFromKeyValues("DepthWrite", CCellwright::kEditorTextureGroup, description);
    KeyValues::Destroy(description);
}

// The full-screen overlay of the frozen frame.
void MakeFreezeFrameMaterial(MaterialHolder& holder)
{
    KeyValues* description = new KeyValues("UnlitGeneric");
    description->WriteString("$basetexture", "_rt_FullScreen");
    description->WriteInt("$nocull", 1);
    description->WriteInt("$nofog", 1);
    description->WriteInt("$ignorez", 1);
    holder.InitFromKeyValues("FreezeFrame_FullScreen", CCellwright::kEditorTextureGroup, description);
    KeyValues::Destroy(description);
}

// Back to the state of a registered model that was never loaded; the next
// asset load finds it again.
void UnloadModel(CPuzzleModel& model)
{
    model.m_Mesh.Clear();
    model.m_pHostModel = nullptr;
    model.m_pModelData = nullptr;
    model.m_Header.Init(nullptr, nullptr);
    model.m_bLoaded = false;
}

}  // namespace

void CCellwright::Init(IHostPanel* panel)
{
    m_pHostPanel = panel;
    // The item classes and the items' default map source are set up before
    // the window's item manager reads the item definitions, which name them.
    InstallItemClasses();
    InstallMapExport();
    // The window's view loads its cursors, and its start-up registers
    // textures and models, through these services.
    SetEditorHostServices(&m_HostServices);
    m_pMainWindow = new CQJqEditorMainWindow();
    CQJqEditorViewport* view = m_pMainWindow->GetViewport();
    view->initializeGL();
    view->SetFacingFadeDistance(kStartupFacingFadeDistance);
    m_pMainWindow->RestoreAutosave();

    int width = 0, height = 0;
    g_pHostSurface->GetScreenSize(width, height);
    m_nCursorX = width / 2;
    m_nCursorY = height / 2;

    MakeDepthWriteMaterial(m_DepthWriteMaterial);
    m_SecurityFlashlightTexture.Init("effects/flashlight_security001", kEditorTextureGroup, true, 0);
    m_FlashlightTexture.Init("effects/flashlight002", kEditorTextureGroup, true, 0);
    MakeFreezeFrameMaterial(m_FreezeFrameMaterial);
}

void CCellwright::Reset()
{
    g_pHostEngine->ClientCmd_Unrestricted("unpause nomsg");
    m_bInitialised = false;
    for (int i = 0; i < m_Models.Count(); ++i)
        if (m_Models[i] && m_Models[i]->m_bLoaded)
            UnloadModel(*m_Models[i]);
    for (int i = 0; i < m_Textures.Count(); ++i)
    {
        if (!m_Textures[i])
            continue;
        m_Textures[i]->m_UnlitMaterial.Release(true);
        m_Textures[i]->m_VertexLitMaterial.Release(true);
    }
}
