// The entry object's model and texture lists: the built-in entries and the
// names and folders that registration gives.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/host/cellwright.h"
#include "cellwright/host/puzzlemodel.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/runtimefixture.h"

namespace {

// Registers on the one entry object; what a test adds is deleted again, so
// every test sees the lists as they were at load.
class PuzzleAssetsTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_nModelsAtStart = g_pCellwright->m_Models.Count();
        m_nTexturesAtStart = g_pCellwright->m_Textures.Count();
    }

    void TearDown() override
    {
        CCellwright& entry = *g_pCellwright;
        while (entry.m_Models.Count() > m_nModelsAtStart)
        {
            delete entry.m_Models.Tail();
            entry.m_Models.Remove(entry.m_Models.Count() - 1);
        }
        while (entry.m_Textures.Count() > m_nTexturesAtStart)
        {
            delete entry.m_Textures.Tail();
            entry.m_Textures.Remove(entry.m_Textures.Count() - 1);
        }
        RuntimeTest::TearDown();
    }

    GameFolder m_Folder;
    int m_nModelsAtStart = 0;
    int m_nTexturesAtStart = 0;
};

TEST_F(PuzzleAssetsTest, ModelZeroAndTextureZeroAreBuiltInWithoutFolders)
{
    const CCellwright& entry = *g_pCellwright;
    ASSERT_GE(entry.m_Models.Count(), 1);
    ASSERT_GE(entry.m_Textures.Count(), 1);
    const CPuzzleModel& model = *entry.GetModel(0);
    EXPECT_STREQ(model.m_Name, "error.mdl");
    EXPECT_FALSE(model.m_bResolveFolder);
    EXPECT_FALSE(model.m_bSelectionMesh);
    EXPECT_FALSE(model.m_bHandleModel);
    EXPECT_FALSE(model.m_bLoaded);
    const CPuzzleTexture& texture = *entry.m_Textures[0];
    EXPECT_STREQ(texture.m_Name, "panelkit/white");
    EXPECT_FALSE(texture.m_bResolveFolder);
    EXPECT_TRUE(texture.m_UnlitMaterial.IsEmpty());
    EXPECT_TRUE(texture.m_VertexLitMaterial.IsEmpty());
}

TEST_F(PuzzleAssetsTest, ModelNamesGetTheirFolderAndKind)
{
    m_Folder.WriteFile("models/props_map_editor/prop_cube.mdl", "model");
    struct Case
    {
        const char* registered;
        const char* name;
        bool selectionMesh;
        bool handleModel;
    };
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
        ASSERT_EQ(index, g_pCellwright->m_Models.Count() - 1);
        const CPuzzleModel& model = *g_pCellwright->GetModel(index);
        EXPECT_STREQ(model.m_Name, c.name);
        EXPECT_EQ(model.m_bSelectionMesh, c.selectionMesh);
        EXPECT_EQ(model.m_bHandleModel, c.handleModel);
        EXPECT_TRUE(model.m_bResolveFolder);
        EXPECT_FALSE(model.m_bLoaded);
        EXPECT_EQ(model.m_nSequence, -1);
    }
}

TEST_F(PuzzleAssetsTest, EveryRegistrationIsANewEntry)
{
    const int first = g_pCellwright->AddModel("handle_grip_sphere.3ds");
    const int second = g_pCellwright->AddModel("handle_grip_sphere.3ds");
    EXPECT_EQ(second, first + 1);
    EXPECT_NE(g_pCellwright->GetModel(first), g_pCellwright->GetModel(second));
    const int texture = g_pCellwright->AddTexture("grid0.png");
    EXPECT_EQ(g_pCellwright->AddTexture("grid0.png"), texture + 1);
}

TEST_F(PuzzleAssetsTest, ModelsOutsideTheListAreNone)
{
    EXPECT_EQ(g_pCellwright->GetModel(-1), nullptr);
    EXPECT_EQ(g_pCellwright->GetModel(g_pCellwright->m_Models.Count()), nullptr);
}

TEST_F(PuzzleAssetsTest, TextureNamesLoseEveryPngAndWaitForTheirFolder)
{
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
        EXPECT_TRUE(texture.m_bResolveFolder);
        EXPECT_TRUE(texture.m_UnlitMaterial.IsEmpty());
    }
}

}  // namespace
