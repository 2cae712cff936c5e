// The plug-in's entry object: the one static CCellwright the game reaches
// through g_pCellwright. It owns the main window, the drawing state, the
// lists of loaded models and textures, whose indices are the model and
// texture ids, and the queue of input events.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/core/materialholder.h"
#include "cellwright/core/qeventqueue.h"
#include "foundation/utldynarray.h"
#include "cellwright/host/cellwrighthostservices.h"
#include "foundation/utltext.h"
#include "host/icellwright.h"

class CImmDrawState;
class CPuzzleModel;
class CPuzzleTexture;
class CQJqEditorMainWindow;
class IHostMaterial;

class CCellwright : public ICellwright
{
public:
    CCellwright();
    CCellwright(const CCellwright&) = delete;
    CCellwright& operator=(const CCellwright&) = delete;

    // ---- The host's interface, in its table order ----

    // Stores the 14 host pointers in their globals; nothing is checked.
    void SetHostInterfaces(IHostFileSystem* files, IHostEngineClient* engine, IHostMaterialSystem* materials,
                           IHostFrameGlobals* frameGlobals, IHostModelCache* modelCache, IHostModelInfo* modelInfo,
                           IHostModelRender* modelRender, IHostStudioRender* studioRender, IHostSurface* surface,
                           IHostInput* input, IHostLocalize* localize, IHostProcesses* processes,
                           IHostConsoleVars* consoleVars, IHostGameEvents* gameEvents) override;
    // The widgets' eight fonts from the scheme, then the screen size; nothing
    // before Init has made the widgets.
    void ApplySchemeSettings(IHostScheme* scheme) override;
    // The wish to show or hide; the transition follows in the next frames.
    void SetShowing(bool showing) override;
    bool UpdateDefault() override;
    // The frame: the show/hide transition and what its edges set off, the
    // tools' poll and, while visible, autosave, input, the editor's tick and
    // the view size. Only the first call of a host frame does anything;
    // true while the editor is visible.
    bool Update(bool instant) override;
    void RenderCellwright(HostFlashlightState* flashlight, IHostTexture* depthTexture, IHostTexture* colorTexture,
                          int flashlightParameter) override CW_LINK_SEAM;
    void RenderCellwrightGlow() override CW_LINK_SEAM;
    void RenderCellwrightUI(int x, int y) override CW_LINK_SEAM;
    // A freeze frame is to be captured, or the editor is not visible.
    bool ShouldDrawWorld() override;
    void CaptureFreezeFrame(IHostTexture* texture) override CW_LINK_SEAM;
    bool GetFlashlightState(HostFlashlightState* state) override CW_LINK_SEAM;

    // Host input. Each call only makes an event and queues it; the drain
    // hands the events to the viewport.
    // Host key codes 1 to 103. A press of the key bound to the game-view
    // switch sends the show command instead, even while input is off.
    void KeyPress(int hostCode) override;
    void KeyRelease(int hostCode) override;
    // Host mouse button codes (107 left, 108 right, 109 middle).
    void MousePress(int hostButton) override;
    // A right release is followed by a context-menu event.
    void MouseRelease(int hostButton) override;
    void MouseDoubleClick(int hostButton) override;
    void MouseWheel(int steps) override;
    void MouseMove(int x, int y) override;

    void NewPuzzle(bool keepPreviewClean) override CW_LINK_SEAM;
    void OpenPuzzle(const char* path) override CW_LINK_SEAM;
    void SaveFromGame(bool newName) override CW_LINK_SEAM;
    void Compile() override CW_LINK_SEAM;
    void CancelCompile() override CW_LINK_SEAM;
    bool IsCompiling() override CW_LINK_SEAM;
    void SetActive(bool active) override;
    bool IsActive() override;
    bool IsModified() override;
    bool IsPreviewDirty() override CW_LINK_SEAM;
    bool HasInvalidItems() override CW_LINK_SEAM;
    bool IsOverBudget() override CW_LINK_SEAM;
    bool WasJustSaved() override;
    // A screenshot at the next glow pass, handed to the callback; named after
    // the chamber (its thumbnail) when asked, keeping the selection colours
    // when asked.
    void RequestScreenshot(ScreenshotDoneFn done, bool nameAfterChamber, bool keepHighlights) override;
    PuzzleInfo* GetPuzzleInfo() override CW_LINK_SEAM;
    void SetPuzzleInfo(const PuzzleInfo* info) override CW_LINK_SEAM;
    bool CancelViewportActivity() override;
    void PlayStartupSound() override;
    void PlayExitSound() override;
    float GetCompileResult(int* exitCode, CUtlText& output, int* step) override CW_LINK_SEAM;
    void GetPuzzleTags(CUtlDynArray<const char*>& tags) override CW_LINK_SEAM;
    bool HandleEscape(int code) override;
    bool CanClose() override;
    void Quit() override;
    // Makes the main window with its view and widgets, registers the host
    // services the editor asks, restores the autosave, centres the cursor
    // and makes the editor's own materials.
    void Init(IHostPanel* panel) override;
    void LoadAssets() override CW_LINK_SEAM;
    // Marks the editor initialised and runs an instant first frame; the
    // start-up sound follows when the host already wants the editor shown.
    void FinishInit() override;
    // Unpauses the game and unloads every loaded model and texture
    // material; the next asset load and FinishInit bring them back.
    void Reset() override;
    // Hands the main window its close event and returns once it has run.
    void Close() override;
    void OpenFromPuzzlesFolder(const char* name) override CW_LINK_SEAM;
    void SaveToPuzzlesFolder(const char* name) override CW_LINK_SEAM;
    void ExportToPath(const char* name) override CW_LINK_SEAM;
    void Publish() override CW_LINK_SEAM;
    bool Autosave() override CW_LINK_SEAM;
    void LoadFromKeyValues(KeyValues* tree, const char* path) override CW_LINK_SEAM;
    bool IsMultiplayerSession() override;

    // Runs at unload: frees what is still queued and everything it owns.
    virtual ~CCellwright();

    // ---- For the editor's own parts ----

    // Input calls queue events only while enabled; switching queues an
    // enter or a leave event.
    void SetInputEnabled(bool enabled);

    // Dispatches every queued event in order and frees it.
    void DispatchQueuedEvents();

    // The host material to draw texture index with now: none for an index
    // outside the texture list; else the drawing state's override material
    // when one is set; else the texture's flashlight material during the
    // flashlight pass and its normal material otherwise.
    IHostMaterial* GetTextureMaterial(int textureIndex) const CW_LINK_SEAM;

    // A screenshot is due that leaves the selection colours out.
    bool IsCleanScreenshotPending() const { return m_bScreenshotPending && !m_bScreenshotKeepHighlights; }

    // The frame's poll of the main window's tool slots: a run that has ended
    // moves on to its next step; true while a tool still runs.
    bool PollToolProcesses();

    // ---- The frame and activation ----

    // Initialised and wanted shown, or still fading out.
    bool IsVisible() const;
    // false saves "mat_queue_mode" and forces it to 0; true puts the saved
    // mode back.
    void SetQueuedRenderingMode(bool restore);
    // Autosaves once the interval has passed since the last autosave that
    // succeeded (at once after load).
    void CheckAutosave();
    // The just-saved flag lasts 2 s of editor time, and only while active.
    void ExpireJustSaved();

    // The owned main window, null before Init.
    CQJqEditorMainWindow* GetMainWindow() const { return m_pMainWindow; }

    // ---- Models and textures. The index a name is registered under is
    // its id everywhere; registering does not load. ----

    // A studio model, or for a name holding "selection_" a 3DS selection
    // mesh under "models/cellwright/"; a studio model lies among the
    // editor's props or else among the handle models.
    int AddModel(const CUtlText& name);
    // A texture by image name (".png" dropped); its folder is chosen when
    // it is loaded.
    int AddTexture(const CUtlText& name);
    // Null outside the model list.
    CPuzzleModel* GetModel(int index) const;
    // Model 0 "error.mdl" and texture 0 "panelkit/white", whose names keep
    // no folder: what ids without a model or texture of their own fall back on.
    void AddBuiltInAssets();
    // Deletes every model and texture record and empties both lists.
    void DeleteModelsAndTextures();

    // ---- Sounds ----

    // Has the host panel precache every sound the editor sound script
    // names; a script that cannot be read is reported and precaches nothing.
    void ReadSoundScript();
    // The host panel plays the named sound; nothing before Init.
    void PlaySoundByName(const char* name);

    // ---- Host services for the rest of the editor ----

    void ExecuteEngineCommand(const char* command);
    void GetSurfaceTextSize(int font, const wchar_t* text, int* width, int* height) const;
    // Null when the host has no translation.
    const wchar_t* FindLocalizedText(const char* token) const;
    // A host cursor made from a cursor file; its handle is passed to
    // SetCursorShape as it is.
    int LoadSurfaceCursor(const char* fileName);
    // Editor cursor shapes 0 (normal), 1, 2 and 3 map onto the host's own
    // cursor codes; any other value is a handle from LoadSurfaceCursor.
    void SetCursorShape(int shape);
    // The sequence's cycles per second and looping flag from the model's
    // data; 1.0 and false when the model or the sequence is missing.
    void GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping);

    bool m_bShowing = false;              // the host wants the editor shown
    bool m_bActive = false;
    float m_flTransition = 0.0f;          // 0 hidden .. 1 shown
    float m_flEasedTransition = 0.0f;     // 1 + the smoothstep of the transition, once it runs
    bool m_bInputEnabled = false;         // written only by SetInputEnabled
    int m_nLastFrameCount = -1;           // host frame of the last full Update
    bool m_bInitialised = false;          // from FinishInit until Reset
    bool m_bQuitting = false;
    int m_nSavedForceUser = 0;            // "in_forceuser" while the editor shows
    CQJqEditorMainWindow* m_pMainWindow = nullptr;
    CImmDrawState* m_pDrawState = nullptr;
    IHostPanel* m_pHostPanel = nullptr;
    CQEventQueue m_EventQueue;
    CUtlDynArray<CPuzzleModel*> m_Models;
    CUtlDynArray<CPuzzleTexture*> m_Textures;
    TextureHolder m_SecurityFlashlightTexture;
    TextureHolder m_FlashlightTexture;    // handed to the host in the flashlight state
    MaterialHolder m_DepthWriteMaterial;  // the depth shadow pass
    MaterialHolder m_FreezeFrameMaterial; // the UI pass's frozen frame
    bool m_bFreezeFramePending = false;
    int m_nSavedQueueMode = kNoSavedQueueMode;  // "mat_queue_mode" while the editor shows
    int m_nCursorX = 0;                   // last cursor position, as the host reported it
    int m_nCursorY = 0;
    bool m_bScreenshotPending = false;    // written at the next glow pass
    bool m_bScreenshotKeepHighlights = false;
    ScreenshotDoneFn m_pfnScreenshotDone = nullptr;
    bool m_bJustSaved = false;            // expires two seconds after the save
    float m_flJustSavedTime = 0.0f;       // editor time of that save
    bool m_bPreviewing = false;           // fully hidden while active

    // m_nSavedQueueMode while no mode is saved.
    static constexpr int kNoSavedQueueMode = 2147483647;

    // Writes the current frame as a JPEG preview image at path; false when
    // it could not be written.
    bool SaveScreenshotJpeg(const CUtlText& path) CW_LINK_SEAM;

private:
    // What the transition does as it leaves or reaches 0 or 1.
    void RunTransitionEdges(float before, float after);
    // The editor's own frame while it is visible.
    void RunVisibleFrame();
    // What Init registers as the editor's host services.
    CCellwrightHostServices m_HostServices{*this};

    // Brings the stored cursor up to the host's first (unless this is a
    // move), then queues a mouse event of the host button.
    void QueueMouseEvent(int type, int hostButton);
    void QueueKeyEvent(int type, int hostCode);
};

// The plug-in's one entry object, which the host reaches through this pointer.
extern CCellwright* g_pCellwright;
