// Undoable changes of placed items. An action refers to its item by pointer
// and never owns it: the item manager keeps removed items alive so that undo
// can bring the same object back.
#pragma once

#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorvector.h"

class CEditorItemBase;
class CEditorItemConnection;

// Adds an item to the chamber or removes it. A removed item is kept in the
// item manager's removed list, so that undo restores the same object.
class CAddObject : public IEditorAction
{
public:
    // Keeps the item and copies its type name, voxel and angles.
    CAddObject(bool add, CEditorItemBase* item);

    void Do() override;
    void Undo() override;
    CUtlText GetName() const override { return "CAddObject"; }
    // Removing an item that is already removed changes nothing.
    bool HasEffect() const override;
    // Destroys the item for good when it is removed.
    void OnDiscard() override;

private:
    void Apply(bool add) const;

    CUtlText m_TypeName;
    IntVector3D m_Voxel;
    IntVector3D m_Angles;
    CEditorItemBase* m_pItem;
    bool m_bAdd;
};

// Adds a connection between two items or removes it; a removed connection
// waits in the item manager's removed list.
class CPlaceConnection : public IEditorAction
{
public:
    CPlaceConnection(CEditorItemConnection* connection, bool add);

    void Do() override { Apply(m_bAdd); }
    void Undo() override { Apply(!m_bAdd); }
    CUtlText GetName() const override { return "CPlaceConnection"; }
    bool HasEffect() const override { return true; }
    // Destroys the connection for good when it is removed.
    void OnDiscard() override;

private:
    void Apply(bool add) const;

    CEditorItemBase* m_pSender;
    CEditorItemBase* m_pReceiver;
    CEditorItemConnection* m_pConnection;
    bool m_bAdd;
};

// Moves and turns an item. Build it before moving the item (it captures the
// start), then set the end and record it; an action without effect is
// dropped by whoever holds it, never by the action itself.
class CMoveObject : public IEditorAction
{
public:
    CMoveObject(CEditorItemBase* item, bool notify);

    void Do() override;
    void Undo() override;
    CUtlText GetName() const override;
    // The angles or the voxel differ, or the offset by more than 0.01 on some axis.
    bool HasEffect() const override;
    void OnDiscard() override {}

    // The item's current placement as the start.
    void CaptureStart();
    // Stores the end placement; answers whether the move now has an effect
    // (false for a null item). A move without effect stays alive and
    // harmless: re-placing the item where it is. The holder decides whether
    // to drop it.
    bool SetEndState(const IntVector3D& voxel, const QVector3D& offset, const IntVector3D& angles);
    // The item's current placement as the end.
    bool CaptureEnd();

private:
    void Place(const IntVector3D& voxel, const QVector3D& offset, const IntVector3D& angles,
               const IntVector3D& fromVoxel, const QVector3D& fromOffset, const IntVector3D& fromAngles) const;

    CEditorItemBase* m_pItem;
    IntVector3D m_StartAngles;
    IntVector3D m_EndAngles;
    IntVector3D m_StartVoxel;
    QVector3D m_StartOffset;
    IntVector3D m_EndVoxel;
    QVector3D m_EndOffset;
    bool m_bNotify;
};

// Changes an item's selection state (0 none, 2 selected, 3 marked) and with
// it the item manager's current item.
class CSelectItem : public IEditorAction
{
public:
    CSelectItem(CEditorItemBase* item, int newState);

    void Do() override;
    void Undo() override;
    CUtlText GetName() const override { return "CSelectItem"; }
    bool HasEffect() const override { return m_pItem && m_nOldState != m_nNewState; }
    void OnDiscard() override {}
    bool IsViewOnly() const override { return true; }

private:
    // Sets the state; the item becomes current when it reaches state 2 and
    // stops being current when it leaves it.
    void Apply(int state, int leftState) const;

    CEditorItemBase* m_pItem;
    int m_nOldState = 0;
    int m_nNewState = 0;
};
