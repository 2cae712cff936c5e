// The item manager's per-frame step: edits raise requests, and the work they
// ask for is done here once per frame, at one point of the tick.
#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"

void CEditorItemFactory::Update()
{
    ServeRequests();
    // One route search at a time, each spread over frames of its own.
    for (int i = 0; i < m_Connections.Count(); ++i)
    {
        if (m_Connections[i]->NeedsUpdate())
        {
            m_Connections[i]->Update();
            break;
        }
    }
    for (int i = 0; i < m_Items.Count(); ++i)
        m_Items[i]->AdvanceAnimations();
}

namespace {

// After an undo or redo the replayed moves already put every item back;
// what the tick works out again from where items stand (their resting
// places, a catapult's turn toward its target) belongs to the replay, and
// filed as a step of its own it would clear the redo history.
template <class Work>
void RunAsPartOfAnyReplay(const Work& work)
{
    CEditorActionManager& history = EditorActions();
    if (history.IsAtReplayedPoint())
        history.RunAsPartOfReplay(work);
    else
        work();
}

}  // namespace

void CEditorItemFactory::ServeRequests()
{
    if (TakeAnchorUpdateRequest())
    {
        RunAsPartOfAnyReplay([this] { UpdateAllAnchorOffsets(); });
        // Also raises the connection-points request served below.
        g_VoxelTestChamber.MarkGeometryChanged();
    }
    if (TakeItemGridRebuildRequest())
        RunAsPartOfAnyReplay([this] { RebuildItemGrid(); });
    if (TakeConnectionRefreshRequest())
        MarkAllConnectionPointsDirty();
}

void CEditorItemFactory::FinishPendingRouteSearches()
{
    ServeRequests();
    g_VoxelTestChamber.FinishSurfacePasses();
    // The ticks search one wire after another in list order, each laying its
    // route before the next searches: the same order gives the same routes.
    for (int i = 0; i < m_Connections.Count(); ++i)
        if (auto* antline = dynamic_cast<CEditorItemConnectionAntLine*>(m_Connections[i]))
            antline->FinishSearch();
}

void CEditorItemFactory::SettleWiresForWriting()
{
    FinishPendingRouteSearches();
    g_VoxelTestChamber.ComputeBudgetTotals();
}

void CEditorItemFactory::RebuildItemGrid()
{
    g_VoxelTestChamber.ClearSmallGrid();
    for (int i = 0; i < m_Items.Count(); ++i)
        m_Items[i]->RefreshAndAddToVoxelGrid();
    // Error states read the grid, so only once every item is in it.
    for (int i = 0; i < m_Items.Count(); ++i)
        m_Items[i]->RefreshErrorState();
    if (TakeErrorSoundRequest())
        PlayEditorSound(EDITOR_SOUND_ERROR);
    if (TakeCorrectionSoundRequest())
        PlayEditorSound(EDITOR_SOUND_CORRECTION);
}

void CEditorItemFactory::MarkAllConnectionPointsDirty()
{
    for (int i = 0; i < m_Items.Count(); ++i)
        m_Items[i]->MarkConnectionPointsDirty();
    for (int i = 0; i < m_Connections.Count(); ++i)
        m_Connections[i]->ResetRoute();
}

void CEditorItemFactory::UpdateAllAnchorOffsets()
{
    for (int i = 0; i < m_Items.Count(); ++i)
        m_Items[i]->UpdateAnchorOffset();
}
