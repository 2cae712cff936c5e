// The export's index of the voxels barriers cover, checked against the
// searches through every barrier and the chamber's cells that it stands in
// for.
#include <gtest/gtest.h>

#include <memory>

#include "cellwright/core/orientation.h"
#include "cellwright/itemclasses/itembarrierindex.h"
#include "cellwright/itemclasses/tests/barriertestutil.h"

namespace {

using namespace barriertest;

const IntVector3D kNorth(0, 1, 0);
const IntVector3D kWest(-1, 0, 0);

class BarrierIndexTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        BuildWorld();
    }
};

// Every voxel of the chamber and the layer around it, every facing and
// every type the export asks about.
void ExpectIndexMatchesSearch(const CBarrierVoxelIndex& index)
{
    CUtlDynArray<CEditorItemBase*> barriers;
    CItemBarrierAnchor::CollectLiveBarriers(barriers);
    const int types[] = {BARRIER_TYPE_ANY, BARRIER_TYPE_GLASS, BARRIER_TYPE_GRATING, 7};
    ForEachVoxelInBox(IntVector3D(-1, -1, -1), g_VoxelTestChamber.ChamberSize(), [&](const IntVector3D& voxel) {
        ASSERT_EQ(index.IsSolid(voxel), g_VoxelTestChamber.IsSolid(voxel)) << voxel.x << " " << voxel.y << " " << voxel.z;
        for (const IntVector3D& facing : g_OrientationNormals)
        {
            for (int type : types)
                ASSERT_EQ(index.Covers(voxel, facing, type), BarrierCoversVoxel(barriers, voxel, facing, type))
                    << voxel.x << " " << voxel.y << " " << voxel.z << " facing " << OrientationFromNormal(facing)
                    << " type " << type;
            ASSERT_EQ(index.Owner(voxel, facing), CItemBarrierAnchor::FindVoxelOwner(barriers, voxel, facing, nullptr))
                << voxel.x << " " << voxel.y << " " << voxel.z << " facing " << OrientationFromNormal(facing);
        }
    });
}

TEST_F(BarrierIndexTest, AnswersAsTheSearchesDoForCrossingAndOverlappingBarriers)
{
    // Glass and grating facing four ways, two sharing voxels facing the same
    // way (the lower id owns them), one without its extents' room.
    AddBarrier(IntVector3D(1, 1, 1), BARRIER_TYPE_GLASS, kEast, {2, 2, 1});
    AddBarrier(IntVector3D(1, 2, 1), BARRIER_TYPE_GRATING, kEast, {1, 1, 0});
    AddBarrier(IntVector3D(3, 3, 1), BARRIER_TYPE_GRATING, kNorth, {1, 2, 2});
    AddBarrier(IntVector3D(4, 2, 1), BARRIER_TYPE_GLASS, kWest, {0, 1, 2});
    AddBarrier(IntVector3D(5, 5, 1), BARRIER_TYPE_GLASS, kNorth, {0, 0, 0});

    const auto index = std::make_unique<CBarrierVoxelIndex>();
    index->Build();
    ExpectIndexMatchesSearch(*index);
}

TEST_F(BarrierIndexTest, ABarrierOfAnotherTypeIsAskedOfTheSearch)
{
    AddBarrier(IntVector3D(2, 2, 1), 7, kEast, {1, 1, 1});
    AddBarrier(IntVector3D(3, 2, 1), BARRIER_TYPE_GLASS, kEast, {1, 1, 1});

    const auto index = std::make_unique<CBarrierVoxelIndex>();
    index->Build();
    ExpectIndexMatchesSearch(*index);
}

TEST_F(BarrierIndexTest, AnEdgeIsNamedByItsTwoSidesInEitherOrderAndBuildingForgetsEveryEdge)
{
    const auto index = std::make_unique<CBarrierVoxelIndex>();  // too large for the stack
    index->Build();
    const IntVector3D voxel(2, 2, 2);
    index->MarkEdgeFramed(voxel, kUp, kEast);

    EXPECT_TRUE(index->IsEdgeFramed(voxel, kEast, kUp));
    EXPECT_FALSE(index->IsEdgeFramed(voxel, kUp, kWest));
    EXPECT_FALSE(index->IsEdgeFramed(voxel, kNorth, kEast));
    EXPECT_FALSE(index->IsEdgeFramed(voxel + kUp, kUp, kEast));
    const BarrierEdgeEntry_t edge = CBarrierVoxelIndex::EdgeRecord(kEast, kUp);
    EXPECT_EQ(edge.key, CBarrierVoxelIndex::EdgeRecord(kUp, kEast).key);
    EXPECT_TRUE(index->IsEdgeRecordSet(voxel, edge));

    index->Build();
    EXPECT_FALSE(index->IsEdgeFramed(voxel, kUp, kEast));
}

}  // namespace
