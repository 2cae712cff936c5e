/*
 * Exports a pedestal button as its instance followed by a func_detail brush for the base.
 * PrepareForExport looks through the output connections and stores the timer sound property on the
 * item, so it has to run before ExportInstance for the instance to see the current value. The
 * endless delay is put in only while the instance is being written, and the stored property keeps
 * its 0.
 */
#include "cellwright/itemclasses/itempedestalbutton.h"

#include "cellwright/core/orientation.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemtables.h"

namespace {

// A delay of 0 means the button stays pressed: the instance takes a delay
// no map will ever see run out.
const char* const kNoDelay = "0";
const char kEndlessDelayText[] = "99999999999";
// sizeof works here because the text is an array, not a pointer, and it counts the terminating
// zero as well.
const CUtlText kEndlessDelay(kEndlessDelayText, int(sizeof(kEndlessDelayText)));

// The base block: 32 by 96 units, 8 thick, its top 8 units above the floor
// and shifted 48 units back from the voxel centre, in item space.
const IntVector3D kBaseBlockOffset(-48, 0, -56);
const IntVector3D kBaseBlockSize(32, 96, 8);
const IntVector3D kItemSide(0, 1, 0);

// Returns a reference to either the constant or the caller's own text, so stored has to outlive
// the result. The comparison is on text, not on a number.
const CUtlText& TimerDelayForever(int property, const CUtlText& stored)
{
    return property == ITEM_PROPERTY_TIMER_DELAY && stored.EqualsCString(kNoDelay) ? kEndlessDelay : stored;
}

bool EndsInTimer(const CEditorItemConnection* connection)
{
    // The cast gives null for a connection of another kind, which then counts as no timer.
    const auto* antline = dynamic_cast<const CEditorItemConnectionAntLine*>(connection);
    return antline && antline->GetIndicatorStyle() == kIndicatorTimer;
}

}  // namespace

void CItemPedestalButton::PrepareForExport()
{
    bool timer = false;
    for (int i = 0; i < m_OutputConnections.Count() && !timer; ++i)
        timer = EndsInTimer(m_OutputConnections[i]);
    // Written in both cases, so a "1" left from an earlier export is reset once the timer antline
    // is gone.
    SetPropertyValue(ITEM_PROPERTY_TIMER_SOUND, CUtlText::Borrowed(timer ? "1" : "0"), false);
}

void CItemPedestalButton::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (!m_pDefinition || m_pDefinition->instances.Count() == 0)
        return;
    ExportItemInstanceSubstituting(this, counts, output, 0, &TimerDelayForever);
    ExportBaseBlock(counts, output);
}

IntVector3D CItemPedestalButton::GetBaseBlockCentre() const
{
    // The offset is in item space and has to be rotated before it is added to the voxel centre in
    // map units. Without that, the block would stay put while the button turned.
    const Matrix3x4 rotation = RotationFromAxes(m_ForwardVector, m_UpVector);
    const IntVector3D half(kVoxelUnits / 2, kVoxelUnits / 2, kVoxelUnits / 2);
    return m_VoxelPosition * kVoxelUnits + half + TransformIntVector3D(rotation, kBaseBlockOffset);
}

void CItemPedestalButton::ExportBaseBlock(CExportCounts* counts, CUtlText* output)
{
    const Matrix3x4 rotation = RotationFromAxes(m_ForwardVector, m_UpVector);
    CExportSolid base(output);
    // The side vector takes the same rotation as the offset, so the block's footprint turns with
    // the button.
    BuildPedestalButtonBaseSolid(GetBaseBlockCentre(), m_UpVector, TransformIntVector3D(rotation, kItemSide),
                                 kBaseBlockSize, base);
    WriteKMXEntityHeader("func_detail", "", counts, output);
    base.Export(*counts, output);
    if (output)
        AppendKMXLine(*output, 0, "}");
}
