/*
 * Checks a name table whose symbols are byte offsets into one growing text buffer, and the switch
 * that sends key name lookups to such a table. A lookup ignores case and keeps the spelling that
 * came first; it adds an unknown name unless told not to, in which case it gives -1. The first two
 * tests use a table of their own, while the last one changes shared routing and must put it back.
 */
#include "foundation/growablenametable.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/keyvalues.h"
#include "keel/keyvaluessystem.h"

namespace {

TEST(GrowableNameTableTest, NamesShareOneSymbolWhateverTheirCase)
{
    GrowableNameTable table;
    int first = table.GetSymbolForString("Version");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(table.GetSymbolForString("VERSION"), first);
    EXPECT_STREQ(table.GetStringForSymbol(first), "Version");
    int second = table.GetSymbolForString("AppID");
    // "Version" takes 7 bytes and its terminator one, so the next name starts at 8.
    EXPECT_EQ(second, 8) << "offsets into the one text buffer";
    EXPECT_EQ(table.GetSymbolForString("missing", false), -1);
    EXPECT_STREQ(table.GetStringForSymbol(3), "") << "not the start of a name";
    EXPECT_STREQ(table.GetStringForSymbol(-1), "");
    EXPECT_STREQ(table.GetStringForSymbol(1000), "");
}

TEST(GrowableNameTableTest, GrowsPastItsFirstBlock)
{
    GrowableNameTable table;
    // The names take 1002 to 1004 bytes each with their terminators, so the 600th starts at about
    // 601,000.
    std::string name(1000, 'k');
    int last = -1;
    for (int i = 0; i < 600; ++i)
        last = table.GetSymbolForString((name + std::to_string(i)).c_str());
    EXPECT_GT(last, GrowableNameTable::INITIAL_BYTES);
    // The first name must keep offset 0 after the buffer has grown, since symbols handed out
    // earlier stay in use.
    EXPECT_EQ(table.GetSymbolForString((name + "0").c_str(), false), 0);
    EXPECT_EQ(std::string(table.GetStringForSymbol(last)), name + "599");
}

TEST(GrowableNameTableTest, SwitchRoutesTheLookups)
{
    int hostSymbol = KeyValuesSystem()->GetSymbolForString("SwitchedName");
    EXPECT_EQ(GetKeyNameLookups().toSymbol("SwitchedName", false), hostSymbol);
    KeyValues::UseGrowableNameTable(true);
    // The growable table has its own symbols, so the name is added here rather than found under
    // the host's number.
    int tableSymbol = GetKeyNameLookups().toSymbol("SwitchedName", true);
    EXPECT_STREQ(GetKeyNameLookups().toName(tableSymbol), "SwitchedName");
    // The switch holds for the whole process; left on, later lookups would give symbols of the
    // other table.
    KeyValues::UseGrowableNameTable(false);
    EXPECT_EQ(GetKeyNameLookups().toSymbol("SwitchedName", false), hostSymbol);
}

}  // namespace
