// Display names of the placed item kinds, matched against the chamber's
// items to describe it when it is published.
#pragma once

#include "foundation/utltext.h"

struct ItemTypeDisplayName_t
{
    CUtlText itemType;     // the definition's type name
    CUtlText displayName;
    int propertyIndex;     // -1: the row applies to every item of the type
    CUtlText propertyValue;  // the property's value text the row asks for
};

constexpr int kItemTypeDisplayNameCount = 39;

// Built at load; read-only afterwards.
extern const ItemTypeDisplayName_t g_ItemTypeDisplayNames[kItemTypeDisplayNameCount];
