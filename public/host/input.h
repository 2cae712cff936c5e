// GUI input: cursor, buttons and keys.
#pragma once

enum HostButtonCode
{
    HOST_MOUSE_LEFT = 107,
    HOST_MOUSE_RIGHT = 108,
    HOST_MOUSE_MIDDLE = 109,
};

class IHostInput
{
public:
    virtual ~IHostInput() = default;
    virtual void GetCursorPos(int& x, int& y) = 0;
    virtual void SetCursorPos(int x, int y) = 0;
    // Host button or key code currently held.
    virtual bool IsMouseDown(int buttonCode) = 0;
    virtual bool IsKeyDown(int keyCode) = 0;
};
