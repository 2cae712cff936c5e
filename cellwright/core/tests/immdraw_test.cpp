/*
 * Tests an immediate-mode drawing layer against a host that records what reaches it. Vertices
 * given between Begin and End become one indexed mesh draw, with colour, texture, depth and fog
 * taken from the shared ImmDraw_State(). The fixture has a context open when a test starts, with
 * one matrix push of the layer on each of the three host stacks. Picking runs the same drawing
 * calls in selection mode and reads the host's hit records. Further tests cover models by index
 * and recordings that may be drawn again only from the state they began with.
 */
#include "cellwright/core/immdraw.h"

#include <gtest/gtest.h>

#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"

namespace {

using drawtest::CountCalls;
using drawtest::UnpackColor;
using standin::RecordedDraw;

using ImmDrawTest = DrawTest;

// Vertex i lies at (i, 2i, 3i), so a position tells which vertex it was; vertex 3 has z = 9.
void EmitVertices(int count)
{
    for (int i = 0; i < count; ++i)
        ImmDraw_Vertex3f(float(i), float(2 * i), float(3 * i));
}

TEST(ImmDrawCode, FirstCharacterInTheLowestByte)
{
    // 'L' is 0x4C, 'I' 0x49, 'N' 0x4E and 'E' 0x45, so the word reads backwards in the hexadecimal
    // number.
    EXPECT_EQ(IMMDRAW_LINE, 0x454E494Cu);
    EXPECT_EQ(IMMDRAW_SELECT, uint32_t('S') | uint32_t('L') << 8 | uint32_t('C') << 16 | uint32_t('T') << 24);
}

TEST_F(ImmDrawTest, QuadBatchDrawsTwoTrianglesPerQuadFromTheHostsFirstVertex)
{
    // Mesh vertices may start at an offset, and indices have to include it. The quad's 0 1 2 0 2 3
    // becomes 10 11 12 10 12 13; without the offset the draw would use vertices of someone else.
    Render().SetMeshFirstVertex(10);
    ImmDraw_Color4ub(10, 20, 30, 40);
    ImmDraw_TexCoord2f(0.25f, 0.25f);
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    // Between Begin and End the host still holds the locked mesh, so its size can be read here:
    // four vertices and six indices for one quad.
    auto* mesh = static_cast<standin::Mesh*>(Render().GetDynamicMesh(true));
    EXPECT_EQ(mesh->LockedVertices(), 4);
    EXPECT_EQ(mesh->LockedIndices(), 6);
    EmitVertices(5);
    ImmDraw_End();

    ASSERT_EQ(Draws().size(), 1u);
    const RecordedDraw& draw = Draws()[0];
    EXPECT_EQ(draw.primitive, HOST_PRIM_TRIANGLES);
    ASSERT_EQ(draw.vertices.size(), 4u) << "the fifth vertex is past the budget and dropped";
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{10, 11, 12, 10, 12, 13}));
    EXPECT_EQ(draw.vertices[3].position[2], 9.0f);
    for (const standin::RecordedVertex& v : draw.vertices)
    {
        EXPECT_EQ(UnpackColor(v.color), (ColorRGBA{10, 20, 30, 40}));
        EXPECT_EQ(v.texCoord[0], 0.25f);
        EXPECT_EQ(v.texCoord[1], 0.75f) << "t is flipped";
    }
}

TEST_F(ImmDrawTest, BatchesIndexOnlyTheWholePrimitivesWritten)
{
    struct Case
    {
        ImmDrawCodeValue mode;
        int primitives, vertices;
        HostPrimitiveType host;
        std::vector<uint16_t> indices;
    };
    // Begin's count only sets the room; the indices follow from the vertices that really came. Six
    // vertices for two quads hold one whole quad, so six indices are written while all six
    // vertices stay in the mesh. An empty batch is still passed to the host as a draw.
    const Case cases[] = {
        {IMMDRAW_LINE, 2, 4, HOST_PRIM_LINES, {0, 1, 2, 3}},
        {IMMDRAW_TRI, 1, 3, HOST_PRIM_TRIANGLES, {0, 1, 2}},
        {IMMDRAW_QUAD, 2, 8, HOST_PRIM_TRIANGLES, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        // A quad, a triangle or a line left unfinished gets no indices.
        {IMMDRAW_QUAD, 2, 6, HOST_PRIM_TRIANGLES, {0, 1, 2, 0, 2, 3}},
        {IMMDRAW_QUAD, 1, 3, HOST_PRIM_TRIANGLES, {}},
        {IMMDRAW_TRI, 2, 4, HOST_PRIM_TRIANGLES, {0, 1, 2}},
        {IMMDRAW_LINE, 2, 3, HOST_PRIM_LINES, {0, 1}},
        {IMMDRAW_TRI, 0, 0, HOST_PRIM_TRIANGLES, {}},
    };
    for (const Case& c : cases)
    {
        // Without this, Draws()[0] would remain the draw of the first case.
        Render().ClearRecording();
        ImmDraw_Begin(c.mode, c.primitives);
        EmitVertices(c.vertices);
        ImmDraw_End();
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Draws()[0].primitive, c.host);
        EXPECT_EQ(Draws()[0].vertices.size(), size_t(c.vertices));
        EXPECT_EQ(Draws()[0].indices, c.indices) << c.primitives << " primitives, " << c.vertices << " vertices";
        EXPECT_TRUE(Render().Faults().empty()) << Render().Faults().front();
    }
}

TEST_F(ImmDrawTest, ASecondBeginIsIgnoredAndStrayCallsDoNothing)
{
    ImmDraw_Vertex3f(1, 2, 3);
    ImmDraw_End();
    EXPECT_TRUE(Render().Calls().empty());

    // The first Begin keeps the batch: the line mode and the unknown mode that follow change
    // neither its type nor its budget, and the three vertices make one triangle.
    ImmDraw_Begin(IMMDRAW_TRI, 1);
    ImmDraw_Begin(IMMDRAW_LINE, 2);
    ImmDraw_Begin(ImmDrawCode("POLY"), 2);
    EmitVertices(3);
    ImmDraw_End();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitive, HOST_PRIM_TRIANGLES);
    EXPECT_EQ(Draws()[0].vertices.size(), 3u);

    // With no batch opened, the vertices and the End after it are stray calls as well, and the
    // count of draws stays at one.
    ImmDraw_Begin(ImmDrawCode("POLY"), 2);
    EmitVertices(3);
    ImmDraw_End();
    EXPECT_EQ(Draws().size(), 1u) << "an unknown mode opens no batch";
}

TEST_F(ImmDrawTest, BatchesBindTheMaterialOfTheirTexture)
{
    IHostMaterial* white = Material("white");
    IHostMaterial* grid = Material("grid");
    IHostMaterial* gridLit = Material("grid_lit");
    IHostMaterial* depth = Material("depthwrite");
    // The first texture added gets index 0, the one untextured batches fall back on. Each texture
    // has two materials, a plain one and a second for the flashlight pass.
    editorworld::AddTexture(white, Material("white_lit"));
    const int gridIndex = editorworld::AddTexture(grid, gridLit);

    // Draws one primitive and returns its material. The vertex count follows the mode, so that the
    // primitive is complete.
    auto drawnWith = [&](ImmDrawCodeValue mode) {
        Render().ClearRecording();
        ImmDraw_Begin(mode, 1);
        EmitVertices(mode == IMMDRAW_LINE ? 2 : 3);
        ImmDraw_End();
        return Draws().at(0).material;
    };

    EXPECT_EQ(drawnWith(IMMDRAW_TRI), white) << "untextured batches draw with texture 0";
    ImmDraw_Enable(IMMDRAW_TEXTURE_2D);
    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, gridIndex);
    EXPECT_EQ(drawnWith(IMMDRAW_TRI), grid);
    EXPECT_EQ(drawnWith(IMMDRAW_LINE), white) << "line batches stay on the material bound at Begin";
    // Index 0 is chosen on purpose: if the unknown target were obeyed, the next draw would come
    // out white instead of grid.
    ImmDraw_BindTexture(ImmDrawCode("TX3D"), 0);
    EXPECT_EQ(drawnWith(IMMDRAW_TRI), grid) << "other targets are ignored";

    ImmDraw_State().m_bFlashlightPass = true;
    EXPECT_EQ(drawnWith(IMMDRAW_TRI), gridLit);
    ImmDraw_State().m_bFlashlightPass = false;

    // The override beats the texture for triangles and lines alike. The state holds a reference to
    // the material while it is set, and passing null gives the reference back, so an override that
    // is never cleared keeps its material alive.
    ImmDraw_State().SetOverrideMaterial(depth);
    EXPECT_EQ(static_cast<standin::Material*>(depth)->References(), 1);
    EXPECT_EQ(drawnWith(IMMDRAW_TRI), depth);
    EXPECT_EQ(drawnWith(IMMDRAW_LINE), depth);
    ImmDraw_State().SetOverrideMaterial(nullptr);
    EXPECT_EQ(static_cast<standin::Material*>(depth)->References(), 0);

    ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, 7);
    EXPECT_EQ(drawnWith(IMMDRAW_TRI), white) << "a texture outside the list keeps the material bound at Begin";
    ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
}

TEST_F(ImmDrawTest, DrawsCarryTheDepthAndFogStateAndLeaveTheHostReset)
{
    ImmDraw_DepthMask(false);
    // A depth function that lets everything pass is handed to the host as a depth test switched
    // off.
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    ImmDraw_Enable(IMMDRAW_FOG);
    ImmDraw_Fogf(IMMDRAW_FOG_START, 5.0f);
    ImmDraw_Fogf(IMMDRAW_FOG_END, 50.0f);
    ImmDraw_FogColor(IMMDRAW_FOG_COLOR, QVector3D(1.0f, 0.5f, 0.0f));
    // 0.5 * 255 is 127.5 and is cut to 127, not rounded. Alpha is set to 255.
    EXPECT_EQ(ImmDraw_State().m_FogColor, (ColorRGBA{255, 127, 0, 255}));

    // Codes that are accepted and change nothing.
    ImmDraw_Enable(IMMDRAW_BLEND);
    ImmDraw_Enable(IMMDRAW_CULL);
    ImmDraw_Enable(IMMDRAW_DEPTH_TEST);
    ImmDraw_Fogf(IMMDRAW_FOG_DENSITY, 0.15f);
    ImmDraw_FogMode(IMMDRAW_FOG_MODE, IMMDRAW_EXP);
    ImmDraw_Hint(IMMDRAW_FOG_HINT, IMMDRAW_NICEST);
    // An unknown depth function leaves the earlier one in force; the draw below still has no depth
    // test.
    ImmDraw_DepthFunc(ImmDrawCode("GREA"));

    ImmDraw_Begin(IMMDRAW_TRI, 1);
    EmitVertices(3);
    ImmDraw_End();

    ASSERT_EQ(Draws().size(), 1u);
    const RecordedDraw& draw = Draws()[0];
    EXPECT_TRUE(draw.depthOverride);
    EXPECT_FALSE(draw.depthWrite);
    EXPECT_FALSE(draw.depthTest);
    EXPECT_EQ(draw.fogMode, HOST_FOG_LINEAR);
    EXPECT_EQ(draw.fogStart, 5.0f);
    EXPECT_EQ(draw.fogEnd, 50.0f);
    EXPECT_EQ(draw.fogColor[0], 255);
    EXPECT_EQ(draw.fogColor[1], 127);
    EXPECT_EQ(draw.fogColor[2], 0);
    // After the draw, the fog is switched off and the depth override is released, so that the
    // layer's settings don't leak into what the host draws next.
    EXPECT_EQ(Render().Calls().back(), "FogMode 0");
    EXPECT_EQ(CountCalls(Render().Calls(), "OverrideDepthEnable 0 1 1"), 1u);

    Render().ClearRecording();
    ImmDraw_Disable(IMMDRAW_FOG);
    ImmDraw_DepthFunc(IMMDRAW_LESS);
    ImmDraw_Begin(IMMDRAW_TRI, 1);
    EmitVertices(3);
    ImmDraw_End();
    EXPECT_EQ(Draws()[0].fogMode, HOST_FOG_NONE);
    EXPECT_TRUE(Draws()[0].depthTest);
    // With fog disabled the host gets no fog call, not even a reset.
    EXPECT_EQ(CountCalls(Render().Calls(), "Fog"), 0u);
}

TEST_F(ImmDrawTest, StateLockDrawsWithTheHostsOwnDepthAndFog)
{
    // Depth and fog are set on the host directly, past the layer. Clearing the recording
    // afterwards removes the calls from the log but keeps the host's state, which the draw must
    // then show.
    IHostRenderContext& host = Render();
    host.OverrideDepthEnable(true, false, true);
    host.FogMode(HOST_FOG_LINEAR);
    Render().ClearRecording();
    ImmDraw_State().m_bStateLock = true;
    // Fog is enabled in the layer to prove that the lock wins over it.
    ImmDraw_Enable(IMMDRAW_FOG);

    ImmDraw_Begin(IMMDRAW_TRI, 1);
    EmitVertices(3);
    ImmDraw_End();
    ImmDraw_DrawModel(0, 0, 0, false);

    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_FALSE(Draws()[0].depthWrite);
    EXPECT_EQ(Draws()[0].fogMode, HOST_FOG_LINEAR);
    EXPECT_EQ(CountCalls(Render().Calls(), "OverrideDepthEnable"), 0u);
    EXPECT_EQ(CountCalls(Render().Calls(), "Fog"), 0u);
    ImmDraw_State().m_bStateLock = false;
    ImmDraw_Disable(IMMDRAW_FOG);
    host.FogMode(HOST_FOG_NONE);
}

TEST_F(ImmDrawTest, ClearUsesTheStoredColourAndIsSkippedInSelectionMode)
{
    const unsigned char grey[4] = {53, 54, 55, 0};
    ImmDraw_ClearColor4ubv(grey);
    // The expected calls give the meaning of the bits: 0x4100 clears colour and depth, 0x100 depth
    // alone, so 0x4000 is colour. The fourth byte of the stored colour is not sent.
    ImmDraw_Clear(0x4100);
    EXPECT_EQ(Render().Calls(), (standin::CallLog{"ClearColor3ub 53 54 55", "ClearBuffers 1 1 0"}));

    Render().ClearRecording();
    ImmDraw_Clear(0x100);
    EXPECT_EQ(Render().Calls().back(), "ClearBuffers 0 1 0");

    Render().ClearRecording();
    // A mask with neither bit makes no host call. In selection mode even 0x4100 makes none.
    ImmDraw_Clear(0x0200);
    ImmDraw_RenderMode(IMMDRAW_SELECT);
    ImmDraw_Clear(0x4100);
    ImmDraw_RenderMode(IMMDRAW_RENDER);
    EXPECT_EQ(CountCalls(Render().Calls(), "ClearBuffers"), 0u);
    EXPECT_EQ(CountCalls(Render().Calls(), "ClearColor"), 0u);
}

TEST_F(ImmDrawTest, ContextBeginsWithThreeIdentityPushesAndEndUnwindsEveryPush)
{
    const CImmDrawState& state = ImmDraw_State();
    // One push each for view, projection and model; the view matrix is left selected.
    EXPECT_EQ(state.m_nPushDepth, 3);
    EXPECT_EQ(state.m_nMatrixMode, IMMDRAW_MATRIX_VIEW);
    EXPECT_EQ(Render().CurrentMatrixMode(), HOST_MATRIX_VIEW);
    for (int mode : {HOST_MATRIX_VIEW, HOST_MATRIX_PROJECTION, HOST_MATRIX_MODEL})
        EXPECT_EQ(Render().StackDepth(mode), 1) << mode;

    // An unbalanced pass: two model pushes and a projection push left behind.
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    // Two model pushes and one projection push bring the depth from 3 to 6. End has to take each
    // off the stack it went to, whichever mode is selected at that moment, so a plain count would
    // not be enough.
    ImmDraw_PushMatrix();
    ImmDraw_Translate(1, 2, 3);
    ImmDraw_PushMatrix();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_PushMatrix();
    ImmDraw_MatrixMode(42);
    EXPECT_EQ(state.m_nMatrixMode, IMMDRAW_MATRIX_PROJECTION) << "an unknown mode is ignored";
    EXPECT_EQ(state.m_nPushDepth, 6);

    ImmDraw_EndContext();
    EXPECT_EQ(state.m_nPushDepth, 0);
    EXPECT_EQ(state.m_pRenderContext, nullptr);
    EXPECT_FALSE(Render().Rendering());
    for (int mode : {HOST_MATRIX_VIEW, HOST_MATRIX_PROJECTION, HOST_MATRIX_MODEL})
        EXPECT_EQ(Render().StackDepth(mode), 0) << mode;

    // Outside a bracket nothing reaches the host.
    Render().ClearRecording();
    ImmDraw_PushMatrix();
    ImmDraw_Begin(IMMDRAW_TRI, 1);
    ImmDraw_Clear(0x4100);
    EXPECT_TRUE(Render().Calls().empty());
    EXPECT_EQ(state.m_nPushDepth, 0);

    ImmDraw_BeginContext();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_PushMatrix();
    // A begin while a context is held gives the held one back first and
    // starts again from three pushes.
    ImmDraw_BeginContext();
    EXPECT_EQ(state.m_nPushDepth, 3);
    // One reference left means that the context held before was released and not just overwritten.
    EXPECT_EQ(Render().References(), 1);
    for (int mode : {HOST_MATRIX_VIEW, HOST_MATRIX_PROJECTION, HOST_MATRIX_MODEL})
        EXPECT_EQ(Render().StackDepth(mode), 1) << mode;
}

TEST_F(ImmDrawTest, PopsBeyondTheLayersOwnPushesAreRefused)
{
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    // This takes the push that the context made on the model stack, so the total falls from 3 to
    // 2. The next pop would reach entries that belong to the host and is refused, although the
    // other two stacks still hold pushes of the layer.
    ImmDraw_PopMatrix();
    Render().ClearRecording();
    ImmDraw_PopMatrix();
    EXPECT_TRUE(Render().Calls().empty()) << "the model stack holds no push of the layer any more";
    EXPECT_EQ(ImmDraw_State().m_nPushDepth, 2);
    // Puts back the push taken above, which brings the depth to 3 again.
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_PushMatrix();
}

TEST_F(ImmDrawTest, ProjectionsReachTheHostAsItTakesThem)
{
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_Perspective(90.0, 1.0, 1.0, 100.0);
    EXPECT_EQ(Render().Calls().back(), "PerspectiveX 90 1 1 100");

    // A vertical field of view of 90 at aspect 2 is 126.87 degrees across;
    // the host's matrix keeps the vertical one.
    ImmDraw_LoadIdentity();
    ImmDraw_Perspective(90.0, 2.0, 1.0, 100.0);
    EXPECT_EQ(Render().Calls().back(), "PerspectiveX 126.87 2 1 100");
    // Element 0 is 1 / (2 * tan 45) = 0.5 and element 5 is 1 / tan 45 = 1.
    EXPECT_NEAR(Render().Current(HOST_MATRIX_PROJECTION)[0], 0.5f, 1e-5f);
    EXPECT_NEAR(Render().Current(HOST_MATRIX_PROJECTION)[5], 1.0f, 1e-5f);

    Render().ClearRecording();
    ImmDraw_LoadIdentity();
    // The depth range 2 to 10 reaches the host moved to start at 0, hence 0 to 8, and a shift of
    // half a pixel follows on x and y.
    ImmDraw_Ortho(0, 640, 0, 480, 2, 10);
    EXPECT_EQ(Render().Calls(), (standin::CallLog{"LoadIdentity", "Ortho 0 0 640 480 0 8", "Translate 0.5 0.5 0"}));

    Render().ClearRecording();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    // The y component turns about z first, then x about y, then z about x. Rotations don't
    // commute, so the order is part of the contract, and the integer and float forms must agree on
    // it.
    ImmDraw_RotateAngles(IntVector3D(10, 20, 30));
    ImmDraw_RotateAnglesFloat(QVector3D(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(Render().Calls(), (standin::CallLog{"MatrixMode 10", "Rotate 20 0 0 1", "Rotate 10 0 1 0",
                                                  "Rotate 30 1 0 0", "Rotate 2.5 0 0 1", "Rotate 1.5 0 1 0",
                                                  "Rotate 3.5 1 0 0"}));

    // Sixteen different values make a transposed load visible: 5 would stand where 2 belongs.
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i + 1);
    ImmDraw_LoadMatrix(matrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Render().Current(HOST_MATRIX_MODEL)[size_t(i)], float(i + 1)) << "not transposed";
}

TEST_F(ImmDrawTest, ViewportQueryAnswersOnlyItsCode)
{
    int out[4] = {-1, -1, -1, -1};
    // An unknown code must leave the caller's array as it was, so the -1 values survive.
    ImmDraw_GetViewport(ImmDrawCode("SCIS"), out);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[3], -1);
    ImmDraw_GetViewport(IMMDRAW_VIEWPORT, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], kViewportWidth);
    EXPECT_EQ(out[3], kViewportHeight);
}

// Picking as the viewport does it, down to the hit records the host writes.
class ImmDrawPickTest : public DrawTest
{
protected:
    // Shared by the projection in BeginPick and by DepthAt, which would otherwise predict wrong
    // depths.
    static constexpr double kNear = 1.0, kFar = 100.0;

    // Selection mode with a one-pixel pick region at the screen point
    // (x, y counted from the top) over a perspective looking down -z.
    void BeginPick(int x, int y)
    {
        // The fill value shows later which words the host wrote and which it left alone.
        buffer.assign(1024, 0xdeadbeefu);
        ImmDraw_SelectBuffer(1024, buffer.data());
        ImmDraw_RenderMode(IMMDRAW_SELECT);
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
        ImmDraw_PushMatrix();
        ImmDraw_LoadIdentity();
        int viewport[4];
        ImmDraw_GetViewport(IMMDRAW_VIEWPORT, viewport);
        // The pick matrix counts y from the bottom, so the screen y is turned over. It has to be
        // multiplied in before the perspective: a vertex then passes the perspective first, and
        // the result is narrowed to the picked pixel.
        ImmDraw_PickMatrix(x, viewport[3] - y, 1, 1, viewport);
        ImmDraw_Perspective(60.0, double(kViewportWidth) / kViewportHeight, kNear, kFar);
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
        // The name stack is emptied and given the base name 1, which therefore leads the names of
        // each hit.
        ImmDraw_InitNames();
        ImmDraw_PushName(1);
    }

    int EndPick()
    {
        // Undoes BeginPick in reverse. The projection must be selected again before the pop, or
        // the push would be taken from another stack. Going back to render mode ends the pick and
        // returns the number of hits.
        ImmDraw_PopName();
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
        ImmDraw_PopMatrix();
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
        return ImmDraw_RenderMode(IMMDRAW_RENDER);
    }

    // A flat triangle at distance 10 around the point (x, y) of that plane.
    void DrawNamedTriangle(unsigned int name, float x, float y)
    {
        // The name surrounds the whole batch, so a hit carries the base name followed by this one.
        ImmDraw_PushName(name);
        ImmDraw_Begin(IMMDRAW_TRI, 1);
        ImmDraw_Vertex3f(x - 1, y - 1, -10);
        ImmDraw_Vertex3f(x + 1, y - 1, -10);
        ImmDraw_Vertex3f(x, y + 1, -10);
        ImmDraw_End();
        ImmDraw_PopName();
    }

    // Window depth of a point at distance d in front of the eye.
    static double DepthAt(double d) { return (kFar / (kNear - kFar) * -d + kNear * kFar / (kNear - kFar)) / d; }

    std::vector<uint32_t> buffer;
};

TEST_F(ImmDrawPickTest, TheTriangleUnderTheCursorIsHitWithItsNamesAndDepth)
{
    BeginPick(kViewportWidth / 2, kViewportHeight / 2);
    DrawNamedTriangle(7, 0, 0);
    ASSERT_EQ(EndPick(), 1);

    // A hit record holds the number of names, the smallest and largest depth, and then the names
    // from the bottom of the stack up. Two names make five words, so word 5 still has the fill
    // value.
    EXPECT_EQ(buffer[0], 2u);
    // With near 1 and far 100, distance 10 gives (10.101 - 1.0101) / 10 = 0.909; distance 1 gives
    // 0 and distance 100 gives 1. The host scales this to the full 32-bit range. Both depths agree
    // because the triangle is flat and faces the eye.
    const double depth = DepthAt(10.0);
    EXPECT_NEAR(buffer[1] / 4294967295.0, depth, 1e-5);
    EXPECT_NEAR(buffer[2] / 4294967295.0, depth, 1e-5);
    EXPECT_EQ(buffer[3], 1u);
    EXPECT_EQ(buffer[4], 7u);
    EXPECT_EQ(buffer[5], 0xdeadbeefu);
    EXPECT_FALSE(ImmDraw_State().m_bSelectionMode);
    EXPECT_EQ(ImmDraw_State().m_pHitBuffer, nullptr);
    EXPECT_EQ(ImmDraw_State().m_nPushDepth, 3) << "the pick's pushes are balanced";
}

TEST_F(ImmDrawPickTest, ATriangleBesideTheCursorIsNotHit)
{
    BeginPick(kViewportWidth / 2, kViewportHeight / 2);
    // The triangle spans x from 3 to 5, while the cursor looks along x = 0.
    DrawNamedTriangle(8, 4, 0);
    EXPECT_EQ(EndPick(), 0);
    EXPECT_EQ(buffer[0], 0xdeadbeefu);

    // The same triangle is hit where it lies on the screen: 4 units to the
    // right at distance 10 under a 60-degree view of 480 pixels is
    // 4 * 240 / (10 * tan 30) = 166 pixels.
    BeginPick(kViewportWidth / 2 + 166, kViewportHeight / 2);
    DrawNamedTriangle(8, 4, 0);
    EXPECT_EQ(EndPick(), 1);
    EXPECT_EQ(buffer[4], 8u);
}

TEST_F(ImmDrawTest, NameOperationsReachTheHostOnlyInSelectionMode)
{
    // Outside selection mode the calls are dropped entirely; not even the layer's own depth count
    // moves.
    ImmDraw_PushName(3);
    ImmDraw_LoadName(4);
    ImmDraw_PopName();
    EXPECT_TRUE(Render().Calls().empty());
    EXPECT_EQ(ImmDraw_State().m_nNameDepth, 0);

    ImmDraw_RenderMode(IMMDRAW_SELECT);
    // With an empty name stack there is nothing to replace or pop, and the layer refuses both
    // calls before the host sees them.
    ImmDraw_LoadName(4);
    ImmDraw_PopName();
    EXPECT_EQ(CountCalls(Render().Calls(), "LoadSelectionName"), 0u) << "no name to replace";
    EXPECT_EQ(CountCalls(Render().Calls(), "PopSelectionName"), 0u);
    ImmDraw_PushName(3);
    // Loading replaces the top name, so 3 becomes 4 and the depth stays 1.
    ImmDraw_LoadName(4);
    EXPECT_EQ(ImmDraw_State().m_nNameDepth, 1);
    EXPECT_EQ(Render().NameStack(), std::vector<uint32_t>{4});
    ImmDraw_InitNames();
    EXPECT_EQ(ImmDraw_State().m_nNameDepth, 0);
    // An unknown mode returns 0 and doesn't end selection mode, so a 0 from this call alone does
    // not prove that picking is over.
    EXPECT_EQ(ImmDraw_RenderMode(ImmDrawCode("FEED")), 0);
    EXPECT_TRUE(ImmDraw_State().m_bSelectionMode);
    EXPECT_EQ(ImmDraw_RenderMode(IMMDRAW_RENDER), 0);
}

TEST_F(ImmDrawTest, ModelsDrawByIndexBetweenDepthAndFogApplication)
{
    const int first = editorworld::AddUnloadedModel();
    const int second = editorworld::AddUnloadedModel();
    ImmDraw_Color4ub(1, 2, 3, 4);

    // The arguments are index, sequence, cycle and wireframe. With two models, 1 is the last valid
    // index, so 2 and -1 on the next lines lie just outside on either side and render nothing.
    ImmDraw_DrawModel(1, 5, 0.75f, true);
    ImmDraw_DrawModel(2, 0, 0, false);
    ImmDraw_DrawModel(-1, 0, 0, false);

    ASSERT_EQ(editorworld::ModelRenders().size(), 1u);
    const editorworld::ModelRender& render = editorworld::ModelRenders()[0];
    EXPECT_EQ(render.modelIndex, second);
    EXPECT_NE(render.modelIndex, first);
    EXPECT_TRUE(render.wireframe);
    EXPECT_EQ(render.sequence, 5);
    EXPECT_EQ(render.cycle, 0.75f) << "the cycle reaches the model whole";
    EXPECT_EQ(render.colour, (ColorRGBA{1, 2, 3, 4}));
    EXPECT_EQ(CountCalls(Render().Calls(), "OverrideDepthEnable 1"), 3u)
        << "depth is applied and restored even when the index draws nothing";
    EXPECT_EQ(CountCalls(Render().Calls(), "OverrideDepthEnable 0"), 3u);
}

// A quad recorded from the state current when the recording started.
void RecordOneQuad(CImmDrawRecording& recording)
{
    recording.Start();
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    EmitVertices(4);
    ImmDraw_End();
    recording.Stop();
}

TEST_F(ImmDrawTest, ARecordingIsDrawnAlikeOnlyFromTheStateItStartedFromWithEveryBatchHeld)
{
    struct Case
    {
        const char* change;
        void (*apply)();
    };
    // These four values reach the recorded vertices or choose the material. If one of them differs
    // at replay, drawing afresh would look different from the recording.
    const Case changes[] = {
        {"colour", [] { ImmDraw_Color4ub(9, 9, 9, 9); }},
        {"texture coordinate", [] { ImmDraw_TexCoord2f(0.5f, 0.0f); }},
        {"texturing", [] { ImmDraw_Enable(IMMDRAW_TEXTURE_2D); }},
        {"bound texture", [] { ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, 3); }},
    };
    for (const Case& c : changes)
    {
        // The state is set back for each case so that the change really changes something and is
        // the only difference from the recorded start.
        ImmDraw_Color4ub(1, 2, 3, 4);
        ImmDraw_TexCoord2f(0.0f, 0.0f);
        ImmDraw_Disable(IMMDRAW_TEXTURE_2D);
        ImmDraw_BindTexture(IMMDRAW_TEXTURE_2D, 0);
        CImmDrawRecording recording;
        EXPECT_FALSE(recording.StartsFromCurrentState()) << "nothing recorded yet";
        RecordOneQuad(recording);
        EXPECT_TRUE(recording.StartsFromCurrentState()) << c.change;
        c.apply();
        EXPECT_FALSE(recording.StartsFromCurrentState()) << c.change;
    }

    // Outside a context nothing is drawn, so the recording holds nothing to
    // draw again later.
    ImmDraw_EndContext();
    // Start and Stop both run here, yet the recording stays empty and must not be offered for
    // replay even though the state is unchanged.
    CImmDrawRecording outside;
    RecordOneQuad(outside);
    ImmDraw_BeginContext();
    EXPECT_EQ(outside.BatchCount(), 0);
    EXPECT_FALSE(outside.StartsFromCurrentState());
}

TEST(ImmDrawState, StartsWithTheDefaultsOfTheEntryObject)
{
    // A fresh object is used instead of the shared ImmDraw_State(), so nothing that other tests
    // leave behind can affect these defaults.
    const CImmDrawState state;
    EXPECT_TRUE(state.m_bDepthWrite);
    EXPECT_TRUE(state.m_bDepthTest);
    EXPECT_FALSE(state.m_bTexturing);
    EXPECT_FALSE(state.m_bFogEnabled);
    EXPECT_EQ(state.m_flFogEnd, 10000.0f);
    EXPECT_EQ(state.m_ClearColor, (ColorRGBA{255, 255, 255, 255}));
    EXPECT_EQ(state.m_CurrentColor, (ColorRGBA{255, 255, 255, 255}));
    EXPECT_EQ(state.m_pRenderContext, nullptr);
    EXPECT_EQ(state.GetOverrideMaterial(), nullptr);
    EXPECT_EQ(state.m_nPushDepth, 0);
}

}  // namespace
