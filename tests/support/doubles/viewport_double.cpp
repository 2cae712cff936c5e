// Double of the viewport: one camera that serves as both the main and the
// current render camera, projecting as the viewport's cameras do.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/viewport/editorviewport.h"
#include "tests/support/editorworld.h"

namespace {

class TestViewport : public CQJqEditorViewport
{
public:
    void SetCurrentCamera(CEditorCamera* camera) { m_pCurrentCamera = camera; }
    void SetRenderPassBits(int bits) { m_nRenderPassBits = bits; }
};

TestViewport g_Viewport;
// The viewport's main camera also serves as the current render camera.
CEditorCamera& g_Camera = g_Viewport.GetMainCamera();
int g_TextureCacheCount = 0;
int g_GrateTextureId = 0;
// Names the texture cache was asked for, in the order they got their index.
std::vector<std::string> g_TextureNames;
QVector3D g_LightForward;
int g_CameraFacingFaces = 0x3F;
std::vector<editorworld::ItemMeshDraw> g_ItemMeshDraws;
std::vector<editorworld::BackfaceOutline> g_BackfaceOutlines;
CEditorItemBase* g_pHoveredItem = nullptr;
std::vector<std::string> g_LoadedModels;
bool g_bDragGuidesAllowed = true;

QVector3D Cross(const QVector3D& a, const QVector3D& b)
{
    Vec3 out;
    Vec3Cross(a, b, out);
    return out;
}

QVector3D Normalized(QVector3D v)
{
    NormalizeVec3(v);
    return v;
}

float Degrees(float radians) { return radians * 180.0f / float(M_PI); }

const CEditorCamera& CameraFor(bool useMainCamera, const CEditorCamera* current)
{
    return useMainCamera || !current ? g_Camera : *current;
}

}  // namespace

CQJqEditorViewport* GetEditorViewport()
{
    return &g_Viewport;
}

// The viewport clears an item's placed flag for the drag that puts it in, so
// the item manager's selection tells.
bool IsSelectedItemBeingPlaced()
{
    const CEditorItemBase* selected = g_EditorItemFactory.GetSelectedItem();
    return selected && !selected->IsPlaced();
}

int CQJqEditorViewport::GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up,
                                     QVector3D& forward, float& fovDegrees, float& zNear, float& zFar,
                                     ColorRGBA& colour)
{
    Matrix4x4Identity(view);
    eye = QVector3D();
    right = QVector3D(1, 0, 0);
    up = QVector3D(0, 0, 1);
    forward = g_LightForward;
    fovDegrees = 31.0f;
    zNear = 1.0f;
    zFar = 100.0f;
    colour = ColorRGBA{255, 255, 255, 255};
    return 1;
}

QVector3D CQJqEditorViewport::WorldToScreen(const QVector3D& point, bool useMainCamera) const
{
    const CEditorCamera& camera = CameraFor(useMainCamera, m_pCurrentCamera);
    const QVector3D d = point - camera.m_Eye;
    const float depth = Vec3Dot(d, camera.m_Forward);
    const float x = float(camera.m_nWidth / 2) + Vec3Dot(d, camera.m_Right) / depth / camera.m_flPixelScale;
    const float y = float(camera.m_nHeight / 2) - Vec3Dot(d, camera.m_Up) / depth / camera.m_flPixelScale;
    return QVector3D(x, y, depth);
}

float CQJqEditorViewport::GetWorldUnitsPerPixel(const QVector3D& point, bool useMainCamera) const
{
    const CEditorCamera& camera = CameraFor(useMainCamera, m_pCurrentCamera);
    return Vec3Dot(point - camera.m_Eye, camera.m_Forward) * camera.m_flPixelScale;
}

int CQJqEditorViewport::GetTextureCacheCount() const
{
    return g_TextureCacheCount;
}

// A new name takes the next free index of the cache.
int CQJqEditorViewport::GetTextureId(const char* fileName)
{
    const std::vector<std::string>::const_iterator known =
        std::find(g_TextureNames.begin(), g_TextureNames.end(), fileName);
    if (known != g_TextureNames.end())
        return g_TextureCacheCount - int(g_TextureNames.end() - known);
    g_TextureNames.push_back(fileName);
    return g_TextureCacheCount++;
}

int CQJqEditorViewport::GetGrateTextureId() const { return g_GrateTextureId; }

// Codes that differ by voxel, face and corner, so that tests see them land
// in the right place.
void CQJqEditorViewport::ComputeFaceCornerOcclusion(const IntVector3D& voxel, int face, int* c0, int* c1, int* c2,
                                                    int* c3)
{
    int* codes[4] = {c0, c1, c2, c3};
    for (int corner = 0; corner < 4; ++corner)
        *codes[corner] = (voxel.x + 2 * voxel.y + 3 * voxel.z + face + corner) & 3;
}

bool CQJqEditorViewport::GetFaceCameraFacing(const IntVector3D& voxel, int face, QVector3D* out) const
{
    if (!g_VoxelTestChamber.IsInBounds(voxel) || !g_VoxelTestChamber.IsSurfaceFace(voxel, face) ||
        !((g_CameraFacingFaces >> face) & 1))
        return false;
    if (out)
        *out = ToQVector3D(voxel) + QVector3D(0.5f, 0.5f, 0.5f) - ToQVector3D(g_OrientationNormals[face]) * 0.5f;
    return true;
}

void CQJqEditorViewport::DrawItemMesh(int mesh, int pickMesh, int texture, const ColorRGBA& colour,
                                       const QVector3D& position, const IntVector3D& angles, int renderName,
                                       int itemId, int sequence, float cycle)
{
    g_ItemMeshDraws.push_back(
        {mesh, pickMesh, texture, colour, position, angles, renderName, itemId, sequence, cycle, m_nRenderPassBits});
}

void CQJqEditorViewport::DrawBackfaceOutline(const IntVector3D& voxel, int face, const CEditorItemBase* item,
                                              const ColorRGBA& colour)
{
    if (item)
        g_BackfaceOutlines.push_back({voxel, face, item, colour});
}

CEditorItemBase* CQJqEditorViewport::GetHoveredItem() const { return g_pHoveredItem; }

// Handles count from 1 in the order names are first asked for.
int CQJqEditorViewport::GetModelId(const char* modelName)
{
    for (size_t i = 0; i < g_LoadedModels.size(); ++i)
        if (g_LoadedModels[i] == modelName)
            return int(i) + 1;
    g_LoadedModels.push_back(modelName);
    return int(g_LoadedModels.size());
}

bool CQJqEditorViewport::AreDragGuidesAllowed() const { return g_bDragGuidesAllowed; }

void CEditorCamera::SetTarget(const QVector3D& target)
{
    m_Target = target;
}

void CQJqEditorViewport::MoveCameraTargetBy(const QVector3D& offset)
{
    const QVector3D target = m_MainCamera.m_Target;
    CEditorActionManager::GetInstance()->RecordAction(new CMoveCamera(target, target + offset));
}

namespace editorworld {

void SetRenderCamera(const RenderCameraSpec& spec)
{
    CEditorCamera& c = g_Camera;
    c = CEditorCamera();
    c.m_Eye = spec.eye;
    c.m_Forward = Normalized(spec.forward);
    c.m_Right = Normalized(Cross(c.m_Forward, spec.up));
    c.m_Up = Cross(c.m_Right, c.m_Forward);
    c.m_nWidth = spec.width;
    c.m_nHeight = spec.height;
    c.m_flPixelScale = spec.pixelScale;
    c.m_flNear = spec.zNear;
    const float tanV = spec.pixelScale * float(spec.height) * 0.5f;
    const float tanH = spec.pixelScale * float(spec.width) * 0.5f;
    c.m_flVerticalFov = 2.0f * Degrees(atanf(tanV));
    c.m_flHorizontalFov = 2.0f * Degrees(atanf(tanH));

    // Frustum corners at unit distance, then the near plane and the sides.
    const float rightSign[4] = {1, -1, -1, 1}, upSign[4] = {1, 1, -1, -1};
    QVector3D corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = c.m_Eye + c.m_Forward + c.m_Right * (rightSign[i] * tanH) + c.m_Up * (upSign[i] * tanV);
    c.m_Planes[0] = CameraPlane{c.m_Forward, Vec3Dot(c.m_Forward, c.m_Eye) + c.m_flNear};
    for (int i = 0; i < 4; ++i)
    {
        const QVector3D normal = Cross(corner[(i + 1) % 4] - c.m_Eye, corner[i] - c.m_Eye);
        c.m_Planes[1 + i] = CameraPlane{normal, Vec3Dot(normal, c.m_Eye)};
    }
    g_Viewport.SetCurrentCamera(&g_Camera);
}

void ClearRenderCamera()
{
    g_Viewport.SetCurrentCamera(nullptr);
}

void SetRenderPassBits(int bits)
{
    g_Viewport.SetRenderPassBits(bits);
}

void SetTextureCacheCount(int count)
{
    g_TextureCacheCount = count;
    g_TextureNames.clear();
}

const std::vector<std::string>& TextureNamesRequested() { return g_TextureNames; }

void SetGrateTextureId(int id) { g_GrateTextureId = id; }

void SetLightForward(const QVector3D& forward)
{
    g_LightForward = forward;
}

void SetCameraFacingFaces(int faceMask)
{
    g_CameraFacingFaces = faceMask;
}

void SetInteractionState(int state)
{
    g_InteractionState = state;
}

QVector3D CameraTarget() { return g_Camera.m_Target; }

const std::vector<ItemMeshDraw>& ItemMeshDraws() { return g_ItemMeshDraws; }

const std::vector<BackfaceOutline>& BackfaceOutlines() { return g_BackfaceOutlines; }

void ClearItemDrawing()
{
    g_ItemMeshDraws.clear();
    g_BackfaceOutlines.clear();
}

void SetHoveredItem(CEditorItemBase* item) { g_pHoveredItem = item; }

const std::vector<std::string>& LoadedModels() { return g_LoadedModels; }

void SetDragGuidesAllowed(bool allowed) { g_bDragGuidesAllowed = allowed; }

void SetCameraTarget(const QVector3D& target) { g_Camera.SetTarget(target); }

void ResetViewport()
{
    g_CameraFacingFaces = 0x3F;
    g_InteractionState = 0;
    g_Camera = CEditorCamera();
    g_Viewport.SetCurrentCamera(nullptr);
    g_Viewport.SetRenderPassBits(0);
    g_Viewport.SetGeometryDirty(true);
    g_TextureCacheCount = 0;
    g_TextureNames.clear();
    g_GrateTextureId = 0;
    g_LightForward = QVector3D();
    ClearItemDrawing();
    g_pHoveredItem = nullptr;
    g_LoadedModels.clear();
    g_bDragGuidesAllowed = true;
}

}  // namespace editorworld
