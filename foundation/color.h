// A colour of four bytes: red, green, blue, alpha, in that order in memory.
#pragma once

#include <stdint.h>

class Color
{
public:
    Color() : m_Bytes{0, 0, 0, 0} {}
    Color(int r, int g, int b, int a = 255)
        : m_Bytes{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}
    {
    }

    int r() const { return m_Bytes[0]; }
    int g() const { return m_Bytes[1]; }
    int b() const { return m_Bytes[2]; }
    int a() const { return m_Bytes[3]; }

    // The four bytes read as one int, red in the lowest byte.
    int ToInt() const
    {
        const uint32_t packed = uint32_t(m_Bytes[0]) | uint32_t(m_Bytes[1]) << 8 | uint32_t(m_Bytes[2]) << 16 |
                                uint32_t(m_Bytes[3]) << 24;
        return int(packed);
    }

    bool operator==(const Color& other) const { return ToInt() == other.ToInt(); }
    bool operator!=(const Color& other) const { return !(*this == other); }

private:
    uint8_t m_Bytes[4];
};
