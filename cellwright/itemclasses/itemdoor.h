// The doors every chamber has: an entrance and an exit, each a pair of a
// single-player and a cooperative door on one voxel, linked sender to
// receiver by a connection of the pair's type. One door of a pair is enabled
// at a time; the disabled one takes up no room, shows no errors and writes
// nothing into the map. Setting the coop flag property on a door (with
// notice) swaps the pair over and hands the standard connections across.
//
// A door's definition lists its interchangeable door styles first and the
// instances the class writes besides at the end of the list, which is where
// the class looks them up from.
#pragma once

#include <initializer_list>
#include <utility>

#include "cellwright/items/editoritembase.h"

struct CExportCounts;

class CItemBaseDoor : public CEditorItemBase
{
public:
    // Forgets the partner's way back here, so neither half can point at a
    // destroyed door.
    ~CItemBaseDoor() override;

    // A link of the pair's type makes its receiver this door's partner: this
    // is how a pair read from a chamber file finds itself.
    void AddOutputConnection(CEditorItemConnection* connection) override;
    bool HoldsPartner(const CEditorItemBase* item) const override { return item && item == m_pPartnerDoor; }
    // One link of the pair's type either way, with another door.
    int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const override;
    // Of the doors, only one of its partner type.
    bool IsOwnPartnerKind(const CEditorItemBase* item) const override;
    // A disabled door shows no error.
    void UpdateErrorState() override;
    // Picks the door style, or refuses a definition that lists too few
    // instances for the door (a message names its type).
    void OnCreated() override;
    bool IsFullyFormed() override;
    // Nothing while disabled.
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void SaveExtraKeys(KeyValues* node) override;
    // A stored style outside the definition's styles keeps the current one.
    void LoadExtraKeys(KeyValues* node) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void DrawModel() override;
    // Creates the disabled partner on this door's voxel and links it.
    void CreateLinkedItems() override;
    void RefreshOccupiedVoxels() override;
    void BuildConnectionPoints() override;

    // How many leading entries of the instance list are door styles.
    virtual int GetDoorStyleCount() = 0;
    // The instance written at the centre of the door's voxel.
    virtual int GetCenterInstanceIndex() = 0;
    virtual const char* GetPartnerDoorType() const = 0;
    // The arrival and departure scenery, written far outside the chamber.
    virtual void ExportRemoteInstances(CExportCounts& counts, CUtlText* output);

    // A random style for the door; returns it.
    int RandomizeDoorInstance();
    // Moves the standard connections and the open or locked start state over
    // to the partner door.
    void TransferConnectionsToPartner();

    int GetDoorInstanceID() const { return m_nDoorInstanceID; }
    CItemBaseDoor* GetPartnerDoor() const { return m_pPartnerDoor; }
    bool IsEnabled() const { return m_bEnabled; }

protected:
    // How many instances the definition lists.
    int GetInstanceCount() const;
    // 1 when the wall behind the door does not take quindle shots, else 0:
    // the centre instance for a plain wall follows the one for a quindleable
    // wall.
    int GetPlainWallOffset() const;
    // The door's own func_instance: the chosen style with the door's
    // variables and, under playerStartKey, whether the level skips the
    // player start (only while a compile ends in playing the chamber do the
    // doors keep it).
    void ExportDoorInstance(CExportCounts* counts, CUtlText* output, const char* playerStartKey) const;
    // One far-away instance: unnamed, with the fixed key-value lines given
    // as key and value pairs.
    void ExportRemoteInstance(int instance, std::initializer_list<std::pair<const char*, const char*>> lines,
                              CExportCounts& counts, CUtlText* output) const;

    int m_nDoorInstanceID = -1;
    CItemBaseDoor* m_pPartnerDoor = nullptr;
    bool m_bEnabled = true;

private:
    // The fewest instances a definition of this door may list.
    int GetRequiredInstanceCount() const;
};

// The single-player entrance: styles, two centre instances and three remote
// instances.
class CItemEntranceDoor : public CItemBaseDoor
{
public:
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    int GetDoorStyleCount() override;
    int GetCenterInstanceIndex() override;
    const char* GetPartnerDoorType() const override;
};

// The cooperative entrance: one style and two remote instances.
class CItemCoopEntranceDoor : public CItemBaseDoor
{
public:
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    int GetDoorStyleCount() override;
    int GetCenterInstanceIndex() override;
    const char* GetPartnerDoorType() const override;
    void ExportRemoteInstances(CExportCounts& counts, CUtlText* output) override;
};

// The text a door writes after "$no_player_start ": "0" while a compile
// ends in playing the chamber, "1" for a plain export or a publishing one.
const char* DoorPlayerStartSkipText();
