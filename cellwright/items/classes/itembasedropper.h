// What the cube dropper and the paint dropper share: a dropper can be
// switched off instead of removed. A disabled dropper stays in the chamber,
// taking no room and offering no connections, so that switching it on again
// brings it back where it was.
#pragma once

#include "cellwright/items/base/editoritembase.h"

class CItemBaseDropper : public CEditorItemBase
{
public:
    // Deleting an enabled dropper only disables it, as recorded steps: its
    // standard connections go and its enabled property becomes "0".
    void SetDeleted(bool deleted) override;
    void RefreshOccupiedVoxels() override;
    void BuildConnectionPoints() override;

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
