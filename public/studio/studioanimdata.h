// Finding an animation's frame data: inside the model data or in a data block
// of the host's model cache, section by section for long animations. Sections
// ahead of the playing frame are requested early; when the wanted section is
// not loaded yet an earlier loaded one stands in, and a full miss is reported
// with a blend weight that fades from 1 to 0 over 0.2 seconds.
#pragma once

#include <stdint.h>

#include "foundation/convar.h"
#include "studio/studio.h"

// Seconds of animation to request ahead of the playing frame.
extern ConVar mod_load_preload;
// 1 prints hitches (an earlier section stood in), 2 also stalls and their fade.
extern ConVar mod_load_showstall;

// The model a record of the model data belongs to: every such record starts
// with the offset to its header.
const StudioModelHeader* StudioRecordHeader(const void* record);

// Block -1: null; block 0: record + offset; any other block: that block's
// data + offset, null while the host has not loaded it.
const uint8_t* StudioAnimBlockData(const void* record, int block, int offset, bool preload);
bool StudioAnimBlockResident(const void* record, int block);

// Frame data of the section holding *frame, which becomes the frame within
// that section. *stallBlend says how much of the pose to fade in place of a
// stand-in: 1 right after a stall, 0 once its fade has run out or when there
// was none. The stall time in the record is the one thing written into the
// model data.
const uint8_t* StudioAnimationSectionData(StudioAnimDesc* animation, int* frame, float* stallBlend);
const uint8_t* StudioAnimationData(StudioAnimDesc* animation, int* frame);

// Record i of the animation's rule and bone-link tables; null outside the
// table or while the block that holds it is not loaded.
const StudioIKRule* StudioAnimationRuleRecord(const StudioAnimDesc* animation, int index);
const StudioLocalHierarchy* StudioAnimationBoneLink(const StudioAnimDesc* animation, int index);
