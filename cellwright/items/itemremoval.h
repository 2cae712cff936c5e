// Taking a placed item out of the chamber as recorded steps, together with
// the items it cannot be without: a cube and its dropper, a paint splat and
// its dropper, a catapult and its target, an item and its handles. Left
// behind alone, any of them would be dropped as incomplete the next time the
// chamber is read or checked, with the work in it.
#pragma once

#include "foundation/utldynarray.h"

class CEditorItemBase;

// The items joined to the item through partner links, directly or through
// one another, without the item itself (each item's CollectLinkedItems, so
// that the player's wires join no partners here either).
void CollectPartnerItems(CEditorItemBase* item, CUtlDynArray<CEditorItemBase*>& partners);

// Records the item's removal and, when it went, the removal of its partners
// and of every connection of the items removed, so that one undo brings the
// whole group back linked. An item that refuses to go, such as an enabled
// dropper that only switches itself off, keeps its partner links and its
// partners; the result says whether the item went.
bool RecordItemRemovalWithPartners(CEditorItemBase* item);

// The member of the item's partner group to delete it by: the item itself
// when it may be deleted, else the first partner that may (a catapult for
// its target), whose removal takes the whole group; null when no member may
// be deleted (a door and the partner it keeps), or for null.
CEditorItemBase* FindDeletableGroupMember(CEditorItemBase* item);
