// Picking: which hit wins, what it hovers and selects, how far the hit
// records are read, the world point under the pointer, and the cursor the
// hover shows.
#include <math.h>

#include <algorithm>
#include <map>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "cellwright/ui/editoruipalette.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

using Hit = editorworld::PickHit;

// Lays the hits out as the host's selection buffer holds them: a name count, two depth words, then
// the names. A hit with one name therefore takes four words, and the next record starts at word 4.
std::vector<unsigned> Buffer(const std::vector<Hit>& hits) { return editorworld::PickBufferWords(hits); }

// A face of the chamber as picking names it: surface, face, voxel, offset,
// no face override.
Hit Face(int face, const IntVector3D& voxel, unsigned depth, int renderName = RENDER_NAME_SURFACE)
{
    return Hit{{unsigned(renderName), unsigned(face), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z), 0,
                0xFFFFFFFFu},
               depth};
}

// The item's id stands where a surface hit has its face, followed by the item's voxel, a zero
// offset and all ones for no face override.
Hit Model(const CEditorItemBase* item, unsigned depth, int renderName = RENDER_NAME_MODEL)
{
    const IntVector3D& v = item->GetVoxelPosition();
    return Hit{{unsigned(renderName), unsigned(item->GetID()), unsigned(v.x), unsigned(v.y), unsigned(v.z), 0,
                0xFFFFFFFFu},
               depth};
}

// A hit with a render name and nothing else, enough for tests that look at which hit wins and not
// at what is parsed from it.
Hit Named(int renderName, unsigned depth) { return Hit{{unsigned(renderName)}, depth}; }

// Feeds handmade hit records straight to the view's choosing methods, so that these tests need no
// drawing. The items and the chamber's selection are real, as the chosen hit acts on them.
class Picking : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        editorworld::ResetChamber(IntVector3D(8, 8, 8));
        view = std::make_unique<ViewportUnderTest>();
        view->Aim(QVector3D(4, 4, 4), 30.0f, 30.0f, 30.0f);
    }

    void TearDown() override
    {
        view.reset();
        EditorWorldTest::TearDown();
    }

    // Returns the winning render name. The item under the pointer is a side effect, read through
    // RawHoveredItem().
    int Hover(const std::vector<Hit>& hits)
    {
        const std::vector<unsigned> words = Buffer(hits);
        return view->ChooseHoverHit(words.data(), int(hits.size()));
    }

    // With newSelection false the pick extends a selection that is already set instead of
    // replacing it.
    int Select(const std::vector<Hit>& hits, bool newSelection = true)
    {
        const std::vector<unsigned> words = Buffer(hits);
        return view->ChooseSelectionHit(words.data(), int(hits.size()), newSelection, true);
    }

    static SelectionCorner_t Start() { return g_VoxelTestChamber.GetSelection().GetStart(); }
    static SelectionCorner_t End() { return g_VoxelTestChamber.GetSelection().GetEnd(); }

    // The up vector decides which face a pick of the model selects: (0, 0, 1) gives face 2 and (1,
    // 0, 0) gives face 0.
    CEditorItemBase* AddItemAt(const IntVector3D& voxel, const IntVector3D& up = IntVector3D(0, 0, 1))
    {
        editorworld::ItemSpec spec;
        spec.voxel = voxel;
        spec.up = up;
        return editorworld::AddItem(spec);
    }

    std::unique_ptr<ViewportUnderTest> view;
};

TEST_F(Picking, TheViewKeepsTheRenderNamesInIdOrder)
{
    const CUtlDynArray<RENDER_NAME>& rows = view->GetRenderNames();
    ASSERT_EQ(rows.Count(), kRenderNameCount);
    int overriding = 0, targets = 0;
    for (int id = 0; id < rows.Count(); ++id)
    {
        EXPECT_EQ(rows[id].id, id);
        // Gathers the flag of each row into one bit per id, so that a single comparison covers the
        // whole table: id 5 contributes 0x20.
        overriding |= rows[id].overridesNearer << id;
        targets |= rows[id].selectionTarget << id;
    }
    EXPECT_EQ(overriding, 0x7DE0);  // 5, 6, 7, 8, 10 .. 14
    EXPECT_EQ(targets, 0x3274);     // 2, 4, 5, 6, 9, 12, 13
    EXPECT_STREQ(rows[RENDER_NAME_ITEM_SURFACE].name.Text(), "RENDER_NAME_ITEM_SURFACE");
}

// Hits are listed in drawing order and a smaller depth is nearer. In the row with three hits the
// empty name moves the depth to beat from 500 to 100, so the model at 300 loses although it is in
// front of the surface.
TEST_F(Picking, HitChoiceFollowsDrawingOrderDepthAndOverriding)
{
    struct Case
    {
        const char* what;
        std::vector<Hit> hits;
        int expected;
    };
    // A plain hit has to be nearer than the result so far. An overriding hit with a higher id wins
    // from behind as well, as 12 does against 9, while one with a lower id has to be nearer, as 7
    // against 9. Against a result that is itself overriding, a lower id loses even when nearer, as
    // 5 does against 6.
    const Case cases[] = {
        {"a handle after a nearer model loses", {Named(9, 100), Named(7, 200)}, 9},
        {"the same handle in front of the model wins", {Named(9, 200), Named(7, 100)}, 7},
        {"a direction handle behind the model loses too", {Named(9, 100), Named(8, 200)}, 9},
        {"a ghost model wins over a nearer model", {Named(9, 100), Named(12, 900)}, 12},
        {"an item surface wins over a nearer model", {Named(9, 100), Named(13, 900)}, 13},
        {"of two overriding hits the higher id wins, behind", {Named(5, 100), Named(6, 900)}, 6},
        {"of two overriding hits the higher id wins, first", {Named(6, 900), Named(5, 100)}, 6},
        {"a nearer surface replaces a model", {Named(9, 500), Named(2, 100)}, 2},
        {"a farther surface does not", {Named(9, 100), Named(2, 500)}, 9},
        {"the empty name is never the result", {Named(0, 100)}, 0},
        {"the empty name leaves the result but takes the depth", {Named(2, 500), Named(0, 100), Named(9, 300)}, 2},
        {"a name the table lacks takes no part", {Named(2, 500), Named(77, 100)}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hover(c.hits), c.expected) << c.what;
}

TEST_F(Picking, OfEqualOverridingHitsTheLaterOneIsParsed)
{
    // Both hits have the same overriding name, so the returned name could not tell them apart; the
    // selection shows which record was parsed. The second wins although it is farther, at 900
    // against 100.
    Select({Face(2, IntVector3D(1, 1, 0), 100, RENDER_NAME_ITEM_SURFACE),
            Face(1, IntVector3D(3, 2, 1), 900, RENDER_NAME_ITEM_SURFACE)});
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(3, 2, 1), 1}));
}

TEST_F(Picking, NoHitsIsTheBackgroundAndKeepsTheHoveredItem)
{
    CEditorItemBase* item = AddItemAt(IntVector3D(2, 2, 0));
    Hover({Model(item, 100)});
    ASSERT_EQ(view->RawHoveredItem(), item);
    // With a count of 0 the buffer is not read, so a null pointer is allowed here.
    EXPECT_EQ(view->ChooseHoverHit(nullptr, 0), RENDER_NAME_BACKGROUND);
    EXPECT_EQ(view->ChooseSelectionHit(nullptr, 0, true, true), RENDER_NAME_BACKGROUND);
    EXPECT_EQ(view->RawHoveredItem(), item);
    EXPECT_FALSE(g_VoxelTestChamber.GetSelection().IsSet());
}

TEST_F(Picking, HoverKeepsTheNearestModelUnderAWinningHandleButSelectionDoesNot)
{
    CEditorItemBase* item = AddItemAt(IntVector3D(2, 2, 0));
    // The handle wins from behind the model. Hovering still records the model as the item under
    // the pointer, whereas a selection pick with the same hits clears it.
    const std::vector<Hit> hits = {Named(RENDER_NAME_HANDLE_CARAT_MINS, 500), Model(item, 100)};
    EXPECT_EQ(Hover(hits), RENDER_NAME_HANDLE_CARAT_MINS);
    EXPECT_EQ(view->RawHoveredItem(), item);
    EXPECT_EQ(Select(hits), RENDER_NAME_HANDLE_CARAT_MINS);
    EXPECT_EQ(view->RawHoveredItem(), nullptr);
}

TEST_F(Picking, AnIdThatNamesNoLiveItemHoversNothing)
{
    // The render name is still the result; just the lookup of the item fails, which must leave no
    // hovered item.
    EXPECT_EQ(Hover({Hit{{RENDER_NAME_MODEL, 4242}, 100}}), RENDER_NAME_MODEL);
    EXPECT_EQ(view->RawHoveredItem(), nullptr);
}

TEST_F(Picking, SurfacePicksSetOrExtendTheSelection)
{
    // With no selection set, extending starts a new one.
    EXPECT_EQ(Select({Face(2, IntVector3D(1, 1, 0), 100)}, false), RENDER_NAME_SURFACE);
    EXPECT_EQ(Start(), (SelectionCorner_t{IntVector3D(1, 1, 0), 2}));
    EXPECT_EQ(End(), Start());
    // The hovered surface is the face number of the winning hit.
    EXPECT_EQ(view->GetHoveredSurface(), 2);

    // A selection is set by now, so the start corner stays and the end moves to the new voxel.
    Select({Face(2, IntVector3D(3, 4, 0), 100)}, false);
    EXPECT_EQ(Start(), (SelectionCorner_t{IntVector3D(1, 1, 0), 2}));
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(3, 4, 0), 2}));

    // A new selection puts both corners on the picked voxel and face, whatever was selected
    // before.
    Select({Face(0, IntVector3D(0, 5, 2), 100)}, true);
    EXPECT_EQ(Start(), (SelectionCorner_t{IntVector3D(0, 5, 2), 0}));
    EXPECT_EQ(End(), Start());
}

TEST_F(Picking, OffsetAndFaceOverrideComeFromTheLastNames)
{
    Hit hit = Face(2, IntVector3D(1, 1, 0), 100, RENDER_NAME_ITEM_SURFACE);
    // Name 5 holds the offset as a whole number, where 64 reads back as 0.5. Name 6, when it is
    // not all ones, replaces the face in name 1, so face 1 is selected and not face 2.
    hit.names[5] = 64;
    hit.names[6] = 1;
    Select({hit});
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(1, 1, 0), 1}));
    EXPECT_FLOAT_EQ(view->GetPickedOffset(), 0.5f);
}

TEST_F(Picking, ModelPicksSelectTheItemsOwnFace)
{
    CEditorItemBase* item = AddItemAt(IntVector3D(0, 3, 2), IntVector3D(1, 0, 0));
    // The model is nearer than the floor face and wins. Its hit carries no face override, so voxel
    // and face come from the item itself, whose up vector (1, 0, 0) means face 0.
    EXPECT_EQ(Select({Face(2, IntVector3D(5, 5, 0), 500), Model(item, 100)}), RENDER_NAME_MODEL);
    EXPECT_EQ(view->RawHoveredItem(), item);
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(0, 3, 2), 0}));
}

TEST_F(Picking, AFixedModelOnAWallBackedFaceSelectsThePickedFace)
{
    CEditorItemBase* item = AddItemAt(IntVector3D(2, 2, 0));
    // Picked at voxel (4, 4, 0), face 2: behind it lies the solid floor.
    Hit backed = Model(item, 100, RENDER_NAME_NO_MOVE_MODEL);
    // Names 2 to 4 are the picked voxel and name 6 the picked face. They point away from the
    // item's own voxel (2, 2, 0), so the result shows which of the two was used.
    backed.names[2] = 4;
    backed.names[3] = 4;
    backed.names[6] = 2;
    Select({backed});
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(4, 4, 0), 2}));

    // Over an open voxel the model's own face is taken.
    Hit open = backed;
    // Moves the picked voxel to (4, 4, 3). The voxel below it is open, so face 2 has no wall
    // behind it there and the item's own voxel and face are selected.
    open.names[4] = 3;
    Select({open});
    EXPECT_EQ(End(), (SelectionCorner_t{IntVector3D(2, 2, 0), 2}));
}

TEST_F(Picking, RecordsAreReadOnlyWithinTheCountAndTheBuffer)
{
    // The count claims more records than there are: the walk stops at the
    // first empty record.
    std::vector<unsigned> words = Buffer({Named(2, 500), Named(9, 100)});
    // The second record is nearer, so getting the model shows that both real records were read
    // before the walk stopped.
    EXPECT_EQ(view->ChooseHoverHit(words.data(), 40), RENDER_NAME_MODEL);

    // A name count that would run past the buffer ends the walk there.
    words = Buffer({Named(2, 500)});
    // Word 4 is the name count of the second record. Its depth of 1 and its valid name would make
    // it win if it were read, so the surface as the result proves that it was left out.
    words[4] = 5000;
    words[5] = 1;
    words[6] = 2;
    words[7] = RENDER_NAME_MODEL;
    EXPECT_EQ(view->ChooseHoverHit(words.data(), 2), RENDER_NAME_SURFACE);

    // A record that ends exactly at the buffer's end is read.
    words.assign(kPickBufferWords, 0);
    // The count, the two depth words and this many names fill the buffer to its last word, the
    // largest record that can be held.
    words[0] = kPickBufferWords - 3;
    words[1] = 100;
    words[3] = RENDER_NAME_MODEL;
    EXPECT_EQ(view->ChooseHoverHit(words.data(), 1), RENDER_NAME_MODEL);
}

TEST_F(Picking, AfterAnOverflowTheWholeRecordsHeldAreRead)
{
    // The host answers -1 and the buffer holds what fitted; the picking
    // clears it first, so the records end at a zero name count.
    editorworld::SetPickHits(Buffer({Named(2, 500), Named(9, 100)}), -1);
    EXPECT_EQ(view->PickAt(ScreenPoint{10, 10}), RENDER_NAME_MODEL);
    // ScreenToWorld answers -1 in all three parts when nothing was hit, so another x shows that a
    // negative count is not taken for no hits.
    EXPECT_NE(view->ScreenToWorld(ScreenPoint{10, 10}, 0.0f, true).x, -1.0f);
}

TEST_F(Picking, ScreenToWorldAtThePickedDepthLandsOnTheDepthsPoint)
{
    const CEditorCamera& camera = view->GetMainCamera();
    const double n = camera.m_flNear, f = camera.m_flFar, eyeDepth = 25.0;
    // The depth of a perspective projection, which gives -1 at the near plane and 1 at the far
    // plane. It is worked out in double because a float cannot hold the 32 bits of the depth word.
    const double ndc = (f + n) / (f - n) - 2.0 * f * n / ((f - n) * eyeDepth);
    // Maps -1 .. 1 onto the full range of an unsigned word, as hit records store depth.
    const unsigned word = unsigned((ndc + 1.0) * 0.5 * 4294967295.0);
    // The farther hit comes first, so the result is right only if the nearest depth is used and
    // not the first one.
    editorworld::SetPickHits(Buffer({Named(2, word + 1000000), Named(9, word)}), 2);
    const ScreenPoint point{200, 150};
    const QVector3D picked = view->ScreenToWorld(point, 0.0f, false);
    const QVector3D expected = view->ScreenToWorldAtDepth(point, float(eyeDepth), true);
    EXPECT_NEAR(picked.x, expected.x, 1e-3f);
    EXPECT_NEAR(picked.y, expected.y, 1e-3f);
    EXPECT_NEAR(picked.z, expected.z, 1e-3f);

    // A depth other than 0 is used as given, so this result must equal the direct call; 0 asks for
    // the picked depth.
    const QVector3D atDepth = view->ScreenToWorld(point, 10.0f, true);
    const QVector3D direct = view->ScreenToWorldAtDepth(point, 10.0f, true);
    EXPECT_EQ(atDepth.x, direct.x);

    // An empty pick leaves no depth to unproject, and the answer is (-1, -1, -1).
    editorworld::SetPickHits({}, 0);
    const QVector3D none = view->ScreenToWorld(point, 0.0f, true);
    EXPECT_EQ(none.x, -1.0f);
    EXPECT_EQ(none.y, -1.0f);
    EXPECT_EQ(none.z, -1.0f);
}

TEST_F(Picking, DirectionCursorsCoverHalfATurnInNineDegreeSectors)
{
    const CEditorCamera& camera = view->GetMainCamera();
    struct Case
    {
        float degrees;  // clockwise from screen up
        int cursor;
    };
    // The angle is rounded to the nearest multiple of 9 degrees and taken modulo 180, which leaves
    // 20 cursors. 4 / 9 rounds to 0 and 5 / 9 to 1; -5 is the same line as 175 and gives 19; 180
    // would be 20 and wraps to 0.
    const Case cases[] = {{0, 0},  {4, 0},    {5, 1},   {-4, 0},   {-5, 19}, {90, 10},
                          {94, 10}, {95, 11}, {180, 0}, {175, 19}, {-90, 10}};
    for (const Case& c : cases)
    {
        const float a = c.degrees * float(M_PI) / 180.0f;
        // The part along the view axis does not count.
        const QVector3D d = camera.m_Up * cosf(a) + camera.m_Right * sinf(a) + camera.m_Forward * 3.0f;
        EXPECT_EQ(view->GetDirectionCursor(d), CURSOR_DIRECTION_FIRST + c.cursor) << c.degrees;
    }
}

TEST_F(Picking, HoveredItemIsDroppedWhenTheItemGoes)
{
    // The view remembers the item between picks, so each way an item can go has to clear it:
    // removal, deletion and clearing the factory. The second item shows that the notice is matched
    // against the hovered one.
    CEditorItemBase* kept = AddItemAt(IntVector3D(5, 5, 0));
    CEditorItemBase* item = AddItemAt(IntVector3D(2, 2, 0));
    Hover({Model(item, 100)});
    ASSERT_EQ(view->GetHoveredItem(), item);
    g_EditorItemFactory.RemoveItem(item);
    EXPECT_EQ(view->GetHoveredItem(), nullptr) << "removed (undo keeps it)";

    // Brought back so that DeleteItem has a live item to destroy while the other one is hovered.
    g_EditorItemFactory.RestoreItem(item);
    Hover({Model(kept, 100)});
    g_EditorItemFactory.DeleteItem(item, true);
    EXPECT_EQ(view->GetHoveredItem(), kept) << "another item's going leaves it";
    g_EditorItemFactory.DeleteItem(kept, true);
    EXPECT_EQ(view->GetHoveredItem(), nullptr) << "destroyed";

    CEditorItemBase* last = AddItemAt(IntVector3D(1, 1, 0));
    Hover({Model(last, 100)});
    g_EditorItemFactory.Clear();
    EXPECT_EQ(view->GetHoveredItem(), nullptr) << "destroyed with all the others";
}

TEST_F(Picking, HoveredItemIsAnsweredOnlyWhileIdleAndNotOverADraggableCarat)
{
    CEditorItemBase* item = AddItemAt(IntVector3D(2, 2, 0));
    Hover({Model(item, 100)});
    // The state suppresses the answer but does not forget the item: back at idle the same item is
    // returned without a new pick.
    g_InteractionState = INTERACTION_ITEM_DRAG;
    EXPECT_EQ(view->GetHoveredItem(), nullptr);
    g_InteractionState = INTERACTION_IDLE;
    EXPECT_EQ(view->GetHoveredItem(), item);

    // A block selection can always be dragged.
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(1, 1, 1), 2, IntVector3D(2, 2, 2), 2);
    // The flags are Shift, Ctrl, Alt and Space. Space over a block selection makes the carat
    // draggable, and the hovered item is withheld until Space is released.
    view->SetModifiersHeld(false, false, false, true);
    EXPECT_EQ(view->GetHoveredItem(), nullptr);
    view->SetModifiersHeld(false, false, false, false);
    EXPECT_EQ(view->GetHoveredItem(), item);
}

// Runs the whole hover update on prepared hits and turns the cursor it showed back into a cursor
// id.
class HoverCursor : public Picking
{
protected:
    // The cursor shown by a hover at (100, 100) over the hits.
    int CursorFor(const std::vector<Hit>& hits, bool ctrl = false, std::pair<int, int> point = {100, 100})
    {
        editorworld::SetPickHits(Buffer(hits), int(hits.size()));
        // Remembers how many cursors were shown before, so that an update that leaves the cursor
        // alone can be told from one that shows the same cursor again.
        const size_t shown = editorworld::CursorShapesShown().size();
        view->UpdateCursor(float(point.first), float(point.second), ctrl);
        if (editorworld::CursorShapesShown().size() == shown)
            return -1;
        // Cursors are recorded by handle, so the id is found by search. A result of -2 means a
        // handle that belongs to none of the view's cursors, and -1 that no cursor was set.
        const EditorCursorHandle handle = editorworld::CursorShapesShown().back();
        for (int id = 0; id < kEditorCursorCount; ++id)
            if (view->GetCursor(id) == handle)
                return id;
        return -2;
    }
};

TEST_F(HoverCursor, CursorFollowsWhatIsUnderThePointer)
{
    CEditorItemBase* item = AddItemAt(IntVector3D(2, 2, 0));
    struct Case
    {
        const char* what;
        std::vector<Hit> hits;
        bool shift, ctrl, alt;
        int cursor;
    };
    // Shift takes precedence over the move cursor on a model, and Ctrl over Alt when both are
    // held.
    const Case cases[] = {
        {"background", {}, false, false, false, CURSOR_ARROW},
        {"surface", {Face(2, IntVector3D(1, 1, 0), 100)}, false, false, false, CURSOR_ARROW},
        {"surface with Shift", {Face(2, IntVector3D(1, 1, 0), 100)}, true, false, false, CURSOR_CROSS},
        {"item handle", {Named(RENDER_NAME_ITEM_HANDLE, 100)}, false, false, false, CURSOR_POINT},
        {"direction handle", {Named(RENDER_NAME_HANDLE_DIR, 100)}, false, false, false, CURSOR_DIRECTION_FIRST},
        {"corner knob", {Named(RENDER_NAME_HANDLE_CARAT_MAXS, 100)}, false, false, false, CURSOR_MOVE},
        {"model", {Model(item, 100)}, false, false, false, CURSOR_MOVE},
        {"model with Shift", {Model(item, 100)}, true, false, false, CURSOR_CROSS},
        {"model with Ctrl", {Model(item, 100)}, false, true, false, CURSOR_COPY},
        {"model with Alt", {Model(item, 100)}, false, false, true, CURSOR_MOVE_PRESS},
        {"model with Alt and Ctrl", {Model(item, 100)}, false, true, true, CURSOR_COPY},
    };
    for (const Case& c : cases)
    {
        // Ctrl is given twice, here as a held modifier and in CursorFor as the argument of the
        // update, and the two have to agree.
        view->SetModifiersHeld(c.shift, c.ctrl, c.alt, false);
        EXPECT_EQ(CursorFor(c.hits, c.ctrl), c.cursor) << c.what;
        // Zone 0 is the scene itself; the strips and bars of the interface have zones of their
        // own.
        EXPECT_EQ(view->GetCameraZone(), 0) << c.what;
    }

    // With copying switched off in the item's definition, Ctrl falls back to the plain move
    // cursor.
    item->GetDefinition()->copyable = false;
    view->SetModifiersHeld(false, true, false, false);
    EXPECT_EQ(CursorFor({Model(item, 100)}, true), CURSOR_MOVE) << "an item that cannot be copied";
}

TEST_F(HoverCursor, WidgetsAndStripsSetTheCursorWithoutAPick)
{
    // A widget under the pointer, as the widgets' hover test found it.
    CEditorUIManager& ui = view->GetUIManager();
    g_pEditorUIManager = &ui;
    ui.Init(640, 480);
    CEditorUIPanel* widget = ui.CreatePanel();
    widget->SetSize(200, 200);
    // Think() has to follow the mouse move, as it is what settles which widget is hovered.
    ui.OnMouseMoved(UIMouseState{100, 100, {}});
    ui.Think();
    // The hit is a model, which would show the move cursor; the arrow proves that the widget was
    // considered first.
    EXPECT_EQ(CursorFor({Named(9, 100)}), CURSOR_ARROW);
    // Hidden, with another Think(), so that this widget no longer counts as hovered when the
    // strips are tried.
    widget->SetVisible(false);
    ui.Think();

    struct Case
    {
        int region, cursor, zone;
    };
    // A cursor of -1 is CursorFor's answer for an update that shows none, as over the palette.
    const Case cases[] = {{UI_REGION_ORBIT_STRIP, CURSOR_ORBIT, 1},   {UI_REGION_PAN_STRIP, CURSOR_HAND_OPEN, 3},
                          {UI_REGION_ZOOM_BAR, CURSOR_MAGNIFY, 4},    {UI_REGION_TOP, CURSOR_ARROW, 6},
                          {UI_REGION_PALETTE, -1, 8},                 {UI_REGION_MAIN_MENU, CURSOR_ARROW, 7}};
    // Counted before the loop, so that a single pick rendered over any of the regions would show.
    const int picks = editorworld::PickRenders();
    for (const Case& c : cases)
    {
        // The open palette covers the pointer's point; the other widgets
        // have their own places.
        const bool onPalette = c.region == UI_REGION_PALETTE;
        if (onPalette)
            ui.GetPalette()->Expand();
        editorworld::MakeUIWidgets();
        const std::pair<int, int> point =
            onPalette ? std::make_pair(ui.GetPalette()->GetLeft() + 1, ui.GetPalette()->GetTop() + 1)
                      : editorworld::PointInUIRegion(c.region, &ui);
        // A point of -1 means that the region was not found; without this check the row would test
        // a place outside the view.
        ASSERT_NE(point.first, -1) << c.region;
        EXPECT_EQ(CursorFor({Named(9, 100)}, false, point), c.cursor) << c.region;
        EXPECT_EQ(view->GetCameraZone(), c.zone) << c.region;
        // The open palette covers other places, so it is closed again before the next row looks
        // for its point.
        ui.GetPalette()->Collapse(false);
    }
    EXPECT_EQ(editorworld::PickRenders(), picks) << "no pick over the chrome";

    editorworld::MakeUIWidgets();
    // During a copy drag the cursor does not depend on the hits, so the list can be empty.
    g_InteractionState = INTERACTION_COPY_DRAG;
    EXPECT_EQ(CursorFor({}), CURSOR_MOVE) << "during a drag";
}

TEST_F(HoverCursor, ADraggableCaratShowsTheDragDirection)
{
    // Extrude handle over a wall patch: the direction of its face.
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(0, 2, 2), 0, IntVector3D(0, 3, 3), 0);
    // Both corners lie in the plane x = 0 on face 0, which makes a flat patch and not a block. The
    // expected direction (1, 0, 0) is the way that wall faces.
    ASSERT_TRUE(g_VoxelTestChamber.GetSelection().IsSurface());
    ASSERT_TRUE(view->CanDragCarat());
    EXPECT_EQ(CursorFor({Named(RENDER_NAME_HANDLE_EXTRUDE, 100)}), view->GetDirectionCursor(QVector3D(1, 0, 0)));
    EXPECT_EQ(view->GetHoverPick(), RENDER_NAME_HANDLE_EXTRUDE);

    // A block with Space held anywhere: move, then the drag's direction.
    g_VoxelTestChamber.SetSelectionWithUndo(IntVector3D(1, 1, 1), 2, IntVector3D(2, 2, 2), 2);
    view->SetModifiersHeld(false, false, false, true);
    EXPECT_EQ(CursorFor({Face(2, IntVector3D(5, 5, 0), 100)}), CURSOR_MOVE);
    // Once the drag has a direction, its cursor replaces the move cursor. The hits are empty
    // because a block with Space held can be dragged from anywhere.
    view->SetDragVoxel(IntVector3D(0, 0, 1));
    EXPECT_EQ(CursorFor({}), view->GetDirectionCursor(QVector3D(0, 0, 1)));
    g_InteractionState = INTERACTION_CARAT_DRAG;
    EXPECT_EQ(CursorFor({}), -1) << "a running carat drag keeps its cursor";
}

}  // namespace

namespace {

// An item drawn as the entry object's model 1, picked as its model 2.
class PickableItem : public CEditorItemBase
{
public:
    // Passes on its own id and position, so that a pick that hits the box leads back to this item.
    void DrawModel() override
    {
        GetEditorViewServices()->DrawItemMesh(1, 2, 0, ColorRGBA{255, 255, 255, 255}, GetPosition(), IntVector3D(),
                                              RENDER_NAME_MODEL, GetID(), 0, 0.0f);
    }
};

// Picks rendered through the host's selection mode over an empty 8-voxel
// room seen from above one corner.
class ScenePicking : public DrawTest
{
protected:
    void SetUp() override
    {
        // Items are created by class name, so the class has to be registered before a test adds
        // one with this name.
        g_EditorItemFactory.RegisterItemClass("pickableitem", &CEditorItemFactory::CreateItemOfClass<PickableItem>);
        DrawTest::SetUp();
        // Three models are needed because PickableItem draws model 1 and is picked as model 2,
        // with 0 left unused.
        for (int model = 0; model < 3; ++model)
            editorworld::AddUnloadedModel();
        editorworld::ResetChamber(IntVector3D(8, 8, 8));
        view = std::make_unique<ViewportUnderTest>();
        view->resizeGL(kViewportWidth, kViewportHeight);
        view->Settings().dropShadows = false;
        view->Aim(QVector3D(4, 4, 4), 30.0f, 40.0f, 40.0f);
    }

    void TearDown() override
    {
        view.reset();
        DrawTest::TearDown();
    }

    // Rounds to the nearest pixel, so a point taken back into the world can be off by a fraction
    // of a pixel; the tests allow for that with their tolerances.
    ScreenPoint PixelOf(const QVector3D& point) const
    {
        const QVector3D screen = view->WorldToScreen(point, true);
        return ScreenPoint{int(lroundf(screen.x)), int(lroundf(screen.y))};
    }

    std::unique_ptr<ViewportUnderTest> view;
};

TEST_F(ScenePicking, AFloorPixelPicksItsFaceAndDepth)
{
    // The middle of the floor face of voxel (4, 4, 0), away from the edges so that pixel rounding
    // cannot reach a neighbouring face.
    const QVector3D onFloor(4.5f, 4.5f, 0.0f);
    const ScreenPoint pixel = PixelOf(onFloor);
    EXPECT_EQ(view->PickAt(pixel), RENDER_NAME_SURFACE);

    // PickAt just reports the hit; this call also sets the selection from it.
    EXPECT_EQ(view->ParsePickHits(pixel, true, true), RENDER_NAME_SURFACE);
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetEnd(), (SelectionCorner_t{IntVector3D(4, 4, 0), 2}));

    const QVector3D world = view->ScreenToWorld(pixel, 0.0f, true);
    EXPECT_NEAR(world.z, 0.0f, 0.05f);
    EXPECT_NEAR(world.x, onFloor.x, 0.1f);
    EXPECT_NEAR(world.y, onFloor.y, 0.1f);
}

TEST_F(ScenePicking, APixelOffTheRoomIsTheBackgroundAndKeepsTheHoveredItem)
{
    editorworld::ItemSpec spec;
    spec.voxel = IntVector3D(1, 1, 0);
    CEditorItemBase* item = editorworld::AddItem(spec);
    // A prepared hit makes the item hovered at a pixel where nothing is drawn, which sets up the
    // state that the empty pick below must keep.
    editorworld::SetPickHits(editorworld::PickBufferWords({Hit{{RENDER_NAME_MODEL, unsigned(item->GetID())}}}), 1);
    view->PickAt(ScreenPoint{1, 1});
    ASSERT_EQ(view->RawHoveredItem(), item);

    // From here on picks are rendered again, and pixel (1, 1) shows nothing of the room.
    editorworld::ClearPickHits();
    EXPECT_EQ(view->PickAt(ScreenPoint{1, 1}), RENDER_NAME_BACKGROUND);
    EXPECT_EQ(view->RawHoveredItem(), item);
    const QVector3D none = view->ScreenToWorld(ScreenPoint{1, 1}, 0.0f, true);
    EXPECT_EQ(none.x, -1.0f);
}

TEST_F(ScenePicking, AnItemPixelPicksTheModelAndHoversTheItemUntilItIsDeleted)
{
    editorworld::ItemSpec spec;
    spec.itemClass = "pickableitem";
    spec.voxel = IntVector3D(4, 4, 0);
    CEditorItemBase* item = editorworld::AddItem(spec);
    // The centre of the item's box: its voxel (4, 4, 0) plus half a unit on each axis.
    const ScreenPoint pixel = PixelOf(QVector3D(4.5f, 4.5f, 0.5f));

    EXPECT_EQ(view->PickAt(pixel), RENDER_NAME_MODEL);
    EXPECT_EQ(view->GetHoveredItem(), item);
    EXPECT_EQ(view->ParsePickHits(pixel, true, true), RENDER_NAME_MODEL);
    EXPECT_EQ(g_VoxelTestChamber.GetSelection().GetEnd(), (SelectionCorner_t{IntVector3D(4, 4, 0), 2}));

    g_EditorItemFactory.DeleteItem(item, true);
    EXPECT_EQ(view->GetHoveredItem(), nullptr);
    EXPECT_NE(view->PickAt(pixel), RENDER_NAME_MODEL) << "nothing is drawn there any more";
    EXPECT_EQ(view->GetHoveredItem(), nullptr);
}

// A large chamber with items over its floor, picked the way the view
// picks (leaving out what cannot reach the pick's pixel) and the way the
// whole scene draws: both must give the same hit records, record for record.
class WholeScenePicking : public ScenePicking
{
protected:
    void SetUp() override
    {
        ScenePicking::SetUp();
        editorworld::ResetChamber(IntVector3D(kChamberSize, kChamberSize, kChamberSize));
        for (int i = 0; i < 16; ++i)
        {
            editorworld::ItemSpec spec;
            spec.itemClass = "pickableitem";
            // Spreads the 16 items over a 4 x 4 grid at 1, 5, 9 and 13 on both axes: item 6 stands
            // at (9, 5).
            spec.voxel = IntVector3D(1 + (i % 4) * 4, 1 + (i / 4) * 4, 0);
            editorworld::AddItem(spec);
        }
        // A block selected, so that the carat's handles are picked too.
        CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
        selection.SetStart(SelectionCorner_t{IntVector3D(6, 6, 0), 2});
        selection.SetEnd(SelectionCorner_t{IntVector3D(8, 7, 2), 5});
        const float half = kChamberSize * 0.5f;
        view->Aim(QVector3D(half, half, half), 30.0f, 40.0f, 60.0f);
    }

    static constexpr int kChamberSize = 16;

    // The picking render of the whole scene, as the view picks but with no
    // pick running, so that every face and item is drawn.
    int WholeScenePick(const ScreenPoint& point, unsigned* buffer)
    {
        // The buffer has to be set before selection mode is entered, as in OpenGL.
        ImmDraw_SelectBuffer(kPickBufferWords, buffer);
        ImmDraw_RenderMode(IMMDRAW_SELECT);
        ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_PROJECTION);
        ImmDraw_LoadIdentity();
        const int viewport[4] = {0, 0, view->GetWidth(), view->GetHeight()};
        // Narrows the projection to the one pixel and is loaded before the scene is drawn, so that
        // the view's own projection applies on top of it. The y is flipped because the host counts
        // rows from the bottom.
        ImmDraw_PickMatrix(point.x, view->GetHeight() - point.y, 1, 1, viewport);
        ImmDraw_InitNames();
        // Gives the stack its first entry, which the scene's render names then replace; a name
        // cannot be loaded into an empty stack.
        ImmDraw_PushName(RENDER_NAME_BACKGROUND);
        view->Draw3DScene(RENDER_PASS_PICKING);
        ImmDraw_PopName();
        ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_PROJECTION);
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
        // Leaving selection mode is what returns the number of hit records, so it comes last,
        // after the matrices and names are unwound.
        return ImmDraw_RenderMode(IMMDRAW_RENDER);
    }

    // Both picks at points over the whole view, compared.
    void ExpectSameHitsOverTheView(const char* what)
    {
        constexpr int kColumns = 7, kRows = 5;
        int pointsWithHits = 0;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                // Takes the centres of a 7 x 5 grid of cells: the columns lie at 1/14, 3/14 ..
                // 13/14 of the width, so no point falls on the border of the view.
                const ScreenPoint point{view->GetWidth() * (2 * column + 1) / (2 * kColumns),
                                        view->GetHeight() * (2 * row + 1) / (2 * kRows)};
                // Both buffers start at zero, so the comparison of their full length also covers
                // the words after the last record.
                unsigned whole[kPickBufferWords] = {}, picked[kPickBufferWords] = {};
                const int wholeHits = WholeScenePick(point, whole);
                const int pickedHits = view->GetPickingInfo(point, picked, kPickBufferWords);
                Render().ClearRecording();
                // A failure here leaves this helper but not the calling test, so the later stages
                // still run.
                ASSERT_EQ(pickedHits, wholeHits) << what << " at " << point.x << ", " << point.y;
                EXPECT_TRUE(std::equal(whole, whole + kPickBufferWords, picked))
                    << what << " at " << point.x << ", " << point.y;
                pointsWithHits += wholeHits > 0;
            }
        // Two empty picks would also be equal. At least 18 of the 35 points must hit something, or
        // the comparison proves little.
        EXPECT_GT(pointsWithHits, kColumns * kRows / 2) << what << ": most points hit the room";
    }
};

TEST_F(WholeScenePicking, PicksGiveTheHitRecordsOfTheWholeScene)
{
    // The stages build on each other: the small view is still picked with the back faces enabled.
    ExpectSameHitsOverTheView("front faces and items");
    // Ceilings seen from behind are pickable while a dropper is moved.
    view->SetBackfacePickMask(1 << ORIENTATION_CEILING);
    ExpectSameHitsOverTheView("with back faces");
    // A view smaller than the host's screen: one host pixel covers more
    // than one of the view's.
    view->resizeGL(kViewportWidth / 3, kViewportHeight / 3);
    ExpectSameHitsOverTheView("in a small view");
}

// Remembers where each item's model was last drawn.
class DrawRecordingViewport : public ViewportUnderTest
{
public:
    // Notes the position and then draws as usual, so the item can still be picked. A later draw of
    // the same item replaces the earlier position.
    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        drawnAt[itemId] = position;
        ViewportUnderTest::DrawItemMesh(mesh, pickMesh, texture, colour, position, angles, renderName, itemId,
                                        sequence, cycle);
    }

    std::map<int, QVector3D> drawnAt;
};

// The shipped item types, each drawn as the entry object's box models, in
// a view half the size of the host's screen.
class ItemTypePicking : public ScenePicking
{
protected:
    void SetUp() override
    {
        ScenePicking::SetUp();
        ReadDefinitionText(g_EditorItemFactory, ReadSourceFile("content/editoritems.txt"));
        // The view made by the base class is destroyed first, so that two views never exist side
        // by side.
        view.reset();
        // The same object as view, kept under its own type to reach drawnAt. The view pointer owns
        // it, so this one must not be deleted or used after view is reset.
        recording = new DrawRecordingViewport();
        view.reset(recording);
        view->resizeGL(kViewportWidth / 2, kViewportHeight / 2);
        // The settings and the camera belonged to the replaced view, so they are set again on the
        // new one.
        view->Settings().dropShadows = false;
        view->Aim(QVector3D(4, 4, 4), 30.0f, 40.0f, 40.0f);
    }

    // The item of the type from the palette, standing on the floor.
    static CEditorItemBase* PlaceOnFloor(const char* type, const IntVector3D& voxel)
    {
        const int index = g_EditorItemFactory.FindItemDefinitionIndex(CUtlText(type));
        if (index < 0)
            return nullptr;
        // Both model entries of subtype 0 get mesh 1 and pick mesh 2, so that whichever entry a
        // type draws, there is a box to hit.
        for (int entry = 0; entry < 2; ++entry)
            g_EditorItemFactory.SetSubTypeModelInfo(index, 0, entry, 1, 2, 0);
        CEditorItemBase* item = g_EditorItemFactory.CreateItemFromPalette(index, 0, voxel);
        if (item)
            item->PlaceOnSurface(voxel, IntVector3D(0, 0, 1));
        // Done after the placing, so that the grid is built from where the item finally stands.
        g_EditorItemFactory.RebuildItemGrid();
        return item;
    }

    DrawRecordingViewport* recording = nullptr;
};

TEST_F(ItemTypePicking, TheScreenPointWhereEachItemTypeIsDrawnPicksThatItem)
{
    const char* const types[] = {"ITEM_BUTTON_FLOOR", "ITEM_BUTTON_PEDESTAL", "ITEM_CUBE",  "ITEM_PANEL_FLIP",
                                 "ITEM_PANEL_ANGLED", "ITEM_PANEL_STAIRS",    "ITEM_TURRET", "ITEM_CATAPULT",
                                 "ITEM_LIGHT_BRIDGE", "ITEM_TBEAM",           "ITEM_PISTON_PLATFORM"};
    for (const char* type : types)
    {
        // Removes the previous type's item, which would otherwise stand at the same voxel and
        // could take the pick.
        g_EditorItemFactory.Clear();
        recording->drawnAt.clear();
        CEditorItemBase* item = PlaceOnFloor(type, IntVector3D(3, 5, 0));
        ASSERT_NE(item, nullptr) << type;
        view->PickAt(ScreenPoint{0, 0});  // draws the scene once
        ASSERT_EQ(recording->drawnAt.count(item->GetID()), 1u) << type << " is drawn";
        // Aims at where the model was drawn and not at the item's voxel, because a type may draw
        // itself elsewhere. The half unit leads from the drawn position to the centre of the box.
        const ScreenPoint pixel = PixelOf(recording->drawnAt[item->GetID()] + QVector3D(0.5f, 0.5f, 0.5f));
        view->PickAt(pixel);
        EXPECT_EQ(view->RawHoveredItem(), item) << type << " at " << pixel.x << ", " << pixel.y;
    }
}

}  // namespace
