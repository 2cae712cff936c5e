// The engine client: console and client commands, players and level state.
#pragma once

class IHostEngineClient
{
public:
    virtual ~IHostEngineClient() = default;
    // Runs a console command text as if typed at the console.
    virtual void ClientCmd_Unrestricted(const char* command) = 0;
    // The level state: whether a level is in progress.
    virtual bool IsInGame() = 0;
    virtual const char* GetLevelName() = 0;
    virtual void GetScreenSize(int& width, int& height) = 0;
    // Sends a command to the game's client code rather than to the console.
    virtual void SendClientCommand(const char* command) = 0;
    // Players in the current game; 1 in a single-player game.
    virtual int GetPlayerCount() = 0;
    // A folder path of the game's, ending in a separator; the editor names a
    // chamber's sub-folder after its last component.
    virtual const char* GetDirectory() = 0;
};

// Per-frame globals of the client.
class IHostFrameGlobals
{
public:
    virtual ~IHostFrameGlobals() = default;
    virtual int FrameCount() = 0;
    virtual float FrameTime() = 0;
    virtual double CurrentTime() = 0;
};
