// What the paint splat and the paint dropper share beyond their pairing: each
// keeps a note of where its partner stood, taken as the link arrives, as a
// drag starts and ends and as a copy takes on its original's state. While
// one of them is dragged, the other is judged from where it last settled.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/itemclasses/itembasedropper.h"

template <class PairEnd>
class CItemPaintPairEnd : public PairEnd
{
public:
    void OnDragStart() override;
    void OnPlaced() override;
    void CopyStateFrom(CEditorItemBase* source) override;

protected:
    using PairEnd::PairEnd;

    void OnPartnerLinked() override { NotePartnerPlacement(); }
    // Notes where the partner stands now, when there is one.
    void NotePartnerPlacement();
    void SetStoredPartnerPlacement(const IntVector3D& voxel, const IntVector3D& up)
    {
        m_StoredPartnerVoxel = voxel;
        m_StoredPartnerUp = up;
    }

    IntVector3D m_StoredPartnerVoxel = IntVector3D(0, 0, 0);
    IntVector3D m_StoredPartnerUp = IntVector3D(0, 0, 1);
};

// Defined out of the class as CItemPairEnd's members are, for the same reason.

template <class PairEnd>
void CItemPaintPairEnd<PairEnd>::OnDragStart()
{
    PairEnd::OnDragStart();
    NotePartnerPlacement();
}

template <class PairEnd>
void CItemPaintPairEnd<PairEnd>::OnPlaced()
{
    PairEnd::OnPlaced();
    NotePartnerPlacement();
}

template <class PairEnd>
void CItemPaintPairEnd<PairEnd>::CopyStateFrom(CEditorItemBase* source)
{
    PairEnd::CopyStateFrom(source);
    NotePartnerPlacement();
}

template <class PairEnd>
void CItemPaintPairEnd<PairEnd>::NotePartnerPlacement()
{
    if (this->m_pPartner)
        SetStoredPartnerPlacement(this->m_pPartner->GetVoxelPosition(), this->m_pPartner->GetUpVector());
}
