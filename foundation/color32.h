// A colour of four bytes; as one 32-bit value red is the low byte.
#pragma once

struct Color32_t
{
    unsigned char r, g, b, a;
};

inline bool operator==(const Color32_t& x, const Color32_t& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const Color32_t& x, const Color32_t& y)
{
    return !(x == y);
}
