#include "cellwright/ui/editoruiconnectionview.h"

#include "cellwright/items/editoritembase.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

constexpr ColorRGBA kBandColor = {32, 106, 112, 230};
constexpr ColorRGBA kConnectableBandColor = {0, 208, 214, 255};
constexpr int kBandThickness = 2;
constexpr int kConnectableBandThickness = 4;
// The square at the anchor of a connectable band, and the hollow square
// around the pointer otherwise.
constexpr int kHalfSquare = 7;
// The filled square on the pointer over a connectable target.
constexpr int kHalfTargetSquare = 11;

}  // namespace

void CEditorUIConnectionView::SetSource(CEditorItemBase* item)
{
    m_pSource = item;
    UpdateAnchor();
}

void CEditorUIConnectionView::SetTarget(CEditorItemBase* item) { m_pTarget = item; }

void CEditorUIConnectionView::OnItemRemoved(const CEditorItemBase* item)
{
    if (!item)
        return;
    if (m_pTarget == item)
        m_pTarget = nullptr;
    if (m_pSource == item)
    {
        m_pSource = nullptr;
        m_pTarget = nullptr;
        SetVisible(false);
        SetActive(false);
    }
}

void CEditorUIConnectionView::GetAnchor(int* x, int* y) const
{
    *x = m_nAnchorX;
    *y = m_nAnchorY;
}

void CEditorUIConnectionView::Think() { UpdateAnchor(); }

void CEditorUIConnectionView::UpdateAnchor()
{
    const IEditorUIViewServices* view = GetUIViewServices();
    if (!m_pSource || !view)
        return;
    // The middle of the voxel, half a voxel in from the face the item
    // stands on.
    const QVector3D up = ToQVector3D(m_pSource->GetUpVector());
    const QVector3D point = m_pSource->GetPosition() + QVector3D(0.5f, 0.5f, 0.5f) - up * 0.5f;
    const QVector3D screen = view->WorldToScreen(point, true);
    m_nAnchorX = int(screen.x);
    m_nAnchorY = int(screen.y);
    // A point at or behind the eye projects to an arbitrary far-off spot.
    m_bAnchorInFront = screen.z > 0.0f;
}

void CEditorUIConnectionView::Paint()
{
    const IEditorUIViewServices* view = GetUIViewServices();
    if (!IsVisible() || !IsActive() || !m_pSource || !m_bAnchorInFront || !view || !g_pEditorUIManager)
        return;
    const bool connectable = m_pTarget && m_pSource->CanConnectWith(m_pTarget, false);
    const ColorRGBA colour = connectable ? kConnectableBandColor : kBandColor;
    const int thickness = connectable ? kConnectableBandThickness : kBandThickness;
    const int ax = m_nAnchorX, ay = m_nAnchorY;
    if (connectable)
        view->DrawFilledRect2D(ax - kHalfSquare, ay - kHalfSquare, 2 * kHalfSquare, 2 * kHalfSquare, colour);

    int mx = 0, my = 0;
    g_pEditorUIManager->GetMousePosition(&mx, &my);
    // Across to the pointer's column, then up or down to just short of it.
    view->DrawThickLine2D(ax, ay, ax < mx ? mx + thickness : mx, ay, thickness, colour);
    const int shortOfPointer = ay < my ? 6 : -8;
    view->DrawThickLine2D(mx, ay + 1, mx, my - shortOfPointer, thickness, colour);

    if (connectable)
    {
        view->DrawFilledRect2D(mx - kHalfTargetSquare, my - kHalfTargetSquare, 2 * kHalfTargetSquare,
                               2 * kHalfTargetSquare, colour);
        return;
    }
    const int s = kHalfSquare;
    view->DrawThickLine2D(mx - s, my - s, mx - s, my + s, kBandThickness, colour);
    view->DrawThickLine2D(mx - s, my + s, mx + s, my + s, kBandThickness, colour);
    view->DrawThickLine2D(mx + s, my + s + 2, mx + s, my - s, kBandThickness, colour);
    view->DrawThickLine2D(mx + s, my - s, mx - s, my - s, kBandThickness, colour);
}
