// The host game client's interfaces, bound by the plug-in's entry object.
// Every pointer is null until the host binds it.
#pragma once

#include "host/convars.h"
#include "host/engine.h"
#include "host/filesystem.h"
#include "host/gameevents.h"
#include "host/input.h"
#include "host/localize.h"
#include "host/materials.h"
#include "host/modelcache.h"
#include "host/modelinfo.h"
#include "host/modelrender.h"
#include "host/processes.h"
#include "host/studiorender.h"
#include "host/surface.h"

extern IHostFileSystem* g_pHostFiles;
extern IHostEngineClient* g_pHostEngine;
extern IHostMaterialSystem* g_pHostMaterials;
extern IHostFrameGlobals* g_pHostFrameGlobals;
extern IHostModelCache* g_pHostModelCache;
extern IHostModelInfo* g_pHostModelInfo;
extern IHostModelRender* g_pHostModelRender;
extern IHostStudioRender* g_pHostStudioRender;
extern IHostSurface* g_pHostSurface;
extern IHostInput* g_pHostInput;
extern IHostLocalize* g_pHostLocalize;
extern IHostProcesses* g_pHostProcesses;
extern IHostConsoleVars* g_pHostConsoleVars;
extern IHostGameEvents* g_pHostGameEvents;
