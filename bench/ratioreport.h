// A benchmark main that, after the usual console report, prints how many
// times the time of each measured case is that of its baseline, measured in
// the same run so that the load of a shared machine weighs on both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct BenchRatio
{
    const char* measured;  // benchmark names, as registered
    const char* baseline;
    double target;         // the most the ratio should be; 0 when there is none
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
                m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const double* TimeOf(const std::string& name) const
    {
        auto found = m_Times.find(name);
        return found == m_Times.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, double> m_Times;
};

}  // namespace benchratio

inline int RunBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchratio::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchRatio& ratio : ratios)
    {
        const double* measured = reporter.TimeOf(ratio.measured);
        const double* baseline = reporter.TimeOf(ratio.baseline);
        if (!measured || !baseline || *baseline <= 0.0)
            continue;
        printf("ratio %s / %s = %.2fx", ratio.measured, ratio.baseline, *measured / *baseline);
        if (ratio.target > 0.0)
            printf(" (target at most %.0fx)", ratio.target);
        printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
