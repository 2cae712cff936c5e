// Loading shared libraries by module name and reaching their factories.
//
// A relative module name is looked for first in the bin folder under the
// current directory, then as given; ".so" is added when the name has none.
// The "-xlsp" and "-tarvoshinternal" command-line options try a variant of
// the module first. A module that exports "BuiltDebug" is a debug build: it
// ends the process unless "-allowdebug" is given or a debugger is attached.
#pragma once

#include "foundation/interface.h"
#include "foundation/pathtools.h"

// Module handle of the dynamic loader; null for none.
typedef void* ModuleHandle;

enum
{
    MAX_MODULE_PATH = kLongPathBufferSize,  // module paths, terminator included
    MAX_MODULE_VARIANT_NAME = kPathBufferSize  // names with a variant suffix, terminator included
};

// The module, or null when it cannot be loaded.
ModuleHandle LoadModuleLibrary(const char* name);
void UnloadModuleLibrary(ModuleHandle module);
// The module's exported "CreateInterface", or null.
CreateInterfaceFn ModuleFactory(ModuleHandle module);

// One attempt at the dynamic loader, ".so" appended when missing. Missing
// files fail silently; other loader errors are printed.
ModuleHandle OpenSharedLibrary(const char* name);
// The command-line variant of the module first, then the module itself.
ModuleHandle OpenSharedLibraryVariant(const char* name);

// Loads the module and asks its factory for the interface. On success stores
// both (moduleOut may be null) and returns true; otherwise unloads the module.
bool LoadModuleInterface(const char* moduleName, const char* interfaceName, ModuleHandle* moduleOut,
                         void** interfaceOut);

// Whether a debug-build module was loaded (allowed by "-allowdebug" or a debugger).
bool LoadedDebugModule();

// Whether the file loads with every symbol resolved: opens and closes it at
// once and returns the old handle value as a mark of success, or null after
// printing the loader's error.
ModuleHandle ProbeSharedLibrary(const char* path);

// A module loaded on first use of its factory; a failed load is not retried.
class CDllDemandLoader
{
public:
    explicit CDllDemandLoader(const char* moduleName);
    virtual ~CDllDemandLoader();
    CDllDemandLoader(const CDllDemandLoader&) = delete;
    CDllDemandLoader& operator=(const CDllDemandLoader&) = delete;

    CreateInterfaceFn Factory();
    void Release();

private:
    const char* m_pModuleName;  // not owned
    ModuleHandle m_hModule;
    bool m_bLoadAttempted;
};
