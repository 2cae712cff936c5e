#include "cellwright/items/classes/itembarrierhazardextent.h"

CItemBarrierHazardExtent::CItemBarrierHazardExtent() = default;

// Defined here so that the class's type information lives with the item
// classes.
CItemBarrierHazardExtent::~CItemBarrierHazardExtent() = default;
