/*
 * Implements console commands and console variables on a common base that links entries into a
 * static list and announces them to the host once an accessor is set. A variable holds its value
 * three ways, as text, float and int, and the Store methods update them together. An assignment
 * goes from Assign to the parent's Store method, which may pass it to the host's queue instead;
 * otherwise it applies the bounds, replaces the text and runs the change callbacks. Two special
 * variables close the set: a shared empty one that ignores assignments, and one tied to a player
 * slot and a base variable.
 */
#include "foundation/convar.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/convarref.h"
#include "foundation/numericcast.h"
#include "foundation/strtools.h"
#include "foundation/utltext.h"
#include "host/hostinterfaces.h"
#include "keel/dbg.h"

namespace {

// Room for "%f" of any finite float and "%d" of any int.
constexpr int kNumberTextSize = 64;

// Takes the place of a null completion function. KIND_HAS_COMPLETION is not set in that case, so
// HasCompletion still answers false.
int NoCompletions(const char*, char[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
    return 0;
}

// The text read with strtod and narrowed to float.
float ParseFloatText(const char* text)
{
    // Reads the leading number and ignores what follows: "12abc" gives 12 and "abc" gives 0. The
    // words "inf" and "nan" parse as well, which is why callers test the result with isfinite.
    return float(strtod(text, nullptr));
}

}  // namespace

int ConVarFloatToInt(float value)
{
    return SaturatingFloatToInt(value);
}

// ---- ConCommandBase -----------------------------------------------------------------

ConCommandBase* ConCommandBase::s_pConCommandBases = nullptr;
// While this is null, Setup only links entries and AnnounceToHost does nothing.
IConCommandBaseAccessor* ConCommandBase::s_pAccessor = nullptr;
bool ConCommandBase::s_bRegistered = false;
int ConCommandBase::s_nExtraFlags = 0;
// One token for all entries that share these statics, not one per entry.
int ConCommandBase::s_nOwnerToken = -1;

ConCommandBase::ConCommandBase()
    : m_pNext(nullptr), m_bRegistered(false), m_pszName(nullptr), m_pszHelpString(""), m_nFlags(0)
{
}

ConCommandBase::ConCommandBase(const char* name, const char* help, int flags) : ConCommandBase()
{
    ConCommandBase::Setup(name, help, flags);
}

ConCommandBase::~ConCommandBase()
{
    Unlink();
}

// A destroyed entry must not stay reachable from the registration list.
void ConCommandBase::Unlink()
{
    // Walks the links rather than the entries, so removing the head needs no special case. An
    // entry that was never linked leaves the list unchanged.
    for (ConCommandBase** link = &s_pConCommandBases; *link; link = &(*link)->m_pNext)
    {
        if (*link == this)
        {
            *link = m_pNext;
            return;
        }
    }
}

// Lets a holder of a base pointer tell commands from variables: ConVar answers false.
bool ConCommandBase::IsCommandEntry() const
{
    return true;
}

bool ConCommandBase::HasFlag(int mask) const
{
    return (m_nFlags & mask) != 0;
}

void ConCommandBase::SetFlagBits(int mask)
{
    m_nFlags |= mask;
}

void ConCommandBase::ClearFlagBits(int mask)
{
    m_nFlags &= ~mask;
}

int ConCommandBase::FlagBits() const
{
    return m_nFlags;
}

const char* ConCommandBase::Name() const
{
    return m_pszName;
}

const char* ConCommandBase::HelpText() const
{
    return m_pszHelpString;
}

bool ConCommandBase::IsRegisteredWithHost() const
{
    return m_bRegistered;
}

int ConCommandBase::OwnerToken() const
{
    return s_nOwnerToken;
}

void ConCommandBase::Setup(const char* name, const char* help, int flags)
{
    m_bRegistered = false;
    // Only the pointers are kept, so the name and help text must outlive the entry; string
    // literals do.
    m_pszName = name;
    m_pszHelpString = help ? help : "";
    m_nFlags = flags;

    if (flags & FCVAR_UNREGISTERED)
    {
        m_pNext = nullptr;
    }
    else
    {
        // Pushes at the front, so the list runs from the newest entry to the oldest.
        m_pNext = s_pConCommandBases;
        s_pConCommandBases = this;
    }

    // An entry set up after the accessor exists is announced right here, so a derived class must
    // have its own state ready before it calls this Setup.
    if (s_pAccessor)
        AnnounceToHost();
}

void ConCommandBase::AnnounceToHost()
{
    if (s_pAccessor)
        s_pAccessor->RegisterConCommandBase(this);
}

// The copy comes from new[] and belongs to the caller, who releases it with delete[]. Empty text
// still gets one byte for the terminator.
char* ConCommandBase::CopyString(const char* text)
{
    const int length = V_SafeLength(text);
    char* copy = new char[size_t(length) + 1];
    if (length > 0)
        memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    return copy;
}

// ---- ConCommand -----------------------------------------------------------------------

ConCommand::ConCommand(const char* name, FnCommandCallbackVoid_t callback, const char* help, int flags,
                       FnCommandCompletionCallback completion)
    : m_fnCommandCallbackV1(callback),
      m_fnCompletionCallback(completion ? completion : NoCompletions),
      m_nKind(completion ? KIND_HAS_COMPLETION : 0)
{
    ConCommandBase::Setup(name, help, flags);
}

// The kind bits record which callback form was given. RunCallback and CollectCompletions choose by
// them, so each constructor must set the bits that match the callback it stores.
ConCommand::ConCommand(const char* name, FnCommandCallback_t callback, const char* help, int flags,
                       FnCommandCompletionCallback completion)
    : m_fnCommandCallback(callback),
      m_fnCompletionCallback(completion ? completion : NoCompletions),
      m_nKind(KIND_TAKES_ARGUMENTS | (completion ? KIND_HAS_COMPLETION : 0))
{
    ConCommandBase::Setup(name, help, flags);
}

// A missing completion object stays null here, with no substitute as in the function forms, so
// CollectCompletions has to test for it.
ConCommand::ConCommand(const char* name, ICommandCallback* callback, const char* help, int flags,
                       ICommandCompletionCallback* completion)
    : m_pCommandCallback(callback),
      m_pCommandCompletionCallback(completion),
      m_nKind(KIND_OBJECTS | (completion ? KIND_HAS_COMPLETION : 0))
{
    ConCommandBase::Setup(name, help, flags);
}

ConCommand::~ConCommand() = default;

bool ConCommand::IsCommandEntry() const
{
    return true;
}

// Appends to out without clearing it and returns the number reported by the callback object, or
// the number of table rows added.
int ConCommand::CollectCompletions(const char* partial, CUtlDynArray<CUtlText>& out)
{
    if (m_nKind & KIND_OBJECTS)
        return m_pCommandCompletionCallback ? m_pCommandCompletionCallback->CommandCompletionCallback(partial, out) : 0;
    if (!m_fnCompletionCallback)
        return 0;

    char completions[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
    int count = m_fnCompletionCallback(partial, completions);
    // Never read past the table, whatever the function answered.
    if (count < 0)
        count = 0;
    if (count > COMMAND_COMPLETION_MAXITEMS)
        count = COMMAND_COMPLETION_MAXITEMS;
    for (int i = 0; i < count; ++i)
    {
        // Forces an end on each row, so a function that filled a row completely loses its last
        // character instead of letting the copy run into the next row.
        completions[i][COMMAND_COMPLETION_ITEM_LENGTH - 1] = '\0';
        out.AddToTail(CUtlText(completions[i]));
    }
    return count;
}

bool ConCommand::HasCompletion() const
{
    return (m_nKind & KIND_HAS_COMPLETION) != 0;
}

// Tests the kinds in turn and calls at most one callback. The oldest form takes no parameters, so
// the command's arguments do not reach it, and a null callback of any form is skipped.
void ConCommand::RunCallback(const CCommand& command)
{
    if (m_nKind & KIND_TAKES_ARGUMENTS)
    {
        if (m_fnCommandCallback)
            m_fnCommandCallback(command);
    }
    else if (m_nKind & KIND_OBJECTS)
    {
        if (m_pCommandCallback)
            m_pCommandCallback->CommandCallback(command);
    }
    else if (m_fnCommandCallbackV1)
    {
        m_fnCommandCallbackV1();
    }
}

// ---- ConVar -------------------------------------------------------------------------------

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* help)
    : ConVar(name, defaultValue, flags, help, false, 0.0f, false, 0.0f, nullptr)
{
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags)
    : ConVar(name, defaultValue, flags, nullptr, false, 0.0f, false, 0.0f, nullptr)
{
}

// Copy elision builds the result directly in the variable it initializes, so the address that
// Setup put in the registration list is that of the caller's object.
ConVar ConVar::ConVarWithoutHelp(const char* name, const char* defaultValue, int flags)
{
    return ConVar(name, defaultValue, flags);
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* help, bool hasMin, float min,
               bool hasMax, float max)
    : ConVar(name, defaultValue, flags, help, hasMin, min, hasMax, max, nullptr)
{
}

ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* help, FnChangeCallback_t callback)
    : ConVar(name, defaultValue, flags, help, false, 0.0f, false, 0.0f, callback)
{
}

// The other constructors of this class delegate to this one. Members start out null or zero before
// Setup gives them their real values.
ConVar::ConVar(const char* name, const char* defaultValue, int flags, const char* help, bool hasMin, float min,
               bool hasMax, float max, FnChangeCallback_t callback)
    : m_pParent(nullptr),
      m_pszDefaultValue(nullptr),
      m_pszString(nullptr),
      m_StringLength(0),
      m_fValue(0.0f),
      m_nValue(0),
      m_bHasMin(false),
      m_fMinVal(0.0f),
      m_bHasMax(false),
      m_fMaxVal(0.0f)
{
    Setup(name, defaultValue, flags, help, hasMin, min, hasMax, max, callback);
}

ConVar::~ConVar()
{
    // Frees the value text only; the default text is not owned. The base destructor then takes the
    // variable off the list.
    delete[] m_pszString;
    m_pszString = nullptr;
}

void ConVar::Setup(const char* name, const char* defaultValue, int flags, const char* help, bool hasMin, float min,
                   bool hasMax, float max, FnChangeCallback_t callback)
{
    // The variable is its own parent. The accessors below go through m_pParent, so it must be set
    // before any of them is used.
    m_pParent = this;
    // Kept as a pointer, so the text must outlive the variable. A null default, as a split-screen
    // variable without a base passes, becomes empty text, which reads as 0.
    m_pszDefaultValue = defaultValue ? defaultValue : "";
    m_bHasMin = hasMin;
    m_fMinVal = min;
    m_bHasMax = hasMax;
    m_fMaxVal = max;
    // Adding the callback before the value is stored does not trigger it: Setup writes the text
    // itself, and callbacks run from ReplaceText. The bounds are not applied to the default here
    // either.
    if (callback)
        m_fnChangeCallbacks.AddToTail(callback);

    const int length = V_SafeLength(m_pszDefaultValue);
    m_StringLength = length + 1;
    m_pszString = new char[size_t(m_StringLength)];
    memcpy(m_pszString, m_pszDefaultValue, size_t(m_StringLength));

    if (!StoreColorText(m_pszString))
    {
        m_fValue = ParseFloatText(m_pszString);
        // Replaces infinity and NaN in the numbers, while the text keeps the word as written.
        if (!isfinite(m_fValue))
        {
            Warning("ConVar(%s) defined with infinite float value (%s)\n", name ? name : "", m_pszString);
            m_fValue = FLT_MAX;
            m_nValue = INT_MAX;
        }
        else
        {
            m_nValue = ConVarFloatToInt(m_fValue);
        }
    }

    // Comes last because it may announce the variable to the host, which must find a complete
    // value.
    ConCommandBase::Setup(name, help, flags);
}

bool ConVar::IsCommandEntry() const
{
    return false;
}

bool ConVar::HasFlag(int mask) const
{
    // Flags are read from and written to the parent, so a variable whose parent is another one
    // shares that one's flags.
    return (m_pParent->m_nFlags & mask) != 0;
}

void ConVar::SetFlagBits(int mask)
{
    m_pParent->m_nFlags |= mask;
}

int ConVar::FlagBits() const
{
    return m_pParent->m_nFlags;
}

const char* ConVar::Name() const
{
    // The qualified call is essential: a plain Name() on a parent that is the variable itself
    // would call this method again without end.
    return m_pParent->ConCommandBase::Name();
}

const char* ConVar::HelpText() const
{
    return m_pParent->ConCommandBase::HelpText();
}

bool ConVar::IsRegisteredWithHost() const
{
    return m_pParent->ConCommandBase::IsRegisteredWithHost();
}

void ConVar::AnnounceToHost()
{
    ConCommandBase::AnnounceToHost();
}

// Same as Name here; CSplitScreenAddedConVar answers with the name of its base variable instead.
const char* ConVar::PlainName() const
{
    return m_pParent->ConCommandBase::Name();
}

int ConVar::PlayerSlot() const
{
    return 0;
}

void ConVar::AssignText(const char* value)
{
    // The parent holds the value, so the store, the bounds and the callbacks are all the parent's.
    m_pParent->StoreText(value);
}

void ConVar::AssignFloat(float value)
{
    m_pParent->StoreFloat(value);
}

void ConVar::AssignInt(int value)
{
    m_pParent->StoreInt(value);
}

void ConVar::AssignColor(Color value)
{
    m_pParent->StoreColor(value);
}

// ---- Storing values ----------------------------------------------------------------------

namespace {

void QueueWithHost(ConVar* var, const char* value)
{
    g_pHostConsoleVars->QueueMaterialThreadSetValue(var, value);
}

void QueueWithHost(ConVar* var, float value)
{
    g_pHostConsoleVars->QueueMaterialThreadSetValue(var, value);
}

void QueueWithHost(ConVar* var, int value)
{
    g_pHostConsoleVars->QueueMaterialThreadSetValue(var, value);
}

}  // namespace

// True means the host has taken the value and the caller must return without touching its members.
// That happens only for a variable with a material-thread flag, with a host present that does not
// allow setting at this moment. The type T picks the matching QueueWithHost overload.
template <class T>
bool ConVar::HandOffToHostQueue(T value)
{
    if (!(m_nFlags & FCVAR_MATERIAL_THREAD_MASK) || !g_pHostConsoleVars ||
        g_pHostConsoleVars->IsMaterialThreadSetAllowed())
        return false;
    QueueWithHost(this, value);
    return true;
}

// Accepts three or four components from 0 to 255. On failure it writes no member, so the caller
// can read the same text as a number: "10 20 300" is refused and then parsed as 10.
bool ConVar::StoreColorText(const char* text)
{
    // Scanned wider than an int: a number past the int range would otherwise
    // wrap into 0 to 255 ("4294967296" as 0) and pass for a component.
    long long r = 0, g = 0, b = 0, a = 255;
    // The %lli conversion also takes hexadecimal and octal, so "0x10" counts as 16.
    const int count = sscanf(text, "%lli %lli %lli %lli", &r, &g, &b, &a);
    if (count < 3)
        return false;
    if (count == 3)
        a = 255;
    const long long components[] = {r, g, b, a};
    for (long long component : components)
    {
        if (component < 0 || component > 255)
            return false;
    }
    // For "255 128 0" alpha is 255 and the packed int is -16744193, negative because alpha fills
    // the top byte. The float copy can round, since a float holds only 24 significant bits; the
    // int stays exact.
    m_nValue = Color(int(r), int(g), int(b), int(a)).ToInt();
    m_fValue = float(m_nValue);
    return true;
}

// Has no early exit for an unchanged value, unlike StoreFloat and StoreInt, so assigning the same
// text again runs the callbacks again.
void ConVar::StoreText(const char* value)
{
    if (HandOffToHostQueue(value ? value : ""))
        return;

    // Saved first, because StoreColorText already overwrites m_fValue when it succeeds.
    const float oldFloat = m_fValue;
    const char* text = value ? value : "";
    char boundedText[kNumberTextSize];

    if (!StoreColorText(text))
    {
        float number = ParseFloatText(text);
        if (!isfinite(number))
        {
            Warning("Warning:  %s = '%s' is infinite, clamping value.\n", Name(), text);
            number = FLT_MAX;
        }
        // The text is rewritten only when a bound moved the number. With a maximum of 10, "5"
        // stays "5" but "12" becomes "10.000000". Colour text does not pass through the bounds.
        if (ApplyBounds(number))
        {
            V_FormatBounded(boundedText, sizeof(boundedText), "%f", double(number));
            text = boundedText;
        }
        m_fValue = number;
        m_nValue = ConVarFloatToInt(number);
    }

    // Change callbacks are called from ReplaceText, so a variable with this flag keeps its old
    // text and a store does not notify anyone.
    if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
        ReplaceText(text, oldFloat);
}

void ConVar::StoreFloat(float value)
{
    if (value == m_fValue)
        return;
    // Must come before any member changes: a queued value has not taken effect yet.
    if (HandOffToHostQueue(value))
        return;

    ApplyBounds(value);
    const float oldFloat = m_fValue;
    m_fValue = value;
    m_nValue = ConVarFloatToInt(value);

    if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
    {
        char text[kNumberTextSize];
        V_FormatBounded(text, sizeof(text), "%f", double(value));
        ReplaceText(text, oldFloat);
    }
}

void ConVar::StoreInt(int value)
{
    if (value == m_nValue)
        return;
    if (HandOffToHostQueue(value))
        return;

    float number = float(value);
    // The int is recomputed only when a bound moved the value. Otherwise it stays exact where the
    // float rounds: 16777217 is kept as int while the float holds 16777216.
    if (ApplyBounds(number))
        value = ConVarFloatToInt(number);
    m_nValue = value;
    const float oldFloat = m_fValue;
    m_fValue = number;

    if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
    {
        char text[kNumberTextSize];
        V_FormatBounded(text, sizeof(text), "%d", value);
        ReplaceText(text, oldFloat);
    }
}

void ConVar::StoreColor(Color value)
{
    // Stored as the packed int, so bounds apply to that number and the text becomes its decimal
    // form, not a list of components.
    StoreInt(value.ToInt());
}

// Changes the value in place and returns true only if it moved; a value equal to a bound counts as
// inside. The minimum is tested first.
bool ConVar::ApplyBounds(float& value) const
{
    if (m_bHasMin && m_fMinVal > value)
    {
        value = m_fMinVal;
        return true;
    }
    if (m_bHasMax && value > m_fMaxVal)
    {
        value = m_fMaxVal;
        return true;
    }
    return false;
}

void ConVar::ReplaceText(const char* text, float oldFloat)
{
    // The old text outlives the replacement for the callbacks.
    char localOld[256];
    // Long texts go to the heap. The copy is needed because the buffer is about to be overwritten
    // or freed, and a callback may assign the variable again.
    char* oldText = m_StringLength <= int(sizeof(localOld)) ? localOld : new char[size_t(m_StringLength)];
    memcpy(oldText, m_pszString, size_t(m_StringLength));

    const int need = V_SafeLength(text) + 1;
    // m_StringLength is the size of the buffer, not of the current text. It only grows, so shorter
    // values reuse the allocation.
    if (need > m_StringLength)
    {
        delete[] m_pszString;
        m_pszString = new char[size_t(need)];
        m_StringLength = need;
    }
    // The source may be the variable's own text. Such a text always fits, so the buffer was not
    // freed above, and memmove copes with the overlap.
    memmove(m_pszString, text, size_t(need));

    // By now text, float and int all hold the new value, so callbacks read it from the variable
    // and get the old one as arguments. The variable's own callbacks run before the global ones.
    for (int i = 0; i < m_fnChangeCallbacks.Count(); ++i)
        m_fnChangeCallbacks[i](this, oldText, oldFloat);
    if (g_pHostConsoleVars)
        g_pHostConsoleVars->CallGlobalChangeCallbacks(this, oldText, oldFloat);

    if (oldText != localOld)
        delete[] oldText;
}

// ---- Callbacks and other accessors --------------------------------------------------------

void ConVar::InstallChangeCallback(FnChangeCallback_t callback, bool invokeNow)
{
    if (!callback)
    {
        Warning("InstallChangeCallback called with NULL callback, ignoring!!!\n");
        return;
    }
    ConVar* parent = m_pParent;
    // Refusing duplicates lets RemoveChangeCallback, which removes a single match, detach a
    // callback completely.
    if (parent->m_fnChangeCallbacks.Find(callback) >= 0)
    {
        Warning("InstallChangeCallback ignoring duplicate change callback!!!\n");
        return;
    }
    parent->m_fnChangeCallbacks.AddToTail(callback);
    // No change has taken place, so the callback gets the current text and float as the old
    // values.
    if (invokeNow)
        callback(parent, parent->GetString(), parent->m_fValue);
}

void ConVar::RemoveChangeCallback(FnChangeCallback_t callback)
{
    const int index = m_pParent->m_fnChangeCallbacks.Find(callback);
    if (index >= 0)
        m_pParent->m_fnChangeCallbacks.Remove(index);
}

void ConVar::SetDefault(const char* defaultValue)
{
    // Changes what Revert will restore, not the current value. As in Setup, only the pointer is
    // kept.
    m_pszDefaultValue = defaultValue ? defaultValue : "";
}

bool ConVar::GetMin(float& minValue) const
{
    // Written even when there is no minimum, so the caller must check the result before using the
    // number. GetMax works the same way.
    minValue = m_fMinVal;
    return m_bHasMin;
}

bool ConVar::GetMax(float& maxValue) const
{
    maxValue = m_fMaxVal;
    return m_bHasMax;
}

void ConVar::Revert()
{
    // An ordinary assignment, with the same queueing, bounds and callbacks as any other text.
    m_pParent->AssignText(m_pszDefaultValue);
}

// ---- CEmptyConVar ------------------------------------------------------------------------

CEmptyConVar s_EmptyConVar;

// The constructor ConVarWithoutHelp names: a base is built by a constructor,
// not from a returned object.
CEmptyConVar::CEmptyConVar() : ConVar("", "0", 0)
{
}

CEmptyConVar::~CEmptyConVar() = default;

bool CEmptyConVar::HasFlag(int) const
{
    // False for every mask, even for bits that SetFlagBits has stored.
    return false;
}

const char* CEmptyConVar::Name() const
{
    return "";
}

void CEmptyConVar::AssignText(const char*)
{
}

void CEmptyConVar::AssignFloat(float)
{
}

void CEmptyConVar::AssignInt(int)
{
}

// The empty variable is shared by every failed lookup: no assignment may
// change what the others read.
void CEmptyConVar::AssignColor(Color)
{
}

// ---- CSplitScreenAddedConVar --------------------------------------------------------------

CSplitScreenAddedConVar::CSplitScreenAddedConVar(int playerSlot, const char* name, ConVar* baseVar, const char* help,
                                                 int flags)
    : ConVar(name, baseVar ? baseVar->GetDefault() : nullptr, flags, help),
      m_pBaseVar(baseVar),
      m_nSplitScreenSlot(playerSlot)
{
}

const char* CSplitScreenAddedConVar::PlainName() const
{
    // A per-slot variable is registered under its own name; this leads back to the base variable's
    // name, or to its own without a base.
    return m_pBaseVar ? m_pBaseVar->Name() : ConVar::PlainName();
}

int CSplitScreenAddedConVar::PlayerSlot() const
{
    return m_nSplitScreenSlot;
}
