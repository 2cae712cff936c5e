// The recording render context: matrix stacks, projections, recorded draws,
// the frame they are drawn into, and the faults it reports for calls a real
// host would get wrong.
#include "standin/game/render_standin.h"

#include <math.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/game/studiorender_standin.h"
#include "standin/game/tests/meshwriter.h"

namespace {

using standin::ClipPoint;
using standin::Matrix;
using standin::RecordedDraw;
using standin::RenderContext;
using standintest::DrawTriangle;
using standintest::Vertex;

// Gives the point in clip space before the division by w, so callers that need x, y and depth
// under a perspective must divide themselves.
ClipPoint Apply(const Matrix& m, float x, float y, float z)
{
    const float position[3] = {x, y, z};
    return standin::Transform(m, position);
}

// Moves, turns and orthographic projections leave w at 1, hence the default. The tolerance allows
// for matrices built from floats.
void ExpectPoint(const ClipPoint& point, double x, double y, double z, double w = 1.0)
{
    EXPECT_NEAR(point[0], x, 1e-5);
    EXPECT_NEAR(point[1], y, 1e-5);
    EXPECT_NEAR(point[2], z, 1e-5);
    EXPECT_NEAR(point[3], w, 1e-5);
}

class RenderContextTest : public testing::Test
{
protected:
    // Opens the render bracket for every test, because a draw outside it is recorded as a fault.
    void SetUp() override
    {
        context.AddRef();
        context.BeginRender();
    }

    RenderContext context;
    // Two views of one object: the tests call through the interface, as the plug-in does, and read
    // the record through context. The reference needs context declared above it.
    IHostRenderContext& host = context;
};

TEST_F(RenderContextTest, EachModeHasItsOwnStack)
{
    host.MatrixMode(HOST_MATRIX_PROJECTION);
    host.PushMatrix();
    host.Translate(1, 2, 3);
    host.MatrixMode(HOST_MATRIX_MODEL);
    host.PushMatrix();
    host.PushMatrix();
    host.Translate(5, 0, 0);

    // The depth counts the pushes still open, not the matrix at the bottom, so a stack never
    // pushed has depth 0.
    EXPECT_EQ(context.StackDepth(HOST_MATRIX_PROJECTION), 1);
    EXPECT_EQ(context.StackDepth(HOST_MATRIX_MODEL), 2);
    EXPECT_EQ(context.StackDepth(HOST_MATRIX_VIEW), 0);
    ExpectPoint(Apply(context.Current(HOST_MATRIX_PROJECTION), 0, 0, 0), 1, 2, 3);
    ExpectPoint(Apply(context.Current(HOST_MATRIX_MODEL), 0, 0, 0), 5, 0, 0);
    ExpectPoint(Apply(context.Current(HOST_MATRIX_VIEW), 0, 0, 0), 0, 0, 0);

    // The mode is still the model's, so this pop takes back the move by 5 and leaves the
    // projection's move in place. The outer model push stays open, which is no fault.
    host.PopMatrix();
    ExpectPoint(Apply(context.Current(HOST_MATRIX_MODEL), 0, 0, 0), 0, 0, 0);
    host.MatrixMode(HOST_MATRIX_PROJECTION);
    host.PopMatrix();
    ExpectPoint(Apply(context.Current(HOST_MATRIX_PROJECTION), 0, 0, 0), 0, 0, 0);
    EXPECT_TRUE(context.Faults().empty());
}

TEST_F(RenderContextTest, TheLastTransformGivenIsAppliedFirst)
{
    host.MatrixMode(HOST_MATRIX_MODEL);
    host.Translate(10, 0, 0);
    host.Rotate(90, 0, 0, 1);  // counter-clockwise about +z: +x turns to +y
    // The turn takes (1, 0, 0) to (0, 1, 0), and the move then adds 10 in x. In the other order
    // below, the move gives (11, 0, 0) first, which the turn takes to (0, 11, 0).
    ExpectPoint(Apply(context.Current(HOST_MATRIX_MODEL), 1, 0, 0), 10, 1, 0);

    // Translate and Rotate multiply onto the current matrix, so the second half has to start from
    // the identity.
    host.LoadIdentity();
    host.Rotate(90, 0, 0, 1);
    host.Translate(10, 0, 0);
    ExpectPoint(Apply(context.Current(HOST_MATRIX_MODEL), 1, 0, 0), 0, 11, 0);
}

TEST_F(RenderContextTest, LoadMatrixIsRowMajorWithTheTranslationInTheLastColumn)
{
    const float rows[16] = {0, -1, 0, 7,  //
                            1, 0,  0, 8,  //
                            0, 0,  1, 9,  //
                            0, 0,  0, 1};
    host.MatrixMode(HOST_MATRIX_VIEW);
    host.LoadMatrix(rows);
    // Row by row for (1, 0, 0): 0 + 7, 1 + 8 and 0 + 9. Read by columns, the same 16 numbers would
    // give (0, -1, 0) with w 8, so the check tells the two layouts apart.
    ExpectPoint(Apply(context.Current(HOST_MATRIX_VIEW), 1, 0, 0), 7, 9, 9);
}

TEST_F(RenderContextTest, MisusedStacksAndModesAreFaults)
{
    host.MatrixMode(HOST_MATRIX_MODEL);
    // Nothing was pushed, so there is nothing to go back to. The call is reported and the matrix
    // kept.
    host.PopMatrix();
    ASSERT_EQ(context.Faults().size(), 1u);
    EXPECT_NE(context.Faults()[0].find("PopMatrix"), std::string::npos);
    EXPECT_EQ(context.StackDepth(HOST_MATRIX_MODEL), 0) << "the bottom matrix stays";

    // The mode set before stays in force, so later matrix calls still go to the model's stack.
    host.MatrixMode(7);
    EXPECT_EQ(context.CurrentMatrixMode(), HOST_MATRIX_MODEL) << "an unknown mode changes nothing";
    EXPECT_EQ(context.Faults().size(), 2u);
}

TEST_F(RenderContextTest, PerspectiveLooksDownMinusZWithDepthZeroAtNearAndOneAtFar)
{
    host.MatrixMode(HOST_MATRIX_PROJECTION);
    host.PerspectiveX(90, 2, 4, 100);
    const Matrix& p = context.Current(HOST_MATRIX_PROJECTION);

    // Divides by w but keeps w itself in the last place, so ExpectPoint can check it too: it is
    // the distance in front of the eye, 4, 100 and 10 in the three checks. The depth of the corner
    // point is compared with that of the centre at the same z, as depth doesn't depend on x or y.
    auto ndc = [&](float x, float y, float z) {
        ClipPoint c = Apply(p, x, y, z);
        return ClipPoint{c[0] / c[3], c[1] / c[3], c[2] / c[3], c[3]};
    };
    ExpectPoint(ndc(0, 0, -4), 0, 0, 0, 4);
    ExpectPoint(ndc(0, 0, -100), 0, 0, 1, 100);
    // A horizontal field of view of 90 degrees: x = -z is the right edge; with
    // aspect 2 the top edge is at y = -z / 2.
    ExpectPoint(ndc(10, 5, -10), 1, 1, ndc(0, 0, -10)[2], 10);
}

TEST_F(RenderContextTest, OrthoMapsTheBoxOntoTheClipVolume)
{
    host.MatrixMode(HOST_MATRIX_PROJECTION);
    // The arguments are left, bottom, right, top, near and far. The view looks down -z, so far 2
    // is reached at z = -2, and z = -1 lies half way at depth 0.5.
    host.Ortho(0, 0, 640, 480, 0, 2);
    const Matrix& p = context.Current(HOST_MATRIX_PROJECTION);
    ExpectPoint(Apply(p, 0, 0, 0), -1, -1, 0);
    ExpectPoint(Apply(p, 640, 480, -2), 1, 1, 1);
    ExpectPoint(Apply(p, 320, 240, -1), 0, 0, 0.5);
}

TEST_F(RenderContextTest, PickMatrixMapsTheRegionAroundTheCursorOntoTheClipVolume)
{
    // The pick region is given in window pixels, so the viewport must be set before PickMatrix can
    // scale by it.
    context.SetViewport(640, 480);
    struct Case
    {
        int x, y, width, height;
    };
    // The cases take two opposite corners of the window, where half the region lies outside, and a
    // region that isn't square.
    for (const Case& pick : {Case{100, 50, 1, 1}, Case{0, 0, 1, 1}, Case{639, 479, 1, 1}, Case{320, 200, 6, 4}})
    {
        SCOPED_TRACE(testing::Message() << pick.x << ", " << pick.y << " " << pick.width << "x" << pick.height);
        host.MatrixMode(HOST_MATRIX_PROJECTION);
        // PickMatrix and Ortho both multiply onto the current matrix, so without this each case
        // would build on the one before.
        host.LoadIdentity();
        // Given before the projection and so applied after it: Ortho maps the window onto the clip
        // volume, and the pick matrix then enlarges the region until it fills that volume.
        host.PickMatrix(pick.x, pick.y, pick.width, pick.height);
        // Window coordinates in pixels, y from the bottom.
        host.Ortho(0, 0, 640, 480, 0, 1);
        const Matrix& p = context.Current(HOST_MATRIX_PROJECTION);
        // The region is centred on the cursor. For 6 x 4 at (320, 200) the halves are 3 and 2, so
        // (317, 198) lands on (-1, -1) and (323, 202) on (1, 1).
        const float halfW = pick.width * 0.5f, halfH = pick.height * 0.5f;
        ExpectPoint(Apply(p, float(pick.x), float(pick.y), 0), 0, 0, 0);
        ExpectPoint(Apply(p, pick.x - halfW, pick.y - halfH, 0), -1, -1, 0);
        ExpectPoint(Apply(p, pick.x + halfW, pick.y + halfH, -1), 1, 1, 1);
    }
    EXPECT_TRUE(context.Faults().empty());
}

TEST_F(RenderContextTest, ADrawRecordsItsVerticesBeforeAndAfterTransformationAndTheState)
{
    context.SetViewport(200, 100);
    // Makes the mesh start at vertex 100, as in a buffer shared with other meshes. Indices then
    // have to count from there.
    context.SetMeshFirstVertex(100);
    standin::Material material("editor/white");
    host.Bind(&material, nullptr);
    // In order: override on, depth write off, depth test on, as the recorded draw shows below.
    host.OverrideDepthEnable(true, false, true);
    host.FogColor3ub(10, 20, 30);
    host.FogStart(5);
    host.FogEnd(50);
    host.FogMode(HOST_FOG_LINEAR);
    host.MatrixMode(HOST_MATRIX_PROJECTION);
    // The box has the viewport's size, so a window position equals the x and y left after model
    // and view.
    host.Ortho(0, 0, 200, 100, 0, 10);
    host.MatrixMode(HOST_MATRIX_VIEW);
    host.Translate(0, 0, -2);
    host.MatrixMode(HOST_MATRIX_MODEL);
    host.Translate(50, 20, 0);

    DrawTriangle(host, Vertex{0, 0, 0, 0x11223344u, 0.25f, 0.75f}, Vertex{10, 0, -3, 0xff0000ffu, 1, 0},
                 Vertex{0, 10, 0, 0x00ff00ffu, 0, 1});

    ASSERT_EQ(context.Draws().size(), 1u);
    const RecordedDraw& draw = context.Draws()[0];
    EXPECT_EQ(draw.primitive, HOST_PRIM_TRIANGLES);
    EXPECT_EQ(draw.firstVertex, 100);
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{100, 101, 102}));
    EXPECT_EQ(draw.badIndices, 0);
    ASSERT_EQ(draw.vertices.size(), 3u);
    // VertexAt takes the index as the mesh stores it, so 101 is the second vertex. An index before
    // the first vertex gives null.
    EXPECT_EQ(draw.VertexAt(101), &draw.vertices[1]);
    EXPECT_EQ(draw.VertexAt(99), nullptr);

    const auto& second = draw.vertices[1];
    // The position is the one written, before any matrix; the window and clip values below are the
    // transformed ones.
    EXPECT_EQ(second.position[0], 10.0f);
    EXPECT_EQ(second.position[2], -3.0f);
    EXPECT_EQ(second.color, 0xff0000ffu);
    EXPECT_EQ(second.texCoord[0], 1.0f);
    EXPECT_EQ(draw.vertices[0].texCoord[1], 0.75f);
    EXPECT_EQ(draw.vertices[0].color, 0x11223344u);
    // Model moves it to (60, 20, -3), the view to z = -5: half way to the far plane.
    EXPECT_NEAR(second.window[0], 60.0f, 1e-4);
    EXPECT_NEAR(second.window[1], 20.0f, 1e-4);
    EXPECT_NEAR(second.window[2], 0.5f, 1e-6);
    // 60 of 200 across the box is 0.3, and 0.3 x 2 - 1 = -0.4.
    EXPECT_NEAR(second.clip[0], -0.4f, 1e-6);
    EXPECT_NEAR(second.clip[3], 1.0f, 1e-6);

    // The material, depth and fog settings in force at the draw are stored with it, so a test can
    // check them without following the calls that set them.
    EXPECT_EQ(draw.material, &material);
    EXPECT_TRUE(draw.depthOverride);
    EXPECT_FALSE(draw.depthWrite);
    EXPECT_TRUE(draw.depthTest);
    EXPECT_EQ(draw.fogMode, HOST_FOG_LINEAR);
    EXPECT_EQ(draw.fogStart, 5.0f);
    EXPECT_EQ(draw.fogEnd, 50.0f);
    EXPECT_EQ(draw.fogColor[2], 30);
    EXPECT_FALSE(draw.selectionMode);
    EXPECT_TRUE(context.Faults().empty());
}

TEST_F(RenderContextTest, VerticesBehindTheEyeHaveNoWindowPosition)
{
    host.MatrixMode(HOST_MATRIX_PROJECTION);
    host.PerspectiveX(90, 1, 1, 100);
    // The first vertex lies behind the eye at z = 5, so its w is -5 and a division would give a
    // point that looks valid but isn't.
    DrawTriangle(host, Vertex{0, 0, 5}, Vertex{1, 0, -5}, Vertex{0, 1, -5});
    const RecordedDraw& draw = context.Draws().at(0);
    // NaN marks the missing window position, and since it compares unequal even to itself it has
    // to be tested with isnan. The clip position is still there.
    EXPECT_TRUE(isnan(draw.vertices[0].window[0]));
    EXPECT_EQ(draw.vertices[0].clip[3], -5.0f);
    EXPECT_FALSE(isnan(draw.vertices[1].window[0]));
}

// One way of filling a mesh: what is locked, written, claimed and drawn.
struct MeshWrite
{
    const char* name;
    int lockVertices, lockIndices;
    // May be fewer than were locked or claimed; the vertices left out keep whatever Lock handed
    // over.
    int writeVertices;
    std::vector<uint16_t> indices;  // counted from the first locked vertex
    // What the caller claims to have filled, which needn't agree with what was locked or written.
    int unlockVertices, unlockIndices;
    bool unlock, draw;
    // A part of the text expected in the first fault.
    const char* fault;
};

// Takes the same steps as a correct draw, but each with a count or switch of its own, so that a
// case can make one step disagree with the others.
void Write(IHostRenderContext& host, const MeshWrite& w)
{
    IHostMesh* mesh = host.GetDynamicMesh(true);
    mesh->SetPrimitiveType(HOST_PRIM_TRIANGLES);
    HostMeshDesc desc{};
    mesh->Lock(w.lockVertices, w.lockIndices, desc);
    for (int i = 0; i < w.writeVertices; ++i)
        standintest::WriteVertex(desc, i, Vertex{float(i), 0, 0});
    // The table counts indices from 0, while the mesh wants them from its first vertex, so the
    // offset is added here.
    for (size_t i = 0; i < w.indices.size(); ++i)
        desc.indices[i] = uint16_t(desc.firstVertex + w.indices[i]);
    if (w.unlock)
        mesh->Unlock(w.unlockVertices, w.unlockIndices);
    if (w.draw)
        mesh->Draw(-1, 0);
}

// Each row breaks one rule. The quad's index 3 names a fourth corner, but three were written and
// claimed. The second row claims 6 indices and writes 3. Four indices aren't a multiple of 3. The
// fourth row claims 3 vertices and writes 2, and the fifth claims 4 of 3 locked. The last draws
// without unlocking.
const MeshWrite kFaultyMeshes[] = {
    {"a quad of which three corners were written", 4, 6, 3, {0, 1, 2, 0, 2, 3}, 3, 6, true, true, "not written"},
    {"indices claimed but left unwritten", 3, 6, 3, {0, 1, 2}, 3, 6, true, true, "not written"},
    {"a broken triangle", 3, 4, 3, {0, 1, 2, 0}, 3, 4, true, true, "whole primitives"},
    {"a vertex claimed but never written", 3, 3, 2, {0, 1, 2}, 3, 3, true, true, "no position"},
    {"more claimed than locked", 3, 3, 3, {0, 1, 2}, 4, 3, true, false, "Unlock"},
    {"drawn while locked", 3, 3, 3, {0, 1, 2}, 0, 0, false, true, "still locked"},
};

TEST_F(RenderContextTest, MeshesWrittenWronglyAreFaults)
{
    for (const MeshWrite& c : kFaultyMeshes)
    {
        SCOPED_TRACE(c.name);
        // A context for each case, so the first fault is sure to come from this mesh and not from
        // an earlier one.
        RenderContext fresh;
        // With a first vertex other than 0, the checks have to allow for the offset to find which
        // vertex an index means.
        fresh.SetMeshFirstVertex(40);
        fresh.BeginRender();
        Write(fresh, c);
        ASSERT_FALSE(fresh.Faults().empty());
        EXPECT_NE(fresh.Faults()[0].find(c.fault), std::string::npos) << fresh.Faults()[0];
    }
}

TEST_F(RenderContextTest, AnEmptyMeshDrawsNothingWithoutFault)
{
    IHostMesh* mesh = host.GetDynamicMesh(true);
    HostMeshDesc desc{};
    mesh->Lock(0, 0, desc);
    // Locking nothing gives no memory to write to, so a caller must not touch the pointers when
    // its counts are 0.
    EXPECT_EQ(desc.position, nullptr);
    mesh->Unlock(0, 0);
    mesh->Draw(-1, 0);
    // The empty draw is still recorded, so it counts when a test looks at the number of draws.
    ASSERT_EQ(context.Draws().size(), 1u);
    EXPECT_TRUE(context.Draws()[0].vertices.empty());
    EXPECT_TRUE(context.Faults().empty());
}

TEST_F(RenderContextTest, PositionsWrittenWithoutTheStrideAreCaught)
{
    IHostMesh* mesh = host.GetDynamicMesh(true);
    HostMeshDesc desc{};
    mesh->Lock(3, 3, desc);
    // Nine floats in a row use up the space of the first vertices, whose colour and texture
    // coordinates lie between the positions, and run out before the last position is reached.
    for (int i = 0; i < 9; ++i)
        desc.position[i] = 1.0f;  // packed as if each vertex were three floats
    for (int i = 0; i < 3; ++i)
        desc.indices[i] = uint16_t(desc.firstVertex + i);
    // The counts and indices are right, which leaves the positions as the thing to be reported.
    mesh->Unlock(3, 3);
    mesh->Draw(-1, 0);
    ASSERT_FALSE(context.Faults().empty());
    EXPECT_NE(context.Faults()[0].find("no position"), std::string::npos);
}

TEST_F(RenderContextTest, ADrawOutsideTheRenderBracketIsAFault)
{
    // Closes the bracket SetUp opened. The mesh itself is well formed, so the one fault comes from
    // the bracket.
    host.EndRender();
    DrawTriangle(host, Vertex{0, 0, 0}, Vertex{1, 0, 0}, Vertex{0, 1, 0});
    ASSERT_EQ(context.Faults().size(), 1u);
    EXPECT_NE(context.Faults()[0].find("outside BeginRender"), std::string::npos);
}

TEST_F(RenderContextTest, AWellWrittenMeshAtAnyFirstVertexIsNoFault)
{
    // 65533 is the highest start for three vertices: the indices are 65533, 65534 and 65535, the
    // last being the largest a uint16_t holds.
    for (int first : {0, 1, 65533})
    {
        context.SetMeshFirstVertex(first);
        DrawTriangle(host, Vertex{0, 0, 0}, Vertex{1, 0, 0}, Vertex{0, 1, 0});
        EXPECT_EQ(context.Draws().back().indices.front(), first);
    }
    EXPECT_TRUE(context.Faults().empty());
}

}  // namespace

TEST(RenderContextCounting, CountsDrawsAndKeepsNeitherDrawsNorCallsButStillFaults)
{
    RenderContext context;
    IHostRenderContext& host = context;
    // Switched on before the first call, so that neither the matrix calls nor the draws get into
    // the record.
    context.SetCounting(true);
    context.BeginRender();
    host.MatrixMode(HOST_MATRIX_MODEL);
    host.Translate(1, 0, 0);
    DrawTriangle(host, Vertex{0, 0, 0}, Vertex{1, 0, 0}, Vertex{0, 1, 0});
    standintest::DrawMesh(host, HOST_PRIM_LINES, {Vertex{0, 0, 0}, Vertex{1, 0, 0}, Vertex{0, 1, 0}, Vertex{1, 1, 0}});
    EXPECT_EQ(context.Counts().draws, 2);
    // Three vertices of the triangle and four of the two lines. DrawMesh writes one index for each
    // vertex, so the indices come to 7 as well.
    EXPECT_EQ(context.Counts().vertices, 7);
    EXPECT_EQ(context.Counts().indices, 7);
    EXPECT_TRUE(context.Draws().empty());
    EXPECT_TRUE(context.Calls().empty());
    // Counting leaves out the record but not the state: the matrices still follow the calls.
    ExpectPoint(Apply(context.Current(HOST_MATRIX_MODEL), 0, 0, 0), 1, 0, 0);

    host.PopMatrix();
    EXPECT_FALSE(context.Faults().empty()) << "misuse is still reported";
    // Sets the counts back to 0 along with the recording.
    context.ClearRecording();
    EXPECT_EQ(context.Counts().draws, 0);
    context.EndRender();
}

namespace {

// A render target narrows the viewport until its pop, and the model and
// studio renderers log into the context's one call log in the order called.
TEST_F(RenderContextTest, RenderTargetsNestAndEveryRendererLogsInOneOrder)
{
    standin::Texture colour("colour"), depth("depth");
    // Both renderers are given the context because they write into its call log, which is what
    // puts their calls in order with its own.
    standin::StudioRender studio(context);
    standin::ModelRender models(context);
    HostFlashlightState state{};
    // Drops what was logged before, so the list compared at the end starts with the push.
    context.ClearRecording();

    host.PushRenderTargetAndViewport(&colour, &depth, 0, 0, 512, 512);
    int x, y, width, height;
    host.GetViewport(x, y, width, height);
    EXPECT_EQ(width, 512);
    models.ForcedMaterialOverride(nullptr, HOST_OVERRIDE_DEPTH_WRITE);
    studio.AddFlashlight(nullptr, nullptr, state, 7, &depth);
    host.PopRenderTargetAndViewport();
    host.GetViewport(x, y, width, height);
    // The pop brings back the viewport from before the push. This test set none, so it is the
    // context's default of 1024 x 768.
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_TRUE(context.Faults().empty());
    // A second pop with no push to match. The log gets the call and, right after it, a line for
    // the fault.
    host.PopRenderTargetAndViewport();

    // Textures appear by name and null arguments as (none), so the lines can be compared without
    // any pointers.
    EXPECT_EQ(context.Calls(), (standin::CallLog{"PushRenderTargetAndViewport colour depth 0 0 512 512",
                                                 "ModelRender.ForcedMaterialOverride (none) 2",
                                                 "StudioRender.AddFlashlight (none) (none) 7 depth",
                                                 "PopRenderTargetAndViewport", "PopRenderTargetAndViewport",
                                                 "Fault: PopRenderTargetAndViewport without a push"}));
    ASSERT_EQ(studio.Flashlights().size(), 1u);
    EXPECT_TRUE(studio.Flashlights()[0].plain);
}

}  // namespace

// Pixel (x, y) of a frame filled by its coordinates: x in red and green, y in
// blue and alpha.
uint32_t CoordinateColour(int x, int y) { return uint32_t(x) | uint32_t(y) << 16; }

TEST(RenderContextFrame, ReadPixelsCopiesTheRectangleRowsFromTheTop)
{
    RenderContext context;
    IHostRenderContext& host = context;
    // Wider than 256, so x doesn't fit into red alone: 297 is 0x129, which gives red 0x29 and
    // green 0x01. A read that mixes up its columns or bytes shows.
    context.SetViewport(300, 200);
    context.FillFrame(CoordinateColour);

    // Filled with a value the frame doesn't hold here, so bytes the read left alone would show.
    std::vector<unsigned char> read(size_t(4 * 3 * 2), 0xcd);
    // Columns 297 to 299 end exactly at the right edge, the furthest a read of this width may
    // reach.
    host.ReadPixels(297, 10, 3, 2, read.data(), HOST_IMAGE_FORMAT_RGBA8888);
    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const unsigned char* pixel = &read[size_t(4 * (row * 3 + column))];
            // Puts the bytes together with red lowest, the order CoordinateColour uses.
            const uint32_t value = uint32_t(pixel[0] | pixel[1] << 8 | pixel[2] << 16 | pixel[3] << 24);
            EXPECT_EQ(value, CoordinateColour(297 + column, 10 + row)) << row << ", " << column;
        }
    }
    EXPECT_TRUE(context.Faults().empty());
}

TEST(RenderContextFrame, TheFrameFollowsTheViewportAndReadsOutsideItAreFaults)
{
    RenderContext context;
    IHostRenderContext& host = context;
    context.SetViewport(4, 4);
    context.FillFrame([](int, int) { return 0xffffffffu; });
    // 8 x 2 has as many pixels as 4 x 4, so a frame that merely kept its memory would still be
    // white. The zeros show that it was made anew.
    context.SetViewport(8, 2);
    std::vector<unsigned char> read(8 * 2 * 4, 0xcd);
    host.ReadPixels(0, 0, 8, 2, read.data(), HOST_IMAGE_FORMAT_RGBA8888);
    EXPECT_EQ(read, std::vector<unsigned char>(read.size(), 0)) << "a resized frame starts out zeroed";
    EXPECT_TRUE(context.Faults().empty());

    struct Case
    {
        int x, y, width, height;
        int format;
    };
    // The first two reach one column and one row past the 8 x 2 frame, and the third starts left
    // of it. The last lies inside and is refused for its format.
    for (const Case& c : {Case{1, 0, 8, 2, 0}, Case{0, 1, 8, 2, 0}, Case{-1, 0, 2, 2, 0}, Case{0, 0, 2, 2, 2}})
    {
        context.ClearRecording();
        // The frame holds ones and the buffer 0xcd before each read, so the zeros found afterwards
        // can only have been written by the refused read.
        context.FillFrame([](int, int) { return 0x01010101u; });
        std::fill(read.begin(), read.end(), 0xcd);
        host.ReadPixels(c.x, c.y, c.width, c.height, read.data(), HostImageFormat(c.format));
        EXPECT_EQ(context.Faults().size(), 1u) << c.x << " " << c.y << " format " << c.format;
        // Compares just the bytes of the rectangle asked for: 64 for the 8 x 2 cases and 16 for
        // the 2 x 2 ones. The buffer has room for the largest.
        const size_t bytes = size_t(c.width * c.height * 4);
        EXPECT_EQ(std::vector<unsigned char>(read.begin(), read.begin() + long(bytes)),
                  std::vector<unsigned char>(bytes, 0));
    }
}

namespace {

// The frame as letters, rows from the top: '.' black, 'R' red, 'B' blue,
// '?' anything else.
std::vector<std::string> FramePicture(IHostRenderContext& host, int width, int height)
{
    // The whole frame must be read at its current size, since a larger rectangle would be a fault
    // and come back as zeros, which look like black.
    std::vector<unsigned char> read(size_t(width * height * 4));
    host.ReadPixels(0, 0, width, height, read.data(), HOST_IMAGE_FORMAT_RGBA8888);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y)
    {
        std::string row;
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* p = &read[size_t((y * width + x) * 4)];
            // Alpha is ignored, and a letter stands for the exact colour, so a blended or half-red
            // pixel shows as '?'.
            row += p[0] == 0 && p[1] == 0 && p[2] == 0 ? '.' : p[0] == 255 && p[1] == 0 && p[2] == 0 ? 'R'
                   : p[0] == 0 && p[1] == 0 && p[2] == 255                                       ? 'B'
                                                                                                 : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

const uint32_t kRed = 0xff0000ffu;

// A 4 x 2 frame being rendered, cleared to black and its left half drawn red
// at depth 0.5, in clip space (the matrices are identities).
void StartFrameWithRedLeftHalf(RenderContext& context)
{
    IHostRenderContext& host = context;
    context.SetViewport(4, 2);
    host.AddRef();
    host.BeginRender();
    host.ClearColor3ub(0, 0, 0);
    // Clears colour and depth together, so the red half is drawn against the farthest depth.
    host.ClearBuffers(true, true, false);
    // x from -1 to 0 is the left half, columns 0 and 1 of 4. y runs up to 3, past the top edge at
    // 1, and the part outside is clipped away. The two triangles share the edge from b to c.
    const Vertex a{-1, -1, 0.5f, kRed}, b{0, -1, 0.5f, kRed}, c{-1, 3, 0.5f, kRed}, d{0, 3, 0.5f, kRed};
    DrawTriangle(host, a, b, c);
    DrawTriangle(host, b, d, c);
}

// What is drawn shows in the frame, in the bound material's flat colour when
// it has one and else in the vertex colour; picking and drawing into a render
// target leave the frame alone, and a clear there clears only the target.
TEST(RenderContextFrame, DrawsReachTheFrameOutsidePickingAndRenderTargets)
{
    RenderContext context;
    IHostRenderContext& host = context;
    StartFrameWithRedLeftHalf(context);
    const uint32_t red = kRed;
    EXPECT_EQ(FramePicture(host, 4, 2), (std::vector<std::string>{"RR..", "RR.."}));

    standin::Material blue("blue");
    // The vertices drawn below are red, so blue in the picture can only come from the material.
    blue.SetFlatColour(0xffff0000u);
    host.Bind(&blue, nullptr);
    // Covers the right half and, at depth 0.4, lies nearer than anything drawn so far, so the
    // depth test can't be what keeps it out of the frame.
    const Vertex e{0, -1, 0.4f, red}, f{3, -1, 0.4f, red}, g{0, 3, 0.4f, red};
    uint32_t hits[16];
    host.SelectionBuffer(hits, 16);
    // While this is on, draws are only picked against, so the triangle leaves no mark in the
    // frame.
    host.SelectionMode(true);
    DrawTriangle(host, e, f, g);
    host.SelectionMode(false);
    standin::Texture target("target");
    // The target has the frame's size, so a clear or draw that went to the frame by mistake would
    // hit the same pixels and wipe out the red half.
    host.PushRenderTargetAndViewport(&target, nullptr, 0, 0, 4, 2);
    host.ClearBuffers(true, true, false);
    DrawTriangle(host, e, f, g);
    host.PopRenderTargetAndViewport();
    EXPECT_EQ(FramePicture(host, 4, 2), (std::vector<std::string>{"RR..", "RR.."}));

    // The same triangle with picking off and the target popped. That it shows now proves the two
    // draws before were kept out and not merely invisible.
    DrawTriangle(host, e, f, g);
    EXPECT_EQ(FramePicture(host, 4, 2), (std::vector<std::string>{"RRBB", "RRBB"}));
    EXPECT_TRUE(context.Faults().empty());
}

// The frame read holds every draw in the order it came, however long before
// the read: a clear of the colour alone keeps the depth that hides what is
// drawn behind, and what was drawn before the frame changed size went into
// the frame of the old size, which the new one replaces.
TEST(RenderContextFrame, TheFrameReadHoldsEveryDrawInTheOrderItCame)
{
    RenderContext context;
    IHostRenderContext& host = context;
    StartFrameWithRedLeftHalf(context);
    const uint32_t red = kRed, blue = 0xffff0000u;
    // Colour goes back to black while the left half keeps its depth of 0.5.
    host.ClearBuffers(true, false, false);
    // The whole frame, behind the red half's depth.
    DrawTriangle(host, {-1, -1, 0.9f, blue}, {3, -1, 0.9f, blue}, {-1, 3, 0.9f, blue});
    // On the left 0.9 is behind the 0.5 kept there and is hidden; on the right it passes against
    // the cleared depth.
    EXPECT_EQ(FramePicture(host, 4, 2), (std::vector<std::string>{"..BB", "..BB"}));

    // Nearer than everything before it, so this would turn the whole frame red if it were read at
    // the old size.
    DrawTriangle(host, {-1, -1, 0.1f, red}, {3, -1, 0.1f, red}, {-1, 3, 0.1f, red});
    context.SetViewport(2, 2);
    // Black throughout: the red went into the 4 x 2 frame, and the 2 x 2 one that took its place
    // starts out zeroed.
    EXPECT_EQ(FramePicture(host, 2, 2), (std::vector<std::string>{"..", ".."}));
    EXPECT_TRUE(context.Faults().empty());
}

}  // namespace
