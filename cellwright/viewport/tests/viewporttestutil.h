// Shared by the viewport's tests: a viewport whose toggles and orbit a test
// may set the way the commands and camera control will, inside the drawing
// fixture of the editor core's tests.
#pragma once

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/viewport/editorviewport.h"

class ViewportUnderTest : public CQJqEditorViewport
{
public:
    void SetFog(int mode, bool itemFog)
    {
        m_RenderSettings.fogMode = mode;
        m_RenderSettings.itemFog = itemFog;
    }
    void SetOrbit(float yaw, float pitch, float distance)
    {
        m_flYaw = yaw;
        m_flPitch = pitch;
        m_flDistance = distance;
    }
};
