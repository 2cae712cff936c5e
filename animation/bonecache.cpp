/*
 * Packs the matrices of the bones a mask selects into one allocated block and reaches it through
 * handles of a global data manager. Creation builds two index tables on the stack, sizes and
 * allocates the block, fills it and attaches it; later calls turn the handle back into a pointer.
 * Bulk copies walk the cached-to-model table, while single-bone queries go through the
 * model-to-cached one. One mutex covers creation, lookup, destruction and invalidation, but not
 * release.
 */
#include "animation/bonecache.h"

#include <new>

#include <string.h>

#include "foundation/alignedalloc.h"
#include "studio/studio.h"

// TableBase() starts the tables at sizeof(CBoneCache), while MatrixOffsetFor has the 20 built into
// its 35, so a larger header could push the tables into the matrices.
static_assert(sizeof(CBoneCache) == 20, "the tables of a bone cache start at byte 20");

namespace {

constexpr unsigned kBoneCacheBudget = 0x20000;
constexpr int kEstimatedBytesPerBone = 52;

CBoneCacheManager g_BoneCacheManager(kBoneCacheBudget);
CThreadFastMutex g_BoneCacheMutex;

class CBoneCacheScope
{
public:
    CBoneCacheScope() { g_BoneCacheMutex.Lock(); }
    ~CBoneCacheScope() { g_BoneCacheMutex.Unlock(); }
    CBoneCacheScope(const CBoneCacheScope&) = delete;
    CBoneCacheScope& operator=(const CBoneCacheScope&) = delete;
};

// 20 bytes of fields plus both tables, rounded up to 16.
unsigned MatrixOffsetFor(int modelBones, int cachedBones)
{
    // The 35 is the 20 header bytes plus 15 for rounding up: with 10 model and 5 cached bones the
    // tables end at byte 50, and 65 & ~15 puts the matrices at 64.
    return unsigned(2 * modelBones + 2 * cachedBones + 35) & ~15u;
}

// Bone 0 is always cached, so a cache never comes out empty.
int BuildCacheTables(const CStudioHdr& hdr, int boneMask, int16_t* modelToCached, int16_t* cachedToModel)
{
    int cached = 0;
    for (int bone = 0; bone < hdr.BoneCount(); ++bone)
    {
        // With four bones of which only bone 2 matches the mask, modelToCached becomes 0, -1, 1,
        // -1 and cachedToModel 0, 2.
        if (bone == 0 || (hdr.BoneFlags(bone) & boneMask) != 0)
        {
            modelToCached[bone] = int16_t(cached);
            cachedToModel[cached++] = int16_t(bone);
        }
        else
        {
            modelToCached[bone] = -1;
        }
    }
    return cached;
}

}  // namespace

// ---- CBoneCache --------------------------------------------------------------------

CBoneCache::CBoneCache()
    : m_TimeStamp(0.0f), m_BoneMask(0), m_Size(0), m_CachedBoneCount(0), m_MatrixOffset(0), m_CachedToModelOffset(0),
      m_Unused(0)
{
}

void CBoneCache::Build(const bonecacheparams_t& params, unsigned size, const int16_t* modelToCached,
                       const int16_t* cachedToModel, int cachedCount)
{
    const int modelBones = params.pStudioHdr->BoneCount();
    m_CachedBoneCount = uint16_t(cachedCount);
    m_Size = size;
    m_TimeStamp = params.curtime;
    m_BoneMask = params.boneMask;
    // Must be set before the second memcpy, because CachedToModelTable() adds it to the table
    // base; ModelBoneCount() is derived from it too.
    m_CachedToModelOffset = uint16_t(2 * modelBones);
    memcpy(ModelToCachedTable(), modelToCached, sizeof(int16_t) * size_t(modelBones));
    memcpy(CachedToModelTable(), cachedToModel, sizeof(int16_t) * size_t(cachedCount));
    // UpdateBones finds the matrices through this offset, so it has to be in place first. With 256
    // bones, all cached, it is 1056, which fits 16 bits.
    m_MatrixOffset = uint16_t(MatrixOffsetFor(modelBones, cachedCount));
    UpdateBones(params.pBoneToWorld, modelBones, params.curtime);
}

void CBoneCache::UpdateBones(const Matrix3x4* boneToWorld, int modelBoneCount, float time)
{
    Matrix3x4* cachedMatrices = MatrixArray();
    const int16_t* cachedToModel = CachedToModelTable();
    for (int i = 0; i < m_CachedBoneCount; ++i)
    {
        // Bones beyond the caller's array keep their previous matrices, though the time stamp
        // still moves on.
        if (cachedToModel[i] < modelBoneCount)
            cachedMatrices[i] = boneToWorld[cachedToModel[i]];
    }
    m_TimeStamp = time;
}

Matrix3x4* CBoneCache::CachedBone(int modelBone)
{
    if (modelBone < 0 || modelBone >= ModelBoneCount())
        return nullptr;
    const int cached = ModelToCachedTable()[modelBone];
    return cached >= 0 ? &MatrixArray()[cached] : nullptr;
}

void CBoneCache::ReadCachedBones(Matrix3x4* boneToWorld) const
{
    const Matrix3x4* cachedMatrices = MatrixArray();
    const int16_t* cachedToModel = CachedToModelTable();
    // Entries of bones that are not cached stay as they were, and the array must reach the highest
    // cached bone.
    for (int i = 0; i < m_CachedBoneCount; ++i)
        boneToWorld[cachedToModel[i]] = cachedMatrices[i];
}

void CBoneCache::ReadCachedBonePointers(const Matrix3x4** bones, int count)
{
    for (int i = 0; i < count; ++i)
        bones[i] = nullptr;
    const Matrix3x4* cachedMatrices = MatrixArray();
    const int16_t* cachedToModel = CachedToModelTable();
    for (int i = 0; i < m_CachedBoneCount; ++i)
    {
        if (cachedToModel[i] < count)
            bones[cachedToModel[i]] = &cachedMatrices[i];
    }
}

Matrix3x4* CBoneCache::MatrixArray()
{
    return reinterpret_cast<Matrix3x4*>(reinterpret_cast<uint8_t*>(this) + m_MatrixOffset);
}

const Matrix3x4* CBoneCache::MatrixArray() const
{
    return reinterpret_cast<const Matrix3x4*>(reinterpret_cast<const uint8_t*>(this) + m_MatrixOffset);
}

int16_t* CBoneCache::ModelToCachedTable()
{
    return reinterpret_cast<int16_t*>(TableBase());
}

const int16_t* CBoneCache::ModelToCachedTable() const
{
    return reinterpret_cast<const int16_t*>(TableBase());
}

int16_t* CBoneCache::CachedToModelTable()
{
    return reinterpret_cast<int16_t*>(TableBase() + m_CachedToModelOffset);
}

const int16_t* CBoneCache::CachedToModelTable() const
{
    return reinterpret_cast<const int16_t*>(TableBase() + m_CachedToModelOffset);
}

void CBoneCache::DestroyResource()
{
    // The object was built by placement new in an aligned block, so destructor and free are
    // separate steps, and the pointer is dead afterwards.
    this->~CBoneCache();
    MemAlloc_FreeAligned16(this);
}

// ---- Global bone-cache functions ---------------------------------------------------

int BoneCacheEstimatedSize(const bonecacheparams_t& params)
{
    return params.pStudioHdr->BoneCount() * kEstimatedBytesPerBone;
}

CBoneCacheManager& BoneCacheManager()
{
    return g_BoneCacheManager;
}

DataHandle_t CreateBoneCache(const bonecacheparams_t& params)
{
    const CStudioHdr& hdr = *params.pStudioHdr;
    if (hdr.BoneCount() > kMaxCachedModelBones)
        return INVALID_DATA_HANDLE;

    CBoneCacheScope scope;
    // Room is made before allocating, from an estimate that counts every bone whatever the mask.
    g_BoneCacheManager.MakeRoom(unsigned(BoneCacheEstimatedSize(params)));

    int16_t modelToCached[kMaxCachedModelBones];
    int16_t cachedToModel[kMaxCachedModelBones];
    const int cached = BuildCacheTables(hdr, params.boneMask, modelToCached, cachedToModel);
    const unsigned size = MatrixOffsetFor(hdr.BoneCount(), cached) + unsigned(sizeof(Matrix3x4)) * unsigned(cached);
    void* block = MemAlloc_AllocAligned16(size);
    if (!block)
        return INVALID_DATA_HANDLE;
    CBoneCache* cache = new (block) CBoneCache;
    cache->Build(params, size, modelToCached, cachedToModel, cached);

    // Held across both calls, so taking the entry and attaching the cache to it form one step.
    g_BoneCacheManager.LockManager();
    const CDataManagerBase::EntryIndex_t entry = g_BoneCacheManager.AllocateEntry(false);
    const DataHandle_t handle = g_BoneCacheManager.AttachResource(entry, cache, size);
    g_BoneCacheManager.UnlockManager();
    // A full entry store leaves the block with us.
    if (handle == INVALID_DATA_HANDLE)
        cache->DestroyResource();
    return handle;
}

CBoneCache* LookupBoneCache(DataHandle_t handle, bool pin)
{
    CBoneCacheScope scope;
    // The mutex is released on return, so a caller that keeps using the pointer needs the pin to
    // hold off eviction.
    void* resource = pin ? g_BoneCacheManager.PinResource(handle) : g_BoneCacheManager.FetchResource(handle);
    return static_cast<CBoneCache*>(resource);
}

void ReleaseBoneCache(DataHandle_t handle)
{
    g_BoneCacheManager.UnpinResource(handle);
    g_BoneCacheManager.TrimToLimit();
}

void DestroyBoneCache(DataHandle_t handle)
{
    CBoneCacheScope scope;
    g_BoneCacheManager.DiscardResource(handle);
}

void InvalidateBoneCache(DataHandle_t handle, float time)
{
    CBoneCacheScope scope;
    CBoneCache* cache = static_cast<CBoneCache*>(g_BoneCacheManager.FetchResource(handle));
    // Invalidating sets the stamp to -1, so IsValid(5, 0.1) then compares 6 with 0.1 and fails.
    if (cache && cache->TimeStamp() != time)
        cache->Invalidate();
}

void BoneCacheLock()
{
    // This is the mutex CBoneCacheScope takes, so other threads' creations and lookups wait until
    // BoneCacheUnlock.
    g_BoneCacheMutex.Lock();
}

void BoneCacheUnlock()
{
    g_BoneCacheMutex.Unlock();
}
