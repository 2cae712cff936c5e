// The host's GUI panel that the editor draws into, handed over at
// initialisation.
#pragma once

class IHostPanel
{
public:
    virtual ~IHostPanel() = default;
    // Shows one of the host's cursor shapes.
    virtual void SetCursor(int cursorCode) = 0;
};
