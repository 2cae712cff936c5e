// The launcher program: loads the game's launcher library from the current
// directory and hands the whole process over to its entry function.
#include <dlfcn.h>
#include <stdio.h>

namespace {

// The entry takes exactly what main was started with and its result becomes
// the exit status.
using LauncherEntry = int (*)(int argc, char* argv[], char* envp[]);

const char kLauncherLibrary[] = "bin/launcher.dylib";
const char kLauncherEntry[] = "LauncherMain";

// Loads the launcher library with every symbol bound now, so that a library
// that cannot run fails here with the loader's reason. The handle stays open
// for the life of the process. Returns null after reporting on stderr.
LauncherEntry LoadLauncherEntry()
{
    void* const library = dlopen(kLauncherLibrary, RTLD_NOW);
    if (!library)
    {
        const char* const reason = dlerror();
        fprintf(stderr, "Failed to load the launcher (%s)\n", reason ? reason : "unknown reason");
        return nullptr;
    }
    void* const entry = dlsym(library, kLauncherEntry);
    if (!entry)
    {
        fputs("Failed to load the launcher entry proc\n", stderr);
        return nullptr;
    }
    return reinterpret_cast<LauncherEntry>(entry);
}

// Failing to start the launcher still ends the program with status 0: the
// line on stderr is the whole report.
int RunLauncher(int argc, char* argv[], char* envp[])
{
    const LauncherEntry entry = LoadLauncherEntry();
    if (!entry)
        return 0;
    return entry(argc, argv, envp);
}

}  // namespace

int main(int argc, char* argv[], char* envp[])
{
    return RunLauncher(argc, argv, envp);
}
