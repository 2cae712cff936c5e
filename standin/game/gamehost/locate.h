// Where the host points for a script's chamber face or palette entry, found
// from what the editor drew in the last frame: a face through the matrices
// of the 3D view's draws, a palette entry from the draw of its image.
#pragma once

#include <string>
#include <vector>

#include "standin/game/gamehost/hostscript.h"
#include "standin/game/gui_standin.h"
#include "standin/game/render_standin.h"

namespace gamehost {

struct ScreenPoint
{
    int x = 0, y = 0;  // pixels from the screen's top left
};

// A draw of the 3D view: perspective, and not a picking draw (selection
// mode), which narrows the projection to the pick region.
bool IsSceneDraw(const standin::RecordedDraw& draw);

// The centre of the face of open voxel `voxel` whose normal is `side` (+z:
// its floor), in the editor's world units of one per voxel.
void FaceCentre(const int voxel[3], FaceSide side, float centre[3]);

// The face's centre projected through the last perspective draw's view and
// projection. False, with the reason, when no 3D view was drawn or the
// centre lies behind the eye or off the screen.
bool LocateFace(const std::vector<standin::RecordedDraw>& draws, int screenWidth, int screenHeight,
                const int voxel[3], FaceSide side, ScreenPoint* point, std::string* reason);

// The middle of the selected item's handle grip, from the draws of the last
// picking pass (the grip under the item-handle or handle-direction render
// name) projected through the last 3D view. False, with the reason, when
// no picking pass drew a handle or no 3D view was drawn.
bool LocateHandle(const std::vector<standin::RecordedDraw>& draws, int screenWidth, int screenHeight,
                  ScreenPoint* point, std::string* reason);

// What one frame shows of the palette drawer: whether any of its item
// buttons was drawn (images of its folder a twelfth of the screen high),
// how far they reach, and where the entry showing an image lies. A drawer
// that stands still reaches as far in two frames.
struct PaletteView
{
    bool shown = false;
    float low[2] = {0.0f, 0.0f}, high[2] = {0.0f, 0.0f};  // window pixels, y up
    bool hasEntry = false;
    ScreenPoint entry;  // the middle of the last draw of the image

    bool StandsAsIn(const PaletteView& other) const;
};

// Whether the editor drew an open menu (a context menu, say), which takes
// the mouse from every other widget while it is open.
bool IsMenuShown(const std::vector<standin::RecordedDraw>& draws);

// One entry of an open menu: the text it shows, in UTF-8, a point on it, a
// little into its text, where the pointer enters and clicks it, and whether
// it is greyed out, offered but not to be chosen.
struct MenuEntry
{
    std::string text;
    ScreenPoint point;
    bool greyedOut = false;
};

// The entries of the menus open in a frame, top to bottom as drawn: the
// texts drawn inside a menu's body in an entry's colours (a menu's title
// stands above it, and the key that runs an entry's command beside it is in
// a colour of its own). None when no menu is open.
std::vector<MenuEntry> ReadMenuEntries(const std::vector<standin::RecordedDraw>& draws,
                                       const std::vector<standin::Surface::DrawnText>& texts, int screenHeight);

// The drawer as `draws` show it; an entry is found by its image name in any
// case ("cw_cube_standard" in ".../palette/CW_Cube_Standard").
PaletteView ReadPalette(const std::vector<standin::RecordedDraw>& draws, int screenHeight, const std::string& image);

}  // namespace gamehost
