// The item manager's renderables and queries over placed items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/items/base/baserenderable.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

using ItemManager = EditorWorldTest;

// Two of the three blocks name the same model file, so two loads are expected for three
// definitions.
TEST_F(ItemManager, RenderableModelsLoadThroughTheViewport)
{
    const char* const text = R"(ItemData
{
    Renderables
    {
        Item { Type ErrorState Model "icons/error.mdl" }
        Item { Type ConnectionHeartSolid Model "icons/heart.mdl" }
        Item { Type ConnectionHeartBroken Model "icons/error.mdl" }
    }
})";
    ReadDefinitionText(g_EditorItemFactory, text);
    g_EditorItemFactory.LoadRenderableModels();
    EXPECT_EQ(editorworld::LoadedModels(), (std::vector<std::string>{"icons/error.mdl", "icons/heart.mdl"}));
    // Handles count up from 1 in loading order, while definitions keep the order of the text, so
    // index 1 is the solid heart.
    EXPECT_EQ(g_EditorItemFactory.GetRenderableDefinition(0)->modelHandle, 1);
    EXPECT_EQ(g_EditorItemFactory.GetRenderableDefinition(1)->modelHandle, 2);
    EXPECT_EQ(g_EditorItemFactory.GetRenderableDefinition(2)->modelHandle, 1) << "the same model, the same handle";

    std::unique_ptr<CBaseRenderable> heart(g_EditorItemFactory.CreateRenderable(CUtlText("ConnectionHeartSolid")));
    EXPECT_EQ(heart->GetDefinition(), g_EditorItemFactory.GetRenderableDefinition(1));
    // An unknown name still yields an object, one with no definition, so the test looks at
    // GetDefinition and not at the pointer.
    std::unique_ptr<CBaseRenderable> none(g_EditorItemFactory.CreateRenderable(CUtlText("NoSuchIcon")));
    EXPECT_EQ(none->GetDefinition(), nullptr);
}

// Goes through the cases in turn: no such definition, a definition but no item of it, and a placed
// item; only the last answers true.
TEST_F(ItemManager, PaintSplatItemsAreFoundByTheirDefinition)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE"});
    EXPECT_FALSE(g_EditorItemFactory.HasPaintSplatItems()) << "no definition of that type";

    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_PAINT_SPLAT"});
    // The cube shows that an item of another type does not count.
    g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_CUBE"), IntVector3D(1, 1, 0), IntVector3D());
    EXPECT_FALSE(g_EditorItemFactory.HasPaintSplatItems()) << "no item of that type";
    g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_PAINT_SPLAT"), IntVector3D(2, 1, 0), IntVector3D());
    EXPECT_TRUE(g_EditorItemFactory.HasPaintSplatItems());
}

}  // namespace
