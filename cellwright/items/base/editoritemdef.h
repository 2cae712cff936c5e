// One item type read from the item definition file.
#pragma once

#include "foundation/utltext.h"

struct EditorItemDef_t
{
    // The type name by which the rest of the editor finds the definition,
    // e.g. "ITEM_BARRIER".
    CUtlText type;
};
