// Finding definitions, renderables and subtype models once the definition
// file has been read.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"

namespace {

// ITEM_FIRST appears at indexes 0 and 2 and ErrorState twice among the renderables, so a lookup by
// name has to choose between duplicates. The first item has one subtype with two models and one
// with none.
const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_FIRST
        Editor { SubTypeProperty CubeType SubType { Model { ModelName a.mdl } Model { ModelName b.mdl } } SubType { } }
    }
    Item { Type ITEM_SECOND }
    Item { Type ITEM_FIRST }
    Renderables
    {
        Item { Type ErrorState Model error_state.mdl }
        Item { Type ErrorState Model second.mdl }
    }
})";

using ItemLookUps = ItemFactoryTest;

TEST_F(ItemLookUps, WithoutDefinitionsNothingIsFound)
{
    EXPECT_EQ(Factory().GetItemDefinitionCount(), 0);
    EXPECT_EQ(Factory().GetItemDefinition(0), nullptr);
    EXPECT_EQ(Factory().FindItemDefinition("ITEM_FIRST"), nullptr);
    // The one message comes from FindItemDefinition; the count and the lookup by index before it
    // log nothing.
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Unrecognised item type: ITEM_FIRST"}));
    EXPECT_EQ(Factory().FindRenderableDefinition("ErrorState"), nullptr);
    // Starting from 7 shows that the outputs are written even when nothing is found: left alone,
    // they would add up to 21.
    int mesh = 7, pick = 7, texture = 7;
    Factory().GetSubTypeModelInfo(0, 0, mesh, pick, texture);
    EXPECT_EQ(mesh + pick + texture, 0);
}

TEST_F(ItemLookUps, TypeNamesMatchExactlyAndTheFirstDefinitionWins)
{
    ReadDefinitionText(Factory(), kDefinitions);
    ASSERT_EQ(Factory().GetItemDefinitionCount(), 3);
    struct Case
    {
        const char* type;
        // An index of -1 marks a name that must not be found. "item_second" differs from a defined
        // type in case alone.
        int index;
    } const cases[] = {{"ITEM_FIRST", 0}, {"ITEM_SECOND", 1}, {"item_second", -1}, {"", -1}, {"ITEM_THIRD", -1}};
    for (const Case& c : cases)
    {
        keeltest::ClearLog();
        EXPECT_EQ(Factory().FindItemDefinitionIndex(c.type), c.index) << c.type;
        EXPECT_EQ(Factory().IsKnownItemType(c.type), c.index >= 0) << c.type;
        const EditorItemDef_t* found = Factory().FindItemDefinition(c.type);
        // An unknown name gives the first definition.
        EXPECT_EQ(found, Factory().GetItemDefinition(c.index < 0 ? 0 : c.index)) << c.type;
        const std::string message = "[QUINDLE2 CELLWRIGHT]  Unrecognised item type: " + std::string(c.type);
        // Each of the three lookups above logs its own miss, so an unknown name gives the message
        // three times and a known one leaves the log empty.
        EXPECT_EQ(LogLines(), c.index < 0 ? Lines({message, message, message}) : Lines({})) << c.type;
    }
    // With three definitions loaded, -1 and 3 lie just outside the range 0 to 2, and both fall
    // back to the first definition. The same call gives null when none are loaded.
    EXPECT_EQ(Factory().GetItemDefinition(-1), Factory().GetItemDefinition(0));
    EXPECT_EQ(Factory().GetItemDefinition(3), Factory().GetItemDefinition(0));
    // The second ITEM_FIRST stays reachable by index, though a search by name stops at index 0.
    EXPECT_EQ(Factory().GetItemDefinition(2)->index, 2);
}

TEST_F(ItemLookUps, RenderablesAreFoundByExactType)
{
    ReadDefinitionText(Factory(), kDefinitions);
    ASSERT_EQ(Factory().GetRenderableDefinitionCount(), 2);
    EXPECT_EQ(Factory().FindRenderableDefinition("ErrorState"), Factory().GetRenderableDefinition(0));
    EXPECT_EQ(Factory().FindRenderableDefinition("errorstate"), nullptr);
    // Renderables have no fallback: an index past the end gives null, and a name that misses is
    // not logged.
    EXPECT_EQ(Factory().GetRenderableDefinition(2), nullptr);
    EXPECT_EQ(LogLines(), Lines({}));
}

TEST_F(ItemLookUps, SubTypeModelInfoIsTheFirstModelsAndZerosWithoutOne)
{
    ReadDefinitionText(Factory(), kDefinitions);
    // The arguments are definition, subtype and model, then the mesh, pick and texture values.
    Factory().SetSubTypeModelInfo(0, 0, 0, 11, 12, 13);
    Factory().SetSubTypeModelInfo(0, 0, 1, 21, 22, 23);
    Factory().SetSubTypeModelInfo(0, 0, 2, 31, 32, 33);  // no third model: nothing
    Factory().SetSubTypeModelInfo(9, 0, 0, 41, 42, 43);  // no such definition: nothing
    // The second model keeps its own values, although GetSubTypeModelInfo reports those of model
    // 0.
    EXPECT_EQ(Factory().GetItemDefinition(0)->subTypes[0].models[1].modelInfo[0], 21);
    struct Case
    {
        int definition, subType;
        int mesh, pick, texture;
    } const cases[] = {
        {0, 0, 11, 12, 13},
        {0, 1, 0, 0, 0},  // a subtype without models
        {0, 2, 0, 0, 0},  // past the subtypes
        {1, 0, 0, 0, 0},  // a definition without subtypes
        {-1, 0, 0, 0, 0},
        {3, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The start value of -1 differs from the expected zeros, so a row of zeros passes only if
        // the call writes them.
        int mesh = -1, pick = -1, texture = -1;
        Factory().GetSubTypeModelInfo(c.definition, c.subType, mesh, pick, texture);
        EXPECT_EQ(mesh, c.mesh) << c.definition << " " << c.subType;
        EXPECT_EQ(pick, c.pick) << c.definition << " " << c.subType;
        EXPECT_EQ(texture, c.texture) << c.definition << " " << c.subType;
    }
}

TEST_F(ItemLookUps, ReadingAgainAppendsAndClearingForgetsEverything)
{
    ReadDefinitionText(Factory(), kDefinitions);
    ReadDefinitionText(Factory(), kDefinitions);
    EXPECT_EQ(Factory().GetItemDefinitionCount(), 6);
    // The second read continues the numbering: its ITEM_SECOND, at 1 in the text, lands at 3 + 1 =
    // 4.
    EXPECT_EQ(Factory().GetItemDefinition(4)->index, 4);
    EXPECT_EQ(Factory().GetRenderableDefinitionCount(), 4);
    Factory().ClearItemDefinitions();
    EXPECT_EQ(Factory().GetItemDefinitionCount(), 0);
    EXPECT_EQ(Factory().GetRenderableDefinitionCount(), 0);
}

}  // namespace
