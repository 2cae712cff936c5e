// The patch of gel on a chamber surface, the half of a paint pair the player
// places: it creates its paint dropper and sends the pair's connection to
// it. While the dropper is enabled the splat only marks where the gel lands;
// with the dropper disabled it writes itself into the map as paint that is
// there from the start.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/itemclasses/itempaintpair.h"

class CItemPaintDropper;

class CItemPaintSplat : public CItemPaintPairEnd<CItemDropperOwner<CItemPaintDropper>>
{
public:
    CItemPaintSplat();

    void PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    bool IsSpecialDropTarget(const IntVector3D& voxel, const IntVector3D& normal) override;
    // Only the placement bit and the launch-line bit.
    void UpdateErrorState() override;
    // The dropper comes back with the splat, enabled as the splat says.
    void OnRestored() override;
    void UpdateAnchorOffset() override;
    // A move makes an enabled dropper work out its launch again.
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void PrepareForExport() override;
    // Nothing while the dropper is enabled, which pours the gel.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    // Every property the dropper also carries is handed on to it.
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void DrawModel() override;
    void CreateLinkedItems() override;
    // A splat collides with nothing.
    void RefreshOccupiedVoxels() override;

    // Whether a splat on that face would lie on the launch line of its
    // enabled wall dropper as it stood when noted.
    bool IsOnDropperLine(const IntVector3D& voxel, const IntVector3D& normal) const;
    // Where the dropper belongs after the splat moved: while the splat is
    // dragged or placed, where it stood when its line still holds, else (for
    // a splat off the walls) on the surface opposite the splat; otherwise
    // where it stands now.
    void ComputeDropperTarget(IntVector3D& voxel, IntVector3D& normal) const;
    // Moves the dropper there as a recorded move.
    void MovePartnerDropper();

    CItemPaintDropper* GetDropper() const { return m_pPartner; }
    bool IsWallMounted() const { return m_UpVector.z == 0; }
    // The dropper's place as this splat last took note of it.
    void SetStoredDropperPlacement(const IntVector3D& voxel, const IntVector3D& up)
    {
        SetStoredPartnerPlacement(voxel, up);
    }
    const IntVector3D& GetStoredDropperVoxel() const { return m_StoredPartnerVoxel; }
    const IntVector3D& GetStoredDropperUp() const { return m_StoredPartnerUp; }

private:
    bool HasEnabledDropper() const;
};

extern template class CItemPairEnd<CEditorItemBase, CItemPaintDropper>;
extern template class CItemPairSender<CEditorItemBase, CItemPaintDropper>;
extern template class CItemDropperOwner<CItemPaintDropper>;
extern template class CItemPaintPairEnd<CItemDropperOwner<CItemPaintDropper>>;
