// What lies under the pointer: the render-name table, the choice among the
// hit records of a pick, the hovered item and selection it leads to, world
// points under the pointer, and the cursor the hover shows.
#include <math.h>
#include <string.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/profilescope.h"
#include "math/trig.h"

const RENDER_NAME g_RenderNames[kRenderNameCount] = {
    {RENDER_NAME_NONE, false, false, CUtlText("RENDER_NAME_NONE")},
    {RENDER_NAME_BACKGROUND, false, false, CUtlText("RENDER_NAME_BACKGROUND")},
    {RENDER_NAME_SURFACE, false, true, CUtlText("RENDER_NAME_SURFACE")},
    {RENDER_NAME_HANDLE_EXTRUDE, false, false, CUtlText("RENDER_NAME_HANDLE_EXTRUDE")},
    {RENDER_NAME_NO_MOVE_MODEL, false, true, CUtlText("RENDER_NAME_NO_MOVE_MODEL")},
    {RENDER_NAME_HANDLE_CARAT_MINS, true, true, CUtlText("RENDER_NAME_HANDLE_CARAT_MINS")},
    {RENDER_NAME_HANDLE_CARAT_MAXS, true, true, CUtlText("RENDER_NAME_HANDLE_CARAT_MAXS")},
    {RENDER_NAME_ITEM_HANDLE, true, false, CUtlText("RENDER_NAME_ITEM_HANDLE")},
    {RENDER_NAME_HANDLE_DIR, true, false, CUtlText("RENDER_NAME_HANDLE_DIR")},
    {RENDER_NAME_MODEL, false, true, CUtlText("RENDER_NAME_MODEL")},
    {RENDER_NAME_DEADZONE, true, false, CUtlText("RENDER_NAME_DEADZONE")},
    {RENDER_NAME_CENTER, true, false, CUtlText("RENDER_NAME_CENTER")},
    {RENDER_NAME_GHOST_MODEL, true, true, CUtlText("RENDER_NAME_GHOST_MODEL")},
    {RENDER_NAME_ITEM_SURFACE, true, true, CUtlText("RENDER_NAME_ITEM_SURFACE")},
    {RENDER_NAME_UI, true, false, CUtlText("RENDER_NAME_UI")},
};

namespace {

// Hit record layout: name count, minimum depth, maximum depth, the names.
constexpr int kHitHeaderWords = 3;
// Name positions (1-based) within a record.
constexpr int kNameRenderId = 1;
constexpr int kNameItemOrFace = 2;
constexpr int kNameVoxelX = 3;
constexpr int kNameOffset = 6;
constexpr int kNameFaceOverride = 7;
constexpr unsigned kNoFaceOverride = 0xFFFFFFFFu;
constexpr unsigned kFarthestDepth = 0xFFFFFFFFu;

struct PickHit
{
    const unsigned* names;
    unsigned nameCount;
    unsigned minDepth;

    unsigned Name(int position, unsigned fallback) const
    {
        return unsigned(position) <= nameCount ? names[position - 1] : fallback;
    }
    unsigned RenderId() const { return names[kNameRenderId - 1]; }
};

// Visits the whole records of a pick buffer of kPickBufferWords words: at
// most hitCount of them, or after an overflow (a negative count) every one
// the buffer holds, up to the first empty one. A record whose names would run
// past the buffer ends the walk, as does one without names (every real
// record has the background name at least).
template <class Visit>
void ForEachHit(const unsigned* buffer, int hitCount, Visit visit)
{
    int at = 0;
    for (int hit = 0; hitCount < 0 || hit < hitCount; ++hit)
    {
        if (at + kHitHeaderWords > kPickBufferWords)
            return;
        const unsigned nameCount = buffer[at];
        if (nameCount == 0 || nameCount > unsigned(kPickBufferWords - at - kHitHeaderWords))
            return;
        visit(PickHit{buffer + at + kHitHeaderWords, nameCount, buffer[at + 1]});
        at += kHitHeaderWords + int(nameCount);
    }
}

bool IsModelName(unsigned id)
{
    return id == RENDER_NAME_MODEL || id == RENDER_NAME_GHOST_MODEL || id == RENDER_NAME_NO_MOVE_MODEL;
}

// The competition among hits, walked in buffer (drawing) order.
class HitChoice
{
public:
    explicit HitChoice(const CUtlDynArray<RENDER_NAME>& rows) : m_Rows(rows) {}

    struct Outcome
    {
        bool known = false;   // the id has a row; hits without one take no part
        bool nearer = false;  // nearest so far
        bool chosen = false;  // became the result
    };

    Outcome Offer(const PickHit& hit)
    {
        Outcome outcome;
        const unsigned id = hit.RenderId();
        const RENDER_NAME* row = Row(id);
        if (!row)
            return outcome;
        outcome.known = true;
        outcome.nearer = hit.minDepth < m_nBestDepth;
        if (outcome.nearer)
            m_nBestDepth = hit.minDepth;
        const RENDER_NAME* current = Row(unsigned(m_nResult));
        if (id >= unsigned(m_nResult) && row->overridesNearer)
            outcome.chosen = true;
        else
            outcome.chosen = outcome.nearer && !(current && current->overridesNearer);
        // Choosing the empty name changes nothing.
        if (id == RENDER_NAME_NONE)
            outcome.chosen = false;
        if (outcome.chosen)
            m_nResult = int(id);
        return outcome;
    }

    int Result() const { return m_nResult; }
    const RENDER_NAME* Row(unsigned id) const
    {
        return id < unsigned(m_Rows.Count()) && unsigned(m_Rows[int(id)].id) == id ? &m_Rows[int(id)] : nullptr;
    }

private:
    const CUtlDynArray<RENDER_NAME>& m_Rows;
    int m_nResult = RENDER_NAME_NONE;
    unsigned m_nBestDepth = kFarthestDepth;
};

CEditorItemBase* ItemOfHit(const PickHit& hit)
{
    if (hit.nameCount < unsigned(kNameItemOrFace))
        return nullptr;
    return g_EditorItemFactory.FindItemByID(int(hit.Name(kNameItemOrFace, 0)));
}

}  // namespace

void CQJqEditorViewport::CopyRenderNames()
{
    m_RenderNames.RemoveAll();
    for (int id = 0; id < kRenderNameCount; ++id)
        for (const RENDER_NAME& row : g_RenderNames)
            if (row.id == id)
            {
                m_RenderNames.AddToTail(row);
                break;
            }
}

void CQJqEditorViewport::OnItemRemoved(void* viewport, const CEditorItemBase* item)
{
    CQJqEditorViewport* view = static_cast<CQJqEditorViewport*>(viewport);
    if (view->m_pHoveredItem == item)
        view->m_pHoveredItem = nullptr;
    // A later click must never connect an item that is gone.
    if (view->m_pConnectionSource == item)
    {
        if (g_InteractionState == INTERACTION_CONNECTING)
            view->EndConnectionMode();
        view->m_pConnectionSource = nullptr;
    }
    view->m_UIManager.OnItemRemoved(item);
}

CEditorItemBase* CQJqEditorViewport::GetHoveredItem() const
{
    if (!m_pHoveredItem || g_InteractionState != INTERACTION_IDLE)
        return nullptr;
    if (m_bSpaceHeld && CanDragCarat())
        return nullptr;
    return m_pHoveredItem;
}

// ---- Picking --------------------------------------------------------------------------------

namespace {

// Widens the pick's pixel on every side: the host centres and rounds its
// pick region by its own projection, which may differ from the camera's
// by a fraction of a pixel; the slack covers that many times over.
constexpr float kPickReachSlackPixels = 2.0f;

}  // namespace

CPickReach::CPickReach(const CEditorCamera& camera, float pickX, float pickY, float halfSizePixels)
    : m_pCamera(&camera), m_flLeft(pickX - halfSizePixels), m_flRight(pickX + halfSizePixels),
      m_flTop(pickY - halfSizePixels), m_flBottom(pickY + halfSizePixels)
{
}

bool CPickReach::CouldHit(const QVector3D* corners, int count) const
{
    if (!m_pCamera)
        return true;
    const CEditorCamera& camera = *m_pCamera;
    const float halfWidth = float(camera.m_nWidth) * 0.5f, halfHeight = float(camera.m_nHeight) * 0.5f;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const QVector3D d = corners[i] - camera.m_Eye;
        const float unitsPerPixel = Vec3Dot(d, camera.m_Forward) * camera.m_flPixelScale;
        // A corner at or behind the eye has no place on the screen: the
        // shape may cross the whole view.
        if (!(unitsPerPixel > 0.0f))
            return true;
        const float x = halfWidth + Vec3Dot(d, camera.m_Right) / unitsPerPixel;
        const float y = halfHeight - Vec3Dot(d, camera.m_Up) / unitsPerPixel;
        left = i == 0 || x < left ? x : left;
        right = i == 0 || x > right ? x : right;
        top = i == 0 || y < top ? y : top;
        bottom = i == 0 || y > bottom ? y : bottom;
    }
    // The projected shape lies within its corners' box.
    return right >= m_flLeft && left <= m_flRight && bottom >= m_flTop && top <= m_flBottom;
}

CPickReach CQJqEditorViewport::PickReachOfRunningPick() const
{
    if (!m_bPickRunning || !m_pCurrentCamera)
        return CPickReach();
    // The host's region is at least one of its own pixels, which may be
    // larger than the widget's.
    int hostViewport[4] = {0, 0, 0, 0};
    ImmDraw_GetViewport(IMMDRAW_VIEWPORT, hostViewport);
    float widgetPixelsPerHostPixel = 1.0f;
    if (hostViewport[2] > 0 && hostViewport[3] > 0)
        widgetPixelsPerHostPixel = fmaxf(1.0f, fmaxf(float(m_nWidth) / float(hostViewport[2]),
                                                     float(m_nHeight) / float(hostViewport[3])));
    return CPickReach(*m_pCurrentCamera, float(m_RunningPickPoint.x), float(m_RunningPickPoint.y),
                      0.5f * widgetPixelsPerHostPixel + kPickReachSlackPixels);
}

int CQJqEditorViewport::GetPickingInfo(const ScreenPoint& point, unsigned* buffer, int size)
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::GetPickingInfo");
    ImmDraw_SelectBuffer(size, buffer);
    ImmDraw_RenderMode(IMMDRAW_SELECT);
    // One pixel at the point (y from the bottom) fills the clip volume; the
    // pass's own projection is multiplied onto it.
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_PushMatrix();
    ImmDraw_LoadIdentity();
    const int viewport[4] = {0, 0, m_nWidth, m_nHeight};
    ImmDraw_PickMatrix(point.x, m_nHeight - point.y, 1, 1, viewport);
    ImmDraw_InitNames();
    ImmDraw_PushName(RENDER_NAME_BACKGROUND);
    m_bPickRunning = true;
    m_RunningPickPoint = point;
    Draw3DScene(RENDER_PASS_PICKING);
    m_bPickRunning = false;
    ImmDraw_PopName();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_PopMatrix();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
    return ImmDraw_RenderMode(IMMDRAW_RENDER);
}

// ---- Choosing a hit -----------------------------------------------------------------------

int CQJqEditorViewport::PickAt(const ScreenPoint& point)
{
    // After an overflow the records are read up to the first empty word.
    memset(m_PickAtHits, 0, sizeof(m_PickAtHits));
    return ChooseHoverHit(m_PickAtHits, GetPickingInfo(point, m_PickAtHits, kPickBufferWords));
}

int CQJqEditorViewport::ChooseHoverHit(const unsigned* buffer, int hitCount)
{
    if (hitCount == 0)
        return RENDER_NAME_BACKGROUND;
    m_pHoveredItem = nullptr;
    HitChoice choice(m_RenderNames);
    ForEachHit(buffer, hitCount, [&](const PickHit& hit) {
        const HitChoice::Outcome outcome = choice.Offer(hit);
        // The nearest model is hovered even under a handle that wins the pick.
        if (IsModelName(hit.RenderId()) && (outcome.chosen || outcome.nearer))
            m_pHoveredItem = ItemOfHit(hit);
    });
    return choice.Result();
}

int CQJqEditorViewport::ParsePickHits(const ScreenPoint& point, bool newSelection, bool updateSelection)
{
    memset(m_ParsePickHits, 0, sizeof(m_ParsePickHits));
    const int hitCount = GetPickingInfo(point, m_ParsePickHits, kPickBufferWords);
    return ChooseSelectionHit(m_ParsePickHits, hitCount, newSelection, updateSelection);
}

int CQJqEditorViewport::ChooseSelectionHit(const unsigned* buffer, int hitCount, bool newSelection,
                                           bool updateSelection)
{
    if (hitCount == 0)
        return RENDER_NAME_BACKGROUND;
    m_pHoveredItem = nullptr;
    IntVector3D voxel(-1, -1, -1);
    int face = 0;
    int offset = 0;
    HitChoice choice(m_RenderNames);
    ForEachHit(buffer, hitCount, [&](const PickHit& hit) {
        const HitChoice::Outcome outcome = choice.Offer(hit);
        if (outcome.chosen)
        {
            if (IsModelName(hit.RenderId()))
                m_pHoveredItem = ItemOfHit(hit);
            else
                face = int(hit.Name(kNameItemOrFace, unsigned(face)));
            voxel = IntVector3D(int(hit.Name(kNameVoxelX, unsigned(voxel.x))),
                                int(hit.Name(kNameVoxelX + 1, unsigned(voxel.y))),
                                int(hit.Name(kNameVoxelX + 2, unsigned(voxel.z))));
            offset = int(hit.Name(kNameOffset, unsigned(offset)));
            const unsigned faceOverride = hit.Name(kNameFaceOverride, kNoFaceOverride);
            if (faceOverride != kNoFaceOverride)
                face = int(faceOverride);
        }
        m_nHoveredSurface = face;
    });

    const int result = choice.Result();
    const RENDER_NAME* row = choice.Row(unsigned(result));
    if (!(newSelection || updateSelection) || !row || !row->selectionTarget)
        return result;

    if (m_pHoveredItem && (result == RENDER_NAME_MODEL || result == RENDER_NAME_GHOST_MODEL))
    {
        voxel = m_pHoveredItem->GetVoxelPosition();
        face = OrientationFromNormal(m_pHoveredItem->GetUpVector());
    }
    else if (m_pHoveredItem && result == RENDER_NAME_NO_MOVE_MODEL && IsOrientation(face) &&
             !g_VoxelTestChamber.IsSolid(voxel - g_OrientationNormals[face]))
    {
        // A fixed model on an open face stands for the model's own face; one
        // backed by a wall leaves the wall's face picked.
        voxel = m_pHoveredItem->GetVoxelPosition();
        face = OrientationFromNormal(m_pHoveredItem->GetUpVector());
    }
    m_flPickedOffset = float(offset) / kPickUnitsPerVoxel;
    // A face number no drawing pushes would point the selection at no wall.
    if (!IsOrientation(face))
        return result;
    CVoxelTestChamber& chamber = g_VoxelTestChamber;
    const CVoxelSelection& selection = chamber.GetSelection();
    if (!newSelection && selection.IsSet())
        chamber.SetSelectionWithUndo(selection.GetStart().voxel, selection.GetStart().face, voxel, face);
    else
        chamber.SetSelectionWithUndo(voxel, face, voxel, face);
    return result;
}

// ---- World points -------------------------------------------------------------------------

QVector3D CQJqEditorViewport::ScreenToWorld(const ScreenPoint& point, float depth, bool useMainCamera)
{
    if (depth != 0.0f)
        return ScreenToWorldAtDepth(point, depth, useMainCamera);

    memset(m_ScreenToWorldHits, 0, sizeof(m_ScreenToWorldHits));
    const int hitCount = GetPickingInfo(point, m_ScreenToWorldHits, kPickBufferWords);
    unsigned nearest = kFarthestDepth;
    bool anyHit = false;
    if (hitCount != 0)
        ForEachHit(m_ScreenToWorldHits, hitCount, [&](const PickHit& hit) {
            anyHit = true;
            if (hit.minDepth < nearest)
                nearest = hit.minDepth;
        });
    if (!anyHit)
        return QVector3D(-1.0f, -1.0f, -1.0f);

    // The depth word back to the eye distance through the main camera's
    // perspective depth mapping.
    const double n = m_MainCamera.m_flNear, f = m_MainCamera.m_flFar;
    const double ndc = double(nearest) / 4294967295.0 * 2.0 - 1.0;
    const double eyeDepth = -(2.0 * f * n / (f - n)) / (ndc - (f + n) / (f - n));
    return ScreenToWorldAtDepth(point, float(eyeDepth), true);
}

// ---- The cursor ---------------------------------------------------------------------------

void CQJqEditorViewport::ShowCursor(int cursorId) const
{
    if (IEditorHostServices* host = GetEditorHostServices())
        host->SetCursorShape(GetCursor(cursorId));
}

int CQJqEditorViewport::GetDirectionCursor(const QVector3D& direction) const
{
    const CEditorCamera& camera = m_MainCamera;
    QVector3D across = direction - camera.m_Forward * Vec3Dot(direction, camera.m_Forward);
    NormalizeVec3(across);
    // Twenty cursors of 9 degrees cover half a turn: a direction and its
    // opposite share a cursor.
    float angle = RadiansTimes180OverPi(atan2f(Vec3Dot(across, camera.m_Right), Vec3Dot(across, camera.m_Up)));
    if (angle < 0.0f)
        angle += 180.0f;
    angle += 4.5f;
    if (angle > 180.0f)
        angle -= 180.0f;
    return CURSOR_DIRECTION_FIRST + int(floorf(angle / 9.0f)) % kDirectionCursorCount;
}

void CQJqEditorViewport::ShowCaratCursor()
{
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    int cursor = CURSOR_MOVE;
    if (selection.IsSurface())
    {
        const int face = selection.GetEnd().face;
        cursor = IsOrientation(face) ? GetDirectionCursor(g_OrientationNormalsFloat[face]) : CURSOR_MOVE;
    }
    else if (m_DragVoxel != IntVector3D(0, 0, 0))
    {
        cursor = GetDirectionCursor(ToQVector3D(m_DragVoxel));
    }
    ShowCursor(cursor);
    m_nHoverPick = RENDER_NAME_HANDLE_EXTRUDE;
    m_nCameraZone = 0;
}

void CQJqEditorViewport::UpdateCursor(float x, float y, bool ctrl)
{
    if (m_bUIEnabled && m_UIManager.IsMouseOverUI())
    {
        ShowCursor(CURSOR_ARROW);
        return;
    }
    if (g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG)
    {
        ShowCursor(CURSOR_MOVE);
        return;
    }

    m_nDragMarker = 0;
    m_nHoverPick = 0;
    const ScreenPoint point{int(x), int(y)};
    if (ShowRegionCursor(point))
        return;

    m_nHoverPick = PickAt(point);
    if (g_VoxelTestChamber.GetSelection().IsSet() && m_bSpaceHeld && CanDragCarat())
    {
        if (g_InteractionState != INTERACTION_CARAT_DRAG)
            ShowCaratCursor();
        return;
    }
    if (m_nHoverPick == RENDER_NAME_HANDLE_EXTRUDE && CanDragCarat())
    {
        ShowCaratCursor();
        return;
    }
    ShowCursor(GetHoverPickCursor(m_nHoverPick, ctrl));
    m_nCameraZone = 0;
}

bool CQJqEditorViewport::ShowRegionCursor(const ScreenPoint& point)
{
    switch (m_UIManager.GetRegionAtPoint(point.x, point.y))
    {
    case UI_REGION_ORBIT_STRIP: m_nCameraZone = 1; ShowCursor(CURSOR_ORBIT); return true;
    case UI_REGION_PAN_STRIP: m_nCameraZone = 3; ShowCursor(CURSOR_HAND_OPEN); return true;
    case UI_REGION_ZOOM_BAR: m_nCameraZone = 4; ShowCursor(CURSOR_MAGNIFY); return true;
    case UI_REGION_TOP: m_nCameraZone = 6; ShowCursor(CURSOR_ARROW); return true;
    case UI_REGION_PALETTE: m_nCameraZone = 8; return true;
    case UI_REGION_MAIN_MENU: m_nCameraZone = 7; ShowCursor(CURSOR_ARROW); return true;
    default: return false;
    }
}

int CQJqEditorViewport::GetHoverPickCursor(int pick, bool ctrl) const
{
    switch (pick)
    {
    case RENDER_NAME_ITEM_HANDLE: return CURSOR_POINT;
    case RENDER_NAME_HANDLE_DIR: return CURSOR_DIRECTION_FIRST;
    case RENDER_NAME_MODEL:
    case RENDER_NAME_GHOST_MODEL: return GetItemModelCursor(ctrl);
    case RENDER_NAME_HANDLE_CARAT_MINS:
    case RENDER_NAME_HANDLE_CARAT_MAXS: return CURSOR_MOVE;
    default: return GetOpenSpaceCursor(ctrl);
    }
}

int CQJqEditorViewport::GetItemModelCursor(bool ctrl) const
{
    const bool copyable = m_pHoveredItem && m_pHoveredItem->IsCopyable();
    if (m_bAltHeld)
        return ctrl && copyable ? CURSOR_COPY : CURSOR_MOVE_PRESS;
    if (m_bShiftHeld)
        return CURSOR_CROSS;
    if (ctrl && copyable && !m_bCopyMadeLatch && !m_Palette.ctrlCopyLatch)
        return CURSOR_COPY;
    return CURSOR_MOVE;
}

int CQJqEditorViewport::GetOpenSpaceCursor(bool ctrl) const
{
    if (m_bShiftHeld)
        return CURSOR_CROSS;
    const CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    const bool singleVoxel = selection.IsSet() && selection.GetMins() == selection.GetMaxs();
    if (singleVoxel && ctrl && m_pHoveredItem && m_pHoveredItem->IsCopyable() &&
        g_EditorItemFactory.FindItemAt(selection.GetMins(), IntVector3D(0, 0, 0)))
        return CURSOR_COPY;
    return CURSOR_ARROW;
}
