// A 16 x 16 push button that toggles a three-state check mark, drawn with
// one image per state; menu entries show it for on-off properties.
#pragma once

#include "cellwright/ui/editoruipushbutton.h"

// Check states.
constexpr int kCheckBoxUnchecked = 0;
constexpr int kCheckBoxPartial = 1;
constexpr int kCheckBoxChecked = 2;

class CEditorUICheckBox : public CEditorUIPushButton
{
public:
    // The texture ids of the three check marks.
    CEditorUICheckBox(int checkedImage, int partialImage, int uncheckedImage);

    // The image of the check state over the whole rectangle, tinted by the
    // colour state, or grey while disabled.
    void Paint() override;
    // Unchecked becomes checked and anything else unchecked; then the owner
    // entry is activated and the toggle callback fires.
    void Activate() override;

    void SetCheckState(int state) { m_nCheckState = state; }
    int GetCheckState() const { return m_nCheckState; }
    // The entry activated together with the box.
    void SetOwnerEntry(CEditorUISubMenuItem* entry) { m_pOwnerEntry = entry; }

private:
    int ImageOfCheckState() const;

    int m_nCheckState = kCheckBoxUnchecked;
    int m_nCheckedImage;
    int m_nUncheckedImage;
    int m_nPartialImage;
    CEditorUISubMenuItem* m_pOwnerEntry = nullptr;
};
