/*
 * Draws the quads that handle drags and surface picks are read from, pushing a face and a voxel as
 * pick names around each piece. An axis handle gets three strips, for its own voxel and the two
 * neighbours along the axis, all built by DrawPickStrip.
 */
#include "cellwright/itemclasses/itemhandlepicking.h"

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"

void DrawPickStrip(const QVector3D& centre, const QVector3D& axis, const QVector3D& side, float near, float far,
                   int face, const IntVector3D& voxel, const ColorRGBA& colour)
{
    // A negative coordinate wraps in the cast, -1 becoming 4294967295 with a 32-bit unsigned;
    // casting back to int restores it.
    const PickNameScope names({unsigned(face), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z)});
    ImmDraw_Color4ubv(colour);
    const QVector3D farEnd = centre + axis * far;
    const QVector3D nearEnd = centre + axis * near;
    const QVector3D corners[4] = {farEnd + side, nearEnd + side, nearEnd - side, farEnd - side};
    ImmDraw_Begin(IMMDRAW_QUAD, 2);
    // Two quads over the same four corners: 0, 1, 2, 3 and then 0, 3, 2, 1, which runs the other
    // way round.
    for (const int corner : {0, 1, 2, 3, 0, 3, 2, 1})
        ImmDraw_Vertex(corners[corner]);
    ImmDraw_End();
}

void DrawAxisHandlePickStrips(IEditorViewServices& viewport, const QVector3D& reference,
                              const IntVector3D& axis, int face, const IntVector3D& voxel)
{
    const QVector3D along = ToQVector3D(axis);
    Vec3 across;
    // The cross product is at right angles to both the axis and the view direction, which turns
    // the strips' width towards the camera.
    Vec3Cross(along, viewport.GetMainCamera().m_Forward, across);
    const QVector3D side = QVector3D(across) * kPickStripHalfWidth;
    // Loaded before the strips push their names, so face, x, y and z come after it.
    ImmDraw_LoadName(RENDER_NAME_ITEM_SURFACE);
    ImmDraw_DepthFunc(IMMDRAW_ALWAYS);
    DrawPickStrip(reference, along, side, -0.5f, 1.0f, face, voxel, kWhite);
    DrawPickStrip(reference, along, side, 1.0f, kPickStripReach + 0.25f, face, voxel + axis, kWhite);
    // With a reach of 101 this strip runs from -0.5 to -100.75, and the one ahead from 1 to
    // 101.25.
    DrawPickStrip(reference, along, side, -0.5f, -kPickStripReach + 0.25f, face, voxel - axis, kWhite);
    ImmDraw_DepthFunc(IMMDRAW_LESS);
}

bool SelectedItemStandsOnPlatforms()
{
    const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
    // Nothing selected, or an item without a definition, counts as no.
    return selected && selected->GetDefinition() && selected->GetDefinition()->canAnchorOnBarriers;
}

void DrawSurfacePickQuad(const QVector3D& centre, const QVector3D& halfA, const QVector3D& halfB, int face,
                         const IntVector3D& voxel, const ColorRGBA& colour)
{
    ImmDraw_LoadName(RENDER_NAME_ITEM_SURFACE);
    const PickNameScope names({unsigned(face), unsigned(voxel.x), unsigned(voxel.y), unsigned(voxel.z)});
    ImmDraw_Color4ubv(colour);
    // The corners go round the quad in order; it is drawn in one winding, unlike the strips.
    const QVector3D corners[4] = {centre + halfA + halfB, centre - halfA + halfB, centre - halfA - halfB,
                                  centre + halfA - halfB};
    ImmDraw_Begin(IMMDRAW_QUAD, 1);
    for (const QVector3D& corner : corners)
        ImmDraw_Vertex(corner);
    ImmDraw_End();
}
