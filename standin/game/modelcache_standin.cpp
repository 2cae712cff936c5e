/*
 * Answers model queries from tables keyed by cache handle, which tests or other host code fill
 * beforehand. Queries for model data are written to the call list before the lookup, so misses are
 * recorded as well. Headers, include indexes and block data are held as plain pointers to the
 * caller's memory, while sequences, meshes and records are stored here.
 */
#include "standin/game/modelcache_standin.h"

#include <algorithm>

#include "standin/game/render_standin.h"

namespace standin {

void ModelCache::Record(const char* operation, ModelCacheHandle_t handle, const char* detail)
{
    // The detail brings its own leading space: handle 7, block 2 with preload becomes
    // "AnimationBlock 7 2 preload".
    m_Calls.push_back(std::string(operation) + " " + std::to_string(handle) + detail);
}

size_t ModelCache::CallCount(const std::string& call) const
{
    // Whole strings are compared, so "AnimationBlock 7 2" does not count the preload calls.
    return size_t(std::count(m_Calls.begin(), m_Calls.end(), call));
}

StudioModelHeader* ModelCache::StudioHeader(ModelCacheHandle_t handle)
{
    Record("StudioHeader", handle);
    auto found = m_Models.find(handle);
    return found == m_Models.end() ? nullptr : found->second.header;
}

const IncludeModelIndex* ModelCache::IncludeIndex(const StudioModelHeader* header, ModelCacheHandle_t handle)
{
    Record("IncludeIndex", handle);
    auto found = m_Models.find(handle);
    // The header must be the one registered for this handle; a header from an earlier registration
    // gets null.
    if (found == m_Models.end() || found->second.header != header)
        return nullptr;
    return found->second.includes;
}

const uint8_t* ModelCache::AnimationBlock(ModelCacheHandle_t handle, int block, bool preload)
{
    const std::string detail = " " + std::to_string(block) + (preload ? " preload" : "");
    Record("AnimationBlock", handle, detail.c_str());
    auto found = m_Blocks.find({handle, block});
    return found != m_Blocks.end() && found->second.available ? found->second.data : nullptr;
}

bool ModelCache::IsAnimationBlockAvailable(ModelCacheHandle_t handle, int block)
{
    const std::string detail = " " + std::to_string(block);
    Record("IsAnimationBlockAvailable", handle, detail.c_str());
    auto found = m_Blocks.find({handle, block});
    return found != m_Blocks.end() && found->second.available;
}

int ModelCache::AutoPlaySequences(ModelCacheHandle_t handle, const uint16_t** sequences)
{
    Record("AutoPlaySequences", handle);
    auto found = m_Models.find(handle);
    // An unknown model and one without sequences get the same answer. Otherwise the pointer leads
    // into the stored vector and holds until the sequences are replaced or the model is removed.
    if (found == m_Models.end() || found->second.autoPlay.empty())
    {
        *sequences = nullptr;
        return 0;
    }
    *sequences = found->second.autoPlay.data();
    return int(found->second.autoPlay.size());
}

const int* ModelCache::CacheCounter(int which)
{
    // Hands out the counter's address, so a caller can keep it and see later unloads without
    // asking again.
    return which == 0 ? &m_UnloadCounter : nullptr;
}

void ModelCache::BeginLock()
{
    m_Calls.push_back("BeginLock");
    if (m_pLockLog)
        m_pLockLog->LogCall("ModelCache.BeginLock");
    ++m_LockDepth;
}

void ModelCache::EndLock()
{
    m_Calls.push_back("EndLock");
    if (m_pLockLog)
        m_pLockLog->LogCall("ModelCache.EndLock");
    // Depth never goes below 0: one BeginLock and two EndLocks leave depth 0 and one unbalanced
    // unlock.
    if (m_LockDepth == 0)
        ++m_UnbalancedUnlocks;
    else
        --m_LockDepth;
}

const void* ModelCache::ModelData(ModelCacheHandle_t handle)
{
    Record("ModelData", handle);
    auto found = m_ModelData.find(handle);
    return found == m_ModelData.end() ? nullptr : &found->second;
}

void ModelCache::SetModelData(ModelCacheHandle_t handle, int32_t firstValue)
{
    // Creates the record if needed. An existing one keeps its address, so a pointer from ModelData
    // sees the new value.
    m_ModelData[handle].firstValue = firstValue;
}

void ModelCache::SetMesh(ModelCacheHandle_t handle, ModelMesh mesh) { m_Meshes[handle] = std::move(mesh); }

const ModelMesh* ModelCache::MeshOf(ModelCacheHandle_t handle) const
{
    auto found = m_Meshes.find(handle);
    return found == m_Meshes.end() ? nullptr : &found->second;
}

void ModelCache::AddModel(ModelCacheHandle_t handle, StudioModelHeader* header, const IncludeModelIndex* includes)
{
    // Adding a known handle again replaces header and includes but keeps its sequences.
    Model& model = m_Models[handle];
    model.header = header;
    model.includes = includes;
}

void ModelCache::RemoveModel(ModelCacheHandle_t handle)
{
    // Blocks, records and meshes under this handle stay. The counter moves even if the handle was
    // unknown.
    m_Models.erase(handle);
    ++m_UnloadCounter;
}

void ModelCache::SetAnimationBlock(ModelCacheHandle_t handle, int block, const uint8_t* data, bool available)
{
    m_Blocks[{handle, block}] = Block{data, available};
}

void ModelCache::SetAutoPlaySequences(ModelCacheHandle_t handle, std::vector<uint16_t> sequences)
{
    // For a handle not yet added, this makes an entry whose header is null until AddModel.
    m_Models[handle].autoPlay = std::move(sequences);
}

}  // namespace standin
