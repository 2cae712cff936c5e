// The chamber's undoable wall edits reach the item standing on the wall.
#include <gtest/gtest.h>

#include "cellwright/core/editoractions.h"
#include "cellwright/core/tests/chambertestutil.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritembase.h"
#include "cellwright/items/editoritemfactory.h"
#include "tests/support/editorworld.h"

namespace {

// Counts how often it is told that the wall under it changed.
class SurfaceWatchingItem : public CEditorItemBase
{
public:
    void OnSurfaceChanged() override { ++surfaceChanges; }
    int surfaceChanges = 0;
};

class SurfaceWatching : public EditorWorldTest
{
protected:
    // The class stays registered: registering it before the world's
    // allocation count is taken keeps each test's count balanced.
    void SetUp() override
    {
        g_EditorItemFactory.RegisterItemClass("surfacewatchingitem",
                                              &CEditorItemFactory::CreateItemOfClass<SurfaceWatchingItem>);
        EditorWorldTest::SetUp();
    }
};

TEST_F(SurfaceWatching, SetQuindleableTellsTheItemStandingThere)
{
    editorworld::ItemSpec spec;
    spec.itemClass = "SurfaceWatchingItem";
    spec.voxel = IntVector3D(3, 1, 0);
    spec.up = IntVector3D(1, 0, 0);  // any facing is told
    auto* item = static_cast<SurfaceWatchingItem*>(editorworld::AddItem(spec));

    CSetQuindleable same(false, IntVector3D(3, 1, 0), 2);
    EXPECT_FALSE(same.HasEffect());
    CSetQuindleable action(true, IntVector3D(3, 1, 0), 2);
    ASSERT_TRUE(action.HasEffect());
    action.Do();
    EXPECT_TRUE(Chamber().IsQuindleable(IntVector3D(3, 1, 0), 2));
    EXPECT_EQ(item->surfaceChanges, 1);
    action.Undo();
    EXPECT_FALSE(Chamber().IsQuindleable(IntVector3D(3, 1, 0), 2));
    EXPECT_EQ(item->surfaceChanges, 2);

    CSetQuindleable elsewhere(true, IntVector3D(4, 1, 0), 2);
    elsewhere.Do();
    EXPECT_EQ(item->surfaceChanges, 2);
}

}  // namespace
