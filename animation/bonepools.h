// Scratch pools: lock-free lists of free blocks sized for 256 bones, from
// which bone setup and animation decoding take their per-call arrays and to
// which they return them before the call ends, so the allocator is only
// called while a pool is empty. Any thread may take and return blocks.
// Blocks are 16-byte aligned; a block waiting in a pool carries the list link
// in its first bytes.
#pragma once

#include <stddef.h>

#include "foundation/tslist.h"
#include "math/matrix3x4.h"
#include "math/quaternion.h"
#include "math/vector.h"

constexpr int kScratchPoolBones = 256;

extern CTSListBase g_BonePositionPool;  // 256 Vec3 per block
extern CTSListBase g_BoneRotationPool;  // 256 Quat per block
extern CTSListBase g_BoneMatrixPool;    // 256 Matrix3x4 per block

// A block of the pool, or a new one of the given size when the pool is
// empty; null only when the allocator refuses.
void* TakeScratchBlock(CTSListBase& pool, size_t bytes);
// Null is ignored.
void ReturnScratchBlock(CTSListBase& pool, void* block);
// Frees every block waiting in the pool (done for all three at unload).
void FreeScratchBlocks(CTSListBase& pool);
void FreeAllScratchPools();

inline Vec3* TakeBonePositions()
{
    return static_cast<Vec3*>(TakeScratchBlock(g_BonePositionPool, sizeof(Vec3) * kScratchPoolBones));
}
inline Quat* TakeBoneRotations()
{
    return static_cast<Quat*>(TakeScratchBlock(g_BoneRotationPool, sizeof(Quat) * kScratchPoolBones));
}
inline Matrix3x4* TakeBoneMatrices()
{
    return static_cast<Matrix3x4*>(TakeScratchBlock(g_BoneMatrixPool, sizeof(Matrix3x4) * kScratchPoolBones));
}
inline void ReturnBonePositions(Vec3* block)
{
    ReturnScratchBlock(g_BonePositionPool, block);
}
inline void ReturnBoneRotations(Quat* block)
{
    ReturnScratchBlock(g_BoneRotationPool, block);
}
inline void ReturnBoneMatrices(Matrix3x4* block)
{
    ReturnScratchBlock(g_BoneMatrixPool, block);
}

// One position block and one rotation block, returned when it goes away.
class ScratchPose
{
public:
    ScratchPose() : m_pPositions(TakeBonePositions()), m_pRotations(TakeBoneRotations()) {}
    ~ScratchPose()
    {
        ReturnBoneRotations(m_pRotations);
        ReturnBonePositions(m_pPositions);
    }
    ScratchPose(const ScratchPose&) = delete;
    ScratchPose& operator=(const ScratchPose&) = delete;

    // False when the allocator refused a block.
    bool IsValid() const { return m_pPositions && m_pRotations; }
    Vec3* Positions() const { return m_pPositions; }
    Quat* Rotations() const { return m_pRotations; }

private:
    Vec3* m_pPositions;
    Quat* m_pRotations;
};
