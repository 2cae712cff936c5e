// The angled panel: a wall, floor or ceiling tile on an arm that opens to a
// fixed angle; a property says whether it starts open.
#pragma once

#include "cellwright/items/base/editoritembase.h"

class CItemAngledPanel : public CEditorItemBase
{
public:
    bool IsStandardItem() override;
};
