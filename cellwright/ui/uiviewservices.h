// What the widgets ask of the 3D view they are drawn in: the 2D drawing of
// the UI pass, the view's texture cache, its camera and its commands. The
// view lives above the widgets' library, so it hands its UI manager an
// implementation of this when it constructs it; tests hand a recording one.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/viewservices.h"

// The projection, the zoom and the texture cache come from the view's
// basics.
class IEditorUIViewServices : public IEditorViewBasics
{
public:
    virtual ~IEditorUIViewServices() = default;

    // ---- 2D drawing, in widget pixels from the top-left; only inside the
    // UI pass ----

    // A quad showing the texture, tinted by the colour.
    virtual void DrawTexturedRect2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour) const = 0;
    // The same quad showing only the part u0..u1 across and v0..v1 up of the
    // texture: the lower edge shows v0, the upper edge v1.
    virtual void DrawTexturedRectPart2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour,
                                        float u0, float v0, float u1, float v1) const = 0;
    virtual void DrawFilledRect2D(int x, int y, int w, int h, const ColorRGBA& colour) const = 0;
    // A one-pixel line.
    virtual void DrawLine2D(int x0, int y0, int x1, int y1, const ColorRGBA& colour) const = 0;
    // An axis-aligned bar thickness pixels across, centred across the line.
    virtual void DrawThickLine2D(int x0, int y0, int x1, int y1, int thickness, const ColorRGBA& colour) const = 0;
    // A one-pixel outline of the rectangle.
    virtual void DrawRectOutline2D(int x, int y, int w, int h, const ColorRGBA& colour) const = 0;
    virtual void DrawTriangle2D(int x0, int y0, int x1, int y1, int x2, int y2, const ColorRGBA& colour) const = 0;
    // A rectangle shaded from the left colour at its left edge to the right
    // colour at its right edge.
    virtual void DrawGradientRect2D(int x, int y, int w, int h, const ColorRGBA& left,
                                    const ColorRGBA& right) const = 0;

    // ---- The pointer ----

    // The camera zone the pointer rests in: 0 none, else the zone the
    // view's cursor update found (a camera strip, the top chrome, the main
    // menu bar or the palette).
    virtual int GetCameraZone() const = 0;

    // ---- Commands, which buttons and menu entries run ----

    // One editor command by number (EDITOR_COMMAND_ values).
    virtual void ExecuteCommand(int command) = 0;
    // Cancels what the pointer is doing, then asks the host to compile and
    // publish the chamber.
    virtual void CompileAndPublish() = 0;

    // ---- Taking items from the palette ----

    // Empties the selection; true when there was one.
    virtual bool ClearSelection() = 0;
    // The item of that definition and subtype follows the pointer until it
    // reaches a free face, where it is placed.
    virtual void BeginPlacingPaletteItem(int typeIndex, int subtypeIndex) = 0;
    // The item of that definition and subtype is dragged out from the point.
    virtual void BeginPaletteDrag(int x, int y, int typeIndex, int subtypeIndex) = 0;
};
