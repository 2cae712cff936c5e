/*
 * Defines the name tables and default file texts that the editor units share. Both tables are
 * indexed by number, so their order must match ItemAnimation and ItemSound: entry 16, for example,
 * must stay "ANIM_DISAPPEAR".
 */
#include "cellwright/core/editorconstants.h"

// Array elements are destroyed last entry first when the library unloads.
const CUtlText g_AnimationNames[kAnimationCount] = {
    "ANIM_IDLE",
    "ANIM_EDITING_ACTIVATE",
    "ANIM_EDITING_DEACTIVATE",
    "ANIM_ICON_SHOW",
    "ANIM_ICON_IDLE",
    "ANIM_ICON_HIDE",
    "ANIM_ICON_HEART_BREAK",
    "ANIM_ICON_HEART_SUCCESS",
    "ANIM_ICON_HEART_HAPPY_IDLE",
    "ANIM_FALLING_IDLE",
    "ANIM_FALLING_EDITING_ACTIVATE",
    "ANIM_FALLING_EDITING_DEACTIVATE",
    "ANIM_FALLING_TO_GROUND",
    "ANIM_GROUND_TO_FALLING",
    "ANIM_FALLING_TO_GROUND_EDITING",
    "ANIM_GROUND_TO_FALLING_EDITING",
    "ANIM_DISAPPEAR",
    "ANIM_REAPPEAR",
};

// The static_assert checks only the enum; a name left out here would still compile and leave an
// empty last entry.
const CUtlText g_SoundNames[kSoundCount] = {
    "SOUND_CREATED", "SOUND_EDITING_ACTIVATE", "SOUND_EDITING_DEACTIVATE",
    "SOUND_DELETED", "SOUND_SELETED",          "SOUND_DESELECTED",
};

const CUtlText g_EmptyText("");
const CUtlText g_PreviewMapName("preview");
// Joins to "autosave.jqc".
const CUtlText g_AutosaveFileName = CUtlText("autosave").Concat(kChamberFileExtension);
const CUtlText g_ErrorFileName = CUtlText("error").Concat(kChamberFileExtension);
const CUtlText g_PuzzlesFolder("puzzles\\");
const CUtlText g_MapsFolder("sdk_content\\maps\\");
