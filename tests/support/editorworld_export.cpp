// The test helper that gives an antline's receiver end a check box without
// a route search.
#include "cellwright/core/orientation.h"
#include "cellwright/items/base/editoritembase.h"
#include "cellwright/items/base/editoritemconnection.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "tests/support/editorworld.h"

namespace {

// Reaches the receiver end a route search would set up.
struct ReceiverEndAccess : CEditorItemConnectionAntLine
{
    static AntLineSignage_t& Of(CEditorItemConnectionAntLine& antline)
    {
        return antline.*(&ReceiverEndAccess::m_ReceiverEnd);
    }
};

}  // namespace

namespace editorworld {

void SetIndicatorPanel(CEditorItemConnection* connection, bool panel)
{
    CEditorItemConnectionAntLine* antline = dynamic_cast<CEditorItemConnectionAntLine*>(connection);
    if (!antline || !antline->GetReceiver())
        return;
    AntLineSignage_t& end = ReceiverEndAccess::Of(*antline);
    end.Reset();
    if (!panel)
        return;
    ItemConnectionPoint_t point;
    point.voxel = antline->GetReceiver()->GetVoxelPosition();
    point.face = OrientationFromNormal(IntVector3D(0, 0, 1));
    point.direction = IntVector3D(1, 0, 0);
    point.position = VoxelFaceCenterForOrientation(point.voxel, point.face);
    point.signagePosition = point.position;
    end.Setup(kSignageNoShape, kIndicatorCheckBox, point);
}

}  // namespace editorworld
