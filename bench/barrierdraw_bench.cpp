// Drawing the ten barriers across the largest chamber in every pass of one
// frame: the opaque, translucent and ghost steps of the normal pass, the
// editing step, and the picking pass while a cube is dragged, so that every
// panel is also a pick target.
#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/benchbarriers.h"
#include "bench/benchview.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/base/editoritemfactory.h"
#include "cellwright/items/classes/itembarrieranchor.h"
#include "standin/game/headlessgame.h"

namespace {

// The view's part in drawing items: a camera looking into the chamber from
// its south-west corner, serving as the main and the current camera, the
// pass bits, four textures the last of which is the grating's, and no
// models; an entry object with a main window.
class BarrierBenchView final : public BenchView
{
public:
    BarrierBenchView()
    {
        CEditorCamera& camera = m_MainCamera;
        camera.m_Eye = QVector3D(-10.0f, -10.0f, 20.0f);
        camera.m_Forward = QVector3D(0.6f, 0.6f, -0.529150f);
        camera.m_Right = QVector3D(0.707107f, -0.707107f, 0.0f);
        camera.m_Up = QVector3D(0.374166f, 0.374166f, 0.848528f);
        camera.m_flPixelScale = 0.001f;
        camera.m_Planes[0] = CameraPlane{camera.m_Forward, Vec3Dot(camera.m_Forward, camera.m_Eye) + 1.0f};
        // The side planes keep everything.
        for (int i = 1; i < CEditorCamera::kPlaneCount; ++i)
            camera.m_Planes[i] = CameraPlane{QVector3D(), -1.0f};
        m_pCurrentCamera = &m_MainCamera;
        for (const char* texture : {"grid0.png", "grid1.png", "grid2.png"})
            GetTextureId(texture);
        m_nGrateTexture = GetTextureId("grate_surface.png");
    }
    void SetPassBits(int bits) { m_nRenderPassBits = bits; }
};

const char* const kCubeDefinition = R"(ItemData { Item { Type "ITEM_BENCH_CUBE" Editor { CanAnchorOnBarriers "1" } } })";

// The ten barriers, the first selected so that its guides are drawn, and a
// cube that may stand on barriers selected as the dragged item.
void BuildChamber()
{
    g_InteractionState = INTERACTION_ITEM_DRAG;
    g_VoxelTestChamber.ResetGrid();
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    CEditorItemFactory& factory = g_EditorItemFactory;
    factory.Clear();
    factory.ClearItemDefinitions();
    factory.BuildPropertyTable();
    factory.BuildConnectionTypeTable();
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

void DrawFrameOfBarriers(BarrierBenchView& view)
{
    view.SetPassBits(PASS_BIT_NORMAL | PASS_BIT_OPAQUE);
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawModel(); });
    view.SetPassBits(PASS_BIT_NORMAL | PASS_BIT_TRANSLUCENT);
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawSecondPass(); });
    view.SetPassBits(PASS_BIT_NORMAL | PASS_BIT_GHOST);
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawThirdPass(); });
    ForEachBarrier([](CItemBarrierAnchor& b) { b.DrawWhileEditing(); });
    view.SetPassBits(PASS_BIT_PICKING);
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
    BenchHost entry(true);
    standin::HeadlessGame game;
    game.Bind();
    game.Render().SetViewport(1024, 768);
    BarrierBenchView view;
    BuildChamber();
    int64_t vertices = 0;
    for (auto _ : state)
    {
        game.Render().ClearRecording();
        ImmDraw_BeginContext();
        DrawFrameOfBarriers(view);
        ImmDraw_EndContext();
        for (const standin::RecordedDraw& draw : game.Render().Draws())
            vertices += int64_t(draw.vertices.size());
    }
    state.counters["vertices"] = benchmark::Counter(double(vertices), benchmark::Counter::kAvgIterations);
    g_EditorItemFactory.SetCurrentItem(nullptr);
    g_EditorItemFactory.Clear();
    game.Render().ClearRecording();
    game.Unbind();
}
BENCHMARK(BM_DrawBarriersInEveryPass)->Unit(benchmark::kMillisecond);
