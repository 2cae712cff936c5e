/*
 * Writes single overlays as map text and reads the keys back to check their basis vectors, angles,
 * texture ranges, corners and the list of faces they lie on. Each test builds an overlay with
 * MakeOverlay and passes it through Write, which runs the exporter once for counting and once for
 * text. Face ids come from the shared voxel chamber, so the expected ids are asked from it rather
 * than written down. The fixture's base class has to run its SetUp before a test draws ids.
 */
#include "cellwright/export/infooverlay.h"

#include <gtest/gtest.h>

#include <string>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/export/exportstats.h"
#include "cellwright/export/kmxentity.h"
#include "cellwright/export/tests/exporttestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "tests/support/fixturefile.h"
#include "tests/support/runtimefixture.h"

namespace {

class InfoOverlay : public FreshExportIdsTest<RuntimeTest>
{
protected:
    void SetUp() override
    {
        // Called ahead of the base SetUp, so that the one-time build falls outside what the base
        // prepares, whichever test happens to run first.
        KMXEntityEditorFooter();  // built once, on first use
        FreshExportIdsTest<RuntimeTest>::SetUp();
    }

    // Width and height are in map units, the rotation in degrees about the overlay's normal. An
    // empty target name leaves the targetname key out of the text.
    static ItemOverlay_t MakeOverlay(int width, int height, int rotation, const char* targetName = "")
    {
        ItemOverlay_t overlay;
        overlay.material = "overlays/button_sign";
        overlay.targetName = targetName;
        overlay.dimensions = IntVector3D(width, height, 0);
        overlay.rotation = rotation;
        return overlay;
    }

    // Writes the overlay, checking that counting alone adds the same: one
    // entity and one overlay.
    static std::string Write(const ItemOverlay_t& overlay, const IntVector3D& origin, const IntVector3D& normal,
                             const IntVector3D& up, float extentU = 1.0f, float extentV = 1.0f)
    {
        // A null output means counting only. Both passes start from zeroed counts, so a pass that
        // added twice or not at all would show.
        CExportCounts counted{};
        WriteKMXInfoOverlay(overlay, origin, normal, up, extentU, extentV, counted, nullptr);
        EXPECT_EQ(counted.entities, 1);
        EXPECT_EQ(counted.overlays, 1);
        EXPECT_EQ(counted.brushes, 0);
        CExportCounts written{};
        CUtlText output;
        WriteKMXInfoOverlay(overlay, origin, normal, up, extentU, extentV, written, &output);
        EXPECT_EQ(written.entities, 1);
        EXPECT_EQ(written.overlays, 1);
        return output.Text();
    }
};

// The face's own id as it appears in the text, without extra ids allocated for that face.
std::string Id(const IntVector3D& voxel, int side) { return std::to_string(CVoxelTestChamber::GetFaceID(voxel, side)); }

// Checked once by hand, then pinned: a sign on the floor of voxel (1, 1, 1)
// whose face also carries a hull front's extra id.
TEST_F(InfoOverlay, FloorOverlayMatchesItsPinnedText)
{
    // The floor under voxel (1, 1, 1) is side 2, the top, of the solid voxel below it. With
    // 128-unit voxels its centre is 128 + 64 = 192 in x and y, at height 128.
    const IntVector3D floorVoxel(1, 1, 0);
    // Allocated before writing, because the overlay lists the ids the face has at that moment, its
    // own id first.
    const int extra = g_VoxelTestChamber.AllocateFaceID(floorVoxel, 2);
    const std::string text =
        Write(MakeOverlay(128, 128, 0, "sign_7"), IntVector3D(192, 192, 128), IntVector3D(0, 0, 1), IntVector3D(0, 1, 0));
    EXPECT_EQ(text, ReadFixtureFile("export/info_overlay_floor.kmx"));
    EXPECT_EQ(ValueOf(text, "BasisU"), "1 0 0");
    EXPECT_EQ(ValueOf(text, "BasisV"), "0 1 0");
    EXPECT_EQ(ValueOf(text, "sides"), Id(floorVoxel, 2) + " " + std::to_string(extra));
}

TEST_F(InfoOverlay, OverlayAcrossTwoFacesListsBothInCollectedOrder)
{
    const std::string floor = Write(MakeOverlay(256, 128, 0), IntVector3D(256, 192, 128), IntVector3D(0, 0, 1),
                                    IntVector3D(0, 1, 0));
    // 256 units centred on x = 256 reach from 128 to 384, which is voxels 1 and 2. In y the
    // overlay ends exactly at 128 and 256, and the neighbours it merely touches are not listed.
    EXPECT_EQ(ValueOf(floor, "sides"), Id(IntVector3D(1, 1, 0), 2) + " " + Id(IntVector3D(2, 1, 0), 2));
    EXPECT_EQ(floor.find("targetname"), std::string::npos);

    // On a -x wall, 256 high: the two voxels of the wall at x = 2 stacked.
    const std::string wall = Write(MakeOverlay(128, 256, 0), IntVector3D(256, 192, 256), IntVector3D(-1, 0, 0),
                                   IntVector3D(0, 0, 1));
    EXPECT_EQ(ValueOf(wall, "sides"), Id(IntVector3D(2, 1, 1), 3) + " " + Id(IntVector3D(2, 1, 2), 3));
}

TEST_F(InfoOverlay, RotationTurnsTheBasisAboutTheNormal)
{
    struct Case
    {
        IntVector3D normal, up;
        int rotation;
        const char* u;
        const char* v;
        const char* angles;
    };
    // Unrotated, U is up cross normal and V is up. A quarter turn about +z then takes U from +x to
    // +y and V from +y to -x.
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}, 0, "1 0 0", "0 1 0", "0 0 0"},
        {{0, 0, 1}, {0, 1, 0}, 90, "0 1 0", "-1 0 0", "0 90 0"},
        {{0, 0, 1}, {0, 1, 0}, 180, "-1 0 0", "0 -1 0", "0 180 0"},
        {{1, 0, 0}, {0, 0, 1}, 0, "0 1 0", "0 0 1", "0 90 90"},
        {{0, -1, 0}, {0, 0, 1}, 0, "1 0 0", "0 0 1", "0 0 90"},
    };
    for (const Case& c : cases)
    {
        const std::string text = Write(MakeOverlay(64, 32, c.rotation), IntVector3D(64, 64, 0), c.normal, c.up);
        EXPECT_EQ(ValueOf(text, "BasisU"), c.u) << c.rotation;
        EXPECT_EQ(ValueOf(text, "BasisV"), c.v) << c.rotation;
        EXPECT_EQ(ValueOf(text, "angles"), c.angles) << c.rotation;
    }
}

TEST_F(InfoOverlay, TextureRangesAndCornersPrintZeroUnsigned)
{
    // A width of 0 and an extent of -0.0 both invite a negative zero, which would print as "-0".
    // The height of 48 gives corners at 24 either side of the centre.
    const std::string text =
        Write(MakeOverlay(0, 48, 0), IntVector3D(64, 64, 0), IntVector3D(0, 0, 1), IntVector3D(0, 1, 0), -0.0f, 0.5f);
    EXPECT_EQ(ValueOf(text, "StartU"), "0");
    EXPECT_EQ(ValueOf(text, "EndU"), "0");
    EXPECT_EQ(ValueOf(text, "StartV"), "0.5");
    EXPECT_EQ(ValueOf(text, "EndV"), "0");
    EXPECT_EQ(ValueOf(text, "uv0"), "0 -24 0");
    EXPECT_EQ(ValueOf(text, "uv1"), "0 24 0");
    EXPECT_EQ(ValueOf(text, "uv2"), "0 24 0");
    EXPECT_EQ(ValueOf(text, "uv3"), "0 -24 0");
}

}  // namespace
