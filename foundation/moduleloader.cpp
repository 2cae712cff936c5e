/*
 * Loads shared libraries by name and fetches interfaces from them through their exported
 * CreateInterface function. A name passes through three layers: LoadModuleLibrary turns it into
 * candidate paths, OpenSharedLibraryVariant tries a command-line variant of each before the plain
 * one, and OpenSharedLibrary completes the file name and calls dlopen. Failures come back as null,
 * which the later steps accept, so a caller can chain them and test only the end result.
 * CDllDemandLoader puts off the load until its factory is first asked for and unloads on release.
 */
#include "foundation/moduleloader.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "foundation/pathtools.h"
#include "foundation/strtools.h"
#include "keel/dbg.h"
#include "keel/platform.h"

namespace {

bool s_bLoadedDebugModule = false;

// The variant suffix asked for on the command line, or null.
const char* CommandLineVariantSuffix()
{
    // When both switches are given, this one wins.
    if (CommandLine()->FindParm("-xlsp"))
        return "_xlsp";
    if (CommandLine()->FindParm("-tarvoshinternal"))
        return "_tarvoshinternal";
    return nullptr;
}

// The current directory without one trailing separator; empty when unreadable.
void CurrentDirectoryWithoutSlash(char* out, int outSize)
{
    if (!getcwd(out, size_t(outSize)))
        out[0] = '\0';
    // At the root directory "/" this leaves an empty string, so a path built from it still begins
    // with one slash.
    const int length = V_SafeLength(out);
    if (length > 0 && IsPathSeparator(out[length - 1]))
        out[length - 1] = '\0';
}

bool EndsWithBin(const char* text)
{
    const int length = V_SafeLength(text);
    return length >= 3 && strcmp(text + length - 3, "bin") == 0;
}

// A loaded module that exports "BuiltDebug" ends the process unless debug
// modules are allowed.
void CheckDebugBuild(ModuleHandle module, const char* name)
{
    if (!dlsym(module, "BuiltDebug"))
        return;
    if (!CommandLine()->FindParm("-allowdebug") && !Plat_IsInDebugSession())
        Error("Module %s is a debug build\n", name);
    DevWarning("Module %s is a debug build\n", name);
    // Set once and not cleared when the module is unloaded, so LoadedDebugModule tells about the
    // whole run so far.
    s_bLoadedDebugModule = true;
}

}  // namespace

ModuleHandle OpenSharedLibrary(const char* name)
{
    char path[MAX_MODULE_PATH];
    V_CopyBounded(path, name, sizeof(path));
    if (!V_FindSubstringNoCase(path, ".so"))
        V_AppendBounded(path, ".so", sizeof(path));
    V_SetSeparators(path, '/');

    ModuleHandle module = dlopen(path, RTLD_NOW);
    if (module)
        return module;

    // dlerror reports the latest failure and clears it, so it is read once, before any other dl
    // call. A file that doesn't exist stays silent, since callers try several names in turn; other
    // errors, such as an unresolved symbol, are printed.
    const char* error = dlerror();
    if (!error)
        error = "";
    if (!strstr(error, "No such file") && !strstr(error, "image not found"))
        Msg(" failed to dlopen %s error=%s\n", path, error);
    return nullptr;
}

ModuleHandle OpenSharedLibraryVariant(const char* name)
{
    const char* suffix = CommandLineVariantSuffix();
    if (!suffix)
        return OpenSharedLibrary(name);

    // With "-xlsp", "bin/tool.so" is cut to "bin/tool" and becomes "bin/tool_xlsp";
    // OpenSharedLibrary then adds the ".so" again.
    char variant[MAX_MODULE_VARIANT_NAME];
    V_CopyBounded(variant, name, sizeof(variant));
    if (char* dot = strchr(variant, '.'))
        *dot = '\0';
    V_AppendBounded(variant, suffix, sizeof(variant));

    ModuleHandle module = OpenSharedLibrary(variant);
    return module ? module : OpenSharedLibrary(name);
}

ModuleHandle LoadModuleLibrary(const char* name)
{
    if (!name)
        return nullptr;

    ModuleHandle module = nullptr;
    if (V_IsAbsolutePath(name))
    {
        module = OpenSharedLibraryVariant(name);
    }
    else
    {
        char directory[MAX_MODULE_PATH];
        CurrentDirectoryWithoutSlash(directory, sizeof(directory));
        char path[MAX_MODULE_PATH];
        // From "/game", both "tool.so" and "bin/tool.so" give "/game/bin/tool.so"; from
        // "/game/bin", "tool.so" gives the same path without a second "bin".
        if (strncmp(name, "bin/", 4) == 0 || EndsWithBin(directory))
            V_FormatBounded(path, sizeof(path), "%s/%s", directory, name);
        else
            V_FormatBounded(path, sizeof(path), "%s/bin/%s", directory, name);

        module = OpenSharedLibraryVariant(path);
        // The bare name comes last; without a slash in it, dlopen searches the system's library
        // paths.
        if (!module)
            module = OpenSharedLibraryVariant(name);
    }

    if (module)
        CheckDebugBuild(module, name);
    return module;
}

void UnloadModuleLibrary(ModuleHandle module)
{
    if (module)
        dlclose(module);
}

CreateInterfaceFn ModuleFactory(ModuleHandle module)
{
    if (!module)
        return nullptr;
    return reinterpret_cast<CreateInterfaceFn>(dlsym(module, "CreateInterface"));
}

bool LoadModuleInterface(const char* moduleName, const char* interfaceName, ModuleHandle* moduleOut,
                         void** interfaceOut)
{
    // On failure the module is unloaded again and neither output is written. On success it stays
    // loaded, and a caller that passes no moduleOut gets no handle to unload it with.
    ModuleHandle module = LoadModuleLibrary(moduleName);
    CreateInterfaceFn factory = ModuleFactory(module);
    void* object = factory ? factory(interfaceName, nullptr) : nullptr;
    if (!object)
    {
        UnloadModuleLibrary(module);
        return false;
    }
    if (moduleOut)
        *moduleOut = module;
    *interfaceOut = object;
    return true;
}

bool LoadedDebugModule()
{
    return s_bLoadedDebugModule;
}

ModuleHandle ProbeSharedLibrary(const char* path)
{
    if (!path)
        return nullptr;
    ModuleHandle module = dlopen(path, RTLD_NOW);
    if (!module)
    {
        const char* error = dlerror();
        printf("DLOPEN Error:%s\n", error ? error : "");
        return nullptr;
    }
    // The handle is closed before it is returned, so the result only answers whether the load
    // worked and must not be used with dlsym or dlclose.
    dlclose(module);
    return module;
}

// ---- CDllDemandLoader ---------------------------------------------------------------------

CDllDemandLoader::CDllDemandLoader(const char* moduleName)
    : m_pModuleName(moduleName), m_hModule(nullptr), m_bLoadAttempted(false)
{
}

CDllDemandLoader::~CDllDemandLoader()
{
    Release();
}

CreateInterfaceFn CDllDemandLoader::Factory()
{
    // The flag limits a loader to one attempt. Release leaves it set, so after a failed load or a
    // Release this returns null without trying again.
    if (!m_hModule && !m_bLoadAttempted)
    {
        m_bLoadAttempted = true;
        m_hModule = LoadModuleLibrary(m_pModuleName);
    }
    return ModuleFactory(m_hModule);
}

void CDllDemandLoader::Release()
{
    if (m_hModule)
    {
        UnloadModuleLibrary(m_hModule);
        // Clearing the handle makes a second Release, such as the destructor's, do nothing.
        m_hModule = nullptr;
    }
}
