/*
 * Sets up and tears down the 3D view, ticks it, and resets its chamber, selection and orbit
 * camera. Construction registers the object in global hooks, and destruction clears those that
 * still point to it. A resize only stores the new size; the next tick passes it to the widgets,
 * lets them think if enabled, then steps the camera. A chamber reset runs through the selection
 * and camera resets, whose order matters.
 */
#include "cellwright/viewport/editorviewport.h"

#include <stdlib.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/chamberitemoperations.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/profilescope.h"

namespace {

// The orbit the camera starts from and returns to on a reset.
constexpr float kStartYaw = 22.5f;
constexpr float kStartPitch = 24.0f;
constexpr float kStartDistance = 39.0f;

// A uniform draw in 0..1 from the C library's generator, as the wall
// variation has always been drawn.
float RandomUnit() { return float(rand()) / 2147483648.0f; }

CQJqEditorViewport* g_pEditorViewport = nullptr;

}  // namespace

CQJqEditorViewport* GetEditorViewport() { return g_pEditorViewport; }

CQJqEditorViewport::CQJqEditorViewport()
{
    // ResetChamber below runs model code, and the model finds its view through this registration,
    // so it comes first.
    SetEditorViewServices(this);
    g_pEditorViewport = this;
    ResetChamber();
    m_LastMousePoint = ScreenPoint{m_nWidth / 2, m_nHeight / 2};
    m_PreviousDragPoint = m_LastMousePoint;
    m_LightCamera.m_nWidth = 0;
    m_LightCamera.m_nHeight = 0;
    StopCameraMotion();
    LoadCursors();
    CopyRenderNames();
    g_EditorItemFactory.SetItemRemovalNotice(&CQJqEditorViewport::OnItemRemoved, this);
    // The main camera follows the orbit from the start, before the first tick.
    UpdateMainCamera();
}

CQJqEditorViewport::~CQJqEditorViewport()
{
    // A hook is cleared only while it still points here, so a viewport registered later keeps its
    // own.
    if (GetEditorViewServices() == this)
        SetEditorViewServices(nullptr);
    if (g_pEditorViewport == this)
        g_pEditorViewport = nullptr;
    if (g_EditorItemFactory.GetItemRemovalNoticeContext() == this)
        g_EditorItemFactory.SetItemRemovalNotice(nullptr, nullptr);
    // The menu callback's context is the embedded UI manager, which dies with this object.
    if (GetTractorBeamMenuContext() == &m_UIManager)
        SetTractorBeamMenuCallback(nullptr, nullptr);
}

int CQJqEditorViewport::resizeGL(int width, int height)
{
    m_nWidth = width;
    // The cameras divide by the height.
    m_nHeight = height < 1 ? 1 : height;
    return m_nHeight;
}

bool CQJqEditorViewport::event(QEvent*)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::event");
    return false;
}

void CQJqEditorViewport::UpdateFrame()
{
    m_WidgetSize = ScreenPoint{m_nWidth, m_nHeight};
    // m_UISize starts at 0 x 0, so the first tick hands over even the default 640 x 480.
    if (m_WidgetSize.x != m_UISize.x || m_WidgetSize.y != m_UISize.y)
    {
        m_UIManager.SetScreenSize(m_nWidth, m_nHeight);
        m_UISize = m_WidgetSize;
    }
    if (m_bUIEnabled)
        m_UIManager.Think();
    UpdateCameraMotion();
}

// ---- The orbit ----------------------------------------------------------------------------

void CQJqEditorViewport::MoveCameraTargetBy(const QVector3D& offset)
{
    const QVector3D target = m_MainCamera.m_Target;
    CEditorActionManager::GetInstance()->RecordAction(new CMoveCamera(target, target + offset));
}

void CQJqEditorViewport::StopCameraMotion()
{
    ViewportCameraMotion& motion = m_CameraMotion;
    motion.mouseDelta = ScreenDelta();
    motion.orbitVelocity = ScreenDelta();
    motion.panVelocity = ScreenDelta();
    motion.zoomVelocity = ScreenDelta();
    motion.easedReturn = false;
    motion.storedYaw = m_flYaw;
    motion.storedPitch = m_flPitch;
    motion.storedDistance = m_flDistance;
}

void CQJqEditorViewport::ResetCamera()
{
    m_flYaw = kStartYaw;
    m_flPitch = kStartPitch;
    m_flDistance = kStartDistance;
    // Must follow the three assignments: it copies the current orbit into the stored one, which
    // would otherwise keep the orbit from before the reset.
    StopCameraMotion();
    m_MainCamera.SetTarget(ToQVector3D(g_VoxelTestChamber.ChamberSize()) * 0.5f);
    g_InteractionState = INTERACTION_IDLE;
}

// ---- The chamber and the selection --------------------------------------------------------

void CQJqEditorViewport::RandomizeWallVariation()
{
    // Covers the grid to its largest size, not just the current chamber, so cells taken in by
    // later growth already have a variation.
    for (int x = 0; x < kMaxChamberSize; ++x)
        for (int y = 0; y < kMaxChamberSize; ++y)
            for (int z = 0; z < kMaxChamberSize; ++z)
            {
                VoxelCell_t& cell = g_VoxelTestChamber.CellAt(IntVector3D(x, y, z));
                for (int slot = 0; slot < 3; ++slot)
                {
                    const float variantDraw = RandomUnit();
                    // A draw of 0.95 gives variant 2, 0.7 gives 1, and 0.6 or less gives 0.
                    cell.wallVariationVariants[slot] = variantDraw > 0.9f ? 2 : variantDraw > 0.6f ? 1 : 0;
                    cell.wallVariationFlags[slot] = RandomUnit() < 0.9f ? 1 : 0;
                }
            }
}

void CQJqEditorViewport::ResetChamber()
{
    g_VoxelTestChamber.NewChamber();
    RandomizeWallVariation();
    ClearSelection();
    // Comes after NewChamber because the camera's target is half the chamber's size.
    ResetCamera();
}

bool CQJqEditorViewport::ClearSelection()
{
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const SelectionCorner_t end = chamber.GetSelection().GetEnd();
    // Tested on the end copied before the selection is unset; the start corner plays no part in
    // the result.
    const bool endWasInside = chamber.IsInBounds(end.voxel);
    chamber.SetSelectionWithUndo(kUnsetSelectionVoxel, end.face, kUnsetSelectionVoxel, end.face);
    g_EditorItemFactory.SelectItemsInSelection();
    return endWasInside;
}
