/*
 * Checks the conversions between the editor's enum values and their texts. Enums with a function
 * in each direction are listed in one table, and two tests walk it: one for the entries both ways,
 * one for the fallbacks on unknown texts and values. Surface flags, collide masks and item type
 * names don't fit that shape, because they combine bits or convert in one direction, and have
 * tests of their own.
 */
#include "cellwright/core/enumtext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/runtimefixture.h"

namespace {

// One enum with both its functions. Adding a row to Tables() is enough to have it tested; entries
// must not be empty, since the fallback test derives its near misses from the first one.
struct EnumTable
{
    const char* name;
    int (*fromText)(const CUtlText&);
    CUtlText (*toText)(int);
    std::vector<std::pair<int, const char*>> entries;
    // The fallbacks for the two directions are kept apart because they need not match: an unknown
    // paint text gives 3, "Water", while an unknown paint value gives an empty text.
    int unknownTextGives;
    const char* unknownValueGives;
    std::vector<int> unknownValues;
};

const std::vector<EnumTable>& Tables()
{
    // The fallback is not 0 everywhere: grid uses its own default 5, paint flow 1, paint 3, and
    // orientation -1, which is no entry at all. Each row's first unknown value is the one just
    // past its last entry, which catches a range check that is off by one.
    static const std::vector<EnumTable> tables = {
        {"handle", HandleTypeFromString, HandleTypeToString,
         {{0, "HANDLE_NONE"},
          {1, "HANDLE_4_DIRECTIONS"},
          {2, "HANDLE_36_DIRECTIONS"},
          {3, "HANDLE_8_POSITIONS"},
          {4, "HANDLE_6_POSITIONS"},
          {5, "HANDLE_5_POSITIONS"},
          {6, "HANDLE_CATAPULT"}},
         0, "HANDLE_NONE", {7, -1}},
        {"facing", DesiredFacingFromString, DesiredFacingToString,
         {{0, "DESIRES_ANYTHING"}, {1, "DESIRES_UP"}, {2, "DESIRES_DOWN"}, {3, "DESIRES_HORIZONTAL"}},
         0, "DESIRES_ANYTHING", {4, -1}},
        {"grid", GridStyleFromString, GridStyleToString,
         {{0, "1x1"}, {1, "2x1"}, {2, "2x2"}, {3, "4x4"}, {4, "4x4_Checkered"}, {5, "Grid_Default"}},
         5, "Grid_Default", {6, -1}},
        {"orientation", OrientationFromString, OrientationToString,
         {{0, "ORIENTATION_X_POS"},
          {1, "ORIENTATION_Y_POS"},
          {2, "ORIENTATION_Z_POS"},
          {3, "ORIENTATION_X_NEG"},
          {4, "ORIENTATION_Y_NEG"},
          {5, "ORIENTATION_Z_NEG"}},
         -1, "UNKNOWN_ORIENTATION!", {6, -1}},
        {"angled panel", AngledPanelTypeFromString, AngledPanelTypeToString,
         {{0, "90"}, {1, "60"}, {2, "45"}, {3, "30"}}, 0, "90", {4, -1}},
        {"cube", CubeTypeFromString, CubeTypeToString,
         {{0, "Standard"}, {1, "Companion"}, {2, "Reflector"}, {3, "Sphere"}}, 0, "Standard", {4, -1}},
        {"barrier hazard", BarrierHazardTypeFromString, BarrierHazardTypeToString,
         {{0, "Fizzler"}, {1, "Laser Field"}}, 0, "Fizzler", {2, -1}},
        {"button", ButtonTypeFromString, ButtonTypeToString, {{0, "Weighted"}, {1, "Cube"}, {2, "Sphere"}}, 0,
         "Weighted", {3, -1}},
        {"paint flow", PaintFlowTypeFromString, PaintFlowTypeToString,
         {{0, "Light"}, {1, "Medium"}, {2, "Heavy"}, {3, "Drip"}, {4, "Bomb"}}, 1, "", {5, -1}},
        {"paint", PaintTypeFromString, PaintTypeToString,
         {{0, "Bounce"}, {1, "Speed"}, {2, "Conversion"}, {3, "Water"}}, 3, "", {4, -1}},
    };
    return tables;
}

class EnumText : public RuntimeTest
{
};

TEST_F(EnumText, EveryTableConvertsBothWays)
{
    for (const EnumTable& table : Tables())
    {
        for (const auto& [value, text] : table.entries)
        {
            EXPECT_EQ(table.fromText(CUtlText(text)), value) << table.name << " " << text;
            EXPECT_STREQ(table.toText(value).Text(), text) << table.name << " " << value;
        }
    }
}

TEST_F(EnumText, EveryTableFallsBackOutsideItself)
{
    for (const EnumTable& table : Tables())
    {
        // Near misses of a real entry show that matching neither trims blanks nor ignores case.
        // For the handle table they are "HANDLE_NONE " with a blank at the end, " HANDLE_NONE"
        // with one in front, and "handle_none".
        const std::string firstText = table.entries.front().second;
        std::string lower = firstText;
        // The cast to unsigned char is required because tolower is undefined for negative values
        // other than EOF.
        for (char& c : lower)
            c = char(tolower(static_cast<unsigned char>(c)));
        const std::string unknownTexts[] = {"", "unknown word", firstText + " ", " " + firstText, lower};
        for (const std::string& text : unknownTexts)
        {
            // "90" and "1x1" come out of the lowering unchanged. They are valid entries, so
            // expecting the fallback for them would be wrong for the grid, whose fallback is 5 and
            // not 0.
            if (text == firstText)
                continue;  // a table entry without letters has no lower-case form
            EXPECT_EQ(table.fromText(CUtlText(text.c_str())), table.unknownTextGives)
                << table.name << " '" << text << "'";
        }
        for (int value : table.unknownValues)
            EXPECT_STREQ(table.toText(value).Text(), table.unknownValueGives) << table.name << " " << value;
    }
}

TEST_F(EnumText, HandleTextsMatchExactly)
{
    EXPECT_EQ(HandleTypeFromString(CUtlText("handle_none")), 0);
    // One blank at the end turns a match, 3, into the fallback 0.
    EXPECT_EQ(HandleTypeFromString(CUtlText("HANDLE_8_POSITIONS ")), 0);
    EXPECT_EQ(HandleTypeFromString(CUtlText("HANDLE_8_POSITIONS")), 3);
    EXPECT_STREQ(HandleTypeToString(3).Text(), "HANDLE_8_POSITIONS");
    EXPECT_STREQ(HandleTypeToString(7).Text(), "HANDLE_NONE");
}

TEST_F(EnumText, SurfaceFlags)
{
    // Each word is one bit, and 0 stands for an unknown word.
    EXPECT_EQ(SurfaceFlagFromString(CUtlText("FLOOR")), 1);
    EXPECT_EQ(SurfaceFlagFromString(CUtlText("CEILING")), 2);
    EXPECT_EQ(SurfaceFlagFromString(CUtlText("WALL")), 4);
    EXPECT_EQ(SurfaceFlagFromString(CUtlText("Wall")), 0);
    EXPECT_EQ(SurfaceFlagFromString(CUtlText("FLOOR WALL")), 0) << "one word at a time";

    // Words come out as CEILING, WALL, FLOOR, which is not the order of the bits: 5 is 4 + 1 and
    // gives "WALL FLOOR". A text with several words can't be read back by SurfaceFlagFromString.
    EXPECT_STREQ(SurfaceFlagsToString(7).Text(), "CEILING WALL FLOOR");
    EXPECT_STREQ(SurfaceFlagsToString(5).Text(), "WALL FLOOR");
    EXPECT_STREQ(SurfaceFlagsToString(1).Text(), "FLOOR");
    EXPECT_STREQ(SurfaceFlagsToString(0).Text(), "");
    EXPECT_STREQ(SurfaceFlagsToString(8).Text(), "") << "bits outside the table write nothing";
}

TEST_F(EnumText, CollideTypes)
{
    // An unknown name gives 0, the same as COLLIDE_NOTHING, so a misspelt name goes unnoticed.
    // COLLIDE_EVERYTHING is -1, which sets all 32 bits and not just the seven named ones.
    const std::pair<const char*, int> cases[] = {
        {"COLLIDE_EVERYTHING", -1}, {"COLLIDE_NOTHING", 0}, {"COLLIDE_SOLID", 1},   {"COLLIDE_PHYSICS", 2},
        {"COLLIDE_ANTLINES", 4},    {"COLLIDE_FIZZLER", 8}, {"COLLIDE_BRIDGE", 16}, {"COLLIDE_GLASS", 32},
        {"COLLIDE_GRATING", 64},    {"COLLIDE_WATER", 0},   {"collide_solid", 0},
    };
    for (const auto& [text, mask] : cases)
        EXPECT_EQ(CollideTypeFromString(CUtlText(text)), mask) << text;
    EXPECT_EQ(unsigned(CollideTypeFromString(CUtlText("COLLIDE_EVERYTHING"))), 0xffffffffu);
}

TEST_F(EnumText, ItemTypeNames)
{
    EXPECT_STREQ(ButtonTypeToItemType(0).Text(), "ITEM_BUTTON_WEIGHTED");
    EXPECT_STREQ(ButtonTypeToItemType(1).Text(), "ITEM_BUTTON_CUBE");
    EXPECT_STREQ(ButtonTypeToItemType(2).Text(), "ITEM_BUTTON_SPHERE");
    EXPECT_STREQ(ButtonTypeToItemType(3).Text(), "ITEM_BUTTON_WEIGHTED");

    // The input is the number written as text, not the display name, so "Companion" is unknown.
    // The fallback ITEM_CUBE_STANDARD differs from the result for "0", unlike the buttons above,
    // where both are ITEM_BUTTON_WEIGHTED.
    const std::pair<const char*, const char*> cubes[] = {
        {"0", "ITEM_CUBE_WEIGHTED"}, {"1", "ITEM_CUBE_COMPANION"}, {"2", "ITEM_CUBE_REFLECTOR"},
        {"3", "ITEM_CUBE_SPHERE"},   {"4", "ITEM_CUBE_STANDARD"},  {"", "ITEM_CUBE_STANDARD"},
        {" 1", "ITEM_CUBE_STANDARD"}, {"Companion", "ITEM_CUBE_STANDARD"},
    };
    for (const auto& [value, itemType] : cubes)
        EXPECT_STREQ(CubeTypeValueToItemType(CUtlText(value)).Text(), itemType) << '"' << value << '"';
}

}  // namespace
