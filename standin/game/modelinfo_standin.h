// Headless model information: the models a test adds under a name, each
// with the handle the model cache keeps it under; every question is recorded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/modelinfo.h"

// The game's model object as the stand-in keeps it.
struct HostModel
{
    std::string name;
    ModelCacheHandle_t cacheHandle;
};

namespace standin {

class ModelInfo final : public IHostModelInfo
{
public:
    // The handle a model without cache data answers.
    static constexpr ModelCacheHandle_t kNoCacheHandle = 0xFFFF;

    const HostModel* FindOrLoadModel(const char* name) override;
    ModelCacheHandle_t GetCacheHandle(const HostModel* model) override;

    // Test hooks. A name added again keeps its model and takes the new handle.
    const HostModel* AddModel(const std::string& name, ModelCacheHandle_t cacheHandle);
    // Every call, as "FindOrLoadModel <name>" or "GetCacheHandle <name>".
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }

private:
    std::map<std::string, std::unique_ptr<HostModel>> m_Models;
    std::vector<std::string> m_Calls;
};

}  // namespace standin
