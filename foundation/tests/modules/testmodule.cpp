// A tiny module for the module-loading tests: its factory hands out one
// object under "TESTMODULE_001". Built a second time with
// CW_TESTMODULE_DEBUG, which marks it as a debug build.
#include <string.h>

#define CW_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int s_TestObject = 42;
}

CW_MODULE_EXPORT void* CreateInterface(const char* name, int* returnCode)
{
    const bool known = name && strcmp(name, "TESTMODULE_001") == 0;
    if (returnCode)
        *returnCode = known ? 0 : 1;
    return known ? &s_TestObject : nullptr;
}

#ifdef CW_TESTMODULE_DEBUG
extern "C" {
__attribute__((visibility("default"))) int BuiltDebug = 1;
}
#endif
