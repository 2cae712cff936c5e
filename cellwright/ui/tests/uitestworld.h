// What the widget tests share: a view that records the 2D drawing and the
// commands it was asked to run, a widget that logs the notifications it
// receives, a callback that logs what it was handed, mouse states by position
// and buttons, a fixture that installs a fresh UI manager on that view as
// the global one, and a small menu with a flyout on any fixture's manager.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipanel.h"
#include "cellwright/ui/editoruisubmenu.h"
#include "cellwright/ui/editoruisubmenuitem.h"
#include "cellwright/ui/uiviewservices.h"
#include "tests/support/editorworld.h"

namespace uitest {

// One 2D drawing call.
struct Draw
{
    std::string kind;  // "textured", "filled", "outline" and so on
    int x, y, w, h;
    int texture;  // -1 unless textured
    ColorRGBA colour;
    int thickness = 0;  // of thick lines
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;  // the part of the texture shown
};

class RecordingUIView final : public IEditorUIViewServices
{
public:
    void DrawTexturedRect2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour) const override
    {
        m_Draws.push_back({"textured", x, y, w, h, textureId, colour});
    }
    void DrawTexturedRectPart2D(int x, int y, int w, int h, int textureId, const ColorRGBA& colour, float u0, float v0,
                                float u1, float v1) const override
    {
        m_Draws.push_back({"textured", x, y, w, h, textureId, colour, 0, u0, v0, u1, v1});
    }
    void DrawFilledRect2D(int x, int y, int w, int h, const ColorRGBA& colour) const override
    {
        m_Draws.push_back({"filled", x, y, w, h, -1, colour});
    }
    void DrawLine2D(int x0, int y0, int x1, int y1, const ColorRGBA& colour) const override
    {
        m_Draws.push_back({"line", x0, y0, x1, y1, -1, colour});
    }
    void DrawThickLine2D(int x0, int y0, int x1, int y1, int thickness, const ColorRGBA& colour) const override
    {
        m_Draws.push_back({"thickline", x0, y0, x1, y1, -1, colour, thickness});
    }
    void DrawRectOutline2D(int x, int y, int w, int h, const ColorRGBA& colour) const override
    {
        m_Draws.push_back({"outline", x, y, w, h, -1, colour});
    }
    void DrawTriangle2D(int x0, int y0, int x1, int y1, int, int, const ColorRGBA& colour) const override
    {
        m_Draws.push_back({"triangle", x0, y0, x1, y1, -1, colour});
    }
    // Recorded with the left colour; the right one is kept aside.
    void DrawGradientRect2D(int x, int y, int w, int h, const ColorRGBA& left, const ColorRGBA& right) const override
    {
        m_Draws.push_back({"gradient", x, y, w, h, -1, left});
        m_GradientRightColours.push_back(right);
    }
    // Each name gets its own id, from 1 in the order asked.
    int GetTextureId(const char* fileName) override
    {
        const auto found = m_TextureIds.find(fileName);
        if (found != m_TextureIds.end())
            return found->second;
        const int id = int(m_TextureIds.size()) + 1;
        m_TextureIds[fileName] = id;
        return id;
    }

    int GetCameraZone() const override { return m_nCameraZone; }

    void ExecuteCommand(int command) override { m_Commands.push_back(command); }
    void CompileAndPublish() override { ++m_nPublishRequests; }

    // A plain scale: one world unit is kPixelsPerUnit pixels across and down,
    // at the depth the test sets.
    static constexpr float kPixelsPerUnit = 10.0f;
    QVector3D WorldToScreen(const QVector3D& point, bool) const override
    {
        return QVector3D(point.x * kPixelsPerUnit, point.y * kPixelsPerUnit, m_flDepth);
    }
    float GetZoomFraction() const override { return m_flZoomFraction; }
    // The placing calls, as "clear", "place T S" and "drag X Y T S".
    bool ClearSelection() override
    {
        m_Calls.push_back("clear");
        return true;
    }
    void BeginPlacingPaletteItem(int typeIndex, int subtypeIndex) override
    {
        m_Calls.push_back("place " + std::to_string(typeIndex) + " " + std::to_string(subtypeIndex));
    }
    void BeginPaletteDrag(int x, int y, int typeIndex, int subtypeIndex) override
    {
        m_Calls.push_back("drag " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(typeIndex) +
                          " " + std::to_string(subtypeIndex));
    }

    // The draws since the last clear of that kind, in order.
    std::vector<Draw> DrawsOfKind(const std::string& kind) const
    {
        std::vector<Draw> draws;
        for (const Draw& draw : m_Draws)
            if (draw.kind == kind)
                draws.push_back(draw);
        return draws;
    }

    mutable std::vector<Draw> m_Draws;
    mutable std::vector<ColorRGBA> m_GradientRightColours;
    float m_flDepth = 1.0f;
    float m_flZoomFraction = 0.0f;
    std::map<std::string, int> m_TextureIds;
    int m_nCameraZone = 0;
    // The commands run, in order, and the publish requests.
    std::vector<int> m_Commands;
    int m_nPublishRequests = 0;
    // The placing calls, as "clear", "place T S" and "drag X Y T S".
    std::vector<std::string> m_Calls;
};

// The notifications and callbacks since the last Clear, in order.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// A plain widget that logs each notification as "enter", "exit", "move",
// "press B", "held B" or "release B" (B the button) before the panel's own
// behaviour.
class LoggingPanel : public CEditorUIPanel
{
public:
    void OnCursorEntered(const UIMouseState& state) override
    {
        Log().push_back("enter");
        CEditorUIPanel::OnCursorEntered(state);
    }
    void OnCursorExited(const UIMouseState& state) override
    {
        Log().push_back("exit");
        CEditorUIPanel::OnCursorExited(state);
    }
    void OnCursorMoved(const UIMouseState& state) override
    {
        Log().push_back("move");
        CEditorUIPanel::OnCursorMoved(state);
    }
    void OnMousePressed(int x, int y, int button) override
    {
        Log().push_back("press " + std::to_string(button));
        CEditorUIPanel::OnMousePressed(x, y, button);
    }
    void OnMouseHeld(int x, int y, int button) override
    {
        Log().push_back("held " + std::to_string(button));
        CEditorUIPanel::OnMouseHeld(x, y, button);
    }
    void OnMouseReleased(int x, int y, int button) override
    {
        Log().push_back("release " + std::to_string(button));
        CEditorUIPanel::OnMouseReleased(x, y, button);
    }
};

// Logs "cbN" for slot N, with the button for the press slots: "cb2 0" is a
// click of the left button.
inline void LogCallback(CEditorUIPanel*, const UIWidgetCallbackArgs& args)
{
    std::string entry = "cb" + std::to_string(args.slot);
    if (args.slot >= UI_CALLBACK_PRESSED && args.slot <= UI_CALLBACK_HELD)
        entry += " " + std::to_string(args.button);
    Log().push_back(entry);
}

inline UIMouseState Mouse(int x, int y, bool left = false, bool right = false, bool middle = false)
{
    return UIMouseState{x, y, {uint8_t(left), uint8_t(right), uint8_t(middle)}};
}

// The index of the drop-down menu that is open (0 File, 1 Edit, 2 Help), or
// -1 when none is.
inline int ActiveDropDownMenu(const CEditorUIManager& manager)
{
    for (int i = 0; i < kDropDownMenuCount; ++i)
        if (manager.GetDropDownMenu(i) && manager.GetDropDownMenu(i)->IsActive())
            return i;
    return -1;
}

// Gives font index f the host font 100 + f, for every index but 0.
inline void GiveFontHandles(CEditorUIManager& manager)
{
    for (int font = 1; font < kUIFontCount; ++font)
    {
        const int handle = 100 + font;
        manager.SetFontHandle(font, &handle);
    }
}

// A fresh UI manager drawing through a recording view, installed as the
// global manager, with a non-zero host font in every slot but 0.
class UITest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        Log().clear();
        m_Manager = std::make_unique<CEditorUIManager>(&m_View);
        g_pEditorUIManager = m_Manager.get();
        GiveFontHandles(*m_Manager);
    }

    void TearDown() override
    {
        m_Manager.reset();
        Log().clear();
        EditorWorldTest::TearDown();
    }

    CEditorUIManager& Manager() { return *m_Manager; }

    RecordingUIView m_View;

private:
    std::unique_ptr<CEditorUIManager> m_Manager;
};

// The UI test on a 1024 x 768 screen with the editor clock at 0, stepped by
// Tick.
class MenuUITest : public UITest
{
protected:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    void SetUp() override
    {
        UITest::SetUp();
        Manager().SetScreenSize(kScreenWidth, kScreenHeight);
        g_EditorTime = 0.0;
        g_EditorFrameTime = 0.0;
    }

    void TearDown() override
    {
        g_EditorTime = 0.0;
        g_EditorFrameTime = 0.0;
        UITest::TearDown();
    }

    // Titles the main menu's three menus "File", "Edit" and "Help", four
    // letters each (28 x 14 pixels), then makes the manager's widget tree.
    void InitWithFourLetterMenuTitles()
    {
        editorworld::SetTranslation("QUINDLE2_Trialsmith_MainMenu_File", L"File");
        editorworld::SetTranslation("QUINDLE2_Trialsmith_MainMenu_Edit", L"Edit");
        editorworld::SetTranslation("QUINDLE2_Trialsmith_MainMenu_Help", L"Help");
        Manager().Init(kScreenWidth, kScreenHeight);
    }

    // Advances the editor clock by one step of that many seconds, then runs
    // the widget's Think.
    static void Tick(CEditorUIPanel& widget, double seconds)
    {
        g_EditorTime += seconds;
        g_EditorFrameTime = seconds;
        widget.Think();
    }
};

// The fixture Base (whose Manager() is the UI manager under test, on a
// kScreenWidth x kScreenHeight screen) with a menu of one submenu "#Title"
// holding the entry "#Open", the activation of every entry and the
// submenu's closing logged. Shown without animation at (100, 100): the
// submenu at (101, 101) with a 20-pixel title bar, its first entry at
// (106, 126), 28 high.
template <class Base>
class OneEntryMenuTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        editorworld::SetUIAnimationsEnabled(false);
        m_Menu = this->Manager().CreateMenu();
        m_SubMenu = new CEditorUISubMenu("#Title");
        m_SubMenu->SetCallback(UI_CALLBACK_SUBMENU_CLOSING, LogCallback);
        m_Open = AddEntry(new CEditorUISubMenuItem("#Open", m_SubMenu));
    }

    template <class Entry>
    Entry* AddEntry(Entry* entry)
    {
        entry->SetCallback(UI_CALLBACK_ACTIVATED, LogCallback);
        m_SubMenu->AddEntry(entry);
        return entry;
    }

    void Show(int x = 100, int y = 100)
    {
        if (m_SubMenu->GetOwnerMenu() != m_Menu)
            m_Menu->AddSubMenu(m_SubMenu);
        m_Menu->ShowAt(x, y, Base::kScreenWidth, Base::kScreenHeight);
    }

    // Sets the editor clock to time and runs the menu's Think.
    void ThinkAt(double time)
    {
        g_EditorFrameTime = time - g_EditorTime;
        g_EditorTime = time;
        m_Menu->Think();
    }

    CEditorUIMenu* m_Menu = nullptr;
    CEditorUISubMenu* m_SubMenu = nullptr;  // the menu's until it is cleared
    CEditorUISubMenuItem* m_Open = nullptr;
};

// The one-entry menu whose entry, now "#More", carries a flyout of "#A" and
// "#B" (its opening and closing logged); "#Other" lies below it.
template <class Base>
class FlyoutMenuTest : public OneEntryMenuTest<Base>
{
protected:
    void SetUp() override
    {
        OneEntryMenuTest<Base>::SetUp();
        m_More = this->m_Open;
        m_More->SetText("#More");
        m_Flyout = new CEditorUISubMenu("#Flyout");
        m_Flyout->SetCallback(UI_CALLBACK_SUBMENU_OPENED, LogCallback);
        m_Flyout->SetCallback(UI_CALLBACK_SUBMENU_CLOSING, LogCallback);
        for (const char* token : {"#A", "#B"})
            m_Flyout->AddEntry(new CEditorUISubMenuItem(token, m_Flyout));
        m_More->SetFlyout(m_Flyout);
        m_Other = this->AddEntry(new CEditorUISubMenuItem("#Other", this->m_SubMenu));
    }

    bool FlyoutOpen() const { return m_Flyout->IsActive() && m_Flyout->IsVisible(); }

    CEditorUISubMenuItem* m_More = nullptr;
    CEditorUISubMenuItem* m_Other = nullptr;
    CEditorUISubMenu* m_Flyout = nullptr;
};

}  // namespace uitest
