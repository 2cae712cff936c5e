// Stand-in for the game's launcher library. Its entry reports what it was
// handed on stdout, one line each, so that a test can compare it:
//   argc=<count>
//   argv[<i>]=<text>            for every argument
//   part=<path>                 where the loader found the companion library
// and returns the number in the LAUNCHER_STANDIN_STATUS entry of its
// environment (3 when there is none), read from the envp it was given.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "standin/launcher/launcherpart_standin.h"

namespace {

const char kStatusVariable[] = "LAUNCHER_STANDIN_STATUS=";
const int kStatusWithoutVariable = 3;

int StatusFromEnvironment(char* const envp[])
{
    const size_t prefixLength = sizeof(kStatusVariable) - 1;
    for (char* const* entry = envp; entry && *entry; ++entry)
    {
        if (strncmp(*entry, kStatusVariable, prefixLength) == 0)
            return atoi(*entry + prefixLength);
    }
    return kStatusWithoutVariable;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LauncherMain(int argc, char* argv[], char* envp[])
{
    printf("argc=%d\n", argc);
    for (int i = 0; i < argc; ++i)
        printf("argv[%d]=%s\n", i, argv[i]);
    printf("part=%s\n", LauncherPartLocation());
    fflush(stdout);
    return StatusFromEnvironment(envp);
}
