// What the host's picking reports under the mouse, built by the tests that
// play clicks and drags on chamber faces and items through the entry object.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/items/editoritembase.h"
#include "tests/support/editorworld.h"

namespace pickhits {

using Hit = editorworld::PickHit;

// A face of a voxel, as a surface pick names it.
struct Face
{
    IntVector3D voxel;
    int face = ORIENTATION_FLOOR;
};

inline Hit SurfaceHit(const Face& face)
{
    return Hit{{RENDER_NAME_SURFACE, unsigned(face.face), unsigned(face.voxel.x), unsigned(face.voxel.y),
                unsigned(face.voxel.z), 0, 0xFFFFFFFFu}};
}

// A barrier, a hazard field or a fizzler is picked by a model that a click
// selects but does not drag; every other item, handles and targets too, by
// one that drags.
inline Hit ModelHit(const CEditorItemBase* item)
{
    const CUtlText& type = item->GetTypeName();
    const bool fixed = type.EqualsCString("ITEM_BARRIER") || type.EqualsCString("ITEM_BARRIER_HAZARD") ||
                       type.EqualsCString("ITEM_FIZZLER");
    return Hit{{unsigned(fixed ? RENDER_NAME_NO_MOVE_MODEL : RENDER_NAME_MODEL), unsigned(item->GetID())}};
}

}  // namespace pickhits
