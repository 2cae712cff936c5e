// A benchmark main that, after the usual console report, prints how many
// times the time of each measured case is that of its baseline, measured in
// the same run so that the load of a shared machine weighs on both alike,
// and the time of each case that has a limit of its own. With repetitions,
// each ratio is taken within a repetition, and the median is printed with
// the least and the greatest.
#pragma once

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <algorithm>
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

// A case whose time per iteration has an absolute limit (a frame's share),
// or whose time is worth printing on its own.
struct BenchTimeLimit
{
    const char* measured;
    double milliseconds;  // the most the time should be; 0 when there is no limit
};

namespace benchratio {

// One repetition's time per iteration, and its seconds per byte processed
// (0 for a case that counts no bytes).
struct Sample
{
    double realMilliseconds = 0.0;
    double cpuMilliseconds = 0.0;
    double secondsPerByte = 0.0;
};

// The console report, keeping each benchmark's samples in the order of
// their repetitions, so that a ratio is taken between the samples of the
// same repetition (--benchmark_repetitions, interleaved with
// --benchmark_enable_random_interleaving).
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.iterations <= 0 || run.run_type != Run::RT_Iteration)
                continue;
            const double toMilliseconds = 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Sample sample{run.GetAdjustedRealTime() * toMilliseconds, run.GetAdjustedCPUTime() * toMilliseconds, 0.0};
            auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end() && bytes->second.value > 0.0)
                sample.secondsPerByte = 1.0 / bytes->second.value;
            std::vector<Sample>& samples = m_Samples[run.benchmark_name()];
            const size_t repetition = size_t(run.repetition_index > 0 ? run.repetition_index : 0);
            if (samples.size() <= repetition)
                samples.resize(repetition + 1);
            samples[repetition] = sample;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::vector<Sample>* SamplesOf(const std::string& name) const
    {
        auto found = m_Samples.find(name);
        return found == m_Samples.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, std::vector<Sample>> m_Samples;
};

// The median of the values, and their least and greatest.
struct Spread
{
    double median = 0.0, least = 0.0, greatest = 0.0;
    size_t count = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    Spread spread;
    spread.count = values.size();
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    spread.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    spread.least = values.front();
    spread.greatest = values.back();
    return spread;
}

// "x" alone for one repetition; with several, the median and the least to
// the greatest.
inline void PrintSpread(const Spread& spread, const char* format)
{
    printf(format, spread.median);
    if (spread.count < 2)
        return;
    printf(" (");
    printf(format, spread.least);
    printf(" to ");
    printf(format, spread.greatest);
    printf(" over %zu repetitions)", spread.count);
}

// Milliseconds, or microseconds for a time too short to show in them.
inline void PrintTimeSpread(Spread spread)
{
    if (spread.median >= 0.01)
    {
        PrintSpread(spread, "%.3f ms");
        return;
    }
    for (double* value : {&spread.median, &spread.least, &spread.greatest})
        *value *= 1e3;
    PrintSpread(spread, "%.3f us");
}

// The ratios of the two cases' values, repetition by repetition.
template <typename Value>
std::vector<double> RatiosByRepetition(const std::vector<Sample>& measured, const std::vector<Sample>& baseline,
                                       Value value)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < measured.size() && i < baseline.size(); ++i)
        if (value(baseline[i]) > 0.0)
            ratios.push_back(value(measured[i]) / value(baseline[i]));
    return ratios;
}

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
    using benchratio::Sample;
    for (const BenchRatio& ratio : ratios)
    {
        const std::vector<Sample>* measured = reporter.SamplesOf(ratio.measured);
        const std::vector<Sample>* baseline = reporter.SamplesOf(ratio.baseline);
        if (!measured || !baseline)
            continue;
        const bool cpuTime = ratio.cpuTime;
        const std::vector<double> ratios = benchratio::RatiosByRepetition(
            *measured, *baseline,
            [cpuTime](const Sample& sample) { return cpuTime ? sample.cpuMilliseconds : sample.realMilliseconds; });
        if (ratios.empty())
            continue;
        printf("%s %s / %s = ", cpuTime ? "CPU-time ratio" : "ratio", ratio.measured, ratio.baseline);
        benchratio::PrintSpread(benchratio::SpreadOf(ratios), "%.2fx");
        if (ratio.target > 0.0)
            printf(" (target at most %gx)", ratio.target);
        printf("\n");
    }
    for (const BenchTimeLimit& limit : limits)
    {
        // The CPU time tells what the case costs when other work shares the machine.
        const std::vector<Sample>* samples = reporter.SamplesOf(limit.measured);
        if (!samples || samples->empty())
            continue;
        std::vector<double> real, cpu;
        for (const Sample& sample : *samples)
        {
            real.push_back(sample.realMilliseconds);
            cpu.push_back(sample.cpuMilliseconds);
        }
        printf("time %s = ", limit.measured);
        benchratio::PrintTimeSpread(benchratio::SpreadOf(real));
        printf(", CPU ");
        benchratio::PrintTimeSpread(benchratio::SpreadOf(cpu));
        if (limit.milliseconds > 0.0)
            printf(" (target at most %g ms)", limit.milliseconds);
        printf("\n");
    }
    for (const BenchPerByteRatio& ratio : perByteRatios)
    {
        const std::vector<Sample>* measured = reporter.SamplesOf(ratio.measured);
        const std::vector<Sample>* baseline = reporter.SamplesOf(ratio.baseline);
        if (!measured || !baseline)
            continue;
        const std::vector<double> ratios = benchratio::RatiosByRepetition(
            *measured, *baseline, [](const Sample& sample) { return sample.secondsPerByte; });
        if (ratios.empty())
            continue;
        printf("per-byte ratio %s / %s = ", ratio.measured, ratio.baseline);
        benchratio::PrintSpread(benchratio::SpreadOf(ratios), "%.2fx");
        printf(" (target within %gx either way)\n", ratio.target);
    }
    benchmark::Shutdown();
    return 0;
}
