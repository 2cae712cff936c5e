// The editorworld helpers on the editor's own item manager: items of the
// test's making are real items, created from definitions the helpers write;
// what a test says about an item beyond its definition (connection limits,
// trace blocking, extra voxels) is kept beside the item. Clearing the world
// clears the items and the view, and registers the item classes and the map
// export where the test program has them.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/itemvoxel.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "foundation/utlbuffer.h"
#include "keel/dbg.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"

namespace {

// What the test said of an item beyond its definition, and what the item
// was told.
struct ItemSide
{
    editorworld::ItemSpec spec;
    bool fromSpec = false;
    bool linkedItemsRecreated = false;
    std::vector<IntVector3D> movedTo;
    std::vector<std::pair<IntVector3D, IntVector3D>> surfacePlacements;
};

// Items of the test's making are built as this class (see CTestItem).
constexpr const char* kTestItemClass = "TestItem";

// What the helpers note of the items, never destroyed: the item manager is a
// global too, and the items it still holds at exit come here as they go,
// whichever of the two globals the program would have destroyed first.
struct ItemRecords
{
    std::map<const CEditorItemBase*, ItemSide> sides;
    // Items in the order the item manager set them up.
    std::vector<const CEditorItemBase*> setUpOrder;
};

ItemRecords& Records()
{
    static ItemRecords* const records = new ItemRecords;
    return *records;
}

ItemSide& SideOf(const CEditorItemBase* item) { return Records().sides[item]; }

// Null for an item the helpers noted nothing of.
const ItemSide* FindSide(const CEditorItemBase* item)
{
    const auto& sides = Records().sides;
    const auto found = sides.find(item);
    return found == sides.end() ? nullptr : &found->second;
}

const editorworld::ItemSpec& SpecOf(const CEditorItemBase* item)
{
    static const editorworld::ItemSpec plain;
    const ItemSide* side = FindSide(item);
    return side ? side->spec : plain;
}

// Has the item manager read definition text holding these "Item" blocks.
void ReadDefinitionText(const std::string& items)
{
    const std::string text = "ItemData\n{\n" + items + "}\n";
    CUtlBuffer buffer;
    buffer.WriteBytes(text.data(), int(text.size()));
    g_EditorItemFactory.ReadItemDefinitions(buffer);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The forward an item of the test's making has on a surface with that up vector.
IntVector3D ForwardForUp(const IntVector3D& up) { return up.x != 0 ? IntVector3D(0, 0, 1) : IntVector3D(1, 0, 0); }

std::string VectorText(const IntVector3D& v)
{
    return Quoted(std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z));
}

// The ItemSpec's voxels, said relative to the item's voxel in world axes, in
// the item's own frame (forward, up x forward, up) as the item stands.
std::string ExportingText(const editorworld::ItemSpec& spec)
{
    const IntVector3D forward = ForwardForUp(spec.up);
    const IntVector3D left = spec.up.Cross(forward);
    std::string text = "Exporting\n{\nOccupiedVoxels\n{\nVoxel\n{\nPos \"0 0 0\"\n}\n";
    for (const editorworld::ItemSpec::OccupiedVoxel& voxel : spec.extraVoxels)
    {
        const IntVector3D local(voxel.offset.Dot(forward), voxel.offset.Dot(left), voxel.offset.Dot(spec.up));
        text += "Voxel\n{\nPos " + VectorText(local) + "\nAnchor " + Quoted(voxel.anchor ? "1" : "0") + "\n}\n";
    }
    text += "}\n";
    // Its connection points, one spot each, all of the first priority.
    text += "ConnectionPoints\n{\n";
    for (int i = 0; i < spec.connectionPoints; ++i)
        text += "Point\n{\nDir \"1 0 0\"\nPos " + Quoted(std::to_string(i % 8) + " 0 0") + "\nGroupID " +
                std::to_string(i) + "\n}\n";
    text += "}\n";
    // The standard commands decide whether the item can send or receive.
    if (spec.canReceive)
        text += "Inputs\n{\nCONNECTION_STANDARD\n{\nActivate \"OnTestInput\"\n}\n}\n";
    if (spec.canSend)
        text += "Outputs\n{\nCONNECTION_STANDARD\n{\nActivate \"OnTestOutput\"\n}\n}\n";
    // An embedded voxel is given one above where it lands.
    if (spec.embedded)
        text += "EmbeddedVoxels\n{\nVoxel\n{\nPos \"0 0 1\"\n}\n}\n";
    return text + "}\n";
}

// The "Item" block of the definition a spec describes.
std::string DefinitionText(const editorworld::ItemSpec& spec)
{
    std::string text = "Item\n{\n";
    text += "Type " + Quoted(spec.type.empty() ? "ITEM_TEST" : spec.type) + "\n";
    text += "ItemClass " + Quoted(spec.itemClass.empty() ? kTestItemClass : spec.itemClass) + "\n";
    text += "Editor\n{\n";
    text += "Deletable " + Quoted(spec.deletable ? "1" : "0") + "\n";
    text += "PseudoHandle " + Quoted(spec.pseudoHandle ? "1" : "0") + "\n";
    text += "CanAnchorOnGoo " + Quoted(spec.canAnchorOnGoo ? "1" : "0") + "\n";
    if (!spec.movementHandle.empty())
        text += "MovementHandle " + Quoted(spec.movementHandle) + "\n";
    if (!spec.paletteName.empty())
        text += "SubType\n{\nPalette\n{\nTooltip " + Quoted(spec.paletteName) + "\n}\n}\n";
    text += "}\nProperties\n{\n";
    for (const auto& property : spec.properties)
    {
        const char* key = g_EditorItemFactory.GetPropertyInfo(property.first).itemFileKey.Text();
        text += std::string(key) + "\n{\nDefaultValue " + Quoted(property.second) + "\n}\n";
    }
    return text + "}\n" + ExportingText(spec) + "}\n";
}

void ForgetItem(const CEditorItemBase* item)
{
    ItemRecords& records = Records();
    records.sides.erase(item);
    auto& order = records.setUpOrder;
    order.erase(std::remove(order.begin(), order.end(), item), order.end());
}

// Angles that stand an item on a surface with that up vector.
IntVector3D AnglesForUp(const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(ForwardForUp(up), up, angles);
    return angles;
}

// The class items of the test's making are built as: it notes where it was
// put and moved, and stops traces as its ItemSpec asks (a barrier or bridge of
// the test's making stops steps into its voxels for traces that heed one of
// its flags).
class CTestItem : public CEditorItemBase
{
public:
    ~CTestItem() override { ForgetItem(this); }

    void CreateLinkedItems() override { SideOf(this).linkedItemsRecreated = true; }

    // Set-up refreshes the occupied voxels first: the order of set-ups is
    // noted there.
    void RefreshOccupiedVoxels() override
    {
        auto& order = Records().setUpOrder;
        if (std::find(order.begin(), order.end(), this) == order.end())
            order.push_back(this);
        CEditorItemBase::RefreshOccupiedVoxels();
    }

    void PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal) override
    {
        SideOf(this).surfacePlacements.push_back({voxel, normal});
        CEditorItemBase::PlaceOnSurface(voxel, normal);
    }

    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override
    {
        SideOf(this).movedTo.push_back(newVoxel);
        CEditorItemBase::OnMoved(oldVoxel, oldOffset, oldAngles, newVoxel, newOffset, newAngles);
    }

    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                         int flags) override
    {
        CEditorItemBase::TestChamberEdit(voxel, voxelBehind, distance, flags);
        const editorworld::ItemSpec& spec = SpecOf(this);
        if ((flags & spec.traceBlockFlags) == 0)
            return false;
        return std::find(spec.blocksTraceInto.begin(), spec.blocksTraceInto.end(), voxelBehind) !=
               spec.blocksTraceInto.end();
    }
};

// Reaches the receiver end a route search would set up.
struct ReceiverEndAccess : CEditorItemConnectionAntLine
{
    static AntLineSignage_t& Of(CEditorItemConnectionAntLine& antline)
    {
        return antline.*(&ReceiverEndAccess::m_ReceiverEnd);
    }
};

void ClearItems()
{
    const editorworld_detail::UpperLayerHooks& hooks = editorworld_detail::Hooks();
    g_EditorItemFactory.Clear();
    g_EditorItemFactory.ClearItemDefinitions();
    if (hooks.installItemClasses)
        hooks.installItemClasses();
    g_EditorItemFactory.RegisterItemClasses();
    g_EditorItemFactory.RegisterItemClass("testitem", &CEditorItemFactory::CreateItemOfClass<CTestItem>);
    g_EditorItemFactory.BuildPropertyTable();
    g_EditorItemFactory.BuildConnectionTypeTable();
    g_EditorItemFactory.InitEditorSounds();
    Records() = ItemRecords();
}

void ClearAboveTheChamber()
{
    // The map export connects to the model as the entry object's start-up
    // connects it; the item classes join when the items are cleared.
    if (editorworld_detail::Hooks().installMapExport)
        editorworld_detail::Hooks().installMapExport();
    ClearItems();
    editorworld::ResetViewport();
}

// Registered before main, as the chamber's recording host services are.
struct HookRegistration
{
    HookRegistration() { editorworld_detail::Hooks().clearAbove = &ClearAboveTheChamber; }
} g_HookRegistration;

}  // namespace

namespace editorworld {

CEditorItemBase* AddItem(const ItemSpec& spec)
{
    ReadDefinitionText(DefinitionText(spec));
    const int index = g_EditorItemFactory.GetItemDefinitionCount() - 1;
    CEditorItemBase* item = g_EditorItemFactory.CreateItem(index, spec.voxel, AnglesForUp(spec.up));
    ItemSide& side = SideOf(item);
    side.spec = spec;
    side.fromSpec = true;
    item->SetLocalOffset(spec.localOffset);
    item->SetSelectionState(spec.selectionState);
    // The item grid is rebuilt as the next update would.
    g_VoxelTestChamber.ClearSmallGrid();
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        g_EditorItemFactory.GetItem(i)->RefreshAndAddToVoxelGrid();
    return item;
}

CEditorItemConnection* Connect(CEditorItemBase* sender, CEditorItemBase* receiver, int type)
{
    return g_EditorItemFactory.CreateConnection(sender, receiver, type, false, false);
}

std::vector<CreatedItem> CreatedItems()
{
    std::vector<CreatedItem> created;
    for (const CEditorItemBase* item : Records().setUpOrder)
    {
        const ItemSide* side = FindSide(item);
        if (side && side->fromSpec)
            continue;
        CreatedItem record;
        record.type = item->GetTypeName().Text();
        record.voxel = item->GetVoxelPosition();
        record.angles = item->GetAngles();
        record.linkedItemsRecreated = side && side->linkedItemsRecreated;
        created.push_back(record);
    }
    return created;
}

std::vector<IntVector3D> MovedTo(const CEditorItemBase* item)
{
    const ItemSide* side = FindSide(item);
    return side ? side->movedTo : std::vector<IntVector3D>();
}

IntVector3D AntLineRouteOffset(const CEditorItemConnection* connection)
{
    // Both end voxels of a fresh antline stand at the origin and move with
    // the route.
    const int type = connection->GetType();
    if (type != CONNECTION_STANDARD && type != CONNECTION_TBEAM_POLARITY)
        return IntVector3D();
    return static_cast<const CEditorItemConnectionAntLine*>(connection)->GetSenderEnd().voxel;
}


void SetItemDefinitions(const std::vector<std::string>& types)
{
    std::string items;
    for (const std::string& type : types)
        items += "Item\n{\nType " + Quoted(type) + "\nItemClass " + Quoted(kTestItemClass) + "\n}\n";
    g_EditorItemFactory.ClearItemDefinitions();
    ReadDefinitionText(items);
}

void SetPaletteItemDefinitions(const std::vector<PaletteItemSpec>& items)
{
    std::string text;
    for (const PaletteItemSpec& item : items)
    {
        text += "Item\n{\nType " + Quoted(item.type) + "\nItemClass " + Quoted(kTestItemClass) + "\nEditor\n{\n";
        for (const PaletteSubTypeSpec& subType : item.subTypes)
            text += "SubType\n{\nModel\n{\nModelName \"test.mdl\"\n}\nPalette\n{\nTooltip " +
                    Quoted(subType.tooltip) + "\nImage " + Quoted(subType.image) + "\nPosition " +
                    Quoted(subType.position) + "\n}\n}\n";
        text += "}\n}\n";
    }
    g_EditorItemFactory.ClearItemDefinitions();
    ReadDefinitionText(text);
}

std::vector<std::pair<IntVector3D, IntVector3D>> SurfacePlacements(const CEditorItemBase* item)
{
    const ItemSide* side = FindSide(item);
    return side ? side->surfacePlacements : std::vector<std::pair<IntVector3D, IntVector3D>>();
}

void SetIndicatorPanel(CEditorItemConnection* connection, bool panel)
{
    CEditorItemConnectionAntLine* antline = dynamic_cast<CEditorItemConnectionAntLine*>(connection);
    if (!antline || !antline->GetReceiver())
        return;
    AntLineSignage_t& end = ReceiverEndAccess::Of(*antline);
    end.Reset();
    if (!panel)
        return;
    ItemConnectionPoint_t point;
    point.voxel = antline->GetReceiver()->GetVoxelPosition();
    point.face = OrientationFromNormal(IntVector3D(0, 0, 1));
    point.direction = IntVector3D(1, 0, 0);
    point.position = VoxelFaceCenterForOrientation(point.voxel, point.face);
    point.signagePosition = point.position;
    end.Setup(kSignageNoShape, kIndicatorCheckBox, point);
}

}  // namespace editorworld
