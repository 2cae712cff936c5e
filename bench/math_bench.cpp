// The math library's hot spots: 3x4 products, vector normalisation and a
// ray-box trace.
#include <benchmark/benchmark.h>

#include "math/collision.h"
#include "math/matrix3x4.h"
#include "math/vector.h"

namespace {

// Times four math routines on fixed inputs that are built before the timed loop, so each run does
// the same work and setup stays out of the measurement. SampleMatrix fills the operands for both
// products; the other two benchmarks build their own batches. Results go through DoNotOptimize,
// without which the compiler could drop calls whose output is unused.
Matrix3x4 SampleMatrix(float seed)
{
    Matrix3x4 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = seed + 0.25f * float(r) - 0.125f * float(c);
    return m;
}

// As the first member, m lands on the struct's 16-byte boundary, whatever alignment Matrix3x4 has
// by itself.
struct alignas(16) AlignedMatrix
{
    Matrix3x4 m;
};

void BM_Matrix3x4Concat(benchmark::State& state)
{
    const Matrix3x4 a = SampleMatrix(0.5f), b = SampleMatrix(-0.25f);
    Matrix3x4 out;
    for (auto _ : state)
    {
        Matrix3x4Concat(a, b, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix3x4Concat);

void BM_Matrix3x4ConcatAligned(benchmark::State& state)
{
    const AlignedMatrix a{SampleMatrix(0.5f)}, b{SampleMatrix(-0.25f)};
    AlignedMatrix out;
    for (auto _ : state)
    {
        Matrix3x4ConcatAligned(a.m, b.m, out.m);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Matrix3x4ConcatAligned);

// A batch of vectors, so that the loop measures the normalisation rather
// than a dependency chain on one value.
void BM_NormalizeVec3(benchmark::State& state)
{
    Vec3 vectors[256];
    // The y component runs from 3 to 9, so no vector has zero length.
    for (int i = 0; i < 256; ++i)
        vectors[i] = Vec3(float(i) - 100.0f, 3.0f + float(i % 7), -0.5f * float(i));
    for (auto _ : state)
    {
        for (Vec3& v : vectors)
        {
            // Working on a copy keeps the batch as built, so later passes see the same lengths as
            // the first.
            Vec3 copy = v;
            benchmark::DoNotOptimize(NormalizeVec3(copy));
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_NormalizeVec3);

// Rays fanned across a box, about half of them hitting it.
void BM_TraceRayAgainstAABB(benchmark::State& state)
{
    const Vec3 mins(-1, -1, -1), maxs(1, 1, 1);
    Vec3 starts[64], deltas[64];
    for (int i = 0; i < 64; ++i)
    {
        // An 8 by 8 grid of starts: i = 10 gives y = -1 and z = -1.5. The delta carries x from -5
        // to 5, past both faces of the box.
        starts[i] = Vec3(-5.0f, float(i % 8) * 0.5f - 2.0f, float(i / 8) * 0.5f - 2.0f);
        deltas[i] = Vec3(10.0f, 0.3f, -0.2f);
    }
    TraceResult trace;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            benchmark::DoNotOptimize(TraceRayAgainstAABB(starts[i], deltas[i], mins, maxs, 0.0f, trace, nullptr));
            benchmark::DoNotOptimize(trace);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_TraceRayAgainstAABB);

}  // namespace
