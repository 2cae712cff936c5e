// The item manager's renderables and queries over placed items.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/baserenderable.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

using ItemManager = EditorWorldTest;

// An item that counts the per-frame work done on it and asks for the error
// or correction sound as the test says when its error state is refreshed.
class CountingItem : public CEditorItemBase
{
public:
    // The count stands for grid rebuilds: a rebuild refreshes an item once, so the tests read
    // refreshes to tell how many rebuilds ran. The sounds are requested from inside the refresh,
    // so no rebuild also means no request.
    void RefreshErrorState() override
    {
        ++refreshes;
        if (worsens)
            g_EditorItemFactory.RequestErrorSound();
        if (improves)
            g_EditorItemFactory.RequestCorrectionSound();
    }
    // Counts without calling the base, so this override moves no offset and looks for no anchor.
    void UpdateAnchorOffset() override { ++anchorUpdates; }
    int refreshes = 0;
    int anchorUpdates = 0;
    // Both flags start false and are set on the item that Add returns, before the Update that
    // should see them.
    bool worsens = false;
    bool improves = false;
};

// Puts counting items into the chamber and drives the item manager by hand. A test adds its items,
// builds the wall graph if it has connections to settle, and then calls Update once for each frame
// it wants to observe.
class ItemManagerUpdate : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        // Registered in lower case while the definition below writes CountingItem, so the class
        // lookup has to match the two. Registration must come before the first item of the type is
        // created.
        g_EditorItemFactory.RegisterItemClass("countingitem", &CEditorItemFactory::CreateItemOfClass<CountingItem>);
        EditorWorldTest::SetUp();
        ReadDefinitionText(g_EditorItemFactory, "ItemData { Item { Type ITEM_COUNTED ItemClass CountingItem } }");
    }

    // The cast is unchecked and holds only because the definition of ITEM_COUNTED names
    // CountingItem as its class. With another class there, reading the counters would be undefined
    // behaviour.
    static CountingItem* Add(const IntVector3D& voxel)
    {
        return static_cast<CountingItem*>(
            g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_COUNTED"), voxel, IntVector3D()));
    }

    static void Update() { g_EditorItemFactory.Update(); }
    // The chamber's wall graph, which antline searches wait for.
    static void BuildWallGraph()
    {
        // The bound keeps a pass that never finishes from hanging the test: after 10000 ticks of
        // 0.01, about 100 units of editor time, the helper returns anyway and the caller's
        // expectations fail instead.
        for (int tick = 0; tick < 10000 && !g_VoxelTestChamber.IsSurfacePassDone(2); ++tick)
        {
            // The clock moves before the cache is updated, so each call sees a later time than the
            // one before.
            g_flEditorTime += 0.01;
            g_VoxelTestChamber.UpdateSurfaceCache();
        }
    }
};

TEST_F(ItemManagerUpdate, RequestsAreServedOnceInTheNextUpdate)
{
    CountingItem* a = Add({1, 1, 0});
    CountingItem* b = Add({2, 1, 0});
    // Adding items is enough to make the first update do both kinds of work. Running it here
    // clears that work, so the cases below see only what they request themselves.
    Update();
    EXPECT_EQ(a->refreshes, 1) << "the first update rebuilds";
    EXPECT_EQ(a->anchorUpdates, 1) << "and re-anchors";

    struct Case
    {
        const char* name;
        int rebuildRequests;
        bool exporting;
        int refreshes;  // per item in the next update
    } const cases[] = {
        {"nothing asked", 0, false, 0},
        {"two edits, one rebuild", 2, false, 1},
        {"an export holds the request back", 1, true, 0},
    };
    for (const Case& c : cases)
    {
        // Only refreshes is cleared. The anchor count keeps its 1 from the first update through
        // all the cases, which shows that a grid rebuild alone does not re-anchor items.
        a->refreshes = b->refreshes = 0;
        // The flag covers the requests but is cleared again before Update. The export case
        // therefore expects 0 refreshes even though the export is over by then: a request made
        // during an export is not kept for later.
        g_EditorItemFactory.SetExportRunning(c.exporting);
        // Two requests before one update must merge into a single rebuild, so the second case
        // expects 1 refresh for each item and not 2.
        for (int i = 0; i < c.rebuildRequests; ++i)
            g_EditorItemFactory.RequestItemGridRebuild();
        g_EditorItemFactory.SetExportRunning(false);
        Update();
        EXPECT_EQ(a->refreshes, c.refreshes) << c.name;
        EXPECT_EQ(b->refreshes, c.refreshes) << c.name;
        EXPECT_EQ(a->anchorUpdates, 1) << c.name;
    }
}

TEST_F(ItemManagerUpdate, AnchorRequestReanchorsAndRefreshesPointsAndRoutesInOneCall)
{
    CountingItem* a = Add({1, 1, 0});
    CountingItem* b = Add({3, 1, 0});
    CEditorItemConnection* link = editorworld::Connect(a, b, CONNECTION_STANDARD);
    // The route search cannot finish without the wall graph, so it has to be built before the
    // update that should settle the link.
    BuildWallGraph();
    Update();  // without connection points the route settles at once
    // Asserted because the later check that the route was reset would prove nothing if the link
    // were still waiting here.
    ASSERT_FALSE(link->NeedsUpdate());
    // Clears the counts left by the settling update, so a count of 1 below comes from the anchor
    // request alone.
    a->anchorUpdates = b->anchorUpdates = 0;

    // One request has a chain of effects: the items are re-anchored, their connection points
    // become dirty, and a connection refresh is raised and served, all within the single Update
    // that follows.
    g_EditorItemFactory.RequestAnchorUpdate();
    Update();
    EXPECT_EQ(a->anchorUpdates, 1);
    EXPECT_EQ(b->anchorUpdates, 1);
    EXPECT_TRUE(a->AreConnectionPointsDirty());
    EXPECT_TRUE(b->AreConnectionPointsDirty());
    EXPECT_FALSE(g_EditorItemFactory.IsConnectionRefreshRequested()) << "served in the same call";
    EXPECT_TRUE(link->NeedsUpdate()) << "the route was reset and waits for the rebuilt wall graph";
    // A further Update alone would leave the link waiting. The graph has to be completed again
    // before the reset route can settle.
    BuildWallGraph();
    Update();
    EXPECT_FALSE(link->NeedsUpdate());
}

TEST_F(ItemManagerUpdate, OnlyTheFirstConnectionNeedingWorkAdvances)
{
    CountingItem* a = Add({1, 1, 0});
    CountingItem* b = Add({3, 1, 0});
    CountingItem* c = Add({5, 1, 0});
    // Connections are served in the order they are made here, which is the order of the columns in
    // the table below.
    CEditorItemConnection* first = editorworld::Connect(a, b, CONNECTION_STANDARD);
    CEditorItemConnection* second = editorworld::Connect(b, c, CONNECTION_STANDARD);
    CEditorItemConnection* third = editorworld::Connect(a, c, CONNECTION_STANDARD);
    BuildWallGraph();
    // Each search settles in its first step; one connection a frame.
    const std::vector<std::vector<bool>> expected = {{false, true, true}, {false, false, true}, {false, false, false}};
    // Each row is the state after one more Update, true meaning still waiting. After the first
    // update only the first link is done, and after the third none is waiting.
    for (const std::vector<bool>& waiting : expected)
    {
        Update();
        EXPECT_EQ((std::vector<bool>{first->NeedsUpdate(), second->NeedsUpdate(), third->NeedsUpdate()}), waiting);
    }
}

TEST_F(ItemManagerUpdate, ErrorAndCorrectionSoundsPlayOncePerRebuild)
{
    // Ten items ask for the error sound, laid out eight to a row so that no two share a voxel: i =
    // 7 goes to 7 0 0, i = 8 to 0 1 0 and i = 9 to 1 1 0.
    for (int i = 0; i < 10; ++i)
        Add({i % 8, i / 8, 0})->worsens = true;
    Add({4, 4, 0})->improves = true;
    Update();
    // Ten error requests and one correction request give one sound of each kind, the error first.
    EXPECT_EQ(editorworld::SoundsPlayed(), (std::vector<std::string>{"JqEditor.Error", "JqEditor.correction"}));
    // The items still have their flags set, but without a rebuild they are not refreshed and so
    // request nothing. The list of sounds is cumulative, hence the size stays at 2.
    Update();
    EXPECT_EQ(editorworld::SoundsPlayed().size(), 2u) << "no rebuild, no sound";
}

TEST_F(ItemManagerUpdate, UpdateStepsEveryItemsAnimation)
{
    CountingItem* a = Add({1, 1, 0});
    // The frame length is a global read by Update, so it is set just before the call and put back
    // to zero straight after.
    g_flEditorFrameDelta = 0.1;
    Update();
    g_flEditorFrameDelta = 0.0;
    // The cycle is a float and 0.1 has no exact binary form, so the check allows a small
    // tolerance.
    EXPECT_NEAR(a->GetCycle(), 0.1f, 1e-5f);
}

TEST_F(ItemManager, RenderableModelsLoadThroughTheViewport)
{
    // The order of the entries matters: it gives the indexes 0, 1 and 2 used below. The first and
    // third name the same model to exercise sharing.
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
    // Three entries cause only two loads, in the order the models first appear. Handles therefore
    // come out as 1, 2 and 1.
    EXPECT_EQ(editorworld::LoadedModels(), (std::vector<std::string>{"icons/error.mdl", "icons/heart.mdl"}));
    EXPECT_EQ(g_EditorItemFactory.GetRenderableDefinition(0)->modelHandle, 1);
    EXPECT_EQ(g_EditorItemFactory.GetRenderableDefinition(1)->modelHandle, 2);
    EXPECT_EQ(g_EditorItemFactory.GetRenderableDefinition(2)->modelHandle, 1) << "the same model, the same handle";

    // CreateRenderable hands ownership to the caller, so the raw pointer goes straight into a
    // unique_ptr.
    std::unique_ptr<CBaseRenderable> heart(g_EditorItemFactory.CreateRenderable(CUtlText("ConnectionHeartSolid")));
    EXPECT_EQ(heart->GetDefinition(), g_EditorItemFactory.GetRenderableDefinition(1));
    // An unknown name still yields an object, not null. What marks it as unknown is its null
    // definition, which callers have to check before using it.
    std::unique_ptr<CBaseRenderable> none(g_EditorItemFactory.CreateRenderable(CUtlText("NoSuchIcon")));
    EXPECT_EQ(none->GetDefinition(), nullptr);
}

TEST_F(ItemManager, PaintSplatItemsAreFoundByTheirDefinition)
{
    editorworld::SetItemDefinitions({"ITEM_CUBE"});
    EXPECT_FALSE(g_EditorItemFactory.HasPaintSplatItems()) << "no definition of that type";

    editorworld::SetItemDefinitions({"ITEM_CUBE", "ITEM_PAINT_SPLAT"});
    g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_CUBE"), IntVector3D(1, 1, 0), IntVector3D());
    // The definition now exists but only a cube is placed, so the answer must come from placed
    // items and not from the list of definitions.
    EXPECT_FALSE(g_EditorItemFactory.HasPaintSplatItems()) << "no item of that type";
    g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_PAINT_SPLAT"), IntVector3D(2, 1, 0), IntVector3D());
    EXPECT_TRUE(g_EditorItemFactory.HasPaintSplatItems());
}

TEST(ItemManagerComparisons, OrderIntegerKeysAscending)
{
    const struct
    {
        // Equal keys must compare as not less in both directions. The tree relies on such a strict
        // order to recognise a number it already holds.
        int a, b;
        bool less;
    } cases[] = {{1, 2, true}, {2, 1, false}, {3, 3, false}, {-5, 0, true}, {0, -5, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ComparePropertyIndex(c.a, c.b), c.less) << c.a << " " << c.b;
        EXPECT_EQ(CompareFileItemIndex(c.a, c.b), c.less) << c.a << " " << c.b;
    }

    // A property map walks its values in that order, whatever the order set.
    CItemPropertyMap map;
    for (int property : {7, 2, 30, 0})
        map.Set(property, CUtlText("v"));
    std::vector<int> walked;
    const CItemPropertyMap::Tree_t& entries = map.Entries();
    for (auto i = entries.FirstInorder(); i != entries.InvalidIndex(); i = entries.Successor(i))
        walked.push_back(entries[i].property);
    EXPECT_EQ(walked, (std::vector<int>{0, 2, 7, 30}));
}

// The properties and values of a map, in its walking order.
std::vector<std::pair<int, std::string>> PropertyEntries(const CItemPropertyMap& map)
{
    // Each text is copied into a std::string, so the result stays valid when the map changes and
    // compares by content rather than by pointer.
    std::vector<std::pair<int, std::string>> entries;
    const CItemPropertyMap::Tree_t& tree = map.Entries();
    for (auto i = tree.FirstInorder(); i != tree.InvalidIndex(); i = tree.Successor(i))
        entries.emplace_back(tree[i].property, tree[i].value.Text());
    return entries;
}

TEST(ItemPropertyMapReset, HoldsExactlyTheOtherMapsPropertiesWhateverItHeldBefore)
{
    using Entries = std::vector<std::pair<int, std::string>>;
    // The cases turn on whether both maps hold equally many properties, since the second half of
    // the test expects old texts to survive only then.
    const struct
    {
        const char* what;
        Entries before;
        Entries target;
    } cases[] = {
        {"same properties", {{3, "old"}, {9, "x"}}, {{3, "new"}, {9, "a longer value than the old one"}}},
        {"as many, others", {{1, "a"}, {40, "b"}}, {{2, "c"}, {30, ""}}},
        {"as many, interleaved", {{2, "a"}, {4, "b"}, {6, "c"}}, {{1, "x"}, {5, "y"}, {7, "z"}}},
        {"fewer", {{1, "a"}, {2, "b"}, {3, "c"}}, {{2, "only"}}},
        {"more", {{8, "a"}}, {{0, "p"}, {8, "q"}, {43, "r"}}},
        {"none", {{5, "a"}}, {}},
        {"from none", {}, {{5, "a"}}},
        {"as many, trees of other shapes",
         {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}, {5, "f"}, {6, "g"}, {7, "h"}, {8, "i"}, {9, "j"}},
         {{43, "k"}, {40, "l"}, {36, "m"}, {31, "n"}, {27, "o"}, {22, "p"}, {18, "q"}, {13, "r"}, {10, "s"}, {2, "t"}}},
    };
    for (const auto& c : cases)
    {
        CItemPropertyMap map, target;
        for (const auto& entry : c.before)
            map.Set(entry.first, CUtlText(entry.second.c_str()));
        for (const auto& entry : c.target)
            target.Set(entry.first, CUtlText(entry.second.c_str()));
        // Listed in the order set, which shapes the trees; walked by number.
        Entries inOrder = c.target;
        // Numbers are unique within a list, so sorting the pairs orders them by number alone, as
        // the map walks them.
        std::sort(inOrder.begin(), inOrder.end());
        Entries beforeInOrder = c.before;
        std::sort(beforeInOrder.begin(), beforeInOrder.end());
        map.ResetTo(target);
        EXPECT_EQ(PropertyEntries(map), inOrder) << c.what;
        // Found by number as well as walked: the tree's order holds.
        for (const auto& entry : c.target)
        {
            const CUtlText* value = map.Find(entry.first);
            // Asserted because the next line dereferences the value.
            ASSERT_NE(value, nullptr) << c.what << " " << entry.first;
            EXPECT_STREQ(value->Text(), entry.second.c_str()) << c.what;
        }
        // Old numbers may stay only if the target has them too. In the case named fewer, 1 and 3
        // must be gone while 2 is still found.
        for (const auto& entry : c.before)
        {
            const bool kept = map.Find(entry.first) != nullptr;
            const bool wanted = target.Find(entry.first) != nullptr;
            EXPECT_EQ(kept, wanted) << c.what << " " << entry.first;
        }

        // Reset for values set next: the other map's properties, each text
        // left as it stood where the map held as many, else the other's.
        CItemPropertyMap forValues;
        for (const auto& entry : c.before)
            forValues.Set(entry.first, CUtlText(entry.second.c_str()));
        forValues.ResetPropertiesTo(target);
        // With equal counts, texts stay by rank and not by number: 2 a, 4 b, 6 c reset to the
        // properties 1, 5, 7 gives 1 a, 5 b, 7 c. With unequal counts the target's own texts are
        // expected.
        Entries expected = inOrder;
        if (c.before.size() == c.target.size())
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i].second = beforeInOrder[i].second;
        EXPECT_EQ(PropertyEntries(forValues), expected) << c.what;
        for (const auto& entry : expected)
            EXPECT_NE(forValues.Find(entry.first), nullptr) << c.what << " " << entry.first;
    }
}

// Every number of the table is looked up in a map of many values set in a
// mixed order: found with its own value where set, and nowhere else.
TEST(ItemPropertyMapFind, FindsEachPropertyItHoldsAndNoOther)
{
    const int held[] = {20, 3, 43, 0, 9, 31, 12, 5, 27, 1};
    CItemPropertyMap map;
    // Each value is derived from its number, 20 giving 140 and 3 giving 21, so a lookup that lands
    // on the wrong entry shows up in the text.
    for (const int property : held)
        map.Set(property, CUtlText(std::to_string(property * 7).c_str()));
    const CItemPropertyMap& constMap = map;
    // The range runs from -1 up to and including ITEM_PROPERTY_COUNT, so one number beyond each
    // end is looked up as well and must not be found.
    for (int property = -1; property <= ITEM_PROPERTY_COUNT; ++property)
    {
        const bool isHeld = std::find(std::begin(held), std::end(held), property) != std::end(held);
        const CUtlText* value = constMap.Find(property);
        ASSERT_EQ(value != nullptr, isHeld) << property;
        // The const and the non-const lookup must return the same pointer, including null for a
        // number that is not held.
        EXPECT_EQ(map.Find(property), value) << property;
        if (value)
        {
            EXPECT_EQ(value->Text(), std::to_string(property * 7)) << property;
        }
    }
}

// A value takes a text as SetText would, to the byte: up to the text's NUL
// and the NUL, whatever bytes or size the value held, also when it reads
// alike already.
TEST(ItemPropertyMapStore, AValueEndsHoldingTheTextAndItsNulExactly)
{
    const struct
    {
        const char* what;
        CUtlText before;
        const char* text;
    } cases[] = {
        {"empty, no bytes", CUtlText(), ""},
        {"the same", CUtlText("3"), "3"},
        {"the same and more after a NUL", CUtlText(CUtlText("3\0x", 4), CUtlText::BYTE_COPY), "3"},
        {"a prefix of the text", CUtlText("3"), "30"},
        {"the text a prefix of it", CUtlText("30"), "3"},
        {"last character other", CUtlText("abc"), "abd"},
        {"to empty", CUtlText("abc"), ""},
    };
    for (const auto& c : cases)
    {
        // A byte copy keeps what follows an inner NUL. The case with 3, NUL, x, NUL has to start
        // with all four bytes to show that storing 3 cuts the value down to two.
        CUtlText value(c.before, CUtlText::BYTE_COPY);
        CItemPropertyMap::StoreText(value, c.text);
        CUtlText expected(c.before, CUtlText::BYTE_COPY);
        expected.SetText(c.text);
        // Sizes are asserted first because memcmp reads expected.Size() bytes from both values.
        ASSERT_EQ(value.Size(), expected.Size()) << c.what;
        EXPECT_EQ(memcmp(value.Text(), expected.Text(), size_t(expected.Size())), 0) << c.what;
        // Checks the size against the text itself, so the test does not depend on SetText alone.
        // Even an empty text must leave one byte, the NUL.
        EXPECT_EQ(value.Size(), int(strlen(c.text)) + 1) << c.what;
    }
}

}  // namespace

