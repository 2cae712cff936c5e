/*
 * Answers model lookups by name from a map, and falls back to reading a model file once a file
 * system and a cache have been set. A file that passes the check gets an unused handle, its data
 * and mesh go into the cache, and its name enters the map, so later lookups stop there. A refused
 * file leaves an error text instead.
 */
#include "standin/game/modelinfo_standin.h"

#include <fstream>
#include <iterator>

#include "standin/game/filesystem_standin.h"
#include "standin/game/modelcache_standin.h"

namespace standin {

const HostModel* ModelInfo::FindOrLoadModel(const char* name)
{
    const std::string key = name ? name : "";
    m_Calls.push_back("FindOrLoadModel " + key);
    const auto found = m_Models.find(key);
    if (found != m_Models.end())
        return found->second.get();
    return m_pFiles && m_pCache ? LoadFile(key) : nullptr;
}

ModelCacheHandle_t ModelInfo::GetCacheHandle(const HostModel* model)
{
    m_Calls.push_back("GetCacheHandle " + (model ? model->name : std::string("(none)")));
    return model ? model->cacheHandle : kNoCacheHandle;
}

const HostModel* ModelInfo::AddModel(const std::string& name, ModelCacheHandle_t cacheHandle)
{
    // An existing object is updated in place, so pointers handed out earlier stay valid.
    std::unique_ptr<HostModel>& model = m_Models[name];
    if (!model)
        model = std::make_unique<HostModel>();
    model->name = name;
    model->cacheHandle = cacheHandle;
    return model.get();
}

void ModelInfo::LoadFilesThrough(const FileSystem& files, ModelCache& cache)
{
    m_pFiles = &files;
    m_pCache = &cache;
}

const HostModel* ModelInfo::LoadFile(const std::string& name)
{
    const std::string path = m_pFiles->Resolve(name.c_str(), nullptr, false);
    if (path.empty())
        return nullptr;
    std::ifstream file(path, std::ios::binary);
    auto data = std::make_unique<std::vector<uint8_t>>(std::istreambuf_iterator<char>(file),
                                                       std::istreambuf_iterator<char>());
    std::string error;
    if (!file.good() && !file.eof())
        error = "cannot be read";
    else if (!CheckModelFile(data->data(), data->size(), &error))
        error = "not a model file: " + error;
    if (!error.empty())
    {
        // A refused name stays out of the map, so asking again reads the file again and adds
        // another entry.
        m_Refused.push_back(name + ": " + error);
        return nullptr;
    }

    // The map is ordered by name, so each new candidate is compared with all models: with 1 and 2
    // in use, the passes try 1, 2 and then 3.
    bool taken = true;
    while (taken)
    {
        taken = m_NextFileHandle == kNoCacheHandle;
        for (const auto& model : m_Models)
            taken = taken || model.second->cacheHandle == m_NextFileHandle;
        if (taken)
            ++m_NextFileHandle;
    }
    const ModelCacheHandle_t handle = m_NextFileHandle++;
    m_pCache->AddModel(handle, reinterpret_cast<StudioModelHeader*>(data->data()));
    m_pCache->SetMesh(handle, ReadModelMesh(data->data(), data->size()));
    // Moving the pointer leaves the bytes where they are, so the address given to the cache stays
    // good.
    m_FileData.push_back(std::move(data));
    return AddModel(name, handle);
}

}  // namespace standin
