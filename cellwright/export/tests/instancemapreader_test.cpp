// Counting the entities, brushes and brush sides of instance maps read from
// the game's maps folder, through the instances they name.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/export/instancemapreader.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/keyvalues.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

// The sides of a 128-unit box at the origin, each plane facing out.
const char* const kBoxSides[] = {
    "(128 128 0) (128 0 0) (128 0 128)",     // +x
    "(128 128 128) (0 128 128) (0 128 0)",   // +y
    "(0 128 128) (128 128 128) (128 0 128)", // +z
    "(0 128 128) (0 0 128) (0 0 0)",         // -x
    "(128 0 0) (0 0 0) (0 0 128)",           // -y
    "(0 0 0) (128 0 0) (128 128 0)",         // -z
};

// Writes one brush whose sides carry a plane and nothing else. The plane texts go in unchecked, so
// tests can pass malformed ones.
std::string Solid(std::initializer_list<std::string> planes)
{
    std::string text = "solid\n{\n";
    for (const std::string& plane : planes)
        text += "side\n{\n\"plane\" \"" + plane + "\"\n}\n";
    return text + "}\n";
}

std::string Box() { return Solid({kBoxSides[0], kBoxSides[1], kBoxSides[2], kBoxSides[3], kBoxSides[4], kBoxSides[5]}); }

// The body is pasted in as it is, so it must be complete lines or blocks ending in a newline.
std::string Entity(const std::string& className, const std::string& body = "")
{
    return "entity\n{\n\"classname\" \"" + className + "\"\n" + body + "}\n";
}

// The file name is taken relative to the maps folder, also when the naming map lies in a
// subfolder.
std::string Instance(const std::string& file) { return Entity("func_instance", "\"file\" \"" + file + "\"\n"); }

// The maps folder one step up from the search path, as the content root
// "../" leads there.
class InstanceMapReader : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        // Writing a file creates the game folder on disk, so that it exists when it becomes the
        // search path. The maps lie beside it, where "../sdk_content/maps/" leads.
        m_Folder.WriteFile("game/readme.txt", "search path");
        // Drops the paths set up by the base class, leaving the temporary folder as the one place
        // maps are found.
        m_Folder.Files().ClearSearchPaths();
        m_Folder.Files().AddSearchPath(m_Folder.Root() + "/game", "GAME");
    }

    void TearDown() override
    {
        for (KeyValues* tree : m_Trees)
            KeyValues::Destroy(tree);
        EditorWorldTest::TearDown();
    }

    void WriteMap(const std::string& name, const std::string& text) { m_Folder.WriteFile("sdk_content/maps/" + name, text); }

    // The fixture keeps ownership of the tree and destroys it in TearDown, so callers must not
    // free the result.
    KeyValues* Parse(const std::string& text)
    {
        KeyValues* root = new KeyValues("root");
        root->LoadFromText("test.kmx", text.c_str());
        m_Trees.push_back(root);
        return root;
    }

    // Passing true counts blocks alone, so a plain key that happens to have the name is left out.
    int Entities(const std::string& text) { return CountKMXKeys(Parse(text), "entity", true); }
    int Solids(const std::string& text) { return CountKMXKeys(Parse(text), "solid", true); }
    int Sides(const std::string& text) { return CountKMXBrushSides(Parse(text)); }

    GameFolder m_Folder;
    std::vector<KeyValues*> m_Trees;
};

TEST_F(InstanceMapReader, CountsReachIntoInstancesAtAnyDepthAndSkipHiddenBlocks)
{
    WriteMap("inner.kmx", "world\n{\n" + Box() + "}\n" + Entity("info_target") + Entity("func_detail", Box()));
    // The light and box in the hidden block must not count. Together with root's hidden block they
    // would raise the entities from 6 to 10 and the solids from 5 to 9.
    WriteMap("outer.kmx", Entity("light") + Instance("inner.kmx") + "hidden\n{\n" + Entity("light") + Box() + "}\n");
    const std::string root = "world\n{\n" + Box() + Box() + "}\n" + Entity("func_brush", Box()) +
                             Instance("outer.kmx") + "hidden\n{\n" + Instance("inner.kmx") + Box() + "}\n";

    // root: func_brush, func_instance; outer: light, func_instance; inner: two.
    EXPECT_EQ(Entities(root), 6);
    // root: three; inner: two.
    EXPECT_EQ(Solids(root), 5);
    // A box already has its six axial planes, so no bevels are added and each solid gives 6.
    EXPECT_EQ(Sides(root), 5 * 6);
    EXPECT_EQ(LogCountContaining("Instance map"), 0u);
}

TEST_F(InstanceMapReader, WithoutOnlyParentsLeafKeysOfTheNameCountToo)
{
    const std::string text = "\"entity\" \"leaf\"\n" + Entity("light", "\"entity\" \"inner leaf\"\n");
    // The three are the leaf at the top, the entity block, and the leaf inside that block. With
    // true, just the block remains.
    EXPECT_EQ(CountKMXKeys(Parse(text), "entity", false), 3);
    EXPECT_EQ(CountKMXKeys(Parse(text), "entity", true), 1);
    EXPECT_EQ(CountKMXKeys(Parse(text), "Entity", true), 0) << "names compare with their letter case";
    // A null tree counts as empty, so callers need no check of their own.
    EXPECT_EQ(CountKMXKeys(nullptr, "entity", true), 0);
    EXPECT_EQ(CountKMXBrushSides(nullptr), 0);
}

TEST_F(InstanceMapReader, BrushSidesIncludeTheBevelsTheCompilerAdds)
{
    EXPECT_EQ(Sides(Box()), 6);
    // A ramp rising towards -x: four axial sides and the slope; the compiler
    // adds the +x and +z planes it lacks, and its slanted edges need no
    // bevel of their own.
    const std::string ramp = Solid({kBoxSides[3], kBoxSides[4], kBoxSides[1], kBoxSides[5],
                                    "(128 0 0) (0 0 128) (0 128 128)"});
    // Five sides are given and two axial planes added: 5 + 2 = 7.
    EXPECT_EQ(Sides(ramp), 7);
    // Keys other than "side" inside a solid add nothing.
    EXPECT_EQ(Sides("solid\n{\n\"id\" \"7\"\neditor\n{\n\"color\" \"0 0 0\"\n}\n}\n"), 6);
}

TEST_F(InstanceMapReader, AnUnreadablePlaneIsCountedAsThreeZeroPointsWithAWarning)
{
    const std::string zero = Solid({kBoxSides[0], kBoxSides[1], "(0 0 0) (0 0 0) (0 0 0)"});
    // Taken from the reader instead of written as a number, since the point is that a bad plane
    // counts the same as one of three zero points.
    const int expected = Sides(zero);
    // Zero points that are spelled out read without trouble, so the warning is about the text and
    // not about the degenerate plane.
    EXPECT_EQ(LogCountContaining("Failed to read plane."), 0u);

    // In turn: cut off halfway, empty, no numbers at all, and a letter in place of the last
    // number.
    for (const char* plane : {"(1 2 3) (4 5", "", "not a plane", "(1 2 3) (4 5 6) (7 8 x)"})
    {
        SCOPED_TRACE(plane);
        keeltest::ClearLog();
        EXPECT_EQ(Sides(Solid({kBoxSides[0], kBoxSides[1], plane})), expected);
        EXPECT_EQ(LogCountContaining("Failed to read plane."), 1u);
    }
    keeltest::ClearLog();
    // The plane spelled out on the right logs nothing, so the single warning expected below
    // belongs to the side that has no plane key.
    EXPECT_EQ(Sides("solid\n{\nside\n{\n\"material\" \"x\"\n}\n}\n"), Sides(Solid({"(0 0 0) (0 0 0) (0 0 0)"})));
    EXPECT_EQ(LogCountContaining("Failed to read plane."), 1u) << "a side without a plane";
}

TEST_F(InstanceMapReader, AMapThatNamesItselfIsCountedOnce)
{
    WriteMap("loop.kmx", Entity("light") + Instance("loop.kmx"));
    WriteMap("a.kmx", Entity("light") + Box() + Instance("sub/b.kmx"));
    // Names a.kmx from inside sub without a step up, which works because names start at the maps
    // folder. The two maps form a cycle of length two.
    WriteMap("sub/b.kmx", Entity("light") + Box() + Instance("a.kmx"));

    // root's func_instance, then loop.kmx's light and func_instance.
    EXPECT_EQ(Entities(Instance("loop.kmx")), 3);
    EXPECT_EQ(LogCountContaining("names itself through its instances: ../sdk_content/maps/loop.kmx"), 1u);

    keeltest::ClearLog();
    // One box from a.kmx and one from b.kmx; the second visit to a.kmx is cut off before it is
    // counted.
    EXPECT_EQ(Solids(Instance("a.kmx")), 2);
    EXPECT_EQ(Sides(Instance("a.kmx")), 12);
    // Two messages, because the solids and the sides were counted in separate runs and each run
    // meets the cycle once.
    EXPECT_EQ(LogCountContaining("names itself through its instances: ../sdk_content/maps/a.kmx"), 2u);

    // The same map twice side by side is no cycle.
    keeltest::ClearLog();
    // Each of the two instances gives the box of b.kmx and that of a.kmx. A map is refused while
    // it is still open further up the chain, not because it was read before.
    EXPECT_EQ(Solids(Instance("sub/b.kmx") + Instance("sub/b.kmx")), 4);
    EXPECT_EQ(LogCountContaining("names itself"), 2u) << "each b.kmx reaches a.kmx, which names b.kmx again";
}

TEST_F(InstanceMapReader, AMapThatNamesItselfInAnotherSpellingIsCountedOnce)
{
    // The spellings differ in "./" steps, doubled slashes, backslashes and letter case. Comparing
    // raw names would take each for a new map and open it again.
    for (const char* spelling : {"./self.kmx", "././self.kmx", ".//self.kmx", ".\\self.kmx", "SELF.KMX", "./Self.kmx"})
    {
        SCOPED_TRACE(spelling);
        keeltest::ClearLog();
        WriteMap("self.kmx", Entity("light") + Instance(spelling));
        // root's func_instance, then self.kmx's light and func_instance.
        EXPECT_EQ(Entities(Instance("self.kmx")), 3);
        EXPECT_EQ(LogCountContaining("Instance map not read"), 1u);
    }

    // Eight spellings of one map in one map: each is met once, not eight
    // factorial times.
    std::string spellings;
    // The prefix grows by two characters from length 0 to 14, which makes eight spellings.
    for (std::string prefix; prefix.size() < 16; prefix += "./")
        spellings += Instance(prefix + "fuzz.kmx");
    WriteMap("fuzz.kmx", spellings);
    keeltest::ClearLog();
    // Root's own instance, then the eight in fuzz.kmx, which is opened once; each of the eight is
    // refused with its own message.
    EXPECT_EQ(Entities(Instance("fuzz.kmx")), 1 + 8);
    EXPECT_EQ(LogCountContaining("names itself through its instances"), 8u);
}

TEST_F(InstanceMapReader, DeepNestingAndManyMapsInOneCountAreCutWithAMessage)
{
    // A chain of twenty maps: sixteen are opened, the rest not.
    for (int i = 0; i < 20; ++i)
        WriteMap("chain" + std::to_string(i) + ".kmx", Entity("light") + Instance("chain" + std::to_string(i + 1) + ".kmx"));
    // Root's instance, then a light and an instance in each of chain0 to chain15, 33 in all. The
    // instance naming chain16 is still counted, though that map is not opened.
    EXPECT_EQ(Entities(Instance("chain0.kmx")), 1 + 16 * 2);
    EXPECT_EQ(LogCountContaining("Instance map not read, instances nest deeper than 16 maps: "
                                 "../sdk_content/maps/chain16.kmx"),
              1u);

    // Each map names the next twice: no cycle, but 2^12 - 1 maps to open.
    for (int i = 0; i < 12; ++i)
    {
        const std::string next = "double" + std::to_string(i + 1) + ".kmx";
        // The chain is 12 maps deep, below the limit of 16, so it is the number of maps opened
        // that stops this count.
        WriteMap("double" + std::to_string(i) + ".kmx", Entity("light") + Instance(next) + Instance(next));
    }
    keeltest::ClearLog();
    const int cut = Entities(Instance("double0.kmx"));
    // Thousands of maps are left out, but the message comes once per count.
    EXPECT_EQ(LogCountContaining("Instance maps not read past the first 1024 of one count"), 1u);
    EXPECT_EQ(cut, 1 + 1024 * 3) << "the root's instance, then three in each map opened";
    EXPECT_EQ(Entities(Instance("double0.kmx")), cut) << "every count gets the same budget";

    // The next count starts afresh.
    keeltest::ClearLog();
    // double11.kmx holds a light and two instances of double12.kmx, which does not exist. Had the
    // budget been carried over from the counts before, none of the three would appear.
    EXPECT_EQ(Entities(Instance("double11.kmx")), 1 + 3);
    EXPECT_EQ(LogCountContaining("Instance map"), 0u);
}

TEST_F(InstanceMapReader, NamesThatLeaveTheMapsFolderAreNotRead)
{
    // Reachable from the maps folder by each of these names.
    m_Folder.WriteFile("sdk_content/outside.kmx", Box());
    WriteMap("sub/inside.kmx", Box());
    const std::string absolute = m_Folder.Root() + "/sdk_content/outside.kmx";
    // Six ways out: a plain step up, a step up through a subfolder, the same with backslashes, an
    // absolute path, one behind a drive letter, and one starting with a backslash.
    for (const std::string& file : {std::string("../outside.kmx"), std::string("sub/../../outside.kmx"),
                                    std::string("sub\\..\\..\\outside.kmx"), absolute, std::string("C:") + absolute,
                                    std::string("\\") + absolute.substr(1)})
    {
        SCOPED_TRACE(file);
        keeltest::ClearLog();
        // The map outside holds one box, so 0 means it was not opened.
        EXPECT_EQ(Solids(Instance(file)), 0);
        EXPECT_EQ(LogCountContaining("Instance map not read, its name leaves the maps folder"), 1u);
    }
    keeltest::ClearLog();
    // Both spellings of inside.kmx count. The name "..hidden.kmx" merely begins with two dots and
    // is no step up, so it passes the name check and then counts as a missing map.
    EXPECT_EQ(Solids(Instance("sub/inside.kmx") + Instance("./sub/inside.kmx") + Instance("..hidden.kmx")), 2);
    EXPECT_EQ(LogCountContaining("Instance map not read"), 0u);
    EXPECT_EQ(Solids(Instance("missing.kmx") + Instance("")), 0);
    EXPECT_EQ(LogCountContaining("Instance map"), 0u) << "a missing map counts nothing, silently";
}

TEST_F(InstanceMapReader, TheInstanceCheckNamesEachCountThatDiffers)
{
    WriteMap("instances/two.kmx", Entity("light") + Entity("func_brush", Box()));
    ItemInstanceDef_t instance;
    instance.name = "instances/two.kmx";
    instance.entityCount = 2;
    instance.brushCount = 1;
    instance.brushSideCount = 6;
    g_EditorItemFactory.CheckInstanceCounts(instance, "ITEM_TWO");
    EXPECT_EQ(keeltest::LogCount(), 0u);

    // Now each of the three numbers is wrong, and each must produce its own message, with the
    // definition's number first and the map's second.
    instance.entityCount = 3;
    instance.brushCount = 0;
    instance.brushSideCount = 4;
    g_EditorItemFactory.CheckInstanceCounts(instance, "ITEM_TWO");
    EXPECT_EQ(LogCountContaining("Entity count mismatch for ITEM_TWO with 3 from editoritems.txt and 2 from "
                                 "instances/two.kmx\n"),
              1u);
    EXPECT_EQ(LogCountContaining("Brush count mismatch for ITEM_TWO with 0 from editoritems.txt and 1 from "
                                 "instances/two.kmx\n"),
              1u);
    EXPECT_EQ(LogCountContaining("Brush side count mismatch for ITEM_TWO with 4 from editoritems.txt and 6 from "
                                 "instances/two.kmx\n"),
              1u);

    keeltest::ClearLog();
    // The counts are still the wrong ones, so the silence can come from nothing but the empty
    // name.
    instance.name = "";
    g_EditorItemFactory.CheckInstanceCounts(instance, "ITEM_TWO");
    EXPECT_EQ(keeltest::LogCount(), 0u) << "an instance without a name is not checked";
}

// The instance maps of our own content hold what the definition file says.
TEST_F(InstanceMapReader, OurContentMapsMatchTheirDefinitions)
{
    const std::string root = std::string(CW_SOURCE_ROOT) + "/content/sdk_content/maps/instances/cellwright/";
    int checked = 0;
    // The real maps are copied in because the search path leads to the temporary folder. A map
    // left out here would count as nothing without a message.
    for (const char* file : {"point_light.kmx", "light_core.kmx", "indicator_toggle.kmx"})
        WriteMap(std::string("instances/cellwright/") + file, GameFolder::ReadWholeFile(root + file));

    CUtlBuffer definitions;
    const std::string text = GameFolder::ReadWholeFile(std::string(CW_SOURCE_ROOT) + "/content/editoritems.txt");
    definitions.WriteBytes(text.data(), int(text.size()));
    g_EditorItemFactory.BuildPropertyTable();
    g_EditorItemFactory.BuildConnectionTypeTable();
    // Starts from an empty list, so the loop below sees the definitions of this file and no
    // others.
    g_EditorItemFactory.ClearItemDefinitions();
    g_EditorItemFactory.ReadItemDefinitions(definitions);
    for (int i = 0; i < g_EditorItemFactory.GetItemDefinitionCount(); ++i)
    {
        const EditorItemDef_t* definition = g_EditorItemFactory.GetItemDefinition(i);
        for (int n = 0; n < definition->instances.Count(); ++n)
        {
            const ItemInstanceDef_t& instance = definition->instances[n];
            // Limited to maps copied above; an instance of another map would find no file and
            // report a mismatch.
            if (instance.name.EqualsCString("instances/cellwright/point_light.kmx") ||
                instance.name.EqualsCString("instances/cellwright/indicator_toggle.kmx"))
            {
                g_EditorItemFactory.CheckInstanceCounts(instance, definition->type);
                ++checked;
            }
        }
    }
    // The factory is global, so the definitions are removed again before other tests use it.
    g_EditorItemFactory.ClearItemDefinitions();
    // Without this, a definition file in which neither name occurs would pass the mismatch check
    // having compared nothing.
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(LogCountContaining("mismatch"), 0u);
}

}  // namespace
