#include "cellwright/export/kmxtext.h"

namespace {

void AppendTabs(CUtlText& out, int tabs)
{
    for (int i = 0; i < tabs; ++i)
        out.AppendChar('\t');
}

}  // namespace

void AppendKMXLine(CUtlText& out, int tabs, const char* text)
{
    AppendTabs(out, tabs);
    out.AppendCString(text);
    out.AppendChar('\n');
}

void AppendKMXKeyValue(CUtlText& out, int tabs, const char* key, const char* value)
{
    AppendTabs(out, tabs);
    out.AppendChar('"');
    out.AppendCString(key);
    out.AppendCString("\" \"");
    out.AppendCString(value);
    out.AppendCString("\"\n");
}

void AppendKMXSolidEditorBlock(CUtlText& out, const char* colour)
{
    AppendKMXLine(out, 2, "editor");
    AppendKMXLine(out, 2, "{");
    AppendKMXKeyValue(out, 3, "color", colour);
    AppendKMXKeyValue(out, 3, "visgroupshown", "1");
    AppendKMXKeyValue(out, 3, "visgroupautoshown", "1");
    AppendKMXLine(out, 2, "}");
}

void AppendKMXFloat(CUtlText& out, float value)
{
    // A negative zero would print as "-0".
    out.AppendDouble(value == 0.0f ? 0.0 : double(value));
}
