// Appending to the growable array and cycling the linked list's free chain.
#include <benchmark/benchmark.h>

#include "foundation/utldynarray.h"
#include "foundation/utllinkedlist.h"

static void BM_DynArrayAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Made anew in each iteration, so the timing includes growth from empty and the
        // destructor.
        CUtlDynArray<int> values;
        for (int i = 0; i < state.range(0); ++i)
            values.AddToTail(i);
        benchmark::DoNotOptimize(values.Base());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DynArrayAppend)->Arg(1 << 10)->Arg(1 << 16);

static void BM_LinkedListQueue(benchmark::State& state)
{
    CUtlLinkedList<void*> list;
    for (int i = 0; i < 1000; ++i)
        list.AddToTail(nullptr);
    for (auto _ : state)
    {
        // Freeing before appending brings the list back to 1000 elements each iteration, so there
        // is a head to free next time.
        list.Free(list.Head());
        list.AddToTail(nullptr);
    }
    // One item here is a free and append pair.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkedListQueue);
