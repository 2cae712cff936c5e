// The order the whole 3D scene is drawn in for each render pass, and what
// decides whether the selection's handles take part.
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/editorviewport.h"

bool CQJqEditorViewport::ShouldDrawCaratHandles() const
{
    if (!g_VoxelTestChamber.GetSelection().IsSet())
        return false;
    const bool picking = (m_nRenderPassBits & PASS_BIT_PICKING) != 0;
    if (!picking && !(m_nRenderPassBits & PASS_BIT_NORMAL))
        return false;
    switch (g_InteractionState)
    {
    case INTERACTION_HANDLE_DRAG:
    case INTERACTION_ITEM_DRAG:
    case INTERACTION_COPY_DRAG:
    case INTERACTION_RESERVED_12: return false;
    // A running sweep must not pick its own handles.
    case INTERACTION_SURFACE_SELECTION: return !picking && CanDragCarat();
    default: return CanDragCarat();
    }
}
