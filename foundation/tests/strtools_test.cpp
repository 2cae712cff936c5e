/*
 * Runs the bounded string helpers through copying, comparison, search, replacement, number parsing
 * and printing, slicing and splitting, and pins down their exact results at the edges. Many tests
 * loop over a local table of inputs and expected results, and stream the input into the failure
 * message so that the failing row can be identified. Buffers are often larger than the capacity
 * passed in and pre-filled with a marker, which exposes a missing terminator or a write past the
 * end. Text that a helper allocates is owned by the test, which releases it with delete[].
 */
#include "foundation/strtools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

using StrToolsTest = RuntimeTest;

// Reduces a result to -1, 0 or 1, for a comparison where just the sign is checked and not the size
// of the difference.
int Sign(int value) { return (value > 0) - (value < 0); }

// Copies the pieces into std::string so that EXPECT_EQ compares their text and not their
// addresses, and can print both lists on a mismatch.
std::vector<std::string> Pieces(const CSplitText& split)
{
    std::vector<std::string> pieces;
    for (int i = 0; i < split.Count(); ++i)
        pieces.push_back(split[i]);
    return pieces;
}

// ---- Bounded copy, append and format -------------------------------------------

TEST_F(StrToolsTest, CopyBoundedTruncatesTerminatesAndZeroFills)
{
    struct Case { const char* src; int size; const char* expected; };
    const Case cases[] = {
        {"abcdef", 4, "abc"},
        {"abc", 4, "abc"},      // exact fit
        {"abc", 1, ""},
        {"", 4, ""},
        {nullptr, 4, ""},       // null source reads as empty
    };
    for (const Case& c : cases)
    {
        // Must stay larger than the largest size in the table, because the check after the copy
        // reads buffer[c.size].
        char buffer[8];
        memset(buffer, 'x', sizeof(buffer));
        V_CopyBounded(buffer, c.src, c.size);
        EXPECT_STREQ(buffer, c.expected) << (c.src ? c.src : "(null)") << " into " << c.size;
        // Starts at the terminator: "abc" into 4 checks index 3 alone, while "" into 4 checks
        // indexes 0 to 3.
        for (int i = V_SafeLength(c.expected); i < c.size; ++i)
            EXPECT_EQ(buffer[i], '\0') << "the rest is zero-filled";
        EXPECT_EQ(buffer[c.size], 'x') << "nothing is written past the capacity";
    }

    char untouched[2] = {'q', '\0'};
    V_CopyBounded(untouched, "abc", 0);
    EXPECT_STREQ(untouched, "q") << "a zero capacity writes nothing";
}

TEST_F(StrToolsTest, AppendBoundedStopsAtCapacity)
{
    struct Case { const char* dest; int size; const char* src; int maxChars; const char* expected; };
    // A maxChars of -1 leaves capacity as the sole limit. In the first row 6 bytes hold 3
    // characters and a terminator, so there is room for two more, "de". With a maxChars of 1, that
    // limit is reached first.
    const Case cases[] = {
        {"abc", 6, "defgh", -1, "abcde"},
        {"abc", 6, "defgh", 1, "abcd"},
        {"abc", 6, "defgh", 0, "abc"},
        {"abc", 4, "d", -1, "abc"},     // dest already fills its buffer
        {"", 6, "defgh", -1, "defgh"},
        {"ab", 8, "", -1, "ab"},
        {"ab", 8, "cd", 5, "abcd"},      // maxChars above the length
    };
    for (const Case& c : cases)
    {
        char buffer[16];
        memset(buffer, 'x', sizeof(buffer));
        // Copied after the fill, so the bytes behind the terminator still hold the marker when the
        // append runs.
        strcpy(buffer, c.dest);
        V_AppendBounded(buffer, c.src, c.size, c.maxChars);
        EXPECT_STREQ(buffer, c.expected) << c.dest << " + " << c.src << " in " << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "nothing is written past the capacity";
    }
}

TEST_F(StrToolsTest, AppendBoundedToItselfDoublesTheText)
{
    // The first appended character lands on the terminator of the source, which is the same text.
    // A loop that copied until it met that terminator would miss it, so the source length has to
    // be settled before writing. The result takes 7 of the 8 bytes.
    char buffer[8] = "abc";
    V_AppendBounded(buffer, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "abcabc");
}

TEST_F(StrToolsTest, WideCopyAndAppendCountCapacityInBytes)
{
    wchar_t buffer[6];
    wmemset(buffer, L'x', 6);
    // The sizes assume a four-byte wchar_t: 16 bytes are four characters, three of text and the
    // terminator. The append below then gets 20 bytes, which leaves room for just one more
    // character behind "abc".
    V_WideCopyBounded(buffer, L"abcdef", 4 * 4);
    EXPECT_STREQ(buffer, L"abc");
    EXPECT_EQ(buffer[4], L'x');

    V_WideAppendBounded(buffer, L"defgh", 5 * 4);
    EXPECT_STREQ(buffer, L"abcd");
    EXPECT_EQ(buffer[5], L'x');

    // 7 / 4 rounds down to one character, and the terminator takes it.
    V_WideCopyBounded(buffer, L"ab", 7);  // a partial character does not count
    EXPECT_STREQ(buffer, L"");
}

TEST_F(StrToolsTest, FormatBoundedReturnsTheUntruncatedLength)
{
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    // Three characters are stored but 10 is returned, so a caller detects truncation by a result
    // that is not below the capacity.
    EXPECT_EQ(V_FormatBounded(buffer, 4, "%s", "0123456789"), 10);
    EXPECT_STREQ(buffer, "012");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(V_FormatBounded(buffer, 8, "%d-%d", 1, 2), 3);
    EXPECT_STREQ(buffer, "1-2");
}

TEST_F(StrToolsTest, WideFormatBoundedTerminatesOnOverflow)
{
    wchar_t buffer[4];
    // Unlike the narrow version, overflow returns the capacity, 4, and not the full length of 6.
    // The test checks the terminator but leaves the text before it open.
    EXPECT_EQ(V_WideFormatBounded(buffer, 4, L"%ls", L"abcdef"), 4);
    EXPECT_EQ(buffer[3], L'\0');
    EXPECT_EQ(V_WideFormatBounded(buffer, 4, L"%d", 12), 2);
    EXPECT_STREQ(buffer, L"12");
}

TEST_F(StrToolsTest, CFmtStrKeepsAtMost254Characters)
{
    CFmtStrN<256> small("%s=%d", "value", 42);
    EXPECT_STREQ(small.Get(), "value=42");
    EXPECT_EQ(small.Length(), 8);

    // 300 characters exceed the limit. The usable length is two below the template argument, 256 -
    // 2 = 254, and Length() reports what was kept and not what was asked for.
    std::string longText(300, 'z');
    CFmtStrN<256> cut("%s", longText.c_str());
    EXPECT_EQ(cut.Length(), 254);
    EXPECT_EQ(std::string(cut), std::string(254, 'z'));
}

// ---- Comparison ------------------------------------------------------------------

TEST_F(StrToolsTest, ComparisonsFoldOnlyAsciiAndTreatNullsInOrder)
{
    // A null sorts before any text and equals another null, so callers can compare optional
    // strings without a check of their own.
    EXPECT_EQ(V_CompareNoCase(nullptr, nullptr), 0);
    EXPECT_EQ(V_CompareNoCase(nullptr, "x"), -1);
    EXPECT_EQ(V_CompareNoCase("x", nullptr), 1);
    EXPECT_EQ(V_CompareNoCase("HeLLo", "hello"), 0);
    EXPECT_LT(V_CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(V_CompareNoCase("abcd", "ABC"), 0);

    struct Case { const char* a; const char* b; int count; int exact; int noCase; };
    // The exact and noCase columns hold precise values, not just signs. "abc" against "ABC" gives
    // 1 in the exact comparison because 'a' is 97 and 'A' is 65. Equal texts with a count of 10
    // must end at their shared terminator. In the last row "\x80" is -128 as a signed char and
    // sorts below 'a'; an unsigned comparison would turn the result round.
    const Case cases[] = {
        {"abc", "abd", 2, 0, 0},
        {"abc", "abd", 3, -1, -1},
        {"abc", "ABC", 3, 1, 0},
        {"ab", "abc", 3, -1, -1},   // a terminator against a character is a difference
        {"ab", "ab", 10, 0, 0},
        {"x", "y", 0, 0, 0},
        {"\x80", "a", 1, -1, -1},   // signed characters
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(V_CompareN(c.a, c.b, c.count), c.exact) << c.a << " vs " << c.b;
        EXPECT_EQ(V_CompareNoCaseN(c.a, c.b, c.count), c.noCase) << c.a << " vs " << c.b;
    }

    EXPECT_EQ(V_CompareCaseFold("Abc", "Abc"), 0);
    // Texts that differ just in case are not equal here. The result is 1 although 'A' has the
    // lower code, so this is not the order of a plain comparison. In the next check the letters
    // themselves differ, and 'c' before 'd' decides.
    EXPECT_EQ(V_CompareCaseFold("Abc", "aBC"), 1);
    EXPECT_EQ(V_CompareCaseFold("Abc", "abd"), -1);
    EXPECT_EQ(V_WideCompare(L"ab", L"ab"), 0);
    EXPECT_EQ(V_WideCompare(L"ab", L"ac"), -1);
    EXPECT_EQ(Sign(V_Compare("a", "b")), -1);
}

TEST_F(StrToolsTest, CaseConversionInPlace)
{
    // An array and not a pointer to a literal, since the conversion writes into the text. Both
    // calls return their argument, which lets the result be checked directly, and the second one
    // starts from the text lowered by the first.
    char text[] = "MiXeD 1";
    EXPECT_STREQ(V_LowerInPlace(text), "mixed 1");
    EXPECT_STREQ(V_UpperInPlace(text), "MIXED 1");
    EXPECT_EQ(V_LowerInPlace(nullptr), nullptr);

    wchar_t wide[] = L"AbC";
    EXPECT_STREQ(V_WideLowerInPlace(wide), L"abc");
    EXPECT_STREQ(V_WideUpperInPlace(wide), L"ABC");

    char bounded[] = "ABCDEF";
    // The terminator goes to index 3, so "DEF" is lost and not merely left in upper case.
    V_LowerBounded(bounded, 4);
    EXPECT_STREQ(bounded, "abc") << "at most size - 1 characters, then terminated";
    char shortText[] = "AB";
    // The array has three bytes but the size says 8, so the conversion has to stop at the text's
    // own terminator.
    V_LowerBounded(shortText, 8);
    EXPECT_STREQ(shortText, "ab");
}

// ---- Search --------------------------------------------------------------------------

TEST_F(StrToolsTest, FindSubstringNoCase)
{
    struct Case { const char* haystack; const char* needle; int index; };
    // An index of -1 stands for a null result. An empty needle finds nothing, whereas strstr would
    // return the start of the text. In "aaab" the match that starts at index 0 fails on its third
    // character, and the search must resume at index 1, not behind the characters already
    // compared.
    const Case cases[] = {
        {"xabcx", "ABC", 1},
        {"xabcx", "", -1},
        {"", "a", -1},
        {nullptr, "a", -1},
        {"abc", nullptr, -1},
        {"aaab", "AAB", 1},
        {"abc", "abcd", -1},
        {"a[b", "[B", 1},   // only letters fold
    };
    for (const Case& c : cases)
    {
        const char* hit = V_FindSubstringNoCase(c.haystack, c.needle);
        EXPECT_EQ(hit ? int(hit - c.haystack) : -1, c.index)
            << (c.haystack ? c.haystack : "(null)") << " / " << (c.needle ? c.needle : "(null)");
    }

    const char* text = "xxabc";
    // "abc" covers indexes 2 to 4, so a count of 5 just includes it and a count of 4 cuts off its
    // last letter.
    EXPECT_EQ(V_FindSubstringNoCaseN(text, "ABC", 5), text + 2);
    EXPECT_EQ(V_FindSubstringNoCaseN(text, "ABC", 4), nullptr) << "the occurrence must lie wholly within count";
    EXPECT_EQ(V_FindSubstringNoCaseN(text, "x", 0), nullptr);
}

TEST_F(StrToolsTest, CharacterAndPrefixSearch)
{
    const char* path = "a/b/c";
    EXPECT_EQ(V_FindLastChar(path, '/'), path + 3);
    // This differs from strrchr, which returns a pointer to the terminator when asked for '\0'.
    EXPECT_EQ(V_FindLastChar(path, '\0'), nullptr) << "the terminator is never found";
    EXPECT_EQ(V_FindLastChar(nullptr, 'a'), nullptr);

    // The count covers indexes 0 to 2: 'b' at 2 is the last character inside it and 'c' at 4 is
    // outside.
    EXPECT_EQ(V_FindCharN(path, 'b', 3), path + 2);
    EXPECT_EQ(V_FindCharN(path, 'c', 3), nullptr);
    // The search ends at the terminator even though the count goes far beyond the two characters.
    EXPECT_EQ(V_FindCharN("ab", 'z', 100), nullptr);

    const char* key = "Models/props";
    // The result points into key itself, seven characters in, so it is valid just as long as key
    // is.
    EXPECT_EQ(V_StringAfterPrefixNoCase(key, "models/"), key + 7);
    EXPECT_EQ(V_StringAfterPrefixNoCase(key, "materials/"), nullptr);
    EXPECT_EQ(V_StringAfterPrefix(key, "models/"), nullptr);
    EXPECT_EQ(V_StringAfterPrefix(key, "Models/"), key + 7);
    EXPECT_EQ(V_StringAfterPrefix("ab", "abc"), nullptr);
}

// ---- Replace and duplicate ---------------------------------------------------------------

TEST_F(StrToolsTest, ReplaceAll)
{
    struct Case {
        const char* src; const char* find; const char* replace; int size; bool caseSensitive;
        const char* expected; bool fits;
    };
    // A replacement goes in whole or not at all: with 5 bytes, 'x', "bbbb" and a terminator would
    // need 6, so the output ends after "x". Unreplaced text is instead cut at the last character
    // that fits: "xbxxx" needs 6 bytes and becomes "xbxx".
    const Case cases[] = {
        {"Path/To/FILE.txt", "file", "name", 64, false, "Path/To/name.txt", true},
        {"Path/To/FILE.txt", "file", "name", 64, true, "Path/To/FILE.txt", true},
        {"aaa", "a", "aa", 64, true, "aaaaaa", true},      // replacements are not searched again
        {"abc", "", "x", 64, true, "abc", true},           // an empty find matches nothing
        {"xax", "a", "bbbb", 5, true, "x", false},         // the replacement does not fit
        {"xaxxx", "a", "b", 5, true, "xbxx", false},       // the rest is cut
        {"xaxx", "a", "b", 5, true, "xbxx", true},         // exact fit
    };
    for (const Case& c : cases)
    {
        char out[64];
        memset(out, 'q', sizeof(out));
        // A false result still leaves terminated text in out, which the next line checks in each
        // row.
        EXPECT_EQ(V_ReplaceAll(c.src, c.find, c.replace, out, c.size, c.caseSensitive), c.fits) << c.src;
        EXPECT_STREQ(out, c.expected) << c.src;
    }
}

TEST_F(StrToolsTest, DuplicateNCopiesAtMostCountCharacters)
{
    char* all = V_DuplicateN("hello");
    char* some = V_DuplicateN("hello", 2);
    // A null source still yields an empty string that has to be deleted like the others.
    char* none = V_DuplicateN(nullptr, 3);
    EXPECT_STREQ(all, "hello");
    EXPECT_STREQ(some, "he");
    EXPECT_STREQ(none, "");
    delete[] all;
    delete[] some;
    delete[] none;
}

// ---- Numbers -------------------------------------------------------------------------------

TEST_F(StrToolsTest, ParseInt64)
{
    struct Case { const char* text; int64_t value; };
    // Parsing stops at the first character that does not belong to the number, so "-12abc" gives
    // -12. A quote yields the code of the character behind it. Unlike strtoll, a leading '+' or
    // blank is not skipped and gives 0. The magnitude of INT64_MIN is one above INT64_MAX, so it
    // cannot be built as a positive int64_t and then negated.
    const Case cases[] = {
        {"0x1F", 31},
        {"0XfF", 255},
        {"-12abc", -12},
        {"'A", 65},
        {"-'A", -65},
        {"+5", 0},
        {" 5", 0},
        {"-0x10", -16},
        {"", 0},
        {"abc", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V_ParseInt64(c.text), c.value) << c.text;
    EXPECT_EQ(V_ParseInt64(nullptr), 0);
    EXPECT_EQ(V_ParseUInt64("18446744073709551615"), UINT64_MAX);
    // The minus sign is not accepted, so the result is 0 and not a value wrapped round to the top
    // of the range.
    EXPECT_EQ(V_ParseUInt64("-5"), 0u);
    EXPECT_EQ(V_ParseUInt64("0x10"), 16u);
}

TEST_F(StrToolsTest, ParseFloat)
{
    struct Case { const char* text; float value; };
    // In "1.2.3" the digits run together as 123 and the last '.' decides the scale: one digit
    // follows it, which gives 12.3. In "25e-1" the exponent moves the mark one place left. Hex and
    // quoted characters work as in the integer parser.
    const Case cases[] = {
        {"1.5e2", 150.0f},
        {"2.50", 2.5f},
        {"1E5", 1.0f},          // only a lower-case e starts an exponent
        {"1e5", 100000.0f},
        {"25e-1", 2.5f},
        {"-3.25", -3.25f},
        {".5", 0.5f},
        {"1.2.3", 12.3f},       // a later '.' moves the mark
        {"0x10", 16.0f},
        {"'A", 65.0f},
        {"7 apples", 7.0f},
        {"+1", 0.0f},
        {"", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(V_ParseFloat(c.text), c.value) << c.text;
    EXPECT_EQ(V_ParseFloat(nullptr), 0.0f);
}

TEST_F(StrToolsTest, TrimTrailingZeros)
{
    struct Case { const char* text; const char* expected; };
    // Zeros go just from behind a decimal point, so "100" stays as it is. When nothing is left
    // behind the point, the point goes too, as in "2.0".
    const Case cases[] = {
        {"1.500", "1.5"}, {"2.0", "2"}, {"100", "100"}, {"0.000", "0"}, {"10.01", "10.01"},
    };
    for (const Case& c : cases)
    {
        char buffer[16];
        strcpy(buffer, c.text);
        V_TrimTrailingZeros(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.text;
    }
}

TEST_F(StrToolsTest, PrettifyMemoryPicksTheUnitAndGroupsDigits)
{
    struct Case { float bytes; int decimals; bool powersOfTwo; const char* expected; };
    // Divisors are powers of 1000 or of 1024, depending on the flag. A whole result drops its
    // decimals: 5000000 / 1000000 prints as "5 MB" even with one decimal asked for, while 1.5 with
    // two decimals keeps its zero as "1.50". MB is still used for 2^40 bytes, which gives 2^40 /
    // 2^20 = 1,048,576.
    const Case cases[] = {
        {999.0f, 2, false, "999 bytes"},
        {1000.0f, 2, false, "1,000 bytes"},   // above, not at, a divisor changes the unit
        {1500.0f, 2, false, "1.50 KB"},
        {2048.0f, 0, true, "2 KB"},
        {5000000.0f, 1, false, "5 MB"},
        {1572864.0f, 1, true, "1.5 MB"},
        {1099511627776.0f, 0, true, "1,048,576 MB"},
        {1234.5f, -3, false, "1 KB"},          // negative decimals count as none
    };
    for (const Case& c : cases)
        EXPECT_STREQ(V_PrettifyMemory(c.bytes, c.decimals, c.powersOfTwo), c.expected) << c.bytes;
}

TEST_F(StrToolsTest, PrettifyNumberGroupsDigitsAndRotatesEightBuffers)
{
    struct Case { int64_t value; const char* expected; };
    // INT64_MIN has no positive counterpart in int64_t, so its digits cannot be had by simply
    // negating it.
    const Case cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1234567, "-1,234,567"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(V_PrettifyNumber(c.value), c.expected);

    // The returned pointer refers to a shared buffer that later calls overwrite. This call and the
    // seven in the loop use all eight buffers, and the call with 3 comes back to the first. A
    // caller who needs the text for longer must copy it.
    const char* first = V_PrettifyNumber(1);
    for (int i = 0; i < 7; ++i)
        V_PrettifyNumber(2);
    EXPECT_STREQ(first, "1") << "a result survives seven more calls";
    V_PrettifyNumber(3);
    EXPECT_STREQ(first, "3") << "the eighth reuses its buffer";
}

// ---- Slicing -------------------------------------------------------------------------------

TEST_F(StrToolsTest, SliceLeftAndRight)
{
    struct Case { const char* text; int start; int end; const char* expected; };
    // A negative index counts back from the end: -1 in six characters is 5, so [1, -1) is "bcde".
    // An end of 8 becomes 8 mod 6 = 2. INT_MIN cannot be negated as an int; its remainder of 2
    // gives start 6 - 2 = 4, and with end 5 that leaves "e". A start behind the end gives an empty
    // result.
    const Case slices[] = {
        {"abcdef", 1, -1, "bcde"},
        {"abcdef", -2, 6, "ef"},
        {"abcdef", -6, 6, ""},      // -length wraps to length
        {"abcdef", 0, 8, "ab"},     // an end past the length wraps around
        {"abcdef", 6, 6, ""},
        {"abcdef", 4, 2, ""},
        {"abcdef", INT_MIN, -1, "e"},     // 2^31 mod 6 is 2
        {"", -1, 3, ""},            // no division by the empty length
        {"", 0, -5, ""},
    };
    for (const Case& c : slices)
    {
        // The old text makes sure that an empty slice is really written and not just skipped.
        char out[16] = "junk";
        V_StrSlice(c.text, c.start, c.end, out, sizeof(out));
        EXPECT_STREQ(out, c.expected) << c.text << " [" << c.start << ", " << c.end << ")";
    }

    char out[4];
    V_StrSlice("abcdef", 0, 6, out, sizeof(out));
    EXPECT_STREQ(out, "abc") << "bounded by the output size";

    struct SideCase { const char* text; int count; const char* left; const char* right; };
    // The two sides treat their count differently. Left wraps a count above the length, so 9
    // becomes 3 and gives "abc", while right returns the whole text. A negative count drops
    // characters from the far side: -1 leaves "abcde" on the left and "bcdef" on the right. A
    // right count of 0 returns the whole text, not an empty one.
    const SideCase sides[] = {
        {"abcdef", 3, "abc", "def"},
        {"abcdef", 0, "", "abcdef"},
        {"abcdef", 6, "abcdef", "abcdef"},
        {"abcdef", 9, "abc", "abcdef"},
        {"abcdef", -1, "abcde", "bcdef"},
        {"", -1, "", ""},
        {"ab", INT_MIN, "ab", ""},
    };
    for (const SideCase& c : sides)
    {
        char left[16] = "junk";
        char right[16] = "junk";
        V_StrLeft(c.text, c.count, left, sizeof(left));
        V_StrRight(c.text, c.count, right, sizeof(right));
        EXPECT_STREQ(left, c.left) << c.text << " left " << c.count;
        EXPECT_STREQ(right, c.right) << c.text << " right " << c.count;
    }
}

// ---- Splitting -------------------------------------------------------------------------------

TEST_F(StrToolsTest, SplitTextDropsEmptyPieces)
{
    struct Case { const char* text; std::vector<const char*> separators; std::vector<std::string> pieces; };
    // Order in the separator list matters when one is a prefix of another. With "-" listed first,
    // "a-+b" is cut at the '-' and the '+' stays in the next piece. In the "one||two|three" row
    // the order would not show, because splitting "||" twice at "|" just adds an empty piece,
    // which is dropped.
    const std::vector<Case> cases = {
        {"a,,b", {","}, {"a", "b"}},
        {"a, B", {",", " "}, {"a", "B"}},
        {"xAy", {"a"}, {"x", "y"}},                 // separators match case-insensitively
        {",a,", {","}, {"a"}},
        {"", {","}, {}},
        {",,,", {","}, {}},
        {"abc", {""}, {"abc"}},                     // an empty separator never matches
        {"a-+b", {"-+", "-"}, {"a", "b"}},          // at one position the first listed wins
        {"a-+b", {"-", "-+"}, {"a", "+b"}},
        {"one||two|three", {"||", "|"}, {"one", "two", "three"}},
        {"k1 = v1", {" = "}, {"k1", "v1"}},
    };
    for (const Case& c : cases)
    {
        CSplitText split(c.text, c.separators.data(), int(c.separators.size()));
        EXPECT_EQ(Pieces(split), c.pieces) << c.text;
    }
    CSplitText single("left right", " ");
    EXPECT_EQ(Pieces(single), (std::vector<std::string>{"left", "right"}));
}

TEST_F(StrToolsTest, SplitTextCopiesAreSeparateBlocks)
{
    CUtlDynArray<char*> pieces;
    V_SplitTextCopies("a;b;;c", ";", pieces);
    // An assertion and not an expectation, because the lines below index the array and must not
    // run if pieces are missing.
    ASSERT_EQ(pieces.Count(), 3);
    EXPECT_STREQ(pieces[0], "a");
    EXPECT_STREQ(pieces[1], "b");
    EXPECT_STREQ(pieces[2], "c");
    // Each piece is freed by itself. The array keeps the dead pointers until the next split
    // empties it, so that emptying must drop them without freeing them again.
    for (int i = 0; i < pieces.Count(); ++i)
        delete[] pieces[i];

    const char* separators[] = {";", ","};
    V_SplitTextCopies("x,y", separators, 2, pieces);
    ASSERT_EQ(pieces.Count(), 2) << "the array is emptied before the split";
    EXPECT_STREQ(pieces[1], "y");
    for (int i = 0; i < pieces.Count(); ++i)
        delete[] pieces[i];
    pieces.Purge();
}

}  // namespace
