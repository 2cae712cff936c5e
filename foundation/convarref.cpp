/*
 * Resolves host console variables by name, moves the library's own console entries in and out of
 * the host registry, and prints one-line descriptions of entries. Lookups go through
 * g_pHostConsoleVars and fall back to s_EmptyConVar, so a reference still has an object to read
 * when the registry or the variable is missing. Announcing walks the list headed by
 * s_pConCommandBases and records an owner token, which withdrawal later uses to remove the
 * entries; s_bRegistered keeps the two calls alternating. Descriptions are built piece by piece in
 * one fixed buffer before being printed.
 */
#include "foundation/convarref.h"

#include <math.h>

#include "foundation/strtools.h"
#include "host/hostinterfaces.h"
#include "keel/dbg.h"

namespace {

// Without a host registry only the first failed lookup of each form warns.
bool s_bFirstConVarRefWarning = true;
bool s_bFirstSplitScreenWarning = true;

CDefaultAccessor s_DefaultAccessor;

ConVar* FindHostVar(const char* name)
{
    return g_pHostConsoleVars ? g_pHostConsoleVars->FindVar(name) : nullptr;
}

// With a registry present, each failed lookup warns unless ignoreMissing is set. Without one,
// firstWarning limits it to one, and a lookup silenced by ignoreMissing uses up that turn too.
void WarnMissing(const char* name, bool ignoreMissing, bool& firstWarning)
{
    if (g_pHostConsoleVars || firstWarning)
    {
        if (!ignoreMissing)
            Warning("ConVarRef %s doesn't point to an existing ConVar\n", name ? name : "");
        firstWarning = false;
    }
}

}  // namespace

// ---- ConVarRef -------------------------------------------------------------------------

ConVarRef::ConVarRef(const char* name, bool ignoreMissing)
{
    Bind(name, ignoreMissing);
}

ConVarRef::ConVarRef(IConVar* view)
{
    if (view)
    {
        m_pConVar = view;
        // The downcast requires that the view belongs to a ConVar. IConVar is its second base, so
        // the cast also adjusts the address; a reinterpret_cast would give a wrong pointer.
        m_pConVarState = static_cast<ConVar*>(view);
    }
    else
    {
        m_pConVar = &s_EmptyConVar;
        m_pConVarState = &s_EmptyConVar;
    }
}

// Both pointers name the same object, one through the interface and one as the concrete variable,
// so they must be changed together.
void ConVarRef::Bind(const char* name, bool ignoreMissing)
{
    ConVar* found = FindHostVar(name);
    m_pConVarState = found ? found : &s_EmptyConVar;
    m_pConVar = m_pConVarState;
    if (!IsBound())
        WarnMissing(name, ignoreMissing, s_bFirstConVarRefWarning);
}

bool ConVarRef::IsBound() const
{
    // Failure is recognised by identity, not by value: a real variable that holds 0 still counts
    // as bound.
    return m_pConVar != static_cast<IConVar*>(&s_EmptyConVar);
}

SplitScreenConVarRef::SplitScreenConVarRef(const char* name, bool ignoreMissing)
{
    ConVar* first = FindHostVar(name);
    if (!first)
    {
        first = &s_EmptyConVar;
        WarnMissing(name, ignoreMissing, s_bFirstSplitScreenWarning);
    }
    m_Info[0] = {first, first};

    char secondName[256];
    // The second player's variable carries the suffix 2, so "foo" is looked up as "foo2". If that
    // is missing, slot 1 shares the variable of slot 0, which may itself be the empty one.
    V_FormatBounded(secondName, sizeof(secondName), "%s%d", name ? name : "", 2);
    ConVar* second = FindHostVar(secondName);
    if (!second)
        second = first;
    m_Info[1] = {second, second};
}

bool SplitScreenConVarRef::IsValid() const
{
    return m_Info[0].m_pConVar != static_cast<IConVar*>(&s_EmptyConVar);
}

// ---- Registration --------------------------------------------------------------------

bool CDefaultAccessor::RegisterConCommandBase(ConCommandBase* entry)
{
    if (!g_pHostConsoleVars)
        return false;  // the host has gone since the registration
    g_pHostConsoleVars->RegisterConCommand(entry);
    return true;
}

void AnnounceConVarsToHost(int extraFlags, IConCommandBaseAccessor* accessor)
{
    if (!g_pHostConsoleVars || ConCommandBase::s_bRegistered)
        return;

    // This state has to be in place before the walk, because AnnounceToHost hands entries over
    // through the installed accessor.
    ConCommandBase::s_bRegistered = true;
    ConCommandBase::s_nExtraFlags = extraFlags;
    ConCommandBase::s_nOwnerToken = g_pHostConsoleVars->AllocateOwnerToken();
    ConCommandBase::s_pAccessor = accessor ? accessor : &s_DefaultAccessor;

    ConCommandBase* entry = ConCommandBase::s_pConCommandBases;
    while (entry)
    {
        // The link is read before the entry is handed over, so the walk does not depend on what
        // registration does to m_pNext.
        ConCommandBase* next = entry->m_pNext;
        entry->SetFlagBits(ConCommandBase::s_nExtraFlags);
        entry->AnnounceToHost();
        entry = next;
    }

    g_pHostConsoleVars->FinishRegistration();
    g_pHostConsoleVars->ApplyRegisteredValues();
    // The entries now belong to the host's registry, so the library's list is emptied and a later
    // walk does not announce them again.
    ConCommandBase::s_pConCommandBases = nullptr;
}

void WithdrawConVarsFromHost()
{
    if (!g_pHostConsoleVars || !ConCommandBase::s_bRegistered)
        return;
    // Both calls need the token, so it is reset to -1 only afterwards. Clearing s_bRegistered
    // allows another announcement.
    g_pHostConsoleVars->PrepareOwnerWithdrawal(ConCommandBase::s_nOwnerToken);
    g_pHostConsoleVars->UnregisterOwnerEntries(ConCommandBase::s_nOwnerToken);
    ConCommandBase::s_bRegistered = false;
    ConCommandBase::s_nOwnerToken = -1;
}

void WithdrawConVarFromHost(ConCommandBase* entry)
{
    if (g_pHostConsoleVars)
        g_pHostConsoleVars->UnregisterConCommand(entry);
}

// ---- Description ---------------------------------------------------------------------

namespace {

struct FlagName
{
    int bit;
    const char* word;
};

// The table order is the order in which the words appear in a description.
const FlagName kFlagNames[] = {
    {FCVAR_GAMEDLL, "game"},
    {FCVAR_CLIENTDLL, "client"},
    {FCVAR_ARCHIVE, "archive"},
    {FCVAR_NOTIFY, "notify"},
    {FCVAR_SPONLY, "singleplayer"},
    {FCVAR_NOT_CONNECTED, "notconnected"},
    {FCVAR_CHEAT, "cheat"},
    {FCVAR_REPLICATED, "replicated"},
    {FCVAR_SERVER_CAN_EXECUTE, "server_can_execute"},
    {FCVAR_CLIENTCMD_CAN_EXECUTE, "clientcmd_can_execute"},
    {FCVAR_USERINFO, "user"},
    {FCVAR_SS, "ss"},
    {FCVAR_SS_ADDED, "ss_added"},
};

// AppendPiece takes no size: its line argument must be a terminated buffer of kDescriptionSize
// bytes.
constexpr int kDescriptionSize = 4096;
constexpr int kPieceSize = 1024;

// Formats one piece in its own scratch buffer and appends it within the line.
void AppendPiece(char* line, const char* format, ...) KEEL_PRINTF(2, 3);
void AppendPiece(char* line, const char* format, ...)
{
    char piece[kPieceSize];
    va_list args;
    va_start(args, format);
    V_FormatArgs(piece, sizeof(piece), format, args);
    va_end(args);
    V_AppendBounded(line, piece, kDescriptionSize);
}

// The value as shown: numeric for server-bounded and never-as-string
// variables, otherwise the text.
const char* ShownValue(const ConVar* var, const ConVar_ServerBounded* bounded, char* number, int numberSize)
{
    if (bounded || var->HasFlag(FCVAR_NEVER_AS_STRING))
    {
        const int intValue = bounded ? bounded->GetBoundedInt() : var->GetInt();
        const float floatValue = bounded ? bounded->GetBoundedFloat() : var->GetFloat();
        // Whole values print without decimals: 3.0 gives "3", while 0.5 has the int form 0,
        // differs by 0.5 and gives "0.500000". Not-a-number fails the comparison and takes the
        // float form.
        if (fabsf(float(intValue) - floatValue) < 0.000001f)
            V_FormatBounded(number, numberSize, "%d", intValue);
        else
            V_FormatBounded(number, numberSize, "%f", double(floatValue));
        return number;
    }
    // The qualified call skips the override that asks the parent, so this looks at the variable's
    // own flags after HasFlag has said no.
    if (var->ConCommandBase::FlagBits() & FCVAR_NEVER_AS_STRING)
        return "FCVAR_NEVER_AS_STRING";
    return var->GetString();
}

void DescribeVariable(const ConVar* var, char* line)
{
    const auto* bounded = dynamic_cast<const ConVar_ServerBounded*>(var);
    // ShownValue may return a pointer into this buffer, so it must live as long as shown. The
    // largest float under %f needs 47 characters with its sign, which fits.
    char number[64];
    const char* shown = ShownValue(var, bounded, number, sizeof(number));

    AppendPiece(line, "\"%s\" = \"%s\"", var->Name(), shown);
    // The comparison is between texts, so "1.0" against a default of "1" still prints the default.
    if (V_CompareNoCase(shown, var->GetDefault()) != 0)
        AppendPiece(line, " ( def. \"%s\" )", var->GetDefault());
    if (var->HasMin())
        AppendPiece(line, " min. %f", double(var->GetMinValue()));
    if (var->HasMax())
        AppendPiece(line, " max. %f", double(var->GetMaxValue()));
    // A value of 5 bounded to 3 is shown as "3" and followed by [5.000 server clamped to 3.000];
    // differences up to 0.0001 are treated as rounding.
    if (bounded && fabsf(bounded->GetBoundedFloat() - var->GetFloat()) > 0.0001f)
        AppendPiece(line, " [%.3f server clamped to %.3f]", double(var->GetFloat()),
                    double(bounded->GetBoundedFloat()));
}

}  // namespace

// Appends to what out already holds, so out must be terminated; outSize is the size of the whole
// buffer, not the space left.
void AppendConVarFlagNames(const ConCommandBase* entry, char* out, int outSize)
{
    for (const FlagName& flag : kFlagNames)
    {
        if (!entry->HasFlag(flag.bit))
            continue;
        char word[128];
        V_FormatBounded(word, sizeof(word), " %s", flag.word);
        V_AppendBounded(out, word, outSize);
    }
}

void DescribeConVar(const ConCommandBase* entry)
{
    if (!entry)
        return;
    // Starts as an empty text because every later step appends.
    char line[kDescriptionSize] = "";
    if (entry->IsCommandEntry())
        AppendPiece(line, "\"%s\" ", entry->Name());
    else
        DescribeVariable(static_cast<const ConVar*>(entry), line);
    AppendConVarFlagNames(entry, line, sizeof(line));

    // The description is padded to 80 columns so that help texts line up; a longer one is not cut
    // by the format, while the help is cut at 80 characters.
    const char* help = entry->HelpText();
    if (help && help[0])
        ConMsg("%-80s - %.80s\n", line, help);
    else
        ConMsg("%-80s\n", line);
}
