// Taking and returning the three scratch blocks a posed model uses, on one
// thread and on four at once.
#include <benchmark/benchmark.h>

#include "animation/bonepools.h"

static void BM_ScratchBlocksOfOnePose(benchmark::State& state)
{
    for (auto _ : state)
    {
        Vec3* positions = TakeBonePositions();
        Quat* rotations = TakeBoneRotations();
        Matrix3x4* matrices = TakeBoneMatrices();
        benchmark::DoNotOptimize(positions);
        benchmark::DoNotOptimize(rotations);
        benchmark::DoNotOptimize(matrices);
        ReturnBoneMatrices(matrices);
        ReturnBoneRotations(rotations);
        ReturnBonePositions(positions);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScratchBlocksOfOnePose)->Threads(1)->Threads(4)->UseRealTime();
