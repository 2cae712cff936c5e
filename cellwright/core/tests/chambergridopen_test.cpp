// The grid an open leaves: every cell of the file's chamber takes its flags
// from the file, the cells the reset opens lose their goo, and everything
// else of a cell stays as it was.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "cellwright/core/chamberfile.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/editorworld.h"

namespace {

// A cell's flags, goo and the bytes after them up to its surfaces.
struct CellState
{
    bool flags[4];
    int32_t gooState;
    uint8_t rest[offsetof(VoxelCell_t, surfaces) - offsetof(VoxelCell_t, wallVariationFlags)];

    static CellState Of(const VoxelCell_t& cell)
    {
        CellState state;
        state.flags[0] = cell.solid;
        for (int wall = 0; wall < 3; ++wall)
            state.flags[1 + wall] = cell.quindleable[wall];
        state.gooState = cell.gooState;
        memcpy(state.rest, cell.wallVariationFlags, sizeof(state.rest));
        return state;
    }
};

std::vector<CellState> GridState()
{
    std::vector<CellState> cells;
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
                cells.push_back(CellState::Of(Chamber().CellAt(IntVector3D(x, y, z))));
    return cells;
}

// Random flags, goo and bytes after them in every cell.
void ScrambleCells(unsigned seed)
{
    std::mt19937 random(seed);
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
            {
                VoxelCell_t& cell = Chamber().CellAt(IntVector3D(x, y, z));
                cell.solid = random() & 1;
                for (bool& quindleable : cell.quindleable)
                    quindleable = random() & 1;
                cell.gooState = int32_t(random() % 3);
                uint8_t rest[sizeof(CellState::rest)];
                for (uint8_t& byte : rest)
                    byte = uint8_t(random());
                // Variants and shading codes only ever hold small numbers, but
                // any byte shows whether the open wrote it.
                memcpy(cell.wallVariationFlags, rest, sizeof(rest));
            }
}

class ChamberGridOpen : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        m_Folder.Files().AddSearchPath(m_Folder.Root(), "MOD");
        EditorWorldTest::SetUp();
    }

    std::string Path() const { return m_Folder.Root() + "/grid.jqc"; }

    GameFolder m_Folder;
};

// The largest chamber, whose far layers the reset leaves alone, and a small
// one with cells outside the file.
TEST_F(ChamberGridOpen, CellsTakeTheFilesFlagsTheResetDrainsTheirGooAndTheRestStays)
{
    for (const IntVector3D& size : {IntVector3D(25, 25, 25), IntVector3D(17, 6, 4)})
    {
        SCOPED_TRACE(testing::Message() << size.x << " " << size.y << " " << size.z);
        ScrambleCells(1);
        Chamber().SetChamberSize(size);
        ASSERT_TRUE(Chamber().WriteFile(CUtlText(Path().c_str())));
        const std::vector<CellState> written = GridState();
        ScrambleCells(2);
        const std::vector<CellState> before = GridState();

        ASSERT_TRUE(Chamber().ReadFile(CUtlText(Path().c_str())));
        const std::vector<CellState> after = GridState();
        size_t at = 0;
        for (int x = 0; x < kVoxelGridCells; ++x)
            for (int y = 0; y < kVoxelGridCells; ++y)
                for (int z = 0; z < kVoxelGridCells; ++z, ++at)
                {
                    SCOPED_TRACE(testing::Message() << "cell " << x << " " << y << " " << z);
                    const bool inFile = x <= size.x && y <= size.y && z <= size.z;
                    const bool reset = x < kMaxChamberSize && y < kMaxChamberSize && z < kMaxChamberSize;
                    for (int flag = 0; flag < 4; ++flag)
                    {
                        const bool expected = inFile ? written[at].flags[flag]
                                                     : (flag == 0 && reset ? false : before[at].flags[flag]);
                        ASSERT_EQ(after[at].flags[flag], expected) << "flag " << flag;
                    }
                    ASSERT_EQ(after[at].gooState, reset ? kGooNone : before[at].gooState);
                    ASSERT_EQ(memcmp(after[at].rest, before[at].rest, sizeof(after[at].rest)), 0);
                }
    }
}

}  // namespace
