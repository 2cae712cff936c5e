// The host profiler: a tree of named scopes per thread of interest.
#pragma once

#include <stdint.h>

#include "keel/keelapi.h"
#include "keel/threadtools.h"

class KEEL_API CVProfNode
{
public:
    CVProfNode(const char* name, CVProfNode* parent, int budgetGroup);
    ~CVProfNode();
    CVProfNode(const CVProfNode&) = delete;
    CVProfNode& operator=(const CVProfNode&) = delete;

    // The child with this name (pointer compare), created on first use.
    CVProfNode* GetSubNode(const char* name, int detailLevel, const char* budgetGroupName, int budgetFlags);
    void EnterScope();
    // Tells whether the outermost entry of this node was left.
    bool ExitScope();

    const char* GetName() const { return m_pszName; }
    CVProfNode* GetParent() const { return m_pParent; }
    int GetBudgetGroupID() const { return m_BudgetGroupID; }
    int GetCurCalls() const { return m_nCurFrameCalls; }
    int GetTotalCalls() const { return m_nTotalCalls; }
    int GetRecursions() const { return m_nRecursions; }
    CVProfNode* GetChild() const { return m_pChild; }
    CVProfNode* GetSibling() const { return m_pSibling; }

    // Frees every child (used when the profile is reset).
    void DeleteChildren();

private:
    const char* m_pszName;
    CVProfNode* m_pParent;
    int m_BudgetGroupID;
    CVProfNode* m_pChild = nullptr;
    CVProfNode* m_pSibling = nullptr;
    int m_nRecursions = 0;
    int m_nCurFrameCalls = 0;
    int m_nTotalCalls = 0;
    double m_EnterTime = 0.0;
    double m_TotalTime = 0.0;
};

struct CVProfBudgetGroup
{
    const char* m_pName;
    int m_BudgetFlags;
};

class KEEL_API CVProfile
{
public:
    enum { MAX_BUDGET_GROUPS = 64 };

    CVProfile();
    ~CVProfile();
    CVProfile(const CVProfile&) = delete;
    CVProfile& operator=(const CVProfile&) = delete;

    // Index of the named budget group, created on first use.
    int BudgetGroupNameToBudgetGroupID(const char* name, int budgetFlags);
    int GetNumBudgetGroups() const { return m_nBudgetGroups; }
    const char* GetBudgetGroupName(int id) const { return m_BudgetGroups[id].m_pName; }

    bool IsEnabled() const { return m_enabled != 0; }
    CVProfNode* GetRoot() { return &m_Root; }
    CVProfNode* GetCurrentNode() { return m_pCurNode; }

    // Fields read and written by the inline scope code of the plug-in.
    int m_enabled = 0;
    bool m_fAtRoot = true;
    CVProfNode* m_pCurNode;
    CVProfNode m_Root;
    ThreadId_t m_TargetThreadId;
    CVProfBudgetGroup m_BudgetGroups[MAX_BUDGET_GROUPS];
    int m_nBudgetGroups = 0;
};

extern "C++" KEEL_API CVProfile g_VProfCurrentProfile;
