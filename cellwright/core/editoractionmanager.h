// The undo and redo manager. Every edit is an action recorded here: the
// manager performs it at once and files it in the innermost open batch. An
// outermost batch that closes becomes one entry of the history; undo and redo
// work on whole entries. Entries that only change the view (selection box,
// item selection) wait in a history of their own that never marks the
// chamber modified, until the next edit files them before itself.
#pragma once

#include "foundation/utldynarray.h"
#include "foundation/utllinkedlist.h"

class CBatchActions;
class IEditorAction;

class CEditorActionManager
{
public:
    // The one manager, created on the first call and kept for the life of
    // the process.
    static CEditorActionManager* GetInstance();

    CEditorActionManager();
    ~CEditorActionManager();
    CEditorActionManager(const CEditorActionManager&) = delete;
    CEditorActionManager& operator=(const CEditorActionManager&) = delete;

    // Takes ownership: performs the action and files it, or deletes it when
    // it has no effect. While an undo, redo or cancel runs, actions that
    // code reacting to it records are performed but not filed.
    void RecordAction(IEditorAction* action);
    void BeginBatch(int type);
    // Closes the innermost batch: into the batch around it, or into the
    // history when it is the outermost and holds something.
    void EndBatch(bool clearRedo);
    // Closes every open batch and opens a fresh default batch.
    void FlushBatches();
    // The next FlushIfRequested closes the open batches.
    void RequestFlush() { m_bFlushRequested = true; }
    void WithdrawFlushRequest() { m_bFlushRequested = false; }
    void FlushIfRequested();
    bool IsBusy() const { return m_bBusy; }
    // From an undo or redo until the next edit is filed, the chamber stands
    // as that point of the history had it.
    bool IsAtReplayedPoint() const { return m_bAtReplayedPoint; }
    // Work that follows from a replay (the tick laying items on what they
    // rest on) belongs to it: what it records is performed but not filed,
    // and code that re-derives a partner's place leaves it to the replayed
    // moves, as during the replay itself.
    template <class Work>
    void RunAsPartOfReplay(const Work& work)
    {
        const bool wasBusy = m_bBusy;
        m_bBusy = true;
        work();
        m_bBusy = wasBusy;
    }

    void Undo();
    void Redo();
    // Takes back the innermost open batch's children after its last
    // extrusion step, and that step itself.
    void UndoToLastExtrusion();
    // Undoes and deletes every open batch; true when any held something.
    bool CancelOpenBatches();
    // Discards the whole history and every open batch.
    void Clear();
    // Kept within 1..kMaxHistoryEntries; lowering it drops the oldest entries.
    void SetUndoLimit(int limit);
    int GetUndoLimit() const { return m_nUndoLimit; }

    // Debug listings through the editor's message line.
    void DumpOpenBatches() const;
    void DumpActionTree(const IEditorAction* action, int depth) const;

    int GetOpenBatchCount() const { return m_OpenBatches.Count(); }
    int GetUndoCount() const { return m_UndoList.Count(); }
    int GetRedoCount() const { return m_RedoList.Count(); }
    int GetViewUndoCount() const { return m_ViewUndoList.Count(); }
    int GetViewRedoCount() const { return m_ViewRedoList.Count(); }

    // The most entries one history list can hold (its indices are 16-bit).
    static constexpr int kMaxHistoryEntries = 65535;
    static constexpr int kDefaultUndoLimit = 1000;

private:
    typedef CUtlLinkedList<IEditorAction*> ActionList;

    void CommitBatch(CBatchActions* batch, bool clearRedo);
    void PushUndo(IEditorAction* action);
    // Appends at the tail, first dropping the oldest entries (at the head)
    // until the list holds fewer than limit.
    static void AppendWithLimit(ActionList& list, IEditorAction* action, int limit);
    static void DiscardOldest(ActionList& list);
    static IEditorAction* TakeNewest(ActionList& list);
    static void DiscardList(ActionList& list);
    void DiscardViewHistory();
    // Undoes or redoes the newest entry of source and moves it to target.
    void ReplayNewest(ActionList& source, ActionList& target, bool redo, int targetLimit);

    CUtlDynArray<CBatchActions*> m_OpenBatches;  // innermost last
    ActionList m_ViewUndoList;
    ActionList m_ViewRedoList;
    ActionList m_UndoList;
    ActionList m_RedoList;
    int m_nUndoLimit = kDefaultUndoLimit;
    bool m_bBusy = false;
    bool m_bAtReplayedPoint = false;
    bool m_bFlushRequested = false;
};

// The one manager, for the calls most edits make of it.
inline CEditorActionManager& EditorActions() { return *CEditorActionManager::GetInstance(); }
inline void RecordEditorAction(IEditorAction* action) { EditorActions().RecordAction(action); }


extern CEditorActionManager* g_pActionManager;
