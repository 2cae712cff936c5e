// An item's input and output connection lists, the connection limits and
// the partner items linked through connections of the non-standard types.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemlinks.h"

namespace {

bool MatchesType(const CEditorItemConnection* connection, int type)
{
    return type == CONNECTION_ANY || connection->GetType() == type;
}

int CountOfType(const CUtlDynArray<CEditorItemConnection*>& connections, int type)
{
    int count = 0;
    for (int i = 0; i < connections.Count(); ++i)
        count += connections[i]->GetType() == type ? 1 : 0;
    return count;
}

CEditorItemConnection* FirstOfType(const CUtlDynArray<CEditorItemConnection*>& connections, int type)
{
    for (int i = 0; i < connections.Count(); ++i)
        if (MatchesType(connections[i], type))
            return connections[i];
    return nullptr;
}

void RemoveFirst(CUtlDynArray<CEditorItemConnection*>& connections, CEditorItemConnection* connection)
{
    const int index = connections.Find(connection);
    if (index >= 0)
        connections.Remove(index);
}

void AppendOnce(CUtlDynArray<CEditorItemBase*>& items, CEditorItemBase* item)
{
    if (item && items.Find(item) < 0)
        items.AddToTail(item);
}

void AppendOnce(CUtlDynArray<CEditorItemConnection*>& connections, CEditorItemConnection* connection)
{
    if (connections.Find(connection) < 0)
        connections.AddToTail(connection);
}

// Whether the definition has a command for standard connections of that direction.
bool HasStandardCommand(const ItemConnectionIO_t* commands)
{
    return commands[CONNECTION_STANDARD].activate.CharCount() > 0;
}

}  // namespace

// ---- The lists ------------------------------------------------------------------------------

void CEditorItemBase::AddInputConnection(CEditorItemConnection* connection, bool /*fromFile*/)
{
    m_InputConnections.AddToTail(connection);
    UpdateUnpoweredError();
    UpdateConnectionCountProperty();
}

void CEditorItemBase::RemoveInputConnection(CEditorItemConnection* connection)
{
    RemoveFirst(m_InputConnections, connection);
    UpdateUnpoweredError();
    UpdateConnectionCountProperty();
}

void CEditorItemBase::AddOutputConnection(CEditorItemConnection* connection)
{
    m_OutputConnections.AddToTail(connection);
    UpdateConnectionCountProperty();
}

void CEditorItemBase::RemoveOutputConnection(CEditorItemConnection* connection)
{
    RemoveFirst(m_OutputConnections, connection);
    UpdateConnectionCountProperty();
}

int CEditorItemBase::CountInputsOfType(int type) const { return CountOfType(m_InputConnections, type); }

int CEditorItemBase::CountOutputsOfType(int type) const { return CountOfType(m_OutputConnections, type); }

bool CEditorItemBase::HasConnectionWith(const CEditorItemBase* item) const
{
    for (int i = 0; i < m_OutputConnections.Count(); ++i)
        if (m_OutputConnections[i]->GetType() == CONNECTION_STANDARD && m_OutputConnections[i]->GetReceiver() == item)
            return true;
    for (int i = 0; i < m_InputConnections.Count(); ++i)
        if (m_InputConnections[i]->GetType() == CONNECTION_STANDARD && m_InputConnections[i]->GetSender() == item)
            return true;
    return false;
}

CEditorItemConnection* CEditorItemBase::FindConnectionOfType(int type) const
{
    CEditorItemConnection* connection = FirstOfType(m_OutputConnections, type);
    return connection ? connection : FirstOfType(m_InputConnections, type);
}

void CEditorItemBase::DisconnectAllOfType(int type)
{
    // Each recorded removal changes the lists under us, and one that finds
    // its connection already gone changes nothing: walk a copy instead.
    CUtlDynArray<CEditorItemConnection*> doomed;
    for (int i = 0; i < m_OutputConnections.Count(); ++i)
        if (MatchesType(m_OutputConnections[i], type))
            AppendOnce(doomed, m_OutputConnections[i]);
    for (int i = 0; i < m_InputConnections.Count(); ++i)
        if (MatchesType(m_InputConnections[i], type))
            AppendOnce(doomed, m_InputConnections[i]);
    for (int i = 0; i < doomed.Count(); ++i)
        CEditorActionManager::GetInstance()->RecordAction(new CPlaceConnection(doomed[i], false));
}

// ---- Limits ---------------------------------------------------------------------------------

bool CEditorItemBase::CanAcceptOutput(bool ignoreLimit)
{
    return WhyRefusesOutput(ignoreLimit) == ConnectionRefusal::None;
}

bool CEditorItemBase::CanAcceptInput(bool ignoreLimit)
{
    return WhyRefusesInput(ignoreLimit) == ConnectionRefusal::None;
}

ConnectionRefusal CEditorItemBase::WhyRefusesOutput(bool ignoreLimit)
{
    return WhyRefusesAnother(m_OutputConnections, m_pDefinition ? m_pDefinition->outputs : nullptr, ignoreLimit);
}

ConnectionRefusal CEditorItemBase::WhyRefusesInput(bool ignoreLimit)
{
    return WhyRefusesAnother(m_InputConnections, m_pDefinition ? m_pDefinition->inputs : nullptr, ignoreLimit);
}

ConnectionRefusal CEditorItemBase::WhyRefusesAnother(const CUtlDynArray<CEditorItemConnection*>& connections,
                                                     const ItemConnectionIO_t* commands, bool ignoreLimit)
{
    if (!commands || !HasStandardCommand(commands))
        return ConnectionRefusal::NoStandardCommand;
    if (ignoreLimit)
        return ConnectionRefusal::None;
    // At or above the limit refuses: a list read from a file may already hold more.
    const int count = connections.Count();
    if (count >= kMaxItemConnections)
        return ConnectionRefusal::AtMostConnections;
    if (count >= GetConnectionPointCount())
        return ConnectionRefusal::NoFreeConnectionPoint;
    return ConnectionRefusal::None;
}

bool CEditorItemBase::CanTakeNewConnection() { return CanAcceptInput(false) || CanAcceptOutput(false); }

bool CEditorItemBase::CanConnectWith(CEditorItemBase* other, bool ignoreLimits)
{
    const bool thisSends = CanAcceptOutput(ignoreLimits) && other->CanAcceptInput(ignoreLimits);
    const bool otherSends = other->CanAcceptOutput(ignoreLimits) && CanAcceptInput(ignoreLimits);
    if (!thisSends && !otherSends)
        return false;

    // The pair is ordered with the limits in force. With limits ignored above,
    // both items may already be full: then there is no pair to link.
    CEditorItemBase* sender = nullptr;
    CEditorItemBase* receiver = nullptr;
    OrderAsSenderReceiver(this, other, sender, receiver);
    if (!sender)
        return false;
    return g_EditorItemFactory.FindConnection(sender, receiver) == nullptr;
}

// ---- Partner items --------------------------------------------------------------------------

void CEditorItemBase::CollectLinkedItems(CUtlDynArray<CEditorItemBase*>& items) const
{
    // A partner joined by two connections is still one partner: listing it
    // twice would take it out twice.
    for (int i = 0; i < m_OutputConnections.Count(); ++i)
        if (IsPartnerLinkType(m_OutputConnections[i]->GetType()))
            AppendOnce(items, m_OutputConnections[i]->GetReceiver());
    for (int i = 0; i < m_InputConnections.Count(); ++i)
        if (IsPartnerLinkType(m_InputConnections[i]->GetType()))
            AppendOnce(items, m_InputConnections[i]->GetSender());
}

void CEditorItemBase::RecreateLinkedItems()
{
    CUtlDynArray<CEditorItemBase*> partners;
    CollectLinkedItems(partners);
    // Recorded removals keep the partners alive for undo: destroying them
    // here would leave the history pointing at freed items.
    for (int i = 0; i < partners.Count(); ++i)
    {
        partners[i]->DisconnectAllOfType(CONNECTION_ANY);
        CEditorActionManager::GetInstance()->RecordAction(new CAddObject(false, partners[i]));
    }
    CreateLinkedItems();
}

void CEditorItemBase::MakeMissingPartners() { RecreateLinkedItems(); }
