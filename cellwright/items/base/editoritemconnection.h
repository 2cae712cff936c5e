// A link from a sending item to a receiving item, with its connection type
// (0 standard .. 8 tractor-beam polarity). Owned by the item manager, which
// creates every connection and moves it between its live and removed lists.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/core/linkseam.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

class CEditorItemBase;
struct CExportCounts;
struct SurfacePathNode_t;

class CEditorItemConnection
{
public:
    CEditorItemConnection() = default;
    // An antline frees its route, segments and search buckets.
    virtual ~CEditorItemConnection() = default;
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

private:
    CEditorItemBase* m_pSender = nullptr;
    CEditorItemBase* m_pReceiver = nullptr;
    int m_nType = 0;
    bool m_bRemoved = false;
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
    void Update() override CW_LINK_SEAM;
    void Draw() override CW_LINK_SEAM;
    void Export(CExportCounts* counts, CUtlText* output) override CW_LINK_SEAM;
    // For the export: the indicator panel item at the receiver end when
    // that end shows an indicator, wired by the caller; null otherwise.
    CEditorItemBase* CreateIndicatorPanelItem() CW_LINK_SEAM;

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

protected:
    CUtlDynArray<AntLineSegment_t> m_Route;     // written by the search, receiver end first
    CUtlDynArray<AntLineSegment_t> m_Segments;  // the route as last found, drawn and exported
    bool m_bNeedsRoute = true;
    bool m_bRouteDone = false;
    int m_nReceiverGroup = 0;  // the receiver's connection-point group aimed at
    int m_nCurrentBucket = 0;
    // One bucket of surface nodes per search distance 0, 1, 2 ...
    CUtlDynArray<CUtlDynArray<SurfacePathNode_t*>> m_OpenList;
    bool m_bHighlighted = false;
    AntLineSignage_t m_SenderEnd;
    AntLineSignage_t m_ReceiverEnd;
};
