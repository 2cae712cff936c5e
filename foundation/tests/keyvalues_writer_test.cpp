// The tree-text writer: its exact form, what it leaves out, that its output
// reads back to the same tree, and that a failed write is reported.
#include <functional>
#include <string>

#include "foundation/keyvalues_textwriter.h"
#include "foundation/tests/keyvalues_io_support.h"
#include "foundation/utlbuffer.h"

namespace {

using kvtest::Describe;
using kvtest::KeyValuesFileTest;
using kvtest::KeyValuesIoTest;
using kvtest::Parse;
using kvtest::Tree;

// Saves the node through an in-memory text buffer and returns the text. A refused save is recorded
// as a test failure here, but the function still returns whatever reached the buffer, so the
// caller's own comparison runs as well.
std::string WriteToText(KeyValues* node)
{
    CUtlBuffer out(0, 0, CUtlBuffer::TEXT_BUFFER);
    EXPECT_TRUE(node->RecursiveSaveToBuffer(out));
    // The length comes from the put position and not from a search for a terminator, so a
    // comparison covers exactly the bytes written.
    return std::string(out.String(), size_t(out.TellPut()));
}

class TreeTextWriterTest : public KeyValuesIoTest
{
};

class TreeTextSaveTest : public KeyValuesFileTest
{
};

TEST_F(TreeTextWriterTest, WritesQuotedNamesAndValuesInIndentedBlocks)
{
    Tree tree("quindle2_puzzle");
    tree->WriteInt("Version", 14);
    // The slash is a path separator: the write makes a block "sub" holding the key "k", which is
    // why the expected text has a nested block indented by one more tab.
    tree->WriteString("sub/k", "v");
    EXPECT_EQ(WriteToText(tree.root), "\"quindle2_puzzle\"\n{\n\t\"Version\"\t\t\"14\"\n\t\"sub\"\n\t{\n"
                                      "\t\t\"k\"\t\t\"v\"\n\t}\n}\n");
}

// A name quoted once is written as the same name given as text each time,
// escaped as the writer escapes, short enough to keep its quoted form or not.
TEST_F(TreeTextWriterTest, NamesQuotedOnceAreWrittenAsNamesGivenAsText)
{
    // The same lines under a name of either form.
    auto write = [](bool escapes, const auto& name) {
        // This buffer is not opened in text mode, so the result is taken as base pointer plus put
        // position and does not count on a terminating zero.
        CUtlBuffer text;
        KeyValuesTextWriter out(text, escapes);
        out.BeginBlock(0, name);
        out.WriteIntKey(1, name, -12);
        out.WriteStringKey(1, name, "v\"\\");
        // An empty value must add no line: the exact text expected further down has two keys in
        // the block although three are written.
        out.WriteStringKey(1, name, "");
        out.EndBlock(0);
        EXPECT_TRUE(out.Finish());
        return std::string(static_cast<const char*>(text.Base()), size_t(text.TellPut()));
    };
    // The names cover a plain one, an empty one, quotes, a backslash, one of thirty characters
    // (thirty-two once quoted), and a long one with quotes inside and a backslash as its last
    // character, right before the closing quote.
    const char* const names[] = {"Index", "", "say \"hi\"", "back\\slash", "ITEM_PROPERTY_CONNECTION_COUNT",
                                 "a name far too long for the quoted \"form\" to be kept \\"};
    for (const bool escapes : {true, false})
        for (const char* name : names)
        {
            SCOPED_TRACE(std::string(name) + (escapes ? " with escapes" : " without"));
            // The prepared name and the writer must be given the same escapes setting, because the
            // name is escaped when it is built and not when it is written.
            EXPECT_EQ(write(escapes, KeyValuesTextWriter::KeyName(name, escapes)), write(escapes, name));
        }
    EXPECT_EQ(write(true, KeyValuesTextWriter::KeyName("say \"hi\"", true)),
              "\"say \\\"hi\\\"\"\n{\n\t\"say \\\"hi\\\"\"\t\t\"-12\"\n\t\"say \\\"hi\\\"\"\t\t\"v\\\"\\\\\"\n}\n");
}

TEST_F(TreeTextWriterTest, ValueForms)
{
    struct Case
    {
        const char* name;
        // Stores the value in the node it is given. The null key in each setter means the node
        // itself, not a child.
        std::function<void(KeyValues*)> set;
        // The expected line without its leading tab and newline, which the loop adds.
        const char* line;
    };
    // Floats have six decimals unless that would lose the value: 1e-6 still fits as 0.000001,
    // while 1e-9 would become 0.000000 and is written as 1e-09. 3e10f appears as 30000001024
    // because that is the nearest float. Unsigned 64-bit values are padded to sixteen hex digits.
    // These trees never turn escapes on, yet a quote still gets a backslash, while a backslash
    // stays single.
    const Case cases[] = {
        {"float", [](KeyValues* k) { k->WriteFloat(nullptr, 0.5f); }, "\"float\"\t\t\"0.500000\""},
        {"int", [](KeyValues* k) { k->WriteInt(nullptr, -3); }, "\"int\"\t\t\"-3\""},
        {"u64", [](KeyValues* k) { k->WriteUint64(nullptr, 255); }, "\"u64\"\t\t\"0x00000000000000FF\""},
        {"tiny", [](KeyValues* k) { k->WriteFloat(nullptr, 1e-9f); }, "\"tiny\"\t\t\"1e-09\""},
        {"quarter", [](KeyValues* k) { k->WriteFloat(nullptr, -0.25f); }, "\"quarter\"\t\t\"-0.250000\""},
        {"large", [](KeyValues* k) { k->WriteFloat(nullptr, 3e10f); }, "\"large\"\t\t\"30000001024.000000\""},
        {"millionth", [](KeyValues* k) { k->WriteFloat(nullptr, 1e-6f); }, "\"millionth\"\t\t\"0.000001\""},
        {"quote", [](KeyValues* k) { k->WriteString(nullptr, "say \"hi\""); }, "\"quote\"\t\t\"say \\\"hi\\\"\""},
        {"slash", [](KeyValues* k) { k->WriteString(nullptr, "a\\b"); }, "\"slash\"\t\t\"a\\b\""},
        {"wide", [](KeyValues* k) { k->WriteWideString(nullptr, L"w\u00e9"); }, "\"wide\"\t\t\"w\xc3\xa9\""},
    };
    for (const Case& c : cases)
    {
        // A fresh tree for each case keeps the expected text down to one line inside "root".
        Tree tree;
        c.set(tree->CreateChild(c.name));
        EXPECT_EQ(WriteToText(tree.root), std::string("\"root\"\n{\n\t") + c.line + "\n}\n") << c.name;
    }
}

TEST_F(TreeTextWriterTest, EmptyValuesEmptyBlocksPointersAndColoursAreLeftOut)
{
    Tree tree;
    tree->WriteString("empty", "");
    // This child has neither a value nor children, so there is nothing to write for it, not even
    // an empty pair of braces.
    tree->CreateChild("emptyBlock");
    tree->WritePointer("pointer", tree.root);
    tree->WriteColor("colour", Color32_t{1, 2, 3, 4});
    tree->WriteInt("kept", 1);
    EXPECT_EQ(WriteToText(tree.root), "\"root\"\n{\n\t\"kept\"\t\t\"1\"\n}\n");
    // The colour is dropped with a message in the log, so the loss can be noticed. The test counts
    // exactly one.
    EXPECT_EQ(LogCountContaining("KeyValues::RecursiveSaveToFile: TODO, missing code for TYPE_COLOR."), 1u);
}

TEST_F(TreeTextWriterTest, NodeWithValueAndChildrenIsWrittenAsABlock)
{
    Tree tree;
    KeyValues* both = tree->CreateChild("both");
    // This gives the node a value of its own before it gets a child. Once it has children it is
    // written as a block, which has no place for that value, so "lost" does not appear in the
    // output.
    both->WriteString(nullptr, "lost");
    both->CreateChild("child")->WriteInt(nullptr, 2);
    EXPECT_EQ(WriteToText(tree.root), "\"root\"\n{\n\t\"both\"\n\t{\n\t\t\"child\"\t\t\"2\"\n\t}\n}\n");
}

// Parse, write, parse: the second tree equals the first.
void ExpectRoundTrip(const std::string& text, bool escapes)
{
    Tree first;
    Parse(first, text, escapes);
    // No escapes setting is passed here, so the writer has to take it from the tree that the first
    // parse filled.
    std::string written = WriteToText(first.root);
    Tree second;
    Parse(second, written, escapes);
    // The trees are compared and not the texts, since a value may be spelled differently after
    // writing, as 3.0e38 or a hex number can be.
    EXPECT_EQ(Describe(second.root), Describe(first.root)) << written;
    // A complaint logged while writing or reading fails the check even if the trees agree.
    EXPECT_EQ(keeltest::LogCount(), 0u) << written;
}

TEST_F(TreeTextWriterTest, OutputReadsBackToTheSameTreeWithEscapes)
{
    // Several values hold text that means something to the reader when unquoted: braces, a comment
    // mark and a bracketed condition. They survive the second parse only if the writer quotes
    // them. The two Voxel blocks share a name and must both come back, in order.
    ExpectRoundTrip("quindle2_puzzle\n{\n  Version 14\n  AppID 4107\n  Title \"A \\\"quoted\\\" title\"\n"
                    "  Description \"line one\\nline two\\twith tab and \\\\ backslash\"\n"
                    "  \"odd \\\"name\\\"\" 5\n  Path \"puzzles\\\\mine\\\\chamber.jqc\"\n"
                    "  Voxels { Voxel { Position \"1 2 3\" Solid 1 Scale 0.25 Small 1e-9 } Voxel { Solid 0 } }\n"
                    "  Braces \"{ not a block }\" Comment \"// not a comment\" Cond \"[$X360]\"\n"
                    "  Big 0x00000000DEADBEEF Neg -7 Float -1.5 Huge 3.0e38\n}\n",
                    true);
}

TEST_F(TreeTextWriterTest, OutputReadsBackToTheSameTreeWithoutEscapes)
{
    // Without escapes a backslash is an ordinary character, and the tab and line break inside the
    // quoted values are real ones, so they must pass through both readings unchanged.
    ExpectRoundTrip("ItemData\n{\n  Item { Type ITEM_CUBE Editor { SubType { Model { ModelName \"cube.mdl\" } } } }\n"
                    "  Path \"materials\\models\\cube\" Raw \"tab\there\" Lines \"one\ntwo\"\n"
                    "  Number 42 Ratio 0.75 Text \"hello world\" \"#include\" inner\n}\n",
                    false);
}

// A text read from a file is written as it was read, whatever its length
// and wherever a quote or backslash stands in it; the quotes and backslashes
// of the key after it lie within sixteen bytes of its end.
TEST_F(TreeTextWriterTest, ReadTextsAreWrittenAsReadAtEveryLength)
{
    for (const bool escapes : {true, false})
        for (size_t length = 1; length <= 33; ++length)
            for (const char special : {'x', '"', '\\'})
                for (const size_t at : {size_t(0), length - 1})
                {
                    // At length 1 the first and last positions are the same. The longest text, 33
                    // characters, is one past two runs of sixteen.
                    if (special == '"' && !escapes)
                        continue;  // without escapes a text cannot hold a quote
                    std::string token(length, 'v');
                    token[at] = special;
                    if (escapes && special != 'x')
                        token.insert(at, 1, '\\');
                    const std::string next = escapes ? "\\\"\\\\" : "\\";
                    Tree tree;
                    Parse(tree, "root { k \"" + token + "\" n \"" + next + "\" }", escapes);
                    // The token goes into the expected text exactly as it was put into the source,
                    // because writing must undo what reading did.
                    EXPECT_EQ(WriteToText(tree.root),
                              "\"root\"\n{\n\t\"k\"\t\t\"" + token + "\"\n\t\"n\"\t\t\"" + next + "\"\n}\n")
                        << token;
                }
}

TEST_F(TreeTextWriterTest, TreeBuiltInCodeReadsBackWithItsRootsEscapes)
{
    // Sub-blocks made by path look-up do not carry the root's flag; the
    // whole tree is still written the way a reader with that flag reads it.
    Tree tree("quindle2_puzzle");
    // The flag is set on the root before the path writes below create "Info".
    tree->EnableEscapes(true);
    // If the writer left these backslashes single, a reader with escapes on would take the \n in
    // "\new folder" for a line break and the trees would differ.
    tree->WriteString("Info/Path", "puzzles\\new folder\\final.jqc");
    tree->WriteString("Info/Title", "say \"hi\"");
    std::string written = WriteToText(tree.root);

    Tree back;
    Parse(back, written, true);
    EXPECT_EQ(Describe(back.root), Describe(tree.root));
}

TEST_F(TreeTextWriterTest, LongWideValuesAreWrittenWhole)
{
    Tree tree;
    std::wstring wide(3000, L'\u00e9');
    tree->WriteWideString("long", wide.c_str());
    std::string written = WriteToText(tree.root);

    Tree back;
    Parse(back, written, false);
    std::string expected;
    // Each of these characters takes two bytes in UTF-8, so the file must hold an unbroken run of
    // 6000 bytes, more than the reader would give back.
    for (int i = 0; i < 3000; ++i)
        expected += "\xc3\xa9";
    // The reader keeps at most 1023 bytes of a quoted token; the file has all of it.
    EXPECT_NE(written.find(expected), std::string::npos);
}

TEST_F(TreeTextWriterTest, RefusedBufferWriteIsReported)
{
    Tree tree;
    tree->WriteInt("a", 1);
    // Eight bytes cannot hold even the opening of the block: the quoted root name, its newline,
    // the brace and the next newline already take nine.
    char memory[8];
    CUtlBuffer small(memory, sizeof(memory), CUtlBuffer::TEXT_BUFFER);
    EXPECT_FALSE(tree->RecursiveSaveToBuffer(small));
}

TEST_F(TreeTextSaveTest, SaveToFileWritesTheNodeButNotItsSiblings)
{
    Tree tree;
    Parse(tree, "root { a 1 sub { b \"two\" } } sibling { c 3 }");
    ASSERT_TRUE(tree->SaveToFile(Files(), "chamber.jqc", "GAME"));
    // Saving to a file must give the same bytes as saving to a buffer. The sibling that was parsed
    // along with the root belongs to neither.
    EXPECT_EQ(ReadFileText("chamber.jqc"), WriteToText(tree.root));
    EXPECT_EQ(ReadFileText("chamber.jqc").find("sibling"), std::string::npos);
    EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0);

    Tree back;
    ASSERT_TRUE(back->ReadFile(Files(), "chamber.jqc", "GAME"));
    EXPECT_EQ(Describe(back.root), "root {}\n  a i:1\n  sub {}\n    b s:two|\n");
}

TEST_F(TreeTextSaveTest, SaveToFileThatCannotOpenSaysSo)
{
    Tree tree;
    // With no search path left the open has to fail. The null path given below appears as "NULL"
    // in the message.
    m_Folder.Files().ClearSearchPaths();
    EXPECT_FALSE(tree->SaveToFile(Files(), "nowhere.txt", nullptr));
    EXPECT_EQ(LogCountContaining("KeyValues::SaveToFile: couldn't open file \"nowhere.txt\" in path \"NULL\"."), 1u);
}

TEST_F(TreeTextSaveTest, FailedSavesLeaveThePreviousFileAsItWas)
{
    Tree tree;
    Parse(tree, "root { a 1 sub { b \"a longer value\" c 3 } d 4 }");
    // The size of the complete output, used to place the injected failures relative to the end of
    // the file.
    const int total = int(WriteToText(tree.root).size());
    const std::string previous = "\"old\"\n{\n\t\"kept\"\t\t\"byte for byte\"\n}\n";
    for (const standin::FileSystem::WriteFailure failure : standin::FileSystem::EveryWriteFailure())
    {
        const char* name = standin::FileSystem::Describe(failure);
        for (bool existed : {true, false})
        {
            // The log is emptied for each pass so that the count of one below belongs to this save
            // alone.
            keeltest::ClearLog();
            if (existed)
                WriteFile("full.jqc", previous);
            m_Folder.Files().InjectWriteFailure(failure, total);
            EXPECT_FALSE(tree->SaveToFile(Files(), "full.jqc", "GAME")) << name;
            // The failure is lifted before the files are read back, so the checks see what is
            // really on disk.
            m_Folder.Files().ClearWriteFailures();
            EXPECT_EQ(LogCountContaining("KeyValues::SaveToFile: couldn't write all of file \"full.jqc\""), 1u)
                << name;
            // A failed save must leave the old bytes, or no file where there was none, and no .tmp
            // file beside it.
            EXPECT_EQ(ReadFileText("full.jqc"), existed ? previous : "(missing)") << name;
            EXPECT_EQ(ReadFileText("full.jqc.tmp"), "(missing)") << name;
            EXPECT_EQ(m_Folder.Files().OpenFileCount(), 0);
            // Removing the file here is what makes the next pass, with no earlier file, start
            // without one.
            remove((m_Folder.Root() + "/full.jqc").c_str());
        }
    }

    WriteFile("full.jqc", previous);
    // The limit equals the size of the output, so the last byte is still allowed and the save must
    // succeed. This is the boundary next to the failures above.
    m_Folder.Files().FailWritesAfter(total);
    EXPECT_TRUE(tree->SaveToFile(Files(), "full.jqc", "GAME"));
    m_Folder.Files().ClearWriteFailures();
    EXPECT_EQ(ReadFileText("full.jqc"), WriteToText(tree.root));
    EXPECT_EQ(ReadFileText("full.jqc.tmp"), "(missing)");
}

TEST_F(TreeTextSaveTest, SaveReplacesTheFileWhereItIsFound)
{
    // The file lives on the second search path; the first would take a new one.
    WriteFile("second/found.jqc", "old");
    m_Folder.Files().ClearSearchPaths();
    m_Folder.Files().AddSearchPath(m_Folder.Root() + "/first", "GAME");
    m_Folder.Files().AddSearchPath(m_Folder.Root() + "/second", "GAME");
    // A file under "first" means that folder exists, so a save that went there by mistake would
    // show up in the check below.
    WriteFile("first/other.txt", "");
    Tree tree;
    Parse(tree, "root { a 1 }");
    ASSERT_TRUE(tree->SaveToFile(Files(), "found.jqc", "GAME"));
    EXPECT_EQ(ReadFileText("second/found.jqc"), WriteToText(tree.root));
    EXPECT_EQ(ReadFileText("first/found.jqc"), "(missing)");
    EXPECT_EQ(ReadFileText("second/found.jqc.tmp"), "(missing)");
}
}  // namespace
