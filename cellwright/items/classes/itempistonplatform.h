// The piston lift: a platform on a telescoping piston that travels along its
// up vector between the levels of two handle items, the start handle and the
// end handle. A level is a whole number of voxels along up from the
// platform's own voxel.
#pragma once

#include "cellwright/items/base/editoritembase.h"

class CItemPistonPlatformExtent;

class CItemPistonPlatform : public CEditorItemBase
{
public:
    // Answers for the voxel under the start handle, where the platform top
    // stands, when asked for solid surfaces; the distance is always written, 0.
    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                         int flags) override;
    void AddOutputConnection(CEditorItemConnection* connection) override;
    void UpdateErrorState() override;
    bool IsFullyFormed() override;
    // The handles go with the platform; from a drag's start to its end they
    // keep their levels.
    void OnDeleted() override;
    void OnDragStart() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void OnPlaced() override;
    void PrepareForExport() override;
    // A copy's handles stand at the original's levels.
    void CreateLinkedItems() override;
    void CopyStateFrom(CEditorItemBase* source) override;
    void RefreshOccupiedVoxels() override;
    bool AlwaysDrawModel() override;
    // The travel line in the normal pass (on top while a part is selected),
    // and the start handle's landing face for items that stand on platforms.
    void DrawModel() override;
    void DrawSecondPass() override;
    void DrawThirdPass() override;
    void DrawWhileEditing() override;

    // The handles' levels counted from voxel along up; left untouched unless
    // both handles are there.
    void ComputeExtentLevels(int& startLevel, int& endLevel, const IntVector3D& voxel, const IntVector3D& up) const;
    // The end handle lies below the start handle. Needs both handles.
    bool IsReversed() const;
    // The platform or one of its handles is selected.
    bool IsAnyPartSelected() const;
    // Puts the handles at those levels (each clamps its own target), as
    // recorded moves when asked; nothing unless both handles are there.
    void SetExtentLevels(int startLevel, int endLevel, bool recordUndo);
    // The lowest and highest level the platform travels to; both 0 without
    // both handles. An end handle at or above the start marks the top one
    // level below the platform's highest stop.
    void GetTravelRange(int& bottom, int& top) const;
    // The line from the start handle to the end handle: solid while a part
    // of the lift is selected, fainter with a cross at each end otherwise.
    void DrawTravelLine();

    CItemPistonPlatformExtent* GetStartExtent() const { return m_pStartExtent; }
    CItemPistonPlatformExtent* GetEndExtent() const { return m_pEndExtent; }

private:
    bool HasBothExtents() const { return m_pStartExtent && m_pEndExtent; }
    // Keeps the handles' present levels for the next move or copy.
    void SaveExtentLevels();
    // Every open voxel of the lift has goo right above it.
    bool IsSubmergedInGoo();

    bool m_bDragging = false;
    int m_nSavedStartLevel = 0;
    int m_nSavedEndLevel = 0;
    CItemPistonPlatformExtent* m_pStartExtent = nullptr;
    CItemPistonPlatformExtent* m_pEndExtent = nullptr;
};
