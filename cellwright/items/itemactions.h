// Undoable changes of placed items. An action refers to its item or
// connection by handle and never owns it: the item manager keeps removed items alive so that undo
// can bring the same object back, and an item destroyed outside the history
// leaves the actions that name it doing nothing.
#pragma once

#include "cellwright/core/editoractions.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/items/itemhandle.h"

class CEditorItemBase;
class CEditorItemConnection;
class CEditorItemConnectionAntLine;

// Adds an item to the chamber or removes it. A removed item is kept in the
// item manager's removed list, so that undo restores the same object.
class CAddObject : public IEditorAction
{
public:
    // Keeps the item and copies its type name, voxel and angles.
    CAddObject(bool add, CEditorItemBase* item);
    // Keeps no item: adding creates one of the type at the voxel, or at the
    // chamber's centre for the voxel (-1, -1, -1).
    CAddObject(bool add, const CUtlText& typeName, const IntVector3D& voxel, const IntVector3D& angles);

    void Do() override;
    void Undo() override;
    CUtlText GetName() const override { return "CAddObject"; }
    // Removing an item that is already removed changes nothing.
    bool HasEffect() const override;
    // Destroys the item for good when it is removed.
    void OnDiscard() override;

private:
    // Brings the item back, or creates it when the action keeps none.
    void AddItem();
    void RemoveItem();
    // The item an add without one creates, or null.
    CEditorItemBase* CreateItem() const;

    CUtlText m_TypeName;
    IntVector3D m_Voxel;
    IntVector3D m_Angles;
    CItemHandle m_Item;
    bool m_bAdd;
    // The item refused the removal when it was first done: what it recorded
    // instead replays on its own, and replaying the removal would now find
    // the item willing and delete it.
    bool m_bRefused = false;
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
    // Destroying an item destroys its live connections: once either item is
    // gone, the connection may be too, and is left alone.
    bool BothItemsLive() const { return m_Sender.Get() && m_Receiver.Get(); }

    CItemHandle m_Sender;
    CItemHandle m_Receiver;
    CConnectionHandle m_Connection;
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

    CItemHandle m_Item;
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
    bool HasEffect() const override { return m_Item.Get() && m_nOldState != m_nNewState; }
    void OnDiscard() override {}
    bool IsViewOnly() const override { return true; }

private:
    // Sets the state; the item becomes current when it reaches state 2 and
    // stops being current when it leaves it.
    void Apply(int state, int leftState) const;

    CItemHandle m_Item;
    int m_nOldState = 0;
    int m_nNewState = 0;
};

// Sets the value text of one item property.
class CSetItemProperty : public IEditorAction
{
public:
    CSetItemProperty(CEditorItemBase* item, int property, const CUtlText& newValue);

    void Do() override { Apply(m_NewValue); }
    void Undo() override { Apply(m_OldValue); }
    CUtlText GetName() const override { return "CSetItemProperty"; }
    bool HasEffect() const override { return !m_OldValue.IsEqual(m_NewValue); }
    void OnDiscard() override {}

private:
    void Apply(const CUtlText& value) const;

    CItemHandle m_Item;
    int m_nProperty;
    CUtlText m_OldValue;
    CUtlText m_NewValue;
};

// Switches an item to another definition.
class CTransmuteItem : public IEditorAction
{
public:
    CTransmuteItem(CEditorItemBase* item, const CUtlText& newTypeName);

    void Do() override { Apply(m_NewTypeName); }
    void Undo() override { Apply(m_OldTypeName); }
    CUtlText GetName() const override { return "CTransmuteItem"; }
    bool HasEffect() const override { return !m_OldTypeName.IsEqual(m_NewTypeName); }
    void OnDiscard() override {}

private:
    void Apply(const CUtlText& typeName) const;

    CItemHandle m_Item;
    CUtlText m_OldTypeName;
    CUtlText m_NewTypeName;
};

// An integer setting of an item, from an old to a new value; without effect
// when the two are equal.
class CItemIntSetting : public IEditorAction
{
public:
    void Do() override { Apply(m_nNewValue); }
    void Undo() override { Apply(m_nOldValue); }
    bool HasEffect() const override { return m_nOldValue != m_nNewValue; }
    void OnDiscard() override {}

protected:
    CItemIntSetting(CEditorItemBase* item, int oldValue, int newValue)
        : m_Item(item), m_nOldValue(oldValue), m_nNewValue(newValue)
    {
    }
    virtual void Apply(int value) const = 0;

    CItemHandle m_Item;

private:
    int m_nOldValue;
    int m_nNewValue;
};

// Picks an item's handle position. A turning handle turns the item from
// where it stands, so undo and redo put back the placement each side had
// rather than turning it once more.
class CSetConfig : public CItemIntSetting
{
public:
    CSetConfig(CEditorItemBase* item, int newValue);
    CUtlText GetName() const override { return "CSetConfig"; }
    void Do() override;
    void Undo() override;

private:
    struct Placement
    {
        QVector3D offset;
        IntVector3D angles;
    };
    void Apply(int value) const override;
    void Restore(const Placement& placement) const;

    Placement m_Before;
    Placement m_After;
    bool m_bAfterKnown = false;
};

// Shows or hides an item's connections; the antline routes follow.
class CSetConnectionVisibility : public CItemIntSetting
{
public:
    CSetConnectionVisibility(CEditorItemBase* item, int newValue);
    CUtlText GetName() const override { return "CSetConnectionVisibility"; }

private:
    void Apply(int value) const override;
};

// Moves an antline's route along with the items it joins.
class CMoveAntLine : public IEditorAction
{
public:
    CMoveAntLine(CEditorItemConnectionAntLine* connection, const IntVector3D& offset);

    void Do() override { Apply(m_Offset); }
    void Undo() override { Apply(-m_Offset); }
    CUtlText GetName() const override { return "CMoveConnection"; }
    bool HasEffect() const override { return true; }
    void OnDiscard() override {}

private:
    void Apply(const IntVector3D& offset) const;

    CConnectionHandle m_Connection;  // an antline
    IntVector3D m_Offset;
};
