// The game's console-variable registry.
#pragma once

class ConVar;
class ConCommandBase;
class IConVar;

typedef void (*FnChangeCallback_t)(IConVar* var, const char* oldValue, float oldFloatValue);

class IHostConsoleVars
{
public:
    virtual ~IHostConsoleVars() = default;
    virtual ConVar* FindVar(const char* name) = 0;
    virtual ConCommandBase* FindCommandBase(const char* name) = 0;
    virtual void RegisterConCommand(ConCommandBase* command) = 0;
    virtual void UnregisterConCommand(ConCommandBase* command) = 0;
    // Called by a variable after its value changed.
    virtual void CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue) = 0;
    // Whether a material-thread variable may change now, and the queue of its
    // changes for when it may not.
    virtual bool IsMaterialThreadSetAllowed() const = 0;
    virtual void QueueMaterialThreadSetValue(ConVar* var, const char* value) = 0;
    virtual void QueueMaterialThreadSetValue(ConVar* var, int value) = 0;
    virtual void QueueMaterialThreadSetValue(ConVar* var, float value) = 0;
};
