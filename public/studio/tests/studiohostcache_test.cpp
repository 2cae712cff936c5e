// The model library's calls of the host model cache.
#include "studio/tests/studioscene.h"

namespace studiotest {
namespace {

class StudioHostCacheTest : public StudioSceneTest
{
};

TEST_F(StudioHostCacheTest, IncludeIndexIsAskedOnlyForModelsWithIncludes)
{
    EXPECT_EQ(StudioHeaderGetMergedModel(Scene().combined->Header()), &Scene().combinedIndex);
    EXPECT_EQ(Cache().Calls(), (std::vector<std::string>{"IncludeIndex 1"}));

    Cache().ClearCalls();
    EXPECT_EQ(StudioHeaderGetMergedModel(Scene().extra->Header()), nullptr);
    EXPECT_TRUE(Cache().Calls().empty());
}

TEST_F(StudioHostCacheTest, AnimationBlocksPassTheHandleAndTheHostsAnswer)
{
    const uint8_t blockData[4] = {1, 2, 3, 4};
    Cache().SetAnimationBlock(1, 2, blockData);
    Cache().SetAnimationBlock(1, 3, blockData, false);
    const StudioModelHeader* header = Scene().combined->Header();

    EXPECT_EQ(StudioHeaderGetDataBlock(header, 2, false), blockData);
    EXPECT_EQ(StudioHeaderGetDataBlock(header, 3, true), nullptr);
    EXPECT_TRUE(StudioHeaderQueryBlock(header, 2));
    EXPECT_FALSE(StudioHeaderQueryBlock(header, 3));
    EXPECT_EQ(Cache().Calls(), (std::vector<std::string>{"AnimationBlock 1 2", "AnimationBlock 1 3 preload",
                                                         "IsAnimationBlockAvailable 1 2",
                                                         "IsAnimationBlockAvailable 1 3"}));
}

TEST_F(StudioHostCacheTest, AutoPlaySequencesComeFromTheHostsList)
{
    Cache().SetAutoPlaySequences(1, {4, 1});
    const uint16_t* sequences = nullptr;
    ASSERT_EQ(StudioHeaderListAutoPlaySequences(Scene().combined->Header(), &sequences), 2);
    EXPECT_EQ(sequences[0], 4);
    EXPECT_EQ(sequences[1], 1);

    EXPECT_EQ(StudioHeaderListAutoPlaySequences(Scene().extra->Header(), &sequences), 0);
}

TEST_F(StudioHostCacheTest, GroupHeaderComesFromTheLow16BitsOfTheGroupsHandle)
{
    Scene().BaseGroup().m_CacheHandle = 0x70002;
    EXPECT_EQ(StudioHeaderFromCacheHandle(&Scene().BaseGroup()), Scene().base->Header());
    EXPECT_EQ(Cache().Calls(), (std::vector<std::string>{"StudioHeader 2"}));

    Cache().RemoveModel(2);
    EXPECT_EQ(StudioHeaderFromCacheHandle(&Scene().BaseGroup()), nullptr);
}

}  // namespace
}  // namespace studiotest
