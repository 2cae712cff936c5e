// The entry object's frame: the show/hide transition with what happens at its
// edges, the compile chain's poll, the editor's own frame while it is visible,
// activation, and the host's questions about closing, drawing and sounds.
#include <float.h>

#include <algorithm>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/editormainwindow.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/convarref.h"
#include "host/hostinterfaces.h"
#include "host/hostpanel.h"
#include "host/surface.h"
#include "keel/platform.h"

namespace {

// Showing or hiding takes this long at normal frame times.
constexpr float kTransitionSeconds = 0.4f;
// The just-saved flag lasts this long in editor time.
constexpr double kJustSavedSeconds = 2.0;
// Host cursor shapes: the plain pointer while the editor fades.
constexpr int kHostCursorPointer = 1;

constexpr const char* kStartupSound = "JqEditor.OnEditorStartup";
constexpr const char* kExitSound = "JqEditor.OnEditorExit";
constexpr const char* kShowingEvent = "cellwright_showing";
constexpr const char* kFullyHiddenEvent = "cellwright_fully_hidden";

// The lowest finite float, so that the first visible frame autosaves; then
// the time of the last autosave that was written or failed.
double s_flLastAutosaveTime = -double(FLT_MAX);

void SendConsoleCommand(const char* command)
{
    if (g_pHostEngine)
        g_pHostEngine->ClientCmd_Unrestricted(command);
}

void SendClientCommand(const char* command)
{
    if (g_pHostEngine)
        g_pHostEngine->SendClientCommand(command);
}

// Fired only when somebody listens: the host answers no event otherwise.
void FireGameEvent(const char* name)
{
    if (!g_pHostGameEvents)
        return;
    if (IHostGameEvent* event = g_pHostGameEvents->CreateEvent(name, false, nullptr))
        g_pHostGameEvents->FireEvent(event);
}

ConVarRef& QueueModeVariable()
{
    static ConVarRef variable("mat_queue_mode");
    return variable;
}

// The transition's moves across its ends in one frame.
struct TransitionEdges
{
    bool start;      // left 0
    bool stop;       // reached 0
    bool full;       // reached 1
    bool leaveFull;  // left 1

    TransitionEdges(float before, float after)
        : start(after > 0.0f && before == 0.0f), stop(after == 0.0f && before > 0.0f),
          full(after == 1.0f && before < 1.0f), leaveFull(after < 1.0f && before == 1.0f)
    {
    }
};

// Smoothstep from 0.5 to 1.
float EasedTransition(float transition) { return transition * transition * (3.0f - 2.0f * transition) * 0.5f + 0.5f; }

}  // namespace

bool CCellwright::Update(bool instant)
{
    if (!m_bInitialised)
        return false;
    const int frame = g_pHostFrameGlobals->FrameCount();
    if (frame == m_nLastFrameCount)
        return m_bShowing || m_flTransition > 0.0f;
    m_nLastFrameCount = frame;

    const float before = m_flTransition;
    const float step = instant ? 1.0f : g_pHostFrameGlobals->FrameTime() / kTransitionSeconds;
    m_flTransition = std::clamp(before + (m_bShowing ? step : -step), 0.0f, 1.0f);
    const float eased = EasedTransition(m_flTransition);
    if (CQJqEditorViewport* viewport = m_pMainWindow ? m_pMainWindow->GetViewport() : nullptr)
        viewport->SetDistanceScale(eased);
    m_flEasedTransition = 2.0f * eased;
    RunTransitionEdges(before, m_flTransition);

    PollToolProcesses();
    ExpireJustSaved();
    if (!m_bShowing && !(m_flTransition > 0.0f))
        return false;
    CheckAutosave();
    DispatchQueuedEvents();
    RunVisibleFrame();
    return true;
}

void CCellwright::RunTransitionEdges(float before, float after)
{
    const TransitionEdges edges(before, after);
    if (edges.start)
        SendConsoleCommand("setpause nomsg");
    if (edges.stop)
        SendConsoleCommand("unpause nomsg");
    if (edges.start)
        SetQueuedRenderingMode(false);
    if (edges.stop)
        SetQueuedRenderingMode(true);
    if (edges.full)
        SetInputEnabled(true);
    if (edges.leaveFull)
        SetInputEnabled(false);
    // The host's view is captured once more for the fade.
    if (edges.start || edges.leaveFull)
        m_bFreezeFramePending = true;
    if (edges.start)
    {
        ConVarRef forceUser("in_forceuser");
        m_nSavedForceUser = forceUser.GetInt();
        forceUser.SetValue(0);
    }
    if (edges.leaveFull && IsActive() && IsMultiplayerSession())
        ConVarRef("in_forceuser").SetValue(m_nSavedForceUser);
    if (!IsActive())
        return;
    if (edges.stop)
    {
        if (IsMultiplayerSession())
            FireGameEvent(kFullyHiddenEvent);
        m_bPreviewing = true;
        SendClientCommand("cl_cellwright_start_previewing");
    }
    if (edges.start)
    {
        if (IsMultiplayerSession())
            FireGameEvent(kShowingEvent);
        if (m_bPreviewing)
            SendClientCommand("cl_cellwright_start_editing");
    }
}

void CCellwright::RunVisibleFrame()
{
    ImmDraw_BeginContext();
    if (m_pMainWindow)
        m_pMainWindow->UpdateMainTimer();
    if (m_flTransition != 1.0f && m_pHostPanel)
        m_pHostPanel->SetCursor(kHostCursorPointer);
    int width = 0, height = 0;
    g_pHostSurface->GetScreenSize(width, height);
    if (CQJqEditorViewport* viewport = m_pMainWindow ? m_pMainWindow->GetViewport() : nullptr)
        viewport->resizeGL(width, height);
    ImmDraw_EndContext();
}

bool CCellwright::UpdateDefault() { return Update(false); }

bool CCellwright::IsVisible() const { return m_bInitialised && (m_bShowing || m_flTransition > 0.0f); }

void CCellwright::ExpireJustSaved()
{
    if (m_bJustSaved && (!m_bActive || g_flEditorTime - m_flJustSavedTime >= kJustSavedSeconds))
        m_bJustSaved = false;
}

void CCellwright::CheckAutosave()
{
    if (!m_pMainWindow || !(Plat_FloatTime() > s_flLastAutosaveTime + m_pMainWindow->GetAutosaveInterval()))
        return;
    // An autosave put off while an item is being placed is tried again at
    // the next visible frame; one that failed waits the interval like one
    // that succeeded, rather than writing the whole chamber every frame to a
    // disk that refuses it.
    if (m_pMainWindow->Autosave() || m_pMainWindow->IsAutosaveFailing())
        s_flLastAutosaveTime = Plat_FloatTime();
}

void CCellwright::SetQueuedRenderingMode(bool restore)
{
    ConVarRef& queueMode = QueueModeVariable();
    if (restore)
    {
        queueMode.SetValue(m_nSavedQueueMode);
        m_nSavedQueueMode = kNoSavedQueueMode;
        return;
    }
    m_nSavedQueueMode = queueMode.GetInt();
    queueMode.SetValue(0);
}

void CCellwright::SetShowing(bool showing)
{
    m_bShowing = showing;
    if (!showing)
    {
        PlayExitSound();
        m_bJustSaved = false;
        return;
    }
    if (m_bInitialised && m_pHostPanel && ConVarRef("cellwright_play_sounds").GetInt() != 0)
        m_pHostPanel->PlaySound(kStartupSound);
}

void CCellwright::PlayStartupSound()
{
    if (m_bActive && m_bShowing && m_bInitialised && m_pHostPanel)
        m_pHostPanel->PlaySound(kStartupSound);
}

void CCellwright::PlayExitSound()
{
    if (m_pHostPanel)
        m_pHostPanel->PlaySound(kExitSound);
}

void CCellwright::SetActive(bool active)
{
    if (active == m_bActive)
        return;
    m_bActive = active;
    ConVarRef("cellwright_active").SetValue(active);
    if (active)
    {
        SendClientCommand("cl_cellwright_activate");
        m_bPreviewing = false;
        return;
    }
    // The host hears that the editor went away even outside a multiplayer game.
    FireGameEvent(kShowingEvent);
    if (m_pMainWindow)
        m_pMainWindow->DeleteAutosave();
    ConVarRef("in_forceuser").SetValue(0);
    SendClientCommand("cl_cellwright_deactivate");
}

bool CCellwright::IsActive() { return m_bActive; }

bool CCellwright::WasJustSaved() { return m_bJustSaved; }

bool CCellwright::ShouldDrawWorld() { return m_bFreezeFramePending || !UpdateDefault(); }

bool CCellwright::CancelViewportActivity()
{
    if (!m_bActive || !m_bShowing)
        return true;
    CQJqEditorViewport* viewport = m_pMainWindow ? m_pMainWindow->GetViewport() : nullptr;
    return !viewport || !viewport->CancelAll();
}

bool CCellwright::HandleEscape(int code)
{
    if (CanClose())
        return true;
    if (IsModified())
    {
        if (CQJqEditorViewport* viewport = m_pMainWindow ? m_pMainWindow->GetViewport() : nullptr)
            viewport->QuitEditor(code);
        return false;
    }
    SetActive(false);
    return true;
}

bool CCellwright::CanClose() { return m_bQuitting || !m_bActive || !g_pHostEngine->IsInGame(); }

void CCellwright::Quit()
{
    SetActive(false);
    m_bQuitting = true;
    SendConsoleCommand("quit");
}

bool CCellwright::IsModified() { return g_VoxelTestChamber.IsModified(); }

bool CCellwright::IsMultiplayerSession() { return g_pHostEngine && g_pHostEngine->GetPlayerCount() > 1; }
