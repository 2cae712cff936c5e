// The tags of a published chamber: the player count first, then each kind
// of live item once, as the chamber's items first name them.
#include "cellwright/host/publishtags.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "cellwright/export/itemdisplaynames.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "tests/support/editorworld.h"
#include "tests/support/shippedchambers.h"

namespace {

// Checks tag lists whole, order included, by filling a chamber with items and running
// BuildPuzzleTags over it. Tests place items through Add, keep the returned pointer when they
// later remove or connect the item, and read the result through BuiltTags, which can be called
// again after each change. One test instead holds the display name table against the shipped item
// definitions, and the last calls AddPuzzleTag directly on a list of its own, without a chamber.
class PublishTagsTest : public EditorWorldTest
{
protected:
    CEditorItemBase* Add(const std::string& type, std::vector<std::pair<int, std::string>> properties = {})
    {
        editorworld::ItemSpec spec;
        spec.type = type;
        spec.properties = std::move(properties);
        // Each item gets a voxel of its own along x: 0, 1, 2 and so on. The counter runs on after
        // editorworld::Clear and starts again at 0 only with the next test's fixture.
        spec.voxel = IntVector3D(m_nNextX++, 0, 0);
        return editorworld::AddItem(spec);
    }

    static std::vector<std::string> BuiltTags()
    {
        // A new list for each call, so tags of an earlier build can't suppress or precede those of
        // this one. The pointers are copied into strings so that tests compare texts, not
        // addresses.
        CUtlDynArray<const char*> tags;
        BuildPuzzleTags(tags);
        std::vector<std::string> texts;
        for (int i = 0; i < tags.Count(); ++i)
            texts.emplace_back(tags[i]);
        return texts;
    }

    int m_nNextX = 0;
};

using Tags = std::vector<std::string>;

TEST_F(PublishTagsTest, AnEmptyChamberNamesOnlyWhoPlaysIt)
{
    EXPECT_EQ(BuiltTags(), Tags({"Singleplayer"}));
    FindEditorMainWindow()->GetPuzzleInfo().coop = true;
    EXPECT_EQ(BuiltTags(), Tags({"Cooperative"}));
}

TEST_F(PublishTagsTest, EachKindIsNamedOnceInTheOrderItemsFirstNameIt)
{
    Add("ITEM_BUTTON_FLOOR", {{ITEM_PROPERTY_BUTTON_TYPE, "0"}});
    Add("ITEM_LASER_EMITTER_CENTER");
    Add("ITEM_BUTTON_FLOOR", {{ITEM_PROPERTY_BUTTON_TYPE, "1"}});
    Add("ITEM_BUTTON_FLOOR", {{ITEM_PROPERTY_BUTTON_TYPE, "0"}});
    // Two item types share one tag text.
    Add("ITEM_LASER_EMITTER_OFFSET");
    Add("ITEM_CUBE", {{ITEM_PROPERTY_CUBE_TYPE, "2"}});

    // Six items give four tags after the player count: the second type 0 button repeats "Button",
    // and the offset emitter repeats "Laser Emitter". A repeat leaves the first one's place
    // unchanged.
    EXPECT_EQ(BuiltTags(), Tags({"Singleplayer", "Button", "Laser Emitter", "Cube Button", "Reflector Cube"}));
}

TEST_F(PublishTagsTest, ItemsThatMatchNoRowOrAreRemovedAddNothing)
{
    Add("ITEM_BUTTON_FLOOR", {{ITEM_PROPERTY_BUTTON_TYPE, "7"}});
    Add("ITEM_TEST");
    CEditorItemBase* removed = Add("ITEM_GOO");
    // If the removal failed, the item would still be live and the list below would prove nothing
    // about removed items.
    ASSERT_TRUE(g_EditorItemFactory.RemoveItem(removed));

    EXPECT_EQ(BuiltTags(), Tags({"Singleplayer"}));
}

TEST_F(PublishTagsTest, OnlyAnEnabledDropperNamesItsCube)
{
    struct Case
    {
        const char* enabled;
        const char* cubeType;
        Tags expected;
    };
    const Case cases[] = {
        {"0", "0", {"Singleplayer"}},
        {"1", "0", {"Singleplayer", "Weighted Cube Dropper"}},
        {"1", "2", {"Singleplayer", "Reflector Cube Dropper"}},
    };
    for (const Case& c : cases)
    {
        // Without this the enabled dropper of the second case would stay, and the third would list
        // "Weighted Cube Dropper" as well.
        editorworld::Clear();
        Add("ITEM_DROPPER_CUBE", {{ITEM_PROPERTY_DROPPER_ENABLED, c.enabled}, {ITEM_PROPERTY_CUBE_TYPE, c.cubeType}});
        EXPECT_EQ(BuiltTags(), c.expected) << "enabled " << c.enabled << ", cube type " << c.cubeType;
    }
}

TEST_F(PublishTagsTest, ATractorBeamWithAPolarityInputNamesThePolarityFirst)
{
    CEditorItemBase* plain = Add("ITEM_TBEAM");
    EXPECT_EQ(BuiltTags(), Tags({"Singleplayer", "Tractor Beam"}));

    // Only a polarity input counts; a standard one does not.
    CEditorItemBase* button = Add("ITEM_BUTTON_PEDESTAL");
    editorworld::Connect(button, plain, CONNECTION_STANDARD);
    EXPECT_EQ(BuiltTags(), Tags({"Singleplayer", "Tractor Beam", "Pedestal Button"}));

    editorworld::Clear();
    CEditorItemBase* sender = Add("ITEM_BUTTON_PEDESTAL");
    CEditorItemBase* beam = Add("ITEM_TBEAM");
    editorworld::Connect(sender, beam, CONNECTION_TBEAM_POLARITY);
    // The sender was added first this time, so its tag leads. The beam then gives two tags, its
    // polarity tag ahead of its plain one.
    EXPECT_EQ(BuiltTags(), Tags({"Singleplayer", "Pedestal Button", "Tractor Beam Polarity", "Tractor Beam"}));
}

// A tag names an item as the palette's label and the editor's messages do:
// the variant the tag's property value picks, or the item's only variant.
// Tags that name a setting of an item (a dropper's cube, a splat's gel) are
// not variants of it and name nothing on the palette.
TEST_F(PublishTagsTest, TheShippedItemsAreNamedAsTheirTagsNameThem)
{
    ASSERT_TRUE(shippedchambers::ReadShippedItemDefinitions());
    int variantsCompared = 0;
    for (const ItemTypeDisplayName_t& row : g_ItemTypeDisplayNames)
    {
        const EditorItemDef_t* definition = g_EditorItemFactory.FindItemDefinition(row.itemType);
        ASSERT_NE(definition, nullptr) << row.itemType;
        int subType = -1;
        // A row without a property (-1) can only mean variant 0 of an item that has just one. A
        // row on the property that selects the variant holds the index as text, so "2" is compared
        // with subTypes[2]. Any other row keeps -1 and is skipped.
        if (row.propertyIndex == -1 && definition->subTypes.Count() == 1)
            subType = 0;
        else if (row.propertyIndex >= 0 && row.propertyIndex == definition->subTypeProperty)
            subType = atoi(row.propertyValue.Text());
        if (subType < 0)
            continue;
        ASSERT_TRUE(definition->subTypes.IsValidIndex(subType)) << row.displayName.Text();
        EXPECT_STREQ(definition->subTypes[subType].name.Text(), row.displayName.Text()) << row.itemType;
        ++variantsCompared;
    }
    // Guards against rows being skipped unnoticed: exactly nine may name no variant. Adding
    // another such row to the table means changing the 9; a row that names a variant raises both
    // sides.
    EXPECT_EQ(variantsCompared, kItemTypeDisplayNameCount - 9);

    // The palette's label and the name in messages are one.
    for (int i = 0; i < g_EditorItemFactory.GetItemDefinitionCount(); ++i)
    {
        const EditorItemDef_t* definition = g_EditorItemFactory.GetItemDefinition(i);
        for (int s = 0; s < definition->subTypes.Count(); ++s)
        {
            const EditorItemSubType_t& variant = definition->subTypes[s];
            if (variant.tooltip.CharCount() == 0)
                continue;
            EXPECT_STREQ(variant.tooltip.Text(), variant.name.Text()) << definition->type.Text() << " " << s;
        }
    }
}

TEST(AddPuzzleTag, ComparesTextsNotPointers)
{
    CUtlDynArray<const char*> tags;
    // Two arrays have two addresses, where equal literals might share one and hide a comparison by
    // pointer.
    const char first[] = "Goo";
    const char sameText[] = "Goo";
    AddPuzzleTag(tags, first);
    AddPuzzleTag(tags, sameText);
    AddPuzzleTag(tags, "Go");
    AddPuzzleTag(tags, "Goo ");
    ASSERT_EQ(tags.Count(), 3);
    // Compares addresses: the list keeps the first pointer it was given, not a copy, so a tag's
    // text must outlive the list. "Go" and "Goo " stay separate because the whole text has to
    // match, trailing space included.
    EXPECT_EQ(tags[0], first);
    EXPECT_STREQ(tags[1], "Go");
    EXPECT_STREQ(tags[2], "Goo ");
}

}  // namespace
