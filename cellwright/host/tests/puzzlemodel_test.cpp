// Editor models as the host's renderer sees them: the fixed answers of the
// renderable interfaces at their fixed table positions, the bone set-up that
// poses a model at 1/128 of its size, the mesh quads of asset loading and the
// entry object's sequence facts.
#include "cellwright/host/puzzlemodel.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "math/mathlib_init.h"
#include "tests/support/studioanimencode.h"
#include "tests/support/studiomodeltest.h"

namespace {

using studiotest::StudioModelBuilder;

// The Itanium C++ ABI keeps a pointer to a virtual member function as one
// plus the byte offset of its entry in the table.
template <class MemberFunction>
int TableIndex(MemberFunction function)
{
    static_assert(sizeof(MemberFunction) == 2 * sizeof(ptrdiff_t), "an Itanium member pointer");
    ptrdiff_t raw = 0;
    memcpy(&raw, &function, sizeof(raw));
    return int((raw - 1) / ptrdiff_t(sizeof(void*)));
}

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
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
}

// The least a renderable must add to the defaults.
class PlainRenderable final : public CDefaultClientRenderable
{
public:
    const Vec3& GetRenderOrigin() override { return g_ZeroVector; }
    const EulerAngles& GetRenderAngles() override { return g_ZeroAngles; }
    bool ShouldDraw() override { return true; }
    void GetRenderBounds(Vec3* mins, Vec3* maxs) override
    {
        *mins = Vec3(-1, -2, -3);
        *maxs = Vec3(1, 2, 3);
    }
    const Matrix3x4& RenderableToWorldTransform() override { return m_Transform; }
    Matrix3x4 m_Transform{};
};

TEST(DefaultRenderableTest, AnswersEveryQueryWithItsDefault)
{
    PlainRenderable object;
    IClientUnknown& unknown = object;
    IClientRenderable& renderable = object;
    EXPECT_EQ(unknown.GetClientRenderable(), &renderable);
    EXPECT_EQ(renderable.GetClientUnknown(), &unknown);
    EXPECT_EQ(unknown.GetHandleEntry(), nullptr);
    EXPECT_EQ(unknown.GetCollisionShape(), nullptr);
    EXPECT_EQ(unknown.UnknownPart7(), nullptr);

    EXPECT_EQ(renderable.RenderHandle(), kNoRenderHandle);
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
    untouched[0][0] = 7.0f;
    EXPECT_TRUE(renderable.SetupBones(&untouched, 1, 0, 0.0f));
    EXPECT_EQ(untouched[0][0], 7.0f) << "builds nothing";

    Vec3 mins(9, 9, 9), maxs(9, 9, 9);
    renderable.GetWorldSpaceBounds(&mins, &maxs);
    ExpectVector(mins, 9, 9, 9, "world bounds left alone");
    renderable.GetShadowBounds(&mins, &maxs);
    ExpectVector(mins, -1, -2, -3, "shadow bounds are the render bounds");
    ExpectVector(maxs, 1, 2, 3, "shadow bounds are the render bounds");
}

TEST(PuzzleModelRenderableTest, StandsAtTheOriginWithTinyBoundsAndAnIdentityTransform)
{
    CPuzzleModel model;
    IClientRenderable& renderable = model;
    const auto* hostModel = reinterpret_cast<const HostModel*>(&model);
    model.m_pHostModel = hostModel;
    EXPECT_EQ(renderable.GetModel(), hostModel);
    EXPECT_EQ(&renderable.GetRenderOrigin(), &g_ZeroVector);
    EXPECT_EQ(&renderable.GetRenderAngles(), &g_ZeroAngles);
    EXPECT_TRUE(renderable.ShouldDraw());

    const float tiny = 1.0f / 128.0f;
    struct Case
    {
        const char* what;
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
    model.AddMeshQuad(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0));
    model.AddMeshQuad(Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(0, 1, 1));
    const C3dsMesh& mesh = model.m_Mesh;
    ASSERT_EQ(mesh.GetVertexCount(), 8);
    ASSERT_EQ(mesh.GetFaceCount(), 4);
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
    mesh.GetVertexWithUV(6, x, y, z, u, v);
    EXPECT_EQ(x + y + z, 3.0f);
    EXPECT_EQ(u + v, 0.0f) << "quads carry no texture coordinates";
}

// ---- Bone set-up -------------------------------------------------------------------------------

// Bone 0 of the lamp carries the first bit of the draw's bone mask, bone 1
// the highest. Sequence 0 slides bone 0 along x by 0 to 16 over its cycle.
constexpr int kFirstMaskBit = 0x400;
constexpr int kHighestMaskBit = int(0x80000000u);
constexpr ModelCacheHandle_t kLampHandle = 21;

std::unique_ptr<studiotest::StudioModelData> Lamp()
{
    studiotest::BoneAnimDef slide;
    slide.bone = 0;
    slide.flags = 0x04;  // animated position
    slide.position[0] = studiotest::AnimStream({{2, {0, 16}}});
    studiotest::AnimationDef animation;
    animation.frameCount = 2;
    animation.framesPerSecond = 2.0f;
    animation.data = studiotest::BoneChain({slide});

    StudioModelBuilder builder("lamp");
    builder.Bone(-1, kFirstMaskBit).BonePose(Vec3(128, 256, 0), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.BoneScales(Vec3(1, 1, 1), Vec3(1, 1, 1));
    builder.Bone(-1, kHighestMaskBit).BonePose(Vec3(0, 0, 128), Quat(0, 0, 0, 1), RadianAngles(0, 0, 0));
    builder.Animation(animation).Sequence().SequenceBoneWeights({1, 1});
    auto model = builder.Build();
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
        m_pModel->m_Origin = Vec3(1, 2, 3);
    }
    void TearDown() override
    {
        m_pModel.reset();
        StudioModelTest::TearDown();
    }

    void Load(std::unique_ptr<studiotest::StudioModelData> data)
    {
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
    bool Built(int bone) const { return m_Matrices[bone][0][3] != -99.0f; }
    Vec3 Translation(int bone) const
    {
        return Vec3(m_Matrices[bone][0][3], m_Matrices[bone][1][3], m_Matrices[bone][2][3]);
    }

    std::unique_ptr<CPuzzleModel> m_pModel;
    Matrix3x4 m_Matrices[4];
};

TEST_F(BoneSetupTest, NoSequenceKeepsTheBindPoseAtOneHundredAndTwentyEighth)
{
    Load(Lamp());
    m_Game.Models().SetModelData(kLampHandle, 0);
    MarkMatrices();
    ASSERT_TRUE(m_pModel->BuildBoneTransforms(m_Matrices));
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
    m_pModel->m_nSequence = 1;  // the lamp has one sequence
    m_pModel->m_flCycle = 0.5f;
    MarkMatrices();
    ASSERT_TRUE(m_pModel->BuildBoneTransforms(m_Matrices));
    EXPECT_EQ(m_pModel->m_nSequence, 0);
    EXPECT_NEAR(Translation(0).x, 1.0f + (128.0f + 8.0f) / 128.0f, 1e-6f) << "halfway along its slide";
}

TEST_F(BoneSetupTest, TheHostsPerModelValueShiftsTheMaskWithinAnInt)
{
    Load(Lamp());
    struct Case
    {
        const char* what;
        bool hasRecord;
        int value;
        bool firstBuilt;
        bool highestBuilt;
    };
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
    m_Game.ModelInformation().ClearCalls();
    m_Game.Models().ClearCalls();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(m_pModel->BuildBoneTransforms(m_Matrices));
    EXPECT_EQ(m_Game.ModelInformation().Calls(), std::vector<std::string>{"GetCacheHandle models/lamp.mdl"});
    EXPECT_EQ(m_Game.Models().CallCount("ModelData 21"), 1u);
}

TEST_F(BoneSetupTest, AModelTooLargeForThePoseArraysBuildsNothing)
{
    StudioModelBuilder builder("chandelier");
    for (int bone = 0; bone <= CPuzzleModel::kMaxPoseBones; ++bone)
        builder.Bone(-1, kFirstMaskBit);
    Load(builder.Build());
    m_Game.Models().SetModelData(kLampHandle, 0);
    std::vector<Matrix3x4> matrices(CPuzzleModel::kMaxPoseBones + 1);
    matrices[0][0][3] = -99.0f;
    EXPECT_FALSE(m_pModel->BuildBoneTransforms(matrices.data()));
    EXPECT_EQ(matrices[0][0][3], -99.0f);
    EXPECT_FALSE(static_cast<IClientRenderable&>(*m_pModel).SetupBones(matrices.data(), 0, 0, 0.0f))
        << "the host hears that nothing was built";
}

// ---- Sequence facts -----------------------------------------------------------------------------

// Sequence 0 loops at two cycles a second, sequence 1 plays once.
std::unique_ptr<studiotest::StudioModelData> Fan()
{
    studiotest::AnimationDef animation;
    animation.frameCount = 2;
    animation.framesPerSecond = 2.0f;
    studiotest::SequenceSpec looping;
    looping.flags = StudioSequenceDesc::LOOPING;
    auto model = StudioModelBuilder("fan").Bone(-1, kFirstMaskBit).Animation(animation).Sequence(looping)
                     .Sequence().Build();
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
        while (entry.m_Models.Count() > m_nModelsAtStart)
        {
            delete entry.m_Models.Tail();
            entry.m_Models.Remove(entry.m_Models.Count() - 1);
        }
        StudioModelTest::TearDown();
    }

    int m_nModelsAtStart = g_pCellwright->m_Models.Count();
};

TEST_F(SequenceFactsTest, RateAndLoopingComeFromTheSequenceOrFallBack)
{
    Bind(Fan());
    const int fan = g_pCellwright->AddModel("fan.mdl");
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
        bool looping = !c.looping;
        g_pCellwright->GetModelSequenceInfo(c.model, c.sequence, rate, looping);
        EXPECT_FLOAT_EQ(rate, c.rate);
        EXPECT_EQ(looping, c.looping);
    }
}

}  // namespace
