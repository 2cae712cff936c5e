#include "cellwright/core/voxelselection.h"

#include <gtest/gtest.h>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/tests/coretestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "tests/support/editorworld.h"
#include "cellwright/core/tests/chambertestutil.h"

namespace {

CVoxelSelection MakeSelection(const IntVector3D& start, int startFace, const IntVector3D& end, int endFace)
{
    CVoxelSelection selection;
    selection.SetStart({start, startFace});
    selection.SetEnd({end, endFace});
    return selection;
}

TEST(VoxelSelection, BoxesFromCorners)
{
    const struct
    {
        IntVector3D start;
        int startFace;
        IntVector3D end;
        int endFace;
        IntVector3D mins, maxs;
        bool surface;
    } cases[] = {
        // Both corners in one floor plane: a surface.
        {IntVector3D(2, 1, 0), 2, IntVector3D(5, 3, 0), 2, IntVector3D(2, 1, 0), IntVector3D(5, 3, 0), true},
        // Same face at different depths: a block leaving out the layer of the
        // corner whose face looks into it.
        {IntVector3D(2, 1, 0), 0, IntVector3D(5, 1, 0), 0, IntVector3D(2, 1, 0), IntVector3D(4, 1, 0), false},
        {IntVector3D(2, 1, 0), 3, IntVector3D(5, 1, 0), 3, IntVector3D(3, 1, 0), IntVector3D(5, 1, 0), false},
        // Different faces: each axis on its own.
        {IntVector3D(2, 1, 0), 3, IntVector3D(5, 4, 0), 0, IntVector3D(3, 1, 0), IntVector3D(4, 4, 0), false},
        {IntVector3D(5, 1, 0), 0, IntVector3D(2, 1, 0), 3, IntVector3D(3, 1, 0), IntVector3D(4, 1, 0), false},
        {IntVector3D(1, 5, 2), 1, IntVector3D(1, 2, 6), 5, IntVector3D(1, 2, 2), IntVector3D(1, 4, 6), false},
    };
    for (const auto& c : cases)
    {
        const CVoxelSelection selection = MakeSelection(c.start, c.startFace, c.end, c.endFace);
        SCOPED_TRACE(testing::PrintToString(c.start) + " " + std::to_string(c.startFace) + " to " +
                     testing::PrintToString(c.end) + " " + std::to_string(c.endFace));
        EXPECT_EQ(selection.GetMins(), c.mins);
        EXPECT_EQ(selection.GetMaxs(), c.maxs);
        EXPECT_EQ(selection.IsSurface(), c.surface);
        EXPECT_TRUE(selection.IsSet());
    }
}

TEST(VoxelSelection, FreshCopiedAndClearedSelections)
{
    const CVoxelSelection fresh;
    EXPECT_TRUE(fresh.IsSet());
    EXPECT_TRUE(fresh.IsSurface());
    EXPECT_EQ(fresh.GetMins(), IntVector3D(0, 0, 0));
    EXPECT_EQ(fresh.GetMaxs(), IntVector3D(0, 0, 0));

    CVoxelSelection selection = MakeSelection(IntVector3D(2, 1, 0), 0, IntVector3D(5, 1, 0), 0);
    const CVoxelSelection copy = selection;  // dirty flag and all
    EXPECT_EQ(copy.GetMaxs(), IntVector3D(4, 1, 0));
    // Setting the same corner again still recomputes, to the same box.
    selection.SetStart({IntVector3D(2, 1, 0), 0});
    EXPECT_EQ(selection.GetMaxs(), IntVector3D(4, 1, 0));

    selection.SetStart({kUnsetSelectionVoxel, 0});
    selection.SetEnd({kUnsetSelectionVoxel, 0});
    EXPECT_FALSE(selection.IsSet());
    EXPECT_EQ(selection.GetMins(), kUnsetSelectionVoxel);
}

TEST(VoxelSelection, FacesOutsideTheSixGiveASurface)
{
    const CVoxelSelection selection = MakeSelection(IntVector3D(1, 1, 1), 9, IntVector3D(3, 1, 2), 9);
    EXPECT_TRUE(selection.IsSurface());
    EXPECT_EQ(selection.GetMaxs(), IntVector3D(3, 1, 2));
}

// ---- The chamber's selection -------------------------------------------------------------

class ChamberSelection : public EditorWorldTest
{
protected:
    void Select(const IntVector3D& start, int startFace, const IntVector3D& end, int endFace)
    {
        Chamber().GetSelection() = MakeSelection(start, startFace, end, endFace);
    }
};

TEST_F(ChamberSelection, QuindleableShareOfTheEndFaceOrOfAllWalls)
{
    Chamber().NewChamber();
    // The floor patch x 0..2, y 0..2 is plain; the rest of the floor is not.
    Select(IntVector3D(0, 0, 0), 2, IntVector3D(3, 2, 0), 2);
    EXPECT_FLOAT_EQ(Chamber().GetSelectionQuindleableFraction(false), 3.0f / 12.0f);
    // All walls of one open voxel in the middle of the room: the interior
    // walls between open voxels are flagged quindleable too.
    EXPECT_FLOAT_EQ(Chamber().GetQuindleableFraction(IntVector3D(4, 3, 1), IntVector3D(4, 3, 1), true), 1.0f);
    // Voxel (2, 2, 2): its own three walls are plain, its high-side
    // walls belong to quindleable cells.
    EXPECT_FLOAT_EQ(Chamber().GetQuindleableFraction(IntVector3D(2, 2, 2), IntVector3D(2, 2, 2), true), 0.5f);
    // Two voxels count the wall between them from both sides.
    EXPECT_FLOAT_EQ(Chamber().GetQuindleableFraction(IntVector3D(2, 2, 2), IntVector3D(3, 2, 2), true),
                    (3.0f + 6.0f) / 12.0f);
}

TEST_F(ChamberSelection, FractionsOfBoxesBeyondTheGridStayInside)
{
    // A cleared selection lies far outside the grid.
    Select(kUnsetSelectionVoxel, 2, kUnsetSelectionVoxel, 2);
    EXPECT_EQ(Chamber().GetSelectionQuindleableFraction(true), 0.0f);
    EXPECT_EQ(Chamber().GetSelectionQuindleableFraction(false), 0.0f);
    EXPECT_EQ(Chamber().GetSelectionSolidFraction(), 1.0f);

    // At the far corner of the grid the walls of cell 25 are read and
    // nothing beyond.
    Chamber().SetChamberSize(IntVector3D(25, 25, 25));
    Chamber().SetQuindleable(IntVector3D(24, 24, 24), 6, true);
    EXPECT_FLOAT_EQ(Chamber().GetQuindleableFraction(IntVector3D(25, 24, 24), IntVector3D(25, 24, 24), true),
                    1.0f / 6.0f);
    // Voxels 23, 24 and 25 see 1, 6 and 1 of those walls.
    EXPECT_FLOAT_EQ(Chamber().GetQuindleableFraction(IntVector3D(-1, 24, 24), IntVector3D(40, 24, 24), true),
                    8.0f / (6.0f * 42.0f));
    // An empty box counts nothing.
    EXPECT_EQ(Chamber().GetQuindleableFraction(IntVector3D(3, 0, 0), IntVector3D(2, 0, 0), true), 0.0f);
}

TEST_F(ChamberSelection, SolidShareCountsVoxelsOutsideAsSolid)
{
    editorworld::SetSolid(IntVector3D(0, 0, 0), true);
    Select(IntVector3D(-1, 0, 0), 2, IntVector3D(2, 0, 0), 2);
    EXPECT_FLOAT_EQ(Chamber().GetSelectionSolidFraction(), 0.5f);
}

TEST_F(ChamberSelection, CountsItemsOnceInTheBox)
{
    for (const IntVector3D& voxel : {IntVector3D(1, 1, 0), IntVector3D(2, 1, 0), IntVector3D(5, 5, 0)})
    {
        editorworld::ItemSpec spec;
        spec.voxel = voxel;
        editorworld::AddItem(spec);
    }
    Select(IntVector3D(0, 0, 0), 2, IntVector3D(3, 3, 0), 2);
    EXPECT_EQ(Chamber().CountItemsInSelection(), 2);
}

TEST_F(ChamberSelection, CoplanarSurfaceFloodsTheWallPlaneAndRecordsTheMove)
{
    Chamber().NewChamber();
    editorworld::SetSolid(IntVector3D(4, 2, 0), true);  // a pillar stub: its top is another plane
    Select(IntVector3D(3, 3, 0), 2, IntVector3D(3, 3, 0), 2);
    Chamber().SelectCoplanarSurface();
    const CVoxelSelection& selection = Chamber().GetSelection();
    EXPECT_EQ(selection.GetStart(), (SelectionCorner_t{IntVector3D(0, 0, 0), 2}));
    EXPECT_EQ(selection.GetEnd(), (SelectionCorner_t{IntVector3D(7, 5, 0), 2}));

    CEditorActionManager* manager = CEditorActionManager::GetInstance();
    manager->FlushBatches();
    EXPECT_EQ(manager->GetViewUndoCount(), 1);
    manager->Undo();
    EXPECT_EQ(selection.GetEnd(), (SelectionCorner_t{IntVector3D(3, 3, 0), 2}));
}

TEST_F(ChamberSelection, CoplanarSurfaceOfASolidVoxelSelectsNothing)
{
    editorworld::SetSolid(IntVector3D(3, 3, 0), true);
    Select(IntVector3D(1, 1, 0), 2, IntVector3D(3, 3, 0), 2);
    Chamber().SelectCoplanarSurfaceWorker();
    EXPECT_EQ(CEditorActionManager::GetInstance()->GetOpenBatchCount(), 0);
    EXPECT_EQ(Chamber().GetSelection().GetStart().voxel, IntVector3D(1, 1, 0));
}

}  // namespace
