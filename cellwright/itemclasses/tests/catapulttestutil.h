// What the catapult tests share: the faces items stand on and their angles,
// and how an undo snapshot describes an item.
#pragma once

#include <string>

#include "cellwright/core/editorvector.h"
#include "cellwright/core/orientation.h"
#include "cellwright/itemclasses/itemcatapult.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/itemtables.h"
#include "foundation/strtools.h"

namespace catapulttest {

const IntVector3D kFloor(0, 0, 1);
const IntVector3D kCeiling(0, 0, -1);
const IntVector3D kEast(1, 0, 0);
const IntVector3D kNorth(0, 1, 0);

// A forward axis that lies in the face with that normal.
inline IntVector3D ForwardOn(const IntVector3D& up) { return up.z != 0 ? kEast : IntVector3D(0, 0, 1); }

inline IntVector3D AnglesFor(const IntVector3D& forward, const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    return angles;
}

// What a snapshot holds of one item: its type, placement, properties, links
// and, for a catapult, its arc height.
inline std::string DescribeItem(CEditorItemBase* item)
{
    std::string text = std::string(item->GetTypeName().Text()) + " at " +
                       IntVector3DToText(item->GetVoxelPosition()).Text() + " " +
                       IntVector3DToText(item->GetAngles()).Text();
    for (int property = 0; property < ITEM_PROPERTY_COUNT; ++property)
    {
        const CUtlText* value = item->GetPropertyMap().Find(property);
        if (!value)
            continue;
        text += " p" + std::to_string(property) + "=" + value->Text();
    }
    for (int i = 0; i < item->GetOutputConnections().Count(); ++i)
    {
        const CEditorItemConnection* link = item->GetOutputConnections()[i];
        text += " link" + std::to_string(link->GetType()) + " to " +
                IntVector3DToText(link->GetReceiver()->GetVoxelPosition()).Text();
    }
    if (const auto* catapult = dynamic_cast<const CItemCatapult*>(item))
    {
        CUtlText height;
        height.AssignFormatted(" arc %g", catapult->GetArcHeight());
        text += height.Text();
    }
    return text;
}

}  // namespace catapulttest
