// The map export's part of a test's editor world: clearing the world
// connects the export to the model, as the entry object's start-up does.
#include "cellwright/export/mapexport.h"
#include "tests/support/editorworld_internal.h"

namespace {

// Registered before main, as the chamber's recording host services are.
struct HookRegistration
{
    HookRegistration() { editorworld_detail::Hooks().installMapExport = &InstallMapExport; }
} g_HookRegistration;

}  // namespace
