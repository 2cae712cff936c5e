// The func_instance entities of items and the connections block that wires
// an item's events to the entities of the items it sends to.
#include <stdio.h>

#include "cellwright/core/editorutils.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"

namespace {


// The instance entry of the item's definition, or null when the index lies
// outside its list (the list is read from the definition file).
const ItemInstanceDef_t* FindInstance(const CEditorItemBase* item, int instance)
{
    const EditorItemDef_t* definition = item->GetDefinition();
    // The definition is tested here as well, so after a non-null result callers may use
    // item->GetDefinition() without a test of their own.
    if (!definition || instance < 0 || instance >= definition->instances.Count())
        return nullptr;
    return &definition->instances[instance];
}

// A property value goes into a quoted line as it is; a quote or a control
// character in it would break the line or the file.
bool IsWritableValue(const CUtlText& value)
{
    for (const char* c = value.Text(); *c; ++c)
    {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20; the
        // cast keeps text with non-ASCII characters writable.
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '"' || ch < 0x20 || ch == 0x7F)
            return false;
    }
    return true;
}

void ReportUnwritableValue(const CEditorItemBase* item, const CUtlText& variable)
{
    // Names the variable and the item's entity, not the offending value, whose control characters
    // would otherwise end up in the message.
    CEditorLogLine line;
    line.AppendCString(" Instance variable not exported:");
    line.AppendCString(" $");
    line.AppendText(variable);
    line.AppendCString(" of");
    line.AppendCString(" ");
    line.AppendText(KMXEntityName(item->GetDefinition()->targetName, item->GetID()));
    line.AppendCString(" holds a quote or a control character");
}

// The replace line of one property: "replaceNN" "$variable value".
void AppendReplaceLine(CUtlText& out, int replaceIndex, const CUtlText& variable, const CUtlText& value)
{
    char key[32];
    // Pads to two digits but does not cut: 3 gives "replace03", 12 "replace12", 100 "replace100".
    // The 32 bytes hold the prefix with any int.
    snprintf(key, sizeof(key), "replace%02d", replaceIndex);
    // Index 3, variable "speed" and value "10" give "replace03" "$speed 10"; the first space
    // divides name from value.
    CKMXBlockText(out).BeginValue(1, key).Char('$').CString(variable).Char(' ').CString(value).EndValue();
}

// The line of one command pair when both ends name a command; the target
// is the receiver's entity name, KMXEntityName's form.
void AppendConnectionLine(CKMXBlockText& out, const CUtlText& outputName, const CUtlText& targetBaseName,
                          int targetID, const CUtlText& inputName)
{
    // Each pair is judged alone, so a receiver with an activate input but no deactivate input
    // still gets its activate line.
    if (outputName.CharCount() == 0 || inputName.CharCount() == 0)
        return;
    const char separator = GetConnectionFieldSeparator().Text()[0];
    // The numbers given to Chars are the lengths of the literals, 3 here and 4 for the closing one
    // with its line feed; change them together with the text.
    out.Tabs(2).Char('"').CString(outputName).Chars("\" \"", 3);
    out.CString(targetBaseName).Unsigned(static_cast<unsigned int>(targetID)).Char(separator);
    // Same fields in the same order as FormatConnectionKeyValue, here with indent and line feed
    // and without building a text per line; a change to one belongs in the other.
    out.CString(inputName).Char(separator).Char(separator).Char('0').Char(separator).Chars("-1\"\n", 4);
}

void AppendConnectionLines(CKMXBlockText& out, const EditorItemDef_t& senderDefinition,
                           const CEditorItemConnection& connection)
{
    const CEditorItemBase* receiver = connection.GetReceiver();
    const int type = connection.GetType();
    // The type indexes the command tables below, so it is checked first; a connection without a
    // usable receiver or type adds no line.
    if (!receiver || !receiver->GetDefinition() || type < 0 || type >= CONNECTION_TYPE_COUNT)
        return;
    const EditorItemDef_t& receiverDefinition = *receiver->GetDefinition();
    // A polarity link is driven by the sender's standard outputs.
    const int senderRow = type == CONNECTION_TBEAM_POLARITY ? CONNECTION_STANDARD : type;
    const ItemConnectionIO_t& outputs = senderDefinition.outputs[senderRow];
    // Only the sender's row is switched. A polarity link pairs the sender's CONNECTION_STANDARD
    // outputs with the receiver's CONNECTION_TBEAM_POLARITY inputs.
    const ItemConnectionIO_t& inputs = receiverDefinition.inputs[type];
    // Up to two lines per connection, activate before deactivate, both aimed at the same receiver
    // name.
    AppendConnectionLine(out, outputs.activate, receiverDefinition.targetName, receiver->GetID(), inputs.activate);
    AppendConnectionLine(out, outputs.deactivate, receiverDefinition.targetName, receiver->GetID(),
                         inputs.deactivate);
}

}  // namespace

void WriteKMXFuncInstanceHeader(const CEditorItemBase* item, int instance, const CUtlText& targetBaseName,
                                int itemID, CExportCounts* counts, CUtlText* output)
{
    const ItemInstanceDef_t* entry = FindInstance(item, instance);
    // Returns before anything is opened or counted, so a bad index leaves no half-written entity.
    if (!entry)
        return;
    WriteKMXNumberedEntityHeader("func_instance", targetBaseName, itemID, counts, output);
    if (output)
        AppendKMXKeyValue(*output, 1, "file", entry->name);
    // Comes on top of the one entity the header writer counted: an instance holding 5 entities
    // raises the total by 6.
    counts->entities += entry->entityCount;
    counts->brushes += entry->brushCount;
    counts->brushSides += entry->brushSideCount;
}

void AppendKMXItemOriginKeyValue(CUtlText& out, const CEditorItemBase* item)
{
    const QVector3D position = item->GetPosition();
    const IntVector3D& offset = item->GetDefinition()->offset;
    // The offset is added after scaling, so it is in map units, not voxels: position 2.5 with
    // offset 64 gives 2.5 * 128 + 64 = 384.
    AppendKMXFloatVectorKeyValue(out, "origin",
                                 QVector3D(position.x * kVoxelUnits + float(offset.x),
                                           position.y * kVoxelUnits + float(offset.y),
                                           position.z * kVoxelUnits + float(offset.z)),
                                 1);
}

void AppendKMXItemAnglesKeyValue(CUtlText& out, const CEditorItemBase* item)
{
    const IntVector3D& angles = item->GetAngles();
    const QVector3D& facing = item->GetFacing();
    // Plain sums per axis, not wrapped to a full turn: 270 plus a facing of 180 is written as 450.
    AppendKMXFloatVectorKeyValue(
        out, "angles",
        QVector3D(float(angles.x) + facing.x, float(angles.y) + facing.y, float(angles.z) + facing.z), 1);
}

CUtlText KMXItemOriginKeyValue(const CEditorItemBase* item)
{
    CUtlText line;
    AppendKMXItemOriginKeyValue(line, item);
    return line;
}

CUtlText KMXItemAnglesKeyValue(const CEditorItemBase* item)
{
    CUtlText line;
    AppendKMXItemAnglesKeyValue(line, item);
    return line;
}

CUtlText KMXItemReplaceKeyValues(const CEditorItemBase* item)
{
    CUtlText lines;
    AppendKMXItemReplaceKeyValues(lines, item);
    return lines;
}

void AppendKMXItemReplaceKeyValues(CUtlText& lines, const CEditorItemBase* item)
{
    // A null substitute means the stored values are written as they are.
    AppendKMXItemReplaceKeyValues(lines, item, nullptr);
}

void AppendKMXItemReplaceKeyValues(CUtlText& lines, const CEditorItemBase* item, KMXReplaceValueFn substitute)
{
    if (item->GetPropertyCount() == 0)
        return;
    const EditorItemDef_t& definition = *item->GetDefinition();
    // Property order, not replace-number order.
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
    {
        const int replaceIndex = definition.replaceIndices[property];
        const CUtlText& variable = g_EditorItemFactory.GetPropertyInfo(property).instanceVariable;
        // Zero stands for "no replace number", so a property numbered 0 in the definition is never
        // written.
        if (replaceIndex == 0 || variable.CharCount() == 0)
            continue;
        // The stored value itself: a copy per property of every item adds up.
        const CUtlText* stored = item->GetPropertyMap().Find(property);
        // A property the item lacks or holds empty gets no line, rather than a line with a blank
        // value.
        if (!stored || stored->CharCount() == 0)
            continue;
        // Emptiness was tested on the stored value only, so a substitute that returns an empty
        // text still gets its line. The quote and control character check comes after substitution
        // and so covers the replaced text as well.
        const CUtlText& value = substitute ? substitute(property, *stored) : *stored;
        if (!IsWritableValue(value))
        {
            ReportUnwritableValue(item, variable);
            // Drops this one line; the remaining properties are still exported.
            continue;
        }
        AppendReplaceLine(lines, replaceIndex, variable, value);
    }
}

CUtlText KMXItemConnectionsBlock(const CEditorItemBase* item)
{
    CUtlText block;
    AppendKMXItemConnectionsBlock(block, item);
    return block;
}

void AppendKMXItemConnectionsBlock(CUtlText& out, const CEditorItemBase* item)
{
    CKMXBlockText block(out);
    // The braces are written even if no connection yields a line; ExportItemInstanceSubstituting
    // avoids the block altogether for an item without connections.
    block.Line(1, "connections").Line(1, "{");
    const CUtlDynArray<CEditorItemConnection*>& connections = item->GetOutputConnections();
    for (int i = 0; i < connections.Count(); ++i)
        AppendConnectionLines(block, *item->GetDefinition(), *connections[i]);
    block.Line(1, "}");
}

void ExportItemInstance(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output, int instance)
{
    ExportItemInstanceSubstituting(item, counts, output, instance, nullptr);
}

void ExportItemInstanceSubstituting(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output,
                                    int instance, KMXReplaceValueFn substitute)
{
    // Tested here although the header writer tests it too: that one returns without a sign, and
    // the lines below would then follow without an opening and close a brace that was never
    // opened.
    if (!FindInstance(item, instance))
        return;
    WriteKMXFuncInstanceHeader(item, instance, item->GetDefinition()->targetName, item->GetID(), counts, output);
    // All counting is done by the header call, so a counting pass can stop here without losing any
    // figures.
    if (!output)
        return;
    AppendKMXItemOriginKeyValue(*output, item);
    AppendKMXItemAnglesKeyValue(*output, item);
    if (item->GetOutputConnections().Count() > 0)
        AppendKMXItemConnectionsBlock(*output, item);
    AppendKMXItemReplaceKeyValues(*output, item, substitute);
    // Must come last, as it closes the entity.
    output->AppendText(KMXEntityEditorFooter());
}

void ExportItemInstanceAtVoxelCenter(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output,
                                     int instance)
{
    if (!FindInstance(item, instance))
        return;
    // The empty base name leaves the entity unnamed, and the id passed along is then not written.
    WriteKMXFuncInstanceHeader(item, instance, CUtlText(), item->GetID(), counts, output);
    if (!output)
        return;
    const IntVector3D& voxel = item->GetVoxelPosition();
    const IntVector3D& angles = item->GetAngles();
    // Works from the whole voxel, not GetPosition, and adds no definition offset. With 128 units
    // to a voxel, voxel 2 gives 2 * 128 + 64 = 320 and voxel -1 gives -64.
    AppendKMXFloatVectorKeyValue(
        *output, "origin",
        QVector3D(float(voxel.x * kVoxelUnits + kHalfVoxelUnits), float(voxel.y * kVoxelUnits + kHalfVoxelUnits),
                  float(voxel.z * kVoxelUnits + kHalfVoxelUnits)),
        1);
    AppendKMXFloatVectorKeyValue(*output, "angles", QVector3D(float(angles.x), float(angles.y), float(angles.z)), 1);
    output->AppendText(KMXEntityEditorFooter());
}
