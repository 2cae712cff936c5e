/*
 * Checks the two tables that give item properties and connection types their numbers, names and
 * defaults. Each test gets a new factory from ItemFactoryTest and first reads or builds the table
 * it needs, since nothing can be looked up before that. Lookups go from text to index and give -1
 * with a console line for an unknown name, while reads by index answer out-of-range numbers with a
 * harmless row or an empty name.
 */
#include "cellwright/items/itemtables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"

namespace {

using ItemTables = ItemFactoryTest;

// Deliberately builds neither table. Property rows then hold a visible placeholder text, while
// connection type names are simply empty.
TEST_F(ItemTables, RowsReadNotInitializedUntilTheTablesAreBuilt)
{
    for (int i = 0; i < ITEM_PROPERTY_COUNT; ++i)
    {
        const ItemPropertyInfo_t& row = Factory().GetPropertyInfo(i);
        EXPECT_STREQ(row.key.Text(), "NOT_INITIALIZED") << i;
        EXPECT_STREQ(row.instanceVariable.Text(), "NOT_INITIALIZED") << i;
        EXPECT_STREQ(row.itemFileKey.Text(), "NOT_INITIALIZED") << i;
        EXPECT_STREQ(row.defaultValue.Text(), "NOT_INITIALIZED") << i;
        EXPECT_EQ(row.flags, 0) << i;
    }
    for (int i = 0; i < CONNECTION_TYPE_COUNT; ++i)
        EXPECT_STREQ(Factory().GetConnectionTypeName(i).Text(), "") << i;
    EXPECT_EQ(Factory().FindPropertyIndex("ConnectionCount"), -1);
    EXPECT_EQ(Factory().FindConnectionTypeIndex("CONNECTION_STANDARD"), -1);
}

// The lookup uses the key of the item file, not the row's ITEM_PROPERTY_ name. Letter case and a
// trailing space both count, so "ConnectionCount " is not found.
TEST_F(ItemTables, PropertyLookUpsCompareTheItemFileKeyExactly)
{
    Factory().BuildPropertyTable();
    struct Case
    {
        const char* key;
        int property;
    } const cases[] = {
        {"ConnectionCount", 0}, {"DropperEnabled", 7},  {"StartLocked", 43},   {"HazardType", 5},
        {"BarrierType", 36},    {"connectioncount", -1}, {"", -1},             {"ConnectionCount ", -1},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so the lines compared below come from this one lookup.
        keeltest::ClearLog();
        EXPECT_EQ(Factory().FindPropertyIndex(c.key), c.property) << c.key;
        if (c.property < 0)
            EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Unrecognised property type: " + std::string(c.key)}));
        else
            EXPECT_TRUE(LogLines().empty()) << c.key;
    }
}

// A row carries separate names that cannot be derived from one another: row 43 is StartLocked in
// the item file, start_locked as instance variable and ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED as
// key. Defaults are text even where they look like numbers.
TEST_F(ItemTables, PropertyRowsCarryTheirNamesDefaultsAndEffects)
{
    Factory().BuildPropertyTable();
    struct Case
    {
        int property;
        const char* key;
        const char* instanceVariable;
        const char* defaultValue;
        // Compared as a whole number of bits: 3 has the two lowest set and -1 has all of them set.
        int flags;
    } const cases[] = {
        {0, "ITEM_PROPERTY_CONNECTION_COUNT", "connectioncount", "0", 1},
        {1, "ITEM_PROPERTY_CONNECTION_COUNT_POLARITY", "connectioncount_polarity", "0", 0},
        {7, "ITEM_PROPERTY_DROPPER_ENABLED", "", "1", -1},
        {15, "ITEM_PROPERTY_AUTO_DROP_CUBE", "disable_autodrop", "0", 0},
        {21, "ITEM_PROPERTY_QUINDLEABLE", "", "0", 0},
        {22, "ITEM_PROPERTY_INDICATOR_NAME", "indicator_name", "", 0},
        {23, "ITEM_PROPERTY_ANGLED_PANEL_ANIMATION", "animation", "ramp_45_deg_open", 0},
        {36, "ITEM_PROPERTY_BARRIER_TYPE", "", "0", 3},
        {41, "ITEM_PROPERTY_DOOR_INSTANCE_ID", "door_instance_id", "-1", 0},
        {43, "ITEM_PROPERTY_COOP_EXIT_STARTS_LOCKED", "start_locked", "0", 0},
    };
    for (const Case& c : cases)
    {
        const ItemPropertyInfo_t& row = Factory().GetPropertyInfo(c.property);
        EXPECT_STREQ(row.key.Text(), c.key);
        EXPECT_STREQ(row.instanceVariable.Text(), c.instanceVariable) << c.key;
        EXPECT_STREQ(row.defaultValue.Text(), c.defaultValue) << c.key;
        EXPECT_EQ(row.flags, c.flags) << c.key;
    }

    // Every row is found again by its own item-file key, and keys are distinct.
    std::set<std::string> keys;
    for (int i = 0; i < ITEM_PROPERTY_COUNT; ++i)
    {
        const ItemPropertyInfo_t& row = Factory().GetPropertyInfo(i);
        // Also proves the item-file keys distinct: if two rows shared one, the lookup could return
        // only one index and the other row would fail.
        EXPECT_EQ(Factory().FindPropertyIndex(row.itemFileKey), i);
        EXPECT_EQ(std::string(row.key.Text()).rfind("ITEM_PROPERTY_", 0), 0u) << i;
        keys.insert(row.key.Text());
    }
    EXPECT_EQ(keys.size(), size_t(ITEM_PROPERTY_COUNT));
    // A number outside the table reads as a row without effects.
    EXPECT_EQ(Factory().GetPropertyInfo(ITEM_PROPERTY_COUNT).flags, 0);
    EXPECT_EQ(Factory().GetPropertyInfo(-1).flags, 0);
}

// An unknown name has to print its message as well as return -1. A known one is read back by its
// index, so both directions must agree.
TEST_F(ItemTables, ConnectionTypeLookUpsCompareExactly)
{
    Factory().BuildConnectionTypeTable();
    struct Case
    {
        const char* name;
        int type;
    } const cases[] = {
        {"CONNECTION_STANDARD", 0},
        {"CONNECTION_HAZARD", 4},
        {"CONNECTION_BARRIER_ANCHOR_TO_EXTENT", 7},
        {"CONNECTION_TBEAM_POLARITY", 8},
        {"connection_tbeam_polarity", -1},
        {"", -1},
    };
    for (const Case& c : cases)
    {
        keeltest::ClearLog();
        EXPECT_EQ(Factory().FindConnectionTypeIndex(c.name), c.type) << c.name;
        if (c.type < 0)
            EXPECT_EQ(LogLines(),
                      Lines({"[QUINDLE2 CELLWRIGHT]  Unrecognised connection type: " + std::string(c.name)}));
        else
            EXPECT_STREQ(Factory().GetConnectionTypeName(c.type).Text(), c.name);
    }
    // One past the last type gives an empty name, the same answer as a table not yet built.
    EXPECT_STREQ(Factory().GetConnectionTypeName(CONNECTION_TYPE_COUNT).Text(), "");
}

}  // namespace
