// The stairs: a floor panel that deploys into steps. It shows the deployed
// or the retracted model by its start state, which follows its inputs, and
// while retracted it leaves its voxels to physics objects.
#pragma once

#include "cellwright/items/editoritembase.h"

// The subtype's model entries.
constexpr int kStairsModelDeployed = 0;
constexpr int kStairsModelRetracted = 1;

class CItemStairs : public CEditorItemBase
{
public:
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    // The voxels a physics object may share follow the start state, however
    // it changed: by an input, the menu, undo or redo.
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void DrawModel() override;
    // The definition's voxels; while retracted they let physics objects in.
    void RefreshOccupiedVoxels() override;

    bool IsDeployed() const;
};
