// Editor models as the host's renderer sees them: the fixed answers of the
// renderable interfaces at their fixed table positions, the bone set-up that
// poses a model at 1/128 of its size, the mesh quads of asset loading and the
// entry object's sequence facts.
#include "cellwright/host/puzzlemodel.h"

#include <gtest/gtest.h>
#include <string.h>

#include <array>
#include <memory>
#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/host/cellwright.h"
#include "math/mathlib_init.h"
#include "standin/game/studiorender_standin.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::StudioModelBuilder;

// The Itanium C++ ABI keeps a pointer to a virtual member function as one
// plus the byte offset of its entry in the table.
template <class MemberFunction>
int TableIndex(MemberFunction function)
{
    // Such a pointer takes two words, the table entry and an adjustment of the object pointer. On
    // an ABI with another layout the build stops here instead of comparing meaningless numbers.
    static_assert(sizeof(MemberFunction) == 2 * sizeof(ptrdiff_t), "an Itanium member pointer");
    ptrdiff_t raw = 0;
    // Copies just the first word. A cast from a member pointer to an integer is not allowed, and
    // memcpy reads the bytes without breaking the aliasing rules.
    memcpy(&raw, &function, sizeof(raw));
    // With eight-byte pointers, entry 4 is stored as 1 + 4 x 8 = 33, and (33 - 1) / 8 gives 4
    // back.
    return int((raw - 1) / ptrdiff_t(sizeof(void*)));
}

// The host calls these interfaces by table position, so adding, removing or reordering a virtual
// function above one of these would make it call the wrong one. The checked entries are spread
// along the tables to catch such a shift.
TEST(RenderableTableTest, OperationsSitAtTheHostsPositions)
{
    // The handle entity's table starts with its two destructor entries; the
    // renderable's has none.
    EXPECT_EQ(TableIndex(&IHandleEntity::SetHandleEntry), 2);
    EXPECT_EQ(TableIndex(&IHandleEntity::GetHandleEntry), 3);
    EXPECT_EQ(TableIndex(&IClientUnknown::GetCollisionShape), 4);
    EXPECT_EQ(TableIndex(&IClientUnknown::GetClientRenderable), 6);
    EXPECT_EQ(TableIndex(&IClientUnknown::UnknownPart7), 10);

    const struct
    {
        int index;
        // Positions count from 1 while table indexes count from 0, so GetClientUnknown at index 0
        // has position 1. The drawing tests below use the same numbering when they speak of
        // position 18 or 33.
        int position;
    } renderable[] = {
        {TableIndex(&IClientRenderable::GetClientUnknown), 1},
        {TableIndex(&IClientRenderable::GetRenderOrigin), 2},
        {TableIndex(&IClientRenderable::GetRenderAngles), 3},
        {TableIndex(&IClientRenderable::ShouldDraw), 4},
        {TableIndex(&IClientRenderable::RenderHandle), 8},
        {TableIndex(&IClientRenderable::GetModel), 9},
        {TableIndex(&IClientRenderable::GetColorModulation), 12},
        {TableIndex(&IClientRenderable::SetupBones), 14},
        {TableIndex(&IClientRenderable::GetRenderBounds), 18},
        {TableIndex(&IClientRenderable::GetWorldSpaceBounds), 19},
        {TableIndex(&IClientRenderable::GetShadowBounds), 20},
        {TableIndex(&IClientRenderable::RenderableToWorldTransform), 33},
        {TableIndex(&IClientRenderable::RenderableSlot45), 45},
    };
    for (const auto& entry : renderable)
        EXPECT_EQ(entry.index + 1, entry.position);
}

void ExpectVector(const Vec3& v, float x, float y, float z, const char* what)
{
    // Compared exactly. The callers use values a float holds without rounding, such as small whole
    // numbers and 1/128.
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
}

// The least a renderable must add to the defaults.
class PlainRenderable final : public CDefaultClientRenderable
{
public:
    // Refers to a shared constant, so the reference returned stays valid without a field of its
    // own.
    const Vec3& GetRenderOrigin() override { return g_ZeroVector; }
    const EulerAngles& GetRenderAngles() override { return g_ZeroAngles; }
    bool ShouldDraw() override { return true; }
    void GetRenderBounds(Vec3* mins, Vec3* maxs) override
    {
        *mins = Vec3(-1, -2, -3);
        *maxs = Vec3(1, 2, 3);
    }
    const Matrix3x4& RenderableToWorldTransform() override { return m_Transform; }
    // Returned by reference above, so a caller may use the matrix for as long as this object
    // lives.
    Matrix3x4 m_Transform{};
};

TEST(DefaultRenderableTest, AnswersEveryQueryWithItsDefault)
{
    PlainRenderable object;
    // Both references name the one object through different bases. The two checks below make sure
    // each interface leads back to the other, and the comparison includes any pointer adjustment
    // between the bases.
    IClientUnknown& unknown = object;
    IClientRenderable& renderable = object;
    EXPECT_EQ(unknown.GetClientRenderable(), &renderable);
    EXPECT_EQ(renderable.GetClientUnknown(), &unknown);
    EXPECT_EQ(unknown.GetHandleEntry(), nullptr);
    EXPECT_EQ(unknown.GetCollisionShape(), nullptr);
    EXPECT_EQ(unknown.UnknownPart7(), nullptr);

    EXPECT_EQ(renderable.RenderHandle(), kNoRenderHandle);
    // Written through the returned reference and read again by a second call. A default that
    // returned a copy or a shared constant would not keep the 12.
    renderable.RenderHandle() = 12;
    EXPECT_EQ(renderable.RenderHandle(), 12) << "a reference to the object's own field";

    EXPECT_EQ(renderable.GetModel(), nullptr);
    EXPECT_FALSE(renderable.IsTransparent());
    EXPECT_TRUE(renderable.LevelOfDetailTest());
    EXPECT_EQ(renderable.RenderableSlot7(), -1);
    EXPECT_EQ(renderable.RenderableSlot32(), -1);
    EXPECT_EQ(renderable.RenderableSlot34(), -1);
    EXPECT_EQ(renderable.RenderableSlot45(), 0);
    EXPECT_TRUE(renderable.RenderableSlot42());
    EXPECT_TRUE(renderable.RenderableSlot43(true));
    EXPECT_FALSE(renderable.RenderableSlot44(false));

    float rgb[3] = {0, 0, 0};
    renderable.GetColorModulation(rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3.0f);
    Matrix3x4 untouched{};
    // A mark that a real bone set-up would overwrite. The default reports success and leaves the
    // caller's matrix as it was.
    untouched[0][0] = 7.0f;
    EXPECT_TRUE(renderable.SetupBones(&untouched, 1, 0, 0.0f));
    EXPECT_EQ(untouched[0][0], 7.0f) << "builds nothing";

    // Nines are in neither set of bounds, so they tell a query that wrote nothing from one that
    // answered.
    Vec3 mins(9, 9, 9), maxs(9, 9, 9);
    renderable.GetWorldSpaceBounds(&mins, &maxs);
    ExpectVector(mins, 9, 9, 9, "world bounds left alone");
    // The default passes the question on to GetRenderBounds, so the override in PlainRenderable
    // supplies these values. A class that changes its render bounds changes its shadow bounds with
    // them.
    renderable.GetShadowBounds(&mins, &maxs);
    ExpectVector(mins, -1, -2, -3, "shadow bounds are the render bounds");
    ExpectVector(maxs, 1, 2, 3, "shadow bounds are the render bounds");
}

TEST(PuzzleModelRenderableTest, StandsAtTheOriginWithTinyBoundsAndAnIdentityTransform)
{
    CPuzzleModel model;
    IClientRenderable& renderable = model;
    // Only the address matters here. It stands for a host model, is compared, and is not read
    // through.
    const auto* hostModel = reinterpret_cast<const HostModel*>(&model);
    model.m_pHostModel = hostModel;
    EXPECT_EQ(renderable.GetModel(), hostModel);
    // The addresses are compared and not just the values: the answer is the shared zero itself.
    EXPECT_EQ(&renderable.GetRenderOrigin(), &g_ZeroVector);
    EXPECT_EQ(&renderable.GetRenderAngles(), &g_ZeroAngles);
    EXPECT_TRUE(renderable.ShouldDraw());

    // 1/128 is a power of two and exact in a float, so the bounds can be tested for equality.
    const float tiny = 1.0f / 128.0f;
    struct Case
    {
        const char* what;
        // A pointer to a virtual member function still calls the override, so one loop can put all
        // three queries to the model through the interface.
        void (IClientRenderable::*query)(Vec3*, Vec3*);
        float extent;
    };
    const Case cases[] = {
        {"render bounds", &IClientRenderable::GetRenderBounds, tiny},
        {"world-space bounds", &IClientRenderable::GetWorldSpaceBounds, 8000.0f},
        {"shadow bounds", &IClientRenderable::GetShadowBounds, tiny},
    };
    for (const Case& c : cases)
    {
        Vec3 mins, maxs;
        (renderable.*c.query)(&mins, &maxs);
        ExpectVector(mins, -c.extent, -c.extent, -c.extent, c.what);
        ExpectVector(maxs, c.extent, c.extent, c.extent, c.what);
    }

    // Whatever a caller did to the matrix it was handed, the next is identity.
    auto& transform = const_cast<Matrix3x4&>(renderable.RenderableToWorldTransform());
    // Damages one translation and one diagonal element. The next query has to write the matrix
    // afresh, since the reference may well lead to the same storage.
    transform[1][3] = 5.0f;
    transform[2][2] = 0.0f;
    const Matrix3x4& again = renderable.RenderableToWorldTransform();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(again[row][column], row == column ? 1.0f : 0.0f) << row << ", " << column;
}

TEST(PuzzleModelMeshTest, QuadsAppendFourVerticesAndTwoTrianglesEach)
{
    CPuzzleModel model;
    // The corners are given in order around the quad. They become the triangles (0, 1, 2) and (0,
    // 2, 3), which share the diagonal from corner 0 to corner 2.
    model.AddMeshQuad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0));
    model.AddMeshQuad(Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(0, 1, 1));
    const C3dsMesh& mesh = model.m_Mesh;
    ASSERT_EQ(mesh.GetVertexCount(), 8);
    ASSERT_EQ(mesh.GetFaceCount(), 4);
    // The second quad's indexes are moved by the four vertices already there, so its triangles
    // start at 4. Vertices are not shared between quads.
    const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    for (int face = 0; face < 4; ++face)
    {
        int a = -1, b = -1, c = -1;
        mesh.GetFace(face, a, b, c);
        EXPECT_EQ(a, faces[face][0]) << face;
        EXPECT_EQ(b, faces[face][1]) << face;
        EXPECT_EQ(c, faces[face][2]) << face;
    }
    float x, y, z, u = 1, v = 1;
    // Vertex 6 is the third corner of the second quad, (1, 1, 1), whose coordinates add up to 3.
    mesh.GetVertexWithUV(6, x, y, z, u, v);
    EXPECT_EQ(x + y + z, 3.0f);
    EXPECT_EQ(u + v, 0.0f) << "quads carry no texture coordinates";
}

// ---- Bone set-up -------------------------------------------------------------------------------

// Bone 0 of the lamp carries the first bit of the draw's bone mask, bone 1
// the highest. Sequence 0 slides bone 0 along x by 0 to 16 over its cycle.
constexpr int kFirstMaskBit = 0x400;
// 0x400 is bit 10 and this is bit 31, so shifting the first by 21 gives the second. The mask tests
// below depend on that distance.
constexpr int kHighestMaskBit = int(0x80000000u);
// A key that joins the model information, the cache and the per-model data. That it equals the
// largest shift of the mask, 21, has no meaning.
constexpr ModelCacheHandle_t kLampHandle = 21;

std::unique_ptr<studiotest::StudioModelData> Lamp()
{
    // The position stream holds 0 and 16 for x. Its value is added to the bone's pose, so halfway
    // through the cycle bone 0 stands at 128 + 8.
    studiotest::BoneAnimDef slide;
    slide.bone = 0;
    slide.flags = 0x04;  // animated position
    slide.position[0] = studiotest::AnimStream({{2, {0, 16}}});
    studiotest::AnimationDef animation;
    animation.frameCount = 2;
    animation.framesPerSecond = 2.0f;
    animation.data = studiotest::BoneChain({slide});

    StudioModelBuilder builder("lamp");
    // The pose uses multiples of 128, so after scaling by 1/128 the bone lands on whole numbers:
    // (128, 256, 0) becomes (1, 2, 0).
    builder.Bone(-1, kFirstMaskBit).BonePose(Vec3(128, 256, 0), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
    // A root of its own and not a child of bone 0. Were the two linked, a mask that takes one
    // could draw in the other as its parent.
    builder.Bone(-1, kHighestMaskBit).BonePose(Vec3(0, 0, 128), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.Animation(animation).Sequence().SequenceBoneWeights({1, 1});
    auto model = builder.Build();
    // The grid is filled in once the model is built. A one by one grid naming animation 0 gives
    // the sequence a single animation to play, with nothing to blend.
    studiotest::SetGrid(*model, 0, 1, 1, {0});
    studiotest::SetNoAxes(*model, 0);
    return model;
}

class BoneSetupTest : public StudioModelTest
{
protected:
    void SetUp() override
    {
        StudioModelTest::SetUp();
        m_pModel = std::make_unique<CPuzzleModel>();
        m_pModel->m_pHostModel = m_Game.ModelInformation().AddModel("models/lamp.mdl", kLampHandle);
        // An origin that differs on every axis, so an axis mixed up or left out shows in the
        // translations.
        m_pModel->m_Origin = Vec3(1, 2, 3);
    }
    void TearDown() override
    {
        // The model points into the game and the studio data of the base class, so it must go
        // before they do.
        m_pModel.reset();
        StudioModelTest::TearDown();
    }

    void Load(std::unique_ptr<studiotest::StudioModelData> data)
    {
        // Bind takes over the data, leaving the argument empty. The header is therefore taken from
        // m_Model on the next line, and that data must live as long as the model uses it.
        Bind(std::move(data));
        m_pModel->m_Header.Init(m_Model->Header(), nullptr);
    }

    // Every matrix marked, so that one the set-up does not build shows.
    void MarkMatrices()
    {
        for (Matrix3x4& matrix : m_Matrices)
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    matrix[row][column] = -99.0f;
    }
    // Looks at one element only. No pose in these tests puts a bone at x = -99, so the mark cannot
    // be mistaken for a result.
    bool Built(int bone) const { return m_Matrices[bone][0][3] != -99.0f; }
    Vec3 Translation(int bone) const
    {
        // The fourth column of a 3x4 matrix holds the translation.
        return Vec3(m_Matrices[bone][0][3], m_Matrices[bone][1][3], m_Matrices[bone][2][3]);
    }

    std::unique_ptr<CPuzzleModel> m_pModel;
    // Room for four bones, of which the lamp uses two. A model with more bones needs its own
    // array, as the chandelier test has.
    Matrix3x4 m_Matrices[4];
};

TEST_F(BoneSetupTest, NoSequenceKeepsTheBindPoseAtOneHundredAndTwentyEighth)
{
    Load(Lamp());
    m_Game.Models().SetModelData(kLampHandle, 0);
    MarkMatrices();
    ASSERT_TRUE(m_pModel->BuildBoneTransforms(m_Matrices));
    // Worked out by axis: 1 + 128/128 = 2, 2 + 256/128 = 4 and 3 + 0 = 3. The origin is not
    // scaled, only the pose is.
    ExpectVector(Translation(0), 2, 4, 3, "origin + pose / 128");
    EXPECT_EQ(m_Matrices[0][0][0], 1.0f / 128.0f);
    EXPECT_EQ(m_Matrices[0][1][1], 1.0f / 128.0f);
    EXPECT_EQ(m_Matrices[0][0][1], 0.0f);
    EXPECT_FALSE(Built(1)) << "outside the mask of per-model value 0";
    EXPECT_EQ(m_pModel->m_nSequence, -1);
}

TEST_F(BoneSetupTest, ASequenceAtTheCountPlaysSequenceZeroAndKeepsIt)
{
    Load(Lamp());
    m_Game.Models().SetModelData(kLampHandle, 0);
    // Valid sequences run from 0 to the count less one, so 1 is the first number out of range. It
    // is replaced by 0, and the replacement is stored in the model.
    m_pModel->m_nSequence = 1;  // the lamp has one sequence
    m_pModel->m_flCycle = 0.5f;
    MarkMatrices();
    ASSERT_TRUE(m_pModel->BuildBoneTransforms(m_Matrices));
    EXPECT_EQ(m_pModel->m_nSequence, 0);
    // 16 x 0.5 = 8 units of slide give 1 + 136/128 = 2.0625. The tolerance allows for rounding
    // while the animation is blended.
    EXPECT_NEAR(Translation(0).x, 1.0f + (128.0f + 8.0f) / 128.0f, 1e-6f) << "halfway along its slide";
}

TEST_F(BoneSetupTest, TheHostsPerModelValueShiftsTheMaskWithinAnInt)
{
    Load(Lamp());
    // The mask starts at bit 10 and moves up by the value. A value of 1 gives 0x800, which neither
    // bone carries, and 21 gives bit 31. A value of 40 is held at 21, and -4 is raised to 0.
    struct Case
    {
        const char* what;
        bool hasRecord;
        int value;
        bool firstBuilt;
        bool highestBuilt;
    };
    // The case without a record has to stay first: the cases after it store one in the cache, and
    // the loop does not take it out again.
    const Case cases[] = {
        {"no record reads as 0", false, 0, true, false},
        {"0", true, 0, true, false},
        {"a negative value counts as 0", true, -4, true, false},
        {"1 takes neither", true, 1, false, false},
        {"21 reaches the highest bit", true, 21, false, true},
        {"beyond 21 stays at the highest bit", true, 40, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The model keeps the record it has fetched. Without this line, the later cases would go
        // on using the value of an earlier one.
        m_pModel->m_pModelData = nullptr;
        if (c.hasRecord)
            m_Game.Models().SetModelData(kLampHandle, c.value);
        MarkMatrices();
        ASSERT_TRUE(m_pModel->BuildBoneTransforms(m_Matrices));
        EXPECT_EQ(Built(0), c.firstBuilt);
        EXPECT_EQ(Built(1), c.highestBuilt);
    }
}

TEST_F(BoneSetupTest, ThePerModelRecordIsFetchedOnceAndKept)
{
    Load(Lamp());
    m_Game.Models().SetModelData(kLampHandle, 0);
    // Both records are cleared after the set-up, so what is counted below comes from the three
    // builds alone.
    m_Game.ModelInformation().ClearCalls();
    m_Game.Models().ClearCalls();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(m_pModel->BuildBoneTransforms(m_Matrices));
    EXPECT_EQ(m_Game.ModelInformation().Calls(), std::vector<std::string>{"GetCacheHandle models/lamp.mdl"});
    // The handle is asked for once, and the record behind it once. The second and third builds
    // reuse the stored pointer, which keeps two host calls out of each later frame.
    EXPECT_EQ(m_Game.Models().CallCount("ModelData 21"), 1u);
}

TEST_F(BoneSetupTest, AModelTooLargeForThePoseArraysBuildsNothing)
{
    StudioModelBuilder builder("chandelier");
    // Running up to and including the limit makes one bone too many, which is the smallest model
    // that must be turned down.
    for (int bone = 0; bone <= CPuzzleModel::kMaxPoseBones; ++bone)
        builder.Bone(-1, kFirstMaskBit);
    Load(builder.Build());
    m_Game.Models().SetModelData(kLampHandle, 0);
    // Large enough for all the bones, so the test stays within its memory even if the matrices
    // were built.
    std::vector<Matrix3x4> matrices(CPuzzleModel::kMaxPoseBones + 1);
    matrices[0][0][3] = -99.0f;
    EXPECT_FALSE(m_pModel->BuildBoneTransforms(matrices.data()));
    // The refusal comes before any matrix is written, so the mark in the first one survives.
    EXPECT_EQ(matrices[0][0][3], -99.0f);
    // The interface passes the failure on to the host. The default answer of true would have it
    // draw with matrices nobody filled.
    EXPECT_FALSE(static_cast<IClientRenderable&>(*m_pModel).SetupBones(matrices.data(), 0, 0, 0.0f))
        << "the host hears that nothing was built";
}

// ---- Drawing ------------------------------------------------------------------------------------

// A drawing context over the headless game's renderers, and the lamp loaded
// as an editor model.
class ModelDrawTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The fixture holds the data itself, because the header given to the model below points
        // into it.
        m_pData = Lamp();
        m_pModel = std::make_unique<CPuzzleModel>();
        m_pModel->m_Header.Init(m_pData->Header(), nullptr);
        m_pModel->m_pHostModel = game.ModelInformation().AddModel("models/lamp.mdl", kLampHandle);
        game.Models().SetModelData(kLampHandle, 0);
        // Set by hand, since no LoadAssets runs here. Render draws nothing for a model without
        // this flag.
        m_pModel->m_bLoaded = true;
    }
    void TearDown() override
    {
        // The model goes first because its header and host pointer lead into data that the fixture
        // and the base class still hold.
        m_pModel.reset();
        FreeAllScratchPools();
        DrawTest::TearDown();
    }

    // The calls of the render context and the renderers, without the mesh
    // draws' own.
    std::vector<std::string> Trace()
    {
        std::vector<std::string> trace;
        // Drops calls that are exactly "Draw" and those that begin with "Bind". Longer names such
        // as "StudioRender.DrawModel" stay in, since the first test compares the whole string.
        for (const std::string& call : game.Render().Calls())
            if (call != "Draw" && call.compare(0, 4, "Bind") != 0)
                trace.push_back(call);
        return trace;
    }

    std::unique_ptr<studiotest::StudioModelData> m_pData;
    std::unique_ptr<CPuzzleModel> m_pModel;
};

TEST_F(ModelDrawTest, AWireframeMeshIsOneLineBatchOfItsRedTriangleEdges)
{
    // This flag sends Render down the mesh path, which draws the triangles itself and does not
    // turn to the host's studio renderer.
    m_pModel->m_bSelectionMesh = true;
    m_pModel->AddMeshQuad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0));
    // Set to something other than 1, so the check after the draw shows that Render puts the line
    // width back to 1.
    g_nLineWidth = 3;
    m_pModel->Render(true, 0, 0.0f);
    EXPECT_EQ(g_nLineWidth, 1);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitive, HOST_PRIM_LINES);
    const std::vector<drawtest::Segment> segments = drawtest::SegmentsOf(Draws()[0]);
    // Two triangles with three edges each make six. Edges are not merged, so the diagonal appears
    // as (1,1) to (0,0) and again as (0,0) to (1,1).
    ASSERT_EQ(segments.size(), 6u) << "three edges a face, the shared diagonal twice";
    const QVector3D ends[6][2] = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {0, 0, 0}},
                                  {{0, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 0}}};
    for (size_t i = 0; i < segments.size(); ++i)
    {
        EXPECT_TRUE(coretest::NearlyEqual(segments[i].a, ends[i][0])) << i;
        EXPECT_TRUE(coretest::NearlyEqual(segments[i].b, ends[i][1])) << i;
        EXPECT_EQ(segments[i].colourA, (ColorRGBA{255, 0, 0, 255})) << i;
        EXPECT_EQ(segments[i].colourB, (ColorRGBA{255, 0, 0, 255})) << i;
    }
    EXPECT_TRUE(game.Studio().ModelDraws().empty());
}

TEST_F(ModelDrawTest, AFilledMeshIsOneTriangleBatchInTheCurrentColour)
{
    m_pModel->m_bSelectionMesh = true;
    m_pModel->AddMeshQuad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0));
    ImmDraw_Color4ub(10, 20, 30, 40);
    m_pModel->Render(false, 0, 0.0f);
    ASSERT_EQ(Draws().size(), 1u);
    const standin::RecordedDraw& draw = Draws()[0];
    EXPECT_EQ(draw.primitive, HOST_PRIM_TRIANGLES);
    // Two triangles with three corners each. The last vertex belongs to the triangle (0, 2, 3), so
    // it is the fourth corner, (0, 1, 0).
    ASSERT_EQ(draw.vertices.size(), 6u);
    EXPECT_TRUE(coretest::NearlyEqual(drawtest::Position(draw.vertices[5]), QVector3D(0, 1, 0)));
    for (const standin::RecordedVertex& vertex : draw.vertices)
        EXPECT_EQ(drawtest::UnpackColor(vertex.color), (ColorRGBA{10, 20, 30, 40}));
}

TEST_F(ModelDrawTest, AModelNotLoadedDrawsNothingAndAsksTheHostNothing)
{
    // Covers the studio path and the mesh path. The flag is tested ahead of both, before a matrix
    // is pushed or the cache is locked.
    for (bool mesh : {false, true})
    {
        m_pModel->m_bSelectionMesh = mesh;
        m_pModel->m_bLoaded = false;
        m_pModel->Render(mesh, 0, 0.0f);
    }
    EXPECT_TRUE(game.Render().Calls().empty());
    EXPECT_EQ(game.Models().LockDepth(), 0);
}

// What drawing a studio model asks of the host, in order: with a draw
// set-up, and with one the host refuses, which skips only the draw.
std::vector<std::string> StudioDrawTrace(bool drawn)
{
    // Mode 10 is the model matrix: it is read for placing the bones and then set to identity for
    // the host's draw. Both pushed matrices are saved before the lock, and the first flush sends
    // waiting geometry before any state changes.
    std::vector<std::string> trace = {"MatrixMode 10", "PushMatrix", "MatrixMode 0", "PushMatrix", "Flush",
                                      "ModelCache.BeginLock", "StudioRender.SetLocalLights 1",
                                      "StudioRender.SetAmbientLightColors", "MatrixMode 10", "GetMatrix 10",
                                      "LoadIdentity"};
    // The modulation is the current colour divided by 255: 51, 102, 153 and 204 give 0.2, 0.4, 0.6
    // and 0.8. The flashlight mode is set again after the draw, with 1 because the test has the
    // flashlight pass on.
    if (drawn)
        trace.insert(trace.end(), {"ModelRender.DrawModelSetup", "StudioRender.SetColorModulation 0.2 0.4 0.6",
                                   "StudioRender.SetAlphaModulation 0.8", "StudioRender.DrawModel",
                                   "SetFlashlightMode 1"});
    else
        trace.push_back("ModelRender.DrawModelSetup (none)");
    // Runs with or without a draw, so a refusal leaves neither the cache locked nor a matrix
    // pushed. The matrices are popped in the reverse order of the pushes, and the closing mode 1
    // is the projection mode the caller had.
    trace.insert(trace.end(), {"ModelCache.EndLock", "Flush", "MatrixMode 0", "PopMatrix", "MatrixMode 10",
                               "PopMatrix", "MatrixMode 1"});
    return trace;
}

TEST_F(ModelDrawTest, AStudioModelIsDrawnByTheHostBetweenItsLocksAndEverythingIsPutBack)
{
    for (bool drawn : {true, false})
    {
        SCOPED_TRACE(drawn ? "drawn" : "the host refuses the set-up");
        game.ModelRenderer().SetDrawSetupFails(!drawn);
        ImmDraw_Color4ub(51, 102, 153, 204);
        ImmDraw_State().m_bFlashlightPass = true;
        // A mode that Render does not use for its own work, so finding it afterwards shows that
        // the caller's mode was brought back.
        ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
        const int pushes = ImmDraw_State().m_nPushDepth;
        // Cleared last, after the colour and mode are set, so the trace starts with the first call
        // Render makes.
        Render().ClearRecording();

        m_pModel->Render(false, 0, 0.25f);
        EXPECT_EQ(Trace(), StudioDrawTrace(drawn));
        EXPECT_EQ(ImmDraw_State().m_nMatrixMode, IMMDRAW_MATRIX_PROJECTION);
        EXPECT_EQ(ImmDraw_State().m_nPushDepth, pushes);
        EXPECT_EQ(game.Models().LockDepth(), 0);
        // Sequence and cycle are stored on the model in the refused case as well, since they are
        // set ahead of the draw.
        EXPECT_EQ(m_pModel->m_nSequence, 0);
        EXPECT_EQ(m_pModel->m_flCycle, 0.25f);
        // This state is shared by the whole drawing layer and would otherwise carry into later
        // draws.
        ImmDraw_State().m_bFlashlightPass = false;
    }
    // Two passes, one recorded draw: the pass with the refused set-up adds none.
    EXPECT_EQ(game.Studio().ModelDraws().size(), 1u);
}

TEST_F(ModelDrawTest, TheModelMatrixPlacesTheBonesWhileTheHostDrawsWithIdentity)
{
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_Translate(5, 6, 7);
    ImmDraw_Rotate(90, 0, 0, 1);
    ImmDraw_Color4ub(255, 255, 255, 255);
    // Drawn twice to show that the identity loaded for the host is undone. If it stayed, the
    // second draw would find no translation and place its bones at the origin.
    for (int time = 0; time < 2; ++time)
        m_pModel->Render(false, 0, 0.25f);

    ASSERT_EQ(game.Studio().ModelDraws().size(), 2u);
    for (const standin::StudioRender::ModelDraw& draw : game.Studio().ModelDraws())
    {
        EXPECT_EQ(draw.modelMatrix, standin::IdentityMatrix());
        // The cast picks the base the host was given. A model has several bases, and their
        // addresses within the object may differ.
        EXPECT_EQ(draw.unknown, static_cast<IClientUnknown*>(m_pModel.get()));
        EXPECT_EQ(draw.model, m_pModel->m_pHostModel);
        ExpectVector(draw.origin, 0, 0, 0, "the renderable stands at the origin");
        ExpectVector(draw.renderBounds[1], 1.0f / 128, 1.0f / 128, 1.0f / 128, "position 18");
        ExpectVector(draw.worldBounds[0], -8000, -8000, -8000, "position 19");
        ExpectVector(draw.shadowBounds[0], -1.0f / 128, -1.0f / 128, -1.0f / 128, "position 20");
        EXPECT_EQ(draw.transform[1][1], 1.0f) << "position 33";
        EXPECT_EQ(draw.modulation, (std::array<float, 4>{{1, 1, 1, 1}}));
        ASSERT_TRUE(draw.bonesBuilt);
        // Bone 0 at (128 + 4, 256, 0) a quarter along its slide, turned 90
        // degrees about z and scaled to 1/128, from (5, 6, 7).
        const Matrix3x4& bone = draw.bones[0];
        // A turn of 90 degrees takes (x, y) to (-y, x), so (132, 256) becomes (-256, 132). Divided
        // by 128 and moved by (5, 6), that is (3, 7.03125).
        EXPECT_NEAR(bone[0][3], 5.0f - 2.0f, 1e-4f);
        EXPECT_NEAR(bone[1][3], 6.0f + 132.0f / 128.0f, 1e-4f);
        EXPECT_NEAR(bone[2][3], 7.0f, 1e-4f);
        // The bone's x axis now points along y, so its scale of 1/128 stands in row 1, column 0.
        EXPECT_NEAR(bone[1][0], 1.0f / 128.0f, 1e-6f);
        EXPECT_EQ(draw.bones[1][0][0], standin::StudioRender::kUnwrittenBone) << "outside the bone mask";
    }
    // Origin and angles are written back from the model matrix at draw time, so values a caller
    // sets on the model beforehand do not survive a studio draw.
    ExpectVector(m_pModel->m_Origin, 5, 6, 7, "taken from the model matrix");
    EXPECT_NEAR(m_pModel->m_Angles.y, 90.0f, 1e-4f);
}

// The headless host draws a model's mesh into its frame, placed by the
// first bone and lit at its corners: the lamp's bone stands at (1, 2, 0) in
// its bind pose, so a model matrix moved by (-1, -2, 0.5) puts a quad of
// model units -128..0 on the screen's lower-left quarter (the other matrices
// are identities). Facing the light (0.75) and lit by the ambient (0.35) it
// takes 1.1 of its red and green and 1.025 of its blue, the blue light being
// 0.9 of the others.
TEST_F(ModelDrawTest, AModelsMeshIsDrawnLitIntoTheHostsFrame)
{
    standin::ModelMesh quad;
    quad.colour = {{100, 50, 200, 255}};
    const float corners[4][2] = {{-128, -128}, {0, -128}, {0, 0}, {-128, 0}};
    // In model units: after the scale of 1/128 the side of 128 is one unit long.
    for (const auto& corner : corners)
        quad.vertices.push_back({{corner[0], corner[1], 0}, {0, 0, 1}});
    quad.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    game.Models().SetMesh(kLampHandle, quad);
    // Points the same way as the quad's normal, so the directional light counts in full.
    ImmDraw_State().m_LightDirection = QVector3D(0, 0, 1);
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    ImmDraw_Translate(-1, -2, 0.5f);
    ImmDraw_Color4ub(255, 255, 255, 255);
    // Sequence -1 keeps the bind pose. With sequence 0 the slide could move the quad along x.
    m_pModel->Render(false, -1, 0.0f);

    auto pixel = [this](int x, int yFromTop) {
        // Four bytes a pixel, rows stored from the top. Pixel (x, y) starts at (y x width + x) x
        // 4, and the first three bytes are its red, green and blue.
        const uint8_t* p = Render().FramePixels() + (size_t(yFromTop) * kViewportWidth + size_t(x)) * 4;
        return std::array<int, 3>{{p[0], p[1], p[2]}};
    };
    // 100 x 1.1 = 110, 50 x 1.1 = 55 and 200 x 1.025 = 205. The blue factor is 0.75 x 0.9 + 0.35.
    EXPECT_EQ(pixel(100, 400), (std::array<int, 3>{{110, 55, 205}}));
    EXPECT_EQ(pixel(500, 100), (std::array<int, 3>{{0, 0, 0}})) << "the rest of the frame stays clear";
}

TEST_F(ModelDrawTest, HandlesAreLitFlatAndOtherModelsByTheViewsLight)
{
    // Not of unit length on purpose of the check below: the light must receive this vector
    // unchanged, without being normalised.
    ImmDraw_State().m_LightDirection = QVector3D(0, 0, -2);
    struct Case
    {
        const char* what;
        bool handle;
        bool viewFlag;
        int lights;
        float light;
        float ambient;
    };
    // A handle ignores the view flag: no local light and full ambient in both cases. For other
    // models the flag lowers the light from 0.75 to 0.275 and the ambient from 0.35 to 0.175.
    const Case cases[] = {
        {"a handle", true, false, 0, 0.0f, 1.0f},
        {"a handle in the flashlight-lit view", true, true, 0, 0.0f, 1.0f},
        {"a model", false, false, 1, 0.75f, 0.35f},
        {"a model in the flashlight-lit view", false, true, 1, 0.275f, 0.175f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pModel->m_bHandleModel = c.handle;
        ImmDraw_State().m_bModelLighting = c.viewFlag;
        m_pModel->Render(false, -1, 0.0f);
        const standin::StudioRender& studio = game.Studio();
        // Also guards the read of the first light further down, which the cases without lights
        // skip.
        ASSERT_EQ(int(studio.LocalLights().size()), c.lights);
        for (const Vec3& colour : studio.AmbientLight())
            ExpectVector(colour, c.ambient, c.ambient, c.ambient, "ambient from every side");
        if (c.lights == 0)
            continue;
        const LightSourceDesc& light = studio.LocalLights()[0];
        EXPECT_EQ(light.m_Kind, LIGHTKIND_DIRECTIONAL);
        ExpectVector(light.m_Color, c.light, c.light, 0.9f * c.light, "a warm light");
        ExpectVector(light.m_Direction, 0, 0, -2, "the view's light direction as it is");
        EXPECT_EQ(light.m_Range, 0.0f);
        // A constant term of 1 with the other two at 0 means that the light does not weaken with
        // distance.
        EXPECT_EQ(light.m_ConstantAttenuation, 1.0f);
        EXPECT_EQ(light.m_LinearAttenuation + light.m_QuadraticAttenuation, 0.0f);
    }
    ImmDraw_State().m_bModelLighting = false;
}

TEST_F(ModelDrawTest, TheCycleOfAModelDrawReachesRenderWhole)
{
    // The drawing layer's model draw goes through the host services to the
    // model by its index, as an item's icon or model draw does.
    CPuzzleModel* listed = editorworld::AddModel();
    // Shares the lamp's data and host model with the fixture, so the same cache handle and
    // per-model value of 0 apply.
    listed->m_Header.Init(m_pData->Header(), nullptr);
    listed->m_pHostModel = m_pModel->m_pHostModel;
    listed->m_bLoaded = true;
    ImmDraw_DrawModel(0, 0, 0.375f, false);  // the test's first model
    // 0.375 has an exact float form, so any rounding or cutting of the cycle on its way through
    // the services would show as a difference.
    EXPECT_EQ(listed->m_flCycle, 0.375f);
    ASSERT_EQ(game.Studio().ModelDraws().size(), 1u);
    // A quarter and a half along the slide: 0.375 x 16 = 6.
    EXPECT_NEAR(game.Studio().ModelDraws()[0].bones[0][0][3], (128.0f + 6.0f) / 128.0f, 1e-5f);
}

// A benchmark's host only counts its draws: the studio and model renderers
// then keep and log nothing of a model draw, so that measured frames do not
// grow their records, while the editor's side of the draw runs as before.
TEST_F(ModelDrawTest, WhileTheHostOnlyCountsTheStudioRendererKeepsNothingOfADraw)
{
    Render().SetCounting(true);
    for (int time = 0; time < 2; ++time)
    {
        // Set before each draw to show what counting leaves working: the override's history stays
        // empty, but the one in force can still be read.
        game.ModelRenderer().ForcedMaterialOverride(nullptr, HOST_OVERRIDE_DEPTH_WRITE);
        m_pModel->Render(false, 0, 0.25f);
    }
    EXPECT_TRUE(game.Studio().ModelDraws().empty());
    EXPECT_TRUE(game.Studio().Calls().empty());
    EXPECT_TRUE(game.ModelRenderer().Overrides().empty());
    EXPECT_EQ(game.ModelRenderer().Current().kind, HOST_OVERRIDE_DEPTH_WRITE) << "the override is still in force";
    EXPECT_TRUE(Render().Calls().empty());
    // The cycle is stored on the model, not in the host's records, so it is there although nothing
    // was kept.
    EXPECT_EQ(m_pModel->m_flCycle, 0.25f);
    Render().SetCounting(false);

    m_pModel->Render(false, 0, 0.25f);
    // Exactly one, so the two draws made while counting were not stored up and added later.
    EXPECT_EQ(game.Studio().ModelDraws().size(), 1u) << "kept again once the host records";
}

// ---- Sequence facts -----------------------------------------------------------------------------

// Sequence 0 loops at two cycles a second, sequence 1 plays once.
std::unique_ptr<studiotest::StudioModelData> Fan()
{
    studiotest::AnimationDef animation;
    animation.frameCount = 2;
    // Two frames have one interval between them, so at two frames a second the cycle takes half a
    // second, which is the rate of 2 expected below.
    animation.framesPerSecond = 2.0f;
    studiotest::SequenceSpec looping;
    looping.flags = StudioSequenceDesc::LOOPING;
    auto model = StudioModelBuilder("fan").Bone(-1, kFirstMaskBit).Animation(animation).Sequence(looping)
                     .Sequence().Build();
    // Both sequences use animation 0, so they share the rate and differ in their looping flag
    // alone.
    for (int sequence = 0; sequence < 2; ++sequence)
    {
        studiotest::SetGrid(*model, sequence, 1, 1, {0});
        studiotest::SetNoAxes(*model, sequence);
    }
    return model;
}

class SequenceFactsTest : public StudioModelTest
{
protected:
    void TearDown() override
    {
        CCellwright& entry = *g_pCellwright;
        // Takes out the registered models before the base class frees the studio data that the
        // fan's header points into. No load runs in this test, so there is nothing to reset.
        while (entry.m_Models.Count() > m_nModelsAtStart)
        {
            delete entry.m_Models.Tail();
            entry.m_Models.Remove(entry.m_Models.Count() - 1);
        }
        StudioModelTest::TearDown();
    }

    // Set when the fixture is built, ahead of the test body, so the entries that were there at
    // load are not deleted.
    int m_nModelsAtStart = g_pCellwright->m_Models.Count();
};

TEST_F(SequenceFactsTest, RateAndLoopingComeFromTheSequenceOrFallBack)
{
    Bind(Fan());
    const int fan = g_pCellwright->AddModel("fan.mdl");
    // The header is attached directly, without a load. The other two models are left unloaded, so
    // they have no header to answer from.
    g_pCellwright->GetModel(fan)->m_Header.Init(m_Model->Header(), nullptr);
    const int mesh = g_pCellwright->AddModel("selection_fan.3ds");
    const int empty = g_pCellwright->AddModel("missing.mdl");
    struct Case
    {
        const char* what;
        int model;
        int sequence;
        float rate;
        bool looping;
    };
    // Index 9 is past the fan's two sequences and falls back to the flags of sequence 0, hence
    // looping with a rate of 0. Where there is no header or no model at all, the answer is a rate
    // of 1 and no looping.
    const Case cases[] = {
        {"a looping sequence", fan, 0, 2.0f, true},
        {"a sequence played once", fan, 1, 2.0f, false},
        // The first record's flags; its rate is asked with the number given,
        // which names no blend of animations.
        {"past the table: the first sequence", fan, 9, 0.0f, true},
        {"a 3DS model", mesh, 0, 1.0f, false},
        {"a model without data", empty, 0, 1.0f, false},
        {"outside the list", g_pCellwright->m_Models.Count(), 0, 1.0f, false},
        {"below the list", -1, 0, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float rate = -1.0f;
        // Starts as the opposite of the expected answer, and the rate starts at -1, which no case
        // expects. Both outputs must therefore be written in every case, even for an index outside
        // the list.
        bool looping = !c.looping;
        g_pCellwright->GetModelSequenceInfo(c.model, c.sequence, rate, looping);
        EXPECT_FLOAT_EQ(rate, c.rate);
        EXPECT_EQ(looping, c.looping);
    }
}

}  // namespace
