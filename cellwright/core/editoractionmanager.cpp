/*
 * Keeps the undo history of the editor. A recorded action is carried out at once and collected in
 * the innermost open batch; it reaches the history when the outermost batch closes. Undo and redo
 * then move whole entries between paired lists, newest first. Batches that only change the view
 * wait in lists of their own until a real edit is committed and takes them into the undo list. The
 * manager owns the actions handed to it, and deletes those it does not keep.
 */
#include "cellwright/core/editoractionmanager.h"

#include <initializer_list>

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/voxelchamber.h"
#include "keel/dbg.h"

// Set by the first GetInstance and reset by the destructor, so a later GetInstance builds a new
// manager.
CEditorActionManager* g_pActionManager = nullptr;

namespace {

// Marks the manager busy for the length of a replay, so that actions
// recorded by code reacting to it are performed but not filed.
class CBusyScope
{
public:
    // Scopes must not be nested: the end of the inner one clears the flag while the outer one is
    // still running.
    explicit CBusyScope(bool& busy) : m_bBusy(busy) { m_bBusy = true; }
    ~CBusyScope() { m_bBusy = false; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    bool& m_bBusy;
};

}  // namespace

CEditorActionManager* CEditorActionManager::GetInstance()
{
    if (!g_pActionManager)
        g_pActionManager = new CEditorActionManager();
    return g_pActionManager;
}

CEditorActionManager::CEditorActionManager() = default;

CEditorActionManager::~CEditorActionManager()
{
    Clear();
    if (g_pActionManager == this)
        g_pActionManager = nullptr;
}

// ---- Recording and batches ---------------------------------------------------------------

void CEditorActionManager::RecordAction(IEditorAction* action)
{
    if (!action)
        return;
    // Asked before Do, so an action without effect opens no batch and leaves the replayed point
    // alone.
    if (!action->HasEffect())
    {
        delete action;
        return;
    }
    // Recording is what performs the action, so callers must not make the change themselves. It
    // comes before the busy test because a change made during a replay must still happen.
    action->Do();
    if (m_bBusy)
    {
        delete action;
        return;
    }
    if (!action->IsViewOnly())
        m_bAtReplayedPoint = false;
    // This batch stays open to collect what follows, until EndBatch or FlushBatches closes it.
    if (m_OpenBatches.IsEmpty())
        BeginBatch(DEFAULT_BATCH);
    m_OpenBatches.Tail()->AddChild(action);
}

void CEditorActionManager::BeginBatch(int type) { m_OpenBatches.AddToTail(new CBatchActions(type)); }

void CEditorActionManager::EndBatch(bool clearRedo)
{
    if (m_OpenBatches.IsEmpty())
        return;
    CBatchActions* batch = m_OpenBatches.Tail();
    m_OpenBatches.Remove(m_OpenBatches.Count() - 1);
    // A nested batch becomes a child of the one around it, so a single undo covers both. clearRedo
    // therefore matters only when the outermost batch closes.
    if (!m_OpenBatches.IsEmpty())
        m_OpenBatches.Tail()->AddChild(batch);  // also when empty
    else if (batch->HasEffect())
        CommitBatch(batch, clearRedo);
    else
        delete batch;
}

void CEditorActionManager::FlushBatches()
{
    while (!m_OpenBatches.IsEmpty())
        EndBatch(true);
    // Leaves a fresh batch open, so the next actions form an entry of their own.
    BeginBatch(DEFAULT_BATCH);
}

void CEditorActionManager::FlushIfRequested()
{
    if (!m_bFlushRequested)
        return;
    // Cleared first, so a request made during the flush is kept for the next call.
    m_bFlushRequested = false;
    FlushBatches();
}

// ---- History ----------------------------------------------------------------------------------

void CEditorActionManager::CommitBatch(CBatchActions* batch, bool clearRedo)
{
    // A view-only batch neither marks the chamber modified nor touches the redo list.
    if (batch->IsViewOnly())
    {
        // Kept to the undo limit like the history itself, so that a long
        // run of selection changes never overflows the list.
        AppendWithLimit(m_ViewUndoList, batch, m_nUndoLimit);
        return;
    }
    // The waiting view changes go first, oldest first, so that undo steps
    // back through them after this entry.
    while (m_ViewUndoList.Count() > 0)
    {
        const ActionList::IndexType_t oldest = m_ViewUndoList.Head();
        IEditorAction* view = m_ViewUndoList[oldest];
        m_ViewUndoList.Remove(oldest);
        PushUndo(view);
    }
    // With view changes V1 and V2 waiting and an edit E, the list ends in V1, V2, E; undo takes E,
    // then V2, then V1.
    PushUndo(batch);
    g_VoxelTestChamber.MarkModified();
    if (clearRedo)
        DiscardList(m_RedoList);
}

void CEditorActionManager::PushUndo(IEditorAction* action) { AppendWithLimit(m_UndoList, action, m_nUndoLimit); }

void CEditorActionManager::AppendWithLimit(ActionList& list, IEditorAction* action, int limit)
{
    // Makes room before adding: at a limit of 3, a list of 3 drops its oldest and is back at 3
    // afterwards. The loop also trims a list that had grown beyond the limit.
    while (list.Count() > 0 && list.Count() >= limit)
        DiscardOldest(list);
    if (list.AddToTail(action) == ActionList::InvalidIndex())
    {
        // Only when memory runs out: the entry is lost, but not leaked.
        Warning("Undo history is full; an entry is discarded\n");
        action->OnDiscard();
        delete action;
    }
}

void CEditorActionManager::DiscardOldest(ActionList& list)
{
    const ActionList::IndexType_t oldest = list.Head();
    IEditorAction* action = list[oldest];
    list.Remove(oldest);
    action->OnDiscard();
    delete action;
}

// The list must not be empty. The caller takes over the action and has to file or delete it.
IEditorAction* CEditorActionManager::TakeNewest(ActionList& list)
{
    const ActionList::IndexType_t newest = list.Tail();
    IEditorAction* action = list[newest];
    list.Remove(newest);
    return action;
}

void CEditorActionManager::DiscardList(ActionList& list)
{
    while (list.Count() > 0)
    {
        IEditorAction* action = TakeNewest(list);
        action->OnDiscard();
        delete action;
    }
}

void CEditorActionManager::DiscardViewHistory()
{
    DiscardList(m_ViewUndoList);
    DiscardList(m_ViewRedoList);
}

void CEditorActionManager::Undo()
{
    // View entries are always newer than the undo list's: every commit to
    // the undo list moves them there first.
    if (m_ViewUndoList.Count() > 0)
        ReplayNewest(m_ViewUndoList, m_ViewRedoList, false, m_nUndoLimit);
    else
        ReplayNewest(m_UndoList, m_RedoList, false, m_nUndoLimit);
}

void CEditorActionManager::Redo()
{
    if (m_RedoList.Count() > 0)
    {
        // View changes still waiting would be older than the entry about to be redone, yet Undo
        // would take them first.
        DiscardViewHistory();
        // Redo is not held to m_nUndoLimit; the next commit trims the undo list to it.
        ReplayNewest(m_RedoList, m_UndoList, true, kMaxHistoryEntries);
    }
    else
    {
        ReplayNewest(m_ViewRedoList, m_ViewUndoList, true, kMaxHistoryEntries);
    }
}

// Moves one entry from source to target. The busy flag covers the whole call, so whatever the
// replay records is performed without becoming an entry itself.
void CEditorActionManager::ReplayNewest(ActionList& source, ActionList& target, bool redo, int targetLimit)
{
    if (source.Count() == 0)
        return;
    CBusyScope busy(m_bBusy);
    IEditorAction* action = TakeNewest(source);
    if (redo)
        action->Do();
    else
        action->Undo();
    if (!action->IsViewOnly())
    {
        g_VoxelTestChamber.MarkModified();
        m_bAtReplayedPoint = true;
    }
    ChamberItems().RequestItemGridRebuild();
    AppendWithLimit(target, action, targetLimit);
}

// Works within the innermost open batch, which stays open, and puts nothing on the redo list.
// Children extrusion, move, extrusion, selection become extrusion, move; without an extrusion
// every child is undone.
void CEditorActionManager::UndoToLastExtrusion()
{
    if (m_OpenBatches.IsEmpty())
        return;
    CBusyScope busy(m_bBusy);
    CBatchActions* batch = m_OpenBatches.Tail();
    for (int i = batch->GetChildCount() - 1; i >= 0; --i)
    {
        IEditorAction* child = batch->GetChild(i);
        // Read before RemoveChild, after which the child is no longer used.
        const int type = child->GetBatchType();
        child->Undo();
        batch->RemoveChild(i);
        if (type == EXTRUSION_BATCH)
            break;
    }
}

// Undoes the innermost batch first, since its actions are newer than those already in the batches
// around it. No batch is left open; RecordAction opens one when needed.
bool CEditorActionManager::CancelOpenBatches()
{
    CBusyScope busy(m_bBusy);
    bool anyEffect = false;
    while (!m_OpenBatches.IsEmpty())
    {
        CBatchActions* batch = m_OpenBatches.Tail();
        m_OpenBatches.Remove(m_OpenBatches.Count() - 1);
        // Asked before the batch is undone and deleted.
        anyEffect = anyEffect || batch->HasEffect();
        batch->Undo();
        delete batch;
    }
    return anyEffect;
}

void CEditorActionManager::Clear()
{
    m_bAtReplayedPoint = false;
    DiscardList(m_UndoList);
    DiscardList(m_RedoList);
    DiscardViewHistory();
    // Deleted without Undo: what these batches did to the chamber stays done.
    for (int i = 0; i < m_OpenBatches.Count(); ++i)
        delete m_OpenBatches[i];
    m_OpenBatches.Purge();
    for (ActionList* list : {&m_ViewUndoList, &m_ViewRedoList, &m_UndoList, &m_RedoList})
        list->Purge();
}

void CEditorActionManager::SetUndoLimit(int limit)
{
    // A limit of 0 would leave no room for the entry being committed, and
    // the lists cannot index more than kMaxHistoryEntries.
    limit = limit < 1 ? 1 : (limit > kMaxHistoryEntries ? kMaxHistoryEntries : limit);
    // Only the undo list shrinks at once; the view undo list follows when it next grows.
    while (m_UndoList.Count() > limit)
        DiscardOldest(m_UndoList);
    m_nUndoLimit = limit;
}

// ---- Debug listings -------------------------------------------------------------------------

void CEditorActionManager::DumpOpenBatches() const
{
    for (int i = 0; i < m_OpenBatches.Count(); ++i)
        DumpActionTree(m_OpenBatches[i], i);
}

void CEditorActionManager::DumpActionTree(const IEditorAction* action, int depth) const
{
    LogIndented(depth, action->GetName());
    // Null for a single action, which ends the recursion; only batches have children to list.
    const CBatchActions* batch = dynamic_cast<const CBatchActions*>(action);
    if (!batch)
        return;
    LogIndented(depth, "{");
    for (int i = 0; i < batch->GetChildCount(); ++i)
        DumpActionTree(batch->GetChild(i), depth + 1);
    LogIndented(depth, "}");
}
