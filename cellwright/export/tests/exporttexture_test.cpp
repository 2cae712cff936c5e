// Texture layout of solid sides: the axes each mode leaves and how they are
// written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/export/exportsolid.h"

namespace {

using coretest::NearlyEqual;

// One row of the table below: how to texture and build a solid, which of its sides to look at, and
// the axes, shifts, scales and rotation that side must end up with. Rows are filled by position,
// so a field added or moved here changes what the values in the rows mean.
struct TextureCase
{
    const char* name;
    int mode;
    // Builds the solid once every side has the mode (and the preset rotation).
    std::function<void(CExportSolid&)> build;
    // Index into m_Sides. On a solid made by Slab, side 0 is the front, which faces along the
    // slab's first axis.
    int side;
    // Written to m_flRotation before the build; the rotation field below is what must stand there
    // afterwards.
    float presetRotation;
    QVector3D u;
    float uShift;
    float uScale;
    QVector3D v;
    float vShift;
    float vScale;
    float rotation;
};

void Box(CExportSolid& solid, const QVector3D& mins, const QVector3D& maxs) { solid.BuildBox(mins, maxs); }

// The corners are captured by value, because temporaries passed in from the table are gone by the
// time a test calls the function.
std::function<void(CExportSolid&)> BoxFrom(const QVector3D& mins, const QVector3D& maxs)
{
    return [mins, maxs](CExportSolid& solid) { Box(solid, mins, maxs); };
}

// The front looks along axisA, and the scales expected below show how size is spent on it: x runs
// across both axes, y along axisB. With A = +x, B = +y and size (256, 128, 2), the front is 256
// units along z and 128 along y.
std::function<void(CExportSolid&)> Slab(const QVector3D& axisA, const QVector3D& axisB, const QVector3D& size)
{
    return [axisA, axisB, size](CExportSolid& solid) { solid.BuildFromAxes(QVector3D(), axisA, axisB, size, false); };
}

const float kHalfRoot2 = 0.70710677f;
// Objects in one file are initialised from top to bottom, so these constants must stay above
// kCases, which copies them.
const QVector3D kZero(0, 0, 0);
const QVector3D kUnitBox(128, 128, 128);
// The box starts 16 units off the origin in x and y, so a texture aligned to it needs a shift. At
// scale 0.25 that is 16 / 0.25 = 64 texels, negative along +x and positive along -y.
const QVector3D kShiftedMins(16, 16, 0);
const QVector3D kShiftedMaxs(144, 144, 128);
// The front face's normal points equally along +x and +z.
const QVector3D kSlanted(kHalfRoot2, 0, kHalfRoot2);

// A fitted scale is the face's length over 512 texels: 256 / 512 = 0.5 and 64 / 512 = 0.125. A
// shift is the distance from the origin to the aligned corner over the scale: on the slanted beam
// 64 * 0.7071 / 0.15 = 301.7, to which beam mode adds 17, and on the last flip-panel edge 64 /
// 0.15 = 426.67.
const TextureCase kCases[] = {
    {"corner mode on the box's top", TEXTURE_MODE_CORNER, BoxFrom(kZero, kUnitBox), 0, 0,
     QVector3D(1, 0, 0), 0, 0.25f, QVector3D(0, -1, 0), 0, 0.25f, 0},
    {"corner mode on a shifted box's top", TEXTURE_MODE_CORNER, BoxFrom(kShiftedMins, kShiftedMaxs), 0, 0,
     QVector3D(1, 0, 0), -64, 0.25f, QVector3D(0, -1, 0), 64, 0.25f, 0},
    {"stretch mode fits 512 texels over 128 units", TEXTURE_MODE_STRETCH, BoxFrom(kShiftedMins, kShiftedMaxs), 0, 0,
     QVector3D(1, 0, 0), -64, 0.25f, QVector3D(0, -1, 0), 64, 0.25f, 0},
    {"stretch mode on a long side", TEXTURE_MODE_STRETCH, BoxFrom(kZero, QVector3D(256, 128, 64)), 2, 0,
     QVector3D(1, 0, 0), 0, 0.5f, QVector3D(0, 0, -1), 0, 0.125f, 0},
    {"beam mode on a face its v axis lies in", TEXTURE_MODE_BEAM, BoxFrom(kZero, kUnitBox), 0, 0,
     QVector3D(1, 0, 0), 17, 0.15f, QVector3D(0, -1, 0), 0, 0.25f, 0},
    {"beam mode on a slanted face turns a quarter", TEXTURE_MODE_BEAM,
     Slab(kSlanted, QVector3D(0, 1, 0), QVector3D(128, 128, 4)), 0, 0,
     QVector3D(0, 0, 1), 301.69888f + 17.0f, 0.15f, QVector3D(0, 1, 0), 256, 0.25f, 90},
    {"glass mode turns 45 degrees", TEXTURE_MODE_GLASS, BoxFrom(kZero, kUnitBox), 0, 0,
     QVector3D(kHalfRoot2, kHalfRoot2, 0), 0, 0.15f, QVector3D(kHalfRoot2, -kHalfRoot2, 0), 0, 0.15f, 45},
    {"panel mode keeps the table axes", TEXTURE_MODE_PANEL, BoxFrom(kShiftedMins, kShiftedMaxs), 0, 0,
     QVector3D(1, 0, 0), 0, 0.25f, QVector3D(0, -1, 0), 0, 0.25f, 0},
    {"preset rotation turns before aligning", TEXTURE_MODE_PRESET_ROTATION, BoxFrom(kShiftedMins, kShiftedMaxs), 0,
     90, QVector3D(0, 1, 0), -64, 0.25f, QVector3D(1, 0, 0), -64, 0.25f, 90},
    {"goo surface shifts at quarter scale, then scales 1", TEXTURE_MODE_GOO_SURFACE,
     BoxFrom(kShiftedMins, kShiftedMaxs), 0, 0, QVector3D(1, 0, 0), -64, 1, QVector3D(0, -1, 0), 64, 1, 0},
    // Fields: the front face of a slab centred on the origin, so the fitted
    // texture starts half a texture (256 texels) before the centre; the
    // face's fourth corner lies along B.
    {"fizzler field standing across x, turned 270", TEXTURE_MODE_FIZZLER_FIELD,
     Slab(QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(256, 128, 2)), 0, 0,
     QVector3D(0, 0, -1), 256, 0.5f, QVector3D(0, -1, 0), 256, 0.25f, 270},
    {"laser field standing across x, turned 90 and v shifted 256", TEXTURE_MODE_LASER_FIELD,
     Slab(QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(256, 128, 2)), 0, 0,
     QVector3D(0, 0, 1), 256, 0.5f, QVector3D(0, 1, 0), 256 + 256, 0.25f, 90},
    {"fizzler field lying flat, turned 90", TEXTURE_MODE_FIZZLER_FIELD,
     Slab(QVector3D(0, 0, 1), QVector3D(1, 0, 0), QVector3D(128, 256, 2)), 0, 0,
     QVector3D(0, 1, 0), 256, 0.25f, QVector3D(1, 0, 0), 256, 0.5f, 90},
    {"fizzler field standing across y, not turned", TEXTURE_MODE_FIZZLER_FIELD,
     Slab(QVector3D(1, 0, 0), QVector3D(0, 0, 1), QVector3D(256, 128, 2)), 0, 0,
     QVector3D(0, 1, 0), 256, 0.5f, QVector3D(0, 0, -1), 256, 0.25f, 0},
    {"flip-panel edge running along z turns", TEXTURE_MODE_FLIP_PANEL_EDGE, BoxFrom(kZero, kUnitBox), 2, 0,
     QVector3D(0, 0, 1), 0, 0.15f, QVector3D(1, 0, 0), 0, 0.25f, 90},
    {"flip-panel edge running along y on a wall stays", TEXTURE_MODE_FLIP_PANEL_EDGE,
     Slab(QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(128, 128, 4)), 0, 0,
     QVector3D(0, 1, 0), 426.66666f, 0.15f, QVector3D(0, 0, -1), 0, 0.25f, 0},
};

class TextureModes : public testing::TestWithParam<TextureCase>
{
};

TEST_P(TextureModes, LeaveTheirAxesShiftsScalesAndRotation)
{
    const TextureCase& c = GetParam();
    CExportSolid solid;
    // The mode and rotation go in before the build, since the build is what aligns the textures
    // and nothing after it would pick them up.
    for (CExportSolidSide& side : solid.m_Sides)
    {
        side.SetMaterial("TEST/MATERIAL", c.mode);
        side.m_flRotation = c.presetRotation;
    }
    c.build(solid);
    const CExportSolidSide& side = solid.m_Sides[c.side];
    // Directions, shifts and scales come out of float arithmetic and are compared with a
    // tolerance; the rotation is a whole number of degrees and must match exactly.
    EXPECT_TRUE(NearlyEqual(side.m_UAxis.direction, c.u));
    EXPECT_NEAR(side.m_UAxis.shift, c.uShift, 0.001f);
    EXPECT_NEAR(side.m_flUScale, c.uScale, 1e-6f);
    EXPECT_TRUE(NearlyEqual(side.m_VAxis.direction, c.v));
    EXPECT_NEAR(side.m_VAxis.shift, c.vShift, 0.001f);
    EXPECT_NEAR(side.m_flVScale, c.vScale, 1e-6f);
    EXPECT_EQ(side.m_flRotation, c.rotation);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextureModes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TextureCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "box's top" becomes "box_s_top". Two rows must
                             // still differ after this, as duplicate names are refused.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The text of the top side in corner mode, the first case above.
TEST(TextureText, CornerModeOnTheBoxTopIsWrittenWithWholeNumbers)
{
    // No mode is set here, so the text shows what a side gets by default, which equals the corner
    // mode row.
    CExportSolid solid;
    solid.BuildBox(QVector3D(0, 0, 0), QVector3D(128, 128, 128));
    const std::string text = solid.m_Sides[0].FormatKMX().Text();
    EXPECT_NE(text.find("\t\t\t\"uaxis\" \"[1 0 0 0] 0.25\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\"vaxis\" \"[0 -1 0 0] 0.25\"\n"), std::string::npos) << text;
}

// The tolerance lies between 0.0009, which snaps, and 0.002, which does not: -1.0009 becomes -1
// while 0.998 stays.
TEST(SnapTextureAxes, NearlyWholeValuesBecomeWholeAndShiftsWrapWithTheirSign)
{
    CExportSolidSide side;
    side.m_UAxis = {QVector3D(0.99995f, -0.0004f, 0.998f), -600.0f};
    side.m_VAxis = {QVector3D(0, 0, -1.0009f), 1100.0004f};
    side.SnapTextureAxes();
    EXPECT_EQ(side.m_UAxis.direction.x, 1.0f);
    EXPECT_EQ(side.m_UAxis.direction.y, 0.0f);
    EXPECT_EQ(side.m_UAxis.direction.z, 0.998f);
    // The wrap is by the default texture size of 512 and keeps the sign: -600 + 512 = -88, not
    // 424. On the v axis 1100.0004 - 1024 leaves 76.0004, which then snaps to 76.
    EXPECT_EQ(side.m_UAxis.shift, -88.0f);
    EXPECT_EQ(side.m_VAxis.direction.z, -1.0f);
    EXPECT_EQ(side.m_VAxis.shift, 76.0f);
    const std::string text = side.FormatKMX().Text();
    EXPECT_NE(text.find("\"uaxis\" \"[1 0 0.998 -88] 0.25\""), std::string::npos) << text;

    // A texture size of 0 leaves the shift unwrapped.
    side.m_flTextureWidth = 0.0f;
    // Set again because the first snap left -88 here, which would pass without any wrapping being
    // tested.
    side.m_UAxis.shift = -600.0f;
    side.SnapTextureAxes();
    EXPECT_EQ(side.m_UAxis.shift, -600.0f);
}

// The side gets no normal of its own, and the turn expected is about +x, the direction of face 0.
TEST(RotateTextureAxes, TurnsAboutTheFaceAxisAndRestartsTheShifts)
{
    CExportSolidSide side;
    side.m_UAxis = {QVector3D(0, 1, 0), 12.0f};
    side.m_VAxis = {QVector3D(0, 0, -1), 34.0f};
    side.m_flRotation = 5.0f;
    side.RotateTextureAxes(90.0f);
    // About +x: y goes to z, -z goes to y.
    EXPECT_TRUE(NearlyEqual(side.m_UAxis.direction, QVector3D(0, 0, 1)));
    EXPECT_TRUE(NearlyEqual(side.m_VAxis.direction, QVector3D(0, 1, 0)));
    // The old shifts of 12 and 34 were measured along the old directions and mean nothing along
    // the new ones.
    EXPECT_EQ(side.m_UAxis.shift, 0.0f);
    EXPECT_EQ(side.m_VAxis.shift, 0.0f);
    // The recorded angle is left alone, so a caller that wants the turn to show there has to store
    // it itself.
    EXPECT_EQ(side.m_flRotation, 5.0f);
}

TEST(DominantFace, LaterDirectionsWinTiesAndAZeroNormalIsFaceZero)
{
    struct Case
    {
        QVector3D normal;
        int face;
    };
    // Faces 0, 1 and 2 look along +x, +y and +z, and adding 3 gives the opposite face. In a tie x
    // beats z, and y beats z.
    const Case cases[] = {
        {QVector3D(0, 0, 1), 2},        {QVector3D(0, 0, -1), 5},         {QVector3D(0, -1, 0), 4},
        {QVector3D(0, 1, 0), 1},        {QVector3D(-1, 0, 0), 3},         {QVector3D(1, 0, 0), 0},
        {kSlanted, 0},                  {QVector3D(0, kHalfRoot2, kHalfRoot2), 1},
        {QVector3D(0.6f, 0, 0.8f), 2},  {QVector3D(0, 0, 0), 0},
    };
    for (const Case& c : cases)
    {
        CExportSolidSide side;
        side.m_Normal = c.normal;
        EXPECT_EQ(side.GetDominantFace(), c.face) << testing::PrintToString(c.normal);
    }
}

TEST(FindExtremePoints, TakesTheFirstOfEqualPoints)
{
    const QVector3D a(0, 0, 0), b(0, 5, 1), c(3, 5, 0), d(-1, -2, 1);
    QVector3D extremes[6];
    FindExtremePoints(a, b, c, d, extremes);
    // The order is min x, max x, min y, max y, min z, max z. Points b and c share the largest y of
    // 5 and b wins as the earlier one; a likewise wins the smallest z over c, and b the largest z
    // over d.
    const QVector3D expected[6] = {d, c, d, b, a, b};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Vec3Equal(extremes[i], expected[i])) << i;
}

}  // namespace
