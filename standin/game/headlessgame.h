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
#include "standin/game/gui_standin.h"
#include "standin/game/modelcache_standin.h"
#include "standin/game/modelinfo_standin.h"
#include "standin/game/process_standin.h"
#include "standin/game/render_standin.h"
#include "standin/game/studiorender_standin.h"

namespace standin {

// What the plug-in told the game, in the order it did: console commands,
// client commands and fired game events.
struct HostMessage
{
    enum class Kind { ConsoleCommand, ClientCommand, GameEvent };
    Kind kind;
    std::string text;
};

class HostMessages
{
public:
    void Add(HostMessage::Kind kind, const char* text) { m_Messages.push_back({kind, text ? text : ""}); }
    void Clear() { m_Messages.clear(); }

    const std::vector<HostMessage>& All() const { return m_Messages; }
    // The texts of one kind, in order.
    std::vector<std::string> Of(HostMessage::Kind kind) const;
    // Every message as "console <text>", "client <text>" or "event <name>".
    std::vector<std::string> Described() const;

private:
    std::vector<HostMessage> m_Messages;
};

// Records the commands the plug-in sends and answers the player and level
// state a test sets.
class EngineClient final : public IHostEngineClient
{
public:
    explicit EngineClient(HostMessages& messages) : m_Messages(messages) {}

    void ClientCmd_Unrestricted(const char* command) override
    {
        m_Messages.Add(HostMessage::Kind::ConsoleCommand, command);
    }
    bool IsInGame() override { return m_InGame; }
    const char* GetLevelName() override { return m_LevelName.c_str(); }
    void GetScreenSize(int& width, int& height) override
    {
        width = m_ScreenWidth;
        height = m_ScreenHeight;
    }
    void SendClientCommand(const char* command) override { m_Messages.Add(HostMessage::Kind::ClientCommand, command); }
    int GetPlayerCount() override { return m_PlayerCount; }
    const char* GetDirectory() override { return m_Directory.c_str(); }

    // Console commands, then client commands, each in order; the game's
    // Messages() has both and the game events interleaved.
    std::vector<std::string> Commands() const { return m_Messages.Of(HostMessage::Kind::ConsoleCommand); }
    std::vector<std::string> ClientCommands() const { return m_Messages.Of(HostMessage::Kind::ClientCommand); }
    void SetInGame(bool inGame) { m_InGame = inGame; }
    void SetScreenSize(int width, int height)
    {
        m_ScreenWidth = width;
        m_ScreenHeight = height;
    }
    // 1 (single player) until set; more than 1 makes a multiplayer game.
    void SetPlayerCount(int players) { m_PlayerCount = players; }
    // Empty until set.
    void SetDirectory(const std::string& path) { m_Directory = path; }

private:
    HostMessages& m_Messages;
    bool m_InGame = false;
    std::string m_LevelName;
    int m_ScreenWidth = 1024, m_ScreenHeight = 768;
    int m_PlayerCount = 1;
    std::string m_Directory;
};

// Game events: creates answer an event unless a test made its name unheard;
// fires are recorded with the game's other messages.
class GameEvents final : public IHostGameEvents
{
public:
    explicit GameEvents(HostMessages& messages) : m_Messages(messages) {}
    ~GameEvents() override;
    GameEvents(const GameEvents&) = delete;
    GameEvents& operator=(const GameEvents&) = delete;

    IHostGameEvent* CreateEvent(const char* name, bool force, int* serial) override;
    bool FireEvent(IHostGameEvent* event) override;

    // Test hooks.
    // Creates of this name answer null unless forced, as for an event that
    // nobody listens to.
    void SetUnheard(const std::string& name) { m_Unheard.insert(name); }

    struct Creation
    {
        std::string name;
        bool force;
        bool serialAsked;
        bool created;  // an event was handed out
    };
    const std::vector<Creation>& Creations() const { return m_Creations; }
    std::vector<std::string> Fired() const { return m_Messages.Of(HostMessage::Kind::GameEvent); }
    // Events handed out and never fired: the plug-in lost them.
    int UnfiredCount() const { return int(m_Live.size()); }
    // Fires of an object this host did not hand out, or fired twice.
    int BadFireCount() const { return m_BadFires; }

private:
    class Event;

    HostMessages& m_Messages;
    std::set<std::string> m_Unheard;
    std::vector<Creation> m_Creations;
    // Keyed by the pointer handed out, which a wrong fire may have freed.
    std::map<const IHostGameEvent*, Event*> m_Live;
    int m_NextSerial = 1;
    int m_BadFires = 0;
};

// Frame count and time as a test or the driver script sets them. Each new
// frame advances the runtime's clock by the frame time too, so that code
// timed by the clock (Plat_FloatTime) and code timed by frames agree while a
// test uses the manual clock.
class FrameGlobals final : public IHostFrameGlobals
{
public:
    int FrameCount() override { return m_FrameCount; }
    float FrameTime() override { return m_FrameTime; }
    double CurrentTime() override { return m_CurrentTime; }

    void NextFrame(float frameTime);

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

// The GUI panel handed to the plug-in's Init; records the cursor codes set
// and the sounds precached and played.
class HostPanel final : public IHostPanel
{
public:
    void SetCursor(int cursorCode) override { m_Cursors.push_back(cursorCode); }
    void PrecacheSound(const char* soundName) override { m_Precached.emplace_back(soundName ? soundName : ""); }
    void PlaySound(const char* soundName) override { m_Sounds.emplace_back(soundName ? soundName : ""); }

    const std::vector<int>& Cursors() const { return m_Cursors; }
    const std::vector<std::string>& Precached() const { return m_Precached; }
    const std::vector<std::string>& Sounds() const { return m_Sounds; }

private:
    std::vector<int> m_Cursors;
    std::vector<std::string> m_Precached;
    std::vector<std::string> m_Sounds;
};

// Console-variable registry. The host's own variables are objects of the
// plug-in's ConVar class. The game's standard ones (HostVariableNames) live
// as long as the process, as in the game, so that a reference the plug-in
// binds once stays good from one headless game to the next; each new registry
// puts them back to their defaults. A test adds variables of its own with
// AddVar (owned here, and found before a standard one of the same name);
// FindVar also finds the variables a module registered. Changes of
// material-thread variables are queued while a test says direct changes are
// not allowed.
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
    // The standard host variables, and their values at the start of a game.
    struct HostVariable
    {
        const char* name;
        const char* defaultValue;
    };
    static const std::vector<HostVariable>& HostVariableNames();
    // A host variable (replacing one of the same name); the flags given are
    // kept, and it never joins the plug-in's registration list.
    ConVar& AddVar(const std::string& name, const std::string& defaultValue, int flags = 0,
                   const std::string& help = "");
    // Removes a variable that AddVar made; a standard variable is hidden from
    // this registry instead, so that lookups miss it.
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
    std::set<std::string> m_HiddenHostVariables;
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
    GameEvents& Events() { return m_Events; }
    Processes& ProcessUtilities() { return m_Processes; }
    // Console commands, client commands and game events in the order sent.
    HostMessages& Messages() { return m_Messages; }
    MaterialSystem& Materials() { return m_Materials; }
    RenderContext& Render() { return m_Materials.Context(); }
    StudioRender& Studio() { return m_StudioRender; }
    ModelRender& ModelRenderer() { return m_ModelRender; }
    FrameGlobals& Frame() { return m_Frame; }
    Input& InputState() { return m_Input; }
    ModelCache& Models() { return m_ModelCache; }
    ModelInfo& ModelInformation() { return m_ModelInfo; }
    ConsoleVars& Vars() { return m_Vars; }
    Surface& GuiSurface() { return m_Surface; }
    Localize& Localization() { return m_Localize; }
    // Not bound interfaces: the host hands the panel to Init and the scheme
    // to ApplySchemeSettings.
    HostPanel& Panel() { return m_Panel; }
    Scheme& GuiScheme() { return m_Scheme; }

private:
    HostMessages m_Messages;
    FileSystem m_Files;
    EngineClient m_Engine{m_Messages};
    GameEvents m_Events{m_Messages};
    Processes m_Processes;
    MaterialSystem m_Materials;
    ModelCache m_ModelCache{&m_Materials.Context()};
    StudioRender m_StudioRender{m_Materials.Context(), &m_ModelCache};
    ModelRender m_ModelRender{m_Materials.Context()};
    FrameGlobals m_Frame;
    Input m_Input;
    ModelInfo m_ModelInfo;
    ConsoleVars m_Vars;
    Surface m_Surface{m_Engine};
    Localize m_Localize;
    HostPanel m_Panel;
    Scheme m_Scheme;
    bool m_Bound = false;
};

}  // namespace standin
