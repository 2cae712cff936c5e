// The view and the entry object as far as the drawing benchmarks need them,
// registered while they exist: a view with a main and a current camera and
// the pass bits, and an entry object with a drawing state and no textures,
// models or sounds. Everything else answers as an empty editor would; a
// benchmark overrides what its drawing reads.
#pragma once

#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/viewservices.h"

class BenchView : public IEditorViewServices
{
public:
    BenchView() { SetEditorViewServices(this); }
    ~BenchView() override { SetEditorViewServices(nullptr); }

    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent*) override {}
    void keyReleaseEvent(QKeyEvent*) override {}
    void enterEvent(QEvent*) override {}
    void leaveEvent(QEvent*) override {}
    void wheelEvent(QWheelEvent*) override {}
    void contextMenuEvent(QContextMenuEvent*) override {}

    const CEditorCamera* GetCurrentCamera() const override { return m_pCurrentCamera; }
    int GetRenderPassBits() const override { return m_nRenderPassBits; }
    CEditorCamera& GetMainCamera() override { return m_MainCamera; }
    void MoveCameraTargetBy(const QVector3D&) override {}
    int GetLightView(Matrix4x4& view, QVector3D& eye, QVector3D& right, QVector3D& up, QVector3D& forward,
                     float& fovDegrees, float& zNear, float& zFar, ColorRGBA& colour) override
    {
        Matrix4x4Identity(view);
        eye = right = up = forward = QVector3D();
        fovDegrees = zNear = zFar = 0.0f;
        colour = ColorRGBA{};
        return 1;
    }
    QVector3D WorldToScreen(const QVector3D&, bool) const override { return QVector3D(); }
    float GetWorldUnitsPerPixel(const QVector3D&, bool) const override { return 0.0f; }

    int GetTextureCacheCount() const override { return 0; }
    int GetTextureId(const char*) override { return 0; }
    int GetGrateTextureId() const override { return 0; }
    int GetModelId(const char*) override { return 0; }

    bool IsGeometryDirty() const override { return false; }
    void SetGeometryDirty(bool) override {}
    void ComputeFaceCornerOcclusion(const IntVector3D&, int, int* c0, int* c1, int* c2, int* c3) override
    {
        *c0 = *c1 = *c2 = *c3 = 0;
    }
    bool GetFaceCameraFacing(const IntVector3D&, int, QVector3D*) const override { return false; }

    void DrawItemMesh(int, int, int, const ColorRGBA&, const QVector3D&, const IntVector3D&, int, int, int,
                      float) override
    {
    }
    void DrawBackfaceOutline(const IntVector3D&, int, const CEditorItemBase*, const ColorRGBA&) override {}
    CEditorItemBase* GetHoveredItem() const override { return nullptr; }
    bool AreDragGuidesAllowed() const override { return false; }
    bool IsSelectedItemBeingPlaced() const override { return false; }
    void ShowTractorBeamConnectionMenu(CEditorItemBase*, CEditorItemBase*) override {}

    CEditorCamera m_MainCamera;
    const CEditorCamera* m_pCurrentCamera = nullptr;
    int m_nRenderPassBits = 0;
};

class BenchHost final : public IEditorHostServices
{
public:
    explicit BenchHost(bool hasMainWindow) : m_bHasMainWindow(hasMainWindow) { SetEditorHostServices(this); }
    ~BenchHost() override { SetEditorHostServices(nullptr); }

    CImmDrawState& GetDrawState() override { return m_DrawState; }
    IHostMaterial* GetTextureMaterial(int) const override { return nullptr; }
    void RenderModel(int, bool, int, float) override {}
    void GetModelSequenceInfo(int, int, float& rate, bool& looping) override
    {
        rate = 1.0f;
        looping = false;
    }
    void PlaySoundByName(const char*) override {}
    void ReadSoundScript() override {}

    bool HasMainWindow() const override { return m_bHasMainWindow; }
    void closeEvent(QEvent*) override {}
    PuzzleInfo& GetPuzzleInfo() override { return m_PuzzleInfo; }
    void MarkModified() override {}
    void UpdateWindowTitle() override {}
    bool ArePlaySoundsEnabled() const override { return false; }
    void PushOverrideCursor(int) override {}
    void PopBusyCursor() override {}

private:
    const bool m_bHasMainWindow;
    CImmDrawState m_DrawState;
    PuzzleInfo m_PuzzleInfo;
};
