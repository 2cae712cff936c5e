/*
 * Turns clip-space triangles and lines into blended, depth-tested pixels. A primitive is first cut
 * to the clip volume, because the division by w that follows needs w above 0, then mapped to
 * window coordinates with y counted from the bottom, and last walked pixel by pixel into Plot,
 * which tests depth, blends and flips y for the top-down frame. SetTarget has to come before
 * drawing: it lends the pixel memory and sizes the depth buffer that Clear, Plot and DepthAt
 * share. The clip functions keep no state and need no target.
 */
#include "standin/game/rasterizer.h"

#include <math.h>

#include <algorithm>

namespace standin {

namespace {

// Signed distance of a clip-space point to one of the six planes of the clip
// volume; the inside is 0 or more.
double PlaneDistance(const ClipPoint& p, int plane)
{
    switch (plane)
    {
    case 0: return p[3] + p[0];
    case 1: return p[3] - p[0];
    case 2: return p[3] + p[1];
    case 3: return p[3] - p[1];
    case 4: return p[2];
    default: return p[3] - p[2];
    }
}

constexpr int kClipPlanes = 6;

template <size_t N>
std::array<double, N> Lerp(const std::array<double, N>& from, const std::array<double, N>& to, double t)
{
    std::array<double, N> out;
    for (size_t k = 0; k < N; ++k)
        out[k] = from[k] + (to[k] - from[k]) * t;
    return out;
}

ShadedPoint Lerp(const ShadedPoint& from, const ShadedPoint& to, double t)
{
    return {Lerp(from.position, to.position, t), Lerp(from.colour, to.colour, t)};
}

// These two overloads let one ClipPolygon template measure plain and shaded corners alike.
const ClipPoint& PositionOf(const ClipPoint& p) { return p; }
const ClipPoint& PositionOf(const ShadedPoint& p) { return p.position; }

// Sutherland-Hodgman, one plane after the other.
template <typename Point>
std::vector<Point> ClipPolygon(std::vector<Point> polygon)
{
    for (int plane = 0; plane < kClipPlanes && !polygon.empty(); ++plane)
    {
        std::vector<Point> kept;
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const Point& from = polygon[i];
            // The last corner pairs with the first, so the closing edge is clipped too.
            const Point& to = polygon[(i + 1) % polygon.size()];
            const double dFrom = PlaneDistance(PositionOf(from), plane), dTo = PlaneDistance(PositionOf(to), plane);
            // An inside corner is kept, and an edge that changes sides adds its crossing point.
            // Distances 1 and -3 put it 1 / (1 + 3) = 0.25 of the way along; differing sides keep
            // the divisor from being 0.
            if (dFrom >= 0.0)
                kept.push_back(from);
            if ((dFrom >= 0.0) != (dTo >= 0.0))
                kept.push_back(Lerp(from, to, dFrom / (dFrom - dTo)));
        }
        polygon.swap(kept);
    }
    return polygon;
}

// Halves round up and the result is clamped, so 63.75 becomes 64 and 300 becomes 255.
uint8_t ChannelByte(double value) { return uint8_t(std::min(255.0, std::max(0.0, floor(value + 0.5)))); }

uint32_t PackColour(const std::array<double, 4>& colour)
{
    return uint32_t(ChannelByte(colour[0])) | uint32_t(ChannelByte(colour[1])) << 8 |
           uint32_t(ChannelByte(colour[2])) << 16 | uint32_t(ChannelByte(colour[3])) << 24;
}

// Twice the signed area of the window triangle: positive counter-clockwise.
double EdgeFunction(double ax, double ay, double bx, double by, double px, double py)
{
    // The corners (0,0), (4,0), (0,3) give 4 * 3 - 0 * 0 = 12, twice the area of 6; a point on the
    // line through a and b gives 0.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

std::array<double, 4> ColourChannels(uint32_t rgba)
{
    return {double(rgba & 0xff), double((rgba >> 8) & 0xff), double((rgba >> 16) & 0xff), double(rgba >> 24)};
}

std::vector<ClipPoint> ClipToVolume(std::vector<ClipPoint> polygon) { return ClipPolygon(std::move(polygon)); }

std::vector<ShadedPoint> ClipToVolume(std::vector<ShadedPoint> polygon) { return ClipPolygon(std::move(polygon)); }

bool ClipSegmentToVolume(ClipPoint& a, ClipPoint& b)
{
    // The part still inside, as fractions of the way from a to b; each plane can only narrow it.
    // Distances -1 and 3 move enter up to -1 / -4 = 0.25.
    double enter = 0.0, leave = 1.0;
    for (int plane = 0; plane < kClipPlanes; ++plane)
    {
        const double dA = PlaneDistance(a, plane), dB = PlaneDistance(b, plane);
        if (dA < 0.0 && dB < 0.0)
            return false;
        if (dA < 0.0)
            enter = std::max(enter, dA / (dA - dB));
        else if (dB < 0.0)
            leave = std::min(leave, dA / (dA - dB));
    }
    // A segment can cross several planes and still miss the volume past one of its corners; then
    // it enters one plane after leaving another.
    if (enter > leave)
        return false;
    // Both new ends are measured from the old a, which the next line overwrites.
    const ClipPoint from = a;
    a = Lerp(from, b, enter);
    b = Lerp(from, b, leave);
    return true;
}

void Rasterizer::SetTarget(uint8_t* pixels, int width, int height)
{
    // The pointer is taken even when the size is unchanged, because the caller's memory may have
    // moved; the depths then stay as they are.
    m_Pixels = pixels;
    if (width == m_Width && height == m_Height)
        return;
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Depth.assign(size_t(m_Width) * size_t(m_Height), 1.0f);
}

void Rasterizer::Clear(bool colour, bool depth, const uint8_t rgb[3])
{
    if (depth)
        std::fill(m_Depth.begin(), m_Depth.end(), 1.0f);
    if (!colour || !m_Pixels)
        return;
    const size_t pixels = size_t(m_Width) * size_t(m_Height);
    for (size_t i = 0; i < pixels; ++i)
    {
        uint8_t* pixel = m_Pixels + i * 4;
        pixel[0] = rgb[0];
        pixel[1] = rgb[1];
        pixel[2] = rgb[2];
        pixel[3] = 255;
    }
}

Rasterizer::WindowPoint Rasterizer::ToWindow(const ClipPoint& p) const
{
    // Maps -1..1 after the division onto the window: at width 200, x / w = 0 lands on 100. The
    // colour stays zero here, as lines carry theirs separately.
    return {(p[0] / p[3] + 1.0) * 0.5 * m_Width, (p[1] / p[3] + 1.0) * 0.5 * m_Height, p[2] / p[3], 1.0 / p[3], {}};
}

Rasterizer::WindowPoint Rasterizer::ToWindow(const ShadedPoint& p) const
{
    WindowPoint window = ToWindow(p.position);
    for (size_t k = 0; k < 4; ++k)
        window.colourOverW[k] = p.colour[k] * window.inverseW;
    return window;
}

void Rasterizer::Triangle(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, uint32_t rgba,
                          const DepthState& depth)
{
    const std::array<double, 4> colour = ColourChannels(rgba);
    ShadedTriangle({a, colour}, {b, colour}, {c, colour}, depth);
}

void Rasterizer::ShadedTriangle(const ShadedPoint& a, const ShadedPoint& b, const ShadedPoint& c,
                                const DepthState& depth)
{
    if (!m_Pixels)
        return;
    const std::vector<ShadedPoint> polygon = ClipToVolume(std::vector<ShadedPoint>{a, b, c});
    // What the clip leaves has w > 0 (z >= 0 and w >= z); a fan covers it.
    for (size_t i = 2; i < polygon.size(); ++i)
        FillWindowTriangle(ToWindow(polygon[0]), ToWindow(polygon[i - 1]), ToWindow(polygon[i]), depth);
}

void Rasterizer::FillWindowTriangle(const WindowPoint& a, const WindowPoint& b, const WindowPoint& c,
                                    const DepthState& depth)
{
    // Dividing the weights by the signed area cancels the winding, so neither side is culled; a
    // triangle seen edge-on has no area to divide by and is dropped.
    const double area = EdgeFunction(a.x, a.y, b.x, b.y, c.x, c.y);
    if (area == 0.0)
        return;
    const int left = std::max(0, int(floor(std::min({a.x, b.x, c.x}))));
    const int right = std::min(m_Width - 1, int(ceil(std::max({a.x, b.x, c.x}))));
    const int bottom = std::max(0, int(floor(std::min({a.y, b.y, c.y}))));
    const int top = std::min(m_Height - 1, int(ceil(std::max({a.y, b.y, c.y}))));
    for (int y = bottom; y <= top; ++y)
    {
        const double py = y + 0.5;
        for (int x = left; x <= right; ++x)
        {
            const double px = x + 0.5;
            // Barycentric weights, whichever way the triangle winds.
            const double wa = EdgeFunction(b.x, b.y, c.x, c.y, px, py) / area;
            const double wb = EdgeFunction(c.x, c.y, a.x, a.y, px, py) / area;
            // Taken as the remainder, so that the three weights add up to 1.
            const double wc = 1.0 - wa - wb;
            if (wa < 0.0 || wb < 0.0 || wc < 0.0)
                continue;
            // Halfway between a corner of w 1 and colour 0 and one of w 3 and colour 255, this is
            // (1 + 1/3) / 2 = 2/3 and the colour is 42.5 / (2/3) = 63.75, nearer to the closer
            // corner's.
            const double inverseW = wa * a.inverseW + wb * b.inverseW + wc * c.inverseW;
            std::array<double, 4> colour;
            for (size_t k = 0; k < 4; ++k)
                colour[k] = (wa * a.colourOverW[k] + wb * b.colourOverW[k] + wc * c.colourOverW[k]) / inverseW;
            Plot(x, y, wa * a.depth + wb * b.depth + wc * c.depth, PackColour(colour), depth);
        }
    }
}

void Rasterizer::Line(ClipPoint a, ClipPoint b, uint32_t rgba, const DepthState& depth)
{
    if (!m_Pixels || !ClipSegmentToVolume(a, b))
        return;
    const WindowPoint from = ToWindow(a), to = ToWindow(b);
    const double dx = to.x - from.x, dy = to.y - from.y;
    // One step per pixel of the longer axis leaves no gaps; at least one step keeps t defined for
    // a segment that shrinks to a point.
    const int steps = std::max(1, int(ceil(std::max(fabs(dx), fabs(dy)))));
    for (int step = 0; step <= steps; ++step)
    {
        const double t = double(step) / steps;
        // An end on the right or top plane floors to m_Width or m_Height, which Plot drops.
        const int x = int(floor(from.x + dx * t)), y = int(floor(from.y + dy * t));
        Plot(x, y, from.depth + (to.depth - from.depth) * t, rgba, depth);
    }
}

void Rasterizer::Plot(int x, int y, double fragmentDepth, uint32_t rgba, const DepthState& depth)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    // Window y 0 is the bottom, the last row in memory: with 480 rows it becomes row 479.
    const int row = m_Height - 1 - y;
    const size_t slot = size_t(row) * size_t(m_Width) + size_t(x);
    // Equal depths pass, so that what is drawn again over itself shows.
    if (depth.test && fragmentDepth > double(m_Depth[slot]))
        return;
    if (depth.write)
        m_Depth[slot] = float(fragmentDepth);
    uint8_t* pixel = m_Pixels + slot * 4;
    const unsigned alpha = rgba >> 24;
    for (int channel = 0; channel < 3; ++channel)
    {
        // Adding 127 rounds the division by 255: 200 at alpha 128 over 100 gives (25600 + 12700 +
        // 127) / 255 = 150.
        const unsigned source = (rgba >> (8 * channel)) & 0xff;
        pixel[channel] = uint8_t((source * alpha + pixel[channel] * (255 - alpha) + 127) / 255);
    }
    pixel[3] = 255;
}

float Rasterizer::DepthAt(int x, int y) const
{
    // Outside the buffer the answer is the far plane, as for a pixel nothing was drawn on. Here y
    // already counts from the top, so no row is flipped.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 1.0f;
    return m_Depth[size_t(y) * size_t(m_Width) + size_t(x)];
}

}  // namespace standin
