// Drawing the hazard fields of the largest chamber, selected, through every
// pass of a frame: each pass's translucent phase (field, emitter models)
// and ghost phase (end caps and the guide between the far ends).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/benchhazards.h"
#include "cellwright/core/immdraw.h"
#include "cellwright/core/viewservices.h"
#include "standin/game/headlessgame.h"
#include "tests/support/editorworld.h"

namespace {

constexpr int kFieldCount = 6;

// The fields, selected, in an editor world without a main window.
std::vector<CItemBarrierHazard*> BuildFields()
{
    editorworld::Clear();
    editorworld::SetMainWindowExists(false);
    g_VoxelTestChamber.ResetGrid();
    g_VoxelTestChamber.SetChamberSize(IntVector3D(kMaxChamberSize, kMaxChamberSize, kMaxChamberSize));
    benchhazards::ReadDefinitions();
    std::vector<CItemBarrierHazard*> fields = benchhazards::PlaceFields(4, kFieldCount);
    for (CItemBarrierHazard* field : fields)
        field->SetSelectionState(kItemSelected);
    return fields;
}

// Looking along +y at the fields from in front of the chamber, wide enough
// that the view's sides keep all of it.
void LookAtFields()
{
    editorworld::RenderCameraSpec camera;
    camera.eye = QVector3D(12.5f, -30.0f, 12.5f);
    camera.forward = QVector3D(0, 1, 0);
    camera.up = QVector3D(0, 0, 1);
    camera.pixelScale = 0.002f;
    camera.width = 1280;
    camera.height = 720;
    editorworld::SetRenderCamera(camera);
}

}  // namespace

static void BM_HazardFieldsEveryPass(benchmark::State& state)
{
    standin::HeadlessGame game;
    game.Bind();
    game.Render().SetViewport(1280, 720);
    const std::vector<CItemBarrierHazard*> fields = BuildFields();
    LookAtFields();
    const int passes[] = {PASS_BIT_NORMAL, PASS_BIT_GLOW, PASS_BIT_PICKING, PASS_BIT_DEPTH_SHADOW};
    // The emitter models are drawn by the view like every other draw, and
    // the host only counts them.
    game.Render().SetCounting(true);
    int64_t draws = 0;
    for (auto _ : state)
    {
        ImmDraw_BeginContext();
        for (int pass : passes)
        {
            editorworld::SetRenderPassBits(pass | PASS_BIT_TRANSLUCENT);
            for (CItemBarrierHazard* field : fields)
                field->DrawSecondPass();
            editorworld::SetRenderPassBits(pass | PASS_BIT_GHOST);
            for (CItemBarrierHazard* field : fields)
                field->DrawThirdPass();
        }
        editorworld::SetRenderPassBits(0);
        ImmDraw_EndContext();
        draws += game.Render().Counts().draws;
        game.Render().ClearRecording();
        // The test view's record of the model draws is not part of a frame.
        editorworld::ClearItemDrawing();
    }
    state.counters["draws_per_frame"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
    editorworld::Clear();
    game.Unbind();
}
BENCHMARK(BM_HazardFieldsEveryPass)->Unit(benchmark::kMillisecond);
