// The rail platform and its four handles over the project's item
// definitions, driven through recorded moves as the viewport drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <regex>
#include <tuple>
#include <vector>
#include <string>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/itemclasses/itemrailplatform.h"
#include "cellwright/itemclasses/itemrailplatformextent.h"
#include "cellwright/itemclasses/tests/handletestutil.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/itemtables.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "foundation/tests/gamefolder.h"
#include "tests/support/editorworld.h"
#include "tests/support/fixturefile.h"

namespace {

CEditorActionManager& Manager() { return *CEditorActionManager::GetInstance(); }
CEditorItemFactory& Factory() { return g_EditorItemFactory; }

const IntVector3D kUp(0, 0, 1);
const IntVector3D kEast(1, 0, 0);
const IntVector3D kNorth(0, 1, 0);

using Distances = std::array<int, CItemRailPlatform::kExtentCount>;

// The viewport's drag of a handle onto a voxel.
void DragTo(CEditorItemBase* item, const IntVector3D& voxel)
{
    CMoveObject* move = new CMoveObject(item, true);
    item->PlaceOnSurface(voxel, item->GetUpVector());
    move->CaptureEnd();
    Manager().RecordAction(move);
    Manager().FlushBatches();
}

Distances DistancesOf(const CItemRailPlatform* platform)
{
    Distances distances{-99, -99, -99, -99};
    platform->ComputeExtentDistances(distances.data(), platform->GetVoxelPosition());
    return distances;
}

class RailPlatform : public FreshExportIdsTest<EditorWorldTest>
{
protected:
    void SetUp() override
    {
        FreshExportIdsTest<EditorWorldTest>::SetUp();
        // A floor slab at z 0 to lay rails on.
        editorworld::ResetChamber(IntVector3D(10, 10, 6));
        editorworld::SetFloorSlab(10, 10);
        ReadProjectDefinitions(Factory());
    }

    CItemRailPlatform* AddPlatform(const IntVector3D& voxel, const IntVector3D& forward = kNorth,
                                   const IntVector3D& up = kUp)
    {
        return AddPlacedFromPalette<CItemRailPlatform>("ITEM_RAIL_PLATFORM", voxel, forward, up);
    }

    // The handle of the platform whose forward points that way.
    static CItemRailPlatformExtent* HandleToward(const CItemRailPlatform* platform, const IntVector3D& direction)
    {
        for (int i = 0; i < CItemRailPlatform::kExtentCount; ++i)
            if (platform->GetExtent(i)->GetForwardVector() == direction)
                return platform->GetExtent(i);
        ADD_FAILURE() << "no handle toward that direction";
        return nullptr;
    }

    struct Exported
    {
        std::string start, distance, direction;
    };
    static Exported Export(CItemRailPlatform* platform)
    {
        platform->PrepareForExport();
        return {platform->GetPropertyValue(ITEM_PROPERTY_RAIL_STARTING_POSITION).Text(),
                platform->GetPropertyValue(ITEM_PROPERTY_RAIL_TRAVEL_DISTANCE).Text(),
                platform->GetPropertyValue(ITEM_PROPERTY_RAIL_TRAVEL_DIRECTION).Text()};
    }
};

TEST_F(RailPlatform, ANewPlatformHasFourQuarterTurnedHandlesOnItsVoxelAndNoRail)
{
    const IntVector3D v(4, 4, 1);
    CItemRailPlatform* platform = AddPlatform(v);
    EXPECT_EQ(Factory().GetItemCount(), 5);
    ASSERT_TRUE(platform->IsComplete());
    EXPECT_TRUE(platform->IsFullyFormed());
    ASSERT_EQ(platform->GetOutputConnections().Count(), 4);
    IntVector3D forward = platform->GetForwardVector();
    for (int i = 0; i < CItemRailPlatform::kExtentCount; ++i)
    {
        CItemRailPlatformExtent* handle = platform->GetExtent(i);
        EXPECT_EQ(platform->GetOutputConnections()[i]->GetType(), CONNECTION_BARRIER_ANCHOR_TO_EXTENT);
        EXPECT_EQ(handle->GetPlatform(), platform);
        EXPECT_EQ(handle->GetVoxelPosition(), v);
        EXPECT_EQ(handle->GetUpVector(), kUp);
        EXPECT_TRUE(handle->IsFullyFormed());
        // Each handle is a quarter turn on from the one before.
        if (i > 0)
        {
            EXPECT_EQ(handle->GetForwardVector().Dot(forward), 0) << i;
        }
        forward = handle->GetForwardVector();
    }
    EXPECT_EQ(platform->GetExtent(0)->GetForwardVector(), platform->GetForwardVector());
    EXPECT_EQ(platform->GetExtent(2)->GetForwardVector(), platform->GetForwardVector() * -1);
    EXPECT_EQ(platform->GetTravelAxis(), IntVector3D());
    EXPECT_EQ(DistancesOf(platform), (Distances{0, 0, 0, 0}));

    // Without a rail the travel values stay as they were.
    const Exported values = Export(platform);
    EXPECT_EQ(values.start, "0");
    EXPECT_EQ(values.distance, "0");
    EXPECT_EQ(values.direction, "1");
    EXPECT_EQ(platform->GetOccupiedVoxels().Count(), 3);
}

TEST_F(RailPlatform, TheRailGivesTheStartTheTravelDistanceAndTheDirectionTowardTheFartherEnd)
{
    struct Case
    {
        int right, left;  // how far each handle is pulled out
        const char *start, *distance, *direction;
    };
    // Travel toward the platform's right is "0 270 0", toward its left "0 90 0".
    const Case cases[] = {
        {3, 0, "0", "384", "0 270 0"},
        {1, 2, "0.333333", "384", "0 90 0"},
        {2, 1, "0.333333", "384", "0 270 0"},
        {1, 1, "0.5", "256", "0 90 0"},
        {0, 3, "0", "384", "0 90 0"},
    };
    CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
    const IntVector3D right = platform->GetRightVector();
    for (const Case& c : cases)
    {
        HandleToward(platform, right)->OrientToSurface(platform->GetVoxelPosition() + right * c.right, kUp);
        HandleToward(platform, right * -1)->OrientToSurface(platform->GetVoxelPosition() - right * c.left, kUp);
        const Exported values = Export(platform);
        EXPECT_EQ(values.start, c.start) << c.right << "," << c.left;
        EXPECT_EQ(values.distance, c.distance) << c.right << "," << c.left;
        EXPECT_EQ(values.direction, c.direction) << c.right << "," << c.left;
        EXPECT_NE(platform->GetTravelAxis().Dot(right), 0);
    }
    // Along the platform's own forward the direction is "0 0 0" or "0 180 0".
    CItemRailPlatform* other = AddPlatform(IntVector3D(7, 2, 1));
    const IntVector3D ahead = IntVector3D(7, 2, 1) + other->GetForwardVector() * 3;
    HandleToward(other, other->GetForwardVector())->OrientToSurface(ahead, kUp);
    EXPECT_EQ(Export(other).direction, "0 0 0");
}

TEST_F(RailPlatform, AHandleMovesOutwardOverFloorOnlyAndStopsAtWallsAndGaps)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(2, 4, 1));
    CItemRailPlatformExtent* east = HandleToward(platform, kEast);

    // A gap in the floor at x 6: the rail ends over the last floor voxel.
    editorworld::SetSolid(IntVector3D(6, 4, 0), false);
    DragTo(east, IntVector3D(8, 4, 1));
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(5, 4, 1));

    // Targets behind the platform or off the handle's line are ignored.
    DragTo(east, IntVector3D(1, 4, 1));
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(5, 4, 1));
    DragTo(east, IntVector3D(4, 5, 1));
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(5, 4, 1));

    // A wall in the way clamps the target to the voxel before it.
    editorworld::SetSolid(IntVector3D(4, 4, 1), true);
    DragTo(east, IntVector3D(5, 4, 1));
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(3, 4, 1));

    // The rail's voxels are reserved: three records per voxel.
    platform->InvalidateOccupiedVoxels();
    EXPECT_EQ(platform->GetOccupiedVoxels().Count(), 6);
}

TEST_F(RailPlatform, MovingAndTurningThePlatformCarriesTheRailAndUndoRestoresIt)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
    const Distances pulled{0, 2, 0, 1};
    platform->SetExtentDistances(pulled.data(), false);
    ASSERT_EQ(DistancesOf(platform), pulled);

    Place(platform, IntVector3D(5, 5, 1), kNorth, kUp);
    EXPECT_EQ(DistancesOf(platform), pulled);

    // A quarter turn (nine handle steps) moves each distance one handle on.
    platform->ApplyHandlePosition(9);
    Manager().FlushBatches();
    EXPECT_EQ(DistancesOf(platform), (Distances{2, 0, 1, 0}));
    // Handle steps between quarter turns leave the platform as it is.
    const IntVector3D angles = platform->GetAngles();
    platform->ApplyHandlePosition(4);
    Manager().FlushBatches();
    EXPECT_EQ(platform->GetAngles(), angles);
    EXPECT_EQ(DistancesOf(platform), (Distances{2, 0, 1, 0}));

    Manager().Undo();
    EXPECT_EQ(DistancesOf(platform), pulled);
    EXPECT_EQ(platform->GetVoxelPosition(), IntVector3D(5, 5, 1));
}

TEST_F(RailPlatform, SwitchingOscillationOffPullsEveryHandleBackInOneUndoStep)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
    DragTo(HandleToward(platform, kEast), IntVector3D(7, 4, 1));
    DragTo(HandleToward(platform, kEast * -1), IntVector3D(2, 4, 1));
    const Distances pulled = DistancesOf(platform);

    platform->SetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE, CUtlText("0"), true);
    Manager().FlushBatches();
    EXPECT_EQ(DistancesOf(platform), (Distances{0, 0, 0, 0}));
    // Switching it back on leaves the handles where they are.
    platform->SetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE, CUtlText("1"), true);
    Manager().FlushBatches();
    EXPECT_EQ(DistancesOf(platform), (Distances{0, 0, 0, 0}));

    Manager().Undo();
    EXPECT_EQ(DistancesOf(platform), pulled);
}

TEST_F(RailPlatform, HandlesApartOnTwoAxesCountAsNoRail)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
    // As a chamber file may hold them: the west handle off its own line.
    Place(HandleToward(platform, kEast), IntVector3D(6, 4, 1), kEast, kUp);
    CItemRailPlatformExtent* west = HandleToward(platform, kEast * -1);
    Place(west, IntVector3D(3, 6, 1), kEast * -1, kUp);

    IntVector3D low(9, 9, 9);
    IntVector3D high(9, 9, 9);
    platform->PrepareForExport();
    platform->GetRailEnds(low, high);
    EXPECT_EQ(low, high);
    const Exported values = Export(platform);
    EXPECT_EQ(values.distance, "0");
}

TEST_F(RailPlatform, DeletingThePlatformRemovesItsHandlesAndUndoBringsAllFiveBack)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
    const Distances pulled{0, 1, 0, 2};
    platform->SetExtentDistances(pulled.data(), false);
    Manager().RecordAction(new CAddObject(false, platform));
    Manager().FlushBatches();
    EXPECT_EQ(Factory().GetItemCount(), 0);

    Manager().Undo();
    EXPECT_EQ(Factory().GetItemCount(), 5);
    EXPECT_TRUE(platform->IsComplete());
    EXPECT_EQ(DistancesOf(platform), pulled);
}

TEST_F(RailPlatform, AntlinePointsRingTheRailAndTurnOntoWallsAndRoundFloorEdges)
{
    // A wall east of the platform's voxel and no floor west of it.
    const IntVector3D v(4, 4, 1);
    editorworld::SetSolid(v + kEast, true);
    editorworld::SetSolid(v - kEast - kUp, false);
    CItemRailPlatform* platform = AddPlatform(v);
    platform->BuildConnectionPoints();
    const CUtlDynArray<ItemConnectionPoint_t>& points = platform->GetConnectionPoints()[0];
    // Without a rail each handle's outer end gives four points round the platform.
    ASSERT_EQ(points.Count(), 16);
    const float floorZ = VoxelFaceCenter(v, kUp).z;
    int onWall = 0, roundEdge = 0, onFloor = 0;
    for (int i = 0; i < points.Count(); ++i)
    {
        const ItemConnectionPoint_t& p = points[i];
        EXPECT_EQ(p.exitDirection, p.direction);
        EXPECT_EQ(p.exitVoxel, p.voxel);
        const QVector3D back = p.position - ToQVector3D(p.direction) * 0.375f;
        EXPECT_FLOAT_EQ(p.exitPosition.x, back.x);
        EXPECT_FLOAT_EQ(p.exitPosition.z, back.z);
        if (p.direction == kUp * -1)
        {
            ++onWall;
            EXPECT_EQ(p.voxel, v);
            EXPECT_EQ(p.face, OrientationFromNormal(kEast * -1));
            EXPECT_FLOAT_EQ(p.position.z, floorZ + 0.0625f);
        }
        else if (p.direction == kUp)
        {
            ++roundEdge;
            EXPECT_EQ(p.voxel, v - kEast - kUp);
            EXPECT_EQ(p.face, OrientationFromNormal(kEast * -1));
            EXPECT_FLOAT_EQ(p.position.z, floorZ - 0.0625f);
        }
        else
        {
            ++onFloor;
            EXPECT_EQ(p.face, OrientationFromNormal(kUp));
            EXPECT_EQ(p.voxel, v - p.direction);
        }
    }
    EXPECT_EQ(onWall, 4);
    EXPECT_EQ(roundEdge, 4);
    EXPECT_EQ(onFloor, 8);

    // A rail adds points down both of its sides: two voxels give 16 more.
    DragTo(HandleToward(platform, kNorth), v + kNorth * 2);
    platform->BuildConnectionPoints();
    EXPECT_EQ(platform->GetConnectionPoints()[0].Count(), 32);
}

TEST_F(RailPlatform, OnlyAWallPlatformWithItsTopUpAnswersForItsVoxelAndTheDistanceIsAlwaysWritten)
{
    // On the wall x = 0, its forward pointing down.
    const IntVector3D onWall(1, 4, 3);
    CItemRailPlatform* wall = AddPlatform(onWall, kUp * -1, kEast);
    const IntVector3D onFloor(6, 6, 1);
    CItemRailPlatform* floor = AddPlatform(onFloor);
    struct Case
    {
        const char* name;
        CItemRailPlatform* platform;
        IntVector3D voxel;
        int flags;
        bool answers;
    };
    const Case cases[] = {
        {"wall platform, its voxel, solid traces", wall, onWall, COLLIDE_SOLID, true},
        {"wall platform, among other flags", wall, onWall, COLLIDE_SOLID | COLLIDE_GLASS, true},
        {"wall platform, no solid bit", wall, onWall, COLLIDE_GLASS | COLLIDE_GRATING, false},
        {"wall platform, the voxel above", wall, onWall + kUp, COLLIDE_SOLID, false},
        {"floor platform", floor, onFloor, COLLIDE_SOLID, false},
    };
    for (const Case& c : cases)
    {
        float distance = -1.0f;
        EXPECT_EQ(c.platform->TestChamberEdit(c.voxel, c.voxel - kUp, &distance, c.flags), c.answers) << c.name;
        EXPECT_EQ(distance, 0.0f) << c.name;
    }

    // The anchor search reads a defined distance for a cube over either.
    CEditorItemBase* cube = Factory().CreateItemByType(CUtlText("ITEM_CUBE"), onWall, IntVector3D());
    ASSERT_NE(cube, nullptr);
    float distance = -1.0f;
    EXPECT_TRUE(cube->FindAnchorItem(&distance));
    EXPECT_EQ(distance, 0.0f);
    Place(cube, onFloor + kUp, kNorth, kUp);
    EXPECT_FALSE(cube->FindAnchorItem(&distance));
}

TEST_F(RailPlatform, APlatformThatWouldNeverMoveWarnsAndOneUnderGooShowsTheGooError)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
    struct Case
    {
        const char *oscillate, *startActive;
        bool input, unpowered;
    };
    const Case cases[] = {
        {"1", "1", false, false}, {"0", "1", false, true}, {"1", "0", false, true},
        {"0", "0", false, true},  {"0", "0", true, false},
    };
    CEditorItemBase* button =
        Factory().CreateItemByType(CUtlText("ITEM_BUTTON_FLOOR"), IntVector3D(1, 1, 1), IntVector3D());
    ASSERT_NE(button, nullptr);
    for (const Case& c : cases)
    {
        platform->SetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE, CUtlText(c.oscillate), false);
        platform->SetPropertyValue(ITEM_PROPERTY_RAIL_START_ACTIVE, CUtlText(c.startActive), false);
        if (c.input)
            Factory().CreateConnection(button, platform, CONNECTION_STANDARD, false, true);
        platform->UpdateErrorState();
        EXPECT_EQ(platform->HasErrorFlag(ITEM_ERROR_UNPOWERED), c.unpowered)
            << c.oscillate << c.startActive << c.input;
    }

    // Goo over the platform alone is not enough while its rail is clear of it.
    DragTo(HandleToward(platform, kEast), IntVector3D(6, 4, 1));
    g_VoxelTestChamber.CellAt(IntVector3D(4, 4, 2)).gooState = kGooFilled;
    platform->UpdateErrorState();
    EXPECT_FALSE(platform->HasErrorFlag(ITEM_ERROR_IN_GOO));
    for (const int x : {5, 6})
        g_VoxelTestChamber.CellAt(IntVector3D(x, 4, 2)).gooState = kGooFilled;
    platform->UpdateErrorState();
    EXPECT_TRUE(platform->HasErrorFlag(ITEM_ERROR_IN_GOO));
}

TEST_F(RailPlatform, AHandleBeyondANewWallFallsBackAsOneUndoableMoveButNotWhileUndoReplays)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(2, 4, 1));
    CItemRailPlatformExtent* east = HandleToward(platform, kEast);
    DragTo(east, IntVector3D(7, 4, 1));

    // Undoing a chamber edit re-anchors the items: the handle's own recorded
    // moves put it back, so nothing slides and nothing is recorded.
    Manager().RecordAction(new CReanchorOnReplay(east));
    Manager().FlushBatches();
    editorworld::SetSolid(IntVector3D(6, 4, 1), true);
    Manager().Undo();
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(7, 4, 1));

    Manager().Clear();
    east->UpdateAnchorOffset();
    Manager().FlushBatches();
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(5, 4, 1));
    EXPECT_EQ(Manager().GetUndoCount(), 1);
    Manager().Undo();
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(7, 4, 1));
    Manager().Redo();
    EXPECT_EQ(east->GetVoxelPosition(), IntVector3D(5, 4, 1));
}

// A scripted edit, each step its own undo step: every undo and redo gives
// back the platforms with their handles where they were.
TEST_F(RailPlatform, UndoAndRedoOfAScriptedEditRestoreThePlatformsAndTheirRails)
{
    struct Platform
    {
        IntVector3D voxel, angles;
        Distances distances;
        bool operator<(const Platform& other) const
        {
            return std::make_tuple(voxel.x, voxel.y, voxel.z) <
                   std::make_tuple(other.voxel.x, other.voxel.y, other.voxel.z);
        }
        bool operator==(const Platform& other) const
        {
            return voxel == other.voxel && angles == other.angles && distances == other.distances;
        }
    };
    struct State
    {
        int items;
        std::vector<Platform> platforms;
        bool operator==(const State& other) const { return items == other.items && platforms == other.platforms; }
    };
    const std::function<State()> take = [] {
        State state{Factory().GetItemCount(), {}};
        CUtlDynArray<CEditorItemBase*> platforms;
        Factory().CollectItemsOfType(CUtlText("ITEM_RAIL_PLATFORM"), platforms);
        for (int i = 0; i < platforms.Count(); ++i)
        {
            const auto* platform = dynamic_cast<const CItemRailPlatform*>(platforms[i]);
            state.platforms.push_back({platform->GetVoxelPosition(), platform->GetAngles(), DistancesOf(platform)});
        }
        // Undone deletions bring items back at the end of the list.
        std::sort(state.platforms.begin(), state.platforms.end());
        return state;
    };
    CItemRailPlatform* platform = nullptr;
    const std::vector<std::function<void()>> steps = {
        [&] { platform = AddPlatform(IntVector3D(4, 4, 1)); },
        [&] { DragTo(HandleToward(platform, kEast), IntVector3D(6, 4, 1)); },
        [&] { DragTo(HandleToward(platform, kEast * -1), IntVector3D(3, 4, 1)); },
        [&] {
            // A quarter turn as the viewport records it: the new handle
            // position inside a move of the platform.
            platform->OnDragStart();
            auto* move = new CMoveObject(platform, true);
            Manager().RecordAction(new CSetConfig(platform, 9));
            move->CaptureEnd();
            Manager().RecordAction(move);
            platform->OnPlaced();
            Manager().FlushBatches();
        },
        [&] { Place(platform, IntVector3D(5, 6, 1), platform->GetForwardVector(), kUp); },
        [&] {
            auto* copy = dynamic_cast<CItemRailPlatform*>(Factory().CopyItem(platform));
            ASSERT_NE(copy, nullptr);
            Place(copy, IntVector3D(2, 2, 1), kNorth, kUp);
            copy->OnPlaced();
            Manager().FlushBatches();
        },
        [&] {
            Manager().RecordAction(new CAddObject(false, platform));
            Manager().FlushBatches();
        },
    };
    const std::vector<State> history = ExpectScriptUndoesAndRedoes(steps, take);
    // Before the deletion: two platforms with a rail of 3 each, five items apiece.
    const State& copied = history[history.size() - 2];
    EXPECT_EQ(copied.items, 10);
    ASSERT_EQ(copied.platforms.size(), 2u);
    for (const Platform& p : copied.platforms)
    {
        Distances sorted = p.distances;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (Distances{0, 0, 1, 2}));
    }
    EXPECT_EQ(history.back().items, 5);
}

// The instance files of the func_instances in the text, in order, each
// followed by its target name when it has one.
std::vector<std::string> InstancesIn(const std::string& text)
{
    std::vector<std::string> found;
    const std::regex line("\"(targetname|file)\" \"([^\"]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
    {
        const std::string value = (*it)[2];
        if ((*it)[1] == "file")
            found.push_back(value.substr(value.rfind('/') + 1));
        else
            found.push_back("name " + value);
    }
    return found;
}

class RailPlatformExport : public RailPlatform
{
protected:
    void SetUp() override
    {
        // Built once, on first use: before the ids are made fresh.
        CVoxelTestChamber::KMXHeader();
        CVoxelTestChamber::KMXFooter();
        GetConnectionFieldSeparator();
        KMXEntityEditorFooter();
        RailPlatform::SetUp();
    }

    // Facing north at (4, 4, 1): two voxels of rail behind it, one ahead,
    // the end ahead boxed in by walls on every side but the way back.
    CItemRailPlatform* AddPocketRail()
    {
        for (const IntVector3D& wall : {IntVector3D(5, 5, 1), IntVector3D(3, 5, 1), IntVector3D(4, 6, 1),
                                        IntVector3D(4, 5, 2)})
            editorworld::SetSolid(wall, true);
        CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
        DragTo(HandleToward(platform, kNorth), IntVector3D(4, 5, 1));
        DragTo(HandleToward(platform, kNorth * -1), IntVector3D(4, 2, 1));
        platform->PrepareForExport();
        return platform;
    }

    static std::string ExportText(CItemRailPlatform* platform)
    {
        CExportCounts counts{};
        return ExportBothWays([&](CExportCounts& c, CUtlText* out) { platform->ExportInstance(&c, out); }, &counts);
    }
};

TEST_F(RailPlatformExport, TheRailIsWalkedFromItsLowEndWithTheLiftAtThePlatformAndAPocketAtABoxedEnd)
{
    CItemRailPlatform* platform = AddPocketRail();
    ASSERT_EQ(platform->GetForwardVector(), kNorth);
    const std::string text = ExportText(platform);
    const std::string lift = "name raillift" + std::to_string(platform->GetID());
    EXPECT_EQ(InstancesIn(text), (std::vector<std::string>{"rail_end_low.kmx", "rail_middle.kmx", "rail_middle.kmx",
                                                           lift, "rail_lift_oscillating.kmx", "rail_pocket.kmx",
                                                           "rail_end_high.kmx"}));

    platform->SetPropertyValue(ITEM_PROPERTY_RAIL_OSCILLATE, CUtlText("0"), true);
    // Switching oscillation off pulled the handles back: no rail is left.
    EXPECT_EQ(InstancesIn(ExportText(platform)),
              (std::vector<std::string>{lift, "rail_lift.kmx", "rail_platform.kmx"}));
}

TEST_F(RailPlatformExport, AMisalignedPairExportsAsNoRail)
{
    CItemRailPlatform* platform = AddPlatform(IntVector3D(4, 4, 1));
    const IntVector3D right = platform->GetRightVector();
    Place(HandleToward(platform, right), IntVector3D(4, 4, 1) + right * 2, right, kUp);
    Place(HandleToward(platform, right * -1), IntVector3D(4, 4, 1) - right + platform->GetForwardVector() * 2,
          right * -1, kUp);
    platform->PrepareForExport();
    const std::string lift = "name raillift" + std::to_string(platform->GetID());
    EXPECT_EQ(InstancesIn(ExportText(platform)),
              (std::vector<std::string>{lift, "rail_lift_oscillating.kmx", "rail_platform.kmx"}));
}

// Checked once by hand, then pinned: a 4-voxel rail with the platform at
// index 2 from its low end and a pocket at its high end.
TEST_F(RailPlatformExport, AFourVoxelRailMatchesItsPinnedMapText)
{
    CItemRailPlatform* platform = AddPocketRail();
    EXPECT_EQ(ExportText(platform), ReadFixtureFile("items/rail_platform_export.kmx"));
}

}  // namespace
