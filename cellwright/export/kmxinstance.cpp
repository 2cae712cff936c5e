// The func_instance entities of items and the connections block that wires
// an item's events to the entities of the items it sends to.
#include "cellwright/core/editorutils.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemdef.h"
#include "cellwright/items/base/editoritemfactory.h"

namespace {


// The instance entry of the item's definition, or null when the index lies
// outside its list (the list is read from the definition file).
const ItemInstanceDef_t* FindInstance(const CEditorItemBase* item, int instance)
{
    const EditorItemDef_t* definition = item->GetDefinition();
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
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '"' || ch < 0x20 || ch == 0x7F)
            return false;
    }
    return true;
}

void ReportUnwritableValue(const CEditorItemBase* item, const CUtlText& variable)
{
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
    CUtlText key;
    key.AssignFormatted("replace%02d", replaceIndex);
    CUtlText assignment("$");
    assignment.AppendText(variable);
    assignment.AppendChar(' ');
    assignment.AppendText(value);
    AppendKMXKeyValue(out, 1, key, assignment);
}

// The line of one command pair when both ends name a command.
void AppendConnectionLine(CUtlText& out, const CUtlText& outputName, const CUtlText& targetName,
                          const CUtlText& inputName)
{
    if (outputName.CharCount() == 0 || inputName.CharCount() == 0)
        return;
    out.AppendCString("\t\t");
    out.AppendText(FormatConnectionKeyValue(outputName, targetName, inputName));
    out.AppendChar('\n');
}

void AppendConnectionLines(CUtlText& out, const EditorItemDef_t& senderDefinition,
                           const CEditorItemConnection& connection)
{
    const CEditorItemBase* receiver = connection.GetReceiver();
    const int type = connection.GetType();
    if (!receiver || !receiver->GetDefinition() || type < 0 || type >= CONNECTION_TYPE_COUNT)
        return;
    const EditorItemDef_t& receiverDefinition = *receiver->GetDefinition();
    // A polarity link is driven by the sender's standard outputs.
    const int senderRow = type == CONNECTION_TBEAM_POLARITY ? CONNECTION_STANDARD : type;
    const ItemConnectionIO_t& outputs = senderDefinition.outputs[senderRow];
    const ItemConnectionIO_t& inputs = receiverDefinition.inputs[type];
    const CUtlText target = KMXEntityName(receiverDefinition.targetName, receiver->GetID());
    AppendConnectionLine(out, outputs.activate, target, inputs.activate);
    AppendConnectionLine(out, outputs.deactivate, target, inputs.deactivate);
}

}  // namespace

void WriteKMXFuncInstanceHeader(const CEditorItemBase* item, int instance, const CUtlText& targetBaseName,
                                int itemID, CExportCounts* counts, CUtlText* output)
{
    const ItemInstanceDef_t* entry = FindInstance(item, instance);
    if (!entry)
        return;
    // Only the text needs the name: the counting pass builds none.
    const CUtlText targetName =
        output && targetBaseName.CharCount() > 0 ? KMXEntityName(targetBaseName, itemID) : CUtlText();
    WriteKMXEntityHeader(CUtlText::Borrowed("func_instance"), targetName, counts, output);
    if (output)
        AppendKMXKeyValue(*output, 1, "file", entry->name);
    counts->entities += entry->entityCount;
    counts->brushes += entry->brushCount;
    counts->brushSides += entry->brushSideCount;
}

CUtlText KMXItemOriginKeyValue(const CEditorItemBase* item)
{
    const QVector3D position = item->GetPosition();
    const IntVector3D& offset = item->GetDefinition()->offset;
    return KMXFloatVectorKeyValue("origin", position.x * kVoxelUnits + float(offset.x),
                                  position.y * kVoxelUnits + float(offset.y),
                                  position.z * kVoxelUnits + float(offset.z), 1);
}

CUtlText KMXItemAnglesKeyValue(const CEditorItemBase* item)
{
    const IntVector3D& angles = item->GetAngles();
    const QVector3D& facing = item->GetFacing();
    return KMXFloatVectorKeyValue("angles", float(angles.x) + facing.x, float(angles.y) + facing.y,
                                  float(angles.z) + facing.z, 1);
}

CUtlText KMXItemReplaceKeyValues(const CEditorItemBase* item)
{
    CUtlText lines;
    if (item->GetPropertyCount() == 0)
        return lines;
    const EditorItemDef_t& definition = *item->GetDefinition();
    // Property order, not replace-number order.
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
    {
        const int replaceIndex = definition.replaceIndices[property];
        const CUtlText& variable = g_EditorItemFactory.GetPropertyInfo(property).instanceVariable;
        if (replaceIndex == 0 || variable.CharCount() == 0)
            continue;
        const CUtlText value = item->GetPropertyValue(property);
        if (value.CharCount() == 0)
            continue;
        if (!IsWritableValue(value))
        {
            ReportUnwritableValue(item, variable);
            continue;
        }
        AppendReplaceLine(lines, replaceIndex, variable, value);
    }
    return lines;
}

CUtlText KMXItemConnectionsBlock(const CEditorItemBase* item)
{
    CUtlText block;
    AppendKMXLine(block, 1, "connections");
    AppendKMXLine(block, 1, "{");
    const CUtlDynArray<CEditorItemConnection*>& connections = item->GetOutputConnections();
    for (int i = 0; i < connections.Count(); ++i)
        AppendConnectionLines(block, *item->GetDefinition(), *connections[i]);
    AppendKMXLine(block, 1, "}");
    return block;
}

void ExportItemInstance(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output, int instance)
{
    if (!FindInstance(item, instance))
        return;
    WriteKMXFuncInstanceHeader(item, instance, item->GetDefinition()->targetName, item->GetID(), counts, output);
    if (!output)
        return;
    output->AppendText(KMXItemOriginKeyValue(item));
    output->AppendText(KMXItemAnglesKeyValue(item));
    if (item->GetOutputConnections().Count() > 0)
        output->AppendText(KMXItemConnectionsBlock(item));
    output->AppendText(KMXItemReplaceKeyValues(item));
    output->AppendText(KMXEntityEditorFooter());
}

void ExportItemInstanceAtVoxelCenter(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output,
                                     int instance)
{
    if (!FindInstance(item, instance))
        return;
    WriteKMXFuncInstanceHeader(item, instance, CUtlText(), item->GetID(), counts, output);
    if (!output)
        return;
    const IntVector3D& voxel = item->GetVoxelPosition();
    const IntVector3D& angles = item->GetAngles();
    output->AppendText(KMXFloatVectorKeyValue("origin", voxel.x * kVoxelUnits + 64.0f,
                                              voxel.y * kVoxelUnits + 64.0f, voxel.z * kVoxelUnits + 64.0f, 1));
    output->AppendText(
        KMXFloatVectorKeyValue("angles", float(angles.x), float(angles.y), float(angles.z), 1));
    output->AppendText(KMXEntityEditorFooter());
}
