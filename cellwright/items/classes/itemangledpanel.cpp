/*
 * Answers false when an angled panel is asked whether it is a standard item.
 */
#include "cellwright/items/classes/itemangledpanel.h"

bool CItemAngledPanel::IsStandardItem() { return false; }
