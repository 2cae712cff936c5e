// Small editor worlds for tests: a chamber of open and solid voxels, items
// wired by connections, the entry object and viewport that drawing uses, and
// the window and viewport handlers that input events reach. Tests reach these
// parts only through these helpers, which drive the editor's own parts and
// the recording host services standing where the entry object registers its
// own.
//
// Each helper is defined at the lowest level of the editor it needs, in test
// support that links nothing above that level: the chamber's helpers, the
// entry object's and main window's recordings, SetEditorShown and the
// handler calls in tests/support/core (cw_core_test_host); the item helpers
// and the view the items draw through, a recording stand-in, in
// tests/support/items (cw_items_test_host); CatapultHeight with the item
// classes (cw_itemclasses_test_host); the widget helpers and those that need
// the real viewport (camera orbit and motion, picks, held keys) in
// tests/support/viewport (cw_viewport_test_host), whose view is a real
// viewport; AddModel needs the host (cw_test_host).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/hostservices.h"
#include "tests/support/runtimefixture.h"

class CEditorItemBase;
class CEditorItemConnection;
class CEditorUILabel;
class CEditorUIManager;
class CItemCatapult;
class CPuzzleModel;
class IHostMaterial;

namespace editorworld {

// An empty chamber of that size: every voxel inside is open, every wall flag
// and cached face cleared, the selection as constructed; every voxel outside
// counts as solid.
void ResetChamber(const IntVector3D& size);
void SetSolid(const IntVector3D& voxel, bool solid);
// Makes the bottom layer solid over width x depth voxels from the origin:
// the floor items stand on.
void SetFloorSlab(int width, int depth);

struct ItemSpec
{
    // Whether the item's definition has a command for sending, respectively
    // receiving, standard connections.
    bool canSend = true;
    bool canReceive = true;
    // The item's number of connection points, which limits its connections
    // of each direction (as does the cap of 8).
    int connectionPoints = 8;
    IntVector3D voxel;
    IntVector3D up = IntVector3D(0, 0, 1);
    QVector3D localOffset;
    int selectionState = 0;  // 0 none, 2 selected, 3 marked
    bool deletable = true;
    bool embedded = false;  // sunk into the solid voxel at its voxel position
    bool canAnchorOnGoo = false;
    // The definition's type name; empty gives "ITEM_TEST".
    std::string type;
    // The palette's name of the definition's one variant; empty gives the
    // definition no variant.
    std::string paletteName;
    // The registered item class the item is built as; empty gives the
    // plain item.
    std::string itemClass;
    // The properties the definition declares, with their defaults.
    std::vector<std::pair<int, std::string>> properties;
    // The item stops a trace stepping into one of these voxels when the
    // trace's flags share a bit with traceBlockFlags.
    std::vector<IntVector3D> blocksTraceInto;
    int traceBlockFlags = 0;
    // The definition makes the item a handle of another item.
    bool pseudoHandle = false;
    // The definition's MovementHandle keyword; empty gives none.
    std::string movementHandle;
    // Voxels the item occupies besides its own (which is an anchor voxel),
    // relative to its voxel, so that they move with it.
    struct OccupiedVoxel
    {
        IntVector3D offset;
        bool anchor = true;
    };
    std::vector<OccupiedVoxel> extraVoxels;
};

// The description of an item that can send or receive standard connections, with
// that many connection points.
inline ItemSpec ConnectableSpec(bool canSend, bool canReceive, int connectionPoints = 8)
{
    ItemSpec spec;
    spec.canSend = canSend;
    spec.canReceive = canReceive;
    spec.connectionPoints = connectionPoints;
    return spec;
}

// A live item of a definition made from the ItemSpec, created by the item
// manager and owned by it until Clear.
CEditorItemBase* AddItem(const ItemSpec& spec);
// A live connection made by the item manager (not recorded), added to the
// sender's outputs and the receiver's inputs.
CEditorItemConnection* Connect(CEditorItemBase* sender, CEditorItemBase* receiver, int type);

// An item the item manager was asked to create by its type name.
struct CreatedItem
{
    std::string type;
    IntVector3D voxel;
    IntVector3D angles;
    bool linkedItemsRecreated = false;
};
// Creations by type name since the last Clear, in order.
std::vector<CreatedItem> CreatedItems();
// The catapult's arc height.
float CatapultHeight(const CItemCatapult* catapult);
// Connections of type 0 (standard) and 8 (polarity) are antlines; the sum of
// the moves of the antline's route.
IntVector3D AntLineRouteOffset(const CEditorItemConnection* connection);
// The new voxels the item was told it moved to, in order.
std::vector<IntVector3D> MovedTo(const CEditorItemBase* item);

// ---- Definitions, sounds and placing ------------------------------------------------

// Gives the item manager these definitions, in order, in place of every
// definition it had: call it before AddItem, whose definitions it drops
// too. The item manager creates items only of the types it has; after
// Clear it has none.
void SetItemDefinitions(const std::vector<std::string>& types);
// A subtype as the palette sees it: its image (empty: not on the palette),
// its position text ("x y z") and its tooltip token.
struct PaletteSubTypeSpec
{
    std::string image;
    std::string position;
    std::string tooltip;
};
struct PaletteItemSpec
{
    std::string type;
    std::vector<PaletteSubTypeSpec> subTypes;
};
// As SetItemDefinitions, each definition with these subtypes in order, each
// subtype with one model.
void SetPaletteItemDefinitions(const std::vector<PaletteItemSpec>& items);
// The voxel and up vector of each time the item was put on a surface.
std::vector<std::pair<IntVector3D, IntVector3D>> SurfacePlacements(const CEditorItemBase* item);
// The sender and receiver of the tractor-beam connection that waits in the
// view's context menu for its kind: none, or one.
std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> TractorBeamMenus();

// ---- Item export -------------------------------------------------------------------

// Sets the antline's receiver end up as a route search does when it gives
// that end a check box on the floor of the receiver's voxel, so that an
// export makes it an indicator panel item ("ITEM_INDICATOR_PANEL"); false
// takes the panels away again.
void SetIndicatorPanel(CEditorItemConnection* connection, bool panel);

// How often the main window was told the document changed since Clear.
int MainWindowModifiedCount();
// How often the main window recomposed its title since Clear.
int WindowTitleUpdateCount();
// The override-cursor stack, bottom first; empty after Clear.
const std::vector<int>& CursorStack();

// Destroys every item and connection, discards the undo history, and resets
// the chamber to an empty 8 x 6 x 4 box, the entry object, the viewport, the
// input handlers and the main window (which exists).
void Clear();

// ---- The entry object and the viewport, for drawing -------------------------------

// Appends a texture to the entry object's texture list, drawn with the
// normal material, or the flashlight one during the flashlight pass;
// returns its index. The list is empty after Clear. Textures the viewport
// registers by name are counted apart from these (see TextureNamesRequested).
int AddTexture(IHostMaterial* normal, IHostMaterial* flashlight);
// Appends a model to the entry object's model list; its drawing is recorded
// and, inside a drawing context, draws a box centred on the model's origin,
// a unit cube unless SetModelSize gives it another size, before the model's
// own Render, which draws nothing while the test has not loaded it.
CPuzzleModel* AddModel();
// Appends a model that draws only its box (the entry object's list alone,
// for tests without the puzzle models); returns its model index.
int AddUnloadedModel();
// The model of that index draws as a box of that size.
void SetModelSize(int modelIndex, const QVector3D& size);
struct ModelRender
{
    const CPuzzleModel* model;  // null for an unloaded model
    bool wireframe;
    int sequence;
    float cycle;
    ColorRGBA colour;  // the drawing state's current colour
    int modelIndex;
};
const std::vector<ModelRender>& ModelRenders();
// Names the entry object was asked to play, in order.
const std::vector<std::string>& SoundsPlayed();
// How often the entry object was asked to read the sound script.
int SoundScriptReads();
// What the entry object reports for a sequence of a model handle; sequences
// not given report a rate of 1.0 and no looping.
struct SequenceInfo
{
    float rate = 1.0f;
    bool looping = false;
};
void SetSequenceInfo(int modelHandle, int sequence, const SequenceInfo& info);
// The paths the entry object was asked to load cursors from, in order; it
// hands out the cursors 1000, 1001 and so on.
const std::vector<std::string>& CursorPathsLoaded();
// The cursor kinds and cursors the entry object was asked to show, in order.
const std::vector<EditorCursorHandle>& CursorShapesShown();
// The host surface measures a text this many pixels a character and this
// high in any font but 0, in which every text measures 0 x 0.
constexpr int kTextPixelsPerChar = 7;
constexpr int kTextPixelHeight = 14;
// Texts in the host font with that handle measure this high instead.
void SetFontTextHeight(int fontHandle, int height);
// The host's translation of a localisation token, "#" included; tokens not
// set have none.
void SetTranslation(const std::string& token, const std::wstring& text);
// The key text of an action's binding; actions not set answer "key", as
// actions without a binding do.
void SetKeyBindingText(int actionId, const std::string& text);
// The UI-animations setting; on after ResetEntryObject.
void SetUIAnimationsEnabled(bool enabled);
// The budget bar's two settings: the bar itself (on after
// ResetEntryObject) and its raw numbers (off after ResetEntryObject).
void SetBudgetBarEnabled(bool enabled);
void SetBudgetNumbersShown(bool shown);
// Whether the entry object is taking a screenshot without the editor's
// decorations; not after ResetEntryObject.
void SetCleanScreenshotPending(bool pending);
// Whether the editor shows: below the host, the recording services answer
// what this sets; with the host it is the entry object's own answer
// (g_pCellwright's UpdateDefault), and this sets that object as the host's
// current frame left it, initialised, updated in this frame and at the end
// of its transition, shown or hidden, so that it answers at once (the host's
// frame globals must be bound). ResetEntryObject puts either back to hidden,
// the entry object as it was at load, not initialised.
void SetEditorShown(bool shown);
// A fresh drawing state, no textures, no models, no sounds played, no
// sequence information, no cursors, no translations, no key texts, the
// standard text height in every font and UI animations on; names registered
// next get the texture index 1 (0 is the entry object's plain white texture)
// and the model index 1.
void ResetEntryObject();

// The current render camera, which also serves as the main camera: looking
// from eye along forward, up in the view's plane, pixelScale the world size
// of one pixel at unit depth; the viewport takes its image size.
struct RenderCameraSpec
{
    QVector3D eye;
    QVector3D forward = QVector3D(0, 1, 0);
    QVector3D up = QVector3D(0, 0, 1);
    float pixelScale = 0.01f;
    int width = 640, height = 480;
    float zNear = 1.0f;
};
void SetRenderCamera(const RenderCameraSpec& spec);
// Outside a render pass: no current camera.
void ClearRenderCamera();
void SetRenderPassBits(int bits);
// The viewport's texture cache holds count images with the indices 0 ..
// count - 1; names asked for after this get the next indices.
void SetTextureCacheCount(int count);
// Names the viewport's texture cache had the entry object register since
// the last reset, in order.
const std::vector<std::string>& TextureNamesRequested();
// Runs the viewport's start-up registration, as the entry object's start-up
// does: the grating panels' image is the first texture it registers.
void StartViewport();
// Faces (bit f for face f) the viewport reports as facing the camera when
// they are chamber walls; all six after ResetViewport.
void SetCameraFacingFaces(int faceMask);
// The viewport's interaction state; 0 after ResetViewport.
void SetInteractionState(int state);
// The point the main camera orbits; the origin after ResetViewport.
QVector3D CameraTarget();
void SetCameraTarget(const QVector3D& target);
// What the viewport was asked to draw for items: item meshes (with the pass
// bits current at the call) and voxel-face outlines, in order; nothing after
// ResetViewport or ClearItemDrawing.
struct ItemMeshDraw
{
    int mesh, pickMesh, texture;
    ColorRGBA colour;
    QVector3D position;
    IntVector3D angles;
    int renderName, itemId, sequence;
    float cycle;
    int passBits;
};
const std::vector<ItemMeshDraw>& ItemMeshDraws();
struct BackfaceOutline
{
    IntVector3D voxel;
    int face;
    const CEditorItemBase* item;
    ColorRGBA colour;
};
const std::vector<BackfaceOutline>& BackfaceOutlines();
void ClearItemDrawing();
// The item under the pointer; none after ResetViewport.
void SetHoveredItem(CEditorItemBase* item);
// Model names the viewport's model cache had the entry object register, in
// the order of their handles (the first is handle 1).
const std::vector<std::string>& LoadedModels();
// Holds Alt down on the viewport, which then allows the drop guides of a
// drag; released after ResetViewport.
void SetDragGuidesAllowed(bool allowed);
// Holds Space down on the viewport, as its key handlers will; released
// after ResetViewport.
void SetSpaceHeld(bool held);
// What every pick of the test viewports answers in place of rendering the
// scene: the words of the hit records and the hit count the host answers
// (-1 for an overflow); real picks again after ResetViewport. PickRenders
// counts the scripted picks since.
void SetPickHits(const std::vector<unsigned>& words, int hitCount);
// Picks render the scene again.
void ClearPickHits();
// The scripted hits into a pick buffer of size words; false, leaving it,
// while none are scripted.
bool ScriptedPickHits(unsigned* buffer, int size, int* hitCount);
// One hit record of a pick: its names in push order (the render name
// first) and its nearest depth word.
struct PickHit
{
    std::vector<unsigned> names;
    unsigned depth = 0x80000000u;
};
// The records as the words of a full pick buffer.
std::vector<unsigned> PickBufferWords(const std::vector<PickHit>& hits);
// Every pick renders these records, with their count.
void SetPickedHits(const std::vector<PickHit>& hits);
int PickRenders();
// The view's UI manager gets its widget tree, as the view's start-up would
// give it.
void MakeUIWidgets();
// The last point, row by row from the top-left, that the UI manager finds
// in the region: the one given, else the view's (its widget tree made as by
// MakeUIWidgets); (-1, -1) when none is.
std::pair<int, int> PointInUIRegion(int region, const CEditorUIManager* ui = nullptr);
// Opens the File menu of the view's UI manager (its widget tree made as
// by MakeUIWidgets), or closes every menu; whether one is open.
void SetUIMenusOpen(bool open);
bool UIMenusOpen();
// A label's text as shown, or empty; the texts tests use are ASCII.
std::string LabelText(const CEditorUILabel* label);
// The titles of the submenus of the view's open context menu, top to
// bottom; none while it is closed.
std::vector<std::string> ContextMenuTitles();
// A fresh viewport (GetEditorViewport), registered as the view, whose main
// camera orbits the origin: no current camera, pass bits 0, an empty texture
// cache, idle. Started quietly (see QuietlyStarted).
void ResetViewport();

// While it lives (or until Resume), log lines are still logged but not
// printed.
class LogEchoPause
{
public:
    LogEchoPause() : m_bEchoing(keeltest::IsLogEchoing()) { keeltest::SetLogEcho(false); }
    ~LogEchoPause() { Resume(); }
    LogEchoPause(const LogEchoPause&) = delete;
    LogEchoPause& operator=(const LogEchoPause&) = delete;
    // Puts the echo back as it was; only the first call does anything.
    void Resume()
    {
        if (!m_bResumed)
            keeltest::SetLogEcho(m_bEchoing);
        m_bResumed = true;
    }

private:
    bool m_bEchoing;
    bool m_bResumed = false;
};

// A view whose start prints nothing. The test world reads no item file, so
// the chamber a new view makes cannot place its doors; what the start logs
// (the item manager's complaint about their types) stays in the log, but is
// not printed: a program that reads its item file before it makes a
// chamber, as the game host does, prints no such line.
template <class View>
class QuietlyStarted : private LogEchoPause, public View
{
public:
    QuietlyStarted() { Resume(); }
};
// The viewport's orbit angles, in degrees as the viewport stores them.
void SetCameraOrbit(float yaw, float pitch);
// The viewport's collision hint fade and its camera velocities.
float CollisionHintFade();
struct CameraVelocities
{
    float orbitX = 0, orbitY = 0, panX = 0, panY = 0, zoomY = 0;
};
CameraVelocities CameraVelocitiesNow();

// ---- Input handlers -----------------------------------------------------------------

// One call of a viewport or main-window input handler, with the fields of
// the event it was handed (0 where the event has no such field).
struct HandledEvent
{
    std::string handler;  // e.g. "mousePressEvent", "closeEvent"
    int type = 0;
    int modifiers = 0;
    int key = 0;
    int x = 0, y = 0;
    int button = 0, buttons = 0;
    int delta = 0;
};

// The handler calls since the last ClearHandledEvents, in order.
const std::vector<HandledEvent>& HandledEvents();
// Runs inside every handler call after it is recorded.
void SetEventHandlerHook(std::function<void(const HandledEvent&)> hook);
// Forgets the recorded calls and the hook.
void ClearHandledEvents();

// ---- Widgets -------------------------------------------------------------------------

// Whether the editor has its main window (and with it the viewport); it has
// until a test says otherwise.
void SetMainWindowExists(bool exists);
// The "cellwright_play_sounds" switch; on after Clear.
void SetPlaySoundsEnabled(bool enabled);
// Whether the map source is written for a play compile; true after Clear.
void SetPreviewCompile(bool preview);

// ---- What the commands ask of the entry object and the main window --------------------

// Console commands sent to the host since Clear, in order; each also goes to
// the bound host engine, when there is one.
const std::vector<std::string>& EngineCommands();
// The newName argument of each save, the path of each screenshot, and the
// number of times the autosave files were removed, since Clear.
const std::vector<int>& SavesFromGame();
const std::vector<std::string>& ScreenshotsSaved();
// The paths the JPEG writer was asked to write since Clear, in order, and
// what it answers (written, until set).
const std::vector<std::string>& JpegScreenshotsWritten();
void SetJpegScreenshotResult(bool written);
// Called as each one is written, to see what the frame held then.
void SetJpegScreenshotObserver(std::function<void()> observer);
int AutosaveDeletions();

}  // namespace editorworld

// A fixture that starts each test from an empty 8 x 6 x 4 chamber without
// items, and checks that the test leaves no memory behind.
class EditorWorldTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        editorworld::Clear();
        RuntimeTest::SetUp();
    }

    void TearDown() override
    {
        editorworld::Clear();
        RuntimeTest::TearDown();
    }
};
