/*
 * Checks how the viewport turns texture, model and cursor names into ids. Textures and models are
 * looked up by name without regard to letter case, each kind in its own cache, and reach the host
 * only on the first request. Cursors are loaded as a fixed list at construction, and a reload
 * replaces the list. The recorded names and paths show which requests really left the viewport.
 */
#include <string>
#include <vector>

#include "cellwright/viewport/tests/viewporttestutil.h"

namespace {

using Names = std::vector<std::string>;

class ViewportAssets : public EditorWorldTest
{
};

TEST_F(ViewportAssets, EachTextureNameIsRegisteredOnceWhateverItsLetterCase)
{
    CQJqEditorViewport& view = *GetEditorViewport();
    EXPECT_EQ(view.GetTextureCacheCount(), 0);
    const int grid = view.GetTextureId("grid1.png");
    EXPECT_EQ(grid, 1) << "the entry object's first named texture";
    EXPECT_EQ(view.GetTextureId("grid1.png"), grid);
    EXPECT_EQ(view.GetTextureId(CUtlText("GRID1.PNG")), grid);
    EXPECT_EQ(view.GetTextureId("grid2.png"), 2);
    EXPECT_EQ(view.GetTextureCacheCount(), 2);
    // Two recorded requests for four lookups: the repeats, in either letter case, were answered
    // from the cache.
    EXPECT_EQ(editorworld::TextureNamesRequested(), (Names{"grid1.png", "grid2.png"}));
}

TEST_F(ViewportAssets, HandleMeshesLoadTheModelAndItsPickingTwin)
{
    CQJqEditorViewport& view = *GetEditorViewport();
    const HandleMesh_t rotation = view.LoadHandleMesh("rotation.3ds");
    EXPECT_EQ(rotation.modelId, 1);
    EXPECT_EQ(rotation.pickModelId, 2);
    EXPECT_EQ(rotation.reserved, 0);
    // The picking twin is the same file name with selection_ in front. Asking for it in other
    // letters finds the entry that LoadHandleMesh made.
    EXPECT_EQ(view.GetModelId("Selection_Rotation.3DS"), 2);
    const HandleMesh_t again = view.LoadHandleMesh("rotation.3ds");
    EXPECT_EQ(again.modelId, 1);
    EXPECT_EQ(again.pickModelId, 2);
    EXPECT_EQ(editorworld::LoadedModels(), (Names{"rotation.3ds", "selection_rotation.3ds"}));
    EXPECT_EQ(view.GetTextureCacheCount(), 0) << "models have their own cache";
}

TEST_F(ViewportAssets, WithoutAnEntryObjectNothingIsRegisteredOrRemembered)
{
    CQJqEditorViewport& view = *GetEditorViewport();
    IEditorHostServices* host = GetEditorHostServices();
    // The host pointer is global and is kept so that it can be put back. The failed lookups must
    // not store -1, or the later request for the same name would keep failing.
    SetEditorHostServices(nullptr);
    EXPECT_EQ(view.GetTextureId("grid1.png"), -1);
    EXPECT_EQ(view.GetModelId("rotation.3ds"), -1);
    SetEditorHostServices(host);
    EXPECT_EQ(view.GetTextureCacheCount(), 0);
    EXPECT_EQ(view.GetTextureId("grid1.png"), 1) << "registered once there is an entry object";
}

TEST_F(ViewportAssets, ConstructionLoadsTheThirtyOneCursorsFromTheirCurFiles)
{
    ViewportUnderTest view;
    const Names& paths = editorworld::CursorPathsLoaded();
    ASSERT_EQ(paths.size(), 31u);
    EXPECT_EQ(paths[0], "../quindle2_dlc2/materials/cellwright/cursors/cursor_arrow.cur");
    EXPECT_EQ(paths[10], "../quindle2_dlc2/materials/cellwright/cursors/cursor_arrow_orbit_press.cur");
    // The direction cursors follow the 11 named ones, so direction n has index 11 + n: 0019 is
    // index 30.
    EXPECT_EQ(paths[11], "../quindle2_dlc2/materials/cellwright/cursors/cursor_dir0000.cur");
    EXPECT_EQ(paths[30], "../quindle2_dlc2/materials/cellwright/cursors/cursor_dir0019.cur");
    for (const std::string& path : paths)
        EXPECT_EQ(path.substr(path.size() - 4), ".cur") << path;
    // The test host numbers cursors from 1000 in load order, so the id also proves the order of
    // the list.
    for (int id = 0; id < kEditorCursorCount; ++id)
        EXPECT_EQ(view.GetCursor(id), 1000 + id) << id;
    // An index below 0 or past the end gives 0 and does not read outside the list.
    EXPECT_EQ(view.GetCursor(-1), 0);
    EXPECT_EQ(view.GetCursor(kEditorCursorCount), 0);

    EXPECT_TRUE(view.LoadCursors());
    EXPECT_EQ(view.GetCursorCount(), kEditorCursorCount) << "a reload replaces the list";
    // The first load used 1000 to 1030, so the reload starts at 1031.
    EXPECT_EQ(view.GetCursor(0), 1031);
}

}  // namespace
