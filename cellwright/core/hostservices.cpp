/*
 * Keeps the clock under two names through references, and a bare pointer to the services object,
 * which is never deleted here and must stay alive while registered.
 */
#include "cellwright/core/hostservices.h"

double g_flEditorTime = 0.0;
double g_flEditorFrameDelta = 0.0;
double& g_EditorTime = g_flEditorTime;
double& g_EditorFrameTime = g_flEditorFrameDelta;

namespace {

IEditorHostServices* g_pHostServices = nullptr;

}  // namespace

IEditorHostServices* GetEditorHostServices() { return g_pHostServices; }

void SetEditorHostServices(IEditorHostServices* host) { g_pHostServices = host; }

IEditorHostServices* FindEditorMainWindow()
{
    return g_pHostServices && g_pHostServices->HasMainWindow() ? g_pHostServices : nullptr;
}
