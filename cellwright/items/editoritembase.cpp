#include "cellwright/items/editoritembase.h"

#include <string.h>

#include <new>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemhandle.h"
#include "cellwright/items/itemtables.h"
#include "foundation/strtools.h"

namespace {

// The icons every item carries, by their renderable names; kept as texts
// since every item made looks them up.
const CUtlText kErrorIconName("ErrorState");
const CUtlText kConnectionHeartName("ConnectionHeartSolid");

int InitialHandlePosition(int handleType)
{
    switch (handleType)
    {
    case HANDLE_4_DIRECTIONS:
    case HANDLE_36_DIRECTIONS:
        return kHandlePositionDirections;
    case HANDLE_5_POSITIONS:
        return kHandlePositionFiveCentre;
    default:
        return kHandlePositionOther;
    }
}

// A copy of a C string that lives on the stack when it is short: the map
// export names its temporary items through the change notice on every
// pass, and their names are short.
class CShortTextCopy
{
public:
    explicit CShortTextCopy(const char* s)
        : m_Text(strlen(s) < sizeof(m_Buffer) ? CUtlText(m_Buffer, sizeof(m_Buffer), 0) : CUtlText())
    {
        // An empty text reads as "" already.
        if (*s)
            m_Text.SetText(s);
    }
    CShortTextCopy(const CShortTextCopy&) = delete;
    CShortTextCopy& operator=(const CShortTextCopy&) = delete;
    const CUtlText& Text() const { return m_Text; }

private:
    char m_Buffer[64];
    CUtlText m_Text;
};

// A copied callback that pointed at the source must call its copy instead:
// the source may be gone by the time the animation ends.
AnimationEntry_t RetargetEntry(AnimationEntry_t entry, const CEditorItemBase* from, CEditorItemBase* to)
{
    if (entry.target == from)
        entry.target = to;
    return entry;
}

}  // namespace

CEditorItemBase::CEditorItemBase() = default;

// Handles to the item answer null from here on. Members go in reverse order
// of declaration: occupied voxels, connection points, icons, animation
// queue, properties, then the connection lists, whose connections the item
// manager owns.
CEditorItemBase::~CEditorItemBase() { LifeRecord_t::ObjectDestroyed(m_pLifeRecord); }

void CEditorItemBase::RestartKeepingMemory()
{
    CItemPropertyMap properties;
    CUtlDynArray<CEditorItemConnection*> inputs;
    CUtlDynArray<CEditorItemConnection*> outputs;
    CUtlDynArray<ItemVoxel_t> voxels;
    properties.Swap(m_Properties);
    inputs.Swap(m_InputConnections);
    outputs.Swap(m_OutputConnections);
    voxels.Swap(m_OccupiedVoxels);
    this->~CEditorItemBase();
    new (this) CEditorItemBase;
    m_Properties.Swap(properties);
    inputs.RemoveAll();
    outputs.RemoveAll();
    voxels.RemoveAll();
    m_InputConnections.Swap(inputs);
    m_OutputConnections.Swap(outputs);
    m_OccupiedVoxels.Swap(voxels);
}

LifeRecord_t* CEditorItemBase::AcquireLifeRecord() { return LifeRecord_t::Acquire(m_pLifeRecord, this); }

// ---- Life cycle --------------------------------------------------------------------------

void CEditorItemBase::Setup(int id, const IntVector3D& voxel, const IntVector3D& angles,
                            EditorItemDef_t* definition)
{
    Setup(id, voxel, OrientationOfAngles(angles), definition);
}

void CEditorItemBase::Setup(int id, const IntVector3D& voxel, const ItemOrientation_t& orientation,
                            EditorItemDef_t* definition)
{
    SetupPlacementAndLooks(id, voxel, orientation, definition);
    InitPropertiesFromDefinition();
    RefreshOccupiedVoxels();
    BuildConnectionPoints();
}

void CEditorItemBase::SetupForFileValues(int id, const IntVector3D& voxel, const ItemOrientation_t& orientation,
                                         EditorItemDef_t* definition)
{
    SetupPlacementAndLooks(id, voxel, orientation, definition);
    // The values are the file's or the defaults, set next: copying the
    // defaults in first would only be undone.
    if (definition)
        m_Properties.ResetPropertiesTo(definition->propertyDefaults);
    InvalidateOccupiedVoxels();
    BuildConnectionPoints();
}

void CEditorItemBase::SetupPlacementAndLooks(int id, const IntVector3D& voxel, const ItemOrientation_t& orientation,
                                             EditorItemDef_t* definition)
{
    m_pDefinition = definition;
    m_nID = id;
    m_VoxelPosition = voxel;
    SetOrientation(orientation);
    m_flCreationTime = float(g_flEditorTime);
    if (definition)
    {
        m_RenderColor = definition->renderColor;
        m_nHandlePosition = InitialHandlePosition(definition->movementHandle);
        int modelInfo[3];
        GetSubTypeModelInfo(0, modelInfo);
        m_nModelHandle = modelInfo[0];
    }
    m_ErrorIcon.Attach(g_EditorItemFactory.FindRenderableDefinition(kErrorIconName), this, kRenderableFaceViewer);
    m_ConnectionHeart.Attach(g_EditorItemFactory.FindRenderableDefinition(kConnectionHeartName), this,
                             kRenderableFaceViewer);
}

void CEditorItemBase::SetDefinition(EditorItemDef_t* definition)
{
    m_pDefinition = definition;
    if (definition)
        m_RenderColor = definition->renderColor;
}

bool CEditorItemBase::IsDeletable() const
{
    return !m_pDefinition || (m_pDefinition->deletable && !m_pDefinition->pseudoHandle);
}

bool CEditorItemBase::IsCopyable() const { return m_pDefinition && m_pDefinition->copyable; }

bool CEditorItemBase::CanAnchorOnGoo() const { return m_pDefinition && m_pDefinition->canAnchorOnGoo; }

bool CEditorItemBase::IsPseudoHandle() const { return m_pDefinition && m_pDefinition->pseudoHandle; }

CUtlText CEditorItemBase::GetTypeName() const { return m_pDefinition ? m_pDefinition->type : CUtlText(""); }

void CEditorItemBase::RequestItemGridRebuild() const { g_EditorItemFactory.RequestItemGridRebuild(); }

// ---- Base behaviour of the overridable operations -------------------------------------------

void CEditorItemBase::CopyFrom(CEditorItemBase* source)
{
    CreateLinkedItems();
    CopyStateFrom(source);
}

int CEditorItemBase::GetHandleType() { return m_pDefinition ? m_pDefinition->movementHandle : HANDLE_NONE; }

void CEditorItemBase::SetDeleted(bool deleted)
{
    m_bDeleted = deleted;
    if (deleted)
        OnDeleted();
    else
        OnRestored();
}

bool CEditorItemBase::IsSpecialDropTarget(const IntVector3D&, const IntVector3D&) { return false; }

CEditorItemBase* CEditorItemBase::GetLinkedItem() { return nullptr; }

void CEditorItemBase::OnCreated() {}

bool CEditorItemBase::IsFullyFormed() { return true; }

bool CEditorItemBase::HoldsPartner(const CEditorItemBase*) const { return false; }

int CEditorItemBase::CountPartnerLinksKept(int, const CEditorItemBase*, bool) const { return 0; }

bool CEditorItemBase::IsOwnPartnerKind(const CEditorItemBase*) const { return true; }

void CEditorItemBase::TakeValuesSharedWithPartner() {}

namespace {

// The first property from that one on that both items keep, but the wire
// counts, with a different value in each; -1 when they agree on the rest.
int NextSharedValueDifference(const CItemPropertyMap& ours, const CItemPropertyMap& theirs, int from)
{
    for (int property = from; property < ITEM_PROPERTY_COUNT; ++property)
    {
        const CUtlText* our = ours.Find(property);
        const CUtlText* their = theirs.Find(property);
        if (our && their && !IsWireCountProperty(property) && !our->IsEqual(*their))
            return property;
    }
    return -1;
}

}  // namespace

void CEditorItemBase::TakeSharedValuesFrom(const CEditorItemBase& other)
{
    const CItemPropertyMap& theirs = other.GetPropertyMap();
    for (int property = NextSharedValueDifference(m_Properties, theirs, 0); property >= 0;
         property = NextSharedValueDifference(m_Properties, theirs, property + 1))
        SetPropertyText(property, theirs.Find(property)->Text(), false);
}

bool CEditorItemBase::AgreesOnSharedValues(const CEditorItemBase& other) const
{
    return NextSharedValueDifference(m_Properties, other.GetPropertyMap(), 0) < 0;
}

void CEditorItemBase::OnDeleted()
{
    InvalidateOccupiedVoxels();
    RequestItemGridRebuild();
}

void CEditorItemBase::OnRestored()
{
    InvalidateOccupiedVoxels();
    RequestItemGridRebuild();
}

void CEditorItemBase::OnSurfaceChanged() {}

void CEditorItemBase::OnPlaced()
{
    if (m_bPlaced)
        return;
    PlaySubTypeSound(SOUND_CREATED);
    m_bPlaced = true;
    // The placement's batch is committed at the next timer tick.
    CEditorActionManager::GetInstance()->RequestFlush();
    RequestItemGridRebuild();
}

void CEditorItemBase::InvalidateOccupiedVoxels() { m_bOccupiedVoxelsDirty = true; }

void CEditorItemBase::OnPropertyChanged(int, const CUtlText&, const CUtlText&) {}

bool CEditorItemBase::IsStandardItem() { return true; }

void CEditorItemBase::CreateLinkedItems() {}

void CEditorItemBase::CopyStateFrom(CEditorItemBase* source)
{
    m_VoxelPosition = source->m_VoxelPosition;
    m_LocalOffset = source->m_LocalOffset;
    SetAngles(source->m_Angles);

    m_nHandlePosition = source->m_nHandlePosition;
    m_Facing = source->m_Facing;
    SetSubType(source->m_nSubType);

    m_AnimationQueue.RemoveAll();
    for (int i = 0; i < source->m_AnimationQueue.Count(); ++i)
        m_AnimationQueue.AddToTail(RetargetEntry(source->m_AnimationQueue[i], source, this));
    m_CurrentAnimation = RetargetEntry(source->m_CurrentAnimation, source, this);
    m_nModelHandle = source->m_nModelHandle;
    m_flCycle = source->m_flCycle;
    m_flPlaybackRate = source->m_flPlaybackRate;
    m_bLooping = source->m_bLooping;

    // The wire counts stay the item's own: a copy has none of the wires
    // that its original's counts count.
    const CItemPropertyMap::Tree_t& values = source->m_Properties.Entries();
    for (auto i = values.FirstInorder(); i != values.InvalidIndex(); i = values.Successor(i))
        if (!IsWireCountProperty(values[i].property) && m_Properties.Find(values[i].property))
            m_Properties.Set(values[i].property, values[i].value);

    RefreshOccupiedVoxels();
}

// ---- Placement ------------------------------------------------------------------------------

void CEditorItemBase::SetPosition(const IntVector3D& voxel, const QVector3D& offset)
{
    InvalidateOccupiedVoxels();
    m_VoxelPosition = voxel;
    m_LocalOffset = offset;
}

void CEditorItemBase::SetVoxelPosition(const IntVector3D& voxel)
{
    InvalidateOccupiedVoxels();
    m_VoxelPosition = voxel;
}

ItemOrientation_t OrientationOfAngles(const IntVector3D& angles)
{
    ItemOrientation_t orientation{angles, IntVector3D(), IntVector3D()};
    AnglesToIntAxes(angles, &orientation.forward, nullptr, &orientation.up);
    return orientation;
}

void CEditorItemBase::SetAngles(const IntVector3D& angles) { SetOrientation(OrientationOfAngles(angles)); }

void CEditorItemBase::SetOrientation(const ItemOrientation_t& orientation)
{
    m_Angles = orientation.angles;
    m_ForwardVector = orientation.forward;
    m_UpVector = orientation.up;
}

// ---- Properties and subtype -------------------------------------------------------------------

void CEditorItemBase::InitPropertiesFromDefinition()
{
    // An item restarted in kept memory may hold an earlier life's values.
    if (m_pDefinition)
        m_Properties.ResetTo(m_pDefinition->propertyDefaults);
}

CUtlText CEditorItemBase::GetPropertyValue(int property) const { return CUtlText(GetPropertyText(property)); }

const char* CEditorItemBase::GetPropertyText(int property) const
{
    const CUtlText* value = m_Properties.Find(property);
    return value ? value->Text() : "";
}

void CEditorItemBase::SetPropertyValue(int property, const CUtlText& value, bool notify)
{
    SetPropertyText(property, value.Text(), notify);
}

void CEditorItemBase::SetPropertyText(int property, const char* value, bool notify)
{
    CUtlText* current = m_Properties.Find(property);
    if (!current)
        return;
    // Kept up to the value's first NUL, as a copy of it would be; the value
    // may be the stored text itself. Stored where it was found rather than
    // looked for again.
    const auto store = [&] { CItemPropertyMap::StoreText(*current, value); };
    const auto takeEffect = [&] {
        const bool picksSubType =
            m_pDefinition && m_pDefinition->subTypeProperty != -1 && property == m_pDefinition->subTypeProperty;
        const int subType = picksSubType ? int(V_ParseInt64(current->Text())) : 0;
        // The start-state properties decide whether the item lacks power.
        UpdateUnpoweredError();
        if (picksSubType)
            SetSubType(subType);
    };
    if (notify)
    {
        // Only the change notice wants the old and new values as texts of
        // their own; a load, which sets every value without it, copies none.
        const CShortTextCopy oldValue(current->Text());
        store();
        const CShortTextCopy newValue(current->Text());
        takeEffect();
        OnPropertyChanged(property, oldValue.Text(), newValue.Text());
    }
    else
    {
        store();
        takeEffect();
    }

    const int flags = g_EditorItemFactory.GetPropertyInfo(property).flags;
    if (flags & PROPERTY_FLAG_REBUILD_ITEM_GRID)
        RequestItemGridRebuild();
    if (flags & PROPERTY_FLAG_GEOMETRY_CHANGED)
        g_VoxelTestChamber.MarkGeometryChanged();
    if (flags & PROPERTY_FLAG_INVALIDATE_VOXELS)
        InvalidateOccupiedVoxels();
}

void CEditorItemBase::UpdateConnectionCountProperty(bool notify)
{
    if (!m_pDefinition || !m_pDefinition->propertyDefaults.Find(ITEM_PROPERTY_CONNECTION_COUNT))
        return;
    SetPropertyInt(ITEM_PROPERTY_CONNECTION_COUNT, CountInputsOfType(CONNECTION_STANDARD), notify);
}

void CEditorItemBase::SetPropertyInt(int property, int value, bool notify)
{
    const CFmtStrN<16> text("%d", value);
    SetPropertyText(property, text.Get(), notify);
}

const EditorItemSubType_t* CEditorItemBase::GetCurrentSubTypeRecord() const
{
    if (!m_pDefinition || !m_pDefinition->subTypes.IsValidIndex(m_nSubType))
        return nullptr;
    return &m_pDefinition->subTypes[m_nSubType];
}

void CEditorItemBase::SetSubType(int subType)
{
    // The index reaches the item from property text: one that names no
    // subtype would index past the definition's records later on.
    const bool known = m_pDefinition && m_pDefinition->subTypes.IsValidIndex(subType);
    if (!known && subType != 0)
        return;
    m_nSubType = subType;
    int modelInfo[3];
    GetSubTypeModelInfo(0, modelInfo);
    m_nModelHandle = modelInfo[0];
}

void CEditorItemBase::GetSubTypeModelInfo(int model, int info[3]) const
{
    info[0] = info[1] = info[2] = 0;
    const EditorItemSubType_t* subType = GetCurrentSubTypeRecord();
    if (!subType || !subType->models.IsValidIndex(model))
        return;
    for (int i = 0; i < 3; ++i)
        info[i] = subType->models[model].modelInfo[i];
}

void CEditorItemBase::PlaySubTypeSound(int sound) const
{
    const EditorItemSubType_t* subType = GetCurrentSubTypeRecord();
    if (!subType || sound < 0 || sound >= kSoundCount || subType->sounds[sound].CharCount() == 0)
        return;
    g_EditorItemFactory.PlaySoundByName(subType->sounds[sound]);
}
