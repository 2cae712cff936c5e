/*
 * Closes scopes opened by EnterProfileScope and steps the profiler back toward its root.
 */
#include "foundation/profilescope.h"

void LeaveProfileScope(const ProfileScopeRecord& record)
{
    if (!record.entered)
        return;
    CVProfile& profile = g_VProfCurrentProfile;
    // Profiling switched off inside a scope still lets the open scopes unwind.
    if (profile.m_fAtRoot && profile.m_enabled == 0)
        return;
    if (ThreadGetCurrentId() != profile.m_TargetThreadId)
        return;
    CVProfNode* node = profile.m_pCurNode;
    if (node->ExitScope() && node->GetParent())
        profile.m_pCurNode = node->GetParent();
    profile.m_fAtRoot = profile.m_pCurNode == &profile.m_Root;
}
