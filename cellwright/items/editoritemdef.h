// The records the item definition file is read into: one EditorItemDef_t per
// item type and one EditorRenderableDef_t per small auxiliary model. The
// item manager owns them for the life of the process; placed items, the
// palette, the chamber file and the export read them.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/items/itemtables.h"
#include "foundation/utldynarray.h"
#include "foundation/utlrbtree.h"
#include "foundation/utltext.h"

class CEditorItemBase;
class CEditorItemFactory;

// Builds a new object of one item class, called on the item manager; the
// caller owns the object.
typedef CEditorItemBase* (CEditorItemFactory::*ItemCreateFn)();

// The sounds every new subtype starts with, indexed like g_SoundNames.
extern const CUtlText g_DefaultSubTypeSounds[kSoundCount];

// One property value, keyed by property number.
struct ItemPropertyValue_t
{
    int property;
    CUtlText value;
};

// The order of the property maps of definitions and items: by property number.
inline bool ComparePropertyIndex(int a, int b)
{
    return a < b;
}

// ComparePropertyIndex on the values' numbers; seen by the compiler, so that
// every look-up of a value compares inline rather than through a function
// pointer.
struct PropertyIndexLess
{
    bool operator()(const ItemPropertyValue_t& a, const ItemPropertyValue_t& b) const
    {
        return ComparePropertyIndex(a.property, b.property);
    }
};

// Property values in property-number order, each number at most once.
class CItemPropertyMap
{
public:
    typedef CUtlRBTree<ItemPropertyValue_t, PropertyIndexLess> Tree_t;

    CItemPropertyMap() : m_Tree(0, 0, PropertyIndexLess()) {}
    CItemPropertyMap(const CItemPropertyMap&) = delete;
    CItemPropertyMap& operator=(const CItemPropertyMap&) = delete;

    // Inserts the value, or replaces the one the property already has.
    void Set(int property, const CUtlText& value);
    void Set(const ItemPropertyValue_t& entry);
    // Sets every value of the other map, as Set would one by one.
    void SetAll(const CItemPropertyMap& values);
    // Makes the map hold exactly the other map's properties and values. A map
    // that holds as many properties already keeps its texts' memory.
    void ResetTo(const CItemPropertyMap& values);
    // ResetTo for a map whose every value the caller sets next: a map that
    // holds as many properties already keeps its texts as they stand.
    void ResetPropertiesTo(const CItemPropertyMap& values);
    // value.SetText(text), skipped when the value holds that text already:
    // items read from a file nearly always keep the values they had, or
    // their defaults.
    static void StoreText(CUtlText& value, const char* text);
    // Exchanges the values and their memory; nothing is copied.
    void Swap(CItemPropertyMap& other) { m_Tree.Swap(other.m_Tree); }
    // The property's value, or null when the map lacks it.
    const CUtlText* Find(int property) const;
    CUtlText* Find(int property);
    int Count() const { return m_Tree.Count(); }
    // In property order: FirstInorder, then Successor until InvalidIndex().
    const Tree_t& Entries() const { return m_Tree; }

private:
    // Replaces the value of a property the map has; false when it lacks it.
    bool Replace(int property, const CUtlText& value);
    // ResetTo, the texts of a map of as many properties copied or not.
    void ResetTo(const CItemPropertyMap& values, bool copyTexts);

    Tree_t m_Tree;
};

// One model of a subtype. The viewport stores the three model-information
// ints (the model handle first) once it has loaded the model.
struct EditorItemModel_t
{
    CUtlText modelName;
    CUtlText textureName;
    int modelInfo[3] = {0, 0, 0};
};

// One variant of an item type, chosen on an item by index.
struct EditorItemSubType_t
{
    // Animation i plays sequence i, and the default sounds.
    EditorItemSubType_t();
    EditorItemSubType_t(const EditorItemSubType_t&) = delete;
    EditorItemSubType_t& operator=(const EditorItemSubType_t&) = delete;

    CUtlText name;
    CUtlDynArray<EditorItemModel_t> models;
    CUtlText image;        // palette image
    IntVector3D position;  // palette position
    int animations[kAnimationCount];  // model sequence per animation name
    CUtlText tooltip;
    CUtlText sounds[kSoundCount];     // sound name per item sound kind
};

// One instance file of the map export; its place in the list is its number.
struct ItemInstanceDef_t
{
    CUtlText name;
    int entityCount = 0;
    int brushCount = 0;
    int brushSideCount = 0;
};

// The commands of one connection type.
struct ItemConnectionIO_t
{
    CUtlText activate;
    CUtlText deactivate;
};

// One embedding solid.
struct ItemEmbedFace_t
{
    IntVector3D center;
    IntVector3D dimensions;
    int grid = 0;  // grid style
};

// One overlay the export writes.
struct ItemOverlay_t
{
    CUtlText material;
    CUtlText targetName;
    IntVector3D center;
    IntVector3D dimensions;
    int rotation = 0;
};

// One connection point in item-local form; its priority is the index of the
// group that holds it.
struct ItemConnectionPointDef_t
{
    QVector3D pos;  // eighths of a voxel from the voxel centre
    IntVector3D dir;
    QVector3D signageOffset;
    int groupID = 0;
};

// The MovementHandle values.
enum ItemHandleType
{
    HANDLE_NONE = 0,
    HANDLE_4_DIRECTIONS,
    HANDLE_36_DIRECTIONS,
    HANDLE_8_POSITIONS,
    HANDLE_6_POSITIONS,
    HANDLE_5_POSITIONS,
    HANDLE_CATAPULT,
};

// The DesiredFacing values.
enum ItemDesiredFacing
{
    DESIRES_ANYTHING = 0,
    DESIRES_UP,
    DESIRES_DOWN,
    DESIRES_HORIZONTAL,
};

// The InvalidSurface bits.
constexpr int INVALID_SURFACE_FLOOR = 1;
constexpr int INVALID_SURFACE_CEILING = 2;
constexpr int INVALID_SURFACE_WALL = 4;

// One item type. A new record holds the values an item type has when the
// file says nothing else.
struct EditorItemDef_t
{
    EditorItemDef_t() = default;
    EditorItemDef_t(const EditorItemDef_t&) = delete;
    EditorItemDef_t& operator=(const EditorItemDef_t&) = delete;

    ItemCreateFn createFn = nullptr;  // none when no class has the ItemClass name
    CUtlText itemClass = "default";
    CUtlText type;                    // e.g. "ITEM_BARRIER"
    CUtlDynArray<EditorItemSubType_t> subTypes;
    int subTypeProperty = -1;         // the property that selects the subtype
    int movementHandle = HANDLE_NONE;
    int invalidSurface = 0;           // INVALID_SURFACE_* bits
    ColorRGBA renderColor = {255, 255, 255, 255};
    int index = 0;                    // the record's place in the definition list
    int desiredFacing = DESIRES_ANYTHING;
    bool copyable = true;
    bool deletable = true;
    bool canAnchorOnBarriers = false;
    bool occupiesVoxel = true;
    bool pseudoHandle = false;
    bool canAnchorOnGoo = false;
    // The properties an item of this type has, with their defaults.
    CItemPropertyMap propertyDefaults;
    // Per property, the instance replacement variable number the export
    // writes it under; 0 for none.
    int replaceIndices[ITEM_PROPERTY_COUNT] = {};
    CUtlDynArray<ItemInstanceDef_t> instances;
    CUtlText targetName;
    ItemConnectionIO_t outputs[CONNECTION_TYPE_COUNT];
    ItemConnectionIO_t inputs[CONNECTION_TYPE_COUNT];
    IntVector3D offset;
    // The occupied voxels, then the embedded ones.
    CUtlDynArray<ItemVoxel_t> occupiedVoxels;
    CUtlDynArray<ItemEmbedFace_t> embedFaces;
    CUtlDynArray<ItemOverlay_t> overlays;
    // Connection points grouped by priority.
    CUtlDynArray<CUtlDynArray<ItemConnectionPointDef_t>> connectionPointGroups;
};

// One small auxiliary model shown beside items (error icon, connection heart).
struct EditorRenderableDef_t
{
    EditorRenderableDef_t();

    CUtlText type;
    CUtlText model;
    int modelHandle = 0;  // set once the viewport has loaded the model
    int animations[kAnimationCount];
};
