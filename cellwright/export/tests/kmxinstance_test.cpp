// Items as func_instance entities: the pinned entity texts, their counts with
// and without text, the instance variables and the output lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "foundation/utlbuffer.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

// An item whose extra model angles the test sets.
class ExportTestItem : public CEditorItemBase
{
public:
    // m_Facing belongs to the base class, so the test reaches it through this subclass.
    void SetFacing(const QVector3D& facing) { m_Facing = facing; }
};

// Exports items straight through the instance functions, without a chamber pass. Item types come
// from a fixture file, and the expected entities are pinned in .kmx files beside it, so a change
// to the written text has to be matched there.
class KMXInstance : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        KMXEntityEditorFooter();
        GetConnectionFieldSeparator();
        EditorWorldTest::SetUp();
        const std::string text = ReadFixtureFile("export/instance_items.txt");
        CUtlBuffer buffer;
        buffer.WriteBytes(text.data(), int(text.size()));
        // Loaded after the base SetUp so that these definitions are the ones in force. The
        // ITEM_CW_ types used by the tests come from this text.
        g_EditorItemFactory.ReadItemDefinitions(buffer);
    }

    void TearDown() override
    {
        // Clears the world while the items still exist, since the tests have joined them by
        // connections. Only then does m_Items destroy them.
        editorworld::Clear();
        m_Items.clear();
        EditorWorldTest::TearDown();
    }

    // Creates an item that the fixture owns, so the pointer is valid until TearDown and must not
    // be deleted by a test. The type has to exist in the loaded definitions, as the index found is
    // used unchecked.
    ExportTestItem* Make(const char* type, int id, const IntVector3D& voxel, const IntVector3D& angles)
    {
        // Held by unique_ptr so that the items keep their addresses when the vector grows. Tests
        // hold on to several of them at once.
        m_Items.push_back(std::make_unique<ExportTestItem>());
        ExportTestItem* item = m_Items.back().get();
        const int index = g_EditorItemFactory.FindItemDefinitionIndex(type);
        item->Setup(id, voxel, angles, g_EditorItemFactory.GetItemDefinition(index));
        return item;
    }

    // The counting pass and the pass with text must count alike.
    std::string ExportBoth(const std::vector<std::pair<const CEditorItemBase*, int>>& instances, bool atVoxelCenter,
                           CExportCounts& counts)
    {
        // Starts at zero, whereas counts is the caller's and is added to. The comparison below
        // therefore holds only if the caller passes zeroed counts.
        CExportCounts counted{};
        for (const auto& entry : instances)
            (atVoxelCenter ? ExportItemInstanceAtVoxelCenter : ExportItemInstance)(entry.first, &counted, nullptr,
                                                                                   entry.second);
        // Puts the ids back to the first one, so the pinned texts do not depend on what was
        // exported earlier in the test.
        g_VoxelTestChamber.ResetExportIDs();
        CUtlText output;
        for (const auto& entry : instances)
            (atVoxelCenter ? ExportItemInstanceAtVoxelCenter : ExportItemInstance)(entry.first, &counts, &output,
                                                                                   entry.second);
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function
        // returning void.
        EXPECT_EQ(counted.entities, counts.entities);
        EXPECT_EQ(counted.brushes, counts.brushes);
        EXPECT_EQ(counted.brushSides, counts.brushSides);
        EXPECT_EQ(counted.overlays, counts.overlays);
        return output.Text();
    }

    std::vector<std::unique_ptr<ExportTestItem>> m_Items;
};

TEST_F(KMXInstance, ConnectedItemMatchesItsPinnedEntity)
{
    // Offset, rotation and facing are all set to something other than zero, so that each has a
    // chance to show in the pinned origin and angles.
    ExportTestItem* button = Make("ITEM_CW_SENDER", 12, IntVector3D(2, 3, 1), IntVector3D(0, 90, 0));
    button->SetLocalOffset(QVector3D(0.5f, 0.5f, 0.0f));
    button->SetFacing(QVector3D(0.0f, 45.0f, 0.0f));
    CEditorItemBase* door = Make("ITEM_CW_RECEIVER", 40, IntVector3D(5, 3, 0), IntVector3D());
    editorworld::Connect(button, door, CONNECTION_STANDARD);
    CExportCounts counts{};
    EXPECT_EQ(ExportBoth({{button, 0}}, false, counts), ReadFixtureFile("export/instance_connected.kmx"));
    // One item can count for more than one entity: here a single call gives four, along with two
    // brushes of six sides each, which makes 12.
    EXPECT_EQ(counts.entities, 4);
    EXPECT_EQ(counts.brushes, 2);
    EXPECT_EQ(counts.brushSides, 12);
    EXPECT_EQ(counts.overlays, 0);
}

// Two instances share the entity name; a connection whose rows name no
// command still gives the block, with only its braces.
TEST_F(KMXInstance, TwoInstancesOfOneItemMatchTheirPinnedEntities)
{
    CEditorItemBase* mute = Make("ITEM_CW_MUTE", 7, IntVector3D(), IntVector3D());
    editorworld::Connect(mute, Make("ITEM_CW_RECEIVER", 8, IntVector3D(1, 0, 0), IntVector3D()), 0);
    CExportCounts counts{};
    // Four indexes are asked for, but only 0 and 1 are instances of this item. The indexes 2 and
    // -1 lie outside and add neither text nor counts.
    EXPECT_EQ(ExportBoth({{mute, 0}, {mute, 1}, {mute, 2}, {mute, -1}}, false, counts),
              ReadFixtureFile("export/instance_pair.kmx"));
    EXPECT_EQ(counts.entities, 2);
    EXPECT_EQ(counts.brushes, 1);
    EXPECT_EQ(counts.brushSides, 6);
}

TEST_F(KMXInstance, UnnamedInstancesMatchTheirPinnedEntities)
{
    CEditorItemBase* nameless = Make("ITEM_CW_NAMELESS", 3, IntVector3D(1, 0, 2), IntVector3D(-90, 0, 0));
    ExportTestItem* button = Make("ITEM_CW_SENDER", 12, IntVector3D(2, 3, 1), IntVector3D(0, 90, 0));
    button->SetLocalOffset(QVector3D(0.5f, 0.5f, 0.0f));
    button->SetFacing(QVector3D(0.0f, 45.0f, 0.0f));
    editorworld::Connect(button, nameless, CONNECTION_STANDARD);
    CExportCounts counts{};
    // ExportBoth resets the ids before it writes, so it has to come first. The two direct calls
    // that follow continue its numbering, and all three entities fit one pinned file.
    std::string text = ExportBoth({{nameless, 0}}, false, counts);
    CUtlText rest;
    // Called directly with the same counts, so the totals below cover the nameless item and both
    // instances of the button.
    ExportItemInstanceAtVoxelCenter(button, &counts, &rest, 1);
    ExportItemInstanceAtVoxelCenter(button, &counts, &rest, 2);
    text += rest.Text();
    EXPECT_EQ(text, ReadFixtureFile("export/instance_unnamed.kmx"));
    EXPECT_EQ(counts.entities, 3);
    EXPECT_EQ(counts.brushes, 0);
}

TEST_F(KMXInstance, OutputLinesFollowTheConnectionTypeRows)
{
    CEditorItemBase* button = Make("ITEM_CW_SENDER", 12, IntVector3D(), IntVector3D());
    CEditorItemBase* door = Make("ITEM_CW_RECEIVER", 40, IntVector3D(1, 0, 0), IntVector3D());
    CEditorItemBase* nameless = Make("ITEM_CW_NAMELESS", 3, IntVector3D(2, 0, 0), IntVector3D());
    editorworld::Connect(button, door, CONNECTION_TBEAM_POLARITY);
    editorworld::Connect(button, nameless, CONNECTION_STANDARD);
    // Adds no line to the block expected below, which holds one for the polarity connection and
    // one for the standard connection, in the order they were made.
    editorworld::Connect(button, door, CONNECTION_HAZARD);
    // Joined in as a string because a hex escape takes in every hex digit after it: the F of
    // Forward and the E of Enable would otherwise become part of the character.
    const std::string e = "\x1b";
    // Polarity: the sender's standard Activate meets the receiver's polarity
    // Activate; its empty Deactivate gives no line. A nameless receiver is
    // addressed by its id alone.
    EXPECT_EQ(std::string(KMXItemConnectionsBlock(button).Text()),
              "\tconnections\n\t{\n"
              "\t\t\"A\" \"door40" + e + "Forward" + e + e + "0" + e + "-1\"\n"
              "\t\t\"A\" \"3" + e + "Enable" + e + e + "0" + e + "-1\"\n"
              "\t}\n");
}

TEST_F(KMXInstance, ReplaceLinesSkipValuesThatWouldBreakTheLine)
{
    CEditorItemBase* button = Make("ITEM_CW_SENDER", 12, IntVector3D(), IntVector3D());
    // A quote would end the value early, and control characters, including 0x7f, would break the
    // line. Spaces, signs and dots are fine.
    struct Case
    {
        const char* value;
        bool written;
    } const cases[] = {
        {"1", true}, {"say \"hi\"", false}, {"two\nlines", false}, {"tab\there", false}, {"", false},
        {"\x7f", false}, {"-3.5 ok", true},
    };
    for (const Case& c : cases)
    {
        keeltest::ClearLog();
        button->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, c.value, false);
        const std::string lines = KMXItemReplaceKeyValues(button).Text();
        // The line is built for rejected values too, so the check can show that it is absent.
        const std::string line = std::string("\t\"replace01\" \"$start_enabled ") + c.value + "\"\n";
        EXPECT_EQ(lines.find(line) != std::string::npos, c.written) << c.value;
        // Leaving out one variable must not renumber the others: $cube_type stays at replace03
        // even when replace01 is missing.
        EXPECT_NE(lines.find("\t\"replace03\" \"$cube_type 0\"\n"), std::string::npos) << c.value;
        const bool reported = LogCountContaining("$start_enabled") > 0;
        // A rejected value is reported in the log, but an empty one is skipped silently, as there
        // is nothing wrong with it.
        EXPECT_EQ(reported, !c.written && *c.value != '\0') << c.value;
    }
    // An item type without instance variables gives an empty text.
    EXPECT_STREQ(KMXItemReplaceKeyValues(Make("ITEM_CW_MUTE", 7, IntVector3D(), IntVector3D())).Text(), "");
}

}  // namespace
