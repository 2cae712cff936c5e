#pragma once

#include "cellwright/core/voxelchamber.h"

// Export ids and extra face ids start afresh for every test; the extra ids a
// test draws are released before the base fixture checks its allocations.
template <class Base>
class FreshExportIdsTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        g_VoxelTestChamber.ClearExtraFaceIDs();
        g_VoxelTestChamber.ResetExportIDs();
    }
    void TearDown() override
    {
        g_VoxelTestChamber.ClearExtraFaceIDs();
        Base::TearDown();
    }
};
