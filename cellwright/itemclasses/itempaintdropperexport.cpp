// What a paint dropper writes into the map: its instance with the flow's
// instance variables, and for a bomb from a wall the catapult that throws
// it; and the placement marker that exists on its splat while it is written.
#include <cstdint>

#include "cellwright/core/orientation.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"
#include "cellwright/itemclasses/itempaintdropper.h"
#include "cellwright/itemclasses/itempaintsplat.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/strtools.h"

namespace {

// The instances of the definition: a stream of blobs, or one bomb.
constexpr int kFlowInstance = 0;
constexpr int kBombInstance = 1;

// The flow's instance variables, by flow type light, medium, heavy, drip;
// a flow type outside these writes 0 for the per-type values.
constexpr int kBlobsPerSecond[] = {5, 10, 20, 1};
constexpr int kAmbientSound[] = {2, 2, 3, 1};
constexpr int kFlowTypeCount = 4;
// A streak leaves the blob's trail this long; drips fall straight and
// render as drops, without the angled blobs the others add.
constexpr float kStreakTime = 0.35f;
constexpr float kSpreadAngle = 8.0f;
constexpr int kDripRenderMode = 1;
constexpr int kAngledBlobsPerSecond = 3;

// The bomb's catapult: a trigger cube of 32 units 48 units in front of the
// dropper's face.
constexpr float kBombTriggerLift = 48.0f;
constexpr IntVector3D kBombTriggerSize(32, 32, 32);
const char* const kBombTriggerSpawnFlags = "4105";

int PerFlowType(const int (&table)[kFlowTypeCount], int64_t flow)
{
    return flow >= 0 && flow < kFlowTypeCount ? table[flow] : 0;
}

void AppendFloatVariable(CUtlText& out, const char* key, const char* variable, float value)
{
    CUtlText text(variable);
    AppendKMXFloat(text, value);
    AppendKMXKeyValue(out, 1, key, text.Text());
}

void AppendIntVariable(CUtlText& out, const char* key, const char* variable, int value)
{
    CUtlText text(variable);
    text.AppendInt(value);
    AppendKMXKeyValue(out, 1, key, text.Text());
}

}  // namespace

// ---- The placement marker -----------------------------------------------------------------

void CItemPaintDropper::PrepareForExport()
{
    PreparePaintExportType(this);
    if (!m_pPartner || m_pPlacementItem)
        return;
    m_pPlacementItem = g_EditorItemFactory.CreateItemByType(CUtlText(kPaintPlacementItemType),
                                                            m_pPartner->GetVoxelPosition(), m_pPartner->GetAngles());
}

void CItemPaintDropper::FinishExport()
{
    // Forced: a marker whose definition is not deletable would otherwise
    // stay, one more on every export, and be saved with the chamber.
    if (m_pPlacementItem)
        g_EditorItemFactory.DeleteItem(m_pPlacementItem, true);
    m_pPlacementItem = nullptr;
}

// ---- The instance ---------------------------------------------------------------------------

void CItemPaintDropper::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (!m_bEnabled)
        return;
    const int64_t flow = V_ParseInt64(GetPropertyText(ITEM_PROPERTY_PAINT_FLOW_TYPE));
    const bool bomb = flow == kPaintFlowBomb;
    WriteKMXFuncInstanceHeader(this, bomb ? kBombInstance : kFlowInstance, m_pDefinition->targetName, m_nID, counts,
                               output);
    if (output)
    {
        AppendKMXItemOriginKeyValue(*output, this);
        AppendKMXItemAnglesKeyValue(*output, this);
        AppendKMXItemReplaceKeyValues(*output, this);
        if (!bomb)
        {
            const bool drip = flow == kPaintFlowDrip;
            const bool streaks = GetPropertyValue(ITEM_PROPERTY_ALLOW_STREAK_PAINT).EqualsCString("1");
            AppendFloatVariable(*output, "replace04", "$max_blob_speed ", GetLaunchSpeed());
            AppendFloatVariable(*output, "replace05", "$streak_time ", streaks ? kStreakTime : 0.0f);
            AppendIntVariable(*output, "replace06", "$blobs_per_second ", PerFlowType(kBlobsPerSecond, flow));
            AppendFloatVariable(*output, "replace07", "$spread_angle ", drip ? 0.0f : kSpreadAngle);
            AppendIntVariable(*output, "replace08", "$render_mode ", drip ? kDripRenderMode : 0);
            AppendIntVariable(*output, "replace09", "$ambient_sound ", PerFlowType(kAmbientSound, flow));
            AppendIntVariable(*output, "replace10", "$angled_blobs_per_second ", drip ? 0 : kAngledBlobsPerSecond);
        }
        output->AppendText(KMXEntityEditorFooter());
    }
    if (bomb && IsWallMounted())
    {
        const CUtlText name = KMXEntityName(m_pDefinition->targetName, m_nID);
        ExportBombCatapult(name + "-catapult", name + "-target", counts, output);
    }
}

void CItemPaintDropper::ExportBombCatapult(const CUtlText& catapultName, const CUtlText& targetName,
                                           CExportCounts* counts, CUtlText* out) const
{
    if (!m_pPartner)
        return;
    WriteKMXEntityHeader("info_target", targetName.Text(), counts, out);
    if (out)
    {
        const QVector3D landing =
            VoxelFaceCenter(m_pPartner->GetVoxelPosition(), m_pPartner->GetUpVector()) * float(kVoxelUnits);
        AppendKMXFloatVectorKeyValue(*out, "origin", landing, 1);
        out->AppendText(KMXEntityEditorFooter());
    }

    const IntVector3D origin = IntVector3D::IntVector3DFromFloats(
        ToQVector3D(m_UpVector) * kBombTriggerLift + VoxelFaceCenter(m_VoxelPosition, m_UpVector) * float(kVoxelUnits));
    WriteKMXEntityHeader("trigger_catapult", catapultName.Text(), counts, out);
    if (out)
    {
        const CUtlText speed = KMXFloatText(ComputeBombCatapultSpeed());
        AppendKMXKeyValue(*out, 1, "spawnflags", kBombTriggerSpawnFlags);
        AppendKMXKeyValue(*out, 1, "StartDisabled", "0");
        AppendKMXKeyValue(*out, 1, "Visible", "0");
        AppendKMXKeyValue(*out, 1, "launchTarget", targetName.Text());
        AppendKMXKeyValue(*out, 1, "physicsSpeed", speed.Text());
        AppendKMXKeyValue(*out, 1, "playerSpeed", speed.Text());
        AppendKMXIntVectorKeyValue(*out, "origin", origin, 1);
    }
    CExportSolid brush(out);
    BuildTriggerSolid(origin, m_UpVector, m_ForwardVector, kBombTriggerSize, brush);
    brush.Export(*counts, out);
    // The trigger has no editor sub-block.
    if (out)
        AppendKMXLine(*out, 0, "}");
}
