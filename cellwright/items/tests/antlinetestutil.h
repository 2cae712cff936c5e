// Shared set-up of the antline tests: the editor clock standing still (so a
// frame's budget never runs out unless a test steps the clock), definitions
// read from text, items on the floor facing +x, and the editor's ticks that
// build the item grid and the wall graph and run route searches.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemtables.h"
#include "foundation/utlbuffer.h"
#include "standin/keel/testcontrol.h"

namespace antlinetest {

// Senders send toward +x from row 3 of their floor, receivers take it
// from -x; ITEM_TIMED waits 3 seconds, ITEM_UNTIMED 0.
inline constexpr const char* kDisplayDefinitions = R"(ItemData
{
    Item
    {
        Type ITEM_TIMED
        Properties { TimerDelay { DefaultValue 3 } }
        Exporting { TargetName "button" ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } } }
    }
    Item
    {
        Type ITEM_UNTIMED
        Properties { TimerDelay { DefaultValue 0 } }
        Exporting { TargetName "switch" ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } } }
    }
    Item { Type ITEM_PLAIN Exporting { TargetName "plain" ConnectionPoints { Point { Pos "7 3 0" Dir "-1 0 0" SignageOffset "7 1 0" } } } }
    Item { Type ITEM_DOOR Exporting { ConnectionPoints { Point { Pos "0 3 0" Dir "1 0 0" SignageOffset "0 5 0" } } } }
    Item { Type ITEM_EXIT_DOOR }
    Item { Type ITEM_COOP_EXIT_DOOR }
    Item { Type ITEM_DROPPER_CUBE }
    Item { Type ITEM_INDICATOR_PANEL Properties { IsTimer { DefaultValue 0 } TimerDelay { DefaultValue 0 } } }
    Item { Type ITEM_INDICATOR_PANEL_TIMER Properties { IsTimer { DefaultValue 0 } TimerDelay { DefaultValue 0 } } }
})";

inline void StartEditorClock()
{
    keeltest::UseManualClock(100.0);
    g_flEditorTime = 1.0;
    g_flEditorFrameDelta = 0.1;
}

inline void StopEditorClock()
{
    keeltest::UseRealClock();
    g_flEditorTime = 0.0;
    g_flEditorFrameDelta = 0.0;
}

inline void ReadDefinitions(const char* text)
{
    g_EditorItemFactory.BuildPropertyTable();
    g_EditorItemFactory.BuildConnectionTypeTable();
    CUtlBuffer buffer;
    buffer.WriteBytes(text, int(strlen(text)));
    g_EditorItemFactory.ReadItemDefinitions(buffer);
}

inline CEditorItemBase* Create(const char* type, const IntVector3D& voxel)
{
    IntVector3D angles;
    IntAxesToAngles(IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), angles);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(type, voxel, angles);
    EXPECT_NE(item, nullptr) << type;
    return item;
}

inline CEditorItemConnectionAntLine* Connect(CEditorItemBase* sender, CEditorItemBase* receiver)
{
    return static_cast<CEditorItemConnectionAntLine*>(
        g_EditorItemFactory.CreateConnection(sender, receiver, CONNECTION_STANDARD, false, false));
}

// The item grid and then the wall graph, as the editor's ticks build them.
inline void BuildWorld()
{
    g_VoxelTestChamber.ClearSmallGrid();
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        g_EditorItemFactory.GetItem(i)->RefreshAndAddToVoxelGrid();
    g_VoxelTestChamber.MarkGeometryChanged();
    for (int tick = 0; tick < 10000 && !g_VoxelTestChamber.IsSurfacePassDone(2); ++tick)
    {
        g_flEditorTime += 0.01;
        g_VoxelTestChamber.UpdateSurfaceCache();
    }
    EXPECT_TRUE(g_VoxelTestChamber.IsSurfacePassDone(2));
}

// Frames of Update until the search has ended; the number of frames.
inline int RunSearch(CEditorItemConnection* connection, int maxFrames = 10000)
{
    int frames = 0;
    while (connection->NeedsUpdate() && frames < maxFrames)
    {
        g_flEditorTime += 0.01;
        connection->Update();
        ++frames;
    }
    EXPECT_FALSE(connection->NeedsUpdate());
    return frames;
}

// BuildWorld, then every connection's search to its end.
inline void SettleRoutes()
{
    BuildWorld();
    for (int i = 0; i < g_EditorItemFactory.GetConnectionCount(); ++i)
        RunSearch(g_EditorItemFactory.GetConnection(i));
}

// A test fixture on Base whose editor clock stands still and whose item
// manager has read the definitions.
template <class Base>
class ClockedFixture : public Base
{
protected:
    explicit ClockedFixture(const char* definitions) : m_pDefinitions(definitions) {}
    void SetUp() override
    {
        Base::SetUp();
        StartEditorClock();
        ReadDefinitions(m_pDefinitions);
    }
    void TearDown() override
    {
        StopEditorClock();
        Base::TearDown();
    }

private:
    const char* m_pDefinitions;
};

}  // namespace antlinetest
