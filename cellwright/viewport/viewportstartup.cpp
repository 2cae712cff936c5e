// Start-up: every texture, item model and handle mesh the editor draws with
// is registered by name before the host loads the assets, and the widget
// tree is built.
#include "cellwright/core/immdraw.h"
#include "cellwright/items/chamberitemoperations.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/signagetable.h"
#include "cellwright/viewport/editorviewport.h"

namespace {

constexpr const char* kGrateTextureName = "grate_surface.png";
constexpr const char* kLogoTextureName = "lumoralogo.png";
// Per tile variant, the grid of walls that take quindle shots and the plain
// grid; the last plain variant doubles as the goo surface.
constexpr int kGridVariantCount = 4;
constexpr const char* kQuindleableGridNames[kGridVariantCount] = {"grid0.png", "grid1.png", "grid2.png", "grid3.png"};
constexpr const char* kPlainGridNames[kGridVariantCount] = {"grid0b.png", "grid1b.png", "grid2b.png", "grid3b.png"};
constexpr int kGooGridVariant = 3;

// In HandleMeshIndex order.
constexpr const char* kHandleMeshNames[kHandleMeshCount] = {
    "handle_grip_sphere.3ds", "handle_grip_diamond.3ds", "handle_grip_square.3ds", "handle_grip_arrow.3ds",
    "handle_pos_4way.3ds",    "rotation.3ds",            "rotation45.3ds",         "rotationgrip.3ds",
    "handle5way.3ds",         "handle6way.3ds",          "handle6waygrip.3ds",     "handle_grip_resize.3ds",
};

// The colour behind the scene before the host's own clear takes over.
constexpr unsigned char kClearColour[4] = {128, 32, 32, 255};
// Fog until the first pass sets its own.
const QVector3D kDefaultFogColour(0.1f, 0.1f, 0.1f);
constexpr float kDefaultFogDensity = 1.0f;
constexpr float kDefaultFogStart = 50.0f;
constexpr float kDefaultFogEnd = 200.0f;

}  // namespace

void CQJqEditorViewport::initializeGL()
{
    ImmDraw_ClearColor4ubv(kClearColour);
    // The drawing layer leaves depth testing and culling to the host.
    ImmDraw_Enable(IMMDRAW_DEPTH_TEST);
    ImmDraw_Enable(IMMDRAW_CULL);

    RegisterChamberTextures();
    RegisterItemModels();
    g_EditorItemFactory.InitEditorSounds();
    g_EditorItemFactory.LoadRenderableModels();
    GetSignageTable().LoadTextures();
    for (int mesh = 0; mesh < kHandleMeshCount; ++mesh)
        m_HandleMeshes[mesh] = LoadHandleMesh(kHandleMeshNames[mesh]);

    m_WidgetSize = ScreenPoint{m_nWidth, m_nHeight};
    m_UISize = m_WidgetSize;
    g_pEditorUIManager = &m_UIManager;
    m_UIManager.Init(m_nWidth, m_nHeight);
    // A link into a tractor beam asks the widgets which kind to make.
    SetTractorBeamMenuCallback(&CEditorUIManager::ShowTractorBeamConnectionMenuOf, &m_UIManager);

    ImmDraw_FogMode(IMMDRAW_FOG_MODE, IMMDRAW_LINEAR);
    ImmDraw_FogColor(IMMDRAW_FOG_COLOR, kDefaultFogColour);
    ImmDraw_Fogf(IMMDRAW_FOG_DENSITY, kDefaultFogDensity);
    ImmDraw_Hint(IMMDRAW_FOG_HINT, IMMDRAW_NICEST);
    ImmDraw_Fogf(IMMDRAW_FOG_START, kDefaultFogStart);
    ImmDraw_Fogf(IMMDRAW_FOG_END, kDefaultFogEnd);
}

void CQJqEditorViewport::RegisterChamberTextures()
{
    m_nGrateTexture = GetTextureId(kGrateTextureName);
    m_QuindleableGridTextures.RemoveAll();
    for (const char* name : kQuindleableGridNames)
        m_QuindleableGridTextures.AddToTail(GetTextureId(name));
    m_PlainGridTextures.RemoveAll();
    for (const char* name : kPlainGridNames)
        m_PlainGridTextures.AddToTail(GetTextureId(name));
    m_nGooTexture = m_PlainGridTextures[kGooGridVariant];
    m_nLogoTexture = GetTextureId(kLogoTextureName);
}

void CQJqEditorViewport::RegisterItemModels()
{
    CEditorItemFactory& factory = g_EditorItemFactory;
    for (int definition = 0; definition < factory.GetItemDefinitionCount(); ++definition)
    {
        const EditorItemDef_t* def = factory.GetItemDefinition(definition);
        for (int subType = 0; subType < def->subTypes.Count(); ++subType)
        {
            const CUtlDynArray<EditorItemModel_t>& models = def->subTypes[subType].models;
            for (int model = 0; model < models.Count(); ++model)
            {
                const HandleMesh_t mesh = LoadHandleMesh(models[model].modelName.Text());
                factory.SetSubTypeModelInfo(definition, subType, model, mesh.modelId, mesh.pickModelId, 0);
            }
        }
    }
}
