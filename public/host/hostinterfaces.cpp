/*
 * Defines the one shared copy of each interface pointer that the header declares extern; a second
 * definition elsewhere would break the link.
 */
#include "host/hostinterfaces.h"

// These nulls are constant initialisers, in place before any static object's constructor runs, so
// such a constructor reads null here, not garbage.
IHostFileSystem* g_pHostFiles = nullptr;
IHostEngineClient* g_pHostEngine = nullptr;
IHostMaterialSystem* g_pHostMaterials = nullptr;
IHostFrameGlobals* g_pHostFrameGlobals = nullptr;
IHostModelCache* g_pHostModelCache = nullptr;
IHostModelInfo* g_pHostModelInfo = nullptr;
IHostModelRender* g_pHostModelRender = nullptr;
IHostStudioRender* g_pHostStudioRender = nullptr;
IHostSurface* g_pHostSurface = nullptr;
IHostInput* g_pHostInput = nullptr;
IHostLocalize* g_pHostLocalize = nullptr;
IHostProcesses* g_pHostProcesses = nullptr;
IHostConsoleVars* g_pHostConsoleVars = nullptr;
IHostGameEvents* g_pHostGameEvents = nullptr;
