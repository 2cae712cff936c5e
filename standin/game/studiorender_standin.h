// The host's model-drawing renderers: the studio renderer and the model
// renderer. Each records what it is asked in its own list and in the render
// context's call log ("StudioRender.<call> ...", "ModelRender.<call> ..."),
// so that a test sees their calls in order with the context's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/flashlight.h"
#include "host/modelrender.h"
#include "host/studiorender.h"

namespace standin {

class RenderContext;

class StudioRender final : public IHostStudioRender
{
public:
    explicit StudioRender(RenderContext& log) : m_Log(log) {}

    void ClearAllFlashlights() override;
    void AddFlashlight(IHostMaterial* material, void* data, const HostFlashlightState& state, int parameter,
                       IHostTexture* depthTexture) override;

    // Test hooks.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    // The lights registered since the last clear, states copied.
    struct Flashlight
    {
        HostFlashlightState state;
        int parameter;
        const IHostTexture* depthTexture;
        bool plain;  // no material and no data
    };
    const std::vector<Flashlight>& Flashlights() const { return m_Flashlights; }

private:
    void Record(const std::string& line);

    RenderContext& m_Log;
    std::vector<std::string> m_Calls;
    std::vector<Flashlight> m_Flashlights;
};

class ModelRender final : public IHostModelRender
{
public:
    explicit ModelRender(RenderContext& log) : m_Log(log) {}

    void ForcedMaterialOverride(IHostMaterial* material, HostMaterialOverride kind) override;

    // Test hooks.
    struct Override
    {
        const IHostMaterial* material;
        HostMaterialOverride kind;
    };
    const std::vector<Override>& Overrides() const { return m_Overrides; }
    // The override in force: none with the normal kind.
    const Override& Current() const { return m_Current; }

private:
    RenderContext& m_Log;
    std::vector<Override> m_Overrides;
    Override m_Current{nullptr, HOST_OVERRIDE_NORMAL};
};

}  // namespace standin
