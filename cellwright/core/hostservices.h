// What the editor's model and drawing code asks of the plug-in's entry
// object and its main window: the drawing state, textures, models and sounds
// the entry object loaded, and the window's document record, modified mark
// and cursor. Both live above the model; the entry object registers these
// services at start-up, and code below asks GetEditorHostServices.
#pragma once

#include <stdint.h>

#include "foundation/utltext.h"

class CImmDrawState;
class IHostMaterial;
class QEvent;

// Seconds of editor time: the sum of the frame steps of the main window's
// tick, each at most 0.1 s; 0 at load.
extern double g_flEditorTime;
// Seconds the last tick stepped the editor clock by, at most 0.1.
extern double g_flEditorFrameDelta;
// The same clock and step under the names the widgets and the view use.
extern double& g_EditorTime;
extern double& g_EditorFrameTime;

// What the window knows of the open chamber besides its voxels and items:
// the texts shown to players, where the chamber is kept, and its identity on
// the online service.
struct PuzzleInfo
{
    CUtlText title;             // empty for an untitled chamber
    CUtlText description;
    CUtlText savePath;          // where the next normal save writes
    CUtlText compiledMapPath;   // the last compiled map, for the host
    CUtlText screenshotPath;    // the pending screenshot or thumbnail
    CUtlText folder;            // the chamber's sub-folder below the puzzles folder
    int64_t createdTime = 0;    // seconds since 1970
    int64_t modifiedTime = 0;   // seconds since 1970; stamped on every save
    uint64_t fileID = 0;        // 0 until the chamber is published
    bool coop = false;          // a two-player chamber
};

// Editor cursor kinds shown over the host's cursor.
constexpr int kBusyCursorKind = 2;

// A cursor the host loaded from a file, or one of the cursor kinds 0..3:
// the entry object tells them apart by value, as the host's own cursor
// codes are ints.
typedef int EditorCursorHandle;

class IEditorHostServices
{
public:
    virtual ~IEditorHostServices() = default;

    // ---- The entry object ----

    // The drawing state the editor's immediate-mode drawing works in.
    virtual CImmDrawState& GetDrawState() = 0;
    // The host material to draw texture index with now: none for an index
    // outside the texture list; else the drawing state's override material
    // when one is set; else the texture's flashlight material during the
    // flashlight pass and its normal material otherwise.
    virtual IHostMaterial* GetTextureMaterial(int textureIndex) const = 0;
    // Draws loaded model modelIndex at the current model matrix with the
    // drawing state's colour, light direction and lighting flags; wireframe
    // draws the outline of its triangles. Nothing for an index without a model.
    virtual void RenderModel(int modelIndex, bool wireframe, int sequence, float cycle) = 0;
    // The sequence's cycles per second and looping flag from the model's
    // data; 1.0 and false when the model or the sequence is missing.
    virtual void GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping) = 0;
    // Plays a named sound through the host's GUI surface.
    virtual void PlaySoundByName(const char* name) = 0;
    // Reads the editor sound script and has the host precache each entry.
    virtual void ReadSoundScript() = 0;
    // Registers an image by file name (".png" dropped) and returns its index
    // in the texture list; the image is loaded with the entry object's
    // assets. Every call registers a new texture.
    virtual int AddTexture(const char* name) = 0;
    // Registers a model by file name and returns its index in the model
    // list; loaded with the assets like the textures.
    virtual int AddModel(const char* name) = 0;
    // The host surface's cursor loaded from the file at path.
    virtual EditorCursorHandle LoadSurfaceCursor(const char* path) = 0;
    // Shows a cursor kind 0..3, which the entry object maps onto the host's
    // own shapes, or a cursor LoadSurfaceCursor returned.
    virtual void SetCursorShape(EditorCursorHandle cursor) = 0;
    // The pixel width and height of the wide text in the host font; draws
    // nothing.
    virtual void GetSurfaceTextSize(int font, const wchar_t* text, int* width, int* height) const = 0;
    // The host's translation of a whole localisation token, its leading "#"
    // included; null when the host has none.
    virtual const wchar_t* FindLocalizedText(const char* token) const = 0;
    // A screenshot without the editor's decorations is being taken: the
    // drawing leaves the selection colours out.
    virtual bool IsCleanScreenshotPending() const = 0;
    // The entry object's per-frame update without the instant flag: within
    // a frame that already ran it only reports whether the editor is shown.
    // True while the editor is shown.
    virtual bool UpdateDefault() = 0;
    // Sends a command line to the host console; nothing waits for its result.
    virtual void ExecuteEngineCommand(const char* command) = 0;
    // Saves the open chamber; with newName 0 under the name it has.
    virtual void SaveFromGame(int newName) = 0;
    // Writes the current frame as a JPEG preview image at path; false when
    // it could not be written.
    virtual bool SaveScreenshotJpeg(const CUtlText& path) = 0;

    // ---- Settings the widgets read, process-wide ----

    // The key text of the first key binding of an action, e.g. "Ctrl+S";
    // "key" when the action has no binding.
    virtual CUtlText GetKeyBindingText(int actionId) const = 0;
    // The command number bound to a key with exactly those modifiers (or,
    // failing that, to the key alone); 0 when the key is not bound.
    virtual int FindKeyBindingAction(int key, int modifiers) const = 0;
    // Whether menus and the palette open with their short animation.
    virtual bool AreUIAnimationsEnabled() const = 0;
    // The "cellwright_enable_budget_bar" switch: whether the budget bar shows
    // and the chamber's budget is checked at all.
    virtual bool IsBudgetBarEnabled() const = 0;
    // The "cellwright_show_budget_numbers" switch: whether the budget bar's
    // raw ratios are shown beside it.
    virtual bool AreBudgetNumbersShown() const = 0;

    // ---- The main window ----

    // Whether the main window exists; the operations below but the cursor
    // stack are only asked of a window that does.
    virtual bool HasMainWindow() const = 0;
    // The close request: settles unsaved changes and saves the settings.
    virtual void closeEvent(QEvent* event) = 0;
    virtual PuzzleInfo& GetPuzzleInfo() = 0;
    // Flags the document as changed and refreshes the window title.
    virtual void MarkModified() = 0;
    // Composes the title bar from the puzzle title and the modified mark.
    virtual void UpdateWindowTitle() = 0;
    // The "cellwright_play_sounds" switch: whether editor sounds are heard.
    virtual bool ArePlaySoundsEnabled() const = 0;
    // Removes the autosave files of the open chamber.
    virtual void DeleteAutosave() = 0;
    // The override-cursor stack shared by the window and long file
    // operations: each push shows its kind until the matching pop.
    virtual void PushOverrideCursor(int kind) = 0;
    // Drops the top entry and shows the one below; the bottom entry stays.
    virtual void PopBusyCursor() = 0;

    // Whether the map source being written is for a compile that ends in
    // playing the chamber (true from load until a plain export or a
    // publishing compile says otherwise): the doors then keep the player
    // start.
    virtual bool IsPreviewCompile() const { return true; }
};

// The services registered now, or null before the entry object's start-up.
IEditorHostServices* GetEditorHostServices();
void SetEditorHostServices(IEditorHostServices* host);

// The host services while the main window exists, else null.
IEditorHostServices* FindEditorMainWindow();
