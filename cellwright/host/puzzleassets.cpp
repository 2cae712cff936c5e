// The entry object's lists of models and textures: registering names under
// ids, the built-in entries at the front of both lists, and loading what the
// names stand for.
#include "cellwright/host/cellwright.h"
#include "cellwright/host/mainwindowmessages.h"
#include "cellwright/host/puzzlemodel.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "host/hostinterfaces.h"
#include "host/modelcache.h"
#include "host/modelinfo.h"

namespace {

// Names are rewritten in a buffer of this size; a longer name is cut.
constexpr int kNameBufferSize = 4096;

const char kSelectionMeshMarker[] = "selection_";
const char kSelectionMeshFolder[] = "models/cellwright/";
const char kPropsFolder[] = "models/props_map_editor/";
const char kHandlesFolder[] = "models/handles_map_editor/";
const char kPropsMaterialsFolder[] = "materials/models/props_map_editor/";

CUtlText ReplacedNoCase(const CUtlText& name, const char* find, const char* replace)
{
    char rewritten[kNameBufferSize];
    V_ReplaceAll(name, find, replace, rewritten, kNameBufferSize, false);
    return CUtlText(rewritten);
}

CUtlText Prefixed(const char* folder, const CUtlText& name)
{
    CUtlText path(folder);
    path.AppendText(name);
    return path;
}

// A model record as registration makes it; resolveFolder puts it in its
// folder at once.
CPuzzleModel* NewModel(const CUtlText& name, bool resolveFolder)
{
    // The selection meshes are named after the handle model files they
    // outline, so both spellings of the extension reach here.
    const CUtlText modelName = name.CharCount() > 0 ? ReplacedNoCase(name, ".3ds", ".mdl") : name;
    CPuzzleModel* model = new CPuzzleModel(modelName, resolveFolder);
    if (!resolveFolder)
        return model;
    if (model->m_bSelectionMesh)
    {
        model->m_Name = Prefixed(kSelectionMeshFolder, ReplacedNoCase(model->m_Name, ".mdl", ".3ds"));
        return model;
    }
    const CUtlText propPath = Prefixed(kPropsFolder, model->m_Name);
    if (g_pHostFiles->FileExists(propPath, nullptr))
    {
        model->m_Name = propPath;
        return model;
    }
    model->m_bHandleModel = true;
    model->m_Name = Prefixed(kHandlesFolder, model->m_Name);
    return model;
}

CPuzzleTexture* NewTexture(const CUtlText& name, bool resolveFolder)
{
    const CUtlText textureName = name.CharCount() > 0 ? ReplacedNoCase(name, ".png", "") : name;
    return new CPuzzleTexture(textureName, resolveFolder);
}

// ---- Loading ----

// The stand-in for a selection mesh that cannot be read: a cube 0.4 across,
// each face's corners in turn around it.
constexpr float kFallbackCubeHalfSize = 0.2f;
constexpr int kFallbackCubeCorners[6][4][3] = {
    {{-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}, {-1, +1, -1}},  // -x
    {{+1, -1, -1}, {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}},  // +x
    {{-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}},  // -y
    {{-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}},  // +y
    {{-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}},  // -z
    {{-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}},  // +z
};

Vec3 FallbackCubeCorner(const int (&signs)[3])
{
    return Vec3(signs[0] * kFallbackCubeHalfSize, signs[1] * kFallbackCubeHalfSize,
                signs[2] * kFallbackCubeHalfSize);
}

void FillWithFallbackCube(CPuzzleModel& model)
{
    // Whatever a failed read left half-filled goes first, so that the cube's
    // faces name its own vertices.
    model.m_Mesh.Clear();
    for (const auto& face : kFallbackCubeCorners)
        model.AddMeshQuad(FallbackCubeCorner(face[0]), FallbackCubeCorner(face[1]), FallbackCubeCorner(face[2]),
                          FallbackCubeCorner(face[3]));
}

void LoadSelectionMesh(CPuzzleModel& model)
{
    if (model.m_Mesh.Open(model.m_Name) && model.m_Mesh.Parse())
        return;
    LogEditor({"Failed to load selection mesh:", model.m_Name.Text()});
    FillWithFallbackCube(model);
}

// A model the host does not have, or has no data for, stays without a
// header and draws nothing.
void LoadStudioModel(CPuzzleModel& model)
{
    if (!g_pHostModelInfo || !g_pHostModelCache)
        return;
    const HostModel* hostModel = g_pHostModelInfo->FindOrLoadModel(model.m_Name);
    if (!hostModel)
        return;
    StudioModelHeader* header = g_pHostModelCache->StudioHeader(g_pHostModelInfo->GetCacheHandle(hostModel));
    if (!header)
        return;
    model.m_pHostModel = hostModel;
    model.m_Header.Init(header, g_pHostModelCache);
}

void LoadModel(CPuzzleModel& model)
{
    if (model.m_bSelectionMesh)
        LoadSelectionMesh(model);
    else
        LoadStudioModel(model);
    model.m_bLoaded = true;
}

// Textures lie among the editor's props when that folder has their
// material file, and among the handles' otherwise.
void ResolveTextureFolder(CPuzzleTexture& texture)
{
    CUtlText materialFile(kPropsMaterialsFolder);
    materialFile.AppendText(texture.m_Name);
    materialFile.AppendText(".kxt");
    const char* folder = g_pHostFiles->FileExists(materialFile, nullptr) ? kPropsFolder : kHandlesFolder;
    texture.m_Name = Prefixed(folder, texture.m_Name);
    texture.m_bResolveFolder = false;
}

// A material of the shader drawing the texture with the vertices' colour
// and opacity, blended.
void MakeTextureMaterial(MaterialHolder& holder, const CUtlText& name, const char* shader, bool flashlightLambert)
{
    KeyValues* description = new KeyValues(shader);
    description->WriteString("$basetexture", name);
    description->WriteInt("$vertexcolor", 1);
    description->WriteInt("$vertexalpha", 1);
    description->WriteInt("$translucent", 1);
    if (!flashlightLambert)
        description->WriteInt("$flashlightnolambert", 1);
    holder.InitFromKeyValues(name, CCellwright::kEditorTextureGroup, description);
    KeyValues::Destroy(description);
}

void LoadTexture(CPuzzleTexture& texture)
{
    if (texture.m_bResolveFolder)
        ResolveTextureFolder(texture);
    MakeTextureMaterial(texture.m_UnlitMaterial, texture.m_Name, "UnlitGeneric", true);
    MakeTextureMaterial(texture.m_VertexLitMaterial, texture.m_Name, "VertexLitGeneric", false);
}

}  // namespace

CPuzzleModel::CPuzzleModel(const CUtlText& name, bool resolveFolder)
    : m_Name(name),
      m_bSelectionMesh(V_FindSubstringNoCase(name, kSelectionMeshMarker) != nullptr),
      m_bResolveFolder(resolveFolder)
{
}

int CCellwright::AddModel(const CUtlText& name) { return m_Models.AddToTail(NewModel(name, true)); }

int CCellwright::AddTexture(const CUtlText& name) { return m_Textures.AddToTail(NewTexture(name, true)); }

CPuzzleModel* CCellwright::GetModel(int index) const
{
    return index >= 0 && index < m_Models.Count() ? m_Models[index] : nullptr;
}

void CCellwright::AddBuiltInAssets()
{
    m_Models.AddToTail(NewModel("error.mdl", false));
    m_Textures.AddToTail(NewTexture("panelkit/white", false));
}

void CCellwright::DeleteModelsAndTextures()
{
    for (int i = 0; i < m_Models.Count(); ++i)
        delete m_Models[i];
    for (int i = 0; i < m_Textures.Count(); ++i)
        delete m_Textures[i];
    m_Models.Purge();
    m_Textures.Purge();
}

void CCellwright::LoadAssets()
{
    LogEditor({"--------START loading assets--------\n"});
    for (int i = 0; i < m_Models.Count(); ++i)
        if (m_Models[i] && !m_Models[i]->m_bLoaded)
            LoadModel(*m_Models[i]);
    for (int i = 0; i < m_Textures.Count(); ++i)
        if (m_Textures[i] && m_Textures[i]->m_UnlitMaterial.IsEmpty())
            LoadTexture(*m_Textures[i]);
    LogEditor({"---------END loading assets---------\n"});
}
