/*
 * Defines four replicated console variables that switch between bone animation code paths; by
 * default only cl_simdbones is zero.
 */
#include "animation/bonesetupvars.h"

ConVar anim_3wayblend("anim_3wayblend", "1", FCVAR_REPLICATED, "Toggle the 3-way animation blending code.");
ConVar cl_simdbones("cl_simdbones", "0", FCVAR_REPLICATED, "Use SIMD bone setup.");
ConVar cl_use_simd_bones("cl_use_simd_bones", "1", FCVAR_REPLICATED, "1 use SIMD bones 0 use scalar bones.");
ConVar BlendBonesMode = ConVar::ConVarWithoutHelp("BlendBonesMode", "2", FCVAR_REPLICATED);
