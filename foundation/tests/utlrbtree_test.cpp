/*
 * Builds trees by insertion and judges them in two independent ways: as red-black structures and
 * as sorted sequences. CheckSubtree recurses through the public link and colour accessors and
 * hands black heights back up, while ExpectRedBlackTree starts it at the root and compares the
 * nodes it met with Count. InOrder walks by FirstInorder and Successor, so its result can be
 * compared with a sorted vector. Further tests fix how node memory grows, in which order indices
 * are given out and reused, and what the invalid index reads as. Each test makes its own trees, so
 * no tree state passes between them.
 */
#include "foundation/utlrbtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/utltext.h"
#include "tests/support/runtimefixture.h"

namespace {

// A strict ordering: for equal ints it is false both ways round. Duplicates are therefore equal to
// the tree, and the order agrees with the default one of std::sort.
bool IntLess(const int& a, const int& b)
{
    return a < b;
}

using IntTree = CUtlRBTree<int>;
// Ends every walk in these tests. It is also compared with indices from the PropertyEntry tree, so
// the invalid index must not depend on the element type.
constexpr unsigned short kNone = IntTree::InvalidIndex();

// Checks the red-black rules and the links below node; returns the black
// height of the subtree, or -1 after a failed expectation.
template <class Tree>
int CheckSubtree(const Tree& tree, unsigned short node, int* nodeCount)
{
    // A missing child counts as a black leaf of height 1 and is not added to nodeCount. A lone
    // black node thus returns 1 + 1 = 2.
    if (node == kNone)
        return 1;
    ++*nodeCount;
    const unsigned short left = tree.LeftChild(node);
    const unsigned short right = tree.RightChild(node);
    if (left != kNone)
    {
        EXPECT_EQ(tree.Parent(left), node) << "left child of " << node << " links back elsewhere";
    }
    if (right != kNone)
    {
        EXPECT_EQ(tree.Parent(right), node) << "right child of " << node << " links back elsewhere";
    }
    // No test for a missing child is needed here, because the invalid index reads as black.
    if (tree.IsRed(node))
    {
        EXPECT_TRUE(tree.IsBlack(left) && tree.IsBlack(right)) << "red node " << node << " has a red child";
    }
    const int leftHeight = CheckSubtree(tree, left, nodeCount);
    const int rightHeight = CheckSubtree(tree, right, nodeCount);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning int cannot do. The walk therefore goes on after a mismatch.
    EXPECT_EQ(leftHeight, rightHeight) << "black heights differ below " << node;
    // Both sides are equal when the check above held, so the left height stands for the whole
    // subtree. A red node adds nothing to it.
    return leftHeight + (tree.IsBlack(node) ? 1 : 0);
}

template <class Tree>
void ExpectRedBlackTree(const Tree& tree)
{
    // An empty tree passes as well: its root is the invalid index, which reads as black with no
    // parent, and zero nodes are counted.
    EXPECT_TRUE(tree.IsBlack(tree.Root()));
    EXPECT_EQ(tree.Parent(tree.Root()), kNone);
    int nodes = 0;
    CheckSubtree(tree, tree.Root(), &nodes);
    // Finds nodes that Count includes but that no link from the root reaches, which the recursive
    // checks alone would not notice.
    EXPECT_EQ(nodes, tree.Count());
}

// Equal elements appear once for each insertion, so the result can be compared directly with a
// sorted vector of everything inserted.
std::vector<int> InOrder(const IntTree& tree)
{
    std::vector<int> values;
    for (unsigned short i = tree.FirstInorder(); i != kNone; i = tree.Successor(i))
        values.push_back(tree[i]);
    return values;
}

using RBTreeTest = RuntimeTest;

TEST_F(RBTreeTest, RandomInsertsKeepTheRulesAndWalkInOrder)
{
    for (unsigned seed : {1u, 7u, 12345u})
    {
        SCOPED_TRACE(seed);
        // The standard fixes the sequence mt19937 gives for a seed, so a failure repeats with the
        // seed named in the trace.
        std::mt19937 random(seed);
        IntTree tree(0, 0, IntLess);
        std::vector<int> inserted;
        // Checking after every 100 inserts narrows a broken rule down to one batch. The last batch
        // brings the tree to 2000 elements drawn from 500 values.
        for (int batch = 0; batch < 20; ++batch)
        {
            for (int i = 0; i < 100; ++i)
            {
                // A small range, so equal elements occur often.
                const int value = int(random() % 500);
                tree.InsertElement(value);
                inserted.push_back(value);
            }
            ExpectRedBlackTree(tree);
            std::vector<int> expected = inserted;
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(InOrder(tree), expected);
        }
    }
}

TEST_F(RBTreeTest, AscendingAndDescendingInsertsStayBalanced)
{
    for (bool ascending : {true, false})
    {
        IntTree tree(0, 0, IntLess);
        // 4095 is 2^12 - 1, so a perfectly filled tree would be 12 levels high, while sorted input
        // without rebalancing would make a chain of 4095.
        const int count = 4095;
        for (int i = 0; i < count; ++i)
            tree.InsertElement(ascending ? i : count - i);
        ExpectRedBlackTree(tree);
        int height = 0;
        for (unsigned short i = tree.FirstInorder(); i != kNone; i = tree.Successor(i))
        {
            int depth = 0;
            // Counts the nodes on the way up, the node itself and the root included, so the root
            // alone has depth 1.
            for (unsigned short up = i; up != kNone; up = tree.Parent(up))
                ++depth;
            height = std::max(height, depth);
        }
        EXPECT_LE(height, 24) << "a red-black tree of 4095 nodes is at most 2 log2(4096) high";
    }
}

TEST_F(RBTreeTest, FindElementAndSuccessorAtTheEnds)
{
    IntTree tree(0, 0, IntLess);
    EXPECT_EQ(tree.FindElement(3), kNone) << "an empty tree finds nothing";
    EXPECT_EQ(tree.FirstInorder(), kNone);
    for (int v : {50, 20, 80, 10, 30, 70, 90})
        tree.InsertElement(v);
    for (int v : {50, 20, 80, 10, 30, 70, 90})
    {
        unsigned short node = tree.FindElement(v);
        ASSERT_NE(node, kNone);
        EXPECT_EQ(tree[node], v);
    }
    // The misses fall below the smallest element, between 10 and 20, between 50 and 70, and above
    // the largest, so the search runs out in different places.
    for (int v : {0, 15, 55, 100})
        EXPECT_EQ(tree.FindElement(v), kNone) << v;
    unsigned short last = tree.FindElement(90);
    EXPECT_EQ(tree.Successor(last), kNone);
    // Stepping on from the end stays at the end.
    EXPECT_EQ(tree.Successor(kNone), kNone);
}

TEST_F(RBTreeTest, InvalidIndexReadsAsABlackNodeWithoutLinks)
{
    // Even a tree that has allocated no nodes must answer for the invalid index, so these reads
    // cannot depend on node memory.
    IntTree tree(0, 0, IntLess);
    EXPECT_EQ(tree.LeftChild(kNone), kNone);
    EXPECT_EQ(tree.RightChild(kNone), kNone);
    EXPECT_EQ(tree.Parent(kNone), kNone);
    EXPECT_TRUE(tree.IsBlack(kNone));
}

TEST_F(RBTreeTest, InitialNodesAreAllocatedAtOnceAndGrowthDoubles)
{
    // The second argument is the number of nodes to allocate at once. They count as allocated but
    // not as elements.
    IntTree sized(0, 16, IntLess);
    EXPECT_EQ(sized.NumAllocated(), 16);
    EXPECT_EQ(sized.Count(), 0);
    EXPECT_EQ(sized.Root(), kNone);

    IntTree tree(0, 0, IntLess);
    EXPECT_EQ(tree.NumAllocated(), 0);
    std::vector<int> capacities;
    for (int i = 0; i < 30; ++i)
    {
        tree.InsertElement(i);
        // Records a capacity only when it changes. With 30 inserts, growth comes at the 1st, 4th,
        // 7th, 13th and 25th element.
        if (capacities.empty() || capacities.back() != tree.NumAllocated())
            capacities.push_back(tree.NumAllocated());
    }
    // Nodes of 4-byte elements are 12 bytes: about 32 bytes first, then doubling.
    EXPECT_EQ(capacities, (std::vector<int>{3, 6, 12, 24, 48}));

    // A positive first argument is a fixed step in nodes, so the first insert allocates 32 instead
    // of 3.
    IntTree stepped(32, 0, IntLess);
    stepped.InsertElement(1);
    EXPECT_EQ(stepped.NumAllocated(), 32);
}

TEST_F(RBTreeTest, RoomMadeAheadKeepsTheElementsAndIsNeverGivenBack)
{
    IntTree tree(0, 0, IntLess);
    for (int i = 0; i < 5; ++i)
        tree.InsertElement(i);
    // Grows to exactly the number asked for. Doubling from the 6 nodes that five inserts lead to
    // would pass through 24 to 48.
    tree.EnsureCapacity(40);
    EXPECT_EQ(tree.NumAllocated(), 40);
    for (int i = 5; i < 40; ++i)
        tree.InsertElement(i);
    EXPECT_EQ(tree.NumAllocated(), 40) << "filled without growing";
    tree.EnsureCapacity(10);
    EXPECT_EQ(tree.NumAllocated(), 40);
    ExpectRedBlackTree(tree);
    int expected = 0;
    for (unsigned short i = tree.FirstInorder(); i != kNone; i = tree.Successor(i))
        EXPECT_EQ(tree[i], expected++);
    // The loop also passes if the walk stops early, so the number of steps is checked separately.
    EXPECT_EQ(expected, 40);

    IntTree huge(0, 0, IntLess);
    // Indices 0 to 65534 name 65535 nodes, which leaves one 16-bit value over for the invalid
    // index.
    huge.EnsureCapacity(70000);
    EXPECT_EQ(huge.NumAllocated(), 65535) << "no more nodes than 16-bit indices can name";
}

TEST_F(RBTreeTest, ClearAllFreesEveryNodeAndReusesTheHighestFirst)
{
    IntTree tree(0, 0, IntLess);
    for (int v = 0; v < 5; ++v)
        tree.InsertElement(v * 10);
    const int allocated = tree.NumAllocated();
    tree.ClearAll();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Root(), kNone);
    EXPECT_EQ(tree.NumAllocated(), allocated) << "clearing keeps the memory";
    EXPECT_EQ(tree.FindElement(20), kNone);
    for (unsigned short i = 0; i < 5; ++i)
        EXPECT_FALSE(tree.IsLiveNode(i)) << i;

    // Five nodes were freed, so five inserts take indices 4 down to 0. The sixth finds no freed
    // node left and takes 5, the first index never used.
    std::vector<unsigned short> reused;
    for (int v = 0; v < 6; ++v)
        reused.push_back(tree.InsertElement(100 - v));
    EXPECT_EQ(reused, (std::vector<unsigned short>{4, 3, 2, 1, 0, 5}));
    ExpectRedBlackTree(tree);
    EXPECT_EQ(InOrder(tree), (std::vector<int>{95, 96, 97, 98, 99, 100}));
}

TEST_F(RBTreeTest, ClearingBetweenRandomRoundsKeepsTheTreeSound)
{
    std::mt19937 random(99);
    IntTree tree(0, 0, IntLess);
    for (int round = 0; round < 5; ++round)
    {
        std::vector<int> inserted;
        // Between 50 and 449 elements a round. A round larger than those before it uses up the
        // freed nodes and then goes on to new ones, so both kinds mix in one tree.
        const int count = 50 + int(random() % 400);
        for (int i = 0; i < count; ++i)
        {
            inserted.push_back(int(random() % 1000));
            tree.InsertElement(inserted.back());
        }
        ExpectRedBlackTree(tree);
        std::sort(inserted.begin(), inserted.end());
        ASSERT_EQ(InOrder(tree), inserted);
        tree.ClearAll();
    }
}

TEST_F(RBTreeTest, SwapExchangesTreesWithTheirNodesAndOrdering)
{
    const auto greater = [](const int& a, const int& b) { return a > b; };
    IntTree ascending(0, 0, IntLess);
    // The unary plus turns the captureless lambda into a plain function pointer.
    IntTree descending(0, 0, +greater);
    for (int value : {4, 1, 3})
        ascending.Insert(value);
    descending.Insert(10);
    // Taken after the inserts, so a difference below can only come from Swap. The trees exchange
    // their node memory and leave no extra block behind.
    const int64_t blocksBefore = LiveBlocksSinceStart();

    ascending.Swap(descending);
    EXPECT_EQ(LiveBlocksSinceStart(), blocksBefore);
    ASSERT_EQ(descending.Count(), 3);
    EXPECT_EQ(descending[descending.FirstInorder()], 1);
    ASSERT_EQ(ascending.Count(), 1);
    // Each keeps the ordering that came with its nodes.
    for (int value : {20, 5})
        ascending.Insert(value);
    std::vector<int> values;
    for (unsigned short i = ascending.FirstInorder(); i != kNone; i = ascending.Successor(i))
        values.push_back(ascending[i]);
    // With 10 already in the tree, 20 lands before it and 5 after it only if the greater ordering
    // moved along with the node.
    EXPECT_EQ(values, (std::vector<int>{20, 10, 5}));
    ExpectRedBlackTree(ascending);
    descending.Insert(2);
    ExpectRedBlackTree(descending);
}

TEST_F(RBTreeTest, LiveNodesAreThoseInTheTree)
{
    // Eight nodes are allocated but two get used, which separates being allocated from being live.
    IntTree tree(0, 8, IntLess);
    EXPECT_FALSE(tree.IsLiveNode(0)) << "allocated but never used";
    tree.InsertElement(1);
    tree.InsertElement(2);
    EXPECT_TRUE(tree.IsLiveNode(0));
    EXPECT_TRUE(tree.IsLiveNode(1));
    EXPECT_FALSE(tree.IsLiveNode(2)) << "past the last allocated node";
    EXPECT_FALSE(tree.IsLiveNode(kNone));
    tree.ReleaseMemory();
    EXPECT_FALSE(tree.IsLiveNode(0));
    EXPECT_EQ(tree.NumAllocated(), 0);
    // ClearAll differs here: it keeps the memory and hands the highest freed index out first.
    EXPECT_EQ(tree.InsertElement(5), 0) << "after releasing the memory indices start again at 0";
}

// Per-item string properties: an int key and its text value.
struct PropertyEntry
{
    int key;
    CUtlText value;
};

// Looks at the key alone, so a probe with only its key set finds the full entry whatever text the
// probe holds.
bool PropertyKeyLess(const PropertyEntry& a, const PropertyEntry& b)
{
    return a.key < b.key;
}

TEST_F(RBTreeTest, MapOfIntKeysAndTextValues)
{
    {
        CUtlRBTree<PropertyEntry> properties(0, 0, PropertyKeyLess);
        std::mt19937 random(3);
        std::vector<int> keys;
        for (int i = 0; i < 200; ++i)
            keys.push_back(i * 3);
        std::shuffle(keys.begin(), keys.end(), random);
        for (int key : keys)
        {
            // The entry is destroyed at the end of each pass, so the text found later must be the
            // tree's own copy.
            PropertyEntry entry;
            entry.key = key;
            entry.value.SetText(("value of " + std::to_string(key) + " long enough to need its own memory").c_str());
            properties.InsertElement(entry);
        }
        ExpectRedBlackTree(properties);

        PropertyEntry probe;
        for (int key : {0, 57, 597})
        {
            probe.key = key;
            unsigned short node = properties.FindElement(probe);
            ASSERT_NE(node, kNone) << key;
            EXPECT_STREQ(properties[node].value.Text(),
                         ("value of " + std::to_string(key) + " long enough to need its own memory").c_str());
        }
        // The stored keys are the multiples of 3 from 0 to 597, so these fall between two keys,
        // below the first and above the last.
        for (int key : {1, -3, 600})
        {
            probe.key = key;
            EXPECT_EQ(properties.FindElement(probe), kNone) << key;
        }
        // The inserts that follow reuse freed nodes, so each text must be constructed anew there
        // rather than assigned over a destroyed one.
        properties.ClearAll();
        for (int key : {5, 1})
        {
            PropertyEntry entry;
            entry.key = key;
            entry.value.SetText("after clearing");
            properties.InsertElement(entry);
        }
        probe.key = 5;
        EXPECT_STREQ(properties[properties.FindElement(probe)].value.Text(), "after clearing");
    }
    // The fixture checks that every text was freed with its node.
}

TEST_F(RBTreeTest, HoldsNodesUpToIndex65534)
{
    // Doubling from 3 reaches 49152 nodes and would next give 98304, so the last growth has to
    // stop at 65535.
    IntTree tree(0, 0, IntLess);
    for (int i = 0; i < 65535; ++i)
        tree.InsertElement(i);
    EXPECT_EQ(tree.Count(), 65535);
    EXPECT_EQ(tree.LastAllocated(), 65534);
    EXPECT_EQ(tree.NumAllocated(), 65535);
    ExpectRedBlackTree(tree);
    EXPECT_EQ(tree[tree.FindElement(65534)], 65534);
}

TEST(RBTreeDeathTest, The65536thNodeIsFatal)
{
    // gtest runs the statement in a child process and matches the message against its error
    // output, so the test program itself survives. The first 65535 inserts use up the valid
    // indices and the last one finds none.
    EXPECT_DEATH(
        {
            IntTree tree(0, 0, IntLess);
            for (int i = 0; i < 65536; ++i)
                tree.InsertElement(i);
        },
        "CUtlRBTree overflow!");
}

}  // namespace
