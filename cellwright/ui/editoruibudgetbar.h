// The bar under the palette showing how much of the map compiler's limits
// the chamber uses, with a warning or error icon whose hover shows what is
// near or over its limit.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/ui/editoruipanel.h"

class CEditorUIBudgetBar : public CEditorUIPanel
{
public:
    CEditorUIBudgetBar() = default;

    // The chamber is over one of its limits while the bar is switched on.
    bool IsOverBudget() const CW_LINK_SEAM;
};
