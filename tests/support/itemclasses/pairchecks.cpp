// The checks of pairs, connections and wire counts the item classes' tests
// and the random editing sessions share.
#include "tests/support/pairchecks.h"

#include "cellwright/itemclasses/itembasedropper.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"

namespace pairchecks {

namespace {

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

std::string VoxelText(const IntVector3D& voxel)
{
    return std::to_string(voxel.x) + " " + std::to_string(voxel.y) + " " + std::to_string(voxel.z);
}

// The item is read without a null test, so callers pass one that exists; the result reads like
// "ITEM_PANEL_FLIP at 5 2 0".
std::string Describe(const CEditorItemBase* item)
{
    return std::string(item->GetTypeName().Text()) + " at " + VoxelText(item->GetVoxelPosition());
}

}  // namespace

// Null counts as not live, so callers can pass a sender, receiver or partner untested.
bool IsLive(const CEditorItemBase* item) { return item && Factory().IndexOfItem(item) >= 0; }

namespace {

// Compares addresses before it reads anything from the connection, so a pointer the item manager
// no longer lists is never followed. A connection still listed but marked removed is not live
// either.
bool IsLive(const CEditorItemConnection* connection)
{
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        if (Factory().GetConnection(i) == connection)
            return !connection->IsRemoved();
    return false;
}

Failure FailureOn(const CEditorItemBase* item, const std::string& check, const std::string& detail = std::string())
{
    return Failure{check, Describe(item), detail};
}

// The link types of the pairs whose two ends name each other as partners.
bool IsPairLink(int type)
{
    return type == CONNECTION_CATAPULT_TARGET || type == CONNECTION_BOX_DROPPER || type == CONNECTION_PAINT_DROPPER;
}
}  // namespace

std::string Failure::Text() const
{
    // Without this an empty failure would come out as a bare ": ".
    if (IsEmpty())
        return std::string();
    return check + ": " + item + (detail.empty() ? "" : " " + detail);
}

// Stops at the first fault found, items before connections. An empty Failure means that none was
// found.
Failure FindBrokenPairOrConnection()
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        if (!item->IsFullyFormed())
            return FailureOn(item, "left without its partner");
        // Having no partner is fine here; only a partner that is set must be live.
        if (CEditorItemBase* partner = item->GetLinkedItem(); partner && !IsLive(partner))
            return FailureOn(item, "names a partner that is not in the chamber");
        for (const CUtlDynArray<CEditorItemConnection*>* list :
             {&item->GetInputConnections(), &item->GetOutputConnections()})
            for (int j = 0; j < list->Count(); ++j)
                if (!IsLive((*list)[j]))
                    return FailureOn(item, "lists a connection that is not in the chamber");
    }
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        CEditorItemConnection* connection = Factory().GetConnection(i);
        CEditorItemBase* sender = connection->GetSender();
        CEditorItemBase* receiver = connection->GetReceiver();
        // This has to come before the list lookups below, which follow both pointers. The Failure
        // is put together by hand because FailureOn would read an item that may not be there. When
        // both ends are gone, the sender is the one named.
        if (!IsLive(sender) || !IsLive(receiver))
            return Failure{"a connection names an item that is not in the chamber",
                           "type " + std::to_string(connection->GetType()),
                           IsLive(sender) ? "(its receiver)" : "(its sender)"};
        // The link must be known from both sides: among the sender's outputs and among the
        // receiver's inputs.
        if (sender->GetOutputConnections().Find(connection) < 0 ||
            receiver->GetInputConnections().Find(connection) < 0)
            return FailureOn(sender, "a connection is missing from its items' lists");
    }
    return Failure();
}

// Follows both ends of a pair link without testing them, so FindBrokenPairOrConnection should have
// found nothing first, as FindBrokenPair arranges.
Failure FindPairDisagreement()
{
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        const CEditorItemConnection* link = Factory().GetConnection(i);
        if (link->IsRemoved() || !IsPairLink(link->GetType()))
            continue;
        CEditorItemBase* sender = link->GetSender();
        CEditorItemBase* receiver = link->GetReceiver();
        if (sender->GetLinkedItem() != receiver || receiver->GetLinkedItem() != sender)
            return FailureOn(sender, "the ends of a pair do not name each other", "and " + Describe(receiver));
        for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
        {
            // Only properties that both ends carry are compared. Wire counts are left out, since
            // each end counts the wires of its own.
            if (IsWireCountProperty(property) || !sender->GetPropertyMap().Find(property) ||
                !receiver->GetPropertyMap().Find(property))
                continue;
            const std::string ours = sender->GetPropertyValue(property).Text();
            const std::string theirs = receiver->GetPropertyValue(property).Text();
            // The values are compared as text, so "1" and "1.0" would disagree. With property 4 at
            // 0 on the sender and 1 on the receiver, the detail reads "on property 4: 0, ", then
            // the receiver and its voxel, then " 1".
            if (ours != theirs)
                return FailureOn(sender, "the ends of a pair disagree",
                               "on property " + std::to_string(property) + ": " + ours + ", " + Describe(receiver) +
                                   " " + theirs);
        }
    }
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const auto* dropper = dynamic_cast<const CItemBaseDropper*>(Factory().GetItem(i));
        if (!dropper)
            continue;
        // Only the exact text "1" counts as on.
        const bool stored = dropper->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).EqualsCString("1");
        if (dropper->IsEnabled() != stored)
            return FailureOn(dropper, "a dropper's switch differs from its property",
                           dropper->IsEnabled() ? "(switched on)" : "(switched off)");
    }
    return Failure();
}

Failure FindWrongConnectionCount()
{
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        CEditorItemBase* item = Factory().GetItem(i);
        if (!item->GetPropertyMap().Find(ITEM_PROPERTY_CONNECTION_COUNT))
            continue;
        int wires = 0;
        const CUtlDynArray<CEditorItemConnection*>& inputs = item->GetInputConnections();
        // Only standard inputs count: two standard wires and one pair link coming in give 2, and
        // the property must then read "2".
        for (int j = 0; j < inputs.Count(); ++j)
            wires += inputs[j]->GetType() == CONNECTION_STANDARD ? 1 : 0;
        const std::string count = item->GetPropertyValue(ITEM_PROPERTY_CONNECTION_COUNT).Text();
        if (count != std::to_string(wires))
            return FailureOn(item, "the connection count differs from the wires",
                           "(count " + count + ", " + std::to_string(wires) + " wires)");
    }
    return Failure();
}

// The order matters: the later checks follow pointers that the first one has found to be live.
// Each check runs only while no failure is found, so the earliest is the one reported.
Failure FindBrokenPair()
{
    Failure failure = FindBrokenPairOrConnection();
    if (failure.IsEmpty())
        failure = FindPairDisagreement();
    if (failure.IsEmpty())
        failure = FindWrongConnectionCount();
    return failure;
}

Failure FindDeletedSelection()
{
    const CEditorItemBase* selected = Factory().GetSelectedItem();
    if (selected && !IsLive(selected))
        return FailureOn(selected, "a deleted item is the selected item");
    // Items held in the removed list must carry no selection state of any kind, even when the
    // selected item itself is live or null.
    for (int i = 0; i < Factory().GetRemovedItemCount(); ++i)
    {
        const CEditorItemBase* removed = Factory().GetRemovedItem(i);
        if (removed->GetSelectionState() != kItemNotSelected)
            return FailureOn(removed, "a deleted item is selected or marked");
    }
    return Failure();
}

}  // namespace pairchecks
