#include "cellwright/core/editorvector.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "foundation/strtools.h"
#include "math/trig.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// Formats one component on its own, the way the debug texts join them.
CUtlText FormatComponent(const char* format, int value)
{
    CUtlText piece;
    piece.AssignFormatted(format, value);
    return piece;
}

CUtlText FormatComponent(float value)
{
    // Zero prints as 0, never as -0.
    CUtlText piece;
    piece.AssignFormatted("%g", value == 0.0f ? 0.0 : double(value));
    return piece;
}

CUtlText JoinDebugText(const char* typeName, const CUtlText& x, const CUtlText& y, const CUtlText& z)
{
    CUtlText text(typeName);
    text.AppendCString("( ");
    text.AppendText(x);
    text.AppendCString(", ");
    text.AppendText(y);
    text.AppendCString(", ");
    text.AppendText(z);
    text.AppendCString(" )");
    return text;
}

}  // namespace

// ---- IntVector3D --------------------------------------------------------------------

IntVector3D& IntVector3D::SignInPlace()
{
    x = Sign(x);
    y = Sign(y);
    z = Sign(z);
    return *this;
}

// ---- Conversions ----------------------------------------------------------------

IntVector3D RoundToIntVector3D(const QVector3D& v) { return IntVector3D::IntVector3DFromFloats(v); }

IntVector3D FloorToIntVector3D(const QVector3D& v) { return IntVector3D(floorf(v.x), floorf(v.y), floorf(v.z)); }

IntVector3D TransformIntVector3D(const Matrix3x4& m, const IntVector3D& v)
{
    const float x = float(v.x), y = float(v.y), z = float(v.z);
    float rows[3];
    for (int r = 0; r < 3; ++r)
        rows[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
    return IntVector3D(rows[0], rows[1], rows[2]);
}

// ---- Boxes ------------------------------------------------------------------------

IntVector3D IntVector3DMin(const IntVector3D& a, const IntVector3D& b)
{
    return IntVector3D(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

IntVector3D IntVector3DMax(const IntVector3D& a, const IntVector3D& b)
{
    return IntVector3D(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

QVector3D QVector3DMin(const QVector3D& a, const QVector3D& b)
{
    return QVector3D(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

QVector3D QVector3DMax(const QVector3D& a, const QVector3D& b)
{
    return QVector3D(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

bool DiffersOnSomeAxis(const QVector3D& a, const QVector3D& b, float tolerance)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float difference = a[axis] - b[axis];
        if (difference > tolerance || difference < -tolerance)
            return true;
    }
    return false;
}

bool IsInsideBox(const IntVector3D& point, const IntVector3D& mins, const IntVector3D& maxs)
{
    if (point.x < mins.x || point.x > maxs.x)
        return false;
    if (point.y < mins.y || point.y > maxs.y)
        return false;
    return point.z >= mins.z && point.z <= maxs.z;
}

IntVector3D& ClampToBox(const IntVector3D& mins, IntVector3D& value, const IntVector3D& maxs)
{
    value = IntVector3DMin(IntVector3DMax(value, mins), maxs);
    return value;
}

float AngleBetweenDegrees(const QVector3D& a, const QVector3D& b) { return acosf(Vec3Dot(a, b)) * kRadiansToDegrees; }

// ---- Text forms ---------------------------------------------------------------------

namespace {

// Up to three blank-separated pieces, each ended in place where its blank
// was, so a number reads exactly the characters of its own piece.
QVector3D ParseBlankSeparatedInPlace(char* text)
{
    QVector3D result;
    int axis = 0;
    for (char* cursor = text; *cursor && axis < 3;)
    {
        if (*cursor == ' ')
        {
            ++cursor;
            continue;
        }
        const char* piece = cursor;
        while (*cursor && *cursor != ' ')
            ++cursor;
        if (*cursor)
            *cursor++ = '\0';
        result[axis++] = V_ParseFloat(piece);
    }
    return result;
}

// Three whole numbers of at most seven digits between blanks, the form
// files nearly always hold, read digit by digit without copying the text or
// a float read per number. Such numbers are floats exactly, so the general
// reading gives each one's value, and rounding it gives it back.
struct WholeNumbers
{
    int32_t magnitude[3];
    bool negative[3];
};

// One number and the blanks before it; false unless a blank or the end
// follows it. The magnitude only wraps past the digits refused here.
bool ScanWholeNumber(const char*& p, int32_t& magnitude, bool& negative)
{
    constexpr ptrdiff_t kMostExactDigits = 7;  // below 2^24
    while (*p == ' ')
        ++p;
    negative = *p == '-';
    p += negative ? 1 : 0;
    const char* const digits = p;
    uint32_t value = 0;
    for (unsigned digit; (digit = unsigned(*p - '0')) <= 9; ++p)
        value = value * 10 + digit;
    magnitude = int32_t(value);
    const ptrdiff_t count = p - digits;
    return count > 0 && count <= kMostExactDigits && (*p == ' ' || *p == '\0');
}

// False for any text other than that form.
bool ScanThreeWholeNumbers(const char* text, WholeNumbers& numbers)
{
    const char* p = text;
    for (int axis = 0; axis < 3; ++axis)
        if (!ScanWholeNumber(p, numbers.magnitude[axis], numbers.negative[axis]))
            return false;
    while (*p == ' ')
        ++p;
    return *p == '\0';
}

// "0 0 0" exactly, the text of most offsets, facings and angles in a file:
// checked a character at a time, so nothing past its end is read.
bool IsZeroVectorText(const char* text)
{
    return text[0] == '0' && text[1] == ' ' && text[2] == '0' && text[3] == ' ' && text[4] == '0' && text[5] == '\0';
}

// "-0" reads as a negative zero, as the general reading gives it.
float SignedFloat(int32_t magnitude, bool negative) { return negative ? -float(magnitude) : float(magnitude); }

int SignedInt(int32_t magnitude, bool negative) { return negative ? -magnitude : magnitude; }

}  // namespace

QVector3D editorvector_detail::ParseQVector3DGeneral(const char* text)
{
    // Files hold thousands of these, nearly all short enough for the stack.
    char shortCopy[128];
    const size_t length = text ? strlen(text) : 0;
    if (length < sizeof(shortCopy))
    {
        memcpy(shortCopy, text ? text : "", length + 1);
        return ParseBlankSeparatedInPlace(shortCopy);
    }
    char* longCopy = V_DuplicateN(text);
    const QVector3D result = ParseBlankSeparatedInPlace(longCopy);
    delete[] longCopy;
    return result;
}

QVector3D ParseQVector3D(const char* text)
{
    if (text && IsZeroVectorText(text))
        return QVector3D(0.0f, 0.0f, 0.0f);
    WholeNumbers numbers;
    if (text && ScanThreeWholeNumbers(text, numbers))
        return QVector3D(SignedFloat(numbers.magnitude[0], numbers.negative[0]),
                         SignedFloat(numbers.magnitude[1], numbers.negative[1]),
                         SignedFloat(numbers.magnitude[2], numbers.negative[2]));
    return editorvector_detail::ParseQVector3DGeneral(text);
}

QVector3D ParseQVector3D(const CUtlText& text) { return ParseQVector3D(text.Text()); }

IntVector3D ParseIntVector3D(const char* text)
{
    // Whole numbers below 2^23 become ints at once, where rounding their
    // floats would give the same three times over. Above it a float has no
    // room for the half that rounding adds, and odd numbers round up.
    constexpr int32_t kRoundedAsTheyStand = int32_t(1) << 23;
    if (text && IsZeroVectorText(text))
        return IntVector3D(0, 0, 0);
    WholeNumbers numbers;
    if (text && ScanThreeWholeNumbers(text, numbers) && numbers.magnitude[0] < kRoundedAsTheyStand &&
        numbers.magnitude[1] < kRoundedAsTheyStand && numbers.magnitude[2] < kRoundedAsTheyStand)
        return IntVector3D(SignedInt(numbers.magnitude[0], numbers.negative[0]),
                           SignedInt(numbers.magnitude[1], numbers.negative[1]),
                           SignedInt(numbers.magnitude[2], numbers.negative[2]));
    return RoundToIntVector3D(ParseQVector3D(text));
}

IntVector3D ParseIntVector3D(const CUtlText& text) { return ParseIntVector3D(text.Text()); }

CUtlText IntVector3DToText(const IntVector3D& v)
{
    return JoinDebugText("IntVector3D", FormatComponent("%d", v.x), FormatComponent("%d", v.y),
                         FormatComponent("%d", v.z));
}

CUtlText QVector3DToText(const QVector3D& v)
{
    return JoinDebugText("QVector3D", FormatComponent(v.x), FormatComponent(v.y), FormatComponent(v.z));
}
