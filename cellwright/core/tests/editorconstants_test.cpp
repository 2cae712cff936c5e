/*
 * Pins down the constant tables and names the editor uses: animation and sound names, orientation
 * normals, the small grid offset, item colours and default file names. Numbers and spellings are
 * compared literally, so reordering a table or correcting a name makes a test fail.
 */
#include "cellwright/core/editorconstants.h"

#include <gtest/gtest.h>
#include <string.h>

#include "cellwright/core/tests/coretestutil.h"

namespace {

// Returns the first position whose text matches exactly, or -1 if there is none, which the sound
// test uses to show that a name is absent.
int IndexOf(const CUtlText* table, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (table[i].EqualsCString(name))
            return i;
    return -1;
}

TEST(EditorConstants, AnimationNumbersAreTableIndices)
{
    EXPECT_EQ(IndexOf(g_AnimationNames, kAnimationCount, "ANIM_IDLE"), 0);
    EXPECT_EQ(IndexOf(g_AnimationNames, kAnimationCount, "ANIM_ICON_SHOW"), 3);
    EXPECT_EQ(IndexOf(g_AnimationNames, kAnimationCount, "ANIM_ICON_IDLE"), 4);
    EXPECT_EQ(IndexOf(g_AnimationNames, kAnimationCount, "ANIM_ICON_HIDE"), 5);
    EXPECT_EQ(IndexOf(g_AnimationNames, kAnimationCount, "ANIM_GROUND_TO_FALLING_EDITING"), 15);
    EXPECT_EQ(IndexOf(g_AnimationNames, kAnimationCount, "ANIM_REAPPEAR"), 17);
    EXPECT_EQ(kNoAnimation, 18);
    // Besides the entries looked up above, every slot must hold a name with the prefix, which an
    // entry left empty would fail.
    for (int i = 0; i < kAnimationCount; ++i)
        EXPECT_EQ(strncmp(g_AnimationNames[i].Text(), "ANIM_", 5), 0) << i;
}

TEST(EditorConstants, SoundNamesKeepTheFileSpelling)
{
    EXPECT_STREQ(g_SoundNames[0].Text(), "SOUND_CREATED");
    EXPECT_STREQ(g_SoundNames[3].Text(), "SOUND_DELETED");
    EXPECT_STREQ(g_SoundNames[4].Text(), "SOUND_SELETED");
    EXPECT_STREQ(g_SoundNames[5].Text(), "SOUND_DESELECTED");
    EXPECT_EQ(IndexOf(g_SoundNames, kSoundCount, "SOUND_SELECTED"), -1) << "the spelling with a C is no key";
}

TEST(EditorConstants, OrientationNormalsAreUnitAxesWithOppositesThreeApart)
{
    for (int o = 0; o < kOrientationCount; ++o)
    {
        const IntVector3D& n = g_OrientationNormals[o];
        EXPECT_EQ(n.LengthSquared(), 1) << o;
        // The modulo wraps the upper half round: for orientation 4, (0, -1, 0), it gives index 1,
        // which must be (0, 1, 0).
        EXPECT_EQ(g_OrientationNormals[(o + 3) % 6], -n) << o;
        // The float table is kept separately from the integer one, so each component is compared
        // to keep the two in step.
        EXPECT_EQ(ToQVector3D(n).x, g_OrientationNormalsFloat[o].x);
        EXPECT_EQ(ToQVector3D(n).y, g_OrientationNormalsFloat[o].y);
        EXPECT_EQ(ToQVector3D(n).z, g_OrientationNormalsFloat[o].z);
    }
    EXPECT_EQ(g_OrientationNormals[0], IntVector3D(1, 0, 0));
    EXPECT_EQ(g_OrientationNormals[2], IntVector3D(0, 0, 1));
    EXPECT_EQ(g_OrientationNormals[4], IntVector3D(0, -1, 0));
    EXPECT_EQ(g_OrientationNormals[5], IntVector3D(0, 0, -1));
}

TEST(EditorConstants, SmallGridOffsetMapsTheGridRange)
{
    // The offset adds 35 on each axis, so the lowest coordinate, -35, becomes index 0 and 59
    // becomes 94.
    EXPECT_EQ(IntVector3D(-35, 0, 59) + g_SmallGridOffset, IntVector3D(0, 35, 94));
}

TEST(EditorConstants, ItemColours)
{
    EXPECT_EQ(g_ItemColorDefault, (ColorRGBA{240, 240, 240, 255}));
    EXPECT_EQ(g_ItemColorError, (ColorRGBA{247, 71, 23, 218}));
    EXPECT_EQ(g_ItemColorErrorSelectedHoveredGlow, (ColorRGBA{255, 91, 13, 251}));
    EXPECT_NE(g_ItemColorError, g_ItemColorErrorHovered) << "they differ in alpha only";
}

TEST(EditorConstants, DefaultNames)
{
    EXPECT_EQ(g_EmptyText.CharCount(), 0);
    EXPECT_STREQ(g_PreviewMapName.Text(), "preview");
    EXPECT_STREQ(g_AutosaveFileName.Text(), "autosave.jqc");
    EXPECT_STREQ(g_ErrorFileName.Text(), "error.jqc");
    // Both folder names carry their trailing backslash, so a file name can follow directly.
    EXPECT_STREQ(g_PuzzlesFolder.Text(), "puzzles\\");
    EXPECT_STREQ(g_MapsFolder.Text(), "sdk_content\\maps\\");
}

}  // namespace
