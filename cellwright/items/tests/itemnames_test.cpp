#include "cellwright/items/itemnames.h"

#include <gtest/gtest.h>

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

using editorworld::AddItem;
using editorworld::ItemSpec;

class ItemNames : public EditorWorldTest
{
};

// The variant's name comes first, then its palette tooltip, each as the
// game translates it; a token the game has no text for is passed over, and
// an item with neither reads as its type without the prefix and the capitals.
TEST_F(ItemNames, AnItemReadsAsItsVariantsNameThenItsTooltipThenItsType)
{
    editorworld::SetTranslation("#TEST_exit_door", L"Exit Door");
    editorworld::SetTranslation("#TEST_button", L"Button");
    const struct
    {
        const char* type;
        const char* name;
        const char* tooltip;
        const char* reads;
    } cases[] = {
        {"ITEM_EXIT_DOOR", "Exit Door", "", "Exit Door"},
        {"ITEM_EXIT_DOOR", "#TEST_exit_door", "", "Exit Door"},
        {"ITEM_BUTTON_TEST", "Floor Button", "Button", "Floor Button"},
        {"ITEM_BUTTON_TEST", "#TEST_untranslated", "#TEST_button", "Button"},
        {"ITEM_BUTTON_TEST", "", "Button", "Button"},
        {"ITEM_CATAPULT_TARGET", "#TEST_untranslated", "", "Catapult target"},
        {"ITEM_CATAPULT_TARGET", "", "", "Catapult target"},
        {"MY_PLATE", "", "", "My plate"},
    };
    for (const auto& c : cases)
    {
        ItemSpec spec;
        spec.type = c.type;
        spec.paletteName = c.tooltip;
        CEditorItemBase* item = AddItem(spec);
        EditorItemDef_t* definition = item->GetDefinition();
        if (definition->subTypes.IsEmpty())
            definition->subTypes.SetCount(1);
        definition->subTypes[0].name = c.name;
        EXPECT_STREQ(ReadableItemName(item).Text(), c.reads) << c.type << " " << c.name << " " << c.tooltip;
    }
}

TEST_F(ItemNames, TheNameAndPlaceTellTwoItemsOfAKindApart)
{
    ItemSpec spec;
    spec.type = "ITEM_EXIT_DOOR";
    spec.voxel = IntVector3D(6, 11, 0);
    EXPECT_STREQ(ReadableItemNameAndPlace(AddItem(spec)).Text(), "Exit door at (6, 11, 0)");
}

}  // namespace
