// The tree-text reader: tokens, value typing, conditions, tolerant error
// handling with key paths, includes and bases.
#include <string>
#include <vector>

#include "foundation/tests/keyvalues_io_support.h"

namespace {

using kvtest::Describe;
using kvtest::KeyValuesFileTest;
using kvtest::KeyValuesIoTest;
using kvtest::Parse;
using kvtest::Tree;

class TreeTextReaderTest : public KeyValuesIoTest
{
};

class TreeTextIncludeTest : public KeyValuesFileTest
{
};

TEST_F(TreeTextReaderTest, RootKeyNamesTheNodeAndHoldsItsBlock)
{
    Tree tree;
    Parse(tree, "quindle2_puzzle { Version 14 }");
    EXPECT_STREQ(tree->KeyName(), "quindle2_puzzle");
    EXPECT_EQ(tree->GetValueType("Version"), KeyValues::TYPE_INT);
    EXPECT_EQ(tree->ReadInt("version"), 14);
    EXPECT_EQ(tree->NextSibling(), nullptr);
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

TEST_F(TreeTextReaderTest, ValuesAreTypedByHowTheirTextReads)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"14", "i:14"},
        {"\"14\"", "i:14"},
        {"-12", "i:-12"},
        {"1.5", "f:1.5(3fc00000)"},
        {"1e3", "f:1000(447a0000)"},
        {".5", "f:0.5(3f000000)"},
        {"inf", "f:inf(7f800000)"},
        {"12abc", "s:12abc|"},
        {"0x1F", "s:0x1F|"},
        {"1,5", "s:1,5|"},
        {"99999999999", "s:99999999999|"},
        {"0x00000000000000fF", "u:ff"},
        {"0xFFFFFFFFFFFFFFFF", "u:ffffffffffffffff"},
        {"0X00000000000000FF", "s:0X00000000000000FF|"},
        {"\"\"", "s:|"},
        {"\"two words\"", "s:two words|"},
        // The edges of the short run of digits typed in one pass.
        {"-0", "i:0"},
        {"007", "i:7"},
        {"123456789", "i:123456789"},
        {"-123456789", "i:-123456789"},
        {"2147483647", "i:2147483647"},
        {"-2147483648", "i:-2147483648"},
        {"2147483648", "s:2147483648|"},
        {"12.", "f:12(41400000)"},
        {"-", "s:-|"},
        {"-x", "s:-x|"},
        {"\"0 0 0\"", "s:0 0 0|"},
        {"\"7\t\"", "s:7\\t|"},  // Describe shows a tab as \t
        {"\" 7\"", "i:7"},
    };
    for (const Case& c : cases)
    {
        Tree tree;
        Parse(tree, std::string("root { key ") + c.text + " }");
        KeyValues* key = tree->FirstChild();
        ASSERT_NE(key, nullptr) << c.text;
        EXPECT_EQ(Describe(key), std::string("key ") + c.expected + "\n") << c.text;
    }
}

TEST_F(TreeTextReaderTest, DuplicateKeysStayInFileOrderAndLookupFindsTheFirst)
{
    Tree tree;
    Parse(tree, "root { item 1 item 2 Item { x 3 } }");
    EXPECT_EQ(Describe(tree.root), "root {}\n  item i:1\n  item i:2\n  Item {}\n    x i:3\n");
    EXPECT_EQ(tree->ReadInt("ITEM"), 1);
}

TEST_F(TreeTextReaderTest, ConditionsKeepOrDropKeys)
{
    struct Case
    {
        const char* block;
        const char* expected;
    };
    const Case cases[] = {
        {"key [$WIN32] value", "root {}\n  key s:value|\n"},
        {"key [!$WIN32] value", "root {}\n"},
        {"key value [$X360]", "root {}\n"},
        {"key value [$LINUX] next 1", "root {}\n  key s:value|\n  next i:1\n"},
        {"a 1 b 2 [$X360] c 3", "root {}\n  a i:1\n  c i:3\n"},
        {"b 2 [$X360] c 3 d [$X360] 4", "root {}\n  c i:3\n"},
        {"sub [$X360] { a 1 } kept 2", "root {}\n  kept i:2\n"},
        {"sub [$LINUX && !$OSX] { a 1 }", "root {}\n  sub {}\n    a i:1\n"},
    };
    for (const Case& c : cases)
    {
        Tree tree;
        Parse(tree, std::string("root { ") + c.block + " }");
        EXPECT_EQ(Describe(tree.root), c.expected) << c.block;
    }
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

TEST_F(TreeTextReaderTest, ConditionBetweenKeyAndValueEndsTheBlock)
{
    Tree tree;
    Parse(tree, "root { first 1 key [$WIN32] [$LINUX] value lost 2 }");
    EXPECT_EQ(LogCountContaining("KeyValues Error: RecursiveLoadFromBuffer:  got conditional between key and "
                                 "value in file test.txt"),
              1u);
    // The key stays without a value; what followed in the block is read as top-level text.
    EXPECT_EQ(tree->GetValueType("key"), KeyValues::TYPE_NONE);
    EXPECT_EQ(tree->ReadInt("first"), 1);
}

TEST_F(TreeTextReaderTest, UnparsableConditionCountsAsFalse)
{
    Tree tree;
    Parse(tree, "root { key [$WIN32 & $LINUX] value other 1 }");
    EXPECT_EQ(LogCountContaining("Conditional Error: Bad expression operator"), 1u);
    EXPECT_EQ(LogCountContaining("KeyValues Error: KV Conditional Evaluation Error in file test.txt"), 1u);
    EXPECT_EQ(Describe(tree.root), "root {}\n  other i:1\n");
}

TEST_F(TreeTextReaderTest, TruncatedTextReportsEveryOpenLevelAndKeepsWhatWasRead)
{
    Tree tree;
    Parse(tree, "root { a 1 sub { b 2 inner { c 3");
    EXPECT_EQ(LogCountContaining("got EOF instead of keyname in file test.txt"), 3u);
    EXPECT_EQ(Describe(tree.root), "root {}\n  a i:1\n  sub {}\n    b i:2\n    inner {}\n      c i:3\n");
}

// A text cut anywhere before its last closing brace, or ending in NUL
// bytes where its end should be, is told from a whole one: the reader keeps
// what came before the cut, and the caller learns that more was meant to
// follow. Syntax errors inside a text read to its end are no cut.
TEST_F(TreeTextReaderTest, ATextCutShortIsToldFromAWholeOne)
{
    const std::string whole =
        "\"quindle2_puzzle\"\n{\n\t\"AppID\"\t\t\"4107\"\n"
        "\t\"Title\"\t\t\"A \\\"cut\\\" chamber, its title long enough for the quick reads\"\n"
        "\t\"Voxels\"\n\t{\n\t\t\"Solid\"\n\t\t{\n\t\t\t\"Z0\"\n\t\t\t{\n"
        "\t\t\t\t\"Y1\"\t\t\"f0101\"\n\t\t\t\t\"Y0\"\t\t\"f1111\"\n\t\t\t}\n\t\t}\n\t}\n"
        "\t\"Items\"\n\t{\n\t\t\"Item\"\n\t\t{\n\t\t\t\"Type\"\t\t\"ITEM_CUBE\"\n\t\t}\n\t}\n}\n";
    const size_t lastBrace = whole.rfind('}');
    auto loadsWhole = [](const std::string& text) {
        Tree tree;
        tree->EnableEscapes(true);
        CUtlBuffer buf(const_cast<char*>(text.data()), int(text.size()),
                       CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
        return tree->LoadWholeFromBuffer("test.txt", buf);
    };
    for (size_t cut = 1; cut <= lastBrace; ++cut)
        EXPECT_FALSE(loadsWhole(whole.substr(0, cut))) << "cut after " << cut << " bytes";
    EXPECT_TRUE(loadsWhole(whole));
    EXPECT_TRUE(loadsWhole(whole.substr(0, lastBrace + 1)));

    std::string zeroedTail = whole;
    zeroedTail.replace(zeroedTail.size() - 20, 20, 20, '\0');
    EXPECT_FALSE(loadsWhole(zeroedTail)) << "a tail of NUL bytes";

    for (const char* damaged : {"root { outer { k } } next { x 1 }", "root { a 1 \"\" 2 b 3 }", "first value second { k 1 }"})
        EXPECT_TRUE(loadsWhole(damaged)) << damaged;
    // A whole load after a cut one says so again.
    EXPECT_TRUE(loadsWhole("root { a 1 }"));
}

// A text cut short tells where it ended: the blocks still open, and whether
// the last key of the innermost one ran into the end (a name or a quoted
// value cut, or no value at all). Its faults, the cut's and any before it,
// are not reported, the caller saying in its own words what the cut took; a
// whole text's faults are reported as ever.
TEST_F(TreeTextReaderTest, ACutTextTellsWhereItEndedAndReportsNothing)
{
    const struct Case
    {
        std::string text;
        int openBlocks;
        bool lastKeyCut;
    } cases[] = {
        {"root", 0, false},
        {"root {", 1, false},
        {"root { a \"1\"", 1, false},
        {"root { a \"1", 1, true},
        {"root { a", 1, true},
        {"root { \"na", 1, true},
        {"root { sub { a 1 } ", 1, false},
        {"root { sub { a \"1\" ", 2, false},
        {"root { sub { deeper { a \"x", 3, true},
        {"root { sub { a 1 } b", 1, true},
        {std::string("root { sub { a 1 }\0 b 2 }", 25), 1, false},
        {"root { a 1 \"\" 2 b 3 } other { c 1 ", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        keeltest::ClearLog();
        Tree tree;
        tree->EnableEscapes(true);
        CUtlBuffer buf(const_cast<char*>(c.text.data()), int(c.text.size()),
                       CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
        KeyValues::TextCut cut;
        EXPECT_FALSE(tree->LoadWholeFromBuffer("test.txt", buf, &cut));
        EXPECT_EQ(cut.openBlocks, c.openBlocks);
        EXPECT_EQ(cut.lastKeyCut, c.lastKeyCut);
        EXPECT_EQ(LogCountContaining("KeyValues Error"), 0u);
    }

    keeltest::ClearLog();
    Tree tree;
    const std::string damaged = "root { a 1 \"\" 2 b 3 }";
    CUtlBuffer buf(const_cast<char*>(damaged.data()), int(damaged.size()),
                   CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
    KeyValues::TextCut cut;
    cut.openBlocks = 9;
    EXPECT_TRUE(tree->LoadWholeFromBuffer("test.txt", buf, &cut));
    EXPECT_EQ(cut.openBlocks, 0);
    EXPECT_EQ(LogCountContaining("KeyValues Error: RecursiveLoadFromBuffer:  got empty keyname in file test.txt"), 1u);
    EXPECT_EQ(LogCountContaining("root, "), 1u) << "the key path, as a report prints it";
}

TEST_F(TreeTextReaderTest, ErrorsNameTheKeyPath)
{
    Tree tree;
    Parse(tree, "root { outer { k } } next { x 1 }");
    EXPECT_EQ(LogCountContaining("KeyValues Error: RecursiveLoadFromBuffer:  got } in key in file test.txt"), 1u);
    EXPECT_EQ(LogCountContaining("root, "), 1u);
    EXPECT_EQ(LogCountContaining("outer, "), 1u);
    // The error ended the inner block only: the outer one and the next root go on.
    EXPECT_EQ(Describe(tree.root), "root {}\n  outer {}\n    k {}\nnext {}\n  x i:1\n");
}

TEST_F(TreeTextReaderTest, KeysOfClosedBlocksAreMarkedInLaterPaths)
{
    Tree tree;
    Parse(tree, "root { done { a 1 } k }");
    EXPECT_EQ(LogCountContaining("got } in key"), 1u);
    EXPECT_EQ(LogCountContaining("(*done*), "), 1u);
}

TEST_F(TreeTextReaderTest, MissingOpeningBraceSkipsToTheNextKey)
{
    Tree tree;
    Parse(tree, "first value second { k 1 }");
    // The word that stood in the brace's place is read again as the next key;
    // the run of words without a brace is said once.
    EXPECT_EQ(LogCountContaining("KeyValues Error: LoadFromBuffer: missing { in file test.txt"), 1u);
    EXPECT_EQ(Describe(tree.root), "first {}\nvalue {}\nsecond {}\n  k i:1\n");
}

// A text that is no tree text gives one line, not one per word; a block
// read between two faults makes the second a fault of its own.
TEST_F(TreeTextReaderTest, AFaultRepeatedWordByWordIsSaidOnce)
{
    const char* const kMissing = "KeyValues Error: LoadFromBuffer: missing { in file test.txt";
    Tree notes;
    Parse(notes, "These are my notes, not a chamber.\n");
    EXPECT_EQ(LogCountContaining(kMissing), 1u);
    EXPECT_EQ(LogCountContaining("KeyValues Error"), 1u);

    keeltest::ClearLog();
    Tree twice;
    Parse(twice, "a x b { k 1 } c y d { k 2 }");
    EXPECT_EQ(LogCountContaining(kMissing), 2u);
    EXPECT_EQ(Describe(twice.root), "a {}\nx {}\nb {}\n  k i:1\nc {}\ny {}\nd {}\n  k i:2\n");

    keeltest::ClearLog();
    Tree again;
    Parse(again, "one two");
    EXPECT_EQ(LogCountContaining(kMissing), 1u) << "a new load says it again";
}

// The faults the reader reported since the log was cleared, each as its
// message line and the key path printed after it: "message | path".
std::vector<std::string> ReportedFaults()
{
    std::vector<std::string> faults;
    bool inPath = false;
    for (size_t i = 0; i < keeltest::LogCount(); ++i)
    {
        const std::string text = keeltest::LogAt(i).text;
        if (text.rfind("KeyValues Error: ", 0) == 0)
        {
            faults.push_back(text.substr(0, text.size() - 1) + " | ");
            inPath = true;
        }
        else if (text == "\n")
        {
            inPath = false;
        }
        else if (inPath)
        {
            faults.back() += text;
        }
    }
    return faults;
}

// Distinct faults each get their line, told apart by the key path, which
// ends at the key in fault; only a fault said again with nothing read
// between (no key, no block, no include line) is left out.
TEST_F(TreeTextReaderTest, EveryDistinctFaultIsSaidWithTheKeyInFault)
{
    const std::string longWord(2000, 'w');
    const std::string kCondition = "KeyValues Error: KV Conditional Evaluation Error in file test.txt | ";
    const std::string kOverflow = "KeyValues Error:  ReadToken overflow in file test.txt | ";
    const std::string kBraceInKey = "KeyValues Error: RecursiveLoadFromBuffer:  got } in key in file test.txt | ";
    const std::string kMissing = "KeyValues Error: LoadFromBuffer: missing { in file test.txt | ";
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"bad conditions on two keys of a block", "root { a [$WIN32 & $LINUX] 1 b [$WIN32 & $LINUX] 2 }",
         {kCondition + "root, a, ", kCondition + "root, b, "}},
        {"two over-long values", "root { a " + longWord + " b " + longWord + " }",
         {kOverflow + "root, a, ", kOverflow + "root, b, "}},
        {"keys of a nested block", "root { sub { a [$WIN32 & $LINUX] 1 b [$WIN32 & $LINUX] 2 } }",
         {kCondition + "root, sub, a, ", kCondition + "root, sub, b, "}},
        {"quoted keys", "root { \"a\" [$WIN32 & $LINUX] \"1\" \"b\" [$WIN32 & $LINUX] \"2\" }",
         {kCondition + "root, a, ", kCondition + "root, b, "}},
        {"two keys of one name", "root { a [$WIN32 & $LINUX] 1 a [$WIN32 & $LINUX] 2 }",
         {kCondition + "root, a, ", kCondition + "root, a, "}},
        {"the same fault in two root blocks", "root { done { a 1 } k } root { done { a 1 } k }",
         {kBraceInKey + "root, k, (*done*), (*a*), ", kBraceInKey + "root, k, (*done*), (*a*), "}},
        {"words after two empty blocks", "x { } y z x { } y z",
         {kMissing + "(*x*), ", kMissing + "(*x*), "}},
        {"a file that is no tree text", "\x01\x02 older autosave \xff", {kMissing}},
        {"a file cut short after a word", "newer autosave {",
         {kMissing, "KeyValues Error: RecursiveLoadFromBuffer:  got EOF instead of keyname in file test.txt | autosave, "}},
        {"#include lines without a file", "#include \"\" #include \"\"",
         {"KeyValues Error: #include is NULL  in file test.txt | ", "KeyValues Error: #include is NULL  in file test.txt | "}},
    };
    for (const Case& c : cases)
    {
        keeltest::ClearLog();
        Tree tree;
        Parse(tree, c.text);
        EXPECT_EQ(ReportedFaults(), c.faults) << c.name;
    }
}

TEST_F(TreeTextReaderTest, EmptyKeyNamesAndNulBytesEndTheBlock)
{
    Tree tree;
    Parse(tree, "root { a 1 \"\" 2 b 3 }");
    EXPECT_EQ(LogCountContaining("got empty keyname"), 1u);
    EXPECT_EQ(tree->ReadInt("a"), 1);

    keeltest::ClearLog();
    Tree withNul;
    Parse(withNul, std::string("root { a 1 \0 b 2 }", 18));
    EXPECT_EQ(LogCountContaining("got empty keyname"), 1u);
    EXPECT_EQ(Describe(withNul.root), "root {}\n  a i:1\n");
}

TEST_F(TreeTextReaderTest, LongTokensAreCut)
{
    const std::string word(2000, 'w');
    Tree unquoted;
    Parse(unquoted, "root { key " + word + " }");
    EXPECT_EQ(LogCountContaining(" ReadToken overflow"), 1u);
    EXPECT_EQ(std::string(unquoted->ReadString("key")), word.substr(0, 1023));

    keeltest::ClearLog();
    Tree quoted;
    Parse(quoted, "root { key \"" + word + "\" after 1 }");
    EXPECT_EQ(keeltest::LogCount(), 0u);
    EXPECT_EQ(std::string(quoted->ReadString("key")), word.substr(0, 1023));
    EXPECT_EQ(quoted->ReadInt("after"), 1);
}

// Quoted text is scanned in blocks; an escape, a quote or the byte that
// stands for no character must act the same at every offset from its start,
// and as the last bytes of the data.
TEST_F(TreeTextReaderTest, QuotedTextDecodesAlikeAtEveryOffset)
{
    struct Case
    {
        bool escapes;
        std::string stop;      // put between the two runs of letters
        std::string decoded;   // what it reads as; "\x01" cuts the text there
    };
    const Case cases[] = {
        {true, "\\n", "\n"},
        {true, "\\\"", "\""},
        {true, "\\\\", "\\"},
        {true, "\\q", "\x01"},      // no escape: the text ends there
        {false, "\\", "\\"},       // a plain byte without escapes
        {false, "\x7f", "\x01"},
    };
    for (const Case& c : cases)
    {
        for (int before = 0; before <= 40; ++before)
        {
            const std::string head(size_t(before), 'a');
            const std::string tail(size_t(40 - before), 'b');
            const size_t cut = c.decoded.find('\x01');
            const std::string expected = cut == std::string::npos ? head + c.decoded + tail : head;
            Tree tree;
            Parse(tree, "root { key \"" + head + c.stop + tail + "\" next \"" + tail + "\" }", c.escapes);
            EXPECT_EQ(std::string(tree->ReadString("key")), expected) << c.stop << " after " << before;
            EXPECT_EQ(std::string(tree->ReadString("next")), tail);
            // The same text as the last bytes of the data.
            Tree last;
            Parse(last, "root { key \"" + head + c.stop + tail + "\"", c.escapes);
            EXPECT_EQ(std::string(last->ReadString("key")), expected) << c.stop << " after " << before << " at the end";
        }
    }
}

// A key's value and the token after it are looked for in a fixed span of
// text after the key's name: gaps and values of every length up to past that
// span, and the data ending just after the value, must read alike.
TEST_F(TreeTextReaderTest, KeyLinesReadAlikeWhateverTheirGapsAndValueLengths)
{
    for (int gap = 0; gap <= 34; ++gap)
    {
        for (int length = 0; length <= 34; ++length)
        {
            const std::string space(size_t(gap), gap % 2 ? '\t' : ' ');
            const std::string value(size_t(length), 'v');
            const std::string key = "\"key\"" + space + "\"" + value + "\"" + space;
            Tree tree;
            Parse(tree, "\"root\" { " + key + "\"next\"" + space + "\"1\"" + space + "\"block\"" + space + "{" +
                            space + "\"in\"" + space + "\"2\"" + space + "} }");
            EXPECT_EQ(std::string(tree->ReadString("key")), value) << "gap " << gap << ", value " << length;
            EXPECT_EQ(tree->ReadInt("next"), 1) << "gap " << gap << ", value " << length;
            EXPECT_EQ(tree->ReadInt("block/in"), 2) << "gap " << gap << ", value " << length;
            Tree last;
            Parse(last, "\"root\" { " + key + "}");
            EXPECT_EQ(Describe(last.root), "root {}\n  key s:" + value + "|\n") << "gap " << gap << ", value " << length;
        }
    }
}

TEST_F(TreeTextReaderTest, EscapesFollowTheRootsFlag)
{
    const char* text = "root { key \"a\\nb\\\"c\" sub { path \"x\\\\y\" } }";
    Tree escaped;
    Parse(escaped, text, true);
    EXPECT_STREQ(escaped->ReadString("key"), "a\nb\"c");
    EXPECT_STREQ(escaped->ReadString("sub/path"), "x\\y");

    Tree plain;
    Parse(plain, "root { key \"a\\nb\" }", false);
    EXPECT_STREQ(plain->ReadString("key"), "a\\nb");
}

TEST_F(TreeTextReaderTest, CommentsRunToTheLineEndOnlyWhereATokenWouldStart)
{
    Tree tree;
    Parse(tree, "// leading comment\nroot // after the name\n{\n  url http://host/a // a comment\n  "
                "quoted \"// not a comment\"\n}\n");
    EXPECT_EQ(Describe(tree.root), "root {}\n  url s:http://host/a|\n  quoted s:// not a comment|\n");
}

TEST_F(TreeTextReaderTest, QuotedTokensSpanLinesAndKeepBraces)
{
    Tree tree;
    Parse(tree, "root { \"key with { brace\" \"line one\nline two\" }");
    EXPECT_STREQ(tree->ReadString("key with { brace"), "line one\nline two");
}

TEST_F(TreeTextReaderTest, ConditionOnATopLevelKeyDropsItAndTheNextKeyTakesItsPlace)
{
    Tree tree;
    Parse(tree, "first [$X360] { a 1 } second { b 2 } third [$OSX] { c 3 }");
    EXPECT_EQ(Describe(tree.root), "second {}\n  b i:2\n");
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

TEST_F(TreeTextReaderTest, DeepNestingIsASyntaxErrorNotACrash)
{
    std::string text = "root {";
    for (int i = 0; i < 100000; ++i)
        text += " k {";
    text += " leaf 1";
    for (int i = 0; i < 100000; ++i)
        text += " }";
    text += " } after { ok 1 }";

    Tree tree;
    Parse(tree, text);
    EXPECT_EQ(LogCountContaining("blocks nested too deep"), 1u);
    int depth = 0;
    for (KeyValues* node = tree.root; node->FirstChild(); node = node->FirstChild())
        ++depth;
    EXPECT_EQ(depth, 64);
    // The skipped block is passed whole: the next root key reads normally.
    ASSERT_NE(tree->NextSibling(), nullptr);
    EXPECT_EQ(Describe(tree->NextSibling()), "after {}\n  ok i:1\n");
}

TEST_F(TreeTextReaderTest, NulByteInsideASkippedTooDeepBlockEndsTheRead)
{
    // Each of these once made the skip of the too-deep block spin forever.
    for (const char* tail : {"", "\"quoted\" x", " { inner "})
    {
        std::string text;
        for (int i = 0; i <= KeyValues::MAX_BLOCK_DEPTH; ++i)
            text += "k{";
        text += tail;
        text += std::string(1, '\0') + "after { ok 1 }";
        Tree tree;
        Parse(tree, text);
        EXPECT_EQ(LogCountContaining("blocks nested too deep"), 1u) << tail;
        keeltest::ClearLog();
    }
}

TEST_F(TreeTextReaderTest, LoadFromTextReadsPlainAndWideText)
{
    Tree plain;
    EXPECT_TRUE(plain->LoadFromText("inline", "root { a 1 }"));
    EXPECT_EQ(plain->ReadInt("a"), 1);

    Tree nothing;
    EXPECT_TRUE(nothing->LoadFromText("inline", nullptr));
    EXPECT_STREQ(nothing->KeyName(), "root");

    // UTF-16 text ends at its first zero byte as a C string: only the first
    // unit is there, so this text has no key to read.
    const char wide[] = "\xFF\xFE" "r";
    Tree fromWide;
    EXPECT_TRUE(fromWide->LoadFromText("inline", wide));
    EXPECT_EQ(fromWide->FirstChild(), nullptr);
}

// ---- Files, includes and bases -------------------------------------------------------------

TEST_F(TreeTextIncludeTest, ReadFileLoadsThroughTheHostFileSystem)
{
    WriteFile("scripts/sounds.txt", "\"Sound.One\" { wave \"a.wav\" volume 0.5 }\n\"Sound.Two\" { wave b.wav }\n");
    Tree tree;
    ASSERT_TRUE(tree->ReadFile(Files(), "scripts/sounds.txt", "GAME"));
    EXPECT_EQ(Describe(tree.root), "Sound.One {}\n  wave s:a.wav|\n  volume f:0.5(3f000000)\nSound.Two {}\n  wave "
                                   "s:b.wav|\n");
    EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0);

    Tree missing;
    EXPECT_FALSE(missing->ReadFile(Files(), "scripts/absent.txt", "GAME"));
    EXPECT_EQ(keeltest::LogCount(), 0u);
}

TEST_F(TreeTextIncludeTest, IncludesAreLinkedAfterTheRootAndFreedWithIt)
{
    WriteFile("data/main.txt", "#include \"one.txt\"\n#include two.txt\nroot { a 1 }\n");
    WriteFile("data/one.txt", "one { x 1 }");
    WriteFile("data/two.txt", "two { y 2 } twoMore { z 3 }");
    {
        Tree tree;
        ASSERT_TRUE(tree->ReadFile(Files(), "data/main.txt", "GAME"));
        EXPECT_EQ(Describe(tree.root), "root {}\n  a i:1\none {}\n  x i:1\ntwo {}\n  y i:2\ntwoMore {}\n  z i:3\n");
    }
    // The fixture checks that the node memory of all four trees went back.
}

TEST_F(TreeTextIncludeTest, BasesAddOnlyTheKeysTheRootLacks)
{
    WriteFile("base.txt", "defaults { a 2 b 3 sub { x 1 y 2 } } ignored { q 1 }");
    WriteFile("main.txt", "#base \"base.txt\"\nroot { a 1 sub { x 5 } }");
    Tree tree;
    ASSERT_TRUE(tree->ReadFile(Files(), "main.txt", "GAME"));
    EXPECT_EQ(Describe(tree.root), "root {}\n  a i:1\n  sub {}\n    x i:5\n    y i:2\n  b i:3\n");
}

TEST_F(TreeTextIncludeTest, MissingIncludesAreSkipped)
{
    WriteFile("main.txt", "#include \"absent.txt\" #include \"\" root { a 1 }");
    Tree tree;
    ASSERT_TRUE(tree->ReadFile(Files(), "main.txt", "GAME"));
    EXPECT_EQ(LogCountContaining("KeyValues::ParseIncludedKeys: Couldn't load included keyvalue file absent.txt"), 1u);
    EXPECT_EQ(LogCountContaining("#include is NULL "), 1u);
    EXPECT_EQ(Describe(tree.root), "root {}\n  a i:1\n");
}

TEST_F(TreeTextIncludeTest, IncludeNamesCannotLeaveTheFolder)
{
    WriteFile("secret.txt", "secret { key 1 }");
    WriteFile("data/main.txt", "");
    const char* names[] = {"../secret.txt", "sub/../../secret.txt", "..\\secret.txt", "/etc/hostname",
                           "\\secret.txt", "C:\\secret.txt"};
    for (const char* name : names)
    {
        keeltest::ClearLog();
        WriteFile("data/main.txt", std::string("#include \"") + name + "\"\n#base \"" + name + "\"\nroot { a 1 }");
        Tree tree;
        ASSERT_TRUE(tree->ReadFile(Files(), "data/main.txt", "GAME"));
        EXPECT_EQ(Describe(tree.root), "root {}\n  a i:1\n") << name;
        EXPECT_EQ(LogCountContaining("names a file outside the including file's folder"), 2u) << name;
    }
}

TEST_F(TreeTextIncludeTest, SelfIncludeStopsAtTheDepthLimit)
{
    WriteFile("loop.txt", "#include \"loop.txt\"\nloop { a 1 }");
    {
        Tree tree;
        ASSERT_TRUE(tree->ReadFile(Files(), "loop.txt", "GAME"));
        EXPECT_EQ(LogCountContaining("#include or #base nested too deep"), 1u);
        int roots = 0;
        for (KeyValues* node = tree.root; node; node = node->NextSibling())
            ++roots;
        EXPECT_EQ(roots, 9);
    }
    EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0);
}

// Within the depth limit, a file that includes the next one several times
// at every level once read 4^8 files. One load reads at most 64, says so
// once, and keeps what it read.
TEST_F(TreeTextIncludeTest, IncludesInAllStopAtTheLoadsLimitWithOneMessage)
{
    struct Case
    {
        const char* what;
        int levels, includesEach;
        int roots;  // the main file's own and every included file's
        size_t messages;
    };
    const Case cases[] = {
        {"4 at each of 8 levels", 8, 4, 1 + 64, 1},
        {"64 side by side", 1, 64, 1 + 64, 0},
        {"65 side by side", 1, 65, 1 + 64, 1},
        {"twice at each of 5 levels", 5, 2, 63, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        keeltest::ClearLog();
        for (int level = 0; level <= c.levels; ++level)
        {
            std::string text;
            for (int i = 0; level < c.levels && i < c.includesEach; ++i)
                text += "#include \"level" + std::to_string(level + 1) + ".txt\"\n";
            WriteFile("level" + std::to_string(level) + ".txt", text + "level" + std::to_string(level) + " { a 1 }");
        }
        for (int load = 0; load < 2; ++load)
        {
            Tree tree;
            ASSERT_TRUE(tree->ReadFile(Files(), "level0.txt", "GAME"));
            int roots = 0;
            for (KeyValues* node = tree.root; node; node = node->NextSibling())
                ++roots;
            EXPECT_EQ(roots, c.roots) << "each load has the whole limit";
        }
        EXPECT_EQ(LogCountContaining("more than 64 included files in one load"), 2 * c.messages);
        EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0);
    }
}

TEST_F(TreeTextIncludeTest, MessagesAfterAnIncludeStillNameTheOuterFile)
{
    WriteFile("inc.txt", "inc { broken }");
    WriteFile("outer.txt", "#include \"inc.txt\"\nroot { bad }");
    Tree tree;
    ASSERT_TRUE(tree->ReadFile(Files(), "outer.txt", "GAME"));
    EXPECT_EQ(LogCountContaining("got } in key in file inc.txt"), 1u);
    EXPECT_EQ(LogCountContaining("got } in key in file outer.txt"), 1u);
}

}  // namespace
