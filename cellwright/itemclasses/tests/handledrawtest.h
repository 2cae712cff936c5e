// The world the handle items' drawing tests share: an 8 x 8 x 8 open
// chamber, the project's item definitions and a camera looking north.
#pragma once

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "cellwright/core/immdraw.h"
#include "cellwright/core/tests/drawtestutil.h"
#include "cellwright/items/editoritemdef.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

// The corners of the box round a drawn piece.
struct DrawnBounds
{
    QVector3D low, high;
};

class HandleDrawTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        editorworld::ResetChamber(IntVector3D(8, 8, 8));
        g_EditorItemFactory.ClearItemDefinitions();
        ReadProjectDefinitions(g_EditorItemFactory);
        editorworld::RenderCameraSpec camera;
        camera.eye = QVector3D(3, -10, 3);
        camera.forward = QVector3D(0, 1, 0);
        camera.up = QVector3D(0, 0, 1);
        editorworld::SetRenderCamera(camera);
    }
    void TearDown() override
    {
        g_EditorItemFactory.SetCurrentItem(nullptr);
        editorworld::SetInteractionState(INTERACTION_IDLE);
        ImmDraw_RenderMode(IMMDRAW_RENDER);
        DrawTest::TearDown();
    }

    // The picking pass, with nothing recorded yet.
    void BeginPicking()
    {
        editorworld::SetRenderPassBits(PASS_BIT_PICKING);
        ImmDraw_RenderMode(IMMDRAW_SELECT);
        Render().ClearRecording();
    }

    // The three pick strips of a dragged handle, in the order drawn, named
    // with the face and with each voxel in turn and wound both ways; gives
    // back the bounds of each.
    std::vector<DrawnBounds> ExpectPickStrips(unsigned face, const std::vector<IntVector3D>& voxels)
    {
        std::vector<DrawnBounds> bounds;
        EXPECT_EQ(Draws().size(), voxels.size());
        for (size_t i = 0; i < Draws().size() && i < voxels.size(); ++i)
        {
            const standin::RecordedDraw& strip = Draws()[i];
            const IntVector3D& v = voxels[i];
            EXPECT_EQ(strip.names, (std::vector<uint32_t>{RENDER_NAME_ITEM_SURFACE, face, unsigned(v.x),
                                                         unsigned(v.y), unsigned(v.z)}))
                << "strip " << i;
            EXPECT_EQ(strip.vertices.size(), 8u) << "strip " << i << " is wound both ways";
            DrawnBounds box{QVector3D(1e9f, 1e9f, 1e9f), QVector3D(-1e9f, -1e9f, -1e9f)};
            for (const QVector3D& p : drawtest::Positions(strip))
            {
                box.low = QVector3D(std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z));
                box.high =
                    QVector3D(std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z));
            }
            bounds.push_back(box);
        }
        return bounds;
    }

    // A cube, which stands on platforms, out of the way at (5, 5, 0).
    static CEditorItemBase* AddCube()
    {
        CEditorItemBase* cube =
            g_EditorItemFactory.CreateItemByType(CUtlText("ITEM_CUBE"), IntVector3D(5, 5, 0), IntVector3D());
        EXPECT_TRUE(cube && cube->GetDefinition()->canAnchorOnBarriers);
        return cube;
    }
};
