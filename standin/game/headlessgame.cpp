#include "standin/game/headlessgame.h"

#include <stdio.h>

#include "foundation/convar.h"

namespace standin {

struct ConsoleVars::OwnedVar
{
    // The variable keeps pointers to these texts.
    std::string name;
    std::string defaultValue;
    std::string help;
    std::unique_ptr<ConVar> var;
};

struct ConsoleVars::QueuedSet
{
    enum Kind { TEXT, INT, FLOAT } kind;
    ConVar* var;
    std::string text;
    int intValue;
    float floatValue;
};

ConsoleVars::ConsoleVars() = default;
ConsoleVars::~ConsoleVars() = default;

ConVar& ConsoleVars::AddVar(const std::string& name, const std::string& defaultValue, int flags,
                            const std::string& help)
{
    auto owned = std::make_unique<OwnedVar>();
    owned->name = name;
    owned->defaultValue = defaultValue;
    owned->help = help;
    owned->var = std::make_unique<ConVar>(owned->name.c_str(), owned->defaultValue.c_str(),
                                          flags | FCVAR_UNREGISTERED, owned->help.c_str());
    ConVar& var = *owned->var;
    m_Vars[name] = std::move(owned);
    return var;
}

void ConsoleVars::RemoveVar(const std::string& name)
{
    m_Vars.erase(name);
}

ConVar* ConsoleVars::FindVar(const char* name)
{
    const std::string key = name ? name : "";
    auto found = m_Vars.find(key);
    if (found != m_Vars.end())
        return found->second->var.get();
    for (ConCommandBase* entry : m_Registered)
    {
        if (!entry->IsCommandEntry() && key == entry->Name())
            return static_cast<ConVar*>(entry);
    }
    return nullptr;
}

void ConsoleVars::CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue)
{
    m_ChangeNotices.push_back({var, oldValue ? oldValue : "", oldFloatValue});
}

void ConsoleVars::QueueMaterialThreadSetValue(ConVar* var, const char* value)
{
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
    snprintf(text, sizeof(text), "float %g", double(value));
    m_QueuedDescriptions.push_back(text);
}

void ConsoleVars::ApplyQueuedMaterialThreadSets()
{
    const bool wasAllowed = m_MaterialThreadSetAllowed;
    m_MaterialThreadSetAllowed = true;
    std::vector<QueuedSet> queued;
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
    m_CurrentOwnerToken = m_NextOwnerToken++;
    m_RegistrationEvents.push_back("allocate " + std::to_string(m_CurrentOwnerToken));
    return m_CurrentOwnerToken;
}

void ConsoleVars::UnregisterOwnerEntries(int ownerToken)
{
    m_RegistrationEvents.push_back("unregister " + std::to_string(ownerToken));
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
    m_RegistrationEvents.push_back("prepare " + std::to_string(ownerToken));
}

void ConsoleVars::FinishRegistration()
{
    m_RegistrationEvents.push_back("finish");
}

void ConsoleVars::ApplyRegisteredValues()
{
    m_RegistrationEvents.push_back("apply");
}

HeadlessGame::~HeadlessGame()
{
    if (m_Bound)
        Unbind();
}

void HeadlessGame::Bind()
{
    g_pHostFiles = &m_Files;
    g_pHostEngine = &m_Engine;
    g_pHostMaterials = &m_Materials;
    g_pHostFrameGlobals = &m_Frame;
    g_pHostInput = &m_Input;
    g_pHostModelCache = &m_ModelCache;
    g_pHostConsoleVars = &m_Vars;
    m_Bound = true;
}

void HeadlessGame::Unbind()
{
    g_pHostFiles = nullptr;
    g_pHostEngine = nullptr;
    g_pHostMaterials = nullptr;
    g_pHostFrameGlobals = nullptr;
    g_pHostInput = nullptr;
    g_pHostModelCache = nullptr;
    g_pHostConsoleVars = nullptr;
    m_Bound = false;
}

}  // namespace standin
