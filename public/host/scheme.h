// The GUI scheme the game hands to the plug-in with its settings: the
// named fonts of the game's interface.
#pragma once

class IHostScheme
{
public:
    virtual ~IHostScheme() = default;
    // The handle of a named font; flag is the scheme's own look-up flag.
    // 0 when the scheme has no such font.
    virtual int GetFont(const char* fontName, int flag) = 0;
};
