// Writing and reading the items part of a chamber file, the keys items add of
// their own, and the checks loaded items go through.
#include "cellwright/items/itemchamberfile.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/itemhandle.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/keyvalues.h"
#include "foundation/keyvalues_textwriter.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

using editorworld::AddItem;
using editorworld::Connect;
using editorworld::ItemSpec;

struct KeyValuesDeleter
{
    void operator()(KeyValues* node) const { KeyValues::Destroy(node); }
};
using KeyValuesPtr = std::unique_ptr<KeyValues, KeyValuesDeleter>;

KeyValuesPtr NewNode(const char* name) { return KeyValuesPtr(new KeyValues(name)); }

std::string Components(const QVector3D& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

std::string Text(KeyValues* node)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    node->RecursiveSaveToBuffer(buffer);
    return std::string(static_cast<const char*>(buffer.Base()), size_t(buffer.TellPut()));
}

ItemSpec ItemAt(const char* type, const IntVector3D& voxel)
{
    ItemSpec spec;
    spec.type = type;
    spec.voxel = voxel;
    return spec;
}

using ItemChamberFile = EditorWorldTest;

TEST_F(ItemChamberFile, VectorKeysAreStringsInWholeAndShortestFloatForm)
{
    const KeyValuesPtr node = NewNode("Item");
    WriteIntVectorKey(node.get(), "VoxelPos", IntVector3D(-3, 0, 59));
    WriteFloatVectorKey(node.get(), "LocalPos", QVector3D(0.5f, -0.25f, 0.0f));
    WriteFloatVectorKey(node.get(), "Big", QVector3D(1e20f, 123456.0f, 1234567.0f));
    EXPECT_EQ(node->GetValueType("VoxelPos"), KeyValues::TYPE_STRING);
    EXPECT_STREQ(node->ReadString("VoxelPos"), "-3 0 59");
    EXPECT_STREQ(node->ReadString("LocalPos"), "0.5 -0.25 0");
    WriteFloatVectorKey(node.get(), "Facing", QVector3D(-0.0f, 85.0f, -0.0f));
    EXPECT_STREQ(node->ReadString("Facing"), "0 85 0") << "no negative zero";
    EXPECT_STREQ(node->ReadString("Big"), "1e+20 123456 1.23457e+06");
}

// The vector keys are formatted without printf: checked against it over
// the edges of both forms and random bit patterns, a negative zero written
// as zero.
TEST_F(ItemChamberFile, VectorKeysMatchPrintfsForm)
{
    const KeyValuesPtr node = NewNode("Item");
    const auto unsignedZero = [](float v) { return v == 0.0f ? 0.0 : double(v); };
    auto expectPrintfForm = [&](float x, float y, float z) {
        char expected[256];
        snprintf(expected, sizeof(expected), "%g %g %g", unsignedZero(x), unsignedZero(y), unsignedZero(z));
        WriteFloatVectorKey(node.get(), "v", QVector3D(x, y, z));
        EXPECT_STREQ(node->ReadString("v"), expected);
    };
    const float edges[] = {0.0f, -0.0f, 1e-5f, 1e-4f, 0.0001234567f, 999999.4f, 999999.6f, 1e6f, -123456.5f,
                           3.4028235e38f, 1.4e-45f, 1.17549435e-38f, INFINITY, -INFINITY, 0.1f, 2.5f, 64.0f,
                           999999.0f, 1000001.0f, 333333.0f, 2147483648.0f, NAN};
    for (float edge : edges)
        expectPrintfForm(edge, -edge, edge * 3.0f);
    std::mt19937 random(11);
    // Whole numbers, the usual components, on both sides of a million.
    for (int i = 0; i < 1000; ++i)
    {
        const int whole = int(random() % 4000001) - 2000000;
        expectPrintfForm(float(whole), float(-whole / 3), float(whole % 1000));
    }
    for (int i = 0; i < 3000; ++i)
    {
        uint32_t bits[3];
        float components[3];
        for (int c = 0; c < 3; ++c)
        {
            bits[c] = uint32_t(random());
            memcpy(&components[c], &bits[c], sizeof(float));
            if (std::isnan(components[c]))
                components[c] = float(int32_t(bits[c]) % 100000) / 128.0f;
        }
        expectPrintfForm(components[0], components[1], components[2]);
    }
    const int ints[] = {0, -1, 59, INT_MAX, INT_MIN};
    for (int v : ints)
    {
        char expected[256];
        snprintf(expected, sizeof(expected), "%d %d %d", v, -(v / 2), v / 7);
        WriteIntVectorKey(node.get(), "i", IntVector3D(v, -(v / 2), v / 7));
        EXPECT_STREQ(node->ReadString("i"), expected);
    }
}

TEST_F(ItemChamberFile, ExtraKeysRoundTripAndDefaultWhenAbsent)
{
    CEditorItemBase* item = AddItem(ItemAt("ITEM_FACED", IntVector3D(1, 1, 0)));
    const KeyValuesPtr written = NewNode("Item");
    written->WriteString("Facing", "0 90 0");
    written->WriteInt("ConnectionVisiblity", kConnectionShowNothing);
    item->LoadExtraKeys(written.get());
    EXPECT_EQ(Components(item->GetFacing()), Components(QVector3D(0.0f, 90.0f, 0.0f)));
    EXPECT_EQ(item->GetConnectionVisibility(), kConnectionShowNothing);

    const KeyValuesPtr saved = NewNode("Item");
    item->SaveExtraKeys(saved.get());
    EXPECT_EQ(Text(saved.get()), "\"Item\"\n{\n\t\"Facing\"\t\t\"0 90 0\"\n\t\"ConnectionVisiblity\"\t\t\"2\"\n}\n");
    EXPECT_EQ(saved->GetValueType("ConnectionVisiblity"), KeyValues::TYPE_INT);

    const KeyValuesPtr bare = NewNode("Item");
    item->LoadExtraKeys(bare.get());
    EXPECT_EQ(Components(item->GetFacing()), Components(QVector3D(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(item->GetConnectionVisibility(), 0);
}

TEST_F(ItemChamberFile, WritesLiveItemsAndConnectionsNumberedByListPosition)
{
    ItemSpec button = ItemAt("ITEM_BUTTON_TEST", IntVector3D(2, 3, 0));
    button.properties = {{ITEM_PROPERTY_BUTTON_TYPE, "0"}, {ITEM_PROPERTY_CONNECTION_COUNT, "0"}};
    button.localOffset = QVector3D(0.5f, 0.0f, 0.0f);
    CEditorItemBase* first = AddItem(button);
    CEditorItemBase* gone = AddItem(ItemAt("ITEM_GONE", IntVector3D(4, 4, 0)));
    ItemSpec fixed = ItemAt("ITEM_FIXED", IntVector3D(5, 1, 0));
    fixed.deletable = false;
    fixed.up = IntVector3D(1, 0, 0);
    CEditorItemBase* last = AddItem(fixed);
    CEditorItemConnection* toGone = Connect(first, gone, CONNECTION_STANDARD);
    Connect(first, last, CONNECTION_TBEAM_POLARITY);
    Connect(last, first, CONNECTION_BOX_DROPPER);
    first->SetPropertyValue(ITEM_PROPERTY_BUTTON_TYPE, CUtlText("2"), false);
    // Deleting an item takes its connections out of the live list with it.
    ASSERT_TRUE(g_EditorItemFactory.RemoveConnection(toGone));
    g_EditorItemFactory.RemoveItem(gone);

    const KeyValuesPtr root = NewNode("quindle2_puzzle");
    g_EditorItemFactory.WriteItems(root.get());
    const std::string expected =
        "\"quindle2_puzzle\"\n{\n"
        "\t\"Items\"\n\t{\n"
        "\t\t\"Item\"\n\t\t{\n"
        "\t\t\t\"Index\"\t\t\"0\"\n"
        "\t\t\t\"Type\"\t\t\"ITEM_BUTTON_TEST\"\n"
        "\t\t\t\"Deletable\"\t\t\"1\"\n"
        "\t\t\t\"VoxelPos\"\t\t\"2 3 0\"\n"
        "\t\t\t\"LocalPos\"\t\t\"0.5 0 0\"\n"
        "\t\t\t\"Angles\"\t\t\"0 0 0\"\n"
        "\t\t\t\"ITEM_PROPERTY_CONNECTION_COUNT\"\t\t\"0\"\n"
        "\t\t\t\"ITEM_PROPERTY_BUTTON_TYPE\"\t\t\"2\"\n"
        "\t\t\t\"Facing\"\t\t\"0 0 0\"\n"
        "\t\t\t\"ConnectionVisiblity\"\t\t\"0\"\n"
        "\t\t}\n"
        "\t\t\"Item\"\n\t\t{\n"
        "\t\t\t\"Index\"\t\t\"1\"\n"
        "\t\t\t\"Type\"\t\t\"ITEM_FIXED\"\n"
        "\t\t\t\"Deletable\"\t\t\"0\"\n"
        "\t\t\t\"VoxelPos\"\t\t\"5 1 0\"\n"
        "\t\t\t\"LocalPos\"\t\t\"0 0 0\"\n"
        "\t\t\t\"Angles\"\t\t\"-90 180 0\"\n"
        "\t\t\t\"Facing\"\t\t\"0 0 0\"\n"
        "\t\t\t\"ConnectionVisiblity\"\t\t\"0\"\n"
        "\t\t}\n"
        "\t}\n"
        "\t\"Connections\"\n\t{\n"
        "\t\t\"Connection\"\n\t\t{\n"
        "\t\t\t\"Sender\"\t\t\"0\"\n\t\t\t\"Receiver\"\t\t\"1\"\n\t\t\t\"Type\"\t\t\"CONNECTION_TBEAM_POLARITY\"\n"
        "\t\t}\n"
        "\t\t\"Connection\"\n\t\t{\n"
        "\t\t\t\"Sender\"\t\t\"1\"\n\t\t\t\"Receiver\"\t\t\"0\"\n\t\t\t\"Type\"\t\t\"CONNECTION_BOX_DROPPER\"\n"
        "\t\t}\n"
        "\t}\n"
        "}\n";
    EXPECT_EQ(Text(root.get()), expected);
    // A save writes the same lines without the tree.
    CUtlBuffer lines;
    KeyValuesTextWriter out(lines, root->EscapesEnabled());
    out.BeginBlock(0, "quindle2_puzzle");
    g_EditorItemFactory.WriteItemsText(out, 1);
    out.EndBlock(0);
    ASSERT_TRUE(out.Finish());
    EXPECT_EQ(std::string(static_cast<const char*>(lines.Base()), size_t(lines.TellPut())), expected);

    KeyValues* item = root->LookupPath("Items")->FirstChild();
    for (const char* key : {"Index", "Deletable"})
        EXPECT_EQ(item->GetValueType(key), KeyValues::TYPE_INT) << key;
    for (const char* key : {"Type", "VoxelPos", "LocalPos", "Angles", "ITEM_PROPERTY_BUTTON_TYPE"})
        EXPECT_EQ(item->GetValueType(key), KeyValues::TYPE_STRING) << key;
    KeyValues* connection = root->LookupPath("Connections")->FirstChild();
    EXPECT_EQ(connection->GetValueType("Sender"), KeyValues::TYPE_INT);
    EXPECT_EQ(connection->GetValueType("Receiver"), KeyValues::TYPE_INT);
    EXPECT_EQ(connection->GetValueType("Type"), KeyValues::TYPE_STRING);
}

TEST_F(ItemChamberFile, AChamberWhoseOnlyItemWasRemovedWritesNeitherBlock)
{
    CEditorItemBase* only = AddItem(ItemAt("ITEM_ONLY", IntVector3D(1, 1, 0)));
    CEditorItemBase* partner = AddItem(ItemAt("ITEM_PARTNER", IntVector3D(2, 1, 0)));
    ASSERT_TRUE(g_EditorItemFactory.RemoveConnection(Connect(only, partner, CONNECTION_STANDARD)));
    ASSERT_TRUE(g_EditorItemFactory.DeleteItem(partner, true));
    g_EditorItemFactory.RemoveItem(only);
    ASSERT_EQ(g_EditorItemFactory.GetRemovedItemCount(), 1);
    ASSERT_EQ(g_EditorItemFactory.GetRemovedConnectionCount(), 1);

    const KeyValuesPtr root = NewNode("quindle2_puzzle");
    g_EditorItemFactory.WriteItems(root.get());
    EXPECT_EQ(root->FirstChild(), nullptr);
}

// ---- Reading -------------------------------------------------------------------------------

CEditorItemFactory& Factory() { return g_EditorItemFactory; }

// Whether a partner link joins the two items, either way.
bool HasPartnerLink(const CUtlDynArray<CEditorItemConnection*>& connections, const CEditorItemBase* item)
{
    for (int i = 0; i < connections.Count(); ++i)
        if (IsPartnerLinkType(connections[i]->GetType()) &&
            (connections[i]->GetSender() == item || connections[i]->GetReceiver() == item))
            return true;
    return false;
}

// As many partner links as a file gives, of any partner type.
constexpr int kAnyNumberOfLinks = 1 << 20;

// An item that stands in for one with a partner: whole only while it sends a
// connection of the partner type; it keeps as partners the items its partner
// links go to, any number of them, at extents.
class AnchorItem : public CEditorItemBase
{
public:
    bool IsFullyFormed() override { return CountOutputsOfType(CONNECTION_BARRIER_ANCHOR_TO_EXTENT) > 0; }
    bool HoldsPartner(const CEditorItemBase* item) const override
    {
        return HasPartnerLink(GetOutputConnections(), item);
    }
    int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const override;
};

// The partner end: it keeps the items whose partner links come in, any
// number of them, from anchors.
class ExtentItem : public CEditorItemBase
{
public:
    bool HoldsPartner(const CEditorItemBase* item) const override
    {
        return HasPartnerLink(GetInputConnections(), item);
    }
    int CountPartnerLinksKept(int, const CEditorItemBase* farEnd, bool asSender) const override
    {
        return !asSender && dynamic_cast<const AnchorItem*>(farEnd) ? kAnyNumberOfLinks : 0;
    }
};

int AnchorItem::CountPartnerLinksKept(int, const CEditorItemBase* farEnd, bool asSender) const
{
    return asSender && dynamic_cast<const ExtentItem*>(farEnd) ? kAnyNumberOfLinks : 0;
}

// The item base as it is, with nothing of the tests' bookkeeping.
class PlainItem : public CEditorItemBase
{
};

// Never whole: it is deleted as soon as it is checked.
class BrokenItem : public CEditorItemBase
{
public:
    bool IsFullyFormed() override { return false; }
};

const char* const kDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_BUTTON
        ItemClass TestItem
        Properties { ConnectionCount { DefaultValue 0 } ButtonType { DefaultValue 0 } }
        Exporting { TargetName button }
    }
    Item
    {
        Type ITEM_DOOR
        ItemClass TestItem
        Properties { StartOpen { DefaultValue 1 } TimerDelay { DefaultValue 5 } }
        Exporting { TargetName door }
    }
    Item { Type ITEM_BEAM ItemClass TestItem }
    Item { Type ITEM_ANCHOR ItemClass AnchorItem }
    Item { Type ITEM_EXTENT ItemClass ExtentItem }
    Item { Type ITEM_BROKEN ItemClass BrokenItem }
    Item { Type ITEM_PLAIN ItemClass PlainItem }
    Item { Type ITEM_PLAIN_TIMER Properties { TimerDelay { DefaultValue 3 } } }
    Item { Type ITEM_PLAIN_OPEN Properties { StartOpen { DefaultValue 0 } } }
    Item
    {
        Type ITEM_CLASSLESS
        Exporting
        {
            OccupiedVoxels
            {
                Voxel { Pos "0 0 0" Surface { Pos "1 2 0" Normal "0 0 1" } }
                Voxel { Pos "1 0 0" }
            }
        }
    }
})";

// Items of the definitions above, in a chamber the host's files can hold.
class ItemChamberFileRead : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        m_Folder.Files().AddSearchPath(m_Folder.Root(), "MOD");
        Factory().RegisterItemClass("anchoritem", &CEditorItemFactory::CreateItemOfClass<AnchorItem>);
        Factory().RegisterItemClass("brokenitem", &CEditorItemFactory::CreateItemOfClass<BrokenItem>);
        Factory().RegisterItemClass("extentitem", &CEditorItemFactory::CreateItemOfClass<ExtentItem>);
        Factory().RegisterItemClass("plainitem", &CEditorItemFactory::CreateItemOfClass<PlainItem>);
        EditorWorldTest::SetUp();
        Factory().ClearItemDefinitions();
        ReadDefinitionText(Factory(), kDefinitions);
        keeltest::ClearLog();
    }

    bool Write(const std::string& name) { return g_VoxelTestChamber.WriteFile(CUtlText(Path(name).c_str())); }
    bool Read(const std::string& name) { return g_VoxelTestChamber.ReadFile(CUtlText(Path(name).c_str())); }
    std::string Path(const std::string& name) const { return m_Folder.Root() + "/" + name; }

    GameFolder m_Folder;
};

CEditorItemBase* Create(const char* type, const IntVector3D& voxel, const IntVector3D& angles = IntVector3D())
{
    return Factory().CreateItemByType(CUtlText(type), voxel, angles);
}

void LoadExtraKeys(CEditorItemBase* item, const char* facing, int visibility)
{
    const KeyValuesPtr node = NewNode("Item");
    node->WriteString("Facing", facing);
    node->WriteInt("ConnectionVisiblity", visibility);
    item->LoadExtraKeys(node.get());
}

// Everything the file keeps of each live item and connection; connections
// name their items by list position.
std::vector<std::string> Describe()
{
    std::vector<std::string> lines;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        std::string line = item->GetTypeName().Text();
        const IntVector3D& v = item->GetVoxelPosition();
        const IntVector3D& a = item->GetAngles();
        line += " at " + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
        line += " angles " + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z);
        line += " offset " + Components(item->GetLocalOffset()) + " facing " + Components(item->GetFacing());
        line += " visibility " + std::to_string(item->GetConnectionVisibility());
        for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
            if (const CUtlText* value = item->GetPropertyMap().Find(property))
                line += " " + std::to_string(property) + "=" + value->Text();
        lines.push_back(line);
    }
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
    {
        const CEditorItemConnection* c = Factory().GetConnection(i);
        lines.push_back("connection " + std::to_string(Factory().IndexOfItem(c->GetSender())) + " -> " +
                        std::to_string(Factory().IndexOfItem(c->GetReceiver())) + " type " +
                        std::to_string(c->GetType()));
    }
    return lines;
}

TEST_F(ItemChamberFileRead, AChamberReadsBackAsItWasWrittenAndWritesTheSameTextAgain)
{
    CEditorItemBase* button = Create("ITEM_BUTTON", IntVector3D(1, 1, 0));
    CEditorItemBase* gone = Create("ITEM_BEAM", IntVector3D(2, 2, 0));
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(3, 1, 1), IntVector3D(-90, 180, 0));
    CEditorItemBase* beam = Create("ITEM_BEAM", IntVector3D(5, 2, 1), IntVector3D(0, 90, 0));
    CEditorItemBase* anchor = Create("ITEM_ANCHOR", IntVector3D(4, 4, 0));
    CEditorItemBase* extent = Create("ITEM_EXTENT", IntVector3D(6, 4, 0));
    button->SetPropertyValue(ITEM_PROPERTY_BUTTON_TYPE, CUtlText("1"), false);
    door->SetPropertyValue(ITEM_PROPERTY_START_OPEN, CUtlText("0"), false);
    button->SetLocalOffset(QVector3D(0.25f, -0.5f, 0.0f));
    beam->SetLocalOffset(QVector3D(0.0f, 0.0f, 0.375f));
    LoadExtraKeys(button, "0 90 0", 1);
    LoadExtraKeys(beam, "0 0 0", 2);
    Factory().CreateConnection(gone, door, CONNECTION_STANDARD, false, false);
    Factory().CreateConnection(button, door, CONNECTION_STANDARD, false, false);
    Factory().CreateConnection(anchor, extent, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, false, false);
    Factory().CreateConnection(button, beam, CONNECTION_TBEAM_POLARITY, false, false);
    // A deleted item leaves no gap in the numbering, and its connection goes with it.
    ASSERT_TRUE(Factory().DeleteItem(gone, true));
    const std::vector<std::string> written = Describe();
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written[5], "connection 0 -> 1 type 0");
    // Fixed times, so that the file's own time does not stand in for them.
    GetEditorHostServices()->GetPuzzleInfo().createdTime = 5;
    GetEditorHostServices()->GetPuzzleInfo().modifiedTime = 6;
    ASSERT_TRUE(Write("round.jqc"));

    Factory().Clear();
    Create("ITEM_BROKEN", IntVector3D(1, 1, 1));
    ASSERT_TRUE(Read("round.jqc"));
    EXPECT_EQ(Describe(), written);
    EXPECT_EQ(LogLines(), std::vector<std::string>());
    EXPECT_TRUE(Factory().IsItemGridRebuildRequested());
    // Read over the chamber it gave: the replaced items and ant lines lend
    // their memory to the new ones, in another order and other types.
    ASSERT_TRUE(Read("round.jqc"));
    EXPECT_EQ(Describe(), written);

    ASSERT_TRUE(Write("again.jqc"));
    EXPECT_EQ(m_Folder.ReadFile("again.jqc"), m_Folder.ReadFile("round.jqc"));
}

// A number property opens as the text the editor wrote ("%g"), not as the
// tree's float text, so that saving what was opened writes the same file; a
// number written otherwise opens as the same number and keeps that text.
TEST_F(ItemChamberFileRead, ANumberPropertyOpensAsItsOwnTextAndSavesTheSame)
{
    const struct
    {
        const char* written;
        const char* opened;
    } cases[] = {
        {"226.274", "226.274"},       {"113.137", "113.137"},       {"-0.25", "-0.25"},
        {"1e-05", "1e-05"},           {"1.23457e+06", "1.23457e+06"}, {"0.1234567", "0.1234567"},
        {"3.000000", "3"},            {"2.50", "2.5"},              {"1234567.5", "1234567.5"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        Create("ITEM_PLAIN_TIMER", IntVector3D(i % 8, i / 8, 0))
            ->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY, CUtlText(cases[i].written), false);
    ASSERT_TRUE(Write("numbers.jqc"));
    ASSERT_TRUE(Read("numbers.jqc"));
    ASSERT_EQ(Factory().GetItemCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i)
    {
        const char* opened = Factory().GetItem(i)->GetPropertyText(ITEM_PROPERTY_TIMER_DELAY);
        EXPECT_STREQ(opened, cases[i].opened) << cases[i].written;
        EXPECT_EQ(strtof(opened, nullptr), strtof(cases[i].written, nullptr)) << cases[i].written;
    }
    const std::vector<std::string> opened = Describe();
    ASSERT_TRUE(Write("saved.jqc"));
    ASSERT_TRUE(Read("saved.jqc"));
    EXPECT_EQ(Describe(), opened);
    ASSERT_TRUE(Write("again.jqc"));
    EXPECT_EQ(m_Folder.ReadFile("again.jqc"), m_Folder.ReadFile("saved.jqc"));
}

// A hand-written file with a fault of each kind: every block that cannot be
// loaded is reported and dropped, and what is left hangs together.
TEST_F(ItemChamberFileRead, FaultsInAFileAreReportedAndLeaveAConsistentItemSet)
{
    m_Folder.WriteFile("faults.jqc", ReadSourceFile("tests/fixtures/chambers/item_faults.jqc"));
    ASSERT_TRUE(Read("faults.jqc"));
    // Blocks in file order, then connections, then the check of whole items.
    EXPECT_EQ(LogLines(),
              Lines({"[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BUTTON , property ITEM_PROPERTY_BUTTON_TYPE holds a "
                     "quote or a control character!  Using its default.",
                     "[QUINDLE2 CELLWRIGHT]  Unrecognised item type: ITEM_TELEPORTER",
                     "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_DOOR , property ITEM_PROPERTY_START_OPEN holds a "
                     "quote or a control character!  Using its default.",
                     "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BUTTON , is not turned by right angles!  SKIPPING! "
                     "Angles: 45 0 0",
                     "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BEAM , lies outside the item grid!  SKIPPING! "
                     "VoxelPos: 60 0 0",
                     "[QUINDLE2 CELLWRIGHT]  Invalid sender in connection! Sender:  2",
                     "[QUINDLE2 CELLWRIGHT]  Invalid receiver in connection! Receiver:  9",
                     "[QUINDLE2 CELLWRIGHT]  Invalid sender in connection! Sender:  -1",
                     "[QUINDLE2 CELLWRIGHT]  Invalid receiver in connection! Receiver:  42",
                     "[QUINDLE2 CELLWRIGHT]  Unrecognised connection type: CONNECTION_WORMHOLE",
                     "[QUINDLE2 CELLWRIGHT]  Invalid sender in connection! Sender:  4",
                     "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_ANCHOR , is not fully formed!  DELETING!",
                     "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_EXTENT , goes with its partner that is not fully "
                     "formed!  DELETING!"}));
    // The refused values and the missing timer delay take the table's
    // defaults (the door's definition says 5); the second door took over
    // Index 1, so the button's connection reaches it; the anchor went with
    // its partner, named, and its connection to the door.
    EXPECT_EQ(Describe(),
              Lines({"ITEM_BUTTON at 1,1,0 angles 0,0,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0 0=0 2=0",
                     "ITEM_DOOR at 3,1,0 angles 0,0,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0 13=0 17=3",
                     "ITEM_DOOR at 5,1,0 angles 0,-90,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0 13=1 17=7",
                     "connection 0 -> 2 type 0"}));
    EXPECT_EQ(CEditorActionManager::GetInstance()->GetUndoCount(), 0);
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        EXPECT_FALSE(Factory().GetItem(i)->IsDeleted());
}

// More "Item" blocks than the index map can hold: the first ones load, the
// rest are dropped with one message saying how many.
TEST_F(ItemChamberFileRead, ItemsBeyondTheIndexMapAreDroppedAndCounted)
{
    const KeyValuesPtr root = NewNode("quindle2_puzzle");
    KeyValues* last = root->CreateChild("Items")->CreateChild("Item");
    last->WriteInt("Index", 0);
    last->WriteString("Type", "ITEM_BUTTON");
    // Each a new Index, so that the map holds as many as it can; the two
    // beyond the limit are doors. Each is linked after the last one directly:
    // appending walks the whole list.
    for (int i = 1; i < 65535 + 2; ++i)
    {
        KeyValues* next = new KeyValues("Item");
        next->WriteInt("Index", i < 65535 ? i + 1 : 1);
        next->WriteString("Type", i < 65535 ? "ITEM_PLAIN" : "ITEM_DOOR");
        last->SetNextSibling(next);
        last = next;
    }
    KeyValues* connection = root->CreateChild("Connections")->CreateChild("Connection");
    connection->WriteInt("Sender", 0);
    connection->WriteInt("Receiver", 1);
    connection->WriteString("Type", "CONNECTION_STANDARD");

    Factory().ReadItems(root.get());
    ASSERT_EQ(Factory().GetItemCount(), 65535);
    EXPECT_EQ(Factory().GetItem(0)->GetTypeName().Text(), std::string("ITEM_BUTTON"));
    EXPECT_EQ(Factory().GetItem(65534)->GetTypeName().Text(), std::string("ITEM_PLAIN"));
    EXPECT_EQ(LogCountContaining(
                  "[QUINDLE2 CELLWRIGHT]  Too many items in chamber file! Only the first 65535 are loaded; dropped: 2"),
              1u);
    EXPECT_EQ(LogCountContaining("Invalid receiver in connection! Receiver:  1"), 1u);
}

// Blocks numbered from 0 with gaps, and angles refused or taken again in a
// row: each block's own angles decide, and connections reach the items their
// indices name and no other.
TEST_F(ItemChamberFileRead, EachBlocksAnglesDecideAndConnectionsFindTheirIndicesAcrossGaps)
{
    const KeyValuesPtr root = NewNode("quindle2_puzzle");
    KeyValues* items = root->CreateChild("Items");
    for (const auto& [index, voxel, angles] :
         {std::make_tuple(0, "1 1 0", "0 90 0"), std::make_tuple(1, "2 1 0", "45 0 0"),
          std::make_tuple(2, "3 1 0", "45 0 0"), std::make_tuple(3, "4 1 0", "0 90 0"),
          std::make_tuple(5, "5 1 0", "0 0 0")})
    {
        KeyValues* item = items->CreateChild("Item");
        item->WriteInt("Index", index);
        item->WriteString("Type", "ITEM_BEAM");
        item->WriteString("VoxelPos", voxel);
        item->WriteString("Angles", angles);
    }
    KeyValues* connections = root->CreateChild("Connections");
    for (const auto& [sender, receiver] :
         {std::make_pair(0, 3), std::make_pair(3, 5), std::make_pair(1, 0), std::make_pair(5, 4),
          std::make_pair(2, 5)})
    {
        KeyValues* connection = connections->CreateChild("Connection");
        connection->WriteInt("Sender", sender);
        connection->WriteInt("Receiver", receiver);
        connection->WriteString("Type", "CONNECTION_STANDARD");
    }

    Factory().ReadItems(root.get());
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BEAM , is not turned by right angles!  "
                                 "SKIPPING! Angles: 45 0 0",
                                 "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BEAM , is not turned by right angles!  "
                                 "SKIPPING! Angles: 45 0 0",
                                 "[QUINDLE2 CELLWRIGHT]  Invalid sender in connection! Sender:  1",
                                 "[QUINDLE2 CELLWRIGHT]  Invalid receiver in connection! Receiver:  4",
                                 "[QUINDLE2 CELLWRIGHT]  Invalid sender in connection! Sender:  2"}));
    EXPECT_EQ(Describe(),
              Lines({"ITEM_BEAM at 1,1,0 angles 0,90,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0",
                     "ITEM_BEAM at 4,1,0 angles 0,90,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0",
                     "ITEM_BEAM at 5,1,0 angles 0,0,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0",
                     "connection 0 -> 1 type 0", "connection 1 -> 2 type 0"}));
}

// Blocks of more types than a read keeps found, mixed, with a type no
// definition has among them, each block with angles of its own or those of
// the block before: every item takes its own block's definition and the axes
// of its own angles, and each unknown block is reported.
TEST_F(ItemChamberFileRead, EachBlockTakesItsOwnTypeAndAxesInAMixOfManyTypes)
{
    const char* const types[] = {"ITEM_BUTTON", "ITEM_DOOR",       "ITEM_BEAM",       "ITEM_EXTENT",
                                 "ITEM_PLAIN",  "ITEM_PLAIN_TIMER", "ITEM_PLAIN_OPEN", "ITEM_CLASSLESS"};
    const IntVector3D angles[] = {IntVector3D(0, 0, 0),   IntVector3D(0, 90, 0),  IntVector3D(0, 90, 0),
                                  IntVector3D(-90, 180, 0), IntVector3D(90, 0, 0),  IntVector3D(0, -90, 180),
                                  IntVector3D(0, 270, 90)};
    const KeyValuesPtr root = NewNode("quindle2_puzzle");
    KeyValues* items = root->CreateChild("Items");
    std::vector<std::pair<std::string, IntVector3D>> expected;
    for (int i = 0; i < 24; ++i)
    {
        const std::string type = i % 6 == 5 ? "ITEM_UNKNOWN" : types[(i * 3) % 8];
        const IntVector3D& turned = angles[i % 7];
        KeyValues* item = items->CreateChild("Item");
        item->WriteInt("Index", i);
        item->WriteString("Type", type.c_str());
        item->WriteString("VoxelPos", (std::to_string(i % 12) + " " + std::to_string(i / 12) + " 1").c_str());
        char text[kVectorTextSize];
        item->WriteString("Angles", FormatIntVector(turned, text));
        if (type != "ITEM_UNKNOWN")
            expected.emplace_back(type, turned);
    }

    Factory().ReadItems(root.get());
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  Unrecognised item type: ITEM_UNKNOWN"), 4u);
    ASSERT_EQ(Factory().GetItemCount(), int(expected.size()));
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        const CEditorItemBase* item = Factory().GetItem(i);
        EXPECT_STREQ(item->GetTypeName().Text(), expected[size_t(i)].first.c_str()) << i;
        IntVector3D forward, up;
        AnglesToIntAxes(expected[size_t(i)].second, &forward, nullptr, &up);
        EXPECT_EQ(item->GetAngles(), expected[size_t(i)].second) << i;
        EXPECT_EQ(item->GetForwardVector(), forward) << i;
        EXPECT_EQ(item->GetUpVector(), up) << i;
    }
}

// Keys are found in any letter case, the first of a name counting; blocks
// count only under their exact names; whole-number values read as their
// digits; connections find their items by Index whatever the blocks' order,
// the last block with an Index holding it.
TEST_F(ItemChamberFileRead, KeysMatchInAnyCaseBlocksByExactNameAndIndicesInAnyOrder)
{
    const KeyValuesPtr root = NewNode("quindle2_puzzle");
    KeyValues* items = root->CreateChild("Items");
    KeyValues* ignored = items->CreateChild("item");
    ignored->WriteInt("Index", 1);
    ignored->WriteString("Type", "ITEM_BEAM");
    KeyValues* door = items->CreateChild("Item");
    door->WriteInt("INDEX", 9);
    door->WriteString("type", "ITEM_DOOR");
    door->WriteString("voxelpos", "3 1 0");
    door->CreateChild("VoxelPos")->SetStringValue("5 5 0");
    door->WriteInt("item_property_start_open", 0);
    door->WriteInt("ITEM_PROPERTY_TIMER_DELAY", -12);
    KeyValues* button = items->CreateChild("Item");
    button->WriteInt("Index", 4);
    button->WriteString("Type", "ITEM_BUTTON");
    button->WriteString("VoxelPos", "1 1 0");
    KeyValues* first = items->CreateChild("Item");
    first->WriteInt("Index", 1);
    first->WriteString("Type", "ITEM_BEAM");
    first->WriteString("VoxelPos", "2 2 0");
    KeyValues* takesOver = items->CreateChild("Item");
    takesOver->WriteInt("Index", 1);
    takesOver->WriteString("Type", "ITEM_PLAIN");
    takesOver->WriteString("VoxelPos", "2 4 0");
    KeyValues* connections = root->CreateChild("Connections");
    for (const auto& [name, sender, receiver] :
         {std::make_tuple("Connection", 4, 9), std::make_tuple("Connection", 1, 9),
          std::make_tuple("CONNECTION", 9, 4)})
    {
        KeyValues* connection = connections->CreateChild(name);
        connection->WriteInt("sender", sender);
        connection->WriteInt("Receiver", receiver);
        connection->WriteString("TYPE", "CONNECTION_STANDARD");
    }

    Factory().ReadItems(root.get());
    EXPECT_EQ(LogLines(), Lines({}));
    EXPECT_EQ(Describe(),
              Lines({"ITEM_DOOR at 3,1,0 angles 0,0,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0 13=0 17=-12",
                     "ITEM_BUTTON at 1,1,0 angles 0,0,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0 0=0 2=0",
                     "ITEM_BEAM at 2,2,0 angles 0,0,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0",
                     "ITEM_PLAIN at 2,4,0 angles 0,0,0 offset 0.000000 0.000000 0.000000 facing 0.000000 0.000000 "
                     "0.000000 visibility 0",
                     "connection 1 -> 0 type 0", "connection 3 -> 0 type 0"}));
}

// The voxels an item occupies, each with its surfaces' cells and normals.
std::string OccupiedVoxelsOf(CEditorItemBase* item)
{
    std::string text;
    const CUtlDynArray<ItemVoxel_t>& voxels = item->GetOccupiedVoxels();
    for (int i = 0; i < voxels.Count(); ++i)
    {
        const IntVector3D& p = voxels[i].position;
        text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
        for (int k = 0; k < voxels[i].surfaces.Count(); ++k)
        {
            const IntVector3D& cell = voxels[i].surfaces[k].pos;
            const IntVector3D& normal = voxels[i].surfaces[k].normal;
            text += " cell " + std::to_string(cell.x) + "," + std::to_string(cell.y) + "," + std::to_string(cell.z) +
                    " normal " + std::to_string(normal.x) + "," + std::to_string(normal.y) + "," +
                    std::to_string(normal.z);
        }
        text += ";";
    }
    return text;
}

// Items of the plain class read from a file take the voxels of the placement
// the file gives them, turned and lifted, when they are first asked for; they
// may take the blocks of the plain items they replace, which are destroyed
// all the same: handles to them answer null, and the new items are numbered
// afresh.
TEST_F(ItemChamberFileRead, PlainItemsReadBackOccupyTheVoxelsOfTheirPlacement)
{
    const CItemHandle replaced(Create("ITEM_CLASSLESS", IntVector3D(2, 2, 0)));
    Create("ITEM_CLASSLESS", IntVector3D(4, 4, 1), IntVector3D(0, 90, 0));
    CEditorItemBase* lifted = Create("ITEM_CLASSLESS", IntVector3D(6, 2, 0), IntVector3D(-90, 0, 0));
    lifted->SetLocalOffset(QVector3D(0.0f, 0.0f, 0.5f));
    lifted->InvalidateOccupiedVoxels();
    std::vector<std::string> written;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
        written.push_back(OccupiedVoxelsOf(Factory().GetItem(i)));
    ASSERT_TRUE(Write("plain.jqc"));

    ASSERT_TRUE(Read("plain.jqc"));
    EXPECT_EQ(replaced.Get(), nullptr);
    std::vector<std::string> read;
    for (int i = 0; i < Factory().GetItemCount(); ++i)
    {
        read.push_back(OccupiedVoxelsOf(Factory().GetItem(i)));
        EXPECT_EQ(Factory().GetItem(i)->GetID(), i);
    }
    EXPECT_EQ(read, written);
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[0], written[2]);
}

// The plain items a read replaces come back in another order, each to hold
// an item of its own type or another, with a property of its own: first over
// items that all had another type's property, then over the items it read.
TEST_F(ItemChamberFileRead, PlainItemsReadOverPlainItemsOfOtherTypesHoldTheirOwnProperties)
{
    for (int i = 0; i < 4; ++i)
    {
        const bool opens = i % 2 != 0;
        CEditorItemBase* item = Create(opens ? "ITEM_PLAIN_OPEN" : "ITEM_PLAIN_TIMER", IntVector3D(2 * i, 1, 0));
        item->SetPropertyValue(opens ? ITEM_PROPERTY_START_OPEN : ITEM_PROPERTY_TIMER_DELAY,
                               CUtlText(std::to_string(10 + i).c_str()), false);
    }
    const std::vector<std::string> written = Describe();
    ASSERT_TRUE(Write("plain.jqc"));
    Factory().Clear();
    for (int i = 0; i < 4; ++i)
        Create("ITEM_PLAIN_OPEN", IntVector3D(2 * i, 3, 0))
            ->SetPropertyValue(ITEM_PROPERTY_START_OPEN, CUtlText("a value no item of the file holds"), false);
    for (int read = 0; read < 2; ++read)
    {
        ASSERT_TRUE(Read("plain.jqc"));
        EXPECT_EQ(Describe(), written) << "read " << read;
    }
}

// Plain items read over plain items of their own type, each of which held a
// value of its own: a block's value is taken, and where the block lacks the
// key or holds a value that is refused, the table's default, never what the
// replaced item held.
TEST_F(ItemChamberFileRead, PlainItemsReadOverTheirOwnTypeTakeTheDefaultWhereABlockGivesNoValue)
{
    const char* const key = Factory().GetPropertyInfo(ITEM_PROPERTY_TIMER_DELAY).key.Text();
    const struct
    {
        const char* what;
        const char* value;  // null: the block has no such key
        const char* expected;
    } cases[] = {
        {"missing", nullptr, "3"},
        {"given", "7", "7"},
        {"refused", "1\" \"x", "3"},
        {"the replaced item's own", "99", "99"},
    };
    for (int read = 0; read < 2; ++read)
    {
        Factory().Clear();
        for (int i = 0; i < int(std::size(cases)); ++i)
            Create("ITEM_PLAIN_TIMER", IntVector3D(2 * i, 1, 0))
                ->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY, CUtlText("99"), false);
        const KeyValuesPtr root = NewNode("quindle2_puzzle");
        KeyValues* items = root->CreateChild("Items");
        for (int i = 0; i < int(std::size(cases)); ++i)
        {
            KeyValues* item = items->CreateChild("Item");
            item->WriteInt("Index", i);
            item->WriteString("Type", "ITEM_PLAIN_TIMER");
            item->WriteString("VoxelPos", (std::to_string(2 * i) + " 1 0").c_str());
            if (cases[i].value)
                item->WriteString(key, cases[i].value);
        }

        Factory().ReadItems(root.get());
        ASSERT_EQ(Factory().GetItemCount(), int(std::size(cases)));
        for (int i = 0; i < int(std::size(cases)); ++i)
            EXPECT_STREQ(Factory().GetItem(i)->GetPropertyText(ITEM_PROPERTY_TIMER_DELAY), cases[i].expected)
                << cases[i].what << ", read " << read;
    }
}

// A chamber's tree with two items, Index 0 and 1, for connection blocks to join.
KeyValuesPtr TwoBeamsToConnect()
{
    KeyValuesPtr root = NewNode("quindle2_puzzle");
    KeyValues* items = root->CreateChild("Items");
    for (int i = 0; i < 2; ++i)
    {
        KeyValues* item = items->CreateChild("Item");
        item->WriteInt("Index", i);
        item->WriteString("Type", "ITEM_BEAM");
        item->WriteString("VoxelPos", (std::to_string(2 * i) + " 1 0").c_str());
    }
    return root;
}

// Connection blocks of more types than a read keeps found, mixed, with a
// type no row has among them: each connection takes its own block's type,
// and each unknown block is reported.
TEST_F(ItemChamberFileRead, EachConnectionTakesItsOwnTypeInAMixOfManyTypes)
{
    const KeyValuesPtr root = TwoBeamsToConnect();
    KeyValues* connections = root->CreateChild("Connections");
    std::vector<int> expected;
    std::vector<std::string> dropped;
    for (int i = 0; i < 20; ++i)
    {
        const int type = i % 4 == 3 ? -1 : (i * 5) % CONNECTION_TYPE_COUNT;
        KeyValues* connection = connections->CreateChild("Connection");
        connection->WriteInt("Sender", i % 2);
        connection->WriteInt("Receiver", 1 - i % 2);
        connection->WriteString("Type", type < 0 ? "CONNECTION_WORMHOLE"
                                                 : Factory().GetConnectionTypeName(type).Text());
        // Beams pair with nothing: a partner link between them is named, by
        // its type, and dropped.
        if (type >= 0 && IsPartnerLinkType(type))
            dropped.push_back(std::string("[QUINDLE2 CELLWRIGHT]  Loaded connection, ") +
                              Factory().GetConnectionTypeName(type).Text() +
                              " , from ITEM_BEAM to ITEM_BEAM , joins no pair!  DROPPING!");
        else if (type >= 0)
            expected.push_back(type);
    }

    Factory().ReadItems(root.get());
    EXPECT_EQ(LogCountContaining("[QUINDLE2 CELLWRIGHT]  Unrecognised connection type: CONNECTION_WORMHOLE"), 5u);
    std::vector<std::string> droppedLines;
    for (const std::string& line : LogLines())
        if (line.find("joins no pair") != std::string::npos)
            droppedLines.push_back(line);
    // A second link of a type that joins one item to one other is said as
    // the blocks are read, before the links that pair nothing.
    std::sort(droppedLines.begin(), droppedLines.end());
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(droppedLines, dropped);
    ASSERT_EQ(Factory().GetConnectionCount(), int(expected.size()));
    for (int i = 0; i < Factory().GetConnectionCount(); ++i)
        EXPECT_EQ(Factory().GetConnection(i)->GetType(), expected[size_t(i)]) << i;
}

// A read that makes ant lines leaves the chamber's geometry marked changed,
// so that their routes are searched on fresh surfaces; connections of the
// other types, or a missing end, leave the surfaces as they were.
TEST_F(ItemChamberFileRead, AntLinesReadMarkTheGeometryChangedAndNoOtherConnections)
{
    const struct
    {
        const char* types[2];
        int receiver;
        bool marked;
    } cases[] = {
        {{"CONNECTION_HAZARD", nullptr}, 1, false},
        {{"CONNECTION_STANDARD", nullptr}, 7, false},
        {{"CONNECTION_HAZARD", "CONNECTION_STANDARD"}, 1, true},
        {{"CONNECTION_TBEAM_POLARITY", "CONNECTION_HAZARD"}, 1, true},
    };
    for (const auto& c : cases)
    {
        const KeyValuesPtr root = TwoBeamsToConnect();
        KeyValues* connections = root->CreateChild("Connections");
        for (const char* type : c.types)
        {
            if (!type)
                continue;
            KeyValues* connection = connections->CreateChild("Connection");
            connection->WriteInt("Sender", 0);
            connection->WriteInt("Receiver", c.receiver);
            connection->WriteString("Type", type);
        }
        Factory().TakeConnectionRefreshRequest();

        Factory().ReadItems(root.get());
        EXPECT_EQ(Factory().IsConnectionRefreshRequested(), c.marked) << c.types[0];
    }
}

// A button's count of wires as its block gives it, over as many standard
// wires into it: the count is that of the wires, also where no wire comes
// in to count them again (a copy of a wired item once wrote its original's
// count).
TEST_F(ItemChamberFileRead, AConnectionCountReadsAsTheWiresIntoTheItem)
{
    const struct
    {
        const char* written;
        int wires;
        const char* read;
    } cases[] = {
        {"1", 0, "0"},
        {"0", 0, "0"},
        {"", 0, "0"},
        {"3", 1, "1"},
    };
    for (const auto& c : cases)
    {
        const KeyValuesPtr root = TwoBeamsToConnect();
        KeyValues* button = root->LookupPath("Items")->CreateChild("Item");
        button->WriteInt("Index", 2);
        button->WriteString("Type", "ITEM_BUTTON");
        button->WriteString("VoxelPos", "5 5 0");
        button->WriteString("ITEM_PROPERTY_CONNECTION_COUNT", c.written);
        KeyValues* connections = root->CreateChild("Connections");
        for (int i = 0; i < c.wires; ++i)
        {
            KeyValues* connection = connections->CreateChild("Connection");
            connection->WriteInt("Sender", i % 2);
            connection->WriteInt("Receiver", 2);
            connection->WriteString("Type", "CONNECTION_STANDARD");
        }

        Factory().ReadItems(root.get());
        CUtlDynArray<CEditorItemBase*> buttons;
        Factory().CollectItemsOfType(CUtlText("ITEM_BUTTON"), buttons);
        ASSERT_EQ(buttons.Count(), 1);
        EXPECT_STREQ(buttons[0]->GetPropertyText(ITEM_PROPERTY_CONNECTION_COUNT), c.read)
            << "written " << c.written << ", " << c.wires << " wires";
    }
}

// Items that are not whole are deleted with their partners and connections,
// each once however the partners list each other, and nothing is recorded.
// Every item taken out is named: the incomplete ones, then the partners
// they take along; a wired item stays, by a standard or a polarity wire.
TEST_F(ItemChamberFileRead, ItemsThatAreNotWholeGoWithTheirPartnersEachOnceAndEachNamed)
{
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(3, 1, 0));
    CEditorItemBase* first = Create("ITEM_BROKEN", IntVector3D(1, 1, 0));
    CEditorItemBase* second = Create("ITEM_BROKEN", IntVector3D(2, 1, 0));
    CEditorItemBase* partner = Create("ITEM_EXTENT", IntVector3D(2, 2, 0));
    CEditorItemBase* beam = Create("ITEM_BEAM", IntVector3D(4, 1, 0));
    Factory().CreateConnection(first, second, CONNECTION_BARRIER_ANCHOR_TO_EXTENT, false, false);
    Factory().CreateConnection(second, first, CONNECTION_HAZARD, false, false);
    Factory().CreateConnection(second, partner, CONNECTION_HAZARD_MODEL, false, false);
    Factory().CreateConnection(first, door, CONNECTION_STANDARD, false, false);
    Factory().CreateConnection(second, beam, CONNECTION_TBEAM_POLARITY, false, false);

    EXPECT_FALSE(Factory().ValidateLoadedItems());
    EXPECT_EQ(LogLines(),
              Lines({"[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BROKEN , is not fully formed!  DELETING!",
                     "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BROKEN , is not fully formed!  DELETING!",
                     "[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_EXTENT , goes with its partner that is not fully "
                     "formed!  DELETING!"}));
    ASSERT_EQ(Factory().GetItemCount(), 2);
    EXPECT_EQ(Factory().GetItem(0), door);
    EXPECT_EQ(Factory().GetItem(1), beam);
    EXPECT_EQ(beam->GetInputCount(), 0);
    EXPECT_EQ(Factory().GetConnectionCount(), 0);
    EXPECT_EQ(door->GetInputCount(), 0);
    EXPECT_EQ(Factory().GetRemovedItemCount(), 0);
    EXPECT_EQ(CEditorActionManager::GetInstance()->GetUndoCount(), 0);

    keeltest::ClearLog();
    EXPECT_TRUE(Factory().ValidateLoadedItems());
    EXPECT_EQ(LogLines(), Lines({}));
}

TEST_F(ItemChamberFileRead, ValidatingForExportReportsEachItemWithABlockingError)
{
    CEditorItemBase* button = Create("ITEM_BUTTON", IntVector3D(1, 2, 0));
    CEditorItemBase* door = Create("ITEM_DOOR", IntVector3D(3, 1, 2));
    Create("ITEM_BROKEN", IntVector3D(4, 4, 0));
    EXPECT_TRUE(Factory().ValidateItems()) << "a broken item is deleted, not reported as invalid";
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Loaded item, ITEM_BROKEN , is not fully formed!  DELETING!"}));
    EXPECT_EQ(Factory().GetItemCount(), 2);

    // A warning does not block; an invalid position and goo do.
    keeltest::ClearLog();
    button->SetErrorFlag(4, true);
    EXPECT_TRUE(Factory().ValidateItems());
    door->SetErrorFlag(0, true);
    button->SetErrorFlag(2, true);
    EXPECT_FALSE(Factory().ValidateItems());
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  INVALID ITEM:  button \t( 1 , 2 , 0 )",
                                 "[QUINDLE2 CELLWRIGHT]  INVALID ITEM:  door \t( 3 , 1 , 2 )"}));
}

TEST_F(ItemChamberFileRead, NothingIsValidWhileTheSelectedItemIsStillBeingPlaced)
{
    CEditorItemBase* button = Create("ITEM_BUTTON", IntVector3D(1, 2, 0));
    Create("ITEM_BROKEN", IntVector3D(4, 4, 0));
    Factory().SetCurrentItem(button);
    button->SetSelectionState(kItemSelected);
    button->SetPlaced(false);
    EXPECT_TRUE(GetEditorViewServices()->IsSelectedItemBeingPlaced());
    EXPECT_FALSE(Factory().ValidateItems());
    EXPECT_EQ(LogLines(), Lines({}));
    EXPECT_EQ(Factory().GetItemCount(), 2) << "nothing is checked or deleted";

    button->SetPlaced(true);
    EXPECT_FALSE(GetEditorViewServices()->IsSelectedItemBeingPlaced());
    EXPECT_TRUE(Factory().ValidateItems());
    EXPECT_EQ(Factory().GetItemCount(), 1);
}

}  // namespace
