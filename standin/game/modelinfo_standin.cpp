#include "standin/game/modelinfo_standin.h"

namespace standin {

const HostModel* ModelInfo::FindOrLoadModel(const char* name)
{
    const std::string key = name ? name : "";
    m_Calls.push_back("FindOrLoadModel " + key);
    const auto found = m_Models.find(key);
    return found == m_Models.end() ? nullptr : found->second.get();
}

ModelCacheHandle_t ModelInfo::GetCacheHandle(const HostModel* model)
{
    m_Calls.push_back("GetCacheHandle " + (model ? model->name : std::string("(none)")));
    return model ? model->cacheHandle : kNoCacheHandle;
}

const HostModel* ModelInfo::AddModel(const std::string& name, ModelCacheHandle_t cacheHandle)
{
    std::unique_ptr<HostModel>& model = m_Models[name];
    if (!model)
        model = std::make_unique<HostModel>();
    model->name = name;
    model->cacheHandle = cacheHandle;
    return model.get();
}

}  // namespace standin
