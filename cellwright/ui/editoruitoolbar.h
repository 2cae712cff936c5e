// The image buttons at the top centre of the editor screen: build and play,
// undo, redo and back to the game view, with a tooltip under the hovered
// one. It fades with the chrome.
#pragma once

#include "cellwright/ui/editoruipanel.h"

class CEditorUIToolbar : public CEditorUIPanel
{
public:
    // Takes no capture on a press: its buttons do.
    CEditorUIToolbar();
};
