// The number forms of the map source text against the C formatter they
// stand in for, and the block builder's text against the same text built
// piece by piece.
#include "cellwright/export/kmxtext.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/support/runtimefixture.h"

namespace {

// Seeded, so that a failure repeats.
class Random
{
public:
    explicit Random(uint32_t seed) : m_Engine(seed) {}
    uint32_t Next() { return uint32_t(m_Engine()); }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Engine); }

private:
    std::mt19937 m_Engine;
};

std::string Formatted(float value)
{
    char text[kKMXNumberCapacity];
    return std::string(text, size_t(FormatKMXFloat(text, value)));
}

// What the formatter prints, but 0 for a zero of either sign.
std::string Reference(float value)
{
    char text[64];
    snprintf(text, sizeof(text), "%g", value == 0.0f ? 0.0 : double(value));
    return text;
}

float FloatFromBits(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

using KMXText = RuntimeTest;

TEST_F(KMXText, FloatsPrintAsTheFormatterPrintsThem)
{
    // The fast forms' edges: six digits and seven, four decimals and five,
    // the exponent form's thresholds, and what is no number at all.
    const float edges[] = {0.0f,      -0.0f,     1.0f,       -1.0f,      0.25f,        -96.25f,    0.1f,
                           0.0001f,   0.00015f,  0.00001f,   999999.0f,  1000000.0f,   -999999.0f, 99999.5f,
                           12345.25f, 12345.6f,  0.3333333f, 1e-45f,     3.4028235e38f, INFINITY,  -INFINITY,
                           NAN,       64.0625f,  0.0625f,    1.0e-4f,    123456.7f,    8388608.0f, 0.5f};
    for (float value : edges)
        EXPECT_EQ(Formatted(value), Reference(value)) << Reference(value);

    Random random(7);
    for (int i = 0; i < 200000; ++i)
    {
        float value;
        switch (i % 4)
        {
        case 0:  // any bit pattern
            value = FloatFromBits(random.Next());
            break;
        case 1:  // whole numbers around the six-digit limit
            value = float(random.Between(-1100000, 1100000));
            break;
        case 2:  // short decimals, the export's own kind
            value = float(random.Between(-2000000, 2000000)) / float(1 << random.Between(0, 8));
            break;
        default:  // decimals that no binary fraction holds exactly
            value = float(random.Between(-999999, 999999)) / powf(10.0f, float(random.Between(1, 6)));
            break;
        }
        ASSERT_EQ(Formatted(value), Reference(value)) << "bits " << i;
    }
}

TEST_F(KMXText, IntegersPrintAsTheFormatterPrintsThem)
{
    const int values[] = {0, 1, -1, 9, 10, -10, 128, -3200, 2147483647, INT_MIN};
    for (int value : values)
    {
        char text[kKMXNumberCapacity];
        char reference[64];
        snprintf(reference, sizeof(reference), "%d", value);
        EXPECT_EQ(std::string(text, size_t(FormatKMXInt(text, value))), reference);
        snprintf(reference, sizeof(reference), "%u", static_cast<unsigned int>(value));
        EXPECT_EQ(std::string(text, size_t(FormatKMXUnsigned(text, static_cast<unsigned int>(value)))), reference);
    }
}

// A block many times the builder's own buffer, of lines of every length,
// comes out whole and in order, and after what the text already held.
TEST_F(KMXText, BlockBuilderKeepsEveryPieceInOrder)
{
    CUtlText output("before\n");
    std::string expected = "before\n";
    std::string longValue(5000, 'v');
    {
        CKMXBlockText block(output);
        for (int i = 0; i < 600; ++i)
        {
            const std::string key = "key" + std::to_string(i);
            const std::string value = i % 100 == 7 ? longValue : std::string(size_t(i % 13), 'x');
            block.KeyValue(i % 4, key.c_str(), value.c_str());
            block.BeginValue(1, "n").Int(-i).Char(' ').Unsigned(unsigned(i)).Char(' ').Float(float(i) / 4.0f).EndValue();
            expected += std::string(size_t(i % 4), '\t') + "\"" + key + "\" \"" + value + "\"\n";
            char numbers[64];
            snprintf(numbers, sizeof(numbers), "\t\"n\" \"%d %u %g\"\n", -i, unsigned(i), double(i) / 4.0);
            expected += numbers;
        }
        block.Tabs(20).Line(0, "end");
        expected += std::string(20, '\t') + "end\n";
    }
    EXPECT_EQ(std::string(output.Text(), size_t(output.CharCount())), expected);
}

// Takes what a stream drains, noting the largest text it was handed.
class RecordingSink final : public IKMXTextSink
{
public:
    void Drain(CUtlText& text) override
    {
        m_Received.append(text.Text(), size_t(text.CharCount()));
        m_nLargest = std::max(m_nLargest, text.CharCount());
        ++m_nDrains;
        text.SetSize(0);
    }

    std::string m_Received;
    int m_nLargest = 0;
    int m_nDrains = 0;
};

// A streamed text is drained whenever a block leaves it holding a chunk,
// only that text is, and none once the stream is gone.
TEST_F(KMXText, AStreamedTextIsDrainedChunkByChunk)
{
    RecordingSink sink;
    CUtlText streamed;
    CUtlText other;
    std::string expected;
    {
        const CKMXTextStream stream(streamed, sink);
        for (int i = 0; i < 20000; ++i)
        {
            CKMXBlockText(streamed).BeginValue(1, "id").Int(i).EndValue();
            CKMXBlockText(other).Line(0, "other");
            expected += "\t\"id\" \"" + std::to_string(i) + "\"\n";
        }
    }
    EXPECT_GE(sink.m_nDrains, int(expected.size()) / kKMXStreamChunk);
    EXPECT_LT(sink.m_nLargest, kKMXStreamChunk + 64);
    EXPECT_EQ(sink.m_Received + streamed.Text(), expected);
    EXPECT_EQ(other.CharCount(), 20000 * 6) << "only the streamed text is drained";

    const int drains = sink.m_nDrains;
    for (int i = 0; i < 20000; ++i)
        CKMXBlockText(streamed).Line(0, "after");
    EXPECT_EQ(sink.m_nDrains, drains);
}

}  // namespace
