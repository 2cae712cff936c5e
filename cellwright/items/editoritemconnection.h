// A link from a sending item to a receiving item, with its connection type
// (0 standard .. 8 tractor-beam polarity). Owned by the item manager, which
// creates every connection and moves it between its live and removed lists.
#pragma once

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CEditorItemBase;
struct CExportCounts;
struct LifeRecord_t;
struct ItemConnectionPoint_t;
struct ItemOverlay_t;
struct SurfacePathNode_t;

class CEditorItemConnection
{
public:
    CEditorItemConnection() = default;
    // An antline frees its route, segments and search buckets. Handles to the
    // connection answer null from then on.
    virtual ~CEditorItemConnection();
    CEditorItemConnection(const CEditorItemConnection&) = delete;
    CEditorItemConnection& operator=(const CEditorItemConnection&) = delete;

    // A plain connection has no route: it never searches, draws or exports.
    virtual void ResetRoute() {}
    virtual bool NeedsUpdate() { return false; }
    virtual void Update() {}
    virtual void Draw() {}
    virtual void Export(CExportCounts* /*counts*/, CUtlText* /*output*/) {}

    CEditorItemBase* GetSender() const { return m_pSender; }
    void SetSender(CEditorItemBase* item) { m_pSender = item; }
    CEditorItemBase* GetReceiver() const { return m_pReceiver; }
    void SetReceiver(CEditorItemBase* item) { m_pReceiver = item; }
    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }
    // Set while the connection sits in the item manager's removed list.
    bool IsRemoved() const { return m_bRemoved; }
    void SetRemoved(bool removed) { m_bRemoved = removed; }

    // How much of the connection is shown: the stronger hiding of its two
    // items wins (kConnectionShowAntline .. kConnectionShowNothing).
    int GetVisibility() const;

    // The record that handles to the connection share (CConnectionHandle),
    // made on the first request; the caller becomes one of its holders.
    LifeRecord_t* AcquireLifeRecord();

private:
    CEditorItemBase* m_pSender = nullptr;
    CEditorItemBase* m_pReceiver = nullptr;
    int m_nType = 0;
    bool m_bRemoved = false;
    LifeRecord_t* m_pLifeRecord = nullptr;
};

// One straight piece of antline on one face.
struct AntLineSegment_t
{
    QVector3D start;
    QVector3D end;
    int face = 0;  // orientation index of the face it lies on
    int kind = 0;  // kAntLineStraight or kAntLineTurn
};

constexpr int kAntLineStraight = 0;
constexpr int kAntLineTurn = 1;

// The signage panels at one end of an antline.
struct AntLineSignage_t
{
    int shape = 10;     // a signage shape 0..9, kSignageNoShape for none
    int indicator = 2;  // kIndicatorCheckBox, kIndicatorTimer or kIndicatorNone
    IntVector3D voxel;
    int indicatorFace = -1;  // orientation index, -1 for none
    int shapeFace = -1;
    QVector3D shapeCorners[4];
    QVector3D indicatorCorners[4];

    // No shape, no indicator, on no face; voxel and corners stay.
    void Reset();
    // Places the panels at the connection point: the indicator on the
    // point's face, the shape a little further out (climbing a wall or
    // folding over an edge there), or the shape alone without indicator.
    void Setup(int shapeIndex, int indicatorStyle, const ItemConnectionPoint_t& point);
    void Draw() const;
};

constexpr int kSignageNoShape = 10;
constexpr int kIndicatorCheckBox = 0;
constexpr int kIndicatorTimer = 1;
constexpr int kIndicatorNone = 2;

// A connection of the standard or polarity type, shown as an antline routed
// along the chamber's walls. The route and signage are derived data: never
// saved, and thrown away whenever the chamber or the connection points change.
class CEditorItemConnectionAntLine : public CEditorItemConnection
{
public:
    CEditorItemConnectionAntLine();

    // Starts a new route search; the last segments stay drawn until the
    // search replaces them.
    void ResetRoute() override;
    // Until the search has ended, with or without a route.
    bool NeedsUpdate() override { return !m_bRouteDone; }
    // One time slice of the route search.
    void Update() override;
    // The route search to its end at once, without the frame's budget, as
    // the slices of the coming frames would end it; nothing while the
    // chamber's surface graph is unfinished.
    void FinishSearch();
    void Draw() override;
    // The drawn segments as indicator-light overlays and both ends' shapes.
    void Export(CExportCounts* counts, CUtlText* output) override;

    // Moves the drawn segments, both ends' panels and both end voxels.
    void TranslateRoute(const IntVector3D& delta);
    void SetHighlighted(bool highlighted) { m_bHighlighted = highlighted; }
    bool IsHighlighted() const { return m_bHighlighted; }

    const CUtlDynArray<AntLineSegment_t>& GetRoute() const { return m_Route; }
    const CUtlDynArray<AntLineSegment_t>& GetSegments() const { return m_Segments; }
    bool NeedsRoute() const { return m_bNeedsRoute; }
    bool IsRouteDone() const { return m_bRouteDone; }
    int GetReceiverGroup() const { return m_nReceiverGroup; }
    const AntLineSignage_t& GetSenderEnd() const { return m_SenderEnd; }
    const AntLineSignage_t& GetReceiverEnd() const { return m_ReceiverEnd; }

    // What the receiver end shows: a check box where the receiver needs
    // several inputs or is an exit door, a timer for a timed sender, or
    // nothing (kIndicatorCheckBox, kIndicatorTimer, kIndicatorNone).
    int ComputeIndicatorStyle() const;
    int GetIndicatorStyle() const { return m_ReceiverEnd.indicator; }
    // For the map export: a new indicator-panel item standing for the
    // receiver end's check box or timer; null when that end shows none or
    // the item cannot be created. The export removes it again.
    CEditorItemBase* CreateIndicatorPanelItem();
    // The pieces of the map export's Export, which the map export library
    // above defines: one route segment as an indicator-light overlay, and
    // one end's shape as an overlay (none when the end shows no shape), each
    // under the target name given.
    void ExportSegment(const AntLineSegment_t& segment, const CUtlText& name, CExportCounts& counts,
                       CUtlText* output) const;
    void ExportSignage(const AntLineSignage_t& end, const CUtlText& name, CExportCounts& counts,
                       CUtlText* output) const;

protected:
    // The route search, spread over frames by Update.
    void StartRoute();
    void SearchStep();
    void FinishRoute();
    void BuildSegments();

private:
    enum SearchPacing
    {
        kWithinFrameBudget,
        kToTheEnd,
    };
    void AdvanceSearch(SearchPacing pacing);
    void AddRouteSegment(const QVector3D& first, const QVector3D& second, int face, int kind);
    void PushOpenNode(SurfacePathNode_t* node);
    bool AddSenderStarts();
    bool AddReceiverGoals();
    bool IsOutcomeSettled();
    bool AreOpenNodesAtTheirDistances() const;
    void SettleWithoutRoute();
    void TryNextReceiverGroup();
    void FallBackToSignage();
    void EmitRouteSegments(SurfacePathNode_t* start, const ItemConnectionPoint_t* receiverPoint);

    void DrawSegment(const AntLineSegment_t& segment, const ColorRGBA& colour) const;

protected:
    CUtlDynArray<AntLineSegment_t> m_Route;     // written by the search, receiver end first
    CUtlDynArray<AntLineSegment_t> m_Segments;  // the route as last found, drawn and exported
    bool m_bNeedsRoute = true;
    bool m_bRouteDone = false;
    int m_nReceiverGroup = 0;  // the receiver's connection-point group aimed at
    int m_nCurrentBucket = 0;
    // One bucket of surface nodes per search distance 0, 1, 2 ...
    CUtlDynArray<CUtlDynArray<SurfacePathNode_t*>> m_OpenList;
    // The nodes under the second ends of the sender's first group of usable
    // points, which the pick is made among once one is reached; whether the
    // search may end as soon as its outcome cannot change; the bucket last
    // checked for that.
    CUtlDynArray<SurfacePathNode_t*> m_FirstGroupEnds;
    bool m_bMaySettleEarly = false;
    int m_nSettleCheckedBucket = -1;
    bool m_bHighlighted = false;
    AntLineSignage_t m_SenderEnd;
    AntLineSignage_t m_ReceiverEnd;
};

// The neighbour index 0..3 (+U, +V, -U, -V of the node's face) that lies in
// the direction of the orientation; -1 when none does.
int GetNodeNeighbourIndex(const SurfacePathNode_t* node, int orientation);
// Whether a route may step from one node to the next without running along
// a route laid before it.
bool CanRouteStep(const IntVector3D& step, const SurfacePathNode_t* from, const SurfacePathNode_t* to);
