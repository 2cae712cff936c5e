// The item classes' part of a test's editor world: clearing the world
// registers every item class with the item manager, as the entry object's
// start-up does.
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/itemclasses/itemclassrows.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"

namespace {

// Registered before main, as the chamber's recording host services are.
struct HookRegistration
{
    HookRegistration() { editorworld_detail::Hooks().installItemClasses = &InstallItemClasses; }
} g_HookRegistration;

}  // namespace

namespace editorworld {

float CatapultHeight(const CItemCatapult* catapult) { return catapult->GetArcHeight(); }

}  // namespace editorworld
