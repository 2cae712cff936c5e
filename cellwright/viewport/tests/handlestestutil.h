// Shared by the tests of the handles, the carat, carat drags and the scene
// order: a viewport whose pointer and drag state a test sets the way the
// press and move handlers will, which records the meshes it is asked to
// draw, and a pick through the stand-in's selection mode.
#pragma once

#include <math.h>

#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/viewport/tests/viewporttestutil.h"

namespace handlestest {

// A mesh the viewport was asked to draw, with the pass bits of that moment.
struct MeshDraw
{
    int mesh;
    int pickMesh;
    ColorRGBA colour;
    QVector3D position;
    IntVector3D angles;
    int renderName;
    int passBits;
};

// Model ids of the handle meshes: row i draws model 100 + i, picks 200 + i.
constexpr int MeshModel(int row) { return 100 + row; }

class CaratViewport : public ViewportUnderTest
{
public:
    CaratViewport()
    {
        for (int row = 0; row < kHandleMeshCount; ++row)
            m_HandleMeshes[row] = HandleMesh_t{MeshModel(row), 200 + row, 0};
    }

    void DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour, const QVector3D& position,
                      const IntVector3D& angles, int renderName, int itemId, int sequence, float cycle) override
    {
        meshes.push_back({mesh, pickMesh, colour, position, angles, renderName, m_nRenderPassBits});
        if (drawMeshes)
            ViewportUnderTest::DrawItemMesh(mesh, pickMesh, texture, colour, position, angles, renderName, itemId,
                                            sequence, cycle);
    }
    // Picks of the handle row hit the entry object's model of that index.
    void SetHandlePickModel(int row, int model) { m_HandleMeshes[row].pickModelId = model; }

    // The main camera orbiting target at that yaw, pitch and distance.
    void Look(const QVector3D& target, float yaw, float pitch, float distance)
    {
        SetOrbit(yaw, pitch, distance);
        m_MainCamera.m_Target = target;
        UpdateMainCamera();
    }
    // Only the view direction, for code that reads nothing else of the camera.
    void SetForward(const QVector3D& forward) { m_MainCamera.m_Forward = forward; }
    void SetPassBits(int bits) { m_nRenderPassBits = bits; }
    void SetShift(bool held) { m_bShiftHeld = held; }
    void SetHoverPick(int name) { m_nHoverPick = name; }
    void SetDragMarker(int marker) { m_nDragMarker = marker; }
    void SetLastPick(int name) { m_nLastPick = name; }
    ViewportRenderSettings& Settings() { return m_RenderSettings; }

    // A carat drag as the press handler starts it.
    void StartCaratDrag(const QVector3D& anchor, int hintFace, bool freeAxis)
    {
        m_DragAnchorPoint = anchor;
        m_nExtrusionHintFace = hintFace;
        m_nExtrusionHintCount = 0;
        m_bFreeAxis = freeAxis;
        m_DragVoxel = IntVector3D();
        m_DragStartSelection = g_VoxelTestChamber.GetSelection();
    }
    const QVector3D& DragAnchor() const { return m_DragAnchorPoint; }
    int HintFace() const { return m_nExtrusionHintFace; }
    int HintCount() const { return m_nExtrusionHintCount; }
    bool FreeAxis() const { return m_bFreeAxis; }
    const IntVector3D& DragVoxel() const { return m_DragVoxel; }
    float CollisionHintFade() const { return m_flCollisionHintFade; }
    void SetCollisionHintFade(float fade) { m_flCollisionHintFade = fade; }
    void SetDragVoxel(const IntVector3D& voxel) { m_DragVoxel = voxel; }
    void SetHint(int face, int count, bool freeAxis)
    {
        m_nExtrusionHintFace = face;
        m_nExtrusionHintCount = count;
        m_bFreeAxis = freeAxis;
    }
    // A camera set axis by axis, for code that reads only these.
    void SetCameraAxes(const QVector3D& eye, const QVector3D& forward, const QVector3D& right, const QVector3D& up)
    {
        m_MainCamera.m_Eye = eye;
        m_MainCamera.m_Forward = forward;
        m_MainCamera.m_Right = right;
        m_MainCamera.m_Up = up;
    }

    // The widget pixel a world point lands on.
    ScreenPoint PixelOf(const QVector3D& point) const
    {
        const QVector3D screen = WorldToScreen(point, true);
        return ScreenPoint{int(lroundf(screen.x)), int(lroundf(screen.y))};
    }

    std::vector<MeshDraw> meshes;
    // Whether the recorded meshes are also drawn, so that picks can hit them.
    bool drawMeshes = false;
};

// One hit of a pick: the names on the stack when something was drawn under
// the pixel, outermost first.
typedef std::vector<uint32_t> PickNames;

// Picks the pixel in the stand-in's selection mode as the view's picking
// will: a one-pixel pick region in which draw runs under a first name;
// returns every hit's names.
template <class Draw>
std::vector<PickNames> PickPixel(const ScreenPoint& pixel, Draw draw)
{
    std::vector<uint32_t> buffer(4096);
    ImmDraw_SelectBuffer(int(buffer.size()), buffer.data());
    ImmDraw_RenderMode(IMMDRAW_SELECT);
    ImmDraw_InitNames();
    ImmDraw_PushName(0);
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_LoadIdentity();
    int viewport[4];
    ImmDraw_GetViewport(IMMDRAW_VIEWPORT, viewport);
    ImmDraw_PickMatrix(pixel.x, viewport[3] - pixel.y, 1, 1, viewport);
    draw();
    ImmDraw_PopName();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_PROJECTION);
    ImmDraw_LoadIdentity();
    ImmDraw_MatrixMode(IMMDRAW_MATRIX_VIEW);
    const int hits = ImmDraw_RenderMode(IMMDRAW_RENDER);

    std::vector<PickNames> result;
    size_t at = 0;
    for (int hit = 0; hit < hits && at < buffer.size(); ++hit)
    {
        const uint32_t count = buffer[at];
        PickNames names(buffer.begin() + at + 3, buffer.begin() + at + 3 + count);
        result.push_back(names);
        at += 3 + count;
    }
    return result;
}

// The same with draw run inside the picking pass.
template <class Draw>
std::vector<PickNames> PickAt(CQJqEditorViewport& view, const ScreenPoint& pixel, Draw draw)
{
    return PickPixel(pixel, [&] {
        view.BeginRenderPass(RENDER_PASS_PICKING);
        draw();
        view.EndRenderPass();
    });
}

}  // namespace handlestest
