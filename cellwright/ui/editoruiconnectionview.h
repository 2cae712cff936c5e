// The rubber band from the item being connected to the pointer, shown while
// the view is in connection mode.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/ui/editoruipanel.h"

class CEditorItemBase;

class CEditorUIConnectionView : public CEditorUIPanel
{
public:
    CEditorUIConnectionView() = default;

    // The item the band starts at; its screen anchor follows at once.
    void SetSource(CEditorItemBase* item) CW_LINK_SEAM;
    // The item under the pointer, or null.
    void SetTarget(CEditorItemBase* item) CW_LINK_SEAM;
    CEditorItemBase* GetSource() const { return m_pSource; }
    CEditorItemBase* GetTarget() const { return m_pTarget; }

private:
    CEditorItemBase* m_pSource = nullptr;
    CEditorItemBase* m_pTarget = nullptr;
};
