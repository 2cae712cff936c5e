/*
 * Checks conversions between multibyte, wide, UCS-2 and UTF-8 text, then hex, escaping, list
 * parsing, strided copies, CRLF collapsing and line-break rules. Capacities of wide and UCS-2
 * outputs are passed in bytes, and the expected numbers assume a four-byte wchar_t. The meaning of
 * a result varies: some conversions return a character or byte count, while those from UCS-2
 * return the room left in the output. Multibyte results depend on the process locale, so non-ASCII
 * checks there run under a scoped UTF-8 locale that is put back afterwards.
 */
#include "foundation/textencoding.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

using TextEncodingTest = RuntimeTest;

// Runs the test body in the UTF-8 locale and restores the previous one.
class ScopedUtf8Locale
{
public:
    // Passing null just queries the locale. The name is copied into a std::string because a later
    // setlocale call may overwrite the text it returned. The second call returns null if the
    // locale is not available, which makes m_Active false and leaves the old locale in force.
    ScopedUtf8Locale() : m_Previous(setlocale(LC_CTYPE, nullptr)) { m_Active = setlocale(LC_CTYPE, "C.UTF-8"); }
    // Runs even when an ASSERT leaves the test early, so the process-wide locale does not leak
    // into later tests.
    ~ScopedUtf8Locale() { setlocale(LC_CTYPE, m_Previous.c_str()); }
    bool Active() const { return m_Active; }

private:
    std::string m_Previous;
    bool m_Active;
};

// ---- Multibyte and wide text ---------------------------------------------------------------

TEST_F(TextEncodingTest, MultiByteToWideIsBoundedAndTerminated)
{
    struct Case { const char* src; int destBytes; const wchar_t* expected; int result; };
    const Case cases[] = {
        {"abc", 16, L"abc", 3},
        {"abcdef", 16, L"abc", 3},   // four characters of room, one kept for the terminator
        {"", 16, L"", 0},
        {nullptr, 16, L"", 0},
    };
    for (const Case& c : cases)
    {
        // Both versions get the same input and must agree. Eight elements leave the one at
        // destBytes / 4 = 4 readable for the check past the capacity.
        wchar_t plain[8];
        wchar_t terminated[8];
        wmemset(plain, L'x', 8);
        wmemset(terminated, L'x', 8);
        EXPECT_EQ(V_MultiByteToWide(c.src, 0, plain, c.destBytes), c.result);
        EXPECT_EQ(V_MultiByteToWideTerminated(c.src, terminated, c.destBytes), c.result);
        EXPECT_STREQ(plain, c.expected);
        EXPECT_STREQ(terminated, c.expected);
        EXPECT_EQ(plain[c.destBytes / 4], L'x') << "nothing is written past the capacity";
    }

    wchar_t tiny[1] = {L'x'};
    // Not even a terminator is written, so after such a call the buffer cannot be read as text.
    EXPECT_EQ(V_MultiByteToWideTerminated("abc", tiny, 3), 0);
    EXPECT_EQ(tiny[0], L'x') << "less than one wide character of room writes nothing";
}

TEST_F(TextEncodingTest, WideToMultiByteNeverSplitsACharacter)
{
    char out[8];
    EXPECT_EQ(V_WideToMultiByte(L"abc", 0, out, 4), 3);
    EXPECT_STREQ(out, "abc");
    // The result counts the bytes stored without the terminator, not the bytes needed, so 3 looks
    // the same for "abc" and for the cut "abcdef".
    EXPECT_EQ(V_WideToMultiByteTerminated(L"abcdef", out, 4), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(V_WideToMultiByteTerminated(nullptr, out, 4), 0);
    EXPECT_STREQ(out, "");

    // The checks from here on need it, because U+00E9 is the two bytes C3 A9 only in a UTF-8
    // locale.
    ScopedUtf8Locale utf8;
    ASSERT_TRUE(utf8.Active());
    // Three bytes hold 'a', the terminator and one spare byte, which is half of the next
    // character. Four bytes hold it all, as the next call shows.
    EXPECT_EQ(V_WideToMultiByteTerminated(L"a\u00e9", out, 3), 1) << "the two-byte character does not fit";
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(V_WideToMultiByteTerminated(L"a\u00e9", out, 4), 3);
    EXPECT_STREQ(out, "a\xC3\xA9");

    wchar_t wide[8];
    EXPECT_EQ(V_MultiByteToWideTerminated("a\xC3\xA9", wide, sizeof(wide)), 2);
    EXPECT_STREQ(wide, L"a\u00e9");
    // The byte FF cannot occur in UTF-8. The 'a' before it is dropped as well, and the output is
    // left empty.
    EXPECT_EQ(V_MultiByteToWideTerminated("a\xFF", wide, sizeof(wide)), -1) << "invalid in the locale";
    EXPECT_STREQ(wide, L"");
}

// ---- Unicode forms through iconv ---------------------------------------------------------------

TEST_F(TextEncodingTest, Ucs2ToUtf8AndBack)
{
    const unsigned short text[] = {0x48, 0xE9, 0x20AC, 0};
    char utf8[16];
    // The result is the room left, not the length: of 16 bytes one is kept for the terminator, and
    // the three characters take 1 + 2 + 3 = 6, which leaves 9.
    EXPECT_EQ(V_UCS2ToUTF8(text, utf8, sizeof(utf8)), 15 - 6);
    EXPECT_STREQ(utf8, "H\xC3\xA9\xE2\x82\xAC");

    char small[4];
    // Three usable bytes take the first two characters exactly; the third would need three more.
    EXPECT_EQ(V_UCS2ToUTF8(text, small, sizeof(small)), 0) << "did not fit";
    EXPECT_STREQ(small, "H\xC3\xA9") << "what fitted stays, terminated";

    unsigned short ucs2[8];
    // A non-zero fill, so that the zero behind the two converted characters must have come from
    // the call.
    memset(ucs2, 0xEE, sizeof(ucs2));
    EXPECT_EQ(V_UTF8ToUCS2("H\xC3\xA9", 3, ucs2, sizeof(ucs2)), 3);
    EXPECT_EQ(std::vector<unsigned short>(ucs2, ucs2 + 3), (std::vector<unsigned short>{0x48, 0xE9, 0}))
        << "terminated right behind the text";
    // U+1F600 would need a surrogate pair, which UCS-2 does not have.
    EXPECT_EQ(V_UTF8ToUCS2("\xF0\x9F\x98\x80", 4, ucs2, sizeof(ucs2)), 0) << "outside UCS-2";
}

TEST_F(TextEncodingTest, Ucs2AndWideText)
{
    // The 0x41 behind the zero must not appear in the output: the input ends at its terminator.
    const unsigned short text[] = {0x48, 0xE9, 0x20AC, 0, 0x41};
    wchar_t wide[8];
    // 32 bytes less 4 for the terminator leave 28, and three characters take 12 of them.
    EXPECT_EQ(V_UCS2ToWide(text, wide, sizeof(wide)), 28 - 12);
    EXPECT_STREQ(wide, L"H\u00e9\u20ac");

    wchar_t narrow[3];
    EXPECT_EQ(V_UCS2ToWide(text, narrow, sizeof(narrow)), 0) << "did not fit";
    EXPECT_STREQ(narrow, L"H\u00e9");

    unsigned short ucs2[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
    // The source length is in bytes too: 8 covers the two letters but not their terminator, so
    // none is converted.
    EXPECT_EQ(V_WideToUCS2(L"Hi", 8, ucs2, sizeof(ucs2)), 2);
    EXPECT_EQ(ucs2[0], 0x48);
    EXPECT_EQ(ucs2[1], 0x69);
    EXPECT_EQ(ucs2[2], 0xEEEE) << "no terminator is written";
    EXPECT_EQ(V_WideToUCS2(L"\U0001F600", 4, ucs2, sizeof(ucs2)), 0) << "outside UCS-2";
}

// ---- Hex -------------------------------------------------------------------------------------------

TEST_F(TextEncodingTest, HexDigits)
{
    struct Case { char c; int lenient; int strict; };
    // For a character that is no hex digit the lenient function returns 48, which lies outside 0
    // to 15, and the strict one returns -1.
    const Case cases[] = {{'0', 0, 0}, {'9', 9, 9}, {'a', 10, 10}, {'F', 15, 15}, {'g', 48, -1}, {' ', 48, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HexDigitValue(c.c), c.lenient) << c.c;
        EXPECT_EQ(HexDigitValueStrict(c.c), c.strict) << c.c;
    }
}

TEST_F(TextEncodingTest, HexTextAndBytes)
{
    unsigned char bytes[4] = {9, 9, 9, 9};
    V_HexTextToBytes("1a2", 3, bytes, 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{0x1A, 0, 0, 0}))
        << "the odd last digit is ignored and the rest zero-filled";
    // The output size is the limit here: two bytes use up four digits, and "c3" is left out.
    V_HexTextToBytes("a1b2c3", 100, bytes, 2);
    EXPECT_EQ(bytes[0], 0xA1);
    EXPECT_EQ(bytes[1], 0xB2);
    // Two digits make one byte, and the B2 from the call before is cleared to 0.
    V_HexTextToBytes("a1b2c3", 2, bytes, 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 2), (std::vector<unsigned char>{0xA1, 0}));

    const unsigned char data[] = {0xAB, 0x01, 0xFF};
    char text[8];
    V_BytesToHexText(data, 3, text, sizeof(text));
    EXPECT_STREQ(text, "ab01ff");
    // Room for three digits and the terminator, so the text may end in the middle of a byte.
    V_BytesToHexText(data, 3, text, 4);
    EXPECT_STREQ(text, "ab0") << "as much as fits";

    // No size is passed, so the caller must provide two digits per byte plus the terminator, here
    // 7 of 8 bytes. The digits are upper case, unlike those of V_BytesToHexText.
    EXPECT_TRUE(V_HexEncode(text, data, 3));
    EXPECT_STREQ(text, "AB01FF");

    unsigned char decoded[3] = {};
    EXPECT_TRUE(V_HexDecode("AB01ff", decoded, 3));
    EXPECT_EQ(std::vector<unsigned char>(decoded, decoded + 3), std::vector<unsigned char>(data, data + 3));
    // Decoding wants exactly two digits per byte, in either case, and reports failure where
    // V_HexTextToBytes ignores the extra digit.
    EXPECT_FALSE(V_HexDecode("abc", decoded, 1)) << "three digits for one byte";
    EXPECT_FALSE(V_HexDecode("0g", decoded, 1));
}

// ---- Escapes and parsing ------------------------------------------------------------------------

TEST_F(TextEncodingTest, EscapeText)
{
    struct Case { const char* text; const char* escaped; };
    // The backslash is escaped too; otherwise a literal backslash followed by 't' would look the
    // same as an escaped tab.
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/"},
    };
    for (const Case& c : cases)
    {
        // The result is a new block even for empty text, and the caller must delete it.
        char* escaped = V_EscapeText(c.text);
        EXPECT_STREQ(escaped, c.escaped);
        delete[] escaped;
    }
}

TEST_F(TextEncodingTest, ParseIntListAndColor)
{
    struct Case { const char* text; std::vector<int> values; };
    // Missing values become 0 and surplus ones are ignored. Text that is no number still uses up a
    // place, as the 'x' does. In " 8 9" the first value starts at the blank and reads 8, the
    // second starts behind it and reads 8 again, and the third reads 9.
    const Case cases[] = {
        {"10 20", {10, 20, 0, 0}},
        {"1 2 3 4 5", {1, 2, 3, 4}},
        {"", {0, 0, 0, 0}},
        {"-5 x 7", {-5, 0, 7, 0}},
        {" 8 9", {8, 8, 9, 0}},   // each space ends one value; strtol skips leading blanks
    };
    for (const Case& c : cases)
    {
        std::vector<int> values(4, 99);
        V_ParseIntList(values.data(), 4, c.text);
        EXPECT_EQ(values, c.values) << c.text;
    }

    unsigned char color[4];
    // Values are cut to eight bits and not clamped: 257 - 256 = 1.
    V_ParseColor4(color, "255 128 0 257");
    EXPECT_EQ(std::vector<unsigned char>(color, color + 4), (std::vector<unsigned char>{255, 128, 0, 1}));
}

TEST_F(TextEncodingTest, CopyStridedBetweenLayouts)
{
    // Two slices of two 3-byte rows: rows padded to 4 bytes, slices to 10.
    std::vector<unsigned char> padded(20, 0);
    // Numbers the data bytes 1 to 12 in reading order and leaves the padding 0. The last one,
    // slice 1, row 1, byte 2, sits at 10 + 4 + 2 = 16 and holds 1 + 6 + 3 + 2 = 12.
    for (int slice = 0; slice < 2; ++slice)
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 3; ++i)
                padded[size_t(slice * 10 + row * 4 + i)] = static_cast<unsigned char>(1 + slice * 6 + row * 3 + i);

    std::vector<unsigned char> packed(12, 0);
    // After the row size, row count and slice count come the source's row and slice strides, then
    // the destination's. Swapping the pairs would read the padded data with the packed layout.
    V_CopyStrided(packed.data(), padded.data(), 3, 2, 2, 4, 10, 3, 6);
    EXPECT_EQ(packed, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    std::vector<unsigned char> back(20, 0);
    // Equality with padded also shows that the gaps between rows and slices stay 0.
    V_CopyStrided(back.data(), packed.data(), 3, 2, 2, 3, 6, 4, 10);
    EXPECT_EQ(back, padded);

    std::vector<unsigned char> whole(12, 0);
    // Neither side has padding, since 3 * 2 = 6, so the data is one unbroken run of 12 bytes.
    V_CopyStrided(whole.data(), packed.data(), 3, 2, 2, 3, 6, 3, 6);
    EXPECT_EQ(whole, packed);

    V_CopyStrided(whole.data(), padded.data(), 0, 2, 2, 4, 10, 3, 6);
    EXPECT_EQ(whole, packed) << "nothing to copy";
}

TEST_F(TextEncodingTest, CollapseCRLF)
{
    // A '\r' is dropped only directly before '\n'. The one before 'c' stays, and so does the last
    // one, which is followed by the terminator.
    char text[] = "a\r\nb\rc\n\r\n\r";
    V_CollapseCRLF(text);
    EXPECT_STREQ(text, "a\nb\rc\n\n\r");
}

// ---- Line breaking ----------------------------------------------------------------------------------

TEST_F(TextEncodingTest, LineBreakRules)
{
    const wchar_t ideograph = 0x4E00;
    struct Case { wchar_t first; wchar_t second; bool canBreak; };
    // A break needs the consent of both neighbours: the first character must allow one after it
    // and the second one before it. That is why the full stop and the ideograph give different
    // results in each order. The end of the text is no place to break either.
    const Case cases[] = {
        {L'a', L'b', false},             // two Latin letters
        {0x3002, ideograph, true},       // after the ideographic full stop
        {ideograph, 0x3002, false},      // never before it
        {ideograph, ideograph, true},
        {L'$', ideograph, false},
        {0x300C, ideograph, false},      // after an opening bracket
        {ideograph, L' ', false},
        {ideograph, 0x30FC, false},      // before the prolonged sound mark
        {0x3002, 0x3002, false},         // inside a run that may not split
        {0x2026, 0x2026, false},         // an ellipsis may not start a line
        {0x3001, 0x3001, false},
        {ideograph, 0, false},
    };
    for (const Case& c : cases)
    {
        // The function takes a pointer to the first character and reads the second behind it, so
        // the pair is passed as terminated text.
        const wchar_t pair[3] = {c.first, c.second, 0};
        EXPECT_EQ(V_CanBreakBetween(pair), c.canBreak) << std::hex << int(c.first) << " " << int(c.second);
    }
    EXPECT_FALSE(V_CanBreakBetween(nullptr));

    // The rules behind the pair check, one at a time. A currency sign stays with what follows, a
    // small kana with what precedes it, and brackets are bound on one side only: ')' allows a
    // break after it and '(' one before it.
    EXPECT_FALSE(V_CanBreakAfter(L'$'));
    EXPECT_FALSE(V_CanBreakAfter(0xFFE6));
    EXPECT_TRUE(V_CanBreakAfter(L')'));
    EXPECT_FALSE(V_CanBreakBefore(L' '));
    EXPECT_FALSE(V_CanBreakBefore(0x31F5));
    EXPECT_TRUE(V_CanBreakBefore(L'('));
    EXPECT_FALSE(V_CanSplitRepeated(L'-'));
    EXPECT_TRUE(V_CanSplitRepeated(L'x'));
    EXPECT_TRUE(V_IsBreakingSpace(L' '));
    EXPECT_TRUE(V_IsBreakingSpace(L'\t'));
    // U+00A0 and U+202F are the no-break spaces, so they look blank but must hold their neighbours
    // together.
    EXPECT_FALSE(V_IsBreakingSpace(0x00A0));
    EXPECT_FALSE(V_IsBreakingSpace(0x202F));
    EXPECT_FALSE(V_IsBreakingSpace(L'x'));
}

}  // namespace
