// The plug-in's entry object: the one static CCellwright the game reaches
// through g_pCellwright. It owns the main window, the drawing state, the
// lists of loaded models and textures, whose indices are the model and
// texture ids, and the queue of input events.
#pragma once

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
class CQJqEditorViewport;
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
    // The scene: its depth shadow map first and, with a flashlight state,
    // the flashlight's light added after it. The flashlight parameter goes
    // to the host's flashlight operations as it is.
    void RenderCellwright(HostFlashlightState* flashlight, IHostTexture* depthTexture, IHostTexture* colorTexture,
                          int flashlightParameter) override;
    // The glow of the scene, after any screenshot that waits for it.
    void RenderCellwrightGlow() override;
    // The widgets, the texts they queued offset by (x, y), and the frozen
    // game frame while the editor is not fully shown.
    void RenderCellwrightUI(int x, int y) override;
    // A freeze frame is to be captured, or the editor is not visible.
    bool ShouldDrawWorld() override;
    // Copies the host's frame into the texture when a capture is due.
    void CaptureFreezeFrame(IHostTexture* texture) override;
    // The viewport's light camera and the editor's light constants; the
    // fields the editor does not own are left as the host set them.
    bool GetFlashlightState(HostFlashlightState* state) override;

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

    // A fresh chamber in the host's chamber sub-folder.
    void NewPuzzle(bool keepPreviewClean) override;
    // Opens a chamber file, which becomes the save path; a file that cannot
    // be read leaves the open chamber and its record as they were.
    void OpenPuzzle(const char* path) override;
    // Saves the titled chamber (a new one under a file named after the
    // second it is created in), then puts the compiled preview a publishing
    // waits for and the untitled thumbnail beside it and drops the autosave.
    // An untitled chamber is left to the host to name.
    void SaveFromGame(bool newName) override;
    void Compile() override;
    void CancelCompile() override;
    bool IsCompiling() override;
    void SetActive(bool active) override;
    bool IsActive() override;
    bool IsModified() override;
    bool IsPreviewDirty() override;
    bool HasInvalidItems() override;
    bool IsOverBudget() override;
    bool WasJustSaved() override;
    // A screenshot at the next glow pass, handed to the callback; named after
    // the chamber (its thumbnail) when asked, keeping the selection colours
    // when asked.
    void RequestScreenshot(ScreenshotDoneFn done, bool nameAfterChamber, bool keepHighlights) override;
    // The main window's record; null before Init.
    PuzzleInfo* GetPuzzleInfo() override;
    // Copies every field of the host's record into the main window's.
    void SetPuzzleInfo(const PuzzleInfo* info) override;
    bool CancelViewportActivity() override;
    void PlayStartupSound() override;
    void PlayExitSound() override;
    float GetCompileResult(int* exitCode, CUtlText& output, int* step) override;
    void GetPuzzleTags(CUtlDynArray<const char*>& tags) override;
    bool HandleEscape(int code) override;
    bool CanClose() override;
    void Quit() override;
    // Makes the main window with its view and widgets, registers the host
    // services the editor asks, restores the autosave, centres the cursor
    // and makes the editor's own materials.
    void Init(IHostPanel* panel) override;
    // Loads every registered model and texture not loaded yet: studio models
    // through the host, selection meshes from their 3DS files (a 0.4-unit
    // cube, reported, for one that cannot be read) and two host materials
    // per texture, unlit and vertex-lit.
    void LoadAssets() override;
    // Marks the editor initialised and runs an instant first frame; the
    // start-up sound follows when the host already wants the editor shown.
    void FinishInit() override;
    // Unpauses the game and unloads every loaded model and texture
    // material; the next asset load and FinishInit bring them back.
    void Reset() override;
    // Hands the main window its close event and returns once it has run.
    void Close() override;
    // Open and save a chamber of the game's sample puzzles folder by name;
    // the save keeps the chamber's own save path.
    void OpenFromPuzzlesFolder(const char* name) override;
    void SaveToPuzzlesFolder(const char* name) override;
    void ExportToPath(const char* name) override;
    void Publish() override;
    bool Autosave() override;
    // Brings a chamber tree read by the host up to the current version.
    void LoadFromKeyValues(KeyValues* tree, const char* path) override;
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
    IHostMaterial* GetTextureMaterial(int textureIndex) const;

    // ---- The render passes' steps ----

    // The scene's depth from the light camera into the host's shadow map,
    // sized by the state's shadow-map size; without a state, only the
    // light camera's image size is switched off.
    void UpdateDepthShadowMap(const HostFlashlightState* flashlight, IHostTexture* depthTexture,
                              IHostTexture* colorTexture);
    // The scene once more, lit by the host's projected light; nothing
    // without a state.
    void RenderFlashlightPass(const HostFlashlightState* flashlight, IHostTexture* depthTexture,
                              int flashlightParameter);
    // Writes a requested screenshot to the chamber's screenshot path and
    // tells the requester when it was written.
    void TakePendingScreenshot();
    // The main window's viewport, null before Init.
    CQJqEditorViewport* GetViewport() const;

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

    // ---- Chamber files ----

    // The main window's save path, with ".jqc" added unless it names it.
    void SetSaveFileName(const char* path);
    // The chamber's sub-folder below the puzzles folder: the last component
    // of the host's directory path with a backslash, or empty.
    CUtlText GetChamberSubfolder() const;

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

    // The material system's group of every material and texture the
    // editor makes or finds.
    static constexpr const char* kEditorTextureGroup = "Other textures";

    // m_nSavedQueueMode while no mode is saved.
    static constexpr int kNoSavedQueueMode = 2147483647;

    // Writes the current frame as a JPEG preview image at path; false when
    // it could not be written.
    bool SaveScreenshotJpeg(const CUtlText& path);

private:
    // The UI manager's queued texts through the host surface.
    void DrawQueuedTexts(int x, int y) const;
    // The frozen game frame, fading and shrinking as the editor shows.
    void DrawFreezeFrameOverlay();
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
