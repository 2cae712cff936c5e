// The host's GUI panel that the editor draws into, handed over at
// initialisation.
#pragma once

class IHostPanel
{
public:
    virtual ~IHostPanel() = default;
    // Shows one of the host's cursor shapes.
    virtual void SetCursor(int cursorCode) = 0;
    // Loads a sound of the game's sound scripts ahead of its first play.
    virtual void PrecacheSound(const char* soundName) = 0;
    // Plays a sound of the game's sound scripts by name.
    virtual void PlaySound(const char* soundName) = 0;
};
