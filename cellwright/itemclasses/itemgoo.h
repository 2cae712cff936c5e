// Goo: a pool of deadly liquid dropped into a pit. The pool is not part of
// the item but the goo state of the chamber's cells, which every goo item
// keeps in step with all goo items of the chamber.
#pragma once

#include "cellwright/items/editoritembase.h"

class CItemGoo : public CEditorItemBase
{
public:
    // Repairing or breaking the item starts or stops its flood.
    void UpdateErrorState() override;
    // A new item floods at once, before anything checks where it stands.
    void OnCreated() override;
    void OnDeleted() override;
    void OnRestored() override;
    void UpdateAnchorOffset() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void DrawModel() override;
    // The pool's surface model, which a click cannot drag away.
    void DrawSecondPass() override;

    // Clears the chamber's goo and floods it again from every goo item with
    // no blocking errors; without includeSelf this item is left out.
    void RefreshAllGoo(bool includeSelf);

private:
    void DrawGooModel(int model, int renderName);
};
