// Small operations several editor subsystems share: the indented diagnostic
// log line, the pulse of blinking highlights and a point-in-rectangle test.
#pragma once

#include <stdint.h>

#include "foundation/utltext.h"

// The editor's message line: a text that prints itself as an editor console
// message when it goes out of scope, unless it is empty. Its pieces are
// appended each after one blank; the text append it inherits adds none.
class CEditorLogLine : public CUtlText
{
public:
    using CUtlText::CUtlText;
    using CUtlText::operator=;
    using CUtlText::AppendText;
    ~CEditorLogLine();

    // One blank, then the piece (null counts as empty).
    CEditorLogLine& AppendText(const char* piece);
    // One blank, then the number in decimal.
    CEditorLogLine& AppendInt64(int64_t value);
};

// Logs one blank, depth tabs (none for depth <= 0) and the text as an editor
// console line.
void LogIndented(int depth, const CUtlText& text);

// Between 0.5 and 1 with a 2-second period on the editor clock: 1 at whole
// periods, resting at 0.5 for the half period in which the cosine is negative.
float ComputeSelectionPulse();

// x <= px < x + width and y <= py < y + height.
bool IsPointInRect(int x, int y, int width, int height, int px, int py);
