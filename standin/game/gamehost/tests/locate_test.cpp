// The host finds a script's chamber face through the matrices the editor's
// 3D view was drawn with, and a palette entry from the draw of its image,
// telling a closed or sliding drawer from one that stands open.
#include "standin/game/gamehost/locate.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"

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

// A picking draw of a mesh under a render name: a square of half-width 0.5
// around (cx, cy) at depth z, its own model matrix moving it by dx.
standin::RecordedDraw PickDraw(uint32_t renderName, float cx, float cy, float z, float dx)
{
    standin::RecordedDraw draw = PerspectiveDraw();
    draw.selectionMode = true;
    draw.projection = standin::IdentityMatrix();  // the pick matrix's narrow view, not the screen's
    draw.names = {renderName, 0, 1, 2, 3, 0, 0xffffffffu};
    draw.model[3] = dx;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& corner : corners)
    {
        standin::RecordedVertex vertex{};
        vertex.position[0] = cx + corner[0];
        vertex.position[1] = cy + corner[1];
        vertex.position[2] = z;
        draw.vertices.push_back(vertex);
    }
    return draw;
}

TEST(LocateHandle, ProjectsTheGripsPickMeshThroughTheViewShown)
{
    constexpr uint32_t kModelName = 9, kItemHandleName = 7, kHandleDirectionName = 8;
    // At depth 2 one unit is a quarter of the screen's width (and height);
    // the grip's model matrix moves it one unit along +x from (0, 0.5).
    const std::vector<standin::RecordedDraw> draws = {PickDraw(kModelName, -1.0f, -1.0f, -2.0f, 0.0f),
                                                      PickDraw(kItemHandleName, 0.0f, 0.5f, -2.0f, 1.0f),
                                                      PerspectiveDraw()};
    ScreenPoint point;
    std::string reason;
    ASSERT_TRUE(LocateHandle(draws, kWidth, kHeight, &point, &reason)) << reason;
    EXPECT_EQ(point.x, 150);
    EXPECT_EQ(point.y, 38) << "a quarter of a half-height up from the middle, 50 - 12.5, rounded";

    ASSERT_TRUE(LocateHandle({PickDraw(kHandleDirectionName, 0.0f, 0.0f, -2.0f, 0.0f), PerspectiveDraw()}, kWidth,
                             kHeight, &point, &reason))
        << "the catapult's arc handle: " << reason;
    EXPECT_EQ(point.x, 100);
    EXPECT_EQ(point.y, 50);

    EXPECT_FALSE(LocateHandle({PickDraw(kModelName, 0.0f, 0.0f, -2.0f, 0.0f), PerspectiveDraw()}, kWidth, kHeight,
                              &point, &reason));
    EXPECT_NE(reason.find("select an item with a movement handle"), std::string::npos) << reason;
    EXPECT_FALSE(LocateHandle({PickDraw(kItemHandleName, 0.0f, 0.0f, -2.0f, 0.0f)}, kWidth, kHeight, &point, &reason));
    EXPECT_NE(reason.find("no 3D view"), std::string::npos) << reason;
}

// A drawer button is a twelfth of the screen high: 8 pixels here.
standin::RecordedDraw Quad(const standin::Material& material, float left, float bottom, float width = 8.0f,
                           float height = 8.0f)
{
    standin::RecordedDraw draw{};
    draw.material = &material;
    const float corners[4][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    for (const auto& corner : corners)
    {
        standin::RecordedVertex vertex{};
        vertex.window[0] = left + corner[0];
        vertex.window[1] = bottom + corner[1];
        draw.vertices.push_back(vertex);
    }
    return draw;
}

TEST(ReadPalette, PointsAtTheMiddleOfTheLastDrawOfAnEntrysImage)
{
    const standin::Material other("cellwright/palette/cw_catapult");
    const standin::Material cube("CellWright/Palette/CW_Cube_Standard");
    const PaletteView view =
        ReadPalette({Quad(cube, 0, 0), Quad(cube, 30, 40), Quad(other, 100, 0)}, kHeight, "cw_cube_standard");
    ASSERT_TRUE(view.hasEntry);
    EXPECT_EQ(view.entry.x, 34);
    EXPECT_EQ(view.entry.y, 56);
    EXPECT_FALSE(ReadPalette({Quad(other, 0, 0)}, kHeight, "cw_cube_standard").hasEntry);
}

// The host tells a closed drawer (nothing of it drawn) from one still
// sliding (its buttons reach elsewhere from one frame to the next) and from
// one that stands open without the entry asked for.
TEST(ReadPalette, SaysWhetherTheDrawerShowsAndWhetherItStandsStill)
{
    const standin::Material blank("models/props_map_editor/palette/_blank");
    const standin::Material cube("models/props_map_editor/palette/cw_cube_standard");
    const standin::Material wall("models/props_map_editor/wall");
    const standin::Material toolbar("models/props_map_editor/palette/toolbar_play");

    EXPECT_FALSE(ReadPalette({Quad(wall, 0, 0), Quad(toolbar, 100, 90, 10, 10)}, kHeight, "cw_cube_standard").shown)
        << "no drawer button drawn: the toolbar's images are not a twelfth of the screen high";

    const PaletteView open = ReadPalette(
        {Quad(blank, 5, 5), Quad(cube, 30, 40, 3), Quad(wall, 150, 0), Quad(toolbar, 100, 90, 10, 10)}, kHeight,
        "cw_cube_standard");
    ASSERT_TRUE(open.shown);
    EXPECT_TRUE(open.hasEntry) << "a button partly slid out still counts";
    EXPECT_FLOAT_EQ(open.low[0], 5.0f);
    EXPECT_FLOAT_EQ(open.low[1], 5.0f);
    EXPECT_FLOAT_EQ(open.high[0], 33.0f) << "the buttons' reach, not the wall's or the toolbar's";
    EXPECT_FLOAT_EQ(open.high[1], 48.0f);

    const PaletteView same = ReadPalette({Quad(blank, 5, 5), Quad(cube, 30, 40, 3)}, kHeight, "cw_cube_standard");
    const PaletteView sliding =
        ReadPalette({Quad(blank, 4, 5), Quad(cube, 29, 40, 5)}, kHeight, "cw_cube_standard");
    EXPECT_TRUE(same.StandsAsIn(open));
    EXPECT_FALSE(sliding.StandsAsIn(open));
    EXPECT_FALSE(PaletteView().StandsAsIn(open));

    const PaletteView without = ReadPalette({Quad(blank, 5, 5)}, kHeight, "cw_cube_standard");
    EXPECT_TRUE(without.shown);
    EXPECT_FALSE(without.hasEntry);
}

// Quads in a colour, each four corners in a row of one draw, as the 2D
// layer may batch them.
standin::RecordedDraw FilledQuads(const ColorRGBA& colour, std::initializer_list<std::array<float, 4>> rects)
{
    standin::RecordedDraw draw{};
    const uint32_t packed =
        uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16 | uint32_t(colour.a) << 24;
    for (const auto& rect : rects)
    {
        const float corners[4][2] = {{0, 0}, {rect[2], 0}, {rect[2], rect[3]}, {0, rect[3]}};
        for (const auto& corner : corners)
        {
            standin::RecordedVertex vertex{};
            vertex.window[0] = rect[0] + corner[0];
            vertex.window[1] = rect[1] + corner[1];
            vertex.color = packed;
            draw.vertices.push_back(vertex);
        }
    }
    return draw;
}

standin::Surface::DrawnText Text(const wchar_t* text, int x, int y, const ColorRGBA& colour = kSubMenuEntryTextColour)
{
    return {text, 1, {colour.r, colour.g, colour.b, colour.a}, x, y, 0};
}

// A menu's entries are the texts drawn inside a menu body, its flyout's
// among them, greyed out or not; its title above the body, the keys beside
// its entries and any other text are not, and without a body drawn no menu
// is open.
TEST(ReadMenuEntries, TakesTheEntriesTextsDrawnInsideAMenusBody)
{
    const ColorRGBA title = {60, 60, 60, 255};
    // Window pixels count up from the bottom: the menu's body spans screen
    // rows 40 to 80, its flyout's rows 50 to 70.
    const std::vector<standin::RecordedDraw> draws = {
        FilledQuads(title, {{{20, 60, 60, 10}}}),
        FilledQuads(kSubMenuBodyColour, {{{20, 20, 60, 40}}, {{90, 30, 40, 20}}}),
    };
    const std::vector<standin::Surface::DrawnText> texts = {
        Text(L"Tbeam", 30, 32),
        Text(L"Activate", 30, 45),
        Text(L"K", 70, 45, kSubMenuShortcutColour),
        Text(L"Polarity", 30, 60),
        Text(L"Delete item", 30, 70, kSubMenuGreyedTextColour),
        Text(L"+", 70, 70, kSubMenuShortcutColour),
        Text(L"Fast \u00e9", 95, 55),
        Text(L"Budget", 150, 10),
    };
    const std::vector<MenuEntry> entries = ReadMenuEntries(draws, texts, kHeight);
    std::vector<std::string> read;
    for (const MenuEntry& entry : entries)
        read.push_back(entry.text + " " + std::to_string(entry.point.x) + " " + std::to_string(entry.point.y) +
                       (entry.greyedOut ? " greyed out" : ""));
    EXPECT_EQ(read, (std::vector<std::string>{"Activate 34 53", "Polarity 34 68", "Delete item 34 78 greyed out",
                                              "Fast \xc3\xa9 99 63"}));
    EXPECT_TRUE(IsMenuShown(draws));

    EXPECT_TRUE(ReadMenuEntries({draws[0]}, texts, kHeight).empty());
    EXPECT_FALSE(IsMenuShown({draws[0]}));
}

}  // namespace
}  // namespace gamehost
