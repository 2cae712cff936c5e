/*
 * Keeps what a model draw depends on and turns a draw into recorded answers and lit triangles.
 * ModelRender::DrawModelSetup writes the renderable's address into the caller's draw info and
 * hands out a bone buffer; StudioRender::DrawModel reads the address back and has the renderable
 * fill that buffer. Lights, ambient light and modulation act on the draws that follow them, so
 * they have to be set first. The setters store their values even while the shared render context
 * only counts.
 */
#include "standin/game/studiorender_standin.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "host/materials.h"
#include "host/modelinfo.h"
#include "standin/game/modelcache_standin.h"
#include "standin/game/modelinfo_standin.h"
#include "standin/game/render_standin.h"

namespace standin {

namespace {

// The fourth column is the translation: with a first row of 2, 0, 0, 5 the point (3, 0, 0) lands
// at x = 2 * 3 + 5 = 11.
Vec3 TransformPoint(const Matrix3x4& m, const float p[3])
{
    return Vec3(m[0][0] * p[0] + m[0][1] * p[1] + m[0][2] * p[2] + m[0][3],
                m[1][0] * p[0] + m[1][1] * p[1] + m[1][2] * p[2] + m[1][3],
                m[2][0] * p[0] + m[2][1] * p[1] + m[2][2] * p[2] + m[2][3]);
}

// The bone matrix scales model units down to the world's; a normal keeps only
// its direction.
Vec3 TransformNormal(const Matrix3x4& m, const float n[3])
{
    // The fourth column is left out, since moving a model does not turn its normals.
    const Vec3 turned(m[0][0] * n[0] + m[0][1] * n[1] + m[0][2] * n[2], m[1][0] * n[0] + m[1][1] * n[1] + m[1][2] * n[2],
                      m[2][0] * n[0] + m[2][1] * n[1] + m[2][2] * n[2]);
    const float length = sqrtf(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z);
    // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero vector is returned as it is, which
    // avoids dividing by zero.
    return length > 0.0f ? Vec3(turned.x / length, turned.y / length, turned.z / length) : turned;
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

bool StudioRender::IsRecording() const { return !m_Log.IsCounting(); }

void StudioRender::Record(const char* format, ...)
{
    // While the context only counts, a benchmark measures the editor's
    // drawing rather than this log: nothing is even formatted.
    if (!IsRecording())
        return;
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    // A line over 255 characters is cut to fit, still with its terminating null.
    vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    m_Calls.push_back(line);
    // The list keeps the bare line and the log a prefixed one: "SetLocalLights 2" is logged as
    // "StudioRender.SetLocalLights 2".
    m_Log.LogCall(std::string("StudioRender.") + line);
}

void StudioRender::ClearAllFlashlights()
{
    m_Flashlights.clear();
    Record("ClearAllFlashlights");
}

void StudioRender::AddFlashlight(IHostMaterial* material, void* data, const HostFlashlightState& state,
                                 int parameter, IHostTexture* depthTexture)
{
    // The last field is true only when material and data are both null.
    m_Flashlights.push_back({state, parameter, depthTexture, !material && !data});
    Record("AddFlashlight %s %s %d %s", NameOf(material), data ? "data" : "(none)", parameter, NameOf(depthTexture));
}

void StudioRender::SetLocalLights(int count, const LightSourceDesc* lights)
{
    // A null array gives an empty range whatever the count, so it clears the lights; the count is
    // still logged as passed.
    m_LocalLights.assign(lights, lights + (lights ? count : 0));
    Record("SetLocalLights %d", count);
}

void StudioRender::SetAmbientLightColors(const Vec3* colours)
{
    // Reads six colours, so the caller must pass at least that many, in the order LightFor picks
    // them by.
    for (size_t i = 0; i < m_Ambient.size(); ++i)
        m_Ambient[i] = colours[i];
    Record("SetAmbientLightColors");
}

void StudioRender::SetColorModulation(const float* rgb)
{
    // Only the first three slots change; the alpha in the fourth stays as SetAlphaModulation left
    // it.
    for (int i = 0; i < 3; ++i)
        m_Modulation[size_t(i)] = rgb[i];
    Record("SetColorModulation %g %g %g", rgb[0], rgb[1], rgb[2]);
}

void StudioRender::SetAlphaModulation(float alpha)
{
    m_Modulation[3] = alpha;
    Record("SetAlphaModulation %g", double(alpha));
}

void StudioRender::DrawModel(void* results, const HostModelDrawInfo& info, HostModelDrawSetup* setup,
                             float* flexWeights, float* flexDelayedWeights, const Vec3&, int flags)
{
    // Recorded ahead of the checks, so a refused draw shows in the log too.
    Record("DrawModel");
    IClientRenderable* renderable = ModelRender::RenderableOf(info);
    if (!renderable || !setup || results || flexWeights || flexDelayedWeights || flags != 0)
    {
        m_Log.Fault("a model draw without its set-up, or with options the stand-in does not know");
        return;
    }
    // While the context only counts, nothing of the draw is kept: a
    // benchmark's frames would otherwise grow the record without end.
    const bool recording = IsRecording();
    ModelDraw draw{};
    draw.unknown = renderable->GetClientUnknown();
    draw.origin = renderable->GetRenderOrigin();
    draw.angles = renderable->GetRenderAngles();
    draw.model = renderable->GetModel();
    if (recording)
        for (Matrix3x4& bone : setup->bones)
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    bone[row][column] = kUnwrittenBone;
    // Has to follow the fill above: the buffer is reused from draw to draw, and a slot left alone
    // here would otherwise show an earlier draw's matrix instead of kUnwrittenBone.
    draw.bonesBuilt = renderable->SetupBones(setup->bones, HostModelDrawSetup::kMaxBones, 0, 0.0f);
    // The renderable is asked all a game's renderer asks it, kept or not.
    renderable->GetRenderBounds(&draw.renderBounds[0], &draw.renderBounds[1]);
    renderable->GetWorldSpaceBounds(&draw.worldBounds[0], &draw.worldBounds[1]);
    renderable->GetShadowBounds(&draw.shadowBounds[0], &draw.shadowBounds[1]);
    draw.transform = renderable->RenderableToWorldTransform();
    if (recording)
    {
        // Copies every slot, as the next set-up hands out the same buffer.
        draw.bones.assign(setup->bones, setup->bones + HostModelDrawSetup::kMaxBones);
        draw.modelMatrix = m_Log.Current(HOST_MATRIX_MODEL);
        draw.modulation = m_Modulation;
        m_ModelDraws.push_back(draw);
    }

    // Nor is the mesh lit: a counting context draws no frame.
    const ModelMesh* mesh =
        recording && m_pMeshes && draw.model ? m_pMeshes->MeshOf(draw.model->cacheHandle) : nullptr;
    // Bone 0 places the whole mesh, so without built bones there is no pose to draw it in.
    if (mesh && draw.bonesBuilt)
        DrawMesh(*mesh, setup->bones[0]);
}

Vec3 StudioRender::LightFor(const Vec3& normal) const
{
    // The ambient light comes from +x, -x, +y, -y, +z and -z, each weighted
    // by the square of the normal's part along it.
    const float parts[3] = {normal.x, normal.y, normal.z};
    // The sum is not capped here; DrawMesh caps it once colour and modulation are multiplied in.
    Vec3 light(0, 0, 0);
    for (size_t axis = 0; axis < 3; ++axis)
    {
        // Each axis has two entries, the positive side first. A normal of (0.6, 0, -0.8) takes
        // 0.36 of entry 0 and 0.64 of entry 5; the weights of a unit normal add up to 1.
        const Vec3& from = m_Ambient[axis * 2 + (parts[axis] < 0.0f ? 1 : 0)];
        const float weight = parts[axis] * parts[axis];
        light = Vec3(light.x + from.x * weight, light.y + from.y * weight, light.z + from.z * weight);
    }
    for (const LightSourceDesc& source : m_LocalLights)
    {
        if (source.m_Kind != LIGHTKIND_DIRECTIONAL)
            continue;
        const float length = sqrtf(Dot(source.m_Direction, source.m_Direction));
        // Dividing by the length makes the strength depend on the angle alone: normal (0, 0, 1)
        // and direction (0, 0, 2) give 2 / 2 = 1. Negative results count as 0, so a source never
        // takes light away.
        const float facing = length > 0.0f ? std::max(0.0f, Dot(normal, source.m_Direction) / length) : 0.0f;
        light = Vec3(light.x + source.m_Color.x * facing, light.y + source.m_Color.y * facing,
                     light.z + source.m_Color.z * facing);
    }
    return light;
}

void StudioRender::DrawMesh(const ModelMesh& mesh, const Matrix3x4& meshToWorld)
{
    std::vector<RenderContext::ShadedCorner> corners;
    corners.reserve(mesh.triangles.size() * 3);
    for (const std::array<int32_t, 3>& triangle : mesh.triangles)
    {
        for (int32_t index : triangle)
        {
            // The index is not checked, so a mesh must only name vertices it has.
            const ModelMesh::Vertex& vertex = mesh.vertices[size_t(index)];
            const Vec3 place = TransformPoint(meshToWorld, vertex.position);
            const Vec3 light = LightFor(TransformNormal(meshToWorld, vertex.normal));
            const float lit[3] = {light.x, light.y, light.z};
            RenderContext::ShadedCorner corner{{place.x, place.y, place.z}, {}};
            // A colour of 200 at modulation 0.5 under light 3 comes to 300 and is capped at 255.
            for (size_t channel = 0; channel < 3; ++channel)
                corner.colour[channel] = std::min(255.0, double(mesh.colour[channel]) * double(m_Modulation[channel]) *
                                                             double(lit[channel]));
            // Light plays no part in alpha, and modulation above 1 cannot raise it: 128 at 0.5
            // gives 64, at 2 it stays 128.
            corner.colour[3] = double(mesh.colour[3]) * double(std::min(1.0f, m_Modulation[3]));
            corners.push_back(corner);
        }
    }
    m_Log.DrawShadedTriangles(corners);
}

void ModelRender::ForcedMaterialOverride(IHostMaterial* material, HostMaterialOverride kind)
{
    m_Current = {material, kind};
    // While the context only counts, the override is kept for the draws
    // alone, neither listed nor logged.
    if (m_Log.IsCounting())
        return;
    m_Overrides.push_back(m_Current);
    char line[256];
    snprintf(line, sizeof(line), "ModelRender.ForcedMaterialOverride %s %d", NameOf(material), int(kind));
    m_Log.LogCall(line);
}

HostModelDrawSetup* ModelRender::DrawModelSetup(IClientRenderable& renderable, int firstOption, int secondOption,
                                                HostModelDrawInfo& info, int lastOption)
{
    // Unlike DrawModel's check, this one reports the fault and carries on with the set-up.
    if (firstOption != 0 || secondOption != 0 || lastOption != 0)
        m_Log.Fault("DrawModelSetup: options the stand-in does not know");
    // As the host, a renderable without a model of its own cannot be drawn.
    const bool fails = m_bSetupFails || !renderable.GetModel();
    if (!m_Log.IsCounting())
        m_Log.LogCall(fails ? "ModelRender.DrawModelSetup (none)" : "ModelRender.DrawModelSetup");
    if (fails)
        return nullptr;
    IClientRenderable* stored = &renderable;
    // Only the address is stored, so the renderable must outlive the draw that uses this record.
    memcpy(info.bytes, &stored, sizeof(stored));
    return &m_Setup;
}

IClientRenderable* ModelRender::RenderableOf(const HostModelDrawInfo& info)
{
    IClientRenderable* renderable = nullptr;
    memcpy(&renderable, info.bytes, sizeof(renderable));
    return renderable;
}

}  // namespace standin
