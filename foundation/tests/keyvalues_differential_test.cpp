// Seeded random trees through the reader and the writer: every value type,
// escapes, conditions and includes, read from memory and through a file
// window, compared with the text the tree must write as. Damaged texts must
// read alike from memory and through the window, warnings included.
#include <gtest/gtest.h>

#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/keyvalues.h"
#include "foundation/tests/keyvalues_io_support.h"
#include "foundation/utlbuffer.h"
#include "foundation/utlstreambuffer.h"
#include "standin/keel/testcontrol.h"

namespace {

using kvtest::Tree;

class Random
{
public:
    explicit Random(uint32_t seed) : m_State(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t m_State;
};

// One key of a generated tree: the text it is read from, and the text it
// must be written as (empty when the writer leaves it out).
struct Key
{
    std::string name;
    bool block = false;
    std::vector<std::unique_ptr<Key>> children;
    std::string value;     // as read: the token's text
    std::string written;   // as written, without quotes; "" when not written
    bool quoteValue = true;
    std::string condition;  // "" or a bracketed condition after the value
    bool kept = true;       // what the condition decides
};

std::string FloatAsWritten(float value)
{
    char text[64];
    snprintf(text, sizeof(text), "%f", double(value));
    float back = float(strtod(text, nullptr));
    if (memcmp(&back, &value, sizeof(value)) == 0)
        return text;
    for (int digits = 1; digits <= 9; ++digits)
    {
        snprintf(text, sizeof(text), "%.*g", digits, double(value));
        back = float(strtod(text, nullptr));
        if (memcmp(&back, &value, sizeof(value)) == 0)
            break;
    }
    return text;
}

class TreeGenerator
{
public:
    TreeGenerator(uint32_t seed, bool escapes) : m_Random(seed), m_Escapes(escapes) {}

    std::unique_ptr<Key> Block(int depth)
    {
        auto block = std::make_unique<Key>();
        block->name = Name();
        block->block = true;
        const int count = m_Random.Below(depth == 0 ? 12 : 6);
        for (int i = 0; i < count; ++i)
            block->children.push_back(depth < 4 && m_Random.Chance(25) ? Block(depth + 1) : Value());
        return block;
    }

private:
    std::string Name()
    {
        static const char* const names[] = {"Version", "version", "Item", "Position", "a b", "x{y}", "Q\"uote",
                                            "slash\\ed", "ID", "Solid", "\xC3\xA9t\xC3\xA9", "k"};
        std::string name = names[m_Random.Below(12)];
        if (!m_Escapes && (name.find('"') != std::string::npos))
            name = "plain";
        return name;
    }

    std::string TextValue()
    {
        static const char* const pieces[] = {"word", " ", "\t", "{", "}", "[x]", "//no comment", "\\n", "\\",
                                             "\"", "12abc", "0x1F", "1,5", "#include", "\xE2\x82\xAC", "?"};
        std::string text = "t";
        for (int i = m_Random.Below(6); i > 0; --i)
        {
            std::string piece = pieces[m_Random.Below(16)];
            if (!m_Escapes && piece == "\"")
                piece = "'";
            if (m_Escapes && piece == "\\")
                piece = "\\\\";  // a lone backslash would begin an escape
            text += piece;
        }
        return text;
    }

    std::unique_ptr<Key> Value()
    {
        auto key = std::make_unique<Key>();
        key->name = Name();
        char text[64];
        switch (m_Random.Below(7))
        {
        case 0:
        {
            const int value = int(m_Random.Next());
            snprintf(text, sizeof(text), "%d", value);
            key->value = key->written = text;
            key->quoteValue = m_Random.Chance(50);
            break;
        }
        case 1:
        {
            static const char* const floats[] = {"1.5", ".5", "-2.25e1", "1e3", "0.000001", "3.4028235e38",
                                                 "1e-7", "-0.0", "12.", "7.0000001", "1e-40", "1e400"};
            key->value = floats[m_Random.Below(12)];
            key->written = FloatAsWritten(float(strtod(key->value.c_str(), nullptr)));
            key->quoteValue = m_Random.Chance(50);
            break;
        }
        case 2:
        {
            const uint64_t value = (uint64_t(m_Random.Next()) << 32) | m_Random.Next();
            snprintf(text, sizeof(text), m_Random.Chance(50) ? "0x%016" PRIx64 : "0x%016" PRIX64, value);
            key->value = text;
            snprintf(text, sizeof(text), "0x%016" PRIX64, value);
            key->written = text;
            key->quoteValue = m_Random.Chance(50);
            break;
        }
        case 3:
            key->value = "";
            key->written = "";  // an empty text is left out
            break;
        case 4:
        {
            static const char* const words[] = {"inf", "-Infinity", "99999999999", "-", "1e", "+5", " 7"};
            key->value = words[m_Random.Below(7)];
            const double parsed = strtod(key->value.c_str(), nullptr);
            char* intEnd;
            const long integer = strtol(key->value.c_str(), &intEnd, 10);
            (void)integer;
            char* floatEnd;
            strtod(key->value.c_str(), &floatEnd);
            const char* end = key->value.c_str() + key->value.size();
            if (floatEnd > intEnd && floatEnd == end)
                key->written = FloatAsWritten(float(parsed));
            else if (intEnd == end && key->value != "99999999999")
                key->written = std::to_string(strtol(key->value.c_str(), nullptr, 10));
            else
                key->written = key->value;
            break;
        }
        default:
            key->value = key->written = TextValue();
            break;
        }
        if (m_Random.Chance(15))
        {
            static const char* const conditions[] = {"[$DIFFON]", "[!$DIFFON]", "[$DIFFOFF]", "[$DIFFON || $DIFFOFF]"};
            const int which = m_Random.Below(4);
            key->condition = conditions[which];
            key->kept = which == 0 || which == 3;
        }
        return key;
    }

    Random m_Random;
    bool m_Escapes;
};

// ---- The text a tree is read from ----

class InputWriter
{
public:
    InputWriter(uint32_t seed, bool escapes) : m_Random(seed ^ 0x5A5A5A5A), m_Escapes(escapes) {}

    void Block(const Key& block, std::string& out)
    {
        Token(Raw(block.name), true, out);
        Space(out);
        out += "{";
        for (const auto& child : block.children)
        {
            Space(out);
            if (child->block)
            {
                Block(*child, out);
                continue;
            }
            Token(Raw(child->name), false, out);
            Space(out);
            Token(child->value, !child->quoteValue, out);
            if (!child->condition.empty())
            {
                Space(out);
                out += child->condition;
            }
        }
        Space(out);
        out += "}";
    }

private:
    // A name as a token's text: with escapes on, its backslashes escaped.
    std::string Raw(const std::string& name) const
    {
        std::string text;
        for (char c : name)
        {
            if (m_Escapes && c == '\\')
                text += '\\';
            text += c;
        }
        return text;
    }

    // Unquoted where the reader takes the text as one word and allowUnquoted.
    void Token(const std::string& text, bool allowUnquoted, std::string& out)
    {
        bool plain = !text.empty() && allowUnquoted && m_Random.Chance(60);
        for (char c : text)
        {
            if (c == '"' || c == '{' || c == '}' || c == '[' || c == '/' || c == '\\' || c == ' ' || c == '\t' ||
                c == '#')
                plain = false;
        }
        if (plain)
        {
            out += text;
            return;
        }
        out += '"';
        for (char c : text)
        {
            if (m_Escapes && c == '"')
                out += "\\\"";
            else
                out += c;
        }
        out += '"';
    }

    void Space(std::string& out)
    {
        static const char* const spaces[] = {" ", "\t", "\n", "  \r\n\t", " // a comment { \"\n", "\n\n"};
        out += spaces[m_Random.Below(6)];
    }

    Random m_Random;
    bool m_Escapes;
};

// ---- The text the tree must write as ----

std::string Escaped(const std::string& text, bool escapes)
{
    std::string out;
    for (char c : text)
    {
        if (c == '"' || (escapes && c == '\\'))
            out += '\\';
        out += c;
    }
    return out;
}

// The text as read: escape sequences decoded when escapes are on.
std::string AsRead(const std::string& text, bool escapes)
{
    if (!escapes)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
        {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Whether the block read from the text has children: nested blocks always
// make a node, values only when their condition keeps them.
bool HasChildrenInTree(const Key& block)
{
    for (const auto& child : block.children)
    {
        if (child->block || child->kept)
            return true;
    }
    return false;
}

// The block as written; false when it has nothing to write.
bool ExpectedBlock(const Key& block, int depth, bool escapes, std::string& out)
{
    std::string body;
    const std::string indent(size_t(depth) + 1, '\t');
    for (const auto& child : block.children)
    {
        if (child->block)
        {
            ExpectedBlock(*child, depth + 1, escapes, body);
            continue;
        }
        if (!child->kept || child->written.empty())
            continue;
        body += indent + "\"" + Escaped(child->name, escapes) + "\"\t\t\"" +
                Escaped(AsRead(child->written, escapes), escapes) + "\"\n";
    }
    if (depth > 0 && !HasChildrenInTree(block))
        return false;
    const std::string own(size_t(depth), '\t');
    out += own + "\"" + Escaped(block.name, escapes) + "\"\n" + own + "{\n" + body + own + "}\n";
    return true;
}

std::string Written(KeyValues* node)
{
    CUtlBuffer out(0, 0, CUtlBuffer::TEXT_BUFFER);
    EXPECT_TRUE(node->RecursiveSaveToBuffer(out));
    return std::string(static_cast<const char*>(out.Base()), size_t(out.TellPut()));
}

// Every written sibling from node on, one after another.
std::string WrittenWithSiblings(KeyValues* node)
{
    std::string text;
    for (; node; node = node->NextSibling())
        text += Written(node);
    return text;
}

// The log from index first on, one line.
std::string LogSince(size_t first)
{
    std::string text;
    for (size_t i = first; i < keeltest::LogCount(); ++i)
        text += keeltest::LogAt(i).text;
    return text;
}

class TreeTextDifferentialTest : public kvtest::KeyValuesFileTest
{
protected:
    void SetUp() override
    {
        KeyValuesFileTest::SetUp();
        keeltest::SetExpressionSymbol("DIFFON", true);
        keeltest::SetExpressionSymbol("DIFFOFF", false);
    }

    // Reads text from memory; the written result and the warnings.
    std::pair<std::string, std::string> ReadFromMemory(const std::string& text, bool escapes)
    {
        const size_t logStart = keeltest::LogCount();
        Tree tree("root");
        tree->EnableEscapes(escapes);
        CUtlBuffer buf(const_cast<char*>(text.data()), int(text.size()),
                       CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
        tree->LoadFromBuffer("main.txt", buf, Files(), "GAME");
        return {WrittenWithSiblings(tree.root), LogSince(logStart)};
    }

    // Reads text through a file window smaller than the text.
    std::pair<std::string, std::string> ReadThroughWindow(const std::string& text, bool escapes)
    {
        WriteFile("main.txt", text);
        const size_t logStart = keeltest::LogCount();
        Tree tree("root");
        tree->EnableEscapes(escapes);
        CUtlStreamBuffer stream("main.txt", "GAME", CUtlBuffer::READ_ONLY_BUFFER);
        stream.SetTextMode(true, false);
        int resident = 0;
        EXPECT_EQ(stream.ResidentReadData(&resident), nullptr) << "the whole text is in the window";
        tree->LoadFromBuffer("main.txt", stream, Files(), "GAME");
        return {WrittenWithSiblings(tree.root), LogSince(logStart)};
    }

    // A comment long enough that the text does not fit one file window.
    static std::string Padding() { return "//" + std::string(20000, 'p') + "\n"; }

    // A root block holding body, then tail, after Padding(): read from memory
    // and through the window, it gives the same tree and warnings.
    void ExpectRootBlockReadsAlike(const std::string& body, const std::string& tail, bool escapes)
    {
        const std::string text = Padding() + "\"root\"\n{\n" + body + tail;
        const auto fromMemory = ReadFromMemory(text, escapes);
        const auto throughWindow = ReadThroughWindow(text, escapes);
        EXPECT_EQ(fromMemory.first, throughWindow.first);
        EXPECT_EQ(fromMemory.second, throughWindow.second);
    }
};

TEST_F(TreeTextDifferentialTest, RandomTreesReadAndWriteAsExpected)
{
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const bool escapes = seed % 2 == 0;
        TreeGenerator generator(seed, escapes);
        const std::unique_ptr<Key> root = generator.Block(0);
        const std::unique_ptr<Key> included = generator.Block(0);
        InputWriter input(seed, escapes);

        std::string includedText;
        input.Block(*included, includedText);
        WriteFile("part.txt", includedText);

        std::string text = Padding() + "#include \"part.txt\"\n";
        input.Block(*root, text);
        text += "\n";

        std::string expected;
        ExpectedBlock(*root, 0, escapes, expected);
        ExpectedBlock(*included, 0, escapes, expected);

        const auto fromMemory = ReadFromMemory(text, escapes);
        EXPECT_EQ(fromMemory.first, expected);
        EXPECT_EQ(fromMemory.second, "");
        const auto throughWindow = ReadThroughWindow(text, escapes);
        EXPECT_EQ(throughWindow.first, expected);
        EXPECT_EQ(throughWindow.second, "");
    }
}

// Floats are written as printf's "%f" has them, or as the shortest text
// that reads back when that would not: whole millionths on both sides of
// where their count outgrows a signed 64 bits (9.2e12), and floats of every exponent.
TEST_F(TreeTextDifferentialTest, FloatsAreWrittenAsPrintfAndStrtodHaveThem)
{
    std::vector<float> values = {0.0f,          -0.0f,         1e-6f,          -1e-6f,        0.999999f,
                                 4294967296.0f, 9.2233715e12f, 9.2233720e12f, -9.2233725e12f, 3.4028235e38f,
                                 1e-45f,        -1e-45f,       HUGE_VALF,     -HUGE_VALF};
    Random random(7);
    for (int i = 0; i < 2000; ++i)
    {
        // A whole number of 64ths is a whole number of millionths.
        values.push_back(float(int32_t(random.Next())) / 64.0f * float(1u << random.Below(21)));
        const uint32_t bits = random.Next();
        float anyFloat;
        memcpy(&anyFloat, &bits, sizeof(anyFloat));
        if (!isnan(anyFloat))
            values.push_back(anyFloat);
    }
    for (const float value : values)
    {
        Tree tree("root");
        tree->WriteFloat("f", value);
        EXPECT_EQ(Written(tree.root), "\"root\"\n{\n\t\"f\"\t\t\"" + FloatAsWritten(value) + "\"\n}\n")
            << "the float " << value;
    }
}

TEST_F(TreeTextDifferentialTest, DamagedTextsReadAlikeFromMemoryAndThroughAWindow)
{
    static const char* const damage[] = {"{", "}", "\"", "[$DIFFON]", "[", "]", "//", "\\", "\n", " ", "x", "#base"};
    const std::string longWord(1500, 'w');
    for (uint32_t seed = 1; seed <= 80; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const bool escapes = seed % 3 == 0;
        TreeGenerator generator(seed, escapes);
        InputWriter input(seed, escapes);
        std::string body;
        input.Block(*generator.Block(0), body);
        input.Block(*generator.Block(0), body);

        Random random(seed);
        for (int cuts = 1 + random.Below(4); cuts > 0; --cuts)
        {
            const size_t at = size_t(random.Below(int(body.size()) + 1));
            const int kind = random.Below(14);
            if (kind == 12)
                body.insert(at, longWord);
            else if (kind == 13)
                body.insert(at, 1, '\0');
            else
                body.insert(at, damage[kind]);
        }
        if (random.Chance(40))
            body.resize(size_t(random.Below(int(body.size()) + 1)));
        const std::string text = Padding() + body;

        const auto fromMemory = ReadFromMemory(text, escapes);
        const auto throughWindow = ReadThroughWindow(text, escapes);
        EXPECT_EQ(fromMemory.first, throughWindow.first);
        EXPECT_EQ(fromMemory.second, throughWindow.second);
    }
}

}  // namespace

namespace {

// Three blocks of keys named by the first names, so that the reader has
// learnt their order, then one of keys named by the second.
std::string RepeatedBlocks(const std::vector<std::string>& learnt, const std::vector<std::string>& met)
{
    std::string text;
    const auto block = [&text](const std::vector<std::string>& names) {
        text += "\"b\"\n{\n";
        for (const std::string& name : names)
            text += "\t\"" + name + "\"\t\t\"1\"\n";
        text += "}\n";
    };
    for (int i = 0; i < 3; ++i)
        block(learnt);
    block(met);
    return text;
}

// Keys at the edges of the reader's one-pass form for plain quoted keys: a
// value near a token's length, a key near the end of the text, and whatever
// may follow a value or stand inside a quoted text.
TEST_F(TreeTextDifferentialTest, KeysAtTheEdgesOfThePlainFormReadAlikeFromMemoryAndThroughAWindow)
{
    struct Case
    {
        const char* what;
        std::string body;
        bool escapes;
    };
    const auto valueOf = [](size_t length) { return "\"k\" \"" + std::string(length, 'v') + "\" \"n\" \"1\""; };
    const Case cases[] = {
        {"a value of 1006 bytes", valueOf(1006), false},
        {"a value of 1007 bytes", valueOf(1007), false},
        {"a value of 1022 bytes", valueOf(1022), false},
        {"a value of 1023 bytes", valueOf(1023), false},
        {"a value of 1024 bytes", valueOf(1024), false},
        {"a name of 1023 bytes", "\"" + std::string(1023, 'n') + "\" \"1\" \"n\" \"2\"", false},
        {"a key ending the text", "\"a\" \"1\" \"b\" \"2\"", false},
        {"a condition after a value", "\"a\" \"1\" [$DIFFOFF] \"b\" \"2\" [$DIFFON] \"c\" \"3\"", false},
        {"a comment after a value", "\"a\" \"1\" // note\n \"b\" \"2\"", false},
        {"a word after a value", "\"a\" \"1\" b \"2\" \"c\" \"3\"", false},
        {"a block after a key", "\"a\" \"1\" \"b\" { \"c\" \"3\" } \"d\" \"4\"", false},
        {"an empty name", "\"a\" \"1\" \"\" \"2\" \"c\" \"3\"", false},
        {"an empty value", "\"a\" \"\" \"b\" \"2\"", false},
        {"the byte 0x7F without escapes", "\"a\" \"x\x7Fy\" \"b\" \"2\"", false},
        {"the byte 0x7F with escapes", "\"a\" \"x\x7Fy\" \"b\" \"2\"", true},
        {"a backslash without escapes", "\"a\" \"x\\\\y\" \"b\" \"2\"", false},
        {"an escape", "\"a\" \"x\\ty\" \"b\\\"q\" \"2\"", true},
        {"a NUL in a value", std::string("\"a\" \"x\0y\" \"b\" \"2\"", 16), false},
        {"a value left open", "\"a\" \"1\" \"b\" \"2", false},
        // Names read before come again where the text only starts like them,
        // runs on past them or escapes inside them.
        {"names met again longer or shorter",
         RepeatedBlocks({"n15_56789abcdef", "n16_56789abcdef0", "n17_56789abcdef01", "n31_56789abcdef0123456789abcdef",
                         "n32_56789abcdef0123456789abcdef0"},
                        {"n15_56789abcdef0", "n16_56789abcdef", "n17_56789abcdef01x", "n31_56789abcdef0123456789abcde",
                         "n32_56789abcdef0123456789abcdef0"}),
         false},
        {"names met again with escapes", RepeatedBlocks({"a\\\"b", "c", "d\\\\e", "f"}, {"a\"b", "c\\\"x", "d\\\\e", "f"}), true},
        {"names met again with the byte 0x7F", RepeatedBlocks({"a\x7F", "b"}, {"a\x7F", "b"}), false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Padded so that every key but the last has sixteen bytes of text after it.
        for (const std::string& tail : {std::string("\n}\n"), std::string("\n}\n") + std::string(40, ' ')})
            ExpectRootBlockReadsAlike(test.body, tail, test.escapes);
    }
}

}  // namespace

namespace {

// Writer-form blocks of the same keys, three times so that the reader has
// learnt each key's line as a whole, then the block met, which differs from
// them somewhere on a line the reader expects to be the same.
std::string LearntThenMet(const std::string& met)
{
    const std::string learnt = "\t\"hb\"\n\t{\n\t\t\"hk\"\t\t\"1\"\n\t\t\"hm\"\t\t\"two\"\n\t\t\"hs\"\n\t\t{\n"
                               "\t\t\t\"hx\"\t\t\"3\"\n\t\t}\n\t\t\"hp_56789abcdef0123456789abcdef0123456789\"\t\t\"4\"\n"
                               "\t}\n";
    return learnt + learnt + learnt + met;
}

// A line that starts as a learnt one must read the same whatever follows the
// part that matched: the value's own text, what comes after the value, and
// the end of the text.
TEST_F(TreeTextDifferentialTest, KeysMetAgainOnTheirLearntLinesReadAlikeFromMemoryAndThroughAWindow)
{
    struct Case
    {
        const char* what;
        std::string met;
        bool escapes;
    };
    const std::string open = "\t\"hb\"\n\t{\n\t\t\"hk\"\t\t";
    const std::string rest = "\n\t\t\"hm\"\t\t\"two\"\n\t}\n";
    const Case cases[] = {
        {"the same block", LearntThenMet(""), false},
        {"a condition that keeps the value", LearntThenMet(open + "\"1\" [$DIFFON]" + rest), false},
        {"a condition that drops the value", LearntThenMet(open + "\"1\" [$DIFFOFF]" + rest), false},
        {"a condition that drops the block's first value",
         LearntThenMet("\t\"hb\"\n\t{\n\t\t\"hk\"\t\t\"1\"[$DIFFOFF]" + rest), false},
        {"a bad condition", LearntThenMet(open + "\"1\" [$DIFFON &]" + rest), false},
        {"a comment after the value", LearntThenMet(open + "\"1\" // note" + rest), false},
        {"a word after the value", LearntThenMet(open + "\"1\" hw \"5\"" + rest), false},
        {"a brace after the value", LearntThenMet(open + "\"1\" { \"hi\" \"6\" }" + rest), false},
        {"a NUL after the value", LearntThenMet(open + "\"1\"" + std::string(1, '\0') + rest), false},
        {"a long value", LearntThenMet(open + "\"" + std::string(40, 'v') + "\"" + rest), false},
        {"a value of 1023 bytes", LearntThenMet(open + "\"" + std::string(1023, 'v') + "\"" + rest), false},
        {"a value of 1024 bytes", LearntThenMet(open + "\"" + std::string(1024, 'v') + "\"" + rest), false},
        {"an escape in the value", LearntThenMet(open + "\"a\\tb\\\"c\"" + rest), true},
        {"a backslash without escapes", LearntThenMet(open + "\"a\\\"" + rest), false},
        {"the byte 0x7F without escapes", LearntThenMet(open + "\"a\x7F\"" + rest), false},
        {"a NUL in the value", LearntThenMet(open + "\"a" + std::string(1, '\0') + "b\"" + rest), false},
        {"a value left open", LearntThenMet(open + "\"1"), false},
        {"the text ending after the value", LearntThenMet(open + "\"1\""), false},
        {"another indentation", LearntThenMet("\t\"hb\"\n\t{\n\t\"hk\"\t\t\"1\"\n \t\t\"hm\"\t\t\"two\"\n\t}\n"), false},
        {"a condition before the block",
         LearntThenMet("\t\"hb\"\n\t{\n\t\t\"hs\" [$DIFFOFF]\n\t\t{\n\t\t\t\"hx\"\t\t\"3\"\n\t\t}\n\t}\n"), false},
        {"a longer name", LearntThenMet("\t\"hb\"\n\t{\n\t\t\"hkk\"\t\t\"1\"" + rest), false},
        {"a long name ending otherwise",
         LearntThenMet("\t\"hb\"\n\t{\n\t\t\"hk\"\t\t\"1\"\n\t\t\"hm\"\t\t\"two\"\n\t\t\"hs\"\n\t\t{\n\t\t}\n"
                       "\t\t\"hp_56789abcdef0123456789abcdef0123456789\" \"4\"\n\t}\n"),
         false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        for (const std::string& tail : {std::string("}\n"), std::string("}\n") + std::string(60, ' ')})
            ExpectRootBlockReadsAlike(test.met, tail, test.escapes);
    }
}

}  // namespace
