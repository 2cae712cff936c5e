// The rubber band from the item being connected to the pointer, shown while
// the view is in connection mode.
#pragma once

#include "cellwright/ui/editoruipanel.h"

class CEditorItemBase;

class CEditorUIConnectionView : public CEditorUIPanel
{
public:
    // Nothing to draw from yet.
    CEditorUIConnectionView() = default;

    // The band from the anchor to the pointer, bright with a square at
    // both ends when the target can take the connection.
    void Paint() override;
    // Follows the source item on the screen as the camera moves.
    void Think() override;

    // The item the band starts at; its screen anchor follows at once.
    void SetSource(CEditorItemBase* item);
    // The item under the pointer, or null.
    void SetTarget(CEditorItemBase* item);
    CEditorItemBase* GetSource() const { return m_pSource; }
    CEditorItemBase* GetTarget() const { return m_pTarget; }
    // Forgets an item the item manager takes away; losing the source hides
    // the band.
    void OnItemRemoved(const CEditorItemBase* item);

    void GetAnchor(int* x, int* y) const;
    // Whether the source lies in front of the eye, so that the anchor is a
    // real screen point.
    bool IsAnchorInFront() const { return m_bAnchorInFront; }

private:
    void UpdateAnchor();

    int m_nAnchorX = 0;
    int m_nAnchorY = 0;
    CEditorItemBase* m_pSource = nullptr;
    CEditorItemBase* m_pTarget = nullptr;
    bool m_bAnchorInFront = false;
};
