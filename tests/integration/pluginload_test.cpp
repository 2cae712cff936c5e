// The built plug-in loads into a process with every symbol resolved.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(PluginLoadTest, LoadsWithEverySymbolResolved)
{
    void* library = dlopen(CW_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(dlsym(library, "g_pMemAlloc"), dlsym(RTLD_DEFAULT, "g_pMemAlloc"))
        << "the allocator is the runtime's, not a copy inside the plug-in";
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
