// The item-class registry, and the editor sounds the item manager plays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

// Overrides nothing, so it behaves like the base. It is a separate type so that
// CreateItemOfClass<OtherItem> has a different address from the base's create function, which lets
// a test see that a registration was replaced.
class OtherItem : public CEditorItemBase
{
};

// Classes that answer the partner questions each their own way.
class KeepsPartnersCountsNoLinks : public CEditorItemBase
{
public:
    // Any item except null counts as held.
    bool HoldsPartner(const CEditorItemBase* item) const override { return item != nullptr; }
};

// The mirror case: links are counted but HoldsPartner is left to the base, so a check that looked
// at the count alone would wrongly accept it.
class CountsLinksKeepsNoPartners : public CEditorItemBase
{
public:
    int CountPartnerLinksKept(int, const CEditorItemBase*, bool) const override { return 1; }
};

class KeepsAndCounts : public CEditorItemBase
{
public:
    bool HoldsPartner(const CEditorItemBase* item) const override { return item != nullptr; }
    int CountPartnerLinksKept(int, const CEditorItemBase*, bool) const override { return 1; }
};

// Declares neither partner question itself and inherits both answers from KeepsAndCounts. The
// check has to accept answers that come from a class between this one and the base.
class NeedsKeepsAndCounts : public KeepsAndCounts
{
public:
    bool IsFullyFormed() override { return false; }
};

// Not whole for a reason of its own, with no partners.
class NeverWhole : public CEditorItemBase
{
public:
    // Overriding this alone must not make the class look as if it had partners.
    bool IsFullyFormed() override { return false; }
};

using ItemClassRegistry = ItemFactoryTest;

// A class with partners answers both partner questions or its registration
// does not compile: a count left to the base would drop its links on every
// open. What the compiler is asked, told here class by class.
TEST(ItemClassPartnerAnswers, AClassWithPartnersAnswersBothPartnerQuestions)
{
    EXPECT_TRUE(CEditorItemFactory::AnswersPartnerLinks<CEditorItemBase>());
    EXPECT_TRUE(CEditorItemFactory::AnswersPartnerLinks<OtherItem>());
    EXPECT_TRUE(CEditorItemFactory::AnswersPartnerLinks<KeepsAndCounts>());
    EXPECT_TRUE(CEditorItemFactory::AnswersPartnerLinks<NeedsKeepsAndCounts>());
    EXPECT_TRUE(CEditorItemFactory::AnswersPartnerLinks<NeverWhole>());
    // Only a one-sided answer is refused, whichever side is missing. Overriding neither question
    // or both passes.
    EXPECT_FALSE(CEditorItemFactory::AnswersPartnerLinks<KeepsPartnersCountsNoLinks>());
    EXPECT_FALSE(CEditorItemFactory::AnswersPartnerLinks<CountsLinksKeepsNoPartners>());
}

TEST_F(ItemClassRegistry, LookupsIgnoreLetterCaseOnly)
{
    EXPECT_EQ(Factory().FindItemClass("itembase"), nullptr) << "empty before registration";
    Factory().RegisterItemClasses();
    // The registry hands back a pointer to a factory member function, so comparing pointers shows
    // which class a name leads to without building an item.
    const ItemCreateFn plain = &CEditorItemFactory::CreateItemOfClass<CEditorItemBase>;
    struct Case
    {
        const char* name;
        bool found;
    } const cases[] = {
        {"ItemBase", true}, {"ITEMBASE", true}, {"itembase", true}, {"itembases", false}, {"", false},
        {"itembas", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Factory().FindItemClass(c.name), c.found ? plain : nullptr) << c.name;
    // Covers the failed lookups above as well: an unknown or empty name gives null and no log
    // line.
    EXPECT_EQ(LogLines(), Lines({})) << "the registry prints nothing";
}

TEST_F(ItemClassRegistry, RegisteringAgainReplacesTheCreateFunction)
{
    Factory().RegisterItemClasses();
    // Taken from the registry instead of written as a number, so adding item classes does not
    // break this test.
    const int count = Factory().GetItemClassCount();
    Factory().RegisterItemClass("ItemBase", &CEditorItemFactory::CreateItemOfClass<OtherItem>);
    EXPECT_EQ(Factory().GetItemClassCount(), count);
    // Registered as "ItemBase" and looked up as "itembase": the replacement lands in the same
    // entry whatever the letter case.
    EXPECT_EQ(Factory().FindItemClass("itembase"), &CEditorItemFactory::CreateItemOfClass<OtherItem>);
    Factory().RegisterItemClasses();
    EXPECT_EQ(Factory().GetItemClassCount(), count);
    EXPECT_EQ(Factory().FindItemClass("itembase"), &CEditorItemFactory::CreateItemOfClass<CEditorItemBase>);
}

TEST_F(ItemClassRegistry, CreateFunctionBuildsANewObjectEachCall)
{
    Factory().RegisterItemClasses();
    const ItemCreateFn create = Factory().FindItemClass("itembase");
    ASSERT_NE(create, nullptr);
    // The create function is a member, so it is called on a factory object. The caller owns the
    // raw pointer that comes back.
    std::unique_ptr<CEditorItemBase> first((Factory().*create)());
    std::unique_ptr<CEditorItemBase> second((Factory().*create)());
    ASSERT_NE(first, nullptr);
    // Both objects are still alive here, so their addresses must differ. Had the first been freed
    // before the second was made, the allocator could have reused its address.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetDefinition(), nullptr) << "set-up is the item manager's next step";
}

TEST_F(ItemClassRegistry, DefinitionReaderTakesTheRegisteredClass)
{
    Factory().RegisterItemClasses();
    // Three cases in order: a known class in other letter case, an unregistered class, and no
    // ItemClass at all.
    ReadDefinitionText(Factory(), "ItemData { Item { Type A ItemClass ITEMBASE } Item { Type B ItemClass Nothing } "
                                  "Item { Type C } }");
    ASSERT_EQ(Factory().GetItemDefinitionCount(), 3);
    const ItemCreateFn plain = &CEditorItemFactory::CreateItemOfClass<CEditorItemBase>;
    EXPECT_EQ(Factory().GetItemDefinition(0)->createFn, plain);
    // An unknown class does not drop the item: the definition still counts among the three, with a
    // null create function. Code that builds items from definitions has to expect that null.
    EXPECT_EQ(Factory().GetItemDefinition(1)->createFn, nullptr);
    EXPECT_EQ(Factory().GetItemDefinition(2)->createFn, plain) << "ItemBase is the default class";
}

class EditorSounds : public EditorWorldTest
{
};

TEST_F(EditorSounds, PlayedByNumberOnlyWithNamesWindowAndSwitch)
{
    CEditorItemFactory fresh;
    fresh.PlayEditorSound(21);
    EXPECT_TRUE(editorworld::SoundsPlayed().empty()) << "no names before the sounds are set up";
    // Compared as a difference, so reads made before this point do not matter.
    const int reads = editorworld::SoundScriptReads();
    fresh.InitEditorSounds();
    EXPECT_EQ(editorworld::SoundScriptReads(), reads + 1);

    // Numbers 21 and 0 are the two ends of the valid range, while 22 and -1 lie just outside it
    // and play nothing. Four calls therefore leave two names, in call order.
    fresh.PlayEditorSound(21);
    fresh.PlayEditorSound(0);
    fresh.PlayEditorSound(22);
    fresh.PlayEditorSound(-1);
    EXPECT_EQ(editorworld::SoundsPlayed(),
              (std::vector<std::string>{"JqEditor.DropperDisabled", "JqEditor.OnEditorStartup"}));

    // Each condition is put back before the next is tried, so each silent call has a single cause.
    // The switch is tried with a number, the missing window with a name.
    editorworld::SetPlaySoundsEnabled(false);
    fresh.PlayEditorSound(5);
    editorworld::SetPlaySoundsEnabled(true);
    editorworld::SetMainWindowExists(false);
    fresh.PlaySoundByName("JqEditor.Error");
    editorworld::SetMainWindowExists(true);
    EXPECT_EQ(editorworld::SoundsPlayed().size(), 2u) << "silent while switched off or without a window";
    // With both conditions restored a sound plays again, so the silence above did not stick.
    fresh.PlayEditorSound(16);
    EXPECT_EQ(editorworld::SoundsPlayed().back(), "JqEditor.ConfigPseudoHandleChanged");
}

}  // namespace
