#include "cellwright/ui/editoruimanager.h"

#include <stdlib.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/ui/editoruilabel.h"
#include "cellwright/ui/editoruimenu.h"
#include "cellwright/ui/editoruipushbutton.h"
#include "cellwright/ui/uiviewservices.h"

CEditorUIManager* g_pEditorUIManager = nullptr;

namespace {

bool IsValidFontIndex(int index) { return index >= 0 && index < kUIFontCount; }

// A new copy of a wide string, terminator included.
wchar_t* CopyWideText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* copy = new wchar_t[length + 1];
    wmemcpy(copy, text, length + 1);
    return copy;
}

// The text converted by the current locale into a new wide string; empty
// when it does not convert.
wchar_t* WidenText(const CUtlText& text)
{
    // No multibyte text has more characters than bytes.
    const size_t capacity = size_t(text.CharCount()) + 1;
    wchar_t* wide = new wchar_t[capacity];
    if (mbstowcs(wide, text.Text(), capacity) == size_t(-1))
        wide[0] = L'\0';
    return wide;
}

template <class T>
void DeleteAll(CUtlDynArray<T*>& objects)
{
    for (int i = 0; i < objects.Count(); ++i)
        delete objects[i];
    objects.Purge();
}

}  // namespace

IEditorUIViewServices* GetUIViewServices() { return g_pEditorUIManager ? g_pEditorUIManager->GetViewServices() : nullptr; }

int GetUITextureId(const char* fileName)
{
    IEditorUIViewServices* view = GetUIViewServices();
    return view ? view->GetTextureId(fileName) : 0;
}

CEditorUIManager::CEditorUIManager(IEditorUIViewServices* view) : m_pView(view) {}

CEditorUIManager::~CEditorUIManager()
{
    // The named widgets and menus also sit in the two lists, which own them,
    // so each is deleted once.
    DeleteAll(m_Menus);
    DeleteAll(m_Widgets);
    DeleteAll(m_Labels);
    for (CUtlDynArray<CUtlText>*& tokens : m_PropertyValueTokens)
    {
        delete tokens;
        tokens = nullptr;
    }
    if (g_pEditorUIManager == this)
        g_pEditorUIManager = nullptr;
}

void CEditorUIManager::GetScreenSize(int* width, int* height) const
{
    *width = m_nScreenWidth;
    *height = m_nScreenHeight;
}

void CEditorUIManager::SetMousePosition(int x, int y)
{
    m_nMouseX = x;
    m_nMouseY = y;
}

void CEditorUIManager::GetMousePosition(int* x, int* y) const
{
    *x = m_nMouseX;
    *y = m_nMouseY;
}

bool CEditorUIManager::OnMouseMoved(const UIMouseState& state)
{
    if (state.x != m_nMouseX || state.y != m_nMouseY)
        m_bHoverTestDue = true;
    SetMousePosition(state.x, state.y);
    return DispatchMouseState(state);
}

bool CEditorUIManager::OnMousePressed(const UIMouseState& state) { return DispatchMouseState(state); }

bool CEditorUIManager::OnMouseReleased(const UIMouseState& state) { return DispatchMouseState(state); }

bool CEditorUIManager::DispatchMouseState(const UIMouseState& state)
{
    if (CEditorUIPanel* menu = FindActiveMenu())
    {
        menu->HandleMouse(state);
    }
    else
    {
        // Widgets a handler creates join in at the end of this walk.
        for (int i = 0; i < m_Widgets.Count(); ++i)
            m_Widgets[i]->HandleMouse(state);
    }
    m_LastMouseState = state;
    return m_pCapturedWidget != nullptr;
}

CEditorUIPanel* CEditorUIManager::FindActiveMenu() const
{
    for (int i = 0; i < m_Menus.Count(); ++i)
        if (m_Menus[i]->IsActive())
            return m_Menus[i];
    return nullptr;
}

void CEditorUIManager::SetCapturedWidget(CEditorUIPanel* widget)
{
    if (m_pCapturedWidget)
        m_pCapturedWidget->SetCaptured(false);
    m_pCapturedWidget = widget;
    if (widget)
        widget->SetCaptured(true);
}

void CEditorUIManager::QueueText(const wchar_t* text, int x, int y, int fontIndex, const ColorRGBA& colour)
{
    UITextDrawCommand row;
    row.text = text;
    row.x = x;
    row.y = y;
    row.colour = colour;
    row.fontIndex = fontIndex;
    m_TextQueue.AddToTail(row);
}

int* CEditorUIManager::GetFontHandle(int index) { return IsValidFontIndex(index) ? &m_Fonts[index] : nullptr; }

void CEditorUIManager::SetFontHandle(int index, const int* handle)
{
    if (IsValidFontIndex(index) && handle)
        m_Fonts[index] = *handle;
}

void CEditorUIManager::LocalizeText(const CUtlText& text, wchar_t** out, bool localise)
{
    const IEditorHostServices* host = GetEditorHostServices();
    const wchar_t* translation = localise && host ? host->FindLocalizedText(text.Text()) : nullptr;
    *out = translation ? CopyWideText(translation) : WidenText(text);
}

CEditorUILabel* CEditorUIManager::CreateLabel()
{
    CEditorUILabel* label = new CEditorUILabel;
    m_Labels.AddToTail(label);
    return label;
}

CEditorUIPanel* CEditorUIManager::CreatePanel()
{
    CEditorUIPanel* panel = new CEditorUIPanel;
    m_Widgets.AddToTail(panel);
    return panel;
}

CEditorUIPushButton* CEditorUIManager::CreatePushButton()
{
    CEditorUIPushButton* button = new CEditorUIPushButton;
    m_Widgets.AddToTail(button);
    return button;
}

CEditorUIMenu* CEditorUIManager::CreateMenu()
{
    CEditorUIMenu* menu = new CEditorUIMenu;
    menu->Clear();
    m_Menus.AddToTail(menu);
    return menu;
}

CUtlText CEditorUIManager::GetErrorText(int bit) const
{
    return bit >= 0 && bit < kItemErrorBitCount ? m_ErrorTokens[bit] : CUtlText();
}
