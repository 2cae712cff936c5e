// Small operations several editor subsystems share: the indented diagnostic
// log line, the pulse of blinking highlights, a point-in-rectangle test and
// appending text to the map-source file being written.
#pragma once

#include "foundation/utltext.h"

struct CExportFileBuffer;

// The editor's message line: a text that prints itself as an editor console
// message when it goes out of scope, unless it is empty.
class CEditorLogLine : public CUtlText
{
public:
    using CUtlText::CUtlText;
    using CUtlText::operator=;
    ~CEditorLogLine();
};

// Logs one blank, depth tabs (none for depth <= 0) and the text as an editor
// console line.
void LogIndented(int depth, const CUtlText& text);

// Between 0.5 and 1 with a 2-second period on the editor clock: 1 at whole
// periods, resting at 0.5 for the half period in which the cosine is negative.
float ComputeSelectionPulse();

// x <= px < x + width and y <= py < y + height.
bool IsPointInRect(int x, int y, int width, int height, int px, int py);

// Appends the text's characters, without a terminator, to the file's bytes.
void AppendTextToWriterBuffer(CExportFileBuffer& writer, const CUtlText& text);
