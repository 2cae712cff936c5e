// Entity pieces of the map source text: vector lines, entity opening and
// closing, and the output lines that wire entities together.
#include "cellwright/export/kmxentity.h"

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "tests/support/runtimefixture.h"

namespace {

// Checks the pieces an entity is put together from by comparing their text exactly: vector lines,
// the header that opens and counts an entity, the footer that closes it, and the output lines. The
// formatters return or refill a CUtlText, while WriteKMXEntityHeader appends to one and takes its
// ids from g_VoxelTestChamber. SetUp therefore resets those ids once the base fixture is up, so
// the first header of a test gets 59054.
class KMXEntity : public RuntimeTest
{
protected:
    void SetUp() override
    {
        // The fixed texts are built on first use and live until unload.
        KMXEntityEditorFooter();
        GetConnectionFieldSeparator();
        RuntimeTest::SetUp();
        g_VoxelTestChamber.ResetExportIDs();
    }
};

TEST_F(KMXEntity, FloatComponentsPrintShortAndNeverAsNegativeZero)
{
    // Numbers keep six significant digits, so 1234567 becomes 1.23457e+06. Each value is tried as
    // first and last component around a fixed 0.
    struct Case
    {
        float value;
        const char* text;
    } const cases[] = {
        {0.0f, "0"}, {-0.0f, "0"}, {64.0f, "64"}, {1.5f, "1.5"}, {1234567.0f, "1.23457e+06"}, {-96.25f, "-96.25"},
    };
    for (const Case& c : cases)
    {
        const std::string expected = std::string("\"origin\" \"") + c.text + " 0 " + c.text + "\"\n";
        EXPECT_EQ(std::string(KMXFloatVectorKeyValue("origin", c.value, 0.0f, c.value, 0).Text()), expected)
            << c.value;
    }
}

TEST_F(KMXEntity, VectorLinesCarryTheirIndentAndReplaceWhatTheWorkerHeld)
{
    EXPECT_STREQ(KMXIntVectorKeyValue("uaxis", IntVector3D(-128, 0, 7), 3).Text(), "\t\t\t\"uaxis\" \"-128 0 7\"\n");
    EXPECT_STREQ(KMXFloatVectorKeyValue("angles", 0.0f, 90.0f, -0.0f, 1).Text(), "\t\"angles\" \"0 90 0\"\n");
    // The Format functions replace the content instead of appending. The line starts with old text
    // and is then reused for a second call, so leftovers of either would show.
    CUtlText line("left over");
    FormatKMXIntVectorKeyValue(line, "basisorigin", IntVector3D(1, 2, 3), 0);
    EXPECT_STREQ(line.Text(), "\"basisorigin\" \"1 2 3\"\n");
    FormatKMXFloatVectorKeyValue(line, "origin", QVector3D(64.0f, 0.5f, 1.0f), 2);
    EXPECT_STREQ(line.Text(), "\t\t\"origin\" \"64 0.5 1\"\n");
}

TEST_F(KMXEntity, HeaderOpensAnEntityAndCountsItWithOrWithoutText)
{
    // Starting from 1, 2, 3, 4 tells adding from overwriting: three headers raise the entities
    // from 1 to 4 and leave the other three fields alone.
    CExportCounts counts{1, 2, 3, 4};
    CUtlText output;
    WriteKMXEntityHeader("func_instance", "button12", &counts, &output);
    // An empty name drops the targetname line altogether instead of writing an empty value.
    WriteKMXEntityHeader("light", "", &counts, &output);
    EXPECT_STREQ(output.Text(),
                 "entity\n{\n\t\"id\" \"59054\"\n\t\"classname\" \"func_instance\"\n\t\"targetname\" \"button12\"\n"
                 "entity\n{\n\t\"id\" \"59055\"\n\t\"classname\" \"light\"\n");
    WriteKMXEntityHeader("light", "lamp", &counts, nullptr);
    EXPECT_EQ(counts.entities, 4);
    EXPECT_EQ(counts.brushes, 2);
    EXPECT_EQ(counts.brushSides, 3);
    EXPECT_EQ(counts.overlays, 4);
    // Two headers with text took 59054 and 59055. Had the null call taken one too, this would be
    // 59057's predecessor plus one instead of 59056.
    EXPECT_EQ(g_VoxelTestChamber.AllocateExportID(), 59056) << "counting allocates no id";
}

TEST_F(KMXEntity, FooterClosesTheEntityWithItsEditorBlock)
{
    const CUtlText& footer = KMXEntityEditorFooter();
    EXPECT_STREQ(footer.Text(),
                 "\teditor\n\t{\n\t\t\"color\" \"255 255 255\"\n\t\t\"visgroupshown\" \"1\"\n"
                 "\t\t\"visgroupautoshown\" \"1\"\n\t\t\"logicalpos\" \"[0 0]\"\n\t}\n}\n");
    EXPECT_EQ(&KMXEntityEditorFooter(), &footer) << "built once";
}

TEST_F(KMXEntity, EntityNamesJoinBaseNameAndId)
{
    EXPECT_STREQ(KMXEntityName("button", 12).Text(), "button12");
    // With an empty base the name is the bare id, so it is still not empty.
    EXPECT_STREQ(KMXEntityName("", 7).Text(), "7");
}

// The fields are separated by the escape character, never a comma; the
// empty parameter shows as two escapes in a row.
TEST_F(KMXEntity, OutputLinesSeparateTheirFieldsWithEscape)
{
    const CUtlText& separator = GetConnectionFieldSeparator();
    EXPECT_EQ(std::string(separator.Text()), "\x1b");
    EXPECT_EQ(&GetConnectionFieldSeparator(), &separator);
    // The literal is split before the 0 because a hex escape takes in every hex digit after it:
    // written in one piece, \x1b0 would be read as a single character.
    EXPECT_EQ(std::string(FormatConnectionKeyValue("OnPressed", "door4", "Open").Text()),
              "\"OnPressed\" \"door4\x1bOpen\x1b\x1b" "0\x1b-1\"");
}

}  // namespace
