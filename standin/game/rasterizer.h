// The headless host's picture of what it is asked to draw: a small software
// rasterizer that fills triangles and draws lines into an RGBA frame with a
// depth buffer, blending the colours of a triangle's corners across it
// (Gouraud shading, perspective-correct), so that light worked out at the
// corners shades a surface smoothly. It makes the frame a screenshot reads
// back look like the scene, and nothing finer: no textures, no
// anti-aliasing.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

namespace standin {

using ClipPoint = std::array<double, 4>;

// A corner of a shaded triangle: its clip-space point and its colour, r, g,
// b and a from 0 to 255.
struct ShadedPoint
{
    ClipPoint position;
    std::array<double, 4> colour;
};

// The colour r | g << 8 | b << 16 | a << 24 as a shaded point's colour.
std::array<double, 4> ColourChannels(uint32_t rgba);

// Cuts a polygon down to the part inside the clip volume -w <= x, y <= w,
// 0 <= z <= w, one plane after the other; empty when nothing is inside.
std::vector<ClipPoint> ClipToVolume(std::vector<ClipPoint> polygon);
// The same for a shaded polygon; the colours of new corners are blended
// along the cut edges.
std::vector<ShadedPoint> ClipToVolume(std::vector<ShadedPoint> polygon);
// The same for a segment: false when none of it is inside, else its ends
// moved onto the volume.
bool ClipSegmentToVolume(ClipPoint& a, ClipPoint& b);

struct DepthState
{
    bool test = true;   // a fragment behind what is drawn (depth greater) is dropped
    bool write = true;  // a fragment drawn stores its depth
};

class Rasterizer
{
public:
    // The frame drawn into: width x height pixels of r, g, b, a bytes, rows
    // from the top. The depth buffer follows its size, cleared to the far
    // plane when the size changes.
    void SetTarget(uint8_t* pixels, int width, int height);

    // The colour with full alpha, and the depth to the far plane (1).
    void Clear(bool colour, bool depth, const uint8_t rgb[3]);
    // Points in clip space; the colour is r | g << 8 | b << 16 | a << 24,
    // blended over the frame by its alpha.
    void Triangle(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, uint32_t rgba, const DepthState& depth);
    // Each pixel takes the blend of the corners' colours at its centre.
    void ShadedTriangle(const ShadedPoint& a, const ShadedPoint& b, const ShadedPoint& c, const DepthState& depth);
    void Line(ClipPoint a, ClipPoint b, uint32_t rgba, const DepthState& depth);

    // Depth at a pixel, x from the left and y from the top.
    float DepthAt(int x, int y) const;

private:
    struct WindowPoint
    {
        double x, y, depth;  // pixels from the bottom left; depth 0..1
        // 1 / w and the colour over w: blended linearly across the window,
        // their ratio is the colour blended linearly across the surface.
        double inverseW;
        std::array<double, 4> colourOverW;
    };

    WindowPoint ToWindow(const ClipPoint& p) const;
    WindowPoint ToWindow(const ShadedPoint& p) const;
    void FillWindowTriangle(const WindowPoint& a, const WindowPoint& b, const WindowPoint& c,
                            const DepthState& depth);
    // Window pixel (x, y from the bottom) at the depth, when it passes.
    void Plot(int x, int y, double fragmentDepth, uint32_t rgba, const DepthState& depth);

    uint8_t* m_Pixels = nullptr;
    int m_Width = 0, m_Height = 0;
    std::vector<float> m_Depth;
};

}  // namespace standin
