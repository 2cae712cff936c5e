// Bone cache: the bone-to-world matrices of a model for one point in time,
// kept in one compact 16-byte aligned block that holds only the bones a bone
// mask selects. Blocks live in a budgeted data manager (131072 bytes) and are
// reached through its handles, so a cache evicted for room simply stops
// answering.
//
// Block layout (offsets from the start of the block):
//   0  float   time stamp (-1 once invalidated)
//   4  int     bone mask
//   8  uint32  block size in bytes
//   12 uint16  cached bone count
//   14 uint16  offset of the matrices
//   16 uint16  offset of the cached-to-model table from 20
//   20         model-to-cached table (int16 per model bone, -1 when not cached)
//   ...        cached-to-model table (int16 per cached bone)
//   matrices   Matrix3x4 per cached bone, 16-byte aligned
#pragma once

#include <stdint.h>

#include "animation/datamanager.h"
#include "keel/threadtools.h"
#include "math/matrix3x4.h"

class CStudioHdr;

struct bonecacheparams_t
{
    CStudioHdr* pStudioHdr;
    Matrix3x4* pBoneToWorld;  // indexed by model bone
    float curtime;
    int boneMask;
};

// The creation tables are built in fixed scratch tables of this many bones;
// a larger model gets no cache.
constexpr int kMaxCachedModelBones = 256;

class CBoneCache
{
public:
    CBoneCache();

    void Build(const bonecacheparams_t& params, unsigned size, const int16_t* modelToCached,
               const int16_t* cachedToModel, int cachedCount);
    void UpdateBones(const Matrix3x4* boneToWorld, int modelBoneCount, float time);

    // Null for a bone that is not cached or not in the model.
    Matrix3x4* CachedBone(int modelBone);
    void ReadCachedBones(Matrix3x4* boneToWorld) const;
    void ReadCachedBonePointers(const Matrix3x4** bones, int count);
    bool IsValid(float time, float tolerance) const { return time - m_TimeStamp <= tolerance; }

    Matrix3x4* MatrixArray();
    const Matrix3x4* MatrixArray() const;
    int16_t* ModelToCachedTable();
    const int16_t* ModelToCachedTable() const;
    int16_t* CachedToModelTable();
    const int16_t* CachedToModelTable() const;

    int ModelBoneCount() const { return m_CachedToModelOffset / 2; }
    int CachedBoneCount() const { return m_CachedBoneCount; }
    float TimeStamp() const { return m_TimeStamp; }
    int BoneMask() const { return m_BoneMask; }
    void Invalidate() { m_TimeStamp = kInvalidTimeStamp; }

    // What the data manager asks of a resource.
    unsigned Size() const { return m_Size; }
    void DestroyResource();

    static constexpr float kInvalidTimeStamp = -1.0f;

private:
    uint8_t* TableBase() { return reinterpret_cast<uint8_t*>(this) + sizeof(CBoneCache); }
    const uint8_t* TableBase() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(CBoneCache); }

    float m_TimeStamp;
    int m_BoneMask;
    uint32_t m_Size;
    uint16_t m_CachedBoneCount;
    uint16_t m_MatrixOffset;
    uint16_t m_CachedToModelOffset;
    [[maybe_unused]] uint16_t m_Unused;  // keeps the stored header size
};

typedef CDataManager<CBoneCache, bonecacheparams_t, CBoneCache*, CThreadFastMutex> CBoneCacheManager;

int BoneCacheEstimatedSize(const bonecacheparams_t& params);

// Handle of a new cache, or 0 when none was made (a model of more than 256
// bones, a refused allocation or a full manager).
DataHandle_t CreateBoneCache(const bonecacheparams_t& params);
// Pinning keeps the cache from eviction until ReleaseBoneCache.
CBoneCache* LookupBoneCache(DataHandle_t handle, bool pin);
void ReleaseBoneCache(DataHandle_t handle);
void DestroyBoneCache(DataHandle_t handle);
// A cache made for another time than the given one is marked invalid.
void InvalidateBoneCache(DataHandle_t handle, float time);
void BoneCacheLock();
void BoneCacheUnlock();

// The process-wide manager behind the functions above.
CBoneCacheManager& BoneCacheManager();
