// The editor as the game client sees it: the one object behind the plug-in's
// exported g_pCellwright. The host calls through the table, so the order of
// the operations below is part of the interface and never changes; new
// operations go nowhere but after the last one.
#pragma once

class CUtlText;
class IHostConsoleVars;
class IHostEngineClient;
class IHostFileSystem;
class IHostFrameGlobals;
class IHostGameEvents;
class IHostInput;
class IHostLocalize;
class IHostMaterialSystem;
class IHostModelCache;
class IHostModelInfo;
class IHostModelRender;
class IHostPanel;
class IHostProcesses;
class IHostScheme;
class IHostStudioRender;
class IHostSurface;
class IHostTexture;
class KeyValues;
struct HostFlashlightState;
struct PuzzleInfo;

template <class T>
class CUtlDynArray;

// Called with the path of a finished screenshot.
typedef void (*ScreenshotDoneFn)(const char* path);

class ICellwright
{
public:
    // ---- Binding and start-up ----
    virtual void SetHostInterfaces(IHostFileSystem* files, IHostEngineClient* engine, IHostMaterialSystem* materials,
                                   IHostFrameGlobals* frameGlobals, IHostModelCache* modelCache,
                                   IHostModelInfo* modelInfo, IHostModelRender* modelRender,
                                   IHostStudioRender* studioRender, IHostSurface* surface, IHostInput* input,
                                   IHostLocalize* localize, IHostProcesses* processes,
                                   IHostConsoleVars* consoleVars, IHostGameEvents* gameEvents) = 0;
    virtual void ApplySchemeSettings(IHostScheme* scheme) = 0;

    // ---- Frames and drawing ----
    virtual void SetShowing(bool showing) = 0;
    virtual bool UpdateDefault() = 0;
    // True while the editor is visible.
    virtual bool Update(bool instant) = 0;
    virtual void RenderCellwright(HostFlashlightState* flashlight, IHostTexture* depthTexture,
                                  IHostTexture* colorTexture, int flashlightParameter) = 0;
    virtual void RenderCellwrightGlow() = 0;
    virtual void RenderCellwrightUI(int x, int y) = 0;
    virtual bool ShouldDrawWorld() = 0;
    virtual void CaptureFreezeFrame(IHostTexture* texture) = 0;
    virtual bool GetFlashlightState(HostFlashlightState* state) = 0;

    // ---- Input: each call queues an event for the next frame ----
    virtual void KeyPress(int hostCode) = 0;
    virtual void KeyRelease(int hostCode) = 0;
    virtual void MousePress(int hostButton) = 0;
    virtual void MouseRelease(int hostButton) = 0;
    virtual void MouseDoubleClick(int hostButton) = 0;
    virtual void MouseWheel(int steps) = 0;
    virtual void MouseMove(int x, int y) = 0;

    // ---- Chambers, compiling and state ----
    virtual void NewPuzzle(bool keepPreviewClean) = 0;
    virtual void OpenPuzzle(const char* path) = 0;
    virtual void SaveFromGame(bool newName) = 0;
    virtual void Compile() = 0;
    virtual void CancelCompile() = 0;
    virtual bool IsCompiling() = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() = 0;
    virtual bool IsModified() = 0;
    virtual bool IsPreviewDirty() = 0;
    virtual bool HasInvalidItems() = 0;
    virtual bool IsOverBudget() = 0;
    virtual bool WasJustSaved() = 0;
    virtual void RequestScreenshot(ScreenshotDoneFn done, bool nameAfterChamber, bool keepHighlights) = 0;
    virtual PuzzleInfo* GetPuzzleInfo() = 0;
    virtual void SetPuzzleInfo(const PuzzleInfo* info) = 0;
    // True when the view had nothing going on to cancel.
    virtual bool CancelViewportActivity() = 0;
    virtual void PlayStartupSound() = 0;
    virtual void PlayExitSound() = 0;
    virtual float GetCompileResult(int* exitCode, CUtlText& output, int* step) = 0;
    virtual void GetPuzzleTags(CUtlDynArray<const char*>& tags) = 0;
    // Whether the editor may close now.
    virtual bool HandleEscape(int code) = 0;
    virtual bool CanClose() = 0;
    virtual void Quit() = 0;

    // ---- Life cycle ----
    virtual void Init(IHostPanel* panel) = 0;
    virtual void LoadAssets() = 0;
    virtual void FinishInit() = 0;
    virtual void Reset() = 0;
    virtual void Close() = 0;

    // ---- More chamber operations ----
    virtual void OpenFromPuzzlesFolder(const char* name) = 0;
    virtual void SaveToPuzzlesFolder(const char* name) = 0;
    virtual void ExportToPath(const char* name) = 0;
    virtual void Publish() = 0;
    virtual bool Autosave() = 0;
    virtual void LoadFromKeyValues(KeyValues* tree, const char* path) = 0;
    virtual bool IsMultiplayerSession() = 0;

protected:
    // The object is static inside the plug-in and the host never deletes it,
    // so the table carries no destructor of the interface's own.
    ~ICellwright() = default;
};
