/*
 * Carries out undoable changes to the chamber, its selection and the camera, and groups them into
 * batches. An action keeps the old and new state, or a value it can invert, so Do and Undo mostly
 * share one Apply that writes whichever state is passed. Some constructors read the chamber's
 * current state, so those actions must be built before the change is made.
 */
#include "cellwright/core/editoractions.h"

#include "cellwright/core/chamberitems.h"
#include "cellwright/core/editorutils.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"

// ---- Batches --------------------------------------------------------------------------

CBatchActions::~CBatchActions()
{
    for (int i = m_Children.Count() - 1; i >= 0; --i)
        delete m_Children[i];
    m_Children.Purge();
}

// Takes ownership of the action, which must not be null. It is only filed here, not performed.
void CBatchActions::AddChild(IEditorAction* action)
{
    m_bViewOnly = m_bViewOnly && action->IsViewOnly();
    m_Children.AddToTail(action);
    // Counted after the append, so the first child gets index 0.
    action->SetParent(this, m_Children.Count() - 1);
}

IEditorAction* CBatchActions::GetChild(int index) const
{
    return m_Children.IsValidIndex(index) ? m_Children[index] : nullptr;
}

void CBatchActions::RemoveChild(int index)
{
    if (!m_Children.IsValidIndex(index))
        return;
    delete m_Children[index];
    m_Children.Remove(index);
    // Children behind the gap moved down one place: after removing 1 of 0..3, old 2 and 3 become 1
    // and 2.
    for (int i = index; i < m_Children.Count(); ++i)
        m_Children[i]->SetParent(this, i);
}

void CBatchActions::Do()
{
    for (int i = 0; i < m_Children.Count(); ++i)
        if (m_Children[i])
            m_Children[i]->Do();
}

void CBatchActions::Undo()
{
    // Backwards, because a later child may build on an earlier one: after moves 0 to 1 and 1 to 2,
    // undoing in forward order would end at 1, not 0.
    for (int i = m_Children.Count() - 1; i >= 0; --i)
        if (m_Children[i])
            m_Children[i]->Undo();
}

CUtlText CBatchActions::GetName() const { return m_nType == EXTRUSION_BATCH ? "EXTRUSION_BATCH" : "DEFAULT_BATCH"; }

// ---- Chamber and view actions ---------------------------------------------------------------

void CSetSolid::Apply(bool solid) const
{
    g_VoxelTestChamber.SetSolid(m_Voxel, solid);
    // Items re-anchor to the changed walls, and the surface graph follows.
    ChamberItems().RequestAnchorUpdate();
}

// The comparison is made once, here; HasEffect returns this result even after Do has changed the
// flag.
CSetQuindleable::CSetQuindleable(bool value, const IntVector3D& voxel, int face)
    : m_bValue(value), m_Voxel(voxel), m_nFace(face), m_bDiffers(value != g_VoxelTestChamber.IsQuindleable(voxel, face))
{
}

void CSetQuindleable::Apply(bool value) const
{
    // Written before the notice, so that code reacting to it reads the new flag.
    g_VoxelTestChamber.SetQuindleable(m_Voxel, m_nFace, value);
    ChamberItems().NotifySurfaceChanged(m_Voxel);
}

CSetChamberSize::CSetChamberSize(const IntVector3D& newSize)
    : m_OldSize(g_VoxelTestChamber.ChamberSize()), m_NewSize(newSize)
{
}

void CSetChamberSize::Do() { g_VoxelTestChamber.SetChamberSize(m_NewSize); }

void CSetChamberSize::Undo() { g_VoxelTestChamber.SetChamberSize(m_OldSize); }

void CMoveCarat::Apply(const SelectionCorner_t& start, const SelectionCorner_t& end)
{
    CVoxelSelection& selection = g_VoxelTestChamber.GetSelection();
    selection.SetStart(start);
    selection.SetEnd(end);
}

bool CMoveCamera::HasEffect() const
{
    return DiffersOnSomeAxis(m_NewTarget, m_OldTarget, 0.01f);
}

void CMoveCamera::Apply(const QVector3D& target)
{
    // Without a viewport there is no camera to move, and the call does nothing.
    if (IEditorViewServices* viewport = FindEditorViewport())
        viewport->GetMainCamera().SetTarget(target);
}
