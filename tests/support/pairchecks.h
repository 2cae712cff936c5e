// What must hold of the items that live with their partners whatever was
// done to a chamber: no item without its partners, no connection to an item
// that is not there, the two ends of every pair naming each other and
// agreeing on every value both keep, and every wire count matching the
// wires. Each check looks at the editor's own item manager and gives the
// first thing that fails. Defined with the item classes' test world
// (cw_itemclasses_test_host).
#pragma once

#include <string>

class CEditorItemBase;

namespace pairchecks {

// A check that failed: which check, on which item ("TYPE at x y z", or what
// else it is about) and what it found; an empty check when nothing failed.
struct Failure
{
    std::string check;
    std::string item;
    std::string detail;

    bool IsEmpty() const { return check.empty(); }
    // Empty when nothing failed.
    std::string Text() const;
};

// Every live item has its partners, and every partner it names is live;
// every connection joins two live items that list it; every connection an
// item lists is live.
Failure FindBrokenPairOrConnection();
// The two ends of every pair name each other and agree on every value they
// both keep: each property both carry, and a dropper's switch with the
// property that stores it.
Failure FindPairDisagreement();
// Every item that counts its wires counts the standard wires it has.
Failure FindWrongConnectionCount();
// The three checks in that order: the first failure, or none.
Failure FindBrokenPair();
// Nothing deleted is selected or marked: the keys and menus act on the
// selection, and would act on, or name, an item that is no longer there.
Failure FindDeletedSelection();

// The item is in the chamber: one of the item manager's live items.
bool IsLive(const CEditorItemBase* item);

}  // namespace pairchecks
