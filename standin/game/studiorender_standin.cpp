#include "standin/game/studiorender_standin.h"

#include <stdio.h>
#include <string.h>

#include "host/materials.h"
#include "standin/game/render_standin.h"

namespace standin {

void StudioRender::Record(const std::string& line)
{
    m_Calls.push_back(line);
    m_Log.LogCall("StudioRender." + line);
}

void StudioRender::ClearAllFlashlights()
{
    m_Flashlights.clear();
    Record("ClearAllFlashlights");
}

void StudioRender::AddFlashlight(IHostMaterial* material, void* data, const HostFlashlightState& state,
                                 int parameter, IHostTexture* depthTexture)
{
    m_Flashlights.push_back({state, parameter, depthTexture, !material && !data});
    char line[256];
    snprintf(line, sizeof(line), "AddFlashlight %s %s %d %s", NameOf(material), data ? "data" : "(none)", parameter,
             NameOf(depthTexture));
    Record(line);
}

void StudioRender::SetLocalLights(int count, const LightSourceDesc* lights)
{
    m_LocalLights.assign(lights, lights + (lights ? count : 0));
    Record("SetLocalLights " + std::to_string(count));
}

void StudioRender::SetAmbientLightColors(const Vec3* colours)
{
    for (size_t i = 0; i < m_Ambient.size(); ++i)
        m_Ambient[i] = colours[i];
    Record("SetAmbientLightColors");
}

void StudioRender::SetColorModulation(const float* rgb)
{
    for (int i = 0; i < 3; ++i)
        m_Modulation[size_t(i)] = rgb[i];
    char line[128];
    snprintf(line, sizeof(line), "SetColorModulation %g %g %g", rgb[0], rgb[1], rgb[2]);
    Record(line);
}

void StudioRender::SetAlphaModulation(float alpha)
{
    m_Modulation[3] = alpha;
    char line[64];
    snprintf(line, sizeof(line), "SetAlphaModulation %g", alpha);
    Record(line);
}

void StudioRender::DrawModel(void* results, const HostModelDrawInfo& info, HostModelDrawSetup* setup,
                             float* flexWeights, float* flexDelayedWeights, const Vec3&, int flags)
{
    Record("DrawModel");
    IClientRenderable* renderable = ModelRender::RenderableOf(info);
    if (!renderable || !setup || results || flexWeights || flexDelayedWeights || flags != 0)
    {
        m_Log.Fault("a model draw without its set-up, or with options the stand-in does not know");
        return;
    }
    ModelDraw draw{};
    draw.unknown = renderable->GetClientUnknown();
    draw.origin = renderable->GetRenderOrigin();
    draw.angles = renderable->GetRenderAngles();
    draw.model = renderable->GetModel();
    for (Matrix3x4& bone : setup->bones)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                bone[row][column] = kUnwrittenBone;
    draw.bonesBuilt = renderable->SetupBones(setup->bones, HostModelDrawSetup::kMaxBones, 0, 0.0f);
    draw.bones.assign(setup->bones, setup->bones + HostModelDrawSetup::kMaxBones);
    renderable->GetRenderBounds(&draw.renderBounds[0], &draw.renderBounds[1]);
    renderable->GetWorldSpaceBounds(&draw.worldBounds[0], &draw.worldBounds[1]);
    renderable->GetShadowBounds(&draw.shadowBounds[0], &draw.shadowBounds[1]);
    draw.transform = renderable->RenderableToWorldTransform();
    draw.modelMatrix = m_Log.Current(HOST_MATRIX_MODEL);
    draw.modulation = m_Modulation;
    m_ModelDraws.push_back(draw);
}

void ModelRender::ForcedMaterialOverride(IHostMaterial* material, HostMaterialOverride kind)
{
    m_Current = {material, kind};
    m_Overrides.push_back(m_Current);
    char line[256];
    snprintf(line, sizeof(line), "ModelRender.ForcedMaterialOverride %s %d", NameOf(material), int(kind));
    m_Log.LogCall(line);
}

HostModelDrawSetup* ModelRender::DrawModelSetup(IClientRenderable& renderable, int firstOption, int secondOption,
                                                HostModelDrawInfo& info, int lastOption)
{
    if (firstOption != 0 || secondOption != 0 || lastOption != 0)
        m_Log.Fault("DrawModelSetup: options the stand-in does not know");
    // As the host, a renderable without a model of its own cannot be drawn.
    const bool fails = m_bSetupFails || !renderable.GetModel();
    m_Log.LogCall(fails ? "ModelRender.DrawModelSetup (none)" : "ModelRender.DrawModelSetup");
    if (fails)
        return nullptr;
    IClientRenderable* stored = &renderable;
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
