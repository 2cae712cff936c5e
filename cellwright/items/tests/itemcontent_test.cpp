// The item definition file read where the editor looks for it: the project's
// own content, and a file that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"

namespace {

// Places item definition text in a test folder, starts the item factory and checks the definitions
// and log lines that result. The fixture writes the file and adds a search path, and
// Factory().Init() then reads the file through that path, so serving has to come before Init. The
// tests run from no file at all, through text that yields no definition, to the project's own
// content and a second Init over it. The constant is also the path that the expected messages
// quote.
const char* const kDefinitionPath = "../quindle2_dlc2/scripts/editoritems.txt";

class ItemContent : public ItemFactoryTest
{
protected:
    // Puts the content file where the definition path leads from a search
    // path one folder below the game folder.
    void ServeContent()
    {
        const std::string content = ReadSourceFile("content/editoritems.txt");
        // ReadSourceFile reports an unreadable file as the text "(missing)". Without this check
        // that text would be served as if it were definitions, and the test would fail later with
        // a misleading cause.
        ASSERT_NE(content, "(missing)");
        ServeDefinitions(content);
    }

    void ServeDefinitions(const std::string& text)
    {
        // The definition path starts with "..", so it is resolved from a folder beside
        // quindle2_dlc2. Writing a file under game/ gives the search path a real folder to start
        // from.
        m_Folder.WriteFile("game/readme.txt", "search path");
        m_Folder.WriteFile("quindle2_dlc2/scripts/editoritems.txt", text);
        // From Root()/game the path "../quindle2_dlc2/scripts/editoritems.txt" leads to the file
        // written just above under Root().
        m_Folder.Files().AddSearchPath(m_Folder.Root() + "/game", "GAME");
    }

    const EditorItemDef_t* Find(const char* type) { return Factory().FindItemDefinition(type); }

private:
    GameFolder m_Folder;
};

TEST_F(ItemContent, AMissingFileReadsNothingAndSaysWhere)
{
    // Nothing was served, so Init runs with no definition file to find. The whole log is compared
    // below, which means exactly one line is allowed.
    Factory().Init();
    EXPECT_EQ(Factory().GetItemDefinitionCount(), 0);
    EXPECT_EQ(Factory().GetRenderableDefinitionCount(), 0);
    EXPECT_EQ(LogLines(), Lines({std::string("[QUINDLE2 CELLWRIGHT]  Cannot read the item definition file ") +
                                 kDefinitionPath}));
    // The tables were built all the same.
    EXPECT_EQ(Factory().FindPropertyIndex("StartLocked"), ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED);
}

TEST_F(ItemContent, AFileWithoutAUsableDefinitionSaysSoInOneLine)
{
    const std::string noDefinition = std::string("[QUINDLE2 CELLWRIGHT]  The item definition file holds no usable "
                                                 "item definition ") + kDefinitionPath;
    // A zero byte sits in the middle of this array, so its length has to come from sizeof, less
    // one for the terminator. Built from the pointer alone, the string would stop at that zero.
    static const char kRandomBytes[] = "\x9c\x01\xff{}\"\x00\x7f\n\x80q";
    const struct
    {
        const char* what;
        // Held as std::string and not as a char pointer, so that the bytes after the embedded zero
        // reach the file.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"random bytes", std::string(kRandomBytes, sizeof(kRandomBytes) - 1)},
        {"items without a type", "\"ItemData\" { \"Item\" { \"ItemClass\" \"ItemBase\" } \"item\" { \"Type\" \"X\" } }"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ServeDefinitions(c.text);
        // The log is cleared in each round because the expected message is the same for the three
        // cases; a line left from an earlier round would raise the count to 2.
        keeltest::ClearLog();
        Factory().Init();
        EXPECT_EQ(Factory().GetItemDefinitionCount(), 0);
        const std::vector<std::string> lines = LogLines();
        // Counts one particular line instead of comparing the whole log, which leaves room for
        // other messages about the malformed text.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), noDefinition), 1);
    }
}

TEST_F(ItemContent, OurContentReadsWithoutAMessageAndHasEveryTypeTheEditorNames)
{
    ServeContent();
    Factory().Init();
    EXPECT_EQ(LogLines(), Lines({}));

    const char* const typesByName[] = {
        // created or looked up by name across the editor
        "ITEM_ENTRY_DOOR", "ITEM_EXIT_DOOR", "ITEM_OBSERVATION_ROOM", "ITEM_COOP_ENTRY_DOOR", "ITEM_COOP_EXIT_DOOR",
        "ITEM_CUBE_WEIGHTED", "ITEM_BUTTON_PEDESTAL", "ITEM_CATAPULT", "ITEM_GOO", "ITEM_LASER_EMITTER_CENTER",
        "ITEM_FIZZLER", "ITEM_TBEAM", "ITEM_BARRIER", "ITEM_PANEL_STAIRS", "ITEM_BUTTON_FLOOR", "ITEM_CUBE",
        "ITEM_PAINT_SPLAT", "ITEM_POINT_LIGHT", "ITEM_LIGHT_PANEL", "ITEM_BARRIER_HAZARD", "ITEM_PLACEMENT_HELPER",
        "ITEM_DROPPER_PAINT", "ITEM_DROPPER_CUBE", "ITEM_INDICATOR_PANEL", "ITEM_INDICATOR_PANEL_TIMER",
        "ITEM_INDICATOR_TOGGLE", "ITEM_BARRIER_EXTENT", "ITEM_BARRIER_HAZARD_EXTENT", "ITEM_CATAPULT_TARGET",
        "ITEM_LASER_EMITTER_OFFSET", "ITEM_LASER_CATCHER_CENTER", "ITEM_LASER_CATCHER_OFFSET",
        "ITEM_LASER_RELAY_CENTER", "ITEM_LASER_RELAY_OFFSET", "ITEM_PISTON_PLATFORM_EXTENT",
        "ITEM_RAIL_PLATFORM_EXTENT", "ITEM_PANEL_ANGLED",
    };
    // EXPECT keeps the loop going after a failure, so one run lists each absent type by name.
    for (const char* type : typesByName)
        EXPECT_TRUE(Factory().IsKnownItemType(type)) << type;

    const char* const classKeys[] = {
        "itembase", "itemangledpanel", "itemcatapult", "itemcatapulttarget", "itemcube", "itemcubedropper",
        "itemexitdoor", "itementrancedoor", "itembarrierhazard", "itemgoo", "itemlaseremitter", "itemlightbridge",
        "itemlightstrip", "itempaintsplat", "itempaintdropper", "itempedestalbutton", "itemstairs", "itemtbeam",
        "itembarrier", "itembarrierextent", "itembarrierhazardextent", "itempistonplatform",
        "itempistonplatformextent", "itemrailplatform", "itemrailplatformextent", "itempanelflip",
        "itembuttonfloor", "itemturret", "itemcoopexitdoor", "itemcoopentrancedoor",
    };
    // Several definitions may share a class, and the set folds them together. The count checked
    // below is therefore 1 for a class in use and 0 for one that no definition names.
    std::set<std::string> classes;
    for (int i = 0; i < Factory().GetItemDefinitionCount(); ++i)
    {
        CUtlText key = Factory().GetItemDefinition(i)->itemClass;
        // Definitions keep the spelling of the file, such as "ItemCube", while classKeys is in
        // lower case, so names are lowered before they are compared.
        key.ToLower();
        classes.insert(key.Text());
    }
    for (const char* key : classKeys)
        EXPECT_EQ(classes.count(key), 1u) << key;
    // Looks at the log again after the lookups above, which must not have added a message.
    EXPECT_EQ(LogLines(), Lines({}));

    const EditorItemDef_t* barrier = Find("ITEM_BARRIER");
    // The instance count is a lower bound, so content may gain instances without breaking the
    // test. The number of subtypes is exact.
    EXPECT_GE(barrier->instances.Count(), 9);
    EXPECT_EQ(barrier->subTypes.Count(), 2);
    EXPECT_EQ(barrier->subTypeProperty, ITEM_PROPERTY_BARRIER_TYPE);
    // The property that goes with the subtypes must also have a default value in the same
    // definition.
    EXPECT_NE(barrier->propertyDefaults.Find(ITEM_PROPERTY_BARRIER_TYPE), nullptr);

    const EditorItemDef_t* hazard = Find("ITEM_BARRIER_HAZARD");
    EXPECT_GE(hazard->instances.Count(), 2);
    EXPECT_EQ(hazard->subTypes.Count(), 2);
    EXPECT_EQ(hazard->subTypeProperty, ITEM_PROPERTY_BARRIER_HAZARD_TYPE);
    // Only the presence of a name is checked for these connections, so the content is free to
    // rename them.
    EXPECT_GT(hazard->outputs[CONNECTION_HAZARD].activate.CharCount(), 0);
    EXPECT_GT(hazard->inputs[CONNECTION_HAZARD_MODEL].activate.CharCount(), 0);
    EXPECT_GT(hazard->inputs[CONNECTION_HAZARD_BRUSH].activate.CharCount(), 0);

    const EditorItemDef_t* panel = Find("ITEM_PANEL_ANGLED");
    // Must stop the test on failure, because the next line reads subTypes[0].
    ASSERT_GE(panel->subTypes.Count(), 1);
    EXPECT_EQ(panel->subTypes[0].models.Count(), 12);
    for (const char* property : {"AngledPanelType", "StartDeployed", "Quindleable", "AngledPanelAnimation"})
        EXPECT_NE(panel->propertyDefaults.Find(Factory().FindPropertyIndex(property)), nullptr) << property;

    EXPECT_NE(Factory().FindRenderableDefinition("ErrorState"), nullptr);
    EXPECT_NE(Factory().FindRenderableDefinition("ConnectionHeartSolid"), nullptr);
}

TEST_F(ItemContent, StartingAgainEmptiesTheManagerFirst)
{
    ServeContent();
    Factory().Init();
    const int definitions = Factory().GetItemDefinitionCount();
    const int renderables = Factory().GetRenderableDefinitionCount();
    const int classes = Factory().GetItemClassCount();
    // Gives the second Init an item to remove; without one, the item count of 0 below would prove
    // nothing.
    ASSERT_NE(Factory().CreateItemByType("ITEM_CUBE", IntVector3D(1, 1, 1), IntVector3D()), nullptr);
    ASSERT_EQ(Factory().GetItemCount(), 1);

    Factory().Init();
    EXPECT_EQ(Factory().GetItemCount(), 0);
    // Had the second Init added to the old tables, these counts would exceed the saved ones. Equal
    // counts show that the tables were emptied and then filled again from the same file.
    EXPECT_EQ(Factory().GetItemDefinitionCount(), definitions);
    EXPECT_EQ(Factory().GetRenderableDefinitionCount(), renderables);
    EXPECT_EQ(Factory().GetItemClassCount(), classes);
    EXPECT_NE(Factory().FindItemDefinition("ITEM_CUBE"), nullptr);
}

}  // namespace
