// The scratch pools: reuse of returned blocks, concurrent use and release of
// every waiting block; and the bone-setup console variables.
#include "animation/bonepools.h"

#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <thread>
#include <vector>

#include "animation/bonesetupvars.h"
#include "tests/support/runtimefixture.h"

namespace {

// The scratch pools are global and keep returned blocks after a test ends. Emptying them on both
// sides of each test gives it a known start, with a count of 0 in each pool, and leaves no waiting
// block behind to look like a leak.
class BonePoolTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        // Runs before the base set-up. A block left waiting from before the start would be in a
        // pool's Count() but not in LiveBlocksSinceStart(), and the thread test needs those two to
        // agree.
        FreeAllScratchPools();
        RuntimeTest::SetUp();
    }
    void TearDown() override
    {
        // Has to come before the base tear-down, so that the waiting blocks are freed while the
        // runtime fixture is still up.
        FreeAllScratchPools();
        RuntimeTest::TearDown();
    }
};

TEST_F(BonePoolTest, ReturnedBlockIsTheNextOneTaken)
{
    const int64_t allocsBefore = keeltest::GetAllocStats().totalAllocs;
    Vec3* positions = TakeBonePositions();
    Quat* rotations = TakeBoneRotations();
    Matrix3x4* matrices = TakeBoneMatrices();
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(rotations, nullptr);
    ASSERT_NE(matrices, nullptr);
    // All three pools were empty, so each take had to allocate one block.
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocsBefore + 3);
    for (const void* block : {static_cast<const void*>(positions), static_cast<const void*>(rotations),
                              static_cast<const void*>(matrices)})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // Every byte of a block is the caller's: the last bone of each is writable.
    memset(&positions[kScratchPoolBones - 1], 0, sizeof(Vec3));
    memset(&rotations[kScratchPoolBones - 1], 0, sizeof(Quat));
    memset(&matrices[kScratchPoolBones - 1], 0, sizeof(Matrix3x4));

    // The return puts the block on the pool's list and the next take hands out the very same
    // address. The count goes 1 and then 0, and the allocation total stays at three.
    ReturnBoneMatrices(matrices);
    EXPECT_EQ(g_BoneMatrixPool.Count(), 1);
    EXPECT_EQ(TakeBoneMatrices(), matrices);
    EXPECT_EQ(g_BoneMatrixPool.Count(), 0);
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocsBefore + 3);

    ReturnBonePositions(positions);
    ReturnBoneRotations(rotations);
    ReturnBoneMatrices(matrices);
    // Returning null is ignored: the count is still 1 from the real block.
    ReturnBoneMatrices(nullptr);
    EXPECT_EQ(g_BoneMatrixPool.Count(), 1);
}

TEST_F(BonePoolTest, ReleasingEmptiesThePoolsAndKeepsTheChangeCount)
{
    ReturnBoneMatrices(TakeBoneMatrices());
    // This take reuses the block returned just above, so one block waits although the pool has
    // changed several times.
    ReturnBoneMatrices(TakeBoneMatrices());
    const int sequence = g_BoneMatrixPool.Sequence();
    FreeAllScratchPools();
    EXPECT_EQ(g_BoneMatrixPool.Count(), 0);
    // Emptying the pool must not set its change count back, though the block count drops to 0.
    EXPECT_EQ(g_BoneMatrixPool.Sequence(), sequence);
    ExpectAllocationsBalanced();
}

TEST_F(BonePoolTest, ThreadsTakingAndReturningLoseNoBlock)
{
    // Each thread holds at most one block from each pool at a time, so four threads can never need
    // more than four. The 2000 rounds give takes and returns many chances to overlap.
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value, because the loop goes on changing t while the
        // thread runs.
        threads.emplace_back([t] {
            for (int round = 0; round < kRounds; ++round)
            {
                Vec3* positions = TakeBonePositions();
                Quat* rotations = TakeBoneRotations();
                Matrix3x4* matrices = TakeBoneMatrices();
                // Mark the blocks as this thread's while it holds them.
                positions[1].x = float(t);
                matrices[1].m[0][0] = float(t);
                ReturnBoneMatrices(matrices);
                ReturnBoneRotations(rotations);
                ReturnBonePositions(positions);
            }
        });
    }
    // The counts below mean something only once every thread has finished. A std::thread must also
    // be joined before it is destroyed, or the program terminates.
    for (std::thread& thread : threads)
        thread.join();

    // No block was handed to two threads at once, so no more than one block
    // per thread was ever needed, and every block came back.
    for (CTSListBase* pool : {&g_BonePositionPool, &g_BoneRotationPool, &g_BoneMatrixPool})
    {
        EXPECT_GE(pool->Count(), 1);
        EXPECT_LE(pool->Count(), kThreads);
    }
    // Ties the allocator's view to the pools' view. A lost block would still be live but in no
    // pool, making the left side larger; a block listed twice would make the right side larger.
    EXPECT_EQ(LiveBlocksSinceStart(),
              int64_t(g_BonePositionPool.Count() + g_BoneRotationPool.Count() + g_BoneMatrixPool.Count()));

    std::set<void*> distinct;
    std::vector<Matrix3x4*> taken;
    // Read once before the loop, since every take lowers Count().
    const int waiting = g_BoneMatrixPool.Count();
    for (int i = 0; i < waiting; ++i)
    {
        taken.push_back(TakeBoneMatrices());
        distinct.insert(taken.back());
    }
    // The set drops repeated addresses, so a block linked into the list twice would leave it
    // smaller than the number taken.
    EXPECT_EQ(int(distinct.size()), waiting);
    // The blocks go back so that TearDown can free them through the pools.
    for (Matrix3x4* block : taken)
        ReturnBoneMatrices(block);
}

TEST(BoneSetupVarsTest, DefaultsAndHelpTexts)
{
    struct Case
    {
        const ConVar* var;
        const char* name;
        const char* value;
        const char* help;
    };
    // cl_simdbones and cl_use_simd_bones are two separate variables with opposite defaults, so
    // mixing them up fails here. BlendBonesMode has no help text.
    const Case cases[] = {
        {&anim_3wayblend, "anim_3wayblend", "1", "Toggle the 3-way animation blending code."},
        {&cl_simdbones, "cl_simdbones", "0", "Use SIMD bone setup."},
        {&cl_use_simd_bones, "cl_use_simd_bones", "1", "1 use SIMD bones 0 use scalar bones."},
        {&BlendBonesMode, "BlendBonesMode", "2", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.var->Name(), c.name);
        EXPECT_STREQ(c.var->GetString(), c.value) << c.name;
        // A null help text is compared as an empty one, so a variable without help passes
        // whichever of the two it reports.
        EXPECT_STREQ(c.var->HelpText() ? c.var->HelpText() : "", c.help) << c.name;
        EXPECT_TRUE(c.var->HasFlag(0x2000)) << c.name;
        EXPECT_FALSE(c.var->IsRegisteredWithHost()) << c.name;
    }
}

}  // namespace
