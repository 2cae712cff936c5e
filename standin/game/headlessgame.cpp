#include "standin/game/headlessgame.h"

#include <stdio.h>

namespace standin {

ConVar* ConsoleVars::FindVar(const char* name)
{
    auto found = m_Vars.find(name ? name : "");
    return found == m_Vars.end() ? nullptr : found->second;
}

ConCommandBase* ConsoleVars::FindCommandBase(const char* name)
{
    auto found = m_Bases.find(name ? name : "");
    return found == m_Bases.end() ? nullptr : found->second;
}

void ConsoleVars::UnregisterConCommand(ConCommandBase* command)
{
    for (auto it = m_Registered.begin(); it != m_Registered.end(); ++it)
    {
        if (*it == command)
        {
            m_Registered.erase(it);
            return;
        }
    }
}

void ConsoleVars::CallGlobalChangeCallbacks(ConVar*, const char*, float)
{
    ++m_ChangeCallbacks;
}

void ConsoleVars::QueueMaterialThreadSetValue(ConVar*, const char* value)
{
    m_Queued.push_back(std::string("text ") + (value ? value : ""));
}

void ConsoleVars::QueueMaterialThreadSetValue(ConVar*, int value)
{
    m_Queued.push_back("int " + std::to_string(value));
}

void ConsoleVars::QueueMaterialThreadSetValue(ConVar*, float value)
{
    char text[64];
    snprintf(text, sizeof(text), "float %g", double(value));
    m_Queued.push_back(text);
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
    g_pHostConsoleVars = nullptr;
    m_Bound = false;
}

}  // namespace standin
