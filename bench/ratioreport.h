// A benchmark main that, after the usual console report, prints how many
// times the time of each measured case is that of its baseline, measured in
// the same run so that the load of a shared machine weighs on both alike,
// and the time of each case that has a limit of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct BenchRatio
{
    const char* measured;  // benchmark names, as registered
    const char* baseline;
    double target;         // the most the ratio should be; 0 when there is none
    // Compared in CPU time rather than real time: for cases whose real time
    // waits on the disk (a file synced before it replaces the old one), which
    // says little about the code's own cost on a shared machine.
    bool cpuTime = false;
};

// Two cases whose time per byte processed (SetBytesProcessed) should stay
// within target times each other, either way: a cost that grows with the
// input only as the output does.
struct BenchPerByteRatio
{
    const char* measured;
    const char* baseline;
    double target;
};

// A case whose time per iteration has an absolute limit (a frame's share).
struct BenchTimeLimit
{
    const char* measured;
    double milliseconds;  // the most the time should be
};

namespace benchratio {

// The console report, keeping each benchmark's time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration)
            {
                const double toMilliseconds = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                m_Milliseconds[run.benchmark_name()] = {run.GetAdjustedRealTime() * toMilliseconds,
                                                        run.GetAdjustedCPUTime() * toMilliseconds};
                auto bytes = run.counters.find("bytes_per_second");
                if (bytes != run.counters.end() && bytes->second.value > 0.0)
                    m_SecondsPerByte[run.benchmark_name()] = 1.0 / bytes->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Real and CPU milliseconds per iteration.
    const std::pair<double, double>* MillisecondsOf(const std::string& name) const
    {
        auto found = m_Milliseconds.find(name);
        return found == m_Milliseconds.end() ? nullptr : &found->second;
    }

    // Seconds per byte processed, for a case that counts its bytes.
    const double* SecondsPerByteOf(const std::string& name) const
    {
        auto found = m_SecondsPerByte.find(name);
        return found == m_SecondsPerByte.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, double> m_SecondsPerByte;
    std::map<std::string, std::pair<double, double>> m_Milliseconds;
};

}  // namespace benchratio

inline int RunBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios,
                                   std::initializer_list<BenchTimeLimit> limits = {},
                                   std::initializer_list<BenchPerByteRatio> perByteRatios = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchratio::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchRatio& ratio : ratios)
    {
        const std::pair<double, double>* measured = reporter.MillisecondsOf(ratio.measured);
        const std::pair<double, double>* baseline = reporter.MillisecondsOf(ratio.baseline);
        if (!measured || !baseline)
            continue;
        const double measuredTime = ratio.cpuTime ? measured->second : measured->first;
        const double baselineTime = ratio.cpuTime ? baseline->second : baseline->first;
        if (baselineTime <= 0.0)
            continue;
        printf("%s %s / %s = %.2fx", ratio.cpuTime ? "CPU-time ratio" : "ratio", ratio.measured, ratio.baseline,
               measuredTime / baselineTime);
        if (ratio.target > 0.0)
            printf(" (target at most %gx)", ratio.target);
        printf("\n");
    }
    for (const BenchTimeLimit& limit : limits)
    {
        // The CPU time tells what the case costs when other work shares the machine.
        if (const std::pair<double, double>* milliseconds = reporter.MillisecondsOf(limit.measured))
            printf("time %s = %.3f ms, CPU %.3f ms (target at most %g ms)\n", limit.measured, milliseconds->first,
                   milliseconds->second, limit.milliseconds);
    }
    for (const BenchPerByteRatio& ratio : perByteRatios)
    {
        const double* measured = reporter.SecondsPerByteOf(ratio.measured);
        const double* baseline = reporter.SecondsPerByteOf(ratio.baseline);
        if (!measured || !baseline || *baseline <= 0.0)
            continue;
        printf("per-byte ratio %s / %s = %.2fx (target within %gx either way)\n", ratio.measured, ratio.baseline,
               *measured / *baseline, ratio.target);
    }
    benchmark::Shutdown();
    return 0;
}
