// One line of a submenu. The buttons an entry shows (its check box, the
// timer's arrows) tell it when they are activated.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/ui/editoruipanel.h"

class CEditorUISubMenuItem : public CEditorUIPanel
{
public:
    // Declared first and defined out of line, so that the class's type
    // information is built with the library whatever else it defines.
    ~CEditorUISubMenuItem() override;

    // One of the entry's buttons was activated: the entry's activation
    // callback and the select sound.
    virtual void OnChildActivated(CEditorUIPanel* child) CW_LINK_SEAM;
    // The entry's activation callback and the select sound.
    void ActivateEntry() CW_LINK_SEAM;
};
