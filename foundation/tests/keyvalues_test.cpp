/*
 * Exercises the in-memory key tree: typed reads and writes, path look-ups, child lists, symbols,
 * cloning and merging. The fixture takes a node count before the test body and compares it
 * afterwards, so every test is also a leak check. Trees are held in a small owner whose destructor
 * runs at the end of the test body, before the closing count. A node that leaves a tree inside a
 * test must therefore be destroyed there or put back into a list.
 */
#include "foundation/keyvalues.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits.h>
#include <string>
#include <thread>
#include <vector>

#include "foundation/keynodememory.h"
#include "tests/support/runtimefixture.h"

namespace {

// Checks, besides the allocations, that every node taken from the host's
// key-values system went back to it.
class KeyValuesTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Empty blocks kept for the next load are not nodes left behind.
        keynodememory::ReleaseSpareBlocks();
        // Taken after the spare blocks are released. Counted earlier, blocks left by a previous
        // test would raise the baseline and could hide a leak of the same size.
        m_StartNodes = keeltest::GetKeyValuesNodeMemoryCount();
    }
    void TearDown() override
    {
        // Blocks emptied during the test are given back first, otherwise they would be counted as
        // live nodes.
        keynodememory::ReleaseSpareBlocks();
        // A non-fatal check, so the base fixture's TearDown below still runs after a leak.
        EXPECT_EQ(LiveNodes(), 0) << "node memory left after the trees were destroyed";
        RuntimeTest::TearDown();
    }
    // The count is relative to the start of the test, so nodes that already existed do not matter.
    // Tests may also read it midway, while their trees are alive.
    int64_t LiveNodes() const { return keeltest::GetKeyValuesNodeMemoryCount() - m_StartNodes; }

private:
    int64_t m_StartNodes = 0;
};

// Owns a tree for the length of a test.
struct Tree
{
    explicit Tree(const char* name) : root(new KeyValues(name)) {}
    // Adopts a node the caller made, such as the result of Clone; the caller must not destroy it
    // again.
    explicit Tree(KeyValues* node) : root(node) {}
    // Destroy also takes the siblings that follow the root, so tests that hang a second root
    // behind the first need no further cleanup.
    ~Tree() { KeyValues::Destroy(root); }
    KeyValues* operator->() const { return root; }
    KeyValues* root;
};

// Keeps list order, duplicates and each node's own spelling, so comparing the result checks all
// three at once.
std::vector<std::string> ChildNames(const KeyValues* node)
{
    std::vector<std::string> names;
    for (KeyValues* child = node->FirstChild(); child; child = child->NextSibling())
        names.push_back(child->KeyName());
    return names;
}

// Widens the four channels to int so that a table can list them as plain numbers. An expected list
// that does not have exactly four entries never matches.
bool operator==(const Color32_t& color, const std::vector<int>& expected)
{
    return std::vector<int>{color.r, color.g, color.b, color.a} == expected;
}

// ---- Typed conversions -----------------------------------------------------------------

TEST_F(KeyValuesTest, TypedConversionTable)
{
    // Only the address is used, as the default for pointer reads. Being non-null, it tells
    // "default returned" from "null returned".
    int target = 0;
    void* pointer = reinterpret_cast<void*>(uintptr_t(0x1234));
    // Four different values show which channels a read left alone: the text "10 20" gives 10, 20,
    // 3, 4.
    const Color32_t defaultColor{1, 2, 3, 4};
    const char* const kDefaultText = "def";
    const wchar_t* const kDefaultWide = L"wdef";

    // One way of storing the key "k", with what each getter must return for it. Text and colour
    // fall back to the default when the stored value has no such reading, while the numeric
    // getters give 0.
    struct Row
    {
        const char* what;
        std::function<void(KeyValues*)> set;
        const char* asString;  // kDefaultText stands for the default
        // Floats lose their fraction toward zero (-3.5 gives -3) and stop at the limit (1e20 gives
        // INT_MAX). A uint64 too large for an int reads as 0, not as its low bits. A colour packs
        // red lowest: 10, 20, 30, 40 is 0x0A, 0x14, 0x1E, 0x28, hence 0x281E140A.
        int asInt;
        // Text is read by different rules here than for integers: "0x1F" is 31 as a float, but the
        // integer reading stops at the x and gives 0.
        float asFloat;
        // Negative numbers are sign-extended, so the int -1 becomes UINT64_MAX.
        uint64_t asUint64;
        void* asPointer;
        const wchar_t* asWide;
        // Channels wrap to one byte: in the text row 300 becomes 44 (300 - 256) and -1 becomes
        // 255, and the float -3.5 becomes 253. A single number sets red only. Uint64, pointer and
        // wide values leave the whole default.
        std::vector<int> asColor;
    };
    // The last two rows differ on purpose. A key that exists without a value gives 0 and a null
    // pointer, whereas a missing key gives the caller's default for every getter.
    const Row rows[] = {
        {"text 14", [](KeyValues* kv) { kv->WriteString("k", "14"); }, "14", 14, 14.0f, 14, nullptr, L"14", {14, 2, 3, 4}},
        {"text 12abc", [](KeyValues* kv) { kv->WriteString("k", "12abc"); }, "12abc", 12, 12.0f, 12, nullptr, L"12abc",
         {12, 2, 3, 4}},
        {"text 0x1F", [](KeyValues* kv) { kv->WriteString("k", "0x1F"); }, "0x1F", 0, 31.0f, 0, nullptr, L"0x1F",
         {31, 2, 3, 4}},
        {"text colour", [](KeyValues* kv) { kv->WriteString("k", "1.5 2.5 300 -1"); }, "1.5 2.5 300 -1", 1, 1.5f, 1,
         nullptr, L"1.5 2.5 300 -1", {1, 2, 44, 255}},
        {"text of two numbers", [](KeyValues* kv) { kv->WriteString("k", "10 20"); }, "10 20", 10, 10.0f, 10, nullptr,
         L"10 20", {10, 20, 3, 4}},
        {"int 7", [](KeyValues* kv) { kv->WriteInt("k", 7); }, "7", 7, 7.0f, 7, nullptr, L"7", {7, 2, 3, 4}},
        {"int -1", [](KeyValues* kv) { kv->WriteInt("k", -1); }, "-1", -1, -1.0f, UINT64_MAX, nullptr, L"-1",
         {255, 2, 3, 4}},
        {"float 2.75", [](KeyValues* kv) { kv->WriteFloat("k", 2.75f); }, "2.750000", 2, 2.75f, 2, nullptr,
         L"2.750000", {2, 2, 3, 4}},
        {"float -3.5", [](KeyValues* kv) { kv->WriteFloat("k", -3.5f); }, "-3.500000", -3, -3.5f, uint64_t(-3),
         nullptr, L"-3.500000", {253, 2, 3, 4}},
        {"float 1e20", [](KeyValues* kv) { kv->WriteFloat("k", 1e20f); }, "100000002004087734272.000000", INT_MAX,
         1e20f, uint64_t(INT_MAX), nullptr, L"100000002004087734272.000000", {255, 2, 3, 4}},
        {"uint64", [](KeyValues* kv) { kv->WriteUint64("k", 0x123456789ull); }, "4886718345", 0, 4886718345.0f,
         0x123456789ull, nullptr, L"4886718345", {1, 2, 3, 4}},
        {"pointer", [pointer](KeyValues* kv) { kv->WritePointer("k", pointer); }, "4660", 4660, 0.0f, 4660, pointer,
         L"4660", {1, 2, 3, 4}},
        {"wide text", [](KeyValues* kv) { kv->WriteWideString("k", L"42"); }, "42", 42, 42.0f, 42, nullptr, L"42",
         {1, 2, 3, 4}},
        {"colour", [](KeyValues* kv) { kv->WriteColor("k", Color32_t{10, 20, 30, 40}); }, kDefaultText, 0x281E140A,
         0.0f, 0x281E140A, nullptr, kDefaultWide, {10, 20, 30, 40}},
        {"block", [](KeyValues* kv) { kv->WriteInt("k/inner", 1); }, kDefaultText, 0, 0.0f, 0, nullptr, kDefaultWide,
         {1, 2, 3, 4}},
        {"missing key", [](KeyValues*) {}, kDefaultText, 99, 99.0f, 99, &target, kDefaultWide, {1, 2, 3, 4}},
    };

    for (const Row& row : rows)
    {
        auto fresh = [&row]() {
            KeyValues* kv = new KeyValues("root");
            row.set(kv);
            return kv;
        };
        // Each getter gets a tree of its own, because reading as text changes the stored type. On
        // a shared tree the later getters would be tested on the converted value instead of the
        // one the row wrote.
        Tree s(fresh()), i(fresh()), f(fresh()), u(fresh()), p(fresh()), w(fresh()), c(fresh());
        EXPECT_STREQ(s->ReadString("k", kDefaultText), row.asString) << row.what;
        // No row but the missing key expects 99, so a default returned by mistake shows up.
        EXPECT_EQ(i->ReadInt("k", 99), row.asInt) << row.what;
        EXPECT_EQ(f->ReadFloat("k", 99.0f), row.asFloat) << row.what;
        EXPECT_EQ(u->ReadUint64("k", 99), row.asUint64) << row.what;
        EXPECT_EQ(p->ReadPointer("k", &target), row.asPointer) << row.what;
        EXPECT_STREQ(w->ReadWideString("k", kDefaultWide), row.asWide) << row.what;
        EXPECT_TRUE(c->ReadColor("k", defaultColor) == row.asColor) << row.what;
    }
}

TEST_F(KeyValuesTest, ConvertingGettersRetypeTheKey)
{
    Tree tree("root");
    tree->WriteInt("n", 7);
    // The conversion is stored in the key itself, so even a read changes the node.
    EXPECT_STREQ(tree->ReadString("n"), "7");
    EXPECT_EQ(tree->GetValueType("n"), KeyValues::TYPE_STRING);
    EXPECT_EQ(tree->ReadInt("n"), 7) << "the text still reads as the number";

    EXPECT_STREQ(tree->ReadWideString("n"), L"7");
    EXPECT_EQ(tree->GetValueType("n"), KeyValues::TYPE_WIDESTRING);

    tree->WriteWideString("w", L"h\u00e9");
    // U+00E9 takes two bytes in UTF-8, C3 A9.
    EXPECT_STREQ(tree->ReadString("w"), "h\xC3\xA9") << "wide text becomes UTF-8";

    // Setting a number leaves the text allocated but invisible.
    tree->WriteString("mixed", "text");
    tree->WriteFloat("mixed", 0.5f);
    EXPECT_STREQ(tree->ReadString("mixed"), "0.500000");

    // A value written from the key's own text.
    tree->WriteString("self", "same");
    // The argument comes from the value being replaced, so the setter must be done with the old
    // text before it lets go of it.
    tree->WriteString("self", tree->ReadString("self"));
    EXPECT_STREQ(tree->ReadString("self"), "same");
    tree->WriteWideString("wself", L"wide");
    tree->WriteWideString("wself", tree->ReadWideString("wself"));
    EXPECT_STREQ(tree->ReadWideString("wself"), L"wide");

    // A null text is stored as an empty string. The key then exists with a value, which is why the
    // read below gives "" and not "def".
    tree->WriteString("null", nullptr);
    EXPECT_EQ(tree->GetValueType("null"), KeyValues::TYPE_STRING);
    EXPECT_STREQ(tree->ReadString("null", "def"), "");
}

// ---- Paths -------------------------------------------------------------------------------

TEST_F(KeyValuesTest, PathLookupWithAndWithoutCreation)
{
    Tree tree("root");
    tree->WriteString("version", "14");
    EXPECT_EQ(tree->ReadInt("Version"), 14) << "names match ignoring letter case";
    // An empty or null path means the node itself. Setters accept this too: a null key writes the
    // node's own value.
    EXPECT_EQ(tree->LookupPath(""), tree.root);
    EXPECT_EQ(tree->LookupPath(nullptr), tree.root);

    EXPECT_EQ(tree->LookupPath("a/b"), nullptr);
    EXPECT_EQ(tree->LookupPath("neverSeenBeforeName/x"), nullptr);
    EXPECT_EQ(ChildNames(tree.root), (std::vector<std::string>{"version"})) << "a plain look-up creates nothing";

    // With the flag set, every missing step of the path is made, here both "a" and "b".
    KeyValues* b = tree->LookupPath("a/b", true);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->KeyName(), "b");
    KeyValues* a = tree->LookupPath("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetValueType(), KeyValues::TYPE_NONE);
    EXPECT_EQ(a->FirstChild(), b);
    EXPECT_EQ(tree->LookupPath("a/b/"), b) << "an empty rest names the node itself";

    // A key given a child becomes a block; its old text is no longer seen.
    tree->WriteString("leaf", "text");
    // Writing below an existing value reuses that key as the parent instead of adding a second
    // "leaf".
    tree->WriteInt("leaf/child", 3);
    EXPECT_EQ(tree->GetValueType("leaf"), KeyValues::TYPE_NONE);
    EXPECT_STREQ(tree->ReadString("leaf", "def"), "def");
    EXPECT_EQ(tree->ReadInt("LEAF/CHILD"), 3);

    // Duplicate names all stay; the first one is found.
    tree->CreateChild("dup")->SetStringValue("first");
    tree->CreateChild("DUP")->SetStringValue("second");
    EXPECT_STREQ(tree->ReadString("dup"), "first");

    // The other names present are not numbers, so 9 is the largest and the new child is "10". The
    // check after it shows that exactly one node was added, at the end.
    KeyValues* numbered = tree->CreateChild("9");
    EXPECT_STREQ(tree->CreateNumberedChild()->KeyName(), "10");
    EXPECT_EQ(numbered->NextSibling()->NextSibling(), nullptr);
}

// Path look-ups remember the names they found: a name looked up before any
// key had it is found once a key has it, and many names, short and long,
// each find their own key, from any thread.
TEST_F(KeyValuesTest, PathLookupsFindNamesMadeLaterAndManyNamesAtOnce)
{
    Tree tree("root");
    // Both misses come before the key exists, in two spellings; a remembered miss must not hide
    // the key made afterwards.
    EXPECT_EQ(tree->LookupPath("madeOnlyLaterName"), nullptr);
    EXPECT_EQ(tree->LookupPath("MadeOnlyLaterName"), nullptr);
    tree->WriteInt("madeOnlyLaterName", 5);
    EXPECT_EQ(tree->ReadInt("madeOnlyLaterName"), 5);
    EXPECT_EQ(tree->ReadInt("MADEONLYLATERNAME"), 5);

    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back("key" + std::to_string(i));
    // Adds names of 22, 23, 24, 25 and 41 characters, counting the final x, so 605 names are in
    // use.
    for (size_t length : {21, 22, 23, 24, 40})
        names.push_back(std::string(length, 'n') + "x");
    for (size_t i = 0; i < names.size(); ++i)
        tree->WriteInt(names[i].c_str(), int(i));
    // Counts wrong answers over two passes, first to last and then last to first. Each key holds
    // its own index, so finding another key's value is noticed, and the default -1 can never pass
    // for an index.
    const auto findAll = [&](KeyValues* root) {
        int wrong = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < names.size(); ++i)
            {
                const size_t at = pass == 0 ? i : names.size() - 1 - i;
                wrong += root->ReadInt(names[at].c_str(), -1) == int(at) ? 0 : 1;
            }
        return wrong;
    };
    EXPECT_EQ(findAll(tree.root), 0);
    // Starts at a value the scan cannot return, so the check fails if the thread never stored its
    // result.
    int wrongOnThread = -1;
    std::thread other([&] { wrongOnThread = findAll(tree.root); });
    // Joining before the result is read orders the two threads; the tree is never used by both at
    // once.
    other.join();
    EXPECT_EQ(wrongOnThread, 0);
}

TEST_F(KeyValuesTest, NumberedChildFollowsTheLargestNumberEvenANegativeOne)
{
    struct Case
    {
        std::vector<const char*> children;
        const char* expected;
    };
    // The new name is the largest number among the children plus one: 3, 12 and 7 give 13, and -5
    // with -9 gives -4. Numbers beyond the int range are clamped first, so -99999999999 counts as
    // -2147483648 and gives -2147483647. At the top the result stays at 2147483647, since adding
    // one would overflow.
    const Case cases[] = {
        {{}, "1"},
        {{"-5"}, "-4"},
        {{"-5", "-9"}, "-4"},
        {{"-5", "name"}, "1"},  // a name that is no number counts as 0
        {{"3", "12", "7"}, "13"},
        {{"-99999999999"}, "-2147483647"},
        {{"99999999999"}, "2147483647"},
    };
    for (const Case& c : cases)
    {
        Tree tree("root");
        for (const char* name : c.children)
            tree->CreateChild(name);
        EXPECT_STREQ(tree->CreateNumberedChild()->KeyName(), c.expected) << c.children.size();
    }
}

TEST_F(KeyValuesTest, NamesAndSymbols)
{
    Tree tree("Root");
    EXPECT_STREQ(tree->KeyName(), "Root");
    Tree other("ROOT");
    // The name symbol ignores letter case and the case symbol does not. Look-ups use the first,
    // while the second tells spellings apart.
    EXPECT_EQ(tree->GetNameSymbol(), other->GetNameSymbol());
    EXPECT_NE(tree->GetCaseSymbol(), other->GetCaseSymbol());
    EXPECT_STREQ(other->KeyName(), "ROOT") << "each node keeps its own spelling";

    tree->Rename("renamed");
    EXPECT_STREQ(tree->KeyName(), "renamed");
    KeyValues* child = tree->CreateChild("child");
    EXPECT_EQ(tree->FindChildBySymbol(KeyValuesSystem()->GetSymbolForString("CHILD", false)), child);
    EXPECT_EQ(tree->FindChildBySymbol(INVALID_KEY_SYMBOL), nullptr);
    KeyValues* nameless = tree->CreateChild("nameless");
    // Clearing the fields takes the name away but leaves the node in the list, so the invalid
    // symbol, which matched nothing just before, now matches this child.
    nameless->ClearFields();
    EXPECT_EQ(tree->FindChildBySymbol(INVALID_KEY_SYMBOL), nameless) << "a child without a name has no symbol";
    // The last value equals the child's own symbol in its low 24 bits. A search that dropped the
    // higher bits would wrongly find the child.
    for (const HKeySymbol unheld : {-5, 0xFFFFFF, 0x1000000 + child->GetNameSymbol()})
        EXPECT_EQ(tree->FindChildBySymbol(unheld), nullptr) << unheld;
}

// ---- Child lists and destruction ------------------------------------------------------------

TEST_F(KeyValuesTest, DestroyingANodeTakesItsFollowingSiblings)
{
    Tree tree("root");
    KeyValues* first = tree->CreateChild("first");
    KeyValues* second = tree->CreateChild("second");
    // The path makes two nodes below "third", which brings the total to six: root, first, second,
    // third, deep and er.
    tree->CreateChild("third")->WriteString("deep/er", "x");
    ASSERT_EQ(LiveNodes(), 6);

    // Without this, "first" would still point at destroyed memory, and the root's own destruction
    // would walk into it.
    first->SetNextSibling(nullptr);  // what a caller does before destroying the rest
    KeyValues::Destroy(second);
    EXPECT_EQ(LiveNodes(), 2) << "second, third and third's children are gone";
    EXPECT_EQ(ChildNames(tree.root), (std::vector<std::string>{"first"}));
    KeyValues::Destroy(nullptr);
}

TEST_F(KeyValuesTest, ChildListOperations)
{
    Tree tree("root");
    KeyValues* a = tree->CreateChild("a");
    KeyValues* b = tree->CreateChild("b");
    KeyValues* c = tree->CreateChild("c");

    tree->InsertChildAt(0, new KeyValues("first"));
    // The index counts the list as it is now: after "first" went in, position 2 lies between "a"
    // and "b".
    tree->InsertChildAt(2, new KeyValues("afterA"));
    EXPECT_EQ(ChildNames(tree.root), (std::vector<std::string>{"first", "a", "afterA", "b", "c"}));
    KeyValues* stray = new KeyValues("stray");
    tree->InsertChildAt(9, stray);
    EXPECT_FALSE(tree->HasChild(stray)) << "an index past the last child inserts nothing";
    // The refused node still belongs to the caller, so it has to be destroyed here.
    KeyValues::Destroy(stray);

    // Detaching hands the node to the caller and clears its sibling link. With the link left in
    // place, destroying the node would take the rest of the list along.
    tree->DetachChild(b);
    EXPECT_FALSE(tree->HasChild(b));
    EXPECT_EQ(b->NextSibling(), nullptr);
    tree->ReplaceChild(c, b);
    EXPECT_EQ(ChildNames(tree.root), (std::vector<std::string>{"first", "a", "afterA", "b"}));
    // ReplaceChild unlinks the old child without destroying it; ownership of "c" came back to the
    // test.
    KeyValues::Destroy(c);

    a->WriteInt("x", 1);
    a->WriteInt("y", 2);
    // The children of "a" move up into its place, in order. The node "a" itself is gone afterwards
    // and must not be used: nothing here destroys it, and the closing node count would report it
    // if it were left.
    tree->ElideChild(a);
    EXPECT_EQ(ChildNames(tree.root), (std::vector<std::string>{"first", "x", "y", "afterA", "b"}));

    // The null key gives "b" a value of its own, which moves it from the block walk to the value
    // walk.
    b->WriteInt(nullptr, 5);
    tree->LookupPath("afterA")->WriteInt("inner", 1);
    std::vector<std::string> blocks, values;
    for (KeyValues* k = tree->FirstBlockChild(); k; k = k->NextBlockSibling())
        blocks.push_back(k->KeyName());
    for (KeyValues* k = tree->FirstValueChild(); k; k = k->NextValueSibling())
        values.push_back(k->KeyName());
    // "first" has neither value nor children and still counts as a block: what decides is the
    // absence of a value.
    EXPECT_EQ(blocks, (std::vector<std::string>{"first", "afterA"}));
    EXPECT_EQ(values, (std::vector<std::string>{"x", "y", "b"}));

    EXPECT_TRUE(tree->IsEmpty("first"));
    EXPECT_FALSE(tree->IsEmpty("afterA"));
    EXPECT_TRUE(tree->IsEmpty("missing"));
    EXPECT_EQ(tree->GetValueType("missing"), KeyValues::TYPE_NONE);

    // Gives the root a value so that the last check means something: ClearChildren drops the
    // node's own value along with the children.
    tree->WriteString(nullptr, "value of a block");
    tree->ClearChildren();
    EXPECT_EQ(tree->FirstChild(), nullptr);
    EXPECT_EQ(tree->GetValueType(), KeyValues::TYPE_NONE);
}

TEST_F(KeyValuesTest, EscapeFlagPassesToCreatedChildrenOnly)
{
    Tree tree("root");
    tree->EnableEscapes(true);
    EXPECT_TRUE(tree->CreateChild("made")->EscapesEnabled());
    // Nodes made by a path look-up start with the flag off, whatever the root has, so code that
    // needs it there must set it itself.
    EXPECT_FALSE(tree->LookupPath("looked/up", true)->EscapesEnabled());
}

TEST_F(KeyValuesTest, ConstructorsWithKeys)
{
    // The value type picks the constructor: int, narrow text or wide text, with one or two pairs
    // in the calls here.
    Tree ints(new KeyValues("ints", "a", 1, "b", 2));
    EXPECT_EQ(ints->ReadInt("a"), 1);
    EXPECT_EQ(ints->ReadInt("b"), 2);
    Tree texts(new KeyValues("texts", "a", "x", "b", "y"));
    EXPECT_EQ(ChildNames(texts.root), (std::vector<std::string>{"a", "b"}));
    EXPECT_STREQ(texts->ReadString("b"), "y");
    Tree wide(new KeyValues("wide", "w", L"z"));
    EXPECT_STREQ(wide->ReadWideString("w"), L"z");
}

// ---- Copying and merging -------------------------------------------------------------------

TEST_F(KeyValuesTest, CloneCopiesTheNodeAndItsChildren)
{
    Tree tree("root");
    tree->WriteString("s", "text");
    // Needs more than 32 bits, so a clone that went through an int would lose it.
    tree->WriteUint64("u", 1ull << 40);
    tree->WriteWideString("w", L"wide");
    tree->WriteColor("c", Color32_t{1, 2, 3, 4});
    tree->WriteFloat("block/f", 0.25f);
    tree->EnableEscapes(true);
    tree->SetNextSibling(new KeyValues("sibling"));

    Tree copy(tree->Clone());
    EXPECT_STREQ(copy->KeyName(), "root");
    EXPECT_EQ(copy->NextSibling(), nullptr) << "siblings are not cloned";
    // The escape flag is not part of the copy, although the source has it set.
    EXPECT_FALSE(copy->EscapesEnabled());
    EXPECT_EQ(ChildNames(copy.root), (std::vector<std::string>{"s", "u", "w", "c", "block"}));
    tree->WriteString("s", "changed");
    EXPECT_STREQ(copy->ReadString("s"), "text") << "values are copies";
    EXPECT_EQ(copy->ReadUint64("u"), 1ull << 40);
    EXPECT_STREQ(copy->ReadWideString("w"), L"wide");
    EXPECT_TRUE(copy->ReadColor("c") == (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(copy->ReadFloat("block/f"), 0.25f);
}

TEST_F(KeyValuesTest, MergeFromAddsOnlyMissingKeys)
{
    Tree node("node");
    node->WriteString("k1", "mine");
    node->WriteInt("shared/inner", 1);

    Tree base("base");
    base->WriteString("k1", "base");
    base->WriteString("k2", "added");
    base->WriteInt("shared/inner", 2);
    base->WriteInt("shared/extra", 3);
    // Made with CreateChild because WriteString("K1") would find "k1" and overwrite it. The base
    // now holds two keys that differ only in letter case.
    base->CreateChild("K1")->SetStringValue("other spelling");

    node->MergeFrom(base.root);
    // Missing keys are appended in the base's order. "K1" is added because no key has that exact
    // spelling, yet reading "k1" still finds the node's own value, which comes first.
    EXPECT_EQ(ChildNames(node.root), (std::vector<std::string>{"k1", "shared", "k2", "K1"}))
        << "the merge compares names as written";
    EXPECT_STREQ(node->ReadString("k1"), "mine") << "existing values never change";
    EXPECT_STREQ(node->ReadString("k2"), "added");
    EXPECT_EQ(node->ReadInt("shared/inner"), 1);
    EXPECT_EQ(node->ReadInt("shared/extra"), 3) << "merged at every depth";

    base->WriteString("k2", "changed later");
    EXPECT_STREQ(node->ReadString("k2"), "added") << "added keys are clones";
}

TEST_F(KeyValuesTest, CopyTreeAndAssignFrom)
{
    Tree source("source");
    source->WriteInt("i", 5);
    source->WriteString("block/s", "text");
    source->SetNextSibling(new KeyValues("second"));
    source->NextSibling()->WriteFloat("f", 1.5f);

    Tree target("target");
    // Unlike Clone, this fills an existing node: it takes over the source's name as well, and
    // follows the source's siblings.
    target->CopyTree(source.root);
    EXPECT_STREQ(target->KeyName(), "source");
    EXPECT_EQ(target->ReadInt("i"), 5);
    EXPECT_EQ(target->GetValueType("i"), KeyValues::TYPE_INT);
    EXPECT_STREQ(target->ReadString("block/s"), "text");
    ASSERT_NE(target->NextSibling(), nullptr) << "following siblings are copied too";
    EXPECT_STREQ(target->NextSibling()->KeyName(), "second");
    EXPECT_EQ(target->NextSibling()->ReadFloat("f"), 1.5f);

    // Assigning a part of the node's own tree copies it before clearing.
    Tree holder("holder");
    holder->WriteString("other", "dropped");
    holder->WriteString("child/value", "kept");
    // The source lies inside the tree being replaced. Pointers to the holder's former children,
    // the source included, are no longer valid after the call.
    holder->AssignFrom(holder->LookupPath("child"));
    EXPECT_STREQ(holder->KeyName(), "child");
    EXPECT_STREQ(holder->ReadString("value"), "kept");
    EXPECT_EQ(ChildNames(holder.root), (std::vector<std::string>{"value"}));
}

}  // namespace
