// One line of a submenu: a localised text, an optional second column (the key
// of the command it runs), an optional check widget or radio mark on the left
// and an optional flyout submenu that opens beside it after a short hover.
// Clicking it fires its activation callback with the select sound and closes
// the whole menu, unless it carries a flyout.
#pragma once

#include "cellwright/ui/editoruipanel.h"

class CEditorUICheckBox;
class CEditorUILabel;
class CEditorUISubMenu;
class CUtlText;

// Seconds the pointer rests on an entry before its flyout opens, and rests
// elsewhere in the menu before an open flyout closes.
constexpr double kFlyoutDelaySeconds = 0.3;

// The colours of an entry's text, as offered and greyed out, and of the key
// in its second column: what the headless game host tells them apart by.
constexpr ColorRGBA kSubMenuEntryTextColour = {0, 0, 0, 255};
constexpr ColorRGBA kSubMenuGreyedTextColour = {128, 128, 128, 255};
constexpr ColorRGBA kSubMenuShortcutColour = {140, 140, 140, 255};

class CEditorUISubMenuItem : public CEditorUIPanel
{
public:
    CEditorUISubMenuItem(const CUtlText& text, CEditorUISubMenu* parent);
    // Frees the check widget, closes and destroys the flyout and frees both
    // labels.
    ~CEditorUISubMenuItem() override;

    // The highlight while the pointer is on the entry (or its open flyout),
    // the radio mark, the flyout arrow, the labels and the check widget.
    void Paint() override;
    // Measures the labels again for a changed font and sizes the entry.
    void Layout(int screenWidth, int screenHeight) override;
    void SetVisible(bool visible) override;
    // Greys the text too.
    void SetDisabled(bool disabled) override;
    // The labels show with the entry; deactivating disarms it and closes the
    // flyout.
    void SetActive(bool active) override;
    // The entry, then its check widget and its flyout.
    void HandleMouse(const UIMouseState& state) override;
    // Opens the flyout once its open time is reached and closes it once the
    // pointer has rested elsewhere in the menu long enough.
    void Think() override;
    void OnCursorEntered(const UIMouseState& state) override;
    void OnCursorExited(const UIMouseState& state) override;
    void OnCursorMoved(const UIMouseState& state) override;
    // A left press off the check widget arms the entry and opens its flyout
    // at the next Think.
    void OnMousePressed(int x, int y, int button) override;
    // A left release on an armed entry activates it and closes the menu
    // unless the entry has a flyout.
    void OnMouseReleased(int x, int y, int button) override;

    // Places the entry at (x, y) with the submenu's shared column widths.
    virtual void SetBounds(int x, int y, int column1Width, int column2Width);
    // One of the entry's buttons was activated: the entry's activation
    // callback and the select sound.
    virtual void OnChildActivated(CEditorUIPanel* child);
    // The entry's size and column widths from its labels.
    virtual void ComputeSize();

    void SetText(const CUtlText& text);
    // The second column shows the key of action actionId when it is not 0,
    // else text.
    void SetShortcutText(int actionId, const CUtlText& text);
    // The entry owns the flyout from now on; it starts hidden.
    void SetFlyout(CEditorUISubMenu* flyout);
    // The entry owns the box, and a click on the box activates the entry.
    void AttachCheckBox(CEditorUICheckBox* checkBox);
    // The entry owns the widget; clicks on it do not activate the entry.
    void SetCheckWidget(CEditorUIPanel* widget);
    // The entry's activation callback and the select sound.
    void ActivateEntry();

    // The flyout beside the entry: to the right when the screen has room,
    // else to the left; moved up when it would run off the bottom.
    void OpenFlyout();
    void CloseFlyout();
    // The pointer rests in the menu, off this entry and off its flyout.
    bool ShouldCloseFlyout() const;
    // The pointer is on the entry, or its flyout is open and the pointer is
    // on the flyout or outside the menu. A highlighted entry shows the
    // hovered colour.
    bool IsHighlighted();
    void FireEnteredCallback();

    CEditorUILabel* GetTextLabel() const { return m_pTextLabel; }
    CEditorUISubMenu* GetParentSubMenu() const { return m_pParent; }
    CEditorUISubMenu* GetFlyout() const { return m_pFlyout; }
    CEditorUIPanel* GetCheckWidget() const { return m_pCheckWidget; }
    void SetRadio(bool radio) { m_bRadio = radio; }
    void SetRadioSelected(bool selected) { m_bRadioSelected = selected; }
    bool IsRadioSelected() const { return m_bRadioSelected; }
    void GetColumnWidths(int* column1Width, int* height, int* column2Width) const;
    void SetIndex(int index) { m_nIndex = index; }
    int GetIndex() const { return m_nIndex; }
    void SetValue(int value) { m_nValue = value; }
    int GetValue() const { return m_nValue; }

protected:
    // The colour a move shows: pressed while the left button is down on the
    // highlighted entry off its buttons, hovered while nothing holds the
    // capture.
    void ShowMoveColour(const UIMouseState& state, bool onChildButton);
    // Whether a point lies on the check widget.
    bool IsOnCheckWidget(int x, int y) const;
    void SetColumnWidths(int column1Width, int column2Width);
    void SetArmed(bool armed) { m_bArmed = armed; }
    bool IsArmed() const { return m_bArmed; }

private:
    // The text colour for the disabled flag.
    void UpdateTextColour();
    // Keeps an open flyout open while the pointer needs it, else closes it
    // once the delay has run.
    void ThinkOpenFlyout();

    CEditorUILabel* m_pTextLabel = nullptr;  // owned
    int m_nColumn1Width = 0;
    int m_nColumn2Width = 0;
    bool m_bArmed = false;
    CEditorUISubMenu* m_pParent;
    CEditorUILabel* m_pShortcutLabel = nullptr;  // owned, or null
    CEditorUIPanel* m_pCheckWidget = nullptr;    // owned, or null
    CEditorUISubMenu* m_pFlyout = nullptr;       // owned, or null
    // Seconds of editor time; negative when none is pending.
    double m_flFlyoutOpenTime = -1.0;
    double m_flFlyoutCloseTime = -1.0;
    int m_nValue = -1;
    int m_nIndex = -1;
    bool m_bRadioSelected = false;
    bool m_bHovered = false;
    bool m_bRadio = false;
    int m_nCheckmarkImage = 0;
    int m_nRadioImage = 0;
    int m_nFlyoutIcon = 0;
};
