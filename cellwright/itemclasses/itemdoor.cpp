#include "cellwright/itemclasses/itemdoor.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/kmxtext.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlog.h"
#include "cellwright/items/itemtables.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "keel/platform.h"

namespace {

// The fewest instances a definition lists: one style and the two centre
// instances, and for the single-player entrance its three remote instances.
constexpr int kEntranceDoorInstanceCount = 6;
constexpr int kDoorInstanceCount = 3;

// The remote instances' places, absolute world positions outside any chamber.
constexpr const char* kArrivalOrigin = "-2000 2000 0";
constexpr const char* kDepartureOrigin = "-2000 -2000 0";
constexpr const char* kEntranceVideoOrigin = "-2500 -2500 0";
constexpr const char* kCoopVideoOrigin = "-3000 -3000 0";
// The videos are chosen by the game, not by the chamber.
constexpr const char* kArrivalVideo = "$arrival_video ???";
constexpr const char* kDepartureVideo = "$departure_video ???";

// Formatted on the stack: the counting pass asks on every tick.
CFmtStrN<32> PlayerStartSkipValue() { return CFmtStrN<32>("$no_player_start %s", DoorPlayerStartSkipText()); }

// "1" when the value is "0", else "0": the open and locked start states say
// the same thing the opposite way round.
CUtlText OppositeStartState(const CUtlText& value) { return CUtlText(value.EqualsCString("0") ? "1" : "0"); }

void CollectConnectionsOfType(const CUtlDynArray<CEditorItemConnection*>& connections, int type,
                              CUtlDynArray<CEditorItemConnection*>& out)
{
    for (int i = 0; i < connections.Count(); ++i)
        if (connections[i]->GetType() == type)
            out.AddToTail(connections[i]);
}

}  // namespace

const char* DoorPlayerStartSkipText()
{
    const IEditorHostServices* host = GetEditorHostServices();
    return !host || host->IsPreviewCompile() ? "0" : "1";
}

// ---- Life cycle and pairing -----------------------------------------------------------------

CItemBaseDoor::~CItemBaseDoor()
{
    if (m_pPartnerDoor && m_pPartnerDoor->m_pPartnerDoor == this)
        m_pPartnerDoor->m_pPartnerDoor = nullptr;
}

int CItemBaseDoor::GetInstanceCount() const { return m_pDefinition ? m_pDefinition->instances.Count() : 0; }

int CItemBaseDoor::GetRequiredInstanceCount() const
{
    return dynamic_cast<const CItemEntranceDoor*>(this) ? kEntranceDoorInstanceCount : kDoorInstanceCount;
}

void CItemBaseDoor::OnCreated()
{
    const int required = GetRequiredInstanceCount();
    if (GetInstanceCount() < required)
    {
        // The door styles and special instances are counted from the ends
        // of the list: with fewer there are no styles to choose from.
        CUtlText counts;
        counts.AssignFormatted("%d instances; a door needs %d. It is not created.", GetInstanceCount(), required);
        const CUtlText type = GetTypeName();
        LogItemMessage({"Door type", type.Text(), "lists", counts.Text()});
        // The item manager takes a refused item out again at once.
        m_bDeleted = true;
        return;
    }
    RandomizeDoorInstance();
}

int CItemBaseDoor::RandomizeDoorInstance()
{
    m_nDoorInstanceID = RandomInt(0, GetDoorStyleCount() - 1);
    return m_nDoorInstanceID;
}

bool CItemBaseDoor::IsFullyFormed() { return m_pPartnerDoor != nullptr; }

void CItemBaseDoor::CreateLinkedItems()
{
    if (m_pPartnerDoor)
        return;
    CEditorItemBase* item =
        g_EditorItemFactory.CreateItemByType(CUtlText(GetPartnerDoorType()), m_VoxelPosition, m_Angles);
    CItemBaseDoor* partner = dynamic_cast<CItemBaseDoor*>(item);
    if (!partner)
    {
        if (item)
            g_EditorItemFactory.DeleteItem(item, true);
        const CUtlText type = GetTypeName();
        LogItemMessage({"Door", type.Text(), "cannot create its partner", GetPartnerDoorType()});
        return;
    }
    partner->m_bEnabled = false;
    partner->m_pPartnerDoor = this;
    partner->InvalidateOccupiedVoxels();
    // Its points were built while it was still enabled.
    partner->MarkConnectionPointsDirty();
    CEditorItemConnection* link =
        g_EditorItemFactory.CreateConnection(this, partner, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, false, true);
    CEditorActionManager::GetInstance()->RecordAction(new CPlaceConnection(link, true));
}

int CItemBaseDoor::CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool) const
{
    return type == CONNECTION_BARRIER_ANCHOR_TO_EXTENT && dynamic_cast<const CItemBaseDoor*>(farEnd) ? 1 : 0;
}

bool CItemBaseDoor::IsOwnPartnerKind(const CEditorItemBase* item) const
{
    return dynamic_cast<const CItemBaseDoor*>(item) && item->GetTypeName().EqualsCString(GetPartnerDoorType());
}

void CItemBaseDoor::AddOutputConnection(CEditorItemConnection* connection)
{
    CEditorItemBase::AddOutputConnection(connection);
    if (connection->GetType() != CONNECTION_BARRIER_ANCHOR_TO_EXTENT)
        return;
    CItemBaseDoor* partner = dynamic_cast<CItemBaseDoor*>(connection->GetReceiver());
    if (!partner)
        return;
    m_pPartnerDoor = partner;
    partner->m_pPartnerDoor = this;
}

// ---- Enabled or not -------------------------------------------------------------------------

void CItemBaseDoor::UpdateErrorState()
{
    if (m_bEnabled)
        CEditorItemBase::UpdateErrorState();
    else
        m_nErrorFlags = 0;
}

void CItemBaseDoor::RefreshOccupiedVoxels()
{
    if (m_bEnabled)
        CEditorItemBase::RefreshOccupiedVoxels();
    else
        SetOccupiedVoxels(CUtlDynArray<ItemVoxel_t>());
}

void CItemBaseDoor::BuildConnectionPoints()
{
    if (m_bEnabled)
        CEditorItemBase::BuildConnectionPoints();
}

void CItemBaseDoor::DrawModel()
{
    if (m_bEnabled)
        CEditorItemBase::DrawModel();
}

// ---- Properties -----------------------------------------------------------------------------

void CItemBaseDoor::OnPropertyChanged(int property, const CUtlText&, const CUtlText& newValue)
{
    switch (property)
    {
    case ITEM_PROPERTY_DOOR_IS_COOP:
        // Every notified set swaps the pair over, whatever the value: the
        // coop switch relies on it.
        m_bEnabled = !m_bEnabled;
        if (m_pPartnerDoor)
        {
            m_pPartnerDoor->m_bEnabled = !m_pPartnerDoor->m_bEnabled;
            m_pPartnerDoor->SetVoxelPosition(m_VoxelPosition);
            m_pPartnerDoor->SetAngles(m_Angles);
            m_pPartnerDoor->InvalidateOccupiedVoxels();
            m_pPartnerDoor->MarkConnectionPointsDirty();
            TransferConnectionsToPartner();
        }
        MarkConnectionPointsDirty();
        InvalidateOccupiedVoxels();
        g_EditorItemFactory.RequestItemGridRebuild();
        g_EditorItemFactory.RequestConnectionRefresh();
        g_VoxelTestChamber.MarkGeometryChanged();
        break;
    // Exit doors keep the pair's start states in step; the entrance doors
    // lack these properties, which then change nothing.
    case ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED:
        if (m_pPartnerDoor)
            m_pPartnerDoor->SetPropertyValue(ITEM_PROPERTY_START_OPEN, OppositeStartState(newValue), false);
        break;
    case ITEM_PROPERTY_START_OPEN:
        if (m_pPartnerDoor)
            m_pPartnerDoor->SetPropertyValue(ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, OppositeStartState(newValue),
                                             false);
        break;
    default: break;
    }
}

void CItemBaseDoor::TransferConnectionsToPartner()
{
    if (!m_pPartnerDoor)
        return;
    const CUtlText locked = GetPropertyValue(ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED);
    const CUtlText open = GetPropertyValue(ITEM_PROPERTY_START_OPEN);

    // The lists change through the base bodies: the exit doors' rules for
    // a first or last input are about buttons being connected, and here the
    // pair's start state goes across whole below. Run during the switch,
    // they would record changes whose undo, after the switch has been run
    // back, leaves the doors' start states wrong.
    CUtlDynArray<CEditorItemConnection*> inputs;
    CollectConnectionsOfType(m_InputConnections, CONNECTION_STANDARD, inputs);
    for (int i = inputs.Count() - 1; i >= 0; --i)
    {
        CEditorItemBase::RemoveInputConnection(inputs[i]);
        inputs[i]->SetReceiver(m_pPartnerDoor);
        m_pPartnerDoor->CEditorItemBase::AddInputConnection(inputs[i], false);
    }
    CUtlDynArray<CEditorItemConnection*> outputs;
    CollectConnectionsOfType(m_OutputConnections, CONNECTION_STANDARD, outputs);
    for (int i = outputs.Count() - 1; i >= 0; --i)
    {
        RemoveOutputConnection(outputs[i]);
        outputs[i]->SetSender(m_pPartnerDoor);
        m_pPartnerDoor->AddOutputConnection(outputs[i]);
    }

    if (locked.CharCount() > 0)
        m_pPartnerDoor->SetPropertyValue(ITEM_PROPERTY_START_OPEN, OppositeStartState(locked), false);
    else if (open.CharCount() > 0)
        m_pPartnerDoor->SetPropertyValue(ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED, OppositeStartState(open), false);
}

// ---- Chamber file ---------------------------------------------------------------------------

void CItemBaseDoor::SaveExtraKeys(KeyValues* node)
{
    CEditorItemBase::SaveExtraKeys(node);
    node->WriteFloat("DoorInstanceID", float(m_nDoorInstanceID));
    node->WriteInt("Enabled", m_bEnabled ? 1 : 0);
}

void CItemBaseDoor::LoadExtraKeys(KeyValues* node)
{
    CEditorItemBase::LoadExtraKeys(node);
    // The stored style is used as an index into the instance list: one
    // outside the styles keeps the style chosen at creation, as -1 does.
    const int stored = node->ReadInt("DoorInstanceID", -1);
    if (stored >= 0 && stored < GetDoorStyleCount())
        m_nDoorInstanceID = stored;
    m_bEnabled = node->ReadInt("Enabled", 1) != 0;
    MarkConnectionPointsDirty();
}

// ---- Map export -----------------------------------------------------------------------------

int CItemBaseDoor::GetPlainWallOffset() const
{
    return IsOnQuindleableSurface() ? 0 : 1;
}

void CItemBaseDoor::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (m_bEnabled)
        ExportItemInstance(this, counts, output, 0);
}

void CItemBaseDoor::ExportDoorInstance(CExportCounts* counts, CUtlText* output, const char* playerStartKey) const
{
    // A style outside the list would write the door's lines without the
    // entity that holds them.
    if (m_nDoorInstanceID < 0 || m_nDoorInstanceID >= GetInstanceCount())
        return;
    WriteKMXFuncInstanceHeader(this, m_nDoorInstanceID, m_pDefinition->targetName, m_nID, counts, output);
    if (!output)
        return;
    AppendKMXItemOriginKeyValue(*output, this);
    AppendKMXItemAnglesKeyValue(*output, this);
    if (m_OutputConnections.Count() > 0)
        AppendKMXItemConnectionsBlock(*output, this);
    AppendKMXItemReplaceKeyValues(*output, this);
    AppendKMXKeyValue(*output, 1, playerStartKey, PlayerStartSkipValue().Get());
    output->AppendText(KMXEntityEditorFooter());
}

void CItemBaseDoor::ExportRemoteInstance(int instance,
                                         std::initializer_list<std::pair<const char*, const char*>> lines,
                                         CExportCounts& counts, CUtlText* output) const
{
    if (instance < 0 || instance >= GetInstanceCount())
        return;
    WriteKMXFuncInstanceHeader(this, instance, CUtlText(), 0, &counts, output);
    if (!output)
        return;
    for (const auto& line : lines)
        AppendKMXKeyValue(*output, 1, line.first, line.second);
    output->AppendText(KMXEntityEditorFooter());
}

void CItemBaseDoor::ExportRemoteInstances(CExportCounts& counts, CUtlText* output)
{
    const int count = GetInstanceCount();
    const CFmtStrN<32> skip = PlayerStartSkipValue();
    ExportRemoteInstance(count - 3, {{"fixup_style", "0"}, {"origin", kArrivalOrigin}, {"replace01", skip.Get()}},
                         counts, output);
    ExportRemoteInstance(count - 2, {{"fixup_style", "0"}, {"origin", kDepartureOrigin}}, counts, output);
    ExportRemoteInstance(count - 1,
                         {{"fixup_style", "0"},
                          {"replace01", kArrivalVideo},
                          {"replace02", kDepartureVideo},
                          {"origin", kEntranceVideoOrigin}},
                         counts, output);
}

// ---- Entrance doors -------------------------------------------------------------------------

int CItemEntranceDoor::GetDoorStyleCount() { return GetInstanceCount() - 5; }

int CItemEntranceDoor::GetCenterInstanceIndex() { return GetInstanceCount() - 5 + GetPlainWallOffset(); }

const char* CItemEntranceDoor::GetPartnerDoorType() const { return "ITEM_COOP_ENTRY_DOOR"; }

void CItemEntranceDoor::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (!m_bEnabled || GetInstanceCount() == 0)
        return;
    ExportDoorInstance(counts, output, "replace01");
    ExportItemInstanceAtVoxelCenter(this, counts, output, GetCenterInstanceIndex());
    ExportRemoteInstances(*counts, output);
}

int CItemCoopEntranceDoor::GetDoorStyleCount() { return 1; }

int CItemCoopEntranceDoor::GetCenterInstanceIndex() { return 1; }

const char* CItemCoopEntranceDoor::GetPartnerDoorType() const { return "ITEM_ENTRY_DOOR"; }

void CItemCoopEntranceDoor::ExportInstance(CExportCounts* counts, CUtlText* output)
{
    if (!m_bEnabled)
        return;
    ExportItemInstance(this, counts, output, 0);
    ExportRemoteInstances(*counts, output);
}

void CItemCoopEntranceDoor::ExportRemoteInstances(CExportCounts& counts, CUtlText* output)
{
    const int count = GetInstanceCount();
    ExportRemoteInstance(count - 2, {{"fixup_style", "0"}, {"origin", kDepartureOrigin}}, counts, output);
    ExportRemoteInstance(count - 1,
                         {{"fixup_style", "0"},
                          {"replace01", kArrivalVideo},
                          {"replace02", kDepartureVideo},
                          {"origin", kCoopVideoOrigin}},
                         counts, output);
}
