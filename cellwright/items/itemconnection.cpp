/*
 * Derives a connection's visibility from the items at its two ends and keeps an antline's route,
 * segments and signage ends. ResetRoute empties the route and marks it as needed again;
 * TranslateRoute instead shifts the segments and both ends by a voxel delta, leaving m_Route
 * alone.
 */
#include "cellwright/items/editoritemconnection.h"

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/itemhandle.h"

namespace {

// An end without an item counts as kConnectionShowAntline.
int VisibilityOf(const CEditorItemBase* item) { return item ? item->GetConnectionVisibility() : kConnectionShowAntline; }

void MoveCorners(QVector3D (&corners)[4], const QVector3D& delta)
{
    for (QVector3D& corner : corners)
        corner = corner + delta;
}

void MoveEnd(AntLineSignage_t& end, const IntVector3D& delta)
{
    const QVector3D offset = ToQVector3D(delta);
    MoveCorners(end.shapeCorners, offset);
    MoveCorners(end.indicatorCorners, offset);
    end.voxel = end.voxel + delta;
}

}  // namespace

CEditorItemConnection::~CEditorItemConnection() { LifeRecord_t::ObjectDestroyed(m_pLifeRecord); }

LifeRecord_t* CEditorItemConnection::AcquireLifeRecord() { return LifeRecord_t::Acquire(m_pLifeRecord, this); }

int CEditorItemConnection::GetVisibility() const
{
    const int sender = VisibilityOf(m_pSender);
    const int receiver = VisibilityOf(m_pReceiver);
    // The larger value wins, so the numeric order of the visibility constants matters.
    return sender > receiver ? sender : receiver;
}

void AntLineSignage_t::Reset()
{
    // The voxel and the corners keep their old values.
    shape = kSignageNoShape;
    indicator = kIndicatorNone;
    indicatorFace = -1;
    shapeFace = -1;
}

CEditorItemConnectionAntLine::CEditorItemConnectionAntLine() { ResetRoute(); }

void CEditorItemConnectionAntLine::ResetRoute()
{
    // m_Segments and both signage ends stay as they were.
    m_Route.RemoveAll();
    m_bNeedsRoute = true;
    m_bRouteDone = false;
    m_nReceiverGroup = 0;
}

void CEditorItemConnectionAntLine::TranslateRoute(const IntVector3D& delta)
{
    const QVector3D offset = ToQVector3D(delta);
    for (int i = 0; i < m_Segments.Count(); ++i)
    {
        m_Segments[i].start = m_Segments[i].start + offset;
        m_Segments[i].end = m_Segments[i].end + offset;
    }
    MoveEnd(m_SenderEnd, delta);
    MoveEnd(m_ReceiverEnd, delta);
}
