// The base of every placed puzzle item. The editor core holds items only by
// pointer; the item manager creates, owns and destroys them.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/items/baserenderable.h"
#include "cellwright/items/editoritemdef.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CEditorItemConnection;
struct CExportCounts;
class KeyValues;
struct Matrix4x4;
struct ItemVoxel_t;
struct LifeRecord_t;

// Integer Euler angles with the forward and up axes they give
// (AnglesToIntAxes): worked out once where many items share their angles.
struct ItemOrientation_t
{
    IntVector3D angles;
    IntVector3D forward;
    IntVector3D up;
};
// The orientation of those angles, axes and all.
ItemOrientation_t OrientationOfAngles(const IntVector3D& angles);

// Two occupied voxels at one position clash: their collide kinds meet or
// one is embedded, and one fills its voxel or they share a face cell.
bool ItemVoxelsClash(const ItemVoxel_t& a, const ItemVoxel_t& b);

// One world-space spot where an antline may meet the item: the first end
// lies on the item, the exit end is where the antline's first step starts.
struct ItemConnectionPoint_t
{
    QVector3D position;
    IntVector3D direction;
    QVector3D signagePosition;
    IntVector3D voxel;
    int face = 0;
    QVector3D exitPosition;
    IntVector3D exitDirection;
    IntVector3D exitVoxel;
    int exitFace = 0;
    int groupID = 0;
    CEditorItemConnection* occupant = nullptr;

    // An antline can use both ends: neither lies in goo or on a cell an item
    // keeps antlines off.
    bool IsOnValidSurface() const;
};

// Error bits. All but the unpowered warning keep the chamber from compiling;
// no operation sets the reserved bit.
constexpr int ITEM_ERROR_INVALID_POSITION = 0;
constexpr int ITEM_ERROR_RESERVED = 1;
constexpr int ITEM_ERROR_IN_GOO = 2;
constexpr int ITEM_ERROR_NOT_ALIGNED = 3;
constexpr int ITEM_ERROR_UNPOWERED = 4;

// One row of the table of error bits: whether the bit blocks compiling.
struct ItemErrorBit_t
{
    int bit;
    bool blocking;
};
constexpr int kItemErrorBitCount = 5;
extern const ItemErrorBit_t g_ItemErrorBits[kItemErrorBitCount];

// The most connections of each direction an item takes while limits apply.
constexpr int kMaxItemConnections = 8;

// Why one more standard connection cannot leave, or reach, an item.
enum class ConnectionRefusal
{
    None,                   // it can
    NoStandardCommand,      // the definition has no command for that direction
    AtMostConnections,      // kMaxItemConnections already
    NoFreeConnectionPoint,  // as many as the item has connection points
};

// Selection states.
constexpr int kItemNotSelected = 0;
constexpr int kItemSelected = 2;
constexpr int kItemMarked = 3;

// Connection visibility: how the item's connections are shown.
constexpr int kConnectionShowAntline = 0;
constexpr int kConnectionShowSignageOnly = 1;
constexpr int kConnectionShowNothing = 2;

// Handle positions a new item starts with, by its handle type.
constexpr int kHandlePositionDirections = 0;
constexpr int kHandlePositionFiveCentre = 11;
constexpr int kHandlePositionOther = 4;

// Handle positions count steps of this many degrees; a quarter turn is 9.
constexpr int kDegreesPerHandleStep = 10;
constexpr int kDegreesPerQuarterTurn = 90;
constexpr int kHandleStepsPerQuarterTurn = kDegreesPerQuarterTurn / kDegreesPerHandleStep;
inline bool IsQuarterTurnHandlePosition(int index) { return index % kHandleStepsPerQuarterTurn == 0; }

class CEditorItemBase : public CAnimationCallbackTarget
{
public:
    CEditorItemBase();
    virtual ~CEditorItemBase();
    CEditorItemBase(const CEditorItemBase&) = delete;
    CEditorItemBase& operator=(const CEditorItemBase&) = delete;
    // For an item of exactly this class: ends its life and starts a new one
    // in the same memory, as a newly made item, except that its property map
    // keeps its values and their memory (Setup resets them to the new
    // definition's), and its connection and voxel lists their memory. The
    // lists are emptied; the connections in them are left alone.
    void RestartKeepingMemory();

    // ---- The item's operations that classes override, in table order ----------------

    // A copy's own linked items first, then the source's state.
    virtual void CopyFrom(CEditorItemBase* source);
    // The public way onto a face: stands the item on the surface whose
    // normal is given.
    virtual void PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal);
    // Turns the item onto a facing its definition allows at that voxel and
    // moves it there; with no such facing only the voxel changes.
    virtual void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal);
    // The definition's MovementHandle value.
    virtual int GetHandleType();
    // Whether the item stops a trace stepping from voxel to the voxel behind
    // under those trace flags, or offers a resting surface there; distance
    // receives how far in. The base stops nothing. GetAnchorSurface asks the
    // same slot.
    virtual bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                                 int flags);
    // Stores the flag, then tells the item it was deleted or restored.
    virtual void SetDeleted(bool deleted);
    virtual ColorRGBA GetRenderColor();
    // Asked by the viewport while an item is dragged over that face.
    virtual bool IsSpecialDropTarget(const IntVector3D& voxel, const IntVector3D& normal);
    // fromFile: the chamber-file reader made the connection; the base ignores it.
    virtual void AddInputConnection(CEditorItemConnection* connection, bool fromFile);
    // Removes the first occurrence; nothing when the item lacks it.
    virtual void RemoveInputConnection(CEditorItemConnection* connection);
    virtual void AddOutputConnection(CEditorItemConnection* connection);
    virtual void RemoveOutputConnection(CEditorItemConnection* connection);
    // The partner item of classes that have one.
    virtual CEditorItemBase* GetLinkedItem();
    // Recomputes the invalid-position and goo bits.
    virtual void UpdateErrorState();
    // Told right after Setup by the item manager.
    virtual void OnCreated();
    // False makes loading and copying delete the item with its linked items.
    virtual bool IsFullyFormed();
    virtual void OnDeleted();
    virtual void OnRestored();
    // UpdateErrorState, then shows or hides the error icon with its sound.
    virtual void RefreshErrorState();
    // Told after the wall under the item changed whether it accepts quindle
    // shots; items that care override it.
    virtual void OnSurfaceChanged();
    virtual void UpdateAnchorOffset();
    // Notes when the drag began, for the drag guides.
    virtual void OnDragStart();
    // Told after a recorded move of the item was done or undone.
    virtual void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                         const IntVector3D& newVoxel, const QVector3D& newOffset,
                         const IntVector3D& newAngles);
    // The first drop of an item created from the palette or copied.
    virtual void OnPlaced();
    virtual void DrawStatusIcons();
    // Called for every live item before the first instance is written, and
    // after the last overlay; the base has nothing to prepare or finish.
    virtual void PrepareForExport();
    virtual void FinishExport();
    virtual void InvalidateOccupiedVoxels();
    // Writes the item's entities (counting only when output is null); the
    // base writes the func_instance of the definition's first instance.
    // Export asks the same slot.
    virtual void ExportInstance(CExportCounts* counts, CUtlText* output);
    // The keys of the item's own beyond the standard ones of a chamber file.
    virtual void SaveExtraKeys(KeyValues* node);
    virtual void LoadExtraKeys(KeyValues* node);
    // Told after a property changed with notification; the base ignores it.
    virtual void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue);
    virtual bool IsStandardItem();
    // One info_overlay per overlay of the definition, turned with the item
    // about the centre of its voxel.
    virtual void ExportOverlays(CExportCounts* counts, CUtlText* output);
    // The solids that sink the item into the wall: a hull round each
    // embedded voxel, then the definition's embedded face solids; none
    // without embedded voxels. The map export library above defines it.
    void ExportWorldSolidsForItem(CExportCounts* counts, CUtlText* output);
    virtual void PlayAnimation(int animation);
    virtual void SetNextAnimation(int animation);
    virtual void QueueAnimation(int animation);
    virtual void OnAnimationFinished(int argument);
    // Marks the point taken and withdraws the points of lower-priority
    // groups at the same spot; a point that does not exist changes nothing.
    virtual void OccupyConnectionPoint(CEditorItemConnection* occupant, int group, int index);
    // Applies a handle position by the handle type: turns, pushes back from
    // the wall or switches between centre and offset variants.
    virtual void SetHandlePosition(int index);
    virtual void DrawModel();
    virtual void DrawSecondPass();
    virtual void DrawThirdPass();
    virtual void DrawConflictingVoxels(bool dim);
    virtual void DrawEmbeddedVoxels();
    virtual void DrawWhileEditing();
    // Items with partner items create them here.
    virtual void CreateLinkedItems();
    // Makes the partners an item read from a file was left without, as its
    // placement leaves them but with nothing only a drop does (a selection,
    // a drag in the user's hand): by default its linked items made anew.
    virtual void MakeMissingPartners();
    // Placement, animation state and the property values this item carries.
    virtual void CopyStateFrom(CEditorItemBase* source);
    // Sets the unpowered warning of an item that starts inactive and has no
    // standard input that could switch it on.
    virtual void UpdateUnpoweredError();
    virtual void RefreshOccupiedVoxels();
    // Works out every group of the definition's points where the item stands now.
    virtual void BuildConnectionPoints();
    virtual bool AlwaysDrawModel();
    // Whether the item covers the wall on the far side of the open voxel in
    // direction dir, for the map export's small wall tiles: the base covers
    // the wall it stands on.
    virtual bool SpansVoxelFace(const IntVector3D& voxel, const IntVector3D& dir) const;
    // Whether the item keeps that item as a partner it cannot be without, as
    // a partner link between them made it; an item without partners keeps
    // none. A link whose two ends do not keep each other pairs nothing.
    virtual bool HoldsPartner(const CEditorItemBase* item) const;
    // How many partner links of that type the item keeps at its sending end
    // (asSender) or at its receiving end, each with an item of the kind its
    // pairs join at the far end; 0 when farEnd is of no such kind or the item
    // keeps no such link. An open of a damaged file keeps no more than that.
    virtual int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const;
    // Whether the item, kept links of some partner type apart, pairs with that
    // item of all others: an open of a file cut short links two such ends
    // again when each is the other's only match. The counts above tell the
    // kinds apart for every class but those whose counts take a wider kind.
    virtual bool IsOwnPartnerKind(const CEditorItemBase* item) const;
    // Told once an open has made every link: the end of a pair whose partner
    // holds the values both keep takes them over, as a load sets values, so
    // that the two ends agree however the file paired them.
    virtual void TakeValuesSharedWithPartner();
    // Sets every property both items keep, but the wire counts each keeps
    // for itself, to the other's value, as a load sets values.
    void TakeSharedValuesFrom(const CEditorItemBase& other);
    // Whether the two items keep the same value in every property both keep,
    // the wire counts aside.
    bool AgreesOnSharedValues(const CEditorItemBase& other) const;

    // ---- What the trace, the anchoring and the map export ask ---------------------------

    // The anchoring's and the export's names of the two slots above: a class
    // overrides TestChamberEdit and ExportInstance, and either name reaches
    // that one override. They are final so that a class declaring one of them
    // fails to compile instead of being passed by; a call through the base
    // is bound directly, as to a plain member.
    virtual bool GetAnchorSurface(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                                  int flags) final
    {
        return TestChamberEdit(voxel, voxelBehind, distance, flags);
    }
    virtual void Export(CExportCounts* counts, CUtlText* output) final { ExportInstance(counts, output); }

    // ---- Life cycle ------------------------------------------------------------------

    // Completes a newly created item: id, placement, properties, handle
    // position, model and icons by the definition.
    void Setup(int id, const IntVector3D& voxel, const IntVector3D& angles, EditorItemDef_t* definition);
    // Setup with the axes of the angles worked out already.
    void Setup(int id, const IntVector3D& voxel, const ItemOrientation_t& orientation, EditorItemDef_t* definition);
    // Setup for an item whose property values a chamber file gives next: the
    // occupied voxels stay out of date until first asked for, and the
    // property map takes the definition's properties with values that the
    // caller then sets, every one of them.
    void SetupForFileValues(int id, const IntVector3D& voxel, const ItemOrientation_t& orientation,
                            EditorItemDef_t* definition);
    // Switches the item to another definition and takes its tint.
    void SetDefinition(EditorItemDef_t* definition);
    EditorItemDef_t* GetDefinition() const { return m_pDefinition; }
    int GetID() const { return m_nID; }
    bool IsDeleted() const { return m_bDeleted; }
    // The definition allows it and the item is not a handle of another one.
    bool IsDeletable() const;
    // The definition lets the player make copies of the item; an item
    // without a definition is never copied.
    bool IsCopyable() const;
    // The definition lets the item stand on the top surface of goo.
    bool CanAnchorOnGoo() const;
    // The definition makes the item a handle of another item, which moves it.
    bool IsPseudoHandle() const;
    // The "Type" name of the item's definition.
    CUtlText GetTypeName() const;
    // kItemNotSelected, kItemSelected or kItemMarked.
    int GetSelectionState() const { return m_nSelectionState; }
    void SetSelectionState(int state) { m_nSelectionState = state; }
    int GetConnectionVisibility() const { return m_nConnectionVisibility; }
    void SetConnectionVisibility(int visibility) { m_nConnectionVisibility = visibility; }
    // Cleared while an item created from the palette or copied is dragged in.
    void SetPlaced(bool placed) { m_bPlaced = placed; }
    bool IsPlaced() const { return m_bPlaced; }
    int GetErrorFlags() const { return m_nErrorFlags; }
    float GetCreationTime() const { return m_flCreationTime; }
    const ColorRGBA& GetDefinitionColor() const { return m_RenderColor; }

    // ---- Placement -------------------------------------------------------------------

    // Stores the placement and marks the occupied voxels out of date.
    void SetPosition(const IntVector3D& voxel, const QVector3D& offset);
    void SetVoxelPosition(const IntVector3D& voxel);
    // Stores the offset only: the occupied voxels stay as they are.
    void SetLocalOffset(const QVector3D& offset) { m_LocalOffset = offset; }
    // Stores integer Euler angles and derives forward and up from them.
    void SetAngles(const IntVector3D& angles);
    // The voxel position plus the local offset, in voxel units.
    QVector3D GetPosition() const { return ToQVector3D(m_VoxelPosition) + m_LocalOffset; }
    // The empty voxel the item stands in.
    const IntVector3D& GetVoxelPosition() const { return m_VoxelPosition; }
    // The item's place inside its voxel, in voxel units.
    const QVector3D& GetLocalOffset() const { return m_LocalOffset; }
    const IntVector3D& GetAngles() const { return m_Angles; }
    // The normal of the surface the item stands on.
    const IntVector3D& GetUpVector() const { return m_UpVector; }
    const IntVector3D& GetForwardVector() const { return m_ForwardVector; }
    // forward x up.
    IntVector3D GetRightVector() const { return m_ForwardVector.Cross(m_UpVector); }
    // Extra angles added to the model's when drawn.
    const QVector3D& GetFacing() const { return m_Facing; }
    int GetHandlePosition() const { return m_nHandlePosition; }
    // Sets the handle position and marks the occupied voxels out of date.
    void ApplyHandlePosition(int index);
    // The wall, floor or ceiling the item stands on accepts quindle shots.
    bool IsOnQuindleableSurface() const;
    // Not zero, and not a surface the definition forbids.
    bool IsValidFacing(const IntVector3D& normal) const;
    // A valid facing with a solid voxel behind it at that voxel, the current
    // up first; zero when there is none.
    IntVector3D FindValidFacing(const IntVector3D& voxel) const;
    // Turns forward about up (clockwise seen from above for positive degrees).
    void RotateAboutUp(int degrees);
    float GetDragStartTime() const { return m_flDragStartTime; }
    bool HasErrorFlag(int bit) const { return (m_nErrorFlags & (1 << bit)) != 0; }

    // ---- Properties and subtype ------------------------------------------------------

    // Fills the property values with the definition's defaults.
    void InitPropertiesFromDefinition();
    // A copy of the value text of that property; empty when the item lacks it.
    CUtlText GetPropertyValue(int property) const;
    // The value text as the item holds it, with no copy: valid until the
    // property next changes. "" when the item lacks the property.
    const char* GetPropertyText(int property) const;
    // Stores the value of a property the item has and applies its side
    // effects; a property the item lacks changes and calls nothing.
    void SetPropertyValue(int property, const CUtlText& value, bool notify);
    // SetPropertyValue with the value's text up to its NUL.
    void SetPropertyText(int property, const char* value, bool notify);
    // SetPropertyValue with the number in decimal, formatted on the stack.
    void SetPropertyInt(int property, int value, bool notify);
    const CItemPropertyMap& GetPropertyMap() const { return m_Properties; }
    int GetPropertyCount() const { return m_Properties.Count(); }
    // Rewrites the connection-count property, when the item has one, with
    // the number of standard inputs; without notify as a load sets values.
    void UpdateConnectionCountProperty(bool notify = true);
    int GetSubType() const { return m_nSubType; }
    // Takes the subtype and its first model; an index outside the
    // definition's subtypes is not taken.
    void SetSubType(int subType);
    // The three model-information ints of that model of the current
    // subtype; zeros when there is no such model.
    void GetSubTypeModelInfo(int model, int info[3]) const;
    // Plays the current subtype's sound of that kind (SOUND_*), if it has one.
    void PlaySubTypeSound(int sound) const;

    // ---- Animation state of the item's own model and its icons --------------------------

    const CUtlDynArray<AnimationEntry_t>& GetAnimationQueue() const { return m_AnimationQueue; }
    const AnimationEntry_t& GetCurrentAnimationEntry() const { return m_CurrentAnimation; }
    int GetModelHandle() const { return m_nModelHandle; }
    float GetCycle() const { return m_flCycle; }
    float GetPlaybackRate() const { return m_flPlaybackRate; }
    bool IsLooping() const { return m_bLooping; }
    CBaseRenderable& GetErrorIcon() { return m_ErrorIcon; }
    CBaseRenderable& GetConnectionHeart() { return m_ConnectionHeart; }
    // The current subtype's model sequence for an animation index 0..17.
    int GetAnimationSequence(int animation) const;
    // The smallest animation index whose sequence is playing; kNoAnimation
    // when none is.
    int GetCurrentAnimation() const;
    // One frame step of the item's own model, then of its two icons.
    void AdvanceAnimations();
    // Start or queue an animation of the connection heart.
    void PlayHeartAnimation(int animation, bool hideWhenDone);
    void QueueHeartAnimation(int animation, bool hideWhenDone);

    // ---- Drawing -------------------------------------------------------------------

    // Draws what the viewport's current pass and phase ask of the item.
    void Render();
    // Selected, marked, hovered or in a blocking error; otherwise as the
    // class says.
    bool ShouldDrawModel();
    // The viewport's pointer rests on this item.
    bool IsHovered() const;
    // While the item is dragged: the wall faces around it where it could
    // stand, fading in after the drag began.
    void DrawDragGuides();
    // The faces (bit i: direction i, +x +y +z -x -y -z) of the conflict box at
    // the voxel that are drawn: a face towards an open cell the item sinks
    // into hides, and between solid cells only faces that do not join two
    // of the item's embedded cells show; dim (the ghost phase) also shows the
    // faces of solid cells towards the open.
    int ComputeConflictFaceMask(const IntVector3D& voxel, bool dim) const;

    // ---- Connections ---------------------------------------------------------------

    // Connections whose receiver, respectively sender, is this item, in the
    // order they were added. The item manager owns the connections.
    const CUtlDynArray<CEditorItemConnection*>& GetInputConnections() const { return m_InputConnections; }
    const CUtlDynArray<CEditorItemConnection*>& GetOutputConnections() const { return m_OutputConnections; }
    int GetInputCount() const { return m_InputConnections.Count(); }
    int CountInputsOfType(int type) const;
    int CountOutputsOfType(int type) const;
    // A standard connection joins the two items, either way.
    bool HasConnectionWith(const CEditorItemBase* item) const;
    // The first output of that type, else the first input; CONNECTION_ANY
    // matches every type.
    CEditorItemConnection* FindConnectionOfType(int type) const;
    // Records the removal of every connection of the item of that type
    // (CONNECTION_ANY: every type), outputs first.
    void DisconnectAllOfType(int type);
    // Whether one more standard connection may leave, respectively reach,
    // this item; unless the limit is ignored, a list at the limit (8, or the
    // item's number of connection points) refuses.
    bool CanAcceptOutput(bool ignoreLimit);
    bool CanAcceptInput(bool ignoreLimit);
    // What refuses that connection: the definition's command first, then
    // the limits unless ignored; None exactly when the above accept it.
    ConnectionRefusal WhyRefusesOutput(bool ignoreLimit);
    ConnectionRefusal WhyRefusesInput(bool ignoreLimit);
    // The item could still be either end of a new standard connection.
    bool CanTakeNewConnection();
    // One of the two items can send to the other and they are not linked
    // that way yet.
    bool CanConnectWith(CEditorItemBase* other, bool ignoreLimits);
    // Appends, each once, the partner items: the far ends of the item's
    // connections of every type but the standard one, outputs first.
    void CollectLinkedItems(CUtlDynArray<CEditorItemBase*>& items) const;
    // Takes the partner items out of the chamber (recorded, so undo brings
    // them back) and creates the item's linked items anew.
    void RecreateLinkedItems();

    // ---- Error state -------------------------------------------------------------------

    void SetErrorFlag(int bit, bool on);
    // No bit of the error table that blocks compiling is set.
    bool HasNoBlockingErrors() const;

    // ---- Connection points ------------------------------------------------------------

    // The point groups by priority, rebuilt first when out of date.
    const CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>>& GetConnectionPoints();
    // Replaces that group (adding empty groups up to it) with copies of the
    // points; a deleted item keeps it empty. The points count as up to date.
    void SetConnectionPointGroup(const CUtlDynArray<ItemConnectionPoint_t>& points, int group);
    // Points of all groups, rebuilt first when out of date.
    int GetConnectionPointCount();
    // The point exists and no connection uses it.
    bool IsConnectionPointFree(int group, int index) const;
    // The diagnostic overlay of the points and occupied voxels, drawn in the
    // normal pass.
    void DrawConnectionPoints();
    // Chamber and item edits move the surfaces the points lie on.
    void MarkConnectionPointsDirty() { m_bConnectionPointsDirty = true; }
    bool AreConnectionPointsDirty() const { return m_bConnectionPointsDirty; }

    // ---- Occupied voxels, clashes and anchoring -------------------------------------------
    // The voxels the item takes up, recomputed first when out of date.
    const CUtlDynArray<ItemVoxel_t>& GetOccupiedVoxels();
    // Appends the world voxels of the definition's list where the item stands now.
    void ComputeOccupiedVoxels(CUtlDynArray<ItemVoxel_t>& out) const;
    // Stores copies of the voxels and marks them up to date.
    void SetOccupiedVoxels(const CUtlDynArray<ItemVoxel_t>& voxels);
    // The same without copies, for lists of many surfaces: the voxels are
    // moved in, and the list handed in is left empty.
    void TakeOccupiedVoxels(CUtlDynArray<ItemVoxel_t>& voxels);
    bool OccupiesVoxel(const IntVector3D& voxel);
    // One of the item's anchor voxels lies in the box (bounds inclusive).
    bool OccupiesVoxelInBox(const IntVector3D& mins, const IntVector3D& maxs);
    // Reads the voxels as they are, without recomputing them.
    bool HasEmbeddedVoxelAt(const IntVector3D& voxel) const;
    // The voxels as last computed, not recomputed.
    const CUtlDynArray<ItemVoxel_t>& GetOccupiedVoxelsAsComputed() const { return m_OccupiedVoxels; }
    // Enters each voxel (as last computed) in the chamber's item grid; a
    // deleted item enters none.
    void AddToVoxelGrid();
    void RefreshAndAddToVoxelGrid();
    // A voxel of this item clashes with one of the other item in the item
    // grid as last rebuilt.
    bool CollidesWithItem(const CEditorItemBase* other);
    // As CollidesWithItem with that item only, or with any other item for null.
    bool ClashesInItemGrid(const CEditorItemBase* only);
    // The positions of voxels clashing with other items, and of embedded
    // voxels standing in the open.
    void CollectConflictingVoxels(CUtlDynArray<IntVector3D>& out);
    // An item of the resting types offers a surface within half a voxel of
    // the item's lift; distance receives its height.
    bool FindAnchorItem(float* distance);
    bool IsAnchored() { return FindAnchorItem(nullptr); }
    void UpdateAnchorOffsetNow();
    bool AreOccupiedVoxelsDirty() const { return m_bOccupiedVoxelsDirty; }

    // The record that handles to the item share (CItemHandle), made on the
    // first request; the caller becomes one of its holders.
    LifeRecord_t* AcquireLifeRecord();

protected:
    // The occupied voxels of an item that deploys: the definition's, which
    // physics objects may share while its start state is retracted.
    void RefreshDeployableVoxels();
    // That model entry of the subtype, still and without the facing turn.
    void DrawStillModel(int modelEntry);
    // The subtype's first model in the item's render colour, named as the
    // item's model for picking, while the editor's view is up.
    void DrawModelMesh(const QVector3D& position, const IntVector3D& angles, int sequence, float cycle);

    // Placement steps: the turn about a wall normal that the definition's
    // DesiredFacing asks for, one rotation of forward and the local offset,
    // and the handle positions by kind (false: the index means nothing).
    int DesiredFacingTurn(const IntVector3D& wallNormal) const;
    void TurnForwardAndOffset(const Matrix4x4& rotation);
    void SetFacingFromHandle(int index);
    bool SetBackedOffPosition(int index);
    void SetCentreOrOffsetPosition(int index);

    // One definition point turned into world space and laid onto the
    // surfaces around the item.
    ItemConnectionPoint_t BuildConnectionPoint(const ItemConnectionPointDef_t& definition) const;

    // Setup's steps before the occupied voxels and after them.
    void SetupPlacementAndLooks(int id, const IntVector3D& voxel, const ItemOrientation_t& orientation,
                                EditorItemDef_t* definition);
    void SetOrientation(const ItemOrientation_t& orientation);
    void RequestItemGridRebuild() const;
    // The definition's standard command for the direction of one of the
    // lists, then the connection limit on that list.
    ConnectionRefusal WhyRefusesAnother(const CUtlDynArray<CEditorItemConnection*>& connections,
                                        const ItemConnectionIO_t* commands, bool ignoreLimit);
    // The subtype record of the definition, or null.
    const EditorItemSubType_t* GetCurrentSubTypeRecord() const;

    EditorItemDef_t* m_pDefinition = nullptr;
    int m_nID = 0;
    int m_nSelectionState = kItemNotSelected;
    bool m_bDeleted = false;
    int m_nHandlePosition = 0;
    int m_nSubType = 0;
    IntVector3D m_VoxelPosition;
    QVector3D m_LocalOffset;
    IntVector3D m_Angles;
    IntVector3D m_UpVector = IntVector3D(0, 0, 1);
    IntVector3D m_ForwardVector = IntVector3D(1, 0, 0);
    ColorRGBA m_RenderColor = {255, 255, 255, 255};
    CUtlDynArray<CEditorItemConnection*> m_InputConnections;
    CUtlDynArray<CEditorItemConnection*> m_OutputConnections;
    int m_nErrorFlags = 0;
    float m_flCreationTime = 0.0f;
    CItemPropertyMap m_Properties;
    CUtlDynArray<AnimationEntry_t> m_AnimationQueue;
    // The sequence playing on the item's own model and its finish callback.
    AnimationEntry_t m_CurrentAnimation;
    int m_nModelHandle = 0;
    float m_flCycle = 0.0f;
    float m_flPlaybackRate = 1.0f;
    bool m_bLooping = false;
    CBaseRenderable m_ErrorIcon;
    CBaseRenderable m_ConnectionHeart;
    CUtlDynArray<CUtlDynArray<ItemConnectionPoint_t>> m_ConnectionPointGroups;
    bool m_bConnectionPointsDirty = true;
    CUtlDynArray<ItemVoxel_t> m_OccupiedVoxels;
    bool m_bOccupiedVoxelsDirty = true;
    QVector3D m_Facing;
    bool m_bPlaced = true;
    float m_flDragStartTime = 0.0f;
    int m_nConnectionVisibility = kConnectionShowAntline;
    LifeRecord_t* m_pLifeRecord = nullptr;
};
