// The binary form of trees, patches, brace text, suffix keys, structure
// unpacking and the dump contexts.
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/keyvalues_tools.h"
#include "foundation/tests/keyvalues_io_support.h"

namespace {

using kvtest::Describe;
using kvtest::KeyValuesIoTest;
using kvtest::Parse;
using kvtest::Tree;

class TreeBinaryTest : public KeyValuesIoTest
{
};

// The length comes from the put position, not from a terminator, because the binary form has zero
// bytes inside it.
std::string BufferBytes(const CUtlBuffer& buf)
{
    return std::string(static_cast<const char*>(buf.Base()), size_t(buf.TellPut()));
}

// A tree of every type a binary list stores, with siblings and an empty block.
void BuildEveryType(Tree& tree)
{
    // The number, fraction and hexadecimal texts become typed values on parsing. Wide text and
    // colours have no such spelling here and are set by calls. The second top-level block makes
    // the writer go on past the root to its sibling.
    Parse(tree, "root { text \"hello\" number -5 ratio 0.25 big 0x0123456789ABCDEF sub { deep { x 1 } } "
                "empty { } } sibling { y 2 }");
    tree->WriteWideString("wide", L"w\u00e9\u4e2d");
    tree->WriteColor("colour", Color32_t{1, 2, 3, 4});
    tree->CreateChild("emptyBlock");
}

TEST_F(TreeBinaryTest, EveryTypeRoundTrips)
{
    for (bool swap : {false, true})
    {
        Tree tree;
        BuildEveryType(tree);
        CUtlBuffer buf;
        buf.SetByteSwap(swap);
        ASSERT_TRUE(tree->WriteAsBinary(buf));

        Tree back;
        // Reading needs the same swap setting as writing, or the multi-byte numbers would come out
        // reversed.
        buf.SetByteSwap(swap);
        ASSERT_TRUE(back->ReadAsBinary(buf)) << swap;
        EXPECT_EQ(Describe(back.root), Describe(tree.root)) << swap;
        // The reader must use up everything, the last end mark included, so that data placed
        // behind a tree could be read next.
        EXPECT_EQ(buf.TellGet(), buf.TellPut());
    }
}

TEST_F(TreeBinaryTest, LayoutOfASmallTree)
{
    Tree tree("r");
    tree->WriteInt("a", 1);
    tree->WriteString("s", "");
    CUtlBuffer buf;
    ASSERT_TRUE(tree->WriteAsBinary(buf));
    // Each entry is a type byte, a name with its terminator and a value. 00 opens block "r", 02 is
    // the integer "a" with four bytes, low byte first, and 01 is the string "s" with an empty
    // text. The first 0B closes the block, the second the top list: 3 + 7 + 4 + 2 = 16 bytes.
    EXPECT_EQ(BufferBytes(buf), std::string("\x00r\x00\x02" "a\x00\x01\x00\x00\x00\x01s\x00\x00\x0b\x0b", 16));

    CUtlBuffer swapped;
    swapped.SetByteSwap(true);
    ASSERT_TRUE(tree->WriteAsBinary(swapped));
    // The value of "a" starts at offset 6, after three bytes for "r" and three for the type and
    // name of "a". Swapping turns just these four bytes round.
    EXPECT_EQ(BufferBytes(swapped).substr(6, 4), std::string("\x00\x00\x00\x01", 4));
}

TEST_F(TreeBinaryTest, EmptyListIsOneByteAndReadsBackEmpty)
{
    // 11 is the end mark 0B, so this is a list with no entries. Reading it succeeds and must clear
    // the name, children and value that the tree had before.
    unsigned char end = 11;
    CUtlBuffer in(&end, 1, CUtlBuffer::READ_ONLY_BUFFER);
    Tree tree("named");
    tree->WriteInt("child", 1);
    ASSERT_TRUE(tree->ReadAsBinary(in));
    EXPECT_STREQ(tree->KeyName(), "");
    EXPECT_EQ(tree->FirstChild(), nullptr);
    EXPECT_EQ(tree->GetValueType(), KeyValues::TYPE_NONE);
}

TEST_F(TreeBinaryTest, TextBuffersAndBuffersInErrorAreRefused)
{
    Tree tree;
    CUtlBuffer text(0, 0, CUtlBuffer::TEXT_BUFFER);
    EXPECT_FALSE(tree->WriteAsBinary(text));
    EXPECT_FALSE(tree->ReadAsBinary(text));

    CUtlBuffer failed;
    // Reading from an empty buffer puts it into its error state, which both directions have to
    // notice before they do anything else.
    failed.GetChar();
    EXPECT_FALSE(tree->WriteAsBinary(failed));
    EXPECT_FALSE(tree->ReadAsBinary(failed));
}

TEST_F(TreeBinaryTest, DamagedDataIsAReadErrorAtEveryCut)
{
    Tree tree;
    BuildEveryType(tree);
    CUtlBuffer buf;
    ASSERT_TRUE(tree->WriteAsBinary(buf));
    const std::string bytes = BufferBytes(buf);
    // Each cut is a shorter front part of valid data, from nothing at all up to all but the last
    // two bytes. It may fall inside a name, a number or a text, and the reader must fail there
    // without reading past the given length.
    for (size_t cut = 0; cut + 1 < bytes.size(); ++cut)
    {
        CUtlBuffer in(const_cast<char*>(bytes.data()), int(cut), CUtlBuffer::READ_ONLY_BUFFER);
        Tree back;
        EXPECT_FALSE(back->ReadAsBinary(in)) << cut;
    }
}

TEST_F(TreeBinaryTest, NegativeWideCountIsAReadError)
{
    // Type 05 is wide text, named "w". Its count FF FF is -1 as a signed 16-bit number, and must
    // be refused before it is used as a size.
    const std::string bytes("\x05w\x00\xff\xff\x41\x00\x0b", 8);
    CUtlBuffer in(const_cast<char*>(bytes.data()), int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER);
    Tree tree;
    EXPECT_FALSE(tree->ReadAsBinary(in));
}

TEST_F(TreeBinaryTest, DeepNestingIsAReadError)
{
    // Three bytes open a block named "k". The 10001 end marks close the 10000 blocks and the top
    // list, so the data is well formed and the depth alone is the reason to refuse it.
    std::string bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += std::string("\x00k\x00", 3);
    bytes += std::string(10001, '\x0b');
    CUtlBuffer in(const_cast<char*>(bytes.data()), int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER);
    Tree tree;
    EXPECT_FALSE(tree->ReadAsBinary(in));
}

TEST_F(TreeBinaryTest, EveryReaderTakesTreesUpToTheSameDepth)
{
    // Keys nested exactly to the limit come through text, binary and brace
    // text alike; one level more is refused by each of them.
    for (int levels : {KeyValues::MAX_BLOCK_DEPTH, KeyValues::MAX_BLOCK_DEPTH + 1})
    {
        // The limit itself still fits, so an off-by-one in a reader fails on one of the two
        // passes.
        const bool fits = levels <= KeyValues::MAX_BLOCK_DEPTH;
        std::string text = "root";
        std::string braces;
        // For two levels the text becomes "root { k { k 1}}" and the brace text "k { k { ". The
        // latter is never closed; it is checked just for the depth message.
        for (int i = 0; i < levels; ++i)
        {
            text += " { k";
            braces += "k { ";
        }
        text += " 1" + std::string(size_t(levels), '}');

        Tree tree;
        Parse(tree, text);
        EXPECT_EQ(LogCountContaining("nested too deep"), fits ? 0u : 1u) << levels;

        // Built by hand, one level deeper than the text reader would keep.
        Tree built("root");
        KeyValues* node = built.root;
        // The loop makes levels - 1 blocks and the integer below them is the last level, which
        // gives the same depth as the text.
        for (int i = 1; i < levels; ++i)
            node = node->CreateChild("k");
        node->WriteInt("k", 1);
        CUtlBuffer buf;
        // The writer has no complaint about the deeper tree, so it is the reader that turns it
        // down.
        ASSERT_TRUE(built->WriteAsBinary(buf));
        Tree back;
        EXPECT_EQ(back->ReadAsBinary(buf), fits) << levels;
        if (fits)
        {
            EXPECT_EQ(Describe(back.root), Describe(built.root));
            EXPECT_EQ(Describe(tree.root), Describe(built.root));
        }

        // Log counts add up, so messages from the text reader are cleared before those of the
        // brace reader are counted, and again before the next pass.
        keeltest::ClearLog();
        Tree fromBraces(KeyValues::FromString("root", braces.c_str()));
        EXPECT_EQ(LogCountContaining("blocks nested deeper than"), fits ? 0u : 1u) << levels;
        keeltest::ClearLog();
    }
}

TEST_F(TreeBinaryTest, UnknownTypeCodesAreAReadError)
{
    // The codes are the first one past the known types, the two neighbours of the end mark 11, and
    // the largest byte. The name and end mark after each are valid, so the type code is what gets
    // refused.
    for (int type : {int(KeyValues::TYPE_NUMTYPES), 10, 12, 255})
    {
        const std::string bytes = std::string(1, char(type)) + std::string("k\x00\x0b", 3);
        CUtlBuffer in(const_cast<char*>(bytes.data()), int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER);
        Tree tree;
        EXPECT_FALSE(tree->ReadAsBinary(in)) << int(type);
    }
}

TEST_F(TreeBinaryTest, LongNamesAndTextsKeepAsMuchAsTheTextReader)
{
    const std::string word(1500, 'n');
    Tree tree;
    Parse(tree, "root { " + word + " " + word + " }");
    KeyValues* key = tree->FirstChild();
    ASSERT_NE(key, nullptr);
    // 1500 characters are cut to 1023, which leaves room for a terminator in 1024 bytes. Names and
    // values have the same limit.
    EXPECT_EQ(strlen(key->KeyName()), 1023u);
    EXPECT_EQ(strlen(key->ReadString(nullptr)), 1023u);

    // This value is set without the text reader, so its cut to 1023 characters has to come from
    // the binary route.
    tree->WriteString("long", word.c_str());
    CUtlBuffer buf;
    ASSERT_TRUE(tree->WriteAsBinary(buf));
    Tree back;
    ASSERT_TRUE(back->ReadAsBinary(buf));
    EXPECT_EQ(std::string(back->FirstChild()->KeyName()), word.substr(0, 1023));
    EXPECT_EQ(std::string(back->FirstChild()->ReadString(nullptr)), word.substr(0, 1023));
    EXPECT_EQ(std::string(back->ReadString("long")), word.substr(0, 1023));
}

// ---- Patches ------------------------------------------------------------------------------

TEST_F(TreeBinaryTest, PatchesUpdateDeleteAndBorrow)
{
    struct Case
    {
        const char* patch;
        const char* expected;
    };
    // A deleted or borrowed value is found by name, and a missing one is skipped without being
    // added. A value that is replaced leaves its old place and goes to the end, as "kept" does. In
    // an update, blocks are merged in place or added first and the plain values follow, so "fresh"
    // stands before "kept" and "added".
    const Case cases[] = {
        {"patch { delete { gone 1 } }", "root {}\n  kept i:1\n  block {}\n    inner i:2\n"},
        {"patch { delete { block { inner 1 } } }", "root {}\n  kept i:1\n  gone i:3\n  block {}\n"},
        {"patch { borrow { missing 5 } }", "root {}\n  kept i:1\n  gone i:3\n  block {}\n    inner i:2\n"},
        {"patch { borrow { kept 9 } }", "root {}\n  gone i:3\n  block {}\n    inner i:2\n  kept i:9\n"},
        {"patch { update { kept 7 added 8 block { inner 4 more 5 } fresh { z 1 } } }",
         "root {}\n  gone i:3\n  block {}\n    inner i:4\n    more i:5\n  fresh {}\n    z i:1\n  kept i:7\n"
         "  added i:8\n"},
    };
    for (const Case& c : cases)
    {
        // Patching changes the tree, so each case starts from a newly parsed one.
        Tree tree;
        Parse(tree, "root { kept 1 gone 3 block { inner 2 } }");
        Tree patch;
        Parse(patch, c.patch);
        tree->ApplyPatch(patch.root);
        EXPECT_EQ(Describe(tree.root), c.expected) << c.patch;
    }
}

// ---- Brace text and suffix keys ------------------------------------------------------------

TEST_F(TreeBinaryTest, FromStringReadsWordsAndMarkers)
{
    // "#int#5" gives an integer and "#empty#" an empty text, where a plain word stays a string.
    // The '}' with no opening brace ends the reading, and the end pointer is left just behind it.
    const char* text = "a 1 b { c #int#5 } d #empty# } rest";
    const char* end = nullptr;
    Tree tree(KeyValues::FromString("top", text, &end));
    EXPECT_EQ(Describe(tree.root), "top {}\n  a s:1|\n  b {}\n    c i:5\n  d s:|\n");
    EXPECT_STREQ(end, " rest");

    // The second "k" overwrites the first. A '{' where a name is expected opens a block with an
    // empty name, "x" before the '}' gets an empty text, and the last word, which has no value,
    // makes no key. A null name becomes an empty one.
    Tree repeated(KeyValues::FromString(nullptr, "k one k two { x } tail", nullptr));
    EXPECT_EQ(Describe(repeated.root), " {}\n  k s:two|\n   {}\n    x s:|\n");
}

TEST_F(TreeBinaryTest, FromStringStopsAtTheDepthLimit)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "k { ";
    Tree tree(KeyValues::FromString("deep", text.c_str()));
    // One message covers the whole text, not one for each of the 936 levels beyond the limit.
    EXPECT_EQ(LogCountContaining("KeyValues::FromString: blocks nested deeper than 64"), 1u);
}

TEST_F(TreeBinaryTest, SuffixKeysReplaceTheirShortNames)
{
    Tree tree;
    // "width_HD" matches in spite of its case, takes the short name and displaces the old "width".
    // "height_hd" shows that sub-blocks are searched and that no short key has to exist.
    // "name_hd_x" stays because the suffix is not at its end.
    Parse(tree, "root { width 1 width_HD 2 sub { height_hd 3 } name_hd_x 4 }");
    EXPECT_TRUE(tree->ProcessSuffixKeys("_hd"));
    EXPECT_EQ(Describe(tree.root), "root {}\n  width i:2\n  sub {}\n    height i:3\n  name_hd_x i:4\n");

    Tree leaf("leaf");
    // The result tells whether anything was renamed; a tree without children and a null suffix
    // both give false.
    EXPECT_FALSE(leaf->ProcessSuffixKeys("_hd"));
    EXPECT_FALSE(leaf->ProcessSuffixKeys(nullptr));
}

// ---- Unpacking -------------------------------------------------------------------------------

struct Unpacked
{
    float scale;
    float origin[3];
    float colour[3];
    char name[8];
    int count;
    float rect[4];
    float size[2];
    float fallbackColour[3];
    float partial[3];
};

TEST_F(TreeBinaryTest, UnpackIntoStructureFillsEveryFieldKind)
{
    Tree tree;
    Parse(tree, "root { scale 2.5 origin \"1 2 3\" colour \"255 0 51 255\" name \"far too long\" "
                "rect \"1 2 3 4\" size \"5\" partial \"1 2\" }");
    // A row holds the key, the kind, the text used when the key is absent, the place in the
    // structure and a size, which here is given just for the string. The row with a null name ends
    // the table and must stay last.
    const UnpackField table[] = {
        {"scale", UNPACK_TYPE_FLOAT, "9", offsetof(Unpacked, scale), 0},
        {"origin", UNPACK_TYPE_VECTOR, nullptr, offsetof(Unpacked, origin), 0},
        {"colour", UNPACK_TYPE_VECTOR_COLOR, nullptr, offsetof(Unpacked, colour), 0},
        {"name", UNPACK_TYPE_STRING, "unused", offsetof(Unpacked, name), int(sizeof(Unpacked::name))},
        {"count", UNPACK_TYPE_INT, "12", offsetof(Unpacked, count), 0},
        {"rect", UNPACK_TYPE_FOUR_FLOATS, nullptr, offsetof(Unpacked, rect), 0},
        {"size", UNPACK_TYPE_TWO_FLOATS, "7 8", offsetof(Unpacked, size), 0},
        {"missing", UNPACK_TYPE_VECTOR_COLOR, "255 51", offsetof(Unpacked, fallbackColour), 0},
        {"partial", UNPACK_TYPE_VECTOR, "4 5 6", offsetof(Unpacked, partial), 0},
        {nullptr, 0, nullptr, 0, 0},
    };
    Unpacked out;
    // Every byte gets a value that is not zero, so a zero found later was written by the
    // unpacking.
    memset(&out, 0x7f, sizeof(out));
    tree->UnpackIntoStructure(table, &out);

    EXPECT_FLOAT_EQ(out.scale, 2.5f);
    EXPECT_EQ(std::vector<float>(out.origin, out.origin + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_FLOAT_EQ(out.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(out.colour[1], 0.0f);
    // Colour parts are divided by 255, so 51 becomes 0.2. The fourth number in the text has no
    // place in the field and is dropped.
    EXPECT_FLOAT_EQ(out.colour[2], 0.2f);
    // The field has 8 bytes, so 7 characters and the terminator fit.
    EXPECT_STREQ(out.name, "far too");
    // The tree has no "count", so the default text "12" is converted.
    EXPECT_EQ(out.count, 12);
    EXPECT_EQ(std::vector<float>(out.rect, out.rect + 4), (std::vector<float>{1, 2, 3, 4}));
    // A text with fewer numbers than the field holds leaves the field zeroed.
    EXPECT_EQ(std::vector<float>(out.size, out.size + 2), (std::vector<float>{0, 0}));
    // The key exists, so the default "4 5 6" does not step in even though its text is too short.
    EXPECT_EQ(std::vector<float>(out.partial, out.partial + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_FLOAT_EQ(out.fallbackColour[0], 1.0f);
    EXPECT_FLOAT_EQ(out.fallbackColour[1], 0.2f);
    // A colour treats a short text differently from a vector: "255 51" keeps its two numbers and
    // just the third part is 0.
    EXPECT_FLOAT_EQ(out.fallbackColour[2], 0.0f);
}

// ---- Dumps -----------------------------------------------------------------------------------

class CollectingDump final : public IKeyValuesDumpContextAsText
{
public:
    // Pieces are joined in the order they arrive, so the test can compare the complete dump,
    // indentation included.
    bool KvWriteText(const char* text) override
    {
        m_Text += text;
        return true;
    }
    std::string m_Text;
};

TEST_F(TreeBinaryTest, DumpListsValuesBeforeBlocks)
{
    Tree tree;
    Parse(tree, "root { sub { x 1.5 } name \"cube\" count 10 big 0x00000000000000FF }");
    CollectingDump dump;
    EXPECT_TRUE(tree->Dump(&dump));
    // "sub" comes first in the source but last in the dump. Strings are printed bare, while
    // numbers show their type, and integers their hexadecimal form too.
    EXPECT_EQ(dump.m_Text, "root {\n  name cube\n  count int( 10 = 0xA )\n  big u64( 255 = 0xFF )\n  sub {\n"
                           "    x float( 1.500000 )\n  }\n}\n");

    keeltest::ClearLog();
    CKeyValuesDumpContextAsDevMsg console;
    EXPECT_TRUE(tree->Dump(&console));
    // The console form sends its text to the log, where the value "cube" must turn up once.
    EXPECT_EQ(LogCountContaining("cube"), 1u);
}

}  // namespace
