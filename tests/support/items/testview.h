// The view of the tests as the editorworld helpers reach it: the recording
// stand-in the item tests draw through (recordingview.cpp), or a real
// viewport in the tests of the layers that have one, which registers its
// maker through editorworld_detail::UpperLayerHooks::makeView. Either
// records the item drawing that reaches it and reports the faces the test
// says face the camera.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "cellwright/core/editorcamera.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/viewservices.h"
#include "tests/support/editorworld.h"

class CEditorItemBase;

class ITestView
{
public:
    virtual ~ITestView() = default;

    virtual IEditorViewServices& Services() = 0;
    // The camera serves as the main and the current render camera, in a view
    // of its image size.
    virtual void UseRenderCamera(const CEditorCamera& camera) = 0;
    virtual void ClearRenderCamera() = 0;
    virtual void SetRenderPassBits(int bits) = 0;
    // The texture cache holds count names with the indices 0 .. count - 1.
    virtual void FillTextureCache(int count) = 0;
    virtual void SetHoveredItem(CEditorItemBase* item) = 0;
    // Alt held down, which allows the drop guides of a drag.
    virtual void SetAltHeld(bool held) = 0;
    // The view's start-up registration of its textures and models.
    virtual void StartUp() = 0;
    // The sender and receiver of the tractor-beam link waiting for its kind.
    virtual std::vector<std::pair<CEditorItemBase*, CEditorItemBase*>> PendingTractorBeamMenus() const = 0;

    void SetFacingFaces(int faceMask) { m_nFacingFaces = faceMask; }
    // The tests do not aim a camera: the faces of the mask face it wherever
    // they are chamber walls, and the others do not.
    bool FacesCamera(const IntVector3D& voxel, int face, float* weight) const;
    void RecordItemMesh(const editorworld::ItemMeshDraw& draw) { m_ItemMeshDraws.push_back(draw); }
    void RecordBackfaceOutline(const editorworld::BackfaceOutline& outline);

    std::vector<editorworld::ItemMeshDraw> m_ItemMeshDraws;
    std::vector<editorworld::BackfaceOutline> m_BackfaceOutlines;

private:
    int m_nFacingFaces = 0x3F;
};
