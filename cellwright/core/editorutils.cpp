/*
 * Assembles console lines that print when they are destroyed, and adds a clock-driven highlight
 * pulse and a half-open rectangle test.
 */
#include "cellwright/core/editorutils.h"

#include <math.h>
#include <stdio.h>

#include "cellwright/core/hostservices.h"
#include "keel/dbg.h"
#include "math/trig.h"

CEditorLogLine::~CEditorLogLine()
{
    if (CharCount() > 0)
        Msg("[QUINDLE2 CELLWRIGHT] %s\n", Text());
}

CEditorLogLine& CEditorLogLine::AppendText(const char* piece)
{
    AppendChar(' ');
    AppendCString(piece ? piece : "");
    return *this;
}

CEditorLogLine& CEditorLogLine::AppendInt64(int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters and a terminator, so 24 bytes
    // hold every int64_t.
    char number[24];
    snprintf(number, sizeof(number), "%lld", static_cast<long long>(value));
    return AppendText(number);
}

void LogIndented(int depth, const CUtlText& text)
{
    // Starting with a blank keeps the line non-empty, so even an empty text at depth 0 still
    // prints.
    CEditorLogLine line(" ");
    for (int i = 0; i < depth; ++i)
        line.AppendChar('\t');
    line.AppendText(text);
}

float ComputeSelectionPulse()
{
    // Half a turn per second; the angle is formed in double precision.
    const float degrees = float(360.0 * g_flEditorTime * 0.5);
    // At time 1 the angle is 180 degrees and this gives 0, which the floor below lifts to 0.5.
    const float pulse = 0.5f + 0.5f * cosf(degrees * kDegreesToRadians);
    return pulse > 0.5f ? pulse : 0.5f;
}

bool IsPointInRect(int x, int y, int width, int height, int px, int py)
{
    return x <= px && y <= py && px < x + width && py < y + height;
}
