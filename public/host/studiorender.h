// The host's studio-model renderer, as far as the editor's passes use it:
// the projected lights that models drawn in the flashlight pass receive.
#pragma once

class IHostMaterial;
class IHostTexture;
struct HostFlashlightState;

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
};
