/*
 * Checks the numbers and bits a chamber derives from its voxels: ids of wall squares, ids handed
 * out for export, and cached wall bits. The id tests need only the static GetFaceID, while the
 * fixture tests work on the chamber behind Chamber(). Ids come from two ranges that must not meet:
 * a square of the grid has a computed number, and the export counter starts above those. The
 * cached bits are read after UpdateVoxelCachedData has worked them out again from the solid cells.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "tests/support/editorworld.h"

namespace {

class VoxelCache : public EditorWorldTest
{
};

TEST(FaceIDs, KnownValues)
{
    // For sides 3 to 5 the values fit 4 + ((x * 27 + y) * 27 + z) * 3 + side - 3: voxel (2, 3, 4)
    // side 5 gives 4 + 1543 * 3 + 2 = 4635. Sides 0 to 2 share the id of the neighbour's opposite
    // side, and a side out of range gives 0.
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(0, 0, 0, 3), 4);
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(0, 0, 0, 0), 2191);
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(1, 0, 0, 3), 2191);
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(2, 3, 4, 5), 4635);
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(2, 3, 4, 6), 0);
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(2, 3, 4, -1), 0);
    EXPECT_EQ(CVoxelTestChamber::GetFaceID(26, 26, 26, 5), 59052);
}

// Every unit square on the boundary of a voxel 0..25 has exactly one id,
// below the first export id, whichever of its two names asks, and wall face
// f of a voxel is its side (f + 3) mod 6.
TEST(FaceIDs, EverySquareOfTheGridHasItsOwnID)
{
    // id -> the square's lowest corner point and its axis
    std::unordered_map<int, int> squareOfID;
    // Sides 0 to 2 face higher coordinates, so their square starts at the neighbour's corner, the
    // others' at the voxel's own. The factor 32 exceeds the largest coordinate, 26, so two
    // different squares cannot get the same key.
    auto squareKey = [](const IntVector3D& voxel, int side) {
        const IntVector3D corner = side < 3 ? voxel + g_OrientationNormals[side] : voxel;
        return ((corner.x * 32 + corner.y) * 32 + corner.z) * 3 + side % 3;
    };
    for (int x = 0; x <= 25; ++x)
        for (int y = 0; y <= 25; ++y)
            for (int z = 0; z <= 25; ++z)
                for (int side = 0; side < kOrientationCount; ++side)
                {
                    const IntVector3D voxel(x, y, z);
                    const int id = CVoxelTestChamber::GetFaceID(voxel, side);
                    ASSERT_GE(id, 4);
                    ASSERT_LT(id, 59053);
                    const IntVector3D across = voxel + g_OrientationNormals[side];
                    ASSERT_EQ(id, CVoxelTestChamber::GetFaceID(across, OppositeOrientation(side)));
                    // emplace keeps an entry that is already there, so the second name of a square
                    // is compared with the key its first name stored.
                    const auto inserted = squareOfID.emplace(id, squareKey(voxel, side));
                    ASSERT_EQ(inserted.first->second, squareKey(voxel, side))
                        << "id " << id << " names two squares, one at " << testing::PrintToString(voxel) << " side "
                        << side;
                }
    // Each of the three axes has 27 planes of 26 x 26 squares, 54756 in all.
    EXPECT_EQ(squareOfID.size(), size_t(3 * 26 * 26 * 27));

    // The export reaches the wall face f of voxel v as side (f + 3) mod 6.
    const IntVector3D v(4, 2, 1);
    for (int face = 0; face < kOrientationCount; ++face)
    {
        const IntVector3D behind = v - g_OrientationNormals[face];
        EXPECT_EQ(CVoxelTestChamber::GetFaceID(v, (face + 3) % 6), CVoxelTestChamber::GetFaceID(behind, face))
            << face;
    }
}

TEST_F(VoxelCache, ExportIDsStartAboveTheFaceIDsAndListExtraFaces)
{
    Chamber().ResetExportIDs();
    EXPECT_EQ(Chamber().AllocateExportID(), 59054);
    EXPECT_EQ(Chamber().AllocateExportID(), 59055);

    // Extra face ids are drawn from the export counter, hence 59056 after the two above. The next
    // two calls differ in side or in voxel and must not show up in the list read below.
    const int onSide4 = Chamber().AllocateFaceID(IntVector3D(1, 1, 1), 4);
    Chamber().AllocateFaceID(IntVector3D(1, 1, 1), 2);
    Chamber().AllocateFaceID(IntVector3D(1, 2, 1), 4);
    EXPECT_EQ(onSide4, 59056);
    CUtlDynArray<int> ids;
    Chamber().GetFaceIDs(IntVector3D(1, 1, 1), 4, ids);
    ASSERT_EQ(ids.Count(), 2);
    EXPECT_EQ(ids[0], CVoxelTestChamber::GetFaceID(1, 1, 1, 4));
    EXPECT_EQ(ids[1], onSide4);

    // The counter and the extra faces are cleared by separate calls. After both, the square's
    // computed id is left alone in the list and counting starts over.
    Chamber().ResetExportIDs();
    Chamber().ClearExtraFaceIDs();
    ids.RemoveAll();
    Chamber().GetFaceIDs(IntVector3D(1, 1, 1), 4, ids);
    EXPECT_EQ(ids.Count(), 1);
    EXPECT_EQ(Chamber().AllocateExportID(), 59054);
}

TEST_F(VoxelCache, FaceBitsMarkWallsOfOpenVoxelsOnly)
{
    editorworld::SetMainWindowExists(false);
    Chamber().NewChamber();
    editorworld::SetSolid(IntVector3D(5, 3, 0), true);
    // This refers to the cell in the grid, so the checks below see it as the update leaves it. The
    // junk proves that a solid voxel's old bits and codes are cleared, not skipped.
    VoxelCell_t& stale = Chamber().CellAt(IntVector3D(5, 3, 0));
    stale.faceBits = 0x3F;
    stale.edgeCodes[2] = 0xFF;
    Chamber().UpdateVoxelCachedData();

    const struct
    {
        IntVector3D voxel;
        // Bit f is set when the voxel behind face f is solid or outside. For (4, 3, 0), face 3
        // looks at the solid (5, 3, 0) and face 2 at the floor, so the bits are 8 + 4 = 12.
        int faceBits;
    } cases[] = {
        {IntVector3D(3, 3, 0), 1 << 2},                    // floor only
        {IntVector3D(0, 0, 0), 1 | 2 | 4},                 // corner: low x, low y, floor
        {IntVector3D(7, 5, 3), (1 << 3) | (1 << 4) | (1 << 5)},  // far top corner
        {IntVector3D(4, 3, 0), (1 << 2) | (1 << 3)},       // floor and the solid voxel's side
        {IntVector3D(5, 3, 0), 0},                         // solid
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Chamber().CellAt(c.voxel).faceBits, c.faceBits) << testing::PrintToString(c.voxel);
        for (int face = 0; face < kOrientationCount; ++face)
            EXPECT_EQ(Chamber().IsSurfaceFace(c.voxel, face), bool((c.faceBits >> face) & 1));
    }
    for (uint8_t codes : stale.edgeCodes)
        EXPECT_EQ(codes, 0);
    // Without a viewport there is no corner shading.
    int c0 = -1, c1 = -1, c2 = -1, c3 = -1;
    // The codes start at -1, so a call that wrote none of them would sum to -4 and fail.
    Chamber().GetFaceEdgeCodes(IntVector3D(0, 0, 0), 2, c0, c1, c2, c3);
    EXPECT_EQ(c0 + c1 + c2 + c3, 0);
}

}  // namespace
