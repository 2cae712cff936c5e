// Cursors through the entry object: the editor's shapes become the host
// panel's cursor codes, and cursors loaded from files pass as they are.
#include <gtest/gtest.h>

#include <vector>

#include "cellwright/host/cellwright.h"
#include "standin/game/headlessgame.h"

namespace {

class EntryCursorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Game.Bind();
        g_pCellwright->m_pHostPanel = &m_Game.Panel();
    }
    void TearDown() override { g_pCellwright->m_pHostPanel = nullptr; }

    standin::HeadlessGame m_Game;
};

TEST_F(EntryCursorTest, ShapesMapOntoHostCursorCodes)
{
    const struct
    {
        int shape;
        int hostCode;
    } cases[] = {
        {0, 2}, {1, 6}, {2, 5}, {3, 2},
        // Anything else is a loaded cursor's handle, negative ones included.
        {4, 4}, {1000, 1000}, {-1, -1}, {-7, -7},
    };
    std::vector<int> expected;
    for (const auto& c : cases)
    {
        g_pCellwright->SetCursorShape(c.shape);
        expected.push_back(c.hostCode);
    }
    EXPECT_EQ(m_Game.Panel().Cursors(), expected);
}

TEST_F(EntryCursorTest, ALoadedCursorIsShownByItsHandle)
{
    const int handle = g_pCellwright->LoadSurfaceCursor("cellwright/cursors/connect.cur");
    EXPECT_EQ(m_Game.GuiSurface().CursorFiles(), std::vector<std::string>{"cellwright/cursors/connect.cur"});
    g_pCellwright->SetCursorShape(handle);
    EXPECT_EQ(m_Game.Panel().Cursors(), std::vector<int>{handle});
}

TEST_F(EntryCursorTest, BeforeInitNoCursorIsSet)
{
    g_pCellwright->m_pHostPanel = nullptr;
    g_pCellwright->SetCursorShape(1);
    EXPECT_TRUE(m_Game.Panel().Cursors().empty());
}

}  // namespace
