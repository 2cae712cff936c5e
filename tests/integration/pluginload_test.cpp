// The built plug-in loads into a process with every symbol resolved, and its
// exported interface factory answers as the game sees it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "standin/keel/testcontrol.h"

namespace {

class PluginLoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Library = dlopen(CW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_Library, nullptr) << dlerror();
    }

    void TearDown() override
    {
        if (m_Library)
        {
            EXPECT_EQ(dlclose(m_Library), 0);
        }
    }

    void* m_Library = nullptr;
};

TEST_F(PluginLoadTest, LoadsWithEverySymbolResolved)
{
    EXPECT_EQ(dlsym(m_Library, "g_pMemAlloc"), dlsym(RTLD_DEFAULT, "g_pMemAlloc"))
        << "the allocator is the runtime's, not a copy inside the plug-in";
}

TEST_F(PluginLoadTest, ExportsItsEntryObject)
{
    auto* entry = static_cast<void**>(dlsym(m_Library, "g_pCellwright"));
    ASSERT_NE(entry, nullptr) << "the game reads the entry object from the library";
    EXPECT_NE(*entry, nullptr);
}

TEST_F(PluginLoadTest, InterfaceFactoryAnswersNullWithCodeOne)
{
    using Factory = void* (*)(const char*, int*);
    auto factory = reinterpret_cast<Factory>(dlsym(m_Library, "CreateInterface"));
    ASSERT_NE(factory, nullptr) << dlerror();

    for (const char* name : {"PIXMILL_003", "HostEngineClient", ""})
    {
        int code = -1;
        EXPECT_EQ(factory(name, &code), nullptr) << name;
        EXPECT_EQ(code, 1) << name;
    }
    EXPECT_EQ(factory("PIXMILL_003", nullptr), nullptr) << "a null return code is allowed";

    auto* registrations = static_cast<void**>(dlsym(m_Library, "s_pInterfaceRegs"));
    ASSERT_NE(registrations, nullptr) << "the registration list is exported";
    EXPECT_EQ(*registrations, nullptr) << "and stays empty";
}

// What the plug-in builds when it loads (its constant texts, the item
// manager's tables) is given back to the host allocator when it unloads.
TEST(PluginUnload, LeavesNothingAllocated)
{
    const keeltest::AllocStats before = keeltest::GetAllocStats();
    void* library = dlopen(CW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_GT(keeltest::GetAllocStats().liveBlocks, before.liveBlocks) << "the constant texts are built at load";
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_EQ(dlopen(CW_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the plug-in is really unloaded";
    const keeltest::AllocStats after = keeltest::GetAllocStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.badFrees, before.badFrees);
}

}  // namespace
