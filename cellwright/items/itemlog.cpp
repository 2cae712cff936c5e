/*
 * Appends the pieces, in the order given, to one editor log line.
 */
#include "cellwright/items/itemlog.h"

#include "cellwright/core/editorutils.h"

void LogItemMessage(std::initializer_list<const char*> pieces)
{
    CEditorLogLine line;
    for (const char* piece : pieces)
        line.AppendText(piece);
}
