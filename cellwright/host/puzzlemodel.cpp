// Drawing an editor model, posing it for the host's renderer, and the
// answers it gives the host's renderable interfaces.
#include "cellwright/host/puzzlemodel.h"

#include <string.h>

#include <initializer_list>

#include "animation/bonetoworld.h"
#include "animation/posesetup.h"
#include "animation/sequenceinfo.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/linedraw.h"
#include "cellwright/host/cellwright.h"
#include "foundation/profilescope.h"
#include "host/hostinterfaces.h"
#include "host/materials.h"
#include "host/modelrender.h"
#include "host/studiorender.h"
#include "math/lightdesc.h"
#include "math/mathlib_init.h"
#include "math/matrix4x4.h"

namespace {

// Bounds no chamber reaches, in map units.
constexpr float kUnboundedExtent = 8000.0f;

// The bone mask is this bit moved up by the host's per-model value.
constexpr int kFirstBoneMaskBit = 0x400;
// 0x400 << 21 is the highest bit of a 32-bit int; a value taken from host
// data beyond that would shift out of the int.
constexpr int kMaxBoneMaskShift = 21;

// The edges of a wireframe selection mesh.
constexpr ColorRGBA kWireframeColour = {255, 0, 0, 255};

// The studio renderer's ambient light comes from the six axis directions.
constexpr int kAmbientDirections = 6;

// Light of the editor's own models: a warm directional light and an even
// ambient fill, dimmer in the flashlight-lit view, where the projected light
// adds the rest. Handles take full ambient light only.
constexpr float kModelLight = 0.75f;
constexpr float kModelFill = 0.35f;
constexpr float kFlashlitModelLight = 0.275f;
constexpr float kFlashlitModelFill = 0.175f;
constexpr float kModelLightBlueShare = 0.9f;
constexpr float kHandleFill = 1.0f;

QVector3D MeshVertex(const C3dsMesh& mesh, int index)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    mesh.GetVertex(index, x, y, z);
    return QVector3D(x, y, z);
}

void SetEvenAmbientLight(float fill)
{
    Vec3 ambient[kAmbientDirections];
    for (Vec3& direction : ambient)
        direction = Vec3(fill, fill, fill);
    g_pHostStudioRender->SetAmbientLightColors(ambient);
}

// The host's clock, which sequences that follow time play by.
float HostFrameTime()
{
    return g_pHostFrameGlobals ? float(g_pHostFrameGlobals->CurrentTime()) : 0.0f;
}

}  // namespace

// ---- Drawing -------------------------------------------------------------------------------------

void CPuzzleModel::Render(bool wireframe, int sequence, float cycle)
{
    PANELKIT_PROFILE_SCOPE("CPuzzleModel::Render");
    if (!m_bLoaded)
        return;
    if (m_bSelectionMesh)
        DrawMesh(wireframe);
    else
        DrawStudioModel(sequence, cycle);
}

void CPuzzleModel::DrawMesh(bool wireframe) const
{
    const int faceCount = m_Mesh.GetFaceCount();
    if (wireframe)
    {
        g_nLineWidth = 1;
        ImmDraw_Begin(IMMDRAW_LINE, 3 * faceCount);
    }
    else
    {
        ImmDraw_Begin(IMMDRAW_TRI, faceCount);
    }
    for (int face = 0; face < faceCount; ++face)
    {
        int a = 0, b = 0, c = 0;
        m_Mesh.GetFace(face, a, b, c);
        const QVector3D corners[3] = {MeshVertex(m_Mesh, a), MeshVertex(m_Mesh, b), MeshVertex(m_Mesh, c)};
        for (int corner = 0; corner < 3; ++corner)
        {
            if (wireframe)
                EmitLineSegment(corners[corner], corners[(corner + 1) % 3], kWireframeColour, kWireframeColour, true);
            else
                ImmDraw_Vertex(corners[corner]);
        }
    }
    ImmDraw_End();
}

void CPuzzleModel::DrawStudioModel(int sequence, float cycle)
{
    CImmDrawState& state = ImmDraw_State();
    IHostRenderContext* context = state.m_pRenderContext;
    // Outside a drawing context, or before the host is bound, there is
    // nothing to draw into.
    if (!context || !g_pHostModelCache || !g_pHostModelRender || !g_pHostStudioRender)
        return;
    const int keptMatrixMode = state.m_nMatrixMode;
    ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_MODEL);
    ImmDraw_PushMatrixIn(IMMDRAW_MATRIX_VIEW);
    context->Flush();
    g_pHostModelCache->BeginLock();

    SetUpLights(state);
    TakePlaceFromModelMatrix(*context);

    HostModelDrawInfo drawInfo;
    memset(&drawInfo, 0, sizeof(drawInfo));
    m_nSequence = sequence;
    m_flCycle = cycle;
    if (HostModelDrawSetup* setup = g_pHostModelRender->DrawModelSetup(*this, 0, 0, drawInfo, 0))
    {
        const ColorRGBA& colour = state.m_CurrentColor;
        const float modulation[3] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f};
        g_pHostStudioRender->SetColorModulation(modulation);
        g_pHostStudioRender->SetAlphaModulation(colour.a / 255.0f);
        // The host asks for the bones (BuildBoneTransforms) during the draw.
        g_pHostStudioRender->DrawModel(nullptr, drawInfo, setup, nullptr, nullptr, g_ZeroVector, 0);
        context->SetFlashlightMode(state.m_bFlashlightPass);
    }

    g_pHostModelCache->EndLock();
    context->Flush();
    ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_VIEW);
    ImmDraw_PopMatrixIn(IMMDRAW_MATRIX_MODEL);
    ImmDraw_MatrixMode(keptMatrixMode);
}

void CPuzzleModel::SetUpLights(const CImmDrawState& state) const
{
    if (m_bHandleModel)
    {
        g_pHostStudioRender->SetLocalLights(0, nullptr);
        SetEvenAmbientLight(kHandleFill);
        return;
    }
    const float light = state.m_bModelLighting ? kFlashlitModelLight : kModelLight;
    const float fill = state.m_bModelLighting ? kFlashlitModelFill : kModelFill;
    LightSourceDesc sun;
    memset(&sun, 0, sizeof(sun));
    sun.m_Kind = LIGHTKIND_DIRECTIONAL;
    sun.m_Color = Vec3(light, light, kModelLightBlueShare * light);
    // The light camera's axis as it stands, not normalised here.
    sun.m_Direction = state.m_LightDirection;
    sun.m_Range = 0.0f;
    sun.m_ConstantAttenuation = 1.0f;
    sun.m_LinearAttenuation = 0.0f;
    sun.m_QuadraticAttenuation = 0.0f;
    sun.ComputeDerivedValues();
    g_pHostStudioRender->SetLocalLights(1, &sun);
    SetEvenAmbientLight(fill);
}

void CPuzzleModel::TakePlaceFromModelMatrix(IHostRenderContext& context)
{
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_MODEL);
    Matrix4x4 model;
    context.GetMatrix(IMMDRAW_MATRIX_MODEL, &model.m[0][0]);
    ImmDraw_LoadIdentity();
    m_Origin = Vec3(model[0][3], model[1][3], model[2][3]);
    Matrix4x4ToAngles(model, m_Angles);
}

// ---- Posing ----------------------------------------------------------------------------------------

int CPuzzleModel::BoneMaskFromModelData()
{
    if (!m_pModelData && g_pHostModelInfo && g_pHostModelCache)
        m_pModelData = g_pHostModelCache->ModelData(g_pHostModelInfo->GetCacheHandle(m_pHostModel));
    int32_t shift = 0;
    if (m_pModelData)
        memcpy(&shift, m_pModelData, sizeof(shift));
    if (shift < 0)
        shift = 0;
    if (shift > kMaxBoneMaskShift)
        shift = kMaxBoneMaskShift;
    return kFirstBoneMaskBit << shift;
}

bool CPuzzleModel::BuildBoneTransforms(Matrix3x4* boneToWorld)
{
    if (!m_Header.IsValid() || m_Header.BoneCount() > kMaxPoseBones)
        return false;
    const int boneMask = BoneMaskFromModelData();
    Vec3 positions[kMaxPoseBones];
    alignas(16) Quat rotations[kMaxPoseBones];
    CPoseSetup setup(&m_Header, boneMask);
    setup.InitPose(positions, rotations);

    const int sequenceCount = m_Header.VirtualModelSequenceCount();
    if (m_nSequence >= sequenceCount)
        m_nSequence = 0;
    // A model without sequences has nothing to play, not even sequence 0.
    if (m_nSequence >= 0 && sequenceCount > 0)
        setup.AccumulatePose(positions, rotations, m_nSequence, m_flCycle, 1.0f, HostFrameTime(), nullptr);

    BuildBoneToWorldMatrices(&m_Header, m_Angles, m_Origin, positions, rotations, -1, kDrawScale, boneToWorld,
                             boneMask);
    return true;
}

// ---- Meshes and bounds -------------------------------------------------------------------------------

void CPuzzleModel::AddMeshQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    // Every quad brings four vertices and two triangles, so the triangles so
    // far tell where the new vertices start.
    const int base = m_Mesh.GetFaceCount() / 2 * 4;
    for (const Vec3* corner : {&a, &b, &c, &d})
        m_Mesh.AppendVertex(corner->x, corner->y, corner->z, 0.0f, 0.0f);
    m_Mesh.AppendFace(base, base + 1, base + 2);
    m_Mesh.AppendFace(base, base + 2, base + 3);
}

void CPuzzleModel::QueryBounds(Vec3* mins, Vec3* maxs) const
{
    *mins = Vec3(-kUnboundedExtent, -kUnboundedExtent, -kUnboundedExtent);
    *maxs = Vec3(kUnboundedExtent, kUnboundedExtent, kUnboundedExtent);
}

void CPuzzleModel::QueryTinyBounds(Vec3* mins, Vec3* maxs) const
{
    *mins = Vec3(-kDrawScale, -kDrawScale, -kDrawScale);
    *maxs = Vec3(kDrawScale, kDrawScale, kDrawScale);
}

// ---- The host's renderable -------------------------------------------------------------------------

const Vec3& CPuzzleModel::GetRenderOrigin() { return g_ZeroVector; }

const EulerAngles& CPuzzleModel::GetRenderAngles() { return g_ZeroAngles; }

bool CPuzzleModel::ShouldDraw() { return true; }

const HostModel* CPuzzleModel::GetModel() { return m_pHostModel; }

bool CPuzzleModel::SetupBones(Matrix3x4* boneToWorld, int, int, float)
{
    return BuildBoneTransforms(boneToWorld);
}

void CPuzzleModel::GetRenderBounds(Vec3* mins, Vec3* maxs) { QueryTinyBounds(mins, maxs); }

void CPuzzleModel::GetWorldSpaceBounds(Vec3* mins, Vec3* maxs) { QueryBounds(mins, maxs); }

const Matrix3x4& CPuzzleModel::RenderableToWorldTransform()
{
    // The host may have written through the reference it was given last.
    static Matrix3x4 s_Identity;
    Matrix3x4Identity(s_Identity);
    return s_Identity;
}

// ---- The entry object's question about a model's sequences --------------------------------------------

void CCellwright::GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping)
{
    rate = 1.0f;
    looping = false;
    const CPuzzleModel* model = GetModel(modelHandle);
    // A model without sequences has no record to read, not even the first.
    if (!model || !model->m_Header.IsValid() || model->m_Header.VirtualModelSequenceCount() <= 0)
        return;
    const StudioSequenceDesc* sequenceDesc = model->m_Header.VirtualModelSequenceDesc(sequence);
    if (!sequenceDesc)
        return;
    rate = SequenceCycleRate(&model->m_Header, sequenceDesc, sequence, nullptr);
    looping = (sequenceDesc->m_Flags & StudioSequenceDesc::LOOPING) != 0;
}
