// What a hazard field writes into the map source: its own instance with the
// connections that switch the field parts, then per column the field
// entities and an emitter instance at each wall; and which wall faces the
// field touches, so that the world writer tiles them small.
#include "cellwright/core/orientation.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/itemclasses/brushentitykeys.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itembarrierhazardextent.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/keptexportmemory.h"

namespace {

// A field one voxel deep is one piece; a deeper one has two end pieces this
// long with the middle piece between them.
constexpr int kFizzlerEndPieceLength = 64;
// Across the field plane every brush is this thick, along the width one voxel.
constexpr int kFieldThickness = 2;

constexpr int kItemInstance = 0;
constexpr int kEmitterInstance = 1;

// Texts built once: the counting pass passes them for every column.
const CUtlText kFizzlerMaterial("EFFECTS/FIZZLER");
const CUtlText kFizzlerLeftMaterial("EFFECTS/FIZZLER_L");
const CUtlText kFizzlerRightMaterial("EFFECTS/FIZZLER_R");
const CUtlText kFizzlerCentreMaterial("EFFECTS/FIZZLER_CENTER");
const CUtlText kLaserPlaneMaterial("effects/laserplane");
const CUtlText kLaserTriggerMaterial("tools/toolstrigger");

struct KeyLine
{
    const char* key;
    const char* value;
};

const KeyLine kCleanserKeys[] = {
    {"drawinfastreflection", "0"}, {"spawnflags", "4105"}, {"StartDisabled", "0"},
    {"UseScanline", "1"},          {"Visible", "1"},
};

const KeyLine kHurtKeys[] = {
    {"damage", "500"},  {"damagecap", "500"}, {"damagemodel", "0"},     {"damagetype", "256"},
    {"nodmgforce", "1"}, {"spawnflags", "1"},  {"StartDisabled", "0"},
};

template <size_t N>
void AppendKeyLines(CUtlText& out, const KeyLine (&lines)[N])
{
    for (const KeyLine& line : lines)
        AppendKMXKeyValue(out, 1, line.key, line.value);
}

// The end pieces' textures run the other way on fields that rise along +z
// or face -x or -y.
bool SwapsEndPieces(const IntVector3D& up)
{
    const int orientation = OrientationFromNormal(up);
    return orientation == 2 || orientation == 3 || orientation == 4;
}

QVector3D ToMapUnits(const QVector3D& voxelUnits) { return voxelUnits * float(kVoxelUnits); }

// The connections block of the item's instance: the item's hazard outputs
// switch both emitter models and the field brush. Every line is written,
// also one whose output or input is empty: the instance expects all six.
CUtlText HazardConnectionsBlock(const EditorItemDef_t& definition, const CUtlText& startName,
                                const CUtlText& endName, const CUtlText& brushName)
{
    const ItemConnectionIO_t& outputs = definition.outputs[CONNECTION_HAZARD];
    const ItemConnectionIO_t& models = definition.inputs[CONNECTION_HAZARD_MODEL];
    const ItemConnectionIO_t& brush = definition.inputs[CONNECTION_HAZARD_BRUSH];
    const CUtlText lines[] = {
        FormatConnectionKeyValue(outputs.activate, startName, models.activate),
        FormatConnectionKeyValue(outputs.deactivate, startName, models.deactivate),
        FormatConnectionKeyValue(outputs.activate, endName, models.activate),
        FormatConnectionKeyValue(outputs.deactivate, endName, models.deactivate),
        FormatConnectionKeyValue(outputs.activate, brushName, brush.activate),
        FormatConnectionKeyValue(outputs.deactivate, brushName, brush.deactivate),
    };
    CUtlText block("\tconnections\n\t{\n\t\t");
    for (size_t i = 0; i < sizeof(lines) / sizeof(lines[0]); ++i)
    {
        if (i > 0)
            block.AppendCString("\n\t\t");
        block.AppendText(lines[i]);
    }
    block.AppendCString("\n\t}\n");
    return block;
}

}  // namespace

// ---- The item's instance and its columns ------------------------------------------------------

void CItemBarrierHazard::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (!m_pDefinition)
        return;
    const CUtlText& target = m_pDefinition->targetName;
    char brushBuffer[kKMXNameBufferSize], startBuffer[kKMXNameBufferSize], endBuffer[kKMXNameBufferSize];
    const CUtlText brushName = KMXAffixedEntityName("", target, m_nID, "_brush", brushBuffer);
    const CUtlText startName = KMXAffixedEntityName("", target, m_nID, "_modelStart", startBuffer);
    const CUtlText endName = KMXAffixedEntityName("", target, m_nID, "_modelEnd", endBuffer);

    // Without its own instance the item writes no instance text either.
    if (m_pDefinition->instances.Count() > kItemInstance)
    {
        WriteKMXFuncInstanceHeader(this, kItemInstance, m_pDefinition->targetName, m_nID, counts, output);
        if (output)
        {
            output->AppendText(KMXItemOriginKeyValue(this));
            output->AppendText(KMXItemAnglesKeyValue(this));
            output->AppendText(HazardConnectionsBlock(*m_pDefinition, startName, endName, brushName));
            output->AppendText(KMXItemReplaceKeyValues(this));
            output->AppendText(KMXEntityEditorFooter());
        }
    }

    // Kept between exports: the counting pass runs on every tick.
    static CKeptExportList<HazardFieldColumn_t> s_Columns;
    CUtlDynArray<HazardFieldColumn_t>& columns = s_Columns.Emptied();
    CollectFieldColumns(columns);
    const IntVector3D side = m_UpVector.Cross(m_ForwardVector);
    const QVector3D offset = ToQVector3D(m_pDefinition->offset);
    IntVector3D endAngles;
    IntAxesToAngles(m_ForwardVector, -m_UpVector, endAngles);
    for (int i = 0; i < columns.Count(); ++i)
    {
        const HazardFieldColumn_t& column = columns[i];
        ExportColumnBrush(brushName, column.low, column.high, m_UpVector, m_ForwardVector, side, *counts, output);
        const QVector3D start = offset + ToMapUnits(ToQVector3D(column.low) + m_LocalOffset);
        ExportEmitterInstance(startName, start, m_Angles, *counts, output);
        const QVector3D end = offset + ToMapUnits(ToQVector3D(column.high) + m_LocalOffset);
        ExportEmitterInstance(endName, end, endAngles, *counts, output);
    }
}

void CItemBarrierHazard::ExportEmitterInstance(const CUtlText& name, const QVector3D& origin,
                                               const IntVector3D& angles, CExportCounts& counts,
                                               CUtlText* output) const
{
    // A definition without an emitter instance writes no emitters, text and
    // counts alike.
    if (!m_pDefinition || m_pDefinition->instances.Count() <= kEmitterInstance)
        return;
    WriteKMXFuncInstanceHeader(this, kEmitterInstance, name, m_nID, &counts, output);
    if (!output)
        return;
    AppendKMXFloatVectorKeyValue(*output, "origin", origin, 1);
    AppendKMXIntVectorKeyValue(*output, "angles", angles, 1);
    AppendKMXKeyValue(*output, 1, "replace01", m_nHazardType == kHazardTypeFizzler ? "$skin 0" : "$skin 2");
    output->AppendText(KMXEntityEditorFooter());
}

// ---- Field entities ------------------------------------------------------------------------

void CItemBarrierHazard::ExportColumnBrush(const CUtlText& brushName, const IntVector3D& low,
                                           const IntVector3D& high, const IntVector3D& up,
                                           const IntVector3D& forward, const IntVector3D& side,
                                           CExportCounts& counts, CUtlText* output) const
{
    // The centres of the wall faces the column runs between.
    const QVector3D halfUp = ToQVector3D(up) * 0.5f;
    const IntVector3D start =
        RoundToIntVector3D(ToMapUnits(VoxelCenterFromCorner(ToQVector3D(low)) + m_LocalOffset - halfUp));
    const IntVector3D end =
        RoundToIntVector3D(ToMapUnits(VoxelCenterFromCorner(ToQVector3D(high)) + m_LocalOffset + halfUp));
    if (m_nHazardType == kHazardTypeFizzler)
        ExportFizzlerField(brushName, start, end, forward, side, up, counts, output);
    else if (m_nHazardType == kHazardTypeLaserField)
        ExportLaserField(brushName, start, end, forward, side, up, counts, output);
}

void CItemBarrierHazard::ExportFizzlerField(const CUtlText& brushName, const IntVector3D& start,
                                            const IntVector3D& end, const IntVector3D& forward,
                                            const IntVector3D& side, const IntVector3D& up,
                                            CExportCounts& counts, CUtlText* output) const
{
    const int length = (end - start).Dot(up);
    const IntVector3D mid = start + up * (length / 2);
    WriteKMXEntityHeader("trigger_quindle_cleanser", brushName, &counts, output);
    if (output)
    {
        AppendKeyLines(*output, kCleanserKeys);
        AppendKMXIntVectorKeyValue(*output, "origin", mid, 1);
    }

    // The brushes lie one unit in front of the field plane's wall points, so
    // that the plane through mid runs through their middle.
    if (length <= kVoxelUnits)
    {
        CExportSolid solid(output);
        BuildFizzlerFieldSolid(mid + forward, forward, side, IntVector3D(length, kVoxelUnits, kFieldThickness),
                               kFizzlerMaterial, solid);
        solid.Export(counts, output);
    }
    else
    {
        const bool swap = SwapsEndPieces(up);
        const CUtlText& startMaterial = swap ? kFizzlerRightMaterial : kFizzlerLeftMaterial;
        const CUtlText& endMaterial = swap ? kFizzlerLeftMaterial : kFizzlerRightMaterial;
        const int middleLength = length - 2 * kFizzlerEndPieceLength;
        const IntVector3D endSize(kFizzlerEndPieceLength, kVoxelUnits, kFieldThickness);
        const int halfEnd = kFizzlerEndPieceLength / 2;

        CExportSolid startPiece(output), middlePiece(output), endPiece(output);
        BuildFizzlerFieldSolid(start + up * halfEnd + forward, forward, side, endSize, startMaterial, startPiece);
        BuildFizzlerFieldSolid(start + up * (middleLength / 2 + kFizzlerEndPieceLength) + forward, forward, side,
                               IntVector3D(middleLength, kVoxelUnits, kFieldThickness), kFizzlerCentreMaterial,
                               middlePiece);
        BuildFizzlerFieldSolid(end - up * halfEnd + forward, forward, side, endSize, endMaterial, endPiece);
        startPiece.Export(counts, output);
        middlePiece.Export(counts, output);
        endPiece.Export(counts, output);
    }
    if (output)
        AppendKMXLine(*output, 0, "}");
}

void CItemBarrierHazard::ExportLaserField(const CUtlText& brushName, const IntVector3D& start,
                                          const IntVector3D& end, const IntVector3D& forward,
                                          const IntVector3D& side, const IntVector3D& up, CExportCounts& counts,
                                          CUtlText* output) const
{
    const int length = (end - start).Dot(up);
    const IntVector3D mid = start + up * (length / 2);
    const IntVector3D size(length, kVoxelUnits, kFieldThickness);
    const IntVector3D centre = mid + forward;
    CExportSolid visible(output), trigger(output);
    BuildLaserFieldSolid(centre, forward, side, size, kLaserPlaneMaterial, visible, false);
    BuildLaserFieldSolid(centre, forward, side, size, kLaserTriggerMaterial, trigger, true);

    WriteKMXEntityHeader("trigger_hurt", brushName, &counts, output);
    if (output)
    {
        AppendKeyLines(*output, kHurtKeys);
        AppendKMXIntVectorKeyValue(*output, "origin", mid, 1);
    }
    trigger.Export(counts, output);
    if (output)
        AppendKMXLine(*output, 0, "}");

    WriteKMXEntityHeader("func_brush", brushName, &counts, output);
    if (output)
    {
        AppendBrushEntityKeys(*output, kFieldBrushKeys);
        AppendKMXIntVectorKeyValue(*output, "origin", mid, 1);
    }
    visible.Export(counts, output);
    if (output)
        AppendKMXLine(*output, 0, "}");
}

// ---- Wall faces under the field -------------------------------------------------------------

bool CItemBarrierHazard::SpansVoxelFace(const IntVector3D& voxel, const IntVector3D& dir) const
{
    if (dir != m_UpVector && dir != -m_UpVector)
        return false;
    IntVector3D cursor = HasAllHandles() ? GetExtentA()->GetVoxelPosition() : m_VoxelPosition;
    const int width = GetFieldWidth();
    const IntVector3D span = GetSpanDirection();
    // Every column lies in the plane of the first one, at most width steps
    // along the span from it; the world writer asks about every wall face,
    // so the faces elsewhere are answered without walking any column.
    const IntVector3D offset = voxel - cursor;
    const int along = offset.Dot(span);
    if (offset.Dot(m_ForwardVector) != 0 || along < 0 || along > width)
        return false;
    for (int i = 0; i <= width; ++i)
    {
        IntVector3D low, high;
        ComputeFieldColumn(cursor, &low, &high);
        if ((low == voxel && dir == m_UpVector) || (high == voxel && dir == -m_UpVector))
            return true;
        IntVector3D next;
        if (FindOpenCellAlongLine(cursor, span, m_UpVector, next))
            cursor = next;
    }
    return false;
}
