// Which partner links of a chamber file an open makes. A damaged or
// hand-edited file can give an item more partner links than it keeps: a
// catapult a second target link, a link across two whole cube pairs, a
// field's link to another field's far end, a link written twice. Where the
// file names such links before or after the good ones, the open must keep the
// same pairs whole.
#pragma once

#include <vector>

class CEditorItemBase;

// A connection block whose two ends were found among the loaded items.
struct LoadedConnection
{
    CEditorItemBase* sender;
    CEditorItemBase* receiver;
    int type;
};

// Marks the partner links the open leaves out; every other link is made. A
// link is left out when an end does not keep links of its type with an item
// of the other end's kind. Of the rest, each end keeps no more links than it
// has room for, and as many are kept as the room allows; where that leaves a
// choice, a link whose ends agree on the values they share goes first, then
// one whose ends have fewer links, then the earlier in the file.
std::vector<bool> FindPartnerLinksLeftOut(const std::vector<LoadedConnection>& links);
