// Handles to host console variables found by name, the registration of the
// library's own entries with the host (present, never started), and the
// one-line description of an entry.
#pragma once

#include "foundation/convar.h"

// Handle to a variable of the host's registry. A name the host does not know
// binds to the empty variable, which reads 0, 0.0 and "0" and ignores writes.
// Both fields always point into the same object.
class ConVarRef
{
public:
    // Without ignoreMissing, a failed lookup warns (see Bind).
    ConVarRef(const char* name, bool ignoreMissing);
    explicit ConVarRef(const char* name) : ConVarRef(name, false) {}
    // The same binding under its own name: ignoreMissing false.
    static ConVarRef ConVarRefByName(const char* name) { return ConVarRef(name, false); }
    // Binds to the view, or to the empty variable for null.
    explicit ConVarRef(IConVar* view);

    // The same lookup as the constructor.
    void Bind(const char* name, bool ignoreMissing);
    bool IsBound() const;

    float GetFloat() const { return m_pConVarState->GetFloat(); }
    int GetInt() const { return m_pConVarState->GetInt(); }
    bool GetBool() const { return m_pConVarState->GetBool(); }
    const char* GetString() const { return m_pConVarState->GetString(); }

    void SetValue(const char* value) { m_pConVar->AssignText(value); }
    void SetValue(float value) { m_pConVar->AssignFloat(value); }
    void SetValue(int value) { m_pConVar->AssignInt(value); }
    void SetValue(bool value) { m_pConVar->AssignInt(value ? 1 : 0); }
    void SetValue(Color value) { m_pConVar->AssignColor(value); }

    IConVar* View() const { return m_pConVar; }
    ConVar* Variable() const { return m_pConVarState; }
    const char* Name() const { return m_pConVar->Name(); }

private:
    IConVar* m_pConVar;
    ConVar* m_pConVarState;
};
static_assert(sizeof(ConVarRef) == 2 * sizeof(void*), "a reference is its two pointers");

// The same for player slots 0 and 1; slot 1 is the name followed by "2" and
// falls back to slot 0's variable when the host lacks it.
class SplitScreenConVarRef
{
public:
    enum { MAX_SPLITSCREEN_SLOTS = 2 };

    SplitScreenConVarRef(const char* name, bool ignoreMissing = false);

    bool IsValid() const;

    float GetFloat(int slot) const { return m_Info[slot].m_pConVarState->GetFloat(); }
    int GetInt(int slot) const { return m_Info[slot].m_pConVarState->GetInt(); }
    const char* GetString(int slot) const { return m_Info[slot].m_pConVarState->GetString(); }
    void SetValue(int slot, const char* value) { m_Info[slot].m_pConVar->AssignText(value); }
    void SetValue(int slot, float value) { m_Info[slot].m_pConVar->AssignFloat(value); }
    void SetValue(int slot, int value) { m_Info[slot].m_pConVar->AssignInt(value); }
    ConVar* Variable(int slot) const { return m_Info[slot].m_pConVarState; }

private:
    struct SlotInfo
    {
        IConVar* m_pConVar;
        ConVar* m_pConVarState;
    };
    SlotInfo m_Info[MAX_SPLITSCREEN_SLOTS];
};

// ---- Registration --------------------------------------------------------------------

// Announces an entry to whoever registers the library's entries.
class IConCommandBaseAccessor
{
public:
    virtual bool RegisterConCommandBase(ConCommandBase* entry) = 0;

protected:
    ~IConCommandBaseAccessor() = default;
};

// Hands entries to the host's registry.
class CDefaultAccessor final : public IConCommandBaseAccessor
{
public:
    bool RegisterConCommandBase(ConCommandBase* entry) override;
};

// Registers every listed entry with the host, adding extraFlags to each,
// through the accessor (the default accessor for null). Once only, and only
// with a host registry.
void AnnounceConVarsToHost(int extraFlags, IConCommandBaseAccessor* accessor);
// Unregisters everything of the library's owner token.
void WithdrawConVarsFromHost();
void WithdrawConVarFromHost(ConCommandBase* entry);

// ---- Description ---------------------------------------------------------------------

// Prints the entry's name, value, default, bounds, flag words and help as
// one console line.
void DescribeConVar(const ConCommandBase* entry);
// Appends " word" for every flag of the entry that has a display name.
void AppendConVarFlagNames(const ConCommandBase* entry, char* out, int outSize);
