// Animation data for tests, written byte by byte in the model format:
// run-length value streams, per-bone record chains, frame-record blocks,
// local animation records and the packed number forms.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <vector>

#include "math/vector.h"

namespace studiotest {

// One block of a value stream: the values stored, and the frames it covers
// (the last value repeats over the rest).
struct StreamBlock
{
    int total = 0;
    std::vector<int16_t> values;
};

// Stream entries, the end marker included.
std::vector<uint16_t> AnimStream(std::initializer_list<StreamBlock> blocks);

// One record of a bone chain. raw holds the raw rotation and position bytes
// in their stored order; a non-empty stream gets its offset in the record.
struct BoneAnimDef
{
    int bone = 0;
    int flags = 0;
    std::vector<uint8_t> raw;
    std::vector<uint16_t> rotation[3];
    std::vector<uint16_t> position[3];
};

// The records one after the other, each pointing at the next, the last at none.
std::vector<uint8_t> BoneChain(const std::vector<BoneAnimDef>& records);

// A frame-record block: the header, one flag byte per bone, the constants
// area and the frames (all frames as long as the first).
std::vector<uint8_t> FrameRecordBlock(const std::vector<uint8_t>& boneFlags, const std::vector<uint8_t>& constants,
                                      const std::vector<std::vector<uint8_t>>& frames);

// A local animation record with its streams behind it.
std::vector<uint8_t> LocalAnimRecord(const Vec3& positionScale, const Vec3& rotationScale,
                                     const std::vector<uint16_t> (&position)[3],
                                     const std::vector<uint16_t> (&rotation)[3]);

// Half-precision bits of a value that half precision holds exactly.
uint16_t HalfBits(float value);

void AppendWords(std::vector<uint8_t>& bytes, std::initializer_list<uint16_t> words);
void AppendHalves(std::vector<uint8_t>& bytes, const Vec3& value);
void AppendFloats(std::vector<uint8_t>& bytes, std::initializer_list<float> values);
void AppendQuat64(std::vector<uint8_t>& bytes, uint64_t bits);
void AppendQuat32(std::vector<uint8_t>& bytes, uint32_t bits);

}  // namespace studiotest
