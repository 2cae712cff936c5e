// The host's model cache: it owns every loaded model's data, the include-model
// index and the animation data blocks. Models are named by their 16-bit cache
// handle, never by the address of their data.
#pragma once

#include <stdint.h>

struct StudioModelHeader;
struct IncludeModelIndex;

typedef uint16_t ModelCacheHandle_t;

class IHostModelCache
{
public:
    virtual ~IHostModelCache() = default;

    // The model data of a handle, or null when the handle has none.
    virtual StudioModelHeader* StudioHeader(ModelCacheHandle_t handle) = 0;
    // The include index of a model; stays put while the model is loaded.
    virtual const IncludeModelIndex* IncludeIndex(const StudioModelHeader* header, ModelCacheHandle_t handle) = 0;
    // An animation data block, or null while it is not available; with
    // preload the cache may start loading it.
    virtual const uint8_t* AnimationBlock(ModelCacheHandle_t handle, int block, bool preload) = 0;
    // Whether AnimationBlock would answer the block without waiting.
    virtual bool IsAnimationBlockAvailable(ModelCacheHandle_t handle, int block) = 0;
    // The model's flagged sequences: count, and the cache's own list of them.
    virtual int AutoPlaySequences(ModelCacheHandle_t handle, const uint16_t** sequences) = 0;
    // A counter of the cache (0: the one that moves when models are unloaded).
    virtual const int* CacheCounter(int which) = 0;
    // Brackets a model draw: the cache keeps what a draw reads until the
    // matching EndLock.
    virtual void BeginLock() = 0;
    virtual void EndLock() = 0;
    // The cache's own record of a model, or null when the handle has none.
    // Its first 32-bit integer sets which bones a draw poses.
    virtual const void* ModelData(ModelCacheHandle_t handle) = 0;
};
