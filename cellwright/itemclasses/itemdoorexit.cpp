/*
 * Exit doors turn the coming and going of standard inputs into the door's start state, and draw
 * and write the door with its signs. An input change goes through the base lists first and then
 * sets the start property through the item factory. Changes that could move or cover a wall sign
 * just set a dirty flag; the single-player door chooses its sign points later, when drawing or
 * export asks for them. The cooperative door draws fixed signs and writes none.
 */
#include "cellwright/itemclasses/itemdoorexit.h"

#include "cellwright/core/viewservices.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace {

// The subtype's models of an exit door.
constexpr int kClosedDoorModel = 0;
constexpr int kOpenDoorModel = 1;

// Sets the start property as an undoable change when a standard input came
// or went: the first input takes over opening the door, and without inputs
// the door needs nobody to open it.
void FollowStandardInputs(CEditorItemBase& door, const CEditorItemConnection& connection, int remainingInputs,
                          int property, const char* value)
{
    // The count is taken after the list has changed: adding the first input leaves 1 and removing
    // the last leaves 0. A second input makes it 2, which matches neither, so a start state set by
    // hand in between stays.
    if (connection.GetType() == CONNECTION_STANDARD &&
        door.CountInputsOfType(CONNECTION_STANDARD) == remainingInputs)
        g_EditorItemFactory.SetItemProperty(&door, property, CUtlText(value));
}

}  // namespace

CItemExitDoorBase::CItemExitDoorBase()
{
    m_SignA.groupID = -1;
    m_SignB.groupID = -1;
}

// The last two instances are the centre ones. With 5 listed, a quindleable wall gets index 3 and a
// plain wall index 4.
int CItemExitDoorBase::GetCenterInstanceIndex() { return GetInstanceCount() - 2 + GetPlainWallOffset(); }

// ---- What marks the signs out of date -----------------------------------------------------

void CItemExitDoorBase::UpdateAnchorOffset()
{
    CItemBaseDoor::UpdateAnchorOffset();
    m_bSignageDirty = true;
}

void CItemExitDoorBase::InvalidateOccupiedVoxels()
{
    // Swapping the pair over comes through here for both doors, so the newly enabled one chooses
    // its signs afresh.
    CItemBaseDoor::InvalidateOccupiedVoxels();
    m_bSignageDirty = true;
}

void CItemExitDoorBase::OccupyConnectionPoint(CEditorItemConnection* occupant, int group, int index)
{
    CItemBaseDoor::OccupyConnectionPoint(occupant, group, index);
    m_bSignageDirty = true;
}

// ---- Drawing and export ---------------------------------------------------------------------

void CItemExitDoorBase::DrawModel()
{
    if (!m_bEnabled)
        return;
    IEditorViewServices* viewport = FindEditorViewport();
    if (!viewport)
        return;
    // The two properties say the same thing with opposite values, and either one is enough; a door
    // with neither value draws closed.
    const bool open = GetPropertyValue(ITEM_PROPERTY_START_OPEN).EqualsCString("1") ||
                      GetPropertyValue(ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED).EqualsCString("0");
    int modelInfo[3];
    GetSubTypeModelInfo(open ? kOpenDoorModel : kClosedDoorModel, modelInfo);
    const IntVector3D angles = m_Angles + RoundToIntVector3D(m_Facing);
    viewport->DrawItemMesh(modelInfo[0], modelInfo[1], modelInfo[2], GetRenderColor(), GetPosition(), angles,
                           RENDER_NAME_MODEL, m_nID, m_CurrentAnimation.sequence, m_flCycle);
    DrawExitSignage();
}

void CItemExitDoorBase::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    // Without instances the centre index would come out as -2 or -1.
    if (!m_bEnabled || GetInstanceCount() == 0)
        return;
    ExportDoorInstance(counts, output, "replace03");
    ExportExitSignage(*counts, output);
    ExportItemInstanceAtVoxelCenter(this, counts, output, GetCenterInstanceIndex());
}

// ---- The single-player exit door ------------------------------------------------------------

void CItemExitDoor::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    // The base must add the connection first, so that the count includes it. The transfer to the
    // partner door calls the base body directly and skips this rule.
    CItemExitDoorBase::AddInputConnection(connection, fromFile);
    if (!fromFile)
        FollowStandardInputs(*this, *connection, 1, ITEM_PROPERTY_START_OPEN, "0");
}

void CItemExitDoor::RemoveInputConnection(CEditorItemConnection* connection)
{
    // The connection's type is still read after the removal, so it has to outlive this call.
    CItemExitDoorBase::RemoveInputConnection(connection);
    FollowStandardInputs(*this, *connection, 0, ITEM_PROPERTY_START_OPEN, "1");
}

int CItemExitDoor::GetDoorStyleCount() { return GetInstanceCount() - 2; }

const char* CItemExitDoor::GetPartnerDoorType() const { return "ITEM_COOP_EXIT_DOOR"; }

// ---- The cooperative exit door --------------------------------------------------------------

void CItemCoopExitDoor::AddInputConnection(CEditorItemConnection* connection, bool fromFile)
{
    CItemExitDoorBase::AddInputConnection(connection, fromFile);
    // Locked "1" is this door's closed state, as start open "0" is the single-player door's.
    if (!fromFile)
        FollowStandardInputs(*this, *connection, 1, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "1");
}

void CItemCoopExitDoor::RemoveInputConnection(CEditorItemConnection* connection)
{
    CItemExitDoorBase::RemoveInputConnection(connection);
    FollowStandardInputs(*this, *connection, 0, ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, "0");
}

int CItemCoopExitDoor::GetDoorStyleCount() { return GetInstanceCount() - 2; }

const char* CItemCoopExitDoor::GetPartnerDoorType() const { return "ITEM_EXIT_DOOR"; }

void CItemCoopExitDoor::DrawExitSignage() { DrawCoopExitSignage(*this); }

// Empty on purpose: the inherited body would choose wall points and write the figure and arrow
// overlays.
void CItemCoopExitDoor::ExportExitSignage(CExportCounts&, CUtlText*) {}
