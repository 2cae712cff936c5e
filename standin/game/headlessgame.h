// The headless game client: one object that owns a stand-in for every host
// interface and binds them into the plug-in's host pointers.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/hostinterfaces.h"
#include "host/hostpanel.h"
#include "standin/game/filesystem_standin.h"
#include "standin/game/modelcache_standin.h"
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

// The GUI panel handed to the plug-in's Init; records the cursor codes set.
class HostPanel final : public IHostPanel
{
public:
    void SetCursor(int cursorCode) override { m_Cursors.push_back(cursorCode); }

    const std::vector<int>& Cursors() const { return m_Cursors; }

private:
    std::vector<int> m_Cursors;
};

// Console-variable registry. The host's own variables are objects of the
// plug-in's ConVar class, created by AddVar and owned here; FindVar also finds
// the variables a module registered. Changes of material-thread variables
// are queued while a test says direct changes are not allowed.
class ConsoleVars final : public IHostConsoleVars
{
public:
    ConsoleVars();
    ~ConsoleVars() override;
    ConsoleVars(const ConsoleVars&) = delete;
    ConsoleVars& operator=(const ConsoleVars&) = delete;

    ConVar* FindVar(const char* name) override;
    void CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue) override;
    bool IsMaterialThreadSetAllowed() const override { return m_MaterialThreadSetAllowed; }
    void QueueMaterialThreadSetValue(ConVar* var, const char* value) override;
    void QueueMaterialThreadSetValue(ConVar* var, int value) override;
    void QueueMaterialThreadSetValue(ConVar* var, float value) override;
    void RegisterConCommand(ConCommandBase* entry) override;
    void UnregisterConCommand(ConCommandBase* entry) override;
    int AllocateOwnerToken() override;
    void UnregisterOwnerEntries(int ownerToken) override;
    void PrepareOwnerWithdrawal(int ownerToken) override;
    void FinishRegistration() override;
    void ApplyRegisteredValues() override;

    // Test hooks.
    // A host variable (replacing one of the same name); the flags given are
    // kept, and it never joins the plug-in's registration list.
    ConVar& AddVar(const std::string& name, const std::string& defaultValue, int flags = 0,
                   const std::string& help = "");
    void RemoveVar(const std::string& name);

    struct ChangeNotice
    {
        ConVar* var;
        std::string oldValue;
        float oldFloatValue;
    };
    const std::vector<ChangeNotice>& ChangeNotices() const { return m_ChangeNotices; }
    int ChangeCallbackCount() const { return int(m_ChangeNotices.size()); }

    void SetMaterialThreadSetAllowed(bool allowed) { m_MaterialThreadSetAllowed = allowed; }
    // "text <value>", "int <value>" or "float <value>" per queued change.
    const std::vector<std::string>& QueuedMaterialThreadSets() const { return m_QueuedDescriptions; }
    // Applies the queued changes through the variables' setters, in order.
    void ApplyQueuedMaterialThreadSets();

    const std::vector<ConCommandBase*>& Registered() const { return m_Registered; }
    // "allocate <token>", "finish", "apply", "prepare <token>", "unregister <token>".
    const std::vector<std::string>& RegistrationEvents() const { return m_RegistrationEvents; }

private:
    struct OwnedVar;
    struct QueuedSet;

    std::map<std::string, std::unique_ptr<OwnedVar>> m_Vars;
    std::vector<ConCommandBase*> m_Registered;
    std::vector<int> m_RegisteredOwners;
    int m_NextOwnerToken = 1;
    int m_CurrentOwnerToken = 0;
    std::vector<std::string> m_RegistrationEvents;
    std::vector<ChangeNotice> m_ChangeNotices;
    bool m_MaterialThreadSetAllowed = true;
    std::vector<QueuedSet> m_Queued;
    std::vector<std::string> m_QueuedDescriptions;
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
    ModelCache& Models() { return m_ModelCache; }
    ConsoleVars& Vars() { return m_Vars; }
    // Not one of the bound interfaces: the host hands it to Init.
    HostPanel& Panel() { return m_Panel; }

private:
    FileSystem m_Files;
    EngineClient m_Engine;
    MaterialSystem m_Materials;
    FrameGlobals m_Frame;
    Input m_Input;
    ModelCache m_ModelCache;
    ConsoleVars m_Vars;
    HostPanel m_Panel;
    bool m_Bound = false;
};

}  // namespace standin
