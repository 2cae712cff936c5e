// The physics cube of the palette. Every cube is paired with a cube dropper
// hanging above it: while the dropper is enabled the cube waits in it in its
// falling pose, collides with nothing and the dropper writes it into the
// map; with the dropper disabled the cube stands on its own.
#pragma once

#include "cellwright/core/itemvoxel.h"
#include "cellwright/itemclasses/itembasedropper.h"

class CItemCubeDropper;

// Cube types, in the order of the item menu's choices.
constexpr int kCubeTypeWeighted = 0;
constexpr int kCubeTypeCompanion = 1;
constexpr int kCubeTypeReflector = 2;
constexpr int kCubeTypeSphere = 3;
constexpr int kCubeTypeTurretVariant = 4;

// Quarter-voxel heights a falling cube can come to rest at inside a voxel.
constexpr int kCubeLandingLevels = 4;

class CItemCube : public CItemDropperOwner<CItemCubeDropper>
{
public:
    CItemCube();

    // A copy waits in its dropper when its copied dropper property says so,
    // whichever half was copied.
    void CopyStateFrom(CEditorItemBase* source) override;
    int GetHandleType() override;
    // Only the placement bit: a cube never shows the goo error.
    void UpdateErrorState() override;
    // The dropper comes back with the cube as it was.
    void OnRestored() override;
    void RefreshErrorState() override;
    void UpdateAnchorOffset() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    // Nothing while in the dropper, which writes the cube; otherwise the
    // definition's instance numbered like the cube type.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void LoadExtraKeys(KeyValues* node) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    // The dropper's values, and whether the cube hangs in it.
    void TakeValuesSharedWithPartner() override;
    // Both play the animation MapAnimation gives.
    void PlayAnimation(int animation) override;
    void QueueAnimation(int animation) override;
    void DrawModel() override;
    void DrawSecondPass() override;
    void CreateLinkedItems() override;
    void RefreshOccupiedVoxels() override;

    int GetCubeType() const;
    // The falling pose's counterpart of the idle and menu animations while
    // in the dropper; every other index as it is.
    int MapAnimation(int animation) const;
    // Makes the dropper on the ceiling above the cube, linked and recorded.
    CItemCubeDropper* CreateDropper();
    // Where a cube dropped from the dropper comes to rest: the first voxel
    // on the way down where an item stops it, and the quarter level in it.
    void FindLandingPoint();
    // Carries the dropper, as a recorded move, to the ceiling above the cube.
    void AlignDropperWithFacing();
    // The base drawing, but the picking pass sees the in-dropper model while
    // the cube waits in its dropper.
    void DrawCubeModel();
    void DrawDropPath();
    void DrawReflectionGuide();

    CItemCubeDropper* GetDropper() const { return m_pPartner; }
    bool IsInDropper() const { return m_bInDropper; }
    bool HasLanded() const { return m_bLanded; }
    const IntVector3D& GetLandingVoxel() const { return m_LandingVoxel; }
    float GetLandingLevel() const { return m_flLandingLevel; }

private:
    // Plays the rise into the dropper or the fall out of it, as the pose the
    // cube is in asks.
    void QueueDropperTransition();
    // One probe clashes with an item voxel of another item at the voxel.
    bool ProbeClashesAt(const IntVector3D& voxel, int level);

    bool m_bInDropper = false;
    IntVector3D m_LandingVoxel;
    float m_flLandingLevel = 0.0f;
    bool m_bLanded = false;
    // The central 2 x 2 columns of a voxel at each quarter height, as a
    // falling cube would fill them.
    ItemVoxel_t m_Probes[kCubeLandingLevels];
};

extern template class CItemPairEnd<CEditorItemBase, CItemCubeDropper>;
extern template class CItemPairSender<CEditorItemBase, CItemCubeDropper>;
extern template class CItemDropperOwner<CItemCubeDropper>;
