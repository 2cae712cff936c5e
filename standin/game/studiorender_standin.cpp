#include "standin/game/studiorender_standin.h"

#include <stdio.h>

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

void ModelRender::ForcedMaterialOverride(IHostMaterial* material, HostMaterialOverride kind)
{
    m_Current = {material, kind};
    m_Overrides.push_back(m_Current);
    char line[256];
    snprintf(line, sizeof(line), "ModelRender.ForcedMaterialOverride %s %d", NameOf(material), int(kind));
    m_Log.LogCall(line);
}

}  // namespace standin
