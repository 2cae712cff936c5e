/*
 * Draws the image of the current check state and flips that state on activation. The state changes
 * before the owner entry and the toggle callback run, so both can already read the new one.
 */
#include "cellwright/ui/editoruicheckbox.h"

#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/uiviewservices.h"

namespace {

constexpr int kCheckBoxSide = 16;
constexpr ColorRGBA kDisabledTint = {150, 150, 150, 255};

}  // namespace

// Three plain ints that the compiler can't tell apart: the order is checked, partial, unchecked,
// which differs from the order of the members.
CEditorUICheckBox::CEditorUICheckBox(int checkedImage, int partialImage, int uncheckedImage)
    : m_nCheckedImage(checkedImage), m_nUncheckedImage(uncheckedImage), m_nPartialImage(partialImage)
{
    SetSize(kCheckBoxSide, kCheckBoxSide);
    SetColor(UI_COLOR_NORMAL, {200, 200, 200, 255});
    SetColor(UI_COLOR_HOVERED, {220, 220, 220, 255});
    SetColor(UI_COLOR_PRESSED, {255, 255, 255, 255});
    SetColor(UI_COLOR_OUTLINE, {0, 0, 0, 255});
    SetColor(UI_COLOR_IDLE, {200, 200, 200, 255});
    SetColorState(UI_COLOR_IDLE);
}

void CEditorUICheckBox::Paint()
{
    const IEditorUIViewServices* view = GetUIViewServices();
    if (!IsVisible() || !IsActive() || !view)
        return;
    const ColorRGBA& tint = IsDisabled() ? kDisabledTint : GetColor(GetColorState());
    view->DrawTexturedRect2D(GetX(), GetY(), GetWidth(), GetHeight(), ImageOfCheckState(), tint);
}

void CEditorUICheckBox::Activate()
{
    m_nCheckState = m_nCheckState == kCheckBoxUnchecked ? kCheckBoxChecked : kCheckBoxUnchecked;
    // The owner is optional; a box without one just fires its callback.
    if (m_pOwnerEntry)
        m_pOwnerEntry->ActivateEntry();
    FireCallback(UI_CALLBACK_TOGGLED);
}

int CEditorUICheckBox::ImageOfCheckState() const
{
    switch (m_nCheckState)
    {
    case kCheckBoxChecked:
        return m_nCheckedImage;
    case kCheckBoxPartial:
        return m_nPartialImage;
    // Unchecked, and also any value outside the three states, since SetCheckState stores whatever
    // it is given.
    default:
        return m_nUncheckedImage;
    }
}
