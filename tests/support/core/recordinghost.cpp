// Recording host services for tests, registered in the entry object's place
// for as long as a test program runs: a drawing state, a texture list of
// materials the test hands in, models whose drawing is recorded, sounds and
// sequence information the test sets; the names of the textures, models and
// cursors it was asked to register, each with the index it would give; a
// fixed-pitch text measure and the translations, key texts and UI-animations
// setting the test sets; the key-binding lookup of the real table; the
// console commands, saves, screenshots and autosave removals asked of it; the
// editor clock, which tests set directly, and the one window, which tests may
// take away. They need nothing above the chamber: what the layers above add
// (drawing the puzzle models, the key-binding table, the entry object's own
// answer whether it shows) comes through the hooks those layers set.
#include <wchar.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "host/hostinterfaces.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"

namespace {

struct TestTexture
{
    IHostMaterial* normal;
    IHostMaterial* flashlight;
};

// A box of the size centred on the model origin, as one triangle mesh
// straight through the host render context, in the drawing state's colour.
void DrawModelBox(IHostRenderContext& context, const QVector3D& size, const ColorRGBA& colour)
{
    static const uint16_t kBoxTriangles[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                               2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    IHostMesh* mesh = context.GetDynamicMesh(true);
    mesh->SetPrimitiveType(HOST_PRIM_TRIANGLES);
    HostMeshDesc desc{};
    mesh->Lock(8, 36, desc);
    const uint32_t packed = uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16 |
                            uint32_t(colour.a) << 24;
    for (int corner = 0; corner < 8; ++corner)
    {
        auto* position = reinterpret_cast<float*>(reinterpret_cast<char*>(desc.position) + desc.positionStride * corner);
        position[0] = size.x * ((corner & 4) ? 0.5f : -0.5f);
        position[1] = size.y * ((corner & 2) ? 0.5f : -0.5f);
        position[2] = size.z * ((corner & 1) ? 0.5f : -0.5f);
        *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(desc.color) + desc.colorStride * corner) = packed;
        auto* texCoord = reinterpret_cast<float*>(reinterpret_cast<char*>(desc.texCoord) + desc.texCoordStride * corner);
        texCoord[0] = texCoord[1] = 0.0f;
    }
    for (int i = 0; i < 36; ++i)
        desc.indices[i] = uint16_t(desc.firstVertex + kBoxTriangles[i]);
    mesh->Unlock(8, 36);
    mesh->Draw(-1, 0);
}

// Set by the layers above during static initialisation, in whatever order
// it runs: a plain global without a constructor, so zero until they do.
editorworld_detail::UpperLayerHooks g_Hooks;

class TestHost final : public IEditorHostServices
{
public:
    TestHost() { SetEditorHostServices(this); }
    ~TestHost() override { SetEditorHostServices(nullptr); }

    CImmDrawState& GetDrawState() override { return *m_pDrawState; }

    IHostMaterial* GetTextureMaterial(int textureIndex) const override
    {
        if (textureIndex < 0 || textureIndex >= int(m_Textures.size()))
            return nullptr;
        if (IHostMaterial* overrideMaterial = m_pDrawState->GetOverrideMaterial())
            return overrideMaterial;
        const TestTexture& texture = m_Textures[size_t(textureIndex)];
        return m_pDrawState->m_bFlashlightPass ? texture.flashlight : texture.normal;
    }

    // Records the draw and, inside a drawing context, draws the model's box,
    // so that picking hits a model where it stands; then the model draws
    // itself, which a model the test has not loaded does not.
    void RenderModel(int modelIndex, bool wireframe, int sequence, float cycle) override
    {
        if (modelIndex < 0 || modelIndex >= int(m_Models.size()))
            return;
        CPuzzleModel* model = m_Models[size_t(modelIndex)];
        const ColorRGBA colour = m_pDrawState->m_CurrentColor;
        m_ModelRenders.push_back({model, wireframe, sequence, cycle, colour, modelIndex});
        if (IHostRenderContext* context = m_pDrawState->m_pRenderContext)
        {
            const auto sized = m_ModelSizes.find(modelIndex);
            DrawModelBox(*context, sized == m_ModelSizes.end() ? QVector3D(1, 1, 1) : sized->second, colour);
        }
        if (model && g_Hooks.renderModel)
            g_Hooks.renderModel(model, wireframe, sequence, cycle);
    }

    void GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping) override
    {
        const auto found = m_SequenceInfo.find({modelHandle, sequence});
        const editorworld::SequenceInfo info =
            found == m_SequenceInfo.end() ? editorworld::SequenceInfo() : found->second;
        rate = info.rate;
        looping = info.looping;
    }

    void PlaySoundByName(const char* name) override { m_SoundsPlayed.push_back(name); }
    void ReadSoundScript() override { ++m_nSoundScriptReads; }

    int AddTexture(const char* name) override
    {
        m_TextureNames.push_back(name);
        return m_nNextTextureIndex++;
    }

    // Model indices count from 1 in the order of registration.
    int AddModel(const char* name) override
    {
        m_ModelNames.push_back(name);
        return int(m_ModelNames.size());
    }

    EditorCursorHandle LoadSurfaceCursor(const char* path) override
    {
        m_CursorPaths.push_back(path);
        return kFirstCursor + EditorCursorHandle(m_CursorPaths.size()) - 1;
    }

    void SetCursorShape(EditorCursorHandle cursor) override { m_CursorShapes.push_back(cursor); }

    void GetSurfaceTextSize(int font, const wchar_t* text, int* width, int* height) const override
    {
        const bool measurable = font != 0 && text;
        *width = measurable ? editorworld::kTextPixelsPerChar * int(wcslen(text)) : 0;
        const auto tall = m_FontTextHeights.find(font);
        const int fontHeight = tall == m_FontTextHeights.end() ? editorworld::kTextPixelHeight : tall->second;
        *height = measurable ? fontHeight : 0;
    }

    const wchar_t* FindLocalizedText(const char* token) const override
    {
        const auto found = m_Translations.find(token ? token : "");
        return found == m_Translations.end() ? nullptr : found->second.c_str();
    }

    CUtlText GetKeyBindingText(int actionId) const override
    {
        const auto found = m_KeyTexts.find(actionId);
        return CUtlText(found == m_KeyTexts.end() ? "key" : found->second.c_str());
    }

    bool AreUIAnimationsEnabled() const override { return m_bUIAnimations; }
    bool IsBudgetBarEnabled() const override { return m_bBudgetBarEnabled; }
    bool AreBudgetNumbersShown() const override { return m_bBudgetNumbersShown; }
    bool IsCleanScreenshotPending() const override { return m_bCleanScreenshotPending; }
    // Whether the editor shows is the real entry object's answer, where the
    // test has one; without it, what the test set.
    bool UpdateDefault() override { return g_Hooks.updateDefault ? g_Hooks.updateDefault() : m_bEditorShown; }

    // The real key-binding table's answer, where the test has it; without it
    // no key is bound.
    int FindKeyBindingAction(int key, int modifiers) const override
    {
        return g_Hooks.findKeyBindingAction ? g_Hooks.findKeyBindingAction(key, modifiers) : 0;
    }

    void ExecuteEngineCommand(const char* command) override
    {
        m_EngineCommands.push_back(command);
        if (g_pHostEngine)
            g_pHostEngine->ClientCmd_Unrestricted(command);
    }

    void SaveFromGame(int newName) override { m_SavesFromGame.push_back(newName); }

    bool SaveScreenshotJpeg(const CUtlText& path) override
    {
        m_Screenshots.push_back(path.Text());
        return true;
    }

    bool HasMainWindow() const override { return m_bMainWindowExists; }
    void closeEvent(QEvent* event) override { editorworld_detail::RecordHandlerCall("closeEvent", event); }
    PuzzleInfo& GetPuzzleInfo() override { return m_PuzzleInfo; }
    void MarkModified() override { ++m_nModifiedCount; }
    void UpdateWindowTitle() override { ++m_nTitleUpdates; }
    bool ArePlaySoundsEnabled() const override { return m_bPlaySounds; }
    bool IsPreviewCompile() const override { return m_bPreviewCompile; }
    void DeleteAutosave() override { ++m_nAutosaveDeletions; }

    void PushOverrideCursor(int kind) override
    {
        if (m_CursorStack.empty())
            m_CursorStack.push_back(0);
        m_CursorStack.push_back(kind);
    }

    void PopBusyCursor() override
    {
        if (m_CursorStack.size() > 1)
            m_CursorStack.pop_back();
    }

    void ResetEntryObject()
    {
        m_SoundsPlayed.clear();
        m_nSoundScriptReads = 0;
        m_SequenceInfo.clear();
        m_pDrawState = std::make_unique<CImmDrawState>();
        m_Models.clear();
        m_ModelRenders.clear();
        m_ModelSizes.clear();
        m_Textures.clear();
        m_TextureNames.clear();
        m_nNextTextureIndex = kFirstNamedTexture;
        m_ModelNames.clear();
        m_CursorPaths.clear();
        m_CursorShapes.clear();
        m_Translations.clear();
        m_FontTextHeights.clear();
        m_KeyTexts.clear();
        m_bUIAnimations = true;
        m_bBudgetBarEnabled = true;
        m_bBudgetNumbersShown = false;
        m_bCleanScreenshotPending = false;
        m_bEditorShown = false;
        m_EngineCommands.clear();
        m_SavesFromGame.clear();
        m_Screenshots.clear();
    }

    void ResetMainWindow()
    {
        m_bMainWindowExists = true;
        m_bPlaySounds = true;
        m_bPreviewCompile = true;
        m_nModifiedCount = 0;
        // The texts release their memory, so tests see balanced allocations.
        for (CUtlText* text : {&m_PuzzleInfo.title, &m_PuzzleInfo.description, &m_PuzzleInfo.savePath,
                               &m_PuzzleInfo.compiledMapPath, &m_PuzzleInfo.screenshotPath, &m_PuzzleInfo.folder})
            text->Purge();
        m_PuzzleInfo.createdTime = m_PuzzleInfo.modifiedTime = 0;
        m_PuzzleInfo.fileID = 0;
        m_PuzzleInfo.coop = false;
        m_nTitleUpdates = 0;
        m_CursorStack.clear();
        m_nAutosaveDeletions = 0;
    }

    // The entry object.
    std::unique_ptr<CImmDrawState> m_pDrawState = std::make_unique<CImmDrawState>();
    std::vector<TestTexture> m_Textures;
    // The models, by model index, owned by the layer that made them (null
    // for a model without a body); drawing one records it.
    std::vector<CPuzzleModel*> m_Models;
    std::vector<editorworld::ModelRender> m_ModelRenders;
    // Models drawn as boxes of another size than a unit cube, by index.
    std::map<int, QVector3D> m_ModelSizes;
    std::vector<std::string> m_SoundsPlayed;
    int m_nSoundScriptReads = 0;
    std::map<std::pair<int, int>, editorworld::SequenceInfo> m_SequenceInfo;
    // Index 0 is the entry object's own plain white texture.
    static constexpr int kFirstNamedTexture = 1;
    static constexpr EditorCursorHandle kFirstCursor = 1000;
    std::vector<std::string> m_TextureNames;
    int m_nNextTextureIndex = kFirstNamedTexture;
    std::vector<std::string> m_ModelNames;
    std::vector<std::string> m_CursorPaths;
    std::vector<EditorCursorHandle> m_CursorShapes;

    std::map<std::string, std::wstring> m_Translations;
    std::map<int, int> m_FontTextHeights;
    std::map<int, std::string> m_KeyTexts;
    bool m_bUIAnimations = true;
    bool m_bBudgetBarEnabled = true;
    bool m_bBudgetNumbersShown = false;
    bool m_bCleanScreenshotPending = false;
    bool m_bEditorShown = false;
    std::vector<std::string> m_EngineCommands;
    std::vector<int> m_SavesFromGame;
    std::vector<std::string> m_Screenshots;

    // The main window.
    bool m_bMainWindowExists = true;
    int m_nModifiedCount = 0;
    PuzzleInfo m_PuzzleInfo;
    int m_nTitleUpdates = 0;
    std::vector<int> m_CursorStack;
    bool m_bPlaySounds = true;
    bool m_bPreviewCompile = true;
    int m_nAutosaveDeletions = 0;
};

TestHost g_Host;

}  // namespace

namespace editorworld {

int AddTexture(IHostMaterial* normal, IHostMaterial* flashlight)
{
    g_Host.m_Textures.push_back({normal, flashlight});
    return int(g_Host.m_Textures.size()) - 1;
}

int AddUnloadedModel() { return editorworld_detail::AddEntryModel(nullptr); }

void SetModelSize(int modelIndex, const QVector3D& size) { g_Host.m_ModelSizes[modelIndex] = size; }


const std::vector<ModelRender>& ModelRenders() { return g_Host.m_ModelRenders; }

const std::vector<std::string>& SoundsPlayed() { return g_Host.m_SoundsPlayed; }

int SoundScriptReads() { return g_Host.m_nSoundScriptReads; }

void SetSequenceInfo(int modelHandle, int sequence, const SequenceInfo& info)
{
    g_Host.m_SequenceInfo[{modelHandle, sequence}] = info;
}

void ResetEntryObject()
{
    g_Host.ResetEntryObject();
    if (g_Hooks.resetEntryObject)
        g_Hooks.resetEntryObject();
}

const std::vector<std::string>& TextureNamesRequested() { return g_Host.m_TextureNames; }

const std::vector<std::string>& LoadedModels() { return g_Host.m_ModelNames; }

const std::vector<std::string>& CursorPathsLoaded() { return g_Host.m_CursorPaths; }

const std::vector<EditorCursorHandle>& CursorShapesShown() { return g_Host.m_CursorShapes; }
void SetFontTextHeight(int fontHandle, int height) { g_Host.m_FontTextHeights[fontHandle] = height; }

void SetTranslation(const std::string& token, const std::wstring& text) { g_Host.m_Translations[token] = text; }

void SetKeyBindingText(int actionId, const std::string& text) { g_Host.m_KeyTexts[actionId] = text; }

void SetUIAnimationsEnabled(bool enabled) { g_Host.m_bUIAnimations = enabled; }
void SetBudgetBarEnabled(bool enabled) { g_Host.m_bBudgetBarEnabled = enabled; }
void SetBudgetNumbersShown(bool shown) { g_Host.m_bBudgetNumbersShown = shown; }
void SetCleanScreenshotPending(bool pending) { g_Host.m_bCleanScreenshotPending = pending; }

void SetEditorShown(bool shown)
{
    g_Host.m_bEditorShown = shown;
    if (g_Hooks.setEditorShown)
        g_Hooks.setEditorShown(shown);
}

void SetMainWindowExists(bool exists) { g_Host.m_bMainWindowExists = exists; }

void SetPlaySoundsEnabled(bool enabled) { g_Host.m_bPlaySounds = enabled; }

void SetPreviewCompile(bool preview) { g_Host.m_bPreviewCompile = preview; }

int MainWindowModifiedCount() { return g_Host.m_nModifiedCount; }

int WindowTitleUpdateCount() { return g_Host.m_nTitleUpdates; }

const std::vector<int>& CursorStack() { return g_Host.m_CursorStack; }

const std::vector<std::string>& EngineCommands() { return g_Host.m_EngineCommands; }
const std::vector<int>& SavesFromGame() { return g_Host.m_SavesFromGame; }
const std::vector<std::string>& ScreenshotsSaved() { return g_Host.m_Screenshots; }
int AutosaveDeletions() { return g_Host.m_nAutosaveDeletions; }

}  // namespace editorworld

namespace editorworld_detail {

void ResetMainWindow() { g_Host.ResetMainWindow(); }

UpperLayerHooks& Hooks() { return g_Hooks; }

int AddEntryModel(CPuzzleModel* model)
{
    g_Host.m_Models.push_back(model);
    return int(g_Host.m_Models.size()) - 1;
}


void RestartTextureRegistration(int nextIndex)
{
    g_Host.m_TextureNames.clear();
    g_Host.m_nNextTextureIndex = nextIndex;
}

}  // namespace editorworld_detail
