// Which of two items sends and which receives when the player links them,
// why a pair cannot be linked, and finding an item's connection of a given
// type.
#pragma once

#include "foundation/utltext.h"

class CEditorItemBase;
class CEditorItemConnection;

// The item's first input connection of that type, or only when none matches
// its first output of that type; null when neither has one. The given
// outputs receive the connection's sender and receiver, or null.
CEditorItemConnection* FindItemConnectionOfType(const CEditorItemBase* item, CEditorItemBase** sender,
                                                CEditorItemBase** receiver, int type);

// With the connection limits in force: a sends to b when it can, else b to
// a; when neither can, both outputs are left as they were.
void OrderAsSenderReceiver(CEditorItemBase* a, CEditorItemBase* b, CEditorItemBase*& sender,
                           CEditorItemBase*& receiver);

// Why the player cannot wire a and b (either way round) with the limits in
// force, as one sentence naming both as the player reads them and with the
// voxel each stands in; empty when CanConnectWith allows it. The sender is
// named first, the pair ordered as the editor would wire it; the reason is
// the connection rule's own answer for each end.
CUtlText DescribeRefusedWire(CEditorItemBase* a, CEditorItemBase* b);

// Writes DescribeRefusedWire as one console line; nothing when the wire can
// be made.
void LogRefusedWire(CEditorItemBase* a, CEditorItemBase* b);
