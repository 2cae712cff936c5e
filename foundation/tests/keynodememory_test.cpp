// Node memory of trees read from text: nodes carved from shared blocks stay
// valid however the tree is taken apart, and every block goes back.
#include "foundation/keynodememory.h"

#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/keyvalues_io_support.h"

namespace {

using kvtest::Describe;
using kvtest::KeyValuesIoTest;
using kvtest::Parse;
using kvtest::Tree;

class KeyNodeMemoryTest : public KeyValuesIoTest
{
protected:
    static int64_t NodeMemory() { return keeltest::GetKeyValuesNodeMemoryCount(); }
};

// Enough keys for many blocks; every tenth value is long.
std::string ManyBlocksText(int blocks)
{
    std::string text = "root\n{\n";
    for (int b = 0; b < blocks; ++b)
    {
        text += "\t\"B" + std::to_string(b) + "\"\n\t{\n";
        for (int k = 0; k < 40; ++k)
        {
            const std::string value = k % 10 == 0 ? std::string(size_t(100 + b), 'a' + char(k % 26))
                                                  : std::to_string(b * 1000 + k) + "x";
            text += "\t\t\"K" + std::to_string(k) + "\"\t\t\"" + value + "\"\n";
        }
        text += "\t}\n";
    }
    text += "}\n";
    return text;
}

std::vector<KeyValues*> DetachAllChildren(KeyValues* parent)
{
    std::vector<KeyValues*> children;
    while (KeyValues* child = parent->FirstChild())
    {
        parent->DetachChild(child);
        children.push_back(child);
    }
    return children;
}

TEST_F(KeyNodeMemoryTest, PartsOfALoadedTreeOutliveTheRestInAnyOrder)
{
    const std::string text = ManyBlocksText(60);
    Tree whole;
    Parse(whole, text);
    const std::string expected = Describe(whole.root);

    Tree parsed;
    Parse(parsed, text);
    std::vector<KeyValues*> parts = DetachAllChildren(parsed.root);
    ASSERT_EQ(parts.size(), 60u);
    // Free every other block first and the root, then read what is left.
    for (size_t i = 0; i < parts.size(); i += 2)
        KeyValues::Destroy(parts[i]);
    KeyValues::Destroy(parsed.root);
    parsed.root = new KeyValues("root");
    for (size_t i = 1; i < parts.size(); i += 2)
    {
        // A clone has the node and its children without the siblings after it.
        Tree original(whole->FindChildBySymbol(parts[i]->GetNameSymbol())->Clone());
        EXPECT_TRUE(Describe(parts[i]) == Describe(original.root)) << parts[i]->KeyName();
    }
    for (size_t i = 1; i < parts.size(); i += 2)
        KeyValues::Destroy(parts[i]);
    EXPECT_TRUE(expected == Describe(whole.root));
}

TEST_F(KeyNodeMemoryTest, ALoadAsksTheHostForBlocksNotForEachKeyAndReusesThem)
{
    const std::string text = ManyBlocksText(10);
    const int64_t before = NodeMemory();
    {
        Tree tree;
        Parse(tree, text);
        // 410 keys in a few blocks, and the root.
        EXPECT_LT(NodeMemory() - before, 20);
    }
    const int64_t keptAfterFirst = NodeMemory();
    {
        Tree tree;
        Parse(tree, text);
        EXPECT_EQ(NodeMemory(), keptAfterFirst + 1) << "only the root is new: the keys reuse the first load's blocks";
    }
    keynodememory::ReleaseSpareBlocks();
    EXPECT_EQ(NodeMemory(), before);
}

TEST_F(KeyNodeMemoryTest, NodesOfOneLoadFreedFromTwoThreadsAllGoBack)
{
    Tree tree;
    Parse(tree, ManyBlocksText(80));
    std::vector<KeyValues*> parts = DetachAllChildren(tree.root);
    std::vector<KeyValues*> odd, even;
    for (size_t i = 0; i < parts.size(); ++i)
        (i % 2 ? odd : even).push_back(parts[i]);
    auto destroyAll = [](const std::vector<KeyValues*>& nodes) {
        for (KeyValues* node : nodes)
            KeyValues::Destroy(node);
    };
    std::thread first(destroyAll, std::cref(odd));
    std::thread second(destroyAll, std::cref(even));
    first.join();
    second.join();
    // The fixture checks that every block went back.
}

TEST_F(KeyNodeMemoryTest, KeysRejectedByAConditionWhileLoadingGiveTheirMemoryBack)
{
    std::string text = "root { ";
    for (int k = 0; k < 2000; ++k)
        text += "\"K" + std::to_string(k) + "\" \"v\" [" + (k % 2 ? "$X360" : "!$X360") + "] ";
    text += "}";
    Tree tree;
    Parse(tree, text);
    int kept = 0;
    for (KeyValues* key = tree->FirstChild(); key; key = key->NextSibling())
        ++kept;
    EXPECT_EQ(kept, 1000);
}

}  // namespace
