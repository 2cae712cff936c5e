// The host's model renderer, as far as the editor's passes use it.
#pragma once

class IClientRenderable;
class IHostMaterial;
struct HostModelDrawInfo;
struct HostModelDrawSetup;

// How a forced material replaces the models' own (the host's numbers).
enum HostMaterialOverride
{
    HOST_OVERRIDE_NORMAL = 0,
    HOST_OVERRIDE_DEPTH_WRITE = 2,
};

class IHostModelRender
{
public:
    virtual ~IHostModelRender() = default;

    // Every model drawn from now on uses the material in the given way; a
    // null material with the depth-write kind draws depth only, and the
    // normal kind ends the override.
    virtual void ForcedMaterialOverride(IHostMaterial* material, HostMaterialOverride kind) = 0;
    // Readies a renderable's model for one draw of the studio renderer and
    // fills the draw record; null when the model cannot be drawn. The zero
    // arguments are the host's options the editor leaves off.
    virtual HostModelDrawSetup* DrawModelSetup(IClientRenderable& renderable, int firstOption, int secondOption,
                                               HostModelDrawInfo& info, int lastOption) = 0;
};
