/*
 * Stands in for a running game: it records what is sent to it, serves console variables as real
 * ConVar objects, and publishes its interfaces through the g_pHost pointers. Engine commands and
 * fired events go into one shared message list, so their relative order survives. Bind must run
 * before code that goes through those pointers, and Unbind clears them while the objects behind
 * them still exist. The standard console variables live in a process-wide map shared by successive
 * registries, whereas added variables, queued sets and registration lists belong to one registry.
 */
#include "standin/game/headlessgame.h"

#include <stdio.h>
#include <string.h>

#include "foundation/convar.h"
#include "standin/keel/testcontrol.h"

namespace standin {

// ---- Messages, events, frames --------------------------------------------------------

std::vector<std::string> HostMessages::Of(HostMessage::Kind kind) const
{
    std::vector<std::string> texts;
    for (const HostMessage& message : m_Messages)
    {
        if (message.kind == kind)
            texts.push_back(message.text);
    }
    return texts;
}

std::vector<std::string> HostMessages::Described() const
{
    std::vector<std::string> described;
    for (const HostMessage& message : m_Messages)
    {
        const char* prefix = message.kind == HostMessage::Kind::ConsoleCommand  ? "console "
                             : message.kind == HostMessage::Kind::ClientCommand ? "client "
                                                                                : "event ";
        described.push_back(prefix + message.text);
    }
    return described;
}

class GameEvents::Event final : public IHostGameEvent
{
public:
    explicit Event(std::string name) : m_Name(std::move(name)) {}
    const char* GetName() const override { return m_Name.c_str(); }

private:
    std::string m_Name;
};

GameEvents::~GameEvents()
{
    // Events created but not fired are still owned here. The map's value is the derived Event
    // pointer, so the delete does not depend on the interface's destructor.
    for (auto& live : m_Live)
        delete live.second;
}

IHostGameEvent* GameEvents::CreateEvent(const char* name, bool force, int* serial)
{
    const std::string eventName = name ? name : "";
    const bool created = force || m_Unheard.count(eventName) == 0;
    // Logged before the refusal below, so a create that answers null is on record too, with
    // created false. A refused create leaves *serial untouched.
    m_Creations.push_back({eventName, force, serial != nullptr, created});
    if (!created)
        return nullptr;
    // A number is used up only when the caller asks for one: creates with, without and with a
    // serial yield 1, nothing and 2.
    if (serial)
        *serial = m_NextSerial++;
    Event* event = new Event(eventName);
    m_Live[event] = event;
    return event;
}

bool GameEvents::FireEvent(IHostGameEvent* event)
{
    // The pointer is only compared as a key and not dereferenced, because on a second fire it may
    // point to a freed event.
    auto live = m_Live.find(event);
    if (live == m_Live.end())
    {
        ++m_BadFires;
        return false;
    }
    Event* const fired = live->second;
    // Add copies the name into the message, so the record outlives the event deleted below.
    m_Messages.Add(HostMessage::Kind::GameEvent, fired->GetName());
    m_Live.erase(live);
    delete fired;
    return true;
}

// Three calls with 0.5 from a new object give frame count 3, frame time 0.5 and current time 1.5.
void FrameGlobals::NextFrame(float frameTime)
{
    ++m_FrameCount;
    m_FrameTime = frameTime;
    m_CurrentTime += frameTime;
    keeltest::AdvanceClock(frameTime);
}

// ---- Console variables -------------------------------------------------------------------

struct ConsoleVars::OwnedVar
{
    // The variable keeps pointers to these texts.
    std::string name;
    std::string defaultValue;
    std::string help;
    // Declared last so that it is destroyed first, while the texts it points to still exist.
    std::unique_ptr<ConVar> var;
};

// A postponed set of one variable. Only the value field that matches kind carries meaning; the
// other two hold fillers.
struct ConsoleVars::QueuedSet
{
    enum Kind { TEXT, INT, FLOAT } kind;
    ConVar* var;
    std::string text;
    int intValue;
    float floatValue;
};

namespace {

// The standard variables themselves: made once and never freed, like the
// game's, which outlive every module that holds a reference to one.
std::map<std::string, ConVar*>& HostVariables()
{
    // The map is held through a pointer that is never deleted, so no destructor runs at exit while
    // other static objects may still refer to a variable.
    static std::map<std::string, ConVar*>* variables = [] {
        auto* made = new std::map<std::string, ConVar*>;
        for (const ConsoleVars::HostVariable& variable : ConsoleVars::HostVariableNames())
            (*made)[variable.name] = new ConVar(variable.name, variable.defaultValue, FCVAR_UNREGISTERED);
        return made;
    }();
    return *variables;
}

}  // namespace

const std::vector<ConsoleVars::HostVariable>& ConsoleVars::HostVariableNames()
{
    // The game's variables that the editor's frame, render passes and tool
    // runs read or set; the values are the game's usual ones
    // ("mat_queue_mode" -1: the game picks the mode).
    static const std::vector<HostVariable> names = {
        {"developer", "0"},
        {"mat_queue_mode", "-1"},
        {"in_forceuser", "0"},
        {"cellwright_active", "0"},
        {"cellwright_play_sounds", "1"},
        {"cellwright_drawselectionmeshes", "0"},
        {"cellwright_zoom_to_mouse", "1"},
        {"r_flashlightbrightness", "0.25"},
    };
    return names;
}

ConsoleVars::ConsoleVars()
{
    // Putting the values back is no change that a bound registry hears of.
    IHostConsoleVars* const bound = g_pHostConsoleVars;
    // With the pointer null during the loop, a registry that is already bound gets no change
    // notices from these reverts. It is put back afterwards, so constructing a second registry
    // does not unbind the first.
    g_pHostConsoleVars = nullptr;
    for (auto& variable : HostVariables())
    {
        ConVar& var = *variable.second;
        if (strcmp(var.GetString(), var.GetDefault()) != 0)
            var.Revert();
    }
    g_pHostConsoleVars = bound;
}

// Defaulted here rather than in the header because destroying the unique_ptr members needs
// OwnedVar to be complete.
ConsoleVars::~ConsoleVars() = default;

ConVar& ConsoleVars::AddVar(const std::string& name, const std::string& defaultValue, int flags,
                            const std::string& help)
{
    auto owned = std::make_unique<OwnedVar>();
    owned->name = name;
    owned->defaultValue = defaultValue;
    owned->help = help;
    // Built from the stored copies, not from the arguments, which may be temporaries. OwnedVar
    // sits on the heap, so these text addresses stay valid when the pointer moves into the map.
    owned->var = std::make_unique<ConVar>(owned->name.c_str(), owned->defaultValue.c_str(),
                                          flags | FCVAR_UNREGISTERED, owned->help.c_str());
    ConVar& var = *owned->var;
    // Replacing an entry destroys the earlier variable of that name, which ends any reference
    // AddVar returned for it.
    m_Vars[name] = std::move(owned);
    return var;
}

void ConsoleVars::RemoveVar(const std::string& name)
{
    // An added variable goes first. If a test added its own "developer", one call removes that and
    // uncovers the standard one; a second call hides the standard one. An unknown name changes
    // nothing.
    if (m_Vars.erase(name) == 0 && HostVariables().count(name) != 0)
        m_HiddenHostVariables.insert(name);
}

// Looks through added variables, then standard ones that are not hidden, then registered entries
// in registration order. A null name is looked up as the empty string.
ConVar* ConsoleVars::FindVar(const char* name)
{
    const std::string key = name ? name : "";
    auto found = m_Vars.find(key);
    if (found != m_Vars.end())
        return found->second->var.get();
    auto standard = HostVariables().find(key);
    if (standard != HostVariables().end() && m_HiddenHostVariables.count(key) == 0)
        return standard->second;
    for (ConCommandBase* entry : m_Registered)
    {
        // Commands share this list, so the check must come before the cast to ConVar.
        if (!entry->IsCommandEntry() && key == entry->Name())
            return static_cast<ConVar*>(entry);
    }
    return nullptr;
}

void ConsoleVars::CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue)
{
    // The old text is copied, but the variable is kept as a pointer, so its value read through a
    // notice is the current one.
    m_ChangeNotices.push_back({var, oldValue ? oldValue : "", oldFloatValue});
}

void ConsoleVars::QueueMaterialThreadSetValue(ConVar* var, const char* value)
{
    // The text is copied because the caller's buffer need not last until the queue is applied.
    m_Queued.push_back({QueuedSet::TEXT, var, value ? value : "", 0, 0.0f});
    m_QueuedDescriptions.push_back("text " + m_Queued.back().text);
}

void ConsoleVars::QueueMaterialThreadSetValue(ConVar* var, int value)
{
    m_Queued.push_back({QueuedSet::INT, var, "", value, 0.0f});
    m_QueuedDescriptions.push_back("int " + std::to_string(value));
}

void ConsoleVars::QueueMaterialThreadSetValue(ConVar* var, float value)
{
    m_Queued.push_back({QueuedSet::FLOAT, var, "", 0, value});
    char text[64];
    // The description is shortened to six significant digits, 0.25 giving "float 0.25"; the queue
    // keeps the exact value.
    snprintf(text, sizeof(text), "float %g", double(value));
    m_QueuedDescriptions.push_back(text);
}

void ConsoleVars::ApplyQueuedMaterialThreadSets()
{
    const bool wasAllowed = m_MaterialThreadSetAllowed;
    // Sets are allowed while the queue is applied, and the test's own setting returns at the end.
    m_MaterialThreadSetAllowed = true;
    std::vector<QueuedSet> queued;
    // Taking the list out first means that a set queued during the loop is appended to m_Queued,
    // not to the vector being walked.
    queued.swap(m_Queued);
    for (const QueuedSet& set : queued)
    {
        switch (set.kind)
        {
        case QueuedSet::TEXT: set.var->AssignText(set.text.c_str()); break;
        case QueuedSet::INT: set.var->AssignInt(set.intValue); break;
        case QueuedSet::FLOAT: set.var->AssignFloat(set.floatValue); break;
        }
    }
    m_QueuedDescriptions.clear();
    m_MaterialThreadSetAllowed = wasAllowed;
}

// Files the entry under the token allocated last, or 0 before any allocation. The two vectors run
// in parallel by index, so both must change together. Duplicates are kept, and
// UnregisterConCommand removes just the first match.
void ConsoleVars::RegisterConCommand(ConCommandBase* entry)
{
    m_Registered.push_back(entry);
    m_RegisteredOwners.push_back(m_CurrentOwnerToken);
}

void ConsoleVars::UnregisterConCommand(ConCommandBase* entry)
{
    for (size_t i = 0; i < m_Registered.size(); ++i)
    {
        if (m_Registered[i] == entry)
        {
            m_Registered.erase(m_Registered.begin() + long(i));
            m_RegisteredOwners.erase(m_RegisteredOwners.begin() + long(i));
            return;
        }
    }
}

int ConsoleVars::AllocateOwnerToken()
{
    // The new token becomes current at once, so registrations that follow belong to it until the
    // next allocation. The first token is 1.
    m_CurrentOwnerToken = m_NextOwnerToken++;
    m_RegistrationEvents.push_back("allocate " + std::to_string(m_CurrentOwnerToken));
    return m_CurrentOwnerToken;
}

void ConsoleVars::UnregisterOwnerEntries(int ownerToken)
{
    m_RegistrationEvents.push_back("unregister " + std::to_string(ownerToken));
    // Walking from the back keeps an erase from shifting entries not yet visited. The decrement
    // inside the test lets the unsigned index reach 0 and stop. Entries are dropped from the
    // lists, not freed.
    for (size_t i = m_Registered.size(); i-- > 0;)
    {
        if (m_RegisteredOwners[i] == ownerToken)
        {
            m_Registered.erase(m_Registered.begin() + long(i));
            m_RegisteredOwners.erase(m_RegisteredOwners.begin() + long(i));
        }
    }
}

void ConsoleVars::PrepareOwnerWithdrawal(int ownerToken)
{
    // Only logged; the owner's entries stay registered until UnregisterOwnerEntries.
    m_RegistrationEvents.push_back("prepare " + std::to_string(ownerToken));
}

void ConsoleVars::FinishRegistration()
{
    m_RegistrationEvents.push_back("finish");
}

void ConsoleVars::ApplyRegisteredValues()
{
    // Only logged; no variable's value changes here.
    m_RegistrationEvents.push_back("apply");
}

HeadlessGame::~HeadlessGame()
{
    // A game that is not bound must leave the pointers alone, since another one may have set them.
    // The members are still alive at this point.
    if (m_Bound)
        Unbind();
}

// The pointers refer to members of this object, so it must stay alive while bound. Whatever was
// bound before is overwritten and not remembered.
void HeadlessGame::Bind()
{
    g_pHostFiles = &m_Files;
    g_pHostEngine = &m_Engine;
    g_pHostMaterials = &m_Materials;
    g_pHostStudioRender = &m_StudioRender;
    g_pHostModelRender = &m_ModelRender;
    g_pHostFrameGlobals = &m_Frame;
    g_pHostInput = &m_Input;
    g_pHostSurface = &m_Surface;
    g_pHostLocalize = &m_Localize;
    g_pHostModelCache = &m_ModelCache;
    g_pHostModelInfo = &m_ModelInfo;
    g_pHostProcesses = &m_Processes;
    g_pHostConsoleVars = &m_Vars;
    g_pHostGameEvents = &m_Events;
    m_Bound = true;
}

void HeadlessGame::Unbind()
{
    g_pHostFiles = nullptr;
    g_pHostEngine = nullptr;
    g_pHostMaterials = nullptr;
    g_pHostStudioRender = nullptr;
    g_pHostModelRender = nullptr;
    g_pHostFrameGlobals = nullptr;
    g_pHostInput = nullptr;
    g_pHostSurface = nullptr;
    g_pHostLocalize = nullptr;
    g_pHostModelCache = nullptr;
    g_pHostModelInfo = nullptr;
    g_pHostProcesses = nullptr;
    g_pHostConsoleVars = nullptr;
    g_pHostGameEvents = nullptr;
    m_Bound = false;
}

}  // namespace standin
