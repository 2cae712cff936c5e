/*
 * Finds the bytes of an animation frame, IK rule or bone link, whether they lie in the model data
 * or in a block the host loads on demand. A frame is first mapped to its section, whose block and
 * offset then lead to the data, and sections due soon are requested along the way. When the data
 * is absent, an earlier section stands in; failing that, the time of the stall is kept in the
 * animation record, so that later calls can report a weight fading from 1 to 0.
 */
#include "studio/studioanimdata.h"

#include <algorithm>

#include "keel/dbg.h"
#include "keel/platform.h"
#include "studio/studiolookup.h"

using studio_detail::BytesAt;

// Multiplied by the animation's frame rate to give a distance in frames; at 0 the preload loop
// still reaches the section that follows the current one.
ConVar mod_load_preload("mod_load_preload", "1.0", 0, "Indicates how far ahead in seconds to preload animations.");
ConVar mod_load_showstall("mod_load_showstall", "0", 0, "1 - show hitches , 2 - show stalls");

namespace {

// A stall fades out over 0.2 seconds.
constexpr double kStallFadeSeconds = 0.2;
// Must stay the inverse of kStallFadeSeconds: 0.2 * 5 = 1 lets the fade start at full weight.
constexpr double kStallFadeRate = 5.0;
constexpr int kNoBlock = -1;

const uint8_t* RecordBytes(const void* record)
{
    return static_cast<const uint8_t*>(record);
}

const StudioAnimSection* SectionEntry(const StudioAnimDesc* animation, int section)
{
    const uint8_t* entry = BytesAt(RecordBytes(animation),
                                   int64_t(animation->m_SectionOffset) + int64_t(section) * int64_t(sizeof(StudioAnimSection)));
    return reinterpret_cast<const StudioAnimSection*>(entry);
}

const char* ModelName(const StudioAnimDesc* animation)
{
    const StudioModelHeader* header = StudioRecordHeader(animation);
    return header ? header->DisplayName() : "";
}

// Where a frame lies: its section, the frame within it and the section's data.
struct SectionPlace
{
    int section = 0;
    int frame = 0;
    int block = 0;
    int offset = 0;
};

// With 100 frames and 30 per section, frame 65 is frame 5 of section 2, frames 90 to 98 lie in
// section 3, and frame 99 is frame 0 of section 100 / 30 + 1 = 4. Without sections, the frame and
// the record's own block are kept.
SectionPlace PlaceFrame(const StudioAnimDesc* animation, int frame)
{
    SectionPlace place{0, frame, animation->m_Block, animation->m_DataOffset};
    const int perSection = animation->m_FramesPerSection;
    if (perSection == 0)
        return place;
    // The last frame has a section of its own after the last full one.
    if (perSection < animation->m_FrameCount && frame == animation->m_FrameCount - 1)
    {
        place.section = animation->m_FrameCount / perSection + 1;
        place.frame = 0;
    }
    else
    {
        place.section = frame / perSection;
        place.frame = frame % perSection;
    }
    const StudioAnimSection* entry = SectionEntry(animation, place.section);
    // A missing entry reads as no block, so the caller returns null without recording a stall.
    place.block = entry ? entry->m_Block : kNoBlock;
    place.offset = entry ? entry->m_Offset : 0;
    return place;
}

// Asks the host for the sections that "mod_load_preload" seconds of playback
// after the current one will need, skipping runs that share one block.
void PreloadSectionsAhead(const StudioAnimDesc* animation, const SectionPlace& place)
{
    const int perSection = animation->m_FramesPerSection;
    // Measured in sections: 30 frames per second, 1 second ahead and 30 frames per section give
    // 1.0. The caller must rule out a section length of 0.
    const float lookahead = animation->m_FramesPerSecond * mod_load_preload.GetFloat() / float(perSection);
    const int last = animation->m_FrameCount / perSection;
    // Adding one after the cap lets the loop reach the final frame's own section: 100 frames at 30
    // per section give last = 3 and end = 4 at most.
    const int end = int(std::min(float(place.section) + lookahead, float(last))) + 1;
    int previousBlock = place.block;
    for (int section = place.section + 1; section <= end; ++section)
    {
        const StudioAnimSection* entry = SectionEntry(animation, section);
        if (!entry)
            break;
        const int block = entry->m_Block;
        if (block == previousBlock)
            continue;
        previousBlock = block;
        // Only the request matters here, so the returned pointer is dropped.
        if (!StudioAnimBlockResident(animation, block))
            StudioAnimBlockData(animation, block, entry->m_Offset, true);
    }
}

void PrintSectionEvent(const char* what, const StudioAnimDesc* animation, int section, int block)
{
    Msg("[%8.3f] %s on %s:%s:%d:%d\n", Plat_FloatTime(), what, ModelName(animation), animation->Name(), section, block);
}

// The fade weight of a stall that ended with data found again.
float StallFade(const StudioAnimDesc* animation)
{
    const double sinceStall = Plat_FloatTime() - double(animation->m_StallTime);
    if (sinceStall < 0.0)
        return 0.0f;
    // Falls from 1 at the stall to 0 after 0.2 seconds; the smoothstep below turns 0.05 seconds, t
    // = 0.75, into about 0.84.
    const double t = (kStallFadeSeconds - sinceStall) * kStallFadeRate;
    if (t < 0.0)
        return 0.0f;
    if (t > 1.0)
        return 1.0f;
    return float(3.0 * t * t - 2.0 * t * t * t);
}

}  // namespace

const char* StudioAnimDesc::Name() const
{
    const uint8_t* name = BytesAt(reinterpret_cast<const uint8_t*>(this), m_NameOffset);
    return name ? reinterpret_cast<const char*>(name) : "";
}

// The record must begin with the int32 byte offset to its model's header, as StudioAnimDesc does;
// any other record would be misread.
const StudioModelHeader* StudioRecordHeader(const void* record)
{
    const int32_t headerOffset = *static_cast<const int32_t*>(record);
    return reinterpret_cast<const StudioModelHeader*>(BytesAt(RecordBytes(record), headerOffset));
}

// The offset counts from the record for block 0, but from the start of the host's data for other
// blocks. Null means no block or data not available yet, so a later call may succeed.
const uint8_t* StudioAnimBlockData(const void* record, int block, int offset, bool preload)
{
    if (block == kNoBlock)
        return nullptr;
    if (block == 0)
        return BytesAt(RecordBytes(record), offset);
    const uint8_t* data = StudioHeaderGetDataBlock(StudioRecordHeader(record), block, preload);
    return data ? BytesAt(data, offset) : nullptr;
}

bool StudioAnimBlockResident(const void* record, int block)
{
    return StudioHeaderQueryBlock(StudioRecordHeader(record), block);
}

// On entry frame counts within the animation; on return it counts within the section that supplied
// the data, so sample with the updated value. stallBlend is left untouched when the frame has no
// block.
const uint8_t* StudioAnimationSectionData(StudioAnimDesc* animation, int* frame, float* stallBlend)
{
    SectionPlace place = PlaceFrame(animation, *frame);
    if (animation->m_FramesPerSection != 0)
        *frame = place.frame;
    if (place.block == kNoBlock)
        return nullptr;

    const uint8_t* data = StudioAnimBlockData(animation, place.block, place.offset, true);
    if (animation->m_FramesPerSection != 0)
        PreloadSectionsAhead(animation, place);

    if (!data)
    {
        if (place.section > 0 && mod_load_showstall.GetInt() > 0)
            PrintSectionEvent("hitch", animation, place.section, place.block);
        // An earlier loaded section stands in, at its last frame.
        for (int section = place.section - 1; section >= 0 && !data; --section)
        {
            const StudioAnimSection* entry = SectionEntry(animation, section);
            if (!entry)
                continue;
            place.block = entry->m_Block;
            // Preload is off, so this search only takes what is at hand and does not ask for
            // sections already passed.
            data = StudioAnimBlockData(animation, entry->m_Block, entry->m_Offset, false);
            if (data)
            {
                place.section = section;
                *frame = animation->m_FramesPerSection - 1;
            }
        }
        if (!data)
        {
            // Renewed on every failing call, so the fade runs from the last failure, not the
            // first.
            animation->m_StallTime = float(Plat_FloatTime());
            *stallBlend = 1.0f;
            if (mod_load_showstall.GetInt() > 1)
                PrintSectionEvent("stall", animation, -1, place.block);
            return nullptr;
        }
    }

    *stallBlend = 0.0f;
    if (animation->m_StallTime == 0.0f)
        return data;
    *stallBlend = StallFade(animation);
    if (*stallBlend == 0.0f)
    {
        // Zero stands for no stall, so later calls return before working out a fade.
        animation->m_StallTime = 0.0f;
    }
    else if (mod_load_showstall.GetInt() > 1)
    {
        Msg("[%8.3f] stall blend %.2f on %s:%s:%d:%d\n", Plat_FloatTime(), *stallBlend, ModelName(animation),
            animation->Name(), place.section, place.block);
    }
    return data;
}

// Drops only the blend weight: frame is still rewritten and a stall is still recorded.
const uint8_t* StudioAnimationData(StudioAnimDesc* animation, int* frame)
{
    float unusedBlend = 0.0f;
    return StudioAnimationSectionData(animation, frame, &unusedBlend);
}

// Null can mean an index outside the table or a block that is not loaded yet. Records are 152
// bytes, so rule 2 starts 304 bytes into the table.
const StudioIKRule* StudioAnimationRuleRecord(const StudioAnimDesc* animation, int index)
{
    if (animation->m_RuleCount == 0 || index < 0 || index >= animation->m_RuleCount)
        return nullptr;
    const int64_t within = int64_t(index) * int64_t(sizeof(StudioIKRule));
    if (animation->m_RuleOffset != 0)
        return reinterpret_cast<const StudioIKRule*>(BytesAt(RecordBytes(animation), animation->m_RuleOffset + within));
    const uint8_t* table = StudioAnimBlockData(animation, animation->m_Block, animation->m_RuleBlockOffset, true);
    return table ? reinterpret_cast<const StudioIKRule*>(BytesAt(table, within)) : nullptr;
}

// As with the rules, null may only mean that the block is still absent. Records are 48 bytes, so
// link 3 starts 144 bytes into the table.
const StudioLocalHierarchy* StudioAnimationBoneLink(const StudioAnimDesc* animation, int index)
{
    if (animation->m_BoneLinkOffset == 0 || index < 0 || index >= animation->m_BoneLinkCount)
        return nullptr;
    const uint8_t* table = StudioAnimBlockData(animation, animation->m_Block, animation->m_BoneLinkOffset, true);
    const int64_t within = int64_t(index) * int64_t(sizeof(StudioLocalHierarchy));
    return table ? reinterpret_cast<const StudioLocalHierarchy*>(BytesAt(table, within)) : nullptr;
}
