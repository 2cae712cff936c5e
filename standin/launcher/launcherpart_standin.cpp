#include "standin/launcher/launcherpart_standin.h"

#include <dlfcn.h>

// The file the loader took this library from, as the loader names it.
extern "C" __attribute__((visibility("default"))) const char* LauncherPartLocation()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&LauncherPartLocation), &info) == 0 || !info.dli_fname)
        return "(unknown)";
    return info.dli_fname;
}
