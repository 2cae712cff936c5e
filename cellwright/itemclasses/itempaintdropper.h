// The gel dispenser on a ceiling or a wall. It is always paired with the
// paint splat that marks where its gel lands (the splat sends the pair's
// connection): a ceiling dropper pours straight down onto it, a wall dropper
// shoots its blobs level out of the wall so that they fall onto it. While
// disabled it is invisible and writes nothing, and the splat stands alone.
#pragma once

#include "cellwright/core/editorvector.h"
#include "cellwright/itemclasses/itempaintpair.h"

class CItemPaintSplat;

// The definition types of the pair and of the marker an export places on
// the splat for the game's paint placement.
constexpr const char* kPaintDropperItemType = "ITEM_DROPPER_PAINT";
constexpr const char* kPaintSplatItemType = "ITEM_PAINT_SPLAT";
constexpr const char* kPaintPlacementItemType = "ITEM_PLACEMENT_HELPER";

// Paint flow types, in the order of the item menu's choices.
constexpr int kPaintFlowLight = 0;
constexpr int kPaintFlowMedium = 1;
constexpr int kPaintFlowHeavy = 2;
constexpr int kPaintFlowDrip = 3;
constexpr int kPaintFlowBomb = 4;

// The map numbers the paint types past the first one higher by one (its
// number 1 is a paint the editor does not offer): 0, 1, 2, 3 give 0, 2, 3, 4.
int ExportedPaintType(int64_t paintType);
// Sets the item's paint export type from its paint type, with notification.
void PreparePaintExportType(CEditorItemBase* item);
// Whether a wall dropper facing wallNormal can shoot its blobs onto a splat
// the offset toSplat away (face centre to face centre, in voxels): lower,
// more than a voxel out from the wall and straight ahead of it.
bool IsOnWallLaunchLine(const IntVector3D& wallNormal, const QVector3D& toSplat);

class CItemPaintDropper : public CItemPaintPairEnd<CItemPairedDropper<CItemPaintSplat>>
{
public:
    CItemPaintDropper();

    void PlaceOnSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    bool IsSpecialDropTarget(const IntVector3D& voxel, const IntVector3D& normal) override;
    // Buttons wired in decide whether the gel flows from the start.
    void AddInputConnection(CEditorItemConnection* connection, bool fromFile) override;
    void RemoveInputConnection(CEditorItemConnection* connection) override;
    // An enabled dropper also shows where it stands against its splat.
    void UpdateErrorState() override;
    void UpdateAnchorOffset() override;
    // A move asks for the launch to be worked out again.
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void DrawStatusIcons() override;
    // The placement marker on the splat lives from PrepareForExport to FinishExport.
    void PrepareForExport() override;
    void FinishExport() override;
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    void DrawModel() override;
    void DrawSecondPass() override;
    void CreateLinkedItems() override;
    void CopyStateFrom(CEditorItemBase* source) override;

    // ---- The pair ------------------------------------------------------------------

    // Where the splat belongs for a dropper standing as this one does: while
    // an item is dragged or this dropper is not yet put down, below a ceiling
    // dropper or where it lay for a wall one; otherwise where it lies now.
    // Nothing is written without a splat.
    void ComputeSplatTarget(IntVector3D& voxel, IntVector3D& normal, bool wallMounted) const;
    // Moves the splat there as a recorded move.
    void MovePartnerSplat();
    // Whether a wall dropper on that face would land its gel on the splat:
    // the splat lies below, more than a voxel straight out from the wall,
    // and no embedded part of another item fills the wall behind the face.
    bool IsOnLaunchLine(const IntVector3D& voxel, const IntVector3D& normal) const;

    // ---- The launch ----------------------------------------------------------------

    // The level launch speed and the flight time that carry a blob from 48
    // units in front of the dropper's face onto the splat. Left as they were
    // while either item has a blocking error or the splat is not below the
    // launch point: a fall of zero or upwards has no flight.
    void ComputeLaunchParameters();
    // The launch speed in map units per second, recomputed first when the
    // pair moved since.
    float GetLaunchSpeed();
    float GetFlightTime() const { return m_flFlightTime; }
    // The speed of a bomb's catapult toward the splat along the full
    // distance; 0 when the splat is not below the launch point.
    float ComputeBombCatapultSpeed() const;
    // The marker, catapult trigger and trigger brush that throw a wall
    // dropper's bomb onto the splat.
    void ExportBombCatapult(const CUtlText& catapultName, const CUtlText& targetName, CExportCounts* counts,
                            CUtlText* out) const;

    CItemPaintSplat* GetSplat() const { return m_pPartner; }
    CEditorItemBase* GetPlacementItem() const { return m_pPlacementItem; }
    bool IsWallMounted() const { return m_UpVector.z == 0; }
    // The splat's place as this dropper last took note of it.
    void SetStoredSplatPlacement(const IntVector3D& voxel, const IntVector3D& up)
    {
        SetStoredPartnerPlacement(voxel, up);
    }
    const IntVector3D& GetStoredSplatVoxel() const { return m_StoredPartnerVoxel; }
    const IntVector3D& GetStoredSplatUp() const { return m_StoredPartnerUp; }

private:
    // The launch point, in map units: 48 units in front of the face centre.
    QVector3D LaunchPoint() const;
    // The face centre the splat lies on, in map units.
    QVector3D SplatLandingPoint() const;

    CEditorItemBase* m_pPlacementItem = nullptr;
    bool m_bLaunchDirty = true;
    float m_flLaunchSpeed = 1000.0f;
    float m_flFlightTime = 1.0f;
};

extern template class CItemPairEnd<CItemBaseDropper, CItemPaintSplat>;
extern template class CItemPairReceiver<CItemBaseDropper, CItemPaintSplat>;
extern template class CItemPairedDropper<CItemPaintSplat>;
extern template class CItemPaintPairEnd<CItemPairedDropper<CItemPaintSplat>>;
