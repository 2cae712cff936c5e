// The game's GUI surface as the plug-in uses it: the screen size, text
// measuring and drawing, and cursors loaded from files.
#pragma once

#include <wchar.h>

class IHostSurface
{
public:
    virtual ~IHostSurface() = default;
    virtual void GetScreenSize(int& width, int& height) = 0;
    // The pixel size the text would take in the font; draws nothing.
    virtual void GetTextSize(int font, const wchar_t* text, int& width, int& height) = 0;
    // A cursor made from a cursor file, searched on pathId (null for a plain
    // path); its handle is a host cursor code, 0 when the file gave none.
    virtual int CreateCursorFromFile(const char* fileName, const char* pathId = nullptr) = 0;

    // Text drawing: font, colour and position hold for the texts drawn
    // after them; drawType is the host's (0 the default).
    virtual void DrawSetTextFont(int font) = 0;
    virtual void DrawSetTextColor(int r, int g, int b, int a) = 0;
    virtual void DrawSetTextPos(int x, int y) = 0;
    virtual void DrawUnicodeString(const wchar_t* text, int drawType) = 0;
};
