// One loaded editor model, drawn through the host's model renderer.
#pragma once

#include "cellwright/core/linkseam.h"

class CPuzzleModel
{
public:
    // Draws the model at the current model matrix with the drawing state's
    // colour, light direction and lighting flags; wireframe draws the
    // outline of its triangles.
    void Render(bool wireframe, int sequence, float cycle) CW_LINK_SEAM;
};
