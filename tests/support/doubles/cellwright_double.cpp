// Double of the entry object: its drawing state, a texture list of
// materials the test hands in, and models whose drawing is recorded.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/host/cellwright.h"
#include "cellwright/host/puzzlemodel.h"
#include "tests/support/editorworld.h"

namespace {

struct TestTexture
{
    IHostMaterial* normal;
    IHostMaterial* flashlight;
};

std::vector<TestTexture> g_Textures;
// Owns the models; the entry object's m_Models holds plain pointers to the same objects.
std::vector<std::unique_ptr<CPuzzleModel>> g_OwnedModels;
std::vector<editorworld::ModelRender> g_ModelRenders;
std::vector<std::string> g_SoundsPlayed;
int g_nSoundScriptReads = 0;
std::map<std::pair<int, int>, editorworld::SequenceInfo> g_SequenceInfo;

// The object is a function-local static, built when the initialiser of g_pCellwright calls this.
// Its drawing state is a separate heap object, which ResetEntryObject() deletes and replaces.
CCellwright* MakeTestCellwright()
{
    static CCellwright cellwright;
    cellwright.m_pDrawState = new CImmDrawState;
    return &cellwright;
}

}  // namespace

CCellwright* g_pCellwright = MakeTestCellwright();

IHostMaterial* CCellwright::GetTextureMaterial(int textureIndex) const
{
    // Checked before the override, so a bad index gives null even while an override material is
    // set: with two textures, 0 and 1 are valid and 2 gives null.
    if (textureIndex < 0 || textureIndex >= int(g_Textures.size()))
        return nullptr;
    if (IHostMaterial* overrideMaterial = m_pDrawState->GetOverrideMaterial())
        return overrideMaterial;
    const TestTexture& texture = g_Textures[size_t(textureIndex)];
    return m_pDrawState->m_bFlashlightPass ? texture.flashlight : texture.normal;
}

void CCellwright::PlaySoundByName(const char* name) { g_SoundsPlayed.push_back(name); }

void CCellwright::ReadSoundScript() { ++g_nSoundScriptReads; }

void CCellwright::GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping)
{
    const auto found = g_SequenceInfo.find({modelHandle, sequence});
    // A sequence the test never set reports the values of a default-constructed SequenceInfo.
    const editorworld::SequenceInfo info = found == g_SequenceInfo.end() ? editorworld::SequenceInfo() : found->second;
    rate = info.rate;
    looping = info.looping;
}

void CPuzzleModel::Render(bool wireframe, int sequence, float cycle)
{
    const CImmDrawState& state = ImmDraw_State();
    // The colour is read from the drawing state because the call carries none. The recorded model
    // pointer is good until ResetEntryObject() destroys the models.
    g_ModelRenders.push_back({this, wireframe, sequence, cycle, state.m_CurrentColor});
}

namespace editorworld {

int AddTexture(IHostMaterial* normal, IHostMaterial* flashlight)
{
    g_Textures.push_back({normal, flashlight});
    // The index is the position in the list, so the first texture after a reset is 0.
    return int(g_Textures.size()) - 1;
}

CPuzzleModel* AddModel()
{
    // Each model has its own allocation, so the pointers in m_Models and those returned to tests
    // survive growth of this vector.
    g_OwnedModels.push_back(std::make_unique<CPuzzleModel>());
    g_pCellwright->m_Models.AddToTail(g_OwnedModels.back().get());
    return g_OwnedModels.back().get();
}

const std::vector<ModelRender>& ModelRenders()
{
    return g_ModelRenders;
}

const std::vector<std::string>& SoundsPlayed() { return g_SoundsPlayed; }

int SoundScriptReads() { return g_nSoundScriptReads; }

void SetSequenceInfo(int modelHandle, int sequence, const SequenceInfo& info)
{
    g_SequenceInfo[{modelHandle, sequence}] = info;
}

void ResetEntryObject()
{
    g_SoundsPlayed.clear();
    g_nSoundScriptReads = 0;
    g_SequenceInfo.clear();
    // A fresh state drops any override material, flashlight pass or colour a test left behind;
    // pointers to the old state dangle from here on.
    delete g_pCellwright->m_pDrawState;
    g_pCellwright->m_pDrawState = new CImmDrawState;
    // Emptied before the owning list, so the entry object is not left with pointers to destroyed
    // models.
    g_pCellwright->m_Models.Purge();
    g_OwnedModels.clear();
    g_ModelRenders.clear();
    // Drops only the pointers; the materials themselves are not deleted here.
    g_Textures.clear();
}

}  // namespace editorworld
