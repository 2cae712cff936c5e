#include "cellwright/core/viewservices.h"

int g_InteractionState = INTERACTION_IDLE;

namespace {

IEditorViewServices* g_pViewServices = nullptr;

}  // namespace

IEditorViewServices* GetEditorViewServices() { return g_pViewServices; }

void SetEditorViewServices(IEditorViewServices* view) { g_pViewServices = view; }
