// The entry object's model and texture lists: the built-in entries and the
// names and folders that registration gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "cellwright/host/puzzlemodel.h"
#include "foundation/tests/gamefolder.h"
#include "standin/keel/testcontrol.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/studiomodelbuilder.h"

namespace {

// Registers on the one entry object; what a test adds is deleted again, so
// every test sees the lists as they were at load.
class PuzzleAssetsTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The counts are taken before the test body registers anything, so they mark where the
        // built-in entries end and TearDown knows how far to cut each list back.
        m_nModelsAtStart = g_pCellwright->m_Models.Count();
        m_nTexturesAtStart = g_pCellwright->m_Textures.Count();
    }

    void TearDown() override
    {
        // The entry object outlives the single test. Without the clean-up here, the models and
        // textures of one test would show up in the counts and indexes of the next.
        CCellwright& entry = *g_pCellwright;
        // What a load made belongs to this test's game, which goes with it.
        entry.Reset();
        // Removal runs from the tail, so the entries that were there at load keep their indexes.
        // With one entry at the start and three now, entries 2 and 1 go and entry 0 stays.
        while (entry.m_Models.Count() > m_nModelsAtStart)
        {
            // The list holds plain pointers, and removing a slot does not free the object. The
            // delete must come first, while Tail still names the entry about to be dropped.
            delete entry.m_Models.Tail();
            entry.m_Models.Remove(entry.m_Models.Count() - 1);
        }
        while (entry.m_Textures.Count() > m_nTexturesAtStart)
        {
            delete entry.m_Textures.Tail();
            entry.m_Textures.Remove(entry.m_Textures.Count() - 1);
        }
        // The base class goes last, because Reset above still has to reach the game that the load
        // used.
        RuntimeTest::TearDown();
    }

    // A fresh folder for each test, since the test framework builds a new fixture every time. The
    // files a test writes here decide which folder a model or texture name resolves to.
    GameFolder m_Folder;
    int m_nModelsAtStart = 0;
    int m_nTexturesAtStart = 0;
};

TEST_F(PuzzleAssetsTest, ModelZeroAndTextureZeroAreBuiltInWithoutFolders)
{
    const CCellwright& entry = *g_pCellwright;
    // Asserted rather than expected, since the lines below read element 0 of both lists.
    ASSERT_GE(entry.m_Models.Count(), 1);
    ASSERT_GE(entry.m_Textures.Count(), 1);
    const CPuzzleModel& model = *entry.GetModel(0);
    EXPECT_STREQ(model.m_Name, "error.mdl");
    // Built-in names are complete as they stand. With the flag off, a load leaves them without a
    // folder prefix, which the texture loading test checks for texture 0.
    EXPECT_FALSE(model.m_bResolveFolder);
    EXPECT_FALSE(model.m_bSelectionMesh);
    EXPECT_FALSE(model.m_bHandleModel);
    EXPECT_FALSE(model.m_bLoaded);
    const CPuzzleTexture& texture = *entry.m_Textures[0];
    EXPECT_STREQ(texture.m_Name, "panelkit/white");
    EXPECT_FALSE(texture.m_bResolveFolder);
    // Materials are made by LoadAssets and not by registration, so both references are still empty
    // here.
    EXPECT_TRUE(texture.m_UnlitMaterial.IsEmpty());
    EXPECT_TRUE(texture.m_VertexLitMaterial.IsEmpty());
}

TEST_F(PuzzleAssetsTest, ModelNamesGetTheirFolderAndKind)
{
    // The file must exist before AddModel runs. A model's folder is chosen at registration, and
    // the names are checked below without any load.
    m_Folder.WriteFile("models/props_map_editor/prop_cube.mdl", "model");
    struct Case
    {
        const char* registered;
        const char* name;
        bool selectionMesh;
        bool handleModel;
    };
    // The selection prefix is matched in any case and wins over the props folder:
    // selection_prop_cube.mdl turns into a .3ds name under models/cellwright. The other names end
    // in .mdl, whichever extension was registered, and keep the case of their stem.
    const Case cases[] = {
        // Among the editor's props, under either extension.
        {"prop_cube.3ds", "models/props_map_editor/prop_cube.mdl", false, false},
        {"prop_cube.mdl", "models/props_map_editor/prop_cube.mdl", false, false},
        // Not among the props: a handle model; the extension in any case.
        {"Cube.3DS", "models/handles_map_editor/Cube.mdl", false, true},
        // Selection meshes stay 3DS files, whatever the props folder holds.
        {"SELECTION_cube.3ds", "models/cellwright/SELECTION_cube.3ds", true, false},
        {"selection_prop_cube.mdl", "models/cellwright/selection_prop_cube.3ds", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.registered);
        const int index = g_pCellwright->AddModel(c.registered);
        // AddModel returns the position of the new entry, which is the end of the list. The
        // assertion also guards the GetModel result that is dereferenced next.
        ASSERT_EQ(index, g_pCellwright->m_Models.Count() - 1);
        const CPuzzleModel& model = *g_pCellwright->GetModel(index);
        EXPECT_STREQ(model.m_Name, c.name);
        EXPECT_EQ(model.m_bSelectionMesh, c.selectionMesh);
        EXPECT_EQ(model.m_bHandleModel, c.handleModel);
        EXPECT_TRUE(model.m_bResolveFolder);
        EXPECT_FALSE(model.m_bLoaded);
        // Minus one means that no sequence has been chosen. Bone set-up leaves it so and keeps the
        // bind pose until a draw names a sequence.
        EXPECT_EQ(model.m_nSequence, -1);
    }
}

TEST_F(PuzzleAssetsTest, EveryRegistrationIsANewEntry)
{
    // Registration does not look for an equal name. Two calls with one name give neighbouring
    // indexes and two separate objects, so state set on one does not show on the other.
    const int first = g_pCellwright->AddModel("handle_grip_sphere.3ds");
    const int second = g_pCellwright->AddModel("handle_grip_sphere.3ds");
    EXPECT_EQ(second, first + 1);
    EXPECT_NE(g_pCellwright->GetModel(first), g_pCellwright->GetModel(second));
    const int texture = g_pCellwright->AddTexture("grid0.png");
    EXPECT_EQ(g_pCellwright->AddTexture("grid0.png"), texture + 1);
}

TEST_F(PuzzleAssetsTest, ModelsOutsideTheListAreNone)
{
    // Valid indexes run from 0 to Count() - 1. Both neighbours of that range give a null pointer,
    // so a caller with an unchecked index has to test the result.
    EXPECT_EQ(g_pCellwright->GetModel(-1), nullptr);
    EXPECT_EQ(g_pCellwright->GetModel(g_pCellwright->m_Models.Count()), nullptr);
}

TEST_F(PuzzleAssetsTest, TextureNamesLoseEveryPngAndWaitForTheirFolder)
{
    // The suffix is taken off repeatedly and in any case, so a.png.png ends as a. A folder inside
    // the name is kept, and an empty name passes through as empty.
    const struct
    {
        const char* registered;
        const char* name;
    } cases[] = {{"grid0.png", "grid0"}, {"a.png.png", "a"}, {"signage/Exit.PNG", "signage/Exit"}, {"", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.registered);
        const CPuzzleTexture& texture = *g_pCellwright->m_Textures[g_pCellwright->AddTexture(c.registered)];
        EXPECT_STREQ(texture.m_Name, c.name);
        // Unlike a model, a texture gets its folder at load time. Until then the name is bare and
        // this flag records that the folder is still to be found.
        EXPECT_TRUE(texture.m_bResolveFolder);
        EXPECT_TRUE(texture.m_UnlitMaterial.IsEmpty());
    }
}

// ---- Loading ----

const char kStartLine[] = "[QUINDLE2 CELLWRIGHT]  --------START loading assets--------\n\n";
const char kEndLine[] = "[QUINDLE2 CELLWRIGHT]  ---------END loading assets---------\n\n";

// The lines the editor logged, in order.
std::vector<std::string> LoggedLines()
{
    // The texts are copied into strings, so the result does not depend on the log staying as it
    // is.
    std::vector<std::string> lines;
    for (size_t i = 0; i < keeltest::LogCount(); ++i)
        lines.emplace_back(keeltest::LogAt(i).text);
    return lines;
}

TEST_F(PuzzleAssetsTest, AMeshThatCannotBeReadBecomesACubeAndIsReported)
{
    // A readable triangle stands beside a mesh whose file does not exist, so one load shows both
    // outcomes and that the failure of one leaves the other alone.
    m_Folder.WriteFile("models/cellwright/selection_tri.3ds",
                       GameFolder::ReadWholeFile(CW_SOURCE_ROOT "/fuzz/corpus/mesh3ds/triangle.3ds"));
    const int read = g_pCellwright->AddModel("selection_tri.3ds");
    const int missing = g_pCellwright->AddModel("selection_gone.3ds");
    // Cleared after registration, so that the first line in the log is the start line of the load
    // itself.
    keeltest::ClearLog();
    g_pCellwright->LoadAssets();

    const CPuzzleModel& triangle = *g_pCellwright->GetModel(read);
    EXPECT_TRUE(triangle.m_bLoaded);
    EXPECT_EQ(triangle.m_Mesh.GetVertexCount(), 3);
    EXPECT_EQ(triangle.m_Mesh.GetFaceCount(), 1);

    const CPuzzleModel& cube = *g_pCellwright->GetModel(missing);
    EXPECT_TRUE(cube.m_bLoaded);
    // Six faces with four corners of their own make 24 vertices, and two triangles a face make 12.
    // The assertions also protect the reads of vertex 23 and face 11 below.
    ASSERT_EQ(cube.m_Mesh.GetVertexCount(), 24);
    ASSERT_EQ(cube.m_Mesh.GetFaceCount(), 12);
    // Each face four corners of its own at +-0.2, wound as listed; the
    // last face (z = +0.2) shows the order and the numbering.
    const float corners[4][3] = {{-0.2f, -0.2f, 0.2f}, {0.2f, -0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}, {-0.2f, 0.2f, 0.2f}};
    for (int corner = 0; corner < 4; ++corner)
    {
        // The texture coordinates start at 1, so a sum of 0 shows that the call wrote them.
        float x, y, z, u = 1, v = 1;
        // The sixth face starts at vertex 5 x 4 = 20, so corners 0 to 3 are vertices 20 to 23.
        cube.m_Mesh.GetVertexWithUV(20 + corner, x, y, z, u, v);
        EXPECT_EQ(x, corners[corner][0]) << corner;
        EXPECT_EQ(y, corners[corner][1]) << corner;
        EXPECT_EQ(z, corners[corner][2]) << corner;
        EXPECT_EQ(u + v, 0.0f) << corner;
    }
    int a, b, c;
    cube.m_Mesh.GetFace(11, a, b, c);
    // Packs three indexes into one number: 20 x 10000 + 22 x 100 + 23 = 202223. Face 11 is the
    // second triangle of the last quad, made of its corners 0, 2 and 3.
    EXPECT_EQ(a * 10000 + b * 100 + c, 202223);
    float x, y, z;
    cube.m_Mesh.GetVertex(4, x, y, z);
    EXPECT_EQ(x, 0.2f) << "the second face is x = +0.2";

    const std::vector<std::string> lines = LoggedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kStartLine);
    EXPECT_EQ(lines.back(), kEndLine);
    EXPECT_EQ(keeltest::LogCountContaining("[QUINDLE2 CELLWRIGHT]  Failed to load selection mesh: "
                                           "models/cellwright/selection_gone.3ds\n"),
              1u);
    EXPECT_EQ(keeltest::LogCountContaining("Failed to load selection mesh"), 1u) << "the mesh read is not reported";

    float rate = 0.0f;
    // Starts as true, so the false expected below must have been written by the call.
    bool looping = true;
    g_pCellwright->GetModelSequenceInfo(missing, 0, rate, looping);
    EXPECT_EQ(rate, 1.0f) << "a 3DS model has no sequences";
    EXPECT_FALSE(looping);
}

TEST_F(PuzzleAssetsTest, StudioModelsTakeTheHostsModelAndHeaderWhenItHasBoth)
{
    auto data = studiotest::StudioModelBuilder("lamp").Bone(-1, 0x400).Build();
    standin::HeadlessGame& game = m_Folder.Game();
    // The number 7 is the cache handle that joins the host's model to its header in the model
    // cache. Handle 8 gets no header, which leaves hollow.mdl known but empty.
    const HostModel* hostLamp = game.ModelInformation().AddModel("models/handles_map_editor/lamp.mdl", 7);
    game.Models().AddModel(7, data->Header());
    // Known to the host, but without model data.
    game.ModelInformation().AddModel("models/handles_map_editor/hollow.mdl", 8);
    // Registered as .3ds, yet found under the .mdl name given to the host above: no such prop
    // exists, so the name becomes a handle model.
    const int lamp = g_pCellwright->AddModel("lamp.3ds");
    const int hollow = g_pCellwright->AddModel("hollow.mdl");
    const int unknown = g_pCellwright->AddModel("unknown.mdl");
    g_pCellwright->LoadAssets();

    const CPuzzleModel& loaded = *g_pCellwright->GetModel(lamp);
    EXPECT_EQ(loaded.m_pHostModel, hostLamp);
    ASSERT_TRUE(loaded.m_Header.IsValid());
    EXPECT_EQ(loaded.m_Header.BoneCount(), 1);
    // A host model without data ends like a model the host does not know. The host pointer stays
    // null too, so pointer and header are either both set or both unset.
    for (int empty : {hollow, unknown})
    {
        const CPuzzleModel& model = *g_pCellwright->GetModel(empty);
        EXPECT_TRUE(model.m_bLoaded) << "loaded whatever the outcome";
        EXPECT_EQ(model.m_pHostModel, nullptr);
        EXPECT_FALSE(model.m_Header.IsValid());
    }
}

// A material's shader and parameters as the material system received them.
struct MadeMaterial
{
    std::string shader;
    std::map<std::string, std::string> parameters;
    int references;
};

std::vector<MadeMaterial> MaterialsMadeAs(standin::HeadlessGame& game, const std::string& name)
{
    // The order of creation is kept, and the tests rely on it when they take the first entry as
    // the unlit material and the second as the vertex-lit one.
    std::vector<MadeMaterial> made;
    for (const standin::Material* material : game.Materials().CreatedMaterials(name))
        made.push_back({material->Shader(), material->Parameters(), material->References()});
    return made;
}

TEST_F(PuzzleAssetsTest, EveryTextureGetsAnUnlitAndAVertexLitMaterialInItsFolder)
{
    // The material file sends grid0 to the props folder. No file is written for arrow, so it falls
    // back to the handles folder.
    m_Folder.WriteFile("materials/models/props_map_editor/grid0.kxt", "material");
    const int grid = g_pCellwright->AddTexture("grid0.png");
    const int arrow = g_pCellwright->AddTexture("arrow.png");
    g_pCellwright->LoadAssets();

    const struct
    {
        int texture;
        const char* name;
    } cases[] = {
        {0, "panelkit/white"},
        {grid, "models/props_map_editor/grid0"},
        {arrow, "models/handles_map_editor/arrow"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CPuzzleTexture& texture = *g_pCellwright->m_Textures[c.texture];
        EXPECT_STREQ(texture.m_Name, c.name);
        // The load has written the folder into the name and cleared the flag. A flag left on would
        // have the folder looked up again for a name that already has one.
        EXPECT_FALSE(texture.m_bResolveFolder);
        // The whole map is compared, so a parameter added to or dropped from a material shows up
        // here as well.
        const std::map<std::string, std::string> unlit = {
            {"$basetexture", c.name}, {"$vertexcolor", "1"}, {"$vertexalpha", "1"}, {"$translucent", "1"}};
        std::map<std::string, std::string> vertexLit = unlit;
        vertexLit["$flashlightnolambert"] = "1";
        const std::vector<MadeMaterial> made = MaterialsMadeAs(m_Folder.Game(), c.name);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0].shader, "UnlitGeneric");
        EXPECT_EQ(made[0].parameters, unlit);
        EXPECT_EQ(made[1].shader, "VertexLitGeneric");
        EXPECT_EQ(made[1].parameters, vertexLit);
        EXPECT_EQ(made[0].references + made[1].references, 2) << "one reference held on each";
        EXPECT_STREQ(texture.m_UnlitMaterial.Get()->GetName(), c.name);
        EXPECT_STREQ(texture.m_VertexLitMaterial.Get()->GetName(), c.name);
    }
}

TEST_F(PuzzleAssetsTest, ALoadLoadsNothingTwiceAndAfterAResetEverythingAgainInItsFolder)
{
    standin::HeadlessGame& game = m_Folder.Game();
    m_Folder.WriteFile("materials/models/props_map_editor/grid0.kxt", "material");
    const int model = g_pCellwright->AddModel("lamp.mdl");
    const int mesh = g_pCellwright->AddModel("selection_lamp.3ds");
    g_pCellwright->AddTexture("grid0.png");
    g_pCellwright->LoadAssets();
    const std::string grid = "models/props_map_editor/grid0";
    ASSERT_EQ(game.Materials().CreatedMaterials(grid).size(), 2u);

    // Emptied after the first load, so that any question to the host during the second one is
    // visible. The loaded flag is what spares the models.
    game.ModelInformation().ClearCalls();
    g_pCellwright->LoadAssets();
    EXPECT_TRUE(game.ModelInformation().Calls().empty());
    EXPECT_EQ(game.Materials().CreatedMaterials(grid).size(), 2u);
    EXPECT_EQ(g_pCellwright->GetModel(mesh)->m_Mesh.GetVertexCount(), 24) << "the cube is not added twice";

    g_pCellwright->Reset();
    EXPECT_FALSE(g_pCellwright->GetModel(model)->m_bLoaded);
    for (const standin::Material* material : game.Materials().CreatedMaterials(grid))
        EXPECT_TRUE(material->Deleted());
    g_pCellwright->LoadAssets();
    const std::vector<std::string>& calls = game.ModelInformation().Calls();
    // The calls were last cleared before the second load, which asked nothing, so this single
    // request comes from the load after the reset.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "FindOrLoadModel models/handles_map_editor/lamp.mdl"), 1);
    EXPECT_TRUE(g_pCellwright->GetModel(model)->m_bLoaded);
    // 24 vertices and not 48: the cube of the first load does not survive the reset to be added
    // to.
    EXPECT_EQ(g_pCellwright->GetModel(mesh)->m_Mesh.GetVertexCount(), 24);
    const std::vector<const standin::Material*> made = game.Materials().CreatedMaterials(grid);
    ASSERT_EQ(made.size(), 4u) << "both materials made again under the name the first load chose";
    EXPECT_EQ(made[2]->References() + made[3]->References(), 2);
}

}  // namespace
