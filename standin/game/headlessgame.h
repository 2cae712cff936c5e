// The headless game client: one object that owns a stand-in for every host
// interface and binds them into the plug-in's host pointers.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/hostinterfaces.h"
#include "standin/game/filesystem_standin.h"
#include "standin/game/render_standin.h"

namespace standin {

// Records every console command the plug-in sends.
class EngineClient final : public IHostEngineClient
{
public:
    void ClientCmd_Unrestricted(const char* command) override { m_Commands.emplace_back(command ? command : ""); }
    bool IsInGame() override { return m_InGame; }
    const char* GetLevelName() override { return m_LevelName.c_str(); }
    void GetScreenSize(int& width, int& height) override
    {
        width = m_ScreenWidth;
        height = m_ScreenHeight;
    }

    const std::vector<std::string>& Commands() const { return m_Commands; }
    void ClearCommands() { m_Commands.clear(); }
    void SetInGame(bool inGame) { m_InGame = inGame; }
    void SetScreenSize(int width, int height)
    {
        m_ScreenWidth = width;
        m_ScreenHeight = height;
    }

private:
    std::vector<std::string> m_Commands;
    bool m_InGame = false;
    std::string m_LevelName;
    int m_ScreenWidth = 1024, m_ScreenHeight = 768;
};

// Frame count and time as a test or the driver script sets them.
class FrameGlobals final : public IHostFrameGlobals
{
public:
    int FrameCount() override { return m_FrameCount; }
    float FrameTime() override { return m_FrameTime; }
    double CurrentTime() override { return m_CurrentTime; }

    void NextFrame(float frameTime)
    {
        ++m_FrameCount;
        m_FrameTime = frameTime;
        m_CurrentTime += frameTime;
    }

private:
    int m_FrameCount = 0;
    float m_FrameTime = 0.0f;
    double m_CurrentTime = 0.0;
};

// Scripted input: tests set the cursor and the held buttons and keys.
class Input final : public IHostInput
{
public:
    void GetCursorPos(int& x, int& y) override
    {
        x = m_X;
        y = m_Y;
    }
    void SetCursorPos(int x, int y) override
    {
        m_X = x;
        m_Y = y;
    }
    bool IsMouseDown(int buttonCode) override { return m_Held.count(buttonCode) != 0; }
    bool IsKeyDown(int keyCode) override { return m_Held.count(keyCode) != 0; }

    void Press(int code) { m_Held.insert(code); }
    void Release(int code) { m_Held.erase(code); }

private:
    int m_X = 0, m_Y = 0;
    std::set<int> m_Held;
};

// Console-variable registry: variables are found by name among those the
// plug-in registered or a test added.
class ConsoleVars final : public IHostConsoleVars
{
public:
    ConVar* FindVar(const char* name) override;
    ConCommandBase* FindCommandBase(const char* name) override;
    void RegisterConCommand(ConCommandBase* command) override { m_Registered.push_back(command); }
    void UnregisterConCommand(ConCommandBase* command) override;
    void CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue) override;
    bool IsMaterialThreadSetAllowed() const override { return m_MaterialThreadSetAllowed; }
    void QueueMaterialThreadSetValue(ConVar* var, const char* value) override;
    void QueueMaterialThreadSetValue(ConVar* var, int value) override;
    void QueueMaterialThreadSetValue(ConVar* var, float value) override;

    // Test hooks.
    void AddVar(const std::string& name, ConVar* var) { m_Vars[name] = var; }
    void AddCommandBase(const std::string& name, ConCommandBase* base) { m_Bases[name] = base; }
    const std::vector<ConCommandBase*>& Registered() const { return m_Registered; }
    void SetMaterialThreadSetAllowed(bool allowed) { m_MaterialThreadSetAllowed = allowed; }
    int ChangeCallbackCount() const { return m_ChangeCallbacks; }
    const std::vector<std::string>& QueuedMaterialThreadSets() const { return m_Queued; }

private:
    std::map<std::string, ConVar*> m_Vars;
    std::map<std::string, ConCommandBase*> m_Bases;
    std::vector<ConCommandBase*> m_Registered;
    bool m_MaterialThreadSetAllowed = true;
    int m_ChangeCallbacks = 0;
    std::vector<std::string> m_Queued;
};

class HeadlessGame
{
public:
    HeadlessGame() = default;
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Writes every implemented interface into the host pointers; Unbind
    // restores them to null (the destructor does it too when still bound).
    void Bind();
    void Unbind();

    FileSystem& Files() { return m_Files; }
    EngineClient& Engine() { return m_Engine; }
    MaterialSystem& Materials() { return m_Materials; }
    RenderContext& Render() { return m_Materials.Context(); }
    FrameGlobals& Frame() { return m_Frame; }
    Input& InputState() { return m_Input; }
    ConsoleVars& Vars() { return m_Vars; }

private:
    FileSystem m_Files;
    EngineClient m_Engine;
    MaterialSystem m_Materials;
    FrameGlobals m_Frame;
    Input m_Input;
    ConsoleVars m_Vars;
    bool m_Bound = false;
};

}  // namespace standin
