// What two chamber texts hold of the player's work: the chamber in memory
// written as text is the file a save writes, and two texts hold the same
// work whatever the header says about when and how they were written.
#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

// A chamber text as the writer lays it out; the header values are given.
std::string ChamberText(const std::string& header, const std::string& rowY0 = "f0110")
{
    // The header lines go in at root level, between the version and the chamber size. The item
    // carries a Timestamp_Created of its own, so the tests can tell a root key from a key of the
    // same name further down.
    return "\"quindle2_puzzle\"\n{\n\t\"AppID\"\t\t\"4107\"\n\t\"Version\"\t\t\"14\"\n" + header +
           "\t\"ChamberSize\"\t\t\"2 1 1\"\n\t\"Voxels\"\n\t{\n\t\t\"Solid\"\n\t\t{\n\t\t\t\"Z0\"\n\t\t\t{\n"
           "\t\t\t\t\"Y0\"\t\t\"" +
           rowY0 +
           "\"\n\t\t\t}\n\t\t}\n\t}\n\t\"Items\"\n\t{\n\t\t\"Item\"\n\t\t{\n\t\t\t\"Index\"\t\t\"0\"\n"
           "\t\t\t\"Timestamp_Created\"\t\t\"7\"\n\t\t}\n\t}\n}\n";
}

// Every entry is a full line with its tab and line end, so a case can cut a key out without
// disturbing its neighbours. The two times differ in their last digit, which lets a replacement
// pick out one of them.
const std::string kHeader =
    "\t\"FileID\"\t\t\"0x0000000000000000\"\n\t\"Timestamp_Created\"\t\t\"0x0000000050000000\"\n"
    "\t\"Timestamp_Modified\"\t\t\"0x0000000050000001\"\n\t\"CompileTime\"\t\t\"15.000000\"\n"
    "\t\"Title\"\t\t\"Lab\"\n\t\"PreviewDirty\"\t\t\"1\"\n";

// Changes the first match only. A pattern that is not found fails the test, since the case would
// otherwise compare an unchanged text and prove nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

bool SameWork(const std::string& a, const std::string& b)
{
    return ChamberTextsHoldSameWork(a.data(), a.size(), b.data(), b.size());
}

TEST(ChamberTextWork, OnlyTheTimesTheCompileTimeAndThePreviewFlagAreNoWork)
{
    const std::string base = ChamberText(kHeader);
    // A time is ignored only at the root: changing the item's own Timestamp_Created from 7 to 8
    // makes the work differ. The text cut short lacks just the root's closing brace and its line
    // ends, yet it does not count as the same work.
    struct Case
    {
        const char* what;
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {"the same text", base, true},
        {"created, modified, compiled and preview flag changed",
         ChamberText(Replaced(Replaced(Replaced(Replaced(kHeader, "50000000\"", "60000000\""), "50000001", "60000001"),
                                       "15.000000", "31.500000"),
                              "\"PreviewDirty\"\t\t\"1\"", "\"PreviewDirty\"\t\t\"0\"")),
         true},
        {"times left out", ChamberText(Replaced(Replaced(kHeader, "\t\"Timestamp_Created\"\t\t\"0x0000000050000000\"\n", ""),
                                                "\t\"Timestamp_Modified\"\t\t\"0x0000000050000001\"\n", "")),
         true},
        {"lines ended by CR LF", Replaced(base, "\t\"Title\"\t\t\"Lab\"\n", "\t\"Title\"\t\t\"Lab\"\r\n"), true},
        {"another title", ChamberText(Replaced(kHeader, "\"Lab\"", "\"Lab 2\"")), false},
        {"no title", ChamberText(Replaced(kHeader, "\t\"Title\"\t\t\"Lab\"\n", "")), false},
        {"a file id", ChamberText(Replaced(kHeader, "0x0000000000000000", "0x0000000000000013")), false},
        {"another voxel", ChamberText(kHeader, "f0111"), false},
        {"an item key of the same name as a time", Replaced(base, "\"7\"", "\"8\""), false},
        {"cut short", base.substr(0, base.size() - 3), false},
        {"empty", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SameWork(base, c.other), c.same);
        // The comparison must not depend on which text comes first, so every case is run both ways
        // round.
        EXPECT_EQ(SameWork(c.other, base), c.same);
    }
}

// The creation time names restored work's file: only the root's own key
// gives it, however the lines of the text are laid out.
TEST(ChamberTextWork, TheCreationTimeIsTheRootKeyAsTheOpenReadsIt)
{
    // A result of 0 stands for no usable time. Nesting decides and not indentation: an item's key
    // moved to the header's indent still gives 0. A text that ends inside the value gives 0 too,
    // but one that breaks off after the complete line still gives the time, although the root is
    // never closed.
    struct Case
    {
        const char* what;
        std::string text;
        int64_t created;
    };
    const Case cases[] = {
        {"hexadecimal, as written", ChamberText(kHeader), 0x50000000},
        {"decimal", ChamberText(Replaced(kHeader, "0x0000000050000000", "1234")), 1234},
        {"none in the header, one in an item",
         ChamberText(Replaced(kHeader, "\t\"Timestamp_Created\"\t\t\"0x0000000050000000\"\n", "")), 0},
        {"none in the header, one in an item laid out at the header's indent",
         Replaced(ChamberText(Replaced(kHeader, "\t\"Timestamp_Created\"\t\t\"0x0000000050000000\"\n", "")),
                  "\t\t\t\"Timestamp_Created\"", "\t\"Timestamp_Created\""),
         0},
        {"the header's after one in an item laid out at its indent",
         Replaced(ChamberText(kHeader), "\t\t\t\"Timestamp_Created\"", "\t\"Timestamp_Created\""), 0x50000000},
        {"not a number", ChamberText(Replaced(kHeader, "0x0000000050000000", "soon")), 0},
        {"cut in its value", ChamberText(kHeader).substr(0, ChamberText(kHeader).find("50000000")), 0},
        {"cut after it", ChamberText(kHeader).substr(0, ChamberText(kHeader).find("\"Title\"")), 0x50000000},
        {"no tree text", "\t\"Timestamp_Created\"\t\t", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChamberTextCreationTime(c.text.data(), c.text.size()), c.created);
    }
}

// The file an autosave came from is read back as the writer escaped it; a
// value cut at its line's end, or a key below the root, gives none.
TEST(ChamberTextWork, ARootValueIsReadWithItsEscapesUndone)
{
    // These texts are bare lines without a root block, so one leading tab is enough to mark a root
    // key and two tabs rule it out. The name must match in full, as AutosaveOf is also the
    // beginning of AutosaveOfDigest. In the unclosed case a quote follows on the next line, and
    // the value must not run on to it.
    struct Case
    {
        const char* what;
        std::string text;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"backslashes", "\t\"AutosaveOf\"\t\t\"puzzles\\\\user42\\\\v.jqc\"\n", true, "puzzles\\user42\\v.jqc"},
        {"a quote", "\t\"AutosaveOf\"\t\t\"a \\\"b\\\" c\"\n", true, "a \"b\" c"},
        {"no closing quote", "\t\"AutosaveOf\"\t\t\"puzzles\\\\v\nrest\"\n", false, ""},
        {"in an item", "\t\t\"AutosaveOf\"\t\t\"v.jqc\"\n", false, ""},
        {"another key", "\t\"AutosaveOfDigest\"\t\t\"0A\"\n", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CUtlText value;
        EXPECT_EQ(ChamberTextRootValue(c.text.data(), c.text.size(), "AutosaveOf", value), c.found);
        // The value is compared only when one was found; what the out parameter holds after a
        // false result is left open.
        if (c.found)
        {
            EXPECT_STREQ(value.Text(), c.value);
        }
    }
}

// Gives the test a folder on disk to save into, next to the editor world that supplies the
// chamber.
class ChamberTextOfTheChamber : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        // Added before the base SetUp, so the MOD path is already in place while the world is
        // being set up.
        m_Folder.Files().AddSearchPath(m_Folder.Root(), "MOD");
        EditorWorldTest::SetUp();
    }

    GameFolder m_Folder;
};

// Saves the chamber to a file and writes it into a buffer, then compares the two byte for byte.
// That includes the header, so both routes have to produce the same values there as well.
TEST_F(ChamberTextOfTheChamber, IsTheFileASaveWrites)
{
    editorworld::ResetChamber(IntVector3D(3, 2, 2));
    // One solid voxel in an otherwise untouched chamber gives the voxel rows something to differ
    // in.
    editorworld::SetSolid(IntVector3D(1, 1, 0), true);
    const std::string path = m_Folder.Root() + "/written.jqc";
    ASSERT_TRUE(Chamber().WriteFile(CUtlText(path.c_str())));
    CUtlBuffer text;
    ASSERT_TRUE(Chamber().WriteText(text));
    // The string is built from the buffer's written length and not up to a terminator, so surplus
    // bytes at the end would show as a difference.
    EXPECT_EQ(std::string(text.String(), size_t(text.TellMaxPut())), m_Folder.ReadFile("written.jqc"));
}

}  // namespace
