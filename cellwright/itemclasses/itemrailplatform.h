// The rail platform: a lift that slides along a straight rail laid on the
// surface it is mounted on. Four handles, one per direction of the mounting
// plane, set the rail; each handle's distance is counted in whole voxels
// from the platform along that handle's own forward vector.
#pragma once

#include "cellwright/itemclasses/itemhandleowner.h"

class CItemRailPlatformExtent;
extern template class CItemHandleOwner<CItemRailPlatformExtent, 4>;

class CItemRailPlatform : public CItemHandleOwner<CItemRailPlatformExtent, 4>
{
public:
    static constexpr int kExtentCount = kHandleCount;

    CItemRailPlatform();

    // A platform mounted on a wall, its top facing up, answers for its own
    // voxel when asked for solid surfaces; the distance is always written, 0.
    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D& voxelBehind, float* distance,
                         int flags) override;
    // Any new connection has the rail's voxels worked out anew.
    void AddOutputConnection(CEditorItemConnection* connection) override;
    void UpdateErrorState() override;
    void PrepareForExport() override;
    // The rail pieces from the low end to the high end and the lift at the
    // platform's voxel; without a rail the lift and the plain platform.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void SetHandlePosition(int index) override;
    void RefreshOccupiedVoxels() override;
    void BuildConnectionPoints() override;
    // Only a complete platform is drawn for a selected part.
    bool AlwaysDrawModel() override;
    // The platform, then a rail piece under it and on every voxel of the rail.
    void DrawModel() override;
    // While an item that stands on platforms is placed or dragged, a wall
    // platform offers its top as the floor of the voxel above.
    void DrawWhileEditing() override;

    // All four handles are linked and none is deleted.
    bool IsComplete() const;
    // The sign vector from the platform to the first handle pulled out; zero
    // without one or while incomplete.
    IntVector3D GetTravelAxis() const;
    // The handles count only once the platform is complete.
    bool IsAnyPartSelected() const override;
    // Each handle's distance from voxel along its forward; untouched while
    // incomplete.
    void ComputeExtentDistances(int distances[kExtentCount], const IntVector3D& voxel) const;
    // Re-places the handles around the platform at those distances (each
    // clamps its own target), as recorded moves when asked.
    void SetExtentDistances(const int distances[kExtentCount], bool recordUndo);
    // The two ends of the rail, from the first handle with a saved distance
    // and the one opposite it. Untouched when no handle is pulled out; ends
    // that differ on more than one axis are no rail and come back equal.
    void GetRailEnds(IntVector3D& low, IntVector3D& high) const;

    // One func_instance of the definition's instance at the voxel; only
    // counted without output text.
    void WriteRailInstance(int instance, const CUtlText& targetBaseName, const IntVector3D& voxel,
                           const IntVector3D& angles, CExportCounts* counts, CUtlText* output,
                           bool withReplacements) const;

    // Appends the four antline points along one side of the rail voxel v,
    // moved onto a wall the side meets or round the edge where the mounting
    // surface ends.
    void AddRailConnectionPoints(CUtlDynArray<ItemConnectionPoint_t>& points, const IntVector3D& v,
                                 const IntVector3D& along, const IntVector3D& up, const IntVector3D& normal) const;

    CItemRailPlatformExtent* GetExtent(int index) const { return m_pHandles[index]; }

private:
    // Each handle takes the platform's angles turned by its slot's quarter turns.
    void AimHandle(CItemRailPlatformExtent& handle, int slot) override;
    void MeasureHandles(int distances[kHandleCount], const IntVector3D& origin, const IntVector3D& up) const override;
    void PlaceHandles(const int distances[kHandleCount], bool record) override;
    // Whether an extent lies on its own forward line at a distance of 1 or
    // more, so that its run back to the platform is a straight one.
    bool HasRun(const CItemRailPlatformExtent* extent) const;
    // Every open voxel of the platform and its rail has goo right above it.
    bool IsSubmergedInGoo();
    // The rail end at v is boxed in by walls on every side but the back.
    bool IsPocket(const IntVector3D& v) const;
    // Mounted on a wall with its forward pointing down, so its top faces up.
    bool IsTopFacingUp() const;
};
