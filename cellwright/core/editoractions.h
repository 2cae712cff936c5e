// Undoable changes. Code that changes the chamber, its items or the view
// describes the change completely in an action object and hands it to the
// undo manager, which performs it and can later undo and redo it. No action
// owns what it refers to, and no action's destructor touches it.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/voxelselection.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CBatchActions;

// Batch types; 0 stands for an action that is not a batch.
enum
{
    DEFAULT_BATCH = 1,
    EXTRUSION_BATCH = 2,
};

class IEditorAction
{
public:
    IEditorAction() = default;
    IEditorAction(const IEditorAction&) = delete;
    IEditorAction& operator=(const IEditorAction&) = delete;
    virtual ~IEditorAction() = default;

    // Performs the change, or performs it again after an undo.
    virtual void Do() = 0;
    virtual void Undo() = 0;
    // The action's name, for debug listings.
    virtual CUtlText GetName() const = 0;
    virtual int GetBatchType() const { return 0; }
    virtual void SetParent(CBatchActions* parent, int index)
    {
        m_pParent = parent;
        m_nIndexInParent = index;
    }
    // Whether performing the action changes anything; the manager drops
    // actions without effect.
    virtual bool HasEffect() const = 0;
    // Called before the manager deletes an entry of its history.
    virtual void OnDiscard() = 0;
    // Changes only the view (selection box, item selection): such history
    // entries never mark the chamber modified.
    virtual bool IsViewOnly() const { return false; }

    CBatchActions* GetParent() const { return m_pParent; }
    int GetIndexInParent() const { return m_nIndexInParent; }

private:
    CBatchActions* m_pParent = nullptr;
    int m_nIndexInParent = 0;
};

// Actions done and undone as one: children are done first to last and
// undone last to first. Owns its children.
class CBatchActions : public IEditorAction
{
public:
    explicit CBatchActions(int type) : m_nType(type) {}
    ~CBatchActions() override;

    void AddChild(IEditorAction* action);
    // Null for an index out of range.
    IEditorAction* GetChild(int index) const;
    int GetChildCount() const { return m_Children.Count(); }
    // Deletes the child and closes the gap; out of range does nothing.
    void RemoveChild(int index);

    void Do() override;
    void Undo() override;
    CUtlText GetName() const override;
    int GetBatchType() const override { return m_nType; }
    bool HasEffect() const override { return !m_Children.IsEmpty(); }
    void OnDiscard() override {}
    // True until a child that is not view-only was added.
    bool IsViewOnly() const override { return m_bViewOnly; }

private:
    CUtlDynArray<IEditorAction*> m_Children;
    bool m_bViewOnly = true;
    int m_nType;
};

// Makes a voxel solid or open. Recorded only when that changes the voxel,
// so that undo writes the opposite.
class CSetSolid : public IEditorAction
{
public:
    CSetSolid(bool solid, const IntVector3D& voxel) : m_bSolid(solid), m_Voxel(voxel) {}

    void Do() override { Apply(m_bSolid); }
    void Undo() override { Apply(!m_bSolid); }
    CUtlText GetName() const override { return "CSetSolid"; }
    bool HasEffect() const override { return true; }
    void OnDiscard() override {}

private:
    void Apply(bool solid) const;

    bool m_bSolid;
    IntVector3D m_Voxel;
};

// Sets whether a wall (voxel and face 0..5) accepts quindle shots.
class CSetQuindleable : public IEditorAction
{
public:
    // Has an effect only when the value differs from the wall's flag now.
    CSetQuindleable(bool value, const IntVector3D& voxel, int face);

    void Do() override { Apply(m_bValue); }
    void Undo() override { Apply(!m_bValue); }
    CUtlText GetName() const override { return "CSetQuindleable"; }
    bool HasEffect() const override { return m_bDiffers; }
    void OnDiscard() override {}

private:
    // Writes the flag and tells the item standing at the voxel.
    void Apply(bool value) const;

    bool m_bValue;
    IntVector3D m_Voxel;
    int m_nFace;
    bool m_bDiffers;
};

// Resizes the chamber. Both sizes are kept, so that undo restores the old
// size also when the new one was clamped to the chamber's limits.
class CSetChamberSize : public IEditorAction
{
public:
    explicit CSetChamberSize(const IntVector3D& newSize);

    void Do() override;
    void Undo() override;
    CUtlText GetName() const override { return "CSetChamberSize"; }
    bool HasEffect() const override { return true; }
    void OnDiscard() override {}

private:
    IntVector3D m_OldSize;
    IntVector3D m_NewSize;
};

// Moves the corners of the chamber's selection.
class CMoveCarat : public IEditorAction
{
public:
    CMoveCarat(const SelectionCorner_t& oldStart, const SelectionCorner_t& oldEnd, const SelectionCorner_t& newStart,
               const SelectionCorner_t& newEnd)
        : m_OldStart(oldStart), m_OldEnd(oldEnd), m_NewStart(newStart), m_NewEnd(newEnd)
    {
    }

    void Do() override { Apply(m_NewStart, m_NewEnd); }
    void Undo() override { Apply(m_OldStart, m_OldEnd); }
    CUtlText GetName() const override { return "CMoveCarat"; }
    bool HasEffect() const override { return m_OldStart != m_NewStart || m_OldEnd != m_NewEnd; }
    void OnDiscard() override {}
    bool IsViewOnly() const override { return true; }

private:
    static void Apply(const SelectionCorner_t& start, const SelectionCorner_t& end);

    SelectionCorner_t m_OldStart;
    SelectionCorner_t m_OldEnd;
    SelectionCorner_t m_NewStart;
    SelectionCorner_t m_NewEnd;
};

// Moves the point the main camera orbits.
class CMoveCamera : public IEditorAction
{
public:
    CMoveCamera(const QVector3D& oldTarget, const QVector3D& newTarget) : m_OldTarget(oldTarget), m_NewTarget(newTarget)
    {
    }

    void Do() override { Apply(m_NewTarget); }
    void Undo() override { Apply(m_OldTarget); }
    CUtlText GetName() const override { return "CMoveWorld"; }
    // Moves of at most 0.01 on every axis do not count.
    bool HasEffect() const override;
    void OnDiscard() override {}

private:
    static void Apply(const QVector3D& target);

    QVector3D m_OldTarget;
    QVector3D m_NewTarget;
};

// A widget function handed to an undoable toggle: called with 0 both to do
// and to undo, it flips the widget state it belongs to.
typedef void (*UIToggleCallback)(int);

// Flips a widget state: the callback is called with 0 both to do and to undo.
class CToggleUIItem : public IEditorAction
{
public:
    explicit CToggleUIItem(UIToggleCallback callback) : m_pCallback(callback) {}

    void Do() override { Toggle(); }
    void Undo() override { Toggle(); }
    CUtlText GetName() const override { return "CToggleUIItem"; }
    bool HasEffect() const override { return true; }
    void OnDiscard() override {}

private:
    void Toggle() const
    {
        if (m_pCallback)
            m_pCallback(0);
    }

    UIToggleCallback m_pCallback;
};
