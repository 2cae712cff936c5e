// The game's GUI pieces the plug-in reaches outside the renderer: the
// surface (screen size, text measures, cursors from files), the
// localisation table and the scheme's named fonts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/localize.h"
#include "host/scheme.h"
#include "host/surface.h"

namespace standin {

class EngineClient;

// The screen is the engine's; text is measured at a fixed pitch, and drawn
// text is recorded.
class Surface final : public IHostSurface
{
public:
    static constexpr int kCharWidth = 8;
    static constexpr int kLineHeight = 16;
    // Handles of cursors made from files count up from here.
    static constexpr int kFirstFileCursor = 1000;

    explicit Surface(EngineClient& engine) : m_Engine(engine) {}

    void GetScreenSize(int& width, int& height) override;
    // kCharWidth per character by kLineHeight; nothing for font 0 or no text.
    void GetTextSize(int font, const wchar_t* text, int& width, int& height) override;
    int CreateCursorFromFile(const char* fileName, const char* pathId) override;
    void DrawSetTextFont(int font) override { m_TextFont = font; }
    void DrawSetTextColor(int r, int g, int b, int a) override;
    void DrawSetTextPos(int x, int y) override;
    // Records the text with the font, colour and position set before it.
    void DrawUnicodeString(const wchar_t* text, int drawType) override;

    struct DrawnText
    {
        std::wstring text;
        int font;
        int color[4];
        int x, y;
        int drawType;
    };
    const std::vector<DrawnText>& TextsDrawn() const { return m_TextsDrawn; }
    void ClearTextsDrawn() { m_TextsDrawn.clear(); }

    // The files cursors were made from, in order; the i-th has handle
    // kFirstFileCursor + i.
    const std::vector<std::string>& CursorFiles() const { return m_CursorFiles; }

private:
    EngineClient& m_Engine;
    std::vector<std::string> m_CursorFiles;
    int m_TextFont = 0;
    int m_TextColor[4] = {255, 255, 255, 255};
    int m_TextX = 0, m_TextY = 0;
    std::vector<DrawnText> m_TextsDrawn;
};

class Localize final : public IHostLocalize
{
public:
    const wchar_t* Find(const char* token) override;
    void Add(const std::string& token, const std::wstring& text) { m_Texts[token] = text; }

private:
    std::map<std::string, std::wstring> m_Texts;
};

// Every font name has a handle, 1 and up in the order first asked.
class Scheme final : public IHostScheme
{
public:
    int GetFont(const char* fontName, int flag) override;

    struct Lookup
    {
        std::string name;
        int flag;
    };
    const std::vector<Lookup>& Lookups() const { return m_Lookups; }
    // The handle a font name was given; 0 when it was never asked for.
    int HandleOf(const std::string& fontName) const;

private:
    std::map<std::string, int> m_Handles;
    std::vector<Lookup> m_Lookups;
};

}  // namespace standin
