// The host finds a script's chamber face through the matrices the editor's
// 3D view was drawn with, and a palette entry from the draw of its image.
#include "standin/game/gamehost/locate.h"

#include <gtest/gtest.h>

namespace gamehost {
namespace {

constexpr int kWidth = 200, kHeight = 100;

// A draw whose projection maps x and y in -1..1 straight to the screen and
// takes w from -z, as a camera looking down -z at distance 1 does.
standin::RecordedDraw PerspectiveDraw()
{
    standin::RecordedDraw draw{};
    draw.model = draw.view = standin::IdentityMatrix();
    draw.projection = standin::IdentityMatrix();
    draw.projection[10] = 0.0f;
    draw.projection[14] = -1.0f;
    draw.projection[15] = 0.0f;
    return draw;
}

TEST(LocateFace, FaceCentresSitOnTheOpenVoxelsSideTheNormalLeaves)
{
    const int voxel[3] = {2, 3, 4};
    const struct
    {
        FaceSide side;
        float centre[3];
    } cases[] = {
        {FaceSide::PlusZ, {2.5f, 3.5f, 4.0f}},  {FaceSide::MinusZ, {2.5f, 3.5f, 5.0f}},
        {FaceSide::PlusX, {2.0f, 3.5f, 4.5f}},  {FaceSide::MinusX, {3.0f, 3.5f, 4.5f}},
        {FaceSide::PlusY, {2.5f, 3.0f, 4.5f}},  {FaceSide::MinusY, {2.5f, 4.0f, 4.5f}},
    };
    for (const auto& c : cases)
    {
        float centre[3];
        FaceCentre(voxel, c.side, centre);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(centre[i], c.centre[i]) << "side " << int(c.side) << " axis " << i;
    }
}

TEST(LocateFace, ProjectsThroughTheLastViewDrawnLeavingPickingAndTwoDDrawsOut)
{
    standin::RecordedDraw view = PerspectiveDraw();
    // The camera moved so that voxel (0, 0, 0)'s floor centre (0.5, 0.5, 0)
    // lies at (0, 0, -2) from the eye, in the middle of the screen.
    view.view[3] = -0.5f;
    view.view[7] = -0.5f;
    view.view[11] = -2.0f;
    standin::RecordedDraw picking = PerspectiveDraw();
    picking.selectionMode = true;
    standin::RecordedDraw flat{};
    flat.model = flat.view = flat.projection = standin::IdentityMatrix();

    const int voxel[3] = {0, 0, 0};
    ScreenPoint point;
    std::string reason;
    ASSERT_TRUE(LocateFace({PerspectiveDraw(), view, picking, flat}, kWidth, kHeight, voxel, FaceSide::PlusZ,
                           &point, &reason))
        << reason;
    EXPECT_EQ(point.x, 100);
    EXPECT_EQ(point.y, 50);

    // One voxel along +x and +y from there: right of and above the middle,
    // half a screen's half-width away at distance 2.
    const int beside[3] = {1, 1, 0};
    ASSERT_TRUE(LocateFace({view}, kWidth, kHeight, beside, FaceSide::PlusZ, &point, &reason)) << reason;
    EXPECT_EQ(point.x, 150);
    EXPECT_EQ(point.y, 25) << "screen rows count down from the top";
}

TEST(LocateFace, SaysWhyAFaceCannotBePointedAt)
{
    standin::RecordedDraw view = PerspectiveDraw();
    const int behind[3] = {0, 0, 3};  // z 3 lies behind an eye at 0 looking down -z
    const int aside[3] = {40, 0, -5};
    const int ahead[3] = {0, 0, -5};
    std::string reason;
    ScreenPoint point;
    const struct
    {
        std::vector<standin::RecordedDraw> draws;
        const int* voxel;
        const char* reason;
    } cases[] = {
        {{}, ahead, "no 3D view"},
        {{view}, behind, "behind the camera"},
        {{view}, aside, "off the screen"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(LocateFace(c.draws, kWidth, kHeight, c.voxel, FaceSide::PlusZ, &point, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(LocatePaletteEntry, PointsAtTheMiddleOfTheLastDrawOfItsImage)
{
    standin::Material other("cellwright/palette/cw_catapult");
    standin::Material cube("CellWright/Palette/CW_Cube_Standard");
    const auto quad = [](const standin::Material& material, float left, float bottom) {
        standin::RecordedDraw draw{};
        draw.material = &material;
        const float corners[4][2] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
        for (const auto& corner : corners)
        {
            standin::RecordedVertex vertex{};
            vertex.window[0] = left + corner[0];
            vertex.window[1] = bottom + corner[1];
            draw.vertices.push_back(vertex);
        }
        return draw;
    };
    ScreenPoint point;
    std::string reason;
    ASSERT_TRUE(LocatePaletteEntry({quad(cube, 0, 0), quad(cube, 30, 40), quad(other, 100, 0)}, kHeight,
                                   "cw_cube_standard", &point, &reason))
        << reason;
    EXPECT_EQ(point.x, 40);
    EXPECT_EQ(point.y, 55);

    EXPECT_FALSE(LocatePaletteEntry({quad(other, 0, 0)}, kHeight, "cw_cube_standard", &point, &reason));
    EXPECT_NE(reason.find("cw_cube_standard"), std::string::npos) << reason;
}

}  // namespace
}  // namespace gamehost
