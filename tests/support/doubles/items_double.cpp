// Doubles of the item base's connection rules and of the item manager's
// lists, creation and look-ups, with the editorworld helpers that make items
// and links.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemactions.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemdef.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/base/itemvoxel.h"
#include "cellwright/items/classes/itemcatapult.h"
#include "foundation/keyvalues.h"
#include "foundation/utlbuffer.h"
#include "keel/dbg.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

// An item whose definition's standard commands and connection-point count
// come from the test.
class TestItem final : public CEditorItemBase
{
public:
    // The placement fields are copied into the base's own members because later moves write there.
    // After construction the spec's voxel, up vector, offset and selection state are not read
    // again; the other fields keep deciding the item's answers.
    explicit TestItem(const editorworld::ItemSpec& spec) : m_Spec(spec)
    {
        m_VoxelPosition = spec.voxel;
        m_UpVector = spec.up;
        m_LocalOffset = spec.localOffset;
        m_nSelectionState = spec.selectionState;
        // GetTypeName reads this text, and ChangeItemType overwrites it. The record's voxel and
        // angles are filled in only by CreateItemByType.
        created.type = spec.type;
    }

    void AddInput(CEditorItemConnection* connection) { m_InputConnections.AddToTail(connection); }
    void AddOutput(CEditorItemConnection* connection) { m_OutputConnections.AddToTail(connection); }
    void RemoveInput(CEditorItemConnection* connection) { Drop(m_InputConnections, connection); }
    void RemoveOutput(CEditorItemConnection* connection) { Drop(m_OutputConnections, connection); }
    // Takes out at most one entry. A connection that is not in the list gives a negative index and
    // changes nothing, so removing it a second time does no harm.
    static void Drop(CUtlDynArray<CEditorItemConnection*>& list, CEditorItemConnection* connection)
    {
        const int index = list.Find(connection);
        if (index >= 0)
            list.Remove(index);
    }
    bool IsDeletableSpec() const { return m_Spec.deletable; }
    bool CanAnchorOnGooSpec() const { return m_Spec.canAnchorOnGoo; }
    bool IsEmbeddedSpec() const { return m_Spec.embedded; }
    bool IsPseudoHandleSpec() const { return m_Spec.pseudoHandle; }
    // Its own voxel, then the extra ones, where the item stands now.
    const CUtlDynArray<ItemVoxel_t>& ComputeOccupiedVoxels()
    {
        // The list is rebuilt on each call because the item may have moved since the last one.
        // Callers get a reference to this one member, so a list they still hold changes with the
        // next call and ends with the item.
        m_Occupied.RemoveAll();
        // The size is set before filling because the entries are written by index. Two extra
        // voxels give a count of 3, with the item's own voxel in slot 0 and extra voxel i in slot
        // i + 1.
        m_Occupied.SetCount(1 + int(m_Spec.extraVoxels.size()));
        m_Occupied[0].position = m_VoxelPosition;
        m_Occupied[0].embedded = m_Spec.embedded;
        for (size_t i = 0; i < m_Spec.extraVoxels.size(); ++i)
        {
            // Extra voxels are offsets from the current position: an item at (2, 3, 4) with the
            // offset (0, 0, 1) also takes (2, 3, 5). The up vector does not turn the offset.
            m_Occupied[int(i) + 1].position = m_VoxelPosition + m_Spec.extraVoxels[i].offset;
            m_Occupied[int(i) + 1].anchor = m_Spec.extraVoxels[i].anchor;
        }
        return m_Occupied;
    }
    bool HasAnchorInBox(const IntVector3D& mins, const IntVector3D& maxs)
    {
        const CUtlDynArray<ItemVoxel_t>& voxels = ComputeOccupiedVoxels();
        // Only voxels flagged as anchors count, so an item can reach into the box with another
        // voxel and still not be found.
        for (int i = 0; i < voxels.Count(); ++i)
            if (voxels[i].anchor && IsInsideBox(voxels[i].position, mins, maxs))
                return true;
        return false;
    }
    // Marks an item as taken out of the world while g_Items still owns it. Pointers held by
    // recorded actions stay valid, and RestoreItem only has to clear the flag.
    bool deleted = false;
    std::map<int, std::string> properties;
    int connectionVisibility = 0;
    void StoreHandlePosition(int index) { m_nHandlePosition = index; }

    // A full list refuses unless the limit is ignored; then only the
    // definition decides.
    bool CanAccept(bool sending, bool ignoreLimit) const
    {
        // Outputs and inputs are counted apart. With connectionPoints at 2, an item with two
        // outputs refuses a third, while its inputs are judged by their own count. A count of 8
        // refuses whatever the spec's number is.
        const int count = sending ? m_OutputConnections.Count() : m_InputConnections.Count();
        if (!ignoreLimit && (count == m_Spec.connectionPoints || count == 8))
            return false;
        return sending ? m_Spec.canSend : m_Spec.canReceive;
    }

    void OnSurfaceChanged() override { ++surfaceChangedCount; }
    void OnMoved(const IntVector3D&, const QVector3D&, const IntVector3D&, const IntVector3D& newVoxel,
                 const QVector3D&, const IntVector3D&) override
    {
        // Only the new voxel is kept, one entry per call, so a test can follow the order of the
        // moves through MovedTo.
        movedTo.push_back(newVoxel);
    }
    void StoreAngles(const IntVector3D& angles) { m_Angles = angles; }
    void StorePosition(const IntVector3D& voxel, const QVector3D& offset)
    {
        m_VoxelPosition = voxel;
        m_LocalOffset = offset;
    }

    // A barrier or bridge of the test's making: it stops steps into its
    // voxels for traces that heed one of its flags.
    bool TestChamberEdit(const IntVector3D&, const IntVector3D& next, int* out, int flags) override
    {
        // The output is optional. It is zeroed before the first return, so a caller that passes
        // one reads 0 whether or not the step is stopped.
        if (out)
            *out = 0;
        // One shared bit is enough: trace flags 6 against block flags 2 go on to the voxel test,
        // while trace flags 4 pass through. An item whose block flags are 0 stops nothing.
        if ((flags & m_Spec.traceBlockFlags) == 0)
            return false;
        // Only the voxel being entered is compared, not the one being left. The listed voxels are
        // absolute positions, so they stay where they are when the item moves.
        for (const IntVector3D& voxel : m_Spec.blocksTraceInto)
            if (voxel == next)
                return true;
        return false;
    }
    void PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& up) override
    {
        // Recorded before the item is moved. Unlike StorePosition, this sets the up vector and
        // leaves the local offset alone.
        surfacePlacements.push_back({voxel, up});
        m_VoxelPosition = voxel;
        m_UpVector = up;
    }
    void OnPlaced() override { ++placedCount; }

    editorworld::CreatedItem created;
    int surfaceChangedCount = 0;
    std::vector<IntVector3D> movedTo;
    int placedCount = 0;
    std::vector<std::pair<IntVector3D, IntVector3D>> surfacePlacements;

private:
    // Held by value, so the test may change or drop its own spec once the item exists.
    editorworld::ItemSpec m_Spec;
    CUtlDynArray<ItemVoxel_t> m_Occupied;
};

// Owns the items in the order they were made; look-ups that return a single item take the first
// match in that order. Each item is allocated on its own, so pointers to it survive the growth of
// the vector.
std::vector<std::unique_ptr<TestItem>> g_Items;
std::vector<int> g_PlayedSounds;
// Borrowed pointers to items that g_Items owns. Only those made by CreateItemByType are listed,
// not those a test adds with AddItem.
std::vector<TestItem*> g_CreatedByType;
// Every connection is built as an antline, so that those of the antline
// types can be handed on as one.
std::vector<std::unique_ptr<CEditorItemConnectionAntLine>> g_Connections;
int g_nItemsPartWrites = 0;
std::vector<editorworld::ItemsPartRead> g_ItemsPartReads;

// The names of the children of the root's block, or nothing without one.
std::vector<std::string> ChildNames(KeyValues* root, const char* block, const char* valueKey)
{
    // With a null valueKey the result holds the children's key names. Otherwise it holds their
    // text under that key, with an empty string for a child that lacks it, so there is still one
    // entry per child.
    std::vector<std::string> names;
    KeyValues* parent = root ? root->LookupPath(block) : nullptr;
    for (KeyValues* child = parent ? parent->FirstChild() : nullptr; child; child = child->NextSibling())
        names.push_back(valueKey ? child->ReadString(valueKey, "") : child->KeyName());
    return names;
}

template <class T, class U>
void EraseOwned(std::vector<std::unique_ptr<T>>& owned, const U* object)
{
    // Compares addresses only, so an object the list does not own is left alone. U may be a base
    // class of T, which lets DeleteConnection pass a plain connection. The return must follow the
    // erase at once, since the iterator is no longer valid.
    for (auto it = owned.begin(); it != owned.end(); ++it)
        if (it->get() == object)
        {
            owned.erase(it);
            return;
        }
}

int g_nSelectItemsInSelectionCalls = 0;

// The way from a base pointer to its test item: the doubled base methods pass their own object
// here. A null or unlisted pointer gives null, which the callers turn into a neutral answer. Items
// marked deleted are still found, as RestoreItem needs.
TestItem* FindTestItem(const CEditorItemBase* item)
{
    for (const auto& owned : g_Items)
        if (owned.get() == item)
            return owned.get();
    return nullptr;
}

}  // namespace

bool CEditorItemBase::CanAcceptOutput(bool ignoreLimit) const
{
    const TestItem* item = FindTestItem(this);
    return item && item->CanAccept(true, ignoreLimit);
}

bool CEditorItemBase::CanAcceptInput(bool ignoreLimit) const
{
    const TestItem* item = FindTestItem(this);
    return item && item->CanAccept(false, ignoreLimit);
}

bool CEditorItemBase::CanAnchorOnGoo() const
{
    const TestItem* item = FindTestItem(this);
    return item && item->CanAnchorOnGooSpec();
}

CUtlText CEditorItemBase::GetTypeName() const
{
    const TestItem* item = FindTestItem(this);
    // An item added without a type reports ITEM_TEST, so CollectItemsOfType finds it under that
    // name.
    return item && !item->created.type.empty() ? CUtlText(item->created.type.c_str()) : CUtlText("ITEM_TEST");
}

void CEditorItemBase::SetPosition(const IntVector3D& voxel, const QVector3D& offset)
{
    // The fields are written directly and OnMoved is not called, so this adds nothing to the moves
    // a test reads back.
    if (TestItem* item = FindTestItem(this))
        item->StorePosition(voxel, offset);
}

void CEditorItemBase::SetAngles(const IntVector3D& angles)
{
    if (TestItem* item = FindTestItem(this))
        item->StoreAngles(angles);
}

void CEditorItemBase::RecreateLinkedItems()
{
    // No linked item is made. The call only leaves a mark in the item's record, which tests read
    // through CreatedItems.
    if (TestItem* item = FindTestItem(this))
        item->created.linkedItemsRecreated = true;
}

CEditorItemConnection* CEditorItemFactory::FindConnection(const CEditorItemBase* sender,
                                                          const CEditorItemBase* receiver) const
{
    // Direction matters: a link from A to B is not found when asked for B to A. The type is not
    // compared, so the oldest link between the two wins.
    for (const auto& connection : g_Connections)
        if (connection->GetSender() == sender && connection->GetReceiver() == receiver)
            return connection.get();
    return nullptr;
}

// This is the full reset, so recorded sounds, reads, counts and the item definitions go along with
// the items and connections.
void CEditorItemFactory::Clear() { editorworld_detail::ClearItems(); }

// The file's items part is left to the item manager's own tests: the double
// writes nothing and records what it was handed to read.
void CEditorItemFactory::WriteItems(KeyValues*) { ++g_nItemsPartWrites; }

void CEditorItemFactory::ReadItems(KeyValues* root)
{
    editorworld::ItemsPartRead read;
    read.hasItems = root && root->LookupPath("Items");
    read.hasConnections = root && root->LookupPath("Connections");
    read.itemTypes = ChildNames(root, "Items", "Type");
    // The hasConnections test keeps FirstChild from being called on a null block. A connection
    // without a Sender or Receiver value is recorded with 0 for it.
    for (KeyValues* connection = root && read.hasConnections ? root->LookupPath("Connections")->FirstChild() : nullptr;
         connection; connection = connection->NextSibling())
        read.connections.push_back({connection->ReadInt("Sender", 0), connection->ReadInt("Receiver", 0)});
    g_ItemsPartReads.push_back(read);
}

// No item class is registered: definitions create no objects of their own.
ItemCreateFn CEditorItemFactory::FindItemClass(const char*) const { return nullptr; }

void CEditorItemFactory::CollectItemsOfType(const CUtlText& typeName, CUtlDynArray<CEditorItemBase*>& items) const
{
    // Matches are appended to whatever the caller's list already holds, without a check for
    // duplicates.
    for (const auto& item : g_Items)
        if (!item->deleted && item->GetTypeName().IsEqual(typeName))
            items.AddToTail(item.get());
}

CEditorItemConnection* CEditorItemFactory::CreateConnection(CEditorItemBase* sender, CEditorItemBase* receiver,
                                                            int type, bool, bool)
{
    // The link is made at once: no undo action is recorded, the accept rules are not asked and
    // both flags are ignored.
    return editorworld::Connect(sender, receiver, type);
}

void CEditorItemFactory::PlayEditorSound(int index) { g_PlayedSounds.push_back(index); }

void CEditorItemFactory::SelectItem(CEditorItemBase* item)
{
    // The old item is deselected before the new one is selected, each as its own recorded action.
    // A null item only deselects, and an item that is already current is just selected again.
    CEditorItemBase* current = GetCurrentItem();
    if (current && current != item)
        CEditorActionManager::GetInstance()->RecordAction(new CSelectItem(current, 0));
    if (item)
        CEditorActionManager::GetInstance()->RecordAction(new CSelectItem(item, 2));
}

// With no item at the voxel, DeleteItem gets null and returns false. An item that is not deletable
// stays, because force is off.
void CEditorItemFactory::DeleteItemAt(const IntVector3D& voxel) { DeleteItem(FindItemAt(voxel, IntVector3D()), false); }

CEditorItemBase* CEditorItemFactory::CreateItemByType(const CUtlText& typeName, const IntVector3D& voxel,
                                                      const IntVector3D& angles)
{
    // Once the test has named the definitions, other types are unknown.
    if (GetItemDefinitionCount() > 0 && FindItemDefinitionIndex(typeName) < 0)
        return nullptr;
    // Only the voxel goes in through the spec. Type and angles are put into the creation record
    // afterwards, so the item's own angles are not changed by them.
    editorworld::ItemSpec spec;
    spec.voxel = voxel;
    // The cast holds because AddItem makes nothing but TestItem objects.
    TestItem* item = static_cast<TestItem*>(editorworld::AddItem(spec));
    item->created.type = typeName.Text();
    item->created.voxel = voxel;
    item->created.angles = angles;
    g_CreatedByType.push_back(item);
    return item;
}

CEditorItemBase* CEditorItemFactory::FindItemAt(const IntVector3D& voxel, const IntVector3D& normal) const
{
    // Only the item's own voxel is compared, not its extra ones. A zero normal accepts any up
    // vector; another normal tells apart items that share a voxel on different surfaces.
    for (const auto& item : g_Items)
        if (!item->deleted && item->GetVoxelPosition() == voxel && (normal.IsZero() || item->GetUpVector() == normal))
            return item.get();
    return nullptr;
}

void CEditorItemFactory::CollectItemsInBox(const IntVector3D& mins, const IntVector3D& maxs,
                                           CUtlDynArray<CEditorItemBase*>& items) const
{
    // The Find guards against listing an item twice when the caller gathers several boxes into one
    // list.
    for (const auto& item : g_Items)
        if (!item->deleted && item->HasAnchorInBox(mins, maxs) && items.Find(item.get()) < 0)
            items.AddToTail(item.get());
}

void CEditorItemFactory::CollectItemsAtVoxel(const IntVector3D& voxel, CUtlDynArray<CEditorItemBase*>& items) const
{
    for (const auto& item : g_Items)
        if (!item->deleted && item->GetVoxelPosition() == voxel)
            items.AddToTail(item.get());
}

void CEditorItemFactory::RemoveItem(CEditorItemBase* item)
{
    // The object and its connections stay as they are; look-ups by place, type or index skip the
    // item until RestoreItem clears the flag.
    if (TestItem* testItem = FindTestItem(item))
        testItem->deleted = true;
}

void CEditorItemFactory::RestoreItem(CEditorItemBase* item)
{
    if (TestItem* testItem = FindTestItem(item))
        testItem->deleted = false;
}

bool CEditorItemFactory::DeleteItem(CEditorItemBase* item, bool force)
{
    // Unlike RemoveItem, this destroys the object, so the caller's pointer must not be used after
    // a true result. False means a null or unknown item, or one that is not deletable when force
    // is off.
    TestItem* testItem = FindTestItem(item);
    if (!testItem || (!force && !testItem->IsDeletableSpec()))
        return false;
    EraseOwned(g_Items, testItem);
    return true;
}

void CEditorItemFactory::RemoveConnection(CEditorItemConnection* connection)
{
    // The connection keeps its sender, receiver and type and stays owned by g_Connections.
    // RestoreConnection needs those ends to hook it up again.
    connection->SetRemoved(true);
    if (TestItem* sender = FindTestItem(connection->GetSender()))
        sender->RemoveOutput(connection);
    if (TestItem* receiver = FindTestItem(connection->GetReceiver()))
        receiver->RemoveInput(connection);
}

void CEditorItemFactory::RestoreConnection(CEditorItemConnection* connection)
{
    // A live connection is already on its items.
    if (!connection->IsRemoved())
        return;
    // A restored connection goes to the end of each item's list, so it may not return to its
    // earlier index.
    connection->SetRemoved(false);
    if (TestItem* sender = FindTestItem(connection->GetSender()))
        sender->AddOutput(connection);
    if (TestItem* receiver = FindTestItem(connection->GetReceiver()))
        receiver->AddInput(connection);
}

void CEditorItemFactory::DeleteConnection(CEditorItemConnection* connection)
{
    // Both items must lose their pointers before the object is destroyed. A connection already
    // removed is on neither list, so that step is skipped.
    if (!connection->IsRemoved())
        RemoveConnection(connection);
    EraseOwned(g_Connections, connection);
}

CUtlText CEditorItemBase::GetPropertyValue(int property) const
{
    const TestItem* item = FindTestItem(this);
    // A property never set reads as empty text, just like one set to empty. The value is fetched
    // with at() because operator[] would insert and cannot be used on a const item.
    if (!item || !item->properties.count(property))
        return CUtlText("");
    return CUtlText(item->properties.at(property).c_str());
}

void CEditorItemBase::SetPropertyValue(int property, const CUtlText& value, bool)
{
    if (TestItem* item = FindTestItem(this))
        item->properties[property] = value.Text();
}

void CEditorItemBase::ApplyHandlePosition(int index)
{
    if (TestItem* item = FindTestItem(this))
        item->StoreHandlePosition(index);
}

int CEditorItemBase::GetConnectionVisibility() const
{
    const TestItem* item = FindTestItem(this);
    return item ? item->connectionVisibility : 0;
}

void CEditorItemBase::SetConnectionVisibility(int visibility)
{
    if (TestItem* item = FindTestItem(this))
        item->connectionVisibility = visibility;
}

bool CEditorItemFactory::CheckIfItemEmbeds(int x, int y, int z) const
{
    // Looking only at the item's own voxel agrees with ComputeOccupiedVoxels, which passes the
    // embedded flag to that voxel and not to the extra ones.
    for (const auto& item : g_Items)
        if (!item->deleted && item->IsEmbeddedSpec() && item->GetVoxelPosition() == IntVector3D(x, y, z))
            return true;
    return false;
}

namespace {
std::map<const CItemCatapult*, float> g_CatapultHeights;
}

void CItemCatapult::UpdateLaunchSpeed(const float* newHeight)
{
    // A null height leaves the last recorded one in place. CatapultHeight reads 0 for a catapult
    // that was never given a height.
    if (newHeight)
        g_CatapultHeights[this] = *newHeight;
}

void CEditorItemFactory::SelectItemsInSelection() { ++g_nSelectItemsInSelectionCalls; }

void CEditorItemFactory::ChangeItemType(CEditorItemBase* item, const CUtlText& typeName)
{
    // GetTypeName and CollectItemsOfType see the new type from here on, and so does the record
    // that CreatedItems returns.
    if (TestItem* testItem = FindTestItem(item))
        testItem->created.type = typeName.Text();
}

namespace {
std::map<const CEditorItemConnection*, IntVector3D> g_AntLineOffsets;
}

// Moves add up: (1, 0, 0) followed by (0, 2, 0) reads back as (1, 2, 0), and the opposite move
// takes the sum back.
void CEditorItemConnectionAntLine::TranslateRoute(const IntVector3D& delta) { g_AntLineOffsets[this] += delta; }

bool CEditorItemBase::IsDeletable() const
{
    const TestItem* item = FindTestItem(this);
    return item && item->IsDeletableSpec();
}

bool CEditorItemBase::IsDeleted() const
{
    const TestItem* item = FindTestItem(this);
    return item && item->deleted;
}

void CEditorItemBase::DisconnectAllOfType(int type)
{
    // The list must come in by reference, because performing the recorded action has to shorten
    // this very list. The index advances only past connections of another type: with A and B both
    // matching, taking off A moves B to index 0, where the next turn finds it.
    auto removeFrom = [type](const CUtlDynArray<CEditorItemConnection*>& connections) {
        for (int i = 0; i < connections.Count();)
        {
            CEditorItemConnection* connection = connections[i];
            if (type != CONNECTION_ANY && connection->GetType() != type)
            {
                ++i;
                continue;
            }
            CEditorActionManager::GetInstance()->RecordAction(new CPlaceConnection(connection, false));
        }
    };
    // Outputs go first. A connection from the item to itself is taken off both lists in this pass,
    // so the second does not record it again.
    removeFrom(m_OutputConnections);
    removeFrom(m_InputConnections);
}

const CUtlDynArray<ItemVoxel_t>& CEditorItemBase::GetOccupiedVoxels()
{
    // The function returns a reference, so an object that is no test item needs a list that
    // outlives the call.
    static CUtlDynArray<ItemVoxel_t> none;
    TestItem* item = FindTestItem(this);
    return item ? item->ComputeOccupiedVoxels() : none;
}

bool CEditorItemBase::OccupiesVoxelInBox(const IntVector3D& mins, const IntVector3D& maxs)
{
    TestItem* item = FindTestItem(this);
    return item && item->HasAnchorInBox(mins, maxs);
}

bool CEditorItemBase::IsPseudoHandle() const
{
    const TestItem* item = FindTestItem(this);
    return item && item->IsPseudoHandleSpec();
}

int CEditorItemFactory::GetItemCount() const
{
    int count = 0;
    for (const auto& item : g_Items)
        count += item->deleted ? 0 : 1;
    return count;
}

CEditorItemBase* CEditorItemFactory::GetItem(int index) const
{
    // The index counts live items only, because the decrement is not reached for deleted ones.
    // With A, a deleted B and C, index 1 gives C. Valid indices run from 0 to GetItemCount() - 1;
    // a negative or larger one gives null.
    for (const auto& item : g_Items)
        if (!item->deleted && index-- == 0)
            return item.get();
    return nullptr;
}

void CEditorItemFactory::TranslateAntLines(const IntVector3D& delta)
{
    // Each move is recorded as an action of its own instead of calling TranslateRoute here.
    // Removed connections and those of types other than 0 and 8 are left out.
    for (const auto& connection : g_Connections)
        if (!connection->IsRemoved() && (connection->GetType() == 0 || connection->GetType() == 8))
            CEditorActionManager::GetInstance()->RecordAction(new CMoveAntLine(connection.get(), delta));
}

namespace editorworld {

CEditorItemBase* AddItem(const ItemSpec& spec)
{
    // The returned pointer stays good while further items are added. OnPlaced is not called, so
    // the placed count starts at 0.
    g_Items.push_back(std::make_unique<TestItem>(spec));
    return g_Items.back().get();
}

CEditorItemConnection* Connect(CEditorItemBase* sender, CEditorItemBase* receiver, int type)
{
    auto connection = std::make_unique<CEditorItemConnectionAntLine>();
    connection->SetSender(sender);
    connection->SetReceiver(receiver);
    connection->SetType(type);
    // Both ends must be items from AddItem or CreateItemByType, since the look-up is used without
    // a null check. The accept rules are not asked, so a test can fill a list up to its limit and
    // beyond.
    FindTestItem(sender)->AddOutput(connection.get());
    FindTestItem(receiver)->AddInput(connection.get());
    // Moving the owner leaves the connection at the same address, so the pointers just given to
    // both items stay valid.
    g_Connections.push_back(std::move(connection));
    return g_Connections.back().get();
}

std::vector<CreatedItem> CreatedItems()
{
    std::vector<CreatedItem> created;
    // The records are copied as they stand now, so a type changed after creation shows up in a
    // later call.
    for (const TestItem* item : g_CreatedByType)
        created.push_back(item->created);
    return created;
}

std::vector<IntVector3D> MovedTo(const CEditorItemBase* item)
{
    const TestItem* testItem = FindTestItem(item);
    return testItem ? testItem->movedTo : std::vector<IntVector3D>();
}

float CatapultHeight(const CItemCatapult* catapult)
{
    const auto found = g_CatapultHeights.find(catapult);
    return found == g_CatapultHeights.end() ? 0.0f : found->second;
}

int SelectItemsInSelectionCount() { return g_nSelectItemsInSelectionCalls; }

IntVector3D AntLineRouteOffset(const CEditorItemConnection* connection)
{
    const auto found = g_AntLineOffsets.find(connection);
    return found == g_AntLineOffsets.end() ? IntVector3D() : found->second;
}

int SurfaceChangedCount(const CEditorItemBase* item)
{
    const TestItem* testItem = FindTestItem(item);
    return testItem ? testItem->surfaceChangedCount : 0;
}

int ItemsPartWrites() { return g_nItemsPartWrites; }

void SetItemDefinitions(const std::vector<std::string>& types)
{
    std::string text = "ItemData\n{\n";
    // Each type becomes an Item block of its own. The name is put between quotes unescaped, so it
    // must not contain a quote itself.
    for (const std::string& type : types)
        text += "\tItem\n\t{\n\t\tType \"" + type + "\"\n\t}\n";
    text += "}\n";
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    // Clearing first makes the new list replace the old one. An empty list leaves no definitions,
    // and CreateItemByType then accepts any type.
    g_EditorItemFactory.ClearItemDefinitions();
    g_EditorItemFactory.ReadItemDefinitions(buffer);
}

const std::vector<int>& PlayedSounds() { return g_PlayedSounds; }

int PlacedCount(const CEditorItemBase* item)
{
    const TestItem* testItem = FindTestItem(item);
    return testItem ? testItem->placedCount : 0;
}

std::vector<std::pair<IntVector3D, IntVector3D>> SurfacePlacements(const CEditorItemBase* item)
{
    const TestItem* testItem = FindTestItem(item);
    return testItem ? testItem->surfacePlacements : std::vector<std::pair<IntVector3D, IntVector3D>>();
}

const std::vector<ItemsPartRead>& ItemsPartReads() { return g_ItemsPartReads; }

}  // namespace editorworld

namespace editorworld_detail {

void ClearItems()
{
    // The connections and the borrowed list go before the items they point to.
    g_Connections.clear();
    g_CreatedByType.clear();
    g_Items.clear();
    g_nItemsPartWrites = 0;
    g_ItemsPartReads.clear();
    // The factory's current item may have been one of those just destroyed, so the pointer is
    // dropped before anything can use it.
    g_EditorItemFactory.SetCurrentItem(nullptr);
    // This map and the catapult heights are keyed by address. A later object may get the same
    // address and would otherwise start with an old value.
    g_AntLineOffsets.clear();
    g_nSelectItemsInSelectionCalls = 0;
    g_CatapultHeights.clear();
    g_EditorItemFactory.ClearItemDefinitions();
    g_EditorItemFactory.BuildPropertyTable();
    g_EditorItemFactory.BuildConnectionTypeTable();
    g_PlayedSounds.clear();
}

}  // namespace editorworld_detail
