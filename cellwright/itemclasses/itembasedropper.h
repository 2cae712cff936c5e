// What the cube dropper and the paint dropper share, and each pairing's two
// ends. A dropper can be switched off instead of removed: a disabled dropper
// stays in the chamber, taking no room, showing no error and offering no
// connections, so that switching it on again brings it back where it was.
// Every dropper is paired with an item that owns it (a cube, a paint splat):
// the owner makes it, sends it the pair's link and takes it along when it is
// deleted.
#pragma once

#include "cellwright/itemclasses/itempair.h"
#include "cellwright/items/editoritembase.h"

class CItemBaseDropper : public CEditorItemBase
{
public:
    // Deleting an enabled dropper only disables it, as recorded steps: its
    // standard connections go and its enabled property becomes "0". While
    // undo or redo replays, a deletion is a real one.
    void SetDeleted(bool deleted) override;
    void RefreshOccupiedVoxels() override;
    void BuildConnectionPoints() override;
    void UpdateErrorState() override;
    // The enabled flag follows the property read from the file.
    void LoadExtraKeys(KeyValues* node) override;
    void CopyStateFrom(CEditorItemBase* source) override;

    bool IsEnabled() const { return m_bEnabled; }
    // Sets the flag alone; the property that normally drives it is left as
    // it is (the partner item uses this around its own deletion).
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    // The partner item that owns the dropper is being deleted: the dropper
    // goes too, for real rather than switched off, with its standard
    // connections, as recorded steps.
    void RecordRemovalWithPartner();

protected:
    bool m_bEnabled = true;
};

// The dropper's end of a pair: the owner's link comes in.
template <class Owner>
class CItemPairedDropper : public CItemPairReceiver<CItemBaseDropper, Owner>
{
protected:
    using CItemPairReceiver<CItemBaseDropper, Owner>::CItemPairReceiver;
};

// The owner's end of a pair: its link goes out to the dropper, and deleting
// the owner deletes the dropper for real.
template <class Dropper>
class CItemDropperOwner : public CItemPairSender<CEditorItemBase, Dropper>
{
public:
    void OnDeleted() override;
    // The dropper holds the values the pair shares.
    void TakeValuesSharedWithPartner() override;

protected:
    using CItemPairSender<CEditorItemBase, Dropper>::CItemPairSender;
};

// Defined out of the class as CItemPairEnd's members are, for the same reason.

template <class Dropper>
void CItemDropperOwner<Dropper>::TakeValuesSharedWithPartner()
{
    if (this->m_pPartner)
        this->TakeSharedValuesFrom(*this->m_pPartner);
}

template <class Dropper>
void CItemDropperOwner<Dropper>::OnDeleted()
{
    CEditorItemBase::OnDeleted();
    if (this->m_pPartner)
        this->m_pPartner->RecordRemovalWithPartner();
}
