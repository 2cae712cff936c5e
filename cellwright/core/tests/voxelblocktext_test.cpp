// The voxel rows of a chamber file read straight from its text: every row
// of the writer's form, and the blocks that leave that form read as the
// tree would read them or left to the tree.
#include "cellwright/core/voxelblocktext.h"

#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>

#include "cellwright/core/chamberfile.h"
#include "foundation/keyvalues_textwriter.h"
#include "foundation/utlbuffer.h"

namespace {

// What comes before the voxel block in a written file.
std::string WrittenHead()
{
    return std::string("\"") + kChamberFileRootKey + "\"\n{\n\t\"AppID\"\t\t\"" + std::to_string(kChamberFileAppID) +
           "\"\n\t\"Version\"\t\t\"" + std::to_string(kChamberFileVersion) + "\"\n\t\"ChamberSize\"\t\t\"1 1 1\"\n";
}

// A file's text with the voxel block of flags as the writer writes it, then
// tail and the root's "}".
std::string WrittenFile(const IntVector3D& size, const VoxelFlagBits& flags, const std::string& tail)
{
    CUtlBuffer buffer;
    KeyValuesTextWriter out(buffer, kChamberFileEscapes);
    WriteVoxelBlock(out, size, flags);
    EXPECT_TRUE(out.Finish());
    const std::string block(static_cast<const char*>(buffer.Base()), size_t(buffer.TellPut()));
    return WrittenHead() + block + tail + "}\n";
}

// Random flags for the cells of size, every other bit clear.
VoxelFlagBits RandomFlags(const IntVector3D& size, unsigned seed)
{
    std::mt19937 random(seed);
    VoxelFlagBits flags;
    memset(&flags, 0, sizeof(flags));
    const uint32_t cells = size.x >= 31 ? UINT32_MAX : (uint32_t(1) << (size.x + 1)) - 1;
    for (int z = 0; z <= size.z; ++z)
        for (int y = 0; y <= size.y; ++y)
            for (uint32_t& row : flags.bits[z][y])
                row = uint32_t(random()) & cells;
    return flags;
}

struct TakenBlock
{
    bool taken = false;
    VoxelFlagBits rows;
    std::string left;  // the text the tree reads then
};

TakenBlock Take(std::string text)
{
    TakenBlock result;
    memset(&result.rows, 0xA5, sizeof(result.rows));  // every bit must be written
    char* start = &text[0];
    size_t length = text.size();
    result.taken = TakeWrittenVoxelBlock(start, length, result.rows);
    result.left.assign(start, length);
    return result;
}

void ExpectSameRows(const VoxelFlagBits& actual, const VoxelFlagBits& expected)
{
    for (int z = 0; z <= kMaxChamberSize; ++z)
        for (int y = 0; y <= kMaxChamberSize; ++y)
            for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
                ASSERT_EQ(actual.bits[z][y][flag], expected.bits[z][y][flag]) << "z " << z << " y " << y << " flag "
                                                                               << flag;
}

// The items part of a file, enough text after the voxel block for any read ahead.
const std::string kItemsTail = "\t\"Items\"\n\t{\n" + std::string(300, '\t') + "\n\t}\n";

// Every size of chamber, the voxel block last in the file or followed by
// more: each row reads back as written, every other row clear, and the tree
// is left the text around an empty voxel block.
TEST(WrittenVoxelBlock, EveryRowReadsBackAsWritten)
{
    const IntVector3D sizes[] = {IntVector3D(0, 0, 0),   IntVector3D(25, 25, 25), IntVector3D(15, 9, 2),
                                 IntVector3D(16, 10, 3), IntVector3D(3, 25, 0),   IntVector3D(25, 0, 6)};
    for (const IntVector3D& size : sizes)
        for (const std::string& tail : {std::string(), kItemsTail})
        {
            SCOPED_TRACE(testing::Message() << size.x << " " << size.y << " " << size.z
                                            << (tail.empty() ? " last" : " before items"));
            const VoxelFlagBits flags = RandomFlags(size, unsigned(size.x * 676 + size.y * 26 + size.z));
            const TakenBlock taken = Take(WrittenFile(size, flags, tail));
            ASSERT_TRUE(taken.taken);
            ExpectSameRows(taken.rows, flags);
            EXPECT_EQ(taken.left, WrittenHead() + "\t\"Voxels\"\n\t{}\n" + tail + "}\n");
        }
}

// A text change inside one block past the first, which the blocks before it
// do not share, and how it changes that block's rows.
struct BlockChange
{
    const char* name;
    const char* from;  // the text changed, first found from the block's name
    const char* to;
    bool taken;  // false: the file is left to the tree
    int y;       // the row whose bits change, or -1
    uint32_t rowBits;
};

std::string ChangedInBlock(std::string text, const std::string& flagBlock, int z, const BlockChange& change)
{
    const size_t flagAt = text.find("\"" + flagBlock + "\"");
    const size_t blockAt = text.find("\"Z" + std::to_string(z) + "\"", flagAt);
    const size_t at = text.find(change.from, blockAt);
    EXPECT_NE(at, std::string::npos) << change.from;
    return text.replace(at, strlen(change.from), change.to);
}

TEST(WrittenVoxelBlock, ABlockOutOfTheWritersFormReadsAsTheTreeReadsIt)
{
    const IntVector3D size(5, 3, 4);
    VoxelFlagBits flags;
    memset(&flags, 0, sizeof(flags));
    for (int z = 0; z <= size.z; ++z)
        for (int y = 0; y <= size.y; ++y)
            for (int flag = 0; flag < kVoxelFlagBlockCount; ++flag)
                flags.bits[z][y][flag] = 0x25;  // "f101001"
    const BlockChange changes[] = {
        {"as written", "\"Y2\"", "\"Y2\"", true, -1, 0},
        {"a row with a cell that is no digit", "\"f101001\"", "\"f121001\"", false, -1, 0},
        {"a row one cell short", "\"Y2\"\t\t\"f101001\"", "\"Y2\"\t\t\"f10100\"", true, 2, 0x05},
        {"a row one cell longer", "\"Y1\"\t\t\"f101001\"", "\"Y1\"\t\t\"f1010011\"", true, 1, 0x65},
        {"a row without cells", "\"Y0\"\t\t\"f101001\"", "\"Y0\"\t\t\"f\"", true, 0, 0},
        {"a row with another prefix", "\"Y0\"\t\t\"f101001\"", "\"Y0\"\t\t\"g101001\"", false, -1, 0},
        {"a blank more before a row", "\n\t\t\t\t\"Y1\"", "\n\t\t\t\t \"Y1\"", true, -1, 0},
        {"a line break as CR LF", "\n\t\t\t\t\"Y1\"", "\r\n\t\t\t\t\"Y1\"", true, -1, 0},
        {"the block's top row left out", "\n\t\t\t\t\"Y3\"\t\t\"f101001\"", "", true, 3, 0},
        {"the block's closing brace on the last row's line", "\"\n\t\t\t}", "\" }", true, -1, 0},
        {"a row named otherwise", "\"Y1\"", "\"Y01\"", false, -1, 0},
        {"the block opened on its name's line", "\"Z2\"\n\t\t\t{", "\"Z2\" {", true, -1, 0},
        {"the block named otherwise", "\"Z2\"", "\"Z02\"", false, -1, 0},
    };
    const std::string written = WrittenFile(size, flags, kItemsTail);
    for (const BlockChange& change : changes)
        for (const char* flagBlock : {"Solid", "Quindle1"})
        {
            SCOPED_TRACE(std::string(change.name) + " in " + flagBlock);
            const int z = 2;
            const TakenBlock taken = Take(ChangedInBlock(written, flagBlock, z, change));
            ASSERT_EQ(taken.taken, change.taken);
            if (!change.taken)
                continue;
            VoxelFlagBits expected = flags;
            const int flag = strcmp(flagBlock, "Solid") == 0 ? 0 : 2;
            if (change.y >= 0)
                expected.bits[z][change.y][flag] = change.rowBits;
            ExpectSameRows(taken.rows, expected);
        }
}

// The blocks are read in the layout of the first one: a first block with
// fewer rows than the others leaves each block its own rows.
TEST(WrittenVoxelBlock, BlocksLaidOutUnlikeTheFirstReadRowByRow)
{
    const IntVector3D size(20, 12, 3);
    const VoxelFlagBits flags = RandomFlags(size, 7);
    std::string text = WrittenFile(size, flags, kItemsTail);
    const size_t topRow = text.find("\n\t\t\t\t\"Y12\"");
    text.erase(topRow, text.find('\n', topRow + 1) - topRow);
    const TakenBlock taken = Take(text);
    ASSERT_TRUE(taken.taken);
    VoxelFlagBits expected = flags;
    expected.bits[0][12][0] = 0;
    ExpectSameRows(taken.rows, expected);
}

}  // namespace
