// Writing the items part of a chamber file, and the keys items add of their own.
#include "cellwright/items/base/itemchamberfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "foundation/keyvalues.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"

namespace {

using editorworld::AddItem;
using editorworld::Connect;
using editorworld::ItemSpec;

// KeyValues nodes are freed through KeyValues::Destroy, so the default deleter of unique_ptr,
// which uses delete, does not fit.
struct KeyValuesDeleter
{
    void operator()(KeyValues* node) const { KeyValues::Destroy(node); }
};
using KeyValuesPtr = std::unique_ptr<KeyValues, KeyValuesDeleter>;

KeyValuesPtr NewNode(const char* name) { return KeyValuesPtr(new KeyValues(name)); }

// Turns a vector into text so that one EXPECT_EQ compares all three parts and a failure prints
// them; 90 becomes "90.000000".
std::string Components(const QVector3D& v)
{
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

std::string Text(KeyValues* node)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    node->RecursiveSaveToBuffer(buffer);
    // TellPut gives the number of bytes written, so the string does not depend on a closing zero
    // in the buffer.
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
    // Six significant digits are kept: 123456 fits and stays whole, 1234567 is rounded to
    // 1.23457e+06, and 1e20 takes the exponent form.
    WriteFloatVectorKey(node.get(), "Big", QVector3D(1e20f, 123456.0f, 1234567.0f));
    EXPECT_EQ(node->GetValueType("VoxelPos"), KeyValues::TYPE_STRING);
    EXPECT_STREQ(node->ReadString("VoxelPos"), "-3 0 59");
    EXPECT_STREQ(node->ReadString("LocalPos"), "0.5 -0.25 0");
    EXPECT_STREQ(node->ReadString("Big"), "1e+20 123456 1.23457e+06");
}

// Loads keys, saves them again, then loads a node without them into the same item, so the last
// step starts from values other than the defaults.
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
    // The text shows kConnectionShowNothing stored as its number, 2, and fixes the order of the
    // two keys.
    EXPECT_EQ(Text(saved.get()), "\"Item\"\n{\n\t\"Facing\"\t\t\"0 90 0\"\n\t\"ConnectionVisiblity\"\t\t\"2\"\n}\n");
    EXPECT_EQ(saved->GetValueType("ConnectionVisiblity"), KeyValues::TYPE_INT);

    // A missing key resets its value instead of leaving the old one: the item goes in with 0 90 0
    // and 2 and comes out with zeros.
    const KeyValuesPtr bare = NewNode("Item");
    item->LoadExtraKeys(bare.get());
    EXPECT_EQ(Components(item->GetFacing()), Components(QVector3D(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(item->GetConnectionVisibility(), 0);
}

// Three items and three connections are made, then the middle item and its connection are removed.
// The last item is written with index 1, not its creation place 2, and the connections use the
// same new numbers for sender and receiver.
TEST_F(ItemChamberFile, WritesLiveItemsAndConnectionsNumberedByListPosition)
{
    ItemSpec button = ItemAt("ITEM_BUTTON_TEST", IntVector3D(2, 3, 0));
    button.properties = {{ITEM_PROPERTY_BUTTON_TYPE, "0"}, {ITEM_PROPERTY_CONNECTION_COUNT, "0"}};
    button.localOffset = QVector3D(0.5f, 0.0f, 0.0f);
    CEditorItemBase* first = AddItem(button);
    CEditorItemBase* gone = AddItem(ItemAt("ITEM_GONE", IntVector3D(4, 4, 0)));
    ItemSpec fixed = ItemAt("ITEM_FIXED", IntVector3D(5, 1, 0));
    fixed.deletable = false;
    // This up vector gives the item the angles -90 180 0: pitch -90 points forward straight up,
    // and yaw 180 then brings up to positive x.
    fixed.up = IntVector3D(1, 0, 0);
    CEditorItemBase* last = AddItem(fixed);
    CEditorItemConnection* toGone = Connect(first, gone, CONNECTION_STANDARD);
    Connect(first, last, CONNECTION_TBEAM_POLARITY);
    Connect(last, first, CONNECTION_BOX_DROPPER);
    // Changes the type after the item was made with "0", so the "2" in the expected text proves
    // that the current value is written.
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
    // Compares the whole text, so the order of blocks, items and keys counts as well as the
    // values. The two properties come out in the reverse of the order the spec gave them.
    EXPECT_EQ(Text(root.get()), expected);

    // The saved text puts quotes around numbers and strings alike, so the value types are checked
    // on the nodes themselves.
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
    // One removed item and one removed connection are still counted here, so WriteItems has to
    // skip them rather than find empty lists. The partner, taken out by DeleteItem, does not add
    // to the count.
    ASSERT_EQ(g_EditorItemFactory.GetRemovedItemCount(), 1);
    ASSERT_EQ(g_EditorItemFactory.GetRemovedConnectionCount(), 1);

    const KeyValuesPtr root = NewNode("quindle2_puzzle");
    g_EditorItemFactory.WriteItems(root.get());
    EXPECT_EQ(root->FirstChild(), nullptr);
}

}  // namespace
