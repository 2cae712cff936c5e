/*
 * Exercises the text class from its byte counts up to path operations, with plain strings as the
 * expected results. Size includes the terminator and CharCount does not, and a text that holds
 * nothing has size 0, which is distinct from an empty string of size 1. The tests separate texts
 * that own a growing buffer from those laid over caller memory, which may be cut but not grown or
 * freed. Many inputs point into the text's own buffer or sit at a capacity edge, where the order
 * of copying and reallocating decides the result.
 */
#include "foundation/utltext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/pathtools.h"
#include "tests/support/runtimefixture.h"

namespace {

using UtlTextTest = RuntimeTest;

// ---- Construction and sizes -------------------------------------------------------------

TEST_F(UtlTextTest, EmptyTextNeedsNoMemoryAndReadsEmpty)
{
    CUtlText empty;
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.CharCount(), 0);
    ASSERT_NE(empty.Text(), nullptr);
    EXPECT_STREQ(empty.Text(), "");
    // The empty string read above must come from somewhere other than a heap block.
    EXPECT_EQ(LiveBlocksSinceStart(), 0);

    CUtlText terminatorOnly;
    terminatorOnly.SetText("");
    EXPECT_EQ(terminatorOnly.Size(), 1);
    EXPECT_STREQ(terminatorOnly.Text(), "");
    EXPECT_FALSE(terminatorOnly.IsEqual(empty)) << "size 1 and size 0 differ as bytes";

    // The cast selects the const char* constructor, and a null leaves size 0 rather than the 1
    // that "" gives.
    CUtlText fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Size(), 0);
}

TEST_F(UtlTextTest, GrowthDoublesFromThirtyTwoBytes)
{
    CUtlText text;
    std::vector<int> capacities;
    for (int i = 0; i < 200; ++i)
    {
        text.AppendChar(char('a' + i % 26));
        if (capacities.empty() || capacities.back() != text.NumAllocated())
            capacities.push_back(text.NumAllocated());
    }
    // A capacity of 32 holds 31 characters and the NUL, so the 32nd character causes the first
    // doubling. The full 201 bytes need 256.
    EXPECT_EQ(capacities, (std::vector<int>{32, 64, 128, 256}));
    EXPECT_EQ(text.CharCount(), 200);
    EXPECT_EQ(text.Size(), 201);
    EXPECT_EQ(text.Text()[200], '\0');

    text.SetText("short");
    EXPECT_EQ(text.NumAllocated(), 256) << "shrinking keeps the buffer";
    text.Purge();
    EXPECT_EQ(text.NumAllocated(), 0);
    EXPECT_EQ(text.Size(), 0);
}

TEST_F(UtlTextTest, ReserveGrowsToExactlyWhatIsAskedAndKeepsTheText)
{
    CUtlText text("kept");
    text.Reserve(1000);
    // An exact request is not rounded up to the next doubling, 1024.
    EXPECT_EQ(text.NumAllocated(), 1000);
    EXPECT_STREQ(text.Text(), "kept");
    text.Reserve(10);
    EXPECT_EQ(text.NumAllocated(), 1000) << "never shrinks";
    // 4 + 995 characters and the NUL make exactly 1000 bytes, the last size that fits.
    for (int i = 0; i < 995; ++i)
        text.AppendChar('x');
    EXPECT_EQ(text.NumAllocated(), 1000) << "no growth while it fits";
    EXPECT_EQ(text.CharCount(), 999);

    char memory[8] = "abc";
    // Eight bytes of memory, four of them already in use by "abc" and its NUL.
    CUtlText external(memory, sizeof(memory), 4);
    external.Reserve(100);
    EXPECT_EQ(external.NumAllocated(), 8) << "caller memory never grows";
    EXPECT_STREQ(external.Text(), "abc");
}

TEST_F(UtlTextTest, PositiveGrowSizeAllocatesInMultiples)
{
    // The initial 5 bytes are taken as given. Afterwards the step of 10 applies: 12 characters and
    // the NUL are 13 bytes, rounded up to 20.
    CUtlText text(10, 5);
    EXPECT_EQ(text.NumAllocated(), 5);
    EXPECT_EQ(text.Size(), 0);
    text.SetText("twelve chars");
    EXPECT_EQ(text.NumAllocated(), 20);
    EXPECT_STREQ(text.Text(), "twelve chars");
}

TEST_F(UtlTextTest, CopiesAreDeepAndDifferInHowMuchTheyTake)
{
    CUtlText source;
    // Six bytes: a, b, NUL, c, d and the literal's own NUL. The embedded NUL makes string copies
    // and byte copies come out differently.
    source.SetBytes("ab\0cd", 6);
    EXPECT_EQ(source.Size(), 6);

    CUtlText textCopy(source);
    EXPECT_EQ(textCopy.Size(), 3) << "the copy constructor stops at the first NUL";
    EXPECT_STREQ(textCopy.Text(), "ab");

    CUtlText byteCopy(source, CUtlText::BYTE_COPY);
    EXPECT_TRUE(byteCopy.IsEqual(source));

    CUtlText assigned;
    assigned = source;
    EXPECT_TRUE(assigned.IsEqual(source)) << "assignment takes the size over exactly";
    EXPECT_NE(assigned.Text(), source.Text());

    assigned = assigned;
    EXPECT_TRUE(assigned.IsEqual(source)) << "self-assignment keeps the bytes";

    char out[4] = {'x', 'x', 'x', 'x'};
    // The limit of 3 includes the embedded NUL, and the fourth byte must remain untouched.
    source.CopyBytesOut(out, 3);
    EXPECT_EQ(std::string(out, 4), std::string("ab\0x", 4));
}

TEST_F(UtlTextTest, TextsInAGrowableArrayAreCopiedAndDestroyed)
{
    CUtlDynArray<CUtlText> names;
    CUtlText first("first");
    names.AddToTail(first);
    names.AddToTail("second");
    // Inserting shifts or reallocates the elements while the argument still refers to one of them,
    // so the value must survive that move.
    names.InsertBefore(0, names[1]);  // an element of the array itself
    ASSERT_EQ(names.Count(), 3);
    EXPECT_STREQ(names[0].Text(), "second");
    EXPECT_STREQ(names[1].Text(), "first");
    EXPECT_NE(names[1].Text(), first.Text());
    // The two dropped elements must be destroyed here and the last one by Purge, or their buffers
    // would remain allocated.
    names.SetCount(1);
    names.Purge();
}

// ---- Caller memory ------------------------------------------------------------------------

TEST_F(UtlTextTest, CallerMemoryIsClampedNeverGrownOrFreed)
{
    char buffer[8];
    {
        CUtlText text(buffer, sizeof(buffer), 0);
        text.SetText("longer than eight");
        // Seven characters and the terminator fill the eight bytes, which is why the cut text ends
        // in the space after "longer".
        EXPECT_EQ(text.Size(), 8);
        EXPECT_STREQ(text.Text(), "longer ") << "cut to the memory, still terminated";
        EXPECT_EQ(text.Text(), buffer);

        text.SetText("ab");
        text.AppendCString("cdefghij");
        EXPECT_STREQ(text.Text(), "abcdefg");
        // The buffer is full, so the character is dropped and the terminator stays in place.
        text.AppendChar('z');
        EXPECT_STREQ(text.Text(), "abcdefg");
        text.Purge();
        EXPECT_EQ(text.NumAllocated(), 8) << "caller memory stays with the text";
    }
    EXPECT_EQ(LiveBlocksSinceStart(), 0);

    static const char fixed[] = "read only";
    CUtlText readOnly(fixed, int(sizeof(fixed)));
    EXPECT_EQ(readOnly.Size(), int(sizeof(fixed)));
    EXPECT_EQ(readOnly.Text(), fixed);
    EXPECT_TRUE(readOnly.EqualsCString("read only"));

    // A borrowed text is the string itself; its copies own their characters.
    char source[] = "borrowed";
    const CUtlText borrowed = CUtlText::Borrowed(source);
    EXPECT_EQ(borrowed.Text(), source);
    EXPECT_EQ(borrowed.Size(), int(sizeof(source)));
    EXPECT_EQ(borrowed.NumAllocated(), int(sizeof(source)));
    const CUtlText copy(borrowed);
    // Changing the source shows through the borrowed text but not in the copy, so the source has
    // to outlive a borrowed text.
    source[0] = 'B';
    EXPECT_STREQ(borrowed.Text(), "Borrowed");
    EXPECT_STREQ(copy.Text(), "borrowed");
    EXPECT_EQ(CUtlText::Borrowed(nullptr).Size(), 0);
    EXPECT_STREQ(CUtlText::Borrowed(nullptr).Text(), "");
    // Both have size 1. A text borrowed from null has size 0 and would not be equal to them.
    EXPECT_TRUE(CUtlText::Borrowed("").IsEqual(CUtlText("")));
}

// ---- Setting and appending ----------------------------------------------------------------

TEST_F(UtlTextTest, SetAndAppend)
{
    CUtlText text;
    // The count is in characters; the terminator is added on top, giving size 4.
    text.SetDirect("abcdef", 3);
    EXPECT_STREQ(text.Text(), "abc");
    EXPECT_EQ(text.Size(), 4);
    text.AppendChar('-').AppendCString("x").AppendText(CUtlText("yz"));
    EXPECT_STREQ(text.Text(), "abc-xyz");
    text.AppendCString(nullptr);
    EXPECT_STREQ(text.Text(), "abc-xyz");
    text.AppendInt(-42);
    text.AppendDouble(1.5);
    EXPECT_STREQ(text.Text(), "abc-xyz-421.5");
    // A count of 0 empties the text to size 0, where setting "" would leave size 1.
    text.SetDirect("abc", 0);
    EXPECT_EQ(text.Size(), 0);

    CUtlText fromEmpty;
    fromEmpty.AppendChar('q');
    EXPECT_EQ(fromEmpty.Size(), 2);
    CUtlText nothingAppended;
    nothingAppended.AppendCString("");
    EXPECT_EQ(nothingAppended.Size(), 1) << "appending nothing leaves only the terminator";

    CUtlText assigned;
    assigned = "value";
    EXPECT_TRUE(assigned.EqualsCString("value"));
    EXPECT_FALSE(assigned.EqualsCString("Value"));
}

TEST_F(UtlTextTest, BytesFromTheTextsOwnBufferSurviveGrowth)
{
    CUtlText text("hello world");
    // Source and destination overlap in one buffer: "world" and its NUL move from offset 6 to 0.
    text.SetBytes(text.Text() + 6, 6);
    EXPECT_STREQ(text.Text(), "world") << "overlapping move";

    CUtlText doubled("0123456789abcdefghij");  // 21 bytes of 32
    // 20 + 20 characters and the NUL need 41 bytes, more than 32, so the buffer is replaced while
    // the argument still points into the old one. The append after it needs 81 bytes and outgrows
    // 64 in the same way.
    doubled.AppendCString(doubled.Text());
    EXPECT_STREQ(doubled.Text(), "0123456789abcdefghij0123456789abcdefghij");
    doubled.AppendText(doubled);
    EXPECT_EQ(doubled.CharCount(), 80);

    CUtlText shifted("abcdef");
    shifted.SetText(shifted.Text() + 2);
    EXPECT_STREQ(shifted.Text(), "cdef");
    shifted.SetDirect(shifted.Text() + 1, 2);
    EXPECT_STREQ(shifted.Text(), "de");
}

TEST_F(UtlTextTest, AssignFormattedCutsLongResults)
{
    CUtlText text;
    EXPECT_EQ(text.AssignFormatted("%s-%d", "item", 7), 6);
    EXPECT_STREQ(text.Text(), "item-7");

    const std::string longText(5000, 'w');
    // A cut result returns 4095, one more than the longest text stored. Callers can tell a cut
    // that way, since an uncut text of 4094 characters returns 4094.
    EXPECT_EQ(text.AssignFormatted("%s", longText.c_str()), 4095);
    EXPECT_EQ(text.CharCount(), 4094);

    EXPECT_EQ(text.AssignFormatted("%s", std::string(4094, 'v').c_str()), 4094) << "the longest uncut text";
    EXPECT_EQ(text.CharCount(), 4094);
}

TEST_F(UtlTextTest, DerivedTexts)
{
    const CUtlText text("Line one\nLine two");
    EXPECT_STREQ(text.WithCharReplaced('\n', ' ').Text(), "Line one Line two");
    EXPECT_STREQ(text.Concat("!").Text(), "Line one\nLine two!");
    EXPECT_STREQ((text + "?").Text(), "Line one\nLine two?");
    EXPECT_STREQ(text.Text(), "Line one\nLine two") << "the source is unchanged";

    CUtlText lower("MiXeD");
    lower.ToLower();
    EXPECT_STREQ(lower.Text(), "mixed");

    struct Case { const char* text; const char* trimmed; int size; };
    // One separator at most is removed, of either kind, and the size shrinks with it: "a//" goes
    // from 4 bytes to 3.
    const Case cases[] = {{"a//", "a/", 3}, {"/", "", 1}, {"a\\", "a", 2}, {"a", "a", 2}};
    for (const Case& c : cases)
    {
        CUtlText path(c.text);
        path.TrimTrailingSeparator();
        EXPECT_STREQ(path.Text(), c.trimmed) << c.text;
        EXPECT_EQ(path.Size(), c.size) << c.text;
    }
    CUtlText empty;
    empty.TrimTrailingSeparator();
    EXPECT_EQ(empty.Size(), 0);
}

// ---- Slicing and patterns -------------------------------------------------------------------

TEST_F(UtlTextTest, SliceLeftAndRight)
{
    const CUtlText text("abcdef");
    struct Case { int start; int end; const char* expected; };
    // The end is exclusive and negative positions count from the end: {1, -1} on six characters
    // runs from 1 up to 5.
    const Case cases[] = {
        {1, -1, "bcde"},
        {-1, INT_MAX, "f"},
        {2, INT_MAX, "cdef"},
        {0, 100, "abcdef"},      // a large end is clamped to the length
        {-6, INT_MAX, ""},       // -length wraps to length
        {4, 2, ""},
        {INT_MIN, INT_MAX, "ef"},   // 2^31 mod 6 is 2
    };
    for (const Case& c : cases)
        EXPECT_STREQ(text.Slice(c.start, c.end).Text(), c.expected) << c.start << ", " << c.end;

    // Left(n) behaves as a slice from 0 to n, so -1 drops the last character. Right(n) matches a
    // slice starting at -n, so 0 gives the whole text and 6, the full length, wraps to nothing.
    EXPECT_STREQ(text.Left(3).Text(), "abc");
    EXPECT_STREQ(text.Left(-1).Text(), "abcde");
    EXPECT_STREQ(text.Right(2).Text(), "ef");
    EXPECT_STREQ(text.Right(0).Text(), "abcdef");
    EXPECT_STREQ(text.Right(6).Text(), "");
    EXPECT_STREQ(text.Right(INT_MIN).Text(), "");
    EXPECT_EQ(text.Slice(3, 3).Size(), 1) << "an empty slice is a text built from \"\"";

    const CUtlText empty;
    // Negative positions are reduced modulo the length, so the empty text has to be handled before
    // that step.
    EXPECT_STREQ(empty.Slice(-1, -2).Text(), "") << "no division by the empty length";
    EXPECT_STREQ(empty.Right(3).Text(), "");
    EXPECT_STREQ(empty.Left(-3).Text(), "");
}

TEST_F(UtlTextTest, MatchesPattern)
{
    struct Case { const char* text; const char* pattern; int flags; bool matches; };
    // The whole text must match. After a star, the piece that follows is taken at its first
    // occurrence: "a*bc" on "abcbc" takes the bc at 1 and fails on the bc left over. With the
    // directory flag a star does not cross a '/', so the last pattern needs one star for props and
    // another for cube.
    const Case cases[] = {
        {"abc", "a*c", CUtlText::PATTERN_DIRECTORY_CONFINED, true},
        {"ab/c", "a*c", CUtlText::PATTERN_DIRECTORY_CONFINED, false},
        {"ab/c", "a*c", 0, true},
        {"ab/c", "a*/c", CUtlText::PATTERN_DIRECTORY_CONFINED, true},   // a piece may start at the '/'
        {"aba", "*a", 0, false},       // the leftmost a is taken: no backtracking
        {"abcbc", "a*bc", 0, false},
        {"abc", "a*", 0, true},
        {"x.txt", "*.txt", 0, true},
        {"x.txt.bak", "*.txt", 0, false},
        {"abc", "**c", 0, true},
        {"abc", "abc", 0, true},
        {"abcd", "abc", 0, false},
        {"ab", "abc", 0, false},
        {"ABC", "abc", 0, false},
        {"", "", 0, true},
        {"", "*", 0, true},
        {"x", "", 0, false},
        {"models/props/cube.mdl", "models/*/*.mdl", CUtlText::PATTERN_DIRECTORY_CONFINED, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CUtlText(c.text).MatchesPattern(CUtlText(c.pattern), c.flags), c.matches)
            << c.text << " ~ " << c.pattern << " flags " << c.flags;
    }
}

// ---- Paths ---------------------------------------------------------------------------------

TEST_F(UtlTextTest, PathOperations)
{
    // Joining also turns the backslash into a forward slash, besides adding the separator.
    EXPECT_STREQ(CUtlText::PathJoin("dir\\sub", "f.txt").Text(), "dir/sub/f.txt");

    struct StripCase { const char* path; const char* stripped; };
    // A trailing separator does not count as a level of its own: "a/b/" loses b. A name without a
    // separator gives ".", while one directly under the root gives an empty text.
    const StripCase strips[] = {{"a/b/c", "a/b"}, {"a/b/", "a"}, {"abc", "."}, {"/abc", ""}, {"", ""}};
    for (const StripCase& c : strips)
    {
        CUtlText stripped = CUtlText(c.path).StripLastDir();
        EXPECT_STREQ(stripped.Text(), c.stripped) << c.path;
        // The size must follow the cut, with one byte for the terminator, even when nothing is
        // left.
        EXPECT_EQ(stripped.Size(), int(strlen(c.stripped)) + 1) << c.path;
    }

    EXPECT_STREQ(CUtlText("a/b.txt").UnqualifiedFileName().Text(), "b.txt");
    // Each ".." takes one directory off the base: b goes and x joins /a. Below, a base of one
    // directory cannot supply two, and the result is empty.
    EXPECT_STREQ(CUtlText("../x").AbsolutePath("/a/b").Text(), "/a/x");
    EXPECT_STREQ(CUtlText("../../x").AbsolutePath("/a").Text(), "") << "above the root";
}

}  // namespace
