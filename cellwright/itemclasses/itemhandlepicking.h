// Picking helpers shared by the items whose handles are dragged along an
// axis: the drag test, scoped pick names and the strips a drag is read from.
#pragma once

#include <initializer_list>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/viewservices.h"

// An item, or a copy of one, is being dragged in the view.
inline bool IsDraggingAnItem()
{
    return g_InteractionState == INTERACTION_ITEM_DRAG || g_InteractionState == INTERACTION_COPY_DRAG;
}

// The picking names of one drawn piece: pushed together, and popped again,
// as many as were pushed, when the scope ends.
class PickNameScope
{
public:
    explicit PickNameScope(std::initializer_list<unsigned int> names) : m_nCount(int(names.size()))
    {
        for (const unsigned int name : names)
            ImmDraw_PushName(name);
    }
    ~PickNameScope()
    {
        for (int i = 0; i < m_nCount; ++i)
            ImmDraw_PopName();
    }
    PickNameScope(const PickNameScope&) = delete;
    PickNameScope& operator=(const PickNameScope&) = delete;

private:
    int m_nCount;
};

// Pick strips reach this far to either side of their axis, and this many
// voxels along it: wherever the pointer goes in a drag, a strip is under it.
constexpr float kPickStripHalfWidth = 100.0f;
constexpr float kPickStripReach = 101.0f;

// One strip of pick quads reaching side to either side of the axis through
// centre, from near to far along it, drawn in both windings (so it is hit
// from either side) under the names of the face and the voxel it stands for.
void DrawPickStrip(const QVector3D& centre, const QVector3D& axis, const QVector3D& side, float near, float far,
                   int face, const IntVector3D& voxel, const ColorRGBA& colour);

// The strips a handle dragged along axis is read from, over everything else:
// its own voxel's from half a voxel behind reference to one ahead, and the
// neighbours' on from there to the reach either way, each strip turned to
// face the camera.
void DrawAxisHandlePickStrips(IEditorViewServices& viewport, const QVector3D& reference,
                              const IntVector3D& axis, int face, const IntVector3D& voxel);

// The item being placed or dragged stands on platforms and panels, so they
// offer it their tops to pick.
bool SelectedItemStandsOnPlatforms();

// One quad spanning halfA and halfB to either side of centre, picked as the
// face of the voxel under RENDER_NAME_ITEM_SURFACE.
void DrawSurfacePickQuad(const QVector3D& centre, const QVector3D& halfA, const QVector3D& halfB, int face,
                         const IntVector3D& voxel, const ColorRGBA& colour);
