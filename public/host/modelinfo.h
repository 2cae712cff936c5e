// The game's model information: finds models by name, loading them on first
// use, and tells where each one's data lies in the host model cache.
#pragma once

#include "host/modelcache.h"

// The host's own model object; only the host looks inside it.
struct HostModel;

class IHostModelInfo
{
public:
    virtual ~IHostModelInfo() = default;

    // The named model, loaded when it is not yet; null when the game has no
    // model of that name.
    virtual const HostModel* FindOrLoadModel(const char* name) = 0;
    // The handle under which the model cache keeps the model's data.
    virtual ModelCacheHandle_t GetCacheHandle(const HostModel* model) = 0;
};
