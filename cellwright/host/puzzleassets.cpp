// The entry object's lists of models and textures: registering names under
// ids, and the built-in entries at the front of both lists.
#include "cellwright/host/cellwright.h"
#include "cellwright/host/puzzlemodel.h"
#include "foundation/strtools.h"
#include "host/hostinterfaces.h"

namespace {

// Names are rewritten in a buffer of this size; a longer name is cut.
constexpr int kNameBufferSize = 4096;

const char kSelectionMeshMarker[] = "selection_";
const char kSelectionMeshFolder[] = "models/cellwright/";
const char kPropsFolder[] = "models/props_map_editor/";
const char kHandlesFolder[] = "models/handles_map_editor/";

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
