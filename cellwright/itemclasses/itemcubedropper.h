// The dispenser hanging from a ceiling that drops a cube. It is always paired
// with one cube below it (the cube sends the pair's connection) and writes
// the dropped cube into the map while it is enabled; disabled, it vanishes
// and the cube stands on its own.
#pragma once

#include "cellwright/itemclasses/itembasedropper.h"

class CItemCube;

// The face bit of ceilings in the view's back-face pick mask: a dragged
// dropper may be picked onto a ceiling from a camera above it.
constexpr int kDropperCeilingPickFace = 1 << 5;

class CItemCubeDropper : public CItemPairedDropper<CItemCube>
{
public:
    CItemCubeDropper();

    void OrientToSurface(const IntVector3D& voxel, const IntVector3D& normal) override;
    // A dragged dropper may be picked onto ceilings; a moved one sets its
    // cube on the floor below it.
    void OnDragStart() override;
    void OnMoved(const IntVector3D& oldVoxel, const QVector3D& oldOffset, const IntVector3D& oldAngles,
                 const IntVector3D& newVoxel, const QVector3D& newOffset, const IntVector3D& newAngles) override;
    void OnPlaced() override;
    void DrawStatusIcons() override;
    // The two drop options are "disable" switches in the map: the export
    // writes them inverted, and the cube type the way the map numbers it.
    void PrepareForExport() override;
    void FinishExport() override;
    void ExportInstance(CExportCounts* counts, CUtlText* output) override;
    void LoadExtraKeys(KeyValues* node) override;
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override;
    // Argument kHideWhenDisappeared hides the dropper.
    void OnAnimationFinished(int argument) override;
    void DrawModel() override;
    void CreateLinkedItems() override;
    void CopyStateFrom(CEditorItemBase* source) override;
    void UpdateUnpoweredError() override;

    CItemCube* GetCube() const { return m_pPartner; }
    // False once a disappear animation has ended; enabling shows it at once.
    bool IsVisible() const { return m_bVisible; }

    // The cube type as the map numbers it.
    static int ExportedCubeType(int64_t cubeType);

    static constexpr int kHideWhenDisappeared = 0;

private:
    // Starts the model's reappear or disappear animation in place of
    // whatever played or waited.
    void StartVisibilityAnimation(bool enabled);

    bool m_bVisible = true;
};

extern template class CItemPairEnd<CItemBaseDropper, CItemCube>;
extern template class CItemPairReceiver<CItemBaseDropper, CItemCube>;
extern template class CItemPairedDropper<CItemCube>;
