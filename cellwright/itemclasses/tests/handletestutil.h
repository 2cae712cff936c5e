// Test support for the items whose handles slide along an axis.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"

// An action whose undo re-anchors the item, as a chamber edit being undone
// does, so a test can see what a re-anchor does while undo replays.
class CReanchorOnReplay : public IEditorAction
{
public:
    explicit CReanchorOnReplay(CEditorItemBase* item) : m_pItem(item) {}
    void Do() override {}
    void Undo() override { m_pItem->UpdateAnchorOffset(); }
    CUtlText GetName() const override { return "CReanchorOnReplay"; }
    bool HasEffect() const override { return true; }
    void OnDiscard() override {}

private:
    CEditorItemBase* m_pItem;
};

// Runs each step as its own undo step, then undoes them all and redoes them
// all, expecting take() to give back after each the state it gave after the
// matching step. Returns the states, the one before the first step first.
template <typename State>
std::vector<State> ExpectScriptUndoesAndRedoes(const std::vector<std::function<void()>>& steps,
                                               const std::function<State()>& take)
{
    CEditorActionManager& history = *CEditorActionManager::GetInstance();
    history.Clear();
    std::vector<State> states{take()};
    for (const std::function<void()>& step : steps)
    {
        step();
        states.push_back(take());
    }
    for (size_t i = states.size() - 1; i > 0; --i)
    {
        history.Undo();
        EXPECT_TRUE(take() == states[i - 1]) << "undo to step " << i - 1;
    }
    for (size_t i = 1; i < states.size(); ++i)
    {
        history.Redo();
        EXPECT_TRUE(take() == states[i]) << "redo to step " << i;
    }
    return states;
}

// Moves the item onto the voxel, facing forward with the given up, as one
// recorded and closed undo step.
inline void Place(CEditorItemBase* item, const IntVector3D& voxel, const IntVector3D& forward, const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    CMoveObject* move = new CMoveObject(item, true);
    move->SetEndState(voxel, QVector3D(), angles);
    CEditorActionManager& history = *CEditorActionManager::GetInstance();
    history.RecordAction(move);
    history.FlushBatches();
}

// An item of the definition from the palette, its addition recorded, dropped
// at the voxel and placed; null (with a failure) when the class is not Item.
template <typename Item>
Item* AddPlacedFromPalette(const char* definition, const IntVector3D& voxel, const IntVector3D& forward,
                           const IntVector3D& up)
{
    CEditorItemBase* created =
        g_EditorItemFactory.CreateItemFromPalette(g_EditorItemFactory.FindItemDefinitionIndex(definition), 0, voxel);
    auto* item = dynamic_cast<Item*>(created);
    EXPECT_NE(item, nullptr) << definition;
    CEditorActionManager& history = *CEditorActionManager::GetInstance();
    history.RecordAction(new CAddObject(true, item));
    Place(item, voxel, forward, up);
    item->SetPlaced(true);
    history.FlushBatches();
    return item;
}
