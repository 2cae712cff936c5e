// Console variables of bone setup. Like every variable of the library they
// never reach the host and keep their defaults.
#pragma once

#include "foundation/convar.h"

extern ConVar anim_3wayblend;
extern ConVar cl_simdbones;
extern ConVar cl_use_simd_bones;
extern ConVar BlendBonesMode;
