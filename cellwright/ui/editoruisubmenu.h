// A titled list of menu entries with optional separators, one of the panels
// a pop-up menu stacks; as an entry's flyout it has no title. It opens with a
// short animation, and a submenu of an item's context menu lists the item's
// errors in a box above itself.
#pragma once

#include "cellwright/ui/editoruipanel.h"
#include "foundation/utldynarray.h"

class CEditorItemBase;
class CEditorUILabel;
class CEditorUIMenu;
class CEditorUISubMenuItem;
class CUtlText;

// Seconds a submenu takes to grow to its full size.
constexpr double kSubMenuOpenSeconds = 0.15;
// The colour of a submenu's body, beside its icon column: drawn exactly while
// a menu is open, which is how the headless game host sees one.
constexpr ColorRGBA kSubMenuBodyColour = {228, 228, 228, 240};

class CEditorUISubMenu : public CEditorUIPanel
{
public:
    // An empty submenu with the localised title, hidden until it opens.
    explicit CEditorUISubMenu(const CUtlText& title);
    // Destroys every entry and error line.
    ~CEditorUISubMenu() override;

    // While opening, only the growing outline; then the title bar and error
    // box, the body with its separators, outline and shadow, the title and
    // every entry.
    void Paint() override;
    // Keeps the title right-aligned in the title bar.
    void SetPos(int x, int y) override;
    void Layout(int screenWidth, int screenHeight) override;
    void SetVisible(bool visible) override;
    // The title shows with the submenu, except on a flyout; the entries
    // follow.
    void SetActive(bool active) override;
    // The submenu's own step, then every entry's.
    void HandleMouse(const UIMouseState& state) override;
    // Its rectangle, or any open flyout of its entries.
    bool IsPointInside(int px, int py) const override;
    // The entries' steps, the open animation and the error lines.
    void Think() override;

    // The submenu owns the entry from now on; null is ignored.
    void AddEntry(CEditorUISubMenuItem* entry);
    // A 10-pixel gap with a line after the current last entry; nothing on an
    // empty submenu.
    void AddSeparator();
    // Sizes the submenu from its entries when they changed since.
    void ComputeSize();
    void GetLayout(int* width, int* height, int* column1Width, int* column2Width);
    // Column widths shared with the other submenus of a menu.
    void SetColumnWidths(int column1Width, int column2Width);
    // Pixels from below the title bar to the top of entry n, counting the
    // separator gaps up to and including one after entry n.
    int GetEntryOffset(int n) const;
    // Places the entries from (x, y) and opens, growing from the corner the
    // directions name (+1 rightwards or downwards, -1 the other way, 0 not
    // growing along that axis).
    void Open(int x, int y, int directionX, int directionY);

    // The item whose errors the submenu lists above itself.
    void SetErrorItem(CEditorItemBase* item);
    CEditorItemBase* GetErrorItem() const { return m_pErrorItem; }
    void RefreshErrorLines();

    // Marks the entry at index with its radio mark and no other; an index
    // outside the entries marks none.
    void SetSelectedIndex(int index);
    void SetRadioSelection(int index);
    int GetSelectedIndex() const { return m_nSelectedIndex; }
    // The selected entry's entered callback, to preview its value; nothing
    // when the index is outside the entries.
    void FireSelectedEntered();
    // The closing callback, while the submenu is visible.
    void FireCloseCallback();
    // Asks the menu at the root of the flyout chain to close.
    void CloseRootMenu();
    void PaintFlyouts();

    CEditorUILabel* GetTitleLabel() const { return m_pTitleLabel; }
    void SetOwnerMenu(CEditorUIMenu* menu) { m_pOwnerMenu = menu; }
    CEditorUIMenu* GetOwnerMenu() const { return m_pOwnerMenu; }
    // Makes this the flyout of a non-null entry.
    void SetParentEntry(CEditorUISubMenuItem* entry);
    CEditorUISubMenuItem* GetParentEntry() const { return m_pParentEntry; }
    bool IsFlyout() const { return m_bFlyout; }
    const CUtlDynArray<CEditorUISubMenuItem*>& GetEntries() const { return m_Entries; }
    const CUtlDynArray<CEditorUILabel*>& GetErrorLines() const { return m_ErrorLines; }
    void SetHoverTracking(bool tracking) { m_bHoverTracking = tracking; }
    bool IsOpenDone() const { return m_bOpenDone; }

    // Whether a separator follows the first entryCount entries.
    bool IsSeparatorAfter(int entryCount) const;

private:
    void PlaceEntries(int x, int y);
    // Shows the title and the entries once the animation is over.
    void FinishOpening();
    void SetEntriesActive(bool active);
    void PaintOpeningOutline() const;
    void PaintBody() const;
    void PaintErrorPanel();
    void DeleteErrorLines();

    bool m_bLayoutDirty = true;
    int m_nColumn1Width = 0;
    int m_nColumn2Width = 0;
    CEditorUILabel* m_pTitleLabel = nullptr;  // owned
    int m_nTitleBarHeight = 0;
    CUtlDynArray<CEditorUISubMenuItem*> m_Entries;  // owned
    // A value n is a separator after the first n entries.
    CUtlDynArray<int> m_Separators;
    CEditorUIMenu* m_pOwnerMenu = nullptr;
    CEditorUISubMenuItem* m_pParentEntry = nullptr;
    bool m_bFlyout = false;
    double m_flAnimationEndTime = 0.0;  // seconds of editor time
    // Pixels a second.
    double m_flWidthSpeed = 0.0;
    double m_flHeightSpeed = 0.0;
    double m_flAnimatedWidth = 0.0;
    double m_flAnimatedHeight = 0.0;
    int m_nDirectionX = 0;
    int m_nDirectionY = 0;
    bool m_bOpenDone = true;
    bool m_bHoverTracking = false;
    int m_nSelectedIndex = 0;
    CEditorItemBase* m_pErrorItem = nullptr;
    int m_nErrorIcon = 0;
    CUtlDynArray<CEditorUILabel*> m_ErrorLines;  // owned
};
