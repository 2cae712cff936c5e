// Profiler stand-in: a tree of scope nodes with call counts and times.
// Nodes come from malloc so that profiling never shows in allocation counts.
#include <new>
#include <stdlib.h>
#include <string.h>

#include "keel/platform.h"
#include "keel/vprof.h"
#include "standin/keel/testcontrol.h"

// Builds a call tree in which each node counts the entries to one scope under one parent and adds
// up its time. Nodes are found or created by GetSubNode and timed by EnterScope and ExitScope,
// which must pair up. The global profile owns the root and the budget group table that new nodes
// look their group up in.
CVProfNode::CVProfNode(const char* name, CVProfNode* parent, int budgetGroup)
    : m_pszName(name), m_pParent(parent), m_BudgetGroupID(budgetGroup)
{
}

CVProfNode::~CVProfNode()
{
    DeleteChildren();
}

void CVProfNode::DeleteChildren()
{
    CVProfNode* child = m_pChild;
    while (child)
    {
        CVProfNode* next = child->m_pSibling;
        // Placement new on malloc memory needs an explicit destructor call before free; that
        // destructor deletes the child's own subtree in turn.
        child->~CVProfNode();
        free(child);
        child = next;
    }
    m_pChild = nullptr;
}

CVProfNode* CVProfNode::GetSubNode(const char* name, int, const char* budgetGroupName, int budgetFlags)
{
    for (CVProfNode* child = m_pChild; child; child = child->m_pSibling)
    {
        // Compares pointers, not text, so a scope must pass the same name pointer each time to
        // reach its node again.
        if (child->m_pszName == name)
            return child;
    }
    int group = g_VProfCurrentProfile.BudgetGroupNameToBudgetGroupID(budgetGroupName, budgetFlags);
    void* memory = malloc(sizeof(CVProfNode));
    if (!memory)
        abort();
    CVProfNode* child = new (memory) CVProfNode(name, this, group);
    child->m_pSibling = m_pChild;
    m_pChild = child;
    return child;
}

void CVProfNode::EnterScope()
{
    ++m_nCurFrameCalls;
    ++m_nTotalCalls;
    // Only the outermost entry reads the clock; a scope that re-enters itself twice still adds its
    // time once, when the count falls back to 0.
    if (m_nRecursions++ == 0)
        m_EnterTime = Plat_FloatTime();
}

bool CVProfNode::ExitScope()
{
    if (m_nRecursions <= 0)
        return true;
    if (--m_nRecursions == 0)
    {
        m_TotalTime += Plat_FloatTime() - m_EnterTime;
        return true;
    }
    return false;
}

CVProfile::CVProfile() : m_pCurNode(&m_Root), m_Root("Root", nullptr, 0), m_TargetThreadId(0), m_BudgetGroups()
{
    BudgetGroupNameToBudgetGroupID("Unaccounted", 0);
}

CVProfile::~CVProfile() = default;

int CVProfile::BudgetGroupNameToBudgetGroupID(const char* name, int budgetFlags)
{
    for (int i = 0; i < m_nBudgetGroups; ++i)
    {
        if (strcasecmp(m_BudgetGroups[i].m_pName, name) == 0)
            return i;
    }
    // A full table falls back to group 0, "Unaccounted", which the constructor registers first.
    if (m_nBudgetGroups == MAX_BUDGET_GROUPS)
        return 0;
    m_BudgetGroups[m_nBudgetGroups] = CVProfBudgetGroup{name, budgetFlags};
    return m_nBudgetGroups++;
}

CVProfile g_VProfCurrentProfile;

namespace keeltest {

void EnableProfiler(bool enable)
{
    CVProfile& profile = g_VProfCurrentProfile;
    profile.m_Root.DeleteChildren();
    // The current node may have been one of the children just freed, so it goes back to the root.
    profile.m_pCurNode = &profile.m_Root;
    profile.m_fAtRoot = true;
    profile.m_enabled = enable ? 1 : 0;
    profile.m_TargetThreadId = ThreadGetCurrentId();
}

}  // namespace keeltest
