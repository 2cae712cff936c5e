// The viewport's name-to-index caches of the entry object's textures and
// models, the handle meshes and the cursors.
#include "cellwright/core/hostservices.h"
#include "cellwright/viewport/editorviewport.h"
#include "foundation/strtools.h"

const CUtlText g_MaterialsFolder("../quindle2_dlc2/materials/cellwright/");

const EditorCursorRow_t g_EditorCursors[kEditorCursorCount] = {
    {0, "cursor_arrow.png"},
    {1, "cursor_arrow_move.png"},
    {2, "cursor_arrow_move_press.png"},
    {3, "cursor_move_copy_press.png"},
    {4, "cursor_arrow_cross.png"},
    {5, "cursor_arrowhead_pointempty.png"},
    {6, "cursor_magnify.png"},
    {7, "cursor_hand_open.png"},
    {8, "cursor_hand_closed.png"},
    {9, "cursor_arrow_orbit.png"},
    {10, "cursor_arrow_orbit_press.png"},
    // The directional cursors: id 11 + n shows direction n.
    {11, "cursor_dir0000.png"},
    {12, "cursor_dir0001.png"},
    {13, "cursor_dir0002.png"},
    {14, "cursor_dir0003.png"},
    {15, "cursor_dir0004.png"},
    {16, "cursor_dir0005.png"},
    {17, "cursor_dir0006.png"},
    {18, "cursor_dir0007.png"},
    {19, "cursor_dir0008.png"},
    {20, "cursor_dir0009.png"},
    {21, "cursor_dir0010.png"},
    {22, "cursor_dir0011.png"},
    {23, "cursor_dir0012.png"},
    {24, "cursor_dir0013.png"},
    {25, "cursor_dir0014.png"},
    {26, "cursor_dir0015.png"},
    {27, "cursor_dir0016.png"},
    {28, "cursor_dir0017.png"},
    {29, "cursor_dir0018.png"},
    {30, "cursor_dir0019.png"},
};

namespace {

// The host loads cursors from ".cur" files kept beside the images.
constexpr int kCursorPathSize = 4096;

enum class AssetKind
{
    Texture,
    Model,
};

// The index the cache holds for the name; a new name is registered with the
// entry object first. Without an entry object nothing can be registered,
// and -1 names no texture or model.
int CachedAssetId(ViewportNameCache& cache, const char* name, AssetKind kind)
{
    // The key borrows the name: looking up copies nothing.
    const ViewportCacheEntry_t key{CUtlText::Borrowed(name), 0};
    const ViewportNameCache::IndexType_t found = cache.FindElement(key);
    if (found != cache.InvalidIndex())
        return cache.Element(found).id;
    IEditorHostServices* host = GetEditorHostServices();
    if (!host)
        return -1;
    const int id = kind == AssetKind::Texture ? host->AddTexture(name) : host->AddModel(name);
    cache.Insert(ViewportCacheEntry_t{CUtlText(name), id});
    return id;
}

}  // namespace

bool ViewportCacheEntryLess(const ViewportCacheEntry_t& a, const ViewportCacheEntry_t& b)
{
    return V_CompareNoCase(a.name.Text(), b.name.Text()) < 0;
}

int CQJqEditorViewport::GetTextureId(const char* fileName)
{
    return CachedAssetId(m_TextureCache, fileName, AssetKind::Texture);
}

int CQJqEditorViewport::GetModelId(const char* modelName)
{
    return CachedAssetId(m_ModelCache, modelName, AssetKind::Model);
}

HandleMesh_t CQJqEditorViewport::LoadHandleMesh(const char* name)
{
    HandleMesh_t mesh;
    mesh.modelId = GetModelId(name);
    mesh.pickModelId = GetModelId(CUtlText("selection_").Concat(name).Text());
    return mesh;
}

bool CQJqEditorViewport::LoadCursors()
{
    m_Cursors.RemoveAll();
    IEditorHostServices* host = GetEditorHostServices();
    for (const EditorCursorRow_t& row : g_EditorCursors)
    {
        CUtlText imagePath = g_MaterialsFolder;
        imagePath.AppendCString("cursors/");
        imagePath.AppendCString(row.file);
        char cursorPath[kCursorPathSize];
        V_ReplaceAll(imagePath.Text(), ".png", ".cur", cursorPath, sizeof(cursorPath), true);
        // Without an entry object every cursor stays 0, the host's default.
        m_Cursors.AddToTail(host ? host->LoadSurfaceCursor(cursorPath) : 0);
    }
    return true;
}
