// Named scopes of the host profiler. Every sizeable editor function opens one
// at its top; the scope closes when the function returns.
#pragma once

#include "keel/threadtools.h"
#include "keel/vprof.h"

// Whether the function entered its scope (one byte, kept by the function).
struct ProfileScopeRecord
{
    bool entered;
};

// Opens a scope. name must be a static text: nodes are matched by pointer.
inline ProfileScopeRecord EnterProfileScope(const char* name, const char* budgetGroup, int budgetFlags)
{
    CVProfile& profile = g_VProfCurrentProfile;
    ProfileScopeRecord record{profile.m_enabled != 0};
    if (!record.entered)
        return record;
    if (ThreadGetCurrentId() != profile.m_TargetThreadId)
        return record;
    if (profile.m_pCurNode->GetName() != name)
        profile.m_pCurNode = profile.m_pCurNode->GetSubNode(name, 1, budgetGroup, budgetFlags);
    profile.m_BudgetGroups[profile.m_pCurNode->GetBudgetGroupID()].m_BudgetFlags |= budgetFlags;
    profile.m_pCurNode->EnterScope();
    profile.m_fAtRoot = false;
    return record;
}

// Closes a scope opened by EnterProfileScope.
void LeaveProfileScope(const ProfileScopeRecord& record);

class CProfileScope
{
public:
    CProfileScope(const char* name, const char* budgetGroup, int budgetFlags)
        : m_Record(EnterProfileScope(name, budgetGroup, budgetFlags))
    {
    }
    ~CProfileScope() { LeaveProfileScope(m_Record); }
    CProfileScope(const CProfileScope&) = delete;
    CProfileScope& operator=(const CProfileScope&) = delete;

private:
    ProfileScopeRecord m_Record;
};

#define CW_PROFILE_CONCAT_(a, b) a##b
#define CW_PROFILE_CONCAT(a, b) CW_PROFILE_CONCAT_(a, b)

// Scope of an editor function: budget group "Panelkit", flags 1.
#define PANELKIT_PROFILE_SCOPE(name) \
    CProfileScope CW_PROFILE_CONCAT(profileScope_, __LINE__)(name, "Panelkit", 1)
