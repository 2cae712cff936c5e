// Drawing the ten barriers across the largest chamber in every pass of one
// frame: the opaque, translucent and ghost steps of the normal pass, the
// editing step, and the picking pass while a cube is dragged, so that every
// panel is also a pick target.
#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/benchbarriers.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/viewservices.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/itemclasses/itembarrieranchor.h"
#include "cellwright/items/editoritemfactory.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"

namespace {

// The view's part in drawing items: a camera looking into the chamber from
// its south-west corner, wide enough that its sides keep all of it; four
// images in the texture cache and the start-up's after them, the grating's
// first; no wall counted as facing the camera and no drop guides while
// dragging.
void LookIntoChamber()
{
    editorworld::RenderCameraSpec camera;
    camera.eye = QVector3D(-10.0f, -10.0f, 20.0f);
    camera.forward = QVector3D(0.6f, 0.6f, -0.529150f);
    camera.up = QVector3D(0, 0, 1);
    camera.pixelScale = 0.001f;
    camera.width = 10000;
    camera.height = 10000;
    editorworld::SetRenderCamera(camera);
    editorworld::SetTextureCacheCount(4);
    editorworld::StartViewport();
    editorworld::SetCameraFacingFaces(0);
    editorworld::SetDragGuidesAllowed(false);
}

const char* const kCubeDefinition = R"(ItemData { Item { Type "ITEM_BENCH_CUBE" Editor { CanAnchorOnBarriers "1" } } })";

// The ten barriers, the first selected so that its guides are drawn, and a
// cube that may stand on barriers selected as the dragged item.
void BuildChamber()
{
    editorworld::Clear();
    LookIntoChamber();
    editorworld::SetInteractionState(INTERACTION_ITEM_DRAG);
    g_VoxelTestChamber.ResetGrid();
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    CEditorItemFactory& factory = g_EditorItemFactory;
    benchbarriers::ReadDefinitions();
    CUtlBuffer cube;
    cube.WriteBytes(kCubeDefinition, int(strlen(kCubeDefinition)));
    factory.ReadItemDefinitions(cube);
    benchbarriers::PlaceBarriers();
    for (int i = 0; i < factory.GetItemCount(); ++i)
        factory.GetItem(i)->RefreshOccupiedVoxels();
    factory.SelectItem(factory.GetItem(0));
    factory.SetCurrentItem(factory.CreateItemByType(CUtlText("ITEM_BENCH_CUBE"), IntVector3D(1, 1, 0), IntVector3D()));
}

template <class Fn>
void ForEachBarrier(Fn fn)
{
    for (int i = 0; i < g_EditorItemFactory.GetItemCount(); ++i)
        if (CItemBarrierAnchor* barrier = dynamic_cast<CItemBarrierAnchor*>(g_EditorItemFactory.GetItem(i)))
            fn(*barrier);
}

void DrawFrameOfBarriers()
{
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawModel(); });
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawSecondPass(); });
    editorworld::SetRenderPassBits(PASS_BIT_NORMAL | PASS_BIT_GHOST);
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawThirdPass(); });
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawWhileEditing(); });
    editorworld::SetRenderPassBits(PASS_BIT_PICKING);
    ImmDraw_PushName(0);
    ForEachBarrier([](CItemBarrierAnchor& b) {
        b.DrawModel();
        b.DrawWhileEditing();
    });
    ImmDraw_PopName();
}

}  // namespace

static void BM_DrawBarriersInEveryPass(benchmark::State& state)
{
    standin::HeadlessGame game;
    game.Bind();
    game.Render().SetViewport(1024, 768);
    BuildChamber();
    // The host only counts what it is given, the view's model draws included.
    game.Render().SetCounting(true);
    int64_t vertices = 0;
    for (auto _ : state)
    {
        game.Render().ClearRecording();
        ImmDraw_BeginContext();
        DrawFrameOfBarriers();
        ImmDraw_EndContext();
        vertices += game.Render().Counts().vertices;
        // The test view's record of the model draws is not part of a frame.
        editorworld::ClearItemDrawing();
    }
    state.counters["vertices"] = benchmark::Counter(double(vertices), benchmark::Counter::kAvgIterations);
    g_EditorItemFactory.SetCurrentItem(nullptr);
    editorworld::Clear();
    game.Render().ClearRecording();
    game.Unbind();
}
BENCHMARK(BM_DrawBarriersInEveryPass)->Unit(benchmark::kMillisecond);
