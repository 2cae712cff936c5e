// The catapult's landing target: placed and linked by its catapult, it hands
// its moves, drags, alignment and deletion on to it.
#pragma once

#include "cellwright/itemclasses/itemcatapult.h"

// The definition type of the catapult a copied target creates for itself.
constexpr const char* kCatapultItemType = "ITEM_CATAPULT";

// The target receives the pair's link from its catapult.
using CItemCatapultTargetEnd = CItemCatapultPairEnd<CItemPairReceiver<CEditorItemBase, CItemCatapult>>;

class CItemCatapultTarget : public CItemCatapultTargetEnd
{
public:
    CItemCatapultTarget();

    // A target may stand in goo; from a ceiling catapult it must stand
    // straight below, and on a wall it must not face the catapult's way.
    void UpdateErrorState() override;
    void OnDragStart() override;
    // Recomputes the catapult's launch; no sound.
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void OnPlaced() override;
    // Nothing for a ceiling target under a straight launch that tops out
    // below it; otherwise the plain instance.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void CopyStateFrom(CEditorItemBase* source) override;
    // The catapult holds the values the pair shares.
    void TakeValuesSharedWithPartner() override;

    // Creates a catapult on the target's voxel, linked and recorded, and
    // hands it to the user to drop.
    void CreateCatapult();
    // A target read without its catapult makes one straight out from its
    // face, facing it, with the alignment the target was read with.
    void MakeMissingPartners() override;

    CItemCatapult* GetCatapult() const { return m_pPartner; }

private:
    // The target stands straight out from the catapult's face, facing it.
    bool IsOnCatapultsFacingRay() const;
};

extern template class CItemPairEnd<CEditorItemBase, CItemCatapult>;
extern template class CItemPairReceiver<CEditorItemBase, CItemCatapult>;
extern template class CItemCatapultPairEnd<CItemPairReceiver<CEditorItemBase, CItemCatapult>>;
