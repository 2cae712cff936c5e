// The view and the entry object as far as the drawing benchmarks need them,
// registered while they exist: the editor's own viewport, with empty bodies
// for the operations it does not have yet, and an entry object with a
// drawing state and no models or sounds, whose textures are numbered from 0.
// A benchmark makes both before the editor's globals are used, inside its
// function, and overrides what its drawing reads.
#pragma once

#include "cellwright/core/hostservices.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/viewport/editorviewport.h"

class BenchView : public CQJqEditorViewport
{
public:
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
    bool AreDragGuidesAllowed() const override { return false; }
    bool IsSelectedItemBeingPlaced() const override { return false; }
    // The benchmarks have no widgets.
    void ShowTractorBeamConnectionMenu(CEditorItemBase*, CEditorItemBase*) override {}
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
    int AddTexture(const char*) override { return m_nTextureCount++; }
    int AddModel(const char*) override { return m_nModelCount++; }
    EditorCursorHandle LoadSurfaceCursor(const char*) override { return 0; }
    void SetCursorShape(EditorCursorHandle) override {}
    void GetSurfaceTextSize(int, const wchar_t*, int* width, int* height) const override { *width = *height = 0; }
    const wchar_t* FindLocalizedText(const char*) const override { return nullptr; }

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
    int m_nTextureCount = 0;
    int m_nModelCount = 0;
    CImmDrawState m_DrawState;
    PuzzleInfo m_PuzzleInfo;
};
