// Headless model information: the models a test adds under a name, each
// with the handle the model cache keeps it under, and, once told where, the
// models of the game's files; every question is recorded.
#pragma once

#include <stdint.h>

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

class FileSystem;
class ModelCache;

class ModelInfo final : public IHostModelInfo
{
public:
    // The handle a model without cache data answers.
    static constexpr ModelCacheHandle_t kNoCacheHandle = 0xFFFF;

    const HostModel* FindOrLoadModel(const char* name) override;
    ModelCacheHandle_t GetCacheHandle(const HostModel* model) override;

    // Test hooks. A name added again keeps its model and takes the new handle.
    const HostModel* AddModel(const std::string& name, ModelCacheHandle_t cacheHandle);
    // From now on a name not added is looked for through the file system (a
    // search path of any id); a file that passes CheckModelFile goes into the
    // model cache, with its mesh, under a handle of its own, and is found by
    // its name from then on. Both must outlive this object's use.
    void LoadFilesThrough(const FileSystem& files, ModelCache& cache);
    // "<name>: <what is wrong>" for every model file that was refused.
    const std::vector<std::string>& RefusedFiles() const { return m_Refused; }
    // Every call, as "FindOrLoadModel <name>" or "GetCacheHandle <name>".
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }

private:
    // The model read from the file of that name, or null.
    const HostModel* LoadFile(const std::string& name);

    std::map<std::string, std::unique_ptr<HostModel>> m_Models;
    const FileSystem* m_pFiles = nullptr;
    ModelCache* m_pCache = nullptr;
    // The model data of the files read, which the cache hands out.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_FileData;
    ModelCacheHandle_t m_NextFileHandle = 1;
    std::vector<std::string> m_Refused;
    std::vector<std::string> m_Calls;
};

}  // namespace standin
