#include "standin/game/gamehost/locate.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "keel/keyvaluessystem.h"

namespace gamehost {

namespace {

// The folder every palette button's image lies in; the menus and the
// toolbar take their images from it too.
const char kPaletteFolder[] = "palette/";
// The drawer's buttons are a twelfth of the screen high, whatever part of
// their width shows while the drawer slides; the menus' and the toolbar's
// images are not.
constexpr int kScreenHeightsPerButton = 12;

bool IsPaletteButtonHigh(const float low[2], const float high[2], int screenHeight)
{
    return fabsf(high[1] - low[1] - float(screenHeight / kScreenHeightsPerButton)) <= 1.0f;
}

// Render names a picking pass draws a movement handle's grip under: the
// item handle and the catapult's arc handle.
constexpr uint32_t kItemHandleName = 7;
constexpr uint32_t kHandleDirectionName = 8;

int RoundedPixel(double value) { return int(floor(value + 0.5)); }

bool IsHandlePickDraw(const standin::RecordedDraw& draw)
{
    return draw.selectionMode && !draw.names.empty() &&
           (draw.names.front() == kItemHandleName || draw.names.front() == kHandleDirectionName);
}

// A world point in pixels from the screen's top left; false behind the eye.
bool ProjectToScreen(const standin::Matrix& toClip, const float position[3], int screenWidth, int screenHeight,
                     double* x, double* y)
{
    const standin::ClipPoint clip = standin::Transform(toClip, position);
    if (clip[3] <= 0.0)
        return false;
    *x = (clip[0] / clip[3] + 1.0) * 0.5 * screenWidth;
    *y = screenHeight - (clip[1] / clip[3] + 1.0) * 0.5 * screenHeight;
    return true;
}

bool IsOnScreen(const ScreenPoint& point, int screenWidth, int screenHeight)
{
    return point.x >= 0 && point.y >= 0 && point.x < screenWidth && point.y < screenHeight;
}

// The window rectangle a draw's written vertices span; false when none was.
bool DrawExtent(const standin::RecordedDraw& draw, float low[2], float high[2])
{
    low[0] = low[1] = INFINITY;
    high[0] = high[1] = -INFINITY;
    for (const standin::RecordedVertex& vertex : draw.vertices)
        for (int i = 0; i < 2; ++i)
            if (!isnan(vertex.window[i]))
            {
                low[i] = std::min(low[i], vertex.window[i]);
                high[i] = std::max(high[i], vertex.window[i]);
            }
    return low[0] <= high[0] && low[1] <= high[1];
}

// A rectangle in window pixels, y up.
struct WindowRect
{
    float low[2], high[2];
};

// Where the menus' bodies lie: each a filled quad in the menus' body colour.
std::vector<WindowRect> MenuBodies(const std::vector<standin::RecordedDraw>& draws)
{
    // A vertex colour holds red in its lowest byte.
    const ColorRGBA body = kSubMenuBodyColour;
    const uint32_t bodyColour =
        uint32_t(body.r) | uint32_t(body.g) << 8 | uint32_t(body.b) << 16 | uint32_t(body.a) << 24;
    constexpr size_t kQuadCorners = 4;
    std::vector<WindowRect> bodies;
    for (const standin::RecordedDraw& draw : draws)
    {
        if (draw.selectionMode || IsSceneDraw(draw))
            continue;
        size_t corners = 0;
        for (const standin::RecordedVertex& vertex : draw.vertices)
        {
            if (vertex.color != bodyColour || isnan(vertex.window[0]) || isnan(vertex.window[1]))
                continue;
            if (corners % kQuadCorners == 0)
                bodies.push_back({{vertex.window[0], vertex.window[1]}, {vertex.window[0], vertex.window[1]}});
            WindowRect& rect = bodies.back();
            for (int i = 0; i < 2; ++i)
            {
                rect.low[i] = std::min(rect.low[i], vertex.window[i]);
                rect.high[i] = std::max(rect.high[i], vertex.window[i]);
            }
            ++corners;
        }
    }
    return bodies;
}

// A point on an entry's text: a little right of where it starts, and half
// a line down, well inside the entry's row.
constexpr int kEntryPointInset = 4;
constexpr int kEntryPointDrop = standin::Surface::kLineHeight / 2;

bool IsTextColour(const standin::Surface::DrawnText& text, const ColorRGBA& colour)
{
    return text.color[0] == colour.r && text.color[1] == colour.g && text.color[2] == colour.b &&
           text.color[3] == colour.a;
}

std::string Utf8(const std::wstring& text)
{
    // Each character takes at most four bytes, and the end one more.
    std::vector<char> bytes(text.size() * 4 + 1);
    V_UnicodeToUTF8(text.c_str(), bytes.data(), int(bytes.size()));
    return bytes.data();
}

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
    double x = 0.0, y = 0.0;
    if (!ProjectToScreen(standin::Multiply(view->projection, view->view), centre, screenWidth, screenHeight, &x, &y))
    {
        *reason = "the face lies behind the camera";
        return false;
    }
    point->x = RoundedPixel(x);
    point->y = RoundedPixel(y);
    if (!IsOnScreen(*point, screenWidth, screenHeight))
    {
        *reason = "the face lies off the screen, at " + std::to_string(point->x) + " " + std::to_string(point->y);
        return false;
    }
    return true;
}

bool LocateHandle(const std::vector<standin::RecordedDraw>& draws, int screenWidth, int screenHeight,
                  ScreenPoint* point, std::string* reason)
{
    const auto view = std::find_if(draws.rbegin(), draws.rend(), IsSceneDraw);
    if (view == draws.rend())
    {
        *reason = "the editor drew no 3D view in the last frame";
        return false;
    }
    // The picking pass narrows its projection to the pixel it picks; the
    // grip is projected as the 3D view shows it.
    double sum[2] = {0.0, 0.0};
    int count = 0;
    for (const standin::RecordedDraw& draw : draws)
    {
        if (!IsHandlePickDraw(draw))
            continue;
        const standin::Matrix toClip = standin::Multiply(view->projection, standin::Multiply(draw.view, draw.model));
        for (const standin::RecordedVertex& vertex : draw.vertices)
        {
            double x = 0.0, y = 0.0;
            if (ProjectToScreen(toClip, vertex.position, screenWidth, screenHeight, &x, &y))
            {
                sum[0] += x;
                sum[1] += y;
                ++count;
            }
        }
    }
    if (count == 0)
    {
        *reason = "the editor drew no handle to pick: select an item with a movement handle first";
        return false;
    }
    point->x = RoundedPixel(sum[0] / count);
    point->y = RoundedPixel(sum[1] / count);
    if (!IsOnScreen(*point, screenWidth, screenHeight))
    {
        *reason = "the handle lies off the screen, at " + std::to_string(point->x) + " " + std::to_string(point->y);
        return false;
    }
    return true;
}

bool IsMenuShown(const std::vector<standin::RecordedDraw>& draws) { return !MenuBodies(draws).empty(); }

std::vector<MenuEntry> ReadMenuEntries(const std::vector<standin::RecordedDraw>& draws,
                                       const std::vector<standin::Surface::DrawnText>& texts, int screenHeight)
{
    const std::vector<WindowRect> bodies = MenuBodies(draws);
    std::vector<MenuEntry> entries;
    for (const standin::Surface::DrawnText& text : texts)
    {
        // Text is placed from the screen's top, the bodies' vertices from its bottom.
        const float x = float(text.x), y = float(screenHeight - text.y);
        const bool inside = std::any_of(bodies.begin(), bodies.end(), [x, y](const WindowRect& body) {
            return x >= body.low[0] && x <= body.high[0] && y >= body.low[1] && y <= body.high[1];
        });
        const bool greyedOut = IsTextColour(text, kSubMenuGreyedTextColour);
        if (inside && !text.text.empty() && (greyedOut || IsTextColour(text, kSubMenuEntryTextColour)))
            entries.push_back({Utf8(text.text), {text.x + kEntryPointInset, text.y + kEntryPointDrop}, greyedOut});
    }
    return entries;
}

bool PaletteView::StandsAsIn(const PaletteView& other) const
{
    return shown == other.shown && low[0] == other.low[0] && low[1] == other.low[1] && high[0] == other.high[0] &&
           high[1] == other.high[1];
}

PaletteView ReadPalette(const std::vector<standin::RecordedDraw>& draws, int screenHeight, const std::string& image)
{
    PaletteView view;
    for (const standin::RecordedDraw& draw : draws)
    {
        float low[2], high[2];
        if (!draw.material || !strcasestr(draw.material->GetName(), kPaletteFolder) || !DrawExtent(draw, low, high) ||
            !IsPaletteButtonHigh(low, high, screenHeight))
            continue;
        for (int i = 0; i < 2; ++i)
        {
            view.low[i] = view.shown ? std::min(view.low[i], low[i]) : low[i];
            view.high[i] = view.shown ? std::max(view.high[i], high[i]) : high[i];
        }
        view.shown = true;
        if (strcasestr(draw.material->GetName(), image.c_str()))
        {
            view.hasEntry = true;
            view.entry.x = RoundedPixel((low[0] + high[0]) * 0.5);
            view.entry.y = RoundedPixel(screenHeight - (low[1] + high[1]) * 0.5);
        }
    }
    return view;
}

}  // namespace gamehost
