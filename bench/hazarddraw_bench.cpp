// Drawing the hazard fields of the largest chamber, selected, through every
// pass of a frame: each pass's translucent phase (field, emitter models)
// and ghost phase (end caps and the guide between the far ends).
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "bench/benchhazards.h"
#include "bench/benchview.h"
#include "cellwright/core/editorcamera.h"
#include "cellwright/core/immdraw.h"
#include "standin/game/headlessgame.h"

namespace {

int g_nMeshDraws = 0;

// The view as far as items draw into it: the pass being drawn and the
// camera of that pass, and its model drawing (counted only).
class HazardBenchView final : public BenchView
{
public:
    void BeginPass(int bits, const CEditorCamera* camera)
    {
        m_nRenderPassBits = bits;
        m_pCurrentCamera = camera;
    }

    void DrawItemMesh(int, int, int, const ColorRGBA&, const QVector3D&, const IntVector3D&, int, int, int,
                      float) override
    {
        ++g_nMeshDraws;
    }
};

constexpr int kFieldCount = 6;

// Looking along +y at the fields from in front of the chamber.
CEditorCamera MakeCamera()
{
    CEditorCamera camera;
    camera.m_Eye = QVector3D(12.5f, -30.0f, 12.5f);
    camera.m_Forward = QVector3D(0, 1, 0);
    camera.m_Right = QVector3D(1, 0, 0);
    camera.m_Up = QVector3D(0, 0, 1);
    camera.m_flPixelScale = 0.002f;
    camera.m_Planes[0] = CameraPlane{camera.m_Forward, Vec3Dot(camera.m_Forward, camera.m_Eye) + 1.0f};
    return camera;
}

std::vector<CItemBarrierHazard*> BuildFields()
{
    g_VoxelTestChamber.ResetGrid();
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    g_EditorItemFactory.Clear();
    g_EditorItemFactory.ClearItemDefinitions();
    g_EditorItemFactory.BuildPropertyTable();
    g_EditorItemFactory.BuildConnectionTypeTable();
    benchhazards::ReadDefinitions();
    std::vector<CItemBarrierHazard*> fields = benchhazards::PlaceFields(4, kFieldCount);
    for (CItemBarrierHazard* field : fields)
        field->SetSelectionState(kItemSelected);
    return fields;
}

}  // namespace

static void BM_HazardFieldsEveryPass(benchmark::State& state)
{
    // An entry object without a main window, which holds the drawing state.
    BenchHost entry(false);
    standin::HeadlessGame game;
    game.Bind();
    game.Render().SetViewport(1280, 720);
    HazardBenchView view;
    const std::vector<CItemBarrierHazard*> fields = BuildFields();
    CEditorCamera camera = MakeCamera();
    const int passes[] = {PASS_BIT_NORMAL, PASS_BIT_GLOW, PASS_BIT_PICKING, PASS_BIT_DEPTH_SHADOW};
    int64_t draws = 0;
    g_nMeshDraws = 0;
    for (auto _ : state)
    {
        ImmDraw_BeginContext();
        for (int pass : passes)
        {
            view.BeginPass(pass | PASS_BIT_TRANSLUCENT, &camera);
            for (CItemBarrierHazard* field : fields)
                field->DrawSecondPass();
            view.BeginPass(pass | PASS_BIT_GHOST, &camera);
            for (CItemBarrierHazard* field : fields)
                field->DrawThirdPass();
        }
        view.BeginPass(0, nullptr);
        ImmDraw_EndContext();
        draws += int64_t(game.Render().Draws().size());
        game.Render().ClearRecording();
    }
    state.counters["draws_per_frame"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
    state.counters["meshes_per_frame"] =
        benchmark::Counter(double(g_nMeshDraws), benchmark::Counter::kAvgIterations);
    g_EditorItemFactory.Clear();
    game.Unbind();
}
BENCHMARK(BM_HazardFieldsEveryPass)->Unit(benchmark::kMillisecond);
