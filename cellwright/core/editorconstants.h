// The tables and values every editor unit shares: item animation and sound
// names, the six orientation normals, the fine item grid's origin offset, the
// item tint colours and the default file and folder names. Built when the
// library loads, before the host calls anything; nothing writes them.
#pragma once

#include <stdint.h>

#include "cellwright/core/editorvector.h"
#include "foundation/utltext.h"

// ---- Item animations and sounds --------------------------------------------------

// The index of a name is the animation number; kNoAnimation stands for none.
// The item definition reader looks each name up in an item's "Animations".
constexpr int kAnimationCount = 18;
constexpr int kNoAnimation = kAnimationCount;
extern const CUtlText g_AnimationNames[kAnimationCount];

// The animation numbers, in the order of their names.
enum ItemAnimation
{
    ANIM_IDLE,
    ANIM_EDITING_ACTIVATE,
    ANIM_EDITING_DEACTIVATE,
    ANIM_ICON_SHOW,
    ANIM_ICON_IDLE,
    ANIM_ICON_HIDE,
    ANIM_ICON_HEART_BREAK,
    ANIM_ICON_HEART_SUCCESS,
    ANIM_ICON_HEART_HAPPY_IDLE,
    ANIM_FALLING_IDLE,
    ANIM_FALLING_EDITING_ACTIVATE,
    ANIM_FALLING_EDITING_DEACTIVATE,
    ANIM_FALLING_TO_GROUND,
    ANIM_GROUND_TO_FALLING,
    ANIM_FALLING_TO_GROUND_EDITING,
    ANIM_GROUND_TO_FALLING_EDITING,
    ANIM_DISAPPEAR,
    ANIM_REAPPEAR,
};
static_assert(ANIM_REAPPEAR + 1 == kAnimationCount, "one number per animation name");

// The index is the item sound kind, looked up in an item's "Sounds". Entry 4
// is spelled "SOUND_SELETED": that is the key item definition files use.
constexpr int kSoundCount = 6;
extern const CUtlText g_SoundNames[kSoundCount];

// The item sound kinds, in the order of their names.
enum ItemSound
{
    SOUND_CREATED,
    SOUND_EDITING_ACTIVATE,
    SOUND_EDITING_DEACTIVATE,
    SOUND_DELETED,
    SOUND_SELETED,
    SOUND_DESELECTED,
};
static_assert(SOUND_DESELECTED + 1 == kSoundCount, "one number per sound name");

// ---- Orientations ----------------------------------------------------------------

// An orientation is a face direction 0..5: +x, +y, +z, -x, -y, -z; the
// opposite of o is (o + 3) mod 6. The normals double as unit axis vectors.
constexpr int kOrientationCount = 6;
// Whether an index names one of the orientations, and so a voxel's face.
constexpr bool IsOrientation(int orientation) { return orientation >= 0 && orientation < kOrientationCount; }
constexpr int ORIENTATION_FLOOR = 2;    // +z: the face of a floor, looking up
constexpr int ORIENTATION_CEILING = 5;  // -z
constexpr IntVector3D g_OrientationNormals[kOrientationCount] = {
    IntVector3D(1, 0, 0),  IntVector3D(0, 1, 0),  IntVector3D(0, 0, 1),
    IntVector3D(-1, 0, 0), IntVector3D(0, -1, 0), IntVector3D(0, 0, -1),
};
constexpr QVector3D g_OrientationNormalsFloat[kOrientationCount] = {
    QVector3D(1.0f, 0.0f, 0.0f),  QVector3D(0.0f, 1.0f, 0.0f),  QVector3D(0.0f, 0.0f, 1.0f),
    QVector3D(-1.0f, 0.0f, 0.0f), QVector3D(0.0f, -1.0f, 0.0f), QVector3D(0.0f, 0.0f, -1.0f),
};

// The chamber's fine item grid keeps voxel v at v + this offset, so voxels
// -35..59 on each axis fit its 95 cells.
constexpr IntVector3D g_SmallGridOffset(35, 35, 35);

// ---- Item tint colours -----------------------------------------------------------

// Four bytes in red, green, blue, alpha order, 255 being full.
struct ColorRGBA
{
    uint8_t r, g, b, a;

    constexpr bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBA& o) const { return !(*this == o); }
};

// Opaque white: as a tint it leaves what it tints as it is.
constexpr ColorRGBA kWhite = {255, 255, 255, 255};

// An item's tint by its state. "Glow" colours are for the glow pass, where
// "OnQuindleable" ones apply when the wall under the item accepts quindle
// shots. The default is also the default "RenderColor" of item definitions;
// the plain error colour is also the line drawn to a badly linked partner.
constexpr ColorRGBA g_ItemColorDefault = {240, 240, 240, 255};
constexpr ColorRGBA g_ItemColorHovered = {255, 255, 255, 255};
constexpr ColorRGBA g_ItemColorHoveredGlowOnQuindleable = {90, 90, 90, 205};
constexpr ColorRGBA g_ItemColorHoveredGlow = {70, 70, 70, 205};
constexpr ColorRGBA g_ItemColorSelected = {255, 246, 214, 255};
constexpr ColorRGBA g_ItemColorSelectedGlowOnQuindleable = {238, 198, 0, 95};
constexpr ColorRGBA g_ItemColorSelectedGlow = {255, 220, 15, 65};
constexpr ColorRGBA g_ItemColorSelectedHovered = {255, 252, 230, 255};
constexpr ColorRGBA g_ItemColorSelectedHoveredGlowOnQuindleable = {249, 235, 17, 115};
constexpr ColorRGBA g_ItemColorSelectedHoveredGlow = {249, 255, 37, 80};
constexpr ColorRGBA g_ItemColorError = {247, 71, 23, 218};
constexpr ColorRGBA g_ItemColorErrorGlow = {255, 41, 13, 115};
constexpr ColorRGBA g_ItemColorErrorHovered = {247, 71, 23, 254};
constexpr ColorRGBA g_ItemColorErrorHoveredGlow = {255, 41, 13, 155};
constexpr ColorRGBA g_ItemColorErrorSelected = {247, 111, 23, 225};
constexpr ColorRGBA g_ItemColorErrorSelectedGlow = {255, 91, 13, 215};
constexpr ColorRGBA g_ItemColorErrorSelectedHovered = {255, 131, 33, 254};
constexpr ColorRGBA g_ItemColorErrorSelectedHoveredGlow = {255, 91, 13, 251};

// ---- Default file and folder names -------------------------------------------------

extern const CUtlText g_EmptyText;
// The extension of a chamber file, the autosave's and the compile's own too.
constexpr const char* kChamberFileExtension = ".jqc";
// Base name of the map compiled for play testing.
extern const CUtlText g_PreviewMapName;
extern const CUtlText g_AutosaveFileName;
// Written before a compile, removed when the compile chain ends.
extern const CUtlText g_ErrorFileName;
// "puzzles\" and "sdk_content\maps\", each with its trailing backslash.
extern const CUtlText g_PuzzlesFolder;
extern const CUtlText g_MapsFolder;
