// The game's console-variable registry. Its variables are objects of the
// plug-in's own ConVar class (foundation/convar.h): the plug-in reads their
// fields directly.
#pragma once

class ConVar;
class ConCommandBase;
class IConVar;

// Called after a variable's text changed, with the old text and float.
typedef void (*FnChangeCallback_t)(IConVar* var, const char* oldValue, float oldFloatValue);

class IHostConsoleVars
{
public:
    virtual ~IHostConsoleVars() = default;

    // The host's variable of that name, or null.
    virtual ConVar* FindVar(const char* name) = 0;
    // Called by a variable after every text replacement.
    virtual void CallGlobalChangeCallbacks(ConVar* var, const char* oldValue, float oldFloatValue) = 0;

    // Whether a material-thread variable may change now, and the queue of its
    // changes for when it may not; the host applies them later through the
    // variable's own setters.
    virtual bool IsMaterialThreadSetAllowed() const = 0;
    virtual void QueueMaterialThreadSetValue(ConVar* var, const char* value) = 0;
    virtual void QueueMaterialThreadSetValue(ConVar* var, int value) = 0;
    virtual void QueueMaterialThreadSetValue(ConVar* var, float value) = 0;

    // Registration of a module's own entries under an owner token.
    virtual void RegisterConCommand(ConCommandBase* entry) = 0;
    virtual void UnregisterConCommand(ConCommandBase* entry) = 0;
    virtual int AllocateOwnerToken() = 0;
    virtual void UnregisterOwnerEntries(int ownerToken) = 0;
    // Told before the entries of an owner are unregistered.
    virtual void PrepareOwnerWithdrawal(int ownerToken) = 0;
    // Told, in this order, after a module has announced its entries.
    virtual void FinishRegistration() = 0;
    virtual void ApplyRegisteredValues() = 0;
};
