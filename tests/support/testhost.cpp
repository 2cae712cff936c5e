// What the host adds to the recording host services of the tests below it:
// the puzzle models a test loads, drawn through their own Render; the real
// key-binding table; the entry object's own answer whether the editor shows.
#include <memory>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "cellwright/host/keybindings.h"
#include "cellwright/host/puzzlemodel.h"
#include "host/hostinterfaces.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"

namespace {

// The models the tests loaded, in the order of their model indices among
// the entry object's.
std::vector<std::unique_ptr<CPuzzleModel>> g_Models;

void RenderPuzzleModel(CPuzzleModel* model, bool wireframe, int sequence, float cycle)
{
    model->Render(wireframe, sequence, cycle);
}

bool EntryObjectShows() { return g_pCellwright->UpdateDefault(); }

// The entry object as the host's current frame left it, initialised,
// updated in this frame and at the end of its transition, so that it
// answers at once.
void SetEntryObjectShown(bool shown)
{
    CCellwright& entry = *g_pCellwright;
    entry.m_bInitialised = true;
    entry.m_bShowing = shown;
    entry.m_flTransition = shown ? 1.0f : 0.0f;
    entry.m_nLastFrameCount = g_pHostFrameGlobals->FrameCount();
}

// The frame state of an entry object at load; its models go with it.
void ResetEntryObjectFrame()
{
    CCellwright& entry = *g_pCellwright;
    entry.m_bInitialised = false;
    entry.m_bShowing = false;
    entry.m_flTransition = 0.0f;
    entry.m_nLastFrameCount = -1;
    g_Models.clear();
}

// Registered before main, as the chamber's recording host services are.
struct HookRegistration
{
    HookRegistration()
    {
        editorworld_detail::UpperLayerHooks& hooks = editorworld_detail::Hooks();
        hooks.renderModel = &RenderPuzzleModel;
        hooks.updateDefault = &EntryObjectShows;
        hooks.setEditorShown = &SetEntryObjectShown;
        hooks.findKeyBindingAction = &FindKeyBindingAction;
        hooks.resetEntryObject = &ResetEntryObjectFrame;
    }
} g_HookRegistration;

}  // namespace

namespace editorworld {

CPuzzleModel* AddModel()
{
    g_Models.push_back(std::make_unique<CPuzzleModel>());
    editorworld_detail::AddEntryModel(g_Models.back().get());
    return g_Models.back().get();
}

}  // namespace editorworld
