/*
 * Checks how the viewport shades, colours, draws, picks and outlines the faces of a voxel chamber.
 * The tests edit one global chamber, rebuild its cached faces, set the eye, the settings and the
 * pass bits on a viewport, and then read either a returned value or the recorded draws. The
 * fixtures build on one another: the base one offers chamber edits, the next adds known textures
 * and a reader for drawn squares, and two more add whole render passes and picking names. Cached
 * faces must be rebuilt after an edit, except where a test is about stale ones.
 */
#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "cellwright/core/batchgeometry.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

using drawtest::Position;
using drawtest::UnpackColor;

// The four corner codes of one face, compared and printed as a unit. For the wall of face 0, codes
// 0 and 1 are the lower corners and 2 and 3 the upper ones; 0 and 3 lie on the -y side.
struct Codes
{
    int k[4];
    bool operator==(const Codes& o) const { return std::equal(k, k + 4, o.k); }
};

// Lets a failed comparison print the four codes as numbers.
std::ostream& operator<<(std::ostream& out, const Codes& c)
{
    return out << c.k[0] << " " << c.k[1] << " " << c.k[2] << " " << c.k[3];
}

// A chamber whose every voxel is open, its walls plain, untoned and of
// variant 0, with its cached faces built by this viewport.
class Surfaces : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        view = std::make_unique<ViewportUnderTest>();
        // The height cue would scale the face colours by height, so it is off here and the colour
        // tests can expect plain values. The test of the cue turns it on itself.
        view->Settings().verticalCue = false;
        OpenChamber(IntVector3D(8, 6, 6));
    }

    void TearDown() override
    {
        // The viewport goes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        view.reset();
        DrawTest::TearDown();
    }

    // Starts again from an open chamber of the given size, dropping solid voxels from earlier
    // steps. Loops call it per case so that one case's neighbours cannot shade the next.
    void OpenChamber(const IntVector3D& size)
    {
        editorworld::ResetChamber(size);
        Rebuild();
    }

    // Rebuilds after every single voxel, so a check placed between two calls sees cached faces
    // that match the chamber.
    void Solid(const IntVector3D& voxel)
    {
        g_VoxelTestChamber.SetSolid(voxel, true);
        Rebuild();
    }

    // Needed after direct edits through CellAt as well, since those bypass Solid and leave the
    // cached faces as they were.
    static void Rebuild() { g_VoxelTestChamber.UpdateVoxelCachedData(); }

    Codes Occlusion(const IntVector3D& voxel, int face)
    {
        Codes c;
        view->ComputeFaceCornerOcclusion(voxel, face, &c.k[0], &c.k[1], &c.k[2], &c.k[3]);
        return c;
    }

    // Eye at the room's middle: every wall of an empty room faces it.
    void EyeInside() { view->SetEye(ToQVector3D(g_VoxelTestChamber.ChamberSize()) * 0.5f); }

    // Counts faces by asking every voxel about every orientation, independently of the drawing
    // code. The default -1 equals no face, so nothing is skipped; 5 leaves out the ceilings. An
    // open 3 x 3 x 2 room has 9 floors, 9 ceilings and 4 walls of 6, 42 in all.
    int CountSurfaceFaces(int skipFace = -1)
    {
        int faces = 0;
        const IntVector3D size = g_VoxelTestChamber.ChamberSize();
        // The box includes its far corner, hence the size less one on each axis.
        ForEachVoxelInBox(IntVector3D(), size - IntVector3D(1, 1, 1), [&](const IntVector3D& voxel) {
            for (int face = 0; face < kOrientationCount; ++face)
                faces += face != skipFace && g_VoxelTestChamber.IsSurfaceFace(voxel, face) ? 1 : 0;
        });
        return faces;
    }

    std::unique_ptr<ViewportUnderTest> view;
};

// ---- Corner occlusion ------------------------------------------------------------------------

TEST_F(Surfaces, WallCornersCountTheSolidNeighboursAboveAndBeside)
{
    // Face 0 of (3, 3, 2): the wall towards the solid (2, 3, 2).
    const IntVector3D voxel(3, 3, 2);
    // This voxel is what makes the face exist: it stands behind the wall and must not shade it.
    Solid(IntVector3D(2, 3, 2));
    EXPECT_EQ(Occlusion(voxel, 0), (Codes{{0, 0, 0, 0}})) << "nothing around it yet";

    // The voxel above counts twice for both upper corners and each side voxel once for the corners
    // next to it. That gives 2 + 1 = 3 at the top and 1 at the bottom.
    Solid(voxel + IntVector3D(0, 0, 1));
    Solid(voxel + IntVector3D(0, -1, 0));
    Solid(voxel + IntVector3D(0, 1, 0));
    EXPECT_EQ(Occlusion(voxel, 0), (Codes{{1, 1, 3, 3}})) << "upper corners 3, lower corners 1";

    Solid(voxel + IntVector3D(0, 0, -1));
    EXPECT_EQ(Occlusion(voxel, 0), (Codes{{1, 1, 3, 3}})) << "the voxel below never counts";

    // The upper corner on this side already has 3, so one more neighbour cannot raise it.
    Solid(voxel + IntVector3D(0, -1, 1));
    EXPECT_EQ(Occlusion(voxel, 0), (Codes{{1, 1, 3, 3}})) << "clamped to 3";
    // This diagonal touches the lower +y corner alone, which goes from 1 to 2 while the other
    // lower corner stays at 1.
    Solid(voxel + IntVector3D(0, 1, -1));
    EXPECT_EQ(Occlusion(voxel, 0), (Codes{{1, 2, 3, 3}})) << "a lower diagonal shades its own corner";
}

TEST_F(Surfaces, EachWallDirectionShadesItsOwnCorners)
{
    // One solid neighbour at the wall's left side (as seen from the room),
    // one above: corners 0 and 3 get the side, 2 and 3 the top twice.
    struct Case
    {
        // The four wall orientations; 2 and 5 are floor and ceiling and follow other rules. For
        // each wall, side is the step to the voxel next to corners 0 and 3, so one expected result
        // fits every case.
        int face;
        IntVector3D side;
    } const cases[] = {
        {0, {0, -1, 0}},
        {1, {1, 0, 0}},
        {3, {0, 1, 0}},
        {4, {-1, 0, 0}},
    };
    const IntVector3D voxel(3, 3, 2);
    for (const Case& c : cases)
    {
        OpenChamber(IntVector3D(8, 6, 6));
        // Stepping against the face's normal reaches the voxel behind it, which turns the open
        // side into a wall.
        Solid(voxel - g_OrientationNormals[c.face]);
        Solid(voxel + c.side);
        Solid(voxel + IntVector3D(0, 0, 1));
        // Corner 0 has the side, 1; corner 1 has nothing, 0; corner 2 has the top, 2; corner 3 has
        // both, 1 + 2 = 3.
        EXPECT_EQ(Occlusion(voxel, c.face), (Codes{{1, 0, 2, 3}})) << "face " << c.face;
    }
}

TEST_F(Surfaces, TopLayerCeilingsAndSwitchedOffSettingsAreUnshaded)
{
    const IntVector3D top(3, 3, 5);  // the chamber is 6 high
    // Makes the wall behind face 0 of the top voxel. The two side voxels that follow give its
    // lower corners 1 each, while the upper corners read 0 even though the same voxels stand
    // beside them.
    Solid(IntVector3D(2, 3, 5));
    Solid(top + IntVector3D(0, -1, 0));
    Solid(top + IntVector3D(0, 1, 0));
    EXPECT_EQ(Occlusion(top, 0), (Codes{{1, 1, 0, 0}})) << "the top layer's upper corners stay unshaded";
    EXPECT_EQ(Occlusion(top, 5), (Codes{{0, 0, 0, 0}})) << "ceilings are never shaded";

    // A floor in a corner of walls: the ring at its own height shades it.
    const IntVector3D floor(1, 1, 0);
    Solid(IntVector3D(0, 1, 0));
    Solid(IntVector3D(1, 0, 0));
    // Each solid neighbour adds one to the corners it touches: 1 + 1 = 2 between the two walls, 1
    // at the corners that touch one wall, 0 at the far corner. The diagonal voxel (0, 0, 0) is
    // open and adds nothing.
    EXPECT_EQ(Occlusion(floor, 2), (Codes{{2, 1, 0, 1}}));

    // Walls are switched off first and floors after, which shows that each setting affects its own
    // kind of face.
    view->Settings().ambientWalls = false;
    EXPECT_EQ(Occlusion(top, 0), (Codes{{0, 0, 0, 0}})) << "walls flat";
    EXPECT_EQ(Occlusion(floor, 2), (Codes{{2, 1, 0, 1}})) << "floors still shade";
    view->Settings().ambientFloor = false;
    EXPECT_EQ(Occlusion(floor, 2), (Codes{{0, 0, 0, 0}}));
}

TEST_F(Surfaces, FloorsCountTheLayerAboveOnlyBelowTheTopTwoLayers)
{
    // A slab over the floor voxel, one layer up.
    for (int z : {0, 3, 4})
    {
        OpenChamber(IntVector3D(8, 6, 6));
        const IntVector3D floor(3, 3, z);
        // At z = 0 the chamber's own bottom makes the floor. Higher up a solid voxel is needed
        // beneath, or there would be no face to shade.
        if (z > 0)
            Solid(floor - IntVector3D(0, 0, 1));
        Solid(floor + IntVector3D(0, 0, 1));
        // The chamber is 6 high, so z = 4 and 5 are the top two layers. Below them the slab
        // straight overhead adds 1 to every corner; at z = 4 the same slab adds nothing.
        const Codes expected = z < 4 ? Codes{{1, 1, 1, 1}} : Codes{{0, 0, 0, 0}};
        EXPECT_EQ(Occlusion(floor, 2), expected) << "z " << z;
    }
}

// ---- Facing ----------------------------------------------------------------------------------

TEST_F(Surfaces, FacingFadesWallsSeenAlmostEdgeOnFromBehind)
{
    // Face 0 of (3, 3, 2): centre (3, 3.5, 2.5), facing +x.
    const IntVector3D voxel(3, 3, 2);
    Solid(IntVector3D(2, 3, 2));
    // A fade distance of 0 gives a hard answer, with weight 1 in front and -1 behind. With a
    // distance of 4, a face seen slightly from behind still counts as facing and its weight falls
    // towards 0. For the grazing eye |v| is about 10.002, so the weight is 1 - 0.2 / 0.375, about
    // 0.47; squarely behind, the quotient is far above 1 and the weight stops at 0.
    struct Case
    {
        const char* name;
        QVector3D eye;
        int fadeDistance;
        bool facing;
        float weight;
    } const cases[] = {
        {"in front", {6.0f, 3.5f, 2.5f}, 0, true, 1.0f},
        {"in front, faded", {6.0f, 3.5f, 2.5f}, 4, true, 1.0f},
        // Behind at a cosine of 0.02: 1 - 0.2 / (|v| / 4 x 0.15).
        {"grazing from behind, hard", {2.8f, -6.5f, 2.5f}, 0, false, -1.0f},
        {"grazing from behind, faded", {2.8f, -6.5f, 2.5f}, 4, true, 1.0f - 0.2f / (sqrtf(100.04f) / 4.0f * 0.15f)},
        {"squarely behind, faded", {0.0f, 3.5f, 2.5f}, 4, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        view->SetEye(c.eye);
        view->SetFacingFadeDistance(c.fadeDistance);
        // A value no case expects, so a call that leaves the weight unwritten fails.
        float weight = 99.0f;
        EXPECT_EQ(view->GetFaceCameraFacing(voxel, 0, &weight), c.facing) << c.name;
        EXPECT_NEAR(weight, c.weight, 1e-4f) << c.name;
        // The weight pointer may be null, and the answer must not depend on it.
        EXPECT_EQ(view->GetFaceCameraFacing(voxel, 0, nullptr), c.facing) << c.name;
    }
    EXPECT_FALSE(view->GetFaceCameraFacing(voxel, 1, nullptr)) << "no wall there";
}

TEST_F(Surfaces, DepthShadowPassDrawsEveryFaceButCeilingsWhateverTheEyeSees)
{
    OpenChamber(IntVector3D(2, 2, 2));
    view->SetEye(QVector3D(1, 1, -50));  // below the floor: floors seen from behind
    // The depth shadow bit turns off the test against the eye: the floor counts although this eye
    // is beneath it.
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_DEPTH_SHADOW);
    float weight = 7.0f;
    EXPECT_TRUE(view->GetFaceCameraFacing(IntVector3D(0, 0, 0), 2, &weight));
    EXPECT_EQ(weight, 7.0f) << "the weight is not written";
    EXPECT_TRUE(view->GetFaceCameraFacing(IntVector3D(0, 0, 0), 0, nullptr));
    // This ceiling faces down, towards the eye, and is still refused. The refusal therefore comes
    // from the pass and not from the viewing side.
    EXPECT_FALSE(view->GetFaceCameraFacing(IntVector3D(0, 0, 1), 5, nullptr));
}

// ---- Face colours ----------------------------------------------------------------------------

TEST_F(Surfaces, FaceColourBySelectionAndDragState)
{
    // A floor patch from (1, 1, 0) to (3, 1, 0).
    g_VoxelTestChamber.GetSelection().SetStart(SelectionCorner_t{IntVector3D(1, 1, 0), 2});
    g_VoxelTestChamber.GetSelection().SetEnd(SelectionCorner_t{IntVector3D(3, 1, 0), 2});
    const ColorRGBA base = {100, 110, 120, 255};
    const IntVector3D start(1, 1, 0), middle(2, 1, 0), end(3, 1, 0), outside(5, 1, 0);
    // The cases run through the order of precedence for a selected face. The end corner has its
    // own colour even when idle, whereas the start corner has one only while dragging and
    // otherwise looks like the rest of the patch. A pending clean screenshot hides the selection
    // altogether.
    struct Case
    {
        const char* name;
        IntVector3D voxel;
        int state;
        int hoverPick;
        bool cleanScreenshot;
        ColorRGBA expected;
    } const cases[] = {
        {"outside the selection", outside, INTERACTION_IDLE, 0, false, base},
        {"end corner", end, INTERACTION_IDLE, 0, false, {222, 198, 125, 255}},
        {"end corner while dragging", end, INTERACTION_SURFACE_SELECTION, 0, false, {211, 189, 119, 255}},
        {"start corner while dragging", start, INTERACTION_CARAT_DRAG, 0, false, {232, 208, 131, 255}},
        {"start corner idle", start, INTERACTION_IDLE, 0, false, {255, 245, 163, 255}},
        {"selecting a surface", middle, INTERACTION_SURFACE_SELECTION, 0, false, {246, 234, 155, 255}},
        {"carat drag", middle, INTERACTION_CARAT_DRAG, 0, false, {234, 223, 148, 255}},
        {"selected", middle, INTERACTION_IDLE, 0, false, {255, 245, 163, 255}},
        {"extrude handle hovered", middle, INTERACTION_IDLE, RENDER_NAME_HANDLE_EXTRUDE, false, {255, 255, 170, 255}},
        {"clean screenshot", end, INTERACTION_IDLE, 0, true, base},
    };
    for (const Case& c : cases)
    {
        // All three inputs are set for every case, so none of them carries over from the case
        // before.
        editorworld::SetInteractionState(c.state);
        view->SetHoverPick(c.hoverPick);
        editorworld::SetCleanScreenshotPending(c.cleanScreenshot);
        EXPECT_EQ(view->GetFaceColor(c.voxel, 2, base, false), c.expected) << c.name;
    }
    EXPECT_EQ(view->GetFaceColor(middle, 5, base, false), base) << "a surface selection holds only its own face";
}

// An item that takes a drop on the floor of (2, 1, 0) as a special target.
class FloorDropTarget : public CEditorItemBase
{
public:
    // Accepts one voxel and the upward normal alone, so the test can ask about the same voxel with
    // another face and get a refusal.
    bool IsSpecialDropTarget(const IntVector3D& voxel, const IntVector3D& normal) override
    {
        return voxel == IntVector3D(2, 1, 0) && normal == IntVector3D(0, 0, 1);
    }
};

// The class is registered before the test's memory is counted.
class DropTargets : public Surfaces
{
protected:
    void SetUp() override
    {
        // The name is registered in lower case while the test asks for FloorDropTarget, so the
        // match must not depend on case. Registration also has to come before the base SetUp.
        g_EditorItemFactory.RegisterItemClass("floordroptarget",
                                              &CEditorItemFactory::CreateItemOfClass<FloorDropTarget>);
        Surfaces::SetUp();
    }
};

TEST_F(DropTargets, SpecialDropTargetsOfTheDraggedItemOutshineTheSelection)
{
    editorworld::ItemSpec spec;
    spec.itemClass = "FloorDropTarget";
    spec.voxel = IntVector3D(5, 1, 0);
    // The item has to be the selected one for the drag states below to treat it as the dragged
    // item. It stands at (5, 1, 0), outside the selected patch.
    g_EditorItemFactory.SelectItem(editorworld::AddItem(spec));
    g_VoxelTestChamber.GetSelection().SetStart(SelectionCorner_t{IntVector3D(1, 1, 0), 2});
    g_VoxelTestChamber.GetSelection().SetEnd(SelectionCorner_t{IntVector3D(3, 1, 0), 2});
    const ColorRGBA base = {100, 110, 120, 255};
    const ColorRGBA target = {240, 255, 240, 255};
    // The queried voxel lies in the middle of the selection. Both kinds of drag show the target
    // colour over it, idle shows the selection colour, and face 5 gets the base colour because
    // neither the item nor the selection takes it.
    struct Case
    {
        int state;
        IntVector3D voxel;
        int face;
        ColorRGBA expected;
    } const cases[] = {
        {INTERACTION_ITEM_DRAG, {2, 1, 0}, 2, target},
        {INTERACTION_COPY_DRAG, {2, 1, 0}, 2, target},
        {INTERACTION_ITEM_DRAG, {2, 1, 0}, 5, base},
        {INTERACTION_IDLE, {2, 1, 0}, 2, {255, 245, 163, 255}},
    };
    for (const Case& c : cases)
    {
        editorworld::SetInteractionState(c.state);
        EXPECT_EQ(view->GetFaceColor(c.voxel, c.face, base, false), c.expected) << c.state << " face " << c.face;
    }
}

TEST_F(Surfaces, BlockSelectionColoursTheFacesOfItsVoxelsAndOfTheVoxelsAroundIt)
{
    // The two corners lie on different faces, 0 and 3, which makes this a block of voxels and not
    // a surface patch. The assertion below makes sure of that before any colour is read.
    g_VoxelTestChamber.GetSelection().SetStart(SelectionCorner_t{IntVector3D(2, 2, 1), 0});
    g_VoxelTestChamber.GetSelection().SetEnd(SelectionCorner_t{IntVector3D(3, 2, 1), 3});
    ASSERT_FALSE(g_VoxelTestChamber.GetSelection().IsSurface());
    const ColorRGBA base = {100, 110, 120, 255};
    const ColorRGBA selected = {255, 245, 163, 255};
    EXPECT_EQ(view->GetFaceColor(IntVector3D(2, 2, 1), 1, base, false), selected) << "its own voxel";
    // A face is also coloured when the voxel behind it is in the block. Stepping from (2, 2, 2)
    // against the floor's normal (0, 0, 1) gives (2, 2, 1), which is selected; behind its face 5
    // lies (2, 2, 3), which is not.
    EXPECT_EQ(view->GetFaceColor(IntVector3D(2, 2, 2), 2, base, false), selected) << "the floor over it";
    EXPECT_EQ(view->GetFaceColor(IntVector3D(2, 2, 2), 5, base, false), base) << "the voxel behind is not in it";
}

TEST_F(Surfaces, HeightCueAndShadowMapScaleTheColour)
{
    // The chamber's height of 4 enters the cue's formula, so the expected colours hold for this
    // size only.
    OpenChamber(IntVector3D(8, 6, 4));
    const ColorRGBA floorColour = {242, 243, 241, 255};
    // Channels are scaled and then rounded to the nearest whole number: 242 x 0.94 = 227.48 gives
    // 227, and 241 x 0.94 = 226.54 gives 227 as well. Alpha stays 255.
    view->Settings().verticalCue = true;
    // trunc(100 - 4 x 1.3 + 0) / 100 = 0.94.
    EXPECT_EQ(view->GetFaceColor(IntVector3D(1, 1, 0), 2, floorColour, false), (ColorRGBA{227, 228, 227, 255}));
    // At z = 2: trunc(98.8) / 100 = 0.98.
    EXPECT_EQ(view->GetFaceColor(IntVector3D(1, 1, 2), 2, floorColour, false), (ColorRGBA{237, 238, 236, 255}));

    view->Settings().verticalCue = false;
    // A light width above 0 stands for a shadow map here. The last argument marks the wall as
    // quindleable: 242 x 0.75 = 181.5 rounds up to 182, while the same colour with false comes
    // back unchanged.
    view->SetLightWidth(1024);
    EXPECT_EQ(view->GetFaceColor(IntVector3D(1, 1, 0), 2, floorColour, true), (ColorRGBA{182, 182, 181, 255}))
        << "quindleable walls at 0.75 under a shadow map";
    EXPECT_EQ(view->GetFaceColor(IntVector3D(1, 1, 0), 2, floorColour, false), floorColour);
}

// ---- Drawing the faces ------------------------------------------------------------------------

// Textures 1..4 the quindleable grid, 5..8 the plain one, 9 goo.
class SurfaceDrawing : public Surfaces
{
protected:
    void SetUp() override
    {
        Surfaces::SetUp();
        // The handles 1 to 9 written below rely on these ten being added in this order, with white
        // first. Adding a texture before them would shift every number.
        for (int i = 0; i < 10; ++i)
            m_Textures.push_back(editorworld::AddTexture(Material(kNames[i]), Material(kNames[i])));
        const int quindleable[4] = {1, 2, 3, 4}, plain[4] = {5, 6, 7, 8};
        view->SetGridTextures(quindleable, plain, 9);
    }

    // Clears the recording just before drawing, so Draws() afterwards holds this pass alone.
    void DrawPass(int passBits)
    {
        view->SetRenderPassBits(passBits);
        Render().ClearRecording();
        view->DrawOpaqueVoxels();
    }

    // Finds a draw's texture by its material's name and returns the handle, or -1 for a draw
    // without a material or with a name not in the list. The search starts at 1, so draws in white
    // do not count as textured.
    static int TextureOf(const standin::RecordedDraw& draw)
    {
        for (int i = 1; i < 10; ++i)
            if (draw.material && std::string(draw.material->GetName()) == kNames[i])
                return i;
        return -1;
    }

    // The textured draws' squares: twelve vertices each, a corner, the next
    // corner and the centre per triangle.
    struct Square
    {
        int texture;
        QVector3D corners[4];
        ColorRGBA colours[4];
        ColorRGBA centre;
    };
    // Rebuilds the squares from the raw triangle draws and skips everything without a grid or goo
    // texture, such as draws in white.
    std::vector<Square> Squares()
    {
        std::vector<Square> squares;
        for (const standin::RecordedDraw& draw : Draws())
        {
            if (draw.primitive != HOST_PRIM_TRIANGLES || TextureOf(draw) < 0)
                continue;
            // A square is four triangles of three vertices. Triangle c starts at vertex 3 x c with
            // corner c, and the centre is the third vertex, so i + 2 reads it from the first
            // triangle.
            for (size_t i = 0; i + 12 <= draw.vertices.size(); i += 12)
            {
                Square s;
                s.texture = TextureOf(draw);
                for (int c = 0; c < 4; ++c)
                {
                    s.corners[c] = Position(draw.vertices[i + 3 * c]);
                    s.colours[c] = UnpackColor(draw.vertices[i + 3 * c].color);
                }
                s.centre = UnpackColor(draw.vertices[i + 2].color);
                squares.push_back(s);
            }
        }
        return squares;
    }

    static constexpr const char* kNames[10] = {"white", "q0", "q1", "q2", "q3", "p0", "p1", "p2", "p3", "goo"};
    std::vector<int> m_Textures;
};

TEST_F(SurfaceDrawing, NormalPassDrawsEveryFrontFaceOnceInItsTextureWithShadedCorners)
{
    OpenChamber(IntVector3D(3, 3, 2));
    // Variant 1 on the low-x walls of (0, 1, 0), quindleable; goo in (2, 2, 0).
    VoxelCell_t& cell = g_VoxelTestChamber.CellAt(IntVector3D(0, 1, 0));
    // Turns one wall into the odd one out: quindleable with variant 1 is the second entry of that
    // grid, handle 2. The other walls are plain variant 0, handle 5.
    cell.wallVariationVariants[0] = 1;
    cell.quindleable[0] = true;
    g_VoxelTestChamber.CellAt(IntVector3D(2, 2, 0)).gooState = kGooFilled;
    // The cells were written directly, so the cached faces have to be rebuilt before drawing.
    Rebuild();
    EyeInside();
    DrawPass(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);

    const std::vector<Square> squares = Squares();
    // From the middle of the room every one of the 42 faces is a front face, so none may be
    // missing.
    ASSERT_EQ(int(squares.size()), CountSurfaceFaces());
    std::multiset<std::tuple<float, float, float>> centres;
    for (const Square& s : squares)
    {
        const QVector3D centre = (s.corners[0] + s.corners[2]) * 0.5f;
        // In an open room no two faces share a centre, so a centre found twice means a face drawn
        // twice.
        centres.insert({centre.x, centre.y, centre.z});
        // Covers the floor of the goo voxel and its two outer walls. It is tested before the other
        // kinds because goo replaces the texture on all three.
        const bool gooVoxel = centre.x > 2.0f && centre.y > 2.0f && centre.z < 1.0f;
        const bool variantWall = centre.x == 0.0f && centre.y == 1.5f && centre.z == 0.5f;
        const bool floorOrCeiling = centre.z == 0.0f || centre.z == 2.0f;
        const int expected = gooVoxel ? 9 : variantWall ? 2 : floorOrCeiling ? 8 : 5;
        EXPECT_EQ(s.texture, expected) << centre.x << " " << centre.y << " " << centre.z;

        int sums[4] = {0, 0, 0, 0};
        for (const ColorRGBA& c : s.colours)
        {
            sums[0] += c.r;
            sums[1] += c.g;
            sums[2] += c.b;
            sums[3] += c.a;
        }
        // The centre is the corners' average with the fraction cut off. In the corner square
        // below, red is (209 + 171 + 209 + 238) / 4 = 206.75, which becomes 206.
        EXPECT_EQ(s.centre, (ColorRGBA{uint8_t(sums[0] / 4), uint8_t(sums[1] / 4), uint8_t(sums[2] / 4),
                                       uint8_t(sums[3] / 4)}));
    }
    for (const auto& centre : centres)
        EXPECT_EQ(centres.count(centre), 1u) << "each face once";

    // The floor of (0, 0, 0) sits in a corner: walls at -x and -y give codes
    // 3, 2, 0, 2 for corners 1, 2, 3, 0; its untoned floor colour is
    // 238, 239, 237.
    const Square* corner = nullptr;
    // Walls can also have a corner at the origin; texture 8 narrows the match to the floor.
    for (const Square& s : squares)
        if (s.corners[1].x == 0.0f && s.corners[1].y == 0.0f && s.corners[1].z == 0.0f && s.texture == 8)
            corner = &s;
    ASSERT_NE(corner, nullptr);
    // Shading rounds to the nearest whole number too: 238 x 0.72 = 171.36 and 237 x 0.72 = 170.64
    // both give 171.
    EXPECT_EQ(corner->colours[1], (ColorRGBA{171, 172, 171, 255})) << "code 3: x 0.72";
    EXPECT_EQ(corner->colours[0], (ColorRGBA{209, 210, 209, 255})) << "code 2: x 0.88";
    EXPECT_EQ(corner->colours[2], (ColorRGBA{209, 210, 209, 255})) << "code 2: x 0.88";
    EXPECT_EQ(corner->colours[3], (ColorRGBA{238, 239, 237, 255})) << "code 0";
}

TEST_F(SurfaceDrawing, FacesSeenFromBehindAreLeftOut)
{
    OpenChamber(IntVector3D(3, 3, 2));
    // High above and beyond -x: ceilings and the walls facing +x are seen
    // from behind.
    view->SetEye(QVector3D(-5.0f, 1.5f, 50.0f));
    DrawPass(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    // Of the 42 faces, the 9 ceilings and the 3 x 2 wall at x = 0 face away from this eye, which
    // leaves 27.
    EXPECT_EQ(int(Squares().size()), CountSurfaceFaces() - 9 - 6);
}

TEST_F(SurfaceDrawing, ManyFacesOfOneTextureAreDrawnInRowsBelowTheIndexLimit)
{
    OpenChamber(IntVector3D(25, 25, 25));
    const int one[4] = {5, 5, 5, 5};
    // One handle for every variant sends all faces into the same row, so the row has to be split
    // on size alone.
    view->SetGridTextures(one, one, 9);
    EyeInside();
    DrawPass(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    const int faces = CountSurfaceFaces();
    // The room has 6 x 625 = 3750 faces. One row takes 2730, so the test would prove nothing if
    // the count fell below that.
    ASSERT_GT(faces, 2730);
    int squares = 0, draws = 0;
    for (const standin::RecordedDraw& draw : Draws())
    {
        if (TextureOf(draw) != 5)
            continue;
        ++draws;
        squares += int(draw.vertices.size()) / 12;
        // Each square takes 12 indices: 2730 squares need 32760 and fit, while 2731 would need
        // 32772.
        EXPECT_LE(draw.indices.size(), 32767u);
        EXPECT_EQ(draw.badIndices, 0);
    }
    EXPECT_EQ(squares, faces);
    // Division rounded up: (3750 + 2729) / 2730 gives 2 draws.
    EXPECT_EQ(draws, (faces + 2729) / 2730);
}

// The faces of one render pass, drawn in a drawing context of its own as
// the host's passes are, under the flashlight's materials in its pass.
class FacePasses : public SurfaceDrawing
{
protected:
    // Draws the faces as one whole pass in a new drawing context. The flashlight flag and the pass
    // bits are shared state, so both are put back before returning. The result is a copy, so the
    // next call can clear the recording without touching it.
    std::vector<standin::RecordedDraw> FacesOfPass(int pass)
    {
        ImmDraw_EndContext();
        ImmDraw_BeginContext();
        Render().ClearRecording();
        ImmDraw_State().m_bFlashlightPass = pass == RENDER_PASS_FLASHLIGHT;
        view->BeginRenderPass(pass);
        EyeInside();
        // BeginRenderPass sets the bits of the pass itself; the opaque bit is added to them and
        // must not replace them.
        view->SetRenderPassBits(view->GetRenderPassBits() | PASS_BIT_OPAQUE);
        view->DrawOpaqueVoxels();
        view->EndRenderPass();
        view->SetRenderPassBits(0);
        ImmDraw_State().m_bFlashlightPass = false;
        return Draws();
    }

    // Every wall in one texture whose flashlight material is its own.
    void OneLitTexture()
    {
        // The texture gets two different materials, so a draw shows by its material whether the
        // flashlight pass was in force.
        const int lit = editorworld::AddTexture(Material("grid"), Material("grid_flashlight"));
        const int all[4] = {lit, lit, lit, lit};
        view->SetGridTextures(all, all, lit);
    }

    // Requires two recordings to match in material, primitive, indices and every vertex. Sizes are
    // asserted before the loops because b is read with a's indexes. A failed assertion leaves this
    // helper but does not end the calling test.
    static void ExpectSameDraws(const std::vector<standin::RecordedDraw>& a,
                                const std::vector<standin::RecordedDraw>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].material, b[i].material) << "draw " << i;
            EXPECT_EQ(a[i].primitive, b[i].primitive) << "draw " << i;
            EXPECT_EQ(a[i].indices, b[i].indices) << "draw " << i;
            ASSERT_EQ(a[i].vertices.size(), b[i].vertices.size()) << "draw " << i;
            for (size_t v = 0; v < a[i].vertices.size(); ++v)
            {
                const standin::RecordedVertex &x = a[i].vertices[v], &y = b[i].vertices[v];
                // Positions and texture coordinates are compared byte for byte, so even a tiny
                // difference in rounding counts as a change.
                ASSERT_TRUE(memcmp(x.position, y.position, sizeof(x.position)) == 0 && x.color == y.color &&
                            memcmp(x.texCoord, y.texCoord, sizeof(x.texCoord)) == 0)
                    << "draw " << i << " vertex " << v;
            }
        }
    }

    static size_t VertexCount(const std::vector<standin::RecordedDraw>& draws)
    {
        size_t count = 0;
        for (const standin::RecordedDraw& draw : draws)
            count += draw.vertices.size();
        return count;
    }
};

TEST_F(FacePasses, TheFlashlightPassRightAfterTheNormalPassDrawsItsFacesAsItWouldWorkThemOut)
{
    // Big enough that a row is drawn while the faces are walked.
    OpenChamber(IntVector3D(25, 25, 25));
    OneLitTexture();
    // The order of the three calls is the point of the test. The first flashlight pass comes right
    // after a normal pass and may reuse its faces; the second follows another flashlight pass and
    // has to work them out. Both must give the same draws.
    const std::vector<standin::RecordedDraw> normal = FacesOfPass(RENDER_PASS_NORMAL);
    const std::vector<standin::RecordedDraw> redrawn = FacesOfPass(RENDER_PASS_FLASHLIGHT);
    // A context between them: worked out again.
    const std::vector<standin::RecordedDraw> workedOut = FacesOfPass(RENDER_PASS_FLASHLIGHT);
    // The 3750 squares make two draws, 2730 and 1020, so more than two means that other draws are
    // compared as well.
    ASSERT_GT(normal.size(), 2u);
    ExpectSameDraws(redrawn, workedOut);
    for (size_t i = 0; i < normal.size(); ++i)
    {
        // The flashlight pass must keep the order of the normal pass: the draw in the same place
        // has the same texture under its flashlight material.
        if (normal[i].material == Material("grid"))
        {
            EXPECT_EQ(redrawn[i].material, Material("grid_flashlight")) << "draw " << i;
        }
    }
}

TEST_F(FacePasses, AChangeInAContextBetweenThePassesIsDrawnByTheFlashlightPass)
{
    OpenChamber(IntVector3D(4, 4, 3));
    OneLitTexture();
    // Open, the room has 80 faces. Filling (1, 1, 0) takes away one floor and adds four walls and
    // a floor on top, 84, so a reused normal pass would give itself away by its vertex count.
    const size_t before = VertexCount(FacesOfPass(RENDER_PASS_NORMAL));
    // An input event's context: it fills a voxel.
    ImmDraw_EndContext();
    ImmDraw_BeginContext();
    Solid(IntVector3D(1, 1, 0));
    const size_t after = VertexCount(FacesOfPass(RENDER_PASS_FLASHLIGHT));
    EXPECT_NE(after, before);
    // A second flashlight pass has no normal pass before it to reuse, so it confirms the count.
    EXPECT_EQ(after, VertexCount(FacesOfPass(RENDER_PASS_FLASHLIGHT)));
}

// A box is recorded as 24 vertices, so the vertex count of each draw tells how many boxes it
// holds.
int BoxCount(const std::vector<standin::RecordedDraw>& draws)
{
    int boxes = 0;
    for (const standin::RecordedDraw& draw : draws)
        boxes += int(draw.vertices.size()) / 24;
    return boxes;
}

TEST_F(FacePasses, TheDepthShadowPassDrawsItsLastBoxesAgainUntilTheFacesChange)
{
    OpenChamber(IntVector3D(4, 4, 3));
    const std::vector<standin::RecordedDraw> workedOut = FacesOfPass(RENDER_PASS_DEPTH_SHADOW);
    // Nothing has changed since the pass above, so the repeated boxes must match it exactly.
    ExpectSameDraws(FacesOfPass(RENDER_PASS_DEPTH_SHADOW), workedOut);
    // A rebuild after a voxel is filled: the new faces.
    Solid(IntVector3D(1, 1, 0));
    const std::vector<standin::RecordedDraw> afterEdit = FacesOfPass(RENDER_PASS_DEPTH_SHADOW);
    // Without ceilings the room goes from 64 faces to 68: the filled voxel loses its floor and
    // gains four walls and a new floor on top.
    EXPECT_EQ(BoxCount(afterEdit), CountSurfaceFaces(5));
    EXPECT_NE(BoxCount(afterEdit), BoxCount(workedOut));
    // A smaller chamber before its faces are rebuilt: only its own voxels.
    g_VoxelTestChamber.SetChamberSize(IntVector3D(2, 2, 3));
    // Rebuild is left out on purpose. Boxes kept from the larger chamber must not be drawn for
    // voxels that now lie outside.
    EXPECT_EQ(BoxCount(FacesOfPass(RENDER_PASS_DEPTH_SHADOW)), CountSurfaceFaces(5));
}

TEST_F(FacePasses, DepthShadowBoxesTakeTheTextureCoordinateCurrentWhenTheyAreDrawn)
{
    OpenChamber(IntVector3D(3, 2, 2));
    // This first pass gives the viewport boxes it can draw again. The coordinate is changed after
    // it, so a replay that kept the old coordinate would fail.
    FacesOfPass(RENDER_PASS_DEPTH_SHADOW);
    ImmDraw_TexCoord2f(0.25f, 0.75f);
    const std::vector<standin::RecordedDraw> draws = FacesOfPass(RENDER_PASS_DEPTH_SHADOW);
    // With no draws the loops below would pass without checking anything.
    ASSERT_FALSE(draws.empty());
    for (const standin::RecordedDraw& draw : draws)
        for (const standin::RecordedVertex& v : draw.vertices)
            ASSERT_TRUE(v.texCoord[0] == 0.25f && v.texCoord[1] == 0.25f);
}

TEST_F(SurfaceDrawing, DepthShadowPassPutsABoxBehindEveryFaceButCeilings)
{
    OpenChamber(IntVector3D(3, 2, 2));
    DrawPass(PASS_BIT_OPAQUE | PASS_BIT_DEPTH_SHADOW);
    int boxes = 0;
    for (const standin::RecordedDraw& draw : Draws())
    {
        ASSERT_EQ(draw.primitive, HOST_PRIM_TRIANGLES);
        boxes += int(draw.vertices.size()) / 24;
    }
    // Face 5 is left out: this room has 6 floors and 20 walls, so 26 boxes.
    EXPECT_EQ(boxes, CountSurfaceFaces(5));

    // The floor of (1, 1, 0): a box from (1, 1, 0) down to z = -0.15 in
    // 32, 64, 32.
    Render().ClearRecording();
    CBatchGeometrySurfaceTexturePrivate squares;
    CBatchGeometryQuadPrivate rims;
    // Called directly for one face. The box is recorded during the call itself, as both batches
    // are still in scope when the draws are read.
    view->DrawTexturedSquareXYShaded(2, IntVector3D(1, 1, 0), 1.0f, squares, rims);
    ASSERT_EQ(Draws().size(), 1u);
    // Starting values beyond any vertex, so the first one read replaces both.
    float low = 1e9f, high = -1e9f;
    for (const standin::RecordedVertex& v : Draws()[0].vertices)
    {
        low = std::min(low, v.position[2]);
        high = std::max(high, v.position[2]);
        EXPECT_GE(v.position[0], 1.0f);
        EXPECT_LE(v.position[0], 2.0f);
        EXPECT_EQ(UnpackColor(v.color), (ColorRGBA{32, 64, 32, 255}));
    }
    EXPECT_NEAR(low, -0.15f, 1e-6f);
    EXPECT_EQ(high, 0.0f);
}

// Picking draws record the name stack below the name the pass loads first.
class SurfacePicking : public SurfaceDrawing
{
protected:
    void SetUp() override
    {
        SurfaceDrawing::SetUp();
        // Names are recorded in select mode. The stack is emptied and given one entry, because
        // loading a name replaces the top entry and needs one to be there.
        ImmDraw_RenderMode(IMMDRAW_SELECT);
        ImmDraw_InitNames();
        ImmDraw_PushName(0);
        OpenChamber(IntVector3D(2, 2, 1));
    }

    void TearDown() override
    {
        // The mode is not part of this object and would stay in force for later tests, so it is
        // put back before the base fixture is torn down.
        ImmDraw_RenderMode(IMMDRAW_RENDER);
        SurfaceDrawing::TearDown();
    }

    // The names under the surface name, per picking quad.
    std::vector<std::vector<uint32_t>> PickQuads()
    {
        // Each draw must be one quad of four vertices, so the list has one entry per pickable
        // face.
        std::vector<std::vector<uint32_t>> quads;
        for (const standin::RecordedDraw& draw : Draws())
        {
            EXPECT_EQ(draw.primitive, HOST_PRIM_TRIANGLES);
            EXPECT_EQ(draw.vertices.size(), 4u);
            quads.push_back(draw.names);
        }
        return quads;
    }
};

TEST_F(SurfacePicking, EachFrontFaceIsOneQuadNamedByFaceAndVoxel)
{
    EyeInside();
    DrawPass(PASS_BIT_OPAQUE | PASS_BIT_PICKING);
    const std::vector<std::vector<uint32_t>> quads = PickQuads();
    ASSERT_EQ(int(quads.size()), CountSurfaceFaces());
    // Putting the names in a set drops duplicates. Equal sizes therefore mean that a pick leads
    // back to exactly one face.
    std::set<std::vector<uint32_t>> distinct(quads.begin(), quads.end());
    EXPECT_EQ(distinct.size(), quads.size());
    // The names run surface, face, x, y, z.
    EXPECT_TRUE(distinct.count({RENDER_NAME_SURFACE, 2, 1, 0, 0})) << "the floor of (1, 0, 0)";

    for (int state : {INTERACTION_HANDLE_DRAG, INTERACTION_CARAT_DRAG})
    {
        editorworld::SetInteractionState(state);
        DrawPass(PASS_BIT_OPAQUE | PASS_BIT_PICKING);
        EXPECT_TRUE(Draws().empty()) << "picks go through the chamber in state " << state;
    }
}

TEST_F(SurfacePicking, BackFacesArePickableByTheMaskOrWithAltDuringADrag)
{
    // From high above, the four ceilings are back faces.
    view->SetEye(QVector3D(1.0f, 1.0f, 50.0f));
    // Bit n of the mask opens back faces of orientation n, so 1 << 5 is for ceilings. Alt has the
    // same effect during an item or copy drag, but not while idle.
    struct Case
    {
        const char* name;
        int mask;
        bool alt;
        int state;
        int backFaces;
    } const cases[] = {
        {"none", 0, false, INTERACTION_IDLE, 0},
        {"ceilings by the mask", 1 << 5, false, INTERACTION_IDLE, 4},
        {"floors by the mask: none are back faces", 1 << 2, false, INTERACTION_IDLE, 0},
        {"Alt while idle", 0, true, INTERACTION_IDLE, 0},
        {"Alt during an item drag", 0, true, INTERACTION_ITEM_DRAG, 4},
        {"Alt during a copy drag", 0, true, INTERACTION_COPY_DRAG, 4},
    };
    for (const Case& c : cases)
    {
        view->SetBackfacePickMask(c.mask);
        view->SetAltHeld(c.alt);
        editorworld::SetInteractionState(c.state);
        DrawPass(PASS_BIT_OPAQUE | PASS_BIT_PICKING);
        int backFaces = 0;
        // The size is tested first so that reading the face's name stays in range. With the eye
        // above the room, any quad named face 5 is a back face.
        for (const std::vector<uint32_t>& names : PickQuads())
            backFaces += names.size() == 5 && names[1] == 5 ? 1 : 0;
        EXPECT_EQ(backFaces, c.backFaces) << c.name;
    }

    // The back face's quad lies on the ceiling's plane, wound to face up.
    view->SetBackfacePickMask(1 << 5);
    editorworld::SetInteractionState(INTERACTION_IDLE);
    Render().ClearRecording();
    view->DrawBackfaceSelection(IntVector3D(0, 0, 0), 5);
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<QVector3D> corners = drawtest::Positions(Draws()[0]);
    for (const QVector3D& corner : corners)
        EXPECT_EQ(corner.z, 1.0f);
    QVector3D normal;
    // The cross product of the first two edges points to the side the quad is wound for. The
    // ceiling itself faces down, so a positive z shows that the winding was turned round.
    Vec3Cross(corners[1] - corners[0], corners[2] - corners[0], normal);
    EXPECT_GT(normal.z, 0.0f) << "wound to face up, towards the eye behind the ceiling";
    EXPECT_EQ(UnpackColor(Draws()[0].vertices[0].color), (ColorRGBA{190, 210, 230, 255}));
}

// ---- Rims ------------------------------------------------------------------------------------

TEST_F(SurfaceDrawing, RimsRunAlongEdgesWhereTheWallTurnsAndShrinkAsTheWeightFalls)
{
    // A single voxel: every edge of every face turns into a solid wall.
    OpenChamber(IntVector3D(1, 1, 1));
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    {
        CBatchGeometryQuadPrivate rims;
        view->DrawOutline(IntVector3D(0, 0, 0), 2, 1.0f, rims);
        // Four edges with two quads each. They are stored in pairs, so entry 0 is the bevel of
        // edge 0 and entry 1 its outer line.
        ASSERT_EQ(rims.GetRow(0).Count(), 8) << "a bevel and an outer line per edge";
        // Edge 0 of the floor: u = (1, 0, 0), v = (0, 1, 0), E = -u, from
        // corner 0 (0, 1, 0) to corner 1 (0, 0, 0); t = E x n = (0, 1, 0).
        const BatchPrimitive& bevel = rims.GetRow(0)[0];
        const BatchPrimitive& line = rims.GetRow(0)[1];
        EXPECT_TRUE(coretest::NearlyEqual(bevel.vertices[0], QVector3D(0, 1, 0)));
        // From corner (0, 1, 0) the rim goes 0.12 along E, along t and against n, which gives
        // (-0.12, 1.12, -0.12). The outer line does the same with 0.15.
        EXPECT_TRUE(coretest::NearlyEqual(bevel.vertices[1], QVector3D(-0.12f, 1.12f, -0.12f)));
        EXPECT_TRUE(coretest::NearlyEqual(bevel.vertices[2], QVector3D(-0.12f, -0.12f, -0.12f)));
        EXPECT_TRUE(coretest::NearlyEqual(line.vertices[1], QVector3D(-0.15f, 1.15f, -0.15f)));
        EXPECT_TRUE(coretest::NearlyEqual(line.vertices[2], QVector3D(-0.15f, -0.15f, -0.15f)));
        EXPECT_EQ(line.colors[0], (ColorRGBA{64, 66, 65, 255}));
        // s = ((A1 - A0) x (C0 - A0)) . (1, 2, 3) / sqrt(14), F = trunc(100 - (1 - s) x 17.5) / 100.
        const QVector3D a0 = bevel.vertices[1], a1 = bevel.vertices[2], c0 = bevel.vertices[0];
        QVector3D cross;
        Vec3Cross(a1 - a0, c0 - a0, cross);
        // The cross product is not normalised, so s depends on the bevel's size as well. Here it
        // is (-0.1488, 0, 0.1488), s is about 0.08, f is 0.83 and red becomes 129 x 0.83 = 107.
        const float s = Vec3Dot(cross, QVector3D(1, 2, 3)) / sqrtf(14.0f);
        const float f = truncf(100.0f - (1.0f - s) * 17.5f) / 100.0f;
        EXPECT_EQ(bevel.colors[0].r, uint8_t(RoundHalfAwayFromZero(129 * f)));
        EXPECT_EQ(bevel.centerColor, bevel.colors[0]);
    }
    {
        CBatchGeometryQuadPrivate rims;
        // With weight 0 the inner and outer vertices at this end coincide, so the bevel has no
        // width left there.
        view->DrawOutline(IntVector3D(0, 0, 0), 2, 0.0f, rims);
        const BatchPrimitive& bevel = rims.GetRow(0)[0];
        EXPECT_TRUE(coretest::NearlyEqual(bevel.vertices[0], QVector3D(-0.15f, 1.15f, -0.15f)))
            << "weight 0 folds the bevel onto the outer line";
        EXPECT_TRUE(coretest::NearlyEqual(bevel.vertices[1], QVector3D(-0.15f, 1.15f, -0.15f)));
    }
    // Rims belong to the visible picture: neither picking nor the depth shadow pass may add one.
    for (int bits : {PASS_BIT_OPAQUE | PASS_BIT_PICKING, PASS_BIT_OPAQUE | PASS_BIT_DEPTH_SHADOW})
    {
        view->SetRenderPassBits(bits);
        CBatchGeometryQuadPrivate rims;
        view->DrawOutline(IntVector3D(0, 0, 0), 2, 1.0f, rims);
        EXPECT_TRUE(rims.GetRow(0).IsEmpty());
    }
}

TEST_F(SurfaceDrawing, RimEndsDrawBackWhereTheRoomDropsAwayBeyondThem)
{
    // The floor of (0, 0, 1) on a solid (0, 0, 0), beside the open pit (0, 1, 0).
    OpenChamber(IntVector3D(1, 2, 2));
    Solid(IntVector3D(0, 0, 0));
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    CBatchGeometryQuadPrivate rims;
    view->DrawOutline(IntVector3D(0, 0, 1), 2, 1.0f, rims);
    ASSERT_FALSE(rims.GetRow(0).IsEmpty());
    // Edge 0 runs from C0 (0, 1, 1) to C1 (0, 0, 1) with t = (0, 1, 0): the
    // C0 end, over the pit, is drawn back by 0.24 t and 0.3 t; the C1 end,
    // against the wall, keeps its reach.
    const BatchPrimitive& bevel = rims.GetRow(0)[0];
    const BatchPrimitive& line = rims.GetRow(0)[1];
    // The full reach would be 1 + 0.12 = 1.12; taking back 0.24 leaves 0.88. The outer line goes
    // from 1.15 to 0.85 in the same way. The other end keeps its -0.12 and -0.15.
    EXPECT_TRUE(coretest::NearlyEqual(bevel.vertices[1], QVector3D(-0.12f, 0.88f, 0.88f)));
    EXPECT_TRUE(coretest::NearlyEqual(bevel.vertices[2], QVector3D(-0.12f, -0.12f, 0.88f)));
    EXPECT_TRUE(coretest::NearlyEqual(line.vertices[1], QVector3D(-0.15f, 0.85f, 0.85f)));
    EXPECT_TRUE(coretest::NearlyEqual(line.vertices[2], QVector3D(-0.15f, -0.15f, 0.85f)));
}

// ---- Guide lines -----------------------------------------------------------------------------

TEST_F(SurfaceDrawing, ShellOutlinesShowOnlyWhileOrbitingDraggingOrPickingBackFaces)
{
    // A pillar in an open room, seen from beyond its corner.
    OpenChamber(IntVector3D(5, 5, 1));
    Solid(IntVector3D(2, 2, 0));
    view->Aim(QVector3D(2.5f, 2.5f, 0.5f), 225.0f, 10.0f, 30.0f);  // the eye beyond +x and +y
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    // Profile lines are drawn by the same call, so they are switched off and whatever is recorded
    // comes from the back face outlines.
    view->Settings().profileLines = false;
    // Any one of orbiting, a carat drag, Alt or a pick mask is enough to show the outlines, but
    // the setting overrules them.
    struct Case
    {
        const char* name;
        int state;
        bool alt;
        int mask;
        bool setting;
        bool drawn;
    } const cases[] = {
        {"idle", INTERACTION_IDLE, false, 0, true, false},
        {"orbit", INTERACTION_ORBIT, false, 0, true, true},
        {"carat drag", INTERACTION_CARAT_DRAG, false, 0, true, true},
        {"Alt", INTERACTION_IDLE, true, 0, true, true},
        {"pick mask", INTERACTION_IDLE, false, 1, true, true},
        {"orbit, setting off", INTERACTION_ORBIT, false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        editorworld::SetInteractionState(c.state);
        view->SetAltHeld(c.alt);
        view->SetBackfacePickMask(c.mask);
        view->Settings().backfaceOutlines = c.setting;
        Render().ClearRecording();
        view->DrawVoxelDecorators();
        bool drawn = false;
        for (const standin::RecordedDraw& draw : Draws())
            drawn = drawn || !draw.vertices.empty();
        EXPECT_EQ(drawn, c.drawn) << c.name;
        for (const standin::RecordedDraw& draw : Draws())
        {
            // The lines leave the depth buffer alone, so they cannot hide anything drawn after
            // them.
            EXPECT_FALSE(draw.depthWrite) << c.name;
            EXPECT_EQ(UnpackColor(draw.vertices[0].color), (ColorRGBA{0, 0, 0, 60})) << c.name;
        }
    }
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_GLOW);
    editorworld::SetInteractionState(INTERACTION_ORBIT);
    Render().ClearRecording();
    view->DrawVoxelDecorators();
    EXPECT_TRUE(Draws().empty()) << "normal pass only";
}

TEST_F(SurfaceDrawing, ProfileLinesTraceFrontFacesWhereTheRoomDropsAway)
{
    // A step: the floor of (1, 0, 1) on a solid (1, 0, 0), open room in front.
    OpenChamber(IntVector3D(2, 1, 2));
    Solid(IntVector3D(1, 0, 0));
    view->Aim(QVector3D(1.0f, 0.5f, 1.0f), 270.0f, 45.0f, 30.0f);  // the eye beyond +x: the riser is hidden
    view->SetRenderPassBits(PASS_BIT_OPAQUE | PASS_BIT_NORMAL);
    struct Case
    {
        int width;
        HostPrimitiveType primitive;
    } const cases[] = {{1, HOST_PRIM_LINES}, {3, HOST_PRIM_TRIANGLES}};
    // A width of 1 uses plain lines, whereas a wider one has to be built from triangles.
    for (const Case& c : cases)
    {
        view->Settings().profileStyle = c.width;
        Render().ClearRecording();
        view->DrawFrontFaceProfile(IntVector3D(1, 0, 1), 2);
        // The other three sides of this floor meet the chamber's outer walls, so the surface turns
        // up there and gets no line.
        ASSERT_EQ(Draws().size(), 1u) << "only the -x side drops to the lower floor";
        EXPECT_EQ(Draws()[0].primitive, c.primitive);
        EXPECT_EQ(UnpackColor(Draws()[0].vertices[0].color), (ColorRGBA{0, 0, 0, 195}));
    }
    // Style 0 switches the profile off, even for the edge that was drawn just before.
    view->Settings().profileStyle = 0;
    Render().ClearRecording();
    view->DrawFrontFaceProfile(IntVector3D(1, 0, 1), 2);
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
