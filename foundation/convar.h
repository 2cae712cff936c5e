// Console entries: the common base ConCommandBase, console commands
// ConCommand, console variables ConVar with their interface view IConVar, and
// CEmptyConVar, the placeholder that stands for a missing variable.
//
// A ConVar keeps one value in three forms in step: a text, a float and an int.
// Variables are statics that construct themselves at load and link into the
// library's registration list. Nothing installs a registration accessor, so
// the library's own variables never reach the host and keep their defaults;
// host variables are reached through ConVarRef (convarref.h).
#pragma once

#include "foundation/color.h"
#include "foundation/utldynarray.h"
#include "host/convars.h"

class CCommand;
class CUtlText;
class IConCommandBaseAccessor;

// Flag bits of console entries.
enum : int
{
    FCVAR_NONE = 0,
    FCVAR_UNREGISTERED = 0x1,  // not linked into the registration list
    FCVAR_GAMEDLL = 0x4,
    FCVAR_CLIENTDLL = 0x8,
    FCVAR_SPONLY = 0x40,
    FCVAR_ARCHIVE = 0x80,
    FCVAR_NOTIFY = 0x100,
    FCVAR_USERINFO = 0x200,
    FCVAR_NEVER_AS_STRING = 0x1000,  // the setters leave the text alone
    FCVAR_REPLICATED = 0x2000,
    FCVAR_CHEAT = 0x4000,
    FCVAR_SS = 0x8000,
    FCVAR_SS_ADDED = 0x40000,
    FCVAR_MATERIAL_THREAD_MASK = 0xB00000,  // changes go through the host's queue when it asks
    FCVAR_NOT_CONNECTED = 0x400000,
    FCVAR_SERVER_CAN_EXECUTE = 0x10000000,
    FCVAR_CLIENTCMD_CAN_EXECUTE = 0x40000000,
};

// ---- ConCommandBase -----------------------------------------------------------------

class ConCommandBase
{
public:
    ConCommandBase();
    ConCommandBase(const char* name, const char* help = nullptr, int flags = 0);
    virtual ~ConCommandBase();
    ConCommandBase(const ConCommandBase&) = delete;
    ConCommandBase& operator=(const ConCommandBase&) = delete;

    virtual bool IsCommandEntry() const;
    virtual bool HasFlag(int mask) const;
    virtual void SetFlagBits(int mask);
    virtual void ClearFlagBits(int mask);
    virtual int FlagBits() const;
    virtual const char* Name() const;
    virtual const char* HelpText() const;
    virtual bool IsRegisteredWithHost() const;
    // The library-wide owner token: -1 until a registration.
    virtual int OwnerToken() const;

    ConCommandBase* Next() const { return m_pNext; }
    // Head of the registration list: the entries in reverse construction order.
    static ConCommandBase* ListHead() { return s_pConCommandBases; }
    // An owned new[] copy; a null or empty text gives a one-byte empty text.
    static char* CopyString(const char* text);

protected:
    virtual void Setup(const char* name, const char* help, int flags);
    // Hands the entry to the installed registration accessor.
    virtual void AnnounceToHost();

private:
    friend void AnnounceConVarsToHost(int extraFlags, IConCommandBaseAccessor* accessor);
    friend void WithdrawConVarsFromHost();

    void Unlink();

    ConCommandBase* m_pNext;
    bool m_bRegistered;
    const char* m_pszName;        // not owned
    const char* m_pszHelpString;  // not owned, never null

protected:
    int m_nFlags;

private:
    // Registration state of the library.
    static ConCommandBase* s_pConCommandBases;
    static IConCommandBaseAccessor* s_pAccessor;
    static bool s_bRegistered;
    static int s_nExtraFlags;
    static int s_nOwnerToken;
};

// ---- ConCommand -----------------------------------------------------------------------

enum
{
    COMMAND_COMPLETION_MAXITEMS = 64,
    COMMAND_COMPLETION_ITEM_LENGTH = 64,
};

typedef void (*FnCommandCallbackVoid_t)();
typedef void (*FnCommandCallback_t)(const CCommand& command);
typedef int (*FnCommandCompletionCallback)(const char* partial,
                                           char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);

class ICommandCallback
{
public:
    virtual void CommandCallback(const CCommand& command) = 0;

protected:
    ~ICommandCallback() = default;
};

class ICommandCompletionCallback
{
public:
    virtual int CommandCompletionCallback(const char* partial, CUtlDynArray<CUtlText>& commands) = 0;

protected:
    ~ICommandCompletionCallback() = default;
};

class ConCommand : public ConCommandBase
{
public:
    ConCommand(const char* name, FnCommandCallbackVoid_t callback, const char* help = nullptr, int flags = 0,
               FnCommandCompletionCallback completion = nullptr);
    ConCommand(const char* name, FnCommandCallback_t callback, const char* help = nullptr, int flags = 0,
               FnCommandCompletionCallback completion = nullptr);
    ConCommand(const char* name, ICommandCallback* callback, const char* help = nullptr, int flags = 0,
               ICommandCompletionCallback* completion = nullptr);
    ~ConCommand() override;

    bool IsCommandEntry() const override;
    // Appends the completions of partial to out; returns their count.
    virtual int CollectCompletions(const char* partial, CUtlDynArray<CUtlText>& out);
    virtual bool HasCompletion() const;
    virtual void RunCallback(const CCommand& command);

private:
    enum : unsigned char
    {
        KIND_HAS_COMPLETION = 0x1,
        KIND_TAKES_ARGUMENTS = 0x2,
        KIND_OBJECTS = 0x4,
    };

    union
    {
        FnCommandCallbackVoid_t m_fnCommandCallbackV1;
        FnCommandCallback_t m_fnCommandCallback;
        ICommandCallback* m_pCommandCallback;
    };
    union
    {
        FnCommandCompletionCallback m_fnCompletionCallback;
        ICommandCompletionCallback* m_pCommandCompletionCallback;
    };
    unsigned char m_nKind;
};

// ---- IConVar, ConVar --------------------------------------------------------------------

// The view of a variable that change callbacks receive and ConVarRef holds.
class IConVar
{
public:
    virtual void AssignText(const char* value) = 0;
    virtual void AssignFloat(float value) = 0;
    virtual void AssignInt(int value) = 0;
    virtual void AssignColor(Color value) = 0;
    virtual const char* Name() const = 0;
    // The name without a split-screen slot.
    virtual const char* PlainName() const = 0;
    virtual bool HasFlag(int mask) const = 0;
    virtual int PlayerSlot() const = 0;

protected:
    ~IConVar() = default;
};

class ConVar : public ConCommandBase, public IConVar
{
public:
    ConVar(const char* name, const char* defaultValue, int flags, const char* help);
    // The same without help text.
    ConVar(const char* name, const char* defaultValue, int flags = 0);
    // The constructor without help text under its own name, for a variable
    // defined as `ConVar v = ConVar::ConVarWithoutHelp(...)`: the result is
    // built in place, so it lists itself from its final address.
    static ConVar ConVarWithoutHelp(const char* name, const char* defaultValue, int flags);
    ConVar(const char* name, const char* defaultValue, int flags, const char* help, bool hasMin, float min,
           bool hasMax, float max);
    ConVar(const char* name, const char* defaultValue, int flags, const char* help, FnChangeCallback_t callback);
    ConVar(const char* name, const char* defaultValue, int flags, const char* help, bool hasMin, float min,
           bool hasMax, float max, FnChangeCallback_t callback);
    ~ConVar() override;

    bool IsCommandEntry() const override;
    // Flags, name, help and registration are the parent's.
    bool HasFlag(int mask) const override;
    void SetFlagBits(int mask) override;
    int FlagBits() const override;
    const char* Name() const override;
    const char* HelpText() const override;
    bool IsRegisteredWithHost() const override;

    const char* PlainName() const override;
    int PlayerSlot() const override;
    // Each forwards to the parent's store operation.
    void AssignText(const char* value) override;
    void AssignFloat(float value) override;
    void AssignInt(int value) override;
    void AssignColor(Color value) override;

    // Readers take the parent's fields directly.
    float GetFloat() const { return m_pParent->m_fValue; }
    int GetInt() const { return m_pParent->m_nValue; }
    bool GetBool() const { return GetInt() != 0; }
    const char* GetString() const { return m_pParent->m_pszString ? m_pParent->m_pszString : ""; }

    // Change callbacks of the parent. A null or duplicate callback is refused
    // with a warning; invokeNow calls the new one at once.
    void InstallChangeCallback(FnChangeCallback_t callback, bool invokeNow = true);
    void RemoveChangeCallback(FnChangeCallback_t callback);
    int ChangeCallbackCount() const { return m_pParent->m_fnChangeCallbacks.Count(); }

    const char* GetDefault() const { return m_pParent->m_pszDefaultValue; }
    // Null gives the empty text.
    void SetDefault(const char* defaultValue);
    bool GetMin(float& minValue) const;
    bool GetMax(float& maxValue) const;
    float GetMinValue() const { return m_fMinVal; }
    float GetMaxValue() const { return m_fMaxVal; }
    bool HasMin() const { return m_bHasMin; }
    bool HasMax() const { return m_bHasMax; }
    // Assigns the default text.
    void Revert();

protected:
    using ConCommandBase::Setup;
    void AnnounceToHost() override;

    virtual void StoreText(const char* value);
    virtual void StoreFloat(float value);
    virtual void StoreInt(int value);
    virtual void StoreColor(Color value);
    // Clamps value into the bounds; true when it changed it. Not-a-number passes.
    virtual bool ApplyBounds(float& value) const;
    // Stores text as the value text, then runs the change callbacks and the
    // host's change notification with the old text and float.
    virtual void ReplaceText(const char* text, float oldFloat);
    virtual void Setup(const char* name, const char* defaultValue, int flags, const char* help, bool hasMin,
                       float min, bool hasMax, float max, FnChangeCallback_t callback);

private:
    // True when the host took the change over to apply it later.
    template <class T>
    bool HandOffToHostQueue(T value);
    // Sets the int and float from a colour text; false when it is none.
    bool StoreColorText(const char* text);

    ConVar* m_pParent;
    const char* m_pszDefaultValue;  // not owned, never null
    char* m_pszString;              // owned
    int m_StringLength;             // bytes allocated, terminator included
    float m_fValue;
    int m_nValue;
    bool m_bHasMin;
    float m_fMinVal;
    bool m_bHasMax;
    float m_fMaxVal;
    CUtlDynArray<FnChangeCallback_t> m_fnChangeCallbacks;
};

// The int form of a float: truncated toward zero, saturated at the int range,
// 0 for not-a-number.
int ConVarFloatToInt(float value);

// ---- Variants ---------------------------------------------------------------------------

// The placeholder behind every failed lookup: reads 0, 0.0 and "0", and every
// assignment, colour ones included, is ignored.
class CEmptyConVar : public ConVar
{
public:
    CEmptyConVar();
    ~CEmptyConVar() override;

    bool HasFlag(int mask) const override;
    const char* Name() const override;
    void AssignText(const char* value) override;
    void AssignFloat(float value) override;
    void AssignInt(int value) override;
    void AssignColor(Color value) override;
};

// The one empty variable, constructed at load.
extern CEmptyConVar s_EmptyConVar;

// A per-player copy of a base variable.
class CSplitScreenAddedConVar : public ConVar
{
public:
    CSplitScreenAddedConVar(int playerSlot, const char* name, ConVar* baseVar, const char* help = nullptr,
                            int flags = 0);

    const char* PlainName() const override;
    int PlayerSlot() const override;

private:
    ConVar* m_pBaseVar;
    int m_nSplitScreenSlot;
};

// A variable whose value the server bounds; the description shows the
// bounded value. No instance exists in the library.
class ConVar_ServerBounded : public ConVar
{
public:
    using ConVar::ConVar;
    virtual float GetBoundedFloat() const = 0;
    virtual int GetBoundedInt() const = 0;
};
