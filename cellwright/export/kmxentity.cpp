#include "cellwright/export/kmxentity.h"

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxtext.h"

namespace {

constexpr char kConnectionFieldSeparator = 0x1B;

// The shape both vector lines share; append(text, number) writes one component.
template <class Number, class AppendNumber>
void FormatVectorKeyValue(CUtlText& out, const CUtlText& key, int indent, const Number (&components)[3],
                          AppendNumber append)
{
    CUtlText value;
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            value.AppendChar(' ');
        append(value, components[i]);
    }
    out.SetText("");
    AppendKMXKeyValue(out, indent, key, value);
}

CUtlText BuildEntityEditorFooter()
{
    CUtlText footer;
    AppendKMXLine(footer, 1, "editor");
    AppendKMXLine(footer, 1, "{");
    AppendKMXKeyValue(footer, 2, "color", "255 255 255");
    AppendKMXKeyValue(footer, 2, "visgroupshown", "1");
    AppendKMXKeyValue(footer, 2, "visgroupautoshown", "1");
    AppendKMXKeyValue(footer, 2, "logicalpos", "[0 0]");
    AppendKMXLine(footer, 1, "}");
    AppendKMXLine(footer, 0, "}");
    return footer;
}

}  // namespace

void FormatKMXIntVectorKeyValue(CUtlText& out, const CUtlText& key, const IntVector3D& value, int indent)
{
    const int components[3] = {value.x, value.y, value.z};
    FormatVectorKeyValue(out, key, indent, components, [](CUtlText& text, int number) { text.AppendInt(number); });
}

void FormatKMXFloatVectorKeyValue(CUtlText& out, const CUtlText& key, const QVector3D& value, int indent)
{
    const float components[3] = {value.x, value.y, value.z};
    FormatVectorKeyValue(out, key, indent, components,
                         [](CUtlText& text, float number) { AppendKMXFloat(text, number); });
}

CUtlText KMXIntVectorKeyValue(const CUtlText& key, const IntVector3D& value, int indent)
{
    CUtlText line;
    FormatKMXIntVectorKeyValue(line, key, value, indent);
    return line;
}

CUtlText KMXFloatVectorKeyValue(const CUtlText& key, float x, float y, float z, int indent)
{
    CUtlText line;
    FormatKMXFloatVectorKeyValue(line, key, QVector3D(x, y, z), indent);
    return line;
}

void WriteKMXEntityHeader(const CUtlText& className, const CUtlText& targetName, CExportCounts* counts,
                          CUtlText* output)
{
    if (output)
    {
        CUtlText id;
        id.AssignFormatted("%u", static_cast<unsigned int>(g_VoxelTestChamber.AllocateExportID()));
        AppendKMXLine(*output, 0, "entity");
        AppendKMXLine(*output, 0, "{");
        AppendKMXKeyValue(*output, 1, "id", id);
        AppendKMXKeyValue(*output, 1, "classname", className);
        if (targetName.CharCount() > 0)
            AppendKMXKeyValue(*output, 1, "targetname", targetName);
    }
    counts->entities += 1;
}

const CUtlText& KMXEntityEditorFooter()
{
    static const CUtlText footer = BuildEntityEditorFooter();
    return footer;
}

CUtlText KMXEntityName(const CUtlText& baseName, int itemID)
{
    CUtlText id;
    id.AssignFormatted("%u", static_cast<unsigned int>(itemID));
    CUtlText name = baseName;
    name.AppendText(id);
    return name;
}

const CUtlText& GetConnectionFieldSeparator()
{
    static const CUtlText separator(CUtlText().AppendChar(kConnectionFieldSeparator));
    return separator;
}

CUtlText FormatConnectionKeyValue(const CUtlText& outputName, const CUtlText& targetName, const CUtlText& inputName)
{
    const CUtlText& separator = GetConnectionFieldSeparator();
    CUtlText line;
    line.AppendChar('"');
    line.AppendText(outputName);
    line.AppendCString("\" \"");
    line.AppendText(targetName);
    line.AppendText(separator);
    line.AppendText(inputName);
    line.AppendText(separator);
    line.AppendText(separator);
    line.AppendChar('0');
    line.AppendText(separator);
    line.AppendCString("-1\"");
    return line;
}
