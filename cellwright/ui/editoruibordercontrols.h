// The thin strips framing the editor screen, with the camera strips along
// the right edge: the view asks which camera zone lies under a point and
// runs the camera from there. It also shows the zoom indicator after a wheel
// step.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/ui/editoruipanel.h"

class CEditorUIBorderControls : public CEditorUIPanel
{
public:
    // Its own rectangle stays empty, so it never takes the pointer itself.
    CEditorUIBorderControls();

    // The camera zone under the point: UI_REGION_ORBIT_STRIP, _PAN_STRIP,
    // _ZOOM_BAR, _TOP (the top strip, the toolbar included) or _NONE; kept
    // as the current zone.
    int GetZoneAtPoint(int x, int y) CW_LINK_SEAM;
    // Shows the zoom indicator, which then fades out on its own.
    void ShowZoomIndicator() CW_LINK_SEAM;
};
