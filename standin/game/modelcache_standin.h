// Headless model cache: serves the model data that tests register in memory
// or the model information reads from files, keyed by cache handle, with the
// mesh the studio renderer draws of a model, and records what it was asked. Its draw locks count
// their depth, so that a test sees every lock given back, and go into the
// render context's call log too ("ModelCache.BeginLock"), where a test sees
// them in order with the draw they bracket.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/modelcache.h"
#include "standin/game/modelfile.h"

namespace standin {

class RenderContext;

class ModelCache final : public IHostModelCache
{
public:
    explicit ModelCache(RenderContext* lockLog = nullptr) : m_pLockLog(lockLog) {}

    StudioModelHeader* StudioHeader(ModelCacheHandle_t handle) override;
    const IncludeModelIndex* IncludeIndex(const StudioModelHeader* header, ModelCacheHandle_t handle) override;
    const uint8_t* AnimationBlock(ModelCacheHandle_t handle, int block, bool preload) override;
    bool IsAnimationBlockAvailable(ModelCacheHandle_t handle, int block) override;
    int AutoPlaySequences(ModelCacheHandle_t handle, const uint16_t** sequences) override;
    const int* CacheCounter(int which) override;
    void BeginLock() override;
    void EndLock() override;
    const void* ModelData(ModelCacheHandle_t handle) override;

    // Test hooks. The data stays the caller's; it must outlive its registration.
    void AddModel(ModelCacheHandle_t handle, StudioModelHeader* header, const IncludeModelIndex* includes = nullptr);
    // Forgets the model and moves the unload counter, as the cache does when it
    // unloads one.
    void RemoveModel(ModelCacheHandle_t handle);
    void BumpUnloadCounter() { ++m_UnloadCounter; }
    int UnloadCounter() const { return m_UnloadCounter; }
    // A block's data; it is answered only while available.
    void SetAnimationBlock(ModelCacheHandle_t handle, int block, const uint8_t* data, bool available = true);
    void SetAutoPlaySequences(ModelCacheHandle_t handle, std::vector<uint16_t> sequences);
    // The per-model record ModelData answers; its first integer is the value
    // given. A handle without one answers null.
    void SetModelData(ModelCacheHandle_t handle, int32_t firstValue);
    // The mesh drawn for a model; a model without one draws nothing.
    // Looking it up is the host's own business and is not recorded.
    void SetMesh(ModelCacheHandle_t handle, ModelMesh mesh);
    const ModelMesh* MeshOf(ModelCacheHandle_t handle) const;
    // Locks taken and not yet given back.
    int LockDepth() const { return m_LockDepth; }
    // EndLock calls with no lock taken.
    int UnbalancedUnlocks() const { return m_UnbalancedUnlocks; }

    // Every call, as "<operation> <handle>[ <block>[ preload]]".
    const std::vector<std::string>& Calls() const { return m_Calls; }
    size_t CallCount(const std::string& call) const;
    void ClearCalls() { m_Calls.clear(); }

private:
    struct Model
    {
        StudioModelHeader* header = nullptr;
        const IncludeModelIndex* includes = nullptr;
        std::vector<uint16_t> autoPlay;
    };
    // The cache's record of a model as the host keeps it: what the plug-in
    // reads leads, the rest is the host's own.
    struct ModelRecord
    {
        int32_t firstValue = 0;
        int32_t hostOwn[7] = {};
    };
    struct Block
    {
        const uint8_t* data = nullptr;
        bool available = false;
    };

    void Record(const char* operation, ModelCacheHandle_t handle, const char* detail = "");

    RenderContext* m_pLockLog;
    std::map<ModelCacheHandle_t, Model> m_Models;
    std::map<std::pair<ModelCacheHandle_t, int>, Block> m_Blocks;
    std::map<ModelCacheHandle_t, ModelRecord> m_ModelData;
    std::map<ModelCacheHandle_t, ModelMesh> m_Meshes;
    int m_UnloadCounter = 0;
    int m_LockDepth = 0;
    int m_UnbalancedUnlocks = 0;
    std::vector<std::string> m_Calls;
};

}  // namespace standin
