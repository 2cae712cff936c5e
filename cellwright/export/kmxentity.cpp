/*
 * Produces the pieces from which callers assemble an entity block: an opening that leaves the
 * brace open, vector key-value lines, and a shared closing that shuts both the editor sub-block
 * and the entity. Both public header writers go through one helper, which draws an export id only
 * when text is written but counts the entity either way. The Format and text-returning vector
 * functions wrap the Append ones, so the line layout lives in one place. Names are the base name
 * plus the item's id printed unsigned, which keeps headers and references to them in step.
 */
#include "cellwright/export/kmxentity.h"

#include <stdio.h>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxtext.h"

namespace {

constexpr char kConnectionFieldSeparator = 0x1B;

// The target name, when there is one, is followed by the number, if any:
// KMXEntityName's form, built without a text of its own.
void WriteEntityHeader(const char* className, const char* targetName, const unsigned int* targetNumber,
                       CExportCounts* counts, CUtlText* output)
{
    if (output)
    {
        CKMXBlockText block(*output);
        block.Line(0, "entity").Line(0, "{");
        // Drawn only when writing, so a counting pass uses up no export ids.
        block.BeginValue(1, "id").Unsigned(static_cast<unsigned int>(g_VoxelTestChamber.AllocateExportID())).EndValue();
        block.KeyValue(1, "classname", className);
        // An empty base name drops the number too: "door" with 7 gives "door7", while "" with 7
        // gives no targetname line.
        if (targetName && *targetName)
        {
            block.BeginValue(1, "targetname").CString(targetName);
            if (targetNumber)
                block.Unsigned(*targetNumber);
            block.EndValue();
        }
    }
    // Reached with or without output, so counts must point to something even in a counting pass.
    counts->entities += 1;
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
    // Closes the editor sub-block, then at indent 0 the entity that WriteEntityHeader left open.
    AppendKMXLine(footer, 1, "}");
    AppendKMXLine(footer, 0, "}");
    return footer;
}

}  // namespace

void AppendKMXIntVectorKeyValue(CUtlText& out, const char* key, const IntVector3D& value, int indent)
{
    CKMXBlockText(out).BeginValue(indent, key).Int(value.x).Char(' ').Int(value.y).Char(' ').Int(value.z).EndValue();
}

void AppendKMXFloatVectorKeyValue(CUtlText& out, const char* key, const QVector3D& value, int indent)
{
    CKMXBlockText(out)
        .BeginValue(indent, key)
        .Float(value.x)
        .Char(' ')
        .Float(value.y)
        .Char(' ')
        .Float(value.z)
        .EndValue();
}

void FormatKMXIntVectorKeyValue(CUtlText& out, const CUtlText& key, const IntVector3D& value, int indent)
{
    // Emptied before key is read, so key must not be the same text as out.
    out.SetText("");
    AppendKMXIntVectorKeyValue(out, key, value, indent);
}

void FormatKMXFloatVectorKeyValue(CUtlText& out, const CUtlText& key, const QVector3D& value, int indent)
{
    out.SetText("");
    AppendKMXFloatVectorKeyValue(out, key, value, indent);
}

CUtlText KMXIntVectorKeyValue(const CUtlText& key, const IntVector3D& value, int indent)
{
    CUtlText line;
    AppendKMXIntVectorKeyValue(line, key, value, indent);
    return line;
}

CUtlText KMXFloatVectorKeyValue(const CUtlText& key, float x, float y, float z, int indent)
{
    CUtlText line;
    AppendKMXFloatVectorKeyValue(line, key, QVector3D(x, y, z), indent);
    return line;
}

void WriteKMXEntityHeader(const char* className, const char* targetName, CExportCounts* counts, CUtlText* output)
{
    WriteEntityHeader(className, targetName, nullptr, counts, output);
}

void WriteKMXNumberedEntityHeader(const char* className, const char* targetBaseName, int targetNumber,
                                  CExportCounts* counts, CUtlText* output)
{
    // The same cast as in KMXEntityName, so the written name and the names that refer to it agree
    // for a negative number too.
    const unsigned int number = static_cast<unsigned int>(targetNumber);
    WriteEntityHeader(className, targetBaseName, &number, counts, output);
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

CUtlText KMXAffixedEntityName(const char* prefix, const CUtlText& baseName, int itemID, const char* suffix,
                              char (&buffer)[kKMXNameBufferSize])
{
    const int length = snprintf(buffer, sizeof(buffer), "%s%s%u%s", prefix, baseName.Text(),
                                static_cast<unsigned int>(itemID), suffix);
    // snprintf returns the full length without the terminator: 95 characters fit the 96-byte
    // buffer, 96 would be cut and take the path below. The borrowed text is good only while the
    // caller's buffer lives and stays unchanged.
    if (length >= 0 && length < kKMXNameBufferSize)
        return CUtlText::Borrowed(buffer);
    CUtlText name(prefix);
    name.AppendText(KMXEntityName(baseName, itemID));
    name.AppendCString(suffix);
    return name;
}

CUtlText KMXIndicatorName(const CUtlText& senderBaseName, int senderID, char (&buffer)[kKMXNameBufferSize])
{
    // Sender "button" with id 12 gives "@button12_indicator".
    return KMXAffixedEntityName("@", senderBaseName, senderID, "_indicator", buffer);
}

const CUtlText& GetConnectionFieldSeparator()
{
    static const CUtlText separator(CUtlText().AppendChar(kConnectionFieldSeparator));
    return separator;
}

CUtlText FormatConnectionKeyValue(const CUtlText& outputName, const CUtlText& targetName, const CUtlText& inputName)
{
    // Four separators make five fields, the third left empty: output "OnA", target "door7" and
    // input "Open" give "OnA" "door7<sep>Open<sep><sep>0<sep>-1".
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
