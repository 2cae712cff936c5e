// Small PSD files built by the tests byte by byte.
#pragma once

#include <stdint.h>

#include <vector>

#include "foundation/utlbuffer.h"

using PsdBytes = std::vector<uint8_t>;

// A read-only buffer over a copy of the test's bytes.
struct ReadOnlyBytes
{
    explicit ReadOnlyBytes(const PsdBytes& file)
        : bytes(file), buffer(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()), CUtlBuffer::READ_ONLY_BUFFER)
    {
    }
    PsdBytes bytes;
    CUtlBuffer buffer;
};

inline void PutBigEndian16(PsdBytes& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

inline void PutBigEndian32(PsdBytes& out, uint32_t value)
{
    PutBigEndian16(out, value >> 16);
    PutBigEndian16(out, value);
}

inline void Append(PsdBytes& out, const PsdBytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A section: its 4-byte length, then its bytes.
inline PsdBytes PsdSection(const PsdBytes& content)
{
    PsdBytes out;
    PutBigEndian32(out, uint32_t(content.size()));
    Append(out, content);
    return out;
}

struct TestPsd
{
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t channels = 3;
    uint32_t mode = 3;
    uint32_t depth = 8;
    uint32_t version = 1;
    PsdBytes colorModeData;
    PsdBytes resources;
    PsdBytes layers;
    // Each channel's rows, height x width bytes, one plane after the other.
    std::vector<PsdBytes> planes;
};

inline PsdBytes PsdHeaderBytes(const TestPsd& psd)
{
    PsdBytes out = {'8', 'B', 'P', 'S'};
    PutBigEndian16(out, psd.version);
    out.insert(out.end(), 6, 0);
    PutBigEndian16(out, psd.channels);
    PutBigEndian32(out, psd.height);
    PutBigEndian32(out, psd.width);
    PutBigEndian16(out, psd.depth);
    PutBigEndian16(out, psd.mode);
    return out;
}

// Header and the three sections, up to the compression word.
inline PsdBytes PsdPrefix(const TestPsd& psd)
{
    PsdBytes out = PsdHeaderBytes(psd);
    Append(out, PsdSection(psd.colorModeData));
    Append(out, PsdSection(psd.resources));
    Append(out, PsdSection(psd.layers));
    return out;
}

inline PsdBytes RawPsd(const TestPsd& psd)
{
    PsdBytes out = PsdPrefix(psd);
    PutBigEndian16(out, 0);
    for (const PsdBytes& plane : psd.planes)
        Append(out, plane);
    return out;
}

// Each row packed as literal packets of at most 128 bytes.
inline PsdBytes LiteralPackets(const uint8_t* row, uint32_t width)
{
    PsdBytes out;
    for (uint32_t start = 0; start < width; start += 128)
    {
        const uint32_t count = width - start < 128 ? width - start : 128;
        out.push_back(uint8_t(count - 1));
        out.insert(out.end(), row + start, row + start + count);
    }
    return out;
}

// Run-length image data from already packed rows (channel after channel,
// height rows each), led by the table of row sizes.
inline PsdBytes RunLengthPsdFromRows(const TestPsd& psd, const std::vector<PsdBytes>& packedRows)
{
    PsdBytes out = PsdPrefix(psd);
    PutBigEndian16(out, 1);
    for (const PsdBytes& row : packedRows)
        PutBigEndian16(out, uint32_t(row.size()));
    for (const PsdBytes& row : packedRows)
        Append(out, row);
    return out;
}

inline PsdBytes RunLengthPsd(const TestPsd& psd)
{
    std::vector<PsdBytes> rows;
    for (const PsdBytes& plane : psd.planes)
    {
        for (uint32_t y = 0; y < psd.height; ++y)
            rows.push_back(LiteralPackets(&plane[size_t(y) * psd.width], psd.width));
    }
    return RunLengthPsdFromRows(psd, rows);
}

// One image resource block with an empty name, its data padded to even.
inline PsdBytes ResourceBlock(uint16_t id, const PsdBytes& data, const PsdBytes& pascalName = {0, 0})
{
    PsdBytes out = {'8', 'B', 'I', 'M'};
    PutBigEndian16(out, id);
    Append(out, pascalName);
    PutBigEndian32(out, uint32_t(data.size()));
    Append(out, data);
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

inline PsdBytes IptcEntry(uint8_t record, uint8_t number, const PsdBytes& data)
{
    PsdBytes out = {0x1C, record, number};
    PutBigEndian16(out, uint32_t(data.size()));
    Append(out, data);
    return out;
}
