/*
 * Drives the shared undo manager through recording, nested batches, undo, redo, cancelling and
 * clearing, and checks what it does with each action. Most tests record journal actions that write
 * "do", "undo" and "delete" lines into the fixture's list, so both the order of calls and the
 * moment of deletion can be compared as plain strings. Edits and view-only changes are kept in
 * separate histories until the next edit files the waiting view entries ahead of itself, and
 * several tests trace that hand-over. The last test replaces the journal with real chamber edits
 * and compares snapshots of the whole grid before and after a full undo and redo.
 */
#include "cellwright/core/editoractionmanager.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorconstants.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/tests/journalaction.h"
#include "cellwright/core/voxelchamber.h"
#include "tests/support/core/recordingchamberitems.h"
#include "tests/support/editorworld.h"
#include "cellwright/core/tests/chambertestutil.h"

namespace {

class ActionManager : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        EditorWorldTest::SetUp();
        manager = CEditorActionManager::GetInstance();
    }

    void TearDown() override
    {
        // The manager is a single instance that outlives each test, so a limit lowered or raised
        // by one test would otherwise carry over into the next.
        manager->SetUndoLimit(CEditorActionManager::kDefaultUndoLimit);
        EditorWorldTest::TearDown();
    }

    // One committed history entry holding one action.
    void Commit(const std::string& name, bool viewOnly = false)
    {
        // With no batch open, recording opens a default batch and the call below closes and files
        // it. Inside an already open batch the action would merely join it, and only the innermost
        // batch would be closed.
        manager->RecordAction(new JournalAction(journal, name, viewOnly));
        manager->EndBatch(true);
    }

    std::vector<std::string> TakeJournal()
    {
        // Swapping with an empty list also clears the journal, so the next expectation sees only
        // what happened after this call.
        std::vector<std::string> taken;
        taken.swap(journal);
        return taken;
    }

    CEditorActionManager* manager = nullptr;
    std::vector<std::string> journal;
    // Counts the grid rebuild requests that undo and redo raise.
    RecordingChamberItems items;
};

TEST_F(ActionManager, IsOneInstance)
{
    EXPECT_EQ(CEditorActionManager::GetInstance(), manager);
    EXPECT_EQ(g_pActionManager, manager);
    EXPECT_EQ(manager->GetUndoLimit(), 1000);
}

TEST_F(ActionManager, RecordingPerformsAndFilesOrDeletes)
{
    // A null action is ignored: it neither opens a batch nor leaves a trace in the journal.
    manager->RecordAction(nullptr);
    // The last argument makes this an action without effect. The manager takes ownership all the
    // same, so it deletes the action without performing it, and opens no batch.
    manager->RecordAction(new JournalAction(journal, "idle", false, false));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"delete idle"}));
    EXPECT_EQ(manager->GetOpenBatchCount(), 0);

    manager->RecordAction(new JournalAction(journal, "a"));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"do a"}));
    EXPECT_EQ(manager->GetOpenBatchCount(), 1);  // a default batch opened for it
    manager->EndBatch(true);
    EXPECT_EQ(manager->GetUndoCount(), 1);
    EXPECT_TRUE(Chamber().IsModified());

    // An action recorded while an undo runs is performed, not filed.
    class RecordsDuringUndo : public JournalAction
    {
    public:
        explicit RecordsDuringUndo(std::vector<std::string>& journal)
            : JournalAction(journal, "b"), m_Journal(journal)
        {
        }
        void Undo() override
        {
            // The base call comes first so that "undo b" is in the journal before the lines of the
            // nested action.
            JournalAction::Undo();
            m_bBusySeen = EditorActions().IsBusy();
            CEditorActionManager::GetInstance()->RecordAction(new JournalAction(m_Journal, "echo"));
        }
        // A reference of its own to the fixture's list, needed to build the nested action inside
        // Undo.
        std::vector<std::string>& m_Journal;
        bool m_bBusySeen = false;
    };
    auto* echoing = new RecordsDuringUndo(journal);
    manager->RecordAction(echoing);
    manager->EndBatch(true);
    TakeJournal();
    manager->Undo();
    // Reading the object here relies on undo moving the entry to the redo list instead of deleting
    // it.
    EXPECT_TRUE(echoing->m_bBusySeen);
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo b", "do echo", "delete echo"}));
    // "a" is still undoable and "b" redoable. "echo" is in neither list, or one of the two counts
    // would be higher.
    EXPECT_EQ(manager->GetUndoCount(), 1);
    EXPECT_EQ(manager->GetRedoCount(), 1);
}

TEST_F(ActionManager, NestedBatchesCloseIntoTheirParent)
{
    manager->EndBatch(true);  // nothing open: nothing happens
    manager->BeginBatch(DEFAULT_BATCH);
    manager->BeginBatch(EXTRUSION_BATCH);
    manager->EndBatch(true);  // empty, still added to the parent
    // The parent holds an empty child, so it is committed; with no change
    // in it, it counts as a view change.
    manager->EndBatch(true);
    EXPECT_EQ(manager->GetViewUndoCount(), 1);

    manager->BeginBatch(DEFAULT_BATCH);
    manager->EndBatch(true);  // outermost and empty: dropped
    EXPECT_EQ(manager->GetViewUndoCount(), 1);
    EXPECT_EQ(manager->GetOpenBatchCount(), 0);

    // A flush closes whatever is open and leaves one fresh default batch open, so the count goes
    // from 0 to 1 even though there was nothing to close.
    manager->FlushBatches();
    EXPECT_EQ(manager->GetOpenBatchCount(), 1);
    // The request only leaves a mark. "a" is recorded into the batch that is still open, and the
    // batch is closed when FlushIfRequested runs.
    manager->RequestFlush();
    manager->RecordAction(new JournalAction(journal, "a"));
    manager->FlushIfRequested();
    // Two entries from one edit: the view entry left by the empty child batch is filed first, then
    // the batch holding "a".
    EXPECT_EQ(manager->GetUndoCount(), 2);
    EXPECT_EQ(manager->GetOpenBatchCount(), 1);
    manager->FlushIfRequested();  // served once
    EXPECT_EQ(manager->GetUndoCount(), 2);
}

TEST_F(ActionManager, UndoAndRedoWholeEntriesAndMarkTheChamber)
{
    Commit("a");
    Commit("b");
    EXPECT_EQ(editorworld::MainWindowModifiedCount(), 2);
    TakeJournal();
    // Set back to zero so that the check below counts requests from the replays and not from the
    // two commits.
    items.itemGridRebuildRequests = 0;
    manager->Undo();
    manager->Undo();
    manager->Undo();  // nothing left
    EXPECT_FALSE(manager->IsBusy());
    manager->Redo();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo b", "undo a", "do a"}));
    // Two commits, two undos that found an entry and one redo make 5. The third undo had nothing
    // to take back and does not mark the chamber.
    EXPECT_EQ(editorworld::MainWindowModifiedCount(), 5);
    EXPECT_GT(items.itemGridRebuildRequests, 0);

    // A new edit clears what could be redone.
    Commit("c");
    // "a" has been redone, so "b" is the one entry left to redo. The new action is performed
    // before that entry is deleted.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"do c", "delete b"}));
    manager->Redo();
    EXPECT_TRUE(journal.empty());
}

// What the tick records after an undo or redo (items laid again on what
// they rest on) is performed but never filed: the redo history survives it.
// A selection keeps the chamber at the replayed point; the next edit ends it.
TEST_F(ActionManager, WorkFollowingAReplayFilesNothingAndKeepsTheRedoHistory)
{
    // Stands in for the tick after a replay: work recorded within the replay scope, then a flush
    // outside it. The flush must not file an empty entry either, since that could end the redo
    // history.
    const auto followUp = [this] {
        manager->RunAsPartOfReplay([this] { manager->RecordAction(new JournalAction(journal, "settle")); });
        manager->FlushBatches();
    };
    EXPECT_FALSE(manager->IsAtReplayedPoint());
    Commit("a");
    Commit("b");
    manager->Undo();
    EXPECT_TRUE(manager->IsAtReplayedPoint());
    TakeJournal();
    followUp();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"do settle", "delete settle"}));
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_EQ(manager->GetUndoCount(), 1);
    EXPECT_EQ(manager->GetRedoCount(), 1);

    // The flush above left a default batch open, so this action joins it and the batch is then
    // closed as one view entry.
    Commit("select", true);
    EXPECT_TRUE(manager->IsAtReplayedPoint());
    manager->Redo();
    EXPECT_TRUE(manager->IsAtReplayedPoint());
    // The entries are "a" and the redone "b". The selection is not among them, because redoing an
    // edit drops the waiting view entries.
    EXPECT_EQ(manager->GetUndoCount(), 2);
    EXPECT_EQ(manager->GetRedoCount(), 0);

    Commit("c");
    EXPECT_FALSE(manager->IsAtReplayedPoint());
}

TEST_F(ActionManager, HistoryKeepsTheNewestThousandEntries)
{
    // Fills the history exactly to the default limit with e0 to e999, so the next commit is the
    // first that has to push one out.
    for (int i = 0; i < 1000; ++i)
        Commit("e" + std::to_string(i));
    TakeJournal();
    Commit("e1000");
    EXPECT_EQ(manager->GetUndoCount(), 1000);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"do e1000", "delete e0"}));

    // A lower limit trims the existing history at once, without waiting for the next commit.
    manager->SetUndoLimit(2);
    EXPECT_EQ(manager->GetUndoCount(), 2);
    TakeJournal();
    manager->SetUndoLimit(0);  // kept at one entry
    EXPECT_EQ(manager->GetUndoLimit(), 1);
    Commit("last");
    EXPECT_EQ(manager->GetUndoCount(), 1);
    manager->Undo();
    // Only the last line is compared, because trimming to one entry has put delete lines into the
    // journal before it.
    EXPECT_EQ(TakeJournal().back(), "undo last");
}

TEST_F(ActionManager, ViewChangesWaitApartAndGoBeforeTheNextEdit)
{
    Commit("edit1");
    Commit("redoable");
    manager->Undo();
    Commit("view1", true);
    Commit("view2", true);
    // View entries neither mark the chamber nor touch the redo lists.
    EXPECT_EQ(editorworld::MainWindowModifiedCount(), 3);
    EXPECT_EQ(manager->GetViewUndoCount(), 2);
    EXPECT_EQ(manager->GetRedoCount(), 1);

    Commit("edit2");
    EXPECT_EQ(manager->GetViewUndoCount(), 0);
    // In order: edit1, view1, view2, edit2. The view entries are filed below the edit that
    // followed them, so undo meets them in the order in which they were made.
    EXPECT_EQ(manager->GetUndoCount(), 4);
    // The entry "redoable" survived both view commits but not this edit.
    EXPECT_EQ(manager->GetRedoCount(), 0);
    TakeJournal();
    for (int i = 0; i < 4; ++i)
        manager->Undo();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo edit2", "undo view2", "undo view1", "undo edit1"}));
}

TEST_F(ActionManager, UndoTakesViewEntriesFirstAndRedoOfAnEditDropsThem)
{
    Commit("edit");
    Commit("view1", true);
    Commit("view2", true);
    TakeJournal();
    manager->Undo();  // the newest view entry
    manager->Redo();  // comes back from the view redo list while no edit waits
    manager->Undo();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo view2", "do view2", "undo view2"}));

    // Redoing an edit throws the whole view history away first.
    Commit("edit2");  // files view1; view2 stays undone
    // There is no view entry left to undo, so this takes back edit2 and puts an edit into the redo
    // list, which changes what the next redo picks.
    manager->Undo();
    Commit("view3", true);
    TakeJournal();
    manager->Redo();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"delete view3", "delete view2", "do edit2"}));
    EXPECT_EQ(manager->GetViewUndoCount() + manager->GetViewRedoCount(), 0);
    // Once filed, view1 is an ordinary part of the main history: the clearing of the view lists
    // did not reach it, and it is undone after edit2.
    manager->Undo();
    manager->Undo();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo edit2", "undo view1"}));
}

TEST_F(ActionManager, ViewHistoryIsKeptToTheUndoLimit)
{
    manager->SetUndoLimit(3);
    // v0 and v1 are pushed out, which leaves v2, v3 and v4.
    for (int i = 0; i < 5; ++i)
        Commit("v" + std::to_string(i), true);
    EXPECT_EQ(manager->GetViewUndoCount(), 3);
    // Undone view entries pile up in the view redo list while new ones are
    // committed; it is kept to the limit as well.
    for (int round = 0; round < 3; ++round)
    {
        // The first round undoes v4, v3 and v2. In later rounds only the single entry committed by
        // the round before is left, and the other two calls do nothing.
        for (int i = 0; i < 3; ++i)
            manager->Undo();
        Commit("w" + std::to_string(round), true);
    }
    // The undone entries arrive as v4, v3, v2, w0, w1. With room for three, v4 and v3 are dropped
    // as the oldest, so redo brings back w1, w0 and v2, and the fourth call finds nothing.
    EXPECT_EQ(manager->GetViewRedoCount(), 3);
    TakeJournal();
    for (int i = 0; i < 4; ++i)
        manager->Redo();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"do w1", "do w0", "do v2"}));
}

TEST_F(ActionManager, ManySelectionChangesNeitherOverflowNorLeak)
{
    manager->SetUndoLimit(CEditorActionManager::kMaxHistoryEntries);
    // Ten more than fit at the highest limit, so the oldest entries must be dropped while new ones
    // arrive.
    const int changes = CEditorActionManager::kMaxHistoryEntries + 10;
    for (int i = 0; i < changes; ++i)
    {
        // The start corner moves with i % 7 and so differs from the one before on every pass. A
        // selection that did not change would have no effect and would not be recorded.
        Chamber().SetSelectionWithUndo(IntVector3D(i % 7, 0, 0), 2, IntVector3D(i % 5, 1, 0), 2);
        manager->EndBatch(true);
    }
    EXPECT_EQ(manager->GetViewUndoCount(), CEditorActionManager::kMaxHistoryEntries);
    for (int i = 0; i < 3; ++i)
        manager->Undo();
    EXPECT_EQ(manager->GetViewRedoCount(), 3);
}

TEST_F(ActionManager, UndoToLastExtrusionStepsBackOneExtrusion)
{
    // Leaves a default batch open, so everything recorded below ends up inside one parent that has
    // not been committed.
    manager->FlushBatches();
    manager->RecordAction(new JournalAction(journal, "before"));
    manager->BeginBatch(EXTRUSION_BATCH);
    manager->RecordAction(new JournalAction(journal, "step1"));
    manager->EndBatch(true);
    manager->BeginBatch(EXTRUSION_BATCH);
    manager->RecordAction(new JournalAction(journal, "step2"));
    manager->EndBatch(true);
    manager->RecordAction(new JournalAction(journal, "after"));
    TakeJournal();

    // Works on the open batch and not on the history. Its children are before, step1, step2 and
    // after; they are taken from the end until one extrusion batch has gone. What is taken back is
    // deleted and cannot be redone.
    manager->UndoToLastExtrusion();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo after", "delete after", "undo step2", "delete step2"}));
    manager->UndoToLastExtrusion();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo step1", "delete step1"}));
    manager->UndoToLastExtrusion();  // no extrusion left: everything goes
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"undo before", "delete before"}));
    EXPECT_FALSE(manager->IsBusy());

    manager->Clear();
    manager->UndoToLastExtrusion();  // no batch open
    EXPECT_TRUE(journal.empty());
}

TEST_F(ActionManager, CancelUndoesAndDropsTheOpenBatches)
{
    EXPECT_FALSE(manager->CancelOpenBatches());
    manager->BeginBatch(DEFAULT_BATCH);
    manager->BeginBatch(EXTRUSION_BATCH);
    // Batches that are open but empty give false too: the result tells whether there was anything
    // to undo, which the undo command in the random test below uses to decide if it should go on
    // to the history.
    EXPECT_FALSE(manager->CancelOpenBatches());

    manager->RecordAction(new JournalAction(journal, "outer"));
    manager->BeginBatch(EXTRUSION_BATCH);
    manager->RecordAction(new JournalAction(journal, "inner"));
    TakeJournal();
    EXPECT_TRUE(manager->CancelOpenBatches());
    // The innermost batch goes first, and each action is deleted right after its undo, so the
    // chamber passes back through the same states in reverse.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"undo inner", "delete inner", "undo outer", "delete outer"}));
    EXPECT_EQ(manager->GetOpenBatchCount(), 0);
    EXPECT_EQ(manager->GetUndoCount(), 0);
    EXPECT_FALSE(manager->IsBusy());
}

TEST_F(ActionManager, ClearDiscardsEverything)
{
    Commit("a");
    Commit("b");
    manager->Undo();
    Commit("v", true);
    manager->RecordAction(new JournalAction(journal, "open"));
    TakeJournal();
    manager->Clear();
    // There are no undo lines: clearing forgets the history but leaves the chamber as it is. The
    // order shows the undo list, the redo list, the view entries and then the open batch.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"delete a", "delete b", "delete v", "delete open"}));
    EXPECT_EQ(manager->GetOpenBatchCount() + manager->GetUndoCount() + manager->GetViewUndoCount(), 0);
}

TEST_F(ActionManager, DumpListsBatchesAsATree)
{
    manager->RecordAction(new JournalAction(journal, "a"));
    manager->BeginBatch(EXTRUSION_BATCH);
    manager->RecordAction(new JournalAction(journal, "b"));
    manager->DumpOpenBatches();
    // The extrusion batch is still open and so not yet a child of the default batch. It is
    // therefore listed after the default batch's closing brace, one tab deeper, and not among its
    // children.
    const char* expected[] = {" DEFAULT_BATCH", " {", " \ta", " }", " \tEXTRUSION_BATCH", " \t{", " \t\tb", " \t}"};
    // Has to stop the test on a mismatch, because the loop reads one log line for each expected
    // one.
    ASSERT_EQ(keeltest::LogCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(std::string(keeltest::LogAt(i).text), std::string("[QUINDLE2 CELLWRIGHT] ") + expected[i] + "\n");
}

// ---- Chamber edits, undone and redone -----------------------------------------------------

struct ChamberSnapshot
{
    std::vector<unsigned char> cells;  // solid and the three wall flags of every cell
    IntVector3D size;
    SelectionCorner_t start, end;

    bool operator==(const ChamberSnapshot& o) const
    {
        return cells == o.cells && size == o.size && start == o.start && end == o.end;
    }
};

// Reads the whole grid and not just the cells within the chamber's size, so that a change left
// behind outside a shrunken chamber is noticed as well.
ChamberSnapshot TakeSnapshot()
{
    ChamberSnapshot snapshot;
    for (int x = 0; x < kVoxelGridCells; ++x)
        for (int y = 0; y < kVoxelGridCells; ++y)
            for (int z = 0; z < kVoxelGridCells; ++z)
            {
                const VoxelCell_t& cell = Chamber().CellAt(IntVector3D(x, y, z));
                // Solid is bit 0 and the walls are bits 1 to 3: a solid cell with walls 0 and 2
                // set gives 1 + 2 + 8 = 11.
                snapshot.cells.push_back(cell.solid | cell.quindleable[0] << 1 | cell.quindleable[1] << 2 |
                                         cell.quindleable[2] << 3);
            }
    snapshot.size = Chamber().ChamberSize();
    snapshot.start = Chamber().GetSelection().GetStart();
    snapshot.end = Chamber().GetSelection().GetEnd();
    return snapshot;
}

// Random edits of every kind the chamber records, in nested batches, some
// taken back by the viewport's step-back and cancel; undone to the start
// they restore the whole grid, and redone the end state.
TEST_F(ActionManager, RandomChamberEditsUndoToTheStartAndRedoToTheEnd)
{
    // A fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Chamber().SetChamberSize(IntVector3D(12, 10, 9));
    // These edits are written directly and not recorded, so undo cannot go behind them and the
    // start is an uneven chamber instead of a plain one.
    for (int i = 0; i < 400; ++i)
    {
        const IntVector3D voxel(pick(0, 11), pick(0, 9), pick(0, 8));
        Chamber().SetSolid(voxel, pick(0, 1));
        Chamber().SetQuindleable(voxel, pick(0, 6), pick(0, 1));
    }
    const ChamberSnapshot start = TakeSnapshot();

    for (int step = 0; step < 600; ++step)
    {
        // Used as a percentage: 35 solid changes, 30 wall changes, 7 resizes, 10 selections, 6
        // batch openings, 6 closings, 3 flushes, and one each for stepping back, cancelling and
        // the undo command.
        const int kind = pick(0, 99);
        // Reaches past the chamber on both sides, so edits aimed outside it are tried too.
        const IntVector3D voxel(pick(-1, 25), pick(-1, 25), pick(-1, 25));
        if (kind < 35)
        {
            // Callers record a solid change only when it changes the voxel.
            if (Chamber().IsInBounds(voxel))
                manager->RecordAction(new CSetSolid(!Chamber().IsSolid(voxel), voxel));
        }
        else if (kind < 65)
            Chamber().RecordSetQuindleable(voxel, pick(0, 5), pick(0, 1));
        else if (kind < 72)
            manager->RecordAction(new CSetChamberSize(IntVector3D(pick(-3, 29), pick(-3, 29), pick(-3, 29))));
        else if (kind < 82)
            Chamber().SetSelectionWithUndo(voxel, pick(0, 5), IntVector3D(pick(0, 24), pick(0, 24), pick(0, 24)),
                                           pick(0, 5));
        else if (kind < 88)
            manager->BeginBatch(EXTRUSION_BATCH);
        else if (kind < 94)
            manager->EndBatch(true);
        else if (kind < 97)
            manager->FlushBatches();
        else if (kind < 98)
            manager->UndoToLastExtrusion();
        else if (kind < 99)
            manager->CancelOpenBatches();
        else if (!manager->CancelOpenBatches())  // the viewport's undo command
            manager->Undo();
    }
    // A last edit files any waiting view entries before itself.
    manager->RecordAction(new CSetChamberSize(IntVector3D(7, 7, 7)));
    // Undo works on committed entries, so every nested batch has to be closed into its parent and
    // the outermost one filed first.
    while (manager->GetOpenBatchCount() > 0)
        manager->EndBatch(true);
    const ChamberSnapshot end = TakeSnapshot();
    // With equal snapshots the comparisons below would pass without proving anything.
    ASSERT_FALSE(end == start);
    // At the limit the oldest entries may already have been dropped, and undo could no longer get
    // back to the start.
    ASSERT_LT(manager->GetUndoCount(), manager->GetUndoLimit());

    while (manager->GetUndoCount() + manager->GetViewUndoCount() > 0)
        manager->Undo();
    EXPECT_TRUE(TakeSnapshot() == start);
    while (manager->GetRedoCount() > 0)
        manager->Redo();
    EXPECT_TRUE(TakeSnapshot() == end);
}

}  // namespace
