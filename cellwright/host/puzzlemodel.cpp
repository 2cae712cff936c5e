// Drawing an editor model, posing it for the host's renderer, and the
// answers it gives the host's renderable interfaces.
#include "cellwright/host/puzzlemodel.h"

#include <string.h>

#include <initializer_list>

#include "animation/bonetoworld.h"
#include "animation/posesetup.h"
#include "animation/sequenceinfo.h"
#include "cellwright/host/cellwright.h"
#include "host/hostinterfaces.h"
#include "math/mathlib_init.h"

namespace {

// Bounds no chamber reaches, in map units.
constexpr float kUnboundedExtent = 8000.0f;

// The bone mask is this bit moved up by the host's per-model value.
constexpr int kFirstBoneMaskBit = 0x400;
// 0x400 << 21 is the highest bit of a 32-bit int; a value taken from host
// data beyond that would shift out of the int.
constexpr int kMaxBoneMaskShift = 21;

// The host's clock, which sequences that follow time play by.
float HostFrameTime()
{
    return g_pHostFrameGlobals ? float(g_pHostFrameGlobals->CurrentTime()) : 0.0f;
}

}  // namespace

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
