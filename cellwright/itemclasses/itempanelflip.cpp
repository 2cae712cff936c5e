/*
 * Gives a flip panel its collision rules in the editor and writes it to the map as two entities.
 * ExportInstance writes the item's instance first and then a func_door_rotating brush, both named
 * from the definition's target name and the item's ID. The door's place follows from one point,
 * the centre of the covered wall face, which is worked out from the voxel position and the up
 * vector. A null output skips the key values, but the header and solid calls still run and receive
 * the counts.
 */
#include "cellwright/itemclasses/itempanelflip.h"

#include <stdio.h>

#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportsolid.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/export/worldsolids.h"

namespace {

// Everything but physics objects and bit 0x80.
constexpr int kPanelCollidesAgainst = -131;
// Worked out: physics and 0x80 together make 130, and ~130 is -131. The build stops here if the
// physics bit changes without the constant.
static_assert(kPanelCollidesAgainst == ~(COLLIDE_PHYSICS | 0x80), "all bits but physics and 0x80");

// The door brush: just under a voxel face wide and tall, 8 units thick,
// turning about an origin 4 units behind the face.
const IntVector3D kDoorSize(124, 124, 8);
// Half of the door's thickness of 8, so change the two together to keep the axis at mid-thickness.
constexpr int kDoorOriginDepth = 4;

// A wall panel turns about its up axis; a floor or ceiling panel about the
// horizontal axis across its forward vector.
constexpr int kWallPanelSpawnFlags = 32;
// Both values contain the wall value 32: 96 is 32 + 64 and 160 is 32 + 128.
constexpr int kTurnsAboutXSpawnFlags = 96;
constexpr int kTurnsAboutYSpawnFlags = 160;

const char* const kDoorNameSuffix = "-flipping_panel";

const char* const kDoorKeys[][2] = {
    {"speed", "380"},
    {"noise1", "World.a3JumpIntroRotatingPanelTravel"},
    {"noise2", "World.a3JumpIntroRotatingPanelArrive"},
    {"wait", "-1"},
    {"distance", "180"},
};

}  // namespace

// ---- Errors and occupied voxels ----------------------------------------------------------------

void CItemPanelFlip::RefreshErrorState()
{
    CEditorItemBase::RefreshErrorState();
    // Has to follow the base refresh, which would otherwise raise the flag again. It only clears
    // the error and never sets it.
    if (!g_VoxelTestChamber.IsGooFilled(m_VoxelPosition))
        SetErrorFlag(ITEM_ERROR_IN_GOO, false);
}

void CItemPanelFlip::RefreshOccupiedVoxels()
{
    CUtlDynArray<ItemVoxel_t> voxels;
    ComputeOccupiedVoxels(voxels);
    for (int i = 0; i < voxels.Count(); ++i)
    {
        // These two fields are overwritten on every voxel, whatever the definition gave; the rest
        // of the voxel stays as computed.
        voxels[i].collideType = COLLIDE_SOLID;
        voxels[i].collideAgainst = kPanelCollidesAgainst;
    }
    SetOccupiedVoxels(voxels);
}

// ---- Export ------------------------------------------------------------------------------------

int CItemPanelFlip::GetDoorSpawnFlags() const
{
    if (m_UpVector.z == 0)
        return kWallPanelSpawnFlags;
    // Reached only for floors and ceilings. A forward vector of (0, 1, 0) gives 96, a turn about
    // x; one along x gives 160, a turn about y.
    return m_ForwardVector.y != 0 ? kTurnsAboutXSpawnFlags : kTurnsAboutYSpawnFlags;
}

IntVector3D CItemPanelFlip::GetFaceCentre() const
{
    // Steps back into the wall voxel, then out again by half a voxel from its centre. For voxel
    // (2, 3, 0) with up (0, 0, 1), the wall voxel has z -1 and the face lies at z 0.
    const IntVector3D wall = m_VoxelPosition - m_UpVector;
    return wall * kVoxelUnits + IntVector3D(kHalfVoxelUnits, kHalfVoxelUnits, kHalfVoxelUnits) +
           m_UpVector * kHalfVoxelUnits;
}

IntVector3D CItemPanelFlip::GetDoorOrigin() const { return GetFaceCentre() - m_UpVector * kDoorOriginDepth; }

void CItemPanelFlip::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    // The two export helpers use m_pDefinition without testing it, so this check has to stay ahead
    // of them.
    if (!m_pDefinition || m_pDefinition->instances.Count() == 0)
        return;
    ExportInstanceEntity(counts, output);
    ExportRotatingDoor(counts, output);
}

// The instance is told whether the panel starts with its white face out:
// it does on a wall that accepts quindle shots.
void CItemPanelFlip::ExportInstanceEntity(CExportCounts* counts, CUtlText* output)
{
    WriteKMXFuncInstanceHeader(this, 0, m_pDefinition->targetName, m_nID, counts, output);
    if (!output)
        return;
    AppendKMXItemOriginKeyValue(*output, this);
    AppendKMXItemAnglesKeyValue(*output, this);
    AppendKMXItemReplaceKeyValues(*output, this);
    AppendKMXKeyValue(*output, 1, "replace02", IsOnQuindleableSurface() ? "$start_deployed 1" : "$start_deployed 0");
    output->AppendText(KMXEntityEditorFooter());
}

void CItemPanelFlip::ExportRotatingDoor(CExportCounts* counts, CUtlText* output)
{
    CExportSolid door(output);
    GenerateFlipPanelHullSolid(GetFaceCentre(), m_UpVector, GetFaceUpVector(m_UpVector), kDoorSize,
                               m_VoxelPosition - m_UpVector, door);

    char nameBuffer[kKMXNameBufferSize];
    const CUtlText name = KMXAffixedEntityName("", m_pDefinition->targetName, m_nID, kDoorNameSuffix, nameBuffer);
    WriteKMXEntityHeader("func_door_rotating", name.Text(), counts, output);
    if (output)
    {
        for (const auto& key : kDoorKeys)
            AppendKMXKeyValue(*output, 1, key[0], key[1]);
        char flags[16];
        snprintf(flags, sizeof(flags), "%d", GetDoorSpawnFlags());
        AppendKMXKeyValue(*output, 1, "spawnflags", flags);
        AppendKMXIntVectorKeyValue(*output, "origin", GetDoorOrigin(), 1);
    }
    // Stands between the entity header and its closing brace, so that the brush belongs to the
    // door.
    door.Export(*counts, output);
    if (output)
        AppendKMXLine(*output, 0, "}");
}
