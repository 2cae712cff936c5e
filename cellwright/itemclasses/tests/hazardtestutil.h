// Fixture of the hazard field's export and drawing tests: our own item
// definitions read, and fields dropped from the palette onto a surface with
// their two far ends; light bridges put on a wall.
#pragma once

#include <gtest/gtest.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/orientation.h"
#include "cellwright/itemclasses/itembarrierhazard.h"
#include "cellwright/itemclasses/itemlightbridge.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/itemactions.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

constexpr int kFizzlerSubType = 0;
constexpr int kLaserFieldSubType = 1;

template <class Base>
class HazardFieldTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        ReadContentDefinitions();
    }
    void TearDown() override
    {
        CEditorActionManager::GetInstance()->Clear();
        Base::TearDown();
    }

    static void ReadContentDefinitions()
    {
        g_EditorItemFactory.ClearItemDefinitions();
        ReadDefinitionText(g_EditorItemFactory, ReadSourceFile("content/editoritems.txt"));
    }

    // An empty world again, with a chamber of that size.
    static void Restart(const IntVector3D& chamberSize)
    {
        CEditorActionManager::GetInstance()->Clear();
        editorworld::Clear();
        ReadContentDefinitions();
        editorworld::ResetChamber(chamberSize);
    }

    // A field of that subtype put on the surface of the voxel with that
    // normal, its far ends at the given distances along its width.
    static CItemBarrierHazard* NewField(const IntVector3D& voxel, const IntVector3D& up, int subType = kFizzlerSubType,
                                        int distanceA = 0, int distanceB = 0)
    {
        const int definition = g_EditorItemFactory.FindItemDefinitionIndex("ITEM_BARRIER_HAZARD");
        CEditorItemBase* item = g_EditorItemFactory.CreateItemFromPalette(definition, subType, voxel);
        auto* hazard = dynamic_cast<CItemBarrierHazard*>(item);
        EXPECT_NE(hazard, nullptr);
        if (!hazard)
            return nullptr;
        hazard->PlaceOnSurface(voxel, up);
        hazard->OnPlaced();
        hazard->RepositionExtents(distanceA, distanceB, false);
        CEditorActionManager::GetInstance()->Clear();
        EXPECT_TRUE(hazard->IsFullyFormed());
        EXPECT_EQ(hazard->GetUpVector(), up);
        return hazard;
    }
};

// An item of that type standing with those axes; a failure when there is
// none.
inline CEditorItemBase* CreateFacing(const char* type, const IntVector3D& voxel, const IntVector3D& forward,
                                     const IntVector3D& up)
{
    IntVector3D angles;
    IntAxesToAngles(forward, up, angles);
    CEditorItemBase* item = g_EditorItemFactory.CreateItemByType(CUtlText(type), voxel, angles);
    EXPECT_NE(item, nullptr) << type;
    return item;
}

// A bridge on the wall behind the voxel, facing +x; forward up makes it lie
// flat, forward sideways stand on edge.
inline CItemLightBridge* NewBridge(const IntVector3D& voxel, const IntVector3D& forward = IntVector3D(0, 0, 1),
                                   const IntVector3D& up = IntVector3D(1, 0, 0))
{
    auto* bridge = dynamic_cast<CItemLightBridge*>(CreateFacing("ITEM_LIGHT_BRIDGE", voxel, forward, up));
    EXPECT_NE(bridge, nullptr);
    if (bridge)
        bridge->RefreshOccupiedVoxels();
    return bridge;
}
