// The hash the key-values code's name caches file names under.
#pragma once

#include <stddef.h>
#include <stdint.h>

// FNV-1a over the name's bytes: cheap for the short names of tree text.
inline uint32_t HashKeyName(const char* name, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return hash;
}
