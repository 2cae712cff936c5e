#include "standin/game/gamehost/locate.h"

#include <math.h>
#include <string.h>

#include <algorithm>

namespace gamehost {

namespace {

int RoundedPixel(double value) { return int(floor(value + 0.5)); }

}  // namespace

bool IsSceneDraw(const standin::RecordedDraw& draw)
{
    // A projection whose last row takes w from depth, unlike the 2D pass's.
    const bool perspective = draw.projection[14] != 0.0f && draw.projection[15] == 0.0f;
    return perspective && !draw.selectionMode;
}

void FaceCentre(const int voxel[3], FaceSide side, float centre[3])
{
    const int axis = int(side) / 2;
    const float towardFace = int(side) % 2 == 0 ? -0.5f : 0.5f;  // a +normal face lies at the voxel's low side
    for (int i = 0; i < 3; ++i)
        centre[i] = float(voxel[i]) + 0.5f + (i == axis ? towardFace : 0.0f);
}

bool LocateFace(const std::vector<standin::RecordedDraw>& draws, int screenWidth, int screenHeight,
                const int voxel[3], FaceSide side, ScreenPoint* point, std::string* reason)
{
    const auto view = std::find_if(draws.rbegin(), draws.rend(), IsSceneDraw);
    if (view == draws.rend())
    {
        *reason = "the editor drew no 3D view in the last frame";
        return false;
    }
    float centre[3];
    FaceCentre(voxel, side, centre);
    const standin::ClipPoint clip = standin::Transform(standin::Multiply(view->projection, view->view), centre);
    if (clip[3] <= 0.0)
    {
        *reason = "the face lies behind the camera";
        return false;
    }
    const double windowX = (clip[0] / clip[3] + 1.0) * 0.5 * screenWidth;
    const double windowY = (clip[1] / clip[3] + 1.0) * 0.5 * screenHeight;
    point->x = RoundedPixel(windowX);
    point->y = RoundedPixel(screenHeight - windowY);
    if (point->x < 0 || point->y < 0 || point->x >= screenWidth || point->y >= screenHeight)
    {
        *reason = "the face lies off the screen, at " + std::to_string(point->x) + " " + std::to_string(point->y);
        return false;
    }
    return true;
}

bool LocatePaletteEntry(const std::vector<standin::RecordedDraw>& draws, int screenHeight, const std::string& image,
                        ScreenPoint* point, std::string* reason)
{
    for (auto draw = draws.rbegin(); draw != draws.rend(); ++draw)
    {
        if (!draw->material || !strcasestr(draw->material->GetName(), image.c_str()))
            continue;
        float low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
        for (const standin::RecordedVertex& vertex : draw->vertices)
            for (int i = 0; i < 2; ++i)
                if (!isnan(vertex.window[i]))
                {
                    low[i] = std::min(low[i], vertex.window[i]);
                    high[i] = std::max(high[i], vertex.window[i]);
                }
        if (!(low[0] <= high[0] && low[1] <= high[1]))
            continue;
        point->x = RoundedPixel((low[0] + high[0]) * 0.5);
        point->y = RoundedPixel(screenHeight - (low[1] + high[1]) * 0.5);
        return true;
    }
    *reason = "no palette entry showing " + image + " was drawn in the last frame";
    return false;
}

}  // namespace gamehost
