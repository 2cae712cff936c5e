/*
 * Answers the plug-in's GUI calls without drawing anything: the screen size comes from the engine,
 * text is measured by arithmetic, and drawn strings, cursor files and font lookups go into lists
 * to be read back. DrawUnicodeString copies the current font, colour and position, so those must
 * be set first.
 */
#include "standin/game/gui_standin.h"

#include <wchar.h>

#include "standin/game/headlessgame.h"

namespace standin {

void Surface::GetScreenSize(int& width, int& height) { m_Engine.GetScreenSize(width, height); }

void Surface::GetTextSize(int font, const wchar_t* text, int& width, int& height)
{
    // "abc" in any nonzero font measures 24 by 16.
    const bool measurable = font != 0 && text;
    width = measurable ? kCharWidth * int(wcslen(text)) : 0;
    height = measurable ? kLineHeight : 0;
}

int Surface::CreateCursorFromFile(const char* fileName, const char*)
{
    m_CursorFiles.emplace_back(fileName ? fileName : "");
    // The name is already in the list, hence the minus 1: the first file gets 1000. Asking again
    // for the same file gives a new handle.
    return kFirstFileCursor + int(m_CursorFiles.size()) - 1;
}

void Surface::DrawSetTextColor(int r, int g, int b, int a)
{
    m_TextColor[0] = r;
    m_TextColor[1] = g;
    m_TextColor[2] = b;
    m_TextColor[3] = a;
}

void Surface::DrawSetTextPos(int x, int y)
{
    m_TextX = x;
    m_TextY = y;
}

void Surface::DrawUnicodeString(const wchar_t* text, int drawType)
{
    m_TextsDrawn.push_back({text ? text : L"", m_TextFont,
                            {m_TextColor[0], m_TextColor[1], m_TextColor[2], m_TextColor[3]}, m_TextX, m_TextY,
                            drawType});
}

const wchar_t* Localize::Find(const char* token)
{
    const auto found = m_Texts.find(token ? token : "");
    return found == m_Texts.end() ? nullptr : found->second.c_str();
}

int Scheme::GetFont(const char* fontName, int flag)
{
    const std::string name = fontName ? fontName : "";
    m_Lookups.push_back({name, flag});
    const auto found = m_Handles.find(name);
    if (found != m_Handles.end())
        return found->second;
    // Counted before the insertion, so handles start at 1 and 0 stays free for HandleOf to mean
    // "never asked".
    const int handle = int(m_Handles.size()) + 1;
    m_Handles[name] = handle;
    return handle;
}

int Scheme::HandleOf(const std::string& fontName) const
{
    const auto found = m_Handles.find(fontName);
    return found == m_Handles.end() ? 0 : found->second;
}

}  // namespace standin
