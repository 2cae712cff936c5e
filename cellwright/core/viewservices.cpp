/*
 * Keeps a single unowned view pointer, which each registration overwrites, beside the shared
 * interaction state.
 */
#include "cellwright/core/viewservices.h"

#include "cellwright/core/hostservices.h"

int g_InteractionState = INTERACTION_IDLE;
int g_PreviousInteractionState = INTERACTION_IDLE;

namespace {

IEditorViewServices* g_pViewServices = nullptr;

}  // namespace

IEditorViewServices* GetEditorViewServices() { return g_pViewServices; }

void SetEditorViewServices(IEditorViewServices* view) { g_pViewServices = view; }

IEditorViewServices* FindEditorViewport()
{
    // Without a main window, even a registered view is withheld.
    return FindEditorMainWindow() ? g_pViewServices : nullptr;
}
