// The fuzz input as a source of numbers for model data built on the fly, and
// the run-length value streams the model compiler packs animation into.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "math/quaternion.h"
#include "math/vector.h"

namespace fuzz {

// Hands out the input's bytes as numbers; zeros once it runs out.
class InputReader
{
public:
    InputReader(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}

    uint8_t Byte() { return m_Position < m_Size ? m_pData[m_Position++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | (Byte() << 8)); }
    uint32_t Bits32() { return uint32_t(Word()) | (uint32_t(Word()) << 16); }
    // Any bit pattern, infinities and NaNs included.
    float AnyFloat()
    {
        const uint32_t bits = Bits32();
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // A finite value in [-range, range] in steps of range/128.
    float Small(float range) { return (float(Byte()) - 128.0f) / 128.0f * range; }
    // A value in [0, 1).
    float Unit() { return float(Byte()) / 256.0f; }
    bool Flag() { return (Byte() & 1) != 0; }
    // -1 up to count (one past the table).
    int Index(int count) { return int(Byte()) % (count + 2) - 1; }
    Vec3 Vector(float range) { return Vec3(Small(range), Small(range), Small(range)); }
    Quat Rotation() { return Quat(Small(1), Small(1), Small(1), Small(1)); }
    void Bytes(std::vector<uint8_t>& out, int count)
    {
        for (int i = 0; i < count; ++i)
            out.push_back(Byte());
    }

private:
    const uint8_t* m_pData;
    size_t m_Size;
    size_t m_Position = 0;
};

// A run-length value stream of a few blocks (or none), each with up to three
// stored values covering up to five frames, ended by an empty block.
inline std::vector<uint16_t> ValueStream(InputReader& in)
{
    if (!in.Flag())
        return {};
    std::vector<uint16_t> entries;
    const int blocks = 1 + in.Byte() % 3;
    for (int block = 0; block < blocks; ++block)
    {
        const int valid = in.Byte() % 4;
        const int total = in.Byte() % 6;
        entries.push_back(uint16_t(valid | (total << 8)));
        for (int i = 0; i < valid; ++i)
            entries.push_back(in.Word());
    }
    entries.push_back(0);
    return entries;
}

}  // namespace fuzz
