// The bone cache: block layout, look-ups, invalidation and eviction under the
// process-wide budget.
#include "animation/bonecache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "standin/game/headlessgame.h"
#include "studio/studio.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

using studiotest::StudioModelBuilder;
using studiotest::StudioModelData;

// A model whose bone i has flags (i < flags.size() ? flags[i] : 0).
std::unique_ptr<StudioModelData> BuildModel(int bones, const std::vector<int>& flags)
{
    // Each bone's parent is the one before it, so the model is a single chain and bone 0 gets
    // parent -1, the root. Flags past the end of the vector read as 0, so a test need only list
    // flags up to the last bone it cares about.
    StudioModelBuilder builder("cached");
    for (int i = 0; i < bones; ++i)
        builder.Bone(i - 1, i < int(flags.size()) ? flags[i] : 0);
    return builder.Build();
}

// TearDown puts this budget back after a test has lowered it. The eviction test's arithmetic also
// rests on it.
constexpr unsigned kBoneCacheLimit = 131072;

// Owns the models and headers that the caches are built from and hides the set-up behind Hdr and
// Create. The manager is shared by the whole process, so what a test leaves in it, caches or a
// changed limit, would reach the next test; TearDown undoes both.
class BoneCacheTest : public RuntimeTest
{
protected:
    // The manager's entry store grows on first use and keeps its size; grow
    // it before any test counts allocations.
    static void SetUpTestSuite()
    {
        for (int i = 0; i < 16; ++i)
            BoneCacheManager().AllocateEntry(false);
        // Drops the sixteen unpinned entries but not the grown store. The eviction test creates
        // ten caches, which fit in it without further growth.
        BoneCacheManager().DiscardEverything();
    }

    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Binding comes after the base set-up and unbinding before the base tear-down, so the game
        // is bound only while the runtime fixture is up.
        m_Game.Bind();
    }
    void TearDown() override
    {
        // Caches go first, while the headers they were created from still exist.
        BoneCacheManager().DiscardEverything();
        BoneCacheManager().SetLimit(kBoneCacheLimit);
        // Headers go before models, because each CStudioHdr was constructed on the Header() of a
        // model in m_Models.
        m_Hdrs.clear();
        m_Models.clear();
        m_Game.Unbind();
        RuntimeTest::TearDown();
    }

    // Matrices whose translation x names their bone.
    static std::vector<Matrix3x4> NumberedMatrices(int bones)
    {
        // The matrices start as all zeros, so after a copy m[0][3] alone tells which bone a matrix
        // came from. Bone 7, for example, carries 7.0 there.
        std::vector<Matrix3x4> matrices(size_t(bones), Matrix3x4{});
        for (int i = 0; i < bones; ++i)
            matrices[size_t(i)].m[0][3] = float(i);
        return matrices;
    }

    // The fixture owns the result and the pointer is good until TearDown. A later call may make
    // the vectors grow, but that moves only the unique_ptrs, not the headers, so earlier pointers
    // stay valid.
    CStudioHdr* Hdr(int bones, const std::vector<int>& flags)
    {
        m_Models.push_back(BuildModel(bones, flags));
        m_Hdrs.push_back(std::make_unique<CStudioHdr>(m_Models.back()->Header(), nullptr));
        return m_Hdrs.back().get();
    }

    // Expects matrices in model bone order, one for each bone of hdr. Returns INVALID_DATA_HANDLE
    // when no cache could be made.
    DataHandle_t Create(CStudioHdr* hdr, std::vector<Matrix3x4>& matrices, float time, int mask)
    {
        return CreateBoneCache(bonecacheparams_t{hdr, matrices.data(), time, mask});
    }

    standin::HeadlessGame m_Game;
    // Declared before m_Hdrs so that, should the members be destroyed while still filled, the
    // headers go first.
    std::vector<std::unique_ptr<StudioModelData>> m_Models;
    std::vector<std::unique_ptr<CStudioHdr>> m_Hdrs;
};

TEST_F(BoneCacheTest, BlockHoldsTheMaskedBonesBehindBothTables)
{
    // Bones 3 and 7 match the mask; bone 0 is always kept.
    CStudioHdr* hdr = Hdr(10, {0, 0, 0, 0x4, 0x1, 0, 0, 0x6});
    std::vector<Matrix3x4> matrices = NumberedMatrices(10);
    const DataHandle_t handle = Create(hdr, matrices, 2.5f, 0x4);
    ASSERT_NE(handle, INVALID_DATA_HANDLE);

    CBoneCache* cache = LookupBoneCache(handle, false);
    ASSERT_NE(cache, nullptr);
    // Offsets are measured from the cache object itself, since header, tables and matrices share
    // one block.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(cache);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // Three bones are kept: 0, 3 and 7. The first table starts at byte 20 and takes 10 * 2 = 20
    // bytes, the second 3 * 2 = 6 bytes from byte 40, ending at 46. Rounded up to 16 the matrices
    // start at 48, and 3 * 48 = 144 bytes more make 192.
    EXPECT_EQ(cache->Size(), 192u);
    EXPECT_EQ(cache->CachedBoneCount(), 3);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(cache->MatrixArray()) - block, 48);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(cache->ModelToCachedTable()) - block, 20);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(cache->CachedToModelTable()) - block, 40);
    EXPECT_EQ(cache->TimeStamp(), 2.5f);
    EXPECT_EQ(cache->BoneMask(), 0x4);
    EXPECT_EQ(BoneCacheManager().BytesUsed(), 192u);

    // Kept bones get slots in ascending bone order, and -1 marks a bone with no slot. Bone 7
    // counts because 0x6 shares the bit 0x4 with the mask; bone 4, with flag 0x1, does not.
    const int16_t expectedModelToCached[10] = {0, -1, -1, 1, -1, -1, -1, 2, -1, -1};
    for (int bone = 0; bone < 10; ++bone)
        EXPECT_EQ(cache->ModelToCachedTable()[bone], expectedModelToCached[bone]) << bone;
    EXPECT_EQ(cache->CachedToModelTable()[1], 3);
    EXPECT_EQ(cache->CachedToModelTable()[2], 7);

    ASSERT_NE(cache->CachedBone(7), nullptr);
    EXPECT_EQ(cache->CachedBone(7)->m[0][3], 7.0f);
    EXPECT_EQ(cache->CachedBone(4), nullptr);
    // Index 10 is one past the last bone and -1 one before the first. Both must answer null
    // instead of reading beside the table.
    EXPECT_EQ(cache->CachedBone(10), nullptr);
    EXPECT_EQ(cache->CachedBone(-1), nullptr);
}

TEST_F(BoneCacheTest, MaskSelectingNothingStillCachesBoneZero)
{
    // Every bone has a flag, but flag & 0 is 0 for each, so bone 0 is here only through the rule
    // that it is always kept.
    CStudioHdr* hdr = Hdr(4, {0x1, 0x1, 0x1, 0x1});
    std::vector<Matrix3x4> matrices = NumberedMatrices(4);
    CBoneCache* cache = LookupBoneCache(Create(hdr, matrices, 0.0f, 0), false);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->CachedBoneCount(), 1);
    EXPECT_NE(cache->CachedBone(0), nullptr);
    EXPECT_EQ(cache->CachedBone(1), nullptr);
}

TEST_F(BoneCacheTest, ReadingBackFillsOnlyTheCachedBones)
{
    CStudioHdr* hdr = Hdr(5, {0, 0x2, 0, 0x2, 0});
    std::vector<Matrix3x4> matrices = NumberedMatrices(5);
    CBoneCache* cache = LookupBoneCache(Create(hdr, matrices, 1.0f, 0x2), false);
    ASSERT_NE(cache, nullptr);

    std::vector<Matrix3x4> out(5, Matrix3x4{});
    // The value -1 matches no bone number, so an entry still holding it afterwards was not
    // written.
    for (Matrix3x4& matrix : out)
        matrix.m[0][3] = -1.0f;
    cache->ReadCachedBones(out.data());
    const float expected[5] = {0.0f, 1.0f, -1.0f, 3.0f, -1.0f};
    for (int bone = 0; bone < 5; ++bone)
        EXPECT_EQ(out[size_t(bone)].m[0][3], expected[bone]) << bone;

    // These pointers lead into the cache's own block, not to copies, so they are no use once the
    // cache is freed. A bone that is not cached gets null.
    const Matrix3x4* pointers[5];
    cache->ReadCachedBonePointers(pointers, 5);
    EXPECT_EQ(pointers[1], cache->CachedBone(1));
    EXPECT_EQ(pointers[2], nullptr);
    // A shorter pointer array is never written past its end.
    const Matrix3x4* two[2];
    cache->ReadCachedBonePointers(two, 2);
    EXPECT_EQ(two[1], cache->CachedBone(1));

    // UpdateBones takes the matrices in model order, like creation, picks out the cached bones and
    // replaces the time stamp. The block and the choice of bones stay as they were.
    matrices[3].m[0][3] = 30.0f;
    cache->UpdateBones(matrices.data(), 5, 4.0f);
    EXPECT_EQ(cache->CachedBone(3)->m[0][3], 30.0f);
    EXPECT_EQ(cache->TimeStamp(), 4.0f);
    // The age is compared with the allowed 0.1: at 4.05 the cache is 0.05 old and passes, at 4.5
    // it is 0.5 old and fails.
    EXPECT_TRUE(cache->IsValid(4.05f, 0.1f));
    EXPECT_FALSE(cache->IsValid(4.5f, 0.1f));
}

TEST_F(BoneCacheTest, PinnedLookupsKeepTheCacheUntilReleased)
{
    CStudioHdr* hdr = Hdr(2, {});
    std::vector<Matrix3x4> matrices = NumberedMatrices(2);
    const DataHandle_t handle = Create(hdr, matrices, 0.0f, 0);
    // Passing true takes a pin that must be paired with a ReleaseBoneCache. The look-ups with
    // false below take none, which is why a single release is enough to let the cache go.
    CBoneCache* pinned = LookupBoneCache(handle, true);
    ASSERT_NE(pinned, nullptr);

    // A pinned cache survives a squeeze of the budget to nothing.
    BoneCacheManager().SetLimit(0);
    BoneCacheManager().TrimToLimit();
    EXPECT_EQ(LookupBoneCache(handle, false), pinned);
    // Releasing the last pin trims to the limit, which frees it.
    ReleaseBoneCache(handle);
    EXPECT_EQ(LookupBoneCache(handle, false), nullptr);
}

// Invalidation marks a cache as stale without freeing it: the handle still finds the block, but
// its stamp becomes -1. At time 7.0 that makes it 8 old, far over the 0.1 allowed. A call with the
// cache's own time changes nothing.
TEST_F(BoneCacheTest, InvalidationSparesACacheOfTheSameTime)
{
    CStudioHdr* hdr = Hdr(3, {});
    std::vector<Matrix3x4> matrices = NumberedMatrices(3);
    const DataHandle_t handle = Create(hdr, matrices, 7.0f, 0);

    InvalidateBoneCache(handle, 7.0f);
    EXPECT_EQ(LookupBoneCache(handle, false)->TimeStamp(), 7.0f);
    InvalidateBoneCache(handle, 7.5f);
    EXPECT_EQ(LookupBoneCache(handle, false)->TimeStamp(), -1.0f);
    EXPECT_FALSE(LookupBoneCache(handle, false)->IsValid(7.0f, 0.1f));
}

TEST_F(BoneCacheTest, OldestCacheIsEvictedWhenTheBudgetRunsOut)
{
    // 256 bones, all cached: 13344 bytes a block, so nine fit in 131072
    // bytes and the tenth makes room by evicting the first.
    CStudioHdr* hdr = Hdr(256, std::vector<int>(256, 0x1));
    std::vector<Matrix3x4> matrices = NumberedMatrices(256);
    std::vector<DataHandle_t> handles;
    // Ten blocks would need 133440 bytes, over the limit of 131072, while nine need 120096.
    // Creation order and time stamps run the same way, so handles[0] is the oldest by either
    // measure.
    for (int i = 0; i < 10; ++i)
        handles.push_back(Create(hdr, matrices, float(i), 0x1));

    EXPECT_EQ(LookupBoneCache(handles[0], false), nullptr);
    for (int i = 1; i < 10; ++i)
        EXPECT_NE(LookupBoneCache(handles[size_t(i)], false), nullptr) << i;
    EXPECT_EQ(BoneCacheManager().BytesUsed(), 9u * 13344u);

    // A destroyed cache's handle is refused by every function.
    DestroyBoneCache(handles[5]);
    // The stale handle must neither find another cache nor alter the byte count. The second
    // DestroyBoneCache must not subtract the 13344 bytes again, so eight blocks remain on the
    // books.
    EXPECT_EQ(LookupBoneCache(handles[5], true), nullptr);
    InvalidateBoneCache(handles[5], 1.0f);
    ReleaseBoneCache(handles[5]);
    DestroyBoneCache(handles[5]);
    EXPECT_EQ(BoneCacheManager().BytesUsed(), 8u * 13344u);
}

// 256 bones still get a cache, as the eviction test shows; 257 is the first count refused.
TEST_F(BoneCacheTest, ModelBeyondTheScratchTablesGetsNoCache)
{
    CStudioHdr* hdr = Hdr(257, {});
    std::vector<Matrix3x4> matrices = NumberedMatrices(257);
    // Taken after the model and matrices are built, so the only allocations it could reveal are
    // those of the refused Create.
    const int64_t before = keeltest::GetAllocStats().totalAllocs;
    EXPECT_EQ(Create(hdr, matrices, 0.0f, 0), INVALID_DATA_HANDLE);
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, before);
    EXPECT_EQ(BoneCacheManager().BytesUsed(), 0u);
}

TEST_F(BoneCacheTest, FullEntryStoreAnswersZeroAndFreesTheBlock)
{
    CStudioHdr* hdr = Hdr(2, {});
    std::vector<Matrix3x4> matrices = NumberedMatrices(2);
    // Fill every entry the store can index with a pinned entry of no resource.
    while (BoneCacheManager().AllocateEntry(true) != CDataManagerBase::InvalidEntry())
    {
    }
    // Taken once the store is full, so the store's growth is not counted. Live blocks are compared
    // rather than total allocations, because a block may be allocated and freed again on the
    // failing path.
    const int64_t liveBefore = keeltest::GetAllocStats().liveBlocks;
    EXPECT_EQ(Create(hdr, matrices, 0.0f, 0), INVALID_DATA_HANDLE);
    EXPECT_EQ(keeltest::GetAllocStats().liveBlocks, liveBefore);
    EXPECT_EQ(BoneCacheManager().BytesUsed(), 0u);
    // The store's own growth stays for the rest of the process.
    SkipBalanceCheck();
}

}  // namespace
