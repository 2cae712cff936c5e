// The thin layer through which the model library asks the host's model cache
// for what it owns. The host is always named the model's cache handle, never
// the address of its data.
#include "host/hostinterfaces.h"
#include "studio/studio.h"

const IncludeModelIndex* StudioHeaderGetMergedModel(const StudioModelHeader* header)
{
    if (header->m_IncludeModelCount == 0)
        return nullptr;
    return g_pHostModelCache->IncludeIndex(header, header->CacheHandle());
}

const uint8_t* StudioHeaderGetDataBlock(const StudioModelHeader* header, int block, bool preload)
{
    return g_pHostModelCache->AnimationBlock(header->CacheHandle(), block, preload);
}

bool StudioHeaderQueryBlock(const StudioModelHeader* header, int block)
{
    return g_pHostModelCache->IsAnimationBlockAvailable(header->CacheHandle(), block);
}

int StudioHeaderListAutoPlaySequences(const StudioModelHeader* header, const uint16_t** sequences)
{
    return g_pHostModelCache->AutoPlaySequences(header->CacheHandle(), sequences);
}

StudioModelHeader* StudioHeaderFromCacheHandle(const IncludeGroup* group)
{
    return g_pHostModelCache->StudioHeader(ModelCacheHandle_t(group->m_CacheHandle & 0xFFFF));
}
