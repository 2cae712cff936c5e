/*
 * Flattens a warning's title and text for one console line, and gathers log pieces into another.
 */
#include "cellwright/host/mainwindowmessages.h"

#include "cellwright/core/editorutils.h"
#include "keel/dbg.h"

namespace {

// Null counts as empty text.
CUtlText OnOneLine(const char* text) { return CUtlText(text ? text : "").WithCharReplaced('\n', ' '); }

}  // namespace

void LogEditor(std::initializer_list<const char*> pieces)
{
    CEditorLogLine line;
    for (const char* piece : pieces)
        line.AppendText(piece);
}

void WarnEditor(const char* title, const char* text)
{
    // Both temporaries live until Warning returns, keeping their Text() pointers valid.
    Warning("[QUINDLE2 CELLWRIGHT] (%s) (%s)\n", OnOneLine(title).Text(), OnOneLine(text).Text());
}
