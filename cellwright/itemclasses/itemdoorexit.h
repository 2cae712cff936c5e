// The exit doors. Buttons and other senders open them: a door starts open
// (the cooperative door unlocked) until its first standard input arrives.
// The single-player exit door puts a running-figure sign and an arrow sign
// on two free connection points of one group on the wall beside it; the
// cooperative one shows two fixed coloured signs in the editor only.
#pragma once

#include "cellwright/itemclasses/itemdoor.h"

class CItemExitDoorBase : public CItemBaseDoor
{
public:
    CItemExitDoorBase();

    // The signs are chosen again after any of these.
    void UpdateAnchorOffset() override;
    void InvalidateOccupiedVoxels() override;
    void OccupyConnectionPoint(CEditorItemConnection* occupant, int group, int index) override;
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    // The open or closed door by its start state, then the signs.
    void DrawModel() override;
    int GetCenterInstanceIndex() override;

    virtual void DrawExitSignage();
    virtual void ExportExitSignage(CExportCounts& counts, CUtlText* output);

    // Every standard input's antline has finished its route search (true
    // without any): until then an antline may still claim a point.
    bool AreInputRoutesComplete() const;
    // Picks the two sign points again when they are out of date and the
    // routes are done.
    void UpdateSignagePlacement();

    // A point with group id -1 carries no sign.
    const ItemConnectionPoint_t& GetFigureSign() const { return m_SignA; }
    const ItemConnectionPoint_t& GetArrowSign() const { return m_SignB; }
    bool IsSignageDirty() const { return m_bSignageDirty; }

private:
    bool m_bSignageDirty = true;
    ItemConnectionPoint_t m_SignA;
    ItemConnectionPoint_t m_SignB;
};

class CItemExitDoor : public CItemExitDoorBase
{
public:
    // The first standard input closes the door at the start; without any it
    // starts open again. Connections read from a chamber file change nothing.
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    int GetDoorStyleCount() override;
    const char* GetPartnerDoorType() const override;
};

class CItemCoopExitDoor : public CItemExitDoorBase
{
public:
    // The first standard input locks the door at the start; without any it
    // starts unlocked again.
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    int GetDoorStyleCount() override;
    const char* GetPartnerDoorType() const override;
    void DrawExitSignage() override;
    // The cooperative signs are the editor's only.
    void ExportExitSignage(CExportCounts& counts, CUtlText* output) override;
};

// The orange and the blue cooperative signs in front of the item's door.
void DrawCoopExitSignage(const CEditorItemBase& item);
