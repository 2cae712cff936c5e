#include "cellwright/export/kmxtext.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Powers of ten a short decimal fraction is scaled by: numbers of up to four
// decimals, the most any writer's numbers have in practice (quarters,
// hundredths), print without the formatter.
constexpr double kDecimalScales[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
constexpr int kMaxFastDecimals = 4;
// "%g" prints six significant digits: a number of at most six digits comes
// out as written, never in exponent form.
constexpr long long kSixDigitLimit = 1000000;

// Writes the digits of value backwards ending before end; returns the first.
char* WriteDigitsBackward(char* end, unsigned long long value)
{
    do
    {
        *--end = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

int CopyOut(char* out, const char* first, const char* end)
{
    const int length = int(end - first);
    memcpy(out, first, size_t(length));
    return length;
}

// digits / 10^decimals written as "%g" writes it: its sign, whole part, and
// the decimals when there are any (the caller picked the fewest that hold
// the number, so the last one is not a zero).
int FormatScaledDecimal(char* out, long long digits, int decimals)
{
    char buffer[kKMXNumberCapacity];
    char* const end = buffer + sizeof(buffer);
    const bool negative = digits < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(digits)
                                            : static_cast<unsigned long long>(digits);
    char* first = end;
    if (decimals > 0)
    {
        for (int i = 0; i < decimals; ++i)
        {
            *--first = char('0' + magnitude % 10);
            magnitude /= 10;
        }
        *--first = '.';
    }
    first = WriteDigitsBackward(first, magnitude);
    if (negative)
        *--first = '-';
    return CopyOut(out, first, end);
}

// The text being streamed and its sink, while a CKMXTextStream lives.
CUtlText* g_pStreamedText = nullptr;
IKMXTextSink* g_pStreamSink = nullptr;

void DrainIfStreamedAndFull(CUtlText& text)
{
    if (&text == g_pStreamedText && text.CharCount() >= kKMXStreamChunk)
        g_pStreamSink->Drain(text);
}

// "%g" by the formatter, for the values the fast forms miss. The few such
// values a chamber has (the sine of 45 degrees of a turned texture) recur
// on side after side, so the last texts are kept by the float's bits. The
// export runs on one thread.
int FormatByFormatter(char* out, float value)
{
    struct Entry
    {
        uint32_t bits;
        int length;  // 0 for an empty entry
        char text[16];  // "%g" of a float takes at most 12 characters
    };
    static Entry s_Cache[64];
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    Entry& entry = s_Cache[(bits * 2654435761u) >> 26];
    if (entry.length == 0 || entry.bits != bits)
    {
        const int length = snprintf(entry.text, sizeof(entry.text), "%g", double(value));
        entry.bits = bits;
        entry.length = length > 0 && length < int(sizeof(entry.text)) ? length : 0;
        if (entry.length == 0)
            return snprintf(out, kKMXNumberCapacity, "%g", double(value));
    }
    memcpy(out, entry.text, size_t(entry.length));
    return entry.length;
}

}  // namespace

// ---- Streaming ----------------------------------------------------------------------------

CKMXTextStream::CKMXTextStream(CUtlText& text, IKMXTextSink& sink)
{
    g_pStreamedText = &text;
    g_pStreamSink = &sink;
}

bool IsKMXTextStreamed(const CUtlText& text) { return &text == g_pStreamedText; }

CKMXTextStream::~CKMXTextStream()
{
    g_pStreamedText = nullptr;
    g_pStreamSink = nullptr;
}

// ---- Numbers ------------------------------------------------------------------------------

int FormatKMXInt(char* out, int value)
{
    if (value >= 0)
        return FormatKMXUnsigned(out, static_cast<unsigned int>(value));
    out[0] = '-';
    return 1 + FormatKMXUnsigned(out + 1, 0u - static_cast<unsigned int>(value));
}

int FormatKMXUnsigned(char* out, unsigned int value)
{
    char digits[16];
    char* const end = digits + sizeof(digits);
    return CopyOut(out, WriteDigitsBackward(end, value), end);
}

// Fast for whole numbers and short decimals, which are nearly all the
// export's numbers: when digits / 10^k rounds to the very double the float
// widens to, "%g" (six significant digits) prints exactly those digits.
// Every other value goes to the formatter itself, through a small cache.
int FormatKMXFloat(char* out, float value)
{
    // A negative zero would print as "-0".
    if (value == 0.0f)
    {
        out[0] = '0';
        return 1;
    }
    // The commonest: the range check keeps the conversion defined.
    if (fabsf(value) < float(kSixDigitLimit) && value == float(int(value)))
        return FormatKMXInt(out, int(value));
    const double number = double(value);
    for (int decimals = 1; decimals <= kMaxFastDecimals; ++decimals)
    {
        const double scaled = number * kDecimalScales[decimals];
        if (!(fabs(scaled) < double(kSixDigitLimit)))
            break;  // too many digits, or not a number at all
        const long long digits = llrint(scaled);
        if (double(digits) / kDecimalScales[decimals] == number)
            return FormatScaledDecimal(out, digits, decimals);
    }
    return FormatByFormatter(out, value);
}

// ---- Document pieces ---------------------------------------------------------------------

void AppendKMXLine(CUtlText& out, int tabs, const char* text) { CKMXBlockText(out).Line(tabs, text); }

void AppendKMXKeyValue(CUtlText& out, int tabs, const char* key, const char* value)
{
    CKMXBlockText(out).KeyValue(tabs, key, value);
}

void AppendKMXSolidEditorBlock(CUtlText& out, const char* colour)
{
    CKMXBlockText block(out);
    AppendKMXSolidEditorBlock(block, colour);
}

void AppendKMXSolidEditorBlock(CKMXBlockText& block, const char* colour)
{
    block.Line(2, "editor");
    block.Line(2, "{");
    block.KeyValue(3, "color", colour);
    block.KeyValue(3, "visgroupshown", "1");
    block.KeyValue(3, "visgroupautoshown", "1");
    block.Line(2, "}");
}

void AppendKMXFloat(CUtlText& out, float value) { CKMXBlockText(out).Float(value); }

CUtlText KMXFloatText(float value)
{
    CUtlText text;
    AppendKMXFloat(text, value);
    return text;
}

// ---- The block builder --------------------------------------------------------------------

CKMXBlockText& CKMXBlockText::CharsInPieces(const char* chars, int count)
{
    while (count > 0)
    {
        if (m_nLength == kCapacity)
            Flush();
        const int piece = count < kCapacity - m_nLength ? count : kCapacity - m_nLength;
        memcpy(m_Buffer + m_nLength, chars, size_t(piece));
        m_nLength += piece;
        chars += piece;
        count -= piece;
    }
    return *this;
}

CKMXBlockText& CKMXBlockText::Tabs(int tabs)
{
    static const char kTabs[] = "\t\t\t\t\t\t\t\t";
    for (; tabs > 0; tabs -= int(sizeof(kTabs) - 1))
        Chars(kTabs, tabs < int(sizeof(kTabs) - 1) ? tabs : int(sizeof(kTabs) - 1));
    return *this;
}

CKMXBlockText& CKMXBlockText::Line(int tabs, const char* text) { return Tabs(tabs).CString(text).Char('\n'); }

CKMXBlockText& CKMXBlockText::KeyValue(int tabs, const char* key, const char* value)
{
    return BeginValue(tabs, key).CString(value).EndValue();
}

CKMXBlockText& CKMXBlockText::BeginValue(int tabs, const char* key)
{
    return Tabs(tabs).Char('"').CString(key).Chars("\" \"", 3);
}

void CKMXBlockText::Flush()
{
    if (m_nLength == 0)
        return;
    // A read-only text over the gathered characters and their terminator.
    m_Buffer[m_nLength] = '\0';
    m_Out.AppendText(CUtlText(static_cast<const void*>(m_Buffer), m_nLength + 1));
    m_nLength = 0;
    DrainIfStreamedAndFull(m_Out);
}
