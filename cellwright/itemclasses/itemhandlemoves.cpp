/*
 * Records a handle's slide back to its surface as a move, and passes the selection from a released
 * handle to its owner and the owner's face.
 */
#include "cellwright/itemclasses/itemhandlemoves.h"

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"

void RecordHandleReslide(CEditorItemBase& handle)
{
    CEditorActionManager* history = CEditorActionManager::GetInstance();
    if (history->IsBusy())
        return;
    // Built before the handle is turned and closed by CaptureEnd afterwards, so the record spans
    // the whole change.
    CMoveObject* move = new CMoveObject(&handle, true);
    const IntVector3D voxel = handle.GetVoxelPosition();
    handle.OrientToSurface(voxel, IntVector3D());
    move->CaptureEnd();
    history->RecordAction(move);
}

void SelectFaceUnderItem(const CEditorItemBase& item)
{
    const IntVector3D& voxel = item.GetVoxelPosition();
    const int face = OrientationFromNormal(item.GetUpVector());
    // Both corners of the selection are the same voxel, so it covers a single face.
    g_VoxelTestChamber.SetSelectionWithUndo(voxel, face, voxel, face);
}

void SelectHandleOwner(CEditorItemBase* owner)
{
    if (!owner)
        return;
    g_EditorItemFactory.SelectItem(owner);
    SelectFaceUnderItem(*owner);
}
