// The piston lift: a platform on a telescoping piston that travels along its
// up vector between the levels of two handle items, the start handle and the
// end handle. A level is a whole number of voxels along up from the
// platform's own voxel.
#pragma once

#include "cellwright/itemclasses/itemhandleowner.h"

class CItemPistonPlatformExtent;
extern template class CItemHandleOwner<CItemPistonPlatformExtent, 2>;

class CItemPistonPlatform : public CItemHandleOwner<CItemPistonPlatformExtent, 2>
{
public:
    CItemPistonPlatform();

    // Answers for the voxel under the start handle, where the platform top
    // stands, when asked for solid surfaces; the distance is always written, 0.
    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                         int flags) override;
    // Once both handles are known, whatever was linked, their levels are kept
    // and the lift's column worked out anew.
    void AddOutputConnection(CEditorItemConnection* connection) override;
    void UpdateErrorState() override;
    void PrepareForExport() override;
    void RefreshOccupiedVoxels() override;
    // The travel line in the normal pass (on top while a part is selected),
    // and the start handle's landing face for items that stand on platforms.
    void DrawModel() override;
    void DrawSecondPass() override;
    void DrawThirdPass() override;
    void DrawWhileEditing() override;
    // The handles count only while both are there.
    bool IsAnyPartSelected() const override;

    // The handles' levels counted from voxel along up; left untouched unless
    // both handles are there.
    void ComputeExtentLevels(int& startLevel, int& endLevel, const IntVector3D& voxel, const IntVector3D& up) const;
    // The end handle lies below the start handle. Needs both handles.
    bool IsReversed() const;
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

    CItemPistonPlatformExtent* GetStartExtent() const { return m_pHandles[kStartSlot]; }
    CItemPistonPlatformExtent* GetEndExtent() const { return m_pHandles[kEndSlot]; }

private:
    static constexpr int kStartSlot = 0;
    static constexpr int kEndSlot = 1;

    // The second handle made is the end handle; both take the platform's angles.
    void AimHandle(CItemPistonPlatformExtent& handle, int slot) override;
    // The handle's own flag decides which end it sets, not the order of the
    // links in a chamber file.
    void FileHandle(CItemPistonPlatformExtent& handle) override;
    void MeasureHandles(int levels[kHandleCount], const IntVector3D& origin, const IntVector3D& up) const override;
    void PlaceHandles(const int levels[kHandleCount], bool record) override;
    // Every open voxel of the lift has goo right above it.
    bool IsSubmergedInGoo();
};
