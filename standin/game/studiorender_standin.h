// The host's model-drawing renderers: the studio renderer and the model
// renderer. Each records what it is asked in its own list and in the render
// context's call log ("StudioRender.<call> ...", "ModelRender.<call> ..."),
// so that a test sees their calls in order with the context's own. A model
// draw asks the drawn renderable what the host's own draw asks of it, and
// keeps the answers, the bone matrices among them; a model with a mesh in
// the model cache is drawn into the frame too, posed by its first bone, lit
// at its corners by the lights and ambient light set and coloured by its
// mesh's colour times the modulation. While the render context only counts,
// neither keeps, logs nor draws anything.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/clientrenderable.h"
#include "host/flashlight.h"
#include "host/modelrender.h"
#include "host/studiorender.h"
#include "math/angles.h"
#include "math/lightdesc.h"
#include "math/matrix3x4.h"
#include "math/vector.h"

// What the stand-in's draw set-up hands the draw: room for the bones.
struct HostModelDrawSetup
{
    static constexpr int kMaxBones = 256;
    Matrix3x4 bones[kMaxBones];
};

namespace standin {

class ModelCache;
class RenderContext;
struct ModelMesh;

class StudioRender final : public IHostStudioRender
{
public:
    // Meshes come from the cache when one is given.
    explicit StudioRender(RenderContext& log, const ModelCache* meshes = nullptr) : m_Log(log), m_pMeshes(meshes) {}

    void ClearAllFlashlights() override;
    void AddFlashlight(IHostMaterial* material, void* data, const HostFlashlightState& state, int parameter,
                       IHostTexture* depthTexture) override;
    void SetLocalLights(int count, const LightSourceDesc* lights) override;
    void SetAmbientLightColors(const Vec3* colours) override;
    void SetColorModulation(const float* rgb) override;
    void SetAlphaModulation(float alpha) override;
    void DrawModel(void* results, const HostModelDrawInfo& info, HostModelDrawSetup* setup, float* flexWeights,
                   float* flexDelayedWeights, const Vec3& lightingOrigin, int flags) override;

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
    // The lights and modulation set last.
    const std::vector<LightSourceDesc>& LocalLights() const { return m_LocalLights; }
    const std::array<Vec3, 6>& AmbientLight() const { return m_Ambient; }
    const std::array<float, 4>& Modulation() const { return m_Modulation; }

    // One model draw: what the renderable answered, with the model matrix
    // of the render context at the time.
    struct ModelDraw
    {
        const IClientUnknown* unknown;       // position 1
        Vec3 origin;                         // position 2
        EulerAngles angles;                  // position 3
        const HostModel* model;              // position 9
        bool bonesBuilt;                     // position 14
        // Every bone slot after position 14; a slot it did not write keeps
        // kUnwrittenBone in every element.
        std::vector<Matrix3x4> bones;
        Vec3 renderBounds[2];                // position 18
        Vec3 worldBounds[2];                 // position 19
        Vec3 shadowBounds[2];                // position 20
        Matrix3x4 transform;                 // position 33
        std::array<float, 16> modelMatrix;
        std::array<float, 4> modulation;     // r, g, b, alpha in force
    };
    static constexpr float kUnwrittenBone = -12345.0f;
    const std::vector<ModelDraw>& ModelDraws() const { return m_ModelDraws; }

private:
    bool IsRecording() const;
    // A call line, formatted as printf does, kept and logged unless the
    // context only counts.
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void DrawMesh(const ModelMesh& mesh, const Matrix3x4& meshToWorld);
    // The light reaching a surface of the world-space normal, per channel.
    Vec3 LightFor(const Vec3& normal) const;

    RenderContext& m_Log;
    const ModelCache* m_pMeshes;
    std::vector<std::string> m_Calls;
    std::vector<Flashlight> m_Flashlights;
    std::vector<LightSourceDesc> m_LocalLights;
    std::array<Vec3, 6> m_Ambient{};
    std::array<float, 4> m_Modulation{{1.0f, 1.0f, 1.0f, 1.0f}};
    std::vector<ModelDraw> m_ModelDraws;
};

class ModelRender final : public IHostModelRender
{
public:
    explicit ModelRender(RenderContext& log) : m_Log(log) {}

    void ForcedMaterialOverride(IHostMaterial* material, HostMaterialOverride kind) override;
    // Puts the renderable in the draw record for the studio renderer's draw.
    HostModelDrawSetup* DrawModelSetup(IClientRenderable& renderable, int firstOption, int secondOption,
                                       HostModelDrawInfo& info, int lastOption) override;

    // Test hooks. While the render context only counts, the overrides are
    // not listed.
    struct Override
    {
        const IHostMaterial* material;
        HostMaterialOverride kind;
    };
    const std::vector<Override>& Overrides() const { return m_Overrides; }
    // The override in force: none with the normal kind.
    const Override& Current() const { return m_Current; }
    // Set-ups answer null, as for a model the host cannot draw (they do
    // for a renderable without a model in any case).
    void SetDrawSetupFails(bool fails) { m_bSetupFails = fails; }

    // The renderable a draw record names, or null.
    static IClientRenderable* RenderableOf(const HostModelDrawInfo& info);

private:
    RenderContext& m_Log;
    HostModelDrawSetup m_Setup;
    bool m_bSetupFails = false;
    std::vector<Override> m_Overrides;
    Override m_Current{nullptr, HOST_OVERRIDE_NORMAL};
};

}  // namespace standin
