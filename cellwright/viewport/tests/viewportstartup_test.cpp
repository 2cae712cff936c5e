// The start-up registration: the chamber textures, every item model with its
// pick twin, the renderables, the signage, the handle meshes, the widget tree
// and the fog defaults.
#include <algorithm>
#include <string>
#include <vector>

#include "cellwright/core/immdraw.h"
#include "cellwright/items/chamberitemoperations.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/signagetable.h"
#include "cellwright/viewport/tests/viewporttestutil.h"
#include "foundation/utlbuffer.h"

namespace {

// Two types: one with two subtypes, one with a subtype of two models, one
// of which the first type shares; and one renderable.
const char* const kDefinitions = R"(
"ItemData"
{
    "Item"
    {
        "Type" "ITEM_FIRST"
        "Editor"
        {
            "SubType" { "Name" "A" "Model" { "ModelName" "first_a.mdl" } }
            "SubType" { "Name" "B" "Model" { "ModelName" "shared.mdl" } }
        }
    }
    "Item"
    {
        "Type" "ITEM_SECOND"
        "Editor"
        {
            "SubType"
            {
                "Name" "C"
                "Model" { "ModelName" "shared.mdl" }
                "Model" { "ModelName" "second_c.mdl" }
            }
        }
    }
    "Renderables"
    {
        "Item" { "Type" "ErrorState" "Model" "icon.mdl" }
    }
}
)";

// Opens up handle and texture fields that the base class does not give to outside code, so the
// tests can compare them with what was registered. The index arguments go straight into the
// arrays: grid variants run from 0 to 3, handle meshes up to kHandleMeshCount - 1.
class StartedViewport : public ViewportUnderTest
{
public:
    const HandleMesh_t& HandleMesh(int index) const { return m_HandleMeshes[index]; }
    int GooTexture() const { return m_nGooTexture; }
    int LogoTexture() const { return m_nLogoTexture; }
    int QuindleableGridTexture(int variant) const { return m_QuindleableGridTextures[variant]; }
    int PlainGridTexture(int variant) const { return m_PlainGridTextures[variant]; }
};

// Puts kDefinitions into the global item factory but starts no viewport. Each test makes its own
// and calls initializeGL, which registers the models the factory holds by then.
class ViewportStartup : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        CUtlBuffer buffer;
        // The length comes from strlen, so the buffer holds the text without its terminating zero.
        buffer.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
        g_EditorItemFactory.ReadItemDefinitions(buffer);
    }

    // The model handle of a name: its place in the registration order, from 1.
    static int ModelHandle(const std::string& name)
    {
        const std::vector<std::string>& models = editorworld::LoadedModels();
        const auto found = std::find(models.begin(), models.end(), name);
        // A name that was not loaded gives 0, which no loaded model can have. With the definitions
        // above, first_a.mdl is 1, its pick twin 2 and shared.mdl 3.
        return found == models.end() ? 0 : int(found - models.begin()) + 1;
    }

    // Indexes follow the order in kDefinitions: (1, 0, 1) is the second model of ITEM_SECOND's one
    // subtype, second_c.mdl. Nothing is range checked here, so a new case must name an entry that
    // exists.
    static const EditorItemModel_t& ModelEntry(int definition, int subType, int model)
    {
        return g_EditorItemFactory.GetItemDefinition(definition)->subTypes[subType].models[model];
    }
};

TEST_F(ViewportStartup, RegistersTheChamberTexturesFirstAndFillsTheViewsTextureFields)
{
    StartedViewport view;
    view.initializeGL();
    const std::vector<std::string> chamber = {
        "grate_surface.png", "grid0.png",  "grid1.png",  "grid2.png",  "grid3.png",     "grid0b.png",
        "grid1b.png",        "grid2b.png", "grid3b.png", "lumoralogo.png",
    };
    const std::vector<std::string>& textures = editorworld::TextureNamesRequested();
    // Stops the test on a short list, because the range built below would otherwise run past its
    // end.
    ASSERT_GE(textures.size(), chamber.size());
    // Compares just the first ten names, since signage textures such as antline_circle_full.png
    // are requested after them.
    EXPECT_EQ(std::vector<std::string>(textures.begin(), textures.begin() + chamber.size()), chamber);

    EXPECT_EQ(view.GetGrateTextureId(), view.GetTextureId("grate_surface.png"));
    for (int variant = 0; variant < 4; ++variant)
    {
        const std::string n = std::to_string(variant);
        EXPECT_EQ(view.QuindleableGridTexture(variant), view.GetTextureId(("grid" + n + ".png").c_str()));
        EXPECT_EQ(view.PlainGridTexture(variant), view.GetTextureId(("grid" + n + "b.png").c_str()));
    }
    // The goo has no image of its own: it shares the handle of plain variant 3.
    EXPECT_EQ(view.GooTexture(), view.GetTextureId("grid3b.png"));
    EXPECT_EQ(view.LogoTexture(), view.GetTextureId("lumoralogo.png"));
    EXPECT_EQ(GetSignageTable().GetAntlineTexture(0), view.GetTextureId("antline_circle_full.png")) << "signage after";
    EXPECT_EQ(int(std::count(textures.begin(), textures.end(), "grid3b.png")), 1) << "goo is the last plain grid";
}

TEST_F(ViewportStartup, RegistersEveryItemModelWithItsPickTwinThenRenderablesAndHandleMeshes)
{
    StartedViewport view;
    view.initializeGL();
    // Each item model is followed by its pick twin, and shared.mdl appears once although two types
    // name it. The renderable icon.mdl gets no twin.
    const std::vector<std::string> items = {
        "first_a.mdl", "selection_first_a.mdl", "shared.mdl", "selection_shared.mdl", "second_c.mdl",
        "selection_second_c.mdl", "icon.mdl",
    };
    // The order matters twice: it is the expected load order, and the loop over the meshes uses
    // the same index for this list and for the view's handle meshes.
    const std::vector<std::string> handles = {
        "handle_grip_sphere.3ds", "handle_grip_diamond.3ds", "handle_grip_square.3ds", "handle_grip_arrow.3ds",
        "handle_pos_4way.3ds",    "rotation.3ds",            "rotation45.3ds",         "rotationgrip.3ds",
        "handle5way.3ds",         "handle6way.3ds",          "handle6waygrip.3ds",     "handle_grip_resize.3ds",
    };
    std::vector<std::string> expected = items;
    for (const std::string& handle : handles)
    {
        expected.push_back(handle);
        expected.push_back("selection_" + handle);
    }
    // Compares the whole list, 7 names and then 12 handle pairs, so an extra, missing or misplaced
    // load fails.
    EXPECT_EQ(editorworld::LoadedModels(), expected);

    struct Entry
    {
        int definition, subType, model;
        const char* name;
    };
    // Both shared.mdl entries must hold the same pair of handles, 3 and 4, though the model was
    // loaded for the first type.
    for (const Entry e : {Entry{0, 0, 0, "first_a.mdl"}, Entry{0, 1, 0, "shared.mdl"}, Entry{1, 0, 0, "shared.mdl"},
                          Entry{1, 0, 1, "second_c.mdl"}})
    {
        // Slot 0 holds the model, slot 1 its pick twin, and slot 2 stays 0 for these entries.
        const int* info = ModelEntry(e.definition, e.subType, e.model).modelInfo;
        EXPECT_EQ(info[0], ModelHandle(e.name)) << e.name;
        EXPECT_EQ(info[1], ModelHandle(std::string("selection_") + e.name)) << e.name;
        EXPECT_EQ(info[2], 0) << e.name;
    }
    for (int mesh = 0; mesh < kHandleMeshCount; ++mesh)
    {
        // Seven models come before the handles, so mesh 0 has model 8 and twin 9, mesh 1 has 10
        // and 11, and so on in steps of two.
        EXPECT_EQ(view.HandleMesh(mesh).modelId, ModelHandle(handles[mesh])) << handles[mesh];
        EXPECT_EQ(view.HandleMesh(mesh).pickModelId, ModelHandle("selection_" + handles[mesh])) << handles[mesh];
    }
    EXPECT_EQ(editorworld::SoundScriptReads(), 1);
}

TEST_F(ViewportStartup, BuildsTheWidgetsAtTheViewsSizeAndSetsTheDrawingDefaults)
{
    StartedViewport view;
    // The size is set before initializeGL, so the widget tree built there has to take up a size
    // the view already has.
    view.resizeGL(800, 600);
    view.initializeGL();
    EXPECT_EQ(g_pEditorUIManager, &view.GetUIManager());
    EXPECT_NE(view.GetUIManager().GetMainMenu(), nullptr) << "the widget tree";
    EXPECT_NE(view.GetUIManager().GetBorderControls(), nullptr);
    EXPECT_EQ(view.GetWidgetWidth(), 800);
    EXPECT_EQ(view.GetWidgetHeight(), 600);
    // Starting from 0 makes a call that writes nothing fail the checks below.
    int width = 0, height = 0;
    view.GetUIManager().GetScreenSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(GetTractorBeamMenuContext(), &view.GetUIManager()) << "a link into a tractor beam asks its widgets";

    const CImmDrawState& state = ImmDraw_State();
    EXPECT_EQ(state.m_ClearColor, (ColorRGBA{128, 32, 32, 255}));
    EXPECT_EQ(state.m_FogColor, (ColorRGBA{25, 25, 25, 255}));
    EXPECT_EQ(state.m_flFogStart, 50.0f);
    EXPECT_EQ(state.m_flFogEnd, 200.0f);
}

}  // namespace
