// The chambers that stand for a user's in the tests and benchmarks, built
// from the shipped item file (content/editoritems.txt) through the editor's
// own operations: the chamber the headless host's default script leaves,
// and the largest chamber full of items with routed wires. Defined with the
// item classes' test world (cw_itemclasses_test_host).
#pragma once

#include <string>

#include "cellwright/core/editorvector.h"

class CEditorItemBase;
class CItemBarrierAnchor;
class CItemBarrierHazard;

namespace shippedchambers {

// The item total of the full chamber, its doors, extents and partners
// counted as the item manager counts them.
constexpr int kFullChamberItems = 200;
// Wires of the full chamber whose routes are searched.
constexpr int kFullChamberWires = 40;

// A file below the source tree's content folder.
std::string ContentPath(const std::string& relativePath);

// The item manager's tables built and its definitions replaced by those of
// the shipped item file; false when the file cannot be read.
bool ReadShippedItemDefinitions();

// Each builder starts from a new chamber with its doors, so the item
// manager must hold the shipped definitions (read above, or by the entry
// object's start-up over a laid-out content folder). The undo history is
// empty afterwards, and the fine item grid rebuilt.

// What content/scripts/edit-chamber.txt makes of a new chamber: a step
// raised out of the floor, a niche pushed into the far wall, a pedestal
// button (turned by its handle) and a weighted floor button wired to the
// exit door, and a flip panel dragged one voxel on. Its wires still have to
// search their routes (RouteWires). The game host's default-session test
// saves it and compares it with what the script saves, so an edited script
// fails that test until this builder follows it.
void BuildDefaultSessionChamber();

// A chamber of the largest size, 25 x 25 x 25, with kFullChamberItems
// items: glass walls over half of it with a goo pool in a pit pushed out of
// the floor, hazard fields across the other half, and floor and pedestal
// buttons with flip and angled panels turned every way, kFullChamberWires of
// them wired and their routes searched (RouteWires).
// False when the pit could not be pushed or a search did not end.
bool BuildFullChamber();

// The palette's first subtype of the type dropped on the surface of the
// voxel whose normal is up, with the items it brings along, as a drag from
// the palette leaves it (its addition recorded for undo). Null when the item
// manager has no such definition or an item with that facing stands there.
CEditorItemBase* DropOnSurface(const char* type, const IntVector3D& voxel, const IntVector3D& up);

// A barrier of the type (BARRIER_TYPE_GLASS or BARRIER_TYPE_GRATING) at the
// voxel, facing forward on the surface whose normal is up, its extents that
// many voxels out to its right, top and left; not kept for undo. Null when
// the item manager has no barrier definition.
CItemBarrierAnchor* AddBarrier(const IntVector3D& voxel, const IntVector3D& forward, const IntVector3D& up, int type,
                               int right, int top, int left);
// A hazard field of the type (0 a fizzler, 1 a laser field) standing on the
// floor of the voxel facing forward, its far ends that many voxels to either
// side or at the walls before them, as a drag from the palette leaves it;
// not kept for undo.
CItemBarrierHazard* AddHazardField(const IntVector3D& voxel, const IntVector3D& forward, int hazardType, int reach);

// The editor's tick after edits (the items re-anchored, goo poured again
// from its items, the item grid and error states rebuilt, the wires' routes
// started over), the chamber's wall graph, then every wire's route search to
// its end, as the editor's ticks run them; later ticks change nothing. False
// when a search did not end.
bool RouteWires();
// The wires whose search found a route rather than ending in signs.
int CountRoutedWires();

}  // namespace shippedchambers
