// The order the whole 3D scene is drawn in for each render pass, and what
// decides whether the selection's handles take part.
#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/profilescope.h"

namespace {

// Draws one render pass: the chamber's surfaces, then the items three times over (opaque,
// translucent, ghost), then connections, hints and icons. Draw3DScene settles which pass really
// runs before BeginRenderPass. Each phase publishes its bit in m_nRenderPassBits through a
// ScenePhase, and drawing code such as DrawOpaqueVoxels tests those bits, so the calls are made
// even in passes that skip the phase. The item phases share the sorted m_ItemDrawList and hand
// fog, blend and depth state on to what follows, so their order matters.
constexpr unsigned char kBackgroundColour[4] = {205, 208, 206, 255};

// A phase bit joins the pass bits only where the running pass draws that phase.
class ScenePhase
{
public:
    // With flags 6 and phase bit 4, 6 & 4 adds 4; with flags 3 nothing is added, and the phase's
    // calls run with the bit clear.
    ScenePhase(int& passBits, int passFlags, int phaseBit) : m_PassBits(passBits), m_nBit(phaseBit)
    {
        m_PassBits |= passFlags & phaseBit;
    }
    // Clears the bit whether or not this object set it, so scopes of one phase must not nest: the
    // inner one would end the outer one's phase early.
    ~ScenePhase() { m_PassBits &= ~m_nBit; }
    ScenePhase(const ScenePhase&) = delete;
    ScenePhase& operator=(const ScenePhase&) = delete;

private:
    int& m_PassBits;
    int m_nBit;
};

void RenderItems(const CUtlDynArray<CEditorItemBase*>& items)
{
    for (int i = 0; i < items.Count(); ++i)
        items[i]->Render();
}

}  // namespace

void CQJqEditorViewport::Draw3DScene(int pass)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::Draw3DScene");
    if (m_bGeometryDirty)
    {
        // Must precede the chamber phase, whose walks over the faces read the cached face bits.
        g_VoxelTestChamber.UpdateVoxelCachedData();
        m_bGeometryDirty = false;
    }
    // The visible selection shows the picking render in the normal view.
    if (m_RenderSettings.visibleSelection && pass == RENDER_PASS_NORMAL)
        pass = RENDER_PASS_PICKING;
    // Taken after the substitution above, so a normal pass turned into a picking one also draws
    // handles in the opaque phase and leaves out the palette ghost.
    const bool picking = pass == RENDER_PASS_PICKING;
    BeginRenderPass(pass);
    CEditorItemBase* const selected = g_EditorItemFactory.GetSelectedItem();

    if (m_RenderSettings.dropShadows)
        DrawDropShadowsSoft();
    DrawChamberPhase();
    // Farthest first, so that translucent items blend over the ones behind.
    g_EditorItemFactory.GetItemsSortedByDistance(m_ItemDrawList);
    // DrawChamberPhase leaves fog disabled, so it is set up again for the items.
    SetupFog(true);
    DrawOpaqueItemPhase(selected, picking);
    DrawTranslucentPhase(selected);
    DrawGhostPhase(selected);
    DrawConnections();
    if (m_RenderSettings.debugInfo)
    {
        for (int i = 0; i < m_ItemDrawList.Count(); ++i)
            m_ItemDrawList[i]->DrawConnectionPoints();
        g_VoxelTestChamber.DrawSurfaceNodeDebug();
    }
    DrawExtrusionHint();
    DrawExtrusionCollisionHint();
    {
        PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::Draw3DScene::ITEM_ICONS");
        for (int i = 0; i < m_ItemDrawList.Count(); ++i)
            m_ItemDrawList[i]->DrawStatusIcons();
    }
    if (!picking)
    {
        ScenePhase opaque(m_nRenderPassBits, m_nRenderPassFlags, PASS_BIT_OPAQUE);
        DrawPaletteGhost(m_Palette.cursorGhost.model, m_Palette.cursorGhost.texture, m_LastMousePoint);
    }
    // Blending has been left on since DrawTranslucentPhase.
    ImmDraw_Disable(IMMDRAW_BLEND);
    EndRenderPass();
}

void CQJqEditorViewport::DrawChamberPhase()
{
    SetupFog(false);
    {
        // The decorators come last in this scope because they write no depth: walls drawn after
        // them would paint over the lines.
        ScenePhase opaque(m_nRenderPassBits, m_nRenderPassFlags, PASS_BIT_OPAQUE);
        DrawOpaqueVoxels();
        g_VoxelTestChamber.RenderGooSurfaces();
        DrawVoxelDecorators();
    }
    ImmDraw_Disable(IMMDRAW_FOG);
}

void CQJqEditorViewport::DrawOpaqueItemPhase(CEditorItemBase* selected, bool picking)
{
    ScenePhase opaque(m_nRenderPassBits, m_nRenderPassFlags, PASS_BIT_OPAQUE);
    {
        PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::Draw3DScene::ITEM_OPAQUE");
        RenderItems(m_ItemDrawList);
    }
    if (picking)
    {
        DrawHandles(selected);
        DrawSelectionResizeHandles(false);
    }
}

void CQJqEditorViewport::DrawTranslucentPhase(CEditorItemBase* selected)
{
    ImmDraw_Enable(IMMDRAW_BLEND);
    ScenePhase translucent(m_nRenderPassBits, m_nRenderPassFlags, PASS_BIT_TRANSLUCENT);
    // Without depth writes the carat and handles cannot hide the translucent items drawn after
    // them. Writes return before those items are rendered.
    ImmDraw_DepthMask(false);
    DrawCarat();
    DrawHandles(selected);
    DrawSelectionResizeHandles(false);
    ImmDraw_DepthMask(true);
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::Draw3DScene::ITEM_TRANSLUCENT");
    RenderItems(m_ItemDrawList);
}

void CQJqEditorViewport::DrawGhostPhase(CEditorItemBase* selected)
{
    // The ghost phase shows what walls hide.
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    // With every depth test passing, writes would replace nearer depths with those of hidden items
    // and spoil the tests of the connections and hints drawn later.
    ImmDraw_DepthMask(false);
    {
        ScenePhase ghost(m_nRenderPassBits, m_nRenderPassFlags, PASS_BIT_GHOST);
        {
            PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::Draw3DScene::ITEM_GHOST");
            RenderItems(m_ItemDrawList);
        }
        DrawHandles(selected);
        DrawSelectionResizeHandles(true);
    }
    ImmDraw_DepthMask(true);
    ImmDraw_DepthFunc(IMMDRAW_LESS);
    ImmDraw_Disable(IMMDRAW_FOG);
}

void CQJqEditorViewport::DrawConnections()
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::Draw3DScene::CONNECTIONS");
    for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
    {
        // The index runs over slots, which may be null or still hold a removed connection.
        CEditorItemConnection* connection = g_EditorItemFactory.GetConnection(i);
        if (connection && !connection->IsRemoved())
            connection->Draw();
    }
}

void CQJqEditorViewport::DrawBackground()
{
    ImmDraw_ClearColor4ubv(kBackgroundColour);
    // Wipes depth as well as colour, so anything drawn earlier is lost; the disc must follow.
    ImmDraw_Clear(IMMDRAW_COLOR_BUFFER_BIT | IMMDRAW_DEPTH_BUFFER_BIT);
    DrawBackgroundDisc();
}

bool CQJqEditorViewport::ShouldDrawCaratHandles() const
{
    const IEditorHostServices* host = GetEditorHostServices();
    if ((host && host->IsCleanScreenshotPending()) || !g_VoxelTestChamber.GetSelection().IsSet())
        return false;
    // If both bits are set, picking wins, so a surface sweep gets no handles.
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
