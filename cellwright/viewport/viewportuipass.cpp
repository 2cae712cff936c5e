// The UI pass: the widget tree drawn over the scene in a 2D projection of
// the widget.
#include "cellwright/core/immdraw.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/profilescope.h"

void CQJqEditorViewport::PaintUIPass()
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::PaintUIPass");
    if (m_bUIEnabled)
        PaintUI();
    // The mouse handler adds up the movement of one frame.
    m_CameraMotion.mouseDelta = ScreenDelta();
}

void CQJqEditorViewport::PaintUI()
{
    PANELKIT_PROFILE_SCOPE("CQJqEditorViewport::PaintUI");
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_PushMatrix();
    ImmDraw_LoadIdentity();
    ImmDraw_Ortho(0.0, double(m_WidgetSize.x), 0.0, double(m_WidgetSize.y), -1.0, 1.0);
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
    ImmDraw_PushMatrix();
    ImmDraw_LoadIdentity();
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    ImmDraw_Enable(IMMDRAW_BLEND);

    m_UIManager.Paint();

    ImmDraw_Disable(IMMDRAW_BLEND);
    ImmDraw_DepthFunc(IMMDRAW_LESS);
    ImmDraw_PopMatrix();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_PopMatrix();
}
