// The host's studio-model renderer, as far as the editor uses it: the
// projected lights that models drawn in the flashlight pass receive, and the
// lights, modulation and draw of one studio model.
#pragma once

class IHostMaterial;
class IHostTexture;
struct HostFlashlightState;
struct LightSourceDesc;
struct Vec3;

// What the model renderer fills in for one studio-model draw and the studio
// renderer reads back; the layout is the host's, the editor only zeroes the
// record and hands it on.
struct HostModelDrawInfo
{
    unsigned char bytes[480];
};

// The model renderer's answer to a draw set-up, which the draw takes back.
struct HostModelDrawSetup;

class IHostStudioRender
{
public:
    virtual ~IHostStudioRender() = default;

    // Forgets every projected light registered so far.
    virtual void ClearAllFlashlights() = 0;
    // Registers a projected light for the models drawn next; the material
    // and data are the host's options, null for the plain light.
    virtual void AddFlashlight(IHostMaterial* material, void* data, const HostFlashlightState& state,
                               int parameter, IHostTexture* depthTexture) = 0;

    // The local lights of the models drawn next: count of them, or 0 and null.
    virtual void SetLocalLights(int count, const LightSourceDesc* lights) = 0;
    // The ambient light of the models drawn next, one colour for each axis
    // direction: +x, -x, +y, -y, +z, -z.
    virtual void SetAmbientLightColors(const Vec3* colours) = 0;
    // Scales the colour (three factors) and opacity of the models drawn next.
    virtual void SetColorModulation(const float* rgb) = 0;
    virtual void SetAlphaModulation(float alpha) = 0;
    // Draws a model the model renderer has set up. During the draw the host
    // asks the model's renderable for its place, bounds and bones. The
    // results, flex weights and lighting origin are options the editor does
    // not use: null, null, null and the origin; flags 0.
    virtual void DrawModel(void* results, const HostModelDrawInfo& info, HostModelDrawSetup* setup,
                           float* flexWeights, float* flexDelayedWeights, const Vec3& lightingOrigin, int flags) = 0;
};
