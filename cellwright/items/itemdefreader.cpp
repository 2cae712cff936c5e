// Reading the item definition file into definition and renderable records.
//
// Two ways of finding keys meet here: blocks walked child by child are
// matched by their exact name ("Item", "SubType", "Voxel", ...), everything
// else is looked up by name ignoring letter case, first match winning.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/enumtext.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemlog.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "foundation/wholefile.h"

namespace {

bool IsNamed(const KeyValues* node, const char* name) { return strcmp(node->KeyName(), name) == 0; }

// The key's value as the tree text stored it; a value stored as a number has
// no text and reads as empty.
CUtlText StoredText(KeyValues* block, const char* key)
{
    KeyValues* node = block->LookupPath(key);
    if (!node || node->GetValueType() != KeyValues::TYPE_STRING)
        return CUtlText();
    return CUtlText(node->ReadString());
}

// A missing key is parsed as empty text, so the result alone does not show whether the file gave a
// vector. A caller that needs to know asks the tree first, as ReadSurfaces does.
IntVector3D ReadIntVector(KeyValues* block, const char* key) { return ParseIntVector3D(StoredText(block, key)); }

QVector3D ReadFloatVector(KeyValues* block, const char* key) { return ParseQVector3D(StoredText(block, key)); }

bool ReadBool(KeyValues* block, const char* key, bool defaultValue)
{
    // The default travels as 1 or 0 because the tree is asked for an integer; a stored 2 or -1
    // counts as true just like 1.
    return block->ReadInt(key, defaultValue ? 1 : 0) != 0;
}

CUtlText ReadText(KeyValues* block, const char* key, const char* defaultValue = "")
{
    // Unlike StoredText, no type test is made here: whatever ReadString gives for the key is
    // taken, and the default stands in for a missing key.
    return CUtlText(block->ReadString(key, defaultValue));
}

// The words of the text, each converted, ORed together.
int WordBits(const char* text, int (*convert)(const CUtlText&))
{
    // Starts with no bits, so text without words yields 0; a repeated word changes nothing, and
    // neither does the order of the words.
    int bits = 0;
    const CSplitText words(text, " ");
    for (int i = 0; i < words.Count(); ++i)
        bits |= convert(CUtlText(words[i]));
    return bits;
}

// Collide kinds: a missing or empty key collides with everything.
int ReadCollideBits(KeyValues* block, const char* key)
{
    const char* text = block->ReadString(key, "");
    // The empty case is settled before WordBits, which would start from 0 and so collide with
    // nothing. Naming even one kind therefore narrows the result from everything to just that
    // kind.
    return text[0] ? WordBits(text, CollideTypeFromString) : COLLIDE_EVERYTHING;
}

// ---- Editor block -------------------------------------------------------------------

void ReadAnimations(KeyValues* block, int missing, int* animations)
{
    // Slot i belongs to name i of g_AnimationNames, so the caller's array must hold
    // kAnimationCount ints. Each slot is written: names the block lacks get the missing value,
    // which is kNoAnimation for subtypes and 0 for renderables.
    for (int i = 0; i < kAnimationCount; ++i)
        animations[i] = block->ReadInt(g_AnimationNames[i].Text(), missing);
}

// Fills an entry that ReadEditorBlock has already appended. Repeated "Model" blocks add up in file
// order, while a repeated "Animations", "Palette" or "Sounds" block overwrites what the earlier
// one set, including with defaults for the keys it leaves out.
void ReadSubType(KeyValues* block, EditorItemSubType_t& subType)
{
    subType.name = ReadText(block, "Name");
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        if (IsNamed(child, "Model"))
        {
            EditorItemModel_t model;
            // The two names default separately, so a block with only a model name still gets the
            // error texture and the other way round.
            model.modelName = ReadText(child, "ModelName", "error.mdl");
            model.textureName = ReadText(child, "TextureName", "error.png");
            subType.models.AddToTail(model);
        }
        else if (IsNamed(child, "Animations"))
        {
            // Without this block the array keeps the values a new EditorItemSubType_t starts with;
            // kNoAnimation is written only for names missing from a block that exists.
            ReadAnimations(child, kNoAnimation, subType.animations);
        }
        else if (IsNamed(child, "Palette"))
        {
            subType.tooltip = ReadText(child, "Tooltip");
            subType.image = ReadText(child, "Image");
            subType.position = ReadIntVector(child, "Position");
        }
        else if (IsNamed(child, "Sounds"))
        {
            // Sound slots run parallel to g_SoundNames in the same way as the animations, and a
            // sound the block does not name becomes empty text.
            for (int i = 0; i < kSoundCount; ++i)
                subType.sounds[i] = ReadText(child, g_SoundNames[i].Text());
        }
    }
}

// The defaults given here apply when the "Editor" block exists but lacks a key. An item with no
// such block never gets here and keeps the values its definition was created with.
void ReadEditorSettings(KeyValues* editor, EditorItemDef_t& definition)
{
    definition.deletable = ReadBool(editor, "Deletable", true);
    definition.copyable = ReadBool(editor, "Copyable", true);
    definition.pseudoHandle = ReadBool(editor, "PseudoHandle", false);
    // The enum defaults are written as text and go through the same conversion as a value from the
    // file, so there is one path for both.
    definition.movementHandle = HandleTypeFromString(ReadText(editor, "MovementHandle", "HANDLE_NONE"));
    definition.desiredFacing = DesiredFacingFromString(ReadText(editor, "DesiredFacing", "DESIRES_ANYTHING"));
    // ReadColor works in Color32_t while the definition keeps ColorRGBA, so the default is
    // converted channel by channel on the way in and the result on the way out.
    const Color32_t defaultColor = {g_ItemColorDefault.r, g_ItemColorDefault.g, g_ItemColorDefault.b,
                                    g_ItemColorDefault.a};
    const Color32_t color = editor->ReadColor("RenderColor", defaultColor);
    definition.renderColor = ColorRGBA{color.r, color.g, color.b, color.a};
    definition.canAnchorOnBarriers = ReadBool(editor, "CanAnchorOnBarriers", false);
    definition.occupiesVoxel = ReadBool(editor, "OccupiesVoxel", true);
    definition.canAnchorOnGoo = ReadBool(editor, "CanAnchorOnGoo", false);
    definition.invalidSurface = WordBits(editor->ReadString("InvalidSurface", ""), SurfaceFlagFromString);
}

// ---- Exporting block ----------------------------------------------------------------

void ReadInstances(KeyValues* block, EditorItemDef_t& definition)
{
    // No name is tested here: each child counts as an instance, and one without keys still adds an
    // entry with zero counts. Entries keep the file's order.
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        ItemInstanceDef_t instance;
        instance.name = ReadText(child, "Name");
        instance.entityCount = child->ReadInt("EntityCount", 0);
        instance.brushCount = child->ReadInt("BrushCount", 0);
        instance.brushSideCount = child->ReadInt("BrushSideCount", 0);
        definition.instances.AddToTail(instance);
    }
}

// The surface entries of a voxel start at its first "Surface" and run to its
// last child, whatever their names.
void ReadSurfaces(KeyValues* voxelBlock, ItemVoxel_t& voxel)
{
    for (KeyValues* entry = voxelBlock->LookupPath("Surface"); entry; entry = entry->NextSibling())
    {
        // Presence is asked of the tree and not judged from the parsed vector, because a written
        // "0 0 0" is a real position and must not be taken for a missing one.
        const bool hasPos = entry->LookupPath("Pos") != nullptr;
        const bool hasNormal = entry->LookupPath("Normal") != nullptr;
        const IntVector3D pos = ReadIntVector(entry, "Pos");
        const IntVector3D normal = ReadIntVector(entry, "Normal");
        // Both keys give one surface, a position alone gives that point with all normals, and a
        // normal alone gives the face grid on that side. An entry with neither adds nothing, so a
        // plain key such as "Anchor" standing after the surfaces has no effect here.
        if (hasPos && hasNormal)
            voxel.AddSurface(normal, pos);
        else if (hasPos)
            voxel.AddSurfaceAllNormals(pos);
        else if (hasNormal)
            voxel.AddFaceGrid(normal);
    }
}

void ReadOccupiedVoxels(KeyValues* block, EditorItemDef_t& definition)
{
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        if (!IsNamed(child, "Voxel"))
            continue;
        // The list grows first and the new last element is filled in place. The reference taken
        // from Tail holds only until the list grows again, so it is fetched anew for each voxel
        // and nothing called below may append to occupiedVoxels.
        definition.occupiedVoxels.SetCount(definition.occupiedVoxels.Count() + 1);
        ItemVoxel_t& voxel = definition.occupiedVoxels.Tail();
        voxel.position = ReadIntVector(child, "Pos");
        voxel.collideType = ReadCollideBits(child, "CollideType");
        voxel.collideAgainst = ReadCollideBits(child, "CollideAgainst");
        // Ordinary voxels anchor unless the file says otherwise; embedded ones, built in
        // AddEmbeddedVoxel, do not.
        voxel.anchor = ReadBool(child, "Anchor", true);
        ReadSurfaces(child, voxel);
    }
}

// Embedded voxels lie one step below the point the file names.
void AddEmbeddedVoxel(const IntVector3D& point, EditorItemDef_t& definition)
{
    ItemVoxel_t voxel;
    // A point of "2 3 0" is stored as 2 3 -1. Voxels of a volume pass through here too, so the
    // whole box moves down by one.
    voxel.position = point + IntVector3D(0, 0, -1);
    voxel.embedded = true;
    voxel.anchor = false;
    definition.occupiedVoxels.AddToTail(voxel);
}

// The embedded volumes of one definition file together fill at most as many
// voxels as the item grid has cells: a file of a few volume lines could
// otherwise ask for gigabytes.
constexpr int kMaxEmbeddedVolumeVoxels = kSmallGridCells * kSmallGridCells * kSmallGridCells;

// A box wider than the chamber's item grid on some axis cannot be embedded
// anywhere; such a box is refused rather than filled.
bool IsVolumeWithinItemGrid(const IntVector3D& low, const IntVector3D& high)
{
    // Widened to 64 bits before subtracting, since the corners come straight from the file and a
    // difference such as 2000000000 - (-2000000000) does not fit an int. Both ends count as
    // voxels, so a difference below kSmallGridCells means at most kSmallGridCells voxels on the
    // axis.
    return int64_t(high.x) - low.x < kSmallGridCells && int64_t(high.y) - low.y < kSmallGridCells &&
           int64_t(high.z) - low.z < kSmallGridCells;
}

// Both tests come before the first voxel is added, so a refused volume leaves neither a partial
// box nor a smaller budget. The budget is passed by reference and carries over to the next volume,
// also that of another item.
void AddEmbeddedVolume(KeyValues* block, EditorItemDef_t& definition, int& budget)
{
    const IntVector3D a = ReadIntVector(block, "Pos1");
    const IntVector3D b = ReadIntVector(block, "Pos2");
    // Taken axis by axis, so the file may name any two opposite corners: "3 0 0" and "0 2 0" give
    // low 0 0 0 and high 3 2 0, which is 4 * 3 * 1 = 12 voxels.
    const IntVector3D low = IntVector3DMin(a, b);
    const IntVector3D high = IntVector3DMax(a, b);
    // Must come before the product below, which relies on each side being bounded.
    if (!IsVolumeWithinItemGrid(low, high))
    {
        LogItemMessage({"Embedded volume wider than the item grid skipped in", definition.type.Text()});
        return;
    }
    // Within the item grid the product cannot overflow.
    const int voxels = (high.x - low.x + 1) * (high.y - low.y + 1) * (high.z - low.z + 1);
    // A volume that exactly uses up the budget is still accepted. After a refusal, a later and
    // smaller volume can still fit.
    if (voxels > budget)
    {
        LogItemMessage({"Embedded volume beyond the voxels the item grid holds skipped in", definition.type.Text()});
        return;
    }
    budget -= voxels;
    // Both corners are included, matching the + 1 on each side in the count charged to the budget.
    for (int x = low.x; x <= high.x; ++x)
        for (int y = low.y; y <= high.y; ++y)
            for (int z = low.z; z <= high.z; ++z)
                AddEmbeddedVoxel(IntVector3D(x, y, z), definition);
}

void ReadEmbeddedVoxels(KeyValues* block, EditorItemDef_t& definition, int& volumeBudget)
{
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        // Single voxels are not charged to the budget: each needs its own block in the file, so
        // their number grows only with the file itself.
        if (IsNamed(child, "Voxel"))
            AddEmbeddedVoxel(ReadIntVector(child, "Pos"), definition);
        else if (IsNamed(child, "Volume"))
            AddEmbeddedVolume(child, definition, volumeBudget);
    }
}

void ReadEmbedFaces(KeyValues* block, EditorItemDef_t& definition)
{
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        if (!IsNamed(child, "Solid"))
            continue;
        // The values are stored as parsed, with no range test at this point.
        ItemEmbedFace_t face;
        face.center = ReadIntVector(child, "Center");
        face.dimensions = ReadIntVector(child, "Dimensions");
        face.grid = GridStyleFromString(ReadText(child, "Grid"));
        definition.embedFaces.AddToTail(face);
    }
}

void ReadOverlay(KeyValues* block, EditorItemDef_t& definition)
{
    // One block makes one overlay; ReadExportingBlock calls this for each "Overlay" block, so
    // several of them add up.
    ItemOverlay_t overlay;
    overlay.material = ReadText(block, "Material");
    overlay.targetName = ReadText(block, "TargetName");
    overlay.center = ReadIntVector(block, "Center");
    overlay.dimensions = ReadIntVector(block, "Dimensions");
    overlay.rotation = block->ReadInt("Rotation", 0);
    definition.overlays.AddToTail(overlay);
}

// The commands array is indexed by connection type and must have a slot for each index the factory
// can return. A second block for the same type replaces both texts, and a key it lacks becomes
// empty.
void ReadConnectionCommands(const CEditorItemFactory& factory, KeyValues* block, ItemConnectionIO_t* commands)
{
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        const int type = factory.FindConnectionTypeIndex(CUtlText(child->KeyName()));
        // A name that is no connection type gives a negative index, which must be skipped before
        // it is used on the array.
        if (type < 0)
            continue;
        commands[type].activate = ReadText(child, "Activate");
        commands[type].deactivate = ReadText(child, "Deactivate");
    }
}

// Eighths of a voxel across the item grid: a connection point or its signage
// further than that from the item lies off the grid wherever the item
// stands, and its voxel arithmetic would run past what an int holds.
constexpr float kMaxConnectionPointReach = 8.0f * kSmallGridCells;

// Not-a-number and the infinities fail the comparisons too.
bool IsWithinItemGridReach(const QVector3D& eighths)
{
    return fabsf(eighths.x) <= kMaxConnectionPointReach && fabsf(eighths.y) <= kMaxConnectionPointReach &&
           fabsf(eighths.z) <= kMaxConnectionPointReach;
}

// A direction is a step of at most one voxel on each axis; a number that no
// int holds reads as the lowest int and fails here as well.
bool IsUnitStep(const IntVector3D& dir)
{
    // Diagonals and the zero vector pass as well: "1 1 -1" and "0 0 0" are accepted, "2 0 0" is
    // not.
    return dir.x >= -1 && dir.x <= 1 && dir.y >= -1 && dir.y <= 1 && dir.z >= -1 && dir.z <= 1;
}

// The key doubles as the result flag: null means nothing was wrong, otherwise it names the key
// whose text LogUnusablePoint looks up again.
struct UnusablePointValue
{
    const char* key;
    const char* why;
};

// The first value of a connection point that no item could lay out, with the
// reason; a null key when every value is usable.
UnusablePointValue FindUnusablePointValue(const QVector3D& pos, const IntVector3D& dir, const QVector3D& signageOffset)
{
    // Tested in a fixed order, so a point with several bad values is reported for the first of
    // them only.
    if (!IsWithinItemGridReach(pos))
        return {"Pos", "off the item grid"};
    if (!IsUnitStep(dir))
        return {"Dir", "outside -1 to 1"};
    if (!IsWithinItemGridReach(signageOffset))
        return {"SignageOffset", "off the item grid"};
    return {nullptr, nullptr};
}

void LogUnusablePoint(KeyValues* point, const UnusablePointValue& unusable, const EditorItemDef_t& definition)
{
    // The message quotes the text from the file and not the parsed numbers, so that it can be
    // searched for there. The quotes keep an empty value visible.
    CUtlText quoted("\"");
    quoted.AppendCString(StoredText(point, unusable.key).Text());
    quoted.AppendCString("\"");
    LogItemMessage({"Connection point with", unusable.key, quoted.Text(), unusable.why, "skipped in",
                    definition.type.Text()});
}

// A point refused for one value leaves the item's other points as they are.
void ReadConnectionPoints(KeyValues* block, EditorItemDef_t& definition)
{
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        const int priority = child->ReadInt("Priority", 0);
        if (!IsNamed(child, "Point"))
            continue;
        const QVector3D pos = ReadFloatVector(child, "Pos");
        const IntVector3D dir = ReadIntVector(child, "Dir");
        const QVector3D signageOffset = ReadFloatVector(child, "SignageOffset");
        // AddConnectionPointDef makes the same test but only answers false. Testing here first
        // gives a message with the key and reason, and leaves the priority as the sole cause when
        // that call fails below.
        const UnusablePointValue unusable = FindUnusablePointValue(pos, dir, signageOffset);
        if (unusable.key)
        {
            LogUnusablePoint(child, unusable, definition);
            continue;
        }
        if (!CEditorItemFactory::AddConnectionPointDef(pos, dir, signageOffset, priority, child->ReadInt("GroupID", 0),
                                                       definition))
            LogItemMessage({"Connection point with an unusable priority skipped in", definition.type.Text()});
    }
}

}  // namespace

// ---- The file -----------------------------------------------------------------------

const CUtlText g_ContentRoot("../");
// Must end with a slash, as LoadItemDefinitions appends the bare file name to it. The path is
// relative and so depends on the working directory.
const CUtlText g_ScriptsFolder("../quindle2_dlc2/scripts/");

void CEditorItemFactory::LoadItemDefinitions()
{
    CUtlText path = g_ScriptsFolder;
    path.AppendCString(kItemDefinitionFileName);
    CUtlBuffer text;
    // An unreadable file returns before anything is touched: the definitions already held and the
    // generation number stay as they were.
    if (!ReadWholeFile(path.Text(), text))
    {
        LogItemMessage({"Cannot read the item definition file", path.Text()});
        return;
    }
    // Reading appends to the list, which may already hold definitions, so success is judged by
    // growth and not by the list being non-empty.
    const int definitionsBefore = GetItemDefinitionCount();
    ReadItemDefinitions(text);
    // Without one the palette is empty, and the first step that needs an
    // item fails far from the cause.
    if (GetItemDefinitionCount() == definitionsBefore)
        LogItemMessage({"The item definition file holds no usable item definition", path.Text()});
}

void CEditorItemFactory::ReadItemDefinitions(CUtlBuffer& text)
{
    // Goes up once per read, before parsing, even if the text turns out to hold no definition.
    ++m_nItemDefinitionGeneration;
    text.SetTextMode(true, true);
    KeyValues* root = new KeyValues("ItemData");
    root->LoadFromBuffer(kItemDefinitionFileName, text);
    // Declared outside the loop so that all items of this text draw on one allowance; each new
    // call starts with a full one.
    int embeddedVolumeBudget = kMaxEmbeddedVolumeVoxels;
    for (KeyValues* child = root->FirstChild(); child; child = child->NextSibling())
    {
        const char* type = child->ReadString("Type", "");
        // An "Item" without a type is dropped here without a message. The type is read for each
        // child, but counts only for items.
        if (IsNamed(child, "Item") && type[0])
            ReadItemDefinition(child, type, embeddedVolumeBudget);
        else if (IsNamed(child, "Renderables"))
            ReadRenderables(child);
    }
    // Destroyed only after the walk, because the loop steps through nodes that hang on this root.
    KeyValues::Destroy(root);
}

void CEditorItemFactory::ReadRenderables(KeyValues* block)
{
    for (KeyValues* child = block->FirstChild(); child; child = child->NextSibling())
    {
        if (!IsNamed(child, "Item"))
            continue;
        // The pointer goes into m_RenderableDefinitions and the record must outlive this call, so
        // it is not deleted here. Unlike items at the top level, a renderable with an empty type
        // is kept.
        EditorRenderableDef_t* renderable = new EditorRenderableDef_t;
        renderable->type = ReadText(child, "Type");
        renderable->model = ReadText(child, "Model");
        // Names missing from the block read as 0 here, not as kNoAnimation; without the block the
        // array keeps its starting values.
        if (KeyValues* animations = child->LookupPath("Animations"))
            ReadAnimations(animations, 0, renderable->animations);
        m_RenderableDefinitions.AddToTail(renderable);
    }
}

void CEditorItemFactory::ReadItemDefinition(KeyValues* item, const char* type, int& embeddedVolumeBudget)
{
    EditorItemDef_t* definition = new EditorItemDef_t;
    // Entered in the list before it is filled, so the index equals its position there. The
    // definition stays listed even if all the blocks below are missing, and a type that is already
    // listed simply gets a second entry.
    definition->index = m_ItemDefinitions.AddToTail(definition);
    definition->type = type;

    const CUtlText itemClass = ReadText(item, "ItemClass", "ItemBase");
    // A missing key already reads as "ItemBase", so this guards against a class written as empty
    // text, which leaves itemClass and createFn as the new definition has them.
    if (itemClass.CharCount() > 0)
    {
        definition->itemClass = itemClass;
        // A lower-cased copy is used for the lookup while the definition keeps the file's
        // spelling: "ItemBase" is looked up as "itembase".
        CUtlText key = itemClass;
        key.ToLower();
        definition->createFn = FindItemClass(key.Text());
    }

    // Each of the three blocks is optional and fetched by name, so they are read in this order
    // however the file arranges them, and a second block of the same name is ignored.
    if (KeyValues* editor = item->LookupPath("Editor"))
        ReadEditorBlock(editor, *definition);
    if (KeyValues* properties = item->LookupPath("Properties"))
        ReadPropertiesBlock(properties, *definition);
    if (KeyValues* exporting = item->LookupPath("Exporting"))
        ReadExportingBlock(exporting, *definition, embeddedVolumeBudget);
}

void CEditorItemFactory::ReadEditorBlock(KeyValues* editor, EditorItemDef_t& definition) const
{
    for (KeyValues* child = editor->FirstChild(); child; child = child->NextSibling())
    {
        if (!IsNamed(child, "SubType"))
            continue;
        // Appended first and filled in place, so the subtype's index is its order among the
        // "SubType" blocks.
        definition.subTypes.SetCount(definition.subTypes.Count() + 1);
        ReadSubType(child, definition.subTypes.Tail());
    }
    // With fewer than two subtypes there is nothing to choose between, so the key is not read at
    // all. This has to follow the loop, which does the counting.
    if (definition.subTypes.Count() >= 2)
        definition.subTypeProperty = FindPropertyIndex(ReadText(editor, "SubTypeProperty"));
    ReadEditorSettings(editor, definition);
}

void CEditorItemFactory::ReadPropertiesBlock(KeyValues* properties, EditorItemDef_t& definition) const
{
    for (KeyValues* child = properties->FirstChild(); child; child = child->NextSibling())
    {
        // The block's own name is the property name. A negative index means an unknown property
        // and must not reach the table or the arrays below.
        const int property = FindPropertyIndex(CUtlText(child->KeyName()));
        if (property < 0)
            continue;
        // A property that is listed without "DefaultValue" takes the default from the property
        // table, so listing it is enough to give the definition an entry for it.
        definition.propertyDefaults.Set(
            property, ReadText(child, "DefaultValue", m_PropertyTable[property].defaultValue.Text()));
        definition.replaceIndices[property] = child->ReadInt("Index", 0);
    }
}

void CEditorItemFactory::ReadExportingBlock(KeyValues* exporting, EditorItemDef_t& definition,
                                            int& embeddedVolumeBudget) const
{
    // Looked up by name, so only the first "Instances" block counts. The kinds handled in the loop
    // below are read each time they occur, in file order, which is also the order in which volumes
    // use up the budget.
    if (KeyValues* instances = exporting->LookupPath("Instances"))
        ReadInstances(instances, definition);
    definition.targetName = ReadText(exporting, "TargetName");
    definition.offset = ReadIntVector(exporting, "Offset");
    for (KeyValues* child = exporting->FirstChild(); child; child = child->NextSibling())
    {
        if (IsNamed(child, "OccupiedVoxels"))
            ReadOccupiedVoxels(child, definition);
        else if (IsNamed(child, "EmbeddedVoxels"))
            ReadEmbeddedVoxels(child, definition, embeddedVolumeBudget);
        else if (IsNamed(child, "EmbedFace"))
            ReadEmbedFaces(child, definition);
        else if (IsNamed(child, "Overlay"))
            ReadOverlay(child, definition);
        else if (IsNamed(child, "Inputs"))
            ReadConnectionCommands(*this, child, definition.inputs);
        else if (IsNamed(child, "Outputs"))
            ReadConnectionCommands(*this, child, definition.outputs);
        else if (IsNamed(child, "ConnectionPoints"))
            ReadConnectionPoints(child, definition);
    }
}

bool CEditorItemFactory::AddConnectionPointDef(const QVector3D& pos, const IntVector3D& dir,
                                               const QVector3D& signageOffset, int priority, int groupID,
                                               EditorItemDef_t& definition)
{
    // Priorities index the group list: a negative one names no group, and
    // one the list cannot grow to is left out.
    CUtlDynArray<CUtlDynArray<ItemConnectionPointDef_t>>& groups = definition.connectionPointGroups;
    // Checked before the list is touched; the upper bound keeps a single large number in the file
    // from growing the list by that many groups.
    if (priority < 0 || priority > kMaxConnectionPointPriority)
        return false;
    // Repeated here because the values arrive as plain arguments, and a caller need not have
    // tested them as ReadConnectionPoints does.
    if (FindUnusablePointValue(pos, dir, signageOffset).key)
        return false;
    // Grows only when needed and never shrinks. With an empty list, priority 3 makes four groups,
    // of which 0 to 2 stay empty until points with those priorities arrive, so readers must expect
    // empty groups.
    if (priority >= groups.Count())
        groups.SetCount(priority + 1);
    // Asked again after SetCount, since the list may not have reached the requested size and the
    // index below would then lie past its end.
    if (priority >= groups.Count())
        return false;
    // Points of equal priority share a group and keep the order in which they were added.
    groups[priority].AddToTail(ItemConnectionPointDef_t{pos, dir, signageOffset, groupID});
    return true;
}
